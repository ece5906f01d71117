#pragma once
// Texts drawn one a line into a text layer, for the screens that copy pieces
// of it, and a fresh text box holding one such line.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "formats/text/dialogue.hpp"
#include "formats/text/font.hpp"

namespace kq::scene_view {

// A zeroed 256 x 256 layer with line i of `lines` drawn at y = 12 i from x 0
// in colour index 1: two-byte codes (high byte first) up to a zero first byte
// or the text's end, a lone last byte paired with 0.
font::TextLayer render_text_lines(const font::Font& font, std::span<const std::vector<std::uint8_t>> lines);

// The default rectangle of a text box.
inline constexpr dialogue::PixelRect kTextBoxRect{10, 31, 300, 190};

// A text box as the screens that show one line of text hold it.
struct TextBoxState {
    font::TextLayer layer;
    std::vector<std::uint8_t> text;  // the text still to be typed; empty when fresh
    dialogue::Point position;
    dialogue::PixelRect box = kTextBoxRect;
    std::optional<std::uint8_t> page;
    std::optional<std::uint8_t> choice;
    std::uint32_t frames = 0;  // frames the box has been shown
    std::uint32_t typed = 0;   // characters typed so far
};

// A box at `position` whose layer holds `line` at y 0 (as render_text_lines
// draws its first line), with an empty text, the default rectangle, no page,
// no choice and its counters at 0.
TextBoxState new_text_box(const font::Font& font, std::span<const std::uint8_t> line, dialogue::Point position);

}  // namespace kq::scene_view
