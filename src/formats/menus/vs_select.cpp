/*
 * Runs two choice menus one after the other, a frame at a time, and paints lists of sprite
 * commands. new_menu sets up the first menu; each append_text call then feeds the pad to
 * menu_input, steps the fade and advances the phase, with all state held in VsMenu. When the first
 * menu has closed, the same cursor, fade and phase fields are reset for the second. Cues pile up
 * in the menu and are not cleared here. Drawing is separate: the command builders fill entries
 * that draw_list hands to draw_cmd.
 */
#include "formats/menus/vs_select.hpp"

#include <algorithm>
#include <array>

namespace kq::vs_select {

MenuCursor new_cursor(std::uint32_t count_a, std::uint32_t count_b) {
    const std::uint32_t fewer = std::min(count_a, count_b);
    MenuCursor c;
    // A layout needs as many entries in both rosters as its longest match: counts 4 and 7 give
    // last 1, so one or three battles can be chosen.
    c.last = fewer < 3 ? 0 : fewer < 5 ? 1 : 2;
    c.wait = 6;
    return c;
}

VsMenu new_menu(std::uint32_t count_a, std::uint32_t count_b) {
    VsMenu m;
    m.cursor = new_cursor(count_a, count_b);
    m.fade.out_counter = 1;
    m.fade.out_steps = kMenuFadeSteps;
    m.fade.level = title::FadeRamp::kDark;
    return m;
}

std::vector<std::uint8_t> menu_input(MenuCursor& cursor, std::uint32_t pad) {
    std::vector<std::uint8_t> cues;
    if (cursor.closed != 0) return cues;
    // Cross wins over a direction pressed in the same frame, and the choice stays frozen from then
    // on because closed stops all later input.
    if ((pad & kPadCross) != 0) {
        cursor.closed = 1;
        cues.push_back(kCueConfirm);
        return cues;
    }
    ++cursor.frames;
    cursor.blink = static_cast<std::uint8_t>((cursor.frames >> 3) & 1);
    const unsigned choices = unsigned{cursor.last} + 1;
    if ((pad & kPadLeft) != 0) {
        // Adding `last` steps back by one without going below zero: with last 2, choice 0 becomes
        // 2.
        cursor.choice = static_cast<std::uint8_t>((cursor.choice + unsigned{cursor.last}) % choices);
        cues.push_back(kCueMove);
    }
    if ((pad & kPadRight) != 0) {
        cursor.choice = static_cast<std::uint8_t>((cursor.choice + 1u) % choices);
        cues.push_back(kCueMove);
    }
    return cues;
}

namespace {

void start_closing(VsMenu& menu) {
    menu.phase = 2;
    menu.phase_counter = 0;
    menu.fade = title::FadeRamp{};
    // Starts from the level last shown, so closing does not jump in brightness.
    menu.fade.level = menu.fade_level;
    menu.fade.in_counter = 1;
    menu.fade.in_steps = kMenuFadeSteps;
}

constexpr std::array<std::uint8_t, 3> kBattlesByChoice{1, 3, 5};

}  // namespace

void append_text(VsMenu& menu, std::uint32_t pad) {
    if (menu.done != 0) return;
    // Input runs before the phases, so while the menu waits a Cross starts the closing in the same
    // frame; during the opening it is remembered in closed until the sixth frame.
    const std::vector<std::uint8_t> cues = menu_input(menu.cursor, pad);
    menu.cues.insert(menu.cues.end(), cues.begin(), cues.end());
    const title::FadeStep fade = title::step_fade(menu.fade, 0);
    menu.fade_active = fade.active;
    menu.fade_level = fade.level;
    switch (menu.phase) {
        case 0:
            if (++menu.phase_counter < kPhaseFrames) break;
            menu.phase_counter = 0;
            if (menu.cursor.closed != 0)
                start_closing(menu);
            else
                menu.phase = 1;
            break;
        case 1:
            if (menu.cursor.closed != 0) start_closing(menu);
            break;
        default: {
            if (++menu.phase_counter < kPhaseFrames) break;
            if (menu.cursor.second != 0) {
                // The phase stays at 2 here; done alone stops later frames.
                menu.done = 1;
                menu.arena = menu.cursor.choice;
                break;
            }
            menu.battles_set = 1;
            // Must read the choice before the cursor is replaced below; choice 2 gives 5 battles.
            menu.battles = kBattlesByChoice[std::min<std::size_t>(menu.cursor.choice, kBattlesByChoice.size() - 1)];
            menu.cursor = MenuCursor{};
            menu.cursor.second = 1;
            menu.cursor.last = kArenaChoices - 1;
            menu.cursor.wait = 6;
            // The arena menu fades in as the first one did.
            menu.phase = 0;
            menu.phase_counter = 0;
            menu.fade = title::FadeRamp{};
            menu.fade.level = menu.fade_level;
            menu.fade.out_counter = 1;
            menu.fade.out_steps = kMenuFadeSteps;
            break;
        }
    }
}

SpriteCmd fill_cmd(std::uint32_t rgb, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
    SpriteCmd c;
    c.kind = kCmdFill;
    c.colour = rgb;
    c.x = x;
    c.y = y;
    c.w = w;
    c.h = h;
    return c;
}

SpriteCmd text_cmd(std::uint32_t u, std::uint32_t v, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
    SpriteCmd c = fill_cmd(0, x, y, w, h);
    c.kind = kCmdText;
    c.u = u;
    c.v = v;
    return c;
}

SpriteCmd quad_cmd(std::uint16_t page, std::uint16_t clut, std::uint32_t u, std::uint32_t v, std::uint32_t sw,
                   std::uint32_t sh, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
    SpriteCmd c = fill_cmd(0, x, y, w, h);
    c.kind = kCmdQuad;
    c.page = page;
    c.clut = clut;
    c.u = u;
    c.v = v;
    c.sw = sw;
    c.sh = sh;
    return c;
}

namespace {

// 0xRRGGBB as the canvas's colour word 0xBBGGRR.
std::uint32_t rgb_word(std::uint32_t rgb) {
    return dialogue::colour_word(static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
                                 static_cast<std::uint8_t>(rgb));
}

}  // namespace

Status draw_cmd(const SpriteCmd& cmd, dialogue::Canvas& canvas, const vram::Vram& vram, const font::TextLayer& text,
                const font::Font& font) {
    switch (cmd.kind) {
        case kCmdFill: dialogue::fill_rect(canvas, {cmd.x, cmd.y, cmd.w, cmd.h}, rgb_word(cmd.colour), false); break;
        case kCmdText:
            dialogue::blit_text_layer_tinted(canvas, font, text, 0, {cmd.x, cmd.y, cmd.w, cmd.h}, {cmd.u, cmd.v},
                                             false);
            break;
        case kCmdQuad: {
            if (cmd.w < 1 || cmd.h < 1) break;
            const auto w = static_cast<std::uint64_t>(cmd.w);
            const auto h = static_cast<std::uint64_t>(cmd.h);
            for (std::uint64_t i = 0; i < h; ++i) {
                const std::int64_t y = std::int64_t{cmd.y} + static_cast<std::int64_t>(i);
                // Scales by truncation: 10 source texels over 20 pixels use each one twice, so
                // pixel 5 reads offset 2.
                const std::uint64_t v = cmd.v + std::uint64_t{cmd.sh} * i / h;
                for (std::uint64_t j = 0; j < w; ++j) {
                    const std::int64_t x = std::int64_t{cmd.x} + static_cast<std::int64_t>(j);
                    // Tested before sampling, so a pixel off the canvas cannot raise a texel
                    // error, and before the casts that need non-negative coordinates.
                    if (!canvas.contains(x, y)) continue;
                    const std::uint64_t u = cmd.u + std::uint64_t{cmd.sw} * j / w;
                    // Coordinates wrap at 256 texels: u 250 with offset 10 reads column 4.
                    KQ_TRY(const std::uint16_t texel,
                           vram::sample_texel(vram, cmd.page, cmd.clut, static_cast<std::uint32_t>(u & 0xffu),
                                              static_cast<std::uint32_t>(v & 0xffu)));
                    if (texel == 0) continue;
                    canvas.at(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)) =
                        dialogue::opaque(dialogue::texel_colour(texel));
                }
            }
            break;
        }
        default: dialogue::fill_rect(canvas, {cmd.x, cmd.y, cmd.w, cmd.h}, rgb_word(kUnknownCmdColour), false); break;
    }
    return {};
}

Status draw_list(const std::vector<SpriteCmd>& list, dialogue::Canvas& canvas, const vram::Vram& vram,
                 const font::TextLayer& text, const font::Font& font) {
    // Later entries are painted first, so the first entry ends up on top; a failure stops the list
    // and leaves what was already drawn on the canvas.
    for (auto it = list.rbegin(); it != list.rend(); ++it) KQ_CHECK(draw_cmd(*it, canvas, vram, text, font));
    return {};
}

}  // namespace kq::vs_select
