#pragma once
// The battle's command menu: the command names of the battle overlay, the
// slide-in window of the partner's commands (and both players' windows in
// the two-player mode) drawn from the emulated VRAM, and the pointer's pick.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "base/error.hpp"
#include "formats/psx/exe.hpp"
#include "formats/psx/vram.hpp"
#include "formats/text/dialogue.hpp"
#include "formats/text/font.hpp"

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
// The window

// The window's edges by its x and y steps, from the screen centre.
inline constexpr std::array<std::int32_t, 8> kXEdges = {-152, -151, -148, -143, -136, -126, -114, -100};
inline constexpr std::array<std::int32_t, 8> kYEdges = {-120, -106, -94, -84, -77, -72, -69, -68};

inline constexpr std::uint8_t kPatternEnd = 255;
// The frame's pieces, left to right, by pattern.
inline constexpr std::array<std::array<std::uint8_t, 10>, 6> kFramePatterns = {{
    {0, 1, 3, 255},
    {0, 1, 2, 4, 255},
    {0, 1, 2, 1, 3, 255},
    {0, 1, 2, 1, 2, 1, 3, 255},
    {0, 1, 2, 1, 2, 1, 2, 4, 255},
    {0, 1, 2, 1, 2, 1, 2, 1, 3, 255},
}};

struct FramePiece {
    std::uint8_t u;
    std::uint8_t width;
};
inline constexpr std::array<FramePiece, 5> kFramePieces = {{{0, 11}, {11, 14}, {25, 14}, {39, 11}, {50, 11}}};

// The sprites' page (VRAM (960, 256)), palette and texel row.
inline constexpr std::uint16_t kMenuPage = 31;
inline constexpr std::uint16_t kMenuClut = 31825;
inline constexpr std::uint8_t kPieceRow = 224;
// The frame's height and the cursor's texels on the same page; to be
// checked on a real disc.
inline constexpr std::int32_t kFrameHeight = 22;
inline constexpr std::uint8_t kCursorU = 64;
inline constexpr std::uint8_t kCursorV = 224;
inline constexpr std::int32_t kCursorSize = 22;
inline constexpr std::int32_t kRowHeight = 14;
// The second player's window lies this far right of the first player's.
inline constexpr std::int32_t kPlayerStride = 166;

// One command of a menu: its move (255: none), one attribute byte of that
// move and the command's name in the game's text codes.
struct MenuEntry {
    std::uint8_t move = 255;
    std::uint8_t attribute = 0;
    Bytes name;

    bool operator==(const MenuEntry&) const = default;
};

struct CommandMenu {
    std::uint8_t x_step = 0;  // 0..7 in kXEdges
    std::uint8_t y_step = 0;  // 0..7 in kYEdges
    std::vector<MenuEntry> entries;
    std::uint8_t pattern = 0;  // 0..5 in kFramePatterns
    std::uint32_t row = 0;     // the highlighted row
    std::uint32_t rows = 0;

    bool operator==(const CommandMenu&) const = default;
};

// Draws the window onto `canvas`, `x_offset` pixels right of its place: the
// pattern's frame pieces from the window's corner (x edge + 160, y edge +
// 120) on, every entry's name into a text layer with the highlighted one's
// shown under the frame, and the cursor sprite at (x edge - 14 row + 157,
// y edge + 120). A step above 7 or a pattern above 5 is refused; a failed
// texel fetch ends the drawing.
Status draw_entries(dialogue::Canvas& canvas, const vram::Vram& vram, const font::Font& font, const CommandMenu& menu,
                    std::int32_t x_offset);

// The window on a fresh 320 x 240 canvas, as RGBA8 bytes.
Result<Bytes> draw(const CommandMenu& menu, const vram::Vram& vram, const font::Font& font);

// The frame pattern the two-player windows take for a number of entries:
// entries - 2, within the patterns.
std::uint8_t two_player_pattern(std::size_t entries);

// Both players' windows, player 2's drawn first, player 1's 166 pixels
// left of it; each takes the pattern of its number of entries.
Result<Bytes> draw_two_player(const CommandMenu& player1, const CommandMenu& player2, const vram::Vram& vram,
                              const font::Font& font);

struct Hit {
    std::uint8_t changed = 2;  // 0: the same row, 1: another row, 2: no row
    std::uint32_t row = 0;

    bool operator==(const Hit&) const = default;
};

// The row under the pointer (picture pixels). With fewer than two rows, or
// with the pointer's x outside the band between y edge + 120 and x edge +
// 120, no row. Otherwise rows from 2 (`pressed`) or 1 on are tried, row u
// over the pointer's y in (m - 15, m) with m = 14 rows + 27 - 14 u; the first
// hit becomes the highlighted row.
Hit hit_test(CommandMenu& menu, dialogue::Point pointer, bool pressed);

}  // namespace kq::command_menu
