#pragma once
// Builders of small sound banks for tests: SPU ADPCM bodies block by block,
// VAB headers (VH) with their programs, tones and body size table, the
// matching bodies (VB), and the VHB blocks that hold them.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "formats/audio/vab.hpp"
#include "support/disc_builder.hpp"

namespace kq::test {

// One 16-byte SPU ADPCM block by its fields.
struct AdpcmBlock {
    std::uint8_t filter = 0;                 // high nibble of byte 0
    std::uint8_t shift = 0;                  // low nibble of byte 0
    std::uint8_t flags = 0;                  // byte 1
    std::array<std::uint8_t, 28> nibbles{};  // the 4-bit values, in sample order
};

Bytes encode_adpcm(std::span<const AdpcmBlock> blocks);

// `blocks` blocks of filter 0 whose nibbles are all `nibble`, so each
// decodes to the constant (nibble << 12 as i16) >> shift. The last block gets
// `end_flags`; the block `loop_start_block`, if any, the loop-start flag too.
Bytes constant_adpcm(std::size_t blocks, std::uint8_t nibble, std::uint8_t shift,
                     std::optional<std::size_t> loop_start_block = std::nullopt,
                     std::uint8_t end_flags = vab::kAdpcmFlagEnd);

// A VAB: programs with their 16 tone records, and bodies in order.
class VabBuilder {
public:
    VabBuilder& master(std::uint8_t volume, std::uint8_t pan);
    // Declares program `number`; its tone count is `record.tones`.
    VabBuilder& program(std::uint8_t number, const vab::VabProgram& record);
    // Tone record t (0..15) of a declared program.
    VabBuilder& tone(std::uint8_t number, std::size_t t, const vab::VabTone& tone);
    // Appends a body: it becomes sample number body_count().
    VabBuilder& body(const Bytes& adpcm);
    std::size_t body_count() const { return bodies_.size(); }

    // Header overrides for damaged banks.
    VabBuilder& version(std::uint32_t v);
    VabBuilder& header_programs(std::uint16_t ps);
    // Writes `entry` (in 8-byte units) as the size of body j in place of the real size.
    VabBuilder& size_entry(std::size_t j, std::uint16_t entry);

    Bytes vh() const;
    Bytes vb() const;
    // The VH and VB in a VHB block (see build_vhb).
    Bytes vhb(const std::optional<Bytes>& seq_table = std::nullopt, std::uint32_t word0 = 16,
              std::size_t pad_to = 0) const;

private:
    std::uint8_t master_volume_ = 127;
    std::uint8_t master_pan_ = 64;
    std::map<std::uint8_t, vab::VabProgram> programs_;
    std::map<std::uint8_t, std::array<vab::VabTone, 16>> tones_;
    std::vector<Bytes> bodies_;
    std::uint32_t version_ = 7;
    std::optional<std::uint16_t> header_programs_;
    std::map<std::size_t, std::uint16_t> size_entries_;
};

// A VHB block: words 0..3, the VH at word0 rounded down to a multiple of 4,
// the VB right after it, then the sequence-table area (words 2 and 3 point
// at it; they exist only when word0 is 16 or more), zero padded to `pad_to`.
Bytes build_vhb(const Bytes& vh, const Bytes& vb, const std::optional<Bytes>& seq_table = std::nullopt,
                std::uint32_t word0 = 16, std::size_t pad_to = 0);

// A bank of one program (0) with one tone over every note and one body of
// two constant blocks; `marker` is its master volume, so that banks taken
// from different places can be told apart.
VabBuilder marked_bank(std::uint8_t marker);

// Sound archives of marked banks: VLALL with `voice_blocks` 30720-byte blocks
// (block i marked i) and VBALL with `battle_sections` 14336-byte sections
// (section i marked 100 + i); voice block table entry t = t % voice_blocks,
// battle section table entry t = t % battle_sections.
vab::SoundData marked_sound_data(std::uint8_t voice_blocks, std::uint8_t battle_sections);

}  // namespace kq::test
