// Battle frames a second: the tick with the movement, hit and fall steps on
// the test battle ground, the partner against three enemies, with the
// drains after each frame. A battle that ends starts again.

#include <benchmark/benchmark.h>

#include "formats/battle/battle_hits.hpp"
#include "support/battle_arena.hpp"
#include "support/battle_builder.hpp"

namespace {

using namespace kq;

void BM_BattleFrame(benchmark::State& state) {
    battle::RngCell rng{0x1234567};
    std::vector<std::string> sink;
    auto fresh = [] {
        battle::Battle b = test::test_battle(3);
        for (battle::Fighter& f : b.fighters) {
            f.slot_effects = {200, 201, 202, 203};
            f.hp = f.max_hp = 3000;
            f.mp = 999;
        }
        return b;
    };
    battle::Battle b = fresh();
    test::FakeBattleEffects fx(sink);
    test::ArenaHost host(rng, 4, fx);
    host.positions = {{0, 0, 0}, {900, 0, 1500}, {-900, 0, 1500}, {0, 0, 2000}};
    battle_hits::Steps steps(fx, fx);
    for (auto _ : state) {
        benchmark::DoNotOptimize(battle_loop::tick(b, host, rng, steps));
        for (std::uint8_t i = 1; i < 4; ++i) benchmark::DoNotOptimize(battle_hits::drain_pending_damage(b, i));
        benchmark::DoNotOptimize(battle_hits::drain_partner_pending(b));
        host.end_frame();
        host.calls.clear();
        sink.clear();
        if (b.fighters[0].hp == 0 || b.blocked_hits.size() > 4000) b = fresh();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BattleFrame);

}  // namespace
BENCHMARK_MAIN();
