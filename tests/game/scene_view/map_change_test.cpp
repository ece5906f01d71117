// The map change: the fade out and in, the load's failures and the map-head
// events, on a bare world and on the test disc's scene.

#include "game/scene_view/map_change.hpp"

#include <gtest/gtest.h>

#include "engine/render.hpp"
#include "game/scene_view/field.hpp"
#include "game/scene_view/field_app.hpp"
#include "game/scene_view/map_scene.hpp"
#include "support/script_builder.hpp"

namespace kq::scene_view {
namespace {

// Turns a status into text, so that a failed comparison prints the error message itself.
std::string error_of(const Status& s) { return s ? "ok" : s.error().message; }

// The fade levels of a map change frame by frame, on a world without a disc.
std::vector<int> fade_levels(Overworld& scene, engine::World& world, int frames) {
    // Runs one step a frame and notes the level after it. A failed map load does not make the step
    // fail; it is reported on stderr, so the status has to be ok in those frames too.
    std::vector<int> out;
    for (int i = 0; i < frames; ++i) {
        EXPECT_EQ(error_of(map_change_step(world)), "ok");
        out.push_back(world.expect_resource<Fade>().level);
        (void)scene;
    }
    return out;
}

TEST(MapChange, TheFadeInRunsTwentyFramesDownToZero) {
    engine::World world;
    world.insert_resource(Overworld::create({}, std::nullopt));
    Overworld& scene = *world.resource_mut<Overworld>();
    // These three values put the scene right at the start of the fade in, with no load before it.
    scene.map_change = 0;
    scene.fade_in = 1;
    scene.map_change_frames = 0;
    std::vector<int> want;
    // The nineteenth level is 153 - 7 * 18 = 27. The twentieth would be 20 by the same rule but is
    // set to 0, so the screen ends fully clear.
    for (int n = 0; n < 19; ++n) want.push_back(153 - 7 * n);  // 153, 146, ... 27
    want.push_back(0);
    EXPECT_EQ(fade_levels(scene, world, 20), want);
    EXPECT_EQ(scene.map_change, kMapIdle);
    EXPECT_EQ(want[18], 27);
}

TEST(MapChange, TheFadeOutRisesToOneHundredFortyThenTheLoadFailsWithoutADisc) {
    engine::World world;
    world.insert_resource(Overworld::create({}, std::nullopt));
    world.insert_resource(Fade{.level = 100});  // a fade short of black starts again from 0
    Overworld& scene = *world.resource_mut<Overworld>();
    // Set to running first, so that the check after the failure shows that the failure stopped it.
    scene.script_machine.stopped = false;
    start_map_change(scene, 20, 9, false);
    testing::internal::CaptureStderr();
    const std::vector<int> levels = fade_levels(scene, world, 20);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "kq-game: map change to 20 exit 9: no disc library\n");
    std::vector<int> want;
    // Levels 7, 14 and so on up to 140. The 100 put in before leaves no trace.
    for (int n = 1; n <= 20; ++n) want.push_back(7 * n);
    EXPECT_EQ(levels, want);
    // The failure stops the script and the screen fades back in.
    EXPECT_TRUE(scene.script_machine.stopped);
    // The same state in which the fade in test starts, hence the 153 in the next frame.
    EXPECT_EQ(scene.fade_in, 1);
    EXPECT_EQ(scene.map_change, 0);
    EXPECT_EQ(fade_levels(scene, world, 1), (std::vector<int>{153}));
}

TEST(MapChange, AScreenAlreadyBlackStaysBlack) {
    engine::World world;
    world.insert_resource(Overworld::create({}, std::nullopt));
    // Above the 140 at which a fade out ends. The level must hold for all twenty frames, since
    // starting again from 0 would make the black screen flash bright.
    world.insert_resource(Fade{.level = 160});
    Overworld& scene = *world.resource_mut<Overworld>();
    start_map_change(scene, 20, 9, true);
    testing::internal::CaptureStderr();
    EXPECT_EQ(fade_levels(scene, world, 20), std::vector<int>(20, 160));
    // Ends the capture; the load fails here as well, but its message is not what this test is
    // about.
    testing::internal::GetCapturedStderr();
}

TEST(MapChange, AChangeWithoutAFadeLoadsAtOnce) {
    engine::World world;
    world.insert_resource(Overworld::create({}, std::nullopt));
    Overworld& scene = *world.resource_mut<Overworld>();
    // Set by hand and not through start_map_change, so no fade out is under way: one step tries
    // the load, fails and goes straight to idle without a fade in.
    scene.map_change = 1;
    scene.target_map = 300;
    testing::internal::CaptureStderr();
    EXPECT_EQ(error_of(map_change_step(world)), "ok");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "kq-game: map change to 300 exit 0: no disc library\n");
    EXPECT_EQ(scene.map_change, kMapIdle);
}

TEST(VeilAlpha, LevelOverOneHundredTwentyEightCappedAtOne) {
    EXPECT_EQ(veil_alpha(0), 0.0f);
    // 64 / 128 = 0.5, while 160 / 128 = 1.25 is cut to 1.
    EXPECT_EQ(veil_alpha(64), 0.5f);
    EXPECT_EQ(veil_alpha(128), 1.0f);
    EXPECT_EQ(veil_alpha(160), 1.0f);
}

TEST(Veil, ItsAlphaFollowsTheFade) {
    engine::World world;
    world.insert_resource(Fade{.level = 64});
    world.insert_resource(MapScene{});
    ASSERT_EQ(error_of(spawn_veil(world)), "ok");
    veil_system(world);
    // Collects the alpha of every veil, so comparing with a list of one value also shows that
    // there is just one.
    const auto alpha = [&world] {
        std::vector<float> out;
        for (auto [sprite] : world.query<const engine::Sprite, engine::With<Veil>>()) out.push_back(sprite.color.a);
        return out;
    };
    EXPECT_EQ(alpha(), (std::vector<float>{0.5f}));
    world.resource_mut<Fade>()->level = 160;
    veil_system(world);
    EXPECT_EQ(alpha(), (std::vector<float>{1.0f}));
}

// The test disc's scene with the tamer at rest.
std::unique_ptr<test::FieldApp> scene_app(std::vector<std::string> args = {"--scene", "15"},
                                          const test::DiscBuilder& disc = test::test_disc_builder()) {
    auto built = test::FieldApp::build(std::move(args), disc);
    // The message is evaluated only if the check fails, so error() is not called on a good result.
    // A failed build gives a null pointer, which each caller has to test.
    EXPECT_TRUE(built) << built.error().message;
    return built ? std::move(*built) : nullptr;
}

TEST(MapChange, AWarpWithoutATargetKeepsTheMap) {
    const struct {
        // The first three rows lie just outside the limits: 256 is one above the highest map
        // accepted, 10 one above an exit that passes, and -1 is below zero.
        std::int32_t map, exit;
        const char* line;
    } cases[] = {
        {256, 0, "kq-game: map change to 256 exit 0: the warp has no target\n"},
        {20, 10, "kq-game: map change to 20 exit 10: the warp has no target\n"},
        {-1, 0, "kq-game: map change to -1 exit 0: the warp has no target\n"},
        // Map 255 passes the target test; the 255-entry map table has no entry 255.
        {255, 9, "kq-game: map change to 255 exit 9: map ID 255 outside the 255-entry table\n"},
    };
    for (const auto& c : cases) {
        auto app = scene_app();
        ASSERT_TRUE(app);
        app->frames(1);
        start_map_change(app->scene(), c.map, c.exit, false);
        // Twenty frames of fade out, with the load refused at their end, so the old map has to be
        // still in place.
        app->frames(20);
        EXPECT_EQ(app->err, c.line) << c.map;
        EXPECT_EQ(app->map().map_id, 15) << c.map;
        EXPECT_TRUE(app->scene().script_machine.stopped);
        // The script must not be left waiting for a map change that did not happen.
        EXPECT_EQ(app->scene().script_machine.wait, vm::WaitState::Running);
        // The fade in takes another twenty frames; after it the scene is playable on the old map.
        app->frames(20);
        EXPECT_EQ(app->scene().map_change, kMapIdle) << c.map;
        EXPECT_EQ(app->app.world().expect_resource<Fade>().level, 0);
    }
}

// MAPHEAD with the test disc's field sections and a section 30 that warps
// to map 20 exit 9.
test::DiscBuilder disc_with_warp() {
    test::ScriptBuilder script;
    test::add_field_sections(script);
    script.section(30).raw({75, 20, 9, 255}).end_section();  // WARP_TO map 20 exit 9, back to MAPHEAD's return
    test::DiscBuilder disc = test::test_disc_builder();
    // The disc already has a file at this path, so it goes before the one with section 30 takes
    // its place.
    disc.remove_file("/SCN/MAPHEAD0.SCN");
    disc.add_file("/SCN/MAPHEAD0.SCN", script.build());
    return disc;
}

TEST(MapChange, AScriptWarpKeepsTheTamersPoseAndEntersTheMap) {
    auto app = scene_app({"--scene", "15", "--call", "0:30"}, disc_with_warp());
    ASSERT_TRUE(app);
    app->frames(2);  // the call starts, then the warp runs
    EXPECT_EQ(app->out, "Debug call: script 0 section 30\nScript warp: to map 20 exit 9\n");
    EXPECT_EQ(app->scene().keep_tamer_pose, 1);
    // The new map is loaded when the fade out reaches black, so twenty frames are enough to see
    // it, though the fade in is still to come.
    app->frames(20);
    EXPECT_EQ(app->map().map_id, 20);
    EXPECT_NE(app->out.find("Map TEST2 (20) exit 9, camera eye (300, -1000, -1500) ref (300, 0, 500) f 256\n"),
              std::string::npos)
        << app->out;
    // This trigger shows that the new map's head script ran as part of the change.
    EXPECT_TRUE(vm::trigger(app->scene().script_machine.state, test::kTestDiscSecondHeadTrigger));
    const game_state::Trail& trail = app->scene().script_machine.state.game.trail;
    // The two maps come first, the newer one ahead, and then their exits in the same order: map 20
    // by exit 9, before it map 15 by exit 0.
    EXPECT_EQ(trail, (game_state::Trail{20, 15, 9, 0})) << "a new game's trail starts on map 15 exit 0";
    EXPECT_EQ(app->err, "");
}

TEST(MapHeadEvents, TwoPendingEventsStartOneAtATime) {
    auto app = scene_app();
    ASSERT_TRUE(app);
    app->frames(1);
    // Both flags are raised before the same frame; the step may serve only one of them and has to
    // leave the other raised for the next frame.
    app->scene().pending_autopilot = 1;
    app->scene().pending_wavrusk = 1;
    app->frames(1);
    // The test disc's MAPHEAD has neither section: each start leaves the
    // thread stopped.
    EXPECT_EQ(app->out, "Auto Pilot: map head section 0x4dd\n");
    EXPECT_EQ(app->scene().pending_wavrusk, 1);
    app->frames(1);
    EXPECT_EQ(app->out, "Auto Pilot: map head section 0x4dd\nWavrusk: map head section 0x4e4\n");
    // A third frame adds no line, so each flag was cleared when its event started.
    app->frames(1);
    EXPECT_EQ(app->out, "Auto Pilot: map head section 0x4dd\nWavrusk: map head section 0x4e4\n");
}

}  // namespace
}  // namespace kq::scene_view
