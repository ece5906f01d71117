// The field scene without a window: frames a second of the scene's app on
// the synthetic test disc's map 15 (with its NPCs), each frame one 50-Hz
// frame of the engine (a field frame every third one), as unattended runs
// step it. The goal of the whole field scene is 5,000 such frames a second on
// one core. Every system of the field scene runs, without rendering: the
// tamer stands (keyboard) or walks (a walk queue), the partner follows, the
// NPCs keep to their routes and the map's script threads run.
#include <benchmark/benchmark.h>
#include <cstdio>

#include "engine/app.hpp"
#include "engine/input.hpp"
#include "game/main/scene_build.hpp"
#include "game/scene_view/field.hpp"
#include "support/test_disc.hpp"
#include "support/test_layouts.hpp"

namespace {

using namespace kq;

// The scene of `args` on the test disc, in a headless app.
std::unique_ptr<engine::App> scene_app(std::vector<std::string> args) {
    const test::Bytes exe = test::test_disc_boot_exe();
    test::register_test_layout(exe);
    auto image = test::open_bytes(test::build_test_disc());
    if (!image) return nullptr;
    auto data = main::load_game_data(std::move(*image), exe, test::kTestDiscCreatureName);
    if (!data) return nullptr;
    auto options = main::parse_args(args, main::base_paths("/tmp"));
    if (!options || !main::check_options(*options)) return nullptr;
    auto built = main::build_scene_on(*options, std::move(*data));
    if (!built) {
        std::fprintf(stderr, "scene_bench: %s\n", built.error().message.c_str());
        return nullptr;
    }
    auto app = std::make_unique<engine::App>();
    app->add_plugin(engine::InputPlugin{});
    app->add_plugin(scene_view::PadsPlugin{});
    main::insert_scene(*app, std::move(*built), *options);
    app->set_time_mode(engine::TimeMode::Deterministic);
    app->set_fixed_hz(50.0 / 3.0);
    return app;
}

void run_frames(benchmark::State& state, std::vector<std::string> args) {
    auto app = scene_app(std::move(args));
    if (!app) {
        state.SkipWithError("the scene did not build");
        return;
    }
    for (auto _ : state) app->update();
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
    state.counters["frames_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_FieldFramesKeyboard(benchmark::State& state) { run_frames(state, {"--scene", "15", "--npcs"}); }
void BM_FieldFramesWalkQueue(benchmark::State& state) {
    run_frames(state, {"--scene", "15", "--npcs", "--walk", "up+cross:4294967295"});
}

BENCHMARK(BM_FieldFramesKeyboard)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FieldFramesWalkQueue)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
