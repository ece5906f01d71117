/*
 * Builds a field map's fixed camera from its set-up block and carries points between world,
 * camera, view-plane and image coordinates. camera_from_tables gets an orthonormal basis from
 * look_at, then adds the background size that the image and scroll functions depend on. Projection
 * runs through to_view_space and project_to_view, which yields nothing for points not in front of
 * the eye. scroll_to_center builds on that, and its result needs clamp_scroll to stay inside the
 * picture. exit_placement uses no camera.
 */
#include "formats/script/map_camera.hpp"

#include <cmath>
#include <limits>

namespace kq::map {

namespace {

double dot(const Vec3d& a, const Vec3d& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double norm(const Vec3d& a) { return std::sqrt(dot(a, a)); }
Vec3d minus(const Vec3d& a, const Vec3d& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec3d to_d(const std::array<std::int32_t, 3>& p) { return {double(p[0]), double(p[1]), double(p[2])}; }

// Nearest integer, halves away from zero, saturated; NaN gives 0.
std::int64_t round_saturate(double v) {
    // NaN and the limits are dealt with before the cast, because converting an out-of-range double
    // to an integer is undefined. The 64-bit return lets scroll_to_center add to a saturated value
    // without overflow.
    if (std::isnan(v)) return 0;
    const double r = std::round(v);
    if (r >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
    if (r <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int64_t>(r);
}

std::int32_t saturate32(std::int64_t v) {
    if (v > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    if (v < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}

}  // namespace

std::int32_t round_to_i32(double v) { return static_cast<std::int32_t>(round_saturate(v)); }

Result<ViewCamera> ViewCamera::look_at(const Vec3d& eye, const std::array<std::int32_t, 3>& reference, double focal) {
    const Vec3d d = minus(to_d(reference), eye);
    const double length = norm(d);
    // Negated so that a NaN length fails too.
    if (!(length > 1e-9)) return invalid_data("view point equals reference");
    const Vec3d f = {d[0] / length, d[1] / length, d[2] / length};
    // The world y axis less its part along f, (0, 1, 0) - f.y * f. Its length falls to zero as f
    // turns vertical, hence the check below.
    const Vec3d v = {-f[0] * f[1], 1.0 - f[1] * f[1], -f[2] * f[1]};
    const double vl = norm(v);
    if (!(vl > 1e-9)) return invalid_data("vertical views are not supported");
    const Vec3d u = {v[0] / vl, v[1] / vl, v[2] / vl};
    // u cross f; both are unit length and perpendicular, so r needs no normalising. With f = (0,
    // 0, 1) and u = (0, 1, 0) it is (1, 0, 0).
    const Vec3d r = {u[1] * f[2] - u[2] * f[1], u[2] * f[0] - u[0] * f[2], u[0] * f[1] - u[1] * f[0]};
    ViewCamera c;
    c.right = r;
    c.up = u;
    c.forward = f;
    c.eye = eye;
    c.focal = focal;
    c.reference = reference;
    return c;
}

Vec3d ViewCamera::to_view_space(const Vec3d& p) const {
    const Vec3d d = minus(p, eye);
    return {dot(right, d), dot(up, d), dot(forward, d)};
}

Vec3d ViewCamera::screen_to_world(const Vec2d& s, double depth) const {
    // Undoes project_to_image: takes off the same integer half size, then scales by depth / focal.
    const Vec3d v = {(s[0] - width / 2) * depth / focal, (s[1] - height / 2) * depth / focal, depth};
    return scene::project_axes({right, up, forward}, eye, v, {0, 1, 2});
}

Result<MapCamera> camera_from_tables(const MapSetup& setup) {
    if (setup.projection_distance < 1) return invalid_data("invalid projection distance {}", setup.projection_distance);
    const auto& s = setup.stored_view_point;
    const Vec3d eye = {2.0 * s[0], 2.0 * s[1], 2.0 * s[2]};
    KQ_TRY(MapCamera camera, ViewCamera::look_at(eye, reference_point(setup), setup.projection_distance));
    camera.width = static_cast<std::int32_t>(kCellSize * setup.grid_width);
    camera.height = static_cast<std::int32_t>(kCellSize * setup.grid_height);
    return camera;
}

std::optional<Vec2d> project_to_view(const ViewCamera& camera, const Vec3d& p) {
    const Vec3d c = camera.to_view_space(p);
    if (!(c[2] > 0)) return std::nullopt;
    return Vec2d{camera.focal * c[0] / c[2], camera.focal * c[1] / c[2]};
}

std::optional<Vec2d> project_to_image(const ViewCamera& camera, const Vec3d& p) {
    auto v = project_to_view(camera, p);
    if (!v) return std::nullopt;
    return Vec2d{(*v)[0] + camera.width / 2, (*v)[1] + camera.height / 2};
}

Result<std::array<std::int32_t, 2>> scroll_to_center(const ViewCamera& camera, const std::array<std::int32_t, 3>& p) {
    const auto& ref = camera.reference;
    // Only the low 16 bits of each reference coordinate count here, sign-extended: 40000 becomes
    // -25536.
    const Vec3d q = {double(std::int16_t(ref[0])), double(std::int16_t(ref[1])), double(std::int16_t(ref[2]))};
    const auto pp = project_to_view(camera, to_d(p));
    const auto qq = project_to_view(camera, q);
    if (!pp || !qq) return invalid_data("point is behind the view");
    const std::int64_t dx = round_saturate((*pp)[0] - (*qq)[0]);
    const std::int64_t dy = round_saturate((*pp)[1] - (*qq)[1]);
    // With a 640-pixel-wide background and dx = 50, x is 320 + 50 - 160 = 210.
    return std::array<std::int32_t, 2>{saturate32(camera.width / 2 + dx - kScreenWidth / 2),
                                       saturate32(camera.height / 2 + dy - kScreenHeight / 2)};
}

std::array<std::uint32_t, 2> clamp_scroll(const ViewCamera& camera, const std::array<std::uint32_t, 2>& offset) {
    const auto clamp = [](std::uint32_t v, std::int32_t size, std::int32_t screen) {
        const std::int64_t room = std::int64_t{size} - screen;
        const std::int64_t max = room >= 1 ? room : 0;
        // Read as signed, so 0xFFFFFFFF is -1 and gives 0 rather than the maximum.
        const std::int64_t s = static_cast<std::int32_t>(v);
        if (s < 0) return std::uint32_t{0};
        return static_cast<std::uint32_t>(s > max ? max : s);
    };
    return {clamp(offset[0], camera.width, kScreenWidth), clamp(offset[1], camera.height, kScreenHeight)};
}

ExitPlacement exit_placement(const MapExit& exit) {
    const auto h = static_cast<std::uint16_t>(exit.heading);
    ExitPlacement out;
    out.tamer = {{exit.x, exit.y, exit.z}, h};
    out.partner = out.tamer;
    auto& p = out.partner.position;
    // A full turn is 4096, and the first quadrant straddles zero, so it needs two tests. Heading
    // 1024 moves the partner +200 in x and turns it to 3072.
    if (h <= 512 || h >= 3585)
        p[2] += 200;
    else if (h <= 1536)
        p[0] += 200;
    else if (h <= 2560)
        p[2] -= 200;
    else
        p[0] -= 200;
    out.partner.heading = static_cast<std::uint16_t>((h + 2048) % 4096);
    return out;
}

}  // namespace kq::map
