// The creature type table as the start-up reads it, and the lookup of a
// type by number or by name.
#include "formats/script/map_table.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/exe_builder.hpp"
#include "support/mmd_builder.hpp"
#include "support/test_layouts.hpp"

namespace kq::map_table {
namespace {

using test::CreatureRow;
using test::ExeBuilder;

std::string error_of(const auto& result) { return result ? std::string("ok") : result.error().message; }

test::Bytes registered(const ExeBuilder& exe) {
    test::Bytes bytes = exe.build();
    test::register_test_layout(bytes);
    return bytes;
}

TEST(MapTable, LoadNamed) {
    ExeBuilder exe;
    test::put_creature_types(exe, {CreatureRow{.index = 45, .name = test::stem("VELKAN"),
                                               .skeleton = {{0, 255}, {1, 0}}, .radius = 77}});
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
    ExeBuilder unknown;
    test::put_creature_types(unknown, {});
    unknown.put(ExeBuilder::kDefaultTextAddress, std::string("not registered"));
    const test::Bytes bytes = unknown.build();
    EXPECT_EQ(error_of(load_named(bytes)),
              "executable SHA-1 " + exe::sha1_hex(bytes) + " has no established table layout (Europe only)");

    ExeBuilder bad_row;
    test::put_creature_types(bad_row, {CreatureRow{.index = 17, .name = test::stem("A-B"), .skeleton = {{0, 255}}}});
    EXPECT_EQ(error_of(load_named(registered(bad_row))), "zendrak type 17: file name is not an ISO stem");

    // A text that ends before the record table.
    ExeBuilder short_text(ExeBuilder::kDefaultTextAddress, 0x30000, 0x8012f000);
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
    const struct {
        const char* text;
        int index;  // -1: not found
    } cases[] = {
        {"45", 45},      {"+45", 45},  {"0", 0},    {"179", 179},   {"0045", 45},     {"velkan", 45},
        {"VeLkAn", 45},  {"VELKAN", 45}, {"t7", 7}, {"Dup", 10},    {"180", -1},      {"+180", -1},
        {"99999999999999999999", -1}, {"+", -1},    {"", -1},       {"-3", -1},       {" 45", -1},
        {"45 ", -1},     {"VELKA", -1}, {"VELKANS", -1}, {"++45", -1}, {"007", 7},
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

}  // namespace
}  // namespace kq::map_table
