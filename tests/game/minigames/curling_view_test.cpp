// Curling on a headless scene: the request a script raises set up from a
// small disc (a failed set-up only releasing the waiting script), the
// match stepped once a fixed step on the field's pads with its sounds in
// the scene's queues, `--curling-result`, and a whole match to its result
// in pstat 0x79.
#include "game/minigames/curling_view.hpp"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>

#include "disc/index.hpp"
#include "formats/minigames/curling_match.hpp"
#include "game/main/game_data.hpp"
#include "game/props/puppet.hpp"
#include "game/scene_view/map_build.hpp"
#include "game/scene_view/map_scene.hpp"
#include "game/scene_view/overworld.hpp"
#include "game/scene_view/scene_host.hpp"
#include "support/bench_creature.hpp"
#include "support/curling_builder.hpp"
#include "support/disc_builder.hpp"
#include "support/font_builder.hpp"
#include "support/math_tables_builder.hpp"
#include "support/psx_rng.hpp"
#include "support/test_disc_curling.hpp"

namespace kq::curling_view {
namespace {

using scene_view::MapScene;
using scene_view::Overworld;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint16_t kCross = 0x40;

// The files curling reads; `with_ring` false leaves the ring model out.
test::DiscBuilder curling_disc(bool with_ring = true) {
    const test::CurlingImages images = test::curling_images();
    test::DiscBuilder disc;
    disc.add_file("/KAR_REL.BIN", images.overlay.image());
    disc.add_file("/ZEVA_481.37", images.exe.build());
    if (with_ring) disc.add_file("/ETCDAT/KARRING.TMD", test::test_disc_ring_model());
    return disc;
}

main::GameData curling_game_data(const test::DiscBuilder& disc) {
    disc::DiscImage image = test::open_bytes(disc.build().image).value();
    disc::DiscIndex index = disc::build_index(image).value();
    main::GameData data{.image = std::move(image), .index = std::move(index)};
    data.math_tables = test::synthetic_math_tables();
    data.font = test::synthetic_font();
    return data;
}

// A camera looking down the sheet from behind the throwers onto a
// background of 640 x 480.
map::MapCamera sheet_camera() {
    map::MapCamera c = map::ViewCamera::look_at({0, -1500, 3000}, {0, 0, -500}, 400).value();
    c.width = 640;
    c.height = 480;
    return c;
}

// A scene without actors whose script waits on the routine.
struct CurlingScene {
    engine::World world;

    explicit CurlingScene(const test::DiscBuilder& disc = curling_disc()) {
        world.insert_resource(curling_game_data(disc));
        MapScene map;
        map.camera = sheet_camera();
        world.insert_resource(std::move(map));
        Overworld scene = Overworld::create(scene_view::MapField{}, std::nullopt);
        scene.script_machine.routine_done = false;
        scene.script_machine.state.game.rng = test::rng_state_for_value(2);
        scene.script_machine.state.pstats[0x7A] = 3;
        scene.script_machine.state.pstats[0x79] = 7;
        world.insert_resource(std::move(scene));
    }
    Overworld& scene() { return *world.resource_mut<Overworld>(); }
    MapScene& map() { return *world.resource_mut<MapScene>(); }
    main::GameData& data() { return *world.resource_mut<main::GameData>(); }
    // One fixed step with the pads held (pressed from the last step's word).
    template <typename Marker>
    std::size_t layers() {
        std::vector<engine::Entity> found;
        for (auto [e] : world.query<engine::Entity, engine::With<Marker>>()) found.push_back(e);
        return found.size();
    }
    void frame(std::uint16_t held = 0) {
        Overworld& s = scene();
        s.pad_pressed = held & ~s.pad_held;
        s.pad_held = held;
        curling_system(world);
    }
};

TEST(CurlingRequest, RoutineOneRaisesTheMapsRequestAndKeepsTheScriptWaiting) {
    MapScene map;
    scene_view::SceneHost host(vm::ScriptTable{}, map);
    EXPECT_FALSE(host.call_zendrak_routine(11)) << "not a curling call";
    EXPECT_EQ(map.curling_request, 0);
    EXPECT_TRUE(host.call_zendrak_routine(1));
    EXPECT_EQ(map.curling_request, 1);
}

TEST(CurlingRequest, TheNextStepSetsTheMatchUpOnce) {
    CurlingScene s;
    s.frame();
    EXPECT_FALSE(s.scene().curling) << "no request, no match";
    s.map().curling_request = 1;
    testing::internal::CaptureStdout();
    s.frame();
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(s.scene().curling);
    EXPECT_EQ(s.map().curling_request, 0) << "the request is cleared";
    EXPECT_EQ(s.scene().curling->opponent, 5) << "pstat 0x7A + 2";
    EXPECT_EQ(out.rfind("Curling: against entity 5 with ", 0), 0u) << out;
    EXPECT_NE(out.find("\nCurling: state 1, thrower 0"), std::string::npos) << "stepped in the same frame: " << out;
    EXPECT_NE(s.scene().script_machine.state.game.rng, test::rng_state_for_value(2)) << "the layout drew from it";
    EXPECT_FALSE(s.scene().script_machine.routine_done) << "the script waits for the match's end";
    EXPECT_EQ(s.scene().script_machine.state.pstats[0x79], 7);

    // A second request replaces the match with a fresh one.
    s.scene().curling->sides[0].score = 9;
    s.map().curling_request = 1;
    testing::internal::CaptureStdout();
    s.frame();
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(s.scene().curling);
    EXPECT_EQ(s.scene().curling->sides[0].score, 0);
}

TEST(CurlingRequest, AFailedSetUpOnlyReleasesTheScript) {
    CurlingScene s;
    s.map().curling_request = 1;
    testing::internal::CaptureStdout();
    s.frame();
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(s.scene().curling);
    s.scene().curling->sides[1].score = 4;  // marks the old match
    const std::uint32_t rng = s.scene().script_machine.state.game.rng;

    // The same scene on a disc without the ring model.
    s.world.insert_resource(curling_game_data(curling_disc(false)));
    s.map().curling_request = 1;
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    const Status set_up = setup_match(s.scene(), s.data());
    ASSERT_FALSE(set_up);
    setup_failed(s.scene(), set_up.error());
    testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "kq-game: curling: " + set_up.error().message + "\n");
    EXPECT_NE(set_up.error().message.find("KARRING.TMD"), std::string::npos) << set_up.error().message;
    EXPECT_TRUE(s.scene().script_machine.routine_done);
    EXPECT_EQ(s.scene().script_machine.state.pstats[0x79], 7) << "pstat 0x79 untouched";
    EXPECT_EQ(s.scene().script_machine.state.game.rng, rng) << "the random state untouched";
    ASSERT_TRUE(s.scene().curling) << "the old match stays";
    EXPECT_EQ(s.scene().curling->sides[1].score, 4);

    // Through the system: the request is cleared and the script released.
    s.scene().curling.reset();
    s.scene().script_machine.routine_done = false;
    testing::internal::CaptureStderr();
    s.frame();
    EXPECT_EQ(testing::internal::GetCapturedStderr().rfind("kq-game: curling: ", 0), 0u);
    EXPECT_EQ(s.map().curling_request, 0);
    EXPECT_TRUE(s.scene().script_machine.routine_done);
    EXPECT_FALSE(s.scene().curling);
}

// The layers on a headless scene: none before the match; the score display
// from its first step, the box once the rules question opens; one sprite
// each however many frames; both gone with the match, which the option ends
// at its next step.
TEST(CurlingResult, TheOptionEndsTheMatchAtItsNextStepAndTheLayersGo) {
    CurlingScene s;
    ASSERT_TRUE(hud_layer(s.world));
    ASSERT_TRUE(box_layer(s.world));
    EXPECT_EQ(s.layers<HudLayer>() + s.layers<BoxLayer>(), 0u);
    s.map().curling_request = 1;
    testing::internal::CaptureStdout();
    s.frame();
    ASSERT_TRUE(s.scene().curling);
    ASSERT_TRUE(hud_layer(s.world));
    ASSERT_TRUE(box_layer(s.world));
    EXPECT_EQ(s.layers<HudLayer>(), 1u);
    EXPECT_EQ(s.layers<BoxLayer>(), 0u) << "the box is closed";
    int frames = 0;
    for (; frames < 2000 && s.scene().curling->state != curling::kRulesQuestion; ++frames) s.frame();
    for (int i = 0; i < 20; ++i) s.frame();
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(s.scene().curling->state, curling::kRulesQuestion) << frames;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(hud_layer(s.world));
        ASSERT_TRUE(box_layer(s.world));
    }
    EXPECT_EQ(s.layers<HudLayer>(), 1u);
    EXPECT_EQ(s.layers<BoxLayer>(), 1u) << "the rules question shows";

    s.scene().debug_curling_result = 1;
    testing::internal::CaptureStdout();
    s.frame();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Curling: finished with pstat 0x79 = 1 (--curling-result)\n");
    EXPECT_EQ(s.scene().script_machine.state.pstats[0x79], 1);
    EXPECT_TRUE(s.scene().script_machine.routine_done);
    EXPECT_FALSE(s.scene().curling) << "the match is freed";
    ASSERT_TRUE(hud_layer(s.world));
    ASSERT_TRUE(box_layer(s.world));
    EXPECT_EQ(s.layers<HudLayer>() + s.layers<BoxLayer>(), 0u);
}

// The stone props of a match: the racks' stones on the rack layer that the
// one rack camera shows, the stones on the ice on the 3D view; built again
// when a drawn stone changes and not when anything else does; gone with the
// match.
struct StoneProps {
    std::vector<engine::Entity> roots;
    std::size_t rack = 0;  // roots whose parts are on the rack layer
    std::size_t cameras = 0;
};
StoneProps stone_props(engine::World& world) {
    StoneProps p;
    for (auto [e] : world.query<engine::Entity, engine::With<StoneModels>>()) p.roots.push_back(e);
    for (const engine::Entity root : p.roots) {
        bool rack = false;
        for (const engine::Entity child : world.children_of(root)) {
            const auto* layers = world.get<engine::RenderLayers>(child);
            rack = rack || (layers && *layers == engine::RenderLayers::layer(kRackLayer));
        }
        p.rack += rack;
    }
    for (auto [e] : world.query<engine::Entity, engine::With<RackCamera>>()) p.cameras += !e.is_null();
    return p;
}

// The system and then its commands, as the app runs it.
Status step(StoneSystem& stones, engine::World& world) {
    KQ_CHECK(stones(world));
    world.apply_commands();
    return {};
}

TEST(CurlingStones, PropsAreBuiltAgainOnlyWhenADrawnStoneChanges) {
    CurlingScene s;
    StoneSystem stones;
    ASSERT_TRUE(step(stones, s.world));
    EXPECT_TRUE(stone_props(s.world).roots.empty()) << "no match";
    EXPECT_EQ(stone_props(s.world).cameras, 0u);
    s.map().curling_request = 1;
    testing::internal::CaptureStdout();
    s.frame();
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(s.scene().curling);
    curling::CurlingMatch& m = *s.scene().curling;
    // Choosing a stone: both racks drawn; one obstacle on the ice.
    m.state = curling::kChoose;
    m.page = 0;
    for (curling::CurlingStone& o : m.sides[2].stones) o.state = curling::kOutOfPlay;
    m.sides[2].stones[0].state = curling::kInPlay;
    m.sides[2].stones[0].pos = {100, 0, -1200};

    ASSERT_TRUE(step(stones, s.world));
    const StoneProps first = stone_props(s.world);
    ASSERT_EQ(first.roots.size(), 2u);
    EXPECT_EQ(first.rack, 1u);
    EXPECT_EQ(first.cameras, 1u);
    m.sides[0].score = 3;
    m.timer += 1;
    ASSERT_TRUE(step(stones, s.world));
    EXPECT_EQ(stone_props(s.world).roots, first.roots) << "the same stones: kept";

    m.sides[2].stones[0].turn = 20;
    ASSERT_TRUE(step(stones, s.world));
    const StoneProps turned = stone_props(s.world);
    ASSERT_EQ(turned.roots.size(), 2u);
    for (const engine::Entity e : first.roots) {
        EXPECT_EQ(std::count(turned.roots.begin(), turned.roots.end(), e), 0) << "built again";
    }
    EXPECT_EQ(turned.cameras, 1u) << "one rack camera";

    // The last stone leaves the ice: the racks alone.
    m.sides[2].stones[0].state = curling::kOutOfPlay;
    ASSERT_TRUE(step(stones, s.world));
    EXPECT_EQ(stone_props(s.world).roots.size(), 1u);
    EXPECT_EQ(stone_props(s.world).rack, 1u);

    s.scene().curling.reset();
    ASSERT_TRUE(step(stones, s.world));
    EXPECT_TRUE(stone_props(s.world).roots.empty());
    EXPECT_EQ(stone_props(s.world).cameras, 0u);
}

// The thrower's creature type gives the height the camera aims at: its
// second size above the ice; with no thrower on the map, the ice itself.
TEST(CurlingStones, TheThrowersHeightIsTheCamerasAim) {
    CurlingScene s;
    s.map().curling_request = 1;
    testing::internal::CaptureStdout();
    s.frame();
    ASSERT_TRUE(s.scene().curling);
    EXPECT_EQ(static_cast<std::int32_t>(s.scene().curling->eye_height), 0);
    main::GameData& data = s.data();
    data.creature_types.resize(4);
    data.creature_types[3].second_size = 150;
    zendrak::CreatureModel model = test::bench_creature();
    model.player.poses[0].translation = {-380, 0, 1350};
    s.world.spawn(puppet::Puppet(std::move(model)), scene_view::SceneModelTag{0, 0, 3});
    s.frame();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(static_cast<std::int32_t>(s.scene().curling->eye_height), -150);
}

// A whole match on Cross every tenth step, with no actors on the map (the
// stone in the hand stays at its thrower's stance): ten throws, each
// starting the kept throw sound and stopping it at its end, the stones'
// sounds on bank 8, and the finish line's value in pstat 0x79.
TEST(CurlingResult, AWholeMatchEndsWithTheResultForTheScript) {
    CurlingScene s;
    s.map().curling_request = 1;
    testing::internal::CaptureStdout();
    int steps = 0;
    for (; steps < 40000 && !(steps > 0 && !s.scene().curling); ++steps) {
        s.frame(steps % 10 == 0 ? kCross : 0);
    }
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_FALSE(s.scene().curling) << "no end in " << steps << " steps";
    EXPECT_NE(out.find("thrown 5/5"), std::string::npos);
    const std::size_t finish = out.find("Curling: finished with pstat 0x79 = ");
    ASSERT_NE(finish, std::string::npos) << out.substr(out.size() - std::min<std::size_t>(out.size(), 400));
    EXPECT_EQ(out.substr(finish + 37), " (played)\n");
    const std::uint8_t result = s.scene().script_machine.state.pstats[0x79];
    EXPECT_EQ(out[finish + 36], static_cast<char>('0' + result));
    EXPECT_TRUE(s.scene().script_machine.routine_done);

    const main::GameData& data = s.data();
    EXPECT_EQ(data.kept_sound_requests, std::vector<audio::KeptSound>(10, audio::KeptSound{9, 0}));
    EXPECT_EQ(data.stop_kept_requests, std::vector<std::uint64_t>(10, 9));
    EXPECT_TRUE(std::any_of(data.sound_requests.begin(), data.sound_requests.end(),
                            [](const vm::SoundRequest& r) { return r[0] == 8; }));
    EXPECT_TRUE(std::all_of(data.sound_requests.begin(), data.sound_requests.end(),
                            [](const vm::SoundRequest& r) { return r[0] == 8 || r[0] == 0; }));
}

}  // namespace
}  // namespace kq::curling_view
