#include "formats/battle/command_shout.hpp"

#include <gtest/gtest.h>

#include "support/exe_builder.hpp"

namespace kq::command_shout {
namespace {

using test::AddressImage;
using test::Bytes;
using test::ExeBuilder;

constexpr std::uint32_t kBase = 0x80052ae0;
constexpr std::uint32_t kOverlaySize = 179124;

std::string str(const Bytes& b) { return std::string(b.begin(), b.end()); }

AddressImage shout_overlay() {
    AddressImage o(kBase, kOverlaySize, 0x80070000);
    o.put_string_table(kNamesTable, std::vector<std::string>{"Fight", "Guard", "Rest", "Run", "Item", "Cheer", "Yell"});
    for (std::uint32_t i = 0; i < 40; ++i) o.put_u8(kBase + 166292 + i, static_cast<std::uint8_t>(i + 1));
    return o;
}

TEST(CommandShout, ReadsNamesTableAndRecords) {
    ExeBuilder exe;
    for (std::uint32_t i = 0; i < 20; ++i) exe.put_u8(kShoutTable + i, static_cast<std::uint8_t>(0x80 + i));
    exe.put(kShoutTable + 20, std::string("not read"));
    const auto t = load(shout_overlay().image(), exe.build());
    ASSERT_TRUE(t) << t.error().message;
    ASSERT_EQ(t->names.size(), 7u);
    EXPECT_EQ(str(t->names[0]), "Fight");
    EXPECT_EQ(str(t->names[6]), "Yell");
    EXPECT_EQ(t->table[0], 0x80);
    EXPECT_EQ(t->table[19], 0x93);
    EXPECT_EQ(t->records[0][0], 1);
    EXPECT_EQ(t->records[0][19], 20);
    EXPECT_EQ(t->records[1][0], 21);
    EXPECT_EQ(t->records[1][19], 40);
}

TEST(CommandShout, Failures) {
    const Bytes exe = ExeBuilder().build();
    const Bytes full = shout_overlay().image();
    struct Case {
        const char* what;
        Bytes overlay;
        Bytes exe;
        const char* message;
    } cases[] = {
        {"bad executable", full, Bytes(16, 0), "not a PS-X EXE"},
        {"one byte short of the records", Bytes(full.begin(), full.begin() + 166331), exe,
         "the shout offsets are past BTL_REL.BIN"},
        {"overlay ends before the names", Bytes(100, 0), exe, "0x8007b438 is outside the overlay"},
        {"shout table outside the executable", full, ExeBuilder(0x80100000, 0x3b730).build(),
         "0x8013b730 is outside the executable"},
    };
    for (const Case& c : cases) {
        const auto t = load(c.overlay, c.exe);
        ASSERT_FALSE(t) << c.what;
        EXPECT_EQ(t.error().message, c.message) << c.what;
    }
    const Bytes exact(full.begin(), full.begin() + 166332);
    EXPECT_TRUE(load(exact, exe));
}

}  // namespace
}  // namespace kq::command_shout
