/*
 * Turns the map camera into an engine transform, perspective and sub-view, and writes them to
 * every scene camera while the scene asks for it. The system remembers in CameraSyncState whether
 * its last run wrote, which gives one closing write after the request ends.
 */
#include "game/scene_view/camera_sync.hpp"

#include <cmath>

#include "game/scene_view/map_build.hpp"
#include "game/scene_view/map_scene.hpp"
#include "game/scene_view/overworld.hpp"

namespace kq::scene_view {

CameraSync camera_sync(const MapScene& map) {
    const map::MapCamera& c = map.camera;
    CameraSync out;
    // The angle covers the full background height: a height of 240 at focal length 120 gives 2
    // atan(1), a quarter turn.
    out.perspective.fov_y = static_cast<float>(2.0 * std::atan((static_cast<double>(c.height) * 0.5) / c.focal));
    out.perspective.aspect = 1.0f;
    out.perspective.near = 0.1f;
    out.perspective.far = 1000.0f;
    out.perspective.near_clip_plane = glm::vec4(0.0f, 0.0f, -1.0f, -0.1f);
    const glm::vec3 eye = to_engine(c.eye);
    const glm::vec3 target = to_engine({static_cast<double>(c.reference[0]), static_cast<double>(c.reference[1]),
                                        static_cast<double>(c.reference[2])});
    out.transform =
        engine::Transform::from_translation(eye).with_rotation(look_rotation(target - eye, glm::vec3(0, 1, 0)));
    out.sub_view = engine::SubCameraView{glm::vec2(static_cast<float>(c.width), static_cast<float>(c.height)),
                                         glm::vec2(static_cast<float>(static_cast<std::int32_t>(map.scroll[0])),
                                                   static_cast<float>(static_cast<std::int32_t>(map.scroll[1]))),
                                         glm::vec2(320.0f, 240.0f)};
    return out;
}

bool camera_sync_active(const Overworld& scene, const SceneCameraFlag* sub_state) {
    // A sub-state overrules the boss view: its flag at 0 keeps the sync off even while boss_view
    // is set.
    if (sub_state != nullptr) return sub_state->on != 0;
    return scene.boss_view != 0;
}

Status camera_sync_system(engine::World& world) {
    // Inserted here as well, so the system also works in a world that the plugin did not set up.
    if (!world.has_resource<CameraSyncState>()) world.insert_resource(CameraSyncState{});
    const auto scene = world.resource<Overworld>();
    const auto map = world.resource<MapScene>();
    if (!scene || !map) return {};
    auto state = world.resource_mut<CameraSyncState>();
    const auto sub_state = world.resource<SceneCameraFlag>();
    const bool active = camera_sync_active(*scene, sub_state.ptr());
    if (!active && !state->wrote) return {};
    // Stored before the write: on the first inactive frame wrote is still true, so the cameras are
    // written once more, and the next inactive frame returns above.
    state->wrote = active;
    const CameraSync sync = camera_sync(*map);
    for (auto [transform, projection, camera] :
         world.query<engine::Mut<engine::Transform>, engine::Mut<engine::Projection>, engine::Mut<engine::Camera>,
                     engine::With<SceneCamera>>()) {
        *transform = sync.transform;
        *projection = engine::Projection::perspective(sync.perspective);
        camera->sub_view = sync.sub_view;
    }
    return {};
}

void CameraSyncPlugin::build(engine::App& app) const {
    if (!app.world().has_resource<CameraSyncState>()) app.insert_resource(CameraSyncState{});
    app.add_system(engine::Update, camera_sync_system);
}

}  // namespace kq::scene_view
