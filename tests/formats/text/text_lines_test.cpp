/*
 * Checks the two functions that turn Shift-JIS lines into a glyph layer. The expected layer is
 * drawn glyph by glyph with font::draw_glyph on a synthetic font, and whole layers are compared,
 * so stray ink anywhere fails a test. The second test also checks the state a new box starts in.
 */
#include "formats/text/text_lines.hpp"

#include <gtest/gtest.h>

#include "support/font_builder.hpp"

namespace kq::scene_view {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The layer's rows y0 .. y0 + 11 hold ink.
bool band_has_ink(const font::TextLayer& layer, std::size_t y0) {
    for (std::size_t y = y0; y < y0 + 12; ++y) {
        for (std::size_t x = 0; x < font::kLayerSize; ++x) {
            if (layer.at(x, y) != 0) return true;
        }
    }
    return false;
}

TEST(RenderTextLines, OneTextALineTwelvePixelsApart) {
    const font::Font f = test::synthetic_font();
    // Line 0 "1", line 1 empty, line 2 "A" then a zero pair that ends it
    // before "B", line 3 a lone last byte.
    const std::vector<Bytes> lines = {{0x82, 0x50}, {}, {0x82, 0x60, 0x00, 0x00, 0x82, 0x61}, {0x82}};
    const font::TextLayer layer = render_text_lines(f, lines);
    ASSERT_EQ(layer.bytes.size(), 65536u);

    font::TextLayer want;
    font::draw_glyph(f, want, 0x8250, 0, 0, 1);
    font::draw_glyph(f, want, 0x8260, 0, 24, 1);
    // The lone byte 0x82 becomes the high half of a code whose low half is zero, hence 0x8200.
    font::draw_glyph(f, want, 0x8200, 0, 36, 1);
    EXPECT_EQ(layer, want);
    EXPECT_TRUE(band_has_ink(layer, 0));
    EXPECT_FALSE(band_has_ink(layer, 12));
    EXPECT_TRUE(band_has_ink(layer, 24));
    for (const std::uint8_t b : layer.bytes) EXPECT_TRUE(b == 0 || b == 1);
}

TEST(NewTextBox, TheFirstLineAtTheTopAndEverythingElseFresh) {
    const font::Font f = test::synthetic_font();
    const Bytes line = {0x82, 0x50, 0x82, 0x60};
    const TextBoxState box = new_text_box(f, line, {40, 77});
    font::TextLayer want;
    // The second glyph starts at the advance returned for the first, so the expectation follows
    // the font's own widths.
    const std::size_t advance = font::draw_glyph(f, want, 0x8250, 0, 0, 1);
    font::draw_glyph(f, want, 0x8260, advance, 0, 1);
    EXPECT_EQ(box.layer, want);
    EXPECT_TRUE(box.text.empty());
    EXPECT_EQ(box.position.x, 40);
    EXPECT_EQ(box.position.y, 77);
    EXPECT_EQ(box.box, (dialogue::PixelRect{10, 31, 300, 190}));
    EXPECT_FALSE(box.page);
    EXPECT_FALSE(box.choice);
    EXPECT_EQ(box.frames, 0u);
    EXPECT_EQ(box.typed, 0u);
}

}  // namespace
}  // namespace kq::scene_view
