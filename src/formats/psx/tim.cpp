/*
 * Turns TIM bytes into owned records and sends those records either into VRAM or out as RGBA.
 * parse reads an 8-byte header, then uses parse_block for the CLUT block, if the flags announce
 * one, and for the image block behind it. parse_all repeats parse over back-to-back TIMs, and
 * upload_all works from its list. upload_at and to_rgba take a finished record instead, and
 * to_rgba checks it again because its fields can be changed after parsing.
 */
#include "formats/psx/tim.hpp"

#include <algorithm>

#include "base/bytes.hpp"

namespace kq::tim {

namespace {

constexpr std::uint32_t kModeMask = 0x3;
constexpr std::uint32_t kClutFlag = 0x8;
constexpr std::uint64_t kBlockHeader = 12;

// Rectangle widths count 16-bit units, so the number of pixels in a row depends on the depth. The
// 24-bit case truncates: w = 5 is 10 bytes, hence 3 pixels and a spare byte, and w = 1 gives 0,
// which parse rejects.
std::uint32_t pixel_width_of(std::uint8_t bits, std::uint32_t w) {
    switch (bits) {
        case 4: return w * 4;
        case 8: return w * 2;
        case 16: return w;
        default: return (w * 2) / 3;
    }
}

// A Tim from parse() always holds; one edited by hand may not, and the
// conversion must not read outside it.
bool consistent(const Tim& tim) {
    if (tim.bits != 4 && tim.bits != 8 && tim.bits != 16 && tim.bits != 24) return false;
    if (tim.pixel_width > pixel_width_of(tim.bits, tim.image.w)) return false;
    if (tim.pixels.size() < std::size_t{tim.image.w} * 2 * tim.image.h) return false;
    if (tim.bits <= 8) {
        const std::size_t palette_size = tim.bits == 4 ? 16 : 256;
        // The entries must cover every palette that palette_count promises, because to_rgba tests
        // its palette index against that count alone.
        if (!tim.clut ||
            tim.clut->entries.size() < std::size_t{std::max<std::uint32_t>(tim.palette_count, 1)} * palette_size)
            return false;
    }
    return true;
}

}  // namespace

Result<Block> parse_block(View bytes, std::uint64_t offset) {
    const auto header = bytes::slice(bytes, offset, kBlockHeader);
    if (!header) return invalid_data("truncated TIM block header");
    const std::uint8_t* p = header->data();
    const std::uint32_t length = bytes::le32(p);
    const Rect rect{bytes::le16(p + 4), bytes::le16(p + 6), bytes::le16(p + 8), bytes::le16(p + 10)};
    if (rect.w < 1 || rect.w > vram::kWidth || rect.h < 1 || rect.h > vram::kHeight) {
        return invalid_data("invalid TIM dimensions");
    }
    const std::uint64_t payload_size = std::uint64_t{rect.w} * rect.h * 2;
    // The stored length includes the 12 header bytes: a 16 x 1 CLUT has 32 payload bytes and must
    // say 44.
    if (length != payload_size + kBlockHeader) return invalid_data("TIM block length disagrees with dimensions");
    const auto payload = bytes::slice(bytes, offset + kBlockHeader, payload_size);
    if (!payload) return invalid_data("truncated TIM block payload");
    return Block{rect, *payload, offset + kBlockHeader + payload_size};
}

Result<Tim> parse(View bytes) {
    if (bytes.size() < 8 || bytes::le32(bytes.data()) != kTimId) return invalid_data("not a TIM header");
    const std::uint32_t flags = bytes::le32(bytes.data() + 4);
    if ((flags & ~(kModeMask | kClutFlag)) != 0) return invalid_data("unsupported TIM flags");
    const std::uint32_t mode = flags & kModeMask;
    const bool has_clut = (flags & kClutFlag) != 0;
    // Past this check only four flag words remain: 8 and 9 for 4- and 8-bit pictures with a CLUT,
    // 2 and 3 for 16- and 24-bit ones without.
    if (has_clut != (mode <= 1)) return invalid_data("TIM CLUT flag disagrees with pixel mode");

    Tim tim;
    tim.bits = static_cast<std::uint8_t>(mode == 0 ? 4 : mode == 1 ? 8 : mode == 2 ? 16 : 24);
    std::uint64_t offset = 8;
    std::optional<Block> clut_block;
    if (has_clut) {
        KQ_TRY(clut_block, parse_block(bytes, offset));
        offset = clut_block->end;
    }
    KQ_TRY(const Block image, parse_block(bytes, offset));
    tim.image = image.rect;
    tim.pixel_width = pixel_width_of(tim.bits, image.rect.w);
    if (tim.pixel_width == 0) return invalid_data("TIM image has no complete pixels");
    if (clut_block) {
        const std::size_t count = clut_block->payload.size() / 2;
        const std::size_t palette_size = tim.bits == 4 ? 16 : 256;
        // Several palettes may share one CLUT: 32 entries at 4 bits make two palettes, while 24
        // entries are refused.
        if (count % palette_size != 0) return invalid_data("TIM CLUT has incomplete palettes");
        Clut clut{clut_block->rect, std::vector<std::uint16_t>(count)};
        for (std::size_t i = 0; i < count; ++i) clut.entries[i] = bytes::le16(clut_block->payload.data() + 2 * i);
        tim.palette_count = static_cast<std::uint32_t>(count / palette_size);
        tim.clut = std::move(clut);
    }
    tim.pixels.assign(image.payload.begin(), image.payload.end());
    tim.size = image.end;
    return tim;
}

TimList parse_all(View bytes) {
    TimList list;
    std::uint64_t offset = 0;
    while (offset < bytes.size()) {
        auto tim = parse(bytes.subspan(static_cast<std::size_t>(offset)));
        // A parse failure ends the walk without an error. The rest is counted in bytes_left, so
        // input that holds no TIM gives an empty list.
        if (!tim) break;
        const std::uint64_t size = tim->size;  // at least 22 bytes, so the walk ends
        list.entries.push_back(TimEntry{offset, std::move(*tim)});
        offset += size;
    }
    list.bytes_left = bytes.size() - offset;
    return list;
}

Result<std::size_t> upload_all(vram::Vram& vram, View bytes) {
    const TimList list = parse_all(bytes);
    for (const TimEntry& entry : list.entries) {
        const Tim& tim = entry.tim;
        // A CLUT that overlaps its image overwrites it, because it goes in second. parse limits
        // only width and height, so x + w can still cross the VRAM edge and fail here.
        KQ_CHECK(vram::upload_rect(vram, tim.image.x, tim.image.y, tim.image.w, tim.image.h, View(tim.pixels)));
        if (tim.clut) {
            const Rect& r = tim.clut->rect;
            KQ_CHECK(vram::upload_rect(vram, r.x, r.y, r.w, r.h, std::span<const std::uint16_t>(tim.clut->entries)));
        }
    }
    return list.entries.size();
}

Status upload_at(vram::Vram& vram, const Tim& tim, std::uint16_t x, std::uint16_t y, std::uint16_t clut_x,
                 std::uint16_t clut_y) {
    KQ_CHECK(vram::upload_rect(vram, x, y, tim.image.w, tim.image.h, View(tim.pixels)));
    if (tim.clut) {
        const Rect& r = tim.clut->rect;
        KQ_CHECK(vram::upload_rect(vram, clut_x, clut_y, r.w, r.h, std::span<const std::uint16_t>(tim.clut->entries)));
    }
    return {};
}

Result<Bytes> to_rgba(const Tim& tim, std::uint32_t palette) {
    // Pictures without a CLUT have a palette_count of 0 and accept palette 0 only.
    if (palette >= std::max<std::uint32_t>(tim.palette_count, 1)) {
        return invalid_data("palette index out of range");
    }
    const std::uint32_t width = tim.pixel_width;
    const std::uint32_t height = tim.image.h;
    const std::size_t stride = std::size_t{tim.image.w} * 2;
    if (!consistent(tim)) return invalid_data("TIM record disagrees with its payload");
    Bytes out(std::size_t{width} * height * 4);
    std::uint8_t* o = out.data();
    auto put = [&o](const std::array<std::uint8_t, 4>& c) {
        o[0] = c[0];
        o[1] = c[1];
        o[2] = c[2];
        o[3] = c[3];
        o += 4;
    };
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint8_t* row = tim.pixels.data() + y * stride;
        for (std::uint32_t i = 0; i < width; ++i) {
            switch (tim.bits) {
                case 4: {
                    const std::uint8_t b = row[i / 2];
                    // The low nibble is the left pixel: byte 0x21 gives index 1, then index 2.
                    const std::uint32_t index = (i & 1) ? (b >> 4) : (b & 0x0f);
                    put(color_to_rgba(tim.clut->entries[palette * 16 + index]));
                    break;
                }
                case 8: put(color_to_rgba(tim.clut->entries[palette * 256 + row[i]])); break;
                case 16: put(color_to_rgba(bytes::le16(row + 2 * i))); break;
                // 24-bit pixels are three bytes each and come out opaque, so black keeps alpha 255
                // here, unlike the 16-bit value 0.
                default: put({row[3 * i], row[3 * i + 1], row[3 * i + 2], 255}); break;
            }
        }
    }
    return out;
}

}  // namespace kq::tim
