/*
 * Follows sound data from packed bytes to stored banks. split_vhb cuts a block into VH, VB and an
 * optional sequence area, parse_vab reads programs, tone sets and ADPCM bodies from the first two,
 * decode_bank adds the PCM samples, and store_bank puts the result under a slot of a BankList.
 * load_bank runs such a load for a type's voice and battle banks, while map_sound_bank only cuts a
 * range out of an archive. Inputs come from builders, so a failure test can spoil one field and
 * compare the exact error text.
 */
#include "formats/audio/vab.hpp"

#include <gtest/gtest.h>

#include "base/bytes.hpp"
#include "support/vab_builder.hpp"

namespace kq::vab {
namespace {

using test::AdpcmBlock;
using test::Bytes;
using test::VabBuilder;

// The note bounds are inclusive, and sample is signed so that -1 can be stored. The other values
// are fixed fillers that tests overwrite where they matter.
VabTone make_tone(std::uint8_t min_note, std::uint8_t max_note, std::int16_t sample) {
    return VabTone{.priority = 1,
                   .volume = 100,
                   .pan = 64,
                   .centre_note = 60,
                   .min_note = min_note,
                   .max_note = max_note,
                   .adsr1 = 0x00FF,
                   .adsr2 = 0x1FC0,
                   .sample_number = sample};
}

using test::marked_bank;

// Takes any result type with a bool test and error().message. A success gets its own text, so an
// unexpected success shows up as a mismatch and error() isn't called on it.
std::string message_of(const auto& result) { return result ? std::string("(success)") : result.error().message; }

// ---------------------------------------------------------------------------
// VHB blocks

TEST(SplitVhb, CutsTheHeaderBodyAndSequenceArea) {
    const Bytes seq = {1, 2, 3, 4, 5};
    const VabBuilder bank = marked_bank(1);
    const Bytes vh = bank.vh();
    const Bytes vb = bank.vb();
    const Bytes block = bank.vhb(seq, 16, 20000);
    auto parts = split_vhb(block);
    ASSERT_TRUE(parts) << parts.error().message;
    // The VH part is a view into block, not a copy, so block has to outlive parts. The VB part
    // must match the builder's bytes exactly, with nothing that follows it in the block.
    EXPECT_EQ(parts->vh.data(), block.data() + 16);
    EXPECT_EQ(Bytes(parts->vh.begin(), parts->vh.end()), vh);
    EXPECT_EQ(Bytes(parts->vb.begin(), parts->vb.end()), vb);
    ASSERT_TRUE(parts->seq_table);
    EXPECT_EQ(Bytes(parts->seq_table->begin(), parts->seq_table->end()), seq);
}

// Word 0 is the VH offset. The sequence area's start and end are words 2 and 3, at bytes 8 and 12,
// so a VH that begins at byte 12 leaves no room for the end word and no area can be described.
TEST(SplitVhb, WordZeroBelowSixteenHasNoSequenceArea) {
    const VabBuilder bank = marked_bank(1);
    for (std::uint32_t word0 : {12u, 14u, 15u}) {
        SCOPED_TRACE(word0);
        Bytes block = bank.vhb(std::nullopt, 12);
        bytes::store_le32(block.data(), word0);  // 14 and 15 are used as 12
        auto parts = split_vhb(block);
        ASSERT_TRUE(parts) << parts.error().message;
        EXPECT_EQ(parts->vh.data(), block.data() + 12);
        EXPECT_EQ(parts->vh.size(), bank.vh().size());
        EXPECT_EQ(parts->vb.size(), bank.vb().size());
        EXPECT_FALSE(parts->seq_table);
    }
}

TEST(SplitVhb, RefusesBadOffsets) {
    const Bytes good = marked_bank(1).vhb(Bytes{9, 9, 9, 9}, 16);
    // Word 1 is the VB offset and word 2 the start of the sequence table. Both are read from the
    // good block so that the cases below can sit exactly one byte past a limit.
    const std::uint32_t b = bytes::le32(good.data() + 4);
    const std::uint32_t t0 = bytes::le32(good.data() + 8);
    // Returns a copy of the good block with one little-endian word replaced, so each case breaks a
    // single rule.
    auto with = [&](std::size_t at, std::uint32_t v) {
        Bytes block = good;
        bytes::store_le32(block.data() + at, v);
        return block;
    };
    // Offset 16 + 12 is the VAB size word: the VH starts at 16 and the size lies 12 bytes into it.
    // The VAB is measured from the VH, so the VB begins b - 16 bytes in and a size of b - 17 ends
    // one byte before it. A size equal to the whole block overshoots by the 16 header bytes.
    struct Case {
        const char* what;
        Bytes block;
        std::string message;
    } cases[] = {
        {"empty", {}, "truncated at 0x0"},
        {"no word 1", {16, 0, 0, 0, 1, 2}, "truncated at 0x4"},
        {"word 0 below 12", with(0, 8), fmt::format("bad VHB offsets 0x8 / {:#x}", b)},
        {"VH start at the VB", with(0, b), fmt::format("bad VHB offsets {:#x} / {:#x}", b, b)},
        {"VB past the block", with(4, static_cast<std::uint32_t>(good.size() + 1)),
         fmt::format("bad VHB offsets 0x10 / {:#x}", good.size() + 1)},
        {"VAB size past the block", with(16 + 12, static_cast<std::uint32_t>(good.size())),
         fmt::format("VAB size {:#x} past the file", good.size())},
        {"VAB size short of the VB", with(16 + 12, b - 17), fmt::format("VAB size {:#x} past the file", b - 17)},
        {"table ends before it starts", with(12, t0 - 1), fmt::format("bad SEQ table {:#x}..{:#x}", t0, t0 - 1)},
        {"table past the block", with(12, static_cast<std::uint32_t>(good.size() + 1)),
         fmt::format("bad SEQ table {:#x}..{:#x}", t0, good.size() + 1)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(message_of(split_vhb(c.block)), c.message) << c.what;
    }
    // The VAB size word itself lies past a short block.
    Bytes tiny(40, 0);
    // VH at 28 and VB at 40 pass the offset check, since a VB may start right at the end of the
    // block. The size word would then be at 28 + 12 = 40, which is the 0x28 in the message.
    bytes::store_le32(tiny.data(), 28);
    bytes::store_le32(tiny.data() + 4, 40);
    EXPECT_EQ(message_of(split_vhb(tiny)), "truncated at 0x28");
}

// ---------------------------------------------------------------------------
// VAB header

TEST(ParseVab, ReadsProgramsTonesAndBodies) {
    VabBuilder b;
    b.master(90, 30);
    b.program(2, {.tones = 2, .volume = 100, .priority = 5, .mode = 1, .pan = 40, .attributes = 0x1234});
    b.program(7, {.tones = 1, .volume = 70});
    b.program(9, {.tones = 0, .volume = 11});  // declared but absent
    VabTone t = make_tone(10, 20, 2);
    t.fine_tune = 0x55;
    t.pitch_bend_down = 3;
    t.pitch_bend_up = 4;
    t.adsr1 = 0xABCD;
    t.adsr2 = 0x1357;
    t.program = 2;
    b.tone(2, 1, t);
    // Program 7 declares one tone, yet this is record 15. It must still be read, because a tone
    // set holds all 16 records whatever the program's count says.
    b.tone(7, 15, make_tone(0, 127, -1));
    // The third body is empty. It has to keep its place in the list, or the numbers of later
    // bodies would shift.
    b.body(test::constant_adpcm(1, 1, 0)).body(test::constant_adpcm(3, 2, 0)).body({});

    // Both arguments are temporaries that are gone after this statement, so the parsed bank must
    // own its body bytes, unlike the views split_vhb returns.
    auto vab = parse_vab(b.vh(), b.vb());
    ASSERT_TRUE(vab) << vab.error().message;
    EXPECT_EQ(vab->master_volume, 90);
    EXPECT_EQ(vab->master_pan, 30);
    EXPECT_EQ(vab->programs[2].tones, 2);
    EXPECT_EQ(vab->programs[2].priority, 5);
    EXPECT_EQ(vab->programs[2].mode, 1);
    EXPECT_EQ(vab->programs[2].pan, 40);
    EXPECT_EQ(vab->programs[2].attributes, 0x1234);
    EXPECT_EQ(vab->programs[9].volume, 11);
    // A program counts as present only if it has tones, so 9 is left out although its volume was
    // read.
    EXPECT_EQ(programs_with_tones(vab->programs), (std::vector<std::uint8_t>{2, 7}));

    // Tone sets are packed in program order and not indexed by program number: programs 2 and 7
    // land at 0 and 1. Use the set's program field to find the owner.
    ASSERT_EQ(vab->tone_sets.size(), 2u);
    EXPECT_EQ(vab->tone_sets[0].program, 2);
    EXPECT_EQ(vab->tone_sets[1].program, 7);
    const VabTone& read = vab->tone_sets[0].tones[1];
    EXPECT_EQ(read.min_note, 10);
    EXPECT_EQ(read.max_note, 20);
    EXPECT_EQ(read.fine_tune, 0x55);
    EXPECT_EQ(read.pitch_bend_down, 3);
    EXPECT_EQ(read.pitch_bend_up, 4);
    EXPECT_EQ(read.adsr1, 0xABCD);
    EXPECT_EQ(read.adsr2, 0x1357);
    EXPECT_EQ(read.program, 2);
    EXPECT_EQ(read.sample_number, 2);
    EXPECT_EQ(vab->tone_sets[1].tones[15].sample_number, -1);

    ASSERT_EQ(vab->bodies.size(), 3u);
    EXPECT_EQ(vab->bodies[0], test::constant_adpcm(1, 1, 0));
    EXPECT_EQ(vab->bodies[1], test::constant_adpcm(3, 2, 0));
    EXPECT_TRUE(vab->bodies[2].empty());
}

TEST(ParseVab, Failures) {
    VabBuilder four;
    for (std::uint8_t p = 0; p < 4; ++p) four.program(p, {.tones = 1});
    const VabBuilder good = marked_bank(1);
    const Bytes vh = good.vh();
    const Bytes vb = good.vb();
    const Bytes body = test::constant_adpcm(2, 1, 0);
    VabBuilder long_body = marked_bank(1);
    // Size entries count units of 8 bytes, so 5 claims 40 bytes where the body has 32. Entry 2
    // belongs to the second body, which starts after the first one's 32 bytes, hence the 0x20 in
    // the message.
    long_body.body(body).size_entry(2, 5);

    // Checks run in file order: magic, version, programs, tones, size table, bodies. Cases that
    // fail before the bodies can therefore pass an empty VB. Truncation names the first field that
    // doesn't fit: with 100 bytes, the fifth program record starts at 32 + 4 * 16 = 96 and breaks
    // off four bytes in, at 0x64.
    struct Case {
        const char* what;
        Bytes vh;
        Bytes vb;
        std::string message;
    } cases[] = {
        {"short", {'p', 'B', 'A'}, {}, "not a VAB (pBAV)"},
        {"magic", Bytes{'V', 'A', 'B', 'p', 7, 0, 0, 0}, {}, "not a VAB (pBAV)"},
        {"version", VabBuilder(good).version(6).vh(), vb, "VAB version 6 (expected 7)"},
        {"tone count", VabBuilder(four).header_programs(3).vh(), {}, "4 programs have tones, the header says 3"},
        {"no version", Bytes(vh.begin(), vh.begin() + 6), {}, "truncated at 0x4"},
        {"programs cut", Bytes(vh.begin(), vh.begin() + 100), {}, "truncated at 0x64"},
        {"tones cut",
         Bytes(vh.begin(), vh.begin() + 2080 + 32 + 22),
         {},
         fmt::format("truncated at {:#x}", 2080 + 32 + 22)},
        {"size table cut", Bytes(vh.begin(), vh.end() - 1), vb, fmt::format("truncated at {:#x}", vh.size() - 2)},
        {"body past the VB", long_body.vh(), long_body.vb(), "sample 2 (40 bytes at 0x20) past the VB"},
        {"VB short", vh, Bytes(vb.begin(), vb.end() - 8), "sample 1 (32 bytes at 0x0) past the VB"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(message_of(parse_vab(c.vh, c.vb)), c.message) << c.what;
    }
}

TEST(ParseVab, TonesForNoteTakesTheCoveringTonesOfTheFirstN) {
    VabToneSet set;
    set.tones[0] = make_tone(0, 59, 1);
    set.tones[1] = make_tone(60, 60, 2);
    set.tones[2] = make_tone(50, 70, 3);
    set.tones[3] = make_tone(0, 127, 4);
    // The list holds pointers to the tones, so the sample numbers serve as labels to show which
    // were picked and in what order.
    auto numbers = [](const ToneList& list) {
        std::vector<int> out;
        for (const VabTone* t : list) out.push_back(t->sample_number);
        return out;
    };
    // Note 60 misses tone 0, which ends at 59, and hits tone 1, whose range is the single note 60.
    // Matching tones keep their record order.
    EXPECT_EQ(numbers(tones_for_note(&set, 4, 60)), (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(numbers(tones_for_note(&set, 4, 59)), (std::vector<int>{1, 3, 4}));
    EXPECT_EQ(numbers(tones_for_note(&set, 2, 60)), (std::vector<int>{2}));
    EXPECT_EQ(numbers(tones_for_note(&set, 0, 60)), (std::vector<int>{}));
    // A null set gives an empty list, so callers need no check of their own for a program without
    // a tone set.
    EXPECT_EQ(tones_for_note(nullptr, 4, 60).size(), 0u);
    // A count above 16 reads the 16 records.
    for (auto& t : set.tones) t = make_tone(0, 127, 9);
    EXPECT_EQ(tones_for_note(&set, 200, 1).size(), 16u);
}

TEST(Readers, NameTheOffsetOfTheMissingValue) {
    const Bytes data = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    EXPECT_EQ(read_u8(data, 9).value(), 10);
    EXPECT_EQ(read_u16(data, 8).value(), 0x0a09);
    EXPECT_EQ(read_u32(data, 6).value(), 0x0a090807u);
    EXPECT_EQ(message_of(read_u8(data, 10)), "truncated at 0xa");
    EXPECT_EQ(message_of(read_u16(data, 9)), "truncated at 0x9");
    // Adding 4 to this offset would wrap round to 3 and look in range, so the bounds check must
    // not rely on that sum.
    EXPECT_EQ(message_of(read_u32(data, 0xffffffffffffffffull)), "truncated at 0xffffffffffffffff");
    EXPECT_EQ(read_u32_list(data, 2, 2).value(), (std::vector<std::uint32_t>{0x06050403, 0x0a090807}));
    // The entries would lie at 2, 6 and 10. The message names the first one that doesn't fit, not
    // the start of the list.
    EXPECT_EQ(message_of(read_u32_list(data, 2, 3)), "truncated at 0xa");
    // The byte length 0x40000000 * 4 is 2^32, which would be 0 in 32 bits. Entries at 0 and 4 fit,
    // and the one at 8 has only two bytes left.
    EXPECT_EQ(message_of(read_u32_list(data, 0, 0x40000000)), "truncated at 0x8");
    EXPECT_EQ(message_of(read_u32_list(data, 12, 1)), "truncated at 0xc");
}

// ---------------------------------------------------------------------------
// SPU ADPCM

// Worked out from the filter rule: nibble << 12 (as i16) >> shift, plus
// (k1 s1 + k2 s2 + 32) >> 6, clamped.
TEST(DecodeAdpcm, FiltersShiftsAndClamping) {
    // head is the block's first byte, filter in the high nibble and shift in the low one. Nibbles
    // are signed, so 15 is -1 and 8 is -8. Head 0x10 traced: 1 gives 4096, then 4096 * 60 / 64 =
    // 3840, then 3600, and last -4096 + 3375 = -721. In the clamping rows the clamped value
    // becomes the history: 28672 + 26880 is cut to 32767, and the next sample is 30719, worked out
    // from 32767.
    struct Case {
        std::uint8_t head;
        std::vector<std::uint8_t> nibbles;
        std::vector<std::int16_t> expected;
    } cases[] = {
        {0x00, {1, 0, 0, 15}, {4096, 0, 0, -4096}},
        {0x10, {1, 0, 0, 15}, {4096, 3840, 3600, -721}},
        {0x20, {1, 0, 0, 15}, {4096, 7360, 9897, 7708}},
        {0x30, {1, 0, 0, 15}, {4096, 6272, 6084, -170}},
        {0x40, {1, 0, 0, 15}, {4096, 7808, 11044, 9637}},
        {0x50, {1, 0, 0, 15}, {4096, 7808, 11044, 9637}},  // filters 5..15 are filter 4
        {0xF0, {1, 0, 0, 15}, {4096, 7808, 11044, 9637}},
        {0x14, {1, 0, 0, 15}, {256, 240, 225, -45}},
        {0x48, {1, 0, 0, 15}, {16, 31, 44, 39}},
        {0x0C, {1, 0, 0, 15}, {1, 0, 0, -1}},
        {0x0D, {1, 0, 0, 15}, {1, 0, 0, -1}},  // shifts 13..15 are 12
        {0x0F, {7, 7, 0, 0}, {7, 7, 0, 0}},
        {0x10, {7, 7, 0, 0}, {28672, 32767, 30719, 28799}},      // clamped high
        {0x10, {8, 8, 8, 0}, {-32768, -32768, -32768, -30720}},  // clamped low
        {0x00, {}, std::vector<std::int16_t>(28, 0)},            // a zero block: 28 zeros
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt::format("head {:#04x}", c.head));
        AdpcmBlock block{.filter = static_cast<std::uint8_t>(c.head >> 4),
                         .shift = static_cast<std::uint8_t>(c.head & 15),
                         .flags = kAdpcmFlagEnd};
        // Nibbles not listed stay zero, so a row needs to give only the first few samples.
        std::copy(c.nibbles.begin(), c.nibbles.end(), block.nibbles.begin());
        const DecodedSample s = decode_adpcm(test::encode_adpcm(std::span(&block, 1)));
        ASSERT_EQ(s.pcm.size(), 28u);
        EXPECT_EQ(
            std::vector<std::int16_t>(s.pcm.begin(), s.pcm.begin() + static_cast<std::ptrdiff_t>(c.expected.size())),
            c.expected);
    }
}

TEST(DecodeAdpcm, HistoryCarriesAcrossBlocksAndNibblesAreLowFirst) {
    AdpcmBlock blocks[2];
    // Two header bytes come first, then two nibbles per byte with the low one earlier: nibble 27
    // is in byte 2 + 27 / 2 = 15, upper half.
    blocks[0].nibbles[27] = 1;  // the high nibble of byte 15
    blocks[1].filter = 1;
    blocks[1].flags = kAdpcmFlagEnd;
    const Bytes body = test::encode_adpcm(blocks);
    EXPECT_EQ(body[15], 0x10);
    const DecodedSample s = decode_adpcm(body);
    ASSERT_EQ(s.pcm.size(), 56u);
    EXPECT_EQ(s.pcm[26], 0);
    EXPECT_EQ(s.pcm[27], 4096);
    // Block 1 has only zero nibbles, so this value comes purely from the last sample of block 0:
    // 4096 * 60 / 64. With history reset per block it would be 0.
    EXPECT_EQ(s.pcm[28], 3840);
    EXPECT_EQ(s.pcm[29], 3600);
}

TEST(DecodeAdpcm, LoopAndEndFlags) {
    // Builds one block per flag byte. Bit 1 ends the sample, 2 asks for a repeat and 4 marks a
    // loop start.
    auto blocks = [](std::vector<std::uint8_t> flags) {
        std::vector<AdpcmBlock> list(flags.size());
        for (std::size_t i = 0; i < flags.size(); ++i) {
            list[i].flags = flags[i];
            list[i].nibbles.fill(static_cast<std::uint8_t>(i + 1));
        }
        return test::encode_adpcm(list);
    };
    // Each decoded block yields 28 samples, the end block included, and loop is a sample index.
    // For flags 0, 4, 0, 3, 0 decoding stops after four blocks, giving 112 samples, and the loop
    // starts at block 1, sample 28. A loop is reported only if the end block also has the repeat
    // bit and a loop start was seen; otherwise it stays empty.
    struct Case {
        const char* what;
        Bytes body;
        std::size_t samples;
        std::optional<std::uint32_t> loop;
    } cases[] = {
        {"empty body", {}, 0, std::nullopt},
        {"a 15-byte body", Bytes(15, 0x11), 0, std::nullopt},
        {"no end flag", blocks({0, 0, 0}), 84, std::nullopt},
        {"no end flag after a loop start", blocks({0, 4, 0}), 84, std::nullopt},
        {"end stops decoding", blocks({0, 1, 0}), 56, std::nullopt},
        {"end and repeat loop from the start", blocks({0, 4, 0, 3, 0}), 112, 28},
        {"end without repeat has no loop", blocks({0, 4, 0, 1}), 112, std::nullopt},
        {"loop start on the end block", blocks({0, 0, 7}), 84, 56},
        {"the last loop start counts", blocks({4, 4, 3}), 84, 28},
        {"repeat alone without a loop start", blocks({0, 3}), 56, std::nullopt},
        {"trailing partial block",
         [&] {
             Bytes b = blocks({0, 0});
             // 24 bytes are one whole 16-byte block and half of another; the half is dropped
             // without an error.
             b.resize(24);
             return b;
         }(),
         28, std::nullopt},
    };
    for (const auto& c : cases) {
        const DecodedSample s = decode_adpcm(c.body);
        EXPECT_EQ(s.pcm.size(), c.samples) << c.what;
        EXPECT_EQ(s.loop_start, c.loop) << c.what;
    }
}

// ---------------------------------------------------------------------------
// Banks

TEST(DecodeBank, DecodesEveryBodyOnce) {
    VabBuilder b = marked_bank(3);
    // Three blocks of nibble 2 with the loop start on block 1, which gives 84 samples of 2 << 12 =
    // 8192 and a loop at 28.
    b.body(test::constant_adpcm(3, 2, 0, 1, kAdpcmFlagEnd | kAdpcmFlagRepeat));
    auto vab = parse_vab(b.vh(), b.vb());
    ASSERT_TRUE(vab);
    const SoundBank bank = decode_bank(std::move(*vab));
    EXPECT_EQ(bank.master_volume, 3);
    ASSERT_EQ(bank.tone_sets.size(), 1u);
    // samples runs parallel to bodies, and the raw ADPCM stays in the bank after decoding.
    ASSERT_EQ(bank.bodies.size(), 2u);
    ASSERT_EQ(bank.samples.size(), 2u);
    EXPECT_EQ(bank.samples[0].pcm, std::vector<std::int16_t>(56, 4096));
    EXPECT_EQ(bank.samples[1].pcm, std::vector<std::int16_t>(84, 8192));
    EXPECT_EQ(bank.samples[1].loop_start, 28u);
}

TEST(BankList, StoringReplacesTheSlotAndCountsTheChange) {
    BankList list;
    store_bank(list, 8, decode_bank(parse_vab(marked_bank(1).vh(), marked_bank(1).vb()).value()));
    store_bank(list, 0, decode_bank(parse_vab(marked_bank(2).vh(), marked_bank(2).vb()).value()));
    // Takes a shared reference to the first bank before its slot is overwritten.
    const SharedBank held = list.find(8);
    store_bank(list, 8, decode_bank(parse_vab(marked_bank(3).vh(), marked_bank(3).vb()).value()));
    EXPECT_EQ(list.change_counter, 3u);
    ASSERT_EQ(list.entries.size(), 2u);
    EXPECT_EQ(std::count_if(list.entries.begin(), list.entries.end(), [](auto& e) { return e.first == 8; }), 1);
    EXPECT_EQ(list.find(8)->master_volume, 3);
    EXPECT_EQ(list.find(0)->master_volume, 2);
    EXPECT_EQ(list.find(5), nullptr);
    // A replaced bank lives on while someone holds it.
    EXPECT_EQ(held->master_volume, 1);
    // A count of 1 shows that the list let go of the old bank when it was replaced, so it is freed
    // once held goes away.
    EXPECT_EQ(held.use_count(), 1);
}

TEST(MapSoundBank, CutsTheTableRows) {
    const Bytes es_all(3612 * 1024, 0);
    struct Case {
        std::uint32_t index;
        std::uint64_t start;
        std::uint64_t length;
    } cases[] = {
        {0, 0, 232 * 1024},
        {1, 232 * 1024, 100 * 1024},
        {10, 1772 * 1024, 56 * 1024},
        {21, 3386 * 1024, 226 * 1024},
    };
    for (const auto& c : cases) {
        auto bank = map_sound_bank(es_all, c.index);
        ASSERT_TRUE(bank) << c.index;
        // The result is a view into the archive, so the pointer difference is the row's start
        // offset. The archive must outlive it.
        EXPECT_EQ(bank->data() - es_all.data(), static_cast<std::ptrdiff_t>(c.start)) << c.index;
        EXPECT_EQ(bank->size(), c.length) << c.index;
    }
    // Bank 21 ends at 3612 KiB.
    EXPECT_EQ(map_sound_bank(es_all, 21)->data() + map_sound_bank(es_all, 21)->size(), es_all.data() + es_all.size());
}

TEST(MapSoundBank, ShortArchivesAndBadIndices) {
    // Bank 21 starts at 3386 KiB, so a 3400 KiB archive leaves 14 KiB of its 226.
    const Bytes short_es(3400 * 1024, 0);
    auto cut = map_sound_bank(short_es, 21);
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->size(), 14u * 1024);  // cut short, not refused
    // A start exactly at the end of the archive is accepted and gives an empty bank; only a start
    // beyond the end, as with 3385 KiB below, is an error.
    const Bytes at_start(3386 * 1024, 0);
    EXPECT_EQ(map_sound_bank(at_start, 21).value().size(), 0u);
    EXPECT_EQ(message_of(map_sound_bank(Bytes(3385 * 1024), 21)), "map sound bank 21 past ESALL");
    // Valid indices are 0..21. The index is checked against the table before a row is used.
    EXPECT_EQ(message_of(map_sound_bank(short_es, 22)), "no map sound bank 22");
    EXPECT_EQ(message_of(map_sound_bank(short_es, 0xffffffffu)), "no map sound bank 4294967295");
}

// ---------------------------------------------------------------------------
// Loading a type's banks

SoundData sound_data() { return test::marked_sound_data(20, 10); }

TEST(LoadBank, LoadsTheVoiceAndBattleBanksOfAType) {
    struct Case {
        std::uint8_t type;
        int voice_block;
        int battle_section;
    } cases[] = {
        {1, 1, 1},  {19, 19, 9}, {65, 5, 5},
        {0, 15, 0}, {66, 15, 6}, {179, 15, 9},  // types 0 and 66..255 load VLALL block 15
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.type));
        SoundData data = sound_data();
        ASSERT_TRUE(load_bank(data, c.type));
        // The voice bank goes to slot 3 and the battle bank to slot 4. Voice banks are marked with
        // their block index and battle banks with 100 plus the section, so a mix-up of the two
        // sources would show in the volume.
        EXPECT_EQ(data.bank_list.find(3)->master_volume, c.voice_block);
        EXPECT_EQ(data.bank_list.find(4)->master_volume, 100 + c.battle_section);
        EXPECT_EQ(data.bank_list.entries.size(), 2u);
        EXPECT_EQ(data.bank_list.change_counter, 2u);
    }
}

TEST(LoadBank, Failures) {
    {
        SoundData data = sound_data();
        // Blocks run from 0 to 19. The voice bank is loaded first, and its failure ends the load,
        // so the battle bank isn't stored either.
        data.voice_block_table[7] = 20;  // one past VLALL
        EXPECT_EQ(message_of(load_bank(data, 7)), "no VLALL section for type 7");
        EXPECT_TRUE(data.bank_list.entries.empty());
        EXPECT_EQ(data.bank_list.change_counter, 0u);
    }
    {
        SoundData data = sound_data();
        // Byte 16 of the block is the first letter of the magic.
        data.vl_all[3 * kVoiceBlockSize + 16] = 'X';  // block 3 is no VAB
        EXPECT_EQ(message_of(load_bank(data, 3)), "not a VAB (pBAV)");
        EXPECT_TRUE(data.bank_list.entries.empty());
    }
    {
        // The voice bank is stored; the battle bank's failure is the result.
        SoundData data = sound_data();
        // Type 200 takes the fixed voice block 15 but has no battle section. The first store isn't
        // rolled back, so after an error a caller may find slot 3 changed and the counter raised.
        EXPECT_EQ(message_of(load_bank(data, 200)), "no VBALL section for type 200");
        EXPECT_EQ(data.bank_list.find(3)->master_volume, 15);
        EXPECT_EQ(data.bank_list.find(4), nullptr);
        EXPECT_EQ(data.bank_list.change_counter, 1u);
    }
}

}  // namespace
}  // namespace kq::vab
