/*
 * Draws the flee bubbles in software from emulated VRAM and works out where each one sits and
 * points. The layout bytes are read from the executable first, and the drawing calls take them
 * along with the bubble items. Each bubble's picture is sampled through an inverse rotation, then
 * a row of glyphs is blitted over it. Item positions count from the screen centre and are moved to
 * canvas coordinates only while drawing.
 */
#include "formats/battle/flee_bubble.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "formats/battle/battle_hud.hpp"
#include "formats/psx/exe.hpp"
#include "formats/script/overworld.hpp"

namespace kq::flee_bubble {

Result<Layout> load(std::span<const std::uint8_t> exe_bytes) {
    KQ_TRY(const exe::PsxExe exe, exe::parse_psx_exe(exe_bytes));
    KQ_TRY(const exe::View v, exe::exe_address_range(exe, kLayoutAddress, 10));
    Layout out{};
    std::copy(v.begin(), v.end(), out.begin());
    return out;
}

namespace {

// Walks canvas pixels and maps each back into the picture, rather than pushing texels forward, so
// turning or enlarging leaves no holes.
Status draw_picture(dialogue::Canvas& canvas, const vram::Vram& vram, const Layout& layout, const BubbleItem& b) {
    const std::int32_t width = layout[kLayoutWidth];
    const std::int32_t height = layout[kLayoutHeight];
    const std::uint8_t sixteenths = b.size < kSmallSize ? layout[kLayoutSmallScale] : layout[kLayoutLargeScale];
    // An empty picture or a zero scale counts as success with nothing drawn; the scale is also a
    // divisor further down.
    if (width == 0 || height == 0 || sixteenths == 0) return {};
    const double scale = sixteenths / 16.0;
    const double radians = b.angle / 4096.0 * 2.0 * std::numbers::pi;
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    const std::int64_t ax = std::int64_t{b.position.x} + 160;
    const std::int64_t ay = std::int64_t{b.position.y} + 120;
    const double far_x = std::max(kCentreX, width - kCentreX);
    const double far_y = std::max(kCentreY, height - kCentreY);
    // The distance from the anchor to the picture's farthest corner, plus one pixel of margin,
    // which holds at any angle. A 24 x 24 picture at scale 16 has far sides 13 and 12, so reach is
    // 19.
    const auto reach = static_cast<std::int64_t>(std::ceil(scale * std::hypot(far_x, far_y))) + 1;
    // Only the part of the square around the anchor that lies on the canvas.
    const std::int64_t dy0 = std::max(-reach, -ay);
    const std::int64_t dy1 = std::min(reach, std::int64_t{canvas.height} - 1 - ay);
    const std::int64_t dx0 = std::max(-reach, -ax);
    const std::int64_t dx1 = std::min(reach, std::int64_t{canvas.width} - 1 - ax);
    for (std::int64_t dy = dy0; dy <= dy1; ++dy) {
        for (std::int64_t dx = dx0; dx <= dx1; ++dx) {
            const std::int64_t x = ax + dx;
            const std::int64_t y = ay + dy;
            // The pixel's centre turned back and scaled into the picture;
            // the picture's downward axis ends up along the angle.
            const double px = static_cast<double>(dx) + 0.5;
            const double py = static_cast<double>(dy) + 0.5;
            const double bx = (px * c - py * s) / scale + kCentreX;
            const double by = (px * s + py * c) / scale + kCentreY;
            // Floor, not a plain cast: a cast would turn -0.5 into 0 and smear an extra line of
            // texels along the left and top edges.
            const auto column = static_cast<std::int64_t>(std::floor(bx));
            const auto row = static_cast<std::int64_t>(std::floor(by));
            if (column < 0 || row < 0 || column >= width || row >= height) continue;
            // The mask wraps negative offsets within the page: frame 0 starts at u = 184, frame 3
            // at u = 0, and row 0 reads v = 128.
            const auto u = static_cast<std::uint32_t>((kFrameStride * std::int64_t{b.kind} - 72 + column) & 0xff);
            const auto v = static_cast<std::uint32_t>((row - 128) & 0xff);
            KQ_TRY(const std::uint16_t texel, vram::sample_texel(vram, kPage, kClut, u, v));
            if (texel == 0) continue;
            canvas.at(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)) =
                dialogue::opaque(dialogue::texel_colour(texel));
        }
    }
    return {};
}

}  // namespace

Status draw(dialogue::Canvas& canvas, const vram::Vram& vram, const Layout& layout, std::span<const BubbleItem> bubbles,
            std::size_t index) {
    if (index >= bubbles.size()) return invalid_data("flee bubble {} past the list of {}", index, bubbles.size());
    KQ_CHECK(draw_picture(canvas, vram, layout, bubbles[index]));
    // Capped at the five cells the layout has room for, so a larger count byte cannot read past
    // its end.
    const std::size_t glyphs = std::min<std::size_t>(layout[kLayoutGlyphCount], layout.size() - kLayoutGlyphs);
    for (std::size_t i = 0; i < glyphs; ++i) {
        const std::uint32_t cell = layout[kLayoutGlyphs + i];
        KQ_CHECK(battle_hud::blit_vram_rect(
            canvas, vram, kPage, kClut, {kGlyphX + kGlyphStep * static_cast<std::int32_t>(i), kGlyphY, 16, 16},
            battle_hud::source_word(16 * cell, kGlyphRow, 16, 16), battle_hud::kNeutralTint));
    }
    return {};
}

Result<std::vector<std::uint8_t>> render(const vram::Vram& vram, const Layout& layout,
                                         std::span<const BubbleItem> bubbles) {
    dialogue::Canvas canvas(dialogue::kScreenWidth, dialogue::kScreenHeight);
    // Later bubbles cover earlier ones. The glyph row is redrawn at the same place with each
    // bubble, so an empty list gives a canvas without it.
    for (std::size_t i = 0; i < bubbles.size(); ++i) KQ_CHECK(draw(canvas, vram, layout, bubbles, i));
    return dialogue::canvas_to_rgba8(canvas);
}

}  // namespace kq::flee_bubble

namespace kq::scene_view {

flee_bubble::BubbleItem new_bubble_item(dialogue::Point screen, std::int32_t size, std::uint8_t kind) {
    flee_bubble::BubbleItem b;
    b.screen = screen;
    b.position = {std::clamp(screen.x, -140, 140), std::clamp(screen.y, -100, 100)};
    b.size = size;
    b.kind = kind;
    // A point already inside the limits keeps angle 0, since anchor and fighter coincide and there
    // is no direction to take.
    if (b.position.x != screen.x || b.position.y != screen.y) {
        // The heading routine gives 2048 toward +y; half a turn more makes
        // straight down 0.
        const std::int32_t dx = std::clamp(screen.x - b.position.x, -32768, 32767);
        const std::int32_t dy = std::clamp(screen.y - b.position.y, -32768, 32767);
        // For a fighter straight below, 2048 + 2048 makes 4096, which the mask wraps to 0.
        b.angle = static_cast<std::int16_t>((overworld::heading_to(dy, dx) + 2048) & 0xfff);
    }
    return b;
}

}  // namespace kq::scene_view
