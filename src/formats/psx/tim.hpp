#pragma once
// TIM images: a picture with the VRAM rectangle it belongs to and, for 4- and
// 8-bit pictures, its palettes (CLUTs). Parsing, uploading into a Vram and
// conversion to 8-bit RGBA.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "base/error.hpp"
#include "formats/psx/vram.hpp"

namespace kq::tim {

using Bytes = std::vector<std::uint8_t>;
using View = std::span<const std::uint8_t>;

inline constexpr std::uint32_t kTimId = 0x10;

// A VRAM rectangle in 16-bit pixels.
struct Rect {
    std::uint16_t x = 0;
    std::uint16_t y = 0;
    std::uint16_t w = 0;
    std::uint16_t h = 0;

    bool operator==(const Rect&) const = default;
};

// One block of a TIM (CLUT or image) as it lies in the input.
struct Block {
    Rect rect;
    View payload;           // w * h * 2 bytes, a view on the input
    std::uint64_t end = 0;  // offset just after the block
};

struct Clut {
    Rect rect;
    std::vector<std::uint16_t> entries;  // w * h colours, row by row
};

// One parsed TIM; it owns copies of its payloads.
struct Tim {
    std::uint8_t bits = 0;  // 4, 8, 16 or 24
    Rect image;
    Bytes pixels;  // the image payload, rows of image.w * 2 bytes
    std::uint32_t pixel_width = 0;
    std::optional<Clut> clut;
    std::uint32_t palette_count = 0;
    std::uint64_t size = 0;  // bytes the TIM occupies
};

struct TimEntry {
    std::uint64_t offset = 0;
    Tim tim;
};

// The TIMs found back to back from offset 0, and the bytes from the first
// place where no TIM could be parsed to the end of the slice.
struct TimList {
    std::vector<TimEntry> entries;
    std::uint64_t bytes_left = 0;
};

// The TIM at the start of `bytes` (which may continue past it).
Result<Tim> parse(View bytes);
// One block at a byte offset.
Result<Block> parse_block(View bytes, std::uint64_t offset);
TimList parse_all(View bytes);

// Parses every TIM of the slice and uploads each image, then its CLUT, to
// the rectangles stored in the file; returns the number of TIMs. A failing
// upload leaves the TIMs before it uploaded.
Result<std::size_t> upload_all(vram::Vram& vram, View bytes);
// Uploads the image to (x, y) and the CLUT, if any, to (clut_x, clut_y),
// each with its own size.
Status upload_at(vram::Vram& vram, const Tim& tim, std::uint16_t x, std::uint16_t y, std::uint16_t clut_x,
                 std::uint16_t clut_y);

// A 16-bit colour as 8-bit RGBA: five bits widened to eight, alpha 0 only
// for the value 0 (bit 15 alone is opaque black).
constexpr std::array<std::uint8_t, 4> color_to_rgba(std::uint16_t c) {
    auto widen = [](std::uint32_t five) { return static_cast<std::uint8_t>(five * 8 + five / 4); };
    return {widen(c & 0x1fu), widen((c >> 5) & 0x1fu), widen((c >> 10) & 0x1fu),
            static_cast<std::uint8_t>(c != 0 ? 255 : 0)};
}

// pixel_width * h * 4 bytes of RGBA, rows top to bottom, with palette p.
Result<Bytes> to_rgba(const Tim& tim, std::uint32_t palette);

}  // namespace kq::tim
