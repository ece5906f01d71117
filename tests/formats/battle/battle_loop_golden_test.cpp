// A 600-frame run of the battle tick with the partner and one enemy on the
// recording host: every host call and the final records are compared with a
// checked-in text, so any change of the tick's behaviour shows.

#include <filesystem>
#include <fmt/format.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

#include "formats/battle/battle_loop.hpp"
#include "support/battle_builder.hpp"
#include "support/golden_text.hpp"
#include "support/recording_battle_host.hpp"
#include "support/source_dir.hpp"

namespace kq::battle_loop {
namespace {

namespace fs = std::filesystem;
using namespace battle;

// Stands in for the movement, hit and end steps: every 40 frames each
// fighter's move is over (the handled, waiting and own-action bits clear,
// the move's power leaves the gauge and a quarter of the finisher charge
// builds up), so the tick chooses again; at frame 519 the enemy is beaten.
struct MovesEndEvery40 : TickSteps {
    Status resolve(Battle& battle, SceneBattleHost&, RngCell&) override {
        if (battle.frame == 519) battle.fighters[1].pending_damage = battle.fighters[1].hp;
        if (battle.frame % 40 != 39) return {};
        for (Fighter& f : battle.fighters) {
            f.flags &= ~(kHandled | kApproaching | kOwnAction);
            f.own_action_frames = 0;
            f.gauge = static_cast<std::int16_t>(std::max(-155, f.gauge - battle.move(f, f.move_code).power));
            f.finisher_charge = std::min<std::int16_t>(
                f.finisher_charge_max, static_cast<std::int16_t>(f.finisher_charge + f.finisher_charge_max / 4));
            f.phase = kPhaseIdle;
        }
        return {};
    }
};

std::string run() {
    Battle b = test::test_battle(1);
    b.command_approach = 1;
    b.partner_restraint = 20;
    Fighter& partner = b.fighters[0];
    partner.brains = 120;
    partner.speed = 250;
    partner.mp = 60;
    Fighter& enemy = b.fighters[1];
    enemy.brains = 200;
    enemy.speed = 120;
    enemy.move_codes = {test::kCodeJab, test::kCodeCall, test::kCodeReserve, test::kCodeFinisher};
    enemy.move_weights = {10, 20, 10, 0};
    enemy.reserve = 3;
    enemy.timer = 30;
    enemy.finisher_charge_max = 100;

    RngCell rng{0x2468ace0};
    test::RecordingBattleHost host(rng, 2);
    host.positions = {{0, 0, 0}, {600, 0, 400}};
    MovesEndEvery40 steps;

    std::ostringstream out;
    std::size_t seen = 0;
    for (std::uint32_t frame = 0; frame < 600; ++frame) {
        host.near[1] = frame % 120 >= 60;
        static constexpr std::pair<std::uint32_t, std::uint8_t> kCommands[] = {
            {100, kCommandStrongest}, {200, kCommandCheapest}, {300, kCommandSlot0 + 1}, {400, kCommandHold},
            {450, kCommandFinisher},  {500, kCommandReturn},   {560, kCommandStrongest}};
        for (const auto& [at, code] : kCommands) {
            if (at == frame) out << fmt::format("frame {}: set_command {} -> {}\n", frame, code, set_command(b, code));
        }
        const std::uint32_t before = rng.state;
        const Status s = tick(b, host, rng, steps);
        if (!s) out << fmt::format("frame {}: error {}\n", frame, s.error().message);
        for (; seen < host.calls.size(); ++seen) out << fmt::format("frame {}: {}\n", frame, host.calls[seen]);
        if (rng.state != before) out << fmt::format("frame {}: rng {:#010x}\n", frame, rng.state);
        if (frame % 100 == 99) {
            for (std::size_t i = 0; i < b.fighters.size(); ++i) {
                out << fmt::format("frame {}: fighter {}: {}\n", frame, i, test::describe_fighter(b.fighters[i]));
            }
        }
    }
    out << fmt::format(
        "end: frame {} command {} pending {} delay {} tactic_request {} tactic_targets {} {} slot {} "
        "rng {:#010x}\n",
        b.frame, b.command, b.pending_command, b.command_delay, b.tactic_request, b.last_tactic_targets[0],
        b.last_tactic_targets[1], b.next_tactic_slot, rng.state);
    return out.str();
}

TEST(BattleLoop, SixHundredFramesMatchTheGoldenText) {
    const fs::path golden = test::source_dir(__FILE__) / "battle_loop_golden.txt";
    const std::string actual = run();
    EXPECT_TRUE(test::matches_golden_text(golden, actual));
    EXPECT_EQ(run(), actual) << "the same seed gives the same run";
}

}  // namespace
}  // namespace kq::battle_loop
