/*
 * Turns an object image's page, palette and flags into the words VRAM is sampled with, then sorts
 * its texels into two RGBA8 pictures. Separately, depth_slots ranks placements by the first usable
 * frame's image and the camera's view axis. The functions share no state, and the slots line up by
 * index with the placements, hidden ones included.
 */
#include "formats/script/map_object.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kq::map_object {

namespace {

// -1 and 16 upwards select 8-bit texels, 0 to 15 a 4-bit palette; other negative selectors stay
// 4-bit.
bool eight_bit(const map::ObjectImage& image) { return image.palette == -1 || image.palette > 15; }

// Repeating the top bits at the bottom maps 31 to 255, where a plain shift would stop at 248.
std::uint8_t expand5(std::uint32_t x) { return static_cast<std::uint8_t>((x << 3) | (x >> 2)); }

// The stored word is read as signed, so 0xffff becomes -1, then 0, and the picture comes out
// empty.
std::int32_t side(std::uint16_t v) { return std::max<std::int32_t>(static_cast<std::int16_t>(v), 0); }

}  // namespace

vram::TexturePage texture_page(const map::ObjectImage& image) {
    const bool wide = eight_bit(image);
    // An 8-bit page spans twice the VRAM width, so its number counts double: page 3 gives 9 in
    // 4-bit mode and 12 in 8-bit mode.
    const std::int32_t x = ((image.page * 64 * (wide ? 2 : 1)) + 384) / 64;
    return static_cast<std::uint16_t>((x & 0x0f) | ((image.flags & 3u) << 5) | (wide ? 0x80u : 0u));
}

vram::ClutWord clut(const map::ObjectImage& image) {
    std::uint32_t x = 0;
    std::uint32_t y = 480;  // -1, and any other negative selector
    if (image.palette >= 0 && image.palette <= 15) {
        x = 16u * static_cast<std::uint32_t>(image.palette);
        y = 486;
    } else if (image.palette >= 16) {
        y = 468u + static_cast<std::uint32_t>(image.palette);
    }
    return static_cast<std::uint16_t>(((x / 16) & 0x3fu) | ((y & 0x1ffu) << 6));
}

Result<ObjectPictures> read_image(const map::ObjectImage& image, const vram::Vram& vram) {
    const std::int32_t width = side(image.width);
    const std::int32_t height = side(image.height);
    if (std::uint32_t(width) > kMaxSide || std::uint32_t(height) > kMaxSide)
        return invalid_data("map object image {}x{} is larger than 1024x1024", width, height);
    const vram::TexturePage page = texture_page(image);
    const vram::ClutWord palette = clut(image);
    ObjectPictures out;
    out.width = static_cast<std::uint32_t>(width);
    out.height = static_cast<std::uint32_t>(height);
    const std::size_t bytes = std::size_t(width) * std::size_t(height) * 4;
    out.opaque.assign(bytes, 0);
    out.semi_transparent.assign(bytes, 0);
    // If either axis reaches past 255, both are squeezed: a height of 256 from v 0 reads row 254
    // at i = 255 instead of running on.
    const bool scaled = image.u + width > 255 || image.v + height > 255;
    for (std::int32_t i = 0; i < height; ++i) {
        const std::int32_t tv = std::min(scaled ? image.v + (height - 1) * i / height : image.v + i, 255);
        for (std::int32_t j = 0; j < width; ++j) {
            const std::int32_t tu = std::min(scaled ? image.u + (width - 1) * j / width : image.u + j, 255);
            KQ_TRY(const std::uint16_t c,
                   vram::sample_texel(vram, page, palette, std::uint32_t(tu), std::uint32_t(tv)));
            // Zero leaves the cleared pixel in both pictures. Black with bit 15 set, 0x8000, is
            // not zero and is stored with alpha 255.
            if (c == 0) continue;
            const bool semi = (c & 0x8000u) != 0 && image.flags != 4;
            std::uint8_t* px = (semi ? out.semi_transparent : out.opaque).data() + (std::size_t(i) * width + j) * 4;
            px[0] = expand5(c & 0x1fu);
            px[1] = expand5((c >> 5) & 0x1fu);
            px[2] = expand5((c >> 10) & 0x1fu);
            px[3] = 255;
        }
    }
    return out;
}

std::vector<DepthSlot> depth_slots(std::span<const map::ObjectPlacement> placements,
                                   std::span<const map::ObjectImage> images, const map::ViewCamera& camera) {
    std::vector<DepthSlot> out;
    out.reserve(placements.size());
    for (const map::ObjectPlacement& p : placements) {
        const auto& frames = p.frames;
        // A hidden placement still gets an entry, which keeps the indexes matching; its slot
        // carries the frame number that hid it.
        if (std::all_of(frames.begin(), frames.end(), [](std::int16_t f) { return f < 0; })) {
            out.push_back({false, frames[0]});
            continue;
        }
        const auto past = std::find_if(frames.begin(), frames.end(),
                                       [&](std::int16_t f) { return f >= 0 && std::size_t(f) >= images.size(); });
        if (past != frames.end()) {
            out.push_back({false, *past});
            continue;
        }
        // The two tests above guarantee that a frame is found and that it lies within images.
        const std::int16_t first = *std::find_if(frames.begin(), frames.end(), [](std::int16_t f) { return f >= 0; });
        const map::ObjectImage& image = images[std::size_t(first)];
        if (p.flags & 0x80) {
            out.push_back({true, kSlotFront});
            continue;
        }
        if (image.anchor_y == map::kAlwaysAtBack) {
            out.push_back({true, kSlotBack});
            continue;
        }
        const auto& f = camera.forward;
        const auto& e = camera.eye;
        const double d =
            f[0] * (image.anchor_x - e[0]) + f[1] * (image.anchor_y - e[1]) + f[2] * (image.anchor_z - e[2]);
        // Converting a double outside the 32-bit range is undefined, so it is pinned first; NaN
        // stays 0 and ends in the nearest slot.
        std::int32_t di = 0;
        if (!std::isnan(d)) {
            if (d >= 2147483647.0)
                di = std::numeric_limits<std::int32_t>::max();
            else if (d <= -2147483648.0)
                di = std::numeric_limits<std::int32_t>::min();
            else
                di = static_cast<std::int32_t>(d);
        }
        // Four depth units share a slot, so 1000.7 becomes 1000 and slot 250. Depths below 144, or
        // behind the eye, go to 35.
        std::int32_t slot = di >> 2;
        if (slot < 36)
            slot = kSlotNearest;
        else if (slot >= kSlotFarthest)
            slot = kSlotFarthest;
        out.push_back({true, slot});
    }
    return out;
}

}  // namespace kq::map_object
