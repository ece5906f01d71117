#pragma once
// The creature status view: its layout tables and texts, read once from the
// boot executable. Records whose fields only the drawing reads are kept as the
// bytes they are stored as.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "base/error.hpp"

namespace kq::zendrak_view {

using Bytes = std::vector<std::uint8_t>;
template <std::size_t N>
using Block = std::array<std::uint8_t, N>;

struct ZendrakViewTables {
    Block<56> layout{};                        // 0x8012c374
    Block<168> block_168{};                    // 0x8012bf90
    Block<21> byte_fields{};                   // 0x8012b984
    std::array<Block<8>, 13> values_13{};      // 0x8012bf28
    std::array<Block<10>, 6> records_6{};      // 0x8012bbb0
    Block<104> record_104{};                   // 0x8012be28
    std::array<Block<10>, 12> records_12{};    // 0x8012bc28
    std::array<Block<8>, 4> values_4{};        // 0x8012bca0
    std::array<Block<10>, 18> records_18_a{};  // 0x8012bcc0
    std::array<Block<10>, 18> records_18_b{};  // 0x8012bd74
    std::array<Block<8>, 12> records_12x8{};   // 0x8012be90
    std::array<Block<8>, 7> values_7{};        // 0x8012bef0
    Block<2> two_bytes{};                      // 0x8013b370
    std::array<std::int32_t, 6> words_i32{};   // 0x8012b99c
    std::vector<Bytes> page_texts;             // 8, table at 0x8012c3bc
    std::vector<Bytes> texts_6;                // 6, table at 0x8012c880
    Bytes text;                                // 0x8012c898
    std::vector<Bytes> texts_10;               // 10, table at 0x8012c3dc
    std::array<std::uint32_t, 6> words_a{};    // 0x8012adbc
    std::array<std::uint32_t, 6> words_b{};    // 0x8012ad9c

    bool operator==(const ZendrakViewTables&) const = default;
};

// Checks the executable's header, then reads the tables in the order of the
// fields above; the first failing read ends the load with its message.
Result<ZendrakViewTables> load_tables(std::span<const std::uint8_t> exe_bytes);

}  // namespace kq::zendrak_view
