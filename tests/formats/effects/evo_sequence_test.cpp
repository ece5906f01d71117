/*
 * Builds a synthetic executable with known bytes and checks how the evolution scene's tables are
 * decoded from it. The executable alone fills the parameters, shorts and record, while two further
 * blocks stay empty until an overlay is passed to load as well. Overlays of chosen sizes then pin
 * down the exact length at which each block becomes readable, and which address the error names.
 */
#include "formats/effects/evo_sequence.hpp"

#include <gtest/gtest.h>

#include "support/exe_builder.hpp"

namespace kq::evo_sequence {
namespace {

using test::Bytes;
using test::ExeBuilder;

Bytes evo_exe() {
    ExeBuilder b;
    b.put(kParamsAddress, std::string("\x07\x08\x09", 3));
    b.put_i16(kShortsAAddress, -1).put_i16(kShortsAAddress + 4, 300);
    // Sixteen consecutive values make any wrong field offset or width in the record show up as a
    // wrong byte.
    for (std::uint32_t i = 0; i < 16; ++i) b.put_u8(kRecordAddress + i, static_cast<std::uint8_t>(0xa0 + i));
    b.put_i16(kShortsBAddress + 2, 55).put_i16(kShortsCAddress + 4, -66);
    return b.build();
}

TEST(EvolutionSceneTables, ReadsTheExecutableTables) {
    const auto s = load_tables(evo_exe());
    ASSERT_TRUE(s) << s.error().message;
    EXPECT_EQ(s->params, (std::array<std::uint8_t, 3>{7, 8, 9}));
    EXPECT_EQ(s->shorts_a, (std::array<std::int16_t, 3>{-1, 0, 300}));
    EXPECT_EQ(s->record.head, (std::array<std::uint8_t, 9>{0xa0, 0xa1, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8}));
    // Bytes 9 to 12, a9 aa ab ac, read little-endian with no padding after the nine-byte head.
    EXPECT_EQ(s->record.word, 0xacabaaa9u);
    EXPECT_EQ(s->record.value, static_cast<std::int16_t>(0xaead));
    EXPECT_EQ(s->record.tail, 0xaf);
    EXPECT_EQ(s->shorts_b[1], 55);
    EXPECT_EQ(s->shorts_c[2], -66);
    EXPECT_FALSE(s->block_a);
    EXPECT_FALSE(s->block_b);
}

TEST(EvolutionScene, OverlayBlocksAndShortOverlays) {
    struct Case {
        std::size_t size;
        const char* message;  // nullptr: loads
    } cases[] = {
        {21647, "0x80065464 outside EVL_REL.BIN"},
        {21648, "0x80065490 outside EVL_REL.BIN"},
        {21665, "0x80065490 outside EVL_REL.BIN"},
        {21666, nullptr},
        {42352, nullptr},
    };
    const Bytes exe = evo_exe();
    for (const Case& c : cases) {
        Bytes overlay(c.size, 0);
        for (std::size_t i = 0; i < 62 && 0x5464 + i < c.size; ++i)
            overlay[0x5464 + i] = static_cast<std::uint8_t>(i + 1);
        const auto s = load(exe, overlay);
        if (c.message) {
            ASSERT_FALSE(s) << c.size;
            EXPECT_EQ(s.error().message, c.message) << c.size;
            continue;
        }
        ASSERT_TRUE(s) << s.error().message;
        ASSERT_TRUE(s->block_a && s->block_b);
        EXPECT_EQ((*s->block_a)[0], 1);
        EXPECT_EQ((*s->block_a)[43], 44);
        EXPECT_EQ((*s->block_b)[0], 45);
        EXPECT_EQ((*s->block_b)[17], 62);
        EXPECT_EQ(s->params[0], 7);
    }
}

TEST(EvolutionScene, ExecutableFailuresComeFirst) {
    // The text ends at 0x80100000 + 0x3ba20 = 0x8013ba20, the address the error names.
    const auto s = load(ExeBuilder(0x80100000, 0x3ba20).build(), Bytes(42352, 0));
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error().message, "0x8013ba20 is outside the executable");
}

}  // namespace
}  // namespace kq::evo_sequence
