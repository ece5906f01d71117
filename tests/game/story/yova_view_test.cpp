// The field's story systems on the test disc's map 15: old age and the
// death under black, the rebirth, a lost life with the lives box, the last
// life handing over to the death, and the egg box letting the waiting
// script run on.
#include "game/story/yova_view.hpp"

#include <gtest/gtest.h>

#include "game/scene_view/fade.hpp"
#include "game/scene_view/field_app.hpp"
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
    request(*app, 7);
    std::uint8_t darkest = 0;
    std::uint8_t shown = 0;  // the map's flag, until the warp replaces the map
    for (int i = 0; i < 200; ++i) {
        app->frames(1);
        if (const auto fade = app->app.world().resource<scene_view::Fade>()) darkest = std::max(darkest, fade->level);
        shown = std::max(shown, app->map().lives_box_shown);
    }
    EXPECT_TRUE(in_order(app->out, {"Lost a life (routine 7): 2 left, Tobrel's house is map 218\n",
                                    "Lost a life: to map 218 exit 1\n"}));
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(darkest, 160);
    EXPECT_EQ(app->scene().story.lives_box.state, -1);
    EXPECT_EQ(app->scene().story.resume, 1);
    EXPECT_FALSE(app->scene().story.phase);
    EXPECT_EQ(app->scene().death_scene, -1);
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

}  // namespace
}  // namespace kq::yova_view
