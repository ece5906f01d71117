// Whole battles on the battle ground with fixed seeds, through the tick with
// the movement, hit and fall steps, until the battle's own closing machine
// reports the end: the falls, the closing steps, the outcome the machine
// gives, the frames it took, the stat gains after a win and the final
// records, compared with a checked-in text. The text was recorded from the
// code: a regression guard, not a proof of the rules.

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sstream>

#include "formats/battle/battle_end.hpp"
#include "formats/battle/battle_hits.hpp"
#include "formats/battle/battle_result.hpp"
#include "support/battle_arena.hpp"
#include "support/battle_builder.hpp"
#include "support/golden_text.hpp"
#include "support/source_dir.hpp"

namespace kq::battle_hits {
namespace {

using namespace battle;

// One battle of the golden text. The enemy record is copied to every enemy, and the seed starts
// both the battle's generator and the one for the gains.
struct BattleSetup {
    const char* name;
    std::uint32_t seed;
    std::size_t enemies;
    Fighter partner;
    Fighter enemy;
};

// A battle that has not ended after this many frames fails the test.
constexpr std::uint32_t kFrameLimit = 30000;

// Starts from the builder's fighter and sets current and maximum HP alike, so a battle begins with
// full health.
Fighter fighter(std::int16_t hp, std::int16_t offense, std::int16_t defense, std::int16_t speed) {
    Fighter f = test::test_fighter();
    f.hp = f.max_hp = hp;
    f.offense = offense;
    f.defense = defense;
    f.speed = speed;
    f.mp = 999;
    f.slot_effects = {200, 201, 202, 203};
    return f;
}

// Plays one battle to its end and returns its log. All randomness comes from the setup's seed, so
// the text depends on the setup alone.
std::string run(const BattleSetup& s) {
    Battle b = test::test_battle(s.enemies);
    b.fighters[0] = s.partner;
    for (std::size_t i = 1; i <= s.enemies; ++i) b.fighters[i] = s.enemy;
    // This has to follow the copy of the partner above, which would overwrite it.
    b.fighters[0].brains = 400;
    b.command_approach = 0;
    // The host, the ports and the tick share this one cell. An added, dropped or reordered draw in
    // any of them changes the rest of the battle and with it the golden text.
    RngCell rng{s.seed};
    std::vector<std::string> sink;
    test::FakeBattleEffects fx(sink);
    test::ArenaHost host(rng, s.enemies + 1, fx);
    // The partner stands at the origin and the enemies in a row at depth 1500, 900 units apart:
    // enemy 3 starts at x = 2700. The effects get the same starting points as the host.
    for (std::size_t i = 0; i <= s.enemies; ++i) {
        host.positions[i] = {static_cast<std::int32_t>(i * 900), 0, static_cast<std::int32_t>(i == 0 ? 0 : 1500)};
        fx.starts[i] = host.positions[i];
    }
    Steps steps(fx, fx);
    Ports ports{host, fx, fx, rng};
    // Taken before the first frame, because the gains need the HP the partner had at the start.
    std::vector<std::int16_t> start;
    for (const Fighter& f : b.fighters) start.push_back(f.hp);

    std::ostringstream out;
    out << s.name << "\n";
    battle_end::Closing closing;
    std::vector<bool> fallen(b.fighters.size(), false);
    // Empty at first, so the first closing step is printed whatever its number is.
    std::optional<std::uint8_t> shown_step;
    battle_end::EndTurn turn = battle_end::EndTurn::Fight;
    std::uint32_t frame = 0;
    // The count includes the frame that reports Over, since its body still runs to the end. An
    // error leaves by break with turn not at Over, which fails the check after the loop.
    for (; frame < kFrameLimit && turn != battle_end::EndTurn::Over; ++frame) {
        // The closing machine goes first in each frame and decides whether the fighters act at
        // all; the tick runs only while it answers Fight.
        const auto ended = battle_end::end_frame(b, closing, ports);
        if (!ended) {
            out << fmt::format("frame {}: error {}\n", frame, ended.error().message);
            break;
        }
        turn = *ended;
        if (turn == battle_end::EndTurn::Fight) {
            // A failed tick is written to the text and the battle goes on, so the error shows up
            // in the golden comparison.
            const Status t = battle_loop::tick(b, host, rng, steps);
            if (!t) out << fmt::format("frame {}: error {}\n", frame, t.error().message);
            // Damage collected during the tick is applied in the same frame, before falls are
            // looked for. The partner has a drain of its own, so this loop starts at 1.
            for (std::uint8_t i = 1; i < b.fighters.size(); ++i) EXPECT_TRUE(drain_pending_damage(b, i));
            EXPECT_TRUE(drain_partner_pending(b));
        }
        // The closing's walk-off: from then on an actor in the walk pose
        // walks on by itself and leaves a screen of 2500 units about the
        // ground's middle.
        if (closing.begun) host.screen_reach = 2500;
        host.end_frame();
        for (std::size_t i = 0; i < b.fighters.size(); ++i) {
            const bool down = (b.fighters[i].flags & kFallen) != 0;
            // Only the change from standing to fallen is printed. A fighter that gets up and falls
            // again gets a second line.
            if (down && !fallen[i]) {
                out << fmt::format("frame {}: fighter {} falls: hp {} flags {:#06x} pose {}\n", frame, i,
                                   b.fighters[i].hp, b.fighters[i].flags, host.actors[i].animation);
            }
            fallen[i] = down;
        }
        if (closing.begun && shown_step != battle_end::step_of(closing.packed)) {
            shown_step = battle_end::step_of(closing.packed);
            out << fmt::format("frame {}: closing step {} ({:#018x})\n", frame, *shown_step, closing.packed);
        }
    }
    // EXPECT is used because ASSERT returns without a value and cannot stand in a function that
    // returns a string.
    EXPECT_EQ(turn, battle_end::EndTurn::Over) << s.name << ": no end after " << frame << " frames";
    const std::optional<BattleOutcome> outcome = battle_end::outcome_of(closing.packed);
    out << fmt::format("outcome {} after {} frames, rng {:#010x}\n", outcome ? battle::outcome_name(*outcome) : "none",
                       frame, rng.state);
    std::size_t landed = 0, poison = 0;
    // The list mixes several kinds of record, so landed hits and poison ticks are counted by kind.
    for (const HitRecord& h : b.blocked_hits) {
        landed += h.kind == kLandedHit;
        poison += h.kind == kPoisonDamage;
    }
    out << fmt::format("hits landed {} poison ticks {} moves started {} seen moves {}\n", landed, poison,
                       b.move_log.size(), fmt::join(b.seen_moves, ","));
    for (std::size_t i = 0; i < b.fighters.size(); ++i) {
        const Fighter& f = b.fighters[i];
        out << fmt::format("fighter {}: hp {} mp {} flags {:#06x} phase {} gauge {} charge {} pose {}\n", i, f.hp, f.mp,
                           f.flags, f.phase, f.gauge, f.finisher_charge, host.actors[i].animation);
    }
    if (outcome == BattleOutcome::Won) {
        battle_result::GainInput in;
        // The partner is fighter 0 and must come first. The six values follow the order of the
        // stat indices, with Brains last.
        for (const Fighter& f : b.fighters)
            in.stats.push_back({f.max_hp, f.mp, f.offense, f.defense, f.speed, f.brains});
        in.span_start = start[0];
        in.span_end = b.fighters[0].hp;
        in.span_max = b.fighters[0].max_hp;
        in.partner_type = b.fighters[0].creature_type;
        in.seen_moves = b.seen_moves;
        for (std::size_t i = 1; i < b.fighters.size(); ++i) in.opponent_types.push_back(b.fighters[i].creature_type);
        battle_result::ResultTables tables;
        tables.opponent_factors = {1, 2, 3, 4};
        for (auto& c : tables.learn_chances) c = {30, 20, 10};
        battle_result::GainPartner partner;
        // A separate generator starts again from the seed, so the draws for the gains do not
        // depend on how many the battle used.
        std::uint32_t state_rng = s.seed;
        const auto gains = battle_result::stat_gains(in, *b.tables, tables, partner, state_rng);
        EXPECT_TRUE(gains);
        if (gains) {
            out << fmt::format("gains {} learned {} {}\n", fmt::join(gains->gains, ","), gains->learned,
                               gains->learned_move);
        }
    }
    return out.str();
}

TEST(BattleRun, WholeBattlesMatchTheGoldenText) {
    // The setups cover a partner far stronger than its enemy, one far weaker than three enemies,
    // and an even fight with 9999 HP on each side.
    const BattleSetup setups[] = {
        {"strong partner against one weak enemy", 0x13579bdf, 1, fighter(600, 400, 300, 300), fighter(120, 40, 40, 80)},
        {"weak partner against three strong enemies", 0x2468ace0, 3, fighter(150, 40, 40, 80),
         fighter(900, 350, 300, 250)},
        {"even fighters to the end", 0x0badf00d, 1, fighter(9999, 100, 100, 100), fighter(9999, 100, 100, 100)},
    };
    std::string actual;
    for (const BattleSetup& s : setups) actual += run(s) + "\n";
    EXPECT_TRUE(test::matches_golden_text(test::source_dir(__FILE__) / "battle_run_golden.txt", actual));
    // A second pass in the same process catches state that survives a battle, such as a static
    // variable, which a single comparison with the golden text could miss.
    std::string again;
    for (const BattleSetup& s : setups) again += run(s) + "\n";
    EXPECT_EQ(again, actual) << "the same seeds give the same battles";
}

}  // namespace
}  // namespace kq::battle_hits
