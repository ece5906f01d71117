// The battle entry: the phase cues in their order, the battle's banks at
// its start (its enemies in slots 5 to 7 only), the map's bank back once the
// fight is decided, the enemies' sound types, the HUD anchor taken once a
// battle, the battle code's sound requests handed over, and a paused game.

#include "game/scene_view/battle_entry.hpp"

#include <gtest/gtest.h>

#include "formats/audio/vab.hpp"
#include "game/main/game_data.hpp"
#include "game/scene_view/battle_fixture.hpp"
#include "game/scene_view/sound_banks.hpp"
#include "game/test_disc_data.hpp"
#include "support/battle_builder.hpp"
#include "support/error_text.hpp"
#include "support/test_disc.hpp"

namespace kq::scene_view {
namespace {

using Cues = std::vector<vm::SoundRequest>;

// Builds the battle as one row of the phase table sees it. An absent intro or end leaves that
// optional empty, which differs from a present one with the value 0: an end of 0 already counts as
// decided.
SceneBattle with(std::int32_t countdown, std::optional<std::uint8_t> intro, std::optional<std::uint64_t> end) {
    SceneBattle b;
    b.start_countdown = countdown;
    if (intro) b.intro = BattleIntro{*intro, 0};
    if (end) b.outcome = BattleEnd{*end, 0};
    return b;
}

TEST(BattleEntry, ThePhaseCuesComeInTheirOrder) {
    struct Case {
        const char* what;
        BattlePhase before;
        SceneBattle now;
        Cues cues;
        bool started, decided;
    };
    // The first and last rows share the same present state, (0, 1, 0). Only the first value of the
    // earlier phase differs, 255 against 2, and that turns three cues into none. An end of 0 after
    // 255 gives 0x15 and sets decided, while an end of 1 after 0 gives 0x18 and leaves decided
    // false.
    const Case cases[] = {
        {"no battle before", {255, 255, true}, with(0, 1, 0), {}, false, false},
        {"the start", {2, 255, true}, with(0, 0, std::nullopt), {{0, 0x10}}, true, false},
        {"still counting", {2, 255, true}, with(3, std::nullopt, std::nullopt), {}, false, false},
        {"the intro's second stage", {0, 255, false}, with(0, 1, std::nullopt), {{0, 0x11}}, false, false},
        {"the second stage goes on", {1, 255, false}, with(0, 1, std::nullopt), {}, false, false},
        {"decided", {2, 255, false}, with(0, std::nullopt, 0), {{0, 0x15}}, false, true},
        {"the closing steps", {2, 0, false}, with(0, std::nullopt, 1), {{0, 0x18}}, false, false},
        {"an end value of 2", {2, 255, false}, with(0, std::nullopt, 2), {}, false, false},
        {"all at once", {2, 255, true}, with(0, 1, 0), {{0, 0x10}, {0, 0x11}, {0, 0x15}}, true, true},
    };
    for (const Case& c : cases) {
        const PhaseChange got = phase_change(c.before, c.now);
        EXPECT_EQ(got.cues, c.cues) << c.what;
        EXPECT_EQ(got.started, c.started) << c.what;
        EXPECT_EQ(got.decided, c.decided) << c.what;
    }
}

TEST(BattleEntry, TheEnemiesSoundTypesComeFromTheirNpcs) {
    MapScene map;
    npc::NpcRecord r;
    r.words[0] = 9;
    map.npc_records = {r};
    // The first entry is the partner and is dropped, so five entries give four types. Slot 2 is
    // record 0 and yields 9. Slot 3 would be record 1, which the map lacks, and slots 0 and 1 are
    // no NPCs, so these yield 0.
    EXPECT_EQ(enemy_sound_types(std::vector<std::uint8_t>{1, 2, 3, 0, 1}, map),
              (std::vector<std::uint8_t>{9, 0, 0, 0}));
    // An empty list has no first entry to drop and must give an empty result.
    EXPECT_EQ(enemy_sound_types(std::vector<std::uint8_t>{}, map), (std::vector<std::uint8_t>{}));
}

// A set-up battle in its last countdown frame, with four opponents of
// types 1, 2, 3 and 5, on a data set of its own (the banks change).
struct Entry : test::BattleGround {
    main::GameData sounds = test::load_test_disc_data().value();
    Overworld scene = Overworld::create(MapField{}, std::nullopt);
    engine::Entity partner;
    std::string out;

    Entry() {
        // The fighter type's radius and second size are set only in the fixture's shared data set,
        // so they are copied into this fresh one.
        sounds.creature_types = data.creature_types;
        scene.map_field = field;
        map.map_id = test::kTestDiscMapId;
        // Only the tamer and the partner get actors. The four opponents exist as NPC records and
        // list entries alone.
        spawn(0, {-600, 0, -600});
        partner = spawn(1, {0, 0, 0});
        SceneBattle b;
        b.fighter_list = {1};
        for (std::int16_t type : {1, 2, 3, 5}) {
            npc::NpcRecord r;
            r.words[0] = type;
            map.npc_records.push_back(r);
            // The record is pushed first, so its slot is the new size plus one: the first opponent
            // gets slot 2 and the fourth slot 5.
            b.fighter_list.push_back(static_cast<std::uint8_t>(map.npc_records.size() + 1));
        }
        b.setup_records = {new_setup_record(100, 20, 1)};
        b.command_window.open = 1;
        b.command_count = 6;
        // One frame takes this to 0, so the first call of frame() is the one that starts the
        // battle.
        b.start_countdown = 1;
        scene.battle = std::move(b);
    }

    // Tells which bank lies in a slot by its master volume, which the test disc's banks use as a
    // mark. An empty slot gives no value, so it can't be mistaken for a volume of 0.
    std::optional<std::uint8_t> slot_mark(std::uint8_t slot) const {
        const auto bank = sounds.sound.bank_list.find(slot);
        return bank ? std::optional<std::uint8_t>(bank->master_volume) : std::nullopt;
    }

    // Runs one battle entry over a fresh query and appends what it printed to `out`, so a test can
    // compare the text of several frames at once. The result is the scene's new fade level, or
    // nothing when the battle has no fade.
    std::optional<std::uint8_t> frame(std::uint8_t fade = 0) {
        ActorQuery query = actors();
        testing::internal::CaptureStdout();
        const auto level = battle_entry(scene, sounds, map, query, fade);
        out += testing::internal::GetCapturedStdout();
        return level;
    }
};

TEST(BattleEntry, TheStartLoadsTheBattlesBankAndThreeEnemyBanks) {
    Entry e;
    ASSERT_TRUE(load_map_sound_bank(e.sounds, 0));
    // Read after the map's own bank is in, so the four changes expected below are the battle's
    // bank and the enemies' three.
    const std::uint32_t changes = e.sounds.sound.bank_list.change_counter;
    e.frame();
    EXPECT_EQ(e.out, "Battle: 0 move effects loaded\nMap sounds: SB\n") << "no error for the fourth enemy";
    EXPECT_EQ(e.slot_mark(vab::kMapBankSlot), test::kTestDiscFixedBankMarks[2]);
    EXPECT_EQ(e.sounds.map_bank.mode, 0);
    EXPECT_EQ(e.slot_mark(5), 101);
    EXPECT_EQ(e.slot_mark(6), 102);
    EXPECT_EQ(e.slot_mark(7), 103);
    EXPECT_EQ(e.sounds.sound.bank_list.change_counter, changes + 4);
    EXPECT_EQ(e.sounds.sound_requests, (Cues{{0, 0x10}}));
}

TEST(BattleEntry, TheHudAnchorIsTakenOnceABattle) {
    Entry e;
    e.frame();
    EXPECT_EQ(e.scene.battle->hud_anchor_taken, 0) << "no fight yet";
    // The intro's 200 frames over and the title's tiles in place and gone
    // at once: the fight begins two frames later.
    ASSERT_TRUE(e.scene.battle->intro);
    e.scene.battle->intro->pieces = battle_text::TextPieces{};
    e.scene.battle->intro->intro_frames = 200;
    e.frame();
    EXPECT_EQ(e.scene.battle->hud_anchor_taken, 0) << "the title flies apart";
    e.frame();
    ASSERT_TRUE(e.scene.battle->battle);
    EXPECT_EQ(e.scene.battle->hud_anchor_taken, 1);
    const std::array<std::int32_t, 2> first = e.scene.battle->hud_anchor;
    ActorQuery query = e.actors();
    // The anchor is worked out again while the partner still stands where it did when the battle
    // took it. This has to come before the partner is moved.
    EXPECT_EQ(first, hud_anchor(query, e.map, e.sounds));
    EXPECT_EQ(e.scene.battle->command_cursor, 5u) << "the cursor on the last command";
    e.player(e.partner).poses[0].translation = {2000, 0, 2000};
    e.frame();
    EXPECT_EQ(e.scene.battle->hud_anchor, first) << "kept for the whole battle";
    // Ending the fight clears the mark, so that the next battle takes an anchor of its own.
    e.scene.battle->battle.reset();
    e.frame();
    EXPECT_EQ(e.scene.battle->hud_anchor_taken, 0);
}

TEST(BattleEntry, TheBattleCodesSoundsGoToTheAudioSide) {
    Entry e;
    // With the countdown already at 0 no start cue is added, and the request list holds the battle
    // code's sounds alone.
    e.scene.battle->start_countdown = 0;
    e.scene.battle->battle = test::test_battle(1);
    e.scene.battle->sound_ids = {0x0312, 0x44};
    e.scene.battle->slot_starts = {{3, 0x21}};
    e.scene.battle->slot_stops = {3, 4};
    e.frame();
    // Only the low byte of an id is passed on, under bank 8: 0x0312 becomes 0x12.
    EXPECT_EQ(e.sounds.sound_requests, (Cues{{8, 0x12}, {8, 0x44}}));
    EXPECT_EQ(e.sounds.kept_sound_requests, (std::vector<audio::KeptSound>{{3, 0x21}}));
    EXPECT_EQ(e.sounds.stop_kept_requests, (std::vector<std::uint64_t>{3, 4}));
    EXPECT_TRUE(e.scene.battle->sound_ids.empty());
    e.scene.battle->sound_ids = {0x50};
    // The id must stay in the list in this state, neither sent nor dropped.
    e.scene.battle->battle_state = BattleState::None;
    e.frame();
    EXPECT_EQ(e.scene.battle->sound_ids, (std::vector<std::uint32_t>{0x50})) << "held while the battle state is none";
}

TEST(BattleEntry, APausedGameDoesNotAdvance) {
    Entry e;
    e.scene.frozen = true;
    e.frame();
    // A single running frame would already end the countdown of 1, so two frames without any
    // change show the pause.
    e.frame();
    EXPECT_EQ(e.scene.battle->start_countdown, 1);
    EXPECT_EQ(e.out, "");
    EXPECT_TRUE(e.sounds.sound_requests.empty());
}

TEST(BattleEntry, TheBattlesFadeDrivesTheScenesFade) {
    Entry e;
    e.scene.battle->start_countdown = 0;
    e.scene.battle->battle = test::test_battle(1);
    e.scene.battle->scene_fade = title::FadeRamp::darkening(0);
    // The ramp starts at 0, so a level above 0 shows that this frame has already moved it on.
    const auto level = e.frame(0);
    ASSERT_TRUE(level);
    EXPECT_GT(*level, 0);
    e.scene.battle->scene_fade.reset();
    // Without a ramp the entry returns no level, even though the scene is still partly dark.
    EXPECT_FALSE(e.frame(*level));
}

TEST(BattleSounds, TheBattlesBankTakesTheMapsSlotAndTheMapsSectionComesBack) {
    main::GameData data = test::load_test_disc_data().value();
    // Loaded before the capture starts, so its line is not part of the text compared below.
    ASSERT_TRUE(load_map_sound_bank(data, 0));
    testing::internal::CaptureStdout();
    EXPECT_EQ(test::error_of(load_battle_map_bank(data)), "ok");
    EXPECT_EQ(test::error_of(load_map_sound_bank(data, 0)), "ok");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Map sounds: SB\nMap sounds: ESALL bank 0\n");
    // Mode 1 marks the map's own section; the battle's bank sets mode 0.
    EXPECT_EQ(data.map_bank.mode, 1);
}

}  // namespace
}  // namespace kq::scene_view
