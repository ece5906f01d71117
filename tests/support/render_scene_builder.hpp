#pragma once
// A small reference scene for the renderer's tests and benchmark, in a
// 320 x 240 window:
//   - a 3D camera (layer 0, order 0) at (0, 0, 5) looking down -z with a
//     vertical field of view of 2 atan(1/2): 48 pixels a unit at z = 0;
//   - on layer 0: a textured, vertex-coloured quad from (-1, -1) to (1, 1)
//     at z = 0 (texture: left texel white, right texel red; vertex colours:
//     yellow on the left edge, white on the right edge), and an opaque green
//     triangle nearer the camera at z = 1, spawned before the quad;
//     a back-facing triangle that culling hides; and a magenta quad behind
//     the 3D camera, which only a camera on layer 0 without depth would see;
//   - a 2D camera (layer 1, order 1, no clear), one world unit a pixel, with
//     two half-transparent sprites of 60 x 40 at pixel row 190: red at
//     z = 2 centred on pixel x 50, blue at z = 1 centred on pixel x 70,
//     spawned blue after red.

#include <cstdint>
#include <vector>

#include "engine/app.hpp"
#include "engine/render.hpp"
#include "engine/screenshot.hpp"

namespace kq::test {

struct ReferenceScene {
    engine::Entity camera_3d;
    engine::Entity camera_2d;
    engine::Entity quad;
    engine::Entity red_sprite;
    engine::Entity blue_sprite;
    engine::Handle<engine::Mesh> quad_mesh;
};

// The window size the scene is laid out for.
inline constexpr std::uint32_t kSceneWidth = 320;
inline constexpr std::uint32_t kSceneHeight = 240;

// Adds the transform, render and window plugins (hidden SDL window of the
// scene's size) to a fresh app.
void add_render_plugins(engine::App& app);

ReferenceScene spawn_reference_scene(engine::World& world);

// A 1 x 1 white image.
engine::Handle<engine::Image> white_pixel(engine::World& world);

// Runs one frame with a screenshot request and returns the image; empty when
// none arrived.
engine::ScreenshotImage capture_frame(engine::App& app);

struct Rgba {
    int r = 0, g = 0, b = 0, a = 255;
};
Rgba pixel_at(const engine::ScreenshotImage& image, std::uint32_t x, std::uint32_t y);

}  // namespace kq::test
