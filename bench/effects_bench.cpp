// The effect interpreter on a synthetic arithmetic loop of exactly one million
// instructions (the step cap): two immediates, an add, a multiply and an add
// in memory, a load and a compare-and-branch per round, every access through
// the checked memory.
//
// A battle's frame: 16 started effects (every slot), 8 instances each, whose
// frame scripts run arithmetic, vector and angle natives on their objects
// (circling the origin) and whose draw scripts emit a model, a wire box, a
// world quad and a polygon; one advancing tick and one drawing pass a frame,
// through a map camera.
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

constexpr std::int16_t kInstances = 8;
constexpr std::uint16_t kSub = 60;
constexpr std::uint16_t kFrame = 200;
constexpr std::uint16_t kDraw = 500;
constexpr std::uint16_t kTable = 2048;  // the objects, 32 bytes each
constexpr std::uint16_t kVelocity = 1800;
constexpr std::uint16_t kTemp = 1812;
constexpr std::uint16_t kColour = 1824;
constexpr std::uint16_t kHalf = 1836;
constexpr std::uint16_t kCorners = 1848;  // four points

void pad_to(kq::test::EfeCode& code, std::uint16_t offset) {
    while (code.here() < offset) code.end();
}

kq::efe::EfeRecord frame_effect() {
    using kq::test::EfeCode;
    const auto at = EfeCode::at;
    const auto own = EfeCode::at_base;
    const auto imm = EfeCode::imm;
    EfeCode code;
    for (int i = 0; i < kInstances; ++i) code.call(kSub);
    code.end();
    pad_to(code, kSub);
    code.spawn(kInstances, kTable, 32);
    code.call_native(2, {at(kDraw), at(kFrame)});
    code.ret();

    pad_to(code, kFrame);
    code.push_address(kTemp).push_load(0, 4, false).push(300).native(25);  // a point on a circle by the age
    code.call_native(71, {imm(3), at(kTemp)});                             // scaled
    code.call_native(48, {at(kTemp), own(4)});                             // the position
    code.call_native(49, {at(kVelocity), own(4)});                         // plus a shift
    code.call_native(40, {imm(4096), imm(0), imm(7), imm(0), imm(30), own(28)});
    code.set(13).apply(1, 20, 4, false).set(4095).apply(5, 20, 4, false);  // the heading turns
    code.end();

    pad_to(code, kDraw);
    code.call_native(3, {own(4), imm(0)});
    code.call_native(68, {at(kColour), at(kHalf), own(4)});
    code.push_address(4, false).push_address(kColour).push(0).push(0).push(128).push(128);  // P, C, k11..k8
    code.call_native(4, {imm(64), imm(32)});
    code.call_native(70, {imm(0), imm(1), imm(0), imm(0), imm(32), imm(32), at(kColour), at(kCorners),
                          at(kCorners + 12), at(kCorners + 24), at(kCorners + 36)});
    code.end();

    kq::test::EfeBlock block = kq::test::EfeBlock::with_code(code, 4096);
    block.header.sub_effect_count = kInstances;
    for (std::uint16_t i = 0; i < kInstances; ++i) {
        block.put_u32(kTable + 32 * i, 0xFFFFFFFF);
        block.put_u32(kTable + 32 * i + 12, static_cast<std::uint32_t>(-200 * i));
    }
    block.put_u32(kVelocity, 3).put_u32(kVelocity + 8, 1);
    block.put_u32(kColour, 200).put_u32(kColour + 4, 120).put_u32(kColour + 8, 40);
    block.put_u32(kHalf, 100).put_u32(kHalf + 4, 100).put_u32(kHalf + 8, 100);
    for (std::uint16_t i = 0; i < 4; ++i) {
        block.put_u32(kCorners + 12 * i, 100 * (i & 1))
            .put_u32(kCorners + 12 * i + 4, static_cast<std::uint32_t>(-100 * (i >> 1)));
    }
    return block.record();
}

void BM_BattleFrameOfSixteenEffects(benchmark::State& state) {
    EfeEngine engine = EfeEngine::create(kq::test::synthetic_sine_table());
    kq::test::RecordingEfeHost host;
    auto camera = kq::map::ViewCamera::look_at({0, -1500, -4000}, {0, 0, 0}, 300);
    if (!camera) {
        state.SkipWithError(camera.error().message.c_str());
        return;
    }
    camera->width = 320;
    camera->height = 240;
    host.map = kq::efe_engine::MapView{*camera, {0, 0}};
    const kq::efe::EfeRecord record = frame_effect();
    for (std::uint32_t s = 0; s < kq::efe_engine::kSlotCount; ++s) {
        if (!engine.start_effect(record, host)) {
            state.SkipWithError("an effect did not start");
            return;
        }
    }
    std::size_t drawn = 0;
    for (auto _ : state) {
        const auto ticked = engine.tick(host, true);
        const auto collected = engine.collect_primitives(host);
        if (!ticked.empty() || !collected.empty()) {
            state.SkipWithError(kq::efe_engine::describe((ticked.empty() ? collected : ticked)[0].error).c_str());
            break;
        }
        drawn = engine.screen_models.size() + engine.primitives.size() + engine.quads.size() + engine.polygons.size();
        benchmark::DoNotOptimize(drawn);
    }
    state.counters["frames_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["records_per_frame"] = static_cast<double>(drawn);
}
BENCHMARK(BM_BattleFrameOfSixteenEffects)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
