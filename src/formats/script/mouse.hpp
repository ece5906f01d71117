#pragma once
// Scripted mouse input (the --mouse option): a list of steps, each at a tick
// of the mouse system. The text is steps joined by ",", each a tick and an
// action joined by ":"; the tick is a decimal u32 (an optional leading '+'),
// the action words joined by "/": "at/X/Y", "left", "hold", "release",
// "right", "middle", "wheel/N" or "tilt/N", the numbers decimal i32 with an
// optional sign; words after those are ignored. Any other step fails with
// "--mouse: bad step {}" and the whole step's text.
//
//   parse_steps("12:at/100/80,13:left")  // At (100, 80) at tick 12, Left at 13

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"

namespace kq::mouse {

enum class MouseStepKind : std::uint8_t { At, Left, Hold, Release, Right, Middle, Wheel, Tilt };

struct MouseStep {
    MouseStepKind kind = MouseStepKind::Left;
    std::int32_t x = 0;  // At: the cursor in screen pixels
    std::int32_t y = 0;
    std::int32_t n = 0;  // Wheel and Tilt: notches

    bool operator==(const MouseStep&) const = default;
};

struct ScriptedStep {
    std::uint32_t tick = 0;
    MouseStep step;

    bool operator==(const ScriptedStep&) const = default;
};

// The step as the trace prints it: its kind's name, with its values in
// parentheses ("At((100, 80))", "Left", "Wheel(-2)").
std::string step_text(const MouseStep& step);

Result<std::vector<ScriptedStep>> parse_steps(std::string_view text);

// A point in picture or background pixels (y grows downward).
struct PointD {
    double x = 0;
    double y = 0;

    bool operator==(const PointD&) const = default;
};

// The pad's direction bits that walk from `from` toward `to`: the last
// direction (its bits & 0xf000) while the way lies within 35 degrees of it,
// else the nearest of the eight directions (right 0x2000, down 0x4000, left
// 0x8000, up 0x1000 and the four between).
std::uint16_t direction_pad(PointD from, PointD to, std::uint16_t last);

// The row of a list under a point: rows `row_step` apart from `rect`'s top,
// each `rect.h` high, inside [x, x + w). (false, 0) without rows, (false,
// rows) for a point outside the columns or on no row, else (true, the first
// row that holds it).
struct ListRect {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t w = 0;
    std::int32_t h = 0;
};
struct ListHit {
    bool hit = false;
    std::uint32_t row = 0;

    bool operator==(const ListHit&) const = default;
};
ListHit hit_list_row(ListRect rect, std::int32_t row_step, std::uint32_t rows, PointD point);

// Word `index` of a step's words as a decimal i32; a missing word fails with
// "no word {}", a bad one with the number's parse reason.
Result<std::int32_t> parse_step_number(std::span<const std::string_view> words, std::size_t index);

}  // namespace kq::mouse
