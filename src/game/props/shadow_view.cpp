/*
 * Each run brings the set of ground shadows into line with the actors and items of the map. A
 * ground square is projected through the map camera into four image points, which become a small
 * textured mesh. The picture and its material are shared by the shadows, while each shadow owns
 * its mesh, so removing a shadow must release that mesh too. Actor shadows are projected again
 * every run; an item's shadow is projected when it is spawned. Stale shadows go before new ones
 * are made, and visibility is settled last.
 */
#include "game/props/shadow_view.hpp"

#include <map>
#include <vector>

#include "engine/transform.hpp"
#include "formats/script/collision.hpp"
#include "game/props/chest_view.hpp"
#include "game/props/field_inputs.hpp"
#include "game/scene_view/map_scene.hpp"
#include "game/scene_view/overworld.hpp"
#include "game/scene_view/scene_picture.hpp"

namespace kq::shadow_view {

using engine::Entity;
using engine::Handle;

// Only the low five bits count, so a non-zero texel with no red also gives 0. The divisions
// truncate in turn: red 16 gives c = 132, e = 49 and alpha 97; red 31 gives 255, 95 and 189.
std::uint8_t shadow_alpha(std::uint16_t texel) {
    if (texel == 0) return 0;
    const std::uint32_t r = texel & 31u;
    const std::uint32_t c = 8 * r + r / 4;
    const std::uint32_t e = 3 * c / 8;
    return static_cast<std::uint8_t>(255 * e / 128);
}

Result<engine::Image> shadow_image(const vram::Vram& vram) {
    std::vector<std::uint8_t> rgba(std::size_t{kShadowSide} * kShadowSide * 4, 0);
    for (std::uint32_t j = 0; j < kShadowSide; ++j) {
        for (std::uint32_t k = 0; k < kShadowSide; ++k) {
            // The 63 texels a side span u 64 to 126 and v 128 to 190. The first texel that cannot
            // be read ends the function with its error.
            KQ_TRY(const std::uint16_t texel, vram::sample_texel(vram, kShadowPage, kShadowClut, 64 + k, 128 + j));
            // Only the fourth byte is written; the colour bytes keep the zero they were filled
            // with, which makes the picture black.
            rgba[(std::size_t{j} * kShadowSide + k) * 4 + 3] = shadow_alpha(texel);
        }
    }
    return engine::Image::from_rgba8(kShadowSide, kShadowSide, std::move(rgba), engine::ImageFormat::Rgba8Srgb);
}

std::optional<std::array<map::Vec2d, 4>> project_square(const map::MapCamera& camera,
                                                        const std::array<std::int32_t, 3>& centre,
                                                        std::int32_t radius) {
    const double x = centre[0], y = centre[1], z = centre[2], r = radius;
    // This corner order must match the UVs and indices in shadow_mesh, which pair with it by
    // position.
    const map::Vec3d corners[4] = {{x - r, y, z - r}, {x + r, y, z - r}, {x - r, y, z + r}, {x + r, y, z + r}};
    std::array<map::Vec2d, 4> out{};
    for (std::size_t k = 0; k < 4; ++k) {
        const auto p = map::project_to_image(camera, corners[k]);
        // One corner without a projection drops the whole square, so callers never get a partial
        // one.
        if (!p) return std::nullopt;
        out[k] = *p;
    }
    return out;
}

engine::Mesh shadow_mesh(const std::array<map::Vec2d, 4>& corners) {
    engine::Mesh mesh;
    for (const map::Vec2d& c : corners) {
        // The sign of y is turned because image rows count downwards while the mesh's y axis
        // points up.
        mesh.positions.emplace_back(static_cast<float>(c[0]), static_cast<float>(-c[1]), 0.0f);
    }
    mesh.uvs = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    // Corners 1 and 2 are the shared diagonal of the two triangles.
    mesh.indices = {0, 1, 2, 2, 1, 3};
    return mesh;
}

namespace {

// The mesh goes first because its handle is read from the entity. The image and material stay,
// since other shadows use them.
void despawn_shadow(engine::World& world, engine::Assets<engine::Mesh>& meshes, Entity shadow) {
    if (const auto* mesh = world.get<engine::Mesh3d>(shadow)) meshes.remove(mesh->mesh);
    world.despawn(shadow);
}

}  // namespace

Status ShadowSystem::operator()(engine::World& world) {
    const auto map = world.resource<scene_view::MapScene>();
    const auto scene = world.resource<scene_view::Overworld>();
    // Leaves existing shadows as they are, including their visibility.
    if (!map || !scene) return {};
    const map::MapCamera& camera = map->camera;
    const std::vector<std::uint8_t>& grid = scene->map_field.collision;
    engine::Assets<engine::Mesh>& meshes = engine::assets<engine::Mesh>(world);
    engine::Assets<engine::Image>& images = engine::assets<engine::Image>(world);
    engine::Assets<engine::Material>& materials = engine::assets<engine::Material>(world);
    // Also true when the stored handle no longer names a live image. Dropping the material then
    // forces the next block to build one that points at the new picture. On an error the handle is
    // not replaced, so the next run tries again.
    if (!image || !images.contains(*image)) {
        KQ_TRY(engine::Image picture, shadow_image(map->vram));
        image = images.add(std::move(picture));
        material.reset();
    }
    if (!material || !materials.contains(*material)) {
        engine::Material m;
        m.base_color_texture = *image;
        m.alpha_mode = engine::AlphaMode::Blend;
        m.cull_back_faces = false;
        material = materials.add(std::move(m));
    }
    const engine::RenderLayers layer = engine::RenderLayers::layer(scene_view::kBackgroundLayer);
    const auto gate = world.resource<props::PhaseGate>();
    // Without a gate, or with no phase set in it, the shadows stay visible.
    const bool hidden = gate && gate->sequence_phase && chest_view::phase_active(*gate->sequence_phase);
    const engine::Visibility visibility = hidden ? engine::Visibility::Hidden : engine::Visibility::Inherited;

    // Adds a new mesh for every shadow, which is what lets despawn_shadow remove it without
    // touching another. The marker type decides whether an actor or an item owns the shadow.
    const auto spawn = [&](const std::array<map::Vec2d, 4>& corners, auto marker) {
        return world.spawn(engine::Mesh3d{meshes.add(shadow_mesh(corners))}, engine::MeshMaterial{*material},
                           engine::Transform::from_xyz(0.0f, 0.0f, 0.5f), layer, visibility, std::move(marker));
    };

    // Actors.
    std::map<Entity, Entity> shadow_of;
    std::vector<Entity> orphans;
    // The first shadow found for an actor that still has a ShadowCaster is kept; duplicates and
    // those whose actor lost it are orphans. They are gathered first so that entities are not
    // despawned while the query is being walked.
    for (auto [e, shadow] : world.query<Entity, const DropShadow>()) {
        if (world.has<props::ShadowCaster>(shadow.actor) && !shadow_of.contains(shadow.actor)) {
            shadow_of[shadow.actor] = e;
        } else {
            orphans.push_back(e);
        }
    }
    for (const Entity e : orphans) despawn_shadow(world, meshes, e);
    // Copied out of the query because the loop below spawns and despawns entities.
    std::vector<std::pair<Entity, props::ShadowCaster>> actors;
    for (auto [e, caster] : world.query<Entity, const props::ShadowCaster>()) actors.emplace_back(e, caster);
    for (const auto& [actor, caster] : actors) {
        const auto existing = shadow_of.find(actor);
        std::optional<std::array<map::Vec2d, 4>> corners;
        const std::uint8_t cell = collision::cell_at(grid, static_cast<std::int16_t>(caster.position[0]),
                                                     static_cast<std::int16_t>(caster.position[2]));
        if (cell != collision::kOffGrid && !caster.hidden) {
            corners = project_square(camera, caster.position, caster.size);
        }
        // Reached when the caster is hidden, off the grid or not projectable. The shadow is
        // removed, and a later run spawns a new one once the actor qualifies again.
        if (!corners) {
            if (existing != shadow_of.end()) despawn_shadow(world, meshes, existing->second);
            continue;
        }
        if (existing == shadow_of.end()) {
            spawn(*corners, DropShadow{actor});
            continue;
        }
        const auto* mesh3d = world.get<engine::Mesh3d>(existing->second);
        engine::Mesh* mesh = mesh3d ? meshes.get_mut(mesh3d->mesh) : nullptr;
        // Positions are all that differ between two squares, so the UVs and indices are left in
        // place.
        if (mesh) mesh->positions = shadow_mesh(*corners).positions;
    }

    // Items.
    const scene::PlacedItems& slots = map->items;
    std::array<bool, scene::kItemSlots> shadowed{};
    std::vector<Entity> stale;
    for (auto [e, shadow] : world.query<Entity, const ItemShadow>()) {
        // The range test must come first, as it guards both array lookups. If slot 2 held item 5
        // and now holds item 7, the old shadow is stale and shadowed[2] stays false, so the loop
        // below spawns one for item 7 in the same run.
        const bool kept = shadow.slot < scene::kItemSlots && !shadowed[shadow.slot] && slots[shadow.slot].used &&
                          slots[shadow.slot].item == shadow.item;
        if (kept) {
            shadowed[shadow.slot] = true;
        } else {
            stale.push_back(e);
        }
    }
    for (const Entity e : stale) despawn_shadow(world, meshes, e);
    for (std::size_t i = 0; i < scene::kItemSlots; ++i) {
        const scene::PlacedItem& slot = slots[i];
        if (!slot.used || shadowed[i]) continue;
        // An item that cannot be projected gets no shadow and is tried again on the next run.
        if (const auto corners = project_square(camera, {slot.x, slot.y, slot.z}, kItemShadowRadius)) {
            spawn(*corners, ItemShadow{i, slot.item});
        }
    }

    // One visibility for all.
    for (auto [e, v] : world.query<Entity, engine::Mut<engine::Visibility>, engine::With<DropShadow>>()) {
        v.set_if_neq(visibility);
    }
    for (auto [e, v] : world.query<Entity, engine::Mut<engine::Visibility>, engine::With<ItemShadow>>()) {
        v.set_if_neq(visibility);
    }
    return {};
}

}  // namespace kq::shadow_view
