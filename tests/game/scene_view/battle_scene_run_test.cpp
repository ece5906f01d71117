// The three whole battles of the battle rules' golden run (a strong partner
// against a weak enemy, a weak partner against three strong ones, even
// fighters to the end), fought on the field: actors spawned on an open
// collision grid under the map camera walk by their own animations, the
// battle frame drives the battle through the scene's host, and the moves
// touch their targets through the hit events of the test disc's move effect.
// Each battle ends in the outcome the golden text gives; its events are the
// frame's trace lines, with no failure of an effect script. The frames and the gains are printed, not compared: the
// actors really walk, so the fights differ from the test ground's.

#include <fmt/format.h>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sstream>

#include "formats/battle/battle_result.hpp"
#include "game/main/game_data.hpp"
#include "game/scene_view/battle_fixture.hpp"
#include "game/scene_view/battle_frame.hpp"
#include "support/battle_builder.hpp"
#include "support/efe_builder.hpp"
#include "support/source_dir.hpp"

namespace kq::scene_view {
namespace {

using namespace battle;

constexpr std::uint32_t kFrameLimit = 30000;

struct BattleSetup {
    const char* name;
    std::uint32_t seed;
    std::size_t enemies;
    Fighter partner;
    Fighter enemy;
};

Fighter fighter(std::int16_t hp, std::int16_t offense, std::int16_t defense, std::int16_t speed) {
    Fighter f = test::test_fighter();
    f.hp = f.max_hp = hp;
    f.offense = offense;
    f.defense = defense;
    f.speed = speed;
    f.mp = 999;
    return f;
}

// The outcome of each battle of the golden text, by its name.
std::map<std::string, std::string> golden_outcomes() {
    std::ifstream in(test::source_dir(__FILE__) / ".." / ".." / "formats" / "battle" / "battle_run_golden.txt");
    std::map<std::string, std::string> out;
    std::string line, name;
    while (std::getline(in, line)) {
        if (line.empty()) {
            name.clear();
        } else if (name.empty()) {
            name = line;
        } else if (line.rfind("outcome ", 0) == 0) {
            out[name] = line.substr(8, line.find(' ', 8) - 8);
        }
    }
    return out;
}

std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

struct FieldRun {
    std::string outcome;
    std::uint32_t frames = 0;
    std::string trace;
    std::optional<battle_result::GainResult> gains;
};

FieldRun fight(const BattleSetup& s) {
    test::BattleGround g;
    Overworld scene = Overworld::create(g.field, std::nullopt);
    g.spawn(0, {-1500, 0, -1500});
    g.spawn(1, {0, 0, 0});
    SceneBattle b;
    b.running = true;
    b.battle = test::test_battle(s.enemies);
    Battle& fight = *b.battle;
    fight.fighters[0] = s.partner;
    for (std::size_t i = 1; i <= s.enemies; ++i) fight.fighters[i] = s.enemy;
    fight.fighters[0].brains = 400;
    fight.command_approach = 0;
    b.fighter_list = {1};
    for (std::size_t i = 1; i <= s.enemies; ++i) {
        g.spawn(1 + i, {static_cast<std::int32_t>(i * 900), 0, 1500});
        b.fighter_list.push_back(static_cast<std::uint8_t>(1 + i));
        b.enemy_show_count.push_back(255);
        b.enemy_show_flag.push_back(0);
    }
    b.setup_records.assign(s.enemies + 1, SetupRecord{});
    // Every move of every fighter has the test disc's move effect in a slot
    // of its own (four fighters fill the sixteen slots): the hit events of
    // those effects decide the battle.
    b.effects = efe_engine::EfeEngine::create(test::synthetic_sine_table());
    test::CellHost start_host;
    for (Fighter& f : fight.fighters) {
        for (std::int32_t& slot : f.slot_effects) {
            const efe_engine::StartResult started = b.effects->start_effect(*g.data.effect_records.at(0), start_host);
            EXPECT_TRUE(started) << s.name;
            slot = started ? static_cast<std::int32_t>(*started) : -1;
        }
    }
    game_state::GameState& game = scene.script_machine.state.game;
    game.rng = s.seed;
    game.partner.max_hp = s.partner.max_hp;
    std::vector<std::int16_t> start;
    for (const Fighter& f : fight.fighters) start.push_back(f.hp);
    scene.battle = std::move(b);

    puppet::AnimatePuppets animate;
    FieldRun run;
    std::optional<Battle> last;
    testing::internal::CaptureStdout();
    for (std::uint32_t frame = 0; frame < kFrameLimit && scene.battle; ++frame) {
        ActorQuery actors = g.actors();
        const Status status = battle_frame(scene, g.data, g.map, actors);
        EXPECT_TRUE(status) << s.name << ": " << (status ? "" : status.error().message);
        if (!status) break;
        if (scene.battle && scene.battle->battle) last = scene.battle->battle;
        const Status animated = animate(g.world);
        EXPECT_TRUE(animated);
    }
    run.trace = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(scene.battle) << s.name << ": no end after " << kFrameLimit << " frames";
    if (scene.battle_outcome <= 2) {
        run.outcome = std::string(outcome_name(static_cast<BattleOutcome>(scene.battle_outcome)));
    }
    if (last) run.frames = last->frame;
    if (last && run.outcome == "Won") {
        battle_result::GainInput in;
        for (const Fighter& f : last->fighters)
            in.stats.push_back({f.max_hp, f.mp, f.offense, f.defense, f.speed, f.brains});
        in.span_start = start[0];
        in.span_end = last->fighters[0].hp;
        in.span_max = last->fighters[0].max_hp;
        in.partner_type = last->fighters[0].creature_type;
        in.seen_moves = last->seen_moves;
        for (std::size_t i = 1; i < last->fighters.size(); ++i)
            in.opponent_types.push_back(last->fighters[i].creature_type);
        battle_result::ResultTables tables;
        tables.opponent_factors = {1, 2, 3, 4};
        for (auto& c : tables.learn_chances) c = {30, 20, 10};
        battle_result::GainPartner partner;
        std::uint32_t state_rng = s.seed;
        auto gains = battle_result::stat_gains(in, *last->tables, tables, partner, state_rng);
        EXPECT_TRUE(gains);
        if (gains) run.gains = *gains;
    }
    return run;
}

TEST(BattleSceneRun, TheGoldenBattlesEndInTheirOutcomesOnTheField) {
    const BattleSetup setups[] = {
        {"strong partner against one weak enemy", 0x13579bdf, 1, fighter(600, 400, 300, 300), fighter(120, 40, 40, 80)},
        {"weak partner against three strong enemies", 0x2468ace0, 3, fighter(150, 40, 40, 80),
         fighter(900, 350, 300, 250)},
        {"even fighters to the end", 0x0badf00d, 1, fighter(9999, 100, 100, 100), fighter(9999, 100, 100, 100)},
    };
    const std::map<std::string, std::string> golden = golden_outcomes();
    ASSERT_EQ(golden.size(), 3u) << "the golden text's three battles";
    for (const BattleSetup& s : setups) {
        const FieldRun run = fight(s);
        ASSERT_TRUE(golden.count(s.name)) << s.name;
        EXPECT_EQ(run.outcome, golden.at(s.name)) << s.name;
        EXPECT_GT(count_of(run.trace, ") uses "), 0u) << s.name;
        EXPECT_GT(count_of(run.trace, " takes move "), 0u) << s.name;
        EXPECT_EQ(count_of(run.trace, ": effect slot "), 0u) << s.name << ": no effect script failed";
        EXPECT_GT(count_of(run.trace, ": fighter 0 takes move "), 0u)
            << s.name << ": an enemy's effect hits the partner";
        EXPECT_GE(count_of(run.trace, " faints\n"), 1u) << s.name;
        EXPECT_EQ(count_of(run.trace, "Battle: finished at loop frame "), 1u) << s.name;
        EXPECT_EQ(count_of(run.trace, fmt::format("Battle: over ({}) after {} loop frames\n", run.outcome, run.frames)),
                  1u)
            << s.name;
        std::string line = fmt::format("{}: {} after {} loop frames, {} moves used, {} hits taken", s.name, run.outcome,
                                       run.frames, count_of(run.trace, ") uses "), count_of(run.trace, " takes move "));
        if (run.gains) line += fmt::format(", gains {}", fmt::join(run.gains->gains, ","));
        std::printf("%s\n", line.c_str());
        if (std::getenv("KQ_PEEK")) std::printf("%s", run.trace.substr(0, 4000).c_str());
        RecordProperty(s.name, line);
    }
}

}  // namespace
}  // namespace kq::scene_view
