/*
 * Builds PlayStation TIM images for tests from indices, colours, pictures or a piece of VRAM. The
 * tim4 to tim24 functions turn texels into a TimParts, and build_tim serialises that; in between,
 * a test may alter any field, even to make a malformed file. tim_from_picture picks the function
 * for a bit depth and makes the palette itself. Size checks are gtest EXPECTs, which record a
 * failure but let the building go on.
 */
#include "support/tim_builder.hpp"

#include <algorithm>
#include <gtest/gtest.h>
#include <map>

#include "base/bytes.hpp"

namespace kq::test {

namespace {

void put_block(Bytes& out, const TimRect& rect, const Bytes& payload, std::optional<std::uint32_t> length) {
    // The length counts its own 4 bytes and the 8 of the rectangle, so a 16-colour palette gives
    // 32 + 12 = 44. A given length replaces only this number; the payload is still written whole.
    bytes::put_le32(out, length.value_or(static_cast<std::uint32_t>(payload.size() + 12)));
    bytes::put_le16(out, rect.x);
    bytes::put_le16(out, rect.y);
    bytes::put_le16(out, rect.w);
    bytes::put_le16(out, rect.h);
    out.insert(out.end(), payload.begin(), payload.end());
}

Bytes words_to_bytes(const std::vector<std::uint16_t>& words) {
    Bytes out;
    out.reserve(words.size() * 2);
    for (std::uint16_t w : words) bytes::put_le16(out, w);
    return out;
}

// Lays a palette out in rows of at most palette_size entries, rounding the row count up: 32
// entries of a 4-bit image give 16 x 2, 5 entries give 5 x 1. No entries give 0 x 0, with the zero
// width tested first to avoid dividing by it.
TimRect clut_rect_for(std::uint16_t x, std::uint16_t y, std::size_t entries, std::size_t palette_size) {
    const std::size_t w = std::min(entries, palette_size);
    const std::size_t h = w == 0 ? 0 : (entries + w - 1) / w;
    return TimRect{x, y, static_cast<std::uint16_t>(w), static_cast<std::uint16_t>(h)};
}

}  // namespace

Bytes build_tim(const TimParts& parts) {
    Bytes out;
    bytes::put_le32(out, parts.id);
    bytes::put_le32(out, parts.flags);
    // The palette block depends on clut_rect, not on the flags, so whoever fills TimParts by hand
    // must keep the two in step.
    if (parts.clut_rect) put_block(out, *parts.clut_rect, words_to_bytes(parts.clut), parts.clut_length);
    put_block(out, parts.image, parts.image_data, parts.image_length);
    return out;
}

TimParts tim4(std::uint16_t x, std::uint16_t y, std::uint16_t pixel_width, std::uint16_t height,
              const std::vector<std::uint8_t>& indices, std::uint16_t clut_x, std::uint16_t clut_y,
              const std::vector<std::uint16_t>& clut) {
    EXPECT_EQ(pixel_width % 4, 0) << "4-bit TIM width";
    EXPECT_EQ(indices.size(), std::size_t{pixel_width} * height) << "4-bit TIM pixels";
    TimParts parts;
    // Bit 3 announces a palette and the low bits give the depth, 0 for 4 bits; tim8 therefore uses
    // 0x09.
    parts.flags = 0x08;
    parts.clut_rect = clut_rect_for(clut_x, clut_y, clut.size(), 16);
    parts.clut = clut;
    // The rectangle counts 16-bit VRAM cells, each holding four texels: 164 texels become a width
    // of 41.
    parts.image = {x, y, static_cast<std::uint16_t>(pixel_width / 4), height};
    parts.image_data.assign(indices.size() / 2, 0);
    for (std::size_t i = 0; i + 1 < indices.size(); i += 2) {
        // The left texel of a pair goes into the low half of the byte, so indices 1, 2 become
        // 0x21. An index above 15 loses its upper bits.
        parts.image_data[i / 2] = static_cast<std::uint8_t>((indices[i] & 0x0f) | ((indices[i + 1] & 0x0f) << 4));
    }
    return parts;
}

TimParts tim8(std::uint16_t x, std::uint16_t y, std::uint16_t pixel_width, std::uint16_t height,
              const std::vector<std::uint8_t>& indices, std::uint16_t clut_x, std::uint16_t clut_y,
              const std::vector<std::uint16_t>& clut) {
    EXPECT_EQ(pixel_width % 2, 0) << "8-bit TIM width";
    EXPECT_EQ(indices.size(), std::size_t{pixel_width} * height) << "8-bit TIM pixels";
    TimParts parts;
    parts.flags = 0x09;
    parts.clut_rect = clut_rect_for(clut_x, clut_y, clut.size(), 256);
    parts.clut = clut;
    parts.image = {x, y, static_cast<std::uint16_t>(pixel_width / 2), height};
    // One byte per texel needs no repacking, since the left texel of a cell is its low byte.
    parts.image_data = indices;
    return parts;
}

TimParts tim16(std::uint16_t x, std::uint16_t y, std::uint16_t width, std::uint16_t height,
               const std::vector<std::uint16_t>& colours) {
    EXPECT_EQ(colours.size(), std::size_t{width} * height) << "16-bit TIM pixels";
    TimParts parts;
    parts.flags = 0x02;
    parts.image = {x, y, width, height};
    parts.image_data = words_to_bytes(colours);
    return parts;
}

TimParts tim24(std::uint16_t x, std::uint16_t y, std::uint16_t pixel_width, std::uint16_t height,
               const std::vector<std::uint8_t>& rgb) {
    EXPECT_EQ(rgb.size(), std::size_t{pixel_width} * height * 3) << "24-bit TIM pixels";
    const std::size_t row_bytes = std::size_t{pixel_width} * 3;
    // Rows are rounded up to whole 16-bit cells: 5 texels take 15 bytes, so w is 8 and each row
    // ends in one zero byte. That padding is why the rows are copied one at a time.
    const std::uint16_t w = static_cast<std::uint16_t>((row_bytes + 1) / 2);
    TimParts parts;
    parts.flags = 0x03;
    parts.image = {x, y, w, height};
    parts.image_data.assign(std::size_t{w} * 2 * height, 0);
    for (std::size_t r = 0; r < height; ++r) {
        std::copy_n(rgb.begin() + static_cast<std::ptrdiff_t>(r * row_bytes), row_bytes,
                    parts.image_data.begin() + static_cast<std::ptrdiff_t>(r * w * 2));
    }
    return parts;
}

std::uint16_t rgba_to_color(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    if (a == 0) return 0;
    const auto c = static_cast<std::uint16_t>((r >> 3) | ((g >> 3) << 5) | ((b >> 3) << 10));
    // A cell of 0 is transparent on the PlayStation, so a visible black, such as (7, 7, 7) after
    // the shift, becomes 0x8000 instead. Any alpha other than 0 counts as fully visible.
    return c == 0 ? 0x8000 : c;
}

// Gives the picture as it looks after rgba_to_color's loss of precision, for comparison with a
// decoded image. It does not describe 24-bit TIMs, which keep all 8 bits of a channel.
RgbaPicture quantised(const RgbaPicture& picture) {
    RgbaPicture out = picture;
    for (std::size_t i = 0; i < out.rgba.size(); i += 4) {
        for (std::size_t k = 0; k < 3; ++k) {
            const std::uint32_t five = out.rgba[i + k] >> 3;
            // Widens 5 bits to 8 so that both ends are reached: 31 becomes 248 + 7 = 255, and an
            // input of 200 becomes 25, then 206.
            out.rgba[i + k] = static_cast<std::uint8_t>(five * 8 + five / 4);
        }
        if (out.rgba[i + 3] != 0) {
            out.rgba[i + 3] = 255;
        } else {
            out.rgba[i] = out.rgba[i + 1] = out.rgba[i + 2] = 0;
        }
    }
    return out;
}

TimParts tim_from_picture(const RgbaPicture& picture, int bits, std::uint16_t x, std::uint16_t y, std::uint16_t clut_x,
                          std::uint16_t clut_y) {
    const auto w = static_cast<std::uint16_t>(picture.width);
    const auto h = static_cast<std::uint16_t>(picture.height);
    const std::size_t count = std::size_t{w} * h;
    std::vector<std::uint16_t> colours(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* p = picture.rgba.data() + 4 * i;
        colours[i] = rgba_to_color(p[0], p[1], p[2], p[3]);
    }
    if (bits == 16) return tim16(x, y, w, h, colours);
    if (bits == 24) {
        std::vector<std::uint8_t> rgb(count * 3);
        // Alpha is dropped here, as 24-bit texels have no place for it.
        for (std::size_t i = 0; i < count; ++i) std::copy_n(picture.rgba.data() + 4 * i, 3, rgb.data() + 3 * i);
        return tim24(x, y, w, h, rgb);
    }
    const std::size_t palette_size = bits == 4 ? 16 : 256;
    std::vector<std::uint16_t> palette;
    std::map<std::uint16_t, std::uint8_t> index_of;
    std::vector<std::uint8_t> indices(count);
    for (std::size_t i = 0; i < count; ++i) {
        // The palette's present size is the index a new colour would get, so colours are numbered
        // by first appearance. Inputs that fall together at 5 bits per channel share an entry.
        auto [it, added] = index_of.emplace(colours[i], static_cast<std::uint8_t>(palette.size()));
        if (added) palette.push_back(colours[i]);
        indices[i] = it->second;
    }
    EXPECT_LE(palette.size(), palette_size) << "too many colours for a " << bits << "-bit TIM";
    // Padding to the full size makes the palette exactly one row of 16 or 256; surplus colours,
    // already reported above, are cut off.
    palette.resize(palette_size, 0);
    return bits == 4 ? tim4(x, y, w, h, indices, clut_x, clut_y, palette)
                     : tim8(x, y, w, h, indices, clut_x, clut_y, palette);
}

Bytes concat(const std::vector<Bytes>& parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Copies raw cells, with w counted in cells rather than texels, so packed 4-bit or 8-bit data
// survives unchanged. The TIM keeps the same x and y, and loading it puts the cells back where
// they were read.
Bytes vram_tim(const vram::Vram& vram, std::uint16_t x, std::uint16_t y, std::uint16_t w, std::uint16_t h) {
    std::vector<std::uint16_t> colours;
    for (std::uint32_t row = 0; row < h; ++row) {
        for (std::uint32_t col = 0; col < w; ++col) colours.push_back(vram.pixel(x + col, y + row));
    }
    return build_tim(tim16(x, y, w, h, colours));
}

}  // namespace kq::test
