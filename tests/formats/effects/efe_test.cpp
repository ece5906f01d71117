/*
 * Drives the EFE reader from the outside: header checks, the scan of the script code, the fields
 * of single instructions, the two data blocks and the table of fixed-size blocks. Many cases start
 * from EfeBlock::with_code, which sets up a block that reads, then bend a header field or some
 * bytes and compare the exact error text. read_record turns one block into header, data and
 * instructions, and read_table does this for each whole block of a file. decode_instruction is
 * also called directly on raw bytes, so its results can be checked apart from the record around
 * it.
 */
#include "formats/effects/efe.hpp"

#include <gtest/gtest.h>

#include "base/bytes.hpp"
#include "support/efe_builder.hpp"

namespace kq::efe {
namespace {

using test::EfeBlock;
using test::EfeCode;

// Returns the error text, or the marker "(read)" when the block reads, so one string comparison
// covers both outcomes.
std::string read_error(const Bytes& block) {
    auto record = read_record(block);
    return record ? std::string("(read)") : record.error().message;
}

// Patches the built bytes, so the rest of the block stays readable: word 9, for example, is
// written little-endian at byte 36. The header has 13 words, so word must be 0 to 12. A nonzero
// size is the length of the whole block, header included.
Bytes header_with(std::size_t word, std::uint32_t value, std::size_t size = 0) {
    EfeCode code;
    code.end();
    EfeBlock block = EfeBlock::with_code(code, 64);
    Bytes bytes = block.build(size);
    bytes::store_le32(bytes.data() + 4 * word, value);
    return bytes;
}

TEST(EfeRecord, HeaderChecksInOrder) {
    EfeCode code;
    code.end();
    // The single end instruction takes 2 bytes, which is why the expected dumps show the later
    // sections at 2. The data is 64 bytes long, so a data_end of 65 lies one past it.
    const EfeBlock good = EfeBlock::with_code(code, 64);
    EfeBlock tim_below_tmd = good;
    tim_below_tmd.header.tmd = {10, 20};
    // tmd ends at 20 and tim starts at 12: overlapping sections count as out of order even though
    // each range runs forward.
    tim_below_tmd.header.tim = {12, 30};
    tim_below_tmd.header.data_end = 40;
    EfeBlock past_data = good;
    past_data.header.data_end = 65;

    struct Case {
        const char* name;
        Bytes block;
        std::string message;
    };
    // Word 9 is data_end. A value of -5 would break the section order as well, yet the sign
    // message is expected, so the sign check has to come before the order check.
    const Case cases[] = {
        {"51 bytes", Bytes(51, 0), "EFE record shorter than its header"},
        // Empty data has no code, so the init script (0) cannot be an instruction.
        {"52 zero bytes", Bytes(52, 0), "EFE init script 0x0 is not an instruction"},
        {"word 11 is -1", header_with(11, 0xFFFFFFFF), "EFE header word 11 is -1"},
        {"word 0 negative first", header_with(0, 0x80000000), "EFE header word 0 is -2147483648"},
        {"word 9 is -5", header_with(9, 0xFFFFFFFB), "EFE header word 9 is -5"},
        {"tim below tmd", tim_below_tmd.build(),
         "EFE sections out of order: Header { start_script: 0, init_script: 0, uv_anims: 2, uv_anims_end: 2, "
         "sub_effects: 2, tmd: (10, 20), tim: (12, 30), data_end: 40, unk28: 0, sub_effect_count: 0, effect_id: 0 }"},
        {"data_end past the data", past_data.build(),
         "EFE sections out of order: Header { start_script: 0, init_script: 0, uv_anims: 2, uv_anims_end: 2, "
         "sub_effects: 2, tmd: (2, 2), tim: (2, 2), data_end: 65, unk28: 0, sub_effect_count: 0, effect_id: 0 }"},
    };
    for (const Case& c : cases) EXPECT_EQ(read_error(c.block), c.message) << c.name;

    // Words 10 and 12 are not checked; the data is all that follows the header.
    auto negative = read_record(header_with(10, 0xFFFFFFFF, 200));
    ASSERT_TRUE(negative.has_value());
    EXPECT_EQ(negative->header.unk28, -1);
    // 200 is the whole block, so 200 - 52 = 148 bytes of data remain.
    EXPECT_EQ(negative->data.size(), 200u - kHeaderSize);
    auto id = read_record(header_with(12, 0x80000000));
    ASSERT_TRUE(id.has_value());
    EXPECT_EQ(id->header.effect_id, INT32_MIN);
}

// The low byte of an instruction's first word is its opcode, and offsets count bytes: fourteen
// 2-byte ends put opcode 0x12 at 28 = 0x1c. init_script and each jump, call or branch target must
// hit the first byte of a decoded instruction. In the call and branch case, 6 bytes of call and 10
// of branch put the end at 16, the target of both.
TEST(EfeRecord, CodeSectionDecoding) {
    struct Case {
        const char* name;
        std::vector<std::uint16_t> words;
        std::uint32_t init_script;
        std::string message;  // empty: read, with `count` instructions
        std::size_t count;
    };
    // opcode 0 (6 bytes), opcode 9 jump, opcode 5 end (2 bytes)
    const Case cases[] = {
        {"padding tail", {0x0000, 7, 0, 0x0005, 0xCDCD, 0xCDCD, 0xCDCD}, 0, "", 2},
        {"no padding", {0x0000, 7, 0, 0x0005}, 0, "", 2},
        {"init on the second instruction", {0x0000, 7, 0, 0x0005}, 6, "", 2},
        {"one 0xCDCD word before an instruction", {0x0005, 0xCDCD, 0x0005}, 0, "EFE opcode 0xcd at 0x2", 0},
        {"opcode 0x12",
         {0x0005, 0x0005, 0x0005, 0x0005, 0x0005, 0x0005, 0x0005, 0x0005, 0x0005, 0x0005, 0x0005, 0x0005, 0x0005,
          0x0005, 0x0012},
         0,
         "EFE opcode 0x12 at 0x1c",
         0},
        {"cut instruction", {0x0005, 0x0000, 7}, 0, "EFE instruction runs past the code at 0x2", 0},
        {"init inside an instruction", {0x0000, 7, 0, 0x0005}, 2, "EFE init script 0x2 is not an instruction", 0},
        {"jump into an instruction",
         {0x0009, 9, 0, 0x0000, 1, 0, 0x0005},
         0,
         "EFE target 0x9 is not an instruction",
         0},
        {"jump into the padding", {0x0009, 8, 0, 0x0005, 0xCDCD}, 0, "EFE target 0x8 is not an instruction", 0},
        {"call and branch targets", {0x000D, 16, 0, 0x4207, 0, 1, 16, 0, 0x0005}, 0, "", 3},
        {"branch target outside", {0x4207, 0, 1, 40, 0, 0x0005}, 0, "EFE target 0x28 is not an instruction", 0},
    };
    for (const Case& c : cases) {
        EfeCode code;
        for (std::uint16_t w : c.words) code.word(w);
        // A trailing run of 0xCDCD words is cut off before decoding. In the case that jumps into
        // the padding, the instructions end at 8, so target 8 is refused although it lies inside
        // the code section.
        EfeBlock block = EfeBlock::with_code(code, 64);
        block.header.init_script = c.init_script;
        auto record = read_record(block.build());
        if (c.message.empty()) {
            ASSERT_TRUE(record.has_value()) << c.name << ": " << record.error().message;
            EXPECT_EQ(record->instructions.size(), c.count) << c.name;
        } else {
            ASSERT_FALSE(record.has_value()) << c.name;
            EXPECT_EQ(record.error().message, c.message) << c.name;
        }
    }
}

TEST(EfeRecord, AnOddByteAfterPaddingIsNotPadding) {
    EfeCode code;
    code.end().word(0xCDCD);
    EfeBlock block = EfeBlock::with_code(code, 64);
    block.header.uv_anims = 5;  // 0x05 0x00 0xCD 0xCD 0x00
    // The later sections move along with uv_anims. Left at 4 they would begin before the code
    // ends, and the order check would answer instead of the decoder.
    block.header.uv_anims_end = block.header.sub_effects = 5;
    block.header.tmd = block.header.tim = {5, 5};
    EXPECT_EQ(read_error(block.build()), "EFE opcode 0xcd at 0x2");
    // With 4 bytes the section ends on the 0xCDCD word, which is now a tail and is cut off,
    // leaving the end instruction alone.
    block.header.uv_anims = 4;
    auto record = read_record(block.build());
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->instructions.size(), 1u);
}

TEST(EfeRecord, CodeMayStartAfterOtherData) {
    EfeCode code;
    // The first two words fill bytes 0 to 3, set covers 4 to 9 and end covers 10 to 11. Offsets
    // count from the start of the data, not from start_script, so they can be compared directly
    // with init_script and jump targets.
    code.word(0xAAAA).word(0xBBBB).set(3).end();
    EfeBlock block = EfeBlock::with_code(code, 64);
    block.header.start_script = 4;
    block.header.init_script = 4;
    auto record = read_record(block.build());
    ASSERT_TRUE(record.has_value()) << record.error().message;
    ASSERT_EQ(record->instructions.size(), 2u);
    EXPECT_EQ(record->instructions[0].offset, 4u);
    EXPECT_EQ(record->instructions[1].offset, 10u);
    EXPECT_TRUE(record->is_instruction_start(10));
    EXPECT_FALSE(record->is_instruction_start(0));
    // 12 is the first byte after the last instruction; the end of the code is not a start.
    EXPECT_FALSE(record->is_instruction_start(12));
}

// kind is not the opcode: opcodes 5, 6 and 8 share kind 5 and differ in mode, and opcode 9 becomes
// kind 7. The high byte of the first word holds selectors, split into nibbles for some opcodes:
// 0x2403 gives mode 4 and puts 2 in c.
TEST(EfeInstructionDecoder, FieldsOfEveryOpcode) {
    struct Case {
        std::vector<std::uint16_t> words;
        EfeInstruction decoded;
    };
    // A nonzero flag word appears as 0x100: 0x0401 with third word 1 gives b = 0x104. Selectors
    // are not always copied: 0x9303 gives 1 in both mode and c. Words without a field, such as the
    // 99 of opcode 3, are dropped.
    const Case cases[] = {
        {{0x0000, 0xFFFE, 9}, {.kind = 0, .a = 0xFFFE, .length = 6}},
        {{0x0401, 12, 1}, {.kind = 1, .mode = 4, .a = 12, .b = 0x104, .length = 6}},
        {{0x0701, 12, 0}, {.kind = 1, .mode = 7, .a = 12, .b = 1, .length = 6}},
        {{0x0002}, {.kind = 2, .length = 2}},
        {{0x2403, 10, 99, 20, 5}, {.kind = 3, .mode = 4, .a = 10, .b = 20, .c = 0x102, .length = 10}},
        {{0x9303, 10, 99, 20, 0}, {.kind = 3, .mode = 1, .a = 10, .b = 20, .c = 1, .length = 10}},
        {{0x5204, 8, 0}, {.kind = 4, .mode = 5, .a = 8, .b = 2, .length = 6}},
        {{0x0005}, {.kind = 5, .mode = 5, .length = 2}},
        {{0x0006}, {.kind = 5, .mode = 6, .length = 2}},
        {{0x0008}, {.kind = 5, .mode = 8, .length = 2}},
        {{0x3207, 30, 1, 40, 0}, {.kind = 6, .mode = 3, .a = 40, .b = 30, .c = 0x102, .length = 10}},
        {{0x0009, 16}, {.kind = 7, .a = 16, .length = 6}},
        {{0x000A, 0x8000}, {.kind = 8, .a = 0x8000, .length = 6}},
        {{0x040B, 4, 0}, {.kind = 9, .mode = 4, .a = 4, .b = 4, .length = 6}},
        {{0x000C, 4, 3}, {.kind = 10, .mode = 1, .a = 4, .c = 3, .length = 6}},
        {{0x000D, 24}, {.kind = 11, .a = 24, .length = 6}},
        {{0xA70E}, {.kind = 12, .mode = 0xA7, .length = 2}},
        {{0x000F}, {.kind = 13, .length = 2}},
        {{0x0010, 8, 0}, {.kind = 14, .a = 8, .length = 6}},
        {{0x0011, 3, 40, 7, 12, 9}, {.kind = 15, .a = 3, .b = 40, .c = 12, .length = 12}},
    };
    for (const Case& c : cases) {
        Bytes code;
        for (std::uint16_t w : c.words) bytes::put_le16(code, w);
        // Fills in the words a case leaves out; opcode 9 lists 4 bytes but is 6 long. The buffer
        // then holds exactly one instruction, so taking one byte away must fail.
        code.resize(c.decoded.length, 0);
        auto ins = decode_instruction(code);
        ASSERT_TRUE(ins.has_value()) << c.words[0];
        EXPECT_EQ(*ins, c.decoded) << "word 0 " << c.words[0];
        // One byte short of the instruction runs past the code.
        auto cut = decode_instruction(View(code).first(code.size() - 1));
        ASSERT_FALSE(cut.has_value());
        EXPECT_EQ(cut.error().message, "EFE instruction runs past the code");
    }
    // An opcode needs its whole first word, so a lone 0x05 is a cut instruction and not an end.
    // Called directly, the decoder gives no offset; the messages from read_record add one.
    EXPECT_EQ(decode_instruction(Bytes{0x05}).error().message, "EFE instruction runs past the code");
    EXPECT_EQ(decode_instruction(Bytes{0xFF, 0x00}).error().message, "EFE opcode 0xff");
}

TEST(EfeRecord, ModelAndImageBlocks) {
    EfeCode code;
    code.end();
    EfeBlock block = EfeBlock::with_code(code, 64);
    // Ranges are offsets into the data with the end left out: 4 to 10 is 6 bytes.
    block.header.tmd = {4, 10};
    block.header.tim = {10, 12};
    block.header.data_end = 20;
    block.data[4] = 0x41;
    // The last byte before data_end, so index 19 - 10 = 9 of the second block. Measured to the tim
    // end at 12, that block would have 2 bytes.
    block.data[19] = 0x42;
    const EfeRecord record = block.record();
    ASSERT_EQ(record.first_block().size(), 6u);
    EXPECT_EQ(record.first_block()[0], 0x41);
    // The image block runs to data_end, not to the tim end.
    ASSERT_EQ(record.second_block().size(), 10u);
    EXPECT_EQ(record.second_block()[9], 0x42);

    block.header.tmd = {10, 10};
    // tim starts at data_end, 20, so nothing is left for the second block.
    block.header.tim = {20, 20};
    const EfeRecord empty = block.record();
    EXPECT_TRUE(empty.first_block().empty());
    EXPECT_TRUE(empty.second_block().empty());
}

TEST(EfeTable, WholeBlocksWithAbsentEntries) {
    EfeCode code;
    code.set(1).end();
    const Bytes good = EfeBlock::with_code(code, 64).build(kBlockSize);
    Bytes bad = good;
    bad[0] = 0xFF;  // word 0 negative
    bad[3] = 0xFF;

    Bytes file;
    for (const Bytes* b : std::initializer_list<const Bytes*>{&good, &bad, &good})
        file.insert(file.end(), b->begin(), b->end());
    // A tail shorter than a block adds no entry. The block that fails keeps its place as an error,
    // so the good one after it stays at index 2.
    file.resize(file.size() + 100, 0);
    const auto table = read_table(file);
    ASSERT_EQ(table.size(), 3u);
    EXPECT_TRUE(table[0].has_value());
    EXPECT_FALSE(table[1].has_value());
    EXPECT_TRUE(table[2].has_value());
    EXPECT_EQ(table[2]->data.size(), kBlockSize - kHeaderSize);
    EXPECT_TRUE(read_table(Bytes(kBlockSize - 1, 0)).empty());
}

TEST(EfeTable, TheBlockIndexIsEightBits) {
    EfeCode code;
    code.end();
    const Bytes good = EfeBlock::with_code(code, 64).build(kBlockSize);
    // Block 256 is zero in the file just like block 255, so table[256] can hold a record only if
    // it was read from block 0. The index wraps, but the table still has 257 entries.
    Bytes file(257 * kBlockSize, 0);  // zero blocks do not read
    std::copy(good.begin(), good.end(), file.begin());
    const auto table = read_table(file);
    ASSERT_EQ(table.size(), 257u);
    EXPECT_TRUE(table[0].has_value());
    EXPECT_FALSE(table[255].has_value());
    EXPECT_TRUE(table[256].has_value());  // block 256 mod 256 = block 0
}

}  // namespace
}  // namespace kq::efe
