/*
 * Exercises the arena code: the table read from the executable, the row and slide animations
 * stepped one frame at a time, the composed entry texts, the camera placed from two positions, the
 * champion's texture shift and the cache filled from files. The slide tests advance one ArenaSlide
 * through consecutive runs, so changing one run length shifts every later frame check in that
 * test. The cache tests read through FakeDisc, whose counters show which reads took place.
 * Builders from the support headers make the executables, TMDs and TIMs in memory.
 */
#include "formats/tournament/arena.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <limits>
#include <map>
#include <string>

#include "support/exe_builder.hpp"
#include "support/tim_builder.hpp"
#include "support/tmd_builder.hpp"

namespace kq::arena {
namespace {

using test::ExeBuilder;

TEST(ArenaTables, FourSignExtendedValues) {
    ExeBuilder b;
    // The unsigned writes set the top bit on purpose: 0xffff has to come back as -1 and 0x8000 as
    // -32768, which a load without sign extension would return as 65535 and 32768.
    b.put_u16(0x8013b8d4, 0xffff).put_i16(0x8013b8d6, 1200).put_u16(0x8013b8d8, 0x8000).put_i16(0x8013b8da, 7);
    const auto t = load_tables(b.build());
    ASSERT_TRUE(t) << t.error().message;
    EXPECT_EQ(t->values, (std::array<std::int32_t, 4>{-1, 1200, -32768, 7}));
}

// The text starts at 0x80100000, so a size of 0x3b8d4 ends it exactly where the table begins, and
// 0x3b8d6 leaves two of the table's eight bytes inside. The two cases give different messages.
TEST(ArenaTables, Failures) {
    struct Case {
        const char* what;
        test::Bytes file;
        const char* message;
    } cases[] = {
        {"no header", test::Bytes(4096, 0), "not a PS-X EXE"},
        {"text ends before the table", ExeBuilder(0x80100000, 0x3b8d4).build(), "0x8013b8d4 is outside the executable"},
        {"file ends inside the table", ExeBuilder(0x80100000, 0x3b8d6).build(),
         "0x8013b8d4+8 runs past the executable"},
    };
    for (const Case& c : cases) {
        const auto t = load_tables(c.file);
        ASSERT_FALSE(t) << c.what;
        EXPECT_EQ(t.error().message, c.message) << c.what;
    }
}

TEST(ArenaSlide, ResetGivesTheArenaForm) {
    for (const std::uint8_t winner : {0, 1}) {
        ArenaSlide s;
        // The fields are filled with values a reset slide doesn't have, so one that reset_slide
        // left alone would show up below.
        s.order.fill(9);
        s.glow.fill(-3);
        s.cursor.fill(7);
        s.slides[2] = {1, 2, 3, 4, 5, 6};
        s.frame = 99;
        s.phase = kNotShown;
        reset_slide(s, winner);
        for (std::size_t i = 0; i < 32; ++i) EXPECT_EQ(s.order[i], i);
        EXPECT_EQ(s.glow, (std::array<std::int16_t, 32>{}));
        EXPECT_EQ(s.cursor, (std::array<std::uint64_t, 5>{}));
        const std::int32_t xs[] = {-340, -155, 0, 132, 253};
        for (std::size_t k = 0; k < 5; ++k) EXPECT_EQ(s.slides[k], (SlideEntry{xs[k], 0, -1232, 0, 0, 0})) << k;
        EXPECT_EQ(s.frame, 0);
        EXPECT_EQ(s.kind, 1);
        EXPECT_EQ(s.winner, winner);
        EXPECT_EQ(s.phase, kFlyIn);
    }
}

// A value moves 200 a frame and value k starts at frame 5k + 1, so 1000 takes five frames and the
// next value starts just after. Value 1 first moves at frame 6, from 1000 to 800.
TEST(ArenaSlide, RowValuesSlideOneAfterAnother) {
    // The members are the positions, their targets and the frame already reached; slide_step
    // advances the frame by one and returns it.
    SlideRow row{{1000, 1000, 1000, 1000}, {0, 0, 0, 0}, 0};
    struct Step {
        std::int32_t frame;
        std::array<std::int32_t, 4> pos;
    } steps[] = {
        {1, {800, 1000, 1000, 1000}}, {5, {0, 1000, 1000, 1000}}, {6, {0, 800, 1000, 1000}}, {10, {0, 0, 1000, 1000}},
        {11, {0, 0, 800, 1000}},      {16, {0, 0, 0, 800}},       {20, {0, 0, 0, 0}},        {81, {0, 0, 0, 0}},
    };
    std::int32_t frame = 0;
    for (const Step& s : steps) {
        while (frame < s.frame) frame = slide_step(row);
        EXPECT_EQ(row.frame, s.frame);
        EXPECT_EQ(row.pos, s.pos) << s.frame;
    }

    // Values at their targets only count frames; one below its target jumps to it.
    SlideRow still{{5, -5, 7, 0}, {5, -5, 7, 0}, 41};
    EXPECT_EQ(slide_step(still), 42);
    EXPECT_EQ(still.pos, (std::array<std::int32_t, 4>{5, -5, 7, 0}));
    SlideRow below{{-500, 150, 0, 0}, {100, 0, 0, 0}, 0};
    slide_step(below);
    EXPECT_EQ(below.pos[0], 100);
    EXPECT_EQ(below.pos[1], 150);  // not before frame 6

    // The frame stops at the largest value; a far-off value does not wrap.
    SlideRow last{{std::numeric_limits<std::int32_t>::min() + 10, 0, 0, 0},
                  {std::numeric_limits<std::int32_t>::min(), 0, 0, 0},
                  std::numeric_limits<std::int32_t>::max()};
    // The position is 10 above the smallest int32, so taking off a plain 200 would overflow. The
    // step has to land on the target instead, and the frame counter must hold at its maximum
    // rather than wrap.
    EXPECT_EQ(slide_step(last), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(last.pos[0], std::numeric_limits<std::int32_t>::min());
}

// Takes the bytes up to the terminator, which is not part of the result.
Bytes b(const char* s) { return Bytes(s, s + std::strlen(s)); }
std::string str(const Bytes& v) { return std::string(v.begin(), v.end()); }

EntryTexts entry_texts() {
    EntryTexts t;
    t.pieces = {b("<"), b(" drops "), b(">"), b(" learns!"), b("|"), b(" found."), b("["), b("]")};
    // Key 7 and, in the next table, key 2 occur twice so that the test can tell a first match from
    // a last one. The third member of a keyed line is the number of lines it adds to the message.
    t.keyed_lines = {{5, b("five"), 1}, {7, b("seven"), 3}, {7, b("later"), 9}};
    t.keyed_texts = {{1, b("one")}, {2, b("two")}, {2, b("other")}};
    t.item_lines = {b("a;"), b("b;")};
    return t;
}

TEST(ArenaEntryTexts, PartsInOrder) {
    const std::vector<Bytes> first = {b("Tamer"), b("Bolt"), b("Fang"), b("Kid")};
    const std::vector<Bytes> second = {b("Meat"), b("Fish")};
    const EntryNames names{first, second};
    const EntryTexts texts = entry_texts();

    EntryResults none;
    none.gains = {{1, 0}};
    // The count of 0 shuts out the one gain in the list, so the message stays wholly empty, with
    // no text and no lines.
    EXPECT_EQ(compose_entry_texts(texts, none, std::vector<std::uint8_t>{1}, 0, 1, names), EntryMessage{});

    EntryResults all;
    // The gain {0, 0} lies within the count of 3 but adds no text, so the message goes straight
    // from gain 0 to gain 2.
    all.gains = {{1, 1}, {0, 0}, {2, 9}, {1, 0}};  // the fourth lies past the count
    all.learned = true;
    all.keyed_line = true;
    all.line_key = 7;
    all.item = true;
    all.item_key = 2;
    all.last = true;
    // The values run parallel to the gains: values[0] = 2 picks "Fang" from the first name table,
    // while the 1 in the gain itself picks "Fish" from the second. values[2] = 8 is past the four
    // names and leaves an empty one.
    const std::vector<std::uint8_t> values = {2, 1, 8};
    const EntryMessage m = compose_entry_texts(texts, all, values, 3, 3, names);
    EXPECT_EQ(str(m.text),
              "<Fang drops Fish>"  // gain 0: value 2 in the first table, 1 in the second
              "< drops >"          // gain 2: both names past their tables
              "<Kid learns!"       // the learned line names `move` 3
              "seven|"             // the first keyed line of key 7
              "a;b;two found."     // the item lines, then the first text of key 2
              "[Kid]");            // the last line
    // The terms follow the order of the text: two gains, the learned line, the 3 stored with key
    // 7, the item part and the last line, 18 together.
    EXPECT_EQ(m.lines, 2u + 2 + 2 + 3 + 7 + 2);

    // Keys without a record give nothing; a move past the table an empty name.
    EntryResults missing;
    missing.keyed_line = true;
    missing.line_key = 6;
    missing.item = true;
    missing.item_key = 3;
    missing.last = true;
    const EntryMessage n = compose_entry_texts(texts, missing, {}, 0, 200, names);
    EXPECT_EQ(str(n.text), "[]");
    EXPECT_EQ(n.lines, 2u);
}

// Ring lists whose entries tell list and index apart.
tournament::Ring numbered_ring() {
    tournament::Ring r;
    // Each list has its own base number, so a value seen in a slide names its source: 501 is
    // ring_height[1] and 120 is ring_angle[20]. A mix-up of lists or an index off by one can't
    // pass unseen.
    for (std::size_t i = 0; i < r.ring_base.size(); ++i) r.ring_base[i] = static_cast<std::uint16_t>(1000 + i);
    for (std::size_t i = 0; i < r.ring_extra.size(); ++i) r.ring_extra[i] = static_cast<std::uint16_t>(2000 + i);
    for (std::size_t i = 0; i < tournament::kRingSteps; ++i) {
        r.ring_angle[i] = static_cast<std::uint16_t>(100 + i);
        r.ring_tilt[i] = static_cast<std::uint16_t>(200 + i);
        r.ring_low[i] = static_cast<std::uint16_t>(300 + i);
        r.ring_high[i] = static_cast<std::uint16_t>(400 + i);
        r.ring_height[i] = static_cast<std::uint16_t>(500 + i);
    }
    return r;
}

void run_frames(ArenaSlide& s, const tournament::Ring& ring, int n) {
    for (int i = 0; i < n; ++i) step_slide(s, ring);
}

// Slide k makes its first step at frame 61 + 6k, which puts slide 1 at frame 67 and slide 4 at
// frame 85. A step adds 66 to z and moves the slide's cursor on by one before the ring lists are
// read, so the first values come from index 1.
TEST(ArenaSlide, FlyInOfTheArenaForm) {
    const tournament::Ring ring = numbered_ring();
    for (const std::uint8_t winner : {0, 1}) {
        ArenaSlide s;
        reset_slide(s, winner);
        run_frames(s, ring, 60);
        EXPECT_EQ(s.slides[0].z, kArenaStartZ) << "nothing moves up to frame 60";
        step_slide(s, ring);  // frame 61
        EXPECT_EQ(s.slides[0].z, kArenaStartZ + 66);
        EXPECT_EQ(s.slides[0].a, 101);
        EXPECT_EQ(s.slides[0].b, 201);
        // The x comes from ring_height[1] = 501, moved left by 320; winner 0 adds 12 more.
        EXPECT_EQ(s.slides[0].x, 501 + (winner == 0 ? 12 : 0) - 320);
        EXPECT_EQ(s.slides[1].z, kArenaStartZ);
        run_frames(s, ring, 6);  // frame 67
        EXPECT_EQ(s.slides[1].z, kArenaStartZ + 66);
        EXPECT_EQ(s.slides[1].x, -155) << "slide 1 keeps its x";
        run_frames(s, ring, 17);  // frame 84
        EXPECT_EQ(s.slides[4].z, kArenaStartZ);
        step_slide(s, ring);  // frame 85
        EXPECT_EQ(s.slides[4].z, kArenaStartZ + 66);
        EXPECT_EQ(s.slides[4].x, 273 - 501);
        run_frames(s, ring, 21);  // frame 106: the 22nd step reaches 220
        // From -1232, 22 steps of 66 add 1452 and land exactly on 220. Slide 4 makes them in
        // frames 85 to 106.
        EXPECT_EQ(s.slides[4].z, 220);
        run_frames(s, ring, 53);  // frame 159
        EXPECT_EQ(s.slides[4].z, 220) << "it stops at the first z of at least 220";
        EXPECT_EQ(s.slides[4].a, 120) << "the cursor stops at 20";
        EXPECT_EQ(s.phase, kFlyIn);
        step_slide(s, ring);  // frame 160
        EXPECT_EQ(s.phase, kSettle);
        // The frame count starts again with the new phase, so the settle frames are counted from
        // this point and not from the reset.
        EXPECT_EQ(s.frame, 0);
    }
}

TEST(ArenaSlide, FlyInOfTheFieldForm) {
    const tournament::Ring ring = numbered_ring();
    ArenaSlide s;
    reset_slide(s, 0);
    s.kind = 0;
    // reset_slide sets up the arena form, so the test switches to the field form by hand. The -780
    // in slide 4 is a marker that must still be there after the whole fly-in.
    s.slides[4] = {0, 0, -780, 0, 0, 0};
    run_frames(s, ring, 79);
    // Frames 61 to 79 are 19 steps, which gives z = -1232 + 950 = -282. Slide 0 has read
    // ring_low[19] = 319 by then, while slide 3 has just made its first step and reads
    // ring_high[1] = 401.
    EXPECT_EQ(s.slides[0].z, kArenaStartZ + 19 * 50) << "the field's step is 50";
    EXPECT_EQ(s.slides[0].x, 319) << "slide 0 follows the low list";
    EXPECT_EQ(s.slides[3].x, 401) << "slide 3 follows the high list";
    run_frames(s, ring, 81);
    EXPECT_EQ(s.slides[4], (SlideEntry{0, 0, -780, 0, 0, 0})) << "the field's form has four slides";
}

TEST(ArenaSlide, CursorsPastTheLists) {
    const tournament::Ring ring = numbered_ring();
    ArenaSlide s;
    reset_slide(s, 0);
    // The next step is frame 100, by which all five slides have started, so each one reads the
    // lists with its oversized cursor. An entry past the end counts as 0, which leaves only the
    // fixed parts of x: 12 - 320 for slide 0 and 273 for slide 4.
    s.frame = 99;
    s.cursor.fill(30);
    step_slide(s, ring);
    EXPECT_EQ(s.slides[0].a, 0);
    EXPECT_EQ(s.slides[0].b, 0);
    EXPECT_EQ(s.slides[0].x, 12 - 320);
    EXPECT_EQ(s.slides[4].x, 273);
}

// The frame numbers count from the start of the settle phase. The bounce of slide k, for the first
// four, starts at frame 61 + 3k and reads ring_base, the tilt reads ring_extra from frame 116 on,
// and frame 140 ends the slide. The runs add up to 140 after the 160 fly-in frames.
TEST(ArenaSlide, SettleGlowsBouncesTiltsAndEnds) {
    const tournament::Ring ring = numbered_ring();
    ArenaSlide s;
    reset_slide(s, 1);
    run_frames(s, ring, 160);
    ASSERT_EQ(s.phase, kSettle);
    run_frames(s, ring, 60);
    for (std::size_t k = 0; k < 4; ++k) EXPECT_EQ(s.slides[k].y, 1000) << "cursors wait until frame 60";
    EXPECT_EQ(s.slides[4].y, 0) << "slide 4 does not bounce before frame 128";
    step_slide(s, ring);  // frame 61
    EXPECT_EQ(s.slides[0].y, 1001);
    EXPECT_EQ(s.slides[1].y, 1000);
    run_frames(s, ring, 3);  // frame 64
    EXPECT_EQ(s.slides[1].y, 1001);
    EXPECT_EQ(s.slides[3].y, 1000);
    EXPECT_EQ(s.glow, (std::array<std::int16_t, 32>{}));
    run_frames(s, ring, 7);  // frame 71: cursor 0 is 11
    // The glow comes in groups of eight entries, one group for each of the first four slides. A
    // group gets its first 60 when its slide's cursor reaches 11, which here is true of slide 0
    // alone.
    for (std::size_t p = 0; p < 32; ++p) EXPECT_EQ(s.glow[p], p < 8 ? 60 : 0) << p;
    run_frames(s, ring, 10);  // frame 81
    // Slide 3's cursor reached 11 at frame 80, so its group has had two steps of 60. The other
    // three groups, which began at least three frames earlier, stand at 240.
    for (std::size_t p = 0; p < 32; ++p) EXPECT_EQ(s.glow[p], p < 24 ? 240 : 120) << p;
    run_frames(s, ring, 35);  // frame 116
    for (const SlideEntry& e : s.slides) EXPECT_EQ(e.a, 2000);
    // By now 56 frames have passed since frame 60, yet the value is ring_base[22], so the bounce
    // has come to rest well before this frame.
    EXPECT_EQ(s.slides[0].y, 1022) << "from frame 116 the bounce waits for frame 128";
    run_frames(s, ring, 12);  // frame 128: cursor 0 restarted at 127
    for (const SlideEntry& e : s.slides) {
        // Frame 116 reads ring_extra[0], so frame 128 reads entry 12. The y of 1801 stands 800
        // above ring_base[1], and slide 4 now has it too.
        EXPECT_EQ(e.a, 2012);
        EXPECT_EQ(e.y, 1801);
    }
    run_frames(s, ring, 11);  // frame 139
    EXPECT_EQ(s.phase, kSettle);
    EXPECT_EQ(s.slides[0].a, 2013) << "the tilt holds its frame-129 value";
    step_slide(s, ring);  // frame 140
    EXPECT_EQ(s.phase, kNotShown);
    // The whole state is copied, so the next step may not change even the frame counter.
    const ArenaSlide ended = s;
    step_slide(s, ring);
    EXPECT_EQ(s, ended) << "a slide not shown stays as it is";
}

TEST(ArenaCamera, BetweenTwoFighters) {
    const CameraBetween same = camera_between({300, 0, -200}, {300, 0, -200});
    EXPECT_EQ(same.reach, 1000);
    // The distance is 1 and not 0 when both stand on one point, and the reach falls back to its
    // minimum of 1000.
    EXPECT_EQ(same.distance, 1);
    EXPECT_EQ(same.eye, (gte::Vec3{300, -1000, -200})) << "above their common point";

    struct Case {
        std::int32_t apart;  // along x, the opponent at -x
        std::int32_t reach;
    } cases[] = {{399, 1000}, {400, 1000}, {1000, 2500}, {1680, 4200}, {3000, 4200}};
    // The reach is two and a half times the distance, held between 1000 and 4200. A distance of
    // 399 would give 997 and is raised to 1000, 1680 gives exactly 4200, and 3000 would give 7500
    // and is cut.
    for (const Case& c : cases) {
        const CameraBetween cam = camera_between({c.apart, 0, 0}, {0, 0, 0});
        EXPECT_EQ(cam.reach, c.reach) << c.apart;
        EXPECT_EQ(cam.distance, c.apart);
        // The eye stands off the middle at right angles, `reach` away.
        const std::int32_t middle = c.apart - c.apart / 2;  // the half step is taken from the partner
        EXPECT_EQ(cam.eye, (gte::Vec3{middle, -1000, c.reach})) << c.apart;
        EXPECT_EQ(cam.look, (gte::Vec3{middle, -300, 0}));
    }
    // Turning the pair by a quarter turn turns the view by 1024 (within the
    // arctangent table's step).
    const CameraBetween along_x = camera_between({0, 0, 0}, {1000, 0, 0});
    const CameraBetween along_z = camera_between({0, 0, 0}, {0, 0, 1000});
    // A full turn is 4096. Adding four turns keeps the left side of % positive, since C++ gives a
    // negative remainder for a negative number. Either direction of the quarter turn is accepted,
    // as 1024 or 3072.
    const int turn = (along_x.yaw - along_z.yaw + 4096 * 4) % 4096;
    EXPECT_TRUE(std::abs(turn - 1024) <= 1 || std::abs(turn - 3072) <= 1) << turn;
    EXPECT_EQ(along_x.pitch, along_z.pitch);
    EXPECT_EQ(camera_between({0, 0, 0}, {5000, 0, 0}).pitch, camera_between({0, 0, 0}, {3000, 0, 0}).pitch)
        << "the reach is capped: the same pitch";
    EXPECT_NE(along_x.pitch, camera_between({0, 0, 0}, {3000, 0, 0}).pitch);
}

// The difference of 46341 has a square just above the int32 maximum. In the last case the sum of
// the two squares doesn't fit even in an unsigned 64-bit integer, so squaring and adding in plain
// 64-bit arithmetic would give a wrong distance.
TEST(ArenaCamera, GroundDistance) {
    constexpr std::int32_t lo = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t hi = std::numeric_limits<std::int32_t>::max();
    const struct {
        gte::Vec3 a, b;
        std::int64_t d;
    } cases[] = {
        {{0, 0, 0}, {3, -900, 4}, 5},  // the height does not count
        {{0, 0, 0}, {1, 0, 1}, 1},     // truncated
        {{10, 0, 10}, {10, 0, 10}, 0},
        {{0, 0, 0}, {46341, 0, 0}, 46341},
        {{lo, 0, lo}, {hi, 0, hi}, 6074000998},  // 4294967295 x sqrt 2, without overflow
    };
    for (const auto& c : cases) EXPECT_EQ(ground_distance(c.a, c.b), c.d) << c.d;
}

// One known fighter is not enough for a view between two, so either missing position selects the
// fixed camera.
TEST(ArenaCamera, TheFixedCameraWithoutBothFighters) {
    const ArenaView fixed{{0, -952, -2888}, {0, -326, 1160}};
    EXPECT_EQ(arena_view(std::nullopt, std::nullopt), fixed);
    EXPECT_EQ(arena_view(gte::Vec3{500, 0, 0}, std::nullopt), fixed);
    EXPECT_EQ(arena_view(std::nullopt, gte::Vec3{-500, 0, 0}), fixed);
    const CameraBetween between = camera_between({500, 0, 0}, {-500, 0, 0});
    EXPECT_EQ(arena_view(gte::Vec3{500, 0, 0}, gte::Vec3{-500, 0, 0}), (ArenaView{between.eye, between.look}));
}

// One object: a textured triangle, a textured quad, an untextured polygon
// and a textured triangle after it.
test::TmdParts champion_object() {
    test::TmdObjectParts o;
    o.packets = {
        {4, 4, 0, 0x24, {0x00002010, 0x0000ff00, 0x12345678, 0x99}},
        {4, 6, 0, 0x2c, {0x000000c0, 0x00000001, 0x00000002, 0x00000003, 0x44, 0x55}},
        {4, 2, 0, 0x20, {0x00002010, 0x00002010}},
        {4, 4, 0, 0x24, {0x00002010, 0x00002010, 0x00002010, 0x00002010}},
    };
    o.vertices = {{0, 0, 0}};
    o.normals = {{0, 0, 0}};
    test::TmdParts parts;
    parts.objects = {o};
    return parts;
}

std::uint32_t word_at(const test::Bytes& b, std::uint64_t offset) {
    return static_cast<std::uint32_t>(b[offset] | b[offset + 1] << 8 | b[offset + 2] << 16) |
           static_cast<std::uint32_t>(b[offset + 3]) << 24;
}

TEST(ArenaChampion, ShiftsTextureCoordinates) {
    const test::TmdParts parts = champion_object();
    test::Bytes tmd = test::build_tmd(parts);
    // Offsets in a TMD's object table count from the end of the 12-byte header, so 12 is added to
    // get a place in the file.
    const std::uint64_t p = 12 + test::tmd_places(parts)[0].primitives;
    const test::Bytes before = tmd;
    ASSERT_TRUE(shift_object_uvs(tmd, 0, -192, 48));
    // du + 256 dv = 0x2f40 added to each corner's word: a U below 0 borrows from V.
    EXPECT_EQ(word_at(tmd, p + 4), 0x00004f50u);
    EXPECT_EQ(word_at(tmd, p + 8), 0x00012e40u);
    EXPECT_EQ(word_at(tmd, p + 12), 0x123485b8u);
    EXPECT_EQ(word_at(tmd, p + 16), 0x99u) << "a triangle's fourth word is not a corner";
    // The triangle takes 20 bytes, a header word and four data words; the quad after it takes 28,
    // which is why the untouched part starts at q + 28.
    const std::uint64_t q = p + 20;
    EXPECT_EQ(word_at(tmd, q + 4), 0x00003000u);
    EXPECT_EQ(word_at(tmd, q + 16), 0x00002f43u) << "a quad's fourth corner";
    EXPECT_EQ(word_at(tmd, q + 20), 0x44u);
    // The untextured polygon ends the walk: neither it nor the next one changes.
    EXPECT_TRUE(std::equal(tmd.begin() + static_cast<std::ptrdiff_t>(q + 28), tmd.end(),
                           before.begin() + static_cast<std::ptrdiff_t>(q + 28)));
}

TEST(ArenaChampion, WordsPastTheFile) {
    // The object table alone: object 0's first primitive lies past the file.
    test::TmdParts eight;
    for (int i = 0; i < 8; ++i) eight.objects.push_back(champion_object().objects[0]);
    test::Bytes table = test::build_tmd(eight);
    // Cuts the file right after the header and eight 28-byte object entries, so the table can
    // still be read but no primitive can.
    table.resize(12 + 28 * 8);
    const Status status = shift_champ_uvs(table);
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().message,
              fmt::format("TMD word at {} is past the file", 12 + test::tmd_places(eight)[0].primitives));

    // A ninth object whose primitives lie past the file.
    test::TmdParts nine = eight;
    nine.objects.push_back(champion_object().objects[0]);
    nine.objects[8].primitive_offset = 0xffff0;
    test::Bytes model = test::build_tmd(nine);
    const Status ninth = shift_champ_uvs(model);
    ASSERT_FALSE(ninth);
    EXPECT_EQ(ninth.error().message, fmt::format("TMD word at {} is past the file", 12 + 0xffff0));

    // A primitive count beyond the object's packets runs past the end.
    test::TmdParts one = champion_object();
    one.objects[0].packets.resize(2);
    one.objects[0].primitive_count = 3;
    // Without vertices and normals the file ends right after the two packets. The third header
    // would then start at exactly cut.size(), the offset the message has to name.
    one.objects[0].vertices.clear();
    one.objects[0].normals.clear();
    test::Bytes cut = test::build_tmd(one);
    // A shift of zero changes no coordinate but still walks the primitives, so the error comes
    // from the walk alone.
    const Status past = shift_object_uvs(cut, 0, 0, 0);
    ASSERT_FALSE(past);
    EXPECT_EQ(past.error().message, fmt::format("TMD word at {} is past the file", cut.size()));
}

// ---------------------------------------------------------------------------
// The arena cache on a fake disc that counts its reads

// A TMD of `objects` objects with one textured triangle each; corner 0's
// texture word is 0x00000010 + object. `last_at` moves the last object's
// primitives.
test::Bytes small_tmd(std::size_t objects, std::optional<std::uint32_t> last_at = std::nullopt) {
    // At least one object is needed, because the last one is reached through back(). The corner
    // word differs from object to object, so a test can tell which object it reads and how far it
    // was shifted.
    test::TmdParts parts;
    for (std::size_t i = 0; i < objects; ++i) {
        test::TmdObjectParts o;
        o.vertices = {{0, 0, 0}};
        o.normals = {{0, -4096, 0}};
        test::TmdPolygon poly;
        poly.mode = 0x24;
        poly.uvs = {static_cast<std::uint16_t>(0x10 + i), 0x20, 0x30, 0};
        o.packets = {test::packet(poly)};
        parts.objects.push_back(o);
    }
    parts.objects.back().primitive_offset = last_at;
    return test::build_tmd(parts);
}

constexpr std::uint32_t kFarAway = 0xffff0;
// Stored at namespace scope because the failure table below keeps a bare pointer to its
// characters, which must stay valid while the cases run.
const std::string kFarAwayMessage = fmt::format("TMD word at {} is past the file", 12 + kFarAway);

// `n` one-pixel TIMs at (x + i, y) of colour `colour`.
test::Bytes tims(std::size_t n, std::uint16_t x, std::uint16_t y, std::uint16_t colour) {
    std::vector<test::Bytes> all;
    for (std::size_t i = 0; i < n; ++i) {
        // The images lie side by side in one row and are joined into a single file, so a pixel at
        // x + i shows that image i was loaded.
        all.push_back(test::build_tim(test::tim16(static_cast<std::uint16_t>(x + i), y, 1, 1, {colour})));
    }
    return test::concat(all);
}

// Stands in for the disc. The arenas' own textures use rows 10, 11 and 12 with different colours,
// and the ring models have 2, 3 and 4 objects, so the contents of a filled cache tell which
// arena's files it was made from.
struct FakeDisc {
    std::map<std::string, test::Bytes> files;
    std::map<std::string, int> reads;

    FakeDisc() {
        files["/STDDAT/T_TOGI.TIM"] = tims(4, 0, 10, 0x1111);
        files["/STDDAT/B_TOGI.TIM"] = tims(1, 0, 11, 0x2222);
        files["/STDDAT/E_TOGI.TIM"] = tims(1, 0, 12, 0x3333);
        files["/STDDAT/STDTIM.BIN"] = tims(2, 0, 20, 0x4444);
        files["/STDDAT/TIME.TIM"] = tims(1, 0, 21, 0x5555);
        files["/STDDAT/T_TOGI.TMD"] = small_tmd(2);
        files["/STDDAT/B_TOGI.TMD"] = small_tmd(3);
        files["/STDDAT/E_TOGI.TMD"] = small_tmd(4);
        files["/STDDAT/T_DAI.TMD"] = small_tmd(5);
        files["/STDDAT/B_DAI.TMD"] = small_tmd(6);
        files["/STDDAT/WIN_LOSE.TMD"] = small_tmd(1);
        files["/STDDAT/DRAW.TMD"] = small_tmd(1);
        files["/STDDAT/CHAMP.TMD"] = small_tmd(9);
        files["/STDDAT/B_TOGI.ATR"] = test::Bytes(10000, 1);
        files["/STDDAT/E_TOGI.ATR"] = test::Bytes(10000, 2);
    }

    ReadFile reader() {
        // The returned function holds a pointer to this object, so it must not be used after the
        // FakeDisc is gone. Changes made to `files` later are seen by readers handed out earlier.
        return [this](const std::string& path) -> Result<test::Bytes> {
            // Counted before the lookup, so a request for a missing file counts as well.
            ++reads[path];
            const auto it = files.find(path);
            if (it == files.end()) return not_found("no file {}", path);
            return it->second;
        };
    }

    int total() const {
        int n = 0;
        for (const auto& [path, count] : reads) n += count;
        return n;
    }
};

TEST(ArenaCacheFill, ReadsOnlyWhenTheArenaChanges) {
    FakeDisc disc;
    std::optional<ArenaCache> cache;
    const auto first = fill_cache(cache, std::nullopt, disc.reader(), 1);
    ASSERT_TRUE(first) << first.error().message;
    EXPECT_TRUE(first->read);
    EXPECT_FALSE(first->image_line);
    ASSERT_TRUE(cache);
    EXPECT_EQ(cache->arena, 1u);
    EXPECT_EQ(disc.total(), 9) << "three texture files, five models and the collision file, once each";
    for (const char* path : {"/STDDAT/B_TOGI.TIM", "/STDDAT/STDTIM.BIN", "/STDDAT/TIME.TIM", "/STDDAT/B_TOGI.TMD",
                             "/STDDAT/B_DAI.TMD", "/STDDAT/CHAMP.TMD", "/STDDAT/B_TOGI.ATR"}) {
        EXPECT_EQ(disc.reads[path], 1) << path;
    }
    EXPECT_EQ(cache->ring.objects.size(), 3u);
    EXPECT_EQ(cache->platform.objects.size(), 6u);
    EXPECT_EQ(cache->vram.pixel(0, 11), 0x2222);
    EXPECT_EQ(cache->vram.pixel(1, 20), 0x4444);
    EXPECT_EQ(cache->vram.pixel(0, 21), 0x5555);
    // The champion's corners are shifted by (-192 + 24 k, 48) for object k.
    EXPECT_EQ(cache->champ.objects[0].primitives[0].words[0] & 0xffff, 0x10u + 0x2f40u);
    EXPECT_EQ(cache->champ.objects[8].primitives[0].words[0] & 0xffff, 0x18u + 0x3000u);

    const auto again = fill_cache(cache, std::nullopt, disc.reader(), 1);
    ASSERT_TRUE(again);
    EXPECT_FALSE(again->read);
    EXPECT_EQ(disc.total(), 9) << "the same arena reads nothing";

    const auto other = fill_cache(cache, std::nullopt, disc.reader(), 0);
    ASSERT_TRUE(other) << other.error().message;
    EXPECT_TRUE(other->read);
    EXPECT_EQ(cache->arena, 0u);
    EXPECT_EQ(cache->ring.objects.size(), 2u);
    EXPECT_EQ(cache->platform.objects.size(), 5u);
    // Column 3 holds the last of the four images in T_TOGI.TIM, so this shows that the file was
    // read past its first image.
    EXPECT_EQ(cache->vram.pixel(3, 10), 0x1111);
    EXPECT_EQ(cache->vram.pixel(0, 11), 0) << "a fresh VRAM, not the old arena's";
    EXPECT_EQ(cache->atr, test::Bytes(10000, 1)) << "arenas 0 and 1 share B_TOGI.ATR";
}

TEST(ArenaCacheFill, StartsFromTheBaseVram) {
    FakeDisc disc;
    vram::Vram base;
    // Pixels are stored row by row, so this is x = 600, y = 5, a place that none of the fake
    // images cover.
    base.pixels()[5 * vram::kWidth + 600] = 0x7777;
    std::optional<ArenaCache> cache;
    ASSERT_TRUE(fill_cache(cache, base, disc.reader(), 2));
    EXPECT_EQ(cache->vram.pixel(600, 5), 0x7777);
    EXPECT_EQ(cache->vram.pixel(0, 12), 0x3333);
    EXPECT_EQ(cache->ring.objects.size(), 4u);
    EXPECT_EQ(cache->platform.objects.size(), 6u) << "arenas 1 and 2 share B_DAI.TMD";
}

TEST(ArenaCacheFill, TheImageCountIsOnlyTraced) {
    FakeDisc disc;
    // One image fewer than arena 0 expects. The fill still succeeds and the mismatch is only
    // reported in `image_line`, which stays empty when the count fits.
    disc.files["/STDDAT/T_TOGI.TIM"] = tims(3, 0, 10, 0x1111);
    std::optional<ArenaCache> cache;
    const auto fill = fill_cache(cache, std::nullopt, disc.reader(), 0);
    ASSERT_TRUE(fill) << fill.error().message;
    EXPECT_EQ(fill->image_line, "Tournament: /STDDAT/T_TOGI.TIM has 3 images, the arena reads 4");
    EXPECT_TRUE(cache);
}

TEST(ArenaCacheFill, AFailureKeepsTheOldCache) {
    struct Case {
        const char* what;
        const char* path;
        test::Bytes bytes;
        bool drop;
        const char* message;
    } cases[] = {
        {"a champion whose ninth object is past the file", "/STDDAT/CHAMP.TMD", small_tmd(9, kFarAway), false,
         kFarAwayMessage.c_str()},
        {"a missing ring", "/STDDAT/T_TOGI.TMD", {}, true, "no file /STDDAT/T_TOGI.TMD"},
        {"a missing collision file", "/STDDAT/B_TOGI.ATR", {}, true, "no file /STDDAT/B_TOGI.ATR"},
        {"a platform that is no TMD", "/STDDAT/T_DAI.TMD", test::Bytes(40, 0), false, "not a TMD (ID 0x41)"},
    };
    for (const Case& c : cases) {
        FakeDisc disc;
        std::optional<ArenaCache> cache;
        // The cache is filled for arena 2 before the disc is damaged, since CHAMP.TMD belongs to
        // every arena and would make this first fill fail too.
        ASSERT_TRUE(fill_cache(cache, std::nullopt, disc.reader(), 2));
        if (c.drop) {
            disc.files.erase(c.path);
        } else {
            disc.files[c.path] = c.bytes;
        }
        const auto fill = fill_cache(cache, std::nullopt, disc.reader(), 0);
        ASSERT_FALSE(fill) << c.what;
        EXPECT_EQ(fill.error().message, c.message) << c.what;
        ASSERT_TRUE(cache);
        // The number, the pixels and the collision bytes are all checked, because a fill that
        // replaced parts as it read them could leave a mix of arenas 0 and 2 behind.
        EXPECT_EQ(cache->arena, 2u) << c.what;
        EXPECT_EQ(cache->vram.pixel(0, 12), 0x3333) << c.what;
        EXPECT_EQ(cache->atr, test::Bytes(10000, 2)) << c.what;
    }
    // Without an old cache there is still none.
    FakeDisc disc;
    disc.files["/STDDAT/CHAMP.TMD"] = small_tmd(9, kFarAway);
    std::optional<ArenaCache> cache;
    EXPECT_FALSE(fill_cache(cache, std::nullopt, disc.reader(), 1));
    EXPECT_FALSE(cache);

    // Arenas 0, 1 and 2 are filled in these tests; 3 is the first number past them and gives an
    // error.
    const auto no_arena = fill_cache(cache, std::nullopt, disc.reader(), 3);
    ASSERT_FALSE(no_arena);
    EXPECT_EQ(no_arena.error().message, "no arena 3");
}

TEST(ArenaCacheFill, TheGridIsTheFirstTenThousandBytes) {
    ArenaCache cache;
    cache.atr = test::Bytes(10000, 4);
    const auto exact = arena_grid(cache);
    ASSERT_TRUE(exact) << exact.error().message;
    EXPECT_EQ(exact->size(), 10000u);

    // One byte fewer than the grid needs is an error, not a grid padded to size.
    cache.atr = test::Bytes(9999, 4);
    const auto short_atr = arena_grid(cache);
    ASSERT_FALSE(short_atr);
    EXPECT_EQ(short_atr.error().message, "short ATR");

    cache.atr = test::Bytes(10000, 4);
    // The extra 9 differs from the 4s before it, so it would show in the result if the grid took
    // in more than 10,000 bytes.
    cache.atr.push_back(9);
    const auto longer = arena_grid(cache);
    ASSERT_TRUE(longer);
    EXPECT_EQ(*longer, test::Bytes(10000, 4)) << "the byte past 10,000 is not read";
}

}  // namespace
}  // namespace kq::arena
