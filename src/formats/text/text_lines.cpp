/*
 * Draws text lines in colour index 1 into a fresh layer, several of them 12 pixels apart or one
 * for a new text box.
 */
#include "formats/text/text_lines.hpp"

namespace kq::scene_view {

font::TextLayer render_text_lines(const font::Font& font, std::span<const std::vector<std::uint8_t>> lines) {
    font::TextLayer layer;
    for (std::size_t i = 0; i < lines.size(); ++i) font::draw_string(font, layer, lines[i], 0, 12 * i, 1);
    return layer;
}

TextBoxState new_text_box(const font::Font& font, std::span<const std::uint8_t> line, dialogue::Point position) {
    TextBoxState box;
    // The line is drawn whole at once, so `text` stays empty.
    font::draw_string(font, box.layer, line, 0, 0, 1);
    box.position = position;
    return box;
}

}  // namespace kq::scene_view
