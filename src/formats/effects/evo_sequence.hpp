#pragma once
// The evolution cut-scene's fixed data: tables of the boot executable and two
// blocks of the evolution overlay EVL_REL.BIN.

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "base/error.hpp"

namespace kq::evo_sequence {

inline constexpr std::uint32_t kParamsAddress = 0x8013ba10;   // 3 bytes
inline constexpr std::uint32_t kShortsAAddress = 0x8013ba14;  // three i16
inline constexpr std::uint32_t kRecordAddress = 0x801230f4;   // 16 bytes
inline constexpr std::uint32_t kShortsBAddress = 0x8013ba20;  // three i16
inline constexpr std::uint32_t kShortsCAddress = 0x8013ba28;  // three i16

// EVL_REL.BIN is the memory image loaded at this address.
inline constexpr std::uint32_t kOverlayBase = 0x80060000;
inline constexpr std::uint32_t kBlockAAddress = 0x80065464;  // 44 bytes
inline constexpr std::uint32_t kBlockBAddress = 0x80065490;  // 18 bytes

// The 16-byte record, as `copy_record` splits it.
struct CopyRecord {
    std::array<std::uint8_t, 9> head{};
    std::uint32_t word = 0;  // bytes 9..12
    std::int16_t value = 0;  // bytes 13..14
    std::uint8_t tail = 0;   // byte 15

    bool operator==(const CopyRecord&) const = default;
};

struct EvolutionScene {
    std::array<std::uint8_t, 3> params{};
    std::array<std::int16_t, 3> shorts_a{};
    CopyRecord record;
    std::array<std::int16_t, 3> shorts_b{};
    std::array<std::int16_t, 3> shorts_c{};
    // The overlay's blocks; absent until `load` has read them.
    std::optional<std::array<std::uint8_t, 44>> block_a;
    std::optional<std::array<std::uint8_t, 18>> block_b;

    bool operator==(const EvolutionScene&) const = default;
};

// Splits a 16-byte record (the caller passes at least 16 bytes).
CopyRecord copy_record(std::span<const std::uint8_t> bytes);

// Checks the executable's header, then reads its tables in the order above;
// fails with the address reader's message. The overlay's blocks stay absent.
Result<EvolutionScene> load_tables(std::span<const std::uint8_t> exe_bytes);

// The tables of `load_tables` with the overlay's two blocks. An overlay too
// short for a block fails with "0x{:08x} outside EVL_REL.BIN" (the block's
// address).
Result<EvolutionScene> load(std::span<const std::uint8_t> exe_bytes, std::span<const std::uint8_t> overlay);

}  // namespace kq::evo_sequence
