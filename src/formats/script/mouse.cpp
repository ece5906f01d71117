#include "formats/script/mouse.hpp"

#include <array>

#include "base/number.hpp"

namespace kq::mouse {

namespace {

constexpr std::array<std::string_view, 8> kKindNames = {"At",    "Left",   "Hold",  "Release",
                                                        "Right", "Middle", "Wheel", "Tilt"};

std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    while (true) {
        const std::size_t at = text.find(separator);
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos) return parts;
        text.remove_prefix(at + 1);
    }
}

Result<MouseStep> parse_action(std::string_view action) {
    const std::vector<std::string_view> words = split(action, '/');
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
    for (const std::string_view step : split(text, ',')) {
        const auto bad = [&] { return invalid_data("--mouse: bad step {}", step); };
        const std::size_t colon = step.find(':');
        if (colon == std::string_view::npos) return bad();
        const auto tick = number::parse_decimal<std::uint32_t>(step.substr(0, colon));
        if (!tick) return bad();
        const auto action = parse_action(step.substr(colon + 1));
        if (!action) return bad();
        steps.push_back(ScriptedStep{*tick, *action});
    }
    return steps;
}

}  // namespace kq::mouse
