#pragma once
// The scene camera's sync with the map camera: while the scene asks for it
// (the scene sub-state's camera flag, or the boss view's flag when there is
// no sub-state), every frame writes the map camera into the scene's 3D
// cameras, and once more on the first frame after. Between those writes the
// cameras keep what the last write (and the scroll's sub-view offset) left.

#include <cstdint>
#include <glm/glm.hpp>

#include "base/error.hpp"
#include "engine/app.hpp"
#include "engine/render.hpp"
#include "engine/transform.hpp"
#include "engine/world.hpp"

namespace kq::scene_view {

struct MapScene;
struct Overworld;

// What one write sets: the transform at the eye looking at the reference
// point (up the world's y), a perspective whose vertical field of view
// covers the whole background, 2 atan((height / 2) / focal length), aspect
// 1, near 0.1, far 1000 and the near clip plane (0, 0, -1, -0.1), and the
// 320 x 240 window of the whole background at the scroll offset.
struct CameraSync {
    engine::Transform transform;
    engine::Perspective perspective;
    engine::SubCameraView sub_view;
};
CameraSync camera_sync(const MapScene& map);

// The scene sub-state's camera flag: a resource while the scene has a
// sub-state that moves the camera.
struct SceneCameraFlag {
    std::uint8_t on = 0;
};

// Whether the scene asks for the sync this frame: the sub-state's flag while
// there is one, else the boss view's flag.
bool camera_sync_active(const Overworld& scene, const SceneCameraFlag* sub_state);

// Whether the last run wrote the cameras.
struct CameraSyncState {
    bool wrote = false;
};

Status camera_sync_system(engine::World& world);

struct CameraSyncPlugin {
    void build(engine::App& app) const;
};

}  // namespace kq::scene_view
