#pragma once
// The arena camera's flight round the two fighters while the win or lose
// banner shows, and the placement of models laid out in front of the map
// camera (the champion, result and final models).

#include <array>
#include <cstdint>

#include "formats/psx/gte.hpp"
#include "formats/script/map_camera.hpp"

namespace kq::arena {

inline constexpr std::size_t kFlightKeyFrames = 21;
inline constexpr std::size_t kFlightKeys = 22;
inline constexpr std::int32_t kFlightKeySpacing = 15;  // frames between two key points
inline constexpr std::int32_t kFlightFocal = 350;

// What the flight needs of the two fighters' placements.
struct FlightFighters {
    gte::Vec3 partner{};
    gte::Vec3 opponent{};
    std::int32_t partner_reach = 0;    // s1: the partner's first size value
    std::int32_t partner_height = 0;   // s2: the partner's height value
    std::int32_t opponent_height = 0;  // h0: the opponent's height value
};

struct CameraFlight {
    std::array<std::int32_t, kFlightKeyFrames> key_frames{};
    std::array<std::int32_t, kFlightKeys> distance_keys{};
    std::array<std::int32_t, kFlightKeys> height_keys{};
    std::int32_t frame = 0;
    std::uint16_t angle = 0;       // 4096 a turn
    std::int32_t reach = 0;        // D: the fighters' distance + 700, at least 1500
    gte::Vec3 partner{};           // the partner's point the eye circles
    std::int32_t look_height = 0;  // -2/3 of the partner's height value

    bool operator==(const CameraFlight&) const = default;
};

// A new flight: the angle (2014 - the heading from the partner to the
// opponent) & 4095, the fixed keys, and 17 random height keys (80 .. 1.8 s2)
// then 17 random distance keys (5.4 s1 .. 10.8 s1) drawn from the second
// generator's two states.
CameraFlight new_flight(const FlightFighters& fighters, std::array<std::uint32_t, 2>& random_states);

struct FlightView {
    gte::Vec3 eye{};
    gte::Vec3 look{};

    bool operator==(const FlightView&) const = default;
};

// The distance and height keys interpolated at `frame` (linear between two
// key points; the last pair over one more spacing, then held).
std::int32_t flight_key(const CameraFlight& flight, const std::array<std::int32_t, kFlightKeys>& keys);

// One frame of the flight: the angle turns (from frame 30, faster up to
// frame 59, then 91 a frame), the eye stands at the interpolated distance
// round the partner in the direction of the angle, at minus the
// interpolated height, looking at the partner; then the frame counts on.
FlightView step_flight(CameraFlight& flight);

// The horizontal point `distance` from `from` in the direction a heading
// faces (heading 0 faces -z, 1024 -x, 2048 +z, 3072 +x).
gte::Vec3 point_along(const gte::Vec3& from, std::uint16_t heading, std::int32_t distance);

// A model corner laid out in front of the camera: v = (x / 20, y / 20,
// (z + 1000) focal / d / 20) along the camera's right, up and forward rows,
// from its eye. `depth` is 512 for the champion and the draw final, 350 for
// the result models and the win final.
map::Vec3d place_in_view(const map::ViewCamera& camera, const gte::Vec3& corner, double depth);
// The same for a corner in floating point (a posed mesh's corners).
map::Vec3d place_corner_in_view(const map::ViewCamera& camera, const map::Vec3d& corner, double depth);
// A normal turned the same way, without scale or offset.
map::Vec3d turn_into_view(const map::ViewCamera& camera, const map::Vec3d& normal);

}  // namespace kq::arena
