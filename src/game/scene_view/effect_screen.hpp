#pragma once
// The battle effects' screen primitives on the field: each frame the
// entities of the last frame go, and the draw primitives of the effects'
// lists become props in front of the map camera. Screen triangles are not
// spawned one by one: they are gathered by material (image, colour, blend)
// and each material becomes one prop. This form draws the flat quads
// (kind 3, the screen fills and flat quads of the draw natives); the other
// kinds are passed over.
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
#include "game/props/puppet.hpp"

namespace kq::scene_view {

struct MapScene;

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
// The primitives gathered by material; kinds other than 3 are passed over.
ScreenGroups screen_groups(std::span<const efe_engine::DrawPrimitive> primitives, const MapScene& map);

// The system's memory between frames: the texture cache and the effect
// images' generation it was filled for.
struct EffectScreenState {
    puppet::TextureCache cache;
    std::optional<std::uint32_t> generation;
};

// Each frame: despawns the last frame's props; with no battle or no effect
// engine it clears the cache and stops; a change of the effect images'
// generation clears the cache; then one prop per material of the frame's
// primitives, tinted by its colour / 128. A builder's failure ends the frame
// with its error (the props built so far stay).
Status effect_screen_system(engine::World& world);

struct EffectScreenPlugin {
    void build(engine::App& app) const;
};

}  // namespace kq::scene_view
