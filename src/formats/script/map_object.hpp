#pragma once
// Map objects: the small pictures drawn over a map's background. Their
// texels stay in the VRAM that the map's embedded images were written to, so
// each object image is cut out of it into two RGBA8 pictures (opaque and
// semi-transparent texels); each placement gets a depth slot, ordered the way
// the console's ordering table sorts them against the 3D characters.

#include <cstdint>
#include <span>
#include <vector>

#include "base/error.hpp"
#include "formats/psx/vram.hpp"
#include "formats/script/map.hpp"
#include "formats/script/map_camera.hpp"

namespace kq::map_object {

inline constexpr std::int32_t kSlotFront = 30;   // flag bit 7: in front of everything
inline constexpr std::int32_t kSlotBack = 4094;  // anchor y 10000: behind everything
inline constexpr std::int32_t kSlotNearest = 35;
inline constexpr std::int32_t kSlotFarthest = 4086;
inline constexpr std::uint32_t kMaxSide = 1024;  // larger images are refused

// Two pictures of width x height RGBA8 pixels, row by row; a texel missing
// from a picture is (0, 0, 0, 0).
struct ObjectPictures {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> opaque;
    std::vector<std::uint8_t> semi_transparent;

    bool operator==(const ObjectPictures&) const = default;
};

// The texture page and CLUT words the image's texels are read with.
vram::TexturePage texture_page(const map::ObjectImage& image);
vram::ClutWord clut(const map::ObjectImage& image);

// Cuts one object image out of the VRAM. Fails with the VRAM's own error, or
// "map object image {}x{} is larger than 1024x1024".
Result<ObjectPictures> read_image(const map::ObjectImage& image, const vram::Vram& vram);

struct DepthSlot {
    bool visible = false;
    std::int32_t slot = 0;

    bool operator==(const DepthSlot&) const = default;
};

// One depth slot a placement, in order.
std::vector<DepthSlot> depth_slots(std::span<const map::ObjectPlacement> placements,
                                   std::span<const map::ObjectImage> images, const map::ViewCamera& camera);

}  // namespace kq::map_object
