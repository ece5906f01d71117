// The mist over the mist maps: which maps and scene states show its quad,
// the fade-in that ends the script's wait, the layers' drift and the quad
// in front of the map camera.
#include "game/props/mist_view.hpp"

#include <gtest/gtest.h>

#include "engine/app.hpp"
#include "engine/render.hpp"
#include "game/props/field_inputs.hpp"
#include "game/scene_view/map_build.hpp"
#include "game/scene_view/map_scene.hpp"
#include "game/scene_view/overworld.hpp"
#include "game/scene_view/script_requests.hpp"
#include "game/test_disc_data.hpp"
#include "support/efe_builder.hpp"
#include "support/vram_builder.hpp"

namespace kq::mist_view {
namespace {

using engine::Entity;
using scene_view::MapScene;
using scene_view::Overworld;

struct MistScene {
    engine::App app;
    // With the scene's requests the test disc's data set is there and the
    // requests are served before the mist's frame.
    explicit MistScene(std::uint16_t map_id, bool with_requests = false) {
        MapScene map;
        map.map_id = map_id;
        map.camera = map::ViewCamera::look_at({0, -500, -1000}, {0, 0, 0}, 256).value();
        map.camera.width = 640;
        map.camera.height = 480;
        map.scroll = {100, 60};
        app.insert_resource(std::move(map));
        app.insert_resource(Overworld::create({}, std::nullopt));
        if (with_requests) {
            app.insert_resource(test::load_test_disc_data().value());
            app.add_system(engine::Update, scene_view::script_request_system);
        }
        app.add_system(engine::Update, MistSystem{});
    }
    MapScene& map() { return *app.world().resource_mut<MapScene>(); }
    Overworld& scene() { return *app.world().resource_mut<Overworld>(); }
    void frame() { app.update_by(std::chrono::milliseconds(20)); }
    std::vector<Entity> quads() {
        std::vector<Entity> out;
        for (auto [e] : app.world().query<Entity, engine::With<MistLayer>>()) out.push_back(e);
        return out;
    }
    const engine::Mesh& mesh(Entity e) {
        return *engine::assets<engine::Mesh>(app.world()).get(app.world().get<engine::Mesh3d>(e)->mesh);
    }
    engine::Handle<engine::Image> image(Entity e) {
        const auto& material =
            *engine::assets<engine::Material>(app.world()).get(app.world().get<engine::MeshMaterial>(e)->material);
        return *material.base_color_texture;
    }
};

TEST(MistLayerSystem, ShownByMapStatusBitAndThePropsRule) {
    struct Case {
        std::uint16_t map;
        std::uint8_t cleared_status;  // the first status byte
        std::uint8_t props_hidden;
        bool battle;
        std::optional<std::uint8_t> phase;
        bool shown;
    };
    const Case cases[] = {
        {115, 0, 0, false, {}, true},
        {119, kMistClearedBit, 0, false, {}, true},
        {163, 0, 0, false, {}, true},
        {163, kMistClearedBit, 0, false, {}, false},
        {220, 0, 0, false, {}, true},
        {220, 0x1f, 0, false, {}, true},
        {120, 0, 0, false, {}, false},
        {115, 0, 1, false, {}, false},
        {115, 0, 0, true, {}, false},
        {115, 0, 0, false, std::uint8_t{3}, false},
        {115, 0, 0, false, std::uint8_t{7}, true},
    };
    for (const Case& c : cases) {
        MistScene s(c.map);
        s.scene().mist_status = c.cleared_status;
        s.scene().props_hidden = c.props_hidden;
        if (c.battle) {
            s.scene().battle = scene_view::SceneBattle{};
            s.scene().battle->battle = battle::Battle{};
            s.scene().battle->effects = efe_engine::EfeEngine::create(test::synthetic_sine_table());
        }
        if (c.phase) s.app.insert_resource(props::PhaseGate{c.phase});
        s.frame();
        EXPECT_EQ(s.quads().size(), c.shown ? 1u : 0u)
            << "map " << c.map << " status " << int(c.cleared_status) << " hidden " << int(c.props_hidden) << " battle "
            << c.battle << " phase " << int(c.phase.value_or(0));
    }
    // Hiding the props takes a shown quad away again.
    MistScene s(116);
    s.frame();
    ASSERT_EQ(s.quads().size(), 1u);
    s.scene().props_hidden = 1;
    s.frame();
    EXPECT_TRUE(s.quads().empty());
}

TEST(MistLayerSystem, TheFadeInSettlesOnItsTwelfthFrameAndEndsTheScriptsWait) {
    // The script asks for the scene event and waits for it; the scene's
    // requests hand it to the mist, which ends the wait once it settles.
    MistScene s(117, true);
    s.map().script_requests.scene_event = scene_view::SceneEvent{scene_view::kMistRoutine};
    vm::ScriptMachine& m = s.scene().script_machine;
    m.wait = vm::WaitState::HostRoutine;
    m.wait_arg = kMistEvent;
    for (int i = 1; i <= 11; ++i) {
        s.frame();
        ASSERT_EQ(s.map().mist.palette, (std::array<std::uint16_t, 2>{std::uint16_t(16 * i), std::uint16_t(16 * i)}));
        ASSERT_EQ(s.scene().script_machine.wait, vm::WaitState::HostRoutine) << i;
    }
    s.frame();
    EXPECT_EQ(s.map().mist.palette, mist::kSettledPalette);
    EXPECT_EQ(s.map().mist_fade_in, 0);
    EXPECT_EQ(s.scene().script_machine.wait, vm::WaitState::Running);

    // A wait for another event is left alone.
    MistScene other(117);
    other.map().mist_fade_in = 1;
    other.scene().script_machine.wait = vm::WaitState::HostRoutine;
    other.scene().script_machine.wait_arg = 50;
    for (int i = 0; i < 12; ++i) other.frame();
    EXPECT_EQ(other.map().mist.palette, mist::kSettledPalette);
    EXPECT_EQ(other.scene().script_machine.wait, vm::WaitState::HostRoutine);
}

TEST(MistLayerSystem, LayersDriftApartUnderAStillCameraAndFollowTheScroll) {
    MistScene s(118);
    std::vector<std::array<std::int16_t, 2>> seen;
    for (int i = 0; i < 4; ++i) {
        s.frame();
        seen.push_back({s.map().mist.x1, s.map().mist.x2});
    }
    // One pixel every second frame: left for layer 1, right for layer 2.
    EXPECT_EQ(seen, (std::vector<std::array<std::int16_t, 2>>{{-1, 1}, {-1, 1}, {-2, 2}, {-2, 2}}));
    EXPECT_EQ(s.map().mist.y, 0);
    // The scroll moves on by (10, 5): layer 1 by 10 (and its drift), layer 2
    // by 12, the rows by 5.
    s.map().scroll = {110, 65};
    s.frame();
    EXPECT_EQ(s.map().mist.x1, -2 + 10 - 1);
    EXPECT_EQ(s.map().mist.x2, 2 + 12 + 1);
    EXPECT_EQ(s.map().mist.y, 5);
}

TEST(MistLayerSystem, OneQuadAtDepthEightyOverTheViewWithANewPictureEachFrame) {
    MistScene s(121);
    // A layer texel everywhere, of a palette colour with red only.
    test::put_clut(s.map().vram, mist::kClutBase, {0, 31});
    test::fill_texels4(s.map().vram, mist::kTexturePage, 0, 0, 256, 200, 1);
    s.frame();
    const std::vector<Entity> first = s.quads();
    ASSERT_EQ(first.size(), 1u);
    const engine::Handle<engine::Image> before = s.image(first[0]);
    const engine::Image& picture = *engine::assets<engine::Image>(s.app.world()).get(before);
    ASSERT_EQ(picture.width, 320u);
    ASSERT_EQ(picture.height, 240u);
    EXPECT_GT(picture.data[0], 0);  // red added
    EXPECT_EQ(picture.data[2], 0);
    EXPECT_EQ(picture.data[3], 255);

    // The corners: the view's window of the background (scroll (100, 60) of
    // 640 x 480) at depth 80 in front of the camera.
    const map::MapCamera& camera = s.map().camera;
    const engine::Mesh& mesh = s.mesh(first[0]);
    ASSERT_EQ(mesh.positions.size(), 4u);
    const double unit = 80.0 / 256.0;
    const std::array<std::array<double, 2>, 4> want = {
        {{100 - 320, 60 - 240}, {420 - 320, 60 - 240}, {100 - 320, 300 - 240}, {420 - 320, 300 - 240}}};
    for (std::size_t i = 0; i < 4; ++i) {
        const glm::vec3 p = mesh.positions[i];
        const map::Vec3d v = camera.to_view_space({p.x * 100.0, -p.y * 100.0, -p.z * 100.0});
        EXPECT_NEAR(v[2], 80.0, 1e-2) << i;
        EXPECT_NEAR(v[0], want[i][0] * unit, 1e-2) << i;
        EXPECT_NEAR(v[1], want[i][1] * unit, 1e-2) << i;
    }
    EXPECT_EQ(mesh.indices, (std::vector<std::uint32_t>{0, 1, 2, 2, 1, 3}));

    s.frame();
    ASSERT_EQ(s.quads(), first);
    EXPECT_NE(s.image(first[0]), before);
    EXPECT_FALSE(engine::assets<engine::Image>(s.app.world()).contains(before));
}

}  // namespace
}  // namespace kq::mist_view
