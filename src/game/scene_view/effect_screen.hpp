#pragma once
// The battle effects' screen primitives on the field: each frame the
// entities of the last frame go, and the draw primitives of the effects'
// lists become entities in front of the map camera. Screen triangles are not
// spawned one by one: they are gathered by material (image, colour, blend)
// and each material becomes one prop. By kind:
//   1 a textured quad cut from an effect image (its page, its CLUT plus the
//     primitive's CLUT row, its UV origin added to the primitive's UVs);
//   2 the screen flash, coloured by one texel of the VRAM times the
//     brightness, at the far end;
//   3 a flat quad at max(depth, 1) x 16;
//   4 a line, a camera-facing streak (opaque and semi-transparent lines make
//     one mesh each, the second additive);
//   any other an image sprite of its own, rotated and scaled about its pivot.
// The textured polygons (world points) join the same groups.
//
// A screen point (x, y) at depth d (the primitive's depth units, sixteen
// camera units each) lies at the map camera's `screen_to_world` of the
// background point (x + scroll x, y + scroll y) at depth 16 d.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "base/error.hpp"
#include "engine/app.hpp"
#include "engine/world.hpp"
#include "formats/effects/efe_output.hpp"
#include "formats/psx/model.hpp"
#include "formats/psx/vram.hpp"
#include "game/props/puppet.hpp"
#include "game/scene_view/battle_scene.hpp"

namespace kq::scene_view {

struct MapScene;
struct Overworld;

// The marker of the props the system spawns (with SceneEntity).
struct EffectScreen {};

// A triangle group's material: the effect image (-1 none), the colour bytes
// and the blend choice (0 opaque, else blend mode + 1).
struct ScreenMaterial {
    std::int32_t image = -1;
    std::array<std::uint8_t, 3> colour{};
    std::uint8_t blend = 0;

    auto operator<=>(const ScreenMaterial&) const = default;
};
using ScreenGroups = std::map<ScreenMaterial, std::vector<model::MeshTriangle>>;

// The two triangles of a flat quad (kind 3): corners (0, 1, 2) and (2, 1, 3)
// at depth max(depth, 1) x 16, untextured, grey 128 (the group's colour is
// the prop's tint), semi-transparent with the primitive's blend mode in the
// page word's bits 5-6 when the primitive is.
std::array<model::MeshTriangle, 2> flat_quad_triangles(const efe_engine::DrawPrimitive& primitive, const MapScene& map);

// One textured rectangle of its own (`puppet::build_vram_quad`): corners in
// game units along the two axes (engine space), from the top left clockwise.
struct ImageQuad {
    glm::vec3 origin{};
    std::array<glm::vec3, 2> axes{};
    std::array<glm::vec2, 4> corners{};
    puppet::UvRect uvs;
    puppet::QuadTexture texture;
};

// What one frame of screen primitives and polygons builds.
struct ScreenFrame {
    ScreenGroups groups;
    std::vector<puppet::SpriteSegment> streaks;          // opaque lines
    std::vector<puppet::SpriteSegment> blended_streaks;  // semi-transparent lines: the additive mesh
    std::vector<ImageQuad> quads;
};

// The effect image `index` of the table, when it is there and present.
const EffectPlacement* effect_image(std::span<const EffectPlacement> images, std::int64_t index);

// The screen flash's colour: the texel (1, 129) of page 0xdd through CLUT
// 0x79c0, widened to 8 bits a channel and scaled by brightness / 128
// (capped at 255); none when the texel is 0.
std::optional<std::array<std::uint8_t, 3>> flash_colour(const vram::Vram& vram, std::uint8_t brightness);

// The primitives (then the polygons) of one frame. Primitives and polygons
// whose image is out of range or not present are skipped.
ScreenFrame screen_frame(std::span<const efe_engine::DrawPrimitive> primitives,
                         std::span<const efe_engine::PolygonItem> polygons, std::span<const EffectPlacement> images,
                         const vram::Vram& vram, const MapScene& map);
// The triangle groups alone.
ScreenGroups screen_groups(std::span<const efe_engine::DrawPrimitive> primitives,
                           std::span<const EffectPlacement> images, const vram::Vram& vram, const MapScene& map);

// The map camera's right and screen-down axes in engine space.
std::array<glm::vec3, 2> screen_axes(const MapScene& map);
// The engine-space point of a screen point at a camera depth.
glm::vec3 screen_point_to_engine(const MapScene& map, double x, double y, double depth);

// An output system's memory between frames: the texture cache and the
// effect images' generation it was filled for.
struct EffectOutputCache {
    puppet::TextureCache cache;
    std::optional<std::uint32_t> generation;

    // The common frame's steps 2 and 3: without a battle or its effect
    // engine the cache is cleared and none is returned; a new generation of
    // the effect images clears it. The battle to draw otherwise.
    const SceneBattle* follow(const Overworld* scene);
};
struct EffectScreenState : EffectOutputCache {};

// Despawns an output entity: its own mesh and material and its children's
// (a prop's groups) go with it.
void despawn_output(engine::World& world, engine::Entity entity);
// The common start of an effect output system's frame: its `State` exists,
// and the last frame's entities tagged `Tag` are gone.
template <class Tag, class State>
void clear_effect_output(engine::World& world) {
    if (!world.has_resource<State>()) world.insert_resource(State{});
    std::vector<engine::Entity> old;
    for (auto [e] : world.query<engine::Entity, engine::With<Tag>>()) old.push_back(e);
    for (const engine::Entity e : old) despawn_output(world, e);
}
// Spawns a mesh of camera-facing streaks.
engine::Entity spawn_sprite_mesh(engine::Commands& commands, const puppet::SpriteMesh& mesh);

// Each frame: despawns the last frame's props; with no battle or no effect
// engine it clears the cache and stops; a change of the effect images'
// generation clears the cache; then one prop per material of the frame's
// primitives and polygons, tinted by its colour / 128, the image sprites one
// quad each and the streaks at most two meshes. A builder's failure ends the
// frame with its error (the entities built so far stay).
Status effect_screen_system(engine::World& world);

struct EffectScreenPlugin {
    void build(engine::App& app) const;
};

}  // namespace kq::scene_view
