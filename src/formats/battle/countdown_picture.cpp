/*
 * Paints the countdown as two textured quads sharing one centre and scale, the ring first and the
 * glyph over it. render_countdown turns the popup's fixed-point state into screen values, and
 * sprite_corners turns those into the corners the battle text's quad routine expects. It only
 * reads the popup; step_popup is what moves it on.
 */
#include "formats/battle/countdown_picture.hpp"

#include <cmath>
#include <numbers>

#include "formats/battle/battle_text.hpp"
#include "formats/text/dialogue.hpp"

namespace kq::scene_view {

namespace {

// The sprite's four corners (top left, top right, bottom left, bottom
// right) about `centre`, as the quad routine takes them: it moves every
// corner by its own shift, so that shift is taken off here first.
battle_text::Quad sprite_corners(const CountdownSprite& sprite, double cx, double cy, double scale,
                                 std::int32_t angle) {
    // 4096 angle units make a whole turn, so 1024 is a quarter.
    const double radians = static_cast<double>(angle) / 4096.0 * 2.0 * std::numbers::pi;
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    const double hw = sprite.width * scale / 2.0;
    const double hh = sprite.height * scale / 2.0;
    const std::array<std::array<double, 2>, 4> offsets = {{{-hw, -hh}, {hw, -hh}, {-hw, hh}, {hw, hh}}};
    battle_text::Quad out{};
    for (std::size_t i = 0; i < 4; ++i) {
        // With y running down the screen, a positive angle turns the sprite clockwise: at a
        // quarter turn the top left corner lands at the top right.
        const double x = cx + offsets[i][0] * c - offsets[i][1] * s;
        const double y = cy + offsets[i][0] * s + offsets[i][1] * c;
        out[i] = {static_cast<std::int32_t>(std::lround(x)) - battle_text::kShiftX,
                  static_cast<std::int32_t>(std::lround(y)) - battle_text::kShiftY};
    }
    return out;
}

Status draw_sprite(dialogue::Canvas& canvas, const vram::Vram& vram, const CountdownSprite& sprite, std::uint16_t clut,
                   double cx, double cy, double scale, std::int32_t angle) {
    // A popup that has shrunk to nothing is a normal state, so it succeeds without drawing.
    if (scale <= 0.0) return {};
    return battle_text::draw_quad(canvas, vram, sprite_corners(sprite, cx, cy, scale, angle), clut, sprite.u, sprite.v,
                                  sprite.u + sprite.width, sprite.v + sprite.height);
}

}  // namespace

Result<std::vector<std::uint8_t>> render_countdown(const Popup& countdown, const vram::Vram& vram,
                                                   const CountdownCluts& cluts) {
    static_assert(kCountdownPage == battle_text::kTextPage, "the quad routine samples the countdown's page");
    dialogue::Canvas canvas(dialogue::kScreenWidth, dialogue::kScreenHeight);
    const double cx = 160.0 + countdown.x;
    // A rise of 0x40000 lifts the picture by 4 pixels.
    const double cy = 120.0 + countdown.y - static_cast<double>(countdown.rise) / 65536.0;
    const double scale = static_cast<double>(countdown.scale) / 4096.0;
    // The ring comes round every 64 frames. The 16-bit frame counter wraps at 65536, a multiple of
    // 64, so the ring doesn't jump there.
    const std::int32_t turn = static_cast<std::int32_t>((std::int64_t{countdown.frame} * kCountdownRingTurn) & 0xfff);
    KQ_CHECK(draw_sprite(canvas, vram, kCountdownRing, cluts[3], cx, cy, scale, turn));
    // Glyphs below kPopupGlyph come out negative and must be turned away before the cast to an
    // index.
    const std::int32_t frame = std::int32_t{countdown.glyph} - kPopupGlyph;
    if (frame >= 0 && frame < static_cast<std::int32_t>(kCountdownGlyphs.size())) {
        KQ_CHECK(draw_sprite(canvas, vram, kCountdownGlyphs[static_cast<std::size_t>(frame)],
                             cluts[static_cast<std::size_t>(frame)], cx, cy, scale, 0));
    }
    return dialogue::canvas_to_rgba8(canvas);
}

}  // namespace kq::scene_view
