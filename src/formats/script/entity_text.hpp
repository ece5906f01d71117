#pragma once
// Scripted pad input and the floating texts of the scene's creature events.
//
// A walk script is the textual pad input of `--walk`: comma-separated steps
// PAD:TICKS, where PAD is pad words joined by '+' ("up+cross") and TICKS a
// decimal count of field frames. The pad words name the bits of the 16-bit
// PlayStation pad word (see kPadWords).
//
// Entity texts are short texts that rise and bounce over a creature: four
// groups of eight slots, each slot aging one frame at a time until it is done
// at age 31. The burst is the expanding rectangle of the same events.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "formats/psx/pad.hpp"

namespace kq::entity_text {

// Pad bits (a set bit is a button held down).
using pad::kPadCircle;
using pad::kPadCross;
using pad::kPadL1;
using pad::kPadR1;
using pad::kPadSelect;
using pad::kPadSquare;
using pad::kPadTriangle;
inline constexpr std::uint16_t kPadFeed = 0x0200;  // the re-creation's own button: hold out food
inline constexpr std::uint16_t kPadSave = 0x0400;  // the re-creation's own button: save
using pad::kPadDown;
using pad::kPadLeft;
using pad::kPadRight;
using pad::kPadStart;
using pad::kPadUp;

struct PadWord {
    std::string_view word;
    std::uint16_t bits;
};

// The words of a pad script, lower case; "confirm" is a second name of
// "cross" and "sleep" of "select"; "none" is the empty word.
inline constexpr std::array<PadWord, 17> kPadWords = {{
    {"up", kPadUp},
    {"right", kPadRight},
    {"down", kPadDown},
    {"left", kPadLeft},
    {"start", kPadStart},
    {"select", kPadSelect},
    {"sleep", kPadSelect},
    {"feed", kPadFeed},
    {"none", 0},
    {"l1", kPadL1},
    {"r1", kPadR1},
    {"triangle", kPadTriangle},
    {"circle", kPadCircle},
    {"cross", kPadCross},
    {"confirm", kPadCross},
    {"square", kPadSquare},
    {"save", kPadSave},
}};

// Pad words joined by '+', compared without ASCII case, their bits ORed.
// "unknown pad button {word}" (the word in lower case, also an empty one).
Result<std::uint16_t> parse_pad_button(std::string_view text);

// One step of a walk script: a pad word held for `ticks` field frames.
struct WalkStep {
    std::uint16_t pad = 0;
    std::uint32_t ticks = 0;

    bool operator==(const WalkStep&) const = default;
};

// The steps of a walk script, or the first step's failure: "walk step {step}
// is not PAD:TICKS" (no ':'), "walk step {step} has a bad tick count" (not a
// decimal u32, an optional leading '+' allowed), or the pad word's message.
// Every piece between commas is a step, so an empty piece fails too.
Result<std::vector<WalkStep>> parse_walk_script(std::string_view text);

// ---------------------------------------------------------------------------
// Entity texts

inline constexpr std::size_t kGroups = 4;
inline constexpr std::size_t kSlots = 8;
inline constexpr std::uint8_t kTextDoneAge = 31;
inline constexpr std::uint8_t kTextGapAge = 11;  // a text younger than this holds back the later ones

// The vertical offsets added at ages 0..20.
inline constexpr std::array<std::int8_t, 21> kBounce = {0,  -7, -5, -5, -2, -1, 1, 2, 5, 5, 7,
                                                        -4, -3, -2, 0,  -1, 1,  0, 2, 3, 0};
// The colour values of palette indices 1..5 (index 0 has no colour).
inline constexpr std::array<std::int8_t, 5> kTextColours = {-80, -56, -72, -64, -48};

struct TextSlot {
    bool used = false;
    std::array<std::uint8_t, 16> payload{};  // what to draw and where
    std::int32_t offset = 0;                 // vertical offset
    std::uint8_t style = 0;
    std::uint8_t palette = 0;  // 0..5
    std::uint8_t age = 0;      // 0..31

    bool operator==(const TextSlot&) const = default;
};

struct TextGroup {
    std::array<TextSlot, kSlots> slots{};
    std::vector<std::uint8_t> active;  // slot numbers in the order the texts started

    bool operator==(const TextGroup&) const = default;
};

using EntityTexts = std::array<TextGroup, kGroups>;

// What to draw of one active slot this frame.
struct TextDrawItem {
    std::array<std::uint8_t, 16> payload{};
    std::int32_t offset = 0;
    std::uint8_t style = 0;
    bool has_colour = false;
    std::int8_t colour = 0;

    bool operator==(const TextDrawItem&) const = default;
};

// One frame of every group: each active slot in list order bounces, is drawn
// and ages; the walk of a group stops at an entry naming an empty slot (or a
// slot number above 7) and after a slot whose new age is below 11. A slot
// that reaches age 31 is emptied and leaves the list; a group whose list runs
// empty is reset.
std::vector<TextDrawItem> step_texts(EntityTexts& texts);

// True when no group has an active slot.
bool is_idle(const EntityTexts& texts);

// ---------------------------------------------------------------------------
// The burst

struct BurstRect {
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::int16_t width = 0;
    std::int16_t height = 0;

    bool operator==(const BurstRect&) const = default;
};

struct Burst {
    std::uint8_t counter = 0;  // 0..254, then wraps
    BurstRect rect;
    std::int32_t accumulator = 0;

    bool operator==(const Burst&) const = default;
};

// One frame: on even counts the rectangle grows by 32 on each side (its
// corner not below -200); the accumulator takes a step that rises and falls
// with the count. True while the count before the step is below 209 or above
// 254; on false the accumulator goes back to 0.
bool step_burst(Burst& burst);

}  // namespace kq::entity_text
