// The scene's small pure rules: time-of-day classes and palettes, palette
// look-ups, widened placements, music cue codes, the steps of a span, double
// doors and their leaves, the door records' image collection, object depths,
// the sub-record reset and the tournament registration's daily test; one
// table of the edge cases of the scene's small helpers.

#include "formats/script/scene_helpers.hpp"

#include <functional>
#include <gtest/gtest.h>

#include "formats/effects/scene_particles.hpp"
#include "formats/script/vm.hpp"
#include "support/psx_rng.hpp"

namespace kq::scene_view {
namespace {

TEST(MapKind, EveningNightAndDayHours) {
    const struct {
        // Hours 16 to 19 give 0, 6 to 15 give 2 and the rest give 1, even values that are no hour,
        // such as 0xffff. The rows sit on both edges of each range.
        std::uint16_t hour;
        std::uint8_t kind;
    } cases[] = {{16, 0}, {19, 0}, {6, 2}, {15, 2}, {20, 1}, {5, 1}, {0, 1}, {23, 1}, {0xffff, 1}};
    for (const auto& c : cases) EXPECT_EQ(map_kind(c.hour), c.kind) << c.hour;
}

TEST(KindLimit, ThePaletteOfTheHourWhenTheMapHasIt) {
    // Palettes are numbered differently from the kinds of map_kind: day 0, evening 1, night 2.
    // Flag 0x40 forces palette 0, and so does a number the map does not have: at hour 21 with two
    // palettes, 2 is out of range and becomes 0.
    const struct {
        std::uint16_t hour;
        std::uint8_t flags;
        std::uint32_t palettes;
        std::uint32_t palette;
    } cases[] = {
        {17, 0x40, 3, 0}, {22, 0xc0, 3, 0},  // no time of day on the map
        {6, 0, 3, 0},     {16, 0, 2, 1},     // day 0, evening 1
        {21, 0, 3, 2},    {21, 0, 2, 0},     // night 2, but only with three palettes
        {17, 0x80, 1, 0}, {17, 0x3f, 2, 1},  // other flag bits do not matter
    };
    for (const auto& c : cases) EXPECT_EQ(kind_limit(c.hour, c.flags, c.palettes), c.palette) << c.hour;
}

TEST(MapIndices, NegativeAndPastTheTableGiveZero) {
    // 0x8000 has to come out as 0x8000: the entries are widened as unsigned values, without sign
    // extension.
    const std::vector<std::uint16_t> table = {0x8000, 0x7fff, 0x1234};
    // Index 3 equals the size of the table and is the first one past it; the two extremes check
    // that neither end wraps back into range.
    const std::vector<std::int16_t> indices = {2, -1, 0, 3, 1, -32768, 32767};
    EXPECT_EQ(map_indices(indices, table), (std::vector<std::uint32_t>{0x1234, 0, 0x8000, 0, 0x7fff, 0, 0}));
    EXPECT_TRUE(map_indices({}, table).empty());
    // An empty table still gives one zero for each index, so the result keeps the length of the
    // index list.
    EXPECT_EQ(map_indices(indices, {}), std::vector<std::uint32_t>(7, 0));
}

TEST(WidenPlacement, SignedCoordinatesAndTheAngleInTheHighHalf) {
    // The angle moves up by 16 bits, 0xc00 to 0x0c000000, and fills two fields of the result,
    // while negative coordinates keep their sign.
    EXPECT_EQ(widen_placement({-300, 5, 32767, 0xc00, 7}), (WidePlacement{-300, 5, 32767, 0x0c000000, 0x0c000000, 7}));
    EXPECT_EQ(widen_placement({-32768, 0, 0, 0xffff, 0}).heading, 0xffff0000u);
}

TEST(DoublePlacement, ADoubleDoorHasItsSecondLeaf680AlongZ) {
    // Model 10 makes this a double door; model 9, further down, gets a single placement. Heading
    // and closed_heading start out equal, so the comparison below shows that only the heading is
    // negated.
    const door::DoorObject base{
        .x = 100, .y = -20, .z = 300, .tilt = 7, .heading = -5, .held = 0, .closed_heading = -5, .model = 10};
    const DoublePlacement negative = double_placement(base);
    ASSERT_EQ(negative.count, 2u);
    EXPECT_EQ(negative.placements[0], base);
    // Starting from a copy and changing only z and the heading makes the comparison cover the
    // fields that must stay as they were.
    door::DoorObject second = base;
    second.z = 300 - 680;
    second.heading = 5;
    EXPECT_EQ(negative.placements[1], second) << "toward -z, the angle negated, the rest copied";

    door::DoorObject positive = base;
    positive.heading = 5;
    const DoublePlacement toward_plus = double_placement(positive);
    ASSERT_EQ(toward_plus.count, 2u);
    // A positive heading puts the second leaf on the other side: 300 + 680 = 980.
    EXPECT_EQ(toward_plus.placements[1].z, 980);
    EXPECT_EQ(toward_plus.placements[1].heading, -5);

    door::DoorObject single = base;
    single.model = 9;
    EXPECT_EQ(double_placement(single).count, 1u);

    // The console's arithmetic: z wraps, -32768 stays -32768.
    door::DoorObject edge = base;
    // INT32_MIN + 100 - 680 lies 580 below the smallest value and wraps to INT32_MAX - 579. The
    // arithmetic has to wrap by definition here, since plain signed overflow is undefined in C++.
    edge.z = INT32_MIN + 100;
    // 32768 does not fit 16 bits, so negating -32768 gives the same value again. The heading still
    // counts as negative, which sends z downward.
    edge.heading = -32768;
    const DoublePlacement wrapped = double_placement(edge);
    EXPECT_EQ(wrapped.placements[1].z, INT32_MAX - 579);
    EXPECT_EQ(wrapped.placements[1].heading, -32768);
}

TEST(DoorParts, OneLeafOrTwoWithTheirPoses) {
    // The pose takes its three angles from tilt, heading and held, in this order; the distinct
    // values 1 to 6 would reveal a swapped field.
    const door::DoorObject swing{.x = 1, .y = 2, .z = 3, .tilt = 4, .heading = 5, .held = 6, .model = 14};
    EXPECT_EQ(door_parts(swing), (std::vector<DoorLeaf>{{14, {1, 2, 3}, gte::AngleTriple::of(4, 5, 6)}}));
    door::DoorObject twin = swing;
    twin.model = 10;
    // Both leaves keep the model, and the second one follows the rule of double_placement: 680
    // toward -z with the heading negated.
    twin.heading = -5;
    EXPECT_EQ(door_parts(twin), (std::vector<DoorLeaf>{{10, {1, 2, 3}, gte::AngleTriple::of(4, -5, 6)},
                                                       {10, {1, 2, 3 - 680}, gte::AngleTriple::of(4, 5, 6)}}));
}

TEST(CollectDoorImages, OneResultARecordInOrder) {
    std::vector<DoorImageRecord> records(3);
    // The first bytes become 1, 11 and 21, so results in the wrong order are noticed.
    for (std::size_t i = 0; i < records.size(); ++i) records[i][0] = static_cast<std::uint8_t>(10 * i + 1);
    const std::vector<map::ObjectImage> images(4);
    std::size_t calls = 0;
    // The callback gets one record at a time but the whole image table, which is why the second
    // result byte is 4 for each record.
    const auto out = collect_door_images(records, images, [&](const DoorImageRecord& r, auto table) {
        ++calls;
        DoorImages result{};
        result[0] = r[0];
        result[1] = static_cast<std::uint8_t>(table.size());
        return result;
    });
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(calls, 3u);
    EXPECT_EQ(out[0][0], 1);
    EXPECT_EQ(out[2][0], 21);
    EXPECT_EQ(out[1][1], 4);
    // Without records the callback is not called, so a null one is accepted here.
    EXPECT_TRUE(collect_door_images({}, images, nullptr).empty());
}

TEST(ObjectDepths, TheDepthSlotOfEachVisiblePlacement) {
    // The camera at the origin looks along +z: an anchor's depth is its z.
    map::MapCamera camera = map::ViewCamera::look_at({0, 0, 0}, {0, 0, 1000}, 256).value();
    map::MapObjects objects;
    // The first image has a plain depth of 2000; the second carries the marker in anchor_y that
    // sends it to the back whatever its depth.
    objects.images = {map::ObjectImage{.anchor_z = 2000}, map::ObjectImage{.anchor_y = map::kAlwaysAtBack}};
    const auto placed = [](std::int16_t frame, std::int16_t flags = 0) {
        map::ObjectPlacement p;
        // -1 marks an unused frame, so only the first entry can select an image.
        p.frames.fill(-1);
        p.frames[0] = frame;
        p.flags = flags;
        return p;
    };
    objects.placements = {placed(0), placed(1), placed(-1), placed(7), placed(0, 0x80)};
    // Depth 2000 gives slot 500, a quarter of it, and the back marker gives 4094. Frame -1 shows
    // nothing, and frame 7 lies past the two images, so neither has a slot. Flag 0x80 gives the
    // fixed slot 30, although the same image without it gives 500.
    EXPECT_EQ(object_depths(objects, camera),
              (std::vector<std::optional<std::int32_t>>{500, 4094, std::nullopt, std::nullopt, 30}));
}

TEST(CueCode, EveryKind) {
    // Kind 0 keeps the song and tests value - 6 as an unsigned number against 14, so 5 wraps to a
    // large number and counts as outside. Kinds 2 to 10 replace the low byte of the song, as
    // 0xabff becoming 0xab1a shows, and set the second number. The remaining kinds listed return
    // the song unchanged with 0.
    const struct {
        std::uint16_t song;
        std::uint8_t kind;
        std::uint16_t value;
        CueCode code;
    } cases[] = {
        {0x1234, 0, 6, {0x1234, 0}},  {0x1234, 0, 20, {0x1234, 0}},  // value - 6 within 0..14
        {0x1234, 0, 21, {0x1234, 1}}, {0x1234, 0, 5, {0x1234, 1}},   // above 14, and below 6 wrapping
        {0x1234, 2, 0, {0x1206, 2}},  {0x1234, 3, 0, {0x120b, 2}},   {0x1234, 4, 9, {0x120f, 2}},
        {0xab00, 5, 0, {0xab15, 0}},  {0xab00, 6, 0, {0xab15, 1}},   {0xabff, 7, 0, {0xab1a, 0}},
        {0xabff, 8, 0, {0xab1a, 1}},  {0x0001, 9, 0, {0x001b, 0}},   {0x0001, 10, 0, {0x001b, 1}},
        {0x4321, 1, 30, {0x4321, 0}}, {0x4321, 11, 30, {0x4321, 0}}, {0x4321, 255, 0, {0x4321, 0}},
    };
    for (const auto& c : cases) EXPECT_EQ(cue_code(c.song, c.kind, c.value), c.code) << int{c.kind} << " " << c.value;
}

TEST(SpanSteps, QuotientsRemaindersAndAtLeastOneStep) {
    // The differences are -17 and 23. Quotient times steps plus remainder gives them back: -3 * 5
    // - 2 = -17 and 4 * 5 + 3 = 23, so the remainder takes the sign of the difference.
    const SpanSteps s = span_steps({10, 100}, {-7, 123}, 5);
    EXPECT_EQ(s.start, (std::array<std::int32_t, 2>{10, 100}));
    EXPECT_EQ(s.end, (std::array<std::int32_t, 2>{-7, 123}));
    // -17 / 5 and 23 / 5, truncating toward zero.
    EXPECT_EQ(s.quotient, (std::array<std::int32_t, 2>{-3, 4}));
    EXPECT_EQ(s.remainder, (std::array<std::int32_t, 2>{-2, 3}));
    EXPECT_EQ(s.steps, 5);
    // Zero steps would mean a division by zero; it is treated as one step, which covers the whole
    // difference and leaves no remainder.
    for (const std::uint8_t n : {0, 1}) {
        const SpanSteps one = span_steps({0, 0}, {9, -9}, n);
        EXPECT_EQ(one.steps, 1) << int(n);
        EXPECT_EQ(one.quotient, (std::array<std::int32_t, 2>{9, -9})) << int(n);
        EXPECT_EQ(one.remainder, (std::array<std::int32_t, 2>{0, 0})) << int(n);
    }
}

TEST(SceneSubstate, ResetGivesTheStartingValues) {
    // The fields are made dirty first, so that the reset has to write them and cannot pass on
    // values the constructor left behind.
    SceneSubstate s;
    s.first_list = {1, 2};
    s.values.fill(3);
    s.table[7] = 9;
    // Index 600 is the last of the 601 bytes, so a clear that stops one short is caught.
    s.second_block[600] = 1;
    s.head_event_flag = 0;
    s.other_slot = 5;
    reset_scene_substate(s);
    EXPECT_TRUE(s.first_list.empty());
    EXPECT_TRUE(s.second_list.empty());
    // The starting value is the largest 16-bit number, not zero.
    for (const std::int16_t v : s.values) EXPECT_EQ(v, 32767);
    EXPECT_EQ(s.identifier, -1);
    EXPECT_EQ(s.slot, -1);
    EXPECT_EQ(s.table, (std::array<std::uint8_t, 400>{}));
    EXPECT_EQ(s.second_block, (std::array<std::uint8_t, 601>{}));
    // The empty markers differ between the slots: -1 for slot, 255 for the byte-sized one and -2
    // for other_slot. They cannot be swapped for one another.
    EXPECT_EQ(s.byte_slot, 255);
    EXPECT_EQ(s.other_slot, -2);
    EXPECT_EQ(s.head_event_flag, 1);
    EXPECT_EQ(s.start_words, (std::array<std::uint32_t, 4>{0x0013cc25, 0x0909cccc, 0x00080000, 0x25800000}));
}

// The edge cases of the scene's small helpers, one row each.
TEST(SceneHelpers, TheListedEdgeCases) {
    // Sets the random state so that the burst draws the given value, then returns the single
    // record it appends. The generator cell and the list are local, so each call starts afresh.
    const auto spark = [](std::uint16_t value) {
        std::uint32_t cell = test::rng_state_for_value(value);
        std::vector<SparkRecord> records;
        spark_burst(cell, 1, records);
        return records.at(0);
    };
    const std::vector<std::uint16_t> table = {7, 8};
    // Each row holds a function, so a helper runs only when its row is checked. The results are
    // widened to 64 bits, which lets indices, coordinates and yes-or-no answers (1 or 0) share one
    // table.
    const struct {
        const char* what;
        std::function<std::int64_t()> got;
        std::int64_t want;
    } cases[] = {
        {"map_kind 16", [] { return map_kind(16); }, 0},
        {"map_kind 19", [] { return map_kind(19); }, 0},
        {"map_kind 6", [] { return map_kind(6); }, 2},
        {"map_kind 15", [] { return map_kind(15); }, 2},
        {"map_kind 20", [] { return map_kind(20); }, 1},
        {"map_kind 5", [] { return map_kind(5); }, 1},
        {"kind_limit flags 0x40, bound 3", [] { return kind_limit(16, 0x40, 3); }, 0},
        {"kind_limit flags 0x40, bound 255", [] { return kind_limit(20, 0x40, 255); }, 0},
        {"kind_limit(6, 0, 3): t = 0", [] { return kind_limit(6, 0, 3); }, 0},
        {"kind_limit(16, 0, 2)", [] { return kind_limit(16, 0, 2); }, 1},
        {"map_indices -1", [&] { return map_indices(std::vector<std::int16_t>{-1}, table).at(0); }, 0},
        {"map_indices past the table", [&] { return map_indices(std::vector<std::int16_t>{2}, table).at(0); }, 0},
        {"map_indices inside", [&] { return map_indices(std::vector<std::int16_t>{1}, table).at(0); }, 8},
        {"span_steps with n = 0 steps as n = 1",
         [] {
             // Compares the whole results, including start, end and remainder, not just the number
             // of steps.
             return span_steps({0, 0}, {7, -9}, 0) == span_steps({0, 0}, {7, -9}, 1);
         },
         1},
        {"span_steps with n = 0 takes one step",
         [] {
             return span_steps({0, 0}, {7, -9}, 0).steps;
         },
         1},
        {"double door of q1 = -5: two placements",
         [] { return double_placement({.z = 100, .heading = -5, .model = 10}).count; }, 2},
        {"double door of q1 = -5: the second at p2 - 680",
         [] { return double_placement({.z = 100, .heading = -5, .model = 10}).placements[1].z; }, 100 - 680},
        {"double door of q1 = -5: the second with q1 = 5",
         [] { return double_placement({.z = 100, .heading = -5, .model = 10}).placements[1].heading; }, 5},
        {"a door of another model: one placement", [] { return double_placement({.heading = -5, .model = 9}).count; },
         1},
        {"spark a = 500: o = 60 and no tilt, no drift",
         [&] {
             // Joined with OR, the four values give 0 only if each of them is 0.
             const SparkRecord r = spark(1500);
             return r.drift_x | r.drift_z | r.x | r.z;
         },
         0},
        {"spark a = 0: o = 33",
         [&] {
             // The first condition matters: with z = 0 and zero drift the two quotients would
             // agree without showing that 33 is the divisor.
             const SparkRecord r = spark(2000);
             return r.z != 0 && r.drift_z == r.z / 33 && r.drift_x == r.x / 33;
         },
         1},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got(), c.want) << c.what;
}

// A registration for kind 5 on day 3 with both reminders armed.
save::State registered() {
    save::State s;
    vm::set_trigger(s, kRegisteredTrigger, true);
    vm::set_trigger(s, kFirstReminderTrigger, true);
    vm::set_trigger(s, kSecondReminderTrigger, true);
    // Kind 5 and day 3 are what the cases below agree with or depart from: another kind drops the
    // registration, another day lets it lapse.
    s.pstats[kRegisteredKindPstat] = 5;
    s.pstats[kTournamentDayPstat] = 3;
    return s;
}

TEST(TournamentCheck, RegistrationsDropLapseAndRemind) {
    // The default result means that nothing happens; the other constants pair an action with the
    // two numbers returned along with it.
    constexpr auto kNone = TournamentCheck{};
    constexpr auto kDropped = TournamentCheck{TournamentAction::Dropped, 0, 0};
    constexpr auto kLapsed = TournamentCheck{TournamentAction::Start, 0x4da, 37};
    constexpr auto kAfternoon = TournamentCheck{TournamentAction::Start, 0x4d9, 38};
    constexpr auto kEvening = TournamentCheck{TournamentAction::Start, 0x4d9, 39};
    // Minutes count from midnight: 720 is 12:00, 1200 is 20:00 and 1380 is 23:00. The order of the
    // checks shows in the rows: a different kind drops the registration even on a busy field, a
    // busy field then holds back even a lapse, and only after that do the day and the time decide.
    const struct {
        const char* name;
        std::uint8_t kind;
        std::int32_t day, minute;
        bool free;
        TournamentCheck want;
    } cases[] = {
        {"another kind, even on a busy field at night", 6, 3, 0, false, kDropped},
        {"before 12:00 nothing", 5, 3, 719, true, kNone},
        {"12:00 on the day: the afternoon reminder", 5, 3, 720, true, kAfternoon},
        {"19:59", 5, 3, 1199, true, kAfternoon},
        {"20:00: the evening reminder", 5, 3, 1200, true, kEvening},
        {"23:00 still the evening", 5, 3, 1380, true, kEvening},
        {"23:01 lapses", 5, 3, 1381, true, kLapsed},
        {"another day lapses", 5, 4, 720, true, kLapsed},
        {"a busy field waits", 5, 4, 720, false, kNone},
    };
    for (const auto& c : cases) {
        // A new registration is built for each row, so no row depends on what an earlier one did
        // to the state.
        EXPECT_EQ(tournament_check(registered(), c.kind, c.day, c.minute, c.free), c.want) << c.name;
    }
}

TEST(TournamentCheck, WithoutARegistrationOrADayNothingHappens) {
    save::State s = registered();
    vm::set_trigger(s, kRegisteredTrigger, false);
    // Kind 6 would drop an active registration, so the empty result comes from the cleared trigger
    // alone.
    EXPECT_EQ(tournament_check(s, 6, 4, 1381, true), TournamentCheck{});
    // A tournament day negative as a signed byte is no day.
    s = registered();
    // 0x80 is -128 as a signed byte. Day 4 at minute 1381 would otherwise count as a lapse.
    s.pstats[kTournamentDayPstat] = 0x80;
    EXPECT_EQ(tournament_check(s, 5, 4, 1381, true), TournamentCheck{});
    // A reminder given already is not given again.
    s = registered();
    // A cleared trigger stands for a reminder already given. Minute 800 is 13:20, within the
    // afternoon, and the second reminder, still armed, does not step in before 20:00.
    vm::set_trigger(s, kFirstReminderTrigger, false);
    EXPECT_EQ(tournament_check(s, 5, 3, 800, true), TournamentCheck{});
}

}  // namespace
}  // namespace kq::scene_view
