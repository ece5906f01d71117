#pragma once
// The field game menu: the tables of its pictures, labels, pointer and lines,
// read once from the boot executable; the open menu with its pad step, mouse
// test and window animation; and its drawing onto a 320 x 240 frame.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "base/error.hpp"
#include "formats/psx/vram.hpp"
#include "formats/text/dialogue.hpp"
#include "formats/text/font.hpp"

namespace kq::game_menu {

inline constexpr std::uint32_t kIconsAddress = 0x8012bae4;    // 8 records of 12 bytes
inline constexpr std::uint32_t kLabelsAddress = 0x8012bb44;   // 8 records of 8 bytes
inline constexpr std::uint32_t kLinesAddress = 0x8012bb84;    // 3 records of 10 bytes
inline constexpr std::uint32_t kPointerAddress = 0x8013b328;  // 8 arrays of 8 bytes
inline constexpr std::uint32_t kTitleAddress = 0x8012b970;    // at most 17 bytes
inline constexpr std::size_t kTitleLength = 17;

struct MenuIcon {
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::uint8_t palette_row = 0;
    std::uint8_t width = 0;
    std::uint8_t height = 0;
    std::uint8_t u = 0;
    std::uint8_t v = 0;
    bool locked = false;

    bool operator==(const MenuIcon&) const = default;
};

struct MenuLabel {
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::uint8_t width = 0;
    std::uint8_t height = 0;
    std::uint8_t u = 0;
    std::uint8_t v = 0;

    bool operator==(const MenuLabel&) const = default;
};

// One of the eight pieces of the pointer: a source rectangle by its edges in
// texels, an offset and a size.
struct PointerPiece {
    std::uint8_t left = 0;
    std::uint8_t right = 0;
    std::uint8_t top = 0;
    std::uint8_t bottom = 0;
    std::int8_t dx = 0;
    std::int8_t dy = 0;
    std::uint8_t width = 0;
    std::uint8_t height = 0;

    bool operator==(const PointerPiece&) const = default;
};

// A line relative to the screen centre (160, 120).
struct MenuLine {
    std::int16_t x0 = 0;
    std::int16_t y0 = 0;
    std::int16_t x1 = 0;
    std::int16_t y1 = 0;
    bool bright = false;

    bool operator==(const MenuLine&) const = default;
};

struct GameMenuTables {
    std::vector<std::uint8_t> title;  // 2-byte codes, cut at the first zero byte
    std::array<MenuIcon, 8> icons{};  // record 0 is never drawn or chosen
    std::array<MenuLabel, 8> labels{};
    std::array<PointerPiece, 8> pointer{};
    std::array<MenuLine, 3> lines{};

    bool operator==(const GameMenuTables&) const = default;
};

// Checks the executable's header, then reads the icons, labels, lines, pointer
// pieces and title in that order; fails with the reader's message.
Result<GameMenuTables> load_tables(std::span<const std::uint8_t> exe_bytes);

// ---------------------------------------------------------------------------
// The open menu

// Cue codes the menu queues for the scene.
inline constexpr std::uint8_t kCueOpened = 0;
inline constexpr std::uint8_t kCueClosing = 1;
inline constexpr std::uint8_t kCueMoved = 2;
inline constexpr std::uint8_t kCueAccepted = 3;
inline constexpr std::uint8_t kCueRefused = 4;

// Results of the pad step: 0..6 the accepted entry less one, 7 cancelled.
inline constexpr std::uint8_t kResultCancelled = 7;
inline constexpr std::uint8_t kResultNone = 255;

inline constexpr std::uint8_t kSleepEntry = 6;
inline constexpr std::uint8_t kFishingEntry = 7;

// The window: at (94, 40), 132 wide, 110 high with seven entries and 149
// with eight.
inline constexpr dialogue::PixelRect kWindowSeven{94, 40, 132, 110};
inline constexpr dialogue::PixelRect kWindowEight{94, 40, 132, 149};
inline constexpr std::uint32_t kWindowFill = 0x40382D;

// The growing window: from the rectangle the scene gives to the menu's own.
struct MenuAnimation {
    dialogue::PixelRect start;
    dialogue::PixelRect target;

    bool operator==(const MenuAnimation&) const = default;
};

// A window rectangle by its edges (right = x + width, bottom = y + height).
struct WindowEdges {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;

    bool operator==(const WindowEdges&) const = default;
};

// The open menu. Entries 1..count-1 are shown in rows of three (1-3, 4-6,
// 7); the scene holds at most one and drops it once it has closed.
struct GameMenu {
    std::vector<std::uint8_t> cues;  // drained by the scene each frame
    font::TextLayer text;            // the title at row 232
    std::optional<MenuAnimation> anim;
    bool closing = false;
    std::uint8_t step = 0;  // 0..5; the menu takes input at 5
    std::array<bool, 8> locked{};
    std::uint8_t cursor = 1;
    std::uint8_t count = 7;

    // A fresh menu: fishing 0 gives seven entries with the cursor on entry
    // 1; any other value eight with the cursor on the fishing entry 7, which
    // fishing 1 locks. Entries 1..5 are locked by their icons, entry 6 unless
    // sleeping is allowed. Queues cue 0 and draws the title.
    static GameMenu create(const GameMenuTables& tables, const font::Font& font, std::uint8_t fishing,
                           bool sleep_enabled, std::optional<dialogue::PixelRect> start);

    // One pad word: moves the cursor, then Cross accepts the entry under it
    // (cursor - 1; a locked entry is refused with 255) and Triangle cancels
    // (7). Returns 255 while the window grows or closes.
    std::uint8_t handle_input(std::uint16_t pad, bool sleep_enabled);
};

// The window grows (an opening animation before its full step 5).
bool animating(const GameMenu& menu);

// The mouse over the menu: the first entry whose icon or label holds the
// point becomes the current one (cue 2 when it changes). Nothing is hit while
// the window grows or closes.
struct MenuPick {
    bool hit = false;
    std::uint8_t entry = 0;

    bool operator==(const MenuPick&) const = default;
};
MenuPick pick_at_cursor(GameMenu& menu, const GameMenuTables& tables, std::int32_t x, std::int32_t y);

// One frame of the window animation: the window's edges at the current step
// (opening: steps 0..4, then 5; closing: down from 5 to 0, queueing cue 1 on
// the first closing frame after a full opening). None when there is nothing
// to animate.
std::optional<WindowEdges> window_anim_step(GameMenu& menu);

// The low `max_digits` decimal digits of `value`, the units first, without
// the zeros above the highest other digit; at least one digit.
std::vector<std::uint8_t> decimal_digits(std::uint32_t value, std::uint32_t max_digits);

// A source rectangle by its edges in texels: left, top, right, bottom.
using TexelEdges = std::array<std::int32_t, 4>;

// Draws a source rectangle of the 4-bit page at VRAM (896, 256) scaled onto
// `dest` (texel centres sampled, both coordinates wrapping at 256) through
// the 16 colours at `clut`; colour 0 is clear, a dimmed picture is drawn at
// 50/128 of its brightness. The edges are plain integers, so a picture
// ending on the page's last row (bottom 256) is read to its end.
void blit_vram_region(dialogue::Canvas& canvas, const vram::Vram& vram, dialogue::PixelRect dest, TexelEdges source,
                      std::uint16_t clut, bool dimmed);

// The menu's frame: the window, the icons and labels (the one under the
// cursor blinking, locked ones dimmed), the title, two lines, the year and
// the day (`day` at least 0, shown as day + 1) and the pointer, as 320 x 240
// RGBA8 bytes.
Result<dialogue::Bytes> draw(const GameMenu& menu, const GameMenuTables& tables, const vram::Vram& vram,
                             const font::Font& font, const std::optional<dialogue::WindowCorners>& corners,
                             std::int32_t day, std::uint8_t year, std::uint16_t frame);

// ---------------------------------------------------------------------------
// Plain lists

// A plain list of rows 13 pixels high: the row under the cursor and the
// first visible entry.
struct PlainList {
    std::uint32_t current = 0;
    std::uint32_t first = 0;

    bool operator==(const PlainList&) const = default;
};

struct RowPick {
    std::uint8_t code = 2;  // 1 the row changed, 0 the same row, 2 no row
    std::uint32_t row = 0;

    bool operator==(const RowPick&) const = default;
};

// The mouse over a plain list of `rows` rows inside `rect` (its x, y and
// width count): row n lies at y + 4 + 13 (first + n) and is 13 pixels high;
// a hit row becomes the current one.
RowPick pick_list_row(PlainList& list, dialogue::PixelRect rect, std::uint32_t rows, dialogue::Point point);

}  // namespace kq::game_menu
