// The field system's branches on the test disc's map 15: script tiles, the
// Cross tiles, the toilet tile, talking to NPCs, the tamer held while a
// section runs, an arena match or the Battle Mode scene is on, and the
// tournament registration's daily test.

#include "game/scene_view/field.hpp"

#include <gtest/gtest.h>

#include "game/scene_view/field_app.hpp"
#include "support/script_builder.hpp"

namespace kq::scene_view {
namespace {

constexpr std::uint8_t kCrossTile = 85;
constexpr std::uint8_t kCrossPstat = 21;
constexpr std::uint16_t kNpcZeroTrigger = 710;
constexpr std::uint16_t kDelaySection = 40;

// Map 15 with a Cross tile (85) over column 53, rows 54..55 (x 300..399, z
// -600..-401) and the toilet tile (120) on column 53, row 57 (z -800..-701),
// and MAPHEAD with the field's sections, NPC 0's talk (section 21 sets
// trigger 710), section 85 (adds 1 to pstat 21) and section 40 (waits 10
// frames).
test::DiscBuilder field_disc() {
    test::MapParts parts = test::test_disc_map_parts();
    for (std::size_t row = 54; row <= 55; ++row) parts.collision[row * 100 + 53] = kCrossTile;
    parts.collision[57 * 100 + 53] = 120;
    test::DiscBuilder disc = test::test_disc_with_map(parts);
    test::ScriptBuilder script;
    test::add_field_sections(script);
    script.section(21).raw({28, 0, kNpcZeroTrigger & 0xff, kNpcZeroTrigger >> 8}).end_section();
    script.section(kCrossTile).raw({31, 0, kCrossPstat, 1}).end_section();
    script.section(kDelaySection).delay(10).end_section();
    disc.remove_file("/SCN/MAPHEAD0.SCN");
    disc.add_file("/SCN/MAPHEAD0.SCN", script.build());
    return disc;
}

std::unique_ptr<test::FieldApp> field_app(std::vector<std::string> args) {
    args.insert(args.begin(), {"--scene", "15"});
    auto built = test::FieldApp::build(std::move(args), field_disc());
    EXPECT_TRUE(built) << built.error().message;
    return built ? std::move(*built) : nullptr;
}

std::uint8_t pstat(test::FieldApp& app, std::uint8_t n) { return app.scene().script_machine.state.pstats[n]; }

TEST(FieldTiles, ATouchTileStartsItsSectionEveryStoppedFrameAndSaysSoOnce) {
    auto app = field_app({"--tamer-at", "50,-250"});  // on the script tile 60
    ASSERT_TRUE(app);
    const std::uint8_t before = pstat(*app, test::kTestDiscTilePstat);
    app->frames(5);
    EXPECT_EQ(app->out, "Script tile 60: script 0\n");
    EXPECT_EQ(pstat(*app, test::kTestDiscTilePstat), before + 5);
    EXPECT_TRUE(app->scene().script_machine.stopped) << "the section ended in its frame";
    // Off the tile and back: the line comes again.
    anim::AnimPlayer& tamer = find_actors(app->app.world()).puppets[kTamerSlot]->model.player;
    anim::set_root_position(tamer, {300, 0, -250});
    app->frames(1);
    EXPECT_EQ(app->scene().on_script_tile, 0);
    anim::set_root_position(tamer, {50, 0, -250});
    app->frames(1);
    EXPECT_EQ(app->out, "Script tile 60: script 0\nScript tile 60: script 0\n");
    EXPECT_EQ(pstat(*app, test::kTestDiscTilePstat), before + 6);
}

TEST(FieldTiles, ACrossTileFiresOnlyOnTheFrameCrossIsPressed) {
    auto app = field_app({"--tamer-at", "350,-500", "--walk", "none:2,cross:3,none:1"});
    ASSERT_TRUE(app);
    app->frames(2);
    EXPECT_EQ(app->out, "");
    app->frames(1);  // pressed
    EXPECT_EQ(app->out, "Script tile 85: script 0\n");
    EXPECT_EQ(pstat(*app, kCrossPstat), 1);
    app->frames(3);  // held, then let go
    EXPECT_EQ(app->out, "Script tile 85: script 0\n");
    EXPECT_EQ(pstat(*app, kCrossPstat), 1);
    EXPECT_EQ(app->scene().on_script_tile, 0) << "standing on it without Cross clears the mark";
}

TEST(FieldTiles, TheToiletTileNeedsTheToiletNeed) {
    for (const bool need : {false, true}) {
        auto app = field_app({"--tamer-at", "350,-750"});
        ASSERT_TRUE(app);
        // A partner far from its next poop either way, so that the care step
        // stays out of the way of the tile.
        auto& pet = app->scene().script_machine.state.game.partner;
        pet.poop_level = 100;
        pet.pooping_timer = 1000;
        if (need) pet.condition |= partner::kNeedsPoop;
        app->frames(2);
        EXPECT_EQ(app->out, need ? "Toilet tile: map head section 0x4e2\nToilet tile: map head section 0x4e2\n" : "")
            << need;
        EXPECT_EQ(app->scene().on_script_tile, 0);
    }
}

TEST(FieldTalk, AnNpcTalksOnCrossOrOnTouchByItsTalkMode) {
    // The tamer walks up into NPC 0 at (100, 0, 300).
    const struct {
        const char* name;
        std::uint8_t mode;
        const char* walk;
        bool talks;
    } cases[] = {
        {"Cross mode, no Cross", 0, "up:7", false},
        {"Cross mode with Cross", 0, "up:5,up+cross:1,up:1", true},
        {"touch mode", 1, "up:7", true},
    };
    for (const auto& c : cases) {
        auto app = field_app({"--npcs", "--tamer-at", "100,100", "--walk", c.walk});
        ASSERT_TRUE(app);
        app->map().npc_slots[0].talk |= std::uint32_t{c.mode} << 24;
        app->frames(7);
        const bool talked = app->out.find("Talk: NPC script 21 (script 0)\n") != std::string::npos;
        EXPECT_EQ(talked, c.talks) << c.name << ": " << app->out;
        EXPECT_EQ(vm::trigger(app->scene().script_machine.state, kNpcZeroTrigger), c.talks) << c.name;
        EXPECT_EQ(app->scene().talk_slot, c.talks ? 2 : kNone) << c.name;
        // Touching it without talking leaves the tamer stopped against it.
        EXPECT_LT(app->position(kTamerSlot)[2], 300 - 2 * test::kTestDiscFieldRadius) << c.name;
    }
}

TEST(FieldScript, WhileASectionRunsTheTamerDoesNotWalk) {
    auto app = field_app({"--tamer-at", "300,0", "--call", "0:40", "--walk", "up:20"});
    ASSERT_TRUE(app);
    app->frames(1);  // the call starts
    EXPECT_EQ(app->out, "Debug call: script 0 section 40\n");
    app->frames(9);
    EXPECT_FALSE(app->scene().script_machine.stopped);
    EXPECT_EQ(app->position(kTamerSlot), (gte::Vec3{300, 0, 0}));
    EXPECT_EQ(app->scene().field_free, 0);
    app->frames(4);  // the delay ends, then the tamer walks up
    EXPECT_TRUE(app->scene().script_machine.stopped);
    EXPECT_GT(app->position(kTamerSlot)[2], 0);
}

TEST(FieldScript, AnArenaMatchAndTheBattleModeSceneHoldTheTamer) {
    // No script waits for an arena match (the tournament run hands it over)
    // nor runs the Battle Mode scene: the tamer neither walks nor opens the
    // game menu there.
    struct Case {
        const char* name;
        bool arena_match;
        bool battle_mode;
        bool walks;
    } cases[] = {
        {"the field", false, false, true},
        {"an arena match", true, false, false},
        {"the Battle Mode scene", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto app = field_app({"--tamer-at", "300,0", "--walk", "up:10,circle:1,none:2"});
        ASSERT_TRUE(app);
        if (c.arena_match) {
            app->scene().battle = SceneBattle{};
            app->scene().battle->versus = Versus{};
        }
        app->scene().battle_mode = c.battle_mode;
        app->frames(13);
        EXPECT_EQ(app->position(kTamerSlot)[2] > 0, c.walks);
        EXPECT_EQ(app->scene().game_menu.has_value(), c.walks);
    }
}

TEST(FieldTournament, ARegistrationDropsLapsesOrWaits) {
    struct Case {
        const char* name;
        bool other_kind;
        std::int16_t hour, minute;
        const char* out;
        bool registered_after;
    };
    for (const Case& c : {
             Case{"the partner changed", true, 12, 0, "Tournament: the partner changed, registration dropped\n", false},
             Case{"23:01 of the day", false, 23, 1, "Tournament: map head section 0x4da\n", false},
             Case{"before 12:00", false, 11, 59, "", true},
         }) {
        auto app = field_app({"--trigger", "37"});
        ASSERT_TRUE(app);
        save::State& state = app->scene().script_machine.state;
        state.pstats[kRegisteredKindPstat] =
            static_cast<std::uint8_t>(state.game.partner.kind + (c.other_kind ? 1 : 0));
        state.pstats[kTournamentDayPstat] = static_cast<std::uint8_t>(state.game.clock.day);
        state.game.clock.hour = c.hour;
        state.game.clock.minute = c.minute;
        app->frames(3);
        EXPECT_EQ(app->out, c.out) << c.name;
        EXPECT_EQ(vm::trigger(state, kRegisteredTrigger), c.registered_after) << c.name;
    }
}

}  // namespace
}  // namespace kq::scene_view
