#pragma once
// The tournament's prop models: a model's first objects posed as a
// skeleton of loose bones, and the view-anchored placement that lays a
// built mesh out in front of the scene camera (the champion, the result
// models and Battle Mode's final scene).

#include <cstdint>
#include <span>
#include <vector>

#include "base/error.hpp"
#include "formats/psx/model.hpp"
#include "formats/script/map_camera.hpp"

namespace kq::arena {

// The view distances of the anchored models.
inline constexpr double kChampionDistance = 512.0;
inline constexpr double kResultDistance = 350.0;

// One pose a model object: its translation and turn; scale 1.
struct ObjectPose {
    std::uint32_t object = 0;
    gte::Vec3 translation{};
    gte::AngleTriple rotation{};
};

// The objects listed, each on a bone of its own under its pose; objects
// past the model are left out.
Result<model::PosedMesh> pose_objects(const model::TmdModel& model, std::span<const ObjectPose> poses);

// The first `count` objects of the model at rest.
Result<model::PosedMesh> first_objects(const model::TmdModel& model, std::uint32_t count);

// Every corner laid out in front of the camera by `place_corner_in_view`
// (flight.hpp) at `distance`; normals turn with the camera's rows.
void anchor_to_view(std::vector<model::MeshTriangle>& triangles, const map::ViewCamera& camera, double distance);

}  // namespace kq::arena
