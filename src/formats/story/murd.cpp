/*
 * Paints two full-view pictures: an alpha mask that closes around a point, and the row of life
 * icons. The mask adds up layers whose strength is read from video memory. The icon row takes two
 * steps: lives_picture reduces the box's slide state to what is to be drawn, and lives_box_canvas
 * paints that as a bare outline or as frame and icons.
 */
#include "formats/story/murd.hpp"

#include <algorithm>
#include <cstdlib>

namespace kq::murd_view {
namespace {

// Repeats the top bits of the five-bit value below it, so 31 becomes 255 and 16 becomes 132.
std::int32_t widen(std::uint16_t texel) {
    const std::int32_t v = texel & 31;
    return (v << 3) | (v >> 2);
}

// Copies w x h texels of the source from (sx, 0) to (x, y); texels whose
// flag byte is 0 stay out.
void copy(dialogue::Canvas& canvas, const LifeSource& source, std::uint32_t sx, std::uint32_t w, std::int32_t x,
          std::int32_t y) {
    for (std::uint32_t row = 0; row < 24; ++row) {
        for (std::uint32_t col = 0; col < w; ++col) {
            const std::size_t i = (static_cast<std::size_t>(row) * source.width + sx + col) * 4;
            if (source.rgba[i + 3] == 0) continue;
            const std::int64_t px = x + static_cast<std::int64_t>(col);
            const std::int64_t py = y + static_cast<std::int64_t>(row);
            if (!canvas.contains(px, py)) continue;
            canvas.at(static_cast<std::uint32_t>(px), static_cast<std::uint32_t>(py)) = dialogue::Pixel{
                0.0f, source.rgba[i] / 255.0f, source.rgba[i + 1] / 255.0f, source.rgba[i + 2] / 255.0f};
        }
    }
}

}  // namespace

Result<dialogue::Bytes> iris_mask(const vram::Vram& vram, std::int32_t cx, std::int32_t cy, std::int32_t e,
                                  std::int32_t f, std::int32_t g) {
    KQ_TRY(const std::uint16_t base, vram::sample_texel(vram, kIrisPage, kIrisClut, 0, 128));
    const std::int32_t o = widen(base);
    std::array<std::array<std::int32_t, 64>, 64> table{};
    for (std::uint32_t row = 0; row < 64; ++row) {
        for (std::uint32_t col = 0; col < 64; ++col) {
            KQ_TRY(const std::uint16_t t, vram::sample_texel(vram, kIrisPage, kIrisClut, col, 128 + row));
            table[row][col] = widen(t);
        }
    }
    dialogue::Bytes out(static_cast<std::size_t>(kWidth) * kHeight * 4, 0);
    for (std::int32_t y = 0; y < static_cast<std::int32_t>(kHeight); ++y) {
        for (std::int32_t x = 0; x < static_cast<std::int32_t>(kWidth); ++x) {
            const std::int32_t dx = x - cx;
            const std::int32_t dy = y - cy;
            // These bars left and right of the opening run the full height; the next line adds
            // those above and below. With e = 100 and g = 10, the column dx = 0 is covered from dy
            // = 90 down and above dy = -90.
            std::int32_t r = (dx < g - e || dx >= e - g) ? o : 0;
            if (dx >= -e && dx < e && (dy >= e - g || dy < g - e)) r += o;
            if (f > 0 && std::abs(dy) < f && std::abs(dx) < f) {
                // One quarter of the hole is mirrored into all four. With f = 20 the centre reads
                // index 63, a distance of 10 reads 63 - 31 = 32 and 19 reads 4.
                const auto row = static_cast<std::size_t>(std::clamp(63 - 63 * std::abs(dy) / f, 0, 63));
                const auto col = static_cast<std::size_t>(std::clamp(63 - 63 * std::abs(dx) / f, 0, 63));
                r += table[row][col];
            }
            const std::size_t i = (static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)) * 4;
            // A sum of 128 is already opaque, so overlapping layers must be capped before the
            // cast.
            out[i + 3] = static_cast<std::uint8_t>(std::min(255 * r / 128, 255));
        }
    }
    return out;
}

LivesPicture lives_picture(const scene_view::LivesBox& box) {
    LivesPicture p;
    // slide has already advanced step, so the fifth outward draw, which leaves it at 5, shows the
    // full picture at once.
    p.outline_only = box.state == 1 && box.step > 0 && box.step < 5;
    p.corners = box.current;
    p.hidden = box.visible == 0;
    p.begun = box.step == 0 || box.step == 5;
    p.lives = box.lives;
    p.blink = box.idle;
    return p;
}

Result<dialogue::Canvas> lives_box_canvas(const LivesPicture& picture, const LifeSource& source) {
    // copy reads the source without bounds checks, up to column 88 + 24 = 112, so this test must
    // come first.
    if (source.width < 112 || source.height < 24 ||
        source.rgba.size() < static_cast<std::size_t>(source.width) * source.height * 4)
        return invalid_data("lives box: the life picture is {} x {} with {} bytes, not 112 x 24", source.width,
                            source.height, source.rgba.size());
    dialogue::Canvas canvas(kWidth, kHeight);
    if (picture.outline_only) {
        const auto& c = picture.corners;
        dialogue::draw_outline(canvas, c[0], c[1], c[2], c[3]);
        return canvas;
    }
    if (picture.hidden || !picture.begun) return canvas;
    copy(canvas, source, 0, 64, 75, 80);
    const std::uint32_t n = picture.lives;
    const std::uint32_t icons = std::max(n + 1, 3u);
    const std::int32_t t = picture.blink;
    // The icon at j == n is the life just lost. It looks alive for 10 frames, then swaps every two
    // (10 and 11 lost, 12 and 13 alive) and stays lost from 30 on.
    const bool blink_alive = t < 10 || (t < 30 && (t & 2) == 0);
    for (std::uint32_t j = 0; j < icons; ++j) {
        const bool alive = j < n || (j == n && blink_alive);
        copy(canvas, source, alive ? 64 : 88, 24, 149 + 34 * static_cast<std::int32_t>(j), 80);
    }
    return canvas;
}

}  // namespace kq::murd_view
