// Field scripts acting on the scene of the test disc: the called section of
// MAPHEAD (kTestDiscCallSection) shows its text, waits for Cross, walks the
// partner, places an item and waits for its battle, which is fought, or
// which the command line's outcome ends.

#include <algorithm>
#include <gtest/gtest.h>
#include <string>

#include "game/main/game_data.hpp"
#include "game/scene_view/field_app.hpp"
#include "game/scene_view/map_scene.hpp"
#include "support/lines_in_order.hpp"
#include "support/test_disc.hpp"
#include "support/test_disc_story.hpp"

namespace kq::scene_view {
namespace {

const std::string kCall = fmt::format("0:{}", test::kTestDiscCallSection);
// No NPC is on the map: the partner fights the talking NPC that is not there.
constexpr const char* kSetup =
    "Battle: setup on map 15: fighters [1, 255], running [], off the map [], commands [0b, 01, 07, 06, 05, 03], "
    "1: buffs 1 finisher 3000\n";

std::unique_ptr<test::FieldApp> call_app(std::vector<std::string> args) {
    args.insert(args.begin(), {"--scene", "15", "--call", kCall});
    auto built = test::FieldApp::build(std::move(args));
    EXPECT_TRUE(built) << built.error().message;
    return built ? std::move(*built) : nullptr;
}

using test::in_order;

std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST(ScriptScene, TheTextWaitsForCrossThenThePartnerWalksAndTheBattleWaits) {
    auto app = call_app({"--walk", "none:12,cross:1,none:1"});
    ASSERT_TRUE(app);
    app->frames(10);
    // The thread's speaker is the tamer: its name heads the text.
    EXPECT_EQ(app->out,
              fmt::format("Debug call: script 0 section {}\ntext: Tamer / Hello\n", test::kTestDiscCallSection));
    const vm::ScriptMachine& m = app->scene().script_machine;
    EXPECT_EQ(m.wait, vm::WaitState::TextBox);
    EXPECT_TRUE(app->map().script_box && app->map().script_box->fully_open());
    const gte::Vec3 partner = app->position(kPartnerSlot);

    app->frames(4);  // Cross: the walk starts and the thread waits for it
    EXPECT_EQ(m.wait, vm::WaitState::Actor);
    EXPECT_EQ(app->out.find("Item 0x21"), std::string::npos);
    // Up to the frame the walk ends in (the battle poses the partner after it).
    for (int i = 0; i < 60 && app->out.find("Item 0x21") == std::string::npos; ++i) app->frames(1);
    EXPECT_NE(app->position(kPartnerSlot), partner);
    // It stopped on the tile of its target.
    EXPECT_EQ(app->position(kPartnerSlot)[0] / 100, test::kTestDiscCallWalkX / 100);
    EXPECT_EQ(app->position(kPartnerSlot)[2] / -100, test::kTestDiscCallWalkZ / -100);
    app->frames(30);
    EXPECT_TRUE(in_order(app->out, {"Item 0x21 lies at tile (50, 45) (slot 0)\n", kSetup})) << app->out;
    EXPECT_EQ(count(app->out, "Battle: setup"), 1u) << "set up once while it waits";
    EXPECT_TRUE(app->scene().battle);
    EXPECT_EQ(m.wait, vm::WaitState::InBattle);
    EXPECT_FALSE(m.stopped);
    EXPECT_EQ(app->out.find("Item 0x22"), std::string::npos);
}

TEST(ScriptScene, TheCommandLinesOutcomeEndsTheBattle) {
    // Won at 5:00: twenty minutes pass, the partner (a new game's, at 50
    // happiness and 50 discipline) gains 2 happiness and 5 tiredness, and
    // before 6:00 a won battle gives no time-of-day bytes; the thread runs
    // to its end once the camera is back on the tamer.
    {
        auto app = call_app({"--hour", "5", "--battle-result", "won", "--walk", "none:12,cross:1,none:1"});
        ASSERT_TRUE(app);
        app->frames(150);
        EXPECT_TRUE(in_order(app->out, {"Item 0x21 lies at tile (50, 45) (slot 0)\n",
                                        "Battle: debug (Won) -> 05:20, happiness 52, discipline 50, tiredness 5, "
                                        "AfterBattle { daytime: 0, skip_daytime: 0 }\n",
                                        "Item 0x22 lies at tile (51, 45) (slot 1)\n"}))
            << app->out;
        EXPECT_EQ(app->out.find("Battle: setup"), std::string::npos) << "the command line's outcome needs no fight";
        EXPECT_TRUE(app->scene().script_machine.stopped);
        EXPECT_EQ(app->scene().script_machine.state.pstats[255], 1);
        EXPECT_FALSE(app->app.world().resource<main::GameData>()->hold_silence);
        EXPECT_EQ(app->err, "");
    }
    // Lost: the music holds its silence, and the script goes on in MAPHEAD's
    // death section, which asks for a lost life (routine 7) instead of the
    // rest of the calling section.
    {
        auto app = call_app({"--hour", "5", "--battle-result", "lost", "--walk", "none:12,cross:1,none:1"});
        ASSERT_TRUE(app);
        app->frames(150);
        EXPECT_NE(app->out.find("Battle: debug (Lost) -> 05:20, happiness 20, discipline 30, tiredness 0, "),
                  std::string::npos)
            << app->out;
        EXPECT_TRUE(app->app.world().resource<main::GameData>()->hold_silence);
        EXPECT_EQ(app->err, "");
        EXPECT_TRUE(vm::trigger(app->scene().script_machine.state, test::kTestDiscLostLifeTrigger));
        EXPECT_EQ(app->map().routine, 7);
        EXPECT_EQ(app->out.find("Item 0x22"), std::string::npos);
    }
}

// The outcome of a battle that was fought is used once, and before the
// command line's.
TEST(ScriptScene, AFoughtBattlesOutcomeComesFirstAndIsUsedUp) {
    auto app = call_app({"--hour", "5", "--battle-result", "lost", "--walk", "none:12,cross:1,none:1"});
    ASSERT_TRUE(app);
    app->scene().battle_outcome = 2;  // kept until a battle is waited for
    app->frames(150);
    EXPECT_NE(app->out.find("Battle: fought (Won) -> 05:20"), std::string::npos) << app->out;
    EXPECT_EQ(app->out.find("(Lost)"), std::string::npos) << app->out;
    EXPECT_EQ(app->scene().battle_outcome, kNone);
}

}  // namespace
}  // namespace kq::scene_view
