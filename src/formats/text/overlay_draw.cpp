/*
 * Draws queued overlay records (sprites, text, numbers, panels, fills and lines) onto a canvas.
 * Callers fill an OverlayDrawList through push, then hand it to draw_prim_list for one canvas or
 * draw_prim_layers for two; both walk the queue backwards through draw_in_order, which gives each
 * record to draw_prim. That picks the drawing routine from the kind of value the record holds.
 * Record coordinates count from the screen centre (160, 120), except a panel's, which are used
 * directly as canvas positions.
 */
#include "formats/text/overlay_draw.hpp"

#include <algorithm>

#include "formats/menus/zendrak_view.hpp"

namespace kq::dialogue {

namespace {

constexpr std::int32_t kCentreX = 160;
constexpr std::int32_t kCentreY = 120;

std::uint32_t rgb_word(const std::array<std::uint8_t, 3>& c) { return colour_word(c[0], c[1], c[2]); }

void subtract_rect(Canvas& canvas, PixelRect rect, std::uint32_t colour) {
    if (rect.width < 1 || rect.height < 1) return;
    const float dr = static_cast<float>(colour & 0xffu) / 255.0f;
    const float dg = static_cast<float>((colour >> 8) & 0xffu) / 255.0f;
    const float db = static_cast<float>((colour >> 16) & 0xffu) / 255.0f;
    // Widened to 64 bits so that x + width cannot overflow before it is clipped. A rectangle
    // wholly outside the canvas leaves an empty range, and the loops do nothing.
    const std::int64_t x0 = std::max<std::int64_t>(rect.x, 0);
    const std::int64_t y0 = std::max<std::int64_t>(rect.y, 0);
    const std::int64_t x1 = std::min<std::int64_t>(std::int64_t{rect.x} + rect.width, canvas.width);
    const std::int64_t y1 = std::min<std::int64_t>(std::int64_t{rect.y} + rect.height, canvas.height);
    for (std::int64_t y = y0; y < y1; ++y) {
        for (std::int64_t x = x0; x < x1; ++x) {
            Pixel& p = canvas.at(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
            // Each channel stops at 0: taking a red of 0x80 (about 0.502) from a pixel's 0.4 gives
            // 0, not a negative value.
            p.r = std::max(p.r - dr, 0.0f);
            p.g = std::max(p.g - dg, 0.0f);
            p.b = std::max(p.b - db, 0.0f);
        }
    }
}

void draw_panel(Canvas& canvas, const OverlayPrim::Panel& p) {
    // The fill goes first, because the left and top edges run along its own first column and row
    // and would be covered by it. The other two edges stand at x + width and y + height: x 10 with
    // width 20 puts the right edge at 30.
    fill_rect(canvas, {p.x, p.y, p.width, p.height}, 0x5C4B35, false);
    const std::int32_t right = p.x + p.width;
    const std::int32_t bottom = p.y + p.height;
    draw_line(canvas, {p.x, bottom}, {right, bottom}, 0xA08769);
    draw_line(canvas, {right, bottom}, {right, p.y}, 0xA08769);
    draw_line(canvas, {p.x, bottom}, {p.x, p.y}, 0x020202);
    draw_line(canvas, {p.x, p.y}, {right, p.y}, 0x020202);
}

// Draws the lists in their order, each record onto the canvas `pick` gives.
template <typename Pick>
Status draw_in_order(const OverlayDrawList& list, const vram::Vram& vram, const font::Font& font,
                     const font::TextLayer& layer, Pick pick) {
    // Both loops count down, so the first record of list 0 is drawn last and ends on top. The
    // indices are unsigned, hence the test before the decrement, which lets the body run for 0
    // without wrapping. A failing record ends the walk, and what was drawn before it stays on the
    // canvas.
    for (std::size_t l = kDrawLists; l-- > 0;) {
        const std::vector<OverlayPrim>& prims = list.lists[l];
        for (std::size_t i = prims.size(); i-- > 0;) KQ_CHECK(draw_prim(pick(l, i), prims[i], vram, font, layer));
    }
    return {};
}

}  // namespace

// Records in a list are drawn in the reverse of push order, so what must lie on top has to be
// pushed first. A list number out of range drops the record and returns false.
bool OverlayDrawList::push(std::size_t list, OverlayPrim prim) {
    if (list >= kDrawLists) return false;
    lists[list].push_back(prim);
    return true;
}

Status draw_prim(Canvas& canvas, const OverlayPrim& prim, const vram::Vram& vram, const font::Font& font,
                 const font::TextLayer& layer) {
    // The case numbers are positions in the record's variant and must follow the order of its
    // alternatives; on a mismatch std::get throws. Of these kinds, only a sprite can return an
    // error.
    switch (prim.value.index()) {
        case 0: {
            const auto& s = std::get<OverlayPrim::Sprite>(prim.value);
            return draw_sprite_piece(canvas, vram, s.texture_page, s.clut, s.x, s.y, s.width, s.height, s.texel, false);
        }
        case 1: {
            const auto& t = std::get<OverlayPrim::Text>(prim.value);
            blit_text_item(layer, canvas, font, t.tint, {t.x, t.y, t.width, t.height}, t.column, t.row, true);
            return {};
        }
        case 2: {
            const auto& n = std::get<OverlayPrim::Number>(prim.value);
            draw_prim_number(canvas, font, layer, n.value, n.x, n.y, n.digits);
            return {};
        }
        case 3: draw_panel(canvas, std::get<OverlayPrim::Panel>(prim.value)); return {};
        case 4: {
            const auto& f = std::get<OverlayPrim::Fill>(prim.value);
            const PixelRect rect{f.x + kCentreX, f.y + kCentreY, f.width, f.height};
            // Only the low two bits count: 0 and 2 share the default branch, and a mode of 7 acts
            // as 3.
            switch (f.mode & 3u) {
                case 1: fill_rect(canvas, rect, rgb_word(f.colour), true); break;
                case 3: subtract_rect(canvas, rect, rgb_word(f.colour)); break;
                default: fill_rect(canvas, rect, rgb_word(f.colour), false); break;
            }
            return {};
        }
        default: {
            const auto& l = std::get<OverlayPrim::Line>(prim.value);
            draw_line(canvas, {l.x1 + kCentreX, l.y1 + kCentreY}, {l.x2 + kCentreX, l.y2 + kCentreY}, l.colour);
            return {};
        }
    }
}

Status draw_prim_list(const OverlayDrawList& list, Canvas& canvas, const vram::Vram& vram, const font::Font& font,
                      const font::TextLayer& layer) {
    return draw_in_order(list, vram, font, layer, [&](std::size_t, std::size_t) -> Canvas& { return canvas; });
}

Status draw_prim_layers(const OverlayDrawList& list, Canvas& back, Canvas& front, const vram::Vram& vram,
                        const font::Font& font, const font::TextLayer& layer, std::size_t split_list,
                        std::size_t split_index) {
    return draw_in_order(list, vram, font, layer, [&](std::size_t l, std::size_t i) -> Canvas& {
        // Drawing runs from high lists and indices to low, so the back canvas takes the first part
        // of the walk and the front canvas the rest. With split_list 2 and split_index 3, lists
        // above 2 and records 3 and up of list 2 go to the back; records 2 to 0 and lists 1 and 0
        // go to the front.
        if (l > split_list) return back;
        if (l == split_list && i >= split_index) return back;
        return front;
    });
}

Status draw_sprite_piece(Canvas& canvas, const vram::Vram& vram, std::uint16_t texture_page, std::uint16_t clut,
                         std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, std::uint16_t texel,
                         bool dim) {
    const std::int64_t u = texel & 0xffu;
    const std::int64_t v = texel >> 8;
    // A piece whose end reaches 256 in the texture loses its last row or column: v 240 with height
    // 16 draws 15 rows, while v 239 draws all 16.
    const std::int64_t rows = std::int64_t{height} - (v + height >= 256 ? 1 : 0);
    const std::int64_t columns = std::int64_t{width} - (u + width >= 256 ? 1 : 0);
    if (rows <= 0 || columns <= 0) return {};
    // The shift by 7 divides by 128, so 128 keeps a channel as it is and 50 dims it: 255 becomes
    // 99.
    const std::uint32_t scale = dim ? 50 : 128;
    for (std::int64_t r = 0; r < rows; ++r) {
        for (std::int64_t k = 0; k < columns; ++k) {
            KQ_TRY(const std::uint16_t t,
                   vram::sample_texel(vram, texture_page, clut, static_cast<std::uint32_t>(u + k),
                                      static_cast<std::uint32_t>(v + r)));
            // A texel of 0 is transparent. Sampling comes before the canvas test, so a failed read
            // ends the draw even for a pixel that would fall outside the canvas.
            if (t == 0) continue;
            const std::int64_t px = std::int64_t{x} + kCentreX + k;
            const std::int64_t py = std::int64_t{y} + kCentreY + r;
            if (!canvas.contains(px, py)) continue;
            const auto channel = [&](std::uint32_t shift) {
                return static_cast<std::uint8_t>((expand5_replicate(t >> shift) * scale) >> 7);
            };
            canvas.at(static_cast<std::uint32_t>(px), static_cast<std::uint32_t>(py)) =
                opaque(colour_word(channel(0), channel(5), channel(10)));
        }
    }
    return {};
}

Status draw_tab_strip(Canvas& canvas, const vram::Vram& vram, std::int32_t x, std::int32_t width, bool dim) {
    // Relative to the centre, so the strip starts at canvas row 16.
    constexpr std::int32_t kTop = -104;
    const std::int32_t height = dim ? 15 : 16;
    const auto piece = [&](std::int64_t px, std::int32_t w, std::uint8_t u) {
        return draw_sprite_piece(canvas, vram, kStatusPage, kTabClut, static_cast<std::int32_t>(px), kTop, w, height,
                                 static_cast<std::uint16_t>(u | 140u << 8), dim);
    };
    KQ_CHECK(piece(std::int64_t{x} + width - 9, 7, 219));
    const std::int64_t inner = std::int64_t{width} - 14;
    if (inner >= 4) {
        // The middle pieces run right to left and end at x + 7, just after the left cap. For x 0
        // and width 30, inner is 16 and they stand at 19, 15, 11 and 7; the one at 19 covers two
        // columns of the right cap at 21, so the order of drawing matters. Widths under 18 get the
        // caps alone.
        const std::int64_t first = std::int64_t{x} + (inner & ~std::int64_t{3}) + 3;
        for (std::int64_t i = 0; i < (inner >> 2); ++i) KQ_CHECK(piece(first - 4 * i, 4, 226));
    }
    return piece(x, 7, 212);
}

void draw_prim_number(Canvas& canvas, const font::Font& font, const font::TextLayer& layer, std::int32_t value,
                      std::int32_t x, std::int32_t y, std::size_t digits) {
    if (digits == 0) return;
    // An i32 has at most ten digits; the cells beyond them stay empty.
    const std::vector<std::int32_t> units_first =
        zendrak_view::collect_words(value, 0, static_cast<std::uint32_t>(std::min<std::size_t>(digits, 10)));
    // Starts at 1 so that a value of 0 still shows one digit; otherwise the highest non-zero digit
    // sets the count and leading zeros are left out.
    std::size_t shown = 1;
    for (std::size_t i = 0; i < units_first.size(); ++i) {
        if (units_first[i] != 0) shown = i + 1;
    }
    std::uint32_t tint = 0x808080;
    if (!font.tints.empty()) {
        const font::Tint& t = font.tints[0];
        tint = colour_word(t[0], t[1], t[1]);
    }
    // Digits are right-aligned in the field: with x 0 and digits 3 the ones stand at column 176,
    // the tens at 168 and the hundreds at 160.
    const std::int64_t ones =
        std::int64_t{x} + 152 + 8 * static_cast<std::int64_t>(std::min<std::size_t>(digits, 1024));
    for (std::size_t i = 0; i < shown; ++i) {
        const std::int64_t cx = ones - 8 * static_cast<std::int64_t>(i);
        // Tested while still 64 bits wide, so the cast below receives only columns on or near the
        // canvas.
        if (cx < -8 || cx > static_cast<std::int64_t>(canvas.width)) continue;
        // The digit images come from the layer, not from the font's glyphs: a 7 is the 8 x 12 cell
        // at column 56, row 240. The layer must already hold the digits there, side by side.
        blit_text_layer(canvas, font, layer, tint, {static_cast<std::int32_t>(cx), y + kCentreY, 8, 12},
                        {8u * static_cast<std::uint64_t>(units_first[i]), 240}, false);
    }
}

void blit_text_item(const font::TextLayer& layer, Canvas& canvas, const font::Font& font, std::uint8_t tint,
                    PixelRect rect, std::size_t column, std::size_t row, bool shadow) {
    // The rectangle is moved from the centre to canvas positions, while column and row are places
    // inside the layer and stay as given. A tint number the font lacks falls back to 0x808080.
    blit_text_layer(canvas, font, layer, font::tint_colour(font, tint),
                    {rect.x + kCentreX, rect.y + kCentreY, rect.width, rect.height}, {column, row}, shadow);
}

bool push_cursor_square(OverlayDrawList& list, std::size_t list_number, std::int32_t x, std::int32_t y) {
    // Checked once up front, so none of the four pushes can be refused and the square is not
    // queued in part.
    if (list_number >= kDrawLists) return false;
    constexpr std::uint32_t kDark = 0x020202;
    // The frame runs from (x - 1, y - 1) to (x + 13, y + 12). draw_prim adds the centre, so x 0
    // and y 0 give the canvas corners (159, 119) and (173, 132).
    list.push(list_number, OverlayPrim::Line{kDark, x - 1, y - 1, x + 13, y - 1});
    list.push(list_number, OverlayPrim::Line{kDark, x + 13, y - 1, x + 13, y + 12});
    list.push(list_number, OverlayPrim::Line{kDark, x - 1, y - 1, x - 1, y + 12});
    list.push(list_number, OverlayPrim::Line{kDark, x - 1, y + 12, x + 13, y + 12});
    return true;
}

}  // namespace kq::dialogue
