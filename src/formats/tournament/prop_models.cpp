#include "formats/tournament/prop_models.hpp"

#include <algorithm>

namespace kq::arena {

namespace {

model::Vec3f turn(const map::ViewCamera& c, double x, double y, double z, bool offset) {
    model::Vec3f out{};
    for (std::size_t k = 0; k < 3; ++k) {
        const double v = x * c.right[k] + y * c.up[k] + z * c.forward[k] + (offset ? c.eye[k] : 0.0);
        out[k] = static_cast<float>(v);
    }
    return out;
}

}  // namespace

Result<model::PosedMesh> pose_objects(const model::TmdModel& model, std::span<const ObjectPose> poses) {
    std::vector<model::BoneLink> skeleton;
    std::vector<model::BonePose> bones;
    for (const ObjectPose& p : poses) {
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
    const double s = distance > 0 ? camera.focal / distance : 0.0;
    for (model::MeshTriangle& t : triangles) {
        for (std::size_t k = 0; k < 3; ++k) {
            const model::Vec3f p = t.positions[k];
            t.positions[k] = turn(camera, p[0] / 20.0, p[1] / 20.0, (p[2] + 1000.0) * s / 20.0, true);
            const model::Vec3f n = t.normals[k];
            t.normals[k] = turn(camera, n[0], n[1], n[2], false);
            const model::Vec3f r = t.raw_normals[k];
            t.raw_normals[k] = turn(camera, r[0], r[1], r[2], false);
        }
    }
}

}  // namespace kq::arena
