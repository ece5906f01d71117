/*
 * Turns the scripted mouse text into timed steps and maps points to pad directions and list rows.
 * parse_steps cuts the text at commas and hands the part after each colon to parse_action, which
 * reads its numbers through parse_step_number. Nothing is kept between calls; the caller of
 * direction_pad passes the last direction back in.
 */
#include "formats/script/mouse.hpp"

#include <array>
#include <cmath>

#include "base/number.hpp"
#include "base/split.hpp"

namespace kq::mouse {

namespace {

// Indexed by the value of MouseStepKind, so the order must match the enum.
constexpr std::array<std::string_view, 8> kKindNames = {"At",    "Left",   "Hold",  "Release",
                                                        "Right", "Middle", "Wheel", "Tilt"};

Result<MouseStep> parse_action(std::string_view action) {
    const std::vector<std::string_view> words = split::all(action, '/');
    const std::string_view first = words[0];
    if (first == "at") {
        KQ_TRY(const std::int32_t x, parse_step_number(words, 1));
        KQ_TRY(const std::int32_t y, parse_step_number(words, 2));
        return MouseStep{.kind = MouseStepKind::At, .x = x, .y = y};
    }
    if (first == "wheel" || first == "tilt") {
        KQ_TRY(const std::int32_t n, parse_step_number(words, 1));
        return MouseStep{.kind = first == "wheel" ? MouseStepKind::Wheel : MouseStepKind::Tilt, .n = n};
    }
    static constexpr std::pair<std::string_view, MouseStepKind> kButtons[] = {
        {"left", MouseStepKind::Left},   {"hold", MouseStepKind::Hold},     {"release", MouseStepKind::Release},
        {"right", MouseStepKind::Right}, {"middle", MouseStepKind::Middle},
    };
    for (const auto& [word, kind] : kButtons) {
        if (first == word) return MouseStep{.kind = kind};
    }
    return invalid_data("unknown action {}", first);
}

}  // namespace

std::string step_text(const MouseStep& step) {
    const std::string_view name = kKindNames[static_cast<std::size_t>(step.kind)];
    switch (step.kind) {
        case MouseStepKind::At: return fmt::format("{}(({}, {}))", name, step.x, step.y);
        case MouseStepKind::Wheel:
        case MouseStepKind::Tilt: return fmt::format("{}({})", name, step.n);
        default: return std::string(name);
    }
}

Result<std::int32_t> parse_step_number(std::span<const std::string_view> words, std::size_t index) {
    if (index >= words.size()) return invalid_data("no word {}", index);
    return number::parse_decimal<std::int32_t>(words[index]);
}

Result<std::vector<ScriptedStep>> parse_steps(std::string_view text) {
    std::vector<ScriptedStep> steps;
    for (const std::string_view step : split::all(text, ',')) {
        const auto bad = [&] { return invalid_data("--mouse: bad step {}", step); };
        // Only the first colon splits; a later one stays part of the action.
        const std::size_t colon = step.find(':');
        if (colon == std::string_view::npos) return bad();
        const auto tick = number::parse_decimal<std::uint32_t>(step.substr(0, colon));
        if (!tick) return bad();
        const auto action = parse_action(step.substr(colon + 1));
        // The inner reason is dropped, so a missing number and an unknown action give the same
        // message.
        if (!action) return bad();
        steps.push_back(ScriptedStep{*tick, *action});
    }
    return steps;
}

std::uint16_t direction_pad(PointD from, PointD to, std::uint16_t last) {
    constexpr double kDegrees = 180.0 / 3.14159265358979323846;
    const double a = std::atan2(to.y - from.y, to.x - from.x) * kDegrees;
    const int x = ((last & 0x2000) ? 1 : 0) - ((last & 0x8000) ? 1 : 0);
    const int y = ((last & 0x4000) ? 1 : 0) - ((last & 0x1000) ? 1 : 0);
    // Opposite bits cancel to 0 and leave no direction to hold. The 35 degrees reach past the 22.5
    // of half a sector, so an angle near a border does not flicker: at 30 degrees with 0x2000 held
    // the result stays 0x2000, though the sectors alone give 0x6000.
    if (x != 0 || y != 0) {
        const double held = std::atan2(static_cast<double>(y), static_cast<double>(x)) * kDegrees;
        const double off = std::remainder(a - held, 360.0);
        if (std::abs(off) <= 35.0) return static_cast<std::uint16_t>(last & 0xf000);
    }
    constexpr std::array<std::uint16_t, 8> kSectors = {0x2000, 0x6000, 0x4000, 0xc000, 0x8000, 0x9000, 0x1000, 0x3000};
    // Adding 22.5 centres each sector on its direction, and the full turns keep the value
    // positive: straight up is -90, which gives 292.5, index 6 and 0x1000.
    const double turned = std::fmod(std::fmod(a + 382.5, 360.0) + 360.0, 360.0);
    return kSectors[static_cast<std::size_t>(turned / 45.0) % kSectors.size()];
}

ListHit hit_list_row(ListRect rect, std::int32_t row_step, std::uint32_t rows, PointD point) {
    if (rows == 0) return {false, 0};
    if (point.x < rect.x || point.x >= static_cast<double>(std::int64_t{rect.x} + rect.w)) return {false, rows};
    // Rows 16 apart and 12 high from y 10 cover 10 to 22 and 26 to 38, so y 24 falls in the gap
    // and misses.
    for (std::uint32_t i = 0; i < rows; ++i) {
        const double top = static_cast<double>(std::int64_t{rect.y} + std::int64_t{i} * row_step);
        if (top <= point.y && point.y < top + rect.h) return {true, i};
    }
    return {false, rows};
}

}  // namespace kq::mouse
