#pragma once
// The slot machine of a bonus try: three reels of thirteen symbols, stopped
// one press at a time, whose line pays the session's multiplier: 5 for no
// win, 20 for three equal symbols, 40 for three of the gym's own stat, 100
// for three 7s. Its mode, drawn at the start, decides which lines can come
// up at all.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "formats/text/box_animation.hpp"

namespace kq::training_slots {

inline constexpr std::size_t kReels = 3;
inline constexpr std::size_t kStripLength = 13;
inline constexpr std::uint8_t kSeven = 7;

// The symbols of each reel at index 0..12; a spinning reel's index counts down.
inline constexpr std::array<std::array<std::uint8_t, kStripLength>, kReels> kStrips = {{
    {1, 2, 3, 4, 5, 6, 7, 1, 3, 5, 2, 4, 6},
    {6, 4, 2, 5, 3, 1, 2, 5, 3, 6, 1, 4, 7},
    {7, 6, 5, 4, 6, 5, 4, 3, 2, 1, 3, 2, 1},
}};

// Payouts, in tenths like the session multiplier.
inline constexpr std::int16_t kNoWin = 5;
inline constexpr std::int16_t kTriple = 20;
inline constexpr std::int16_t kLuckyTriple = 40;
inline constexpr std::int16_t kSevens = 100;

// Event codes of a step.
inline constexpr std::uint8_t kStartEvent = 6;
inline constexpr std::uint8_t kPressEvent = 7;
inline constexpr std::uint8_t kReelStopEvent = 8;
inline constexpr std::uint8_t kTripleEvent = 11;
inline constexpr std::uint8_t kSevensEvent = 12;
inline constexpr std::uint8_t kNoWinEvent = 13;

// Phases.
inline constexpr std::uint16_t kIdle = 0;
inline constexpr std::uint16_t kAllPressed = 4;
inline constexpr std::uint16_t kScoring = 5;
inline constexpr std::uint16_t kDone = 6;

// Targets that name no symbol, of reels 1, 2 and 3.
inline constexpr std::uint8_t kNoTarget1 = 255;
inline constexpr std::uint8_t kNoTarget2 = 254;
inline constexpr std::uint8_t kNoTarget3 = 253;

// The machine's window opens and closes with the shared box animation.
using Rect = scene_view::BoxRect;
using WindowBox = scene_view::WindowBox;
using scene_view::kBoxAnimating;
using scene_view::kBoxNone;
using scene_view::kBoxStill;

struct SlotMachine {
    WindowBox box;
    Rect closing_rect;
    std::optional<Rect> drawn;  // the rectangle to draw this frame
    std::int16_t payout = -1;
    std::int16_t pending_payout = 0;
    std::int16_t frame = 0;  // frames since the scoring began
    std::uint16_t phase = kIdle;
    std::array<std::int16_t, kReels> sub_position{};  // 0..31
    std::array<std::int16_t, kReels> speed{};         // a reel moves by speed >> 6 a frame
    std::int16_t lucky_stat = 0;
    std::int16_t arm = -1;  // 0 and above: start without a press
    std::array<std::uint8_t, kReels> index{};
    std::array<std::uint8_t, kReels> target{};
    std::array<std::int8_t, kReels> extra_steps{};
    std::uint8_t mode = 0;
    std::array<std::uint8_t, kReels> about_to_stop{};

    bool operator==(const SlotMachine&) const = default;
};

// The screen point of the slot machine's spot: (160, 120) when the map has
// no spot for the stat or it lies behind the camera.
struct ScreenPoint {
    std::int32_t x = 160;
    std::int32_t y = 120;
};

// A new machine for the gym of stat `stat` whose spot is at `spot`: the box
// opening from the spot, the mode and the three reel indices drawn from
// `rng` (four steps).
SlotMachine start(std::int16_t stat, ScreenPoint spot, std::uint32_t& rng);

// One frame; `pressed` is the pad bit 0x40 newly pressed this frame. Event
// codes are appended to `events`.
void step(SlotMachine& machine, bool pressed, std::uint32_t& rng, std::vector<std::uint8_t>& events);

// The symbol of each reel at its index.
std::array<std::uint8_t, kReels> symbols_on_line(const std::array<std::uint8_t, kReels>& index);

// The payout once the machine has finished and its box has closed.
std::optional<std::int16_t> result(const SlotMachine& machine);

}  // namespace kq::training_slots
