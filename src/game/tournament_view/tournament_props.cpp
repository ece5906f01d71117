/*
 * Keeps the arena's 3D models in step with the tournament run, the scene's result slide and the
 * map's camera. Each system compares its source with the marked root entities already in the
 * world, clears them when the source is gone, and otherwise poses model objects into triangles and
 * hands them to spawn_prop. That helper marks the root it builds, and despawn_all later finds
 * roots by that marker and releases the images in the matching cache of TournamentProps, so marker
 * and cache must always be passed as a pair. The final scene also owns a camera, which is updated
 * in place while its models are rebuilt.
 */
#include "game/tournament_view/tournament_props.hpp"

#include <span>
#include <vector>

#include "formats/tournament/layers.hpp"
#include "formats/tournament/prop_models.hpp"
#include "game/main/game_data.hpp"
#include "game/scene_view/camera_sync.hpp"
#include "game/scene_view/field.hpp"
#include "game/scene_view/map_scene.hpp"
#include "game/scene_view/scene_picture.hpp"
#include "game/tournament_view/tournament_layers.hpp"
#include "game/tournament_view/tournament_run.hpp"

namespace kq::tournament_view {

namespace {

using scene_view::Overworld;

// Creates the resource on first use, so a system also works in a world where the plugin did not
// insert it.
TournamentProps& props_of(engine::World& world) {
    if (!world.has_resource<TournamentProps>()) world.insert_resource(TournamentProps{});
    return *world.resource_mut<TournamentProps>();
}

// Null both when there is no Tournament resource and when it holds no run. The pointer looks into
// the resource, so it must not be kept once the run may be reset or replaced.
const TournamentRun* run_of(const engine::World& world) {
    const auto tournament = world.resource<Tournament>();
    return tournament && tournament->run ? &*tournament->run : nullptr;
}

// Copies the entities out of the query, so that callers can despawn them without changing the
// world under a running iteration.
template <typename Marker>
std::vector<engine::Entity> roots_of(engine::World& world) {
    std::vector<engine::Entity> out;
    for (auto [e] : world.query<engine::Entity, engine::With<Marker>>()) out.push_back(e);
    return out;
}

// Despawns every model of `Marker` and releases the texture pages of its
// cache.
template <typename Marker>
void despawn_all(engine::World& world, puppet::TextureCache& cache) {
    const std::vector<engine::Entity> roots = roots_of<Marker>(world);
    // Both must be empty to skip the work: pages can be left in the cache without a root to show
    // for them, and they still have to be released.
    if (roots.empty() && cache.empty()) return;
    for (const engine::Entity e : roots) puppet::despawn_prop(world, e);
    engine::Assets<engine::Image>& images = engine::assets<engine::Image>(world);
    // Images and cache entries go together. If the entries stayed, a later build could find
    // handles to images that were already removed.
    for (const auto& [key, image] : cache) images.remove(image);
    cache.clear();
}

// One prop of the triangles on `layers`, marked with `marker`.
template <typename Marker>
Status spawn_prop(engine::World& world, const std::vector<model::MeshTriangle>& triangles, const vram::Vram& vram,
                  puppet::TextureCache& cache, Marker marker, std::optional<engine::RenderLayers> layers = {}) {
    engine::Commands commands = world.commands();
    KQ_TRY(const engine::Entity root,
           puppet::build_prop(commands, engine::assets<engine::Mesh>(world), engine::assets<engine::Material>(world),
                              engine::assets<engine::Image>(world), triangles, vram, cache, glm::vec3(1.0f), layers));
    // The marker is what roots_of finds the model by; a root without it would never be despawned
    // here.
    commands.insert(root, std::move(marker), scene_view::SceneEntity{});
    return {};
}

// Folds the pixels into 64 bits by xor and multiply, so their order counts as well as their
// values; the unsigned product wraps by design of the type. ChampionProp stores the result instead
// of a copy of the whole picture.
std::uint64_t digest(const vram::Vram& v) {
    std::uint64_t h = 1469598103934665603ull;
    for (const std::uint16_t p : v.pixels()) h = (h ^ p) * 1099511628211ull;
    return h;
}

// The slide's pieces on objects 5 x winner + k of the model.
std::vector<arena::ObjectPose> slide_poses(const arena::ArenaSlide& slide) {
    // The winner picks the block of five objects and k the piece in it: winner 0 starts at object
    // 0, winner 1 at object 5, so piece k = 2 of winner 1 is object 7. The angles enter the triple
    // as b, then a.
    std::vector<arena::ObjectPose> poses;
    for (std::size_t k = 0; k < slide.slides.size(); ++k) {
        const arena::SlideEntry& e = slide.slides[k];
        poses.push_back(
            {5u * slide.winner + static_cast<std::uint32_t>(k), {e.x, e.y, e.z}, gte::AngleTriple::of(e.b, e.a, 0)});
    }
    return poses;
}

Result<std::vector<model::MeshTriangle>> anchored(const model::TmdModel& model,
                                                  std::span<const arena::ObjectPose> poses,
                                                  const map::ViewCamera& camera, double distance) {
    // The objects are posed in model space first; the finished triangles are then moved in place
    // to their spot before the camera.
    KQ_TRY(model::PosedMesh mesh, arena::pose_objects(model, poses));
    arena::anchor_to_view(mesh.triangles, camera, distance);
    // The explicit move is needed because a member of a local is not moved on return by itself;
    // without it the triangles would be copied.
    return std::move(mesh.triangles);
}

}  // namespace

Status arena_prop_system(engine::World& world) {
    const auto scene = world.resource<Overworld>();
    const auto data = world.resource<main::GameData>();
    if (!scene || !data) return {};
    TournamentProps& props = props_of(world);
    const TournamentRun* run = run_of(world);
    if (!run || !run->arena) {
        despawn_all<ArenaProp>(world, props.stage);
        return {};
    }
    // A root that exists ends the system with no look at the arena number or picture. The stage is
    // therefore built again only after a frame without an arena has despawned it.
    if (!data->arena_cache || !roots_of<ArenaProp>(world).empty()) return {};
    const arena::ArenaCache& cache = *data->arena_cache;
    const std::uint64_t number = run->arena->arena;
    // The range is checked on the 64-bit number before the cast, since 256 cast to eight bits
    // would pass as arena 0.
    const auto count = number <= 2 ? arena::stage_objects(static_cast<std::uint8_t>(number),
                                                          static_cast<std::uint32_t>(cache.ring.objects.size()))
                                   : std::nullopt;
    if (!count) return invalid_data("no arena {}", number);
    KQ_TRY(const model::PosedMesh mesh, arena::first_objects(cache.ring, *count));
    // A run without a picture of its own falls back on the VRAM of the arena cache.
    const vram::Vram* picture = arena_picture(*run);
    return spawn_prop(world, mesh.triangles, picture ? *picture : cache.vram, props.stage, ArenaProp{});
}

Status champion_prop_system(engine::World& world) {
    const auto scene = world.resource<Overworld>();
    const auto data = world.resource<main::GameData>();
    const auto map = world.resource<scene_view::MapScene>();
    if (!scene || !data || !map) return {};
    TournamentProps& props = props_of(world);
    const TournamentRun* run = run_of(world);
    const vram::Vram* picture = run ? arena_picture(*run) : nullptr;
    if (!run || !data->arena_cache || !run->champion || !run->champion->scene || !picture) {
        despawn_all<ChampionProp>(world, props.champion);
        return {};
    }
    const arena::ChampionScene& s = *run->champion->scene;
    // The key holds the inputs whose change calls for a rebuild. The digest is taken every frame,
    // because the champion scene moves textures inside the picture while tiles and height may
    // stand still.
    ChampionProp key{s.tiles, s.champion_y, digest(*picture)};
    const std::vector<engine::Entity> built = roots_of<ChampionProp>(world);
    if (!built.empty()) {
        // Looking at the first root is enough, as banner and pedestal are spawned with the same
        // key.
        const ChampionProp* old = world.get<ChampionProp>(built[0]);
        if (old && old->tiles == key.tiles && old->champion_y == key.champion_y && old->picture == key.picture)
            return {};
    }
    // The cache must be emptied before the rebuild, or the new models could take pages made from
    // the old picture. If a pose below fails, no root is left and the next frame tries again.
    despawn_all<ChampionProp>(world, props.champion);
    const arena::ArenaCache& cache = *data->arena_cache;
    std::vector<arena::ObjectPose> tiles;
    for (std::size_t k = 0; k < s.tiles.size(); ++k) {
        const arena::ChampionTile& t = s.tiles[k];
        // A hidden tile is left out, but k still names the object: with tiles 0 and 1 hidden, tile
        // 2 keeps object 2.
        if (t.shown == 0) continue;
        tiles.push_back({static_cast<std::uint32_t>(k), {t.x, t.y, t.z}, gte::AngleTriple::of(0, t.angle, 0)});
    }
    KQ_TRY(const std::vector<model::MeshTriangle> banner,
           anchored(cache.champ, tiles, map->camera, arena::kChampionDistance));
    // All platform objects share one height. They are not anchored to the view as the banner is,
    // so the pedestal stands in the arena's own coordinates.
    std::vector<arena::ObjectPose> stand;
    for (std::size_t i = 0; i < cache.platform.objects.size(); ++i)
        stand.push_back({static_cast<std::uint32_t>(i), {0, s.champion_y, 0}, {}});
    KQ_TRY(const model::PosedMesh pedestal, arena::pose_objects(cache.platform, stand));
    KQ_CHECK(spawn_prop(world, banner, *picture, props.champion, key));
    return spawn_prop(world, pedestal.triangles, *picture, props.champion, key);
}

Status result_prop_system(engine::World& world) {
    const auto scene = world.resource<Overworld>();
    const auto data = world.resource<main::GameData>();
    const auto map = world.resource<scene_view::MapScene>();
    if (!scene || !data || !map) return {};
    TournamentProps& props = props_of(world);
    const TournamentRun* run = run_of(world);
    const vram::Vram* picture = run ? arena_picture(*run) : nullptr;
    const arena::ArenaSlide& slide = scene->arena_slide;
    // Cleared before any check, so the same line serves both the moving slide, rebuilt each frame,
    // and the slide that has ended.
    despawn_all<ResultProp>(world, props.result);
    if (battle_idle(*scene) || slide.phase == arena::kNotShown || !data->arena_cache || !picture) return {};
    // The run can be dereferenced here because picture is only set when there is a run. A slide of
    // kind 1 without loaded Battle Mode data uses the cup's win_lose model.
    const bool versus = slide.kind == 1 && run->versus && run->versus->data;
    const model::TmdModel& model = versus ? run->versus->data->win_model : data->arena_cache->win_lose;
    const std::vector<arena::ObjectPose> poses = slide_poses(slide);
    KQ_TRY(const std::vector<model::MeshTriangle> triangles,
           anchored(model, poses, map->camera, arena::kResultDistance));
    return spawn_prop(world, triangles, *picture, props.result, ResultProp{});
}

Status final_prop_system(engine::World& world) {
    const auto scene = world.resource<Overworld>();
    const auto data = world.resource<main::GameData>();
    const auto map = world.resource<scene_view::MapScene>();
    if (!scene || !data || !map) return {};
    TournamentProps& props = props_of(world);
    const TournamentRun* run = run_of(world);
    const VersusRun* v = run && run->versus ? &*run->versus : nullptr;
    despawn_all<FinalProp>(world, props.final_scene);
    // The win slide needs only the Battle Mode data, while the draw row also needs the arena
    // cache, which holds its model. When both are set the win slide is shown.
    const bool wanted = v && v->data && (v->win_slide || (v->draw_row && data->arena_cache));
    std::vector<engine::Entity> cameras;
    for (auto [e] : world.query<engine::Entity, engine::With<FinalCamera>>()) cameras.push_back(e);
    if (!wanted) {
        for (const engine::Entity e : cameras) world.despawn(e);
        return {};
    }
    std::vector<model::MeshTriangle> triangles;
    if (v->win_slide) {
        const std::vector<arena::ObjectPose> poses = slide_poses(*v->win_slide);
        KQ_TRY(triangles, anchored(v->data->win_model, poses, map->camera, arena::kResultDistance));
    } else {
        // The draw row moves its objects along x alone; object k takes position k.
        std::vector<arena::ObjectPose> poses;
        for (std::size_t k = 0; k < v->draw_row->pos.size(); ++k)
            poses.push_back({static_cast<std::uint32_t>(k), {v->draw_row->pos[k], 0, 0}, {}});
        KQ_TRY(triangles, anchored(data->arena_cache->draw, poses, map->camera, arena::kChampionDistance));
    }
    const engine::RenderLayers layer = engine::RenderLayers::layer(kFinalLayer);
    KQ_CHECK(spawn_prop(world, triangles, v->data->vram, props.final_scene, FinalProp{}, layer));
    // The final camera sees the scene as its 3D camera does, and only the
    // final scene's layer.
    const scene_view::CameraSync sync = scene_view::camera_sync(*map);
    // One camera is kept and follows the scene's camera; extra ones are despawned. Only without a
    // camera does the code below spawn one.
    if (!cameras.empty()) {
        for (std::size_t i = 1; i < cameras.size(); ++i) world.despawn(cameras[i]);
        if (auto t = world.get_mut<engine::Transform>(cameras[0])) *t = sync.transform;
        if (auto p = world.get_mut<engine::Projection>(cameras[0]))
            *p = engine::Projection::perspective(sync.perspective);
        if (auto c = world.get_mut<engine::Camera>(cameras[0])) c->sub_view = sync.sub_view;
        return {};
    }
    // No clear colour, so the 3D view drawn earlier stays visible behind the final models. The
    // camera gets the same layer as those models, or it would not see them.
    engine::Camera camera = scene_view::picture_camera(world, kFinalOrder, engine::ClearColorConfig::none());
    camera.sub_view = sync.sub_view;
    world.spawn(std::move(camera), engine::Projection::perspective(sync.perspective), sync.transform, layer,
                FinalCamera{}, scene_view::SceneEntity{});
    return {};
}

void TournamentPropsPlugin::build(engine::App& app) const {
    if (!app.world().has_resource<TournamentProps>()) app.insert_resource(TournamentProps{});
    // Each system has its own marker and cache, so none of them relies on another having run
    // first.
    for (auto system : {arena_prop_system, champion_prop_system, result_prop_system, final_prop_system})
        app.add_system(engine::FixedUpdate, system).in_set(scene_view::kFieldSet);
}

}  // namespace kq::tournament_view
