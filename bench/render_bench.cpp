// Frames drawn under SDL's offscreen driver (run with
// SDL_VIDEODRIVER=offscreen); one iteration is one whole frame (events,
// update, drawing, present), its CPU time that of every thread of the
// process, Mesa's rasteriser threads included.
//
// BM_ReferenceSceneFrame: the renderer's reference scene (3D camera with a
// textured, vertex-coloured mesh, 2D camera with two blended sprites), still
// (each frame keeps the last one's picture) or with a sprite moving every
// frame, and optionally read back every frame, as a recording does.
//
// BM_PictureFrame: a 320 x 240 picture with a moving sprite, drawn into an
// image and shown three times as large in a 960 x 720 window, either as the
// WindowPicture (a copy of texels) or as a sprite of a window camera (shaded
// and blended).

#include <benchmark/benchmark.h>
#include <cstdlib>

#include "engine/render.hpp"
#include "engine/transform.hpp"
#include "engine/window.hpp"
#include "support/render_scene_builder.hpp"

namespace {

using namespace kq;

bool has_gl(benchmark::State& state, engine::App& app) {
    if (app.world().resource<engine::VideoOutput>()->backend->name() == "sdl") return true;
    state.SkipWithError("no OpenGL context (set SDL_VIDEODRIVER=offscreen)");
    return false;
}

void BM_ReferenceSceneFrame(benchmark::State& state) {
    engine::App app;
    test::add_render_plugins(app);
    if (!has_gl(state, app)) return;
    const test::ReferenceScene scene = test::spawn_reference_scene(app.world());
    const bool capture = state.range(0) != 0;
    const bool moving = state.range(1) != 0;
    engine::run_frame(app);
    float step = 1.0f;
    for (auto _ : state) {
        if (moving) {
            app.world().get_mut<engine::Transform>(scene.red_sprite)->translation.x += step;
            step = -step;
        }
        if (capture) {
            const engine::ScreenshotImage shot = test::capture_frame(app);
            benchmark::DoNotOptimize(shot.rgba.data());
        } else {
            engine::run_frame(app);
        }
    }
}
BENCHMARK(BM_ReferenceSceneFrame)
    ->ArgNames({"capture", "moving"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Iterations(1000)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

void BM_PictureFrame(benchmark::State& state) {
    engine::App app;
    app.set_time_mode(engine::TimeMode::Deterministic);
    app.add_plugin(engine::TransformPlugin{});
    app.add_plugin(engine::RenderPlugin{});
    app.add_plugin(engine::WindowPlugin{
        engine::WindowSettings{.title = "picture bench", .width = 960, .height = 720, .visible = false},
        engine::BackendChoice::Sdl});
    if (!has_gl(state, app)) return;
    engine::World& world = app.world();
    const bool as_window_picture = state.range(0) != 0;
    engine::Handle<engine::Image> picture;
    if (as_window_picture) {
        picture = engine::add_window_picture(world, 320, 240, 3);
    } else {
        picture = engine::assets<engine::Image>(world).add(engine::Image::render_target(320, 240));
        world.spawn(engine::Camera{.order = 1}, engine::Projection::orthographic(), engine::Transform{});
        world.spawn(engine::Sprite{picture, engine::Color::white(), glm::vec2(960, 720)}, engine::Transform{});
    }
    world.spawn(engine::Camera{.target = engine::RenderTarget::to_image(picture),
                               .clear = engine::ClearColorConfig::custom(engine::Color::linear(0.1f, 0.2f, 0.3f))},
                engine::Projection::orthographic(), engine::Transform{}, engine::RenderLayers::layer(1));
    const engine::Handle<engine::Image> white = test::white_pixel(world);
    const engine::Entity moving =
        world.spawn(engine::Sprite{white, engine::Color::linear(1, 0.5f, 0, 0.75f), glm::vec2(120, 80)},
                    engine::Transform{}, engine::RenderLayers::layer(1));
    world.spawn(engine::Sprite{white, engine::Color::linear(0, 0.5f, 1), glm::vec2(300, 20)},
                engine::Transform::from_xyz(0, -100, 0), engine::RenderLayers::layer(1));
    engine::run_frame(app);
    float step = 1.0f;
    for (auto _ : state) {
        world.get_mut<engine::Transform>(moving)->translation.x += step;
        step = -step;
        engine::run_frame(app);
    }
}
BENCHMARK(BM_PictureFrame)
    ->ArgName("window_picture")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1000)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
