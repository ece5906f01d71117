// The battle effects' models: screen-anchored draws carried from camera
// space into the world, the slots' UV offsets, the palette choice of model
// slot 3's object 5, and the system that rebuilds one prop a draw each frame.
#include "game/scene_view/effect_models.hpp"

#include <gtest/gtest.h>

#include "engine/app.hpp"
#include "engine/render.hpp"
#include "game/scene_view/map_build.hpp"
#include "game/scene_view/map_scene.hpp"
#include "game/scene_view/overworld.hpp"
#include "support/efe_builder.hpp"
#include "support/tmd_builder.hpp"

namespace kq::scene_view {
namespace {

using engine::Entity;
// Matrix entries are fixed point with 4096 standing for 1.0, so these rows leave a model point
// where it is: a vertex at x 10 comes out at x 10.
constexpr std::array<gte::Vec3, 3> kIdentity = {{{4096, 0, 0}, {0, 4096, 0}, {0, 0, 4096}}};

// The camera itself is fixed, 256 being its focal length; the background's size and scroll are the
// inputs, because the expected anchor offsets follow from them.
MapScene test_map(std::int32_t width, std::int32_t height, std::array<std::uint32_t, 2> scroll) {
    MapScene map;
    map.camera = map::ViewCamera::look_at({300, -1000, -1500}, {300, 0, 500}, 256).value();
    map.camera.width = width;
    map.camera.height = height;
    map.scroll = scroll;
    return map;
}

// Six objects of one lit textured triangle each (page 25, CLUT 0x7a08, UVs
// (250, 10), (0, 0), (10, 250)); object 0 also has an unlit untextured one.
model::TmdModel effect_tmd() {
    test::TmdParts parts;
    for (int k = 0; k < 6; ++k) {
        test::TmdObjectParts object{.vertices = {{10, 20, 300}, {40, 20, 300}, {10, 60, 300}},
                                    .normals = {{0, 0, -4096}}};
        object.packets.push_back(test::packet(test::TmdPolygon{.mode = 0x24,
                                                               .uvs = {250 | 10 << 8, 0, 10 | 250 << 8},
                                                               .clut = 0x7a08,
                                                               .tpage = 25,
                                                               .vertices = {0, 1, 2},
                                                               .normals = {0}}));
        // Object 0 lists its textured triangle first and its untextured one second. The tests
        // below read them as [0] and [1] in that order, and the system test counts two meshes for
        // this object against one for object 3.
        if (k == 0) {
            object.packets.push_back(
                test::packet(test::TmdPolygon{.mode = 0x20, .flag = 1, .colours = {0x404040}, .vertices = {0, 1, 2}}));
        }
        parts.objects.push_back(object);
    }
    auto model = model::parse_tmd(test::build_tmd(parts));
    EXPECT_TRUE(model) << model.error().message;
    return *model;
}

TEST(EffectModels, AnchoredDrawsMoveByTheBackgroundsOffsetAlongTheCameraRows) {
    struct Case {
        std::int32_t width, height;
        std::array<std::uint32_t, 2> scroll;
        std::array<std::int32_t, 2> offset;
    };
    // On each axis the offset is the scroll less half of what the background has beyond 320 x 240:
    // 100 - (640 - 320) / 2 = -60 and 60 - (480 - 240) / 2 = -60. The odd sizes pin the
    // whole-number halving: 321 / 2 counts as 160 and 1 / 2 as 0.
    for (const Case c :
         {Case{320, 240, {0, 0}, {0, 0}}, Case{640, 480, {100, 60}, {-60, -60}}, Case{641, 241, {0, 0}, {-160, 0}}}) {
        EXPECT_EQ(anchor_offset(test_map(c.width, c.height, c.scroll)), c.offset) << c.width;
    }
    const model::TmdModel tmd = effect_tmd();
    const MapScene map = test_map(640, 480, {100, 60});
    efe_engine::ScreenModel draw;
    draw.object = 0;
    draw.matrix = kIdentity;
    draw.screen_anchor = 1;
    const auto anchored = screen_model_triangles(draw, tmd, {}, map);
    ASSERT_TRUE(anchored) << anchored.error().message;
    ASSERT_EQ(anchored->size(), 2u);
    // Every corner, back in camera space, is its model point moved by (-60, -60).
    const model::MeshTriangle& t = (*anchored)[0];
    // Going back through to_view_space undoes the camera, so the model's own numbers reappear: x
    // 10 or 40 becomes -50 or -20, y 20 or 60 becomes -40 or 0. Depth stays 300 because the offset
    // runs along the camera's x and y rows and not along its z row.
    for (const model::Vec3f& p : t.positions) {
        const map::Vec3d view = map.camera.to_view_space({p[0], p[1], p[2]});
        EXPECT_NEAR(view[2], 300.0, 1e-3);
        EXPECT_TRUE(std::abs(view[0] - (10 - 60)) < 1e-3 || std::abs(view[0] - (40 - 60)) < 1e-3) << view[0];
        EXPECT_TRUE(std::abs(view[1] - (20 - 60)) < 1e-3 || std::abs(view[1] - (60 - 60)) < 1e-3) << view[1];
    }
    // With the anchor cleared, the matrix result is already a world position, so the corners keep
    // x 10 or 40 and z 300 whatever the scroll is.
    draw.screen_anchor = 0;
    const auto world = screen_model_triangles(draw, tmd, {}, map);
    ASSERT_TRUE(world);
    for (const model::Vec3f& p : (*world)[0].positions) {
        EXPECT_FLOAT_EQ(p[2], 300.0f) << "left in the world";
        EXPECT_TRUE(p[0] == 10.0f || p[0] == 40.0f) << p[0];
    }
}

TEST(EffectModels, TheSlotsUvOffsetMovesTexturedTrianglesOnly) {
    const model::TmdModel tmd = effect_tmd();
    const MapScene map = test_map(320, 240, {0, 0});
    efe_engine::ScreenModel draw;
    draw.matrix = kIdentity;
    // The table is indexed by object number, with u in the low byte and v in the high byte. Entry
    // 0 moves by (10, 250); entry 1 is there so that the table ends just before object 2.
    const std::vector<std::uint16_t> offsets = {10 | 250 << 8, 0};
    const auto moved = screen_model_triangles(draw, tmd, offsets, map);
    ASSERT_TRUE(moved);
    const auto plain = screen_model_triangles(draw, tmd, {}, map);
    ASSERT_TRUE(plain);
    ASSERT_EQ(moved->size(), 2u);
    // (250, 10) + (10, 250) wraps to (4, 4); (0, 0) to (10, 250); (10, 250) to (20, 244).
    std::array<std::uint16_t, 3> expected{};
    for (std::size_t k = 0; k < 3; ++k) {
        const std::uint16_t uv = (*plain)[0].uvs[k];
        // The two bytes wrap separately. Adding the packed words as one number would carry u's
        // overflow into v: 250 + 10 = 260 must leave u at 4 and v untouched.
        expected[k] = static_cast<std::uint16_t>(((uv & 0xff) + 10) % 256 | (((uv >> 8) + 250) % 256) << 8);
    }
    EXPECT_EQ((*moved)[0].uvs, expected);
    // Guards the comparison above: without it, a table that was ignored and an expectation that
    // came out equal to the plain UVs would pass together.
    EXPECT_NE((*moved)[0].uvs, (*plain)[0].uvs);
    EXPECT_EQ((*moved)[1].uvs, (*plain)[1].uvs) << "untextured";
    // An object beyond the table's two entries is drawn without an offset instead of failing.
    // Comparing it with object 0's plain UVs works because the textured triangle is the same in
    // all six objects.
    draw.object = 2;
    const auto past = screen_model_triangles(draw, tmd, offsets, map);
    ASSERT_TRUE(past);
    EXPECT_EQ((*past)[0].uvs, (*plain)[0].uvs) << "object 2 is past the table";
}

TEST(EffectModels, ObjectFiveOfSlotThreeTakesTheScenesPalette) {
    const model::TmdModel tmd = effect_tmd();
    struct Case {
        std::int32_t object;
        std::uint8_t slot;
        bool battle;
        std::uint8_t scene_index;
        std::uint16_t clut;
    };
    // The first two cases swap the palette by scene index; 0x7b0c is 0x40 above 0x7acc, which is
    // one CLUT row further down. The other four each break one condition (scene index, battle,
    // object, slot) and must keep the model's own 0x7a08.
    for (const Case c : {Case{5, 3, true, 0, 0x7acc}, Case{5, 3, true, 1, 0x7b0c}, Case{5, 3, true, 2, 0x7a08},
                         Case{5, 3, false, 0, 0x7a08}, Case{4, 3, true, 0, 0x7a08}, Case{5, 2, true, 0, 0x7a08}}) {
        efe_engine::ModelItem item;
        item.object = c.object;
        item.model_slot = c.slot;
        item.matrix = kIdentity;
        const auto triangles = model_item_triangles(item, tmd, c.battle, c.scene_index);
        ASSERT_TRUE(triangles) << c.object;
        ASSERT_EQ(triangles->size(), 1u);
        EXPECT_EQ((*triangles)[0].clut, c.clut) << c.object << " " << int{c.slot} << " " << c.battle;
    }
    // The model's objects run from 0 to 5, so 6 is the first number past the end. It gives a
    // failure, not an empty triangle list, and the system test below relies on that difference.
    efe_engine::ModelItem missing;
    missing.object = 6;
    EXPECT_FALSE(model_item_triangles(missing, tmd, true, 0)) << "no object 6";
}

struct ModelScene {
    engine::App app;
    ModelScene() {
        app.insert_resource(test_map(320, 240, {0, 0}));
        app.insert_resource(Overworld::create({}, std::nullopt));
        app.add_plugin(EffectModelPlugin{});
    }
    Overworld& scene() { return *app.world().resource_mut<Overworld>(); }
    void frame() { app.update_by(std::chrono::milliseconds(20)); }
    std::size_t props() {
        std::size_t n = 0;
        // Counting also checks that every prop carries SceneEntity, so a prop spawned without that
        // tag fails whichever test counts it.
        for (auto [e] : app.world().query<Entity, engine::With<EffectModel>>()) {
            EXPECT_TRUE(app.world().get<SceneEntity>(e));
            ++n;
        }
        return n;
    }
    // The mesh store's size shows what the entity count cannot: a prop removed without its meshes
    // would leave this number growing frame by frame.
    std::size_t meshes() { return engine::assets<engine::Mesh>(app.world()).size(); }
};

TEST(EffectModelSystem, OnePropADrawOfAFilledSlotEachFrameWhileTheBattlesEffectsRun) {
    ModelScene s;
    efe_engine::ScreenModel draw;
    draw.slot = 1;
    draw.matrix = kIdentity;
    efe_engine::ScreenModel empty_slot = draw;
    empty_slot.slot = 2;
    efe_engine::ScreenModel outside = draw;
    outside.slot = 99;
    efe_engine::ModelItem item;
    item.model_slot = 1;
    item.object = 3;
    item.matrix = kIdentity;
    // Slots 2 and 99 come between the good draw and the item on purpose. A draw whose slot holds
    // no model is passed over and the work goes on, so the item after them still gets its prop.
    s.scene().effect_lists.screen_models = {draw, empty_slot, outside};
    s.scene().effect_lists.model_items = {item};
    s.frame();
    EXPECT_EQ(s.props(), 0u) << "no battle";
    // Taken while nothing is drawn, so later counts are this baseline plus the live props' meshes.
    const std::size_t meshes_before = s.meshes();

    s.scene().battle.emplace();
    s.scene().battle->effects = efe_engine::EfeEngine::create(test::synthetic_sine_table());
    s.scene().battle->effect_images.emplace();
    s.scene().battle->effect_images->models[1] = effect_tmd();
    // Repeating the frame shows that props are replaced, not added to: two props, from the draw
    // and the item, and three meshes, two for object 0 and one for object 3, hold in every round.
    for (int frame = 0; frame < 3; ++frame) {
        s.frame();
        EXPECT_EQ(s.props(), 2u) << frame << ": slots 2 and 99 hold no model";
        // The draw's object 0 has an untextured and a textured group.
        EXPECT_EQ(s.meshes(), meshes_before + 3) << frame;
    }
    // The slot is filled but has no object 9. The draw's prop survives since screen models are
    // handled before model items.
    s.scene().effect_lists.model_items.front().object = 9;
    s.frame();
    EXPECT_EQ(s.props(), 1u) << "the failed item ends the frame after the draw";
    // The lists still hold their entries here, so it is the missing battle that removes the last
    // prop and its meshes.
    s.scene().battle.reset();
    s.frame();
    EXPECT_EQ(s.props(), 0u) << "the battle over";
    EXPECT_EQ(s.meshes(), meshes_before);
}

}  // namespace
}  // namespace kq::scene_view
