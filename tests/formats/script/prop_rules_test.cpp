/*
 * Checks the small frame rules for toy box lids, a rising pedestal, the scale of a pile and a pose
 * placed ahead of a reference. The stepping functions change the state they are given by one frame
 * per call, so the tests loop over frames and compare what is left. Angles count 4096 to a turn,
 * and a scale of 4096 is full size.
 */
#include "formats/script/prop_rules.hpp"

#include <gtest/gtest.h>
#include <vector>

namespace kq::chest_view {
namespace {

TEST(ToyBoxLid, OpensByHundredsToAQuarterTurnAndOnlyTheSelectedBox) {
    // The last field is the selector, counted from one: 1 opens lids[0], 2 opens lids[1], and
    // other values move neither.
    ToyBoxes boxes{1, {0, 0}, 1};
    for (int frame = 1; frame <= 10; ++frame) {
        open_toy_box_lid(boxes);
        ASSERT_EQ(boxes.lids[0], -100 * frame) << frame;
    }
    // A full step would give -1100; the lid stops at -1024 instead.
    open_toy_box_lid(boxes);  // the 11th frame
    EXPECT_EQ(boxes.lids[0], -1024);
    open_toy_box_lid(boxes);
    EXPECT_EQ(boxes.lids[0], -1024);
    EXPECT_EQ(boxes.lids[1], 0);

    boxes.selector = 2;
    open_toy_box_lid(boxes);
    EXPECT_EQ(boxes.lids, (std::array<std::int16_t, 2>{-1024, -100}));
    for (const std::uint8_t other : {0, 3, 255}) {
        ToyBoxes still{1, {-300, -400}, other};
        open_toy_box_lid(still);
        EXPECT_EQ(still.lids, (std::array<std::int16_t, 2>{-300, -400})) << int(other);
    }
}

TEST(PedestalRise, FiftyFramesFromFifteenHundredWobblingAndDoneOnTheLast) {
    Pedestal p;
    std::uint8_t rising = 1;
    std::vector<int> wobbles;
    int done_on = 0;
    for (int frame = 1; frame <= 60 && rising; ++frame) {
        if (step_pedestal(p, rising)) done_on = frame;
        wobbles.push_back(p.wobble);
    }
    EXPECT_EQ(done_on, 50);
    // Fifty frames from 1500 to 2000 make 10 units a frame.
    EXPECT_EQ(p.rise, 2000);
    EXPECT_EQ(rising, 0);
    ASSERT_EQ(wobbles.size(), 50u);
    for (std::size_t i = 0; i < wobbles.size(); ++i) ASSERT_EQ(wobbles[i], i % 2 == 0 ? -5 : 5) << i;
    // Without the rising flag nothing moves.
    EXPECT_FALSE(step_pedestal(p, rising));
    EXPECT_EQ(p, (Pedestal{5, 2000}));
    // The rise goes in the high half and the wobble in the low half, cut to 16 bits so that the
    // sign of -5 does not spill into the rise.
    EXPECT_EQ(pedestal_key(Pedestal{-5, 1510}), (1510u << 16) | 0xFFFBu);
}

TEST(PileScale, FromStageSixInFifteenths) {
    // 24576 / 15 is cut to 1638.
    EXPECT_EQ(pile_scale(6), 6 * 4096 / 15);
    EXPECT_EQ(pile_scale(15), 4096);
    EXPECT_EQ(pile_scale(5), std::nullopt);
    EXPECT_EQ(pile_scale(0), std::nullopt);
}

TEST(PlacementAhead, AheadByTheRadiusWithTheTurnedYAlone) {
    // No turn: straight ahead along z, the reference's y left out.
    const model::BonePose ahead = placement_ahead({300, -500, 700}, gte::AngleTriple::of(0, 0, 0), 200);
    EXPECT_EQ(ahead.translation, (gte::Vec3{300, 0, 1000}));
    EXPECT_EQ(ahead.scale, (gte::Vec3{4096, 4096, 4096}));
    // A quarter turn about x tips the vector into y: only that y is kept.
    const gte::AngleTriple tipped = gte::AngleTriple::of(1024, 0, 0);
    const model::BonePose down = placement_ahead({300, -500, 700}, tipped, 200);
    EXPECT_EQ(down.translation[0], 300);
    // The absolute value leaves open to which side the turn tips the vector.
    EXPECT_EQ(std::abs(down.translation[1]), 300);
    EXPECT_EQ(down.translation[2], 700);
    EXPECT_EQ(down.rotation, tipped);
    // A quarter turn about y moves it along x.
    const model::BonePose side = placement_ahead({300, -500, 700}, gte::AngleTriple::of(0, 1024, 0), 200);
    EXPECT_EQ(std::abs(side.translation[0] - 300), 300);
    EXPECT_EQ(side.translation[1], 0);
    EXPECT_EQ(side.translation[2], 700);
}

}  // namespace
}  // namespace kq::chest_view
