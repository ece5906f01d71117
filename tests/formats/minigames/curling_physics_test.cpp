// Curling stones: their slide, the walls and far corners, hits between
// stones, the rings and the end of a throw.

#include <gtest/gtest.h>

#include "formats/minigames/curling_match.hpp"
#include "support/curling_builder.hpp"
#include "support/math_tables_builder.hpp"

namespace kq::curling_match {
namespace {

using namespace curling;

// Built on the first call and then shared by the tests as a const reference, so no test can change
// the tables another one reads.
const vecmath::MathTables& math() {
    static const vecmath::MathTables t = test::synthetic_math_tables();
    return t;
}

// A sheet with every stone out of play, a throw under way.
CurlingMatch sheet() {
    // The starting point of the tests here: stones that a test does not place stay out of play on
    // all three sides and take no part in moves, hits or rings.
    CurlingMatch m;
    m.tables = test::curling_tables();
    for (CurlingSide& side : m.sides) {
        for (CurlingStone& s : side.stones) s.state = kOutOfPlay;
    }
    // Hits between stones are looked for only in this state, so tests that want walls or slides
    // alone switch to kAtRest afterwards.
    m.state = kSliding;
    return m;
}

// Places are given as x, z pairs and put() fills in a height of 0. The tests name only the fields
// that matter to them; designated initialisers must keep the order of declaration here.
struct Placing {
    std::int32_t state = kInPlay;
    std::array<std::int32_t, 2> prev{};  // x, z
    std::array<std::int32_t, 2> pos{};
    std::int32_t heading = 0;
    std::int16_t speed = 0;
    std::int16_t weight = 10;
    std::uint8_t kind = 0;
};

// Overwrites just the fields that Placing has, so model, zone and the rest keep their values. The
// reference points into the match: tests hold on to it to see what later calls do to the stone,
// and it is good only as long as that match lives.
CurlingStone& put(CurlingMatch& m, std::uint32_t side, std::uint32_t slot, const Placing& p) {
    CurlingStone& s = m.sides[side].stones[slot];
    s.state = p.state;
    s.prev = {p.prev[0], 0, p.prev[1]};
    s.pos = {p.pos[0], 0, p.pos[1]};
    s.heading = p.heading;
    s.speed = p.speed;
    s.weight = p.weight;
    s.kind = p.kind;
    return s;
}

std::array<std::int32_t, 2> xz(const CurlingStone& s) { return {s.pos[0], s.pos[2]}; }

// A frame moves a stone by speed / weight along its heading, where 4096 is a full turn, 0 points
// to +x and 1024 to +z. So 1000 / 10 gives 100 in x, and 1000 / 20 gives 50 in z. The place before
// the move is kept in prev, which the collision code needs to know where a stone came from.
TEST(CurlingSlide, StonesMoveTheirSpeedOverTheirWeightAndSlow) {
    CurlingMatch m = sheet();
    m.state = kAtRest;
    put(m, 0, 0, {.pos = {0, 0}, .heading = 0, .speed = 1000});
    put(m, 0, 1, {.pos = {300, 0}, .heading = 1024, .speed = 1000, .weight = 20});
    // 19 / 10 is 1 in whole numbers, so the stone still moves. Slowing by 20 would take the speed
    // to -1; it is held at 0.
    put(m, 1, 0, {.pos = {-300, 0}, .heading = 0, .speed = 19});  // 1 a frame: the last move
    put(m, 1, 1, {.state = kInRack, .pos = {-600, 0}, .speed = 1000});
    move_stones(m, math());
    EXPECT_EQ(xz(m.sides[0].stones[0]), (std::array<std::int32_t, 2>{100, 0}));
    EXPECT_EQ(m.sides[0].stones[0].speed, 980);
    EXPECT_EQ(m.sides[0].stones[0].prev, (Vec3{0, 0, 0}));
    EXPECT_EQ(xz(m.sides[0].stones[1]), (std::array<std::int32_t, 2>{300, 50}));
    EXPECT_EQ(xz(m.sides[1].stones[0]), (std::array<std::int32_t, 2>{-299, 0}));
    EXPECT_EQ(m.sides[1].stones[0].speed, 0);
    EXPECT_EQ(xz(m.sides[1].stones[1]), (std::array<std::int32_t, 2>{-600, 0})) << "rack stones do not slide";
    EXPECT_TRUE(m.sound_queue.empty());
}

// The speed of 20 is above the weight of 14 before the frame, so the stone sticks only because the
// comparison uses the speed after slowing. The plain stone differs just in kind, the fast one just
// in speed and place, which shows that both conditions are needed.
TEST(CurlingSlide, AStickyStoneIsFixedOnceSlowerThanItsWeight) {
    for (std::uint32_t side = 0; side < 3; ++side) {
        CurlingMatch m = sheet();
        m.state = kAtRest;
        CurlingStone& sticky = put(m, side, 0, {.pos = {0, -1000}, .speed = 20, .weight = 14, .kind = 3});
        CurlingStone& plain = put(m, side, 1, {.pos = {400, -1000}, .speed = 20, .weight = 14, .kind = 1});
        CurlingStone& fast = put(m, side, 2, {.pos = {-400, -1000}, .speed = 1000, .weight = 14, .kind = 3});
        move_stones(m, math());
        EXPECT_EQ(sticky.state, kFixed) << side;
        // put() never sets the model, so the value comes from move_stones, which picks a different
        // one for each side.
        EXPECT_EQ(sticky.model, (std::array<std::int32_t, 3>{0x23, 0x24, 37}[side])) << side;
        EXPECT_EQ(plain.state, kInPlay) << side;
        EXPECT_EQ(fast.state, kInPlay) << side;
        // Three stones moved but one stuck: sound 4 belongs to the sticking, not to the slide.
        EXPECT_EQ(m.sound_queue, (std::vector<std::uint8_t>{4})) << side;
    }
}

// A shaking stone turns half a circle before its step, so successive steps go back and forth. The
// step does not follow the speed: 200 / 10 would be 20 units, yet it moves 2.
TEST(CurlingSlide, AShakingStoneSettlesBackToFixed) {
    CurlingMatch m = sheet();
    m.state = kAtRest;
    CurlingStone& s =
        put(m, 0, 0, {.state = kShaking, .prev = {0, -1500}, .pos = {0, -1500}, .heading = 0, .speed = 200});
    move_stones(m, math());
    EXPECT_EQ(s.heading, 2048);
    EXPECT_EQ(xz(s), (std::array<std::int32_t, 2>{-2, -1500})) << "2 units (g / 10) along the turned heading";
    EXPECT_EQ(s.state, kShaking);
    // The bound of 100 frames makes a stone that never settles fail the next check instead of
    // hanging the test.
    for (int frame = 0; frame < 100 && s.state == kShaking; ++frame) move_stones(m, math());
    EXPECT_EQ(s.state, kFixed);
    EXPECT_EQ(s.speed, 0);
    // The place kept in prev is still the one the stone had before it shook.
    EXPECT_EQ(s.prev, (Vec3{0, 0, -1500}));
}

// The expected places fit a mirror just past the sheet: at x = 725, a stone at 731 is 6 too far
// and comes back to 719, not to the 720 it came from. Side walls turn a heading h into 2048 - h,
// the end walls into -h. Headings are not brought back into one turn: 6144 - 100 is 6044, the same
// direction as 1948. The near end stops only stones coming from the sheet, or a throw could not
// enter it.
TEST(CurlingWalls, TheNearEndTheSidesTheFarWall) {
    // The row in the far part shows where the side walls give way to the corners: at (-730, -2010)
    // the sum z + 2x is -3470, still inside the corner line at -3524, so nothing turns the stone.
    const struct {
        const char* what;
        std::array<std::int32_t, 2> prev, pos;
        std::int32_t heading;
        std::array<std::int32_t, 2> pos_after;
        std::int32_t heading_after;
        bool sound;
    } cases[] = {
        {"thrown from beyond the near end", {-400, 1400}, {-400, 1380}, -1024, {-400, 1380}, -1024, false},
        {"moving out beyond the near end", {-400, 1400}, {-400, 1410}, 1024, {-400, 1410}, 1024, false},
        {"crossing the near end from the sheet", {0, 1120}, {0, 1130}, 1024, {0, 1120}, -1024, true},
        {"the left wall", {-720, 0}, {-730, 0}, 2100, {-720, 0}, 2048 - 2100, true},
        {"the right wall", {720, 0}, {731, 0}, 100, {719, 0}, 6144 - 100, true},
        {"not the side walls in the far part", {-720, -2010}, {-730, -2010}, 2048, {-730, -2010}, 2048, false},
        {"the far wall", {0, -2520}, {0, -2530}, -1024, {0, -2520}, 1024, true},
        {"inside the sheet", {0, 0}, {10, 10}, 512, {10, 10}, 512, false},
    };
    for (const auto& c : cases) {
        CurlingMatch m = sheet();
        m.state = kAtRest;  // walls only
        CurlingStone& s = put(m, 1, 2, {.prev = c.prev, .pos = c.pos, .heading = c.heading, .speed = 500});
        resolve_collisions(m, m.tables.sqrt_table, math());
        EXPECT_EQ(xz(s), c.pos_after) << c.what;
        EXPECT_EQ(s.heading, c.heading_after) << c.what;
        EXPECT_EQ(m.sound_queue, c.sound ? std::vector<std::uint8_t>{3} : std::vector<std::uint8_t>{}) << c.what;
    }
    // The same place and heading as the near end crossing above, with the speed taken away.
    CurlingMatch still = sheet();
    CurlingStone& s = put(still, 0, 0, {.prev = {0, 1120}, .pos = {0, 1130}, .heading = 1024, .speed = 0});
    resolve_collisions(still, still.tables.sqrt_table, math());
    EXPECT_EQ(xz(s), (std::array<std::int32_t, 2>{0, 1130})) << "a stone without speed meets no wall";
}

// A corner hit splits the move in two: up to the line on the old heading, then the rest on the
// mirrored one. At heading 604 the remaining 8 units are about 4.8 in x and 6.4 in z; the
// fractions are dropped, giving (-608, -2294).
TEST(CurlingWalls, BothFarCornersTurnTheStoneBackOntoTheSheet) {
    // The expected headings use twice this angle, so the test stops here if the table holds
    // something else.
    ASSERT_EQ(math().atan[512], 302);  // the angle whose tangent is 1/2
    const struct {
        const char* what;
        std::array<std::int32_t, 2> prev, pos;
        std::int32_t heading;
        std::array<std::int32_t, 2> pos_after;
        std::int32_t heading_after;
    } cases[] = {
        // Moving -x into the left corner line z + 2x = -3524: back along +x
        // to the line at (-612, -2300), the heading mirrored in the line's
        // normal 302 (604), and on by the 8 units left of the move (20 - 12).
        {"the left corner", {-600, -2300}, {-620, -2300}, 2048, {-608, -2294}, 604},
        // The mirror image at the right corner line z - 2x = -3524.
        {"the right corner", {600, -2300}, {620, -2300}, 0, {608, -2294}, 2048 - 604},
    };
    for (const auto& c : cases) {
        CurlingMatch m = sheet();
        m.state = kAtRest;
        CurlingStone& s = put(m, 0, 3, {.prev = c.prev, .pos = c.pos, .heading = c.heading, .speed = 500});
        resolve_collisions(m, m.tables.sqrt_table, math());
        EXPECT_EQ(xz(s), c.pos_after) << c.what;
        EXPECT_EQ(s.heading, c.heading_after) << c.what;
        // One expression covers both corner lines because they mirror each other: -2294 - 2 * 608
        // is -3510, which is inside -3524.
        EXPECT_GE(c.pos_after[1] - 2 * std::abs(c.pos_after[0]), -3524) << c.what << ": back on the sheet";
        EXPECT_EQ(m.sound_queue, (std::vector<std::uint8_t>{3})) << c.what;
        // Walls turn a stone without taking any of its speed.
        EXPECT_EQ(s.speed, 500) << c.what;
    }
}

// Both stones run side by side at the same speed, so they never close in on each other. The sound
// therefore follows how fast they go and not how hard they meet: 2 up to 1499, 1 from 1500.
TEST(CurlingHits, StonesSideBySideTouchBelowTheTableDistance150) {
    // The table root of 150 * 150 is 149 (the curve reads 22,500 as 87 * 256),
    // so stones 150 apart touch and 151 apart do not.
    const struct {
        std::int32_t apart;
        std::int16_t speed;
        std::optional<std::uint8_t> sound;
    } cases[] = {{151, 1000, std::nullopt}, {150, 1000, 2}, {149, 1000, 2}, {149, 1499, 2}, {149, 1500, 1}};
    for (const auto& c : cases) {
        CurlingMatch m = sheet();
        put(m, 0, 0, {.prev = {0, -500}, .pos = {0, -600}, .heading = -1024, .speed = c.speed});
        put(m, 1, 0, {.prev = {c.apart, -500}, .pos = {c.apart, -600}, .heading = -1024, .speed = c.speed});
        resolve_collisions(m, m.tables.sqrt_table, math());
        if (c.sound) {
            // front() on an empty queue is undefined, so this has to end the test before the next
            // line.
            ASSERT_FALSE(m.sound_queue.empty()) << c.apart;
            // Only the first sound is compared, as stones that stay in touch can add more in later
            // passes of the same call.
            EXPECT_EQ(m.sound_queue.front(), *c.sound) << c.apart << " " << c.speed;
        } else {
            EXPECT_TRUE(m.sound_queue.empty()) << c.apart;
        }
    }
}

// At 50 apart the stones are well within touching distance; the match state alone keeps the hit
// from happening.
TEST(CurlingHits, OnlyWhileAThrowIsUnderWay) {
    CurlingMatch m = sheet();
    m.state = kAtRest;
    put(m, 0, 0, {.pos = {0, -1000}});
    put(m, 0, 1, {.pos = {50, -1000}});
    resolve_collisions(m, m.tables.sqrt_table, math());
    EXPECT_TRUE(m.sound_queue.empty());
}

// 1001 / 2 is 500 for the fixed stone, and the odd unit stays with the moving one, so no speed is
// lost. The fixed stone starts at heading 77 to show that the hit replaces it.
TEST(CurlingHits, HeadOnIntoAFixedStoneItTakesHalfTheSpeedAndShakes) {
    CurlingMatch m = sheet();
    CurlingStone& fixed = put(m, 2, 0, {.state = kFixed, .prev = {0, -1000}, .pos = {0, -1000}, .heading = 77});
    CurlingStone& moving = put(m, 0, 0, {.prev = {0, -800}, .pos = {0, -900}, .heading = -1024, .speed = 1001});
    resolve_collisions(m, m.tables.sqrt_table, math());
    EXPECT_EQ(fixed.state, kShaking);
    EXPECT_EQ(fixed.speed, 500);
    EXPECT_EQ(moving.speed, 501);
    EXPECT_EQ(fixed.heading, 1024) << "along the line of the hit";
    EXPECT_EQ(moving.heading, 1024) << "straight back";
    EXPECT_EQ(moving.pos[0], 0);
    EXPECT_GT(moving.pos[2], -1000 + 150) << "clear of the fixed stone";
    EXPECT_EQ(xz(fixed), (std::array<std::int32_t, 2>{0, -1000}));
    // A single sound means a single hit: the moving stone is set clear at once, so the later
    // tenths of the frame do not hit again.
    EXPECT_EQ(m.sound_queue, (std::vector<std::uint8_t>{2}));
}

// Unlike a fixed stone, one in play takes over the full speed when the weights are equal and the
// hit is straight.
TEST(CurlingHits, AMovingStonePushesOneAtRest) {
    CurlingMatch m = sheet();
    CurlingStone& rest = put(m, 1, 0, {.prev = {0, -1000}, .pos = {0, -1000}});
    CurlingStone& moving = put(m, 0, 0, {.prev = {0, -800}, .pos = {0, -900}, .heading = -1024, .speed = 1000});
    resolve_collisions(m, m.tables.sqrt_table, math());
    // Head-on: all the speed goes over, both now head down the sheet, and
    // they no longer touch.
    EXPECT_EQ(rest.speed, 1000);
    EXPECT_EQ(moving.speed, 0);
    // The same direction as the -1024 of the pushing stone, one full turn higher.
    EXPECT_EQ(rest.heading, 3072);
    EXPECT_LT(rest.pos[2], -1000);
    // 151 is the smallest whole distance at which the table root no longer counts as touching.
    EXPECT_GE(std::abs(rest.pos[2] - moving.pos[2]), 151);
    EXPECT_FALSE(m.sound_queue.empty());
}

// The cap is what ends the call for stones that cannot part. Each pass with a hit queues one
// sound, so the queue's length counts the passes: 11 + 64 = 75.
TEST(CurlingHits, TheLastTenthIsRunAgainAtMost64Times) {
    // Two stones at rest on top of each other never come apart: every pass
    // hits, the eleven tenths and 64 more runs of the last.
    CurlingMatch m = sheet();
    put(m, 0, 0, {.prev = {0, -1500}, .pos = {0, -1500}});
    put(m, 2, 4, {.prev = {100, -1500}, .pos = {100, -1500}});
    resolve_collisions(m, m.tables.sqrt_table, math());
    EXPECT_EQ(m.sound_queue.size(), 11u + 64u);
    EXPECT_EQ(xz(m.sides[0].stones[0]), (std::array<std::int32_t, 2>{0, -1500}));
}

// Distances go through the table root, so the edge of a ring is slightly soft: 381 still counts as
// 380, while 400 reads as 399 and is outside. Fixed stones are ranked like those in play, but a
// stone out of play gets 0 even at the centre.
TEST(CurlingRings, EachTeamStoneInTheHouseGetsItsRing) {
    CurlingMatch m = sheet();
    m.thrower = 1;
    m.slot = 3;
    m.sides[0].thrown = 4;
    m.sides[1].thrown = 3;
    // The rings of the sample lie around (0, -1700): radii 60, 150, 260, 380.
    const struct {
        std::uint32_t side, slot;
        std::int32_t state;
        std::array<std::int32_t, 2> pos;
        std::uint8_t zone;
    } cases[] = {
        {0, 0, kInPlay, {0, -1700}, 1},
        {0, 1, kFixed, {0, -1700 + 150}, 2},
        {0, 2, kInPlay, {200, -1700}, 3},
        {1, 0, kInPlay, {-380, -1700}, 20},
        {1, 1, kInPlay, {0, -1320}, 0},
        {1, 2, kOutOfPlay, {0, -1700}, 0},
        // 381 from the centre: the table reads its square as 141 * 1024, root 380.
        {1, 3, kInPlay, {0, -2081}, 20},
        {0, 3, kInPlay, {0, -2100}, 0},
    };
    for (const auto& c : cases) {
        CurlingStone& s = put(m, c.side, c.slot, {.state = c.state, .pos = c.pos});
        // No ring gives 9, so this shows that each zone is written anew and that the old value
        // moves to prev_zone, for stones out of play as well.
        s.zone = 9;
    }
    classify_zones(m);
    for (const auto& c : cases) {
        EXPECT_EQ(m.sides[c.side].stones[c.slot].zone, c.zone) << c.side << " " << c.slot;
        EXPECT_EQ(m.sides[c.side].stones[c.slot].prev_zone, 9);
    }
    // The value 8 fits five stones a side: 5 * 1 + 3 for side 1, slot 3. The index is the sum of
    // both thrown counts.
    EXPECT_EQ(m.throw_order[7], 8u) << "the opponent's slot 3 at index 4 + 3";
    EXPECT_EQ(m.tally_cursor, 7);
    // 5 + 5 would be index 10, one more than the last place used.
    m.sides[0].thrown = 5;
    m.sides[1].thrown = 5;
    classify_zones(m);
    EXPECT_EQ(m.throw_order[9], 8u) << "the index stops at 9";
    // Ranking the stones adds nothing to the scores.
    EXPECT_EQ(m.sides[0].score, 0);
    EXPECT_EQ(m.sides[1].score, 0);
}

// Stones are taken away one by one as they stop, at z = 190 or beyond, without waiting for the
// throw to end. A stone with speed stays wherever it is and keeps the throw going.
TEST(CurlingSettle, AThrowEndsWhenNothingMovesAndStonesNearTheThrowersLeave) {
    CurlingMatch m = sheet();
    CurlingStone& near = put(m, 0, 0, {.pos = {0, 190}, .speed = 0});
    CurlingStone& line = put(m, 0, 1, {.pos = {0, 189}, .speed = 0});
    CurlingStone& moving = put(m, 1, 0, {.pos = {0, 500}, .speed = 3});
    settle_check(m);
    EXPECT_EQ(m.state, kSliding);
    EXPECT_EQ(near.state, kOutOfPlay);
    EXPECT_EQ(line.state, kInPlay);
    EXPECT_EQ(moving.state, kInPlay) << "still moving";
    moving.speed = 0;
    // Now nothing has speed, so the same call both removes the last stone and ends the throw.
    settle_check(m);
    EXPECT_EQ(m.state, kAtRest);
    EXPECT_EQ(moving.state, kOutOfPlay);
}

}  // namespace
}  // namespace kq::curling_match
