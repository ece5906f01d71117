// Walk scripts and pad words, the rising entity texts and the burst.

#include "formats/script/entity_text.hpp"

#include <gtest/gtest.h>

#include "support/error_text.hpp"

namespace kq::entity_text {
namespace {

using test::error_of;

// Words joined by + are combined bit by bit: LEFT+Feed+save is 0x8000 | 0x0200 | 0x0400 = 0x8600.
// Some words share a bit, as select and sleep do at 0x0100 and cross and confirm at 0x0040, while
// none adds no bit.
TEST(PadButton, EveryWordNamesItsBitInAnyCase) {
    const struct {
        const char* text;
        std::uint16_t bits;
    } cases[] = {
        {"up", 0x1000},      {"RIGHT", 0x2000},  {"Down", 0x4000},     {"left", 0x8000},           {"start", 0x0800},
        {"select", 0x0100},  {"sleep", 0x0100},  {"feed", 0x0200},     {"save", 0x0400},           {"none", 0},
        {"l1", 0x0004},      {"R1", 0x0008},     {"triangle", 0x0010}, {"circle", 0x0020},         {"cross", 0x0040},
        {"confirm", 0x0040}, {"square", 0x0080}, {"up+cross", 0x1040}, {"LEFT+Feed+save", 0x8600},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_pad_button(c.text), c.bits) << c.text;
}

// A count may carry a plus sign and runs up to the largest unsigned 32-bit value, 4294967295. A
// count of 0 still yields a step rather than being dropped.
TEST(WalkScript, StepsAndTheirTickCounts) {
    EXPECT_EQ(parse_walk_script("up+cross:30,none:10"), (std::vector<WalkStep>{{0x1040, 30}, {0, 10}}));
    EXPECT_EQ(parse_walk_script("UP:5"), parse_walk_script("up:5"));
    EXPECT_EQ(parse_walk_script("feed:+7"), (std::vector<WalkStep>{{0x0200, 7}}));
    EXPECT_EQ(parse_walk_script("left:0"), (std::vector<WalkStep>{{0x8000, 0}}));
    EXPECT_EQ(parse_walk_script("save:4294967295"), (std::vector<WalkStep>{{0x0400, 4294967295u}}));
}

TEST(WalkScript, EachFaultNamesItsStep) {
    // A step is split at its colon, then its count is read, then its pad words, and the first
    // failure in that order is the one reported. up++down has an empty word in the middle, and an
    // unknown word is quoted in lower case.
    const struct {
        const char* script;
        const char* message;
    } cases[] = {
        {"up:60,left", "walk step left is not PAD:TICKS"},
        {"up:", "walk step up: has a bad tick count"},
        {"up:+", "walk step up:+ has a bad tick count"},
        {"up:-3", "walk step up:-3 has a bad tick count"},
        {"up:1x", "walk step up:1x has a bad tick count"},
        {"up:4294967296", "walk step up:4294967296 has a bad tick count"},
        {"up:5,", "walk step  is not PAD:TICKS"},  // a trailing comma leaves an empty last step
        {"", "walk step  is not PAD:TICKS"},
        {"up++down:5", "unknown pad button "},
        {"Jump:5", "unknown pad button jump"},
        {":5", "unknown pad button "},
        {"jump:x", "walk step jump:x has a bad tick count"},  // the count is read before the pad words
    };
    for (const auto& c : cases) EXPECT_EQ(error_of(parse_walk_script(c.script)), c.message) << c.script;
}

// A group with texts started in the given slots, all at age `age`.
TextGroup group_with(std::initializer_list<std::uint8_t> slots, std::uint8_t age, std::uint8_t palette = 0) {
    // Keeps the slots and the active list in agreement, since step_texts walks the list and looks
    // up the slots it names. The slot number goes into the payload so that a test can tell which
    // text an item came from.
    TextGroup group;
    for (const std::uint8_t n : slots) {
        group.slots[n].used = true;
        group.slots[n].age = age;
        group.slots[n].palette = palette;
        group.slots[n].payload[0] = n;
        group.active.push_back(n);
    }
    return group;
}

TEST(EntityTexts, ATextBouncesThenRestsAndIsDoneAtAge31) {
    EntityTexts texts;
    texts[2] = group_with({5}, 0, 3);
    std::vector<std::int32_t> offsets;
    for (int frame = 0; frame < 31; ++frame) {
        const auto items = step_texts(texts);
        ASSERT_EQ(items.size(), 1u) << frame;
        EXPECT_TRUE(items[0].has_colour);
        EXPECT_EQ(items[0].colour, -72);
        offsets.push_back(items[0].offset);
    }
    // The running sum of the bounce table, then still after age 20.
    const std::vector<std::int32_t> expected = {0,  -7, -12, -17, -19, -20, -19, -17, -12, -7, 0,  -4, -7, -9, -9, -10,
                                                -9, -9, -7,  -4,  -4,  -4,  -4,  -4,  -4,  -4, -4, -4, -4, -4, -4};
    EXPECT_EQ(offsets, expected);
    EXPECT_TRUE(is_idle(texts));
    EXPECT_EQ(texts[2], TextGroup{}) << "the finished group is reset";
    EXPECT_TRUE(step_texts(texts).empty());
}

TEST(EntityTexts, AYoungTextHoldsBackTheLaterOnes) {
    EntityTexts texts;
    // Both texts start at age 0. Ten steps bring slot 1 to age 10 and leave slot 4 untouched; the
    // eleventh brings slot 1 to 11 and gives slot 4 its first step, hence its age of 1.
    texts[0] = group_with({1, 4}, 0);
    // Slot 1 steps alone until its new age reaches 11; from then both draw.
    for (int frame = 0; frame < 10; ++frame) EXPECT_EQ(step_texts(texts).size(), 1u) << frame;
    const auto both = step_texts(texts);
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[0].payload[0], 1);
    EXPECT_EQ(both[1].payload[0], 4);
    EXPECT_EQ(texts[0].slots[4].age, 1);
}

TEST(EntityTexts, TheWalkStopsAtAnEmptySlotAndOnlyPalettesOneToFiveColour) {
    EntityTexts texts;
    // Age 15 is past the limit of 11, so slot 0 would not hold slot 2 back; only the unused slot
    // can explain the missing item. Group 3 still yields its text, so the stop ends the walk of
    // one group only.
    texts[1] = group_with({0, 2}, 15, 0);
    texts[1].slots[2].used = false;  // the list names a slot that holds nothing
    texts[3] = group_with({6}, 15, 5);
    const auto items = step_texts(texts);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_FALSE(items[0].has_colour);
    EXPECT_EQ(items[1].colour, -48);
    EXPECT_FALSE(is_idle(texts));
    EXPECT_TRUE(is_idle(EntityTexts{}));
}

TEST(Burst, GrowsOnEvenCountsAndEndsBetween209And254) {
    Burst burst;
    std::vector<bool> going;
    std::vector<std::int32_t> sums;
    // 256 calls take the counter through every value once, so index a holds the result of the call
    // made at count a. Counts 209 to 254 return false, and 255 returns true again.
    for (int i = 0; i < 256; ++i) {
        going.push_back(step_burst(burst));
        sums.push_back(burst.accumulator);
    }
    for (int a = 0; a < 256; ++a) EXPECT_EQ(going[a], a < 209 || a > 254) << a;
    // Counts 0 and 1 step by -1 then +1; counts 30 (-1) and 31 (+2) once the step widens.
    EXPECT_EQ(sums[0], -1);
    EXPECT_EQ(sums[1], 0);
    EXPECT_EQ(sums[31] - sums[29], 1);
    EXPECT_EQ(sums[209], 0) << "the accumulator goes back to 0 when the burst ends";
    // The corner went out by 32 a step and stopped at -200; the size follows it.
    EXPECT_EQ(burst.rect, (BurstRect{-200, -200, 400, 400}));
    EXPECT_EQ(burst.counter, 0) << "the counter wraps after 255";
    // A fresh burst is needed because the first one is already at its full size: six steps of 32
    // take the corner to -192, and a seventh would pass to -224 but is held at -200.
    Burst first;
    step_burst(first);
    EXPECT_EQ(first.rect, (BurstRect{-32, -32, 64, 64}));
    step_burst(first);
    EXPECT_EQ(first.rect, (BurstRect{-32, -32, 64, 64})) << "odd counts leave the rectangle";
}

}  // namespace
}  // namespace kq::entity_text
