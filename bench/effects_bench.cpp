// The effect interpreter on a synthetic arithmetic loop of exactly one million
// instructions (the step cap): two immediates, an add, a multiply and an add
// in memory, a load and a compare-and-branch per round, every access through
// the checked memory.
#include <benchmark/benchmark.h>

#include "formats/effects/efe_engine.hpp"
#include "support/efe_builder.hpp"

namespace {

using kq::efe_engine::EfeEngine;

constexpr std::int16_t kCounter = 400;
constexpr std::int16_t kLimit = 404;
constexpr std::int16_t kWork = 408;
constexpr std::uint32_t kSeg = 0x10000000;
// Seven instructions a round plus the end: 7 x 142857 + 1 = 1,000,000.
constexpr std::int32_t kRounds = 142857;
constexpr std::int64_t kSteps = 7 * kRounds + 1;

EfeEngine loop_engine() {
    kq::test::EfeCode code;
    code.set(1);                     // 0
    code.apply(1, kCounter, 4);      // 6: counter += 1
    code.set(7);                     // 12
    code.apply(3, kWork, 4);         // 18: work *= 7
    code.apply(1, kWork, 4);         // 24: work += 7 (wrapping)
    code.load(kLimit, 4);            // 30: acc = limit
    code.branch(2, kCounter, 4, 0);  // 36: counter < limit: again
    code.end();                      // 46
    auto engine = kq::test::engine_with(kq::test::EfeBlock::with_code(code, 512));
    return engine;
}

void BM_InterpreterMillionSteps(benchmark::State& state) {
    EfeEngine engine = loop_engine();
    kq::test::CellHost host;
    for (auto _ : state) {
        (void)engine.store(kSeg + kCounter, 4, 0);
        (void)engine.store(kSeg + kLimit, 4, kRounds);
        (void)engine.store(kSeg + kWork, 4, 3);
        auto result = engine.run_script(kSeg, host);
        if (!result) {
            state.SkipWithError(kq::efe_engine::describe(result.error()).c_str());
            break;
        }
        benchmark::DoNotOptimize(result);
    }
    state.SetItemsProcessed(state.iterations() * kSteps);
    state.counters["steps_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations() * kSteps), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_InterpreterMillionSteps)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
