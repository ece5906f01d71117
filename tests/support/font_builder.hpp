#pragma once
// A synthetic font for text tests: digits with readable shapes, letters and
// punctuation with patterns of their own, a distinct palette and tints, and
// small name tables; and the writer that puts a font into a boot executable
// at the addresses the loader reads.

#include <cstdint>
#include <string>
#include <vector>

#include "formats/text/font.hpp"
#include "support/exe_builder.hpp"

namespace kq::test {

// Codes of the synthetic font, in glyph order: the ten digits, 'A'..'Z',
// 'a'..'z', then ". ? ! :"; the other glyphs get codes 0x8900 + i that no
// text uses, and glyph 187 (the fallback) is a hollow box.
font::Font synthetic_font();

// A glyph from up to 11 rows of '#' (ink) and anything else (background).
font::Glyph glyph_from_rows(const std::vector<std::string>& rows);

// Writes the font's codes, glyphs, palette, tints and name tables into the
// executable (names go to the string pool).
void put_font(AddressImage& exe, const font::Font& font);

}  // namespace kq::test
