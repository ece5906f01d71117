#pragma once
// The scene side of the evolution cut-scene: its own camera and the points of
// the partner's bones that it needs.

#include <array>
#include <cstddef>
#include <cstdint>

#include "base/error.hpp"
#include "engine/render.hpp"
#include "engine/transform.hpp"
#include "formats/effects/evo_cutscene.hpp"
#include "formats/psx/zendrak.hpp"

namespace kq::scene_view {

// The evolution's own 3D camera (render layer 6).
struct EvoCamera {};
inline constexpr unsigned kEvoCameraLayer = 6;

struct EngineCameraSettings {
    engine::Perspective perspective;
    engine::SubCameraView sub_view;
    engine::Transform transform;
};

// The engine camera of a game view: a perspective whose vertical field of
// view is 2 atan(dy / f), dx = max(320 - cx, cx, 1), dy = max(240 - cy, cy, 1)
// (f below 2 counts as 1), drawing the 320 x 240 window at (dx - cx, dy - cy)
// of a (2 dx, 2 dy) frame, so that the screen centre lies on the
// projection's centre; at the eye, looking at the target.
EngineCameraSettings engine_camera_from_view(const evo_sequence::View& view);

// A bone's model-space position rounded to whole numbers (saturated); "no
// such bone" past the skeleton.
Result<std::array<std::int32_t, 3>> bone_point_i32(const zendrak::CreatureModel& model, std::size_t bone);

}  // namespace kq::scene_view
