/*
 * Turns chosen objects of a model into a mesh by way of a skeleton built on the spot, and moves
 * finished triangles in front of a camera. first_objects only lists unposed entries and hands them
 * to pose_objects.
 */
#include "formats/tournament/prop_models.hpp"

#include <algorithm>

#include "formats/tournament/flight.hpp"

namespace kq::arena {

namespace {

model::Vec3f to_float(const map::Vec3d& v) {
    return {static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2])};
}

map::Vec3d to_double(const model::Vec3f& v) { return {v[0], v[1], v[2]}; }

}  // namespace

Result<model::PosedMesh> pose_objects(const model::TmdModel& model, std::span<const ObjectPose> poses) {
    std::vector<model::BoneLink> skeleton;
    std::vector<model::BonePose> bones;
    for (const ObjectPose& p : poses) {
        // A bone names its object in one byte, hence the second limit. A skipped pose adds to
        // neither list, so bones and skeleton stay in step.
        if (p.object >= model.objects.size() || p.object > 0xff) continue;
        skeleton.push_back({1, static_cast<std::uint8_t>(p.object), 0, 0});
        model::BonePose pose;
        pose.translation = p.translation;
        pose.rotation = p.rotation;
        bones.push_back(pose);
    }
    return model::build_posed_mesh(model, skeleton, bones);
}

Result<model::PosedMesh> first_objects(const model::TmdModel& model, std::uint32_t count) {
    std::vector<ObjectPose> poses;
    const auto n = std::min<std::size_t>(count, model.objects.size());
    for (std::size_t i = 0; i < n; ++i) poses.push_back({static_cast<std::uint32_t>(i), {}, {}});
    return pose_objects(model, poses);
}

void anchor_to_view(std::vector<model::MeshTriangle>& triangles, const map::ViewCamera& camera, double distance) {
    for (model::MeshTriangle& t : triangles) {
        for (std::size_t k = 0; k < 3; ++k) {
            t.positions[k] = to_float(place_corner_in_view(camera, to_double(t.positions[k]), distance));
            // Normals are only turned, with no distance, as they are directions. The triangles
            // change in place, so a second call would transform them again.
            t.normals[k] = to_float(turn_into_view(camera, to_double(t.normals[k])));
            t.raw_normals[k] = to_float(turn_into_view(camera, to_double(t.raw_normals[k])));
        }
    }
}

}  // namespace kq::arena
