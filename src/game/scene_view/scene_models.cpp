/*
 * Keeps two kinds of extra scene entities in step with the scene state: a creature model with its
 * own camera for the status screens, and small glow quads that face the 3D camera. The window
 * model is compared with the wanted slot on each run and rebuilt only on a difference, from a copy
 * of the model already standing in the scene. The glow quads are thrown away and rebuilt whenever
 * the scene state changes, by way of a request list that ends in a marker. Both send build errors
 * up through their Status.
 */
#include "game/scene_view/scene_models.hpp"

#include <utility>

#include "engine/render.hpp"
#include "engine/transform.hpp"
#include "formats/effects/scene_particles.hpp"
#include "formats/menus/player_view.hpp"
#include "formats/menus/zendrak_view.hpp"
#include "formats/psx/anim.hpp"
#include "formats/psx/zendrak.hpp"
#include "game/main/game_data.hpp"
#include "game/scene_view/camera_quads.hpp"
#include "game/scene_view/map_build.hpp"
#include "game/scene_view/map_scene.hpp"
#include "game/scene_view/overworld.hpp"
#include "game/scene_view/scene_picture.hpp"
#include "game/story/title_view.hpp"

namespace kq::scene_view {

using engine::Entity;

// The creature view is asked first and settles the answer whenever it exists, so the player view
// counts only without it.
std::optional<std::uint8_t> wanted_window_model(const Overworld& scene) {
    if (scene.fade_in != 0) return std::nullopt;
    if (scene.zendrak_view) {
        const zendrak_view::ZendrakView& view = *scene.zendrak_view;
        if (view.page == zendrak_view::kPageStatus && !view.busy()) return kPartnerSlot;
        // An open creature view on another page, or a busy one, gives no model at all; it does not
        // fall through to the player view.
        return std::nullopt;
    }
    if (scene.player_view) {
        const player_view::PlayerView& view = *scene.player_view;
        if (view.page == player_view::kPageProfile && !view.busy()) return kTamerSlot;
    }
    return std::nullopt;
}

namespace {

// Despawns a model root or a camera with the assets its children own.
void despawn_with_assets(engine::World& world, Entity root) {
    auto& meshes = engine::assets<engine::Mesh>(world);
    auto& materials = engine::assets<engine::Material>(world);
    auto& images = engine::assets<engine::Image>(world);
    // The asset handles are stored in the Puppet component, so they must be read before the
    // despawn takes it away. A camera has no Puppet and is simply despawned.
    if (const auto* puppet = world.get<puppet::Puppet>(root)) {
        for (const puppet::PuppetPart& part : puppet->parts) {
            meshes.remove(part.mesh);
            materials.remove(part.material);
            if (part.image) images.remove(*part.image);
        }
    }
    world.despawn(root);
}

glm::vec3 engine_point(std::int32_t x, std::int32_t y, std::int32_t z) {
    return to_engine({double(x), double(y), double(z)});
}

}  // namespace

Status window_model_system(engine::World& world) {
    const auto scene = world.resource<Overworld>();
    // -1: no model wanted.
    const int wanted =
        scene ? wanted_window_model(*scene).transform([](std::uint8_t s) { return int(s); }).value_or(-1) : -1;
    // Entities are gathered here and despawned after the loops, so the world is not altered while
    // a query walks over it.
    std::vector<Entity> old;
    bool kept = false;
    for (auto [e, model] : world.query<Entity, const WindowModel>()) {
        if (static_cast<int>(model.slot) == wanted) kept = true;
        old.push_back(e);
    }
    // The camera is spawned together with the model, so a kept model means its camera stays too.
    if (kept) return {};
    for (auto [e] : world.query<Entity, engine::With<WindowCamera>>()) old.push_back(e);
    // Runs before the check for no wanted model, so closing the screen also clears the old model
    // and camera.
    for (const Entity e : old) despawn_with_assets(world, e);
    if (wanted < 0) return {};
    const auto slot = static_cast<std::uint8_t>(wanted);

    std::optional<zendrak::CreatureModel> copy;
    // The source is looked up by its scene slot; if several models carry the same slot, the last
    // one visited is used.
    for (auto [puppet, tag] : world.query<const puppet::Puppet, const SceneModelTag>()) {
        if (tag.slot == slot) copy = puppet.model;
    }
    // With no source nothing is spawned, so a later run finds no WindowModel and looks again.
    if (!copy) return {};
    // No table of the kinds' places in the window is loaded: the model
    // stands at the origin of the view camera's space.
    KQ_CHECK(zendrak::place_and_idle(*copy, {0, 0, 0}, 0));
    // Only the pose and a possible error matter here; the events of this one frame are dropped.
    KQ_TRY(const std::vector<anim::AnimEvent> events, anim::advance_frame(copy->player));
    (void)events;
    engine::Commands commands = world.commands();
    KQ_TRY(const Entity root,
           title_view::spawn_model(commands, engine::assets<engine::Mesh>(world),
                                   engine::assets<engine::Material>(world), engine::assets<engine::Image>(world),
                                   std::move(*copy), false, 0, engine::RenderLayers::layer(kWindowModelLayer)));
    // WindowModel records the slot that later runs compare with the wanted one, and OwnLight keeps
    // the puppet out of the relight system's puppet loop.
    commands.insert(root, WindowModel{slot}, OwnLight{}, SceneEntity{});

    // The creature view's camera record: the eye, then the target.
    const auto data = world.resource<main::GameData>();
    const std::array<std::int32_t, 6> points =
        data ? data->creature_view_tables.words_i32 : std::array<std::int32_t, 6>{};
    const glm::vec3 eye = engine_point(points[0], points[1], points[2]);
    const glm::vec3 target = engine_point(points[3], points[4], points[5]);
    engine::Perspective perspective;
    perspective.fov_y = kWindowModelFov;
    perspective.aspect = 1.0f;
    perspective.near = 0.1f;
    perspective.far = 1000.0f;
    // Order 21 draws after the overlay camera's 20, and clearing nothing leaves the overlay's
    // picture visible behind the model.
    world.spawn(picture_camera(world, kWindowModelOrder, engine::ClearColorConfig::none()),
                engine::Projection::perspective(perspective),
                engine::Transform::from_translation(eye).with_rotation(look_rotation(target - eye, glm::vec3(0, 1, 0))),
                engine::RenderLayers::layer(kWindowModelLayer), WindowCamera{}, SceneEntity{});
    return {};
}

std::vector<SpriteRequest> sprite_requests(const Overworld& scene, const main::GameData& data) {
    // The sprite slots are the glow points of the scene: the same twenty
    // entries, two colour tables and two dots an entry.
    GlowTable table;
    // Slots are copied index for index into the glow table, so that glow_point_items can do the
    // work of pairing sizes with colours.
    for (std::size_t i = 0; i < kSpriteSlots; ++i) {
        const SpriteSlot& slot = scene.sprite_slots[i];
        table.points[i] = GlowPoint{slot.colour, slot.position[0], slot.position[1], slot.position[2], slot.size};
    }
    std::vector<SpriteRequest> out;
    for (const EfeItem& item : glow_point_items(table, data.sprite_colours_a, data.sprite_colours_b)) {
        out.push_back({item.type, item.colour[0], item.colour[1], item.colour[2], item.first, item.size});
    }
    // A default request has type kSpriteEnd, so the list ends in a marker even when no slot is
    // used.
    out.push_back(SpriteRequest{});
    return out;
}

Status SceneSpriteSystem::operator()(engine::World& world) {
    const auto scene = world.resource<Overworld>();
    if (!scene || !scene.is_changed()) return {};
    // Comes before the check for map and data, so old quads go even when no new ones can be built.
    // The returned axes orient the new quads.
    const std::array<glm::vec3, 2> axes = clear_camera_quads<SceneSprite>(world);
    const auto map = world.resource<MapScene>();
    const auto data = world.resource<main::GameData>();
    if (!map || !data) return {};
    engine::Commands commands = world.commands();
    for (const SpriteRequest& request : sprite_requests(*scene, *data)) {
        if (request.type == kSpriteEnd) break;
        if (request.type != kSpriteQuad) continue;
        const auto& p = request.position;
        // Halved as a float, so an odd size keeps its full width: 15 gives corners at -7.5 and
        // 7.5.
        const float half = static_cast<float>(request.size) / 2.0f;
        // A colour byte of 128 becomes a factor of 1.0, 64 halves the texture and 255 nearly
        // doubles it.
        const puppet::QuadTexture texture{kGlowPage, kGlowClut, 2,
                                          glm::vec3(request.r / 128.0f, request.g / 128.0f, request.b / 128.0f)};
        KQ_TRY(const Entity quad,
               puppet::build_vram_quad(
                   commands, engine::assets<engine::Mesh>(world), engine::assets<engine::Material>(world),
                   engine::assets<engine::Image>(world), engine_point(p[0], p[1], p[2]), axes,
                   {glm::vec2(-half, half), glm::vec2(half, half), glm::vec2(half, -half), glm::vec2(-half, -half)},
                   kGlowCell, texture, map->vram, textures));
        commands.insert(quad, SceneSprite{}, SceneEntity{});
    }
    return {};
}

}  // namespace kq::scene_view
