// The renderer's reference scene (3D camera with a textured, vertex-coloured
// mesh, 2D camera with two blended sprites) drawn frame after frame under
// SDL's offscreen driver: run with SDL_VIDEODRIVER=offscreen. One iteration
// is one whole frame (events, update, drawing, present); the second
// benchmark also reads the window back every frame, as a recording does.

#include <benchmark/benchmark.h>
#include <cstdlib>

#include "engine/window.hpp"
#include "support/render_scene_builder.hpp"

namespace {

using namespace kq;

void BM_ReferenceSceneFrame(benchmark::State& state) {
    engine::App app;
    test::add_render_plugins(app);
    if (app.world().resource<engine::VideoOutput>()->backend->name() != "sdl") {
        state.SkipWithError("no OpenGL context (set SDL_VIDEODRIVER=offscreen)");
        return;
    }
    test::spawn_reference_scene(app.world());
    const bool capture = state.range(0) != 0;
    engine::run_frame(app);
    for (auto _ : state) {
        if (capture) {
            const engine::ScreenshotImage shot = test::capture_frame(app);
            benchmark::DoNotOptimize(shot.rgba.data());
        } else {
            engine::run_frame(app);
        }
    }
}
BENCHMARK(BM_ReferenceSceneFrame)->Arg(0)->Arg(1)->ArgName("capture")->Iterations(1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
