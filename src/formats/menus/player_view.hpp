#pragma once
// The tamer status view: its layout tables and texts, read once from the boot
// executable. Records whose fields only the drawing reads are kept as the
// bytes they are stored as.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "base/error.hpp"

namespace kq::player_view {

using Bytes = std::vector<std::uint8_t>;
template <std::size_t N>
using Block = std::array<std::uint8_t, N>;

// A cell of page 1's grid.
struct PageSlot {
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::array<std::uint8_t, 3> bytes{};

    bool operator==(const PageSlot&) const = default;
};

struct WordByte {
    std::uint16_t word = 0;
    std::uint8_t byte = 0;

    bool operator==(const WordByte&) const = default;
};

using Shorts8 = std::array<std::int16_t, 8>;

struct PlayerViewTables {
    Block<110> layout_a{};                              // 0x8012c038
    Block<88> layout_b{};                               // 0x8012c0a8
    Block<80> layout_c{};                               // 0x8012c404
    std::array<PageSlot, 62> slots{};                   // 0x8012c100
    std::array<WordByte, 12> word_bytes{};              // 0x8012c6e0
    std::array<Block<8>, 6> records_6{};                // 0x8012c7a4
    std::array<Block<11>, 11> heads_11{};               // first 11 bytes of 62-byte records at 0x801354b0
    std::array<std::uint8_t, 32> kind_bytes{};          // byte 9 of the first 32 64-byte records at 0x80138b5c
    std::array<Block<9>, 14> records_14{};              // first 9 bytes of 10-byte records at 0x8012c2e8
    Block<66> block_66{};                               // 0x8012ba84
    Block<4> four_bytes{};                              // 0x8013b374
    std::vector<Bytes> texts_15;                        // table at 0x8012c484
    std::vector<Bytes> descriptions;                    // 45, table at 0x8012c4c0, three lines an entry
    std::array<std::int16_t, 5> shorts_a{};             // 0x8012ba78
    std::array<std::int16_t, 5> shorts_b{};             // 0x8012bac8
    std::vector<Bytes> texts_7;                         // table at 0x8012c468
    std::array<std::vector<Shorts8>, 4> page_boxes;     // 4, 5, 6, 5 records from 0x8012c5a0
    std::array<std::vector<Block<8>>, 4> page_records;  // 4, 5, 6, 5 records from 0x8012c704
    std::vector<Bytes> texts_5;                         // table at 0x8012c454
    std::vector<Bytes> texts_11;                        // table at 0x8012c574
    Bytes text;                                         // 0x8012c898

    bool operator==(const PlayerViewTables&) const = default;
};

// Checks the executable's header, then reads the tables in the order of the
// fields above; the first failing read ends the load with its message.
Result<PlayerViewTables> load_tables(std::span<const std::uint8_t> exe_bytes);

}  // namespace kq::player_view
