#pragma once
// Draw lists of the two status views. A renderer collects what a page shows
// as small records in six ordered lists and then draws them all onto its
// canvas in one pass, back to front; the sprite pieces come from the VRAM
// and the texts and digits from the view's text layer.
//
// Record positions are relative to the centre of the 320 x 240 screen (x is
// added to 160, y to 120), except a panel's rectangle, which is in canvas
// coordinates.

#include <array>
#include <cstddef>
#include <cstdint>
#include <variant>
#include <vector>

#include "base/error.hpp"
#include "formats/psx/vram.hpp"
#include "formats/text/dialogue.hpp"
#include "formats/text/font.hpp"

namespace kq::dialogue {

// One draw record; its kind is the index of the alternative it holds.
struct OverlayPrim {
    // 0: a block of VRAM texels (texel origin u in the low byte, v in the high).
    struct Sprite {
        std::uint16_t texture_page = 0;
        std::uint16_t clut = 0;
        std::uint16_t texel = 0;
        std::int32_t x = 0;
        std::int32_t y = 0;
        std::int32_t width = 0;
        std::int32_t height = 0;

        bool operator==(const Sprite&) const = default;
    };
    // 1: a block of the text layer in the font's tint `tint`, with its shadow.
    struct Text {
        std::uint8_t tint = 0;
        std::int32_t x = 0;
        std::int32_t y = 0;
        std::int32_t width = 0;
        std::int32_t height = 0;
        std::size_t column = 0;
        std::size_t row = 0;

        bool operator==(const Text&) const = default;
    };
    // 2: a right-aligned number of `digits` cells.
    struct Number {
        std::int32_t value = 0;
        std::int32_t x = 0;
        std::int32_t y = 0;
        std::size_t digits = 0;

        bool operator==(const Number&) const = default;
    };
    // 3: a sunken panel, in canvas coordinates.
    struct Panel {
        std::int32_t x = 0;
        std::int32_t y = 0;
        std::int32_t width = 0;
        std::int32_t height = 0;

        bool operator==(const Panel&) const = default;
    };
    // 4: a filled rectangle; mode & 3 is 1 for a half blend, 3 for a
    // subtraction, anything else opaque.
    struct Fill {
        std::array<std::uint8_t, 3> colour{};  // red, green, blue
        std::uint8_t mode = 0;
        std::int32_t x = 0;
        std::int32_t y = 0;
        std::int32_t width = 0;
        std::int32_t height = 0;

        bool operator==(const Fill&) const = default;
    };
    // 5: a one-pixel line.
    struct Line {
        std::uint32_t colour = 0;  // 0x00BBGGRR
        std::int32_t x1 = 0;
        std::int32_t y1 = 0;
        std::int32_t x2 = 0;
        std::int32_t y2 = 0;

        bool operator==(const Line&) const = default;
    };

    std::variant<Sprite, Text, Number, Panel, Fill, Line> value;

    OverlayPrim(Sprite p) : value(p) {}  // NOLINT: records are pushed as their kinds
    OverlayPrim(Text p) : value(p) {}    // NOLINT
    OverlayPrim(Number p) : value(p) {}  // NOLINT
    OverlayPrim(Panel p) : value(p) {}   // NOLINT
    OverlayPrim(Fill p) : value(p) {}    // NOLINT
    OverlayPrim(Line p) : value(p) {}    // NOLINT

    std::uint8_t kind() const { return static_cast<std::uint8_t>(value.index()); }
    bool operator==(const OverlayPrim&) const = default;
};

inline constexpr std::size_t kDrawLists = 6;

// Six lists of records, 0 in front and 5 at the back. Within a list an
// earlier record covers a later one.
struct OverlayDrawList {
    std::array<std::vector<OverlayPrim>, kDrawLists> lists;

    // Appends the record to list `list`; a list number above 5 is refused
    // (false, nothing appended).
    bool push(std::size_t list, OverlayPrim prim);
};

// The colour of a line record read from a line table: flag 0 dark, any
// other value light.
constexpr std::uint32_t line_colour(std::uint8_t flag) { return flag == 0 ? 0x020202u : 0xFAD990u; }

inline constexpr std::uint16_t kStatusPage = 5;  // texture page x 320, y 0, 4-bit
inline constexpr std::uint16_t kTabClut = 0x7B06;

// Draws one record. The only failure is a texel read from a page of the
// reserved depth.
Status draw_prim(Canvas& canvas, const OverlayPrim& prim, const vram::Vram& vram, const font::Font& font,
                 const font::TextLayer& layer);

// Draws the six lists onto one canvas: list 5 first, then 4 .. 0, each list
// from its last record to its first. The first failure ends the pass; the
// canvas keeps what was drawn.
Status draw_prim_list(const OverlayDrawList& list, Canvas& canvas, const vram::Vram& vram, const font::Font& font,
                      const font::TextLayer& layer);

// The same order over two canvases: lists above `split_list` and the records
// of that list at `split_index` or later go to `back`, everything else to
// `front`.
Status draw_prim_layers(const OverlayDrawList& list, Canvas& back, Canvas& front, const vram::Vram& vram,
                        const font::Font& font, const font::TextLayer& layer, std::size_t split_list,
                        std::size_t split_index);

// Copies width x height texels from (u, v) of the texel origin (both counted
// in 8 bits) to (x + 160, y + 120), opaque, colours widened to 8 bits and
// scaled by 128 (or 50 when dimmed) / 128. A row or column that would reach
// 256 is left out; texel 0 is clear. Texels are read also for pixels off the
// canvas, so a bad page fails wherever it is drawn.
Status draw_sprite_piece(Canvas& canvas, const vram::Vram& vram, std::uint16_t texture_page, std::uint16_t clut,
                         std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, std::uint16_t texel,
                         bool dim);

// One tab of the status window's tab row at canvas row 16: its right end,
// (width - 14) / 4 middle pieces right to left, and its left end.
Status draw_tab_strip(Canvas& canvas, const vram::Vram& vram, std::int32_t x, std::int32_t width, bool dim);

// max(value, 0) right-aligned in `digits` 8-pixel cells from x + 160, the
// leading zeros left out (one digit always kept), from the layer's digit
// strip (digit d at column 8 d, row 240) in the font's first tint with its
// second byte for green and blue.
void draw_prim_number(Canvas& canvas, const font::Font& font, const font::TextLayer& layer, std::int32_t value,
                      std::int32_t x, std::int32_t y, std::size_t digits);

// A text record drawn at once (the rectangle centre-relative).
void blit_text_item(const font::TextLayer& layer, Canvas& canvas, const font::Font& font, std::uint8_t tint,
                    PixelRect rect, std::size_t column, std::size_t row, bool shadow);

// Appends the four dark lines around the 12 x 12 cell at (x, y).
bool push_cursor_square(OverlayDrawList& list, std::size_t list_number, std::int32_t x, std::int32_t y);

}  // namespace kq::dialogue
