/*
 * Checks that doors are read out of the executable's table and that each door model moves as
 * expected over successive calls. The table tests fill a built executable through put_record,
 * whose values depend on id and slot, so a door read from the wrong place shows up as a wrong
 * number. The movement tests turn a Door into an object with object_record and pass it to
 * animate_step together with a frame counter the caller keeps, until a call returns true and sets
 * the counter back to 0.
 */
#include "formats/script/door.hpp"

#include <gtest/gtest.h>

#include "support/exe_builder.hpp"

namespace kq::door {
namespace {

// Fills 54 bytes: six model bytes, then six 16-bit values each for x, y, z and heading at offsets
// 6, 18, 30 and 42. Ids count from 1, so id 0 must not be passed. Slot 1 of id 3 gets x 301, y
// -11, z -300 and heading 1024.
void put_record(test::AddressImage& exe, std::uint32_t id, const std::array<std::int8_t, 6>& models) {
    const std::uint32_t at = kTableAddress + kRecordSize * (id - 1);
    for (std::uint32_t i = 0; i < 6; ++i) {
        exe.put_u8(at + i, static_cast<std::uint8_t>(models[i]));
        exe.put_i16(at + 6 + 2 * i, static_cast<std::int16_t>(100 * id + i));
        exe.put_i16(at + 18 + 2 * i, static_cast<std::int16_t>(-10 - static_cast<int>(i)));
        exe.put_i16(at + 30 + 2 * i, static_cast<std::int16_t>(-100 * static_cast<int>(id)));
        exe.put_i16(at + 42 + 2 * i, static_cast<std::int16_t>(1024 * i));
    }
}

TEST(DoorTable, ReadsTheDoorsOfAnId) {
    test::ExeBuilder exe;
    // Model 0 is a real door, so unused slots need an explicit negative model; a zeroed record
    // would read as six doors.
    for (std::uint32_t id = 1; id <= kRecordCount; ++id) put_record(exe, id, {-1, -1, -1, -1, -1, -1});
    // The negative models -1 and -128 are skipped, which leaves slots 1, 3 and 5 in that order.
    put_record(exe, 3, {-1, 7, -128, 0, -1, 31});
    put_record(exe, 24, {12, -1, -1, -1, -1, -1});
    const test::Bytes bytes = exe.build();

    const auto three = read_doors(bytes, 3);
    ASSERT_TRUE(three) << three.error().message;
    ASSERT_EQ(three->size(), 3u);
    EXPECT_EQ((*three)[0], (Door{301, -11, -300, 1024, 7}));
    EXPECT_EQ((*three)[1], (Door{303, -13, -300, 3072, 0}));
    EXPECT_EQ((*three)[2].model, 31);
    EXPECT_EQ(model_path((*three)[0]), "/DOOR/DOOR07.TMD");
    EXPECT_EQ(model_path((*three)[2]), "/DOOR/DOOR31.TMD");

    const auto last = read_doors(bytes, 24);
    ASSERT_TRUE(last);
    ASSERT_EQ(last->size(), 1u);
    EXPECT_EQ((*last)[0].x, 2400);

    EXPECT_TRUE(read_doors(bytes, 1)->empty());  // six empty slots
    EXPECT_TRUE(read_doors({}, 0)->empty());     // id 0 reads nothing
    EXPECT_EQ(read_doors(bytes, 25).error().message, "doors id 25 is past the table");
}

TEST(DoorTable, RecordsOutsideThePayloadFail) {
    struct Case {
        std::uint32_t text_size;
        std::uint8_t id;
        const char* message;
    };
    const std::uint32_t table = kTableAddress - test::ExeBuilder::kDefaultTextAddress;
    // The table start and the record end are checked apart: id 2 begins exactly where the last
    // text ends, yet reports truncation because the table itself starts inside the text.
    const Case cases[] = {
        {table, 1, "DOOR_MAPDATA is outside the executable"},
        {table + kRecordSize - 1, 1, "DOOR_MAPDATA is truncated"},
        {table + kRecordSize, 2, "DOOR_MAPDATA is truncated"},
    };
    for (const Case& c : cases) {
        const test::ExeBuilder exe(test::ExeBuilder::kDefaultTextAddress, c.text_size);
        const auto got = read_door_record(exe.build(), c.id);
        ASSERT_FALSE(got) << c.text_size;
        EXPECT_EQ(got.error().message, c.message);
    }
    const test::ExeBuilder exact(test::ExeBuilder::kDefaultTextAddress, table + kRecordSize);
    EXPECT_TRUE(read_door_record(exact.build(), 1));
    EXPECT_FALSE(read_door_record(test::Bytes(16, 0), 1));  // not an executable
}

TEST(DoorMoves, EachModelMovesItsOwnWay) {
    struct Case {
        std::uint8_t model;
        std::int8_t step;
        std::uint16_t map;
        int frames;  // calls that move before the call that reports done
        DoorObject end;
    };
    const Door base{100, -50, 200, 512, 0};
    // Starts from the same record as the loop below, so comparing whole objects also shows that
    // the fields left alone here did not move.
    const auto with = [&](std::uint8_t model, auto change) {
        Door d = base;
        d.model = model;
        DoorObject o = object_record(d);
        change(o);
        return o;
    };
    // The end state is compared after frames + 1 calls, so a turn of 1056 spreads over 33 calls,
    // 32 a call on average, and a shift of 1800 over 10 calls, 180 a call. Model 21 slides along x
    // on map 5 but along z on map 129.
    const Case cases[] = {
        {0, 1, 1, 32, with(0, [](DoorObject& o) { o.heading = 512 - 1056; })},
        {0, -1, 1, 32, with(0, [](DoorObject& o) { o.heading = 512 + 1056; })},
        {14, 1, 1, 32, with(14, [](DoorObject& o) { o.heading = 512 + 1056; })},
        {9, 1, 1, 32, with(9, [](DoorObject&) {})},  // swings, then closes at once
        {19, -1, 1, 32, with(19, [](DoorObject&) {})},
        {5, 1, 1, 9, with(5, [](DoorObject& o) { o.y = -50 - 1800; })},
        {32, -1, 1, 9, with(32, [](DoorObject& o) { o.y = -50 + 1800; })},
        {26, 1, 1, 19, with(26, [](DoorObject& o) { o.tilt = -1024; })},
        {26, -1, 1, 19, with(26, [](DoorObject&) {})},  // tilt kept at 0
        {21, 1, 5, 9, with(21, [](DoorObject& o) { o.x = 100 + 270; })},
        {21, 1, 129, 9, with(21, [](DoorObject& o) { o.z = 200 + 270; })},
        {20, 1, 5, 9, with(20, [](DoorObject& o) { o.x = 100 - 270; })},
        {30, -1, 129, 9, with(30, [](DoorObject& o) { o.z = 200 - 270; })},
    };
    for (const Case& c : cases) {
        Door d = base;
        d.model = c.model;
        DoorObject o = object_record(d);
        EXPECT_EQ(o.closed_heading, 512);
        std::uint8_t frame = 0;
        for (int i = 0; i < c.frames; ++i) {
            ASSERT_FALSE(animate_step(o, frame, c.step, c.map)) << int(c.model) << " call " << i + 1;
            EXPECT_EQ(frame, i + 1);
        }
        EXPECT_TRUE(animate_step(o, frame, c.step, c.map)) << int(c.model);
        EXPECT_EQ(frame, 0);
        EXPECT_EQ(o, c.end) << int(c.model) << " step " << int(c.step) << " map " << c.map;
    }
}

TEST(DoorMoves, AModelThatMovesNothingIsDoneAtOnce) {
    for (const std::uint8_t model : {1, 2, 3, 4, 6, 7, 8, 33, 99}) {
        EXPECT_FALSE(moves(model));
        DoorObject o = object_record(Door{1, 2, 3, 4, model});
        const DoorObject before = o;
        std::uint8_t frame = 7;  // whatever a replaced request left
        EXPECT_TRUE(animate_step(o, frame, 1, 1)) << int(model);
        // The counter is cleared even when nothing moves, so a later request starts from frame 0.
        EXPECT_EQ(frame, 0);
        EXPECT_EQ(o, before);
    }
    EXPECT_TRUE(moves(0));
    EXPECT_TRUE(moves(26));
}

}  // namespace
}  // namespace kq::door
