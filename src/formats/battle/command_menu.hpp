#pragma once
// The battle's command menu: the command names of the battle overlay, and
// the menu's rows under the mouse.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "base/error.hpp"
#include "formats/psx/exe.hpp"
#include "formats/text/dialogue.hpp"

namespace kq::command_menu {

using Bytes = std::vector<std::uint8_t>;

// BTL_REL.BIN is loaded at this address; its name table lies at kNamesTable.
inline constexpr std::uint32_t kBattleOverlayAddress = 0x80052ae0;
inline constexpr std::uint32_t kNamesTable = 0x8007b454;
inline constexpr std::uint32_t kNameCount = 7;
inline constexpr std::uint64_t kExeNameLimit = 32;

// The 7 names through the table of u32 pointers at `address` of the overlay.
// A pointer into the overlay reads to the first zero byte (or the file's
// end); any other is read in the executable, at most 32 bytes, to the first
// zero byte.
Result<std::vector<Bytes>> read_name_table(const exe::Overlay& overlay, std::uint32_t address, const exe::PsxExe& exe);

// The command names of BTL_REL.BIN (`overlay_bytes`) with the boot executable's bytes.
Result<std::vector<Bytes>> load_names(std::span<const std::uint8_t> overlay_bytes,
                                      std::span<const std::uint8_t> exe_bytes);

// ---------------------------------------------------------------------------
// The menu

// The window's edges by slide step, as offsets from the screen's centre.
inline constexpr std::array<std::int32_t, 8> kXEdges = {-152, -151, -148, -143, -136, -126, -114, -100};
inline constexpr std::array<std::int32_t, 8> kYEdges = {-120, -106, -94, -84, -77, -72, -69, -68};
inline constexpr std::int32_t kRowHeight = 14;

// The menu as the battle shows it: its slide steps (0..7), the commands, the
// frame pattern, the highlighted row and the number of rows.
struct CommandMenu {
    std::uint8_t x_step = 0;
    std::uint8_t y_step = 0;
    std::vector<std::uint8_t> commands;
    std::uint8_t pattern = 0;
    std::uint8_t highlighted = 0;
    std::uint8_t rows = 0;
};

struct MenuHit {
    std::uint8_t code = 2;  // 1 the highlighted row changed, 0 the same row, 2 no row
    std::uint8_t row = 0;

    bool operator==(const MenuHit&) const = default;
};

// The row under a point of the picture: none (2) with fewer than two rows or
// a point whose x lies outside the band between the y edge + 120 and the x
// edge + 120 (either way round); else row u (from row 2 when `pressed`, else
// row 1, up to the row count) holds the y values strictly between m - 15
// and m, m = 14 rows + 27 - 14 u, and the first that holds it becomes the
// highlighted row.
MenuHit hit_test(CommandMenu& menu, dialogue::Point point, bool pressed);

}  // namespace kq::command_menu
