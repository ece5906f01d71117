#pragma once
// The map on screen. A field map is a pre-rendered background seen through
// a fixed camera, with 2D map objects over it and 3D characters walking in
// front of and behind them. On every map entry `build_map_scene` turns the
// pending parts of `MapScene` into the scene's entities: the background
// sprite and its camera, the actors' creature models, the door models, one
// quad a map-object image at the object's depth (so that the depth buffer
// sorts the characters against the objects) and the 3D camera that matches
// the map's camera. Its entities carry `SceneEntity`, so that a map change
// can despawn them all.
//
// Also here: the spawn of the scene's creature models with their slot tags,
// the window model of the status screens and the scene's small sprites.

#include <array>
#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <optional>
#include <vector>

#include "base/error.hpp"
#include "engine/render.hpp"
#include "engine/world.hpp"
#include "formats/psx/gte.hpp"
#include "formats/psx/vram.hpp"
#include "formats/psx/zendrak.hpp"
#include "formats/script/map.hpp"
#include "formats/script/map_camera.hpp"
#include "game/props/puppet.hpp"

namespace kq::scene_view {

struct MapScene;

// Everything the scene spawns for the current map.
struct SceneEntity {};

// The background picture (a sprite on the background layer).
struct MapBackground {};
// The background layer's camera; the scroll system moves it.
struct BackgroundView {};
// The scene's 3D camera; the scroll system moves its sub-view.
struct SceneCamera {};

// A leaf of a door model (the root of its meshes).
struct DoorProp {
    std::size_t door = 0;
    std::size_t leaf = 0;
};

// One material of a map-object image's quad: the opaque texels, or the
// semi-transparent ones.
struct MapObjectQuad {
    std::size_t object = 0;  // the placement
    std::size_t image = 0;   // the object image
    bool semi_transparent = false;
};

// The tag of a scene's creature model: its slot (0 the tamer, 1 the
// partner, 2..9 the NPCs) and two values handed on with it (the map entry
// gives the heading and the creature type).
struct SceneModelTag {
    std::uint64_t slot = 0;
    std::int16_t heading = 0;
    std::int16_t kind = 0;
};
// The slot markers: one of these is on every scene model.
struct TamerModel {};
struct PartnerModel {};
struct OtherModel {};

// Game space to engine space: (x / 100, -y / 100, -z / 100).
glm::vec3 to_engine(const map::Vec3d& p);

// The rotation that points the engine's forward axis (-z) along
// `direction`, its up axis as near to `up` as possible. A zero direction
// gives the identity; a direction along `up` takes another up.
glm::quat look_rotation(const glm::vec3& direction, const glm::vec3& up);

// The world position of a scene model: its root bone's translation.
gte::Vec3 model_position(const puppet::Puppet& puppet);

// Spawns a creature model tagged with its slot and its slot marker (the
// models past slot 1 play their animation 0 in a loop). The commands are
// the world's; they take effect when the running system ends (or when the
// caller applies them).
Result<engine::Entity> spawn_scene_model(engine::World& world, std::uint64_t slot, zendrak::CreatureModel model,
                                         std::int16_t heading, std::int16_t kind);

// A map-object image as its quads show it: the opaque texels, and the
// semi-transparent ones (colours inverted for blend mode 2, the console's
// subtraction drawn as a multiply) when it has any and its flags are not 4.
// Both keep the texels' values as they are (8-bit RGBA without sRGB
// conversion); the picture draws them on stored colours.
struct ObjectImages {
    engine::Image opaque;
    std::optional<engine::Image> semi_transparent;
};
Result<ObjectImages> object_images(const map::ObjectImage& record, const vram::Vram& vram);
// The material of the semi-transparent texels by blend mode: 0 blended at
// one half, 1 added, 2 multiplied, 3 added at a quarter.
engine::Material semi_transparent_material(const map::ObjectImage& record);

// The 3D camera's window of the whole background's frame: the screen at the
// scroll offset, `shake` pixels to the left.
engine::SubCameraView scene_sub_view(const MapScene& map, std::int32_t shake);

// The map build: the background and its camera, the pending scene models
// (taken out of MapScene), the doors, the map-object quads and the 3D
// camera, all drawn into the scene's picture. Doors of a map without its
// images print "kq-game: doors without map images" and are not built. The
// first failing step ends the build with its error; what was spawned stays.
Status build_map_scene(engine::World& world);

}  // namespace kq::scene_view
