#pragma once
// The engine's default plugins: transforms, rendering data, the window with
// its input and renderer, and the audio output, each back end chosen at
// start-up (engine/window.hpp, engine/audio.hpp). Unattended runs and tests
// pick the null back ends, or SDL's offscreen video and dummy audio drivers.
//
//   app.add_plugin(engine::DefaultPlugins{
//       .window = {.title = "…", .width = 960, .height = 720, .visible = shown}});
//   app.insert_resource(engine::ClearColor{engine::Color::srgb(0.035f, 0.04f, 0.055f)});
//   return app.run();  // the window's frame runner

#include "engine/app.hpp"
#include "engine/audio.hpp"
#include "engine/gl_renderer.hpp"
#include "engine/input.hpp"
#include "engine/png.hpp"
#include "engine/render.hpp"
#include "engine/screenshot.hpp"
#include "engine/transform.hpp"
#include "engine/window.hpp"

namespace kq::engine {

struct DefaultPlugins {
    WindowSettings window;
    BackendChoice video = BackendChoice::Auto;
    BackendChoice audio = BackendChoice::Auto;
    bool exit_on_close = true;

    void build(App& app) const {
        app.add_plugin(TransformPlugin{});
        app.add_plugin(RenderPlugin{});
        app.add_plugin(WindowPlugin{window, video, exit_on_close});
        app.add_plugin(AudioPlugin{audio});
    }
};

}  // namespace kq::engine
