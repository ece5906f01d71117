// Meshes and bones on top of TMD models: posed, static and single-object
// meshes, bone positions in floating and fixed point, texture retargeting.
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "formats/psx/model.hpp"
#include "support/error_text.hpp"
#include "support/tmd_builder.hpp"

namespace kq::model {
namespace {

using gte::AngleTriple;
using test::error_of;
using test::TmdPolygon;

constexpr std::int32_t kQuarter = 1024;

TmdPrimitive primitive(const TmdPolygon& polygon) {
    return TmdPrimitive{polygon.mode, polygon.flag, test::packet_words(polygon)};
}

// Vertices 0..3 at (10, 0, 0), (0, 20, 0), (0, 0, 30), (40, 50, 60); one
// normal along +z.
TmdObject object_of(std::vector<TmdPolygon> polygons) {
    TmdObject object;
    object.vertices = {{10, 0, 0}, {0, 20, 0}, {0, 0, 30}, {40, 50, 60}};
    object.normals = {{0, 0, 4096}, {4096, 0, 0}};
    for (const TmdPolygon& p : polygons) object.primitives.push_back(primitive(p));
    return object;
}

// An unlit, untextured flat triangle of vertices 0, 1, 2.
TmdPolygon plain_triangle() {
    return TmdPolygon{.mode = 0x20, .flag = 1, .colours = {0x336699}, .vertices = {0, 1, 2}};
}

TmdModel model_of(std::size_t objects) {
    TmdModel model;
    for (std::size_t i = 0; i < objects; ++i) model.objects.push_back(object_of({plain_triangle()}));
    return model;
}

BonePose at(std::int32_t x, std::int32_t y, std::int32_t z, AngleTriple rotation = {}) {
    return BonePose{.translation = {x, y, z}, .rotation = rotation};
}

void expect_near(const Vec3d& actual, const Vec3d& expected, const std::string& what) {
    for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(actual[i], expected[i], 1e-9) << what << " axis " << i;
}
void expect_near(const Vec3f& actual, const Vec3d& expected, const std::string& what) {
    for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(actual[i], expected[i], 1e-4) << what << " axis " << i;
}

// Every operation over a skeleton and a pose list refuses lists of different
// lengths and a parent listed after its child; the fixed-point chain walk has
// its own wording and reads any non-zero parent byte as a parent.
TEST(BoneMath, SkeletonRefusals) {
    const TmdModel model = model_of(1);
    using Op = std::function<std::string(std::span<const BoneLink>, std::span<const BonePose>, std::size_t)>;
    const struct {
        const char* name;
        Op op;
    } ops[] = {
        {"build_posed_mesh", [&](auto s, auto p, std::size_t) { return error_of(build_posed_mesh(model, s, p)); }},
        {"bone_positions", [](auto s, auto p, std::size_t) { return error_of(bone_positions(s, p)); }},
        {"bone_point",
         [](auto s, auto p, std::size_t b) {
             return error_of(bone_point(s, p, b, {1, 2, 3}));
         }},
        {"bone_matrix_fixed", [](auto s, auto p, std::size_t b) { return error_of(bone_matrix_fixed(s, p, b)); }},
    };
    const std::vector<BoneLink> three = {{0, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 1, 1}};
    const std::vector<BonePose> two(2);
    // Bone 2 names itself as parent; bone 3 hangs on bone 2.
    const std::vector<BoneLink> self_parent = {{0, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 1, 2}, {0, 0, 1, 2}};
    const std::vector<BonePose> four(4);
    for (const auto& op : ops) {
        EXPECT_EQ(op.op(three, two, 0), "skeleton and pose lengths differ") << op.name;
        const std::string later = op.op(self_parent, four, 3);
        if (std::string(op.name) == "bone_matrix_fixed") {
            EXPECT_EQ(later, "bone 2 has a later parent 2");
        } else {
            EXPECT_EQ(later, "bone 2 has later parent 2") << op.name;
        }
    }
    EXPECT_EQ(error_of(bone_matrix_fixed({}, {}, 0)), "skeleton and pose lengths differ");
    EXPECT_EQ(error_of(bone_point({}, {}, 0, {0, 0, 0})), "no bones");
    EXPECT_TRUE(bone_positions({}, {}).value().empty());
}

// A parent byte of 2 makes a root for the floating-point operations and a
// child for the fixed-point one; an object byte of 2 draws nothing.
TEST(BoneMath, OnlyExactlyOneLinks) {
    const TmdModel model = model_of(2);
    const std::vector<BoneLink> skeleton = {{1, 0, 0, 0}, {2, 1, 2, 0}};
    const std::vector<BonePose> poses = {at(100, 0, 0), at(0, 10, 0)};
    const auto positions = bone_positions(skeleton, poses).value();
    expect_near(positions[1], {0, 10, 0}, "f64 bone 1");
    const gte::FixedMatrix fixed = bone_matrix_fixed(skeleton, poses, 1).value();
    EXPECT_EQ(fixed.t, (gte::Vec3{100, 10, 0}));
    const PosedMesh mesh = build_posed_mesh(model, skeleton, poses).value();
    ASSERT_EQ(mesh.triangles.size(), 1u);
    EXPECT_EQ(mesh.triangles[0].bone, 0);
    EXPECT_EQ(mesh.unused_objects, (std::vector<std::uint32_t>{1}));
}

// A chain of quarter turns, where every value is exact: the floating-point
// positions, a point carried by a bone and the fixed-point chain agree.
TEST(BoneMath, ChainOfQuarterTurns) {
    // Root at (1000, 0, 0) turned a quarter about z; bone 1 100 along the
    // root's x, turned a quarter about y; bone 2 50 along bone 1's x and
    // scaled twice in x.
    const std::vector<BoneLink> skeleton = {{0, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 1, 1}, {0, 0, 0, 0}, {0, 0, 1, 0}};
    std::vector<BonePose> poses = {at(1000, 0, 0, AngleTriple::of(0, 0, kQuarter)),
                                   at(100, 0, 0, AngleTriple::of(0, kQuarter, 0)), at(50, 0, 0), at(-7, 8, 9),
                                   at(0, 0, 5)};
    poses[2].scale = {8192, 4096, 4096};
    const auto positions = bone_positions(skeleton, poses).value();
    ASSERT_EQ(positions.size(), 5u);
    expect_near(positions[0], {1000, 0, 0}, "root");
    // Rz(90) takes x to y: (100, 0, 0) -> (0, 100, 0).
    expect_near(positions[1], {1000, 100, 0}, "bone 1");
    // Ry(90) takes x to -z, then Rz(90) leaves z: (50, 0, 0) -> (0, 0, -50).
    expect_near(positions[2], {1000, 100, -50}, "bone 2");
    expect_near(positions[3], {-7, 8, 9}, "second root");
    // Bone 4 hangs on the root: its (0, 0, 5) is turned by Rz (z stays).
    expect_near(positions[4], {1000, 0, 5}, "bone 4");
    // Bone 2's x is scaled twice: (1, 0, 0) in its space is 2 along -z.
    expect_near(bone_point(skeleton, poses, 2, {1, 0, 0}).value(), {1000, 100, -52}, "point of bone 2");
    expect_near(bone_point(skeleton, poses, 7, {1, 0, 0}).value(), {1000, 1, 0}, "bone 7 of 5 is bone 0");

    for (std::size_t b = 0; b < 5; ++b) {
        const gte::FixedMatrix fixed = bone_matrix_fixed(skeleton, poses, b).value();
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(fixed.t[i], static_cast<std::int32_t>(positions[b][i])) << "bone " << b << " axis " << i;
        }
    }
    const gte::FixedMatrix m2 = bone_matrix_fixed(skeleton, poses, 2).value();
    // Column 0 of bone 2's world matrix is its scaled x axis: 2 along -z.
    EXPECT_EQ(m2.m[0][0], 0);
    EXPECT_EQ(m2.m[1][0], 0);
    EXPECT_EQ(m2.m[2][0], -8192);
    EXPECT_EQ(bone_matrix_fixed(skeleton, poses, 9).value(), bone_matrix_fixed(skeleton, poses, 0).value());
}

// Scale multiplies the rows of the rotation, so a scale in x stretches x
// only; normals are turned and made unit length, raw normals keep the
// scale over 4096; unlit primitives have zero normals.
TEST(PosedMesh, ScaleAndNormals) {
    TmdModel model;
    model.objects.push_back(object_of(
        {TmdPolygon{.mode = 0x20, .colours = {0x010203}, .vertices = {0, 1, 3}, .normals = {0}}, plain_triangle()}));
    std::vector<BonePose> poses = {at(1, 2, 3)};
    poses[0].scale = {8192, 4096, 12288};
    const PosedMesh mesh = build_posed_mesh(model, std::vector<BoneLink>{{1, 0, 0, 0}}, poses).value();
    ASSERT_EQ(mesh.triangles.size(), 2u);
    const MeshTriangle& lit = mesh.triangles[0];
    expect_near(lit.positions[0], {21, 2, 3}, "vertex 0");
    expect_near(lit.positions[1], {1, 22, 3}, "vertex 1");
    expect_near(lit.positions[2], {81, 52, 183}, "vertex 3");
    for (std::size_t c = 0; c < 3; ++c) {
        expect_near(lit.normals[c], {0, 0, 1}, "unit normal");
        expect_near(lit.raw_normals[c], {0, 0, 3}, "raw normal");
    }
    for (std::size_t c = 0; c < 3; ++c) {
        expect_near(mesh.triangles[1].normals[c], {0, 0, 0}, "unlit normal");
        expect_near(mesh.triangles[1].raw_normals[c], {0, 0, 0}, "unlit raw normal");
    }
    EXPECT_TRUE(mesh.unused_objects.empty());
}

// A quad gives two triangles whose corners are (0, 1, 2) and (2, 1, 3), with
// their UVs; texture page and CLUT come from the high halves of UV words 1
// and 0; primitive indices and the semi-transparency bit are kept.
TEST(PosedMesh, QuadHalves) {
    TmdModel model;
    model.objects.push_back(object_of({plain_triangle(), TmdPolygon{.mode = 0x2e,
                                                                    .flag = 1,
                                                                    .uvs = {0x0101, 0x0202, 0x0303, 0x0404},
                                                                    .clut = 0x7a08,
                                                                    .tpage = 0x0015,
                                                                    .colours = {0x112233},
                                                                    .vertices = {0, 1, 2, 3}}}));
    const PosedMesh mesh = build_static_mesh(model, {0, 0, 0}, {}).value();
    ASSERT_EQ(mesh.triangles.size(), 3u);
    EXPECT_EQ(mesh.triangles[0].quad_half, 0);
    const std::array<std::array<int, 3>, 2> corners = {{{0, 1, 2}, {2, 1, 3}}};
    for (std::size_t h = 0; h < 2; ++h) {
        const MeshTriangle& t = mesh.triangles[1 + h];
        EXPECT_EQ(t.quad_half, h + 1);
        EXPECT_EQ(t.primitive_index, 1);
        EXPECT_EQ(t.semi_transparent, 1);
        EXPECT_EQ(t.clut, 0x7a08);
        EXPECT_EQ(t.texture_page, 0x0015);
        for (std::size_t c = 0; c < 3; ++c) {
            const int k = corners[h][c];
            const SVector& v = model.objects[0].vertices[static_cast<std::size_t>(k)];
            expect_near(t.positions[c], {double(v.x), double(v.y), double(v.z)}, "corner");
            EXPECT_EQ(t.uvs[c], 0x0101 * (k + 1)) << "half " << h << " corner " << c;
        }
    }
}

// The colour of a triangle: the first colour word shifted up a byte, tag 1
// when untextured; lit textured primitives carry no colour. Only unlit
// gouraud packets have corner colours (their words without the top byte);
// lit gouraud packets have one colour word and a normal a corner.
TEST(PosedMesh, ColourBytes) {
    using Corners = std::array<std::uint32_t, 3>;
    const struct {
        const char* what;
        TmdPolygon polygon;
        std::uint32_t colour;
        Corners corners;
    } cases[] = {
        {"lit textured", TmdPolygon{.mode = 0x24, .uvs = {1, 2, 3}, .vertices = {0, 1, 2}}, 0, {}},
        {"lit untextured flat", TmdPolygon{.mode = 0x20, .colours = {0x336699}, .vertices = {0, 1, 2}}, 0x33669901, {}},
        {"unlit untextured flat", plain_triangle(), 0x33669901, {}},
        {"unlit textured flat",
         TmdPolygon{.mode = 0x24, .flag = 1, .colours = {0x336699}, .vertices = {0, 1, 2}},
         0x33669900,
         {}},
        {"unlit gouraud: the first colour only",
         TmdPolygon{.mode = 0x30, .flag = 1, .colours = {0x336699, 0x7fffffff, 0xeeeeee}, .vertices = {0, 1, 2}},
         0x33669901,
         {0x336699, 0xffffff, 0xeeeeee}},
        {"unlit gouraud textured",
         TmdPolygon{.mode = 0x34, .flag = 1, .colours = {0x010203, 0x040506, 0x070809}, .vertices = {0, 1, 2}},
         0x01020300,
         {0x010203, 0x040506, 0x070809}},
        {"lit gouraud",
         TmdPolygon{.mode = 0x30, .colours = {0x336699}, .vertices = {0, 1, 2}, .normals = {0, 1, 0}},
         0x33669901,
         {}},
        {"colour word's top byte is dropped",
         TmdPolygon{.mode = 0x20, .flag = 1, .colours = {0x7f336699}, .vertices = {0, 1, 2}},
         0x33669901,
         {}},
    };
    for (const auto& c : cases) {
        TmdModel model;
        model.objects.push_back(object_of({c.polygon}));
        const PosedMesh mesh = build_static_mesh(model, {0, 0, 0}, {}).value();
        ASSERT_EQ(mesh.triangles.size(), 1u) << c.what;
        EXPECT_EQ(mesh.triangles[0].colour, c.colour) << c.what;
        EXPECT_EQ(mesh.triangles[0].corner_colours, c.corners) << c.what;
        EXPECT_EQ(mesh.triangles[0].gouraud, c.corners != Corners{} ? 1 : 0) << c.what;
    }
}

// Static meshes draw every object under one pose; posed meshes draw what the
// bones carry, once per carrying bone, and name the objects left over.
TEST(PosedMesh, StaticAndCarriedObjects) {
    const TmdModel model = model_of(3);
    const PosedMesh still = build_static_mesh(model, {0, 0, 0}, {}).value();
    ASSERT_EQ(still.triangles.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(still.triangles[i].bone, i);
        expect_near(still.triangles[i].positions[0], {10, 0, 0}, "model coordinates");
        expect_near(still.triangles[i].positions[2], {0, 0, 30}, "model coordinates");
    }
    const PosedMesh moved = build_static_mesh(model, {5, 6, 7}, AngleTriple::of(0, kQuarter, 0)).value();
    expect_near(moved.triangles[2].positions[0], {5, 6, -3}, "turned a quarter about y, then moved");

    const std::vector<BoneLink> skeleton = {{1, 2, 0, 0}, {1, 2, 1, 0}, {0, 1, 0, 0}};
    const std::vector<BonePose> poses = {at(0, 0, 0), at(100, 0, 0), at(0, 0, 0)};
    const PosedMesh twice = build_posed_mesh(model, skeleton, poses).value();
    ASSERT_EQ(twice.triangles.size(), 2u);
    EXPECT_EQ(twice.triangles[0].bone, 0);
    EXPECT_EQ(twice.triangles[1].bone, 1);
    EXPECT_EQ(twice.triangles[1].object, 2);
    expect_near(twice.triangles[1].positions[0], {110, 0, 0}, "second carrier");
    EXPECT_EQ(twice.unused_objects, (std::vector<std::uint32_t>{0, 1}));

    const std::vector<BoneLink> missing = {{1, 0, 0, 0}, {1, 3, 0, 0}};
    EXPECT_EQ(error_of(build_posed_mesh(model, missing, std::vector<BonePose>(2))),
              "bone 1 links missing TMD object 3");
}

TEST(ObjectMesh, OneObjectUnderAFixedMatrix) {
    const TmdModel model = model_of(2);
    const std::array<gte::Vec3, 3> twice = {gte::Vec3{8192, 0, 0}, gte::Vec3{0, 8192, 0}, gte::Vec3{0, 0, 2048}};
    const PosedMesh mesh = object_mesh(model, 1, twice, {1, -1, 0}).value();
    ASSERT_EQ(mesh.triangles.size(), 1u);
    EXPECT_EQ(mesh.triangles[0].bone, 0);
    expect_near(mesh.triangles[0].positions[0], {21, -1, 0}, "corner 0");
    expect_near(mesh.triangles[0].positions[2], {1, -1, 15}, "corner 2");
    EXPECT_TRUE(mesh.unused_objects.empty());
    EXPECT_EQ(error_of(object_mesh(model, 2, twice, {0, 0, 0})), "no TMD object 2");
}

// A hand-made model may name vertices it does not hold; the mesh refuses it.
TEST(ObjectMesh, IndexBeyondTheLists) {
    TmdModel model;
    model.objects.push_back(object_of({TmdPolygon{.mode = 0x20, .flag = 1, .vertices = {0, 1, 9}}}));
    EXPECT_EQ(error_of(build_static_mesh(model, {0, 0, 0}, {})), "TMD object 0 primitive 0: index out of range");
}

// Retargeting moves the CLUT by the placement's difference from the authored
// CLUT, replaces the page's x and y bits, moves every UV, and stops at the
// first untextured primitive of each object.
TEST(RetargetTextures, MovesLeadingTexturedPrimitives) {
    const TmdPolygon textured{.mode = 0x24,
                              .flag = 1,
                              .uvs = {0x1010, 0x2020, 0x3030},
                              .clut = 0x7a00,
                              .tpage = 0x0115,
                              .colours = {0x808080},
                              .vertices = {0, 1, 2}};
    TmdPolygon quad = textured;
    quad.mode = 0x2c;
    quad.uvs = {0x0102, 0x0304, 0x0506, 0x0708};
    quad.vertices = {0, 1, 2, 3};
    TmdModel model;
    model.objects.push_back(object_of({quad, textured, plain_triangle(), textured}));
    model.objects.push_back(object_of({textured}));
    const TmdModel before = model;
    retarget_textures(TextureWords{.page = 0x0018, .clut = 0x7a05, .uv_offset = 0x2040}, model, 0x7a00);

    const PosedMesh mesh = build_static_mesh(model, {0, 0, 0}, {}).value();
    ASSERT_EQ(mesh.triangles.size(), 6u);
    // The quad's halves, the textured triangle after it, the second object.
    for (std::size_t i : {0u, 1u, 2u, 5u}) {
        EXPECT_EQ(mesh.triangles[i].clut, 0x7a05) << i;
        // Bits 0-4 (x and y) replaced: 0x0115 -> 0x0118.
        EXPECT_EQ(mesh.triangles[i].texture_page, 0x0118) << i;
    }
    EXPECT_EQ(mesh.triangles[0].uvs, (std::array<std::uint16_t, 3>{0x2142, 0x2344, 0x2546}));
    EXPECT_EQ(mesh.triangles[1].uvs, (std::array<std::uint16_t, 3>{0x2546, 0x2344, 0x2748}));
    EXPECT_EQ(mesh.triangles[5].uvs, (std::array<std::uint16_t, 3>{0x3050, 0x4060, 0x5070}));
    // After the untextured primitive nothing changes.
    EXPECT_EQ(model.objects[0].primitives[2], before.objects[0].primitives[2]);
    EXPECT_EQ(model.objects[0].primitives[3], before.objects[0].primitives[3]);
    EXPECT_EQ(mesh.triangles[4].clut, 0x7a00);
    EXPECT_EQ(mesh.triangles[4].texture_page, 0x0115);
}

}  // namespace
}  // namespace kq::model
