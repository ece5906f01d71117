/*
 * Turns the effect lists of a running battle into props, rebuilt from nothing each frame.
 * effect_model_system finds the model of a draw's slot with effect_model, has
 * screen_model_triangles or model_item_triangles pose one object of it and adjust its UVs, CLUTs
 * or positions, and passes the triangles to one shared builder. The rings from buff_ring_items
 * take the same path as the engine's model items. Textures are cut from the battle's effect images
 * and kept between frames in EffectModelState's cache.
 */
#include "game/scene_view/effect_models.hpp"

#include "game/scene_view/buff_scene.hpp"
#include "game/scene_view/map_build.hpp"
#include "game/scene_view/map_scene.hpp"
#include "game/scene_view/overworld.hpp"

namespace kq::scene_view {

namespace {

constexpr std::uint64_t kPaletteSlot = 3;
constexpr std::int32_t kPaletteObject = 5;
constexpr std::array<std::uint16_t, 2> kSlotPalettes = {0x7acc, 0x7b0c};

// A colour whose low byte is 1 marks a triangle as untextured here; such triangles keep their UVs
// and CLUT.
bool textured(const model::MeshTriangle& t) { return (t.colour & 0xffu) != 1; }

}  // namespace

const model::TmdModel* effect_model(std::span<const std::optional<model::TmdModel>> models, std::uint64_t slot) {
    if (slot >= models.size() || !models[static_cast<std::size_t>(slot)]) return nullptr;
    return &*models[static_cast<std::size_t>(slot)];
}

// A 320 x 240 background with scroll 0 gives (0, 0); one 512 wide gives 160 - 256 = -96 in x.
std::array<std::int32_t, 2> anchor_offset(const MapScene& map) {
    return {static_cast<std::int32_t>(map.scroll[0]) + 160 - map.camera.width / 2,
            static_cast<std::int32_t>(map.scroll[1]) + 120 - map.camera.height / 2};
}

Result<std::vector<model::MeshTriangle>> screen_model_triangles(const efe_engine::ScreenModel& draw,
                                                                const model::TmdModel& model,
                                                                std::span<const std::uint16_t> uv_offsets,
                                                                const MapScene& map) {
    KQ_TRY(model::PosedMesh mesh,
           model::object_mesh(model, static_cast<std::size_t>(draw.object), draw.matrix, draw.position));
    const std::uint16_t offset =
        draw.object < uv_offsets.size() ? uv_offsets[static_cast<std::size_t>(draw.object)] : 0;
    const std::array<std::int32_t, 2> shift = anchor_offset(map);
    const map::MapCamera& c = map.camera;
    for (model::MeshTriangle& t : mesh.triangles) {
        if (offset != 0 && textured(t)) {
            for (std::uint16_t& uv : t.uvs) {
                // The bytes are added apart so that u cannot carry into v: u 250 with a u offset
                // of 10 becomes 4, and v does not change by it.
                const auto u = static_cast<std::uint8_t>((uv & 0xff) + (offset & 0xff));
                const auto v = static_cast<std::uint8_t>((uv >> 8) + (offset >> 8));
                uv = static_cast<std::uint16_t>(u | (v << 8));
            }
        }
        // The UV offset above applies with or without the flag; only flagged draws need the carry
        // into the world.
        if (draw.screen_anchor == 0) continue;
        for (model::Vec3f& p : t.positions) {
            // With a shift of (-96, 0), the camera-space point (10, 5, 100) becomes eye - 86 right
            // + 5 up + 100 forward; the shift leaves the depth alone.
            const double x = static_cast<double>(p[0]) + shift[0];
            const double y = static_cast<double>(p[1]) + shift[1];
            const double z = p[2];
            for (std::size_t k = 0; k < 3; ++k) {
                p[k] = static_cast<float>(c.eye[k] + x * c.right[k] + y * c.up[k] + z * c.forward[k]);
            }
        }
    }
    return std::move(mesh.triangles);
}

Result<std::vector<model::MeshTriangle>> model_item_triangles(const efe_engine::ModelItem& item,
                                                              const model::TmdModel& model, bool battle,
                                                              std::uint8_t scene_index) {
    // A negative object would turn into a huge index in the cast below.
    if (item.object < 0) return invalid_data("no TMD object {}", item.object);
    KQ_TRY(model::PosedMesh mesh,
           model::object_mesh(model, static_cast<std::size_t>(item.object), item.matrix, item.position));
    // The test on scene_index keeps the lookup within the two entries of kSlotPalettes.
    if (battle && item.model_slot == kPaletteSlot && item.object == kPaletteObject && scene_index < 2) {
        for (model::MeshTriangle& t : mesh.triangles) {
            if (textured(t)) t.clut = kSlotPalettes[scene_index];
        }
    }
    return std::move(mesh.triangles);
}

Status effect_model_system(engine::World& world) {
    // Comes before the early returns, so the last frame's models go even when this frame draws
    // nothing.
    clear_effect_output<EffectModel, EffectModelState>(world);
    auto state = world.resource_mut<EffectModelState>();
    const auto scene = world.resource<Overworld>();
    const auto map = world.resource<MapScene>();
    // Without a map, follow gets a null scene; the uses of *map and scene below rely on it giving
    // no battle then.
    const SceneBattle* b = state->follow(map ? scene.ptr() : nullptr);
    if (b == nullptr || !b->effect_images) return {};
    const EffectImages& images = *b->effect_images;
    const EffectLists& lists = scene->effect_lists;
    engine::Commands commands = world.commands();
    const auto build = [&](const std::vector<model::MeshTriangle>& triangles) -> Status {
        KQ_TRY(const engine::Entity root,
               puppet::build_prop(commands, engine::assets<engine::Mesh>(world),
                                  engine::assets<engine::Material>(world), engine::assets<engine::Image>(world),
                                  triangles, images.vram, state->cache, glm::vec3(1.0f), std::nullopt));
        commands.insert(root, EffectModel{}, SceneEntity{});
        return {};
    };
    for (const efe_engine::ScreenModel& draw : lists.screen_models) {
        const model::TmdModel* m = effect_model(images.models, draw.slot);
        if (m == nullptr) continue;
        // Stays empty for a slot past the table, which makes the object's UV offset 0.
        std::span<const std::uint16_t> offsets;
        if (draw.slot < lists.uv_offsets.size()) offsets = lists.uv_offsets[static_cast<std::size_t>(draw.slot)];
        KQ_TRY(const std::vector<model::MeshTriangle> triangles, screen_model_triangles(draw, *m, offsets, *map));
        KQ_CHECK(build(triangles));
    }
    const std::vector<efe_engine::ModelItem> ring_items = buff_ring_items(*b);
    // The engine's model items, then the buffs' rings.
    for (const auto* items : {&lists.model_items, &ring_items}) {
        for (const efe_engine::ModelItem& item : *items) {
            const model::TmdModel* m = effect_model(images.models, item.model_slot);
            if (m == nullptr) continue;
            KQ_TRY(const std::vector<model::MeshTriangle> triangles,
                   model_item_triangles(item, *m, true, lists.scene_index));
            KQ_CHECK(build(triangles));
        }
    }
    return {};
}

void EffectModelPlugin::build(engine::App& app) const {
    // The system uses the state unchecked, so it has to be in the world before the first run; one
    // already there is kept.
    if (!app.world().has_resource<EffectModelState>()) app.insert_resource(EffectModelState{});
    app.add_system(engine::Update, effect_model_system);
}

}  // namespace kq::scene_view
