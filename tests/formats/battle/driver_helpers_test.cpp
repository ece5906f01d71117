// The battle driver's small records: popups and their clamps, the capped
// stat sums, both shuffles, the random spark points, the walk back along
// the tamer's path, the effect request and wave records, the healing
// quads and the fighter filters.

#include "formats/battle/driver_helpers.hpp"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <numeric>

#include "support/battle_builder.hpp"

namespace kq::scene_view {
namespace {

// The expected generator state, worked out apart from the code under test: tests compare it with
// the state a function leaves behind to prove how many draws it made. The unsigned arithmetic
// wraps modulo 2^32, as the recurrence needs.
std::uint32_t after_steps(std::uint32_t state, int steps) {
    for (int i = 0; i < steps; ++i) state = state * 1103515245u + 12345u;
    return state;
}

TEST(Popup, PositionsAreClampedToTheOverlay) {
    struct Case {
        std::int32_t x, y, cx, cy;
    };
    // The cases go past both limits, then past both on the opposite sides, then sit exactly on
    // them (140, -100), then lie inside. A clamp that is off by one fails the third, and one that
    // moves inner points fails the last.
    for (const Case& c :
         {Case{500, -500, 140, -100}, Case{-500, 500, -140, 100}, Case{140, -100, 140, -100}, Case{-7, 12, -7, 12}}) {
        const Popup p = new_popup(c.x, c.y);
        EXPECT_EQ(p.x, c.cx) << c.x;
        EXPECT_EQ(p.y, c.cy) << c.y;
        EXPECT_TRUE(p.active);
        EXPECT_EQ(p.glyph, 493);
        EXPECT_EQ(p.frame, 0);
        EXPECT_EQ(p.age, 0);
    }
}

TEST(Popup, PulsesCyclesItsGlyphRisesAndStartsOverWhileItsFrameCounts) {
    Popup p = new_popup(0, 0);
    step_popup(p, true);
    EXPECT_EQ(p, new_popup(0, 0)) << "a paused popup does not move";
    std::vector<std::int32_t> scales;
    std::vector<std::uint16_t> glyphs;
    for (int i = 0; i < 9; ++i) {
        step_popup(p, false);
        scales.push_back(p.scale);
        glyphs.push_back(p.glyph);
    }
    // The pulse climbs 409 a step for three steps (4096 + 409 = 4505, then 4914 and 5323), falls
    // back by the same steps, and rests at 4096, the scale a new popup starts with.
    EXPECT_EQ(scales, (std::vector<std::int32_t>{4505, 4914, 5323, 4914, 4505, 4096, 4096, 4096, 4096}));
    // The glyph changes on every third step: 493 for steps 1 and 2, 494 from step 3, 495 from step
    // 6 and 493 again at step 9.
    EXPECT_EQ(glyphs, (std::vector<std::uint16_t>{493, 493, 494, 494, 494, 495, 495, 495, 493}));
    while (p.age < 20) step_popup(p, false);
    // The rise is 16.16 fixed point, so 0x40000 is 4 << 16, the first rising step's 4 units.
    EXPECT_EQ(p.rise, 0x40000) << "from age 20 it rises 4 units a frame";
    EXPECT_LT(p.scale, 4096);
    while (p.age != 0) step_popup(p, false);
    // The paused call at the top left the popup unchanged, so only the unpaused steps are counted
    // here. Code that needs the time since creation must read the frame, since the age returns to
    // 0.
    EXPECT_EQ(p.frame, kPopupCycle) << "the age starts over; the frame counter does not";
    EXPECT_EQ(p.scale, 4096);
    EXPECT_EQ(p.rise, 0);
}

TEST(TextPopup, WidthFromTheEvenLengthAndTheBoxKeptInside) {
    // An odd byte count is rounded down: 5 bytes count as 4, and 4 x 4 + 8 gives the width 24. The
    // 6 bytes below give 6 x 4 + 8 = 32. The x limit depends on that width, 140 - 24 = 116, while
    // the left limit stays at -140.
    const TextPopup right = new_text_popup(Bytes(5, 0x82), {1, 2}, 200, 300);
    EXPECT_EQ(right.width, 24);
    EXPECT_EQ(right.x, 116) << "the box's right edge at 140";
    EXPECT_EQ(right.y, 100);
    EXPECT_EQ(right.second, (Bytes{1, 2}));
    const TextPopup left = new_text_popup(Bytes(6, 0x82), {}, -300, -300);
    EXPECT_EQ(left.width, 32);
    EXPECT_EQ(left.x, -140);
    EXPECT_EQ(left.y, -100);
}

TEST(FighterNameEntry, FixedEntriesNamesAndNothing) {
    const std::vector<Bytes> names{{1}, {2}, {3}};
    const std::array<Bytes, 4> fixed{Bytes{10}, Bytes{11}, Bytes{12}, Bytes{13}};
    const auto entry = [&](std::uint8_t code) {
        const auto e = fighter_name_entry(names, code, std::span<const Bytes, 4>(fixed));
        return Bytes(e.begin(), e.end());
    };
    // Codes 8 to 11 pick the fixed entry code - 8, and the names are counted from 1, so code 3 is
    // names[2]. Code 0 and codes with no entry give an empty span instead of reading out of range.
    EXPECT_EQ(entry(8), Bytes{10});
    EXPECT_EQ(entry(11), Bytes{13});
    EXPECT_EQ(entry(1), Bytes{1});
    EXPECT_EQ(entry(3), Bytes{3});
    EXPECT_EQ(entry(0), Bytes{});
    EXPECT_EQ(entry(4), Bytes{}) << "past the names";
    EXPECT_EQ(entry(12), Bytes{});
}

TEST(AddStatsCapped, PositiveGainsStopAtTheirCapsNegativeOnesNever) {
    struct Case {
        std::size_t lane;
        std::int16_t stat, gain, sum;
    };
    const Case cases[] = {
        {0, 9990, 20, 9999},                                               // max HP
        {1, 9990, 20, 9999},                                               // max MP
        {2, 990, 20, 999},                                                 // offense
        {5, 999, 1, 999},                                                  // brains
        {4, 500, 20, 520},         {3, 995, -10, 985}, {2, 10, -30, -20},  // a negative gain is added as it is
        {0, -9000, -30000, 26536},                                         // in 16 bits
    };
    // One lane is set at a time and the rest stay 0, so a cap applied to the wrong lane shows up.
    // The last case sums to -39000, which wraps to 26536; it stays above 9999 because the cap is
    // tied to a positive gain.
    for (const Case& c : cases) {
        StatVector stats{}, gains{};
        stats[c.lane] = c.stat;
        gains[c.lane] = c.gain;
        EXPECT_EQ(add_stats_capped(stats, gains)[c.lane], c.sum) << c.lane << ": " << c.stat << " + " << c.gain;
    }
}

TEST(Shuffles, BothArePermutationsOfTheThirtyTwoNumbers) {
    for (const std::uint32_t seed : {0u, 1u, 0x13579bdfu, 0xffffffffu}) {
        // Each shuffle advances its generator, so each gets its own cell with the same seed;
        // sharing one would start the second from the first's final state.
        battle::RngCell single{seed};
        battle::RngCell pairs{seed};
        const SlideRecord a = new_shuffle_record(single);
        const SlideRecord b = new_shuffle_record_pairs(pairs);
        for (const SlideRecord* r : {&a, &b}) {
            std::array<std::uint64_t, 32> sorted = r->order;
            std::sort(sorted.begin(), sorted.end());
            std::array<std::uint64_t, 32> identity{};
            std::iota(identity.begin(), identity.end(), 0);
            EXPECT_EQ(sorted, identity) << seed;
            // An untouched order would also pass the sorted comparison above, so this check is
            // what proves that entries were swapped.
            EXPECT_NE(r->order, identity) << seed << ": nothing moved";
            for (const SlidePoint& p : r->points) EXPECT_EQ(p, (SlidePoint{0, -700, 220, {}}));
        }
        // One draw for each of the 32 entries, even where an entry is swapped with itself.
        // Skipping such a draw would shift every later random result.
        EXPECT_EQ(single.state, after_steps(seed, 32));
        EXPECT_EQ(pairs.state, after_steps(seed, 32));
    }
}

TEST(Shuffles, EachSwapTakesTheTopFiveBitsOfItsState) {
    // Seed 0's 32 states, each swap (i, (x >> 26) & 31) worked out apart
    // from the code (the first swaps entry 0 with itself, the second entry 1
    // with 15). Both shuffles make the same swaps in the same order.
    const std::array<std::uint64_t, 32> expected{30, 20, 9, 4, 21, 29, 15, 3,  2, 13, 17, 26, 16, 11, 10, 25,
                                                 31, 7,  1, 6, 14, 19, 27, 28, 5, 24, 18, 23, 22, 12, 0,  8};
    battle::RngCell single{0};
    battle::RngCell pairs{0};
    EXPECT_EQ(new_shuffle_record(single).order, expected);
    EXPECT_EQ(new_shuffle_record_pairs(pairs).order, expected);
}

TEST(Shuffles, TheSlideRecordKeepsItsOrderAndFivePoints) {
    const SlideRecord r = new_slide_record();
    for (std::size_t i = 0; i < 32; ++i) EXPECT_EQ(r.order[i], i);
    const std::array<std::int32_t, 5> xs{-250, -50, 100, 260, 0};
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(r.points[i], (SlidePoint{xs[i], 0, -780, {}}));
    EXPECT_EQ(r.last, 1);
}

// Each component is widened before multiplying: three squares near 32768 sum to about 3.2 billion,
// past a 32-bit int.
double length(const Point16& p) { return std::sqrt(double(p[0]) * p[0] + double(p[1]) * p[1] + double(p[2]) * p[2]); }

TEST(SparkPoints, PairsAreMirroredPointsAtTheirRoundsLength) {
    std::uint32_t state = 0x2468ace0;
    const auto pairs = spark_pairs(state);
    EXPECT_EQ(state, after_steps(0x2468ace0, 40)) << "four draws a round";
    for (std::size_t r = 0; r < 10; ++r) {
        const Point16& a = pairs[2 * r];
        const Point16& b = pairs[2 * r + 1];
        // |R (c, 0, d)| = sqrt(c^2 + d^2) with 30 <= c < 60 and 800 <= d < 1200.
        EXPECT_GE(length(a), std::hypot(30.0, 800.0) - 2) << r;
        // The largest draws are 59 and 1199, since the upper bounds are exclusive. The 2 units of
        // slack here and above allow for rounding to whole coordinates.
        EXPECT_LE(length(a), std::hypot(59.0, 1199.0) + 2) << r;
        EXPECT_NEAR(length(a), length(b), 2.0) << r;
        // a + b = 2 R (0, 0, d) and a - b = 2 R (c, 0, 0) are square.
        double dot = 0;
        // Rotation keeps dot products, so the mirrored pair can be checked without knowing R.
        // Dividing by the squared length makes the tolerance relative to the points' size.
        for (int k = 0; k < 3; ++k) dot += double(a[k] + b[k]) * double(a[k] - b[k]);
        EXPECT_NEAR(dot / (length(a) * length(a)), 0.0, 0.02) << r;
    }
    std::uint32_t list_state = 7;
    const auto list = spark_list(list_state);
    // 80 draws at five a round make 16 rounds.
    EXPECT_EQ(list_state, after_steps(7, 80)) << "five draws a round";
    for (const Point16& p : list) {
        EXPECT_GE(length(p), std::hypot(50.0, 800.0) - 2);
        EXPECT_LE(length(p), std::hypot(99.0, 1199.0) + 2);
    }
}

TEST(HeadPoint, ThePathThenHomeThenThreeThousandAhead) {
    save::TamerPath path;
    // The oldest cell is at current and the newest at current + count - 1, here 29.
    path.current = 28;  // a ring that wraps
    path.count = 2;
    path.points[28] = {40, 60};
    path.points[29] = {41, 61};
    // On the newest cell: it is dropped and the older one is next.
    const HeadPoint first = head_point_at(path, {41, 61}, {50, 50}, {0, 0}, 0);
    // A cell's centre is x * 100 - 4950 across and 4950 - y * 100 in depth, the second axis being
    // flipped: cell (40, 60) gives (-950, -1050).
    EXPECT_EQ(first, (HeadPoint{40 * 100 - 4950, 4950 - 60 * 100, false}));
    // The call changes the path it is given, so the checks in this test depend on their order:
    // each one starts from the cells the previous ones left.
    EXPECT_EQ(path.count, 1u);
    // Elsewhere the newest cell stays.
    EXPECT_EQ(head_point_at(path, {45, 45}, {50, 50}, {0, 0}, 0), first);
    EXPECT_EQ(head_point_at(path, {40, 60}, {50, 50}, {0, 0}, 0), (HeadPoint{50 * 100 - 4950, 4950 - 50 * 100, false}))
        << "the path used up, home's centre";
    // On home: ahead along the heading (0 faces -z, 1024 -x).
    EXPECT_EQ(head_point_at(path, {50, 50}, {50, 50}, {120, 80}, 0), (HeadPoint{120, 80 - 3000, true}));
    // A full turn is 4096, so this heading is a quarter turn plus one whole turn and must act like
    // 1024.
    const HeadPoint side = head_point_at(path, {50, 50}, {50, 50}, {0, 0}, 1024 + 4096);
    EXPECT_TRUE(side.done);
    EXPECT_NEAR(side.x, -3000, 2);
    EXPECT_NEAR(side.z, 0, 2);
    // The path is empty by now, so standing on its start cell counts as home and finishes the
    // walk.
    path.start = {50, 50};
    EXPECT_TRUE(head_point(path, {50, 50}, {0, 0}, 0).done) << "head_point's home is the path's start";
}

TEST(EffectRecords, SlotTableWaveAndQuads) {
    const SlotTable t = new_slot_table({100, 200}, 50, 101, 7);
    EXPECT_EQ(t.x, 100);
    EXPECT_EQ(t.y, -120);
    EXPECT_EQ(t.z, 200);
    // 121 fits a fifth being added: 101 x 1.2 = 121.2, cut to 121. The negative size below tells
    // truncation from flooring, which would give -122.
    EXPECT_EQ(t.size, 121);
    EXPECT_EQ(new_slot_table({0, 0}, 0, -101, 0).size, -121) << "rounded toward zero";
    EXPECT_EQ(t.value, 7);
    for (const SlotEntry& e : t.entries) EXPECT_EQ(e, (SlotEntry{-1, 0}));

    WaveRecord wave;
    new_wave_record(wave, 4, 250);
    EXPECT_TRUE(wave.active);
    EXPECT_EQ(wave.spread, 60);
    EXPECT_EQ(wave.count, 4);
    const WaveRecord kept = wave;
    // Different arguments on a record already made must leave every field as the first call set
    // it.
    new_wave_record(wave, 9, 900);
    EXPECT_EQ(wave, kept) << "made once only";

    const std::array<std::int16_t, 2> entries[] = {{3, 4}, {-5, 6}};
    const std::vector<ParticleQuad> quads = quad_list({10, -20, 30}, 5, entries);
    ASSERT_EQ(quads.size(), 2u);
    // Position is scaled by 16, so x 10 becomes 160 and z 30 becomes 480. Only the entry's own
    // pair differs between the quads, which keep the entries' order.
    EXPECT_EQ(quads[0], (ParticleQuad{25, 160, -400, 480, 3, 4, 4080}));
    EXPECT_EQ(quads[1], (ParticleQuad{25, 160, -400, 480, -5, 6, 4080}));
}

TEST(FighterFilters, GroupsLivingAndVisible) {
    std::vector<battle::Fighter> f(6, test::test_fighter());
    f[2].flags = 0x8000;
    f[4].flags = 0x8000;
    // A group starts at the first 0x8000 fighter in the range and runs up to the next flagged one
    // or the range's end. Fighter 1 comes before any flag and is skipped. The end is exclusive:
    // the range 0 to 2 does not see the flag on fighter 2.
    EXPECT_EQ(enemy_groups(f, 1, 6), (std::vector<std::uint8_t>{2, 3}));
    EXPECT_EQ(enemy_groups(f, 3, 6), (std::vector<std::uint8_t>{4, 5}));
    EXPECT_EQ(enemy_groups(f, 0, 2), (std::vector<std::uint8_t>{})) << "no flagged fighter in the range";

    f[1].pending_damage = 100;  // hp 100: not living
    f[3].hp = -30000;
    f[3].pending_damage = 10000;  // -40000 in 16 bits is 25536
    f[5].hp = 1;
    // Fighter 2 is the one left out by the second argument, and fighter 1 has 100 - 100 = 0 left.
    // Fighter 3 counts as living because its wrapped sum is positive. The end of 9 stops at the
    // six fighters there are.
    EXPECT_EQ(living_fighters(f, 2, 0, 9), (std::vector<std::uint8_t>{0, 3, 4, 5}));
    EXPECT_EQ(living_fighters(f, 0, 2, 4), (std::vector<std::uint8_t>{2, 3}));

    // Each dropped key fails for its own reason: 3 by the predicate, 10 for having no spot, 5 for
    // a spot not present and 6 by the visibility test.
    std::vector<std::uint8_t> keys{2, 3, 10, 4, 5, 6};
    std::array<FighterSpot, 10> spots{};
    for (std::size_t k = 0; k < 10; ++k) spots[k] = {true, {static_cast<std::int32_t>(100 * k), 0, 0}, 1};
    spots[5].present = false;
    const std::array<std::int16_t, 2> sizes[] = {{0, 0}, {40, 90}};
    std::vector<std::pair<std::int32_t, std::int16_t>> tested;
    const std::size_t removed = keep_visible_fighters(
        keys, spots, [](std::uint8_t key) { return key != 3; }, sizes,
        [&](const battle::Position& p, std::int16_t r, std::int16_t h) {
            tested.push_back({p[0], r});
            EXPECT_EQ(h, 90);
            return p[0] != 600;
        });
    EXPECT_EQ(keys, (std::vector<std::uint8_t>{2, 4}));
    EXPECT_EQ(removed, 4u);
    // Keys 3, 10 and 5 never reach the visibility test, so the cheaper checks come first. The
    // radius 40 and height 90 come from sizes[1], picked by the 1 in each spot.
    EXPECT_EQ(tested, (std::vector<std::pair<std::int32_t, std::int16_t>>{{200, 40}, {400, 40}, {600, 40}}));
}

TEST(RingsSuffix, OnlyWithTheRingsFlag) {
    EXPECT_EQ(rings_suffix(true, 3), ", rings 3");
    // Without the flag the count is ignored, and the empty result can be appended as it is.
    EXPECT_EQ(rings_suffix(false, 3), "");
}

}  // namespace
}  // namespace kq::scene_view
