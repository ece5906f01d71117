#include "formats/script/mouse.hpp"

#include <gtest/gtest.h>

namespace kq::mouse {
namespace {

MouseStep at(std::int32_t x, std::int32_t y) { return {.kind = MouseStepKind::At, .x = x, .y = y}; }
MouseStep button(MouseStepKind kind) { return {.kind = kind}; }
MouseStep notches(MouseStepKind kind, std::int32_t n) { return {.kind = kind, .n = n}; }

TEST(MouseSteps, ParseEveryKindOfStep) {
    const struct {
        const char* text;
        std::vector<ScriptedStep> steps;
    } cases[] = {
        {"12:at/100/80,13:left", {{12, at(100, 80)}, {13, button(MouseStepKind::Left)}}},
        {"+0:hold,4294967295:release",
         {{0, button(MouseStepKind::Hold)}, {4294967295u, button(MouseStepKind::Release)}}},
        {"1:right/and/more,2:middle/7", {{1, button(MouseStepKind::Right)}, {2, button(MouseStepKind::Middle)}}},
        {"3:wheel/-3,4:tilt/+2,5:wheel/2147483647",
         {{3, notches(MouseStepKind::Wheel, -3)},
          {4, notches(MouseStepKind::Tilt, 2)},
          {5, notches(MouseStepKind::Wheel, 2147483647)}}},
        {"6:at/-1/+2/9,6:at/-2147483648/0", {{6, at(-1, 2)}, {6, at(-2147483648, 0)}}},
    };
    for (const auto& c : cases) {
        auto steps = parse_steps(c.text);
        ASSERT_TRUE(steps) << c.text << ": " << steps.error().message;
        EXPECT_EQ(*steps, c.steps) << c.text;
    }
}

// Whatever is wrong in a step, the message names the whole step.
TEST(MouseSteps, ABadStepIsNamedWhole) {
    const std::pair<const char*, const char*> cases[] = {
        {"5:jump", "5:jump"},
        {"12:at/100/80,not:a:mouse:script", "not:a:mouse:script"},
        {"left", "left"},                            // no tick
        {":left", ":left"},                          // an empty tick
        {"-1:left", "-1:left"},                      // ticks are unsigned
        {"4294967296:left", "4294967296:left"},      // past u32
        {"1:LEFT", "1:LEFT"},                        // words are lower case
        {"1:at/5", "1:at/5"},                        // y missing
        {"1:at/5/y", "1:at/5/y"},                    // y no number
        {"1:wheel", "1:wheel"},                      // n missing
        {"1:tilt/2147483648", "1:tilt/2147483648"},  // past i32
        {"1:left,", ""},                             // an empty last step
        {"", ""},
    };
    for (const auto& [text, step] : cases) {
        auto steps = parse_steps(text);
        ASSERT_FALSE(steps) << text;
        EXPECT_EQ(steps.error().message, std::string("--mouse: bad step ") + step) << text;
    }
}

TEST(MouseSteps, StepNumbersAndTheirTextForm) {
    const std::string_view words[] = {"at", "-40", "x"};
    EXPECT_EQ(parse_step_number(words, 1).value(), -40);
    EXPECT_EQ(parse_step_number(words, 2).error().message, "invalid digit found in string");
    EXPECT_EQ(parse_step_number(words, 3).error().message, "no word 3");

    EXPECT_EQ(step_text(at(100, -80)), "At((100, -80))");
    EXPECT_EQ(step_text(button(MouseStepKind::Release)), "Release");
    EXPECT_EQ(step_text(notches(MouseStepKind::Wheel, -2)), "Wheel(-2)");
    EXPECT_EQ(step_text(notches(MouseStepKind::Tilt, 1)), "Tilt(1)");
}

}  // namespace
}  // namespace kq::mouse
