// The ending's menus on the test disc's map 15: the clear-data save prompt
// that the request section's scene event 53 opens, declined or written, and
// the Save Machine menu of scene event 54 registering the partner in a
// block; each lets the script waiting on its event run on.
#include "game/story/ending_view.hpp"

#include <gtest/gtest.h>

#include "formats/menus/main_menu.hpp"
#include "formats/story/ending.hpp"
#include "game/scene_view/field_app.hpp"
#include "game/story/title_view.hpp"
#include "support/test_disc.hpp"

namespace kq::ending_view {
namespace {

using main_menu::kPadCross;
using main_menu::kPadDown;

std::unique_ptr<test::FieldApp> field(std::vector<std::string> args = {}) {
    args.insert(args.begin(), {"--scene", "15"});
    auto built = test::FieldApp::build(std::move(args));
    EXPECT_TRUE(built) << built.error().message;
    return built ? std::move(*built) : nullptr;
}

// Steps the open menu with each pad in turn (a free frame after each), then
// with no pad until it closes; the lines printed.
std::string press(test::FieldApp& app, std::initializer_list<std::uint16_t> pads) {
    engine::World& world = app.app.world();
    scene_view::Overworld& scene = app.scene();
    testing::internal::CaptureStdout();
    for (int i = 0; i < 10; ++i) {
        scene.pad_pressed = 0;
        menu_system(world);
    }
    for (const std::uint16_t pad : pads) {
        scene.pad_pressed = pad;
        menu_system(world);
        scene.pad_pressed = 0;
        for (int i = 0; i < 3; ++i) menu_system(world);
    }
    for (int i = 0; i < 200 && scene.story.ending_menu; ++i) menu_system(world);
    return testing::internal::GetCapturedStdout();
}

TEST(EndingMenus, TheClearDataPromptDeclinedLetsTheRequestSectionRunOn) {
    auto app = field({"--call", fmt::format("0:{}", test::kTestDiscRequestSection)});
    ASSERT_TRUE(app);
    app->scene().script_machine.state.game.partner.max_hp = 321;
    app->scene().script_machine.state.game.partner.offense = 45;
    app->frames(8);
    ASSERT_NE(app->out.find("Ending: the clear-data save menu\n"), std::string::npos) << app->out;
    scene_view::Overworld& scene = app->scene();
    ASSERT_TRUE(scene.story.ending_menu);
    EXPECT_FALSE(scene.script_machine.stopped) << "the section waits for the menu";
    EXPECT_EQ(app->out.find("Item 0x23 lies"), std::string::npos);

    // The stored record goes into the Save Machine's last block.
    const auto& blocks = scene.script_machine.state.battle_records;
    ASSERT_EQ(blocks.size(), kSaveBlocks);
    EXPECT_EQ(blocks[39].hp, 321);
    EXPECT_EQ(blocks[39].offense, 45);

    // Down to "no", then Cross.
    EXPECT_EQ(press(*app, {kPadDown, kPadCross}), "Ending: clear save declined\n");
    EXPECT_FALSE(scene.story.ending_menu);
    EXPECT_EQ(scene.save_request, 0);
    EXPECT_EQ(scene.clear_data_save, 0);
    app->frames(8);
    EXPECT_NE(app->out.find("Item 0x23 lies at tile (52, 45) (slot 0)\n"), std::string::npos) << app->out;
    EXPECT_TRUE(scene.script_machine.stopped) << "the section ran to its end";
}

TEST(EndingMenus, TheClearDataPromptWrittenAsksForTheClearSave) {
    auto app = field();
    ASSERT_TRUE(app);
    app->frames(1);
    app->map().ending_prompt_request = 1;
    // "Yes", then a slot of the list.
    const std::string out = press(*app, {kPadCross, kPadCross});
    EXPECT_EQ(out, "Ending: the clear-data save menu\nEnding: clear save written\n");
    scene_view::Overworld& scene = app->scene();
    EXPECT_EQ(scene.save_request, 1);
    EXPECT_TRUE(scene.save_slot_request);
    EXPECT_EQ(scene.clear_data_save, 1);
}

TEST(EndingMenus, TheSaveMachineRegistersThePartnerInTheChosenBlock) {
    auto app = field();
    ASSERT_TRUE(app);
    app->frames(1);
    scene_view::Overworld& scene = app->scene();
    scene.script_machine.state.game.partner.kind = 7;
    scene.script_machine.state.game.partner.moves = {1, 2, 3, 4};
    scene.script_machine.stopped = false;
    scene.script_machine.wait = vm::WaitState::HostRoutine;
    scene.script_machine.wait_arg = 54;
    app->map().save_machine_request = 1;
    // The question's "yes", block 0 of the list, the confirmation's "yes".
    const std::string out = press(*app, {kPadCross, kPadCross, kPadCross});
    EXPECT_EQ(out,
              "Save Machine: menu 0x3c\n"
              "Save Machine: the partner registered in block 0\n"
              "Save Machine: save written\n");
    const auto& blocks = scene.script_machine.state.battle_records;
    ASSERT_EQ(blocks.size(), kSaveBlocks);
    EXPECT_EQ(blocks[0].zendrak, 7);
    EXPECT_EQ(blocks[0].moves, (std::array<std::uint8_t, 3>{1, 2, 3}));
    EXPECT_EQ(blocks[1].zendrak, 0) << "only the chosen block";
    EXPECT_EQ(scene.save_request, 1);
    EXPECT_EQ(scene.script_machine.wait, vm::WaitState::Running);
    scene.script_machine.stopped = true;

    // "No" at the question leads to the save prompt; "no" there too: nothing
    // stored, nothing saved.
    scene.save_request = 0;
    app->map().save_machine_request = 1;
    EXPECT_EQ(press(*app, {kPadDown, kPadCross, kPadDown, kPadCross}),
              "Save Machine: menu 0x3c\nSave Machine: save declined\n");
    EXPECT_EQ(blocks[1].zendrak, 0);
    EXPECT_EQ(scene.save_request, 0);
}

}  // namespace
}  // namespace kq::ending_view

namespace kq::ending_view {
namespace {

// Scene event 48 on map 15: the farewell runs 60 fading frames, 20 of
// particles with the spin and 23 of the rise; a second request meanwhile is
// ignored; then the field scene goes and the title chain plays movie 3 and
// shows the landing.
TEST(Farewell, RunsOnTheFieldAndHandsBackToTheTitle) {
    auto app = field();
    ASSERT_TRUE(app);
    app->frames(1);
    app->map().farewell_request = 1;
    app->frames(30);
    ASSERT_TRUE(app->scene().story.farewell);
    EXPECT_EQ(app->scene().story.farewell->frame, 30) << "the first step runs in the frame of the request";
    app->map().farewell_request = 1;
    app->frames(40);
    const FarewellState& f = *app->scene().story.farewell;
    EXPECT_EQ(f.phase, 1);
    EXPECT_LE(f.particles.size(), kMaxParticles);
    const gte::AngleTriple spin = app->actor(scene_view::kPartnerSlot)->poses[0].rotation;
    EXPECT_NE(spin.x(), 0);
    EXPECT_EQ(spin.x(), spin.y());
    EXPECT_EQ(spin.y(), spin.z());

    app->frames(60);
    const std::string over = "Ending: the farewell is over; the game loop ends (MAIN_STATE 3)\n";
    const std::size_t at = app->out.find(over);
    ASSERT_NE(at, std::string::npos) << app->out;
    EXPECT_EQ(app->out.find("Ending: the farewell starts\n"), app->out.rfind("Ending: the farewell starts\n"));
    EXPECT_NE(app->out.find("Ending: movie 3, then the landing screen\n", at), std::string::npos) << app->out;
    engine::World& world = app->app.world();
    EXPECT_FALSE(world.resource<scene_view::Overworld>()) << "the field scene is gone";
    EXPECT_FALSE(world.resource<scene_view::MapScene>());
    EXPECT_TRUE(world.resource<title_view::TitleRun>());
    EXPECT_EQ(app->err, "");
}

}  // namespace
}  // namespace kq::ending_view
