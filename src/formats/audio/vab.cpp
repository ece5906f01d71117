/*
 * Turns blocks of the sound archives into decoded banks and keeps those banks by slot. split_vhb
 * cuts a block into views, parse_vab copies the records and sample bodies out of them, and
 * decode_bank makes PCM from each body; build_bank runs the three in that order. A bank enters the
 * list only once it is fully built, so a block that fails to parse leaves the slot's earlier bank
 * in place. load_bank fills the voice slot itself and hands the battle slot to
 * load_type_sound_bank, while map_sound_bank only returns the raw bytes of a map bank.
 */
#include "formats/audio/vab.hpp"

#include <cstring>

#include "base/bytes.hpp"
#include "formats/audio/type_sound_bank.hpp"

namespace kq::vab {

namespace {

std::unexpected<Error> truncated(std::uint64_t offset) { return invalid_data("truncated at {:#x}", offset); }

// The ESALL bank table: start and length of each map bank in KiB.
struct MapBankRow {
    std::uint32_t start;
    std::uint32_t length;
};
// Each row starts where the one before it ends (232 + 100 = 332), and all values are even, so
// halving them into 2048-byte units loses nothing.
constexpr std::array<MapBankRow, kMapBankCount> kMapBanks = {{
    {0, 232},    {232, 100},  {332, 222}, {554, 76},   {630, 248},  {878, 230},  {1108, 238}, {1346, 70},
    {1416, 222}, {1638, 134}, {1772, 56}, {1828, 248}, {2076, 238}, {2314, 164}, {2478, 158}, {2636, 98},
    {2734, 98},  {2832, 178}, {3010, 62}, {3072, 188}, {3260, 126}, {3386, 226},
}};

Result<VabProgram> read_program(View vh, std::uint64_t at) {
    VabProgram p;
    KQ_TRY(p.tones, read_u8(vh, at + 0));
    KQ_TRY(p.volume, read_u8(vh, at + 1));
    KQ_TRY(p.priority, read_u8(vh, at + 2));
    KQ_TRY(p.mode, read_u8(vh, at + 3));
    KQ_TRY(p.pan, read_u8(vh, at + 4));
    // The byte at offset 5 is passed over; the 16-bit attributes start at 6.
    KQ_TRY(p.attributes, read_u16(vh, at + 6));
    return p;
}

Result<VabTone> read_tone(View vh, std::uint64_t at) {
    VabTone t;
    // The pointers stand in the order of the record's bytes 0 to 13, and the loop index is the
    // byte offset, so moving an entry changes which byte a field receives. Bytes 14 and 15 are not
    // read.
    std::uint8_t* const bytes[] = {
        &t.priority,        &t.mode,          &t.volume,           &t.pan,
        &t.centre_note,     &t.fine_tune,     &t.min_note,         &t.max_note,
        &t.vibrato_width,   &t.vibrato_time,  &t.portamento_width, &t.portamento_time,
        &t.pitch_bend_down, &t.pitch_bend_up,
    };
    for (std::uint64_t i = 0; i < std::size(bytes); ++i) {
        KQ_TRY(*bytes[i], read_u8(vh, at + i));
    }
    KQ_TRY(t.adsr1, read_u16(vh, at + 16));
    KQ_TRY(t.adsr2, read_u16(vh, at + 18));
    KQ_TRY(t.program, read_u16(vh, at + 20));
    KQ_TRY(const std::uint16_t sample, read_u16(vh, at + 22));
    // The signed reading matters: 0xFFFF becomes -1, which counts as no sample.
    t.sample_number = static_cast<std::int16_t>(sample);
    return t;
}

}  // namespace

// ---------------------------------------------------------------------------
// Readers

Result<std::uint8_t> read_u8(View data, std::uint64_t offset) {
    const auto v = bytes::u8_at(data, offset);
    if (!v) return truncated(offset);
    return *v;
}

Result<std::uint16_t> read_u16(View data, std::uint64_t offset) {
    const auto v = bytes::u16_at(data, offset);
    if (!v) return truncated(offset);
    return *v;
}

Result<std::uint32_t> read_u32(View data, std::uint64_t offset) {
    const auto v = bytes::u32_at(data, offset);
    if (!v) return truncated(offset);
    return *v;
}

Result<std::vector<std::uint32_t>> read_u32_list(View data, std::uint64_t offset, std::uint64_t count) {
    // Find the first value that does not fit before reserving anything, so a
    // hostile count costs nothing.
    const std::uint64_t fitting = offset <= data.size() ? (data.size() - offset) / 4 : 0;
    // With 10 bytes, offset 0 and count 3, two values fit and the error names offset 8. An offset
    // past the end is named as it is.
    if (count > fitting) return truncated(offset + 4 * fitting);
    std::vector<std::uint32_t> values;
    values.reserve(static_cast<std::size_t>(count));
    for (std::uint64_t i = 0; i < count; ++i) values.push_back(bytes::le32(data.data() + offset + 4 * i));
    return values;
}

// ---------------------------------------------------------------------------
// VHB blocks

Result<VhbParts> split_vhb(View block) {
    KQ_TRY(const std::uint32_t word0, read_u32(block, 0));
    KQ_TRY(const std::uint32_t word1, read_u32(block, 4));
    // The low two bits are dropped to align the header to 4 bytes, so a word of 18 puts it at 16.
    // The size tests on word0 use the uncut value.
    const std::uint64_t h = word0 & ~std::uint32_t{3};
    const std::uint64_t b = word1;
    if (word0 < 12 || h >= b || b > block.size()) return invalid_data("bad VHB offsets {:#x} / {:#x}", h, b);

    KQ_TRY(const std::uint32_t size, read_u32(block, h + 12));
    // The size counts from the header's start, not from the block's. The sum is 64-bit and cannot
    // wrap, and the test below also keeps the end from falling before the sample data, which the
    // subtraction for parts.vb relies on.
    const std::uint64_t end = h + size;
    if (end > block.size() || end < b) return invalid_data("VAB size {:#x} past the file", size);

    VhbParts parts;
    parts.vh = block.subspan(static_cast<std::size_t>(h), static_cast<std::size_t>(b - h));
    parts.vb = block.subspan(static_cast<std::size_t>(b), static_cast<std::size_t>(end - b));
    // Below 16 the header itself starts at byte 12, so the word there belongs to the header and
    // cannot be a table bound. Equal bounds give a table that is present but empty.
    if (word0 >= 16) {
        KQ_TRY(const std::uint32_t t0, read_u32(block, 8));
        KQ_TRY(const std::uint32_t t1, read_u32(block, 12));
        if (t1 < t0 || t1 > block.size()) return invalid_data("bad SEQ table {:#x}..{:#x}", t0, t1);
        parts.seq_table = block.subspan(t0, t1 - t0);
    }
    return parts;
}

// ---------------------------------------------------------------------------
// VAB header

std::vector<std::uint8_t> programs_with_tones(std::span<const VabProgram, kProgramCount> programs) {
    std::vector<std::uint8_t> numbers;
    for (std::size_t i = 0; i < programs.size(); ++i) {
        if (programs[i].tones != 0) numbers.push_back(static_cast<std::uint8_t>(i));
    }
    return numbers;
}

Result<Vab> parse_vab(View vh, View vb) {
    // The length is tested first so that memcmp cannot read past a short view.
    if (vh.size() < 4 || std::memcmp(vh.data(), "pBAV", 4) != 0) return invalid_data("not a VAB (pBAV)");
    KQ_TRY(const std::uint32_t version, read_u32(vh, 4));
    if (version != 7) return invalid_data("VAB version {} (expected 7)", version);
    KQ_TRY(const std::uint16_t ps, read_u16(vh, 18));
    KQ_TRY(const std::uint16_t vs, read_u16(vh, 22));

    Vab vab;
    for (std::size_t i = 0; i < kProgramCount; ++i) {
        KQ_TRY(vab.programs[i], read_program(vh, kProgramsOffset + 16 * i));
    }
    const auto listed = programs_with_tones(vab.programs);
    // The two counts must agree because the tone blocks are read by the list's length while the
    // sample size table is located with the header's count.
    if (listed.size() != ps) return invalid_data("{} programs have tones, the header says {}", listed.size(), ps);

    vab.tone_sets.reserve(listed.size());
    for (std::size_t k = 0; k < listed.size(); ++k) {
        VabToneSet set;
        set.program = listed[k];
        for (std::size_t t = 0; t < kTonesPerProgram; ++t) {
            // Tone blocks are packed, one for each program that has tones, so k is the position in
            // the list and not the program number. If only programs 0 and 5 have tones, program 5
            // uses the block at 2080 + 512 = 2592.
            KQ_TRY(set.tones[t], read_tone(vh, kToneBlocksOffset + kToneBlockSize * k + 32 * t));
        }
        vab.tone_sets.push_back(set);
    }

    const std::uint64_t sizes = kToneBlocksOffset + kToneBlockSize * ps;
    std::uint64_t p = 0;
    vab.bodies.reserve(vs);
    // Counting starts at 1, which skips the table's first entry, and body j lands at index j - 1.
    // With two tone blocks the table is at 3104 and the first length is read at 3106.
    for (std::uint64_t j = 1; j <= vs; ++j) {
        KQ_TRY(const std::uint16_t entry, read_u16(vh, sizes + 2 * j));
        // Lengths are stored in units of 8 bytes, so an entry of 512 means 4096 bytes.
        const std::uint64_t length = std::uint64_t{entry} * 8;
        if (!bytes::in_range(vb.size(), p, length)) {
            return invalid_data("sample {} ({} bytes at {:#x}) past the VB", j, length, p);
        }
        vab.bodies.emplace_back(vb.begin() + static_cast<std::ptrdiff_t>(p),
                                vb.begin() + static_cast<std::ptrdiff_t>(p + length));
        // Bodies lie back to back with no offsets of their own, so each start is the sum of the
        // lengths before it.
        p += length;
    }
    KQ_TRY(vab.master_volume, read_u8(vh, 24));
    KQ_TRY(vab.master_pan, read_u8(vh, 25));
    return vab;
}

ToneList tones_for_note(const VabToneSet* set, std::uint32_t tone_count, std::uint8_t note) {
    ToneList list;
    if (set == nullptr) return list;
    // The count may exceed the 16 records a set holds, so it is capped before indexing.
    const std::size_t n = std::min<std::size_t>(tone_count, kTonesPerProgram);
    for (std::size_t t = 0; t < n; ++t) {
        const VabTone& tone = set->tones[t];
        // Both ends of the key range are included, and several tones may match one note. The list
        // stores pointers into the set, so it must not outlive the set.
        if (tone.min_note <= note && note <= tone.max_note) list.tones[list.count++] = &tone;
    }
    return list;
}

// ---------------------------------------------------------------------------
// SPU ADPCM

DecodedSample decode_adpcm(View body) {
    DecodedSample sample;
    // A trailing piece shorter than 16 bytes is ignored.
    const std::size_t blocks = body.size() / kAdpcmBlockSize;
    sample.pcm.resize(blocks * kAdpcmBlockSamples);
    // Lives outside the loop because each block's filter builds on the last two samples of the
    // block before.
    AdpcmHistory history;
    std::optional<std::uint32_t> loop_start;
    std::size_t decoded = 0;
    for (std::size_t b = 0; b < blocks; ++b) {
        const auto block = body.subspan(b * kAdpcmBlockSize).first<kAdpcmBlockSize>();
        const auto out = std::span(sample.pcm).subspan(decoded).first<kAdpcmBlockSamples>();
        decode_adpcm_block(block, history, out, spu_filter_term);
        const std::uint8_t flags = block[1];
        // Marks the first sample of this block; a later mark replaces an earlier one. It runs
        // before the end test, so a single block can both start and close a loop.
        if (flags & kAdpcmFlagLoopStart) loop_start = static_cast<std::uint32_t>(decoded);
        decoded += kAdpcmBlockSamples;
        if (flags & kAdpcmFlagEnd) {
            // The mark counts only if the ending block also asks for a repeat. Three blocks with
            // the start flag on the second and end plus repeat on the third give 84 samples and a
            // loop start of 28. A body that runs out without an end flag does not loop.
            if (flags & kAdpcmFlagRepeat) sample.loop_start = loop_start;
            break;
        }
    }
    // Drops the space set aside for blocks after the end flag.
    sample.pcm.resize(decoded);
    return sample;
}

// ---------------------------------------------------------------------------
// Decoded banks

SoundBank decode_bank(Vab vab) {
    SoundBank bank;
    bank.programs = vab.programs;
    bank.tone_sets = std::move(vab.tone_sets);
    bank.bodies = std::move(vab.bodies);
    bank.master_volume = vab.master_volume;
    bank.master_pan = vab.master_pan;
    bank.samples.reserve(bank.bodies.size());
    // Reads the bodies from the bank, since the move above took them out of the VAB. One sample is
    // added for each body, so the same index fits both lists.
    for (const Bytes& body : bank.bodies) bank.samples.push_back(decode_adpcm(body));
    return bank;
}

SharedBank BankList::find(std::uint8_t slot) const {
    for (const auto& [s, bank] : entries) {
        // The caller gets a shared reference, so the bank stays alive for it even after the slot
        // is replaced.
        if (s == slot) return bank;
    }
    return nullptr;
}

void store_bank(BankList& list, std::uint8_t slot, SharedBank bank) {
    std::erase_if(list.entries, [slot](const auto& entry) { return entry.first == slot; });
    list.entries.emplace_back(slot, std::move(bank));
    ++list.change_counter;
}

void store_bank(BankList& list, std::uint8_t slot, SoundBank bank) {
    store_bank(list, slot, std::make_shared<const SoundBank>(std::move(bank)));
}

// ---------------------------------------------------------------------------
// The sound archives

Result<SoundBank> build_bank(View block) {
    KQ_TRY(const VhbParts parts, split_vhb(block));
    KQ_TRY(Vab vab, parse_vab(parts.vh, parts.vb));
    return decode_bank(std::move(vab));
}

Status load_bank(SoundData& data, std::uint8_t type) {
    // Types 1 to 65 look up their block; type 0 and those above 65 use block 15, which starts at
    // byte 460800.
    const std::uint64_t block_number = (type >= 1 && type <= 65) ? data.voice_block_table[type] : 15;
    const std::uint64_t start = block_number * kVoiceBlockSize;
    if (!bytes::in_range(data.vl_all.size(), start, kVoiceBlockSize)) {
        return invalid_data("no VLALL section for type {}", type);
    }
    KQ_TRY(SoundBank bank, build_bank(View(data.vl_all).subspan(start, kVoiceBlockSize)));
    // The voice bank is stored before the battle bank is tried, so an error from the next call
    // comes back with slot 3 already replaced.
    store_bank(data.bank_list, kVoiceBankSlot, std::move(bank));
    return scene_view::load_type_sound_bank(data, kBattleBankSlot, type);
}

Result<View> map_sound_bank(View es_all, std::uint32_t index) {
    if (index >= kMapBankCount) return invalid_data("no map sound bank {}", index);
    const MapBankRow row = kMapBanks[index];
    // Row 1 starts at 232 KiB, giving 116 units of 2048 and byte 237568.
    const std::uint64_t start = std::uint64_t{row.start / 2} * 2048;
    // A start exactly at the end of the archive passes and yields an empty view.
    if (start > es_all.size()) return invalid_data("map sound bank {} past ESALL", index);
    const std::uint64_t end = std::min<std::uint64_t>(es_all.size(), start + std::uint64_t{row.length / 2} * 2048);
    return es_all.subspan(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
}

}  // namespace kq::vab
