#pragma once
// What the renderer draws: colours, images, meshes, unlit materials, sprites,
// cameras and render layers. Only data lives here; the OpenGL renderer
// (engine/gl_renderer.hpp) reads it each frame.
//
// Space: right-handed, y up, cameras look along their local -z. Colours are
// blended in linear light; window frames and sRGB images are stored
// sRGB-encoded.
//
// Render layers: an entity without RenderLayers is on layer 0; a camera draws
// the entities that share at least one layer with it (a camera without
// RenderLayers draws layer 0). RenderLayers::none() hides an entity from
// every camera.
//
// Cameras draw in order of `order` (lower first), those that render into an
// image before those that render into the window, so a picture drawn into an
// image this frame is seen by the window's cameras in the same frame. Each
// camera clears the depth of its target; its colour is cleared by its
// ClearColorConfig (Default clears with the ClearColor resource only when the
// camera is the first to draw into its target this frame).
//
// Drawing order within a camera: opaque and masked surfaces first (depth
// tested and written), then sprites and blended, additive and multiplicative
// surfaces from back to front by their distance along the view axis (depth
// tested, not written); entities at the same depth keep the order in which
// their components were inserted. For a 2D camera that is ordering by
// translation z: the smaller z lies behind.

#include <array>
#include <cstdint>
#include <glm/glm.hpp>
#include <optional>
#include <variant>
#include <vector>

#include "base/error.hpp"
#include "engine/assets.hpp"

namespace kq::engine {

class App;
class World;

// A colour with alpha, held in linear light.
struct Color {
    float r = 1.0f, g = 1.0f, b = 1.0f, a = 1.0f;

    static Color linear(float r, float g, float b, float a = 1.0f) { return Color{r, g, b, a}; }
    // From sRGB-encoded channels (alpha is never encoded).
    static Color srgb(float r, float g, float b, float a = 1.0f);
    static Color srgb_u8(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 255);
    static Color white() { return Color{}; }
    static Color black() { return Color{0.0f, 0.0f, 0.0f, 1.0f}; }

    glm::vec4 to_vec4() const { return glm::vec4(r, g, b, a); }
    // sRGB-encoded channels and alpha.
    std::array<float, 4> to_srgb() const;
    bool operator==(const Color&) const = default;
};

float srgb_to_linear(float encoded);
float linear_to_srgb(float linear);

enum class ImageFormat : std::uint8_t {
    Rgba8Srgb,    // 8-bit RGBA, colour channels sRGB-encoded
    Rgba8Linear,  // 8-bit RGBA taken as linear values
};

enum class ImageSampler : std::uint8_t { Nearest, Linear };

// An image asset: pixels row by row from the top-left. An image that a
// camera renders into needs no pixels (its data may stay empty).
struct Image {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    ImageFormat format = ImageFormat::Rgba8Srgb;
    ImageSampler sampler = ImageSampler::Nearest;
    std::vector<std::uint8_t> data;

    // Fails when the byte count is not width * height * 4 or a side is 0.
    static Result<Image> from_rgba8(std::uint32_t width, std::uint32_t height, std::vector<std::uint8_t> rgba,
                                    ImageFormat format = ImageFormat::Rgba8Srgb);
    // An image to render into (no pixels).
    static Image render_target(std::uint32_t width, std::uint32_t height);
};

// A triangle list. Every attribute that is present has one value a vertex;
// absent ones default to normal (0, 0, 1), UV (0, 0) and colour white. Without
// indices the vertices are taken three at a time.
struct Mesh {
    std::vector<glm::vec3> positions;
    std::vector<glm::vec3> normals;
    std::vector<glm::vec2> uvs;
    std::vector<glm::vec4> colors;  // linear RGBA
    std::vector<std::uint32_t> indices;

    // Attribute counts agree, indices name vertices, and the count of
    // corners is a multiple of 3.
    Status validate() const;
};

enum class AlphaMode : std::uint8_t {
    Opaque,    // alpha ignored
    Mask,      // drawn where alpha >= the cut-off, opaque there
    Blend,     // over: c * a + dst * (1 - a)
    Add,       // dst + c * a
    Multiply,  // dst * mix(1, c, a)
};

// The unlit material: base colour x base-colour texture x vertex colour.
struct Material {
    Color base_color;
    std::optional<Handle<Image>> base_color_texture;
    AlphaMode alpha_mode = AlphaMode::Opaque;
    float alpha_cutoff = 0.5f;
    bool cull_back_faces = true;  // counter-clockwise triangles face the viewer
};

// A mesh entity: these two plus a Transform (and optionally RenderLayers
// and Visibility).
struct Mesh3d {
    Handle<Mesh> mesh;
};
struct MeshMaterial {
    Handle<Material> material;
};

// A sprite: the image as a rectangle centred on the entity, one world unit a
// pixel unless custom_size is given, tinted by `color` (alpha included) and
// alpha-blended.
struct Sprite {
    Handle<Image> image;
    Color color;
    std::optional<glm::vec2> custom_size;
};

class RenderLayers {
public:
    RenderLayers() = default;  // layer 0
    static RenderLayers layer(unsigned n) { return RenderLayers(bit(n)); }
    static RenderLayers none() { return RenderLayers(0); }
    RenderLayers with(unsigned n) const { return RenderLayers(bits_ | bit(n)); }
    RenderLayers without(unsigned n) const { return RenderLayers(bits_ & ~bit(n)); }
    bool contains(unsigned n) const { return (bits_ & bit(n)) != 0; }
    bool intersects(const RenderLayers& other) const { return (bits_ & other.bits_) != 0; }
    std::uint64_t bits() const { return bits_; }
    bool operator==(const RenderLayers&) const = default;

    static constexpr unsigned kCount = 64;

private:
    explicit RenderLayers(std::uint64_t bits) : bits_(bits) {}
    static std::uint64_t bit(unsigned n) { return n < kCount ? std::uint64_t{1} << n : 0; }
    std::uint64_t bits_ = 1;
};

struct Perspective {
    float fov_y = 0.7853982f;  // vertical field of view, radians
    // Width over height. Not used for drawing: the renderer takes the
    // aspect of the frame it draws (the full frame of a sub-view), so a
    // picture is never stretched.
    float aspect = 1.0f;
    float near = 0.1f;
    float far = 1000.0f;
    // A plane in view space, (n, d) with n . p + d >= 0 on the visible side,
    // that replaces the near plane (oblique clipping). Unset: the near plane,
    // (0, 0, -1, -near).
    std::optional<glm::vec4> near_clip_plane;

    bool operator==(const Perspective&) const = default;
};

enum class ScalingMode : std::uint8_t {
    WindowSize,  // one world unit a pixel of the target, times `scale`
    Fixed,       // the view spans `width` x `height` world units
};

struct Orthographic {
    float near = -1000.0f;
    float far = 1000.0f;
    ScalingMode scaling = ScalingMode::WindowSize;
    float scale = 1.0f;
    float width = 0.0f;
    float height = 0.0f;

    bool operator==(const Orthographic&) const = default;
};

struct Projection {
    std::variant<Perspective, Orthographic> kind = Orthographic{};

    static Projection perspective(Perspective p = {}) { return Projection{p}; }
    static Projection orthographic(Orthographic o = {}) { return Projection{o}; }

    bool operator==(const Projection&) const = default;
};

// The part (offset, size) of a larger frame (full_size) that the camera
// draws into its target, in pixels of the full frame from its top-left.
struct SubCameraView {
    glm::vec2 full_size{0.0f};
    glm::vec2 offset{0.0f};
    glm::vec2 size{0.0f};

    bool operator==(const SubCameraView&) const = default;
};

struct RenderTarget {
    std::optional<Handle<Image>> image;  // none: the primary window

    static RenderTarget window() { return RenderTarget{}; }
    static RenderTarget to_image(Handle<Image> image) { return RenderTarget{image}; }

    bool operator==(const RenderTarget&) const = default;
};

struct ClearColorConfig {
    enum class Mode : std::uint8_t { Default, Custom, None } mode = Mode::Default;
    Color color;

    static ClearColorConfig by_default() { return {}; }
    static ClearColorConfig custom(Color c) { return ClearColorConfig{Mode::Custom, c}; }
    static ClearColorConfig none() { return ClearColorConfig{Mode::None, {}}; }

    bool operator==(const ClearColorConfig&) const = default;
};

// A low-resolution picture shown in the window: cameras draw the picture into
// a render-target image (RenderTarget::to_image) and the renderer copies it
// into the window `scale` times as large with nearest filtering, centred on
// the ClearColor, before the window's own cameras draw (which then do not
// clear it with ClearColorConfig::Default, so they can draw over it). The
// copy is a plain fetch of texels, with no shading or blending: the cheap way
// to show a 320 x 240 frame in a 960 x 720 window on a software rasteriser.
// Where the window is too small for `scale`, the largest whole factor that
// fits is taken (at least 1).
struct WindowPicture {
    Handle<Image> image;
    std::uint32_t scale = 3;

    bool operator==(const WindowPicture&) const = default;
};

// Adds a render-target image of width x height and inserts the WindowPicture
// that shows it at `scale`; returns the image for the cameras' targets.
Handle<Image> add_window_picture(World& world, std::uint32_t width = 320, std::uint32_t height = 240,
                                 std::uint32_t scale = 3);

// The colour of ClearColorConfig::Default.
struct ClearColor {
    Color color = Color::srgb(0.169f, 0.169f, 0.169f);
};

enum class Tonemapping : std::uint8_t {
    None,
    // Identity below 0.8, then a smooth roll-off towards 1 (keeps bright
    // colours from clipping hard).
    SoftClip,
};

// A camera entity: Camera, Projection and a Transform (RenderLayers
// optional). A 2D camera is an orthographic one at the origin (it sees z
// from -1000 to 1000); a 3D camera a perspective one placed and turned by
// its transform.
struct Camera {
    int order = 0;
    bool is_active = true;
    RenderTarget target;
    ClearColorConfig clear;
    std::optional<SubCameraView> sub_view;
    Tonemapping tonemapping = Tonemapping::None;
    // Works on stored colour values instead of linear light: texels are
    // taken as their images store them (an sRGB image's bytes are not
    // decoded), vertex, material, sprite and clear colours are stored values
    // too, and blending mixes what the target stores, which it keeps as
    // written. That is how the PlayStation's GPU mixed its colours; the
    // field scene's picture is drawn so.
    bool stored_colours = false;
};

// The matrix from view space to clip space (OpenGL clip conventions) for a
// camera drawing a target of the given size in pixels.
glm::mat4 clip_from_view(const Projection& projection, const std::optional<SubCameraView>& sub_view,
                         glm::vec2 target_size);

// Inserts the asset stores and ClearColor.
struct RenderPlugin {
    void build(App& app) const;
};

}  // namespace kq::engine
