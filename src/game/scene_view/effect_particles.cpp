/*
 * Draws an effect's dots and particle images as camera-facing quads, rebuilt each frame.
 * effect_particle_system chooses the item list and the VRAM that goes with it, glow_quad works out
 * an item's place, size and texels, and the quad is then built and marked for removal in the next
 * frame. EffectParticleState carries the texture cache across frames, with the generation that
 * tells when its pictures no longer match the VRAM.
 */
#include "game/scene_view/effect_particles.hpp"

#include <fmt/format.h>

#include "game/main/game_data.hpp"
#include "game/scene_view/map_build.hpp"
#include "game/scene_view/map_scene.hpp"
#include "game/scene_view/overworld.hpp"
#include "game/scene_view/trace.hpp"

namespace kq::scene_view {

namespace {

// The dots' texels: u 0 to 15, v 160 to 175 of the glow page.
constexpr puppet::UvRect kDotTexels{0.0f, 0.625f, 0.05859375f, 0.68359375f};

// A byte of 128 gives 1.0, so larger ones brighten: 255 gives about 1.99.
glm::vec3 tint(const std::array<std::uint8_t, 3>& colour) {
    return glm::vec3(colour[0], colour[1], colour[2]) / 128.0f;
}

}  // namespace

std::optional<ImageQuad> glow_quad(const efe_engine::EfeItem& item, const MapScene& map) {
    ImageQuad q;
    q.axes = screen_axes(map);
    q.texture.texture_page = kGlowPage;
    q.texture.blend = kGlowBlend;
    q.texture.tint = tint(item.colour);
    if (item.type == 1) {
        const float h = static_cast<float>(item.size) / 2.0f;
        q.origin = puppet::position_to_engine(
            {static_cast<float>(item.first[0]), static_cast<float>(item.first[1]), static_cast<float>(item.first[2])});
        q.corners = {{{-h, -h}, {h, -h}, {h, h}, {-h, h}}};
        q.uvs = kDotTexels;
        q.texture.clut = kDotClut;
        return q;
    }
    if (item.type != 2) return std::nullopt;
    // A particle image: its screen point from the screen's centre, its depth
    // in sixteenths, its cell's width and height in pixels there.
    const double depth = static_cast<double>(item.depth) * 16.0;
    // Keeps focal from dividing by zero below and drops points that are not in front of the
    // camera.
    if (depth <= 0.0 || map.camera.focal == 0) return std::nullopt;
    // World units covered by one pixel at this depth: an item depth of 100 is 1600, which with a
    // focal of 400 gives 4, so a cell 16 pixels wide spans 64 units and w is 32.
    const double per_pixel = depth / map.camera.focal;
    q.origin = screen_point_to_engine(map, item.screen[0] + 160.0, item.screen[1] + 120.0, depth);
    const float w = static_cast<float>(item.cell[2] * per_pixel / 2.0);
    const float hh = static_cast<float>(item.cell[3] * per_pixel / 2.0);
    q.corners = {{{-w, -hh}, {w, -hh}, {w, hh}, {-w, hh}}};
    // Cell texels over the 256-texel page: u 32 with width 16 runs from 0.125 to 0.1875.
    q.uvs = {item.cell[0] / 256.0f, item.cell[1] / 256.0f, (item.cell[0] + item.cell[2]) / 256.0f,
             (item.cell[1] + item.cell[3]) / 256.0f};
    q.texture.clut = kImageClut;
    return q;
}

Status effect_particle_system(engine::World& world) {
    clear_effect_output<EffectParticles, EffectParticleState>(world);
    auto state = world.resource_mut<EffectParticleState>();
    const auto scene = world.resource<Overworld>();
    const auto map = world.resource<MapScene>();
    const auto field = world.resource<FieldEffectItems>();
    const bool data = world.has_resource<main::GameData>();
    // The battle's list while its effects run, else the field's.
    const SceneBattle* b = scene && scene->battle && scene->battle->effects ? &*scene->battle : nullptr;
    std::span<const efe_engine::EfeItem> items;
    // A battle with effects supplies the list even when it is empty; the field's items are not
    // drawn then.
    if (b != nullptr) {
        items = b->effects->items;
    } else if (field) {
        items = field->items;
    }
    if (!map || !data || items.empty()) {
        state->cache.clear();
        state->generation.reset();
        return {};
    }
    const std::optional<std::uint32_t> now =
        b != nullptr && b->effect_images ? std::optional(b->effect_images->changes) : std::nullopt;
    // An empty generation stands for the map's VRAM, so passing between a battle's images and the
    // map's counts as a change too. Pictures cut from the previous VRAM would otherwise be shown
    // again from the cache.
    if (now != state->generation) {
        state->cache.clear();
        state->generation = now;
    }
    const vram::Vram& vram = b != nullptr && b->effect_images ? b->effect_images->vram : map->vram;
    engine::Commands commands = world.commands();
    auto& meshes = engine::assets<engine::Mesh>(world);
    auto& materials = engine::assets<engine::Material>(world);
    auto& pictures = engine::assets<engine::Image>(world);
    for (const efe_engine::EfeItem& item : items) {
        const std::optional<ImageQuad> q = glow_quad(item, *map);
        if (!q) continue;
        const auto e = puppet::build_vram_quad(commands, meshes, materials, pictures, q->origin, q->axes, q->corners,
                                               q->uvs, q->texture, vram, state->cache);
        if (!e) {
            print_out(fmt::format("Effect particles: {}\n", e.error().message));
            // Success is returned, so a refused picture does not surface as an error; the quads
            // queued so far stay and the remaining items are skipped.
            return {};
        }
        commands.insert(*e, EffectParticles{}, SceneEntity{});
    }
    return {};
}

void EffectParticlePlugin::build(engine::App& app) const {
    if (!app.world().has_resource<EffectParticleState>()) app.insert_resource(EffectParticleState{});
    app.add_system(engine::Update, effect_particle_system);
}

}  // namespace kq::scene_view
