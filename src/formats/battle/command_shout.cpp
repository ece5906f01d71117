/*
 * Loads the shout's tables from the battle overlay and the boot executable, then measures and
 * paints a shout in software. glyph_run serves both measuring and drawing, so the width that build
 * stores agrees with the columns render fills. render first writes both texts unscaled into a
 * buffer of palette indices, then looks up the texel beneath each screen pixel near the shout.
 * Scale and bounce follow from the shout's frame, which nothing here advances.
 */
#include "formats/battle/command_shout.hpp"

#include <algorithm>
#include <cmath>

#include "formats/battle/command_menu.hpp"
#include "formats/psx/exe_tables.hpp"

namespace kq::command_shout {

Result<ShoutTables> load(std::span<const std::uint8_t> overlay, std::span<const std::uint8_t> exe_bytes) {
    KQ_TRY(const exe::PsxExe exe, exe::parse_psx_exe(exe_bytes));
    ShoutTables t;
    // The unqualified kNamesTable is this namespace's 0x8007b438, not the command menu's own table
    // at 0x8007b454.
    KQ_TRY(t.names,
           command_menu::read_name_table(exe::Overlay{command_menu::kBattleOverlayAddress, overlay}, kNamesTable, exe));
    KQ_TRY(t.table, exe::read_block<kShoutTableSize>(exe, kShoutTable));
    // Guards the two copies below: the later record ends at 166312 + 20 = 166332.
    if (overlay.size() < kOverlayMinimum) return invalid_data("the shout offsets are past BTL_REL.BIN");
    for (std::size_t r = 0; r < 2; ++r) {
        std::copy_n(overlay.begin() + static_cast<std::ptrdiff_t>(kRecordOffsets[r]), kRecordSize,
                    t.records[r].begin());
    }
    return t;
}

namespace {

using Buffer = std::array<std::array<std::uint8_t, kBufferColumns>, kBufferRows>;

// The bytes before the first zero byte.
std::span<const std::uint8_t> until_zero(std::span<const std::uint8_t> text) {
    return text.first(static_cast<std::size_t>(std::find(text.begin(), text.end(), 0) - text.begin()));
}

// Joins two bytes, high byte first; a text of odd length gets 0 as its last low byte.
std::uint16_t code_at(std::span<const std::uint8_t> text, std::size_t i) {
    const std::uint8_t second = i + 1 < text.size() ? text[i + 1] : 0;
    return static_cast<std::uint16_t>(text[i] << 8 | second);
}

// The pen after the text's glyphs from column `pen`; with a buffer, the
// glyphs are drawn into it, cut off at its last column.
std::size_t glyph_run(const font::Font* font, Buffer* buffer, std::span<const std::uint8_t> text, std::size_t pen) {
    // Stops at the buffer's end, at the text's end or at a zero lead byte. The last advance may
    // carry the pen past column 256, so callers must cap the result.
    for (std::size_t i = 0; i < text.size() && pen < kBufferColumns; i += 2) {
        if (text[i] == 0) break;
        const std::uint16_t code = code_at(text, i);
        // Code 0x8140, the full-width space, only moves the pen. The font is read only when there
        // is a buffer, so measuring may pass null for both.
        if (buffer != nullptr && code != 0x8140) {
            const font::Glyph& glyph = font->glyphs[font::glyph_index(*font, code)];
            for (std::size_t r = 0; r < font::kGlyphRows; ++r) {
                for (std::size_t c = 0; c < font::kGlyphColumns && pen + c < kBufferColumns; ++c) {
                    // Bit 15 is the leftmost column, and a cleared bit is ink. Set bits leave the
                    // buffer as it was, so overlapping glyphs keep each other's ink.
                    if (((glyph[r] >> (15 - c)) & 1u) == 0) (*buffer)[r][pen + c] = kShoutInk;
                }
            }
        }
        pen += font::glyph_advance(code);
    }
    return pen;
}

// Each two-byte code counts as 8 columns whatever its glyph's advance; a stray odd byte is masked
// off, so 5 bytes give 20 & ~7 = 16.
std::size_t second_start(std::span<const std::uint8_t> first) {
    return (until_zero(first).size() * 4) & ~std::size_t{7};
}

// Scales 0..31 to 0..255 by a fixed-point product: 1 gives 8, 16 gives 131, 31 gives 255. The mask
// lets callers pass a shifted colour word with higher bits still set.
std::uint8_t widen(std::uint32_t c5) { return static_cast<std::uint8_t>(((c5 & 31u) * 2156535u) >> 18); }

}  // namespace

Bytes text(const ShoutTables& tables, std::uint8_t code, std::span<const Bytes> move_names) {
    if (code >= 8 && code <= 11) {
        const std::size_t slot = code - 8u;
        return slot < move_names.size() ? move_names[slot] : Bytes{};
    }
    if (code >= 1 && code - 1u < tables.names.size()) return tables.names[code - 1u];
    return {};
}

std::int32_t text_width(std::span<const std::uint8_t> first, std::span<const std::uint8_t> second) {
    const std::size_t a = glyph_run(nullptr, nullptr, first, 0);
    // An empty second text must count as 0, since its start column alone could exceed the first
    // text's real width.
    const std::size_t b = until_zero(second).empty() ? 0 : glyph_run(nullptr, nullptr, second, second_start(first));
    return static_cast<std::int32_t>(std::min(std::max(a, b), kBufferColumns));
}

Shout build(std::span<const std::uint8_t> text, std::int32_t x) {
    Shout s;
    s.first.assign(text.begin(), text.end());
    s.x = x;
    s.y = kShoutY;
    s.width = text_width(s.first, s.second);
    return s;
}

// The division is done in integers: frame 0 gives 819 / 4096 and frame 3 gives 3276 / 4096.
double shout_scale(std::uint64_t n) {
    if (n >= 4) return 1.0;
    return static_cast<double>(((n + 1) * 8192) / 10) / 4096.0;
}

std::int32_t bounce_offset(const std::array<std::array<std::uint8_t, kRecordSize>, 2>& bounce, std::int32_t y,
                           std::uint64_t n) {
    // A shout from build has y -60 and so reads the second table; frames past 19 hold the last
    // entry. A byte of 0xfe moves the shout up by 2.
    const auto& table = y < kHighShoutY ? bounce[1] : bounce[0];
    return static_cast<std::int8_t>(table[std::min<std::uint64_t>(n, kBounceFrames - 1)]);
}

std::vector<std::uint8_t> render(const Shout& shout, const std::array<std::array<std::uint8_t, kRecordSize>, 2>& bounce,
                                 const font::Font& font) {
    constexpr std::int64_t kW = 320;
    constexpr std::int64_t kH = 240;
    std::vector<std::uint8_t> out(static_cast<std::size_t>(kW * kH * 4), 0);
    Buffer buffer{};
    glyph_run(&font, &buffer, shout.first, 0);
    glyph_run(&font, &buffer, shout.second, second_start(shout.first));

    const double e = shout_scale(shout.frame);
    const std::int64_t width = std::clamp<std::int64_t>(shout.width, 0, kBufferColumns);
    const std::int64_t m = width / 2;
    // Offsets far off the screen are brought near it; nothing of the shout shows there.
    const std::int64_t cx = std::clamp<std::int64_t>(shout.x, -1000, 1000) + 160;
    const std::int64_t cy =
        std::clamp<std::int64_t>(shout.y, -1000, 1000) + 120 + bounce_offset(bounce, shout.y, shout.frame);
    // Half the scaled size, rounded up. The loops below reach a pixel further up and left, and
    // colour_at turns away what falls outside the text.
    const auto half_rows = static_cast<std::int64_t>(std::ceil(6 * e));
    const auto half_columns = static_cast<std::int64_t>(std::ceil(e * static_cast<double>(m)));

    const auto put = [&](std::int64_t x, std::int64_t y, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        if (x < 0 || y < 0 || x >= kW || y >= kH) return;
        std::uint8_t* p = out.data() + (y * kW + x) * 4;
        p[0] = r, p[1] = g, p[2] = b, p[3] = 255;
    };
    // The inked source texel under screen pixel (c, j), or 0.
    const auto colour_at = [&](std::int64_t c, std::int64_t j) -> std::uint16_t {
        // Maps the screen back to the buffer, so enlarging or shrinking leaves no holes. At scale
        // 1, rows cy - 6 to cy + 5 give buffer rows 0 to 11. The scale is never 0, so the division
        // holds.
        const auto row = static_cast<std::int64_t>(std::floor(static_cast<double>(j - cy) / e + 6));
        const auto column =
            static_cast<std::int64_t>(std::floor(static_cast<double>(c - cx) / e + static_cast<double>(m)));
        if (row < 0 || row >= static_cast<std::int64_t>(kBufferRows) || column < 0 || column >= width) return 0;
        const std::uint8_t index = buffer[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
        // Index 0 is bare buffer; a palette word of 0 also counts as transparent, and then casts
        // no shadow.
        return index == 0 ? 0 : font.clut[index & 15u];
    };
    // Pass 0 lays the shadows and pass 1 the colours, so ink covers any shadow it meets.
    for (int pass = 0; pass < 2; ++pass) {
        for (std::int64_t j = cy - (half_rows + 1); j <= cy + half_rows; ++j) {
            for (std::int64_t c = cx - (half_columns + 1); c <= cx + half_columns; ++c) {
                const std::uint16_t colour = colour_at(c, j);
                if (colour == 0) continue;
                if (pass == 0) {
                    put(c + 1, j + 1, 0, 0, 0);
                } else {
                    put(c, j, widen(colour), widen(colour >> 5), widen(colour >> 10));
                }
            }
        }
    }
    return out;
}

}  // namespace kq::command_shout
