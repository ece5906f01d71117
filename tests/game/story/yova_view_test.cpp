// The field's story systems on the test disc's map 15: old age and the
// death under black, the rebirth, a lost life with the lives box, the last
// life handing over to the death, and the egg box letting the waiting
// script run on.
#include "game/story/yova_view.hpp"

#include <gtest/gtest.h>

#include "engine/transform.hpp"
#include "formats/psx/pad.hpp"
#include "formats/story/egg_box.hpp"
#include "game/props/puppet.hpp"
#include "game/scene_view/actors.hpp"
#include "game/scene_view/fade.hpp"
#include "game/scene_view/field_app.hpp"
#include "game/scene_view/map_build.hpp"
#include "support/lines_in_order.hpp"

namespace kq::yova_view {
namespace {

using scene_view::kMapIdle;

std::unique_ptr<test::FieldApp> field(std::uint8_t lives) {
    auto built = test::FieldApp::build({"--scene", "15"});
    EXPECT_TRUE(built) << built.error().message;
    if (!built) return nullptr;
    auto app = std::move(*built);
    app->frames(1);
    app->scene().script_machine.state.game.partner.lives = lives;
    return app;
}

void request(test::FieldApp& app, std::uint8_t routine) {
    app.map().routine_request = 1;
    app.map().routine = routine;
}

// The lines of `out` that start with `prefix`, in order.
std::vector<std::string> lines_with(const std::string& out, std::string_view prefix) {
    std::vector<std::string> found;
    std::size_t at = 0;
    while (at < out.size()) {
        const std::size_t end = out.find('\n', at);
        const std::string line = out.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (line.starts_with(prefix)) found.push_back(line);
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return found;
}

using test::in_order;

// How many of the scene's actors are shown and how many hidden.
std::array<std::size_t, 2> actors_shown_hidden(engine::World& world) {
    std::array<std::size_t, 2> n{};
    for (auto [e, tag, visibility] :
         world.query<engine::Entity, const scene_view::SceneModelTag, engine::Maybe<const engine::Visibility>>()) {
        (void)e;
        (void)tag;
        ++n[visibility && *visibility == engine::Visibility::Hidden ? 1 : 0];
    }
    return n;
}

// The partner's 24 palette rows of 16 colours in its own VRAM, at (16, 488)
// (its placement's palette word 0x7a01).
std::vector<std::uint16_t> partner_palettes(engine::World& world) {
    std::vector<std::uint16_t> colours;
    const puppet::Puppet* partner = scene_view::find_actors(world).puppets[scene_view::kPartnerSlot];
    if (!partner) return colours;
    for (std::uint32_t y = 488; y < 512; ++y) {
        for (std::uint32_t x = 16; x < 32; ++x) colours.push_back(partner->model.vram.pixel(x, y));
    }
    return colours;
}

std::uint32_t death_frame(const test::FieldApp& app) {
    const auto& phase = app.app.world().resource<scene_view::Overworld>()->story.phase;
    const auto* run = phase ? std::get_if<yova::DeathRun>(&*phase) : nullptr;
    return run ? run->frame : 0;
}

TEST(YovaView, OldAgeDiesUnderBlackBreaksSixteenWavesAndIsReborn) {
    auto app = field(1);
    ASSERT_TRUE(app);
    request(*app, 3);
    app->frames(520);
    EXPECT_TRUE(in_order(app->out, {"Died of old age (routine 3)\n",
                                    "Death: YOVA's scene (old age, the iris; Tobrel's house is map 218)\n",
                                    "Death: to map 218 exit 1 under black (frame 35)\n", "Death: shard wave 15, ",
                                    "Death: shard wave 0, ", "Death: the dissolve is over (frame 440)\n"}));
    const std::vector<std::string> waves = lines_with(app->out, "Death: shard wave ");
    ASSERT_EQ(waves.size(), 16u);
    EXPECT_TRUE(waves[1].starts_with("Death: shard wave 14, "));
    EXPECT_TRUE(std::holds_alternative<yova::UnderBlack>(*app->scene().story.phase));
    EXPECT_EQ(app->scene().death_scene, 2);
    EXPECT_EQ(app->scene().story.darkness, 255);

    // The rebirth takes the egg the egg box chose.
    app->scene().story.chosen_egg = 2;
    app->out.clear();
    request(*app, 4);
    app->frames(160);
    EXPECT_TRUE(in_order(app->out, {"Rebirth: YOVA's sequence (routine 4)\n", "Rebirth: "}));
    const std::vector<std::string> reborn = lines_with(app->out, "Rebirth: ");
    ASSERT_GE(reborn.size(), 2u) << app->out << app->err;
    EXPECT_NE(reborn[1].find("egg 2;"), std::string::npos) << reborn[1];
    EXPECT_FALSE(app->scene().story.chosen_egg);
}

TEST(YovaView, ALostLifeShowsTheLivesBoxAndSendsTheTamerToTheElder) {
    auto app = field(2);
    ASSERT_TRUE(app);
    engine::World& world = app->app.world();
    const auto before = actors_shown_hidden(world);
    ASSERT_GE(before[0], 2u) << "the tamer and the partner are on the field";
    EXPECT_EQ(before[1], 0u);
    request(*app, 7);
    std::uint8_t darkest = 0;
    std::uint8_t shown = 0;  // the map's flag, until the warp replaces the map
    std::size_t all_hidden = 0;
    bool box_sound = false;
    for (int i = 0; i < 200; ++i) {
        app->frames(1);
        if (const auto fade = app->app.world().resource<scene_view::Fade>()) darkest = std::max(darkest, fade->level);
        shown = std::max(shown, app->map().lives_box_shown);
        const auto now = actors_shown_hidden(world);
        if (now[0] == 0 && now[1] >= 2) ++all_hidden;
        for (const vm::SoundRequest& r : app->app.world().resource<main::GameData>()->sound_requests)
            box_sound = box_sound || r == vm::SoundRequest{8, 0};
    }
    // Hidden under the box from its start (frame 35) to the warp (frame 137),
    // shown again in the house.
    EXPECT_GE(all_hidden, 90u);
    EXPECT_LE(all_hidden, 110u);
    EXPECT_EQ(actors_shown_hidden(world)[1], 0u);
    EXPECT_TRUE(box_sound) << "the box asks for sound 0 of the map's bank";
    EXPECT_TRUE(in_order(app->out, {"Lost a life (routine 7): 2 left, Tobrel's house is map 218\n",
                                    "Lost a life: to map 218 exit 1\n"}));
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(darkest, 160);
    EXPECT_EQ(app->scene().story.lives_box.state, -1);
    EXPECT_EQ(app->scene().story.resume, 1);
    EXPECT_FALSE(app->scene().story.phase);
    EXPECT_EQ(app->scene().death_scene, -1);
}

// The death's last phase darkens the partner's palettes in its own VRAM:
// black on its first frame, then back towards the colours they had.
TEST(YovaView, TheFadeRewritesThePartnersPalettesInItsOwnVram) {
    auto app = field(1);
    ASSERT_TRUE(app);
    engine::World& world = app->app.world();
    request(*app, 3);
    for (int i = 0; i < 600 && death_frame(*app) < 388; ++i) app->frames(1);
    ASSERT_EQ(death_frame(*app), 388u) << app->out;
    const std::vector<std::uint16_t> original = partner_palettes(world);
    ASSERT_EQ(original.size(), 384u);
    ASSERT_TRUE(std::any_of(original.begin(), original.end(), [](std::uint16_t c) { return (c & 0x7fff) != 0; }))
        << "the test disc's partner has colours";
    app->frames(1);
    const std::vector<std::uint16_t> black = partner_palettes(world);
    ASSERT_EQ(black.size(), original.size());
    for (std::size_t i = 0; i < black.size(); ++i) EXPECT_EQ(black[i], 0x8000) << "colour " << i;
    app->frames(49);
    ASSERT_EQ(death_frame(*app), 438u);
    const std::vector<std::uint16_t> late = partner_palettes(world);
    std::size_t brighter = 0;
    for (std::size_t i = 0; i < late.size(); ++i) {
        for (const int shift : {0, 5, 10}) {
            const int was = (original[i] >> shift) & 31, now = (late[i] >> shift) & 31;
            EXPECT_LE(now, was) << "colour " << i;
            if (now > 0) ++brighter;
        }
    }
    EXPECT_GT(brighter, 0u) << "the colours come back towards their own";
    // Once the fade is over the palettes are left as they are.
    app->frames(1);
    EXPECT_EQ(partner_palettes(world), late);
}

TEST(YovaView, TheLastLifeHandsOverToTheDeath) {
    auto app = field(0);
    ASSERT_TRUE(app);
    request(*app, 7);
    app->frames(160);
    EXPECT_TRUE(in_order(
        app->out, {"Lost a life (routine 7): 0 left, Tobrel's house is map 218\n", "Lost the last life: YOVA follows\n",
                   "Death: YOVA's scene (the last life; Tobrel's house is map 218)\n",
                   "Death: to map 218 exit 1 under black (frame 36)\n"}));
    EXPECT_TRUE(lines_with(app->out, "Lost a life: to map").empty());
    // A lost life asked while the death runs waits for it.
    request(*app, 7);
    app->frames(2);
    EXPECT_EQ(app->map().routine_request, 1);
    EXPECT_TRUE(lines_with(app->out, "Lost a life (routine 7)").size() == 1);
}

TEST(YovaView, TheEggBoxChoosesAnEggAndTheWaitingScriptRunsOn) {
    auto app = field(1);
    ASSERT_TRUE(app);
    engine::World& world = app->app.world();
    scene_view::Overworld& scene = app->scene();
    app->map().egg_box_request = 1;
    scene.script_machine.wait = vm::WaitState::HostRoutine;
    scene.script_machine.wait_arg = scene_view::kEggBoxRoutine;
    testing::internal::CaptureStdout();
    const std::uint16_t pads[] = {0, 0, 0, 0, 0, 0, 0, kPadLeft, 0, kPadCross, 0, 0, 0, 0};
    for (const std::uint16_t pad : pads) {
        scene.pad_held = pad;
        egg_box_system(world);
        EXPECT_EQ(scene.script_machine.wait, vm::WaitState::HostRoutine);
    }
    scene.pad_held = 0;
    egg_box_system(world);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "Egg box: open\nEgg box: egg 3\n");
    EXPECT_EQ(scene.story.chosen_egg, 3u);
    EXPECT_EQ(scene.script_machine.wait, vm::WaitState::Running);
}

// The rebirth holds the tamer and the clock: Circle opens no menu and the
// clock stands while it runs; once it is over both are the player's again.
TEST(YovaView, TheRebirthHoldsTheTamerAndTheClock) {
    auto built = test::FieldApp::build({"--scene", "15", "--walk", "none:1"});
    ASSERT_TRUE(built) << built.error().message;
    test::FieldApp& app = **built;
    app.frames(1);
    const auto clock_now = [&] {
        const game_state::Clock& c = app.scene().script_machine.state.game.clock;
        return std::array<std::int32_t, 2>{c.hour, c.minute};
    };
    const auto press_circle = [&] {
        app.scene().walk_queue->push_back({pad::kPadCircle, 1});
        app.scene().walk_queue->push_back({0, 1});
    };
    request(app, 4);
    app.frames(2);
    ASSERT_TRUE(app.scene().story.phase);
    const auto held = clock_now();
    press_circle();
    app.frames(100);
    EXPECT_EQ(app.out.find("Menu: opened at"), std::string::npos) << app.out;
    EXPECT_FALSE(app.scene().game_menu);
    EXPECT_EQ(clock_now(), held) << "100 frames are five minutes of a running clock";
    for (int i = 0; i < 600 && app.scene().story.phase; ++i) app.frames(1);
    ASSERT_FALSE(app.scene().story.phase) << app.out;
    app.frames(100);
    EXPECT_NE(clock_now(), held) << "the clock runs again";
    press_circle();
    app.frames(10);
    EXPECT_NE(app.out.find("Menu: opened at"), std::string::npos) << app.out;
}

// The death takes the partner kind's height (its second size in the kind
// table) for the camera's distance and the sparks' source, which lies
// that height and 100 above the partner at the map's origin.
TEST(YovaView, TheDeathTakesThePartnerKindsHeight) {
    auto app = field(1);
    ASSERT_TRUE(app);
    main::GameData& data = *app->app.world().resource_mut<main::GameData>();
    ASSERT_LT(data.partner_type, data.creature_types.size());
    data.creature_types[data.partner_type].second_size = 300;
    request(*app, 3);
    for (int i = 0; i < 600 && death_frame(*app) < 200; ++i) app->frames(1);
    ASSERT_EQ(death_frame(*app), 200u);
    const auto* run = std::get_if<yova::DeathRun>(&*app->scene().story.phase);
    ASSERT_TRUE(run);
    EXPECT_EQ(run->height, 300);
    EXPECT_EQ(run->place.y, 0);
    EXPECT_EQ(run->lift, -400);
}

}  // namespace
}  // namespace kq::yova_view
