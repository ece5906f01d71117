#pragma once
// The eight-entrant bracket of a cup: its fixed layout of the overlay
// STD_REL.BIN.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "formats/tournament/std_rel.hpp"

namespace kq::bracket {

inline constexpr std::uint32_t kOverlayBase = std_rel::kLoadAddress;
inline constexpr std::uint32_t kLaneWordsAddress = 0x80083d04;
inline constexpr std::uint32_t kLanesAddress = 0x80083e10;
inline constexpr std::uint32_t kCupFilesAddress = 0x80083abc;
inline constexpr std::uint32_t kBlock24Address = 0x80083cec;
inline constexpr std::uint32_t kBlock112AAddress = 0x80083d14;
inline constexpr std::uint32_t kBlock112BAddress = 0x80083d84;
inline constexpr std::uint32_t kBlock16Address = 0x80083df4;
inline constexpr std::size_t kCupCount = 23;
inline constexpr std::size_t kCupFileLimit = 32;

struct BracketTables {
    std::array<std::uint16_t, 8> lane_words{};
    std::array<std::array<std::uint16_t, 12>, 8> lanes{};  // byte 23 of a record is the lane's colour
    std::vector<std::string> cup_files;                    // 23 disc paths, by cup
    std::array<std::uint8_t, 24> block_24{};
    std::array<std::uint8_t, 112> block_112_a{};
    std::array<std::uint8_t, 112> block_112_b{};
    std::array<std::uint8_t, 16> block_16{};

    bool operator==(const BracketTables&) const = default;
};

// The bytes up to the first zero (all of them when none) as UTF-8 text, each
// invalid byte replaced by U+FFFD, with every "\" turned into "/".
std::string cup_file_path(std::span<const std::uint8_t> bytes);

// Reads the lane words, the lanes, the cup file table and its texts and the
// four blocks of the whole STD_REL.BIN, in that order; the first read past
// the file's end fails with "0x{:08x}+{} is past STD_REL.BIN" (32 for a text).
Result<BracketTables> load_tables(std::span<const std::uint8_t> image);

}  // namespace kq::bracket
