#pragma once
// The map's palette on screen. The background (through its palette indices)
// and the map objects (through VRAM row 480) share one 256-colour palette;
// when the scene switches the map to another palette of its TFS file (the
// pending palette that map entry and the time of day set), the palette
// system recolours all of them in one field frame.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "base/error.hpp"
#include "engine/render.hpp"
#include "engine/world.hpp"

namespace kq::scene_view {

// The background picture of the palette indices (width x height) in a
// palette: an index outside the palette (no cell) is transparent.
Result<engine::Image> background_image(std::span<const std::int16_t> indices, std::uint32_t width, std::uint32_t height,
                                       std::span<const std::uint16_t> palette);

// The palette system (fixed step): takes the pending palette, if any, and
// gives it to the background picture, VRAM row 480 and every map-object
// quad's image. A map-object image that cannot be cut ends the run with its
// error.
Status palette_system(engine::World& world);

}  // namespace kq::scene_view
