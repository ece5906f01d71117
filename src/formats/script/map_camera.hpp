#pragma once
// The camera of a field map: the fixed view that the pre-rendered background
// was drawn with, so that characters and props drawn with it stand in the
// picture. A double-precision record with its transforms between world,
// camera, view-plane and background-image coordinates, and the scrolling of
// the 320 x 240 screen over a background larger than it. Other screens build
// the same record with `ViewCamera::look_at` and no background (size 0).
//
// World coordinates are the map's; y grows downwards on the screen.

#include <array>
#include <cstdint>
#include <optional>

#include "base/error.hpp"
#include "formats/script/map.hpp"
#include "formats/script/scene.hpp"

namespace kq::map {

using Vec3d = std::array<double, 3>;
using Vec2d = std::array<double, 2>;

inline constexpr std::int32_t kScreenWidth = 320;
inline constexpr std::int32_t kScreenHeight = 240;

struct ViewCamera {
    Vec3d right{};    // r
    Vec3d up{};       // u
    Vec3d forward{};  // f, the view direction
    Vec3d eye{};
    double focal = 0;        // F, in pixels
    std::int32_t width = 0;  // background image size, 0 without a background
    std::int32_t height = 0;
    std::array<std::int32_t, 3> reference{};

    // The camera at `eye` looking at `reference`, its up row the world's y
    // axis made square to the view direction. Failures:
    // "view point equals reference", "vertical views are not supported".
    static Result<ViewCamera> look_at(const Vec3d& eye, const std::array<std::int32_t, 3>& reference, double focal);

    // (r . d, u . d, f . d) with d = p - eye.
    Vec3d to_view_space(const Vec3d& p) const;
    // The world point at `depth` in front of the eye that shows at the
    // background-image point `s`.
    Vec3d screen_to_world(const Vec2d& s, double depth) const;

    bool operator==(const ViewCamera&) const = default;
};

using MapCamera = ViewCamera;

// The nearest integer, halves away from zero, saturated to the i32 range;
// NaN gives 0. World points computed in doubles become positions this way.
std::int32_t round_to_i32(double v);

// The map's camera from its set-up block: eye and reference at twice the
// stored points, focal length the projection distance, the background
// 128 pixels a grid cell. "invalid projection distance {}" below 1.
Result<MapCamera> camera_from_tables(const MapSetup& setup);

// The view-plane point (F x / z, F y / z) of the world point `p`, (x, y, z)
// being its camera-space coordinates; none for a point at or behind the eye
// plane (z <= 0).
std::optional<Vec2d> project_to_view(const ViewCamera& camera, const Vec3d& p);
// The same shifted by half the background (halves rounded toward zero).
std::optional<Vec2d> project_to_image(const ViewCamera& camera, const Vec3d& p);

// The scroll offset that puts `p` on the screen centre, measured from where
// the reference point falls; not clamped. "point is behind the view" when
// either point is at or behind the eye plane.
Result<std::array<std::int32_t, 2>> scroll_to_center(const ViewCamera& camera, const std::array<std::int32_t, 3>& p);

// Keeps the scroll within 0..W - 320 and 0..H - 240 (0 when the background
// is not larger than the screen); a component negative as a signed value
// becomes 0.
std::array<std::uint32_t, 2> clamp_scroll(const ViewCamera& camera, const std::array<std::uint32_t, 2>& offset);

// Where the tamer and the partner stand when entering a map through an exit.
struct ExitPlace {
    std::array<std::int32_t, 3> position{};
    std::uint16_t heading = 0;

    bool operator==(const ExitPlace&) const = default;
};
struct ExitPlacement {
    ExitPlace tamer;
    ExitPlace partner;  // 200 units along the exit heading's quadrant, facing back

    bool operator==(const ExitPlacement&) const = default;
};
ExitPlacement exit_placement(const MapExit& exit);

}  // namespace kq::map
