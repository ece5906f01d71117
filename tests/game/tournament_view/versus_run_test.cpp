// The title's Battle Mode played by the tournament run on the field's scene
// with a stand-in for the battle: each fight handed over is ended at once
// with the next of a scripted list of results. The series by its results
// (the tally's counts, the final scene, the over flag), the fighters each
// battle gets, a request while a run is on, a fighter that cannot be set up,
// and the scene's darkness around a battle's start.

#include <gtest/gtest.h>

#include "formats/tournament/rounds.hpp"
#include "game/main/game_data.hpp"
#include "game/scene_view/battle_fixture.hpp"
#include "game/tournament_view/tournament_run.hpp"
#include "support/lines_in_order.hpp"
#include "support/test_disc.hpp"

namespace kq::tournament_view {
namespace {

using rounds::kDraw;
using rounds::kLost;
using rounds::kWon;
using vs_zendrak::VersusFighter;

// Counts how often `part` stands in `text`, moving on one character after each hit.
std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// A fighter of `kind` whose values tell it apart by `n`.
VersusFighter fighter(std::uint8_t kind, std::int16_t n) {
    // All values follow from `n`: fighter 5 has 500 HP, 50 MP, offense 55, defense 60, speed 65
    // and brains 500. The moves are all 255 and only the first command is set, to 46, so a 46
    // among an actor's moves must have come from the commands.
    VersusFighter f;
    f.moves.fill(255);
    f.kind = kind;
    f.hp = static_cast<std::uint16_t>(100 * n);
    f.mp = static_cast<std::uint16_t>(10 * n);
    f.offense = static_cast<std::int16_t>(11 * n);
    f.defense = static_cast<std::int16_t>(12 * n);
    f.speed = static_cast<std::int16_t>(13 * n);
    f.brains = static_cast<std::int16_t>(100 * n);
    f.further = n;
    f.commands = {46, 255, 255};
    return f;
}

// The field with the partner and slot 7's actor, a Battle Mode request of
// the two lists and the results the stand-in battle gives, in order.
struct Series : test::BattleGround {
    scene_view::Overworld scene = scene_view::Overworld::create(scene_view::MapField{}, std::nullopt);
    // Starts at a level other than 0, so that a test can see the run clear it.
    scene_view::Fade fade{77};
    Tournament tournament;
    std::vector<std::uint8_t> results;
    std::size_t fights = 0;
    std::string out;
    // The run can change the partner's type in `data`, so the value from before is kept for the
    // destructor.
    std::uint16_t partner_type = data.partner_type;
    // Each fight handed over: the partner's stats and slot 7's, the match
    // record and the scene's darkness then.
    struct HandedOver {
        // These are copies, since the next battle's set-up writes over the partner and the
        // opponent's record.
        game_state::Partner partner;
        battle::NpcBattleStats opponent;
        std::vector<std::uint8_t> keys;
        scene_view::Versus versus;
        std::uint8_t fade;
    };
    std::vector<HandedOver> handed;
    // The darkest the scene was between two battles.
    std::uint8_t darkest = 0;

    // Makes the state the title leaves behind: both actors on the field, the mode on and a request
    // waiting. Nothing is played before the first frame().
    Series(std::vector<VersusFighter> one, std::vector<VersusFighter> two, std::vector<std::uint8_t> scripted)
        : results(std::move(scripted)) {
        scene.map_field = field;
        spawn(1, {0, 0, 0}, 0, data.partner_type);
        spawn(9, {800, 0, 0}, 0, data.partner_type);
        // Marks the scene as being in Battle Mode, next to the request that holds the fighters.
        scene.battle_mode = true;
        scene.script_machine.state.game.partner.kind = static_cast<std::uint8_t>(data.partner_type);
        // The request is for arena 0, with player 1's list first and player 2's second.
        scene.battle_mode_request =
            scene_view::BattleModeRequest{0, std::array<std::vector<VersusFighter>, 2>{std::move(one), std::move(two)}};
    }
    // Undoes what a series can change in `data`, so that the next one starts from the same partner
    // type and no cached arena.
    ~Series() {
        data.partner_type = partner_type;
        data.arena_cache.reset();
    }

    // Plays one step of the run, then ends a battle at once if one was handed over. Unlike a cup,
    // the step also gets the fade, which is how the scene's darkness is driven.
    void frame() {
        scene_view::ActorQuery query = actors();
        testing::internal::CaptureStdout();
        const Status s = tournament_step(scene, map, data, query, tournament, &fade);
        out += testing::internal::GetCapturedStdout();
        ASSERT_TRUE(s) << s.error().message;
        // Taken after each step, so a level that lasts for a single frame is still caught.
        darkest = std::max(darkest, fade.level);
        play_animations();
        if (scene.battle) {
            const scene_view::SceneBattle& b = *scene.battle;
            // The opponent's stats are read back from its record on the map, where the set-up put
            // them, while the partner's come from the game state.
            handed.push_back({scene.script_machine.state.game.partner,
                              battle::npc_battle_stats(map.npc_records.at(kOpponentSlot)), b.fighter_list,
                              b.versus.value_or(scene_view::Versus{}), fade.level});
            // `b` refers into this battle and must not be used after it.
            scene.battle.reset();
            // Beyond the scripted results player 1 loses, so an extra battle still ends and shows
            // in the count of fights.
            scene.match_outcome = fights < results.size() ? results[fights] : kLost;
            ++fights;
            // Starts the measure again, so `darkest` covers only the frames since the last battle.
            darkest = 0;
        }
    }
    // Frames until the over flag is set (at most `limit`).
    void run(std::size_t limit = 5000) {
        // Watches the over flag and not the run, because a finished series keeps its run until the
        // title ends the mode.
        for (std::size_t i = 0; i < limit && scene.battle_mode_over == 0; ++i) frame();
    }
};

// Numbers the fighters upwards from `first`: three from 1 have 100, 200 and 300 HP. The tests
// start list two at 5, so no fighter of one list looks like one of the other.
std::vector<VersusFighter> team(std::uint8_t kind, std::size_t n, std::int16_t first) {
    std::vector<VersusFighter> t;
    for (std::size_t i = 0; i < n; ++i) t.push_back(fighter(kind, static_cast<std::int16_t>(first + i)));
    return t;
}

TEST(VersusRun, TheSeriesByItsResults) {
    const auto kind = static_cast<std::uint8_t>(test::BattleGround::shared_data().partner_type);
    // `one` and `two` are the lengths of the players' lists, and the shorter one decides how many
    // battles are played.
    struct Case {
        const char* name;
        std::size_t one;
        std::size_t two;
        std::vector<std::uint8_t> results;
        std::vector<std::string> ended;  // each battle's end line
        const char* final_line;
        std::optional<std::uint8_t> winner;  // the win slide's winner, none for the draw row
        const char* over;
    };
    // The tallies are pairs of player 1 and player 2. After Won, Lost, Won the wins are [2, 1] and
    // the losses [1, 2]; a draw adds a loss to both and a win to neither.
    const std::vector<Case> cases = {
        {"two wins of three",
         3,
         3,
         {kWon, kLost, kWon},
         {"battle 1 ended Won; wins [1, 0], losses [0, 1]", "battle 2 ended Lost; wins [1, 1], losses [1, 1]",
          "battle 3 ended Won; wins [2, 1], losses [1, 2]"},
         "the final scene (2 to 1)",
         0,
         "over in arena 0 ([Won, Lost, Won])"},
        {"one lost",
         1,
         1,
         {kLost},
         {"battle 1 ended Lost; wins [0, 1], losses [1, 0]"},
         "the final scene (0 to 1)",
         1,
         "over in arena 0 ([Lost])"},
        {"a draw counts a loss for both",
         1,
         1,
         {kDraw},
         {"battle 1 ended Draw; wins [0, 0], losses [1, 1]"},
         "the final scene (0 to 0)",
         std::nullopt,
         "over in arena 0 ([Draw])"},
        {"the shorter list",
         3,
         2,
         {kWon, kLost},
         {"battle 1 ended Won; wins [1, 0], losses [0, 1]", "battle 2 ended Lost; wins [1, 1], losses [1, 1]"},
         "the final scene (1 to 1)",
         std::nullopt,
         "over in arena 0 ([Won, Lost])"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Series t(team(kind, c.one, 1), team(kind, c.two, 5), c.results);
        t.run();
        // The loop in run() also ends at its limit, so the flag is checked before anything else.
        ASSERT_EQ(t.scene.battle_mode_over, 1) << t.out;
        EXPECT_FALSE(t.scene.battle_mode_request) << "the request was taken";
        EXPECT_EQ(t.fights, c.results.size());
        const std::size_t battles = c.results.size();
        // The lines expected over the whole series, in playing order: the start, three for each
        // battle, then the final scene and the end.
        std::vector<std::string> lines = {fmt::format("Battle Mode: {} battles in arena 0\n", battles)};
        for (std::size_t k = 0; k < battles; ++k) {
            // The total in this line is the length of player 1's list. With lists of 3 and 2 it
            // reads "battle 2 of 3", although two battles are played.
            lines.push_back(fmt::format("Battle Mode: battle {} of {}: ", k + 1, c.one));
            lines.push_back(fmt::format("Tournament: match {} begins\n", k + 1));
            lines.push_back("Battle Mode: " + c.ended[k] + "\n");
        }
        lines.push_back("Battle Mode: " + std::string(c.final_line) + "\n");
        lines.push_back("Battle Mode: " + std::string(c.over) + "\n");
        EXPECT_TRUE(test::in_order(t.out, lines));
        EXPECT_EQ(count_of(t.out, "Tournament: match "), battles) << "no further match";
        // The ordered check above would let a repeated line pass, so the final scene is counted on
        // its own.
        EXPECT_EQ(count_of(t.out, "the final scene"), 1u);
        ASSERT_TRUE(t.tournament.run);
        ASSERT_TRUE(t.tournament.run->versus);
        const VersusRun& v = *t.tournament.run->versus;
        EXPECT_EQ(v.results, c.results);
        // Equal wins give the draw row and unequal wins the slide with the winner's number, 0 for
        // player 1 and 1 for player 2; never both.
        if (c.winner) {
            ASSERT_TRUE(v.win_slide);
            EXPECT_EQ(v.win_slide->winner, *c.winner);
            EXPECT_EQ(v.win_slide->kind, 1) << "the arena's form";
            EXPECT_FALSE(v.draw_row);
        } else {
            ASSERT_TRUE(v.draw_row);
            // The row's target is the set of values in the arena tables.
            EXPECT_EQ(v.draw_row->target, t.data.arena_tables.values);
            EXPECT_FALSE(v.win_slide);
        }
        // Once over, the run waits for the title to end the mode.
        const std::string before = t.out;
        // 300 further frames must print nothing and hand over no battle.
        for (int i = 0; i < 300; ++i) t.frame();
        EXPECT_EQ(t.out, before);
        EXPECT_EQ(t.fights, c.results.size());
    }
}

TEST(VersusRun, EachBattleGetsItsPairOfFighters) {
    const auto kind = static_cast<std::uint8_t>(test::BattleGround::shared_data().partner_type);
    Series t(team(kind, 2, 1), team(kind, 2, 5), {kWon, kWon});
    t.run();
    ASSERT_EQ(t.handed.size(), 2u) << t.out;
    for (std::size_t k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        const auto& h = t.handed[k];
        // The expected fighters are built again by the same rule: battle 0 pairs fighters 1 and 5,
        // battle 1 pairs 2 and 6.
        const VersusFighter one = fighter(kind, static_cast<std::int16_t>(1 + k));
        const VersusFighter two = fighter(kind, static_cast<std::int16_t>(5 + k));
        EXPECT_EQ(h.keys, (std::vector<std::uint8_t>{1, 9}));
        EXPECT_EQ(h.partner.kind, one.kind);
        // The fighter's HP fills both the maximum and the current value, so it enters the battle
        // unhurt.
        EXPECT_EQ(h.partner.max_hp, one.hp);
        EXPECT_EQ(h.partner.hp, one.hp);
        EXPECT_EQ(h.partner.max_mp, one.mp);
        EXPECT_EQ(h.partner.offense, one.offense);
        EXPECT_EQ(h.partner.defense, one.defense);
        // The `further` value arrives as the partner's discipline.
        EXPECT_EQ(h.partner.discipline, one.further);
        // The fighter's own moves are all 255, so this 46 is its first command.
        EXPECT_EQ(h.partner.moves[0], 46);
        EXPECT_EQ(h.opponent.hp, two.hp);
        EXPECT_EQ(h.opponent.max_mp, two.mp);
        EXPECT_EQ(h.opponent.speed, two.speed);
        EXPECT_EQ(h.opponent.brains, two.brains);
        EXPECT_EQ(h.opponent.moves[0], 46);
        // The two-player match with player 2's command window open.
        EXPECT_EQ(h.versus.active, 1);
        EXPECT_FALSE(h.versus.command_list.empty());
        EXPECT_EQ(h.versus.command_list.back(), 3) << "a command list ends with code 3";
        // The count takes in the closing code 3.
        EXPECT_EQ(h.versus.command_count, h.versus.command_list.size());
        EXPECT_EQ(h.versus.window_open, 1);
        // Black before the battle, clear again once it is handed over.
        EXPECT_EQ(h.fade, 0);
    }
    // The HP are those of fighters 1 and 5, then 2 and 6. The second line is given only up to its
    // moves, which is enough to place it after the first.
    EXPECT_TRUE(test::in_order(
        t.out, {fmt::format("Battle Mode: battle 1 of 2: type 0x{:02x} (HP 100) against type 0x{:02x} (HP 500), "
                            "moves [46, 255, 255] / [46, 255, 255]\n",
                            kind, kind),
                fmt::format("Battle Mode: battle 2 of 2: type 0x{:02x} (HP 200) against type 0x{:02x} (HP 600), ", kind,
                            kind)}));
}

TEST(VersusRun, TheSceneIsBlackBeforeEachBattleAndClearAtItsStart) {
    const auto kind = static_cast<std::uint8_t>(test::BattleGround::shared_data().partner_type);
    Series t(team(kind, 2, 1), team(kind, 2, 5), {kWon, kWon});
    t.frame();
    // The fade was created at 77, so 0 can only come from the first step.
    EXPECT_EQ(t.fade.level, 0) << "the start clears the scene";
    // frame() sets `darkest` back to 0 when it hands over a battle, so the value is copied after
    // each frame that did not.
    std::uint8_t darkest_first = 0;
    while (t.handed.empty() && t.out.size() < 100000) {
        t.frame();
        if (t.handed.empty()) darkest_first = t.darkest;
    }
    // The darkest level reached before the first battle is 160.
    EXPECT_EQ(darkest_first, 160);
    while (t.handed.size() < 2 && t.scene.battle_mode_over == 0) t.frame();
    ASSERT_EQ(t.handed.size(), 2u);
    // The second battle starts clear as well, after the same darkening.
    EXPECT_EQ(t.handed[1].fade, 0);
}

TEST(VersusRun, ARequestWhileARunIsOnIsDropped) {
    const auto kind = static_cast<std::uint8_t>(test::BattleGround::shared_data().partner_type);
    Series t(team(kind, 2, 1), team(kind, 2, 5), {kWon, kWon});
    // The first request is taken here, so a run is on when the next one arrives.
    t.frame();
    ASSERT_TRUE(t.tournament.run && t.tournament.run->versus);
    // Differs from the running series in both arena and number of battles, so either value would
    // show if it had been taken up.
    t.scene.battle_mode_request =
        scene_view::BattleModeRequest{1, std::array<std::vector<VersusFighter>, 2>{team(kind, 1, 1), team(kind, 1, 1)}};
    const std::string before = t.out;
    t.frame();
    // The request is cleared although it was not followed, so it cannot start a series later on.
    EXPECT_FALSE(t.scene.battle_mode_request);
    EXPECT_EQ(t.tournament.run->versus->battles(), 2u);
    EXPECT_EQ(t.tournament.run->versus->arena, 0);
    // A single start line means that no second series was begun.
    EXPECT_EQ(count_of(t.out, "battles in arena"), 1u) << t.out;
}

TEST(VersusRun, AFighterThatCannotBeSetUpEndsTheMode) {
    const auto kind = static_cast<std::uint8_t>(test::BattleGround::shared_data().partner_type);
    struct Case {
        const char* name;
        std::vector<VersusFighter> one;
        std::vector<VersusFighter> two;
        const char* line;
    };
    // Two ways for the first battle to fail: a kind without a creature type, and a list with no
    // fighter for player 1.
    const std::vector<Case> cases = {
        {"a kind past the creature table", {fighter(250, 1)}, team(kind, 1, 5), "no zendrak type 250"},
        {"an empty list", {}, team(kind, 1, 5), "no player 1 fighter"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Series t(c.one, c.two, {});
        t.run();
        // The over flag is set on failure too, so whoever waits for the mode to end is not left
        // waiting.
        EXPECT_EQ(t.scene.battle_mode_over, 1);
        // Here the run is gone, unlike after a series played to its end.
        EXPECT_FALSE(t.tournament.run);
        EXPECT_EQ(t.fights, 0u);
        EXPECT_EQ(count_of(t.out, fmt::format("kq-game: tournament: {}\n", c.line)), 1u) << t.out;
        // The set-up must fail before it writes to the partner in the game state.
        EXPECT_EQ(t.scene.script_machine.state.game.partner.kind, kind) << "the partner stays as it was";
    }
}

TEST(VersusRun, PlayerOnesFighterOfAnotherKindGetsItsModel) {
    const auto kind = static_cast<std::uint8_t>(test::BattleGround::shared_data().partner_type);
    const auto other = static_cast<std::uint8_t>(test::kTestDiscViewerType);
    // With equal kinds no new model would be called for, and the test would prove nothing.
    ASSERT_NE(kind, other);
    Series t({fighter(other, 1)}, team(kind, 1, 5), {kWon});
    t.run();
    ASSERT_EQ(t.handed.size(), 1u) << t.out;
    EXPECT_EQ(t.handed[0].partner.kind, other);
    // The type in `data` changes along with the partner, which is why the destructor restores it.
    EXPECT_EQ(t.data.partner_type, other);
    EXPECT_EQ(t.scene.refresh_partner, 1) << "the scene builds the partner's actor again";
    // Checked before it is dereferenced below; the slot must hold a model again once the new kind
    // is set up.
    ASSERT_TRUE(t.map.models[scene_view::kPartnerSlot]);
    // The model is matched to its kind by the name in the creature table.
    EXPECT_EQ(t.map.models[scene_view::kPartnerSlot]->kind_row.name, t.data.creature_types.at(other).name);
}

}  // namespace
}  // namespace kq::tournament_view
