// The death and rebirth drawn in 3D on the test disc's map 15: the
// sequence's own camera, the darkness under it, the partner's broken
// objects as shard meshes and the thrown egg pieces.
#include <algorithm>
#include <gtest/gtest.h>
#include <limits>
#include <variant>

#include "engine/render.hpp"
#include "engine/transform.hpp"
#include "formats/psx/zendrak.hpp"
#include "game/props/puppet.hpp"
#include "game/scene_view/actors.hpp"
#include "game/scene_view/field_app.hpp"
#include "game/scene_view/map_build.hpp"
#include "game/scene_view/scene_picture.hpp"
#include "game/story/yova_view.hpp"

namespace kq::yova_view {
namespace {

std::unique_ptr<test::FieldApp> field() {
    auto built = test::FieldApp::build({"--scene", "15"});
    EXPECT_TRUE(built) << built.error().message;
    if (!built) return nullptr;
    auto app = std::move(*built);
    app->frames(1);
    app->scene().script_machine.state.game.partner.lives = 1;
    return app;
}

puppet::Puppet* partner_of(engine::World& world) {
    return scene_view::find_actors(world).puppets[scene_view::kPartnerSlot];
}

template <typename Marker>
std::vector<engine::Entity> with(engine::World& world) {
    std::vector<engine::Entity> found;
    for (auto [e] : world.query<engine::Entity, engine::With<Marker>>()) found.push_back(e);
    return found;
}

// The vertices of a prop's meshes and the layers its meshes are on.
struct PropMeshes {
    std::vector<glm::vec3> positions;
    std::vector<engine::RenderLayers> layers;
};
PropMeshes meshes_of(engine::World& world, engine::Entity root) {
    PropMeshes out;
    for (const engine::Entity child : world.children_of(root)) {
        const auto* mesh = world.get<engine::Mesh3d>(child);
        if (!mesh) continue;
        const engine::Mesh* m = engine::assets<engine::Mesh>(world).get(mesh->mesh);
        if (m) out.positions.insert(out.positions.end(), m->positions.begin(), m->positions.end());
        const auto* layers = world.get<engine::RenderLayers>(child);
        out.layers.push_back(layers ? *layers : engine::RenderLayers{});
    }
    return out;
}

std::array<glm::vec3, 2> bounds(std::span<const glm::vec3> points) {
    glm::vec3 lo(std::numeric_limits<float>::max());
    glm::vec3 hi(std::numeric_limits<float>::lowest());
    for (const glm::vec3& p : points) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    return {lo, hi};
}

// The partner's mesh layers (one entry a mesh).
std::vector<engine::RenderLayers> partner_layers(engine::World& world) {
    for (auto [e, tag] : world.query<engine::Entity, const scene_view::SceneModelTag>()) {
        if (tag.slot == scene_view::kPartnerSlot) return meshes_of(world, e).layers;
    }
    return {};
}

std::uint32_t death_frame(test::FieldApp& app) {
    const auto& phase = app.scene().story.phase;
    const auto* run = phase ? std::get_if<yova::DeathRun>(&*phase) : nullptr;
    return run ? run->frame : 0;
}

bool all_on(std::span<const engine::RenderLayers> layers, unsigned n) {
    return !layers.empty() &&
           std::all_of(layers.begin(), layers.end(), [n](const engine::RenderLayers& l) { return l.contains(n); });
}

TEST(PieceTriangles, NormalsColoursAndTheUntexturedKind) {
    yova::Polygon flat;
    flat.vertices = {{{0, 0, 0}, {100, 0, 0}, {0, 100, 0}}};
    flat.uv = {{{1, 2}, {3, 4}, {5, 6}}};
    flat.tpage = 0x1f;
    flat.clut = 0x7a01;
    yova::Polygon coloured = flat;
    coloured.colours = {{{10, 20, 30}, {40, 50, 60}, {70, 80, 90}}};
    yova::Polygon untextured = flat;
    untextured.kind_word = 0x00c08040u << 8 | 1u;
    yova::Polygon line = flat;
    line.vertices = {{{0, 0, 0}, {50, 0, 0}, {100, 0, 0}}};
    const std::vector<yova::Polygon> polygons{flat, coloured, untextured, line};
    const std::vector<model::MeshTriangle> t = piece_triangles(polygons);
    ASSERT_EQ(t.size(), 4u);
    for (std::size_t v = 0; v < 3; ++v) {
        EXPECT_EQ(t[0].normals[v], (model::Vec3f{0, 0, 1})) << "corner " << v;
        EXPECT_EQ(t[0].corner_colours[v], 0x808080u) << "no colours: grey 128";
        EXPECT_EQ(t[0].positions[v], flat.vertices[v]);
    }
    EXPECT_EQ(t[0].uvs[1], 0x0403);
    EXPECT_EQ(t[0].texture_page, 0x1f);
    EXPECT_EQ(t[0].clut, 0x7a01);
    EXPECT_EQ(t[0].gouraud, 1);
    EXPECT_EQ(t[0].colour, 0u);
    EXPECT_EQ(t[1].corner_colours[0], 0x1e140au);
    EXPECT_EQ(t[1].corner_colours[2], 0x5a5046u);
    EXPECT_EQ(t[2].colour, untextured.kind_word);
    EXPECT_EQ(t[2].gouraud, 0);
    EXPECT_EQ(t[3].normals[0], (model::Vec3f{0, 0, 0})) << "a triangle without area has no normal";
}

// With layer bytes on the partner (its hide levels: object o >= 1 is on
// layer 16 - o, its triangles' own layer 0 at level 0) the waves break its
// objects into shards, drawn as one prop on the sequence's layer where
// `shard_polygons` puts them, and the cut hides its broken layers (at cut
// 0, the last, all of it) until the camera turns away; the sequence's
// camera draws them and the partner over the darkness while the death's
// path frames it; afterwards the partner is back in the 3D view, and once
// the rebirth is over the camera and the shards are gone.
TEST(YovaMeshes, TheShardsAreDrawnThroughTheSequencesCamera) {
    auto app = field();
    ASSERT_TRUE(app);
    engine::World& world = app->app.world();
    app->map().routine_request = 1;
    app->map().routine = 3;
    app->frames(3);
    EXPECT_TRUE(with<YovaDark>(world).empty()) << "no darkness before the warp: nothing spawned";
    // In the house (the warp builds the partner again).
    for (int i = 0; i < 400 && death_frame(*app) < 60; ++i) app->frames(1);
    puppet::Puppet* partner = partner_of(world);
    ASSERT_TRUE(partner);
    for (std::size_t i = 1; i < puppet::kHideLevels; ++i) partner->hide_levels[i] = static_cast<std::int8_t>(16 - i);
    for (int i = 0; i < 400 && death_frame(*app) < 100; ++i) app->frames(1);
    ASSERT_EQ(death_frame(*app), 100u) << app->out << app->err;

    // The death's path holds the view: the camera, the partner on its layer,
    // the darkness under it.
    ASSERT_EQ(with<YovaCamera>(world).size(), 1u);
    const engine::Entity camera = with<YovaCamera>(world)[0];
    EXPECT_EQ(*world.get<engine::RenderLayers>(camera), engine::RenderLayers::layer(kSequenceLayer));
    const auto* settings = world.get<engine::Camera>(camera);
    ASSERT_TRUE(settings);
    ASSERT_EQ(with<YovaDark>(world).size(), 1u);
    const auto* dark = world.get<engine::Sprite>(with<YovaDark>(world)[0]);
    ASSERT_TRUE(dark);
    EXPECT_EQ(dark->color, engine::Color::linear(0, 0, 0, 1)) << "darkness 255";
    ASSERT_EQ(with<YovaDarkCamera>(world).size(), 1u);
    const auto* dark_camera = world.get<engine::Camera>(with<YovaDarkCamera>(world)[0]);
    ASSERT_TRUE(dark_camera);
    EXPECT_GT(settings->order, dark_camera->order) << "the sequence is drawn over the darkness";
    EXPECT_LT(settings->order, scene_view::kOverlayOrder) << "and under the overlay's screens";
    EXPECT_TRUE(all_on(partner_layers(world), kSequenceLayer));
    EXPECT_TRUE(with<YovaDebris>(world).empty()) << "no wave has broken yet";

    // After the waves.
    for (int i = 0; i < 400 && death_frame(*app) < 150; ++i) app->frames(1);
    const yova::ShardField& shards = app->scene().story.shards;
    ASSERT_FALSE(shards.groups.empty()) << app->out;
    const std::vector<engine::Entity> debris = with<YovaDebris>(world);
    ASSERT_EQ(debris.size(), 1u);
    const PropMeshes drawn = meshes_of(world, debris[0]);
    EXPECT_TRUE(all_on(drawn.layers, kSequenceLayer));
    const std::vector<yova::Polygon> polygons = yova::shard_polygons(shards);
    ASSERT_EQ(drawn.positions.size(), polygons.size() * 3);
    std::vector<glm::vec3> wanted;
    for (const yova::Polygon& p : polygons) {
        for (const auto& v : p.vertices) wanted.push_back(puppet::position_to_engine(v));
    }
    const auto got = bounds(drawn.positions);
    const auto want = bounds(wanted);
    for (std::size_t k = 0; k < 2; ++k) {
        for (int axis = 0; axis < 3; ++axis) EXPECT_NEAR(got[k][axis], want[k][axis], 1e-4) << k << " " << axis;
    }

    const puppet::Puppet* cut = partner_of(world);
    ASSERT_TRUE(cut);
    ASSERT_TRUE(cut->hide_limits);
    EXPECT_EQ(*cut->hide_limits, std::vector<std::uint8_t>(cut->model.objects.objects.size(), 0));
    const auto posed = zendrak::posed_mesh(cut->model);
    ASSERT_TRUE(posed);
    for (const model::MeshTriangle& t : posed->triangles) EXPECT_TRUE(puppet::triangle_hidden(*cut, t));
    for (int i = 0; i < 400 && death_frame(*app) < 320; ++i) app->frames(1);
    ASSERT_EQ(death_frame(*app), 320u);
    EXPECT_FALSE(partner_of(world)->hide_limits) << "the whole partner again, for its fade";

    // Under black after the dissolve the partner is back in the 3D view.
    for (int i = 0; i < 400 && !std::holds_alternative<yova::UnderBlack>(*app->scene().story.phase); ++i)
        app->frames(1);
    app->frames(2);
    ASSERT_TRUE(std::holds_alternative<yova::UnderBlack>(*app->scene().story.phase));
    const std::vector<engine::RenderLayers> back = partner_layers(world);
    ASSERT_FALSE(back.empty());
    for (const engine::RenderLayers& l : back) EXPECT_FALSE(l.contains(kSequenceLayer));

    // The rebirth clears the shards; once it is over nothing of it is left.
    app->map().routine_request = 1;
    app->map().routine = 4;
    for (int i = 0; i < 600 && app->scene().story.phase; ++i) app->frames(1);
    ASSERT_FALSE(app->scene().story.phase) << app->out;
    app->frames(1);
    EXPECT_TRUE(with<YovaCamera>(world).empty());
    EXPECT_TRUE(with<YovaDebris>(world).empty());
    const std::vector<engine::RenderLayers> after = partner_layers(world);
    ASSERT_FALSE(after.empty());
    for (const engine::RenderLayers& l : after) EXPECT_FALSE(l.contains(kSequenceLayer));
}

// The rebirth's thrown egg pieces are one prop on the sequence's layer,
// each polygon at its piece's centre; with none thrown there is none.
TEST(YovaMeshes, TheThrownEggPiecesAreDrawnAtTheirCentres) {
    auto app = field();
    ASSERT_TRUE(app);
    engine::World& world = app->app.world();
    app->map().routine_request = 1;
    app->map().routine = 4;
    app->frames(3);
    auto* hatch = std::get_if<yova::HatchRun>(&*app->scene().story.phase);
    ASSERT_TRUE(hatch);
    EXPECT_TRUE(with<YovaEgg>(world).empty());
    EXPECT_EQ(with<YovaCamera>(world).size(), 1u) << "the rebirth has the sequence's camera";

    yova::EggPiece piece;
    yova::Polygon p;
    p.vertices = {{{-10, 0, 0}, {10, 0, 0}, {0, -20, 0}}};
    piece.polygons = {p, p};
    piece.centre = {4096 * 200, -4096 * 50, 4096 * 300};
    hatch->pieces = {piece};
    app->frames(1);
    hatch = std::get_if<yova::HatchRun>(&*app->scene().story.phase);
    ASSERT_TRUE(hatch);
    ASSERT_EQ(hatch->pieces.size(), 1u);
    const std::vector<engine::Entity> eggs = with<YovaEgg>(world);
    ASSERT_EQ(eggs.size(), 1u);
    const PropMeshes drawn = meshes_of(world, eggs[0]);
    EXPECT_TRUE(all_on(drawn.layers, kSequenceLayer));
    ASSERT_EQ(drawn.positions.size(), 6u);
    const std::array<std::int32_t, 3>& c = hatch->pieces[0].centre;
    const model::Vec3f top{static_cast<float>(c[0]) / 4096.0f, static_cast<float>(c[1]) / 4096.0f - 20.0f,
                           static_cast<float>(c[2]) / 4096.0f};
    const glm::vec3 want = puppet::position_to_engine(top);
    const bool found = std::any_of(drawn.positions.begin(), drawn.positions.end(), [&](const glm::vec3& v) {
        return glm::all(glm::lessThan(glm::abs(v - want), glm::vec3(1e-4f)));
    });
    EXPECT_TRUE(found) << "the piece's top corner at its centre";
}

// A shard whose page cannot be cut (a reserved texture depth) fails the
// build: the failure is told and the scene goes on, frame after frame.
TEST(YovaMeshes, AFailedShardBuildIsToldAndTheSceneGoesOn) {
    auto app = field();
    ASSERT_TRUE(app);
    engine::World& world = app->app.world();
    app->map().routine_request = 1;
    app->map().routine = 4;
    app->frames(3);
    yova::ShardGroup group;
    yova::Polygon p;
    p.vertices = {{{0, 0, 0}, {10, 0, 0}, {0, -10, 0}}};
    p.tpage = 0x180;  // texel depth 3: reserved
    group.polygons = {p};
    app->scene().story.shards.groups = {group};
    const auto* hatch = std::get_if<yova::HatchRun>(&*app->scene().story.phase);
    ASSERT_TRUE(hatch);
    const std::uint32_t at = hatch->frame;
    app->frames(2);
    EXPECT_NE(app->err.find("kq-game: YOVA shards: "), std::string::npos) << app->err;
    EXPECT_TRUE(with<YovaDebris>(world).empty());
    hatch = std::get_if<yova::HatchRun>(&*app->scene().story.phase);
    ASSERT_TRUE(hatch);
    EXPECT_EQ(hatch->frame, at + 2) << "the rebirth goes on";
}

}  // namespace
}  // namespace kq::yova_view
