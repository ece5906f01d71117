/*
 * Builds small PS-X EXE images in memory and checks that the start-table readers find their data
 * at fixed load addresses. One helper fills an image with patterned bytes, so an expected value
 * follows from its index, and the success tests read it back or change one word first. The failure
 * test builds images whose text begins too late, ends too early or holds a bad string pointer, and
 * compares the complete error message. An ExeBuilder is filled first and then turned into file
 * bytes by build(), which is what the readers take.
 */
#include <gtest/gtest.h>

#include "formats/psx/exe.hpp"
#include "support/exe_builder.hpp"

namespace kq::exe {
namespace {

using test::Bytes;
using test::ExeBuilder;

// Returned by value, so a test may overwrite parts of its own copy before calling build().
ExeBuilder full_exe() {
    ExeBuilder b;
    for (std::uint32_t i = 0; i < 180; ++i) b.put_u8(0x801348bc + i, static_cast<std::uint8_t>(i));
    std::vector<std::string> strings;
    for (int i = 0; i < 23; ++i) strings.push_back("S" + std::to_string(i));
    // 23 pointers of 4 bytes take 0x5c bytes, so this table ends at 0x801348bc, exactly where the
    // schedule bytes above begin. One more string would overwrite the first four of them.
    b.put_string_table(0x80134860, strings);
    b.put(0x8013b88c, std::string("\x01\x02\x03\x04\x05"));
    b.put(0x80135914, std::string("PAUSE"));
    // The 66 bytes end at 0x801313ba, two bytes before the next table. Starting at 100 keeps this
    // pattern apart from the i / 2 pattern there: index 65 holds 165, while index 179 of the other
    // holds 89.
    for (std::uint32_t i = 0; i < 66; ++i) b.put_u8(0x80131378 + i, static_cast<std::uint8_t>(100 + i));
    for (std::uint32_t i = 0; i < 180; ++i) b.put_u8(0x801313bc + i, static_cast<std::uint8_t>(i / 2));
    // 0xfd is -3 as a signed byte, which is how the test reads it back.
    b.put_u8(0x8012a194, 0xfd);
    b.put(0x8012f9d8, std::string("label text 19 bytes"));
    return b;
}

TEST(StartTables, ReadsEveryTable) {
    const Bytes file = full_exe().build();
    auto start = read_tables_801348bc(file);
    ASSERT_TRUE(start) << start.error().message;
    // Checking the last index shows that the whole table was read and not just its start.
    EXPECT_EQ(start->cup_schedule[179], 179);
    ASSERT_EQ(start->schedule_strings.size(), 23u);
    EXPECT_EQ(start->schedule_strings[22], (Bytes{'S', '2', '2'}));
    EXPECT_EQ(start->brain_to_command, (std::array<std::uint8_t, 5>{1, 2, 3, 4, 5}));

    EXPECT_EQ(read_table_80135914(file).value(), (Bytes{'P', 'A', 'U', 'S', 'E'}));
    auto sound = read_tables_80131378(file).value();
    EXPECT_EQ(sound.voice_block_table[65], 165);
    EXPECT_EQ(sound.battle_section_table[179], 89);
    EXPECT_EQ(static_cast<std::int8_t>(read_table_8012a194(file).value()[0]), -3);
    const auto label = read_table_8012f9d8(file).value();
    EXPECT_EQ(std::string(label.begin(), label.end()), "label text 19 bytes");
}

TEST(StartTables, PauseCaptionIsCutAtItsFirstZero) {
    // The caption field is 11 bytes long, and a zero ends the text early. The stored text that
    // begins with a zero needs its explicit length of 4, or std::string would stop at that zero
    // and store nothing.
    struct Case {
        std::string stored;
        std::string caption;
    } cases[] = {
        {"ELEVENBYTES", "ELEVENBYTES"},  // no zero: all 11
        {std::string("\0ABC", 4), ""},
        {"PAUSE", "PAUSE"},
    };
    for (const auto& c : cases) {
        auto b = ExeBuilder();
        b.put(0x80135914, c.stored);
        const auto caption = read_table_80135914(b.build()).value();
        EXPECT_EQ(std::string(caption.begin(), caption.end()), c.caption);
    }
}

TEST(StartTables, ZeroPointerGivesAnEmptyString) {
    auto b = full_exe();
    // Overwrites the pointer of entry 5, at 0x80134874. The list must keep its 23 entries, so "S6"
    // stays at index 6 and does not move down.
    b.put_u32(0x80134860 + 4 * 5, 0);
    auto start = read_tables_801348bc(b.build()).value();
    ASSERT_EQ(start.schedule_strings.size(), 23u);
    EXPECT_TRUE(start.schedule_strings[5].empty());
    EXPECT_EQ(start.schedule_strings[6], (Bytes{'S', '6'}));
}

TEST(StartTables, FailuresNameTheirAddress) {
    struct Case {
        const char* what;
        Bytes file;
        // A plain function pointer, so the lambdas below may not capture anything.
        Result<int> (*read)(const Bytes&);
        const char* message;
    };
    // The readers return different types. These wrappers keep just the error and turn success into
    // 0, so that one table can hold cases for several readers.
    auto schedule = [](const Bytes& f) -> Result<int> {
        auto r = read_tables_801348bc(f);
        if (!r) return std::unexpected(r.error());
        return 0;
    };
    auto sound = [](const Bytes& f) -> Result<int> {
        auto r = read_tables_80131378(f);
        if (!r) return std::unexpected(r.error());
        return 0;
    };
    auto kind = [](const Bytes& f) -> Result<int> {
        auto r = read_table_8012a194(f);
        if (!r) return std::unexpected(r.error());
        return 0;
    };
    // A text that ends just before the brain-to-command map: the schedule and
    // its strings read, the map does not.
    auto short_text = [] {
        // The text covers 0x80100000 up to but not including 0x8013b88c, so the map's first byte
        // is already outside. The strings must be valid here, or a string error could be reported
        // instead.
        ExeBuilder b(0x80100000, 0x8013b88c - 0x80100000, 0x80135000);
        for (int i = 0; i < 23; ++i) b.put_u32(0x80134860 + 4 * i, b.put_pooled("X"));
        return b.build();
    }();
    auto past_end = [] {
        // Two of the map's five bytes exist: its start is inside the text but its end is not,
        // which gives a different message from a start that is outside.
        ExeBuilder b(0x80100000, 0x8013b88c + 2 - 0x80100000, 0x80135000);
        for (int i = 0; i < 23; ++i) b.put_u32(0x80134860 + 4 * i, b.put_pooled("X"));
        return b.build();
    }();
    auto bad_pointer = [] {
        auto b = full_exe();
        // Entry 3 is not zero, so it does not count as an empty string and has to point into the
        // text.
        b.put_u32(0x80134860 + 4 * 3, 0x80000010);
        return b.build();
    }();
    auto unterminated = [] {
        ExeBuilder b(0x80100000, 0x8013b88c + 5 - 0x80100000, 0x80135000);
        for (int i = 0; i < 23; ++i) b.put_u32(0x80134860 + 4 * i, b.put_pooled("X"));
        // Entry 0 is redirected after the loop has set it. It now points at the map's bytes 1 to
        // 5, which are the last of the text, so the search for a terminating zero reaches the end
        // without finding one. The map itself is complete.
        b.put_u32(0x80134860, 0x8013b88c);
        b.put(0x8013b88c, std::string("\x01\x02\x03\x04\x05"));
        return b.build();
    }();
    // The sound cases bracket each table: one starts a byte too late, the others stop after 10 of
    // 66 bytes, after 100 of 180, or exactly where the second table would begin. In that last case
    // the 500 trailing bytes do not make the address readable.
    const Case cases[] = {
        {"schedule map outside", short_text, schedule, "0x8013b88c is outside the executable"},
        {"schedule map past the end", past_end, schedule, "0x8013b88c+5 runs past the executable"},
        {"string pointer below the text", bad_pointer, schedule, "string 0x80000010 is outside the executable"},
        {"unterminated string", unterminated, schedule, "unterminated string"},
        {"voice table outside", ExeBuilder(0x80131379, 0x1000).build(), sound, "0x80131378 outside the EXE"},
        {"battle table truncated", ExeBuilder(0x80100000, 0x801313bc + 100 - 0x80100000).build(), sound,
         "table at 0x801313bc truncated"},
        {"voice table truncated", ExeBuilder(0x80100000, 0x80131378 + 10 - 0x80100000).build(), sound,
         "table at 0x80131378 truncated"},
        {"battle table outside", ExeBuilder(0x80100000, 0x801313bc - 0x80100000).trailing(500).build(), sound,
         "0x801313bc outside the EXE"},
        {"kind table outside", ExeBuilder(0x80130000, 0x1000).build(), kind, "0x8012a194 is outside the executable"},
        {"not an executable", Bytes(100, 0), kind, "not a PS-X EXE"},
    };
    for (const auto& c : cases) {
        auto r = c.read(c.file);
        ASSERT_FALSE(r) << c.what;
        EXPECT_EQ(r.error().message, c.message) << c.what;
    }
}

}  // namespace
}  // namespace kq::exe
