// The pile props on an engine world: the piles of the current map with a
// size, one prop each (two on one tile give two), a resized pile spawned
// again with its line, none after a map change or while a scripted sequence
// runs; the positions recorded for script actor codes, and the screen
// points of the partner's head and of an actor's root.
#include "game/scene_view/pile_props.hpp"

#include <gtest/gtest.h>

#include "engine/app.hpp"
#include "game/main/game_data.hpp"
#include "game/scene_view/map_scene.hpp"
#include "game/scene_view/overworld.hpp"
#include "game/test_disc_data.hpp"
#include "support/mmd_builder.hpp"
#include "support/tmd_builder.hpp"

namespace kq::scene_view {
namespace {

using engine::Entity;

// Two objects, one triangle each.
model::TmdModel pile_model() {
    test::TmdParts parts;
    for (int i = 0; i < 2; ++i) {
        test::TmdObjectParts object{.vertices = {{0, 0, 0}, {10, 0, 0}, {0, -10, 0}}};
        object.packets.push_back(
            test::packet(test::TmdPolygon{.mode = 0x20, .flag = 1, .colours = {0x204060}, .vertices = {0, 1, 2}}));
        parts.objects.push_back(std::move(object));
    }
    return model::parse_tmd(test::build_tmd(parts)).value();
}

struct Scene {
    engine::App app;
    Scene() {
        app.insert_resource(Overworld::create(MapField{}, std::nullopt));
        MapScene map;
        map.map_id = 15;
        app.insert_resource(std::move(map));
        auto data = test::load_test_disc_data();
        EXPECT_TRUE(data) << data.error().message;
        data->unti_model = pile_model();
        app.insert_resource(std::move(*data));
    }
    game_state::Piles& piles() { return app.world().resource_mut<Overworld>()->script_machine.state.game.piles; }
    std::string run() {
        testing::internal::CaptureStdout();
        const Status s = pile_props_system(app.world());
        app.world().apply_commands();
        EXPECT_TRUE(s) << s.error().message;
        return testing::internal::GetCapturedStdout();
    }
    std::vector<PileProp> props() {
        std::vector<PileProp> out;
        for (auto [prop] : app.world().query<const PileProp>()) out.push_back(prop);
        std::sort(out.begin(), out.end(), [](const PileProp& a, const PileProp& b) { return a.slot < b.slot; });
        return out;
    }
};

TEST(PileProps, ThePilesOfTheMapWithASize) {
    Scene s;
    s.piles().piles[3] = {15, 50, 49, 10};  // tile (50, 49): x 50, z 50
    s.piles().piles[7] = {15, 50, 49, 4};   // the same tile
    s.piles().piles[8] = {15, 10, 10, 0};   // no size: never shown
    s.piles().piles[9] = {16, 10, 10, 5};   // another map
    EXPECT_EQ(s.run(),
              "Pile 3: at (50, 0, 50), size 10, 2 faces\n"
              "Pile 7: at (50, 0, 50), size 4, 2 faces\n");
    EXPECT_EQ(s.props(), (std::vector<PileProp>{{3, 0x0a31320f}, {7, 0x0431320f}}));
    EXPECT_EQ(s.run(), "");  // unchanged: kept
    EXPECT_EQ(s.props().size(), 2u);

    s.piles().piles[7].size = 5;  // grows: spawned again
    EXPECT_EQ(s.run(), "Pile 7: at (50, 0, 50), size 5, 2 faces\n");
    EXPECT_EQ(s.props(), (std::vector<PileProp>{{3, 0x0a31320f}, {7, 0x0531320f}}));

    s.piles().piles[3].size = 0;  // cleaned
    s.run();
    EXPECT_EQ(s.props(), (std::vector<PileProp>{{7, 0x0531320f}}));
}

TEST(PileProps, AMapChangeOrAScriptedSequenceRemovesThem) {
    Scene s;
    s.piles().piles[0] = {15, 1, 2, 3};
    s.run();
    ASSERT_EQ(s.props().size(), 1u);
    s.app.world().resource_mut<Overworld>()->scripted_sequence = 0;
    EXPECT_EQ(s.run(), "");
    EXPECT_TRUE(s.props().empty());
    s.app.world().resource_mut<Overworld>()->scripted_sequence = -1;
    EXPECT_EQ(s.run(), "Pile 0: at (-4850, 0, 4750), size 3, 2 faces\n");
    s.app.world().resource_mut<MapScene>()->map_id = 16;
    s.run();
    EXPECT_TRUE(s.props().empty());
}

TEST(PileProps, MeshScaleAndNoModel) {
    const model::PosedMesh mesh = pile_mesh(pile_model(), 5, {100, -20, 300}).value();
    ASSERT_EQ(mesh.triangles.size(), 2u);
    // Size 5 is half size: the (10, 0, 0) corner lies 5 from the pile.
    EXPECT_NEAR(mesh.triangles[0].positions[1][0], 105.0f, 0.01f);
    EXPECT_NEAR(mesh.triangles[0].positions[1][1], -20.0f, 0.01f);
    EXPECT_NEAR(mesh.triangles[1].positions[0][2], 300.0f, 0.01f);

    Scene s;
    s.app.world().resource_mut<main::GameData>()->unti_model = model::TmdModel{};
    s.piles().piles[0] = {15, 1, 2, 3};
    EXPECT_EQ(s.run(), "");
    EXPECT_TRUE(s.props().empty());
}

TEST(SlotPositions, ByScriptActorCode) {
    MapScene map;
    map.npc_slots[2] = NpcSlot{1u | (0x41u << 8)};  // NPC slot 2 (actor slot 4) has code 0x41
    const std::map<std::uint64_t, std::array<std::int32_t, 3>> positions{
        {0, {1, 2, 3}}, {1, {4, 5, 6}}, {4, {7, 8, 9}}};
    EXPECT_EQ(slot_position_for_code(map, positions, 0xFC), (std::array<std::int32_t, 3>{4, 5, 6}));
    EXPECT_EQ(slot_position_for_code(map, positions, 0xFD), (std::array<std::int32_t, 3>{1, 2, 3}));
    EXPECT_EQ(slot_position_for_code(map, positions, 0x41), (std::array<std::int32_t, 3>{7, 8, 9}));
    EXPECT_FALSE(slot_position_for_code(map, positions, 0x42));  // no slot has it
    EXPECT_FALSE(slot_position_for_code(map, {}, 0xFC));         // no record
}

TEST(ScenePoints, OverTheHeadAndAtTheRoot) {
    // The camera looks along +z at (300, -150, 500): that point is the
    // background image's centre, (320, 240) of 640 x 480.
    MapScene map;
    map.camera = map::ViewCamera::look_at({300, -150, -500}, {300, -150, 500}, 280).value();
    map.camera.width = 640;
    map.camera.height = 480;
    map.scroll = {100, 80};
    auto loaded = test::load_test_disc_data();
    ASSERT_TRUE(loaded) << loaded.error().message;
    main::GameData& data = *loaded;
    data.partner_type = 3;
    data.creature_types.at(3).second_size = 50;  // the head point: y = -150
    auto model = test::load_creature(test::test_creature(2, "NPC2"), zendrak::TexturePlacement::of(0x15, 0x7a00, 0, 0));
    ASSERT_TRUE(model) << model.error().message;
    ASSERT_TRUE(zendrak::place_and_idle(*model, {300, 0, 500}, 0));
    puppet::Puppet partner{std::move(*model)};
    ASSERT_FALSE(partner.model.player.poses.empty());
    ASSERT_EQ(partner.model.player.poses[0].translation, (gte::Vec3{300, 0, 500}));

    // (320, 240) less the scroll (100, 80) and the screen centre (160, 120).
    EXPECT_EQ(partner_overhead_point(data, map, partner), (std::array<std::int32_t, 2>{60, 40}));
    data.creature_types[3].second_size = 0;  // 50 higher: above the centre
    const auto higher = partner_overhead_point(data, map, partner);
    ASSERT_TRUE(higher);
    EXPECT_EQ((*higher)[0], 60);
    EXPECT_GT((*higher)[1], 40);

    // The root lies below the view's axis: the image's middle column, below
    // its centre, with no scroll taken off.
    const auto at_root = project_actor_root(map, partner);
    ASSERT_TRUE(at_root);
    EXPECT_DOUBLE_EQ((*at_root)[0], 320.0);
    EXPECT_GT((*at_root)[1], 240.0);

    // Behind the eye, or without a bone pose: no point.
    partner.model.player.poses[0].translation = {300, 0, -900};
    EXPECT_FALSE(partner_overhead_point(data, map, partner));
    EXPECT_FALSE(project_actor_root(map, partner));
    partner.model.player.poses.clear();
    EXPECT_FALSE(partner_overhead_point(data, map, partner));
    EXPECT_FALSE(project_actor_root(map, partner));
}

}  // namespace
}  // namespace kq::scene_view
