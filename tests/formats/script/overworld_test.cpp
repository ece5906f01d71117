/*
 * Checks how overworld figures turn, step, collide and slide, how the tamer reacts to the pad and
 * the cell underfoot, and how the overworld tables are read from an executable. The movement tests
 * build a one-bone figure, pair a cell grid with collider slots in a StepWorld, and compare both
 * the returned result and the heading, motion and clamp values left in the figure. Angles count
 * 4096 to a turn: 0 faces -z, 1024 faces -x, 2048 faces +z and 3072 faces +x. Figures reused
 * across calls carry their state on, so the order of those calls matters.
 */
#include "formats/script/overworld.hpp"

#include <gtest/gtest.h>
#include <vector>

#include "formats/script/collision.hpp"
#include "support/exe_builder.hpp"
#include "support/mmd_builder.hpp"

namespace kq::overworld {
namespace {

using Cells = std::vector<std::uint8_t>;

Cells empty_grid() { return Cells(collision::kCells, 0); }
// Cells lie row by row, 100 to a row, so column 49 of row 50 is index 5049. Nothing checks the
// bounds; callers have to pass cells inside the grid.
void set(Cells& g, int col, int row, std::uint8_t v) { g[static_cast<std::size_t>(row * 100 + col)] = v; }

// A one-bone figure at (x, z) facing `heading`, whose next animation step
// carries it `speed` units forward.
Mover figure(std::int32_t x, std::int32_t z, std::int32_t heading, std::int16_t speed) {
    Mover m({}, {model::BonePose{}}, {});
    anim::set_root_position(m, {x, 0, z});
    set_heading(m, heading);
    // Heading 0 faces -z, so forward motion is a negative velocity in this channel. With heading
    // 1024 and speed 10 the step becomes dx = -10.
    m.channels[0][8].velocity = static_cast<std::int16_t>(-speed);
    return m;
}

ColliderSlot slot_at(std::int32_t x, std::int32_t z, std::int16_t radius) { return {kColliderActive, x, 0, z, radius}; }

TEST(Headings, OfAVector) {
    struct Case {
        std::int32_t dz, dx;
        std::uint16_t heading;
    };
    // The z difference comes first. Several results are one off the exact eighth of a turn, such
    // as 3071 for +x and 1025 for -x, and a zero vector gives 2048; the table pins these integer
    // results down.
    const Case cases[] = {
        {0, 0, 2048},     {100, 0, 2048},    {-100, 0, 0},      {0, 100, 3071},    {0, -100, 1025},
        {100, 100, 2559}, {-100, -100, 511}, {-100, 100, 3585}, {100, -100, 1537},
    };
    for (const Case& c : cases) EXPECT_EQ(heading_to(c.dz, c.dx), c.heading) << c.dz << "," << c.dx;
}

TEST(Headings, BetweenTwoPositionsCutsTheDifferencesTo16Bits) {
    EXPECT_EQ(heading_between({0, 0, 100}, {0, 0, 0}), 2048);  // from b toward +z
    // The heading runs from the second position to the first: from x = 110 back to x = 10 is
    // toward -x.
    EXPECT_EQ(heading_between({10, 0, 0}, {110, 0, 0}), 1025);
    // 40000 is -25536 as a 16-bit value: the heading faces -x.
    EXPECT_EQ(heading_between({40000, 0, 0}, {0, 0, 0}), 1025);
}

TEST(Headings, TurningStepsThenSnapsOntoTheTarget) {
    const Position from{0, 0, 0};
    // The target heading 4000: a point to the -z side, slightly toward +x.
    Position to{};
    // Headings come out of integer arithmetic, so the loop searches for a point that gives exactly
    // 4000 and does not assume one. The assertion after it catches the case that no x below 200
    // fits.
    for (std::int32_t x = 0; x < 200; ++x)
        if (heading_between({x, 0, -1000}, from) == 4000) {
            to = {x, 0, -1000};
            break;
        }
    ASSERT_EQ(heading_between(to, from), 4000);
    std::int16_t h = 10;
    std::vector<std::int16_t> seen;
    bool done = false;
    for (int i = 0; i < 10 && !done; ++i) {
        done = turn_toward(h, from, to, 32);
        seen.push_back(h);
    }
    // From 10 the short way to 4000 is down through 0, a distance of 106. Three steps of 32 give
    // -22, -54 and -86, without wrapping into 0..4095; the last 10 units are less than a step, so
    // the heading snaps to 4000.
    EXPECT_EQ(seen, (std::vector<std::int16_t>{-22, -54, -86, 4000}));
    EXPECT_TRUE(done);
    EXPECT_TRUE(turn_toward(h, from, to, 32));  // already there

    std::int16_t opposite = 0;
    // A target exactly half a turn away has no shorter side: the heading stays and the turn is
    // reported as unfinished.
    EXPECT_FALSE(turn_toward(opposite, from, {0, 0, 100}, 32));  // target heading 2048
    EXPECT_EQ(opposite, 0);
}

TEST(Steps, AxisHeadingsDropTheDriftAcrossTheAxis) {
    Mover m = figure(0, 0, 1024, 10);
    // The accumulator has 15 fraction bits, so 3 << 15 is three whole units.
    m.root_accum[2] += 3 << 15;  // the accumulator is 3 units ahead in z
    MotionDelta d = motion_delta(m);
    EXPECT_EQ(d.dx, -10);
    EXPECT_EQ(d.dz, 0);
    // Only the delta loses the drift; the next position still carries the 3 units.
    EXPECT_EQ(d.next[2], 3);

    Mover along_z = figure(0, 0, 2048, 10);
    along_z.root_accum[0] += 5 << 15;
    EXPECT_EQ(motion_delta(along_z).dx, 0);
    EXPECT_EQ(motion_delta(along_z).dz, 10);

    // 1000 is close to 1024 but is no axis heading, so the z drift stays in the delta.
    Mover oblique = figure(0, 0, 1000, 10);
    oblique.root_accum[2] += 3 << 15;
    EXPECT_NE(motion_delta(oblique).dz, 0);

    // A wall toward +z does not stop the -x walk with its z drift.
    Cells g = empty_grid();
    // z = 100 lies in row 48. The oblique figure is tested with radius 160, which reaches that row
    // from a z near 0.
    for (int col = 40; col <= 60; ++col) set(g, col, 48, 128);
    const StepWorld world{g, {}};
    EXPECT_EQ(step_collides(world, m, 0, 60, false, 0).kind, StepKind::Free);
    EXPECT_EQ(step_collides(world, oblique, 0, 160, false, 0).kind, StepKind::Wall);
}

// Refuses whatever step it is asked about and keeps the two positions it was given, so a test can
// see both that it was consulted and with what.
class ExtraBlocks : public StepBlocker {
public:
    bool blocks(const Position& present, const Position& next) const override {
        seen_present = present;
        seen_next = next;
        return true;
    }
    // Mutable because blocks() is const and still has to record its arguments.
    mutable Position seen_present{}, seen_next{};
};

TEST(Steps, OrderOfTheTestsAndTheSlotsTheyLookAt) {
    Cells g = empty_grid();
    set(g, 49, 50, 128);  // to the -x side
    std::vector<ColliderSlot> slots(10);
    // The slots are filled in further down and the same world sees them, so it refers to the
    // vector and does not copy it; the vector has to outlive the world.
    const StepWorld world{g, slots};

    Mover m = figure(0, 0, 1024, 10);
    // Stale values, so that the checks below can tell a reset from fields that were never touched.
    m.root_motion = 0;
    m.root_clamp = 0x30;
    const ExtraBlocks extra;
    // The wall at column 49 would stop this step too, as the try_move call below shows, so the
    // extra blocker is asked before the grid.
    EXPECT_EQ(step_collides(world, m, 0, 60, false, 0, &extra), StepResult::blocker());
    EXPECT_EQ(m.root_motion, 1);  // reset before testing
    EXPECT_EQ(m.root_clamp, 0);
    EXPECT_EQ(extra.seen_present, (Position{0, 0, 0}));
    EXPECT_EQ(extra.seen_next, (Position{-10, 0, 0}));
    EXPECT_EQ(try_move(world, m, 0, 60, false, 0), StepResult::wall());

    // Facing +x, away from the wall: the colliders decide, in slot order.
    Mover right = figure(0, 0, 3072, 10);
    slots[1] = slot_at(40, 0, 30);
    slots[2] = slot_at(40, 0, 30);
    // It has the same box as slot 1, so it would be the next hit once slot 1 is skipped as the
    // partner, if its flags did not switch it off.
    slots[2].flags = 0;  // inactive
    slots[3] = slot_at(-40, 0, 30);
    EXPECT_EQ(try_move(world, right, 0, 20, false, 0), StepResult::entity(1));
    // Slot 3 covers -70 to -10 in x, behind a step toward +x, and still blocks slot 0: for the
    // tamer touching boxes are enough, whichever way it faces.
    EXPECT_EQ(try_move(world, right, 0, 20, true, 1), StepResult::entity(3));  // partner skipped
    EXPECT_EQ(try_move(world, right, 3, 20, true, 1), StepResult::free());     // own slot skipped, leading edge clear
    // Slot 4 is judged by its leading edge: a step of 10 plus radius 20 gives 30, inside the 10 to
    // 70 of slot 1.
    EXPECT_EQ(try_move(world, right, 4, 20, false, 0), StepResult::entity(1));
}

TEST(Steps, TheTamerStaysBlockedWhileOverlappingAnNpcCanStepAway) {
    std::vector<ColliderSlot> slots(10);
    slots[0] = slot_at(30, 0, 20);  // the tamer
    slots[5] = slot_at(30, 0, 20);  // an NPC
    const Cells g = empty_grid();
    const StepWorld world{g, slots};
    // Even the step toward -x is refused: the tamer's box would then span -24 to 16, which still
    // overlaps the NPC's 10 to 50.
    for (const std::int32_t heading : {0, 1024, 2048, 3072}) {
        Mover tamer = figure(0, 0, heading, 4);
        EXPECT_EQ(try_move(world, tamer, 0, 20, false, 0), StepResult::entity(5)) << heading;
    }
    // An NPC at x = 0 overlaps the tamer at x = 30 (boxes 0 +- 20 and 30 +- 20).
    Mover away = figure(0, 0, 1024, 4);  // toward -x: leading edge -24
    // Slot 5 itself is stored at x = 30, but the figure stands at 0: the step uses the position of
    // the Mover and the radius passed in, while the slot number only tells which entry to skip.
    EXPECT_EQ(try_move(world, away, 5, 20, false, 0), StepResult::free());
    Mover toward = figure(0, 0, 3072, 4);  // toward +x: leading edge 24 lies in 10..50
    EXPECT_EQ(try_move(world, toward, 5, 20, false, 0), StepResult::entity(0));
}

TEST(Sliding, TurnsTowardTheFirstFreeAxisHeading) {
    Cells g = empty_grid();
    for (int row = 40; row <= 49; ++row) set(g, 49, row, 128);  // a wall on the -x side
    const StepWorld world{g, {}};
    Mover m = figure(0, 0, 600, 10);  // octant 1 tries 1024, then 0
    ASSERT_EQ(try_move(world, m, 0, 50, false, 0), StepResult::wall());
    // 1024 runs into the wall, so 0 is the heading taken. The returned bits are the same ones that
    // stay in root_clamp.
    EXPECT_EQ(move_with_slide(world, m, 0, 50, false, 0), 0x10);
    EXPECT_EQ(heading_of(m), 520);  // 80 of the 600 toward 0
    EXPECT_EQ(m.root_clamp, 0x10);
    EXPECT_EQ(m.root_motion, 1);

    Mover free_walker = figure(0, 0, 3072, 10);
    // An unhindered step returns 0 and leaves the heading alone.
    EXPECT_EQ(move_with_slide(world, free_walker, 0, 50, false, 0), 0);
    EXPECT_EQ(heading_of(free_walker), 3072);
}

TEST(Sliding, AllFourBlockedCreepsBy32AFrameWithoutMoving) {
    Cells g = empty_grid();
    // Walls fill a block of seven by seven cells apart from the middle one, where the figure
    // stands. Its radius of 60 reaches beyond that cell on each side, so no axis heading is free.
    for (int col = 47; col <= 53; ++col)
        for (int row = 47; row <= 53; ++row)
            if (col != 50 || row != 50) set(g, col, row, 128);
    set(g, 49, 49, 128);
    const StepWorld world{g, {}};
    Mover m = figure(50, -50, 4090, 10);
    // The same figure is stepped three times: 4090 + 32 = 4122 wraps to 26, then 58 and 90 follow.
    for (const std::int16_t want : {26, 58, 90}) {
        EXPECT_EQ(move_with_slide(world, m, 0, 60, false, 0), 0x78);
        EXPECT_EQ(heading_of(m), want);
        EXPECT_EQ(m.root_motion, 0);
        EXPECT_EQ(m.root_clamp, 0x78);
    }
}

TEST(TamerStep, HeadingFromTheHeldDirectionsAndTheView) {
    struct Case {
        std::uint16_t view;
        std::uint16_t pad;
        std::int16_t heading;
    };
    // The pad picks a heading and the view adds to it in eighths of a turn, rounded to the nearest
    // 512: 255 adds nothing, 256 adds 512 and 3800 adds 3584. Sums past 4096 wrap.
    const Case cases[] = {
        {0, kPadUp, 2048},
        {0, kPadUp | kPadLeft, 1536},
        {0, kPadUp | kPadRight, 2560},
        {0, kPadDown, 0},
        {0, kPadDown | kPadLeft, 512},
        {0, kPadDown | kPadRight, 3584},
        {0, kPadLeft, 1024},
        {0, kPadRight, 3072},
        {0, kPadUp | kPadDown, 2048},     // Up wins
        {0, kPadLeft | kPadRight, 1024},  // Left wins
        {255, kPadUp, 2048},              // the view rounds down below 256
        {256, kPadUp, 2560},
        {3800, kPadUp, 1536},  // 3584 + 2048 - 4096
    };
    const Cells g = empty_grid();
    const StepWorld world{g, {}};
    for (const Case& c : cases) {
        // The starting heading 77 is none of the expected values, so a heading that was never
        // written fails the row.
        Mover m = figure(0, 0, 77, 0);
        // The figure already plays animation 3, the one a held direction asks for, since its empty
        // section has none to start.
        m.state = anim::kStatePlaying;
        m.animation = 3;
        const auto out = step_entity({40, c.view}, m, c.pad, world);
        ASSERT_TRUE(out) << out.error().message;
        EXPECT_EQ(heading_of(m), c.heading) << c.view << " " << c.pad;
    }
}

TEST(TamerStep, StartsTheWantedAnimation) {
    // Four one-frame animations without records make the indices 0 to 3 valid for the animation
    // starts below.
    const test::Animation still{.frame_count = 1, .records = {}, .stream = test::stream_end()};
    const test::Bytes section = test::build_anim_section({.animations = {still, still, still, still}});
    const Cells g = empty_grid();
    const StepWorld world{g, {}};
    struct Case {
        std::uint16_t pad;
        std::uint8_t animation;
    };
    // No direction gives animation 0 and a direction gives 3, or 2 when 0x0008 or 0x0010 is held
    // with it. Without a direction 0x0008 changes nothing.
    for (const Case c :
         {Case{0, 0}, Case{kPadUp, 3}, Case{kPadUp | 0x0008, 2}, Case{kPadLeft | 0x0010, 2}, Case{0x0008, 0}}) {
        // A new figure for each row, so no animation from an earlier row can pass for the wanted
        // one.
        Mover m(section, {model::BonePose{}}, {});
        const auto out = step_entity({40, 0}, m, c.pad, world);
        ASSERT_TRUE(out) << out.error().message;
        EXPECT_EQ(m.animation, c.animation) << c.pad;
        EXPECT_EQ(m.state, anim::kStatePlaying);
    }
    // With an empty section the wanted animation cannot be started, and the step reports an error.
    Mover broken({}, {model::BonePose{}}, {});
    EXPECT_FALSE(step_entity({40, 0}, broken, kPadUp, world));
}

TEST(TamerStep, ClassifiesTheCellUnderTheRoot) {
    struct Case {
        std::int16_t value;  // -1: the root is off the grid
        std::uint8_t kind, tile, exit;
    };
    // 110 to 119 are exits numbered from 0, so 119 is exit 9. 51 to 109 and 120 count as scripts;
    // 0, 128, 255 and a root off the grid are plain, the last three with tile value 255. The rows
    // sit on the edges of these ranges.
    const Case cases[] = {
        {0, kTilePlain, 0, 0},      {128, kTilePlain, 255, 0}, {255, kTilePlain, 255, 0},  {-1, kTilePlain, 255, 0},
        {110, kTileExit, 110, 0},   {119, kTileExit, 119, 9},  {120, kTileScript, 120, 0}, {51, kTileScript, 51, 0},
        {109, kTileScript, 109, 0}, {50, kTileMarked, 50, 0},  {121, kTileMarked, 121, 0}, {200, kTileMarked, 200, 0},
    };
    for (const Case& c : cases) {
        Cells g = empty_grid();
        if (c.value >= 0) set(g, 48, 48, static_cast<std::uint8_t>(c.value));  // (C(-100), R1(100))
        const StepWorld world{g, {}};
        Mover m = c.value >= 0 ? figure(-100, 100, 0, 0) : figure(-5100, 100, 0, 0);
        m.state = anim::kStatePlaying;
        const auto out = step_entity({40, 0}, m, 0, world);
        ASSERT_TRUE(out);
        EXPECT_EQ(out->tile_kind, c.kind) << c.value;
        EXPECT_EQ(out->tile_value, c.tile) << c.value;
        EXPECT_EQ(out->exit, c.exit) << c.value;
    }
}

TEST(TamerStep, AnNpcInTheWayStopsTheTamerButThePartnerDoesNot) {
    const Cells g = empty_grid();
    std::vector<ColliderSlot> slots(10);
    slots[1] = slot_at(0, 30, 20);
    const StepWorld world{g, slots};
    Mover m = figure(0, 0, 0, 5);
    m.state = anim::kStatePlaying;
    m.animation = 3;
    auto out = step_entity({20, 0}, m, kPadUp, world);
    ASSERT_TRUE(out);
    EXPECT_FALSE(out->blocked_by_npc);
    EXPECT_EQ(m.root_motion, 1);

    // The same box as the partner's, but in slot 4: the slot number decides that this one blocks.
    slots[4] = slot_at(0, 30, 20);
    out = step_entity({20, 0}, m, kPadUp, world);
    ASSERT_TRUE(out);
    EXPECT_TRUE(out->blocked_by_npc);
    EXPECT_EQ(out->blocking_slot, 4u);
    EXPECT_EQ(m.root_motion, 0);
}

TEST(OverworldTables, ReadsEachTableAtItsAddress) {
    test::ExeBuilder exe;
    for (std::uint32_t i = 0; i < 128; ++i) {
        // A record takes 12 bytes: two 32-bit values, then a 16-bit one at offset 8.
        exe.put_i32(kRecordsAddress + 12 * i, static_cast<std::int32_t>(i));
        exe.put_i32(kRecordsAddress + 12 * i + 4, -static_cast<std::int32_t>(i));
        exe.put_i16(kRecordsAddress + 12 * i + 8, static_cast<std::int16_t>(1000 + i));
    }
    std::vector<std::string> names(256);
    names[0] = "first";
    names[255] = "last";
    exe.put_string_table(kNamesAddress, names);
    // For several tables only a late entry is written, so a wrong stride or a count that is too
    // short shows up in the checks.
    exe.put_u8(kBytesAddress + 127, 0x5a);
    exe.put_string_table(kLabelsAddress, {"a", "b", "c", "d"});
    for (std::uint32_t i = 0; i < 9; ++i) exe.put_i16(kWordsAddress + 2 * i, static_cast<std::int16_t>(-1 - i));
    // The terminating zero is written separately, at the offset equal to the length of the text.
    exe.put(kText1Address, std::string("one")).put_u8(kText1Address + 3, 0);
    exe.put(kText2Address, std::string("two")).put_u8(kText2Address + 3, 0);
    exe.put(kText3Address, std::string("three")).put_u8(kText3Address + 5, 0);
    exe.put_i16(kPairsAddress + 4 * 65 + 2, -7);
    exe.put_i32(kLongsAddress + 16, -123456);
    const test::Bytes bytes = exe.build();

    const auto t = load_tables(bytes);
    ASSERT_TRUE(t) << t.error().message;
    ASSERT_EQ(t->records.size(), 128u);
    EXPECT_EQ(t->records[127], (OverworldRecord{127, -127, 1127}));
    ASSERT_EQ(t->names.size(), 256u);
    EXPECT_EQ(std::string(t->names[255].begin(), t->names[255].end()), "last");
    EXPECT_TRUE(t->names[1].empty());
    EXPECT_EQ(t->bytes.size(), 128u);
    EXPECT_EQ(t->bytes[127], 0x5a);
    EXPECT_EQ(std::string(t->labels[3].begin(), t->labels[3].end()), "d");
    EXPECT_EQ(t->words[8], -9);
    EXPECT_EQ(t->record_list, std::vector<std::int16_t>(t->words.begin(), t->words.end()));
    EXPECT_EQ(std::string(t->text3.begin(), t->text3.end()), "three");
    EXPECT_EQ(t->pairs[65][1], -7);
    EXPECT_EQ(t->longs[4], -123456);

    // A text that ends inside the first table.
    test::ExeBuilder small(test::ExeBuilder::kDefaultTextAddress, 0x30500);
    const auto failed = load_tables(small.build());
    ASSERT_FALSE(failed);
    // 1536 is 128 records of 12 bytes: the message names the start and the whole length of the
    // table, not the byte at which the text ends.
    EXPECT_EQ(failed.error().message, "0x80130458+1536 runs past the executable");
}

}  // namespace
}  // namespace kq::overworld
