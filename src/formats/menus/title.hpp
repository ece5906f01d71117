#pragma once
// The title screen's sprite pages: the placement of a page's sprites with
// the current selection lit.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace kq::title {

// One sprite of a title page as the title renderer draws it.
struct TitleSpriteEntry {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::int16_t clut_row = 0;
    std::uint8_t u = 0;
    std::uint8_t v = 0;
    std::uint8_t brightness = 128;  // 128 normal, 64 dimmed

    bool operator==(const TitleSpriteEntry&) const = default;
};

inline constexpr std::size_t kPageSpriteSize = 8;

// Appends one entry for each 8-byte source sprite {clut_row i16, u, v,
// width, height, x, y} (a short tail is ignored); sprite k of the list is
// item first_index + k of the page, and items 1-7 follow the selection.
void place_page_sprites(std::span<const std::uint8_t> sprites, std::size_t first_index, std::uint8_t mode,
                        std::uint8_t submode, std::uint8_t selection, std::vector<TitleSpriteEntry>& out);

}  // namespace kq::title
