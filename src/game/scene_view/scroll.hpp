#pragma once
// The scroll of the map's background: the top-left pixel of the 320 x 240
// screen in the background picture, kept in MapScene. Once a field frame it
// follows the tamer while the player walks, carries out the scripted camera
// moves (MOVE_CAMERA_TO and MOVE_CAMERA_TO_ENTITY), and moves the background's
// camera and the 3D view's window with it, shaken to the left while the
// scripted shake is on.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

#include "base/error.hpp"
#include "engine/world.hpp"
#include "formats/psx/gte.hpp"

namespace kq::scene_view {

struct MapScene;

// Pad bits of the four directions (Up, Right, Down, Left).
inline constexpr std::uint16_t kDirectionBits = 0xf000;

// What a field frame of the scroll reads besides MapScene: the tamer's
// world position, the place of an actor by its slot (for a camera move to
// an actor), the pad word held this frame and whether the tamer walks under
// the player's control.
struct ScrollInputs {
    gte::Vec3 tamer{};
    std::function<std::optional<gte::Vec3>(std::uint8_t)> actor;
    std::uint16_t pad_held = 0;
    bool free_walking = false;
};

// One field frame of the scroll. A camera move's target that lies behind the
// camera ends the frame with that error and leaves the request set.
Status step_scroll(MapScene& map, const ScrollInputs& inputs);

// The scroll system (fixed step): step_scroll with the tamer model's place,
// the actors' places, the pad and the field's free state (nothing without
// MapScene or a tamer, nor while the scene is frozen), then the background's camera at the scroll and the
// 3D camera's window over it, both `shake` pixels to the left.
Status scroll_system(engine::World& world);

// Moves the background's camera and the 3D view's window to the scroll,
// shaken by the shake's offset while it is on.
void place_views(engine::World& world, const MapScene& map);

}  // namespace kq::scene_view
