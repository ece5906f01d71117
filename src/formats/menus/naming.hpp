#pragma once
// The naming screen's tables: character grids, prompts and button places of
// the shop overlay SHOP_REL.BIN, and cursor frames of the boot executable.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "base/error.hpp"

namespace kq::naming {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint32_t kOverlayBase = 0x80080800;
inline constexpr std::uint32_t kGridPointerTable = 0x8008860c;  // entries 4 and 5 name the grids
inline constexpr std::uint32_t kButtonPlacesAddress = 0x80088624;
inline constexpr std::uint32_t kButtonMovesAddress = 0x80088648;
inline constexpr std::uint32_t kRowExitsLowAddress = 0x80088654;   // rows 0..2
inline constexpr std::uint32_t kRowExitsHighAddress = 0x8008865c;  // rows 3..8
inline constexpr std::uint32_t kPromptAddresses[4] = {0x80088290, 0x800882a4, 0x800882c4, 0x800882d4};
inline constexpr std::uint32_t kCursorFramesAddress = 0x8013bc5c;  // boot executable, 80 bytes
inline constexpr std::size_t kGridRows = 9;

struct ButtonPlace {
    std::uint16_t x = 0;
    std::uint16_t y = 0;
    std::uint16_t third = 0;

    bool operator==(const ButtonPlace&) const = default;
};

struct NamingTables {
    std::array<std::vector<Bytes>, 2> grids;     // 9 rows each, 5 two-byte codes a row
    std::array<Bytes, 4> prompts;                // tamer, partner, two fixed labels
    std::array<ButtonPlace, 6> button_places{};  // 3 Back, 4 End
    std::array<std::uint16_t, 6> button_moves{};
    std::array<std::uint16_t, kGridRows> row_exits{};
    std::array<std::array<std::uint8_t, 16>, 5> cursor_frames{};

    bool operator==(const NamingTables&) const = default;
};

// Reads the button places, moves and row exits of the overlay, the cursor
// frames of the executable, the two grids and the four prompts, in that
// order. An overlay read before 0x80080800 fails with "0x{:08x} is before the
// shop overlay", one past its end with "0x{:08x}+{} is past the shop overlay";
// a string without a zero byte before the end fails with "unterminated
// overlay string"; the executable's reads fail with its reader's messages.
Result<NamingTables> load_tables(std::span<const std::uint8_t> overlay, std::span<const std::uint8_t> exe_bytes);

}  // namespace kq::naming
