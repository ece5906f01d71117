/*
 * Paints a gauge panel and a dial from VRAM sprites into an RGBA8 image that starts fully clear,
 * and a separate pause picture through the dialogue canvas. Sprite positions are relative to the
 * screen centre, and blit_sprite_centred adds (160, 120) to them. Pixels are replaced without
 * blending, so the order of the calls in render decides what lies on top. A texel that can't be
 * read ends render with that error.
 */
#include "formats/menus/hud.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "formats/text/dialogue.hpp"

namespace kq::hud {

namespace {

constexpr std::uint16_t kPanelPage = 5;
constexpr std::uint16_t kDialPage = 30;
constexpr std::uint16_t kCellClut = 32198;

// Where the dial's marker goes round, by frame value modulo 24.
constexpr std::array<std::int32_t, 24> kDialX = {20, 23, 26, 31, 34, 36, 36, 36, 34, 31, 26, 23,
                                                 20, 17, 14, 9,  6,  4,  4,  4,  6,  9,  14, 17};
// Paired with kDialX by index, running clockwise: 0 is the top at (20, 5), 6 the right at (36, 19)
// and 12 the bottom at (20, 33).
constexpr std::array<std::int32_t, 24> kDialY = {5,  6,  6,  8,  12, 15, 19, 23, 26, 30, 32, 32,
                                                 33, 32, 32, 30, 26, 23, 19, 15, 12, 8,  6,  6};
// The pose sprite's texel origin: the first half for frame values 6..16.
constexpr std::array<std::uint8_t, 8> kPoseU = {128, 160, 128, 160, 160, 128, 160, 128};
constexpr std::array<std::uint8_t, 8> kPoseV = {192, 192, 208, 192, 208, 224, 208, 224};

// Points outside the image are dropped here, so callers may draw sprites that are partly off
// screen.
void put_texel(Bytes& image, std::int64_t x, std::int64_t y, std::uint16_t m) {
    if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) return;
    std::uint8_t* p = image.data() + (static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)) * 4;
    // Each 5-bit channel fills 8 bits by repeating its top three bits below, so 31 becomes 255 and
    // 16 becomes 132. Bit 15 has no part in the colour.
    p[0] = static_cast<std::uint8_t>((m << 3) | ((m >> 2) & 7));
    p[1] = static_cast<std::uint8_t>(((m >> 5) << 3) | ((m >> 7) & 7));
    p[2] = static_cast<std::uint8_t>(((m >> 7) & 0xF8) | ((m >> 12) & 7));
    p[3] = 255;
}

struct Sprite {
    std::int32_t x, y, w, h;
    std::uint8_t u, v;
    std::uint16_t clut;
};

Status blit(Bytes& image, const vram::Vram& vram, const Sprite& s, std::uint16_t page) {
    return blit_sprite_centred(image, vram, s.x, s.y, s.w, s.h, s.u, s.v, page, s.clut);
}

}  // namespace

Status blit_sprite_centred(Bytes& image, const vram::Vram& vram, std::int32_t x, std::int32_t y, std::int32_t w,
                           std::int32_t h, std::uint8_t u, std::uint8_t v, std::uint16_t page, std::uint16_t clut) {
    // An empty sprite or too small an image counts as success and draws nothing.
    if (w <= 0 || h <= 0 || image.size() < std::size_t{kWidth} * kHeight * 4) return {};
    for (std::int32_t j = 0; j < h; ++j) {
        const std::int64_t py = std::int64_t{y} + 120 + j;
        for (std::int32_t i = 0; i < w; ++i) {
            KQ_TRY(const std::uint16_t m,
                   vram::sample_texel(vram, page, clut, (u + static_cast<std::uint32_t>(i)) & 0xffu,
                                      (v + static_cast<std::uint32_t>(j)) & 0xffu));
            // Only the value 0 is clear; 0x8000 has no colour bits either but is drawn as opaque
            // black.
            if (m != 0) put_texel(image, std::int64_t{x} + 160 + i, py, m);
        }
    }
    return {};
}

Status draw_rotated_sprite(Bytes& image, const vram::Vram& vram, std::int32_t column, std::int32_t step) {
    if (image.size() < std::size_t{kWidth} * kHeight * 4) return {};
    // The factor is a sixtieth of a turn in radians, so 15 steps are a quarter turn.
    const double angle = step * 0.10471975511965978;
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const std::int64_t cx = std::int64_t{column} + 160;
    for (std::int64_t y = 38; y <= 70; ++y) {
        // The 32 columns suffice at any angle: the sprite's farthest corner is about 14 pixels
        // from the pivot.
        for (std::int64_t x = cx - 16; x < cx + 16; ++x) {
            const double dx = static_cast<double>(x - cx) + 0.5;
            const double dy = static_cast<double>(y - 54) + 0.5;
            // Turns each screen pixel back into the 8 x 16 sprite, which leaves no holes as
            // turning texels forward could. The pivot is (3, 13) in the sprite: at step 0 it
            // stands upright, and at step 15 its top points right.
            const double su = c * dx + s * dy + 3.0;
            const double tv = c * dy - s * dx + 13.0;
            // The test must precede the casts below, because converting a negative double to an
            // unsigned type is undefined.
            if (!(su >= 0.0 && su < 8.0 && tv >= 0.0 && tv < 16.0)) continue;
            KQ_TRY(const std::uint16_t m,
                   vram::sample_texel(vram, kDialPage, 31952, 120 + static_cast<std::uint32_t>(su),
                                      192 + static_cast<std::uint32_t>(tv)));
            if (m != 0) put_texel(image, x, y, m);
        }
    }
    return {};
}

Result<Bytes> render(const vram::Vram& vram, const HudState& state) {
    Bytes image(std::size_t{kWidth} * kHeight * 4, 0);
    const std::int32_t p = state.panel_x;
    const std::int32_t d = state.dial_x;
    const std::int32_t a = state.first_gauge;
    const std::int32_t b = state.second_gauge;

    // The two panel frames.
    for (const std::int32_t y : {97, 85}) KQ_CHECK(blit(image, vram, {p, y, 75, 8, 0, 236, 32006}, kPanelPage));

    // The panel list, drawn from its last entry to its first.
    std::vector<Sprite> list;
    list.push_back({p + 3, 83, 11, 11, static_cast<std::uint8_t>(a < 0 ? 97 : 64), 244, 32198});
    list.push_back({p + 3, 95, 11, 11, static_cast<std::uint8_t>(b < 50 ? 33 : 22), 244, 31878});
    if (a >= 0) {
        for (std::int32_t j = 0; j < 25; ++j) list.push_back({p + 18 + 2 * j, 88, 2, 2, 232, 151, kCellClut});
    }
    if (b > 49) {
        for (std::int32_t j = 0; j < 25; ++j) list.push_back({p + 18 + 2 * j, 100, 2, 2, 232, 151, kCellClut});
    }
    // Going backwards puts the first entries, the two icons, over the cells.
    for (auto it = list.rbegin(); it != list.rend(); ++it) KQ_CHECK(blit(image, vram, *it, kPanelPage));

    // The fill cells, from the last to the first.
    std::vector<Sprite> cells;
    // Each half of the range fills 25 cells. At -40 there are 15 cells of the first kind (v 151);
    // at 40 all 25 of those form the track and 10 of the second kind (v 153) go over it.
    const std::int32_t first_cells = a < 0 ? (a + 100) / 4 : a / 4;
    for (std::int32_t j = 0; j < first_cells; ++j) {
        cells.push_back({p + 18 + 2 * j, 88, 2, 2, 232, static_cast<std::uint8_t>(a < 0 ? 151 : 153), kCellClut});
    }
    // The same scheme split at 50: both 30 and 80 give 15 cells, the latter over a full track.
    // These cells are 4 wide at a spacing of 2, so they overlap and the drawing order shows.
    const std::int32_t second_cells = b > 49 ? (b - 50) / 2 : b / 2;
    for (std::int32_t k = 0; k < second_cells; ++k) {
        cells.push_back({p + 18 + 2 * k, 100, 4, 2, 232, static_cast<std::uint8_t>(b > 49 ? 153 : 151), kCellClut});
    }
    for (auto it = cells.rbegin(); it != cells.rend(); ++it) KQ_CHECK(blit(image, vram, *it, kPanelPage));

    // The dial: its base, the marker on its path, the needle, the pose and
    // the two small sprites beside it.
    const std::size_t at = state.frame % 24;
    KQ_CHECK(blit(image, vram, {d, -88, 48, 40, 208, 215, 31760}, kDialPage));
    KQ_CHECK(blit(image, vram, {d + kDialX[at], kDialY[at] - 88, 6, 6, 203, 216, 31824}, kDialPage));
    KQ_CHECK(draw_rotated_sprite(image, vram, d + 23, state.dial_step));
    // Frame 12 with pose 2 picks index 2, at (128, 208); frame 20 picks index 6, at (160, 208).
    const std::size_t pose = (state.frame >= 6 && state.frame <= 16 ? 0 : 4) + (state.pose & 3u);
    KQ_CHECK(blit(image, vram, {d + 8, -100, 32, 16, kPoseU[pose], kPoseV[pose], 31888}, kDialPage));
    KQ_CHECK(blit(image, vram, {d + 34, -90, 16, 16, 192, 240, 31824}, kDialPage));
    KQ_CHECK(blit(image, vram, {d - 2, -90, 16, 16, 192, 224, 31824}, kDialPage));
    return image;
}

Bytes draw_pause(const font::Font& font, std::span<const std::uint8_t> caption) {
    dialogue::Canvas canvas(kWidth, kHeight);
    dialogue::fill_rect(canvas, {0, 0, static_cast<std::int32_t>(kWidth), static_cast<std::int32_t>(kHeight)}, 0, true);
    dialogue::draw_window(canvas, {134, 106, 52, 24}, std::nullopt, 0x40382D, false);
    font::TextLayer layer;
    // The caption ends at its first zero byte, or is used whole if it has none.
    const auto end = std::find(caption.begin(), caption.end(), 0);
    font::draw_string(font, layer, caption.first(static_cast<std::size_t>(end - caption.begin())), 0, 0, 1);
    // The text area is the window above less 6 pixels on every side, so the two rectangles must
    // change together.
    dialogue::blit_text_layer(canvas, font, layer, font::tint_colour(font, 0), {140, 112, 40, 12}, {0, 0}, false);
    return dialogue::canvas_to_rgba8(canvas);
}

}  // namespace kq::hud
