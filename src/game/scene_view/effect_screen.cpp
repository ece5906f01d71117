#include "game/scene_view/effect_screen.hpp"

#include <algorithm>

#include "game/scene_view/map_build.hpp"
#include "game/scene_view/map_scene.hpp"
#include "game/scene_view/overworld.hpp"

namespace kq::scene_view {

namespace {

// The untextured triangle's colour word: grey 128, so that the prop's tint
// alone gives the colour.
constexpr std::uint32_t kGrey = 0x80808001u;
constexpr std::uint32_t kFlatQuad = 3;

model::Vec3f world_point(const MapScene& map, const std::array<std::int32_t, 2>& screen, double depth) {
    const map::Vec3d p =
        map.camera.screen_to_world({static_cast<double>(screen[0]) + static_cast<std::int32_t>(map.scroll[0]),
                                    static_cast<double>(screen[1]) + static_cast<std::int32_t>(map.scroll[1])},
                                   depth);
    return {static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])};
}

std::uint8_t blend_choice(const efe_engine::DrawPrimitive& p) {
    return p.semi_transparent != 0 ? static_cast<std::uint8_t>((p.blend_mode & 3) + 1) : 0;
}

void despawn_screen_props(engine::World& world) {
    std::vector<engine::Entity> old;
    for (auto [e] : world.query<engine::Entity, engine::With<EffectScreen>>()) old.push_back(e);
    for (const engine::Entity e : old) puppet::despawn_prop(world, e);
}

}  // namespace

std::array<model::MeshTriangle, 2> flat_quad_triangles(const efe_engine::DrawPrimitive& primitive,
                                                       const MapScene& map) {
    const double depth = static_cast<double>(std::max<std::int32_t>(primitive.depth, 1)) * 16.0;
    std::array<model::Vec3f, 4> corners{};
    for (std::size_t i = 0; i < 4; ++i) corners[i] = world_point(map, primitive.points[i], depth);
    model::MeshTriangle t;
    t.colour = kGrey;
    t.semi_transparent = primitive.semi_transparent != 0 ? 1 : 0;
    t.texture_page = primitive.semi_transparent != 0 ? static_cast<std::uint16_t>((primitive.blend_mode & 3) << 5) : 0;
    std::array<model::MeshTriangle, 2> out{t, t};
    out[0].positions = {corners[0], corners[1], corners[2]};
    out[0].quad_half = 1;
    out[1].positions = {corners[2], corners[1], corners[3]};
    out[1].quad_half = 2;
    return out;
}

ScreenGroups screen_groups(std::span<const efe_engine::DrawPrimitive> primitives, const MapScene& map) {
    ScreenGroups groups;
    for (const efe_engine::DrawPrimitive& p : primitives) {
        if (p.kind != kFlatQuad) continue;
        std::vector<model::MeshTriangle>& group = groups[{-1, p.colour, blend_choice(p)}];
        for (const model::MeshTriangle& t : flat_quad_triangles(p, map)) group.push_back(t);
    }
    return groups;
}

Status effect_screen_system(engine::World& world) {
    if (!world.has_resource<EffectScreenState>()) world.insert_resource(EffectScreenState{});
    despawn_screen_props(world);
    auto state = world.resource_mut<EffectScreenState>();
    const auto scene = world.resource<Overworld>();
    const auto map = world.resource<MapScene>();
    if (!scene || !map || !scene->battle || !scene->battle->effects) {
        state->cache.clear();
        state->generation.reset();
        return {};
    }
    const SceneBattle& b = *scene->battle;
    const std::uint32_t generation = b.effect_images ? b.effect_images->changes : 0;
    if (state->generation != generation) {
        state->cache.clear();
        state->generation = generation;
    }
    const vram::Vram& vram = b.effect_images ? b.effect_images->vram : map->vram;
    engine::Commands commands = world.commands();
    for (const auto& [material, triangles] : screen_groups(scene->effect_lists.primitives, *map)) {
        const glm::vec3 tint(material.colour[0] / 128.0f, material.colour[1] / 128.0f, material.colour[2] / 128.0f);
        KQ_TRY(const engine::Entity root,
               puppet::build_prop(commands, engine::assets<engine::Mesh>(world),
                                  engine::assets<engine::Material>(world), engine::assets<engine::Image>(world),
                                  triangles, vram, state->cache, tint, std::nullopt));
        commands.insert(root, EffectScreen{}, SceneEntity{});
    }
    return {};
}

void EffectScreenPlugin::build(engine::App& app) const {
    if (!app.world().has_resource<EffectScreenState>()) app.insert_resource(EffectScreenState{});
    app.add_system(engine::Update, effect_screen_system);
}

}  // namespace kq::scene_view
