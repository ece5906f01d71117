#pragma once
// The bubbles shown over the fighters when the partner flees: their layout
// bytes, the bubble items the scene places, and their drawing from the
// emulated VRAM.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "base/error.hpp"
#include "formats/psx/vram.hpp"
#include "formats/text/dialogue.hpp"

namespace kq::flee_bubble {

inline constexpr std::uint32_t kLayoutAddress = 0x8013592c;

using Layout = std::array<std::uint8_t, 10>;

// The 10 layout bytes at 0x8013592c.
Result<Layout> load(std::span<const std::uint8_t> exe_bytes);

// What each layout byte holds; to be checked on a real disc.
inline constexpr std::size_t kLayoutWidth = 0;       // a bubble picture's width in texels
inline constexpr std::size_t kLayoutHeight = 1;      // its height
inline constexpr std::size_t kLayoutSmallScale = 2;  // its scale in 16ths for a size below 48
inline constexpr std::size_t kLayoutLargeScale = 3;  // its scale in 16ths otherwise
inline constexpr std::size_t kLayoutGlyphCount = 4;  // glyphs in the row, at most 5
inline constexpr std::size_t kLayoutGlyphs = 5;      // five glyph cells, 16 texels apart

// The bubbles' texels: page 30 (VRAM (896, 256)) through one palette; a
// picture's texel (column, row) of frame f lies at u = 24 f - 72 + column,
// v = row - 128 (both within the page).
inline constexpr std::uint16_t kPage = 30;
inline constexpr std::uint16_t kClut = 31184;
inline constexpr std::int32_t kFrameStride = 24;
inline constexpr std::int32_t kCentreX = 11;  // the picture's point that sits on the anchor
inline constexpr std::int32_t kCentreY = 12;
inline constexpr std::int32_t kSmallSize = 48;
// The glyph row: 16 x 16 cells on texel row kGlyphRow, drawn from x 200 at
// y kGlyphY, 16 pixels apart; the row and y are to be checked on a real disc.
inline constexpr std::uint8_t kGlyphRow = 160;
inline constexpr std::int32_t kGlyphX = 200;
inline constexpr std::int32_t kGlyphY = 8;
inline constexpr std::int32_t kGlyphStep = 16;

struct BubbleItem {
    dialogue::Point position;  // the anchor, from the screen centre, within 140 x 100
    dialogue::Point screen;    // the fighter's point, from the screen centre
    std::int32_t size = 0;
    std::uint8_t kind = 0;   // the picture's frame
    std::int16_t angle = 0;  // 4096 a turn: where the bubble's tail points

    bool operator==(const BubbleItem&) const = default;
};

// Draws bubble `index` of the list onto `canvas`: its picture turned by its
// angle and scaled by the layout's scale for its size about its anchor
// (texel 0 is transparent), then the layout's glyph row. An index past the
// list is refused; a failed texel fetch ends the drawing.
Status draw(dialogue::Canvas& canvas, const vram::Vram& vram, const Layout& layout, std::span<const BubbleItem> bubbles,
            std::size_t index);

// Every bubble of the list on a fresh 320 x 240 canvas, as RGBA8 bytes.
Result<std::vector<std::uint8_t>> render(const vram::Vram& vram, const Layout& layout,
                                         std::span<const BubbleItem> bubbles);

}  // namespace kq::flee_bubble

namespace kq::scene_view {

// The bubble of a fighter at `screen` (from the screen centre): anchored at
// that point brought within -140..140 x -100..100, its tail turned toward
// the fighter when it had to be moved (0, straight down, when not).
flee_bubble::BubbleItem new_bubble_item(dialogue::Point screen, std::int32_t size, std::uint8_t kind);

}  // namespace kq::scene_view
