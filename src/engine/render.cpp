/*
 * Converts colours between sRGB and linear light, checks image and mesh data, and builds the
 * camera's projection matrix. The matrix comes from up to three steps: a perspective or
 * orthographic base, an oblique near plane for perspective, and a stretch that spreads a part of
 * the frame over the whole target. RenderPlugin::build prepares the world for this data.
 */
#include "engine/render.hpp"

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/app.hpp"

namespace kq::engine {

// The straight piece near black also takes negative input, so pow sees no negative base. Values
// above 1 are not clamped. 0.5 becomes about 0.214.
float srgb_to_linear(float c) {
    if (c <= 0.04045f) return c / 12.92f;
    return std::pow((c + 0.055f) / 1.055f, 2.4f);
}

float linear_to_srgb(float c) {
    if (c <= 0.0031308f) return c * 12.92f;
    return 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
}

// Alpha is passed through unconverted, as it is a blend weight and not a light intensity.
Color Color::srgb(float r, float g, float b, float a) {
    return Color{srgb_to_linear(r), srgb_to_linear(g), srgb_to_linear(b), a};
}

Color Color::srgb_u8(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    return srgb(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f);
}

std::array<float, 4> Color::to_srgb() const { return {linear_to_srgb(r), linear_to_srgb(g), linear_to_srgb(b), a}; }

Result<Image> Image::from_rgba8(std::uint32_t width, std::uint32_t height, std::vector<std::uint8_t> rgba,
                                ImageFormat format) {
    if (width == 0 || height == 0) return invalid_data("image of {}x{} pixels has no area", width, height);
    const std::uint64_t want = std::uint64_t{width} * height * 4;
    if (rgba.size() != want)
        return invalid_data("image of {}x{} pixels needs {} bytes, got {}", width, height, want, rgba.size());
    Image image;
    image.width = width;
    image.height = height;
    image.format = format;
    image.data = std::move(rgba);
    return image;
}

// The pixel data stays empty and the format keeps its default. Unlike from_rgba8, this accepts a
// side of 0.
Image Image::render_target(std::uint32_t width, std::uint32_t height) {
    Image image;
    image.width = width;
    image.height = height;
    return image;
}

Handle<Image> add_window_picture(World& world, std::uint32_t width, std::uint32_t height, std::uint32_t scale) {
    const Handle<Image> image = assets<Image>(world).add(Image::render_target(width, height));
    world.insert_resource(WindowPicture{image, scale});
    return image;
}

// Normals, UVs and colours are optional: an empty list means absent, otherwise there must be one
// entry per position.
Status Mesh::validate() const {
    const std::size_t n = positions.size();
    if (!normals.empty() && normals.size() != n)
        return invalid_data("mesh has {} positions but {} normals", n, normals.size());
    if (!uvs.empty() && uvs.size() != n) return invalid_data("mesh has {} positions but {} UVs", n, uvs.size());
    if (!colors.empty() && colors.size() != n)
        return invalid_data("mesh has {} positions but {} colours", n, colors.size());
    // Without indices, each three positions in a row form a triangle. Four positions with six
    // indices pass, four without indices fail, and an empty mesh passes.
    const std::size_t corners = indices.empty() ? n : indices.size();
    if (corners % 3 != 0) return invalid_data("mesh has {} corners, not whole triangles", corners);
    for (std::size_t i = 0; i < indices.size(); ++i)
        if (indices[i] >= n) return invalid_data("mesh index {} at {} is beyond its {} vertices", indices[i], i, n);
    return {};
}

namespace {

// Lengyel's oblique near plane: the clip matrix's z row is replaced so that
// the near plane becomes `plane` (view space) and the far plane stays as
// close to the original as the construction allows.
glm::mat4 oblique(glm::mat4 p, glm::vec4 plane) {
    // The corner of the clip volume on the far side that faces the plane; the next line takes it
    // back to view space.
    const glm::vec4 clip_corner(plane.x > 0 ? 1.0f : (plane.x < 0 ? -1.0f : 0.0f),
                                plane.y > 0 ? 1.0f : (plane.y < 0 ? -1.0f : 0.0f), 1.0f, 1.0f);
    const glm::vec4 q = glm::inverse(p) * clip_corner;
    const float d = glm::dot(plane, q);
    // The plane passes through that corner, so the scale below would divide by almost zero; the
    // matrix is left as it was.
    if (std::abs(d) < 1e-20f) return p;
    // The new depth is dot(c, v) - w. On the plane the dot product is 0, giving -w, the near
    // limit; at q it is 2 with w = 1, giving 1, the far limit.
    const glm::vec4 c = plane * (2.0f / d);
    // glm is column-major: row r is (p[0][r], p[1][r], p[2][r], p[3][r]).
    for (int col = 0; col < 4; ++col) p[col][2] = c[col] - p[col][3];
    return p;
}

}  // namespace

glm::mat4 clip_from_view(const Projection& projection, const std::optional<SubCameraView>& sub_view,
                         glm::vec2 target_size) {
    const glm::vec2 frame =
        sub_view && sub_view->full_size.x > 0 && sub_view->full_size.y > 0 ? sub_view->full_size : target_size;
    // Keeps the divisions below away from zero when the target has no area.
    const glm::vec2 safe_frame = glm::max(frame, glm::vec2(1.0f));
    glm::mat4 p(1.0f);
    if (const auto* persp = std::get_if<Perspective>(&projection.kind)) {
        const float aspect = safe_frame.x / safe_frame.y;
        p = glm::perspective(persp->fov_y, aspect, persp->near, persp->far);
        // The default plane is z = -near, with which oblique gives back the ordinary matrix up to
        // rounding.
        const glm::vec4 plane = persp->near_clip_plane.value_or(glm::vec4(0.0f, 0.0f, -1.0f, -persp->near));
        p = oblique(p, plane);
    } else {
        const auto& ortho = std::get<Orthographic>(projection.kind);
        glm::vec2 area = safe_frame * ortho.scale;
        // Fixed ignores the target's shape; without a usable width and height it falls back to the
        // frame. There, 960 x 720 at scale 0.5 shows 480 x 360 units.
        if (ortho.scaling == ScalingMode::Fixed && ortho.width > 0 && ortho.height > 0)
            area = glm::vec2(ortho.width, ortho.height) * ortho.scale;
        p = glm::ortho(-area.x / 2, area.x / 2, -area.y / 2, area.y / 2, ortho.near, ortho.far);
    }
    if (sub_view && sub_view->size.x > 0 && sub_view->size.y > 0) {
        // The sub-rectangle of the full frame, in its normalised device
        // coordinates, is stretched over the whole target.
        const glm::vec2 size = sub_view->size / safe_frame * 2.0f;
        // Offsets count down from the top, device coordinates go up, hence the minus for y. A 100
        // x 50 part at (100, 0) of a 200 x 100 frame has size (1, 1), left top (0, 1) and centre
        // (0.5, 0.5), and is scaled by 2.
        const glm::vec2 left_top(-1.0f + sub_view->offset.x / safe_frame.x * 2.0f,
                                 1.0f - sub_view->offset.y / safe_frame.y * 2.0f);
        const glm::vec2 centre(left_top.x + size.x / 2, left_top.y - size.y / 2);
        // x' = (x - cx * w) * 2 / width: the shift goes with w, so one
        // matrix serves perspective (w = -z) and orthographic (w = 1) frames.
        glm::mat4 shift(1.0f);
        shift[3][0] = -centre.x;
        shift[3][1] = -centre.y;
        glm::mat4 s(1.0f);
        s[0][0] = 2.0f / size.x;
        s[1][1] = 2.0f / size.y;
        // Applied right to left: project, move the part's centre to the origin, then scale.
        // Scaling first would make the shift too small.
        p = s * shift * p;
    }
    return p;
}

void RenderPlugin::build(App& app) const {
    World& world = app.world();
    assets<Image>(world);
    assets<Mesh>(world);
    assets<Material>(world);
    // A clear colour that was inserted before the plugin is kept.
    if (!world.has_resource<ClearColor>()) world.insert_resource(ClearColor{});
}

}  // namespace kq::engine
