#pragma once
// Effect records of /ETCHI/EFEDAT.EFE: one 20480-byte block per record, a
// 52-byte header of section offsets, then the record's data (bytecode, UV
// animations, sub-effect table, TMD model, TIM images). The reader checks the
// header, decodes the whole code section once and checks that the init
// script and every branch target land on an instruction.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/error.hpp"

namespace kq::efe {

using Bytes = std::vector<std::uint8_t>;
using View = std::span<const std::uint8_t>;

inline constexpr std::size_t kBlockSize = 20480;
inline constexpr std::size_t kHeaderSize = 52;
inline constexpr std::uint16_t kPaddingWord = 0xCDCD;
inline constexpr const char* kFilePath = "/ETCHI/EFEDAT.EFE";

// A (start, end) pair of section offsets.
struct Range {
    std::uint32_t start = 0;
    std::uint32_t end = 0;

    bool operator==(const Range&) const = default;
};

// The 13 header words; every offset counts from the first byte after the header.
struct Header {
    std::uint32_t start_script = 0;  // start of the code
    std::uint32_t init_script = 0;   // run once when the record is started
    std::uint32_t uv_anims = 0;      // end of the code, start of the UV animations
    std::uint32_t uv_anims_end = 0;
    std::uint32_t sub_effects = 0;
    Range tmd;
    Range tim;
    std::uint32_t data_end = 0;
    std::int32_t unk28 = 0;
    std::uint32_t sub_effect_count = 0;  // instances the effect gets when started
    std::int32_t effect_id = 0;

    // The 13 words in file order.
    std::array<std::uint32_t, 13> words() const;

    bool operator==(const Header&) const = default;
};

// Header { start_script: 0, init_script: 40, ..., tmd: (a, b), ... }
std::string debug_string(const Header& header);

// One decoded instruction. Width-and-flag operands hold the width (1, 2 or 4)
// in their low byte and 0x100 when their flag word was non-zero.
struct EfeInstruction {
    std::uint8_t kind = 0;  // 0..15
    std::uint8_t mode = 0;
    std::uint16_t a = 0;
    std::uint16_t b = 0;
    std::uint16_t c = 0;
    std::uint8_t length = 0;  // bytes

    bool operator==(const EfeInstruction&) const = default;
};

inline constexpr std::uint16_t kFlagBit = 0x100;

// The width (1, 2 or 4) of a width-and-flag operand.
constexpr std::uint32_t operand_width(std::uint16_t operand) { return operand & 0xff; }
constexpr bool operand_flag(std::uint16_t operand) { return (operand & kFlagBit) != 0; }

// Decodes the instruction at the start of `code` (the bytes up to the end of
// the code). Fails with "EFE instruction runs past the code" or
// "EFE opcode 0x12".
Result<EfeInstruction> decode_instruction(View code);

struct IndexedInstruction {
    std::uint32_t offset = 0;
    EfeInstruction instruction;

    bool operator==(const IndexedInstruction&) const = default;
};

struct EfeRecord {
    Header header;
    Bytes data;                                    // the bytes after the header
    std::vector<IndexedInstruction> instructions;  // code order, ascending offsets

    // Whether an indexed instruction starts exactly at `offset`.
    bool is_instruction_start(std::uint32_t offset) const;
    // The TMD model: data from tmd start to tmd end (empty unless start < end).
    View first_block() const;
    // The TIM images: data from tim start to data_end (empty unless start < data_end).
    View second_block() const;
};

// Reads one record from a block; the first failing check gives its message.
Result<EfeRecord> read_record(View block);

// The table of a whole EFEDAT.EFE: one entry per whole 20480-byte block (a
// partial block at the end is ignored), entry i from block i mod 256; a block
// that fails to read is an absent entry.
std::vector<std::optional<EfeRecord>> read_table(View file);

}  // namespace kq::efe
