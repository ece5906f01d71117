#pragma once
// The game's font, and the readers of bytes and zero-terminated strings that
// the boot executable holds at PlayStation addresses.
//
// Text is drawn in two steps: glyphs are written as colour indices into a
// TextLayer (256 x 256 bytes), and the layer is then composited onto a canvas
// through the font's palette and a tint (dialogue::blit_text_layer).

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "base/error.hpp"
#include "formats/psx/exe.hpp"

namespace kq::font {

using Bytes = std::vector<std::uint8_t>;

// `length` bytes at `address`, checked by the executable's address rule.
Result<Bytes> exe_bytes(std::span<const std::uint8_t> image, const exe::PsxExe& header, std::uint32_t address,
                        std::uint64_t length);

// The bytes from `address` up to, not including, the first zero byte; the
// search runs to the end of the file's bytes.
Result<Bytes> exe_string(std::span<const std::uint8_t> image, const exe::PsxExe& header, std::uint32_t address);

// `count` strings through a table of 32-bit pointers at `address`; a zero
// pointer gives an empty string.
Result<std::vector<Bytes>> exe_string_table(std::span<const std::uint8_t> image, const exe::PsxExe& header,
                                            std::uint32_t address, std::uint32_t count);

inline constexpr std::size_t kGlyphCount = 188;
inline constexpr std::size_t kGlyphRows = 11;
inline constexpr std::size_t kGlyphColumns = 12;
inline constexpr std::size_t kTintCount = 18;

// Where the font's parts lie in the boot executable.
inline constexpr std::uint32_t kCodesAddress = 0x80128848;
inline constexpr std::uint32_t kGlyphsAddress = 0x801289c0;
inline constexpr std::uint32_t kClutAddress = 0x801299e8;
inline constexpr std::uint32_t kTintsAddress = 0x8013575c;
inline constexpr std::uint32_t kCreatureNamesTable = 0x8013a1dc;
inline constexpr std::uint32_t kItemNamesTable = 0x80130a58;
inline constexpr std::uint32_t kMoveNamesTable = 0x8012fad0;
inline constexpr std::uint32_t kSpeakerNamesTable = 0x80133a80;
inline constexpr std::uint32_t kNames70Table = 0x801327c8;
inline constexpr std::uint32_t kTrackNamesTable = 0x801345ec;
inline constexpr std::uint32_t kCode18NamesTable = 0x80134804;

inline constexpr std::uint32_t kCreatureNameCount = 180;
inline constexpr std::uint32_t kItemNameCount = 128;
inline constexpr std::uint32_t kMoveNameCount = 122;
inline constexpr std::uint32_t kSpeakerNameCount = 6;
inline constexpr std::uint32_t kNames70Count = 70;
inline constexpr std::uint32_t kTrackNameCount = 63;
inline constexpr std::uint32_t kCode18NameCount = 23;

// Glyph rows: bit 15 is column 0, bit 4 column 11; a set bit is background,
// a clear bit is ink.
using Glyph = std::array<std::uint16_t, kGlyphRows>;
using Tint = std::array<std::uint8_t, 3>;  // red, green, blue; 0x80 is 1.0

// The game's font and name tables, loaded once and shared read-only.
struct Font {
    std::array<std::uint16_t, kGlyphCount> codes{};  // the character code of each glyph
    std::array<Glyph, kGlyphCount> glyphs{};
    std::vector<Tint> tints;               // 18 in the game
    std::array<std::uint16_t, 16> clut{};  // the text palette, 15-bit colours
    std::vector<Bytes> creature_names;     // 180
    std::vector<Bytes> names_70;           // 70
    std::vector<Bytes> track_names;        // 63
    std::vector<Bytes> code18_names;       // 23
    std::vector<Bytes> item_names;         // 128
    std::vector<Bytes> move_names;         // 122
    std::vector<Bytes> speaker_names;      // 6, speakers 200-205
};

// Tint `index` of the font as a colour word (R | G << 8 | B << 16), or
// 0x808080 (unchanged colours) when the font has no such tint.
std::uint32_t tint_colour(const Font& font, std::uint64_t index);

inline constexpr std::size_t kLayerSize = 256;

// A 256 x 256 bitmap of colour indices, row-major; 0 is empty and only the
// low four bits of a byte choose the palette entry.
struct TextLayer {
    std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(kLayerSize * kLayerSize, 0);

    std::uint8_t at(std::size_t x, std::size_t y) const { return bytes[y * kLayerSize + x]; }
    std::uint8_t& at(std::size_t x, std::size_t y) { return bytes[y * kLayerSize + x]; }
    bool operator==(const TextLayer&) const = default;
};

// Reads the font from the boot executable: the header check, then codes,
// glyphs, palette, tints and the seven name tables; the first failure is
// returned as it is.
Result<Font> load_font(std::span<const std::uint8_t> image);

// How far the pen moves after the character `code`.
std::size_t glyph_advance(std::uint16_t code);

// The glyph index drawn for `code`: the first glyph with that code, else the
// last glyph, which serves every unknown code.
std::size_t glyph_index(const Font& font, std::uint16_t code);

// Writes the 12 x 11 cell of `code` at (x, y): ink becomes `colour`, the
// background 0. Returns the advance; a glyph with x or y above 243 is dropped
// whole (advance 0), and the full-width space 0x8140 draws nothing.
std::size_t draw_glyph(const Font& font, TextLayer& layer, std::uint16_t code, std::size_t x, std::size_t y,
                       std::uint8_t colour);

// Draws two-byte codes (high byte first) up to a pair whose first byte is 0;
// a lone last byte is paired with 0. Returns the x after the last glyph.
std::size_t draw_string(const Font& font, TextLayer& layer, std::span<const std::uint8_t> text, std::size_t x,
                        std::size_t y, std::uint8_t colour);

// Entry `index` of the item names cut at its first zero byte; empty when the
// index is out of range.
Bytes name_entry(const Font& font, std::uint8_t index);

}  // namespace kq::font
