/*
 * Sets up an app with a hidden window, fills its world with fixed shapes and reads back pixels of
 * a rendered frame. A test adds the plugins, spawns the scene, captures a frame and then samples
 * the image. Depth, culling, layers and blending each decide the colour of pixels at places that
 * can be worked out from the numbers here.
 */
#include "support/render_scene_builder.hpp"

#include <cmath>
#include <memory>
#include <optional>

#include "engine/transform.hpp"
#include "engine/window.hpp"

namespace kq::test {

using namespace kq::engine;

void add_render_plugins(App& app) {
    app.set_time_mode(TimeMode::Deterministic);
    app.add_plugin(TransformPlugin{});
    app.add_plugin(RenderPlugin{});
    app.add_plugin(WindowPlugin{
        WindowSettings{.title = "render test", .width = kSceneWidth, .height = kSceneHeight, .visible = false},
        BackendChoice::Sdl});
}

Handle<Image> white_pixel(World& world) {
    return assets<Image>(world).add(*Image::from_rgba8(1, 1, {255, 255, 255, 255}));
}

namespace {

Entity spawn_mesh(World& world, Mesh mesh, Material material, Transform transform, RenderLayers layers) {
    const Handle<Mesh> m = assets<Mesh>(world).add(std::move(mesh));
    const Handle<Material> mat = assets<Material>(world).add(std::move(material));
    return world.spawn(Mesh3d{m}, MeshMaterial{mat}, transform, layers);
}

Mesh triangle(glm::vec3 a, glm::vec3 b, glm::vec3 c) {
    Mesh mesh;
    mesh.positions = {a, b, c};
    return mesh;
}

}  // namespace

ReferenceScene spawn_reference_scene(World& world) {
    ReferenceScene scene;
    world.insert_resource(ClearColor{Color::black()});

    Perspective persp;
    // Half the view angle has tangent 0.5, so at distance 5 the view is 5 units high: 240 / 5 = 48
    // pixels a unit. At z = 1 the distance is 4, which gives 60 pixels a unit.
    persp.fov_y = 2.0f * std::atan(0.5f);
    scene.camera_3d = world.spawn(Camera{.order = 0}, Projection::perspective(persp), Transform::from_xyz(0, 0, 5),
                                  RenderLayers::layer(0));

    // The nearer green triangle first: depth, not drawing order, puts it in
    // front.
    Material green;
    green.base_color = Color::linear(0, 1, 0);
    // Covers columns 145 to 175 and rows 75 to 105, inside the quad's columns 112 to 208 and rows
    // 72 to 168.
    spawn_mesh(world, triangle({-0.25f, 0.25f, 1}, {0.25f, 0.25f, 1}, {0, 0.75f, 1}), green, Transform{},
               RenderLayers::layer(0));

    Mesh quad;
    quad.positions = {{-1, -1, 0}, {1, -1, 0}, {-1, 1, 0}, {1, 1, 0}};
    quad.uvs = {{0, 1}, {1, 1}, {0, 0}, {1, 0}};
    quad.colors = {{1, 1, 0, 1}, {1, 1, 1, 1}, {1, 1, 0, 1}, {1, 1, 1, 1}};
    quad.normals = std::vector<glm::vec3>(4, glm::vec3(0, 0, 1));
    // Both triangles run counter-clockwise as seen from the camera, so culling keeps them.
    quad.indices = {0, 1, 2, 2, 1, 3};
    Material textured;
    textured.base_color_texture =
        assets<Image>(world).add(*Image::from_rgba8(2, 1, {255, 255, 255, 255, 255, 0, 0, 255}));
    scene.quad_mesh = assets<Mesh>(world).add(quad);
    scene.quad = world.spawn(Mesh3d{scene.quad_mesh}, MeshMaterial{assets<Material>(world).add(textured)}, Transform{},
                             RenderLayers::layer(0));

    // Clockwise as seen from the camera: culled.
    Material cyan;
    cyan.base_color = Color::linear(0, 1, 1);
    // Uncovered by other shapes: if it were drawn, cyan would show on the black between columns 16
    // and 64 and rows 14 and 62.
    spawn_mesh(world, triangle({-3, 1.2f, 0}, {-2, 2.2f, 0}, {-2, 1.2f, 0}), cyan, Transform{}, RenderLayers::layer(0));

    // Behind the 3D camera; a 2D camera that drew layer 0 would show it over
    // the middle of the window.
    Mesh backdrop;
    backdrop.positions = {{-30, -30, 6}, {30, -30, 6}, {-30, 30, 6}, {30, 30, 6}};
    backdrop.indices = {0, 1, 2, 2, 1, 3};
    Material magenta;
    magenta.base_color = Color::linear(1, 0, 1);
    // With culling off, the winding cannot hide the quad from a camera that draws it by mistake.
    magenta.cull_back_faces = false;
    spawn_mesh(world, backdrop, magenta, Transform{}, RenderLayers::layer(0));

    // Drawn after the 3D camera and without a clear, so the 3D picture stays beneath the sprites.
    scene.camera_2d = world.spawn(Camera{.order = 1, .clear = ClearColorConfig::none()}, Projection::orthographic(),
                                  Transform{}, RenderLayers::layer(1));
    const Handle<Image> white = white_pixel(world);
    // Pixel (px, py) of the window is 2D world point (px - 160, 120 - py).
    scene.red_sprite = world.spawn(Sprite{white, Color::linear(1, 0, 0, 0.5f), glm::vec2(60, 40)},
                                   Transform::from_xyz(50 - 160, 120 - 190, 2), RenderLayers::layer(1));
    // Blue covers columns 40 to 100 and red 20 to 80, both on rows 170 to 210, so they overlap in
    // columns 40 to 80. Red has the higher z but is spawned first, so sorting by z and drawing in
    // spawn order blend differently there.
    scene.blue_sprite = world.spawn(Sprite{white, Color::linear(0, 0, 1, 0.5f), glm::vec2(60, 40)},
                                    Transform::from_xyz(70 - 160, 120 - 190, 1), RenderLayers::layer(1));
    return scene;
}

ScreenshotImage capture_frame(App& app) {
    // The callback holds its own share of the result, so it can still write there if it runs after
    // this function has returned.
    auto shot = std::make_shared<std::optional<ScreenshotImage>>();
    request_screenshot(app.world(), [shot](World&, const ScreenshotImage& image) { *shot = image; });
    run_frame(app);
    return shot->value_or(ScreenshotImage{});
}

Rgba pixel_at(const ScreenshotImage& image, std::uint32_t x, std::uint32_t y) {
    // Outside the image every channel is -1, which no stored byte can equal, so a comparison with
    // a real colour fails instead of reading past the data.
    if (x >= image.width || y >= image.height) return Rgba{-1, -1, -1, -1};
    const std::size_t i = (std::size_t{y} * image.width + x) * 4;
    return Rgba{image.rgba[i], image.rgba[i + 1], image.rgba[i + 2], image.rgba[i + 3]};
}

}  // namespace kq::test
