/*
 * Writes, moves and reads rectangles of 16-bit pixels in a 1024 x 512 VRAM stored row after row.
 * Rectangle uploads and moves test the whole area before they write, so a refused one changes
 * nothing and none wraps round an edge. upload_cluts_row instead tests and writes one palette at a
 * time. The icon and sprite readers go the other way, through capture, which fetches texels one by
 * one with sample_texel.
 */
#include "formats/psx/vram.hpp"

#include <algorithm>

#include "base/bytes.hpp"

namespace kq::vram {

namespace {

// The bounds rule of an upload, in 64-bit arithmetic so callers may pass
// positions beyond the 16-bit range (a run of palettes).
Status check_upload_bounds(std::uint64_t x, std::uint64_t y, std::uint64_t w, std::uint64_t h) {
    // Touching the edge is allowed: x = 1008 with w = 16 ends at 1024 and passes.
    if (x + w > kWidth || y + h > kHeight) {
        return invalid_data("VRAM upload {}x{} at ({},{}) exceeds 1024x512", w, h, x, y);
    }
    return {};
}

// Checks nothing itself: the caller must have tested the rectangle, and `data` must hold w * h * 2
// bytes of little-endian pixels.
void write_rows(Vram& vram, std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h,
                const std::uint8_t* data) {
    auto pixels = vram.pixels();
    for (std::uint32_t r = 0; r < h; ++r) {
        std::uint16_t* out = pixels.data() + (y + r) * kWidth + x;
        const std::uint8_t* in = data + static_cast<std::size_t>(r) * w * 2;
        for (std::uint32_t i = 0; i < w; ++i) out[i] = bytes::le16(in + 2 * i);
    }
}

}  // namespace

Vram new_vram() { return Vram{}; }

Status upload_rect(Vram& vram, std::uint16_t x, std::uint16_t y, std::uint16_t w, std::uint16_t h,
                   std::span<const std::uint8_t> bytes) {
    KQ_CHECK(check_upload_bounds(x, y, w, h));
    if (bytes.size() != std::uint64_t{w} * h * 2) return invalid_data("VRAM upload size disagrees with its rectangle");
    write_rows(vram, x, y, w, h, bytes.data());
    return {};
}

Status upload_rect(Vram& vram, std::uint16_t x, std::uint16_t y, std::uint16_t w, std::uint16_t h,
                   std::span<const std::uint16_t> pixels) {
    KQ_CHECK(check_upload_bounds(x, y, w, h));
    if (pixels.size() != std::uint64_t{w} * h) return invalid_data("VRAM upload size disagrees with its rectangle");
    auto out = vram.pixels();
    for (std::uint32_t r = 0; r < h; ++r) {
        std::copy_n(pixels.data() + static_cast<std::size_t>(r) * w, w, out.data() + (y + r) * kWidth + x);
    }
    return {};
}

Status move_rect(Vram& vram, Position src, Size size, Position dst) {
    if (std::uint32_t{src.x} + size.w > kWidth || std::uint32_t{src.y} + size.h > kHeight ||
        std::uint32_t{dst.x} + size.w > kWidth || std::uint32_t{dst.y} + size.h > kHeight) {
        return invalid_data("VRAM move {}x{} [{}, {}] -> [{}, {}] exceeds 1024x512", size.w, size.h, src.x, src.y,
                            dst.x, dst.y);
    }
    auto pixels = vram.pixels();
    // The copy in between lets source and destination overlap. Without it, moving a rectangle down
    // by one row would read rows that the previous step had already overwritten.
    std::vector<std::uint16_t> copy(static_cast<std::size_t>(size.w) * size.h);
    for (std::uint32_t r = 0; r < size.h; ++r) {
        std::copy_n(pixels.data() + (src.y + r) * kWidth + src.x, size.w, copy.data() + r * size.w);
    }
    for (std::uint32_t r = 0; r < size.h; ++r) {
        std::copy_n(copy.data() + r * size.w, size.w, pixels.data() + (dst.y + r) * kWidth + dst.x);
    }
    return {};
}

Status upload_cluts_row(Vram& vram, std::span<const std::uint8_t> palettes, std::uint16_t y) {
    constexpr std::size_t kClutBytes = 32;
    const std::size_t whole = palettes.size() / kClutBytes;
    for (std::size_t k = 0; k < whole; ++k) {
        const std::uint64_t x = 16 * std::uint64_t{k};
        // A row holds 1024 / 16 = 64 palettes. A 65th would start at x = 1024 and fails, after the
        // first 64 have been written.
        KQ_CHECK(check_upload_bounds(x, y, 16, 1));
        write_rows(vram, static_cast<std::uint32_t>(x), y, 16, 1, palettes.data() + k * kClutBytes);
    }
    // Leftover bytes are reported only once the whole palettes are in VRAM: 100 bytes write three
    // palettes, then fail over the last 4.
    if (palettes.size() % kClutBytes != 0) return invalid_data("CLUT rows are not 16 entries");
    return {};
}

Error detail::reserved_depth(TexturePage tsb) {
    return Error{ErrorKind::InvalidData, fmt::format("reserved texture depth in TSB 0x{:04x}", tsb.word)};
}

namespace {

struct Block {
    std::uint32_t u0, u1, v0, v1;  // inclusive ranges
};

// Texels land block after block, each block row by row from left to right. The blocks must not add
// up to more than N texels, since n is not compared with N. The first texel that fails ends the
// capture.
template <std::size_t N>
Result<std::array<std::uint16_t, N>> capture(const Vram& vram, TexturePage tsb, ClutWord clut,
                                             std::initializer_list<Block> blocks) {
    std::array<std::uint16_t, N> out{};
    std::size_t n = 0;
    for (const Block& b : blocks) {
        for (std::uint32_t v = b.v0; v <= b.v1; ++v) {
            for (std::uint32_t u = b.u0; u <= b.u1; ++u) {
                KQ_TRY(out[n++], sample_texel(vram, tsb, clut, u, v));
            }
        }
    }
    return out;
}

}  // namespace

Result<std::array<std::uint16_t, kIcons16x12Texels>> read_icons_16x12(const Vram& vram) {
    return capture<kIcons16x12Texels>(vram, 5, 32006, {{76, 91, 183, 194}, {92, 107, 183, 194}, {108, 123, 183, 194}});
}

Result<std::array<std::uint16_t, kIcons4x4Texels>> read_icons_4x4(const Vram& vram) {
    // These are the four 4 x 4 tiles of one 8 x 8 square, stored tile by tile: upper left, upper
    // right, lower left, lower right.
    return capture<kIcons4x4Texels>(
        vram, 5, 31494, {{120, 123, 144, 147}, {124, 127, 144, 147}, {120, 123, 148, 151}, {124, 127, 148, 151}});
}

Result<std::array<std::uint16_t, kSprite16x16Texels>> read_sprite_16x16(const Vram& vram) {
    // The block covers columns 0 to 15 and rows 251 to 255, so 16 * 5 = 80 texels are read.
    return capture<kSprite16x16Texels>(vram, 30, 32528, {{0, 15, 251, 255}});
}

}  // namespace kq::vram
