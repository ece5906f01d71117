#pragma once
// The naming screen as a field scene opens it for a script: the open entry,
// its two windows growing from their opening points, and the pad words the
// entry's input step takes (presses re-armed by a release, and repeats of
// held buttons). The scene's systems (game/story/naming_view) carry it.

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "formats/menus/naming.hpp"
#include "formats/text/box_animation.hpp"

namespace kq::naming_view {

// One of the screen's two windows: it grows from its opening point (its
// place's corner moved by the anchor offset) to its place in four steps and
// shrinks back when it closes.
struct NamingWindow {
    scene_view::WindowBox box;
    scene_view::BoxRect shown;  // the rectangle of this frame

    bool operator==(const NamingWindow&) const = default;
};

// Window A holds the screen; window B only gates the input.
inline constexpr scene_view::BoxRect kWindowA{15, 29, 290, 138};
inline constexpr scene_view::BoxRect kWindowB{15, 180, 149, 42};
inline constexpr std::int32_t kAnchorOffset = 10;

// The buttons whose holding repeats them: the directions, Cross (type) and
// Triangle (erase).
inline constexpr std::uint16_t kRepeatButtons = 0xF000 | 0x0040 | 0x0010;

struct NamingState {
    std::optional<naming::NameEntry> entry;
    std::array<NamingWindow, 2> windows{};
    std::uint16_t held = 0;
    std::uint16_t rearm = 0;
    std::uint16_t pressed = 0;
    std::uint16_t repeat_mask = 0;
    std::uint8_t repeat_count = 0;  // 0..8
    bool finished = false;
    std::uint8_t partner = 0;  // the entry's mode: 1 the partner, 0 the tamer

    bool operator==(const NamingState&) const = default;
};

// Opens the screen afresh on `name` (replacing an open entry): the entry for
// the partner when bit 0 of `flags` is set, both windows opening, nothing
// finished, the repeat of kRepeatButtons from a count of 0.
void open(NamingState& state, std::span<const std::uint8_t> name, std::uint8_t flags);

// The frame's pad words from the held word: `rearm` gathers the released
// buttons; `pressed` is the new presses that are re-armed, plus a repeat of
// the held masked buttons when the repeat count read this frame is 6 or 8
// (the count runs 0..8 while a masked button is held, then 7, 8, 7, ...;
// it starts again at 0 once none is held): a held button repeats on its 7th
// frame and every second frame from the 9th.
void take_pads(NamingState& state, std::uint16_t held);

// One animation step of both windows.
void step_windows(NamingState& state);
// Whether the input waits: a window closing, or one opening short of its
// fifth step.
bool input_waits(const NamingState& state);
// Both windows closing and back at their opening point (or not animating).
bool windows_closed(const NamingState& state);
// The name was taken: both windows start closing, nothing repeats any more.
void finish(NamingState& state);

}  // namespace kq::naming_view
