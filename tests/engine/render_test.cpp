#include "engine/render.hpp"

#include <SDL2/SDL.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <epoxy/gl.h>
#include <gtest/gtest.h>
#include <string>

#include "engine/gl_renderer.hpp"
#include "engine/transform.hpp"
#include "engine/window.hpp"
#include "support/render_scene_builder.hpp"

namespace kq::engine {
namespace {

using test::pixel_at;
using test::Rgba;

struct Probe {
    const char* what;
    std::uint32_t x, y;
    Rgba want;
};

void expect_pixels(const ScreenshotImage& image, const std::vector<Probe>& probes, int tolerance = 3) {
    for (const Probe& p : probes) {
        const Rgba got = pixel_at(image, p.x, p.y);
        const bool close = std::abs(got.r - p.want.r) <= tolerance && std::abs(got.g - p.want.g) <= tolerance &&
                           std::abs(got.b - p.want.b) <= tolerance && std::abs(got.a - p.want.a) <= tolerance;
        EXPECT_TRUE(close) << p.what << " at (" << p.x << ", " << p.y << "): got " << got.r << " " << got.g << " "
                           << got.b << " " << got.a << ", want " << p.want.r << " " << p.want.g << " " << p.want.b
                           << " " << p.want.a;
    }
}

class RenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::add_render_plugins(app);
        ASSERT_EQ(app.world().resource<VideoOutput>()->backend->name(), "sdl");
    }
    World& world() { return app.world(); }
    App app;
};

TEST_F(RenderTest, ReferenceSceneShowsColoursDepthBlendingAndLayers) {
    test::spawn_reference_scene(world());
    const ScreenshotImage shot = test::capture_frame(app);
    ASSERT_EQ(shot.width, 320u);
    ASSERT_EQ(shot.height, 240u);
    // World (x, y, 0) lands on pixel (160 + 48x, 120 - 48y).
    expect_pixels(shot, {
                            {"clear colour", 5, 5, {0, 0, 0}},
                            // left texel white x vertex colour a quarter from yellow to white
                            {"textured quad, left half", 136, 130, {255, 255, 138}},
                            // right texel red: the vertex colour's blue has nothing to scale
                            {"textured quad, right half", 184, 130, {255, 0, 0}},
                            {"nearer green triangle over the quad", 160, 93, {0, 255, 0}},
                            {"culled back face", 48, 46, {0, 0, 0}},
                            {"red sprite alone", 30, 190, {188, 0, 0}},
                            {"blue sprite alone", 90, 190, {0, 0, 188}},
                            // blue (z 1) first, red (z 2) over it: the spawning order is not used
                            {"red over blue", 60, 190, {188, 0, 137}},
                        });
}

TEST_F(RenderTest, CameraSubViewDrawsItsPartOfTheLargerFrame) {
    Perspective persp;
    persp.fov_y = 2.0f * std::atan(0.5f);
    // The bottom-right quarter of a 640 x 480 frame: the frame's centre,
    // where the origin lies, is the window's top-left corner.
    world().spawn(Camera{.clear = ClearColorConfig::custom(Color::black()),
                         .sub_view = SubCameraView{{640, 480}, {320, 240}, {320, 240}}},
                  Projection::perspective(persp), Transform::from_xyz(0, 0, 5));
    Mesh quad;
    quad.positions = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {-0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}};
    quad.indices = {0, 1, 2, 2, 1, 3};
    Material white;
    world().spawn(Mesh3d{assets<Mesh>(world()).add(quad)}, MeshMaterial{assets<Material>(world()).add(white)},
                  Transform{});
    // 96 pixels a unit in the full frame: the quad covers window pixels
    // 0..47 in both directions.
    expect_pixels(test::capture_frame(app),
                  {
                      {"quad in the top-left corner", 20, 20, {255, 255, 255}},
                      {"quad's last column", 46, 10, {255, 255, 255}},
                      {"beyond the quad", 50, 10, {0, 0, 0}},
                      {"window centre", 160, 120, {0, 0, 0}},
                  },
                  0);
}

TEST_F(RenderTest, AlphaModesCombineWithWhatLiesBehind) {
    struct Row {
        const char* name;
        AlphaMode mode;
        float cutoff;
        Rgba want;
    };
    // Behind: linear 0.25 grey. In front: linear (1, 0.5, 0) at alpha 0.5.
    const Row rows[] = {
        {"opaque ignores alpha", AlphaMode::Opaque, 0.5f, {255, 188, 0}},
        {"mask below alpha draws", AlphaMode::Mask, 0.4f, {255, 188, 0}},
        {"mask above alpha drops", AlphaMode::Mask, 0.6f, {137, 137, 137}},
        {"blend", AlphaMode::Blend, 0.5f, {207, 165, 99}},
        {"add", AlphaMode::Add, 0.5f, {225, 188, 137}},
        {"multiply", AlphaMode::Multiply, 0.5f, {137, 120, 99}},
    };
    world().spawn(Camera{.clear = ClearColorConfig::custom(Color::linear(0.25f, 0.25f, 0.25f))},
                  Projection::orthographic(), Transform{});
    Mesh quad;
    quad.positions = {{-50, -50, 0}, {50, -50, 0}, {-50, 50, 0}, {50, 50, 0}};
    quad.indices = {0, 1, 2, 2, 1, 3};
    const Handle<Material> material = assets<Material>(world()).add(Material{});
    world().spawn(Mesh3d{assets<Mesh>(world()).add(quad)}, MeshMaterial{material}, Transform{});
    for (const Row& row : rows) {
        Material* m = assets<Material>(world()).get_mut(material);
        m->base_color = Color::linear(1, 0.5f, 0, 0.5f);
        m->alpha_mode = row.mode;
        m->alpha_cutoff = row.cutoff;
        SCOPED_TRACE(row.name);
        expect_pixels(test::capture_frame(app), {{row.name, 160, 120, row.want}, {"outside", 5, 5, {137, 137, 137}}});
    }
}

TEST_F(RenderTest, SoftClipTonemappingKeepsDarkColoursAndRollsOffBrightOnes) {
    struct Row {
        float value;  // linear, on all three channels
        Tonemapping tonemapping;
        int want;  // sRGB byte
    };
    const Row rows[] = {
        {0.5f, Tonemapping::None, 188}, {0.5f, Tonemapping::SoftClip, 188},
        {1.0f, Tonemapping::None, 255}, {1.0f, Tonemapping::SoftClip, 247},  // 0.8 + 0.2 (1 - 1/e)
        {3.0f, Tonemapping::None, 255}, {3.0f, Tonemapping::SoftClip, 255},
    };
    const Entity camera = world().spawn(Camera{}, Projection::orthographic(), Transform{});
    Mesh quad;
    quad.positions = {{-50, -50, 0}, {50, -50, 0}, {-50, 50, 0}, {50, 50, 0}};
    quad.indices = {0, 1, 2, 2, 1, 3};
    const Handle<Material> material = assets<Material>(world()).add(Material{});
    world().spawn(Mesh3d{assets<Mesh>(world()).add(quad)}, MeshMaterial{material}, Transform{});
    for (const Row& row : rows) {
        world().get_mut<Camera>(camera)->tonemapping = row.tonemapping;
        assets<Material>(world()).get_mut(material)->base_color = Color::linear(row.value, row.value, row.value);
        SCOPED_TRACE(row.value);
        expect_pixels(test::capture_frame(app), {{"quad", 160, 120, {row.want, row.want, row.want}}}, 1);
    }
}

TEST_F(RenderTest, ImagesAndMeshesUploadOnlyWhenTheirAssetChanges) {
    const test::ReferenceScene scene = test::spawn_reference_scene(world());
    auto stats = [&] {
        auto* video = world().resource_mut<VideoOutput>().bypass_change_detection().backend.get();
        return static_cast<const RenderStats*>(video->render_stats());
    };
    test::capture_frame(app);
    const RenderStats first = *stats();
    EXPECT_EQ(first.image_uploads, 2u);  // the texture and the white pixel
    EXPECT_EQ(first.mesh_uploads, 4u);
    EXPECT_EQ(first.cameras_drawn, 2u);
    run_frame(app);
    EXPECT_EQ(stats()->image_uploads, 2u);
    EXPECT_EQ(stats()->mesh_uploads, 4u);

    // The quad's mesh is replaced in place: narrower, so its left half is
    // gone and the clear colour shows there.
    Mesh* quad = assets<Mesh>(world()).get_mut(scene.quad_mesh);
    for (glm::vec3& p : quad->positions) p.x = std::max(p.x, 0.0f);
    const ScreenshotImage shot = test::capture_frame(app);
    EXPECT_EQ(stats()->mesh_uploads, 5u);
    EXPECT_EQ(stats()->image_uploads, 2u);
    expect_pixels(shot, {{"left half gone", 136, 130, {0, 0, 0}}, {"right half stays", 184, 130, {255, 0, 0}}});
}

TEST_F(RenderTest, EntitiesChangeOrLoseLayersAndHide) {
    const test::ReferenceScene scene = test::spawn_reference_scene(world());
    struct Step {
        const char* what;
        std::function<void(World&)> change;
        Rgba red_alone;
    };
    const Step steps[] = {
        {"as spawned", [](World&) {}, {188, 0, 0}},
        {"hidden", [&](World& w) { w.insert(scene.red_sprite, Visibility::Hidden); }, {0, 0, 0}},
        {"shown", [&](World& w) { w.insert(scene.red_sprite, Visibility::Visible); }, {188, 0, 0}},
        {"on a layer no camera draws",
         [&](World& w) { w.insert(scene.red_sprite, RenderLayers::layer(5)); },
         {0, 0, 0}},
        {"on no layer", [&](World& w) { w.insert(scene.red_sprite, RenderLayers::none()); }, {0, 0, 0}},
        {"back on layer 1 and 3",
         [&](World& w) { w.insert(scene.red_sprite, RenderLayers::layer(1).with(3)); },
         {188, 0, 0}},
    };
    for (const Step& step : steps) {
        step.change(world());
        SCOPED_TRACE(step.what);
        expect_pixels(test::capture_frame(app), {{step.what, 30, 190, step.red_alone}});
    }
}

TEST_F(RenderTest, CameraDrawsIntoAnImageThatASpriteShowsInTheSameFrame) {
    const Handle<Image> target = assets<Image>(world()).add(Image::render_target(32, 16));
    // Order 5 draws into the image before the window camera of order 0.
    world().spawn(Camera{.order = 5,
                         .target = RenderTarget::to_image(target),
                         .clear = ClearColorConfig::custom(Color::linear(0, 0, 1))},
                  Projection::orthographic(), Transform{}, RenderLayers::layer(2));
    world().spawn(Sprite{test::white_pixel(world()), Color::linear(1, 0, 0), glm::vec2(16, 16)},
                  Transform::from_xyz(-8, 0, 0), RenderLayers::layer(2));
    world().spawn(Camera{.clear = ClearColorConfig::custom(Color::black())}, Projection::orthographic(), Transform{});
    world().spawn(Sprite{target, Color::white(), glm::vec2(320, 160)}, Transform{});
    // The image's left half is red, its right half blue; scaled by 10.
    expect_pixels(test::capture_frame(app),
                  {
                      {"left half", 80, 120, {255, 0, 0}},
                      {"right half", 240, 120, {0, 0, 255}},
                      {"outside the sprite", 160, 20, {0, 0, 0}},
                  },
                  0);
}

// The window's own renderer, for its counters.
const RenderStats& window_stats(World& world) {
    auto* video = world.resource_mut<VideoOutput>().bypass_change_detection().backend.get();
    return *video->render_stats();
}

// The default framebuffer's pixels as 8-bit RGBA, rows from the top.
ScreenshotImage read_screen(glm::uvec2 size) {
    ScreenshotImage out;
    out.width = size.x;
    out.height = size.y;
    std::vector<std::uint8_t> raw(std::size_t{size.x} * size.y * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, static_cast<GLsizei>(size.x), static_cast<GLsizei>(size.y), GL_RGBA, GL_UNSIGNED_BYTE,
                 raw.data());
    out.rgba.resize(raw.size());
    const std::size_t row = std::size_t{size.x} * 4;
    for (std::uint32_t y = 0; y < size.y; ++y) {
        std::copy_n(raw.begin() + static_cast<std::ptrdiff_t>((size.y - 1 - y) * row), row,
                    out.rgba.begin() + static_cast<std::ptrdiff_t>(y * row));
    }
    return out;
}

// The rows in which two pictures of one size differ.
std::size_t differing_rows(const ScreenshotImage& a, const ScreenshotImage& b) {
    std::size_t n = 0;
    const std::size_t row = std::size_t{a.width} * 4;
    for (std::uint32_t y = 0; y < a.height; ++y) {
        n += !std::equal(a.rgba.begin() + static_cast<std::ptrdiff_t>(y * row),
                         a.rgba.begin() + static_cast<std::ptrdiff_t>((y + 1) * row),
                         b.rgba.begin() + static_cast<std::ptrdiff_t>(y * row));
    }
    return n;
}

TEST_F(RenderTest, PresentingCopiesTheWindowFrameByteForByte) {
    test::spawn_reference_scene(world());
    run_frame(app);  // the window's context is current from here on
    // A renderer of its own on that context, read back before any swap.
    auto renderer = Renderer::create();
    ASSERT_TRUE(renderer) << renderer.error().message;
    const glm::uvec2 size(test::kSceneWidth, test::kSceneHeight);
    (*renderer)->render(world(), size);
    (*renderer)->present(size);
    const ScreenshotImage frame = (*renderer)->read_window_frame();
    const ScreenshotImage shown = read_screen(size);
    ASSERT_EQ(frame.rgba.size(), shown.rgba.size());
    // The reference scene has no two equal halves, so a flipped or shifted
    // copy differs, and its mid-tones show a decoding or encoding that was
    // not skipped.
    EXPECT_EQ(differing_rows(frame, shown), 0u);
}

// A window picture of 32 x 16 at three times its size on a dark green: red on the
// left half, on the right an orange whose bytes an sRGB decoding would
// change (to 147, 33, 1). It covers window pixels 112..207 and 96..143.
void spawn_picture(World& world) {
    world.insert_resource(ClearColor{Color::srgb_u8(40, 90, 60)});
    const Handle<Image> picture = add_window_picture(world, 32, 16, 3);
    world.spawn(Camera{.target = RenderTarget::to_image(picture),
                       .clear = ClearColorConfig::custom(Color::srgb_u8(200, 100, 16))},
                Projection::orthographic(), Transform{}, RenderLayers::layer(2));
    world.spawn(Sprite{test::white_pixel(world), Color::linear(1, 0, 0), glm::vec2(16, 16)},
                Transform::from_xyz(-8, 0, 0), RenderLayers::layer(2));
}

const std::vector<Probe> kPictureProbes = {
    {"first texel", 112, 96, {255, 0, 0}},
    {"last red column", 159, 143, {255, 0, 0}},
    {"first orange column", 160, 96, {200, 100, 16}},
    {"last texel", 207, 143, {200, 100, 16}},
    {"left of the picture", 111, 120, {40, 90, 60}},
    {"right of the picture", 208, 120, {40, 90, 60}},
    {"above", 160, 95, {40, 90, 60}},
    {"below", 160, 144, {40, 90, 60}},
};

TEST_F(RenderTest, APictureAloneGoesToTheScreenStraightFromItsImage) {
    spawn_picture(world());
    run_frame(app);
    auto renderer = Renderer::create();
    ASSERT_TRUE(renderer) << renderer.error().message;
    const glm::uvec2 size(test::kSceneWidth, test::kSceneHeight);
    // No screenshot is asked for: the window frame is not drawn.
    (*renderer)->render(world(), size);
    (*renderer)->present(size);
    const ScreenshotImage direct = read_screen(size);
    expect_pixels(direct, kPictureProbes, 1);
    EXPECT_NE(pixel_at((*renderer)->read_window_frame(), 112, 96).r, 255);  // not drawn there
    // Asked for a screenshot, it draws the window frame, the same picture.
    const ScreenshotImage shot = test::capture_frame(app);
    EXPECT_EQ(differing_rows(shot, direct), 0u);
}

TEST_F(RenderTest, WindowPictureIsCopiedScaledWithNearestTexels) {
    spawn_picture(world());
    // A window camera that draws over the picture without clearing it.
    world().spawn(Camera{.order = 1}, Projection::orthographic(), Transform{});
    world().spawn(Sprite{test::white_pixel(world()), Color::white(), glm::vec2(4, 4)},
                  Transform::from_xyz(-100, 100, 0));
    // Texel 15 ends at x 159.
    std::vector<Probe> probes = kPictureProbes;
    probes.push_back({"window camera's sprite", 60, 20, {255, 255, 255}});
    expect_pixels(test::capture_frame(app), probes, 1);
    // Too wide for three times its size in a 320 x 240 window: twice, centred.
    world().resource_mut<WindowPicture>()->image = assets<Image>(world()).add(Image::render_target(120, 40));
    world().spawn(Camera{.target = RenderTarget::to_image(world().resource<WindowPicture>()->image),
                         .clear = ClearColorConfig::custom(Color::linear(1, 0, 1))},
                  Projection::orthographic(), Transform{}, RenderLayers::layer(3));
    expect_pixels(test::capture_frame(app),
                  {
                      {"first texel", 40, 80, {255, 0, 255}},
                      {"last texel", 279, 159, {255, 0, 255}},
                      {"left of the picture", 39, 80, {40, 90, 60}},
                      {"below", 279, 160, {40, 90, 60}},
                  },
                  0);
}

// A camera on stored colours: a picture of 32 x 16 at three times its size,
// cleared to stored grey 200; over its left half a sprite of an sRGB image
// whose bytes are (200, 100, 16) at alpha 128, over its right half a quad
// of stored colour (1, 0.5, 0.25) added at alpha 0.5. The stored values mix:
// 200 + (200 - 200) / 2 = 200, 100 + (200 - 100) * 127 / 255, ...; in
// linear light the same layers give other bytes.
TEST_F(RenderTest, ACameraOnStoredColoursMixesTheStoredValues) {
    world().insert_resource(ClearColor{Color::black()});
    const Handle<Image> picture = add_window_picture(world(), 32, 16, 3);
    Camera camera{.target = RenderTarget::to_image(picture),
                  .clear = ClearColorConfig::custom(Color::linear(200 / 255.0f, 200 / 255.0f, 200 / 255.0f))};
    camera.stored_colours = true;
    const Entity stored = world().spawn(camera, Projection::orthographic(), Transform{}, RenderLayers::layer(2));
    std::vector<std::uint8_t> texels;
    for (int i = 0; i < 4; ++i) texels.insert(texels.end(), {200, 100, 16, 128});
    const Handle<Image> half = assets<Image>(world()).add(Image::from_rgba8(2, 2, texels).value());
    world().spawn(Sprite{half, Color::white(), glm::vec2(16, 16)}, Transform::from_xyz(-8, 0, 0),
                  RenderLayers::layer(2));
    Mesh quad;
    quad.positions = {{0, -8, 0}, {16, -8, 0}, {0, 8, 0}, {16, 8, 0}};
    quad.indices = {0, 1, 2, 2, 1, 3};
    Material add;
    add.base_color = Color::linear(1.0f, 0.5f, 0.25f, 0.5f);
    add.alpha_mode = AlphaMode::Add;
    world().spawn(Mesh3d{assets<Mesh>(world()).add(quad)}, MeshMaterial{assets<Material>(world()).add(add)},
                  Transform{}, RenderLayers::layer(2));
    // Window pixels 112..159 show the left half, 160..207 the right half.
    expect_pixels(test::capture_frame(app),
                  {
                      {"sRGB texels over the clear, by their bytes", 130, 120, {200, 150, 108}},
                      {"added stored colour", 180, 120, {255, 255, 232}},
                  },
                  1);
    // The same in linear light is another picture.
    world().get_mut<Camera>(stored)->stored_colours = false;
    const ScreenshotImage linear = test::capture_frame(app);
    EXPECT_GT(std::abs(pixel_at(linear, 130, 120).g - 150), 10);
}

TEST_F(RenderTest, AnUnchangedFrameKeepsItsPictureUnlessItBuildsOnTheLastOne) {
    const test::ReferenceScene scene = test::spawn_reference_scene(world());
    const ScreenshotImage first = test::capture_frame(app);
    const std::uint64_t reused = window_stats(world()).frames_reused;
    const ScreenshotImage second = test::capture_frame(app);
    EXPECT_EQ(window_stats(world()).frames_reused, reused + 1);
    EXPECT_EQ(window_stats(world()).draw_calls, 0u);
    EXPECT_EQ(second.rgba, first.rgba);

    // A moved sprite is drawn again.
    world().get_mut<Transform>(scene.red_sprite)->translation.y -= 40;
    const ScreenshotImage moved = test::capture_frame(app);
    EXPECT_EQ(window_stats(world()).frames_reused, reused + 1);
    EXPECT_GT(window_stats(world()).draw_calls, 0u);
    expect_pixels(moved, {{"where the red sprite was", 30, 190, {0, 0, 0}}, {"where it is", 30, 230, {188, 0, 0}}});

    // A window camera that does not clear: each frame blends over the last.
    App accumulating;
    test::add_render_plugins(accumulating);
    World& w = accumulating.world();
    w.spawn(Camera{.clear = ClearColorConfig::none()}, Projection::orthographic(), Transform{});
    w.spawn(Sprite{test::white_pixel(w), Color::linear(1, 1, 1, 0.25f), glm::vec2(400, 400)}, Transform{});
    const int once = test::pixel_at(test::capture_frame(accumulating), 160, 120).r;
    const int twice = test::pixel_at(test::capture_frame(accumulating), 160, 120).r;
    EXPECT_GT(twice, once);
    EXPECT_EQ(window_stats(w).frames_reused, 0u);
}

// An offscreen surface (the tests' video driver) shows nothing: its frames
// are drawn but never copied to the screen, and a screenshot still gets the
// picture.
TEST_F(RenderTest, AnOffscreenWindowIsDrawnButNotPresented) {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr || std::string_view(driver) != "offscreen") GTEST_SKIP() << "not the offscreen driver";
    spawn_picture(world());
    run_frame(app);
    run_frame(app);
    EXPECT_EQ(window_stats(world()).presents, 0u);
    expect_pixels(test::capture_frame(app), kPictureProbes, 1);
    EXPECT_EQ(window_stats(world()).presents, 0u);

    // A renderer presenting on that context counts its copy.
    auto renderer = Renderer::create();
    ASSERT_TRUE(renderer) << renderer.error().message;
    (*renderer)->render(world(), glm::uvec2(test::kSceneWidth, test::kSceneHeight));
    (*renderer)->present(glm::uvec2(test::kSceneWidth, test::kSceneHeight));
    EXPECT_EQ((*renderer)->stats().presents, 1u);
}

TEST_F(RenderTest, ANewImageVersionUploadsOnlyWhatChanged) {
    // Four rows of one colour each, shown 40 times as large.
    std::vector<std::uint8_t> rows;
    const std::uint8_t colours[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    for (const auto& c : colours) {
        for (int x = 0; x < 4; ++x) rows.insert(rows.end(), {c[0], c[1], c[2], 255});
    }
    const Handle<Image> image = assets<Image>(world()).add(*Image::from_rgba8(4, 4, rows));
    world().spawn(Camera{.clear = ClearColorConfig::custom(Color::black())}, Projection::orthographic(), Transform{});
    world().spawn(Sprite{image, Color::white(), glm::vec2(160, 160)}, Transform{});
    test::capture_frame(app);
    const std::uint64_t uploads = window_stats(world()).image_uploads;

    // The same pixels under a new version: nothing to upload, nothing to draw.
    assets<Image>(world()).get_mut(image);
    run_frame(app);
    EXPECT_EQ(window_stats(world()).image_uploads, uploads);

    // Row 2 turns yellow: the picture shows it, the other rows stay.
    std::vector<std::uint8_t>& data = assets<Image>(world()).get_mut(image)->data;
    for (int x = 0; x < 4; ++x) {
        data[static_cast<std::size_t>(2 * 16 + 4 * x)] = 255;
        data[static_cast<std::size_t>(2 * 16 + 4 * x + 1)] = 255;
        data[static_cast<std::size_t>(2 * 16 + 4 * x + 2)] = 0;
    }
    const ScreenshotImage shot = test::capture_frame(app);
    EXPECT_EQ(window_stats(world()).image_uploads, uploads + 1);
    // The sprite spans pixels 80..239 and 40..199: rows of 40 pixels.
    expect_pixels(shot,
                  {
                      {"row 0", 100, 60, {255, 0, 0}},
                      {"row 1", 200, 100, {0, 255, 0}},
                      {"row 2", 100, 140, {255, 255, 0}},
                      {"row 3", 200, 180, {255, 255, 255}},
                  },
                  0);
}

TEST(RenderMath, SubViewOfTheWholeFrameIsTheFrame) {
    Perspective persp;
    persp.fov_y = 1.0f;
    const Projection p = Projection::perspective(persp);
    const glm::mat4 plain = clip_from_view(p, std::nullopt, {320, 240});
    const glm::mat4 sub = clip_from_view(p, SubCameraView{{320, 240}, {0, 0}, {320, 240}}, {320, 240});
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) EXPECT_NEAR(plain[c][r], sub[c][r], 1e-6f) << c << "," << r;
}

TEST(RenderMath, NearClipPlaneMovesTheNearPlane) {
    Perspective persp;
    persp.near = 0.1f;
    persp.far = 100.0f;
    auto ndc_z = [](const glm::mat4& m, float view_z) {
        const glm::vec4 c = m * glm::vec4(0, 0, view_z, 1);
        return c.z / c.w;
    };
    const glm::mat4 standard = clip_from_view(Projection::perspective(persp), std::nullopt, {320, 240});
    EXPECT_NEAR(ndc_z(standard, -0.1f), -1.0f, 1e-4f);
    EXPECT_NEAR(ndc_z(standard, -100.0f), 1.0f, 1e-3f);
    persp.near_clip_plane = glm::vec4(0, 0, -1, -2.0f);  // keep z <= -2
    const glm::mat4 oblique = clip_from_view(Projection::perspective(persp), std::nullopt, {320, 240});
    EXPECT_NEAR(ndc_z(oblique, -2.0f), -1.0f, 1e-4f);
    EXPECT_LT(ndc_z(oblique, -1.0f), -1.0f);  // in front of the plane: clipped
    EXPECT_GT(ndc_z(oblique, -3.0f), -1.0f);
}

TEST(RenderData, ImagesAndMeshesAreChecked) {
    EXPECT_TRUE(Image::from_rgba8(2, 1, std::vector<std::uint8_t>(8)));
    const auto short_image = Image::from_rgba8(2, 2, std::vector<std::uint8_t>(15));
    ASSERT_FALSE(short_image);
    EXPECT_EQ(short_image.error().message, "image of 2x2 pixels needs 16 bytes, got 15");
    EXPECT_FALSE(Image::from_rgba8(0, 4, {}));

    struct Row {
        const char* what;
        Mesh mesh;
        const char* error;  // nullptr: valid
    };
    const Row rows[] = {
        {"three loose vertices", Mesh{.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}}, nullptr},
        {"two loose vertices", Mesh{.positions = {{0, 0, 0}, {1, 0, 0}}}, "mesh has 2 corners, not whole triangles"},
        {"index beyond", Mesh{.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, .indices = {0, 1, 3}},
         "mesh index 3 at 2 is beyond its 3 vertices"},
        {"short colours", Mesh{.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, .colors = {{1, 1, 1, 1}}},
         "mesh has 3 positions but 1 colours"},
    };
    for (const Row& row : rows) {
        const Status s = row.mesh.validate();
        if (!row.error)
            EXPECT_TRUE(s) << row.what;
        else
            EXPECT_EQ(s ? std::string("valid") : s.error().message, row.error) << row.what;
    }
}

TEST(RenderData, ColoursConvertBetweenSrgbAndLinear) {
    const Color c = Color::srgb_u8(188, 0, 255, 128);
    EXPECT_NEAR(c.r, 0.5f, 0.003f);
    EXPECT_EQ(c.g, 0.0f);
    EXPECT_NEAR(c.b, 1.0f, 1e-6f);
    EXPECT_NEAR(c.a, 128 / 255.0f, 1e-6f);
    EXPECT_NEAR(c.to_srgb()[0], 188 / 255.0f, 1e-3f);
}

}  // namespace
}  // namespace kq::engine
