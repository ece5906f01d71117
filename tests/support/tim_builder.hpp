#pragma once
// Builders of TIM files for tests: 4-, 8-, 16- and 24-bit images with and
// without a CLUT, files of several TIMs back to back, TIMs written from RGBA
// pictures, and hooks to damage the header words of a built file.

#include <cstdint>
#include <optional>
#include <vector>

#include "formats/psx/vram.hpp"
#include "support/disc_builder.hpp"

namespace kq::test {

struct TimRect {
    std::uint16_t x = 0;
    std::uint16_t y = 0;
    std::uint16_t w = 0;  // in 16-bit VRAM pixels
    std::uint16_t h = 0;
};

// Every field of a TIM file; build_tim writes them as they stand, so a test
// can make any malformed file.
struct TimParts {
    std::uint32_t id = 0x10;
    std::uint32_t flags = 0;
    std::optional<TimRect> clut_rect;          // a CLUT block is written when set
    std::vector<std::uint16_t> clut;           // its entries
    std::optional<std::uint32_t> clut_length;  // the block's length field; w * h * 2 + 12 when empty
    TimRect image;
    Bytes image_data;                           // rows of image.w * 2 bytes
    std::optional<std::uint32_t> image_length;  // as clut_length
};

Bytes build_tim(const TimParts& parts);

// 4-bit: one index (0..15) a pixel, packed two to a byte, low nibble first;
// pixel_width must be a multiple of 4. The CLUT is 16 x (palettes) at (clut_x, clut_y).
TimParts tim4(std::uint16_t x, std::uint16_t y, std::uint16_t pixel_width, std::uint16_t height,
              const std::vector<std::uint8_t>& indices, std::uint16_t clut_x, std::uint16_t clut_y,
              const std::vector<std::uint16_t>& clut);
// 8-bit: one index a pixel; pixel_width must be even. CLUT 256 x (palettes).
TimParts tim8(std::uint16_t x, std::uint16_t y, std::uint16_t pixel_width, std::uint16_t height,
              const std::vector<std::uint8_t>& indices, std::uint16_t clut_x, std::uint16_t clut_y,
              const std::vector<std::uint16_t>& clut);
// 16-bit direct colours, no CLUT.
TimParts tim16(std::uint16_t x, std::uint16_t y, std::uint16_t width, std::uint16_t height,
               const std::vector<std::uint16_t>& colours);
// 24-bit: three bytes (r, g, b) a pixel; each row is padded with zero bytes
// to whole 16-bit VRAM pixels (w = ceil(pixel_width * 3 / 2)).
TimParts tim24(std::uint16_t x, std::uint16_t y, std::uint16_t pixel_width, std::uint16_t height,
               const std::vector<std::uint8_t>& rgb);

// An RGBA picture, rows top to bottom.
struct RgbaPicture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    Bytes rgba;
};

// The 15-bit colour of an RGBA pixel as a TIM writer stores it: each channel
// cut to its top five bits; alpha 0 gives colour 0 (transparent); an opaque
// pixel that would be 0 is stored as 0x8000 (opaque black).
std::uint16_t rgba_to_color(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a);
// A picture with each channel cut to five bits and widened back as a TIM
// reader does, so a 4-, 8- or 16-bit round trip compares exactly.
RgbaPicture quantised(const RgbaPicture& picture);

// Writes a TIM of `bits` (4, 8, 16 or 24) from a picture at (x, y); for 4 and
// 8 bits the palette is built from the picture's distinct colours (at most 16
// or 256; the test fails otherwise) and placed at (clut_x, clut_y). 24-bit
// pictures ignore alpha.
TimParts tim_from_picture(const RgbaPicture& picture, int bits, std::uint16_t x, std::uint16_t y,
                          std::uint16_t clut_x = 0, std::uint16_t clut_y = 480);

// The VRAM rectangle (x, y, w, h) as a 16-bit TIM.
Bytes vram_tim(const vram::Vram& vram, std::uint16_t x, std::uint16_t y, std::uint16_t w, std::uint16_t h);

// Several files back to back.
Bytes concat(const std::vector<Bytes>& parts);

}  // namespace kq::test
