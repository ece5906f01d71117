// The fighters' entrances on a headless arena: both fighters take their
// start points and walk in by their walking animation, the partner first;
// the name's letters and the stat bars with their counting sound; Cross
// ending an entrance; pad 2's Cross only for Battle Mode's opponent; and a
// fighter missing from the scene letting the fight begin at once.

#include "game/tournament_view/match_scene.hpp"

#include <gtest/gtest.h>

#include "formats/battle/field_setup.hpp"
#include "game/main/game_data.hpp"
#include "game/scene_view/arena_match.hpp"
#include "game/scene_view/battle_fixture.hpp"
#include "game/tournament_view/tournament_run.hpp"

namespace kq::tournament_view {
namespace {

// Goes on one character after each match, so overlapping ones count too: "aa" is found twice in
// "aaa".
std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

constexpr vm::SoundRequest kBarSoundRequest{0x16, 0x00};  // 5632

// The partner (key 1) and slot 7's opponent (key 9) on arena `arena`, the
// partner of kind 60 with HP 500, MP 100 and stats 30, 40, 50, 60, the
// opponent with HP 300, MP 80 and stats 11, 12, 13, 14.
struct Entrance : test::BattleGround {
    scene_view::Overworld scene = scene_view::Overworld::create(scene_view::MapField{}, std::nullopt);
    TournamentRun run;
    std::string out;
    engine::Entity partner;
    std::optional<engine::Entity> opponent;
    // Per frame: the match state after the step and whether it queued the bars' sound.
    std::vector<arena::MatchIntro> states;
    // Runs parallel to states: index i in both is the same frame.
    std::vector<bool> sounds;

    // The spawn points are not the arenas' start points, so a test can tell that the entrance
    // moved the fighters. Without an opponent the optional stays empty and must not be
    // dereferenced.
    explicit Entrance(std::uint64_t arena, bool with_opponent = true) {
        partner = spawn(1, {0, 0, 0});
        if (with_opponent) opponent = spawn(9, {800, 0, 0});
        ArenaScene a;
        a.arena = arena;
        run.arena = std::move(a);
        game_state::Partner& p = scene.script_machine.state.game.partner;
        p.kind = 60;
        p.hp = 500;
        p.mp = 100;
        p.offense = 30;
        p.defense = 40;
        p.speed = 50;
        p.brains = 60;
        // The record list must reach the opponent's slot before it is indexed below.
        map.npc_records.resize(kOpponentSlot + 1);
        map.npc_records[kOpponentSlot].words[0] = static_cast<std::int16_t>(test::kFighterType);
        battle::NpcBattleStats s;
        s.hp = s.max_hp = 300;
        s.mp = s.max_mp = 80;
        s.offense = 11;
        s.defense = 12;
        s.speed = 13;
        s.brains = 14;
        battle::set_npc_battle_stats(map.npc_records[kOpponentSlot], s);
        // Starts with an empty queue, so the first frame's sound flag reports only what that frame
        // queued.
        data.sound_requests.clear();
    }
    ~Entrance() { data.sound_requests.clear(); }

    // Both pads count as pressed for this frame only, since the next call overwrites them. The
    // state and sound are recorded after the step and before the queue is emptied; otherwise one
    // request would be counted again in later frames. Animations play last, so the movement they
    // add is what the next step finds.
    void frame(std::uint16_t pad = 0, std::uint16_t pad2 = 0) {
        scene.pad_pressed = pad;
        scene.pad2_pressed = pad2;
        scene_view::ActorQuery query = actors();
        testing::internal::CaptureStdout();
        step_match_scene(run, scene, map, data, query);
        out += testing::internal::GetCapturedStdout();
        states.push_back(run.match_state);
        sounds.push_back(std::ranges::count(data.sound_requests, kBarSoundRequest) != 0);
        data.sound_requests.clear();
        play_animations();
    }
    // Frames until the fight is pending (at most `limit`).
    void run_to_fight(std::size_t limit = 2000) {
        // Gives up silently at the limit, so callers have to check fight_pending themselves.
        for (std::size_t i = 0; i < limit && run.fight_pending == 0; ++i) frame();
    }
    battle::Position at(engine::Entity e) { return scene_view::root_position(player(e)); }
};

TEST(MatchScene, BothFightersWalkInFromTheirArenasStartPoints) {
    struct Case {
        std::uint64_t arena;
        std::int32_t start;
    };
    // Arena 1 starts its fighters nearer the centre: to 500 they walk 1300 there, but 2000 in
    // arenas 0 and 2.
    for (const Case& c : {Case{0, 2500}, Case{1, 1800}, Case{2, 2500}}) {
        SCOPED_TRACE(c.arena);
        Entrance t(c.arena);
        t.frame();
        EXPECT_EQ(t.at(t.partner), (battle::Position{c.start, 0, 0}));
        // The opponent mirrors the partner across x 0.
        EXPECT_EQ(t.at(*t.opponent), (battle::Position{-c.start, 0, 0}));
        EXPECT_EQ(t.run.match_state.phase, 0u) << "the partner's name";
        EXPECT_EQ(t.run.match_state.side, 0);
        EXPECT_EQ(t.run.match_state.letters, 10) << "kind 60 shows 10 letters";
        EXPECT_EQ(t.run.match_state.walk.target, (gte::Vec3{500, 0, 0}));
        // Taken after the first frame, when the entrance has already stepped once, so a later
        // difference is movement during the walk and not the initial placing.
        const map::MapCamera before = t.map.camera;
        t.run_to_fight();
        ASSERT_EQ(t.run.fight_pending, 1) << t.out;
        // The whole text is compared, which proves the order, one line a fighter, and that neither
        // entrance was marked as skipped.
        EXPECT_EQ(t.out, "Tournament: the partner's intro over\nTournament: the opponent's intro over\n");
        EXPECT_EQ(t.run.match_state.phase, 2u);
        // Each walked itself to within 50 of its end, 500 off the centre.
        EXPECT_NEAR(t.at(t.partner)[0], 500, 50);
        EXPECT_NEAR(t.at(*t.opponent)[0], -500, 50);
        EXPECT_NE(t.map.camera.eye, before.eye) << "the eye swung round the movers";
        // Up is negative y, so this keeps the eye at least 180 above y 0.
        EXPECT_LE(t.map.camera.eye[1], -180.0);
    }
}

// Runs both entrances once, then sorts the recorded frames by side and phase: phase 0 is the name,
// phase 1 the bars, and phase 2 means the entrances are over.
TEST(MatchScene, TheBarsRiseToTheirTargetsWithTheirSound) {
    Entrance t(0);
    t.run_to_fight();
    ASSERT_EQ(t.run.fight_pending, 1) << t.out;
    // The partner's entrance, then the opponent's: each shows its bars from
    // -100 (HP, MP) and -10 and counts them up to its own values.
    for (const auto& [side, targets] :
         {std::pair{std::uint8_t{0}, std::array<std::int32_t, 6>{500, 100, 30, 40, 50, 60}},
          std::pair{std::uint8_t{1}, std::array<std::int32_t, 6>{300, 80, 11, 12, 13, 14}}}) {
        SCOPED_TRACE(int{side});
        std::vector<std::array<std::int32_t, 6>> shown;
        std::vector<bool> sound;
        bool sound_before = false;
        for (std::size_t i = 0; i < t.states.size(); ++i) {
            // The last state can still carry a side after the entrances end, so phase 2 is left
            // out as well.
            if (t.states[i].side != side || t.states[i].phase == 2) continue;
            if (t.states[i].phase == 1) {
                shown.push_back(t.states[i].bars);
                sound.push_back(t.sounds[i]);
            } else {
                sound_before = sound_before || t.sounds[i];
            }
        }
        // Stops here when there are too few frames, since the checks below index shown[1] and call
        // back().
        ASSERT_GE(shown.size(), 4u);
        EXPECT_FALSE(sound_before) << "no sound under the name";
        EXPECT_EQ(shown[0], (std::array<std::int32_t, 6>{-100, -100, -10, -10, -10, -10}));
        // HP goes from -100 to 100 in a single frame, a step of 200.
        EXPECT_EQ(shown[1][0], 100);
        // A stat goes from -10 to 10, a step of 20. The smallest targets here, 30 for the partner
        // and 11 for the opponent, are both above 10, so neither is capped yet.
        EXPECT_EQ(shown[1][2], std::min(10, targets[2]));
        EXPECT_EQ(shown.back(), targets) << "all six reached";
        // The sound plays on every frame until the last bar is there.
        const auto reached = std::ranges::find(shown, targets) - shown.begin();
        // The index of the first full frame is also the number of frames before it. If it were 4,
        // frames 0 to 3 would each need the sound and frame 4 onwards would have to be silent.
        EXPECT_EQ(std::count(sound.begin(), sound.begin() + reached, true), reached);
        EXPECT_EQ(std::count(sound.begin() + reached, sound.end(), true), 0);
    }
}

TEST(MatchScene, CrossEndsAnEntranceAtOnce) {
    Entrance t(1);
    // Far enough in for the walk to be under way, yet still within the partner's entrance, as the
    // two assertions confirm.
    for (int i = 0; i < 25; ++i) t.frame();
    ASSERT_EQ(t.run.match_state.side, 0);
    ASSERT_TRUE(t.out.empty());
    t.frame(scene_view::kCrossButton);
    EXPECT_EQ(t.out, "Tournament: the partner's intro over (skipped)\n");
    // A skip puts the fighter exactly at 500, whereas a full walk only ends within 50 of it.
    EXPECT_EQ(t.at(t.partner), (battle::Position{500, 0, 0})) << "put at the end of its walk";
    EXPECT_EQ(t.player(t.partner).animation, arena::kAnimationStand);
    EXPECT_EQ(t.run.match_state.side, 1) << "the opponent's entrance starts at once";
    EXPECT_EQ(t.run.match_state.phase, 0u);
    EXPECT_EQ(t.run.fight_pending, 0);
    // One press ends one entrance, so the opponent's needs a second. The text now also holds the
    // partner's line, hence the count instead of a full comparison.
    t.frame(scene_view::kCrossButton);
    EXPECT_EQ(count_of(t.out, "Tournament: the opponent's intro over (skipped)\n"), 1u) << t.out;
    EXPECT_EQ(t.at(*t.opponent), (battle::Position{-500, 0, 0}));
    EXPECT_EQ(t.run.fight_pending, 1);
}

// Each case tries pad 2 in both entrances. It must do nothing during the partner's in either mode,
// and end the opponent's only when run.versus is set.
TEST(MatchScene, PadTwosCrossSkipsOnlyBattleModesOpponent) {
    struct Case {
        const char* name;
        bool versus;
        bool skips;
    };
    for (const Case& c : {Case{"cup", false, false}, Case{"Battle Mode", true, true}}) {
        SCOPED_TRACE(c.name);
        Entrance t(0);
        if (c.versus) t.run.versus = VersusRun{};
        t.frame();
        t.frame(0, scene_view::kCrossButton);
        EXPECT_TRUE(t.out.empty()) << "not the partner's entrance: " << t.out;
        // Pad 1 has to end the partner's entrance first, to bring the opponent's up for the real
        // check.
        t.frame(scene_view::kCrossButton);
        ASSERT_EQ(t.run.match_state.side, 1);
        t.frame(0, scene_view::kCrossButton);
        EXPECT_EQ(count_of(t.out, "the opponent's intro over (skipped)"), c.skips ? 1u : 0u) << t.out;
        EXPECT_EQ(t.run.fight_pending, c.skips ? 1 : 0);
    }
}

TEST(MatchScene, AFighterOffTheSceneLetsTheFightBeginAtOnce) {
    {
        SCOPED_TRACE("no opponent");
        Entrance t(0, false);
        t.frame();
        // The partner still makes its entrance; only once that ends does the missing opponent let
        // the fight begin, within the same frame.
        t.frame(scene_view::kCrossButton);
        EXPECT_EQ(t.run.fight_pending, 1);
        EXPECT_EQ(t.run.match_state.phase, 2u);
        EXPECT_EQ(t.out, "Tournament: the partner's intro over (skipped)\n") << "no line for the missing one";
    }
    {
        SCOPED_TRACE("no partner");
        Entrance t(0);
        t.world.despawn(t.partner);
        // Applies the queued despawn, so the partner is gone before the first step looks for it.
        t.world.apply_commands();
        t.frame();
        // Without the partner the opponent's entrance is dropped too, though the opponent is on
        // the scene.
        EXPECT_EQ(t.run.fight_pending, 1);
        EXPECT_EQ(t.run.match_state.phase, 2u);
        EXPECT_TRUE(t.out.empty()) << t.out;
    }
    {
        SCOPED_TRACE("an arena without start points");
        // Arenas 0 to 2 have start points, so 3 is the first number past them.
        Entrance t(3);
        t.frame();
        EXPECT_EQ(t.run.fight_pending, 1);
        EXPECT_EQ(t.at(t.partner), (battle::Position{0, 0, 0})) << "left where it stood";
        EXPECT_TRUE(t.out.empty());
    }
}

}  // namespace
}  // namespace kq::tournament_view
