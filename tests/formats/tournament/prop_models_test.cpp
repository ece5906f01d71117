// The tournament's prop models: objects posed on loose bones (objects past
// the model left out) and the view-anchored placement in front of a camera.

#include "formats/tournament/prop_models.hpp"

#include <gtest/gtest.h>

#include "support/tmd_builder.hpp"

namespace kq::arena {
namespace {

// `n` objects, object i one unlit triangle at x 100 i.
model::TmdModel row_of_triangles(std::size_t n) { return model::parse_tmd(test::build_triangle_row(n)).value(); }

// The objects here have one triangle apiece, so the list tells both which objects were posed and
// in what order.
std::vector<std::uint8_t> objects_of(const model::PosedMesh& mesh) {
    std::vector<std::uint8_t> out;
    for (const model::MeshTriangle& t : mesh.triangles) out.push_back(t.object);
    return out;
}

TEST(PropModels, ObjectsPosedOnTheirOwnBones) {
    const model::TmdModel m = row_of_triangles(3);
    // The result follows the order of the poses, not of the model, so object 2 comes first. Its
    // own x of 200 plus the pose's 1000 gives the 1200 below.
    const std::vector<ObjectPose> poses = {{2, {1000, 0, 0}, {}}, {0, {}, {}}, {5, {}, {}}};
    const model::PosedMesh posed = pose_objects(m, poses).value();
    EXPECT_EQ(objects_of(posed), (std::vector<std::uint8_t>{2, 0})) << "object 5 is past the model";
    EXPECT_FLOAT_EQ(posed.triangles[0].positions[0][0], 1200.0f) << "object 2 carried by its pose";
    EXPECT_FLOAT_EQ(posed.triangles[1].positions[0][0], 0.0f);
    // A count beyond the model is cut to its three objects rather than refused.
    EXPECT_EQ(objects_of(first_objects(m, 2).value()), (std::vector<std::uint8_t>{0, 1}));
    EXPECT_EQ(objects_of(first_objects(m, 9).value()), (std::vector<std::uint8_t>{0, 1, 2}));
}

TEST(PropModels, AnchoredInFrontOfTheCamera) {
    const map::ViewCamera camera = map::ViewCamera::look_at({100, -200, 300}, {500, -500, 900}, 256).value();
    // Gives the world point r right, u up and f forward of the eye, so the expected positions can
    // be written in camera axes.
    const auto along = [&](double r, double u, double f) {
        model::Vec3d p{};
        for (std::size_t k = 0; k < 3; ++k)
            p[k] = camera.eye[k] + r * camera.right[k] + u * camera.up[k] + f * camera.forward[k];
        return p;
    };
    for (const double d : {kChampionDistance, kResultDistance}) {
        SCOPED_TRACE(d);
        model::MeshTriangle t;
        // The depth is (50 + z / 20) x focal / d, so z = -1000 cancels the 50 and the third corner
        // lands on the eye at either distance.
        t.positions = {model::Vec3f{0, 0, 0}, model::Vec3f{20, 40, 0}, model::Vec3f{0, 0, -1000}};
        t.normals = {model::Vec3f{0, 0, 1}, model::Vec3f{1, 0, 0}, model::Vec3f{0, 0, 0}};
        std::vector<model::MeshTriangle> triangles{t};
        anchor_to_view(triangles, camera, d);
        // (0, 0, 0) lies 50 x focal / d ahead; x and y step by a twentieth.
        const double ahead = 50.0 * 256.0 / d;
        const std::array<model::Vec3d, 3> want = {along(0, 0, ahead), along(1, 2, ahead), along(0, 0, 0)};
        for (std::size_t c = 0; c < 3; ++c) {
            for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(triangles[0].positions[c][k], want[c][k], 1e-3) << c;
        }
        // Normals are only turned into the camera's axes; they take neither the scale nor the
        // offset of the positions, so a unit normal stays one.
        for (std::size_t k = 0; k < 3; ++k) {
            EXPECT_NEAR(triangles[0].normals[0][k], camera.forward[k], 1e-6);
            EXPECT_NEAR(triangles[0].normals[1][k], camera.right[k], 1e-6);
        }
    }
}

}  // namespace
}  // namespace kq::arena
