#include "formats/script/mouse.hpp"

#include <cmath>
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

// A point at `degrees` from (100, 100), 50 pixels away (y grows downward).
PointD towards(double degrees) {
    const double r = degrees * 3.14159265358979323846 / 180.0;
    return {100 + 50 * std::cos(r), 100 + 50 * std::sin(r)};
}

TEST(DirectionPad, EightSectorsAndTheLastDirectionWithin35Degrees) {
    const PointD from{100, 100};
    const struct {
        double degrees;
        std::uint16_t last;
        std::uint16_t pad;
    } cases[] = {
        {0, 0, 0x2000},         {45, 0, 0x6000},       {90, 0, 0x4000},      {135, 0, 0xc000},
        {180, 0, 0x8000},       {-135, 0, 0x9000},     {-90, 0, 0x1000},     {-45, 0, 0x3000},
        {22, 0, 0x2000},        {23, 0, 0x6000},       {-22, 0, 0x2000},     {-23, 0, 0x3000},
        {157, 0, 0xc000},       {158, 0, 0x8000},      {30, 0x2000, 0x2000},  // 30 degrees off right: keep right
        {40, 0x2000, 0x6000},                                                 // 40 degrees off: the sector
        {-30, 0x2000, 0x2000},  {-40, 0x2000, 0x3000}, {75, 0x6000, 0x6000},  // right-down holds from 10 to 80
        {175, 0x9000, 0x8000},                                                // left-up (-135) is 50 away
        {-170, 0x8000, 0x8000},                                               // across the wrap at 180
        {30, 0x2004, 0x2000},                                                 // other bits of the last word go
        {90, 0x0040, 0x4000},                                                 // a last word without a direction
        {90, 0xa000, 0x4000},                                                 // right and left cancel: no direction
    };
    for (const auto& c : cases) {
        EXPECT_EQ(direction_pad(from, towards(c.degrees), c.last), c.pad) << c.degrees << " after " << c.last;
    }
}

TEST(HitListRow, RowsByTheirStepInsideTheColumns) {
    const ListRect rect{10, 20, 50, 12};  // rows 18 apart, 12 high
    const struct {
        PointD point;
        std::uint32_t rows;
        ListHit hit;
    } cases[] = {
        {{10, 20}, 3, {true, 0}},  {{59, 31.5}, 3, {true, 0}}, {{30, 32}, 3, {false, 3}},  // the gap between rows
        {{30, 38}, 3, {true, 1}},  {{30, 68}, 3, {false, 3}},  {{30, 56}, 3, {true, 2}},
        {{9, 20}, 3, {false, 3}},  {{60, 20}, 3, {false, 3}},  // outside the columns
        {{30, 20}, 0, {false, 0}},                             // no rows
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hit_list_row(rect, 18, c.rows, c.point), c.hit) << c.point.x << ", " << c.point.y;
    }
    // Rows that overlap: the first that holds the point.
    EXPECT_EQ(hit_list_row({0, 0, 10, 20}, 10, 4, {5, 15}), (ListHit{true, 0}));
}

}  // namespace
}  // namespace kq::mouse
