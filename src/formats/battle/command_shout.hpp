#pragma once
// The command shout of a battle: the names of the battle overlay, the
// executable's shout table and the overlay's two shout records; the shout
// itself, which pops up small over the tamer, grows to full size in four
// frames, bounces and is drawn with a black drop shadow.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "base/error.hpp"
#include "formats/text/font.hpp"

namespace kq::command_shout {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint32_t kNamesTable = 0x8007b438;  // battle overlay, 7 pointers
inline constexpr std::uint32_t kShoutTable = 0x8013b730;  // boot executable
inline constexpr std::size_t kShoutTableSize = 20;        // up to the next table, at 0x8013b744
inline constexpr std::size_t kRecordSize = 20;
inline constexpr std::size_t kRecordOffsets[2] = {166292, 166312};
inline constexpr std::size_t kOverlayMinimum = 166332;

// Kept as they stand; the shout's drawing gives them their meaning.
struct ShoutTables {
    std::vector<Bytes> names;
    std::array<std::uint8_t, kShoutTableSize> table{};
    std::array<std::array<std::uint8_t, kRecordSize>, 2> records{};

    bool operator==(const ShoutTables&) const = default;
};

// Checks the executable's header, reads the names through the pointer table
// at 0x8007b438 of the battle overlay (as the command menu reads its names),
// the shout table of the executable, and the two records. A failed read is
// returned unchanged; an overlay shorter than 166332 bytes fails with "the
// shout offsets are past BTL_REL.BIN".
Result<ShoutTables> load(std::span<const std::uint8_t> overlay, std::span<const std::uint8_t> exe_bytes);

// ---------------------------------------------------------------------------
// The shout on screen

// One shout: its texts in the game's text codes, its age in frames and its
// offset from the screen centre.
struct Shout {
    Bytes first;
    Bytes second;  // drawn after the first, from column (first's length x 4) & ~7
    std::uint64_t frame = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;  // of both texts, in pixels

    bool operator==(const Shout&) const = default;
};

// A shout's height above the screen centre; to be checked on a real disc.
inline constexpr std::int32_t kShoutY = -60;
// The glyph buffer: 12 rows of 256 columns of palette indices.
inline constexpr std::size_t kBufferRows = 12;
inline constexpr std::size_t kBufferColumns = 256;
// The palette index the glyphs are drawn in.
inline constexpr std::uint8_t kShoutInk = 1;
// The two bounce tables are the shout records: the first is read for
// shouts from y -40 down, the second for shouts higher up.
inline constexpr std::int32_t kHighShoutY = -40;
inline constexpr std::size_t kBounceFrames = 20;

// The text shouted for a command: the name of move slot code - 8 for codes
// 8..11, else shout name code - 1; empty when out of range.
Bytes text(const ShoutTables& tables, std::uint8_t code, std::span<const Bytes> move_names);

// A fresh shout of `text` at screen x `x`, its age 0, with no second text.
Shout build(std::span<const std::uint8_t> text, std::int32_t x);

// The pixel width of the two texts drawn one after the other, at most the
// glyph buffer's 256 columns.
std::int32_t text_width(std::span<const std::uint8_t> first, std::span<const std::uint8_t> second);

// The shout's scale in its frame n: 0.2, 0.4, 0.6 and 0.8 (a little less, in
// 4096ths) for n = 0..3, then 1.
double shout_scale(std::uint64_t n);

// The bounce of frame n: a signed byte of the table for the shout's height.
std::int32_t bounce_offset(const std::array<std::array<std::uint8_t, kRecordSize>, 2>& bounce, std::int32_t y,
                           std::uint64_t n);

// The shout on a zeroed 320 x 240 RGBA8 picture: the glyphs scaled about
// the shout's centre, each inked texel's black shadow one pixel down and
// right, then its colour from the font's palette. A glyph past the buffer's
// last column is cut off there.
std::vector<std::uint8_t> render(const Shout& shout, const std::array<std::array<std::uint8_t, kRecordSize>, 2>& bounce,
                                 const font::Font& font);

}  // namespace kq::command_shout
