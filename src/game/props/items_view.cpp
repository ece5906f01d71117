/*
 * Draws the items lying on the field and the item in flight as flat textured squares standing in
 * the world. drop_system moves the pending drops into the map's item slots, then matches the
 * ItemProp squares against those slots, removing stale ones and building missing ones.
 * thrown_item_system discards its square and builds a new one on each run. Both use
 * build_item_prop, which takes the size from item_sprite and fits the corners to the camera. Each
 * square owns its mesh, material and image, so it has to be removed through the local
 * despawn_prop.
 */
#include "game/props/items_view.hpp"

#include <cmath>
#include <cstdio>
#include <fmt/format.h>
#include <limits>
#include <string>
#include <vector>

#include "engine/transform.hpp"
#include "formats/menus/item_box.hpp"
#include "game/scene_view/map_scene.hpp"
#include "game/scene_view/scene_picture.hpp"
#include "game/scene_view/trace.hpp"

namespace kq::items_view {

using engine::Entity;

namespace {

// Rounds to the nearest integer with halves going away from zero, so 15.5 gives 16 and -2.5 gives
// -3. NaN and the limits are dealt with first, because lround has no defined result for values it
// cannot represent.
std::int32_t saturate(double v) {
    if (std::isnan(v)) return 0;
    if (v >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
        return std::numeric_limits<std::int32_t>::max();
    }
    if (v <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(std::lround(v));
}

// Despawns an item square with the assets it owns.
void despawn_prop(engine::World& world, Entity e) {
    if (const auto* mesh = world.get<engine::Mesh3d>(e)) engine::assets<engine::Mesh>(world).remove(mesh->mesh);
    if (const auto* material = world.get<engine::MeshMaterial>(e)) {
        auto& materials = engine::assets<engine::Material>(world);
        // The image is reachable only through the material, so it has to be removed before the
        // material is.
        if (const engine::Material* m = materials.get(material->material); m && m->base_color_texture) {
            engine::assets<engine::Image>(world).remove(*m->base_color_texture);
        }
        materials.remove(material->material);
    }
    world.despawn(e);
}

// The span points into the resource's own vector and must not be kept across a change to it.
// Without the resource it is empty.
std::span<const std::uint8_t> palette_rows(const engine::World& world) {
    const auto palettes = world.resource<props::ItemIconPalettes>();
    return palettes ? std::span<const std::uint8_t>(palettes->rows) : std::span<const std::uint8_t>();
}

engine::RenderLayers view_layers() { return engine::RenderLayers::layer(scene_view::kViewLayer); }

}  // namespace

// Takes the lowest free slot and returns its index, or nothing when all are used, in which case no
// slot changes.
std::optional<std::size_t> place_item(scene::PlacedItems& slots, std::uint8_t item,
                                      const std::array<std::int32_t, 3>& position) {
    for (std::size_t i = 0; i < slots.size(); ++i) {
        if (slots[i].used) continue;
        // Positions are kept in 16 bits, and larger values wrap: 40000 becomes -25536. The tile is
        // computed from the wrapped value, so it agrees with the stored x and z.
        const std::int16_t x = static_cast<std::int16_t>(position[0]);
        const std::int16_t z = static_cast<std::int16_t>(position[2]);
        scene::PlacedItem& slot = slots[i];
        slot.used = true;
        // Tiles are 100 units wide. Division truncates towards zero, so the extra 1 keeps the
        // tiles on either side of the origin apart: x 250 gives 2 + 49 + 1 = 52, x 0 gives 50, x
        // -1 gives 49 and x -250 gives 47.
        slot.tile_x = static_cast<std::int16_t>(x / 100 + 49 + (x >= 0 ? 1 : 0));
        // Rows run against z: z 250 gives 50 - 2 - 1 = 47, z 0 gives 50 and z -250 gives 52.
        slot.tile_y = static_cast<std::int16_t>(50 - z / 100 - (z > 0 ? 1 : 0));
        slot.x = x;
        // Items lie on the ground, so the height of the drop is discarded.
        slot.y = 0;
        slot.z = z;
        slot.item = item;
        return i;
    }
    return std::nullopt;
}

std::optional<ItemSprite> item_sprite(const map::MapCamera& camera, const std::array<std::int32_t, 3>& position,
                                      std::uint8_t item) {
    const map::Vec3d view = camera.to_view_space({double(position[0]), double(position[1]), double(position[2])});
    ItemSprite sprite;
    sprite.depth = saturate(view[2]);
    // Accepts depths from 16 to 65535. The lower bound also keeps the divisor below from becoming
    // 0 once its low two bits are cleared.
    if (sprite.depth < 16 || sprite.depth / 16 > 4095) return std::nullopt;
    const std::int64_t depth4 = sprite.depth & ~std::int32_t{3};
    const double scaled = camera.focal * 128.0;
    // Ensures a size of at least one pixel; written as a negation so that a NaN focal length is
    // refused as well.
    if (!(scaled >= static_cast<double>(depth4))) return std::nullopt;
    // With a focal length of 320 and a depth of 1283, the depth is cut to 1280 and 40960 / 1280
    // gives 32 pixels, which already counts as large.
    sprite.size = static_cast<std::int64_t>(scaled) / depth4;
    const bool large = sprite.size > 31;
    // Up to size 31, item 0x1F is 15 wide and 16 high, item 0xF0 is 16 by 15 and item 0xFF is 15
    // by 15; above that each icon is 15 by 15.
    sprite.icon_width = (item & 15u) == 15u || large ? 15 : 16;
    sprite.icon_height = item > 239 || large ? 15 : 16;
    return sprite;
}

// An empty result means the item cannot be seen from this camera, while an error means the icon or
// its image could not be made. Every step that can fail comes before the first asset is added, so
// neither outcome leaves assets behind.
Result<std::optional<engine::Entity>> build_item_prop(engine::World& world, const std::array<std::int32_t, 3>& position,
                                                      const map::MapCamera& camera, const vram::Vram& vram,
                                                      std::span<const std::uint8_t> palettes, std::uint8_t item,
                                                      engine::RenderLayers layers) {
    const auto sprite = item_sprite(camera, position, item);
    if (!sprite) return std::optional<Entity>();
    KQ_TRY(item_box::IconImage icon,
           item_box::icon_image(item, sprite->icon_width, sprite->icon_height, palettes, vram));
    const map::Vec3d world_point = {double(position[0]), double(position[1]), double(position[2])};
    const auto centre = map::project_to_image(camera, world_point);
    if (!centre) return std::optional<Entity>();
    // The half is a whole number of pixels, so a size of 33 gives a square 32 pixels wide.
    const double half = static_cast<double>(sprite->size / 2);
    const map::Vec2d screen[4] = {{(*centre)[0] - half, (*centre)[1] - half},
                                  {(*centre)[0] + half, (*centre)[1] - half},
                                  {(*centre)[0] - half, (*centre)[1] + half},
                                  {(*centre)[0] + half, (*centre)[1] + half}};
    engine::Mesh mesh;
    for (const map::Vec2d& s : screen) {
        // Using the same depth for the four corners makes the square face the camera at its pixel
        // size. The division by 100 and the sign changes convert to engine space: (250, -100, 300)
        // becomes (2.5, 1, -3).
        const map::Vec3d p = camera.screen_to_world(s, static_cast<double>(sprite->depth));
        mesh.positions.emplace_back(static_cast<float>(p[0] / 100.0), static_cast<float>(-p[1] / 100.0),
                                    static_cast<float>(-p[2] / 100.0));
    }
    mesh.normals.assign(4, glm::vec3(0, 0, 1));
    // Follows the corner order of the screen array: top left, top right, bottom left, bottom
    // right.
    mesh.uvs = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    mesh.indices = {0, 1, 2, 2, 1, 3};
    KQ_TRY(engine::Image image,
           engine::Image::from_rgba8(icon.width, icon.height, std::move(icon.rgba), engine::ImageFormat::Rgba8Linear));
    engine::Material material;
    material.base_color_texture = engine::assets<engine::Image>(world).add(std::move(image));
    material.alpha_mode = engine::AlphaMode::Mask;
    material.alpha_cutoff = 0.5f;
    material.cull_back_faces = false;
    const auto mesh_handle = engine::assets<engine::Mesh>(world).add(std::move(mesh));
    const auto material_handle = engine::assets<engine::Material>(world).add(std::move(material));
    // The transform stays at identity because the vertices are already in world space.
    return std::optional<Entity>(
        world.spawn(engine::Mesh3d{mesh_handle}, engine::MeshMaterial{material_handle}, engine::Transform{}, layers));
}

Status drop_system(engine::World& world) {
    auto map = world.resource_mut<scene_view::MapScene>();
    if (!map) return {};
    if (auto pending = world.resource_mut<props::PendingDrops>(); pending && !pending.get().drops.empty()) {
        const std::vector<props::PendingDrop> drops = std::move(pending->drops);
        // A moved-from vector has no guaranteed content, so it is cleared explicitly; otherwise a
        // drop might be placed twice.
        pending->drops.clear();
        for (const props::PendingDrop& drop : drops) {
            const auto& p = drop.position;
            if (const auto slot = place_item(map->items, drop.item, p)) {
                scene_view::print_out(fmt::format("Item 0x{:02x} dropped at ({}, {}, {}) (slot {})\n", drop.item, p[0],
                                                  p[1], p[2], *slot));
            } else {
                scene_view::print_out(fmt::format("Item 0x{:02x} dropped: no free slot\n", drop.item));
            }
        }
    }
    // Checked after the drops are placed, so items dropped while the field is off screen still get
    // their slots. Without the resource the field counts as shown.
    const auto shown = world.resource<props::FieldShown>();
    if (shown && !shown->shown) return {};

    const scene::PlacedItems state = map.get().items;
    std::array<bool, scene::kItemSlots> drawn{};
    std::vector<Entity> gone;
    for (auto [e, prop] : world.query<Entity, const ItemProp>()) {
        // The slot's range is tested first because the later terms index with it. A second square
        // for the same slot is not kept.
        const bool kept = prop.slot < scene::kItemSlots && !drawn[prop.slot] && state[prop.slot].used &&
                          state[prop.slot].item == prop.item;
        if (kept) {
            drawn[prop.slot] = true;
        } else {
            gone.push_back(e);
        }
    }
    for (const Entity e : gone) despawn_prop(world, e);

    const map::MapCamera& camera = map.get().camera;
    const vram::Vram& vram = map.get().vram;
    for (std::size_t i = 0; i < scene::kItemSlots; ++i) {
        if (!state[i].used || drawn[i]) continue;
        KQ_TRY(const std::optional<Entity> made,
               build_item_prop(world, {state[i].x, state[i].y, state[i].z}, camera, vram, palette_rows(world),
                               state[i].item, view_layers()));
        // An item that cannot be seen gets no marker, so it is tried again on the next run.
        if (!made) continue;
        scene_view::print_out(fmt::format("\nItem slot {} drawn\n", i));
        world.insert(*made, ItemProp{i, state[i].item});
    }
    return {};
}

Status thrown_item_system(engine::World& world) {
    // The old square goes before any check, so that it also disappears when the throw has ended or
    // the map is gone.
    std::vector<Entity> old;
    for (auto [e] : world.query<Entity, engine::With<ThrownProp>>()) old.push_back(e);
    for (const Entity e : old) despawn_prop(world, e);
    const auto thrown = world.resource<props::ThrowState>();
    const auto map = world.resource<scene_view::MapScene>();
    if (!thrown || !thrown->throwing || !thrown->item || !map) return {};
    KQ_TRY(const std::optional<Entity> made, build_item_prop(world, thrown->position, map->camera, map->vram,
                                                             palette_rows(world), *thrown->item, view_layers()));
    if (made) world.insert(*made, ThrownProp{});
    return {};
}

}  // namespace kq::items_view
