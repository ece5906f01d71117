#pragma once
// Texts drawn one a line into a text layer, for the screens that copy pieces
// of it.

#include <cstdint>
#include <span>
#include <vector>

#include "formats/text/font.hpp"

namespace kq::scene_view {

// A zeroed 256 x 256 layer with line i of `lines` drawn at y = 12 i from x 0
// in colour index 1: two-byte codes (high byte first) up to a zero first byte
// or the text's end, a lone last byte paired with 0.
font::TextLayer render_text_lines(const font::Font& font, std::span<const std::vector<std::uint8_t>> lines);

}  // namespace kq::scene_view
