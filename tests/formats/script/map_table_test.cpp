// The creature type table as the start-up reads it, and the lookup of a
// type by number or by name.
#include "formats/script/map_table.hpp"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>

#include "support/disc_builder.hpp"
#include "support/error_text.hpp"
#include "support/exe_builder.hpp"
#include "support/map_builder.hpp"
#include "support/mmd_builder.hpp"
#include "support/test_layouts.hpp"

namespace kq::map_table {
namespace {

using test::CreatureRow;
using test::error_of;
using test::ExeBuilder;

// The table layout is looked up by the SHA-1 of the whole executable, so registration must come
// after the last write; a byte changed later would give another hash.
test::Bytes registered(const ExeBuilder& exe) {
    test::Bytes bytes = exe.build();
    test::register_test_layout(bytes);
    return bytes;
}

TEST(MapTable, LoadNamed) {
    ExeBuilder exe;
    // Only row 45 is set by hand. The other rows keep a default name made of T and their index,
    // which shows that no row shifts.
    test::put_creature_types(
        exe, {CreatureRow{.index = 45, .name = test::stem("VELKAN"), .skeleton = {{0, 255}, {1, 0}}, .radius = 77}});
    const auto rows = load_named(registered(exe)).value();
    ASSERT_EQ(rows.size(), 180u);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].index, i);
        if (i != 45) {
            EXPECT_EQ(rows[i].name, "T" + std::to_string(i));
        }
    }
    EXPECT_EQ(rows[45].name, "VELKAN");
    EXPECT_EQ(rows[45].skeleton.size(), 2u);
    EXPECT_EQ(rows[45].radius, 77);
}

TEST(MapTable, LoadNamedRefusals) {
    // An executable nobody registered is read when its tables are where the
    // European row puts them; another game's bytes in the map table refuse it.
    ExeBuilder unknown;
    test::put_creature_types(unknown, {});
    // The text changes the contents, and with them the SHA-1, so this image cannot pass as one
    // another test registered.
    unknown.put(ExeBuilder::kDefaultTextAddress, std::string("not registered"));
    EXPECT_EQ(load_named(unknown.build()).value().size(), 180u);
    // A lower-case name is not a valid file stem, so the map table no longer looks like the
    // expected one and the European layout is not assumed.
    test::put_map_table(unknown, {test::MapTableRow{.id = 9, .name = {'a'}}});
    const test::Bytes bytes = unknown.build();
    EXPECT_EQ(error_of(load_named(bytes)),
              "executable SHA-1 " + exe::sha1_hex(bytes).value() + " has no established table layout (Europe only)");

    ExeBuilder bad_row;
    test::put_creature_types(bad_row, {CreatureRow{.index = 17, .name = test::stem("A-B"), .skeleton = {{0, 255}}}});
    EXPECT_EQ(error_of(load_named(registered(bad_row))), "zendrak type 17: file name is not an ISO stem");

    // A text that ends before the record table.
    ExeBuilder short_text(ExeBuilder::kDefaultTextAddress, 0x30000, 0x8012f000);
    // The first name pointer leads to a valid name, so reading gets past it and fails on the 13
    // bytes of a record beyond the end of the text.
    short_text.put_u32(exe::kEuropeanLayout.pointer_table_a, short_text.put_pooled(std::string("A")));
    EXPECT_EQ(error_of(load_named(registered(short_text))), "0x80138b5c+13 lies outside the executable payload");
}

TEST(MapTable, LookupName) {
    std::vector<zendrak::CreatureType> rows(180);
    for (std::uint16_t i = 0; i < 180; ++i) rows[i] = {.index = i, .name = "T" + std::to_string(i)};
    rows[45].name = "VELKAN";
    rows[10].name = "DUP";
    rows[20].name = "dup";
    rows[30].name = "007";
    // A text of digits, with at most one plus sign in front, is taken as a number before names are
    // compared, so 007 finds row 7 and not row 30. Names match in full and in any case, and of two
    // equal names the lower row wins, so Dup gives 10. Spaces are not trimmed, and a number too
    // large for 64 bits is not found rather than wrapped round to a small index.
    const struct {
        const char* text;
        int index;  // -1: not found
    } cases[] = {
        {"45", 45},
        {"+45", 45},
        {"0", 0},
        {"179", 179},
        {"0045", 45},
        {"velkan", 45},
        {"VeLkAn", 45},
        {"VELKAN", 45},
        {"t7", 7},
        {"Dup", 10},
        {"180", -1},
        {"+180", -1},
        {"99999999999999999999", -1},
        {"+", -1},
        {"", -1},
        {"-3", -1},
        {" 45", -1},
        {"45 ", -1},
        {"VELKA", -1},
        {"VELKANS", -1},
        {"++45", -1},
        {"007", 7},
        {"+5", 5},
        {"-5", -1},
    };
    for (const auto& c : cases) {
        const auto row = lookup_name(rows, c.text);
        if (c.index < 0) {
            EXPECT_EQ(error_of(row), fmt::format("no zendrak type {} (0..180 or a file name)", c.text)) << c.text;
        } else {
            ASSERT_TRUE(row) << c.text << ": " << row.error().message;
            EXPECT_EQ(row->index, c.index) << c.text;
        }
    }
}

// ---------------------------------------------------------------------------
// The map table.

TEST(MapTable, LoadKeepsEveryRecordInIdOrder) {
    ExeBuilder exe;
    // The highest ID, with a name of nine characters that together with its NUL fills the ten-byte
    // field.
    test::MapTableRow last = test::map_row(254, "LAST_ONE9", 3, 4);
    last.sound_bank = 0xe5;
    last.door_id = 24;
    last.toilet = 10;
    last.name_text = 77;
    test::put_map_table(exe, {test::map_row(0, "TOWN"), test::map_row(15, "A_1", 1, 2), last});
    const MapTable table = load(registered(exe)).value();
    ASSERT_EQ(table.entries.size(), 255u);
    // Unassigned records stay in the list, so position and ID agree and the entries can be indexed
    // by ID.
    for (std::uint16_t id = 0; id < 255; ++id) EXPECT_EQ(table.entries[id].map_id, id);
    EXPECT_EQ(table.entries[0].name, "TOWN");
    EXPECT_FALSE(table.entries[1].assigned());
    EXPECT_EQ(table.entries[15].name, "A_1");
    EXPECT_EQ(table.entries[15].image_count_a, 1);
    EXPECT_EQ(table.entries[15].image_count_b, 2);
    const MapEntry e = entry(table, 254).value();
    EXPECT_EQ(e.name, "LAST_ONE9");  // nine characters
    EXPECT_EQ(e.image_count_a, 3);
    EXPECT_EQ(e.image_count_b, 4);
    EXPECT_EQ(e.sound_bank, 0xe5);
    EXPECT_EQ(e.sound_bank_number(), 5);
    EXPECT_EQ(e.door_id, 24);
    EXPECT_EQ(e.toilet, 10);
    EXPECT_EQ(e.name_text, 77);
    EXPECT_EQ(error_of(entry(table, 255)), "map ID 255 outside the 255-entry table");
    EXPECT_EQ(error_of(entry(table, 65535)), "map ID 65535 outside the 255-entry table");
}

TEST(MapTable, BadRecordsStopTheLoad) {
    // The name field has ten bytes and needs a NUL among them, with zeros from there on. That
    // holds for an empty name as well: ID 5 starts with a NUL but fails on its last byte.
    // Lower-case letters, a hyphen and a dot are refused too.
    const struct {
        std::uint16_t id;
        test::Bytes name;
        std::string error;
    } cases[] = {
        {3, test::Bytes(10, 'A'), "map ID 3: name is not NUL-terminated"},
        {4, {'A', 0, 'B'}, "map ID 4: nonzero bytes after name terminator"},
        {5, {0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, "map ID 5: nonzero bytes after name terminator"},
        {6, {'a', 'b'}, "map ID 6: name is not an ISO file stem"},
        {7, {'A', '-', 'B'}, "map ID 7: name is not an ISO file stem"},
        {8, {'A', '.', 'M'}, "map ID 8: name is not an ISO file stem"},
    };
    for (const auto& c : cases) {
        ExeBuilder exe;
        // A later bad record is not reached: the first one stops the load.
        test::put_map_table(exe, {test::MapTableRow{.id = c.id, .name = c.name},
                                  test::MapTableRow{.id = 200, .name = test::Bytes(10, 'Z')}});
        EXPECT_EQ(error_of(load(registered(exe))), c.error);
    }

    // The table must lie wholly inside the text.
    ExeBuilder cut(ExeBuilder::kDefaultTextAddress,
                   exe::kEuropeanLayout.map_table_address + 4079 - ExeBuilder::kDefaultTextAddress, 0x80120000);
    EXPECT_EQ(error_of(load(registered(cut))), "map table lies outside the executable payload");
    // 255 records of 16 bytes make 4080, so a text ending one byte earlier fails and this one just
    // holds the table.
    ExeBuilder whole(ExeBuilder::kDefaultTextAddress,
                     exe::kEuropeanLayout.map_table_address + 4080 - ExeBuilder::kDefaultTextAddress, 0x80120000);
    EXPECT_TRUE(load(registered(whole)));
    // This text starts above the table, so the lower bound is checked as well as the end.
    ExeBuilder above(0x80140000, 0x1000, 0x80140800);
    EXPECT_EQ(error_of(load(registered(above))), "map table lies outside the executable payload");

    ExeBuilder unknown;
    unknown.put(ExeBuilder::kDefaultTextAddress, std::string("no layout for this one"));
    const test::Bytes bytes = unknown.build();
    EXPECT_EQ(error_of(load(bytes)),
              "executable SHA-1 " + exe::sha1_hex(bytes).value() + " has no established table layout (Europe only)");
    EXPECT_EQ(error_of(load(test::Bytes(100, 0))), "not a PS-X EXE");
}

// Builds a small map table and the list of disc paths that resolve searches, with two refusals
// prepared: ID 20 has no name, and ID 30 has a .MAP file but no .TFS file.
struct MapResolve : ::testing::Test {
    MapTable table;
    disc::DiscIndex index;

    void SetUp() override {
        ExeBuilder exe;
        test::put_map_table(exe, {test::map_row(14, "EDGE"), test::map_row(15, "NEXT"), test::map_row(254, "LAST"),
                                  test::map_row(30, "HALF")});
        table = load(registered(exe)).value();
        // Files of the unassigned id 20's would-be stem exist too.
        for (const char* path :
             {"/MAP/MAP1/EDGE.MAP", "/MAP/MAP1/EDGE.TFS", "/MAP/MAP2/NEXT.MAP", "/MAP/MAP2/NEXT.TFS",
              "/MAP/MAP17/LAST.MAP", "/MAP/MAP17/LAST.TFS", "/MAP/MAP3/HALF.MAP", "/MAP/MAP2/.MAP", "/MAP/MAP2/.TFS"}) {
            index.entries.push_back(disc::DiscEntry{.path = path, .lba = 30, .size = 1});
        }
        std::sort(index.entries.begin(), index.entries.end(),
                  [](const auto& a, const auto& b) { return a.path < b.path; });
    }
};

TEST_F(MapResolve, IdsGiveTheirFolderAndBothFiles) {
    // A folder covers 15 IDs, and folders count from 1: 14 / 15 + 1 = 1, 15 / 15 + 1 = 2 and 254 /
    // 15 + 1 = 17.
    const struct {
        std::uint16_t id;
        const char* map;
        const char* tfs;
    } cases[] = {
        {14, "/MAP/MAP1/EDGE.MAP", "/MAP/MAP1/EDGE.TFS"},
        {15, "/MAP/MAP2/NEXT.MAP", "/MAP/MAP2/NEXT.TFS"},
        {254, "/MAP/MAP17/LAST.MAP", "/MAP/MAP17/LAST.TFS"},
    };
    for (const auto& c : cases) {
        const auto files = resolve(table, c.id, index);
        ASSERT_TRUE(files) << c.id << ": " << files.error().message;
        EXPECT_EQ(files->entry.map_id, c.id);
        EXPECT_EQ(files->map_path, c.map);
        EXPECT_EQ(files->tfs_path, c.tfs);
    }
}

TEST_F(MapResolve, Refusals) {
    // ID 20 is refused as unassigned although files with an empty stem exist in MAP2, so a match
    // on disc does not make up for a missing name.
    const std::pair<std::uint16_t, std::string> cases[] = {
        {255, "map ID 255 outside the 255-entry table"},
        {20, "map ID 20 is unassigned in the table"},
        {30, "map ID 30 names HALF, but its .MAP/.TFS pair is absent from this disc"},
    };
    for (const auto& [id, error] : cases) EXPECT_EQ(error_of(resolve(table, id, index)), error) << id;
}

TEST(MapTable, MapNameIndexesTheNameTexts) {
    MapTable table;
    for (std::uint16_t id = 0; id < 255; ++id) table.entries.push_back(MapEntry{.map_id = id});
    // name_text is a position in the list of names, not a map ID: map 4 reads names[1], and map 5
    // asks for names[2] in a list of two and gets an empty name. Map 0 keeps the default and reads
    // names[0].
    table.entries[4].name_text = 1;
    table.entries[5].name_text = 2;
    const std::vector<test::Bytes> names = {{'Z'}, {'T', 'O', 'W', 'N'}};
    EXPECT_EQ(map_name(table, names, 4), (test::Bytes{'T', 'O', 'W', 'N'}));
    EXPECT_EQ(map_name(table, names, 0), (test::Bytes{'Z'}));
    EXPECT_TRUE(map_name(table, names, 5).empty());       // beyond the list
    EXPECT_TRUE(map_name(MapTable{}, names, 4).empty());  // no record
}

}  // namespace
}  // namespace kq::map_table
