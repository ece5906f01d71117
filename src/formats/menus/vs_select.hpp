#pragma once
// The battle mode's choice menus (number of battles, then the arena) and the
// sprite lists that the versus screens are drawn from.

#include <cstdint>
#include <vector>

#include "base/error.hpp"
#include "formats/menus/title.hpp"
#include "formats/psx/vram.hpp"
#include "formats/text/dialogue.hpp"
#include "formats/text/font.hpp"

namespace kq::vs_select {

// The cursor of one choice menu. `last` is the highest choice: the layout,
// 0 (one battle), 1 (one or three) or 2 (one, three or five).
struct MenuCursor {
    std::int32_t frames = 0;  // frames shown; bit 3 blinks the choice
    std::uint8_t choice = 0;
    std::uint8_t last = 0;
    std::uint8_t blink = 0;
    std::uint8_t second = 0;  // 0 the battle count, 1 the arena
    std::uint8_t closed = 0;
    std::uint8_t wait = 0;  // frames before the menu takes input

    bool operator==(const MenuCursor&) const = default;
};

// The cursor for two rosters of `count_a` and `count_b` entries: layout 0
// when the smaller count is below 3, 1 for 3 or 4, 2 for 5 or more; the menu
// waits 6 frames before it takes input.
MenuCursor new_cursor(std::uint32_t count_a, std::uint32_t count_b);

// Pad bits of the menus.
inline constexpr std::uint32_t kPadLeft = 0x8000;
inline constexpr std::uint32_t kPadRight = 0x2000;
inline constexpr std::uint32_t kPadCross = 0x0040;

// Cue codes.
inline constexpr std::uint8_t kCueMove = 2;
inline constexpr std::uint8_t kCueConfirm = 3;

// The three arenas of the second menu.
inline constexpr std::uint8_t kArenaChoices = 3;
// Frames each phase of a menu counts, and the steps of its fades.
inline constexpr std::uint8_t kPhaseFrames = 6;
inline constexpr std::uint16_t kMenuFadeSteps = 6;

// The battle-count menu and then the arena menu.
struct VsMenu {
    std::vector<std::uint8_t> cues;
    std::uint8_t done = 0;
    std::uint8_t arena = 0;
    std::uint8_t battles_set = 0;
    std::uint8_t battles = 0;
    MenuCursor cursor;
    title::FadeRamp fade;
    std::uint8_t phase = 0;  // 0 opening, 1 waiting, 2 closing
    std::uint8_t phase_counter = 0;
    // The fade's output of the last frame.
    bool fade_active = false;
    std::uint8_t fade_level = 0;

    bool operator==(const VsMenu&) const = default;
};

// The menus opened with the battle-count cursor of the two rosters.
VsMenu new_menu(std::uint32_t count_a, std::uint32_t count_b);

// One frame of a cursor: nothing once closed; Cross closes it (cue 3);
// else the frame count (its bit 3 the blink) and Left and Right stepping the
// choice round its `last` + 1 choices, a cue 2 for each change.
std::vector<std::uint8_t> menu_input(MenuCursor& cursor, std::uint32_t pad);

// One frame of the menus (nothing once done): the cursor's cues, the fade,
// and the phases: 6 frames opening, waiting for the cursor to close, 6
// frames closing (fading to black over 6 steps). The first menu's close
// sets the battles (1, 3 or 5 by its choice) and opens the arena menu with
// three choices, fading in again; the second's sets `arena` and `done`.
void append_text(VsMenu& menu, std::uint32_t pad);

// One entry of a sprite list.
inline constexpr std::uint8_t kCmdFill = 1;
inline constexpr std::uint8_t kCmdText = 2;
inline constexpr std::uint8_t kCmdQuad = 3;
inline constexpr std::uint32_t kUnknownCmdColour = 0xffff00;  // 0xRRGGBB

struct SpriteCmd {
    std::uint8_t kind = kCmdFill;
    std::uint32_t colour = 0;  // fills: 0xRRGGBB
    // The destination on the screen.
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t w = 0;
    std::int32_t h = 0;
    // Text: the source corner in the text layer (w x h from there). Quads:
    // the source rectangle of the page.
    std::uint32_t u = 0;
    std::uint32_t v = 0;
    std::uint32_t sw = 0;
    std::uint32_t sh = 0;
    std::uint8_t semi = 0;  // quads: the semi-transparency flag byte
    std::uint16_t page = 0;
    std::uint16_t clut = 0;

    bool operator==(const SpriteCmd&) const = default;
};

SpriteCmd fill_cmd(std::uint32_t rgb, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h);
SpriteCmd text_cmd(std::uint32_t u, std::uint32_t v, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h);
SpriteCmd quad_cmd(std::uint16_t page, std::uint16_t clut, std::uint32_t u, std::uint32_t v, std::uint32_t sw,
                   std::uint32_t sh, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h);

// Draws one command: a fill; a rectangle of the text layer in the font's
// first palette colour (0x808080 without one); a quad scaled by integer steps
// from its source, texel 0 transparent, the others opaque; any other kind a
// yellow fill of its rectangle. A texel the VRAM cannot give ends the quad
// with that error.
Status draw_cmd(const SpriteCmd& cmd, dialogue::Canvas& canvas, const vram::Vram& vram, const font::TextLayer& text,
                const font::Font& font);

// Draws a list from its last entry to its first.
Status draw_list(const std::vector<SpriteCmd>& list, dialogue::Canvas& canvas, const vram::Vram& vram,
                 const font::TextLayer& text, const font::Font& font);

}  // namespace kq::vs_select
