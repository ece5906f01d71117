// A look at the engine's back ends in a visible window: a sprite of a small
// checkered picture and a vertex-coloured cube turning in front of a 3D
// camera, with the Escape key and the window's close button ending the run.
//
//   engine_demo [--frames N] [--screenshot FILE.png]
//
// --frames ends the run after N frames; --screenshot captures the window
// with the engine's own screenshot facility after 60 frames (or at the last
// of N), writes it as a PNG and ends the run.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fmt/format.h>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/platform.hpp"

using namespace kq;

namespace {

struct Spinner {
    float radians_per_second = 1.0f;
};

engine::Mesh cube() {
    engine::Mesh mesh;
    const glm::vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    const glm::vec4 colors[6] = {{1, 0.2f, 0.2f, 1}, {0.2f, 1, 0.2f, 1}, {0.2f, 0.2f, 1, 1},
                                 {1, 1, 0.2f, 1},    {1, 0.2f, 1, 1},    {0.2f, 1, 1, 1}};
    for (int f = 0; f < 6; ++f) {
        const glm::vec3 n = normals[f];
        // Two axes across the face, so that (u x v) = n and triangles wind
        // counter-clockwise seen from outside.
        const glm::vec3 u = std::abs(n.y) > 0.5f ? glm::vec3(1, 0, 0) : glm::vec3(-n.z, 0, n.x);
        const glm::vec3 v = glm::cross(n, u);
        const auto base = static_cast<std::uint32_t>(mesh.positions.size());
        for (const auto& [a, b] : {std::pair{-1, -1}, {1, -1}, {-1, 1}, {1, 1}}) {
            mesh.positions.push_back(0.5f * (n + static_cast<float>(a) * u + static_cast<float>(b) * v));
            mesh.normals.push_back(n);
            mesh.uvs.emplace_back((a + 1) / 2, (1 - b) / 2);
            mesh.colors.push_back(colors[f]);
        }
        mesh.indices.insert(mesh.indices.end(), {base, base + 1, base + 2, base + 2, base + 1, base + 3});
    }
    return mesh;
}

engine::Image checkers() {
    std::vector<std::uint8_t> rgba;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const bool light = (x + y) % 2 == 0;
            rgba.insert(rgba.end(),
                        {static_cast<std::uint8_t>(light ? 240 : 40), static_cast<std::uint8_t>(light ? 200 : 60),
                         static_cast<std::uint8_t>(light ? 80 : 140), 255});
        }
    return *engine::Image::from_rgba8(8, 8, std::move(rgba));
}

}  // namespace

int main(int argc, char** argv) {
    std::uint64_t frames = 0;  // 0: until closed
    std::optional<std::string> screenshot;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--frames" && i + 1 < argc) {
            frames = std::strtoull(argv[++i], nullptr, 10);
        } else if (arg == "--screenshot" && i + 1 < argc) {
            screenshot = argv[++i];
        } else {
            fmt::print(stderr, "usage: engine_demo [--frames N] [--screenshot FILE.png]\n");
            return 2;
        }
    }

    engine::App app;
    app.add_plugin(engine::DefaultPlugins{.window = {.title = "kq engine demo", .width = 960, .height = 720}});
    app.insert_resource(engine::ClearColor{engine::Color::srgb(0.035f, 0.04f, 0.055f)});
    engine::World& world = app.world();
    fmt::print("engine demo: video {}, audio {}\n", world.resource<engine::VideoOutput>()->backend->name(),
               world.resource<engine::AudioOutput>()->device->name());

    engine::Perspective persp;
    persp.fov_y = 0.8f;
    world.spawn(engine::Camera{.order = 0, .tonemapping = engine::Tonemapping::SoftClip},
                engine::Projection::perspective(persp), engine::Transform::from_xyz(0, 0.8f, 4));
    engine::Material material;
    material.base_color_texture = engine::assets<engine::Image>(world).add(checkers());
    world.spawn(engine::Mesh3d{engine::assets<engine::Mesh>(world).add(cube())},
                engine::MeshMaterial{engine::assets<engine::Material>(world).add(material)},
                engine::Transform::from_xyz(0, 0.3f, 0), Spinner{});

    // The 2D layer: a 320 x 240 view over the window, a sprite in its corner.
    engine::Orthographic ortho;
    ortho.scaling = engine::ScalingMode::Fixed;
    ortho.width = 320;
    ortho.height = 240;
    world.spawn(engine::Camera{.order = 1, .clear = engine::ClearColorConfig::none()},
                engine::Projection::orthographic(ortho), engine::Transform{}, engine::RenderLayers::layer(1));
    world.spawn(engine::Sprite{engine::assets<engine::Image>(world).add(checkers()),
                               engine::Color::linear(1, 1, 1, 0.85f), glm::vec2(64, 64)},
                engine::Transform::from_xyz(-110, 70, 0), engine::RenderLayers::layer(1));

    app.add_system(engine::Update, [](engine::World& w) {
        const float t = static_cast<float>(w.expect_resource<engine::Time>().elapsed_secs());
        for (auto [transform, spinner] : w.query<engine::Transform, const Spinner>())
            transform->rotation =
                glm::angleAxis(t * spinner.radians_per_second, glm::normalize(glm::vec3(0.3f, 1, 0.2f)));
    });
    app.add_system(engine::Update, [](engine::World& w) {
        if (w.expect_resource<engine::ButtonInput<engine::KeyCode>>().just_pressed(engine::KeyCode::Escape))
            engine::request_exit(w);
    });
    if (screenshot) {
        const std::uint64_t at = frames > 0 ? frames : 60;
        frames = 0;
        app.add_system(engine::Last, [path = *screenshot, at, asked = false](engine::World& w) mutable {
            if (asked || w.expect_resource<engine::Time>().frame < at) return;
            asked = true;
            engine::request_screenshot(w, [path](engine::World& world, const engine::ScreenshotImage& image) {
                if (auto s = engine::write_png_rgba(path, image.width, image.height, image.rgba); !s) {
                    fmt::print(stderr, "engine demo: {}\n", s.error().message);
                    engine::request_exit(world, engine::AppExit::error());
                    return;
                }
                fmt::print("engine demo: screenshot {}x{} -> {}\n", image.width, image.height, path);
                engine::request_exit(world);
            });
        });
    }
    if (frames > 0) app.set_runner(std::make_unique<engine::FrameRunner>(frames));
    return app.run().code;
}
