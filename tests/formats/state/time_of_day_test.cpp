/*
 * Checks fade_colour, which moves packed colours toward their targets when n steps remain. Each
 * 5-bit channel changes by its distance to the target divided by n, truncated toward zero. A table
 * covers single steps, then a loop feeds each result back in while n counts down. Bit 15 comes
 * from the colour being faded, not from the target.
 */
#include "formats/state/time_of_day.hpp"

#include <gtest/gtest.h>

namespace kq::time_of_day {
namespace {

constexpr std::uint16_t rgb(int r, int g, int b, bool top = false) {
    // Red takes bits 0-4, green 5-9 and blue 10-14. Nothing is masked, so a channel above 31 would
    // spill into the next.
    return static_cast<std::uint16_t>(r | (g << 5) | (b << 10) | (top ? 0x8000 : 0));
}

TEST(FadeColour, StepsEachChannelTowardItsTarget) {
    struct Case {
        std::uint16_t colour, target;
        int n;
        std::uint16_t want;
    } cases[] = {
        {rgb(31, 0, 17), rgb(0, 31, 3), 1, rgb(0, 31, 3)},              // the last step reaches the target
        {rgb(31, 0, 17, true), rgb(0, 31, 3), 1, rgb(0, 31, 3, true)},  // bit 15 of the colour stays
        {rgb(31, 0, 17), rgb(0, 31, 3, true), 1, rgb(0, 31, 3)},        // the target's is ignored
        {rgb(31, 0, 17), rgb(0, 31, 3), 2, rgb(16, 15, 10)},            // 31 - 15, 0 + 15, 17 - 7
        {rgb(10, 10, 10), rgb(12, 8, 10), 3, rgb(10, 10, 10)},          // steps below one truncate to 0
        {rgb(10, 10, 10), rgb(12, 8, 10), 0, rgb(12, 8, 10)},           // 0 steps to go: the target
    };
    for (const Case& c : cases) {
        const std::uint16_t colour[] = {c.colour};
        const std::uint16_t target[] = {c.target};
        EXPECT_EQ(fade_colour(colour, target, c.n), std::vector<std::uint16_t>{c.want})
            << std::hex << c.colour << " -> " << c.target << " n " << std::dec << c.n;
    }
}

TEST(FadeColour, AFullFadeKeepsBit15AndArrives) {
    std::vector<std::uint16_t> colours = {rgb(31, 31, 31, true), rgb(0, 0, 0), rgb(5, 20, 9, true)};
    const std::vector<std::uint16_t> targets = {rgb(2, 4, 6), rgb(31, 30, 29, true), rgb(5, 20, 9)};
    // n has to count down to 1, since the last call covers whatever distance is left: red from 31
    // to 2 runs 28, 25, 22, 18, 14, 10, 6, 2.
    for (int n = 8; n >= 1; --n) {
        colours = fade_colour(colours, targets, n);
        EXPECT_TRUE(colours[0] & 0x8000);
        EXPECT_FALSE(colours[1] & 0x8000);
    }
    EXPECT_EQ(colours, (std::vector<std::uint16_t>{rgb(2, 4, 6, true), rgb(31, 30, 29), rgb(5, 20, 9, true)}));
    // Colours past the end of the targets stay.
    const std::vector<std::uint16_t> more = {rgb(1, 2, 3), rgb(4, 5, 6)};
    EXPECT_EQ(fade_colour(more, std::vector<std::uint16_t>{rgb(0, 0, 0)}, 1),
              (std::vector<std::uint16_t>{rgb(0, 0, 0), rgb(4, 5, 6)}));
}

}  // namespace
}  // namespace kq::time_of_day
