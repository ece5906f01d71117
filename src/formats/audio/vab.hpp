#pragma once
// VAB sound banks: the VHB blocks of the sound archives, the VAB header (VH)
// with its program and tone records, the SPU ADPCM sample bodies (VB) decoded
// to 16-bit PCM, and the shared list of decoded banks by bank slot.

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "base/error.hpp"

namespace kq::vab {

using Bytes = std::vector<std::uint8_t>;
using View = std::span<const std::uint8_t>;

// ---------------------------------------------------------------------------
// VHB blocks

// The pieces of one VHB block; all three are views on the block's bytes.
struct VhbParts {
    View vh;
    View vb;
    std::optional<View> seq_table;  // only when word 0 is 16 or more
};

Result<VhbParts> split_vhb(View block);

// ---------------------------------------------------------------------------
// VAB header

inline constexpr std::size_t kProgramCount = 128;
inline constexpr std::size_t kTonesPerProgram = 16;
inline constexpr std::uint64_t kProgramsOffset = 32;
inline constexpr std::uint64_t kToneBlocksOffset = 2080;
inline constexpr std::uint64_t kToneBlockSize = 512;

struct VabProgram {
    std::uint8_t tones = 0;  // number of tones used; 0 = program absent
    std::uint8_t volume = 0;
    std::uint8_t priority = 0;
    std::uint8_t mode = 0;
    std::uint8_t pan = 0;
    std::uint16_t attributes = 0;
};

struct VabTone {
    std::uint8_t priority = 0;
    std::uint8_t mode = 0;
    std::uint8_t volume = 0;
    std::uint8_t pan = 0;
    std::uint8_t centre_note = 0;
    std::uint8_t fine_tune = 0;
    std::uint8_t min_note = 0;
    std::uint8_t max_note = 0;
    std::uint8_t vibrato_width = 0;
    std::uint8_t vibrato_time = 0;
    std::uint8_t portamento_width = 0;
    std::uint8_t portamento_time = 0;
    std::uint8_t pitch_bend_down = 0;
    std::uint8_t pitch_bend_up = 0;
    std::uint16_t adsr1 = 0;
    std::uint16_t adsr2 = 0;
    std::uint16_t program = 0;
    std::int16_t sample_number = 0;  // 1-based body number; 0 or negative = no sample
};

// The 16 tone records of one program that has tones.
struct VabToneSet {
    std::uint8_t program = 0;
    std::array<VabTone, kTonesPerProgram> tones{};
};

// A parsed VAB: header records and the raw sample bodies (index 0 = body 1).
struct Vab {
    std::array<VabProgram, kProgramCount> programs{};
    std::vector<VabToneSet> tone_sets;  // one per program with tones, in program order
    std::vector<Bytes> bodies;
    std::uint8_t master_volume = 0;
    std::uint8_t master_pan = 0;
};

Result<Vab> parse_vab(View vh, View vb);

// The numbers of the programs whose tone count is not zero, in order.
std::vector<std::uint8_t> programs_with_tones(std::span<const VabProgram, kProgramCount> programs);

// The tones of a set that cover a note: the first min(count, 16) tones, in
// order, whose key range holds the note. No set yields nothing.
struct ToneList {
    std::array<const VabTone*, kTonesPerProgram> tones{};
    std::size_t count = 0;

    const VabTone* const* begin() const { return tones.data(); }
    const VabTone* const* end() const { return tones.data() + count; }
    std::size_t size() const { return count; }
};
ToneList tones_for_note(const VabToneSet* set, std::uint32_t tone_count, std::uint8_t note);

// Little-endian readers; each fails with "truncated at {:#x}" and the offset.
Result<std::uint8_t> read_u8(View data, std::uint64_t offset);
Result<std::uint16_t> read_u16(View data, std::uint64_t offset);
Result<std::uint32_t> read_u32(View data, std::uint64_t offset);
// `count` consecutive u32 values from `offset`; the message names the first
// value that does not fit.
Result<std::vector<std::uint32_t>> read_u32_list(View data, std::uint64_t offset, std::uint64_t count);

// ---------------------------------------------------------------------------
// SPU ADPCM

inline constexpr std::size_t kAdpcmBlockSize = 16;
inline constexpr std::size_t kAdpcmBlockSamples = 28;

inline constexpr std::uint8_t kAdpcmFlagEnd = 0x01;
inline constexpr std::uint8_t kAdpcmFlagRepeat = 0x02;
inline constexpr std::uint8_t kAdpcmFlagLoopStart = 0x04;

// Filter coefficients (k1, k2) in 64ths.
inline constexpr std::array<std::array<std::int32_t, 2>, 5> kAdpcmFilters = {{
    {0, 0},
    {60, 0},
    {115, -52},
    {98, -55},
    {122, -60},
}};

// The two previous output samples, carried from block to block.
struct AdpcmHistory {
    std::int32_t s1 = 0;
    std::int32_t s2 = 0;
};

// The SPU's filter term: (k1 s1 + k2 s2 + 32) >> 6.
constexpr std::int32_t spu_filter_term(std::int32_t weighted_sum) { return (weighted_sum + 32) >> 6; }

// Decodes one 16-byte block into 28 samples. `filter_term` turns the weighted
// sum k1 s1 + k2 s2 into the term added to the nibble; the SPU's rule is
// `spu_filter_term`.
template <typename FilterTerm>
void decode_adpcm_block(std::span<const std::uint8_t, kAdpcmBlockSize> block, AdpcmHistory& history,
                        std::span<std::int16_t, kAdpcmBlockSamples> out, FilterTerm filter_term) {
    const std::uint8_t head = block[0];
    const std::size_t filter = head < 64 ? head >> 4 : 4;
    const int shift = std::min(head & 15, 12);
    const std::int32_t k1 = kAdpcmFilters[filter][0];
    const std::int32_t k2 = kAdpcmFilters[filter][1];
    for (std::size_t n = 0; n < kAdpcmBlockSamples; ++n) {
        const std::uint8_t byte = block[2 + n / 2];
        const unsigned nibble = (n & 1) ? byte >> 4 : byte & 15;
        const std::int32_t x = static_cast<std::int16_t>(static_cast<std::uint16_t>(nibble << 12)) >> shift;
        const std::int32_t sample =
            std::clamp<std::int32_t>(x + filter_term(k1 * history.s1 + k2 * history.s2), -32768, 32767);
        out[n] = static_cast<std::int16_t>(sample);
        history.s2 = history.s1;
        history.s1 = sample;
    }
}

// The PCM of one body and its loop start (a sample index), if it loops.
struct DecodedSample {
    std::vector<std::int16_t> pcm;
    std::optional<std::uint32_t> loop_start;
};

DecodedSample decode_adpcm(View body);

// ---------------------------------------------------------------------------
// Decoded banks

// A bank ready to play: the parsed VAB plus every body decoded (index 0 =
// body 1). Immutable once built; shared between the bank list, the
// synthesisers and the music players.
struct SoundBank {
    std::array<VabProgram, kProgramCount> programs{};
    std::vector<VabToneSet> tone_sets;
    std::vector<Bytes> bodies;
    std::uint8_t master_volume = 0;
    std::uint8_t master_pan = 0;
    std::vector<DecodedSample> samples;
};

using SharedBank = std::shared_ptr<const SoundBank>;

SoundBank decode_bank(Vab vab);

// Splits a VHB block, parses its VAB and decodes it: the one path from an
// archive's block to a bank.
Result<SoundBank> build_bank(View block);

// The decoded banks by bank slot, at most one entry a slot. The change
// counter rises by one on every store, so that copies can tell they are stale.
struct BankList {
    std::vector<std::pair<std::uint8_t, SharedBank>> entries;
    std::uint32_t change_counter = 0;

    // The bank in a slot, or null.
    SharedBank find(std::uint8_t slot) const;
};

// Replaces the slot's entry (every entry of that slot goes) with the bank and
// raises the change counter.
void store_bank(BankList& list, std::uint8_t slot, SoundBank bank);
void store_bank(BankList& list, std::uint8_t slot, SharedBank bank);

// ---------------------------------------------------------------------------
// The sound archives

// The sound part of the fixed data set: the archive files read whole at
// start-up, the two section tables of the boot executable, and the bank list.
struct SoundData {
    Bytes es_all;  // /SOUND/VHB/ESALL.VHB
    Bytes vl_all;  // /SOUND/VHB/VLALL.VHB
    Bytes vb_all;  // /SOUND/VHB/VBALL.VHB
    std::array<std::uint8_t, 66> voice_block_table{};
    std::array<std::uint8_t, 180> battle_section_table{};
    BankList bank_list;
};

inline constexpr std::uint64_t kVoiceBlockSize = 30720;
inline constexpr std::uint8_t kVoiceBankSlot = 3;
inline constexpr std::uint8_t kBattleBankSlot = 4;
inline constexpr std::uint8_t kMapBankSlot = 8;

// Loads the partner type's voice bank (VLALL) into slot 3, then its battle
// bank (VBALL) into slot 4.
Status load_bank(SoundData& data, std::uint8_t type);

inline constexpr std::uint32_t kMapBankCount = 22;

// Bank `index` of ESALL.VHB; a bank cut short by the end of the file is
// returned short.
Result<View> map_sound_bank(View es_all, std::uint32_t index);

}  // namespace kq::vab
