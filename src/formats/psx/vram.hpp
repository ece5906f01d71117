#pragma once
// The emulated video memory: 1024 x 512 pixels of 16 bits, filled from the
// disc's TIM images and read back with the console's texture addressing.
//
// A pixel holds a 15-bit colour (red bits 0-4, green 5-9, blue 10-14) and the
// semi-transparency bit 15, or two or four palette indices where the area
// holds 8-bit or 4-bit texture data.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "base/error.hpp"

namespace kq::vram {

inline constexpr std::uint32_t kWidth = 1024;
inline constexpr std::uint32_t kHeight = 512;
inline constexpr std::uint32_t kPixelCount = kWidth * kHeight;

// Holds exactly kPixelCount pixels, row-major (pixel (x, y) at y * 1024 + x);
// each value owns its pixels and copies are deep. A moved-from Vram may only
// be assigned to or destroyed.
class Vram {
public:
    Vram() : pixels_(kPixelCount, 0) {}

    // The pixel at (x, y); the coordinates wrap at 1024 and 512.
    std::uint16_t pixel(std::uint32_t x, std::uint32_t y) const {
        return pixels_[(y & (kHeight - 1)) * kWidth + (x & (kWidth - 1))];
    }
    std::span<const std::uint16_t, kPixelCount> pixels() const {
        return std::span<const std::uint16_t, kPixelCount>(pixels_.data(), kPixelCount);
    }
    std::span<std::uint16_t, kPixelCount> pixels() {
        return std::span<std::uint16_t, kPixelCount>(pixels_.data(), kPixelCount);
    }

    bool operator==(const Vram&) const = default;

private:
    std::vector<std::uint16_t> pixels_;
};

enum class TexelDepth : std::uint8_t { Clut4 = 0, Clut8 = 1, Direct15 = 2, Reserved = 3 };

// The console's texture-page attribute word.
struct TexturePage {
    std::uint16_t word = 0;

    constexpr TexturePage() = default;
    constexpr TexturePage(std::uint16_t w) : word(w) {}  // NOLINT: words travel as plain integers

    constexpr std::uint32_t x() const { return (word & 0x0fu) * 64u; }       // 0..960
    constexpr std::uint32_t y() const { return ((word >> 4) & 1u) * 256u; }  // 0 or 256
    constexpr std::uint32_t semi_transparency() const { return (word >> 5) & 3u; }
    constexpr TexelDepth depth() const { return static_cast<TexelDepth>((word >> 7) & 3u); }
};

// A palette position: x in units of 16 pixels, y in lines.
struct ClutWord {
    std::uint16_t word = 0;

    constexpr ClutWord() = default;
    constexpr ClutWord(std::uint16_t w) : word(w) {}  // NOLINT: words travel as plain integers

    constexpr std::uint32_t x() const { return (word & 0x3fu) * 16u; }  // 0..1008
    constexpr std::uint32_t y() const { return (word >> 6) & 0x1ffu; }  // 0..511
};

struct Position {
    std::uint16_t x = 0;
    std::uint16_t y = 0;
};

struct Size {
    std::uint16_t w = 0;
    std::uint16_t h = 0;
};

// A zeroed VRAM (1 MiB).
Vram new_vram();

// Writes w x h little-endian 16-bit pixels, row by row, to (x, y). The
// rectangle must lie inside 1024 x 512 and the data must hold exactly
// w * h * 2 bytes; nothing is written on failure.
Status upload_rect(Vram& vram, std::uint16_t x, std::uint16_t y, std::uint16_t w, std::uint16_t h,
                   std::span<const std::uint8_t> bytes);
// The same with the pixels as 16-bit values (exactly w * h of them).
Status upload_rect(Vram& vram, std::uint16_t x, std::uint16_t y, std::uint16_t w, std::uint16_t h,
                   std::span<const std::uint16_t> pixels);

// Copies a rectangle; both rectangles must lie inside 1024 x 512. The source
// is read whole before the destination is written, so overlapping moves
// carry the source as it was.
Status move_rect(Vram& vram, Position src, Size size, Position dst);

// Writes a run of 16-entry palettes (32 bytes each) side by side into row y,
// the k-th at x = 16 k. Palettes before a failing one stay written; a
// remainder of 1 to 31 bytes fails after the whole palettes are written.
Status upload_cluts_row(Vram& vram, std::span<const std::uint8_t> palettes, std::uint16_t y);

namespace detail {
[[gnu::cold]] Error reserved_depth(TexturePage tsb);
}

// One texel of the 256 x 256 page `tsb` (only the low 8 bits of u and v
// count), looked up in the palette at `clut` for 4- and 8-bit pages. The
// texel is returned as stored. Constant time, allocates nothing on success;
// fails only for the reserved depth 3.
inline Result<std::uint16_t> sample_texel(const Vram& vram, TexturePage tsb, ClutWord clut, std::uint32_t u,
                                          std::uint32_t v) {
    const std::uint32_t uu = u & 0xffu;
    const std::uint32_t row = tsb.y() + (v & 0xffu);
    switch (tsb.depth()) {
        case TexelDepth::Clut4: {
            const std::uint16_t packed = vram.pixel(tsb.x() + uu / 4, row);
            const std::uint32_t index = (packed >> ((uu & 3u) * 4u)) & 0x0fu;
            return vram.pixel(clut.x() + index, clut.y());
        }
        case TexelDepth::Clut8: {
            const std::uint16_t packed = vram.pixel((tsb.x() + uu / 2) % kWidth, row);
            const std::uint32_t index = (uu & 1u) ? (packed >> 8) : (packed & 0xffu);
            return vram.pixel((clut.x() + index) % kWidth, clut.y());
        }
        case TexelDepth::Direct15: return vram.pixel((tsb.x() + uu) % kWidth, row);
        case TexelDepth::Reserved: break;
    }
    return std::unexpected(detail::reserved_depth(tsb));
}

// Fixed captures of the start-up VRAM (after the system images are
// uploaded), each block row by row.
inline constexpr std::size_t kIcons16x12Texels = 576;
inline constexpr std::size_t kIcons4x4Texels = 64;
inline constexpr std::size_t kSprite16x16Texels = 80;

// Three 16 x 12 icons: page 5, CLUT (96, 500), u from 76, 92 and 108, v 183-194.
Result<std::array<std::uint16_t, kIcons16x12Texels>> read_icons_16x12(const Vram& vram);
// Four 4 x 4 window corners (top-left, top-right, bottom-left, bottom-right):
// page 5, CLUT (96, 492), u 120-123 / 124-127, v 144-147 / 148-151.
Result<std::array<std::uint16_t, kIcons4x4Texels>> read_icons_4x4(const Vram& vram);
// Page 30 (896, 256), CLUT (256, 508), u 0-15, v 251-255.
Result<std::array<std::uint16_t, kSprite16x16Texels>> read_sprite_16x16(const Vram& vram);

}  // namespace kq::vram
