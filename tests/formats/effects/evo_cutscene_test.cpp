/*
 * Plays the evolution cut-scene frame by frame and checks both what each step reports and what it
 * leaves in the SequenceState. evo_sequence_new builds the state from a view, sizes and pieces;
 * step moves it on by one frame, given a RandomState and a Snapshot of the partner, and returns a
 * StepOutput. Frame numbers count the calls to step from 0, so a test that steps by hand depends
 * on the exact number of calls. Other tests call the helpers directly, for piece order, release,
 * centres, palette and particles, and check exact results or ranges.
 */
#include "formats/effects/evo_cutscene.hpp"

#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <set>

namespace kq::evo_sequence {
namespace {

using scene_view::evo_piece_values;
using scene_view::evo_push_centres;
using scene_view::evo_sequence_new;
using scene_view::evo_set_pieces;
using scene_view::evo_start_slot;
using scene_view::evo_whitened_palette;

// The index is the first field, so the numbers in released and order can be matched to pieces.
std::vector<Piece> pieces(std::size_t n) {
    std::vector<Piece> out;
    for (std::size_t i = 0; i < n; ++i) out.push_back({static_cast<std::uint32_t>(i), 1});
    return out;
}

// The tests below rely on these numbers: the final scale is the third over the first, 150 / 100,
// and the larger of the first two, 300, sets the orbit radius.
constexpr Sizes kSizes{100, 300, 150, 400};

struct Timeline {
    SequenceState state;
    std::vector<StepOutput> frames;  // frames[c]: the output of the sequence's frame c
};

// Keeps one output per step, so index and frame number agree. 700 steps run past the end at frame
// 606, which lets the tests look at the finished state as well. The seeds are fixed, so a run can
// be repeated, and the camera test counts on the partner position given here.
Timeline run(std::size_t piece_count, std::uint32_t per_cycle = 1, int steps = 700) {
    Timeline t{evo_sequence_new(View{}, kSizes, pieces(piece_count)), {}};
    RandomState random{1234, {5, 6}};
    Snapshot partner{{500, -100, 700}, 0, false, 0, true, per_cycle};
    for (int i = 0; i < steps; ++i) {
        auto out = step(t.state, random, partner);
        EXPECT_TRUE(out) << out.error().message;
        t.frames.push_back(*out);
    }
    return t;
}

// pick is a plain function pointer, so the lambdas passed in cannot capture. Values such as
// breakup therefore belong in the expected set and not in the condition.
std::set<int> frames_where(const Timeline& t, bool (*pick)(const StepOutput&)) {
    std::set<int> out;
    for (std::size_t c = 0; c < t.frames.size(); ++c)
        if (pick(t.frames[c])) out.insert(static_cast<int>(c));
    return out;
}

TEST(EvolutionCutScene, Timeline) {
    const Timeline t = run(40);
    // The waits take 56 frames each; the start flags come at frame 55.
    EXPECT_EQ(frames_where(t, [](const StepOutput& o) { return o.sound_bank == kBankEvolution; }), (std::set<int>{55}));
    EXPECT_TRUE(t.frames[55].sound_reset);
    // Phase 1: the light rises over 32 frames from frame 112.
    EXPECT_EQ(t.frames[111].light, 0);
    EXPECT_EQ(t.frames[112].light, 0);
    EXPECT_EQ(t.frames[128].light, 127);  // 16 * 255 / 32
    // The last frame of the rise is already at full light; the slope alone would give 31 * 255 /
    // 32 = 247.
    EXPECT_EQ(t.frames[143].light, 255);
    EXPECT_FALSE(t.frames[143].camera_wanted);
    EXPECT_TRUE(t.frames[144].camera_wanted);
    ASSERT_TRUE(t.frames[144].camera);
    // The break-up starts 107 frames later; the swap is its frame 284 and the
    // end its frame 355.
    const int breakup = 144 + 107;
    EXPECT_EQ(frames_where(t, [](const StepOutput& o) { return o.swap; }), (std::set<int>{breakup + 284}));
    // done stays set once the end is reached: 700 - 606 = 94 frames, from 606 to 699.
    EXPECT_EQ(frames_where(t, [](const StepOutput& o) { return o.done; }).size(), 700u - (breakup + 355));
    EXPECT_TRUE(t.frames[breakup + 355].done);
    EXPECT_FALSE(t.frames[breakup + 355].camera_wanted);
    EXPECT_EQ(t.frames[breakup + 355].sound_bank, kBankMap);
    EXPECT_TRUE(t.frames[breakup + 354].camera_wanted);
    EXPECT_EQ(t.state.sub_phase, kSubOver);
    EXPECT_TRUE(t.state.particles.empty());

    // Palette writes from frame 112 until the swap.
    EXPECT_FALSE(t.frames[111].palette_frame);
    // The value is the frame number of the whole sequence, not of the phase. evo_whitened_palette
    // counts the same way and starts its change at 112.
    EXPECT_EQ(t.frames[112].palette_frame, 112);
    EXPECT_EQ(t.frames[breakup + 283].palette_frame, breakup + 283);
    EXPECT_FALSE(t.frames[breakup + 284].palette_frame);

    // Particles on even break-up frames 215..283.
    for (int f = 200; f < 300; ++f) EXPECT_EQ(t.frames[breakup + f].scatter, f >= 215 && f <= 283 && f % 2 == 0) << f;
}

TEST(EvolutionCutScene, PiecesFlyOffOncePerCycleAndComeBackAfterTheSwap) {
    const Timeline t = run(40);
    const int breakup = 251;
    std::vector<std::uint32_t> released;
    // Cycles start at 0, 18 and so on up to 270, which makes 16 before the swap at 284. The next
    // would be 288, where no release is expected any more. With piece 0 left out, 39 pieces remain
    // for 16 releases, so the order cannot run out first.
    for (int f = 0; f < 355; ++f) {
        const auto& o = t.frames[breakup + f];
        if (o.released) {
            EXPECT_EQ(f % 18, 0) << f;
            released.push_back(*o.released);
            ASSERT_FALSE(o.flashes.empty());
            EXPECT_GE(o.flashes.front().brightness, 55);
            EXPECT_LE(o.flashes.front().brightness, 254);
        }
    }
    // One piece in each of the 16 cycles before the swap, never piece 0,
    // each piece once.
    EXPECT_EQ(released.size(), 16u);
    EXPECT_EQ(std::count(released.begin(), released.end(), 0u), 0);
    EXPECT_EQ(std::set<std::uint32_t>(released.begin(), released.end()).size(), released.size());

    // Values: the released pieces at 0 before the swap; nothing shows after
    // it, then all come back to 16.
    SequenceState s = evo_sequence_new(View{}, kSizes, pieces(40));
    // Same seeds and partner as in run, so this replays the same scene, but with the state open to
    // inspection between steps.
    RandomState random{1234, {5, 6}};
    Snapshot partner{{500, -100, 700}, 0, false, 0, true, 1};
    // Runs frames 0 to 534, so the next call is the swap. One call more or less here would shift
    // the checks that follow.
    for (int c = 0; c <= breakup + 283; ++c) ASSERT_TRUE(step(s, random, partner));
    const auto before = evo_piece_values(s);
    EXPECT_EQ(std::count(before.begin(), before.end(), 0), 16);
    EXPECT_NE(s.scale[0], kUnit);           // grown toward the new size
    ASSERT_TRUE(step(s, random, partner));  // the swap
    EXPECT_EQ(s.scale, (std::array<std::int32_t, 3>{kUnit, kUnit, kUnit}));
    const auto hidden = evo_piece_values(s);
    EXPECT_TRUE(std::all_of(hidden.begin(), hidden.end(), [](std::int32_t v) { return v == 0; }));
    for (int f = 285; f <= 334; ++f) ASSERT_TRUE(step(s, random, partner));
    // evo_piece_values combines this shared value with the values of the single pieces. The loop
    // after this check stops at break-up frame 354, the last one before the end.
    EXPECT_EQ(s.global_value, 16);
    for (int f = 335; f <= 354; ++f) ASSERT_TRUE(step(s, random, partner));
    const auto back = evo_piece_values(s);
    EXPECT_TRUE(std::all_of(back.begin(), back.end(), [](std::int32_t v) { return v == kInPlace; }));
}

TEST(EvolutionCutScene, ScaleGrowsToTheNewSizeBeforeTheSwap) {
    SequenceState s = evo_sequence_new(View{}, kSizes, pieces(3));
    RandomState random{};
    const Snapshot partner{};
    const int breakup = 251;
    // Stops at break-up frame 263, when the growth is complete and the swap at 284 has not yet put
    // the scale back to kUnit. The expected value is 6144, and 100 * 6144 / 4096 = 150, the new
    // size.
    for (int c = 0; c <= breakup + 263; ++c) ASSERT_TRUE(step(s, random, partner));
    EXPECT_EQ(s.scale[0], 150 * 4096 / 100);
}

TEST(EvolutionCutScene, OrbitCameraCirclesThePartner) {
    const Timeline t = run(3);
    // Heading 0: the orbit starts on +z at max(100, 300) * 5 + 1200 = 2700,
    // raised by 2 * 300 + 400.
    const View& first = *t.frames[144].camera;
    EXPECT_EQ(first.eye, (Point{500, -1100, 3400}));
    EXPECT_EQ(first.target, (Point{500, -400, 700}));
    // Counted from frame 144, where the camera starts. The break-up comes at 107, so the circling
    // begins 10 frames ahead of it.
    EXPECT_EQ(t.frames[144 + 96].camera->eye, first.eye);  // still until f = 97
    EXPECT_NE(t.frames[144 + 97].camera->eye, first.eye);
    // After the end the stored view is the start view again.
    EXPECT_EQ(t.state.view, View{});
}

TEST(EvolutionCutScene, PieceOrder) {
    std::uint32_t g = 99;
    // From two pieces on, piece 0 is left out of the order; a single piece gives just {0}.
    EXPECT_TRUE(build_order(0, g).empty());
    EXPECT_EQ(build_order(1, g), (std::vector<std::uint32_t>{0}));
    // Keys from the console generator: the order follows them upward.
    std::uint32_t keys_gen = 7;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> keyed;
    // One draw for each piece from 1 to 5, in index order, cut to 12 bits. Pairs compare by key
    // and then by index, so equal keys keep the pieces in index order.
    for (std::uint32_t i = 1; i < 6; ++i) keyed.push_back({game_state::psx_rand(keys_gen) & 0xfffu, i});
    std::stable_sort(keyed.begin(), keyed.end());
    std::vector<std::uint32_t> expected;
    for (const auto& [key, i] : keyed) expected.push_back(i);
    std::uint32_t order_gen = 7;
    EXPECT_EQ(build_order(6, order_gen), expected);
    // Equal end states mean build_order made the same five draws. An extra draw would change the
    // random numbers used after it.
    EXPECT_EQ(order_gen, keys_gen);
}

TEST(EvolutionCutScene, ReleaseSkipsHiddenPiecesAndNeedsAFreeTimer) {
    SequenceState s = evo_sequence_new(View{}, kSizes, pieces(4));
    s.pieces[2].shown = 0;
    // Piece 2 is hidden but first in line. The call uses up its entry without releasing it and
    // goes on to 3, which leaves 1 for the next call.
    s.order = {2, 3, 1};
    std::uint32_t g = 1;
    StepOutput out;
    release_piece(s, g, 100, out);
    EXPECT_EQ(out.released, 3u);
    EXPECT_EQ(s.values[3], 0);
    EXPECT_EQ(s.values[2], kInPlace);
    // The count is the time left until the swap at break-up frame 284: 284 - 100 = 184.
    EXPECT_EQ(s.flights[0], (FlightTimer{true, 184, 3}));
    EXPECT_TRUE(s.flashes[0].in_use);
    EXPECT_GE(s.flashes[0].frames, 2);
    EXPECT_LE(s.flashes[0].frames, 4);

    // With all timers taken, piece 1 is still released and its value still goes to 0. It just gets
    // no timer, and the busy ones must keep their contents.
    for (auto& timer : s.flights) timer = {true, 5, 9};
    const auto timers = s.flights;
    StepOutput second;
    release_piece(s, g, 110, second);
    EXPECT_EQ(second.released, 1u);
    EXPECT_EQ(s.values[1], 0);
    EXPECT_EQ(s.flights, timers);

    StepOutput none;
    release_piece(s, g, 120, none);  // the order is used up
    EXPECT_FALSE(none.released);
}

TEST(EvolutionCutScene, TimersAgeAndFree) {
    SequenceState s = evo_sequence_new(View{}, kSizes, pieces(2));
    SlotDescription d = scene_view::evo_slot_at({1, 2, 3});
    evo_start_slot(s, d);
    // A timer is freed when its count falls below 0, not when it reaches 0. A count of 1 therefore
    // lasts through the first step and is freed in the second.
    s.flights[3] = {true, 1, 7};
    // The last field is the age, as the second particle shows by going from 10 to 11. The one at
    // 85 is removed in the first step, so the survivor moves up to index 0.
    s.particles.push_back({{}, {}, {}, 50, 85});
    s.particles.push_back({{}, {}, {}, 50, 10});
    RandomState random{};
    ASSERT_TRUE(step(s, random, Snapshot{}));
    EXPECT_EQ(s.slots[0].description.count, 1);
    EXPECT_EQ(s.flights[3].count, 0);
    ASSERT_EQ(s.particles.size(), 1u);
    EXPECT_EQ(s.particles[0].age, 11);
    ASSERT_TRUE(step(s, random, Snapshot{}));
    EXPECT_FALSE(s.flights[3].in_use);  // below 0
    // These 8 steps and the two above make up the slot's 10 frames.
    for (int i = 0; i < 8; ++i) ASSERT_TRUE(step(s, random, Snapshot{}));
    EXPECT_FALSE(s.slots[0].in_use);  // 10 frames
}

TEST(EvolutionCutScene, CentreListHoldsThirtyRecordsForThirtyFrames) {
    SequenceState s = evo_sequence_new(View{}, kSizes, {});
    const Triangle tri{{{{1, 0, 0}, {0, 0, 0}, {0, 0, 0}}}, 0, 0};
    // 31 pushes with no step in between, so the limit of 30 seen here comes from the number of
    // records and not from their age.
    for (int i = 0; i < 31; ++i) evo_push_centres(s, std::span(&tri, 1));
    EXPECT_EQ(s.centres.size(), 30u);
    std::vector<CentreRecord> list{triangle_centres(std::span(&tri, 1))};
    // A new record has age 0. It outlives 29 calls and the 30th removes it.
    for (int i = 0; i < 29; ++i) age_centres(list);
    EXPECT_EQ(list.size(), 1u);
    age_centres(list);
    EXPECT_TRUE(list.empty());
}

TEST(EvolutionCutScene, TriangleCentres) {
    // A centre is the mean of the three corners times 4096, with the fraction dropped: x is 1 *
    // 4096 / 3 = 1365 and z is (3 - 0.5) * 4096 / 3 = 3413. The third triangle gives 9 * 4096 =
    // 36864 because the one before it belongs to another group. The last one exceeds 32 bits and
    // is held at the limits instead of wrapping.
    const std::vector<Triangle> tris{
        {{{{1, 2, 3}, {0, 0, 0}, {0, 0, -0.5f}}}, 4, 0},
        {{{{9, 9, 9}, {9, 9, 9}, {9, 9, 9}}}, 4, 2},  // kind 2 in the same group: the previous centre
        {{{{9, 9, 9}, {9, 9, 9}, {9, 9, 9}}}, 5, 2},  // another group: its own
        {{{{1e9f, -1e9f, 0}, {1e9f, -1e9f, 0}, {1e9f, -1e9f, 0}}}, 5, 0},
    };
    const CentreRecord r = triangle_centres(tris);
    ASSERT_EQ(r.centres.size(), 4u);
    EXPECT_EQ(r.centres[0], (Point{1365, 2730, 3413}));
    EXPECT_EQ(r.centres[1], r.centres[0]);
    EXPECT_EQ(r.centres[2], (Point{36864, 36864, 36864}));
    EXPECT_EQ(r.centres[3], (Point{2147483647, -2147483648, 0}));
    EXPECT_EQ(r.triangles, tris);
    EXPECT_EQ(r.age, 0);
}

TEST(EvolutionCutScene, SlotsAndPieceValues) {
    SequenceState s = evo_sequence_new(View{}, kSizes, pieces(3));
    // 12 starts fill the slots. The 13th must leave the whole state equal, so a full set neither
    // overwrites a slot nor grows.
    for (int i = 0; i < 12; ++i) evo_start_slot(s, scene_view::evo_slot_at({i, 0, 0}));
    const auto full = s;
    evo_start_slot(s, scene_view::evo_slot_at({99, 0, 0}));
    EXPECT_EQ(s, full);

    // A piece with no entry in values counts as 16, in place.
    s.values = {3, 7};  // shorter than the piece list
    EXPECT_EQ(evo_piece_values(s), (std::vector<std::int32_t>{3, 7, 16}));
    // The shared value replaces the single ones and is not an upper limit: the piece at 3 also
    // reads 5.
    s.global_value = 5;
    EXPECT_EQ(evo_piece_values(s), (std::vector<std::int32_t>{5, 5, 5}));
    EXPECT_EQ(evo_set_pieces(s, pieces(5)), 5u);
    // Setting pieces also discards the old values, so 3 and 7 do not carry over to the new list.
    EXPECT_EQ(s.values, (std::vector<std::int32_t>(5, 16)));
}

TEST(EvolutionCutScene, SlotDescriptions) {
    // The first argument is spread over value (11), direction (-2 and 3) and direction_z (44); the
    // position comes from the second.
    const auto a = scene_view::evo_slot_from_points({11, -2, 3, 44}, {{5, 6, 7}, 1});
    EXPECT_EQ(a.value, 11);
    EXPECT_EQ(a.x, 5);
    EXPECT_EQ(a.z, 7);
    EXPECT_EQ(a.pair, (std::array<std::int16_t, 2>{0, 33}));
    EXPECT_EQ(a.direction, (std::array<std::int16_t, 2>{-2, 3}));
    EXPECT_EQ(a.direction_z, 44);
    EXPECT_EQ(a.length, 10);
    // All-zero input still gives 4000 here, not 0.
    EXPECT_EQ(scene_view::evo_slot_from_points({}, {{}, 0}).pair[1], 4000);
    const auto b = scene_view::evo_slot_at({1, 2, 3});
    EXPECT_EQ(b.value, 819);
    EXPECT_EQ(b.pair, (std::array<std::int16_t, 2>{1, -1}));
    EXPECT_EQ(b.size, (std::array<std::int16_t, 2>{20, 20}));
}

TEST(EvolutionCutScene, WhitenedPalette) {
    const std::vector<std::uint16_t> colours{0x0000, 0x0001, 0x8000 | (10 << 5), 31 << 10};
    // Percentages for red, green and blue. The change runs over 42 frames, from 112 to 154. Up to
    // and including 112 the palette comes back untouched, even colour 0, and from 154 on it stays
    // at the target.
    const std::array<std::int32_t, 3> full{100, 50, 0};
    for (int frame : {0, 100, 112}) EXPECT_EQ(evo_whitened_palette(colours, frame, full), colours) << frame;
    // At the target every channel has gone its percentage of the way to 31:
    // red all of it, green half (toward zero), blue none; colour 0 gets the
    // semi-transparency bit and the bit of the third colour stays.
    const std::vector<std::uint16_t> target{
        0x8000,
        31 | (15 << 5),                                       // red 1 -> 31, green 0 -> 15
        static_cast<std::uint16_t>(0x8000 | 31 | (20 << 5)),  // green 10 -> 10 + 21 / 2
        static_cast<std::uint16_t>(31 | (15 << 5) | (31 << 10)),
    };
    for (int frame : {154, 200, 1000}) EXPECT_EQ(evo_whitened_palette(colours, frame, full), target) << frame;
    // Half way (frame 133): red 1 + 30 * 21 / 42 = 16, green 50% of 31 * 21 / 42 = 7.
    EXPECT_EQ(evo_whitened_palette(colours, 133, full)[1], 16 | (7 << 5));
}

TEST(EvolutionCutScene, ScatterParticle) {
    RandomState random{3, {1, 2}};
    // Equal points give no direction to fly in, so no particle is made.
    EXPECT_FALSE(scatter_particle({5, 5, 5}, {5, 5, 5}, random));
    for (int i = 0; i < 50; ++i) {
        // The points differ in x alone, so the flight is along x and base[1] must stay exactly 20.
        const auto p = scatter_particle({1100, 20, 30}, {1000, 20, 30}, random);
        ASSERT_TRUE(p);
        // Along +x by m * m / 100 with m in 400..500.
        EXPECT_GE(p->base[0], 1000 + 1600);
        EXPECT_LE(p->base[0], 1000 + 2500);
        EXPECT_EQ(p->base[1], 20);
        EXPECT_EQ(p->source, (std::array<std::int16_t, 3>{1000, 20, 30}));
        // The random shift of at most 80 per axis goes into position, not base, which is why the
        // distance limits above are checked on base.
        for (std::size_t a = 0; a < 3; ++a) EXPECT_LE(std::abs(p->position[a] - p->base[a]), 80);
        EXPECT_GE(p->lifetime, 10);
        EXPECT_LE(p->lifetime, 137);
    }
}

TEST(EvolutionCutScene, RandomOffset) {
    std::uint32_t g = 42;
    for (int i = 0; i < 50; ++i) {
        // The argument is added to the third number only: 300 gives 300 to 399, while the first
        // two stay within 0 to 99.
        const auto o = random_offset(300, g);
        EXPECT_GE(o[0], 0);
        EXPECT_LT(o[0], 100);
        EXPECT_GE(o[1], 0);
        EXPECT_LT(o[1], 100);
        EXPECT_GE(o[2], 300);
        EXPECT_LT(o[2], 400);
    }
    std::uint32_t a = 42;
    std::uint32_t b = 42;
    // Equal seeds give equal offsets. The generator is passed by reference and must have moved on
    // afterwards, or repeated calls would return the same offset.
    EXPECT_EQ(random_offset(0, a), random_offset(0, b));
    EXPECT_NE(a, 42u);
}

}  // namespace
}  // namespace kq::evo_sequence
