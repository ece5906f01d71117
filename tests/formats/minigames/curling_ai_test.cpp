// The curling opponent: its paths, targets, the power of a throw and its
// choices.

#include "formats/minigames/curling_ai.hpp"

#include <gtest/gtest.h>

#include "support/curling_builder.hpp"
#include "support/math_tables_builder.hpp"
#include "support/psx_rng.hpp"

namespace kq::curling_ai {
namespace {

using namespace curling;

const vecmath::MathTables& math() {
    static const vecmath::MathTables t = test::synthetic_math_tables();
    return t;
}

// An empty sheet before the opponent's throw: the opponent's rack holds
// the kinds given, everything else is out of play.
CurlingMatch before_throw(std::uint8_t opponent, std::array<std::uint8_t, 5> kinds = {1, 0, 2, 0, 1}) {
    CurlingMatch m;
    m.tables = test::curling_tables();
    m.opponent = opponent;
    m.stance = {kTamerStance, kOpponentStance};
    m.thrower = 1;
    for (CurlingSide& side : m.sides) {
        for (CurlingStone& s : side.stones) s.state = kOutOfPlay;
    }
    for (std::uint32_t slot = 0; slot < 5; ++slot) m.sides[1].stones[slot] = rack_stone(m.tables, 1, slot, kinds[slot]);
    m.sides[1].target_slot = 6;
    m.last_player_stone.state = kInRack;
    return m;
}

CurlingStone& place(CurlingMatch& m, std::uint32_t side, std::uint32_t slot, std::int32_t x, std::int32_t z,
                    std::uint8_t zone = 0) {
    CurlingStone& s = m.sides[side].stones[slot];
    s.state = kInPlay;
    s.pos = {x, 0, z};
    s.zone = zone;
    return s;
}

TEST(CurlingPath, ClearBlockedAndBehindTheOrigin) {
    const Point centre{0, -1700};
    for (const std::uint8_t opponent : {2, 3}) {
        CurlingMatch m = before_throw(opponent);
        const std::int32_t direct = vecmath::ratan2(math(), -3100, -400);
        EXPECT_EQ(path_angle(m, math(), centre), (PathAngle{direct, true})) << int(opponent);
        // A tamer's stone on the line at z -100.
        place(m, 0, 0, 206, -100);
        const PathAngle blocked = path_angle(m, math(), centre);
        EXPECT_FALSE(blocked.clear) << int(opponent);
        EXPECT_EQ(blocked.angle, opponent == 2 ? -1 : vecmath::ratan2(math(), 1600, 206)) << int(opponent);
        // A target no nearer the house than the origin is always clear, and
        // the walk stops at the target's z.
        EXPECT_TRUE(path_angle(m, math(), {0, 1400}).clear) << int(opponent);
        EXPECT_TRUE(path_angle(m, math(), {100, 400}).clear) << int(opponent);
    }
}

TEST(CurlingPath, OnlyTheWeakerOpponentsThrowFromTheHand) {
    CurlingMatch m = before_throw(3);
    m.release_valid = true;
    m.release_x = 70000 + 350;  // read as 16 bits: 4814
    m.release_z = 1300;
    EXPECT_EQ(origin(m), (Point{static_cast<std::int16_t>(70350), 1300}));
    m.opponent = 2;
    EXPECT_EQ(origin(m), (Point{400, 1400}));
}

TEST(CurlingPlan, TheFirstRackStoneOfAListedKindAndThePowerForTheDistance) {
    CurlingMatch m = before_throw(2);
    plan_throw(m, 0, 1234, {400, 1400});  // list 0: 3, 2, 1, 0; slot 2 holds the first kind found
    EXPECT_EQ(m.sides[1].target_slot, 2);
    EXPECT_EQ(m.sides[1].stones[2].heading, 1234);
    EXPECT_EQ(m.sides[1].power_limit, 50 - 600) << "no distance: the weight, less 600";
    plan_throw(m, 1, 99, {400, 1400});  // list 1: 0 first
    EXPECT_EQ(m.sides[1].target_slot, 1);
    EXPECT_EQ(m.sides[1].power_limit, 40 - 600);
    CurlingMatch weak = before_throw(3);
    plan_throw(weak, 1, 99, {400, 1400});
    EXPECT_EQ(weak.sides[1].power_limit, 40 - 500);
}

TEST(CurlingPlan, APlannedThrowCarriesTheStoneTheDistance) {
    for (const std::int32_t distance : {1000, 3100}) {
        CurlingMatch m = before_throw(2);
        plan_throw(m, 1, -1024, {400, 1400 - distance});
        CurlingMatch other = before_throw(4);
        plan_throw(other, 1, -1024, {400, 1400 - distance});
        EXPECT_EQ(other.sides[1].power_limit, m.sides[1].power_limit + 100) << distance;
        // Slide it: released at the limit plus 600 from the stance.
        CurlingStone& s = m.sides[1].stones[m.sides[1].target_slot];
        s.state = kInPlay;
        s.pos = {400, 0, 1400};
        s.speed = static_cast<std::int16_t>(m.sides[1].power_limit + 600);
        m.state = kAtRest;
        for (int frame = 0; frame < 2000 && s.speed > 0; ++frame) curling_match::move_stones(m, math());
        EXPECT_EQ(s.speed, 0);
        // The plan sums whole frames' moves back from a stopping stone; the
        // slide's rounding loses a little on the way.
        EXPECT_LE(1400 - s.pos[2], distance) << distance;
        EXPECT_GE(1400 - s.pos[2], distance * 9 / 10) << distance;
    }
}

TEST(CurlingPlan, TheLimitForTheHouse) {
    // A regression guard recorded from the code: the sample's kind-0 stone
    // (weight 40) to (400, -1700), 3,100 away (3,093 by the table).
    CurlingMatch m = before_throw(2);
    plan_throw(m, 1, -1024, {400, -1700});
    EXPECT_EQ(m.sides[1].power_limit, 2056);
}

TEST(CurlingPlan, AListWithNoKindLeftKeepsThePlan) {
    CurlingMatch m = before_throw(2, {0, 0, 0, 0, 0});
    m.tables.preferences[1] = {3, 3, 3, 3};
    m.sides[1].target_slot = 4;
    m.sides[1].power_limit = 1234;
    plan_throw(m, 1, 500, {0, -1700});
    EXPECT_EQ(m.sides[1].target_slot, 4);
    EXPECT_EQ(m.sides[1].power_limit, 1234);
    for (const CurlingStone& s : m.sides[1].stones) EXPECT_EQ(s.heading, 0);
}

TEST(CurlingChoice, EntityTwoBlockedEverywhereWithNoTamerStoneTakesOut) {
    for (const std::int32_t last_state : {kInRack, kInPlay}) {
        CurlingMatch m = before_throw(2);
        place(m, 2, 0, 400, 1330);  // right in front of the stance
        m.last_player_stone.state = last_state;
        std::uint32_t rng = 99;
        choose(m, math(), rng);
        EXPECT_EQ(m.sides[1].target_slot, 2) << "list 0";
        EXPECT_EQ(m.sides[1].stones[2].heading, vecmath::ratan2(math(), -3100, -400));
        EXPECT_EQ(m.sides[1].power_limit, 2400);
        EXPECT_EQ(rng, 99u) << "no stone to pick: no draw";
    }
}

TEST(CurlingChoice, EntityTwoTakesOutOneOfTheTamersStones) {
    CurlingMatch m = before_throw(2);
    place(m, 2, 0, 400, 1330);
    place(m, 0, 1, -200, -1900);
    place(m, 0, 3, 250, -2100);
    m.last_player_stone.state = kInPlay;
    std::uint32_t rng = test::rng_state_for_value(1);  // the second of the two
    choose(m, math(), rng);
    EXPECT_EQ(m.sides[1].stones[2].heading, vecmath::ratan2(math(), -2100 - 1400, 250 - 400));
    EXPECT_EQ(m.sides[1].power_limit, 2400);
}

TEST(CurlingChoice, EntityTwoPrefersTheHouseThenTheBackOfIt) {
    CurlingMatch clear = before_throw(2);
    std::uint32_t rng = 5;
    choose(clear, math(), rng);
    EXPECT_EQ(clear.sides[1].target_slot, 1) << "list 1 toward the centre";
    EXPECT_EQ(clear.sides[1].stones[1].heading, vecmath::ratan2(math(), -3100, -400));

    // The centre blocked and behind on points: its own stone in ring 4 is
    // met by the walk itself (it is a stone within 151 of the walker), so
    // the throw goes to the back of the house.
    CurlingMatch behind = before_throw(2);
    place(behind, 2, 0, 0, -1650);
    place(behind, 1, 4, 300, -1400, 20);
    behind.sides[0].score = 3;
    const auto own = find_target_stone(behind, math(), 1, 20);
    ASSERT_TRUE(own);
    EXPECT_EQ(own->point, (Point{300, -1400}));
    EXPECT_FALSE(own->path.clear);
    choose(behind, math(), rng);
    EXPECT_EQ(behind.sides[1].target_slot, 1) << "list 1";
    EXPECT_EQ(behind.sides[1].stones[1].heading, vecmath::ratan2(math(), -3800, -800));
}

TEST(CurlingChoice, TheOthersFirstThrowAndTheirAnswerToTheTamer) {
    CurlingMatch first = before_throw(3);
    std::uint32_t rng = 5;
    choose(first, math(), rng);
    EXPECT_EQ(first.sides[1].target_slot, 1);
    EXPECT_EQ(first.sides[1].stones[1].heading, vecmath::ratan2(math(), -3700, -800)) << "toward (-400, -2300)";

    // Later, the tamer's last stone in ring 2: a bank shot when bit 16 of
    // the next generator word is clear.
    CurlingMatch later = before_throw(3);
    later.sides[1].thrown = 1;
    later.last_player_stone = later.sides[0].stones[0];
    later.last_player_stone.state = kInPlay;
    later.last_player_stone.pos = {-100, 0, -1800};
    later.last_player_stone.zone = 2;
    std::uint32_t clear_bit = test::rng_state_before(0x12340000u & ~0x10000u);
    choose(later, math(), clear_bit);
    EXPECT_EQ(later.sides[1].power_limit, 2400);
    EXPECT_EQ(later.sides[1].stones[2].heading, bank_angle(later, math(), later.last_player_stone));
    EXPECT_LT(later.sides[1].stones[2].heading, vecmath::ratan2(math(), -3200, -500))
        << "left of the stone: off the wall";
}

TEST(CurlingChoice, ARandomAimSwingsBothWays) {
    CurlingMatch m = before_throw(2);
    const std::int32_t straight = vecmath::ratan2(math(), -3100, -400);
    for (const std::int8_t thrown : {1, 2}) {
        m.sides[1].thrown = thrown;
        std::uint32_t rng = test::rng_state_for_value(237);  // 37 off
        EXPECT_EQ(random_aim(m, math(), rng), thrown == 1 ? straight + 37 : straight - 37);
    }
}

}  // namespace
}  // namespace kq::curling_ai
