#include "formats/tournament/flight.hpp"

#include <algorithm>
#include <cmath>

#include "formats/effects/efe_host.hpp"
#include "formats/script/overworld.hpp"
#include "formats/tournament/arena.hpp"

namespace kq::arena {

namespace {

std::int32_t scaled(std::int32_t v, std::int32_t percent) { return gte::wrap32(std::int64_t{v} * percent / 100); }

}  // namespace

CameraFlight new_flight(const FlightFighters& fighters, std::array<std::uint32_t, 2>& random_states) {
    CameraFlight f;
    for (std::size_t k = 0; k < kFlightKeyFrames; ++k)
        f.key_frames[k] = kFlightKeySpacing * static_cast<std::int32_t>(k);
    const std::uint16_t toward = overworld::heading_between(fighters.opponent, fighters.partner);
    f.angle = static_cast<std::uint16_t>((2014 - std::int32_t{toward}) & 4095);
    const std::int32_t d0 = gte::wrap32(ground_distance(fighters.partner, fighters.opponent) + 700);
    f.reach = std::max(d0, 1500);
    f.partner = fighters.partner;
    f.look_height = gte::wrap32(-2 * std::int64_t{fighters.partner_height} / 3);

    const std::int32_t s1 = fighters.partner_reach;
    const std::int32_t s2 = fighters.partner_height;
    const std::int32_t h0 = fighters.opponent_height;
    f.distance_keys[0] = d0;
    f.distance_keys[1] = d0;
    f.distance_keys[2] = scaled(f.reach, 120);
    f.distance_keys[3] = scaled(f.reach, 80);
    f.distance_keys[4] = scaled(s1, 600);
    f.height_keys[0] = h0;
    f.height_keys[1] = h0;
    f.height_keys[2] = scaled(h0, 200);
    f.height_keys[3] = scaled(s2, 380);
    f.height_keys[4] = scaled(s2, 250);
    for (std::size_t k = 5; k < kFlightKeys; ++k) {
        f.height_keys[k] = efe_engine::random_between(random_states, 80, scaled(s2, 180));
    }
    for (std::size_t k = 5; k < kFlightKeys; ++k) {
        f.distance_keys[k] = efe_engine::random_between(random_states, scaled(s1, 540), scaled(s1, 1080));
    }
    return f;
}

std::int32_t flight_key(const CameraFlight& flight, const std::array<std::int32_t, kFlightKeys>& keys) {
    std::size_t seg = 0;
    for (std::size_t k = 0; k < kFlightKeyFrames; ++k) {
        if (flight.key_frames[k] <= flight.frame) seg = k;
    }
    const std::int64_t start = flight.key_frames[seg];
    const std::int64_t end = seg + 1 < kFlightKeyFrames ? flight.key_frames[seg + 1] : start + kFlightKeySpacing;
    const std::int64_t span = std::max<std::int64_t>(1, end - start);
    const std::int64_t into = std::clamp<std::int64_t>(std::int64_t{flight.frame} - start, 0, span);
    const std::int64_t a = keys[seg];
    const std::int64_t b = keys[seg + 1];
    return gte::wrap32(a + (b - a) * into / span);
}

gte::Vec3 point_along(const gte::Vec3& from, std::uint16_t heading, std::int32_t distance) {
    const std::int64_t s = gte::sin4096(heading);
    const std::int64_t c = gte::cos4096(heading);
    return {gte::wrap32(from[0] - distance * s / 4096), from[1], gte::wrap32(from[2] - distance * c / 4096)};
}

FlightView step_flight(CameraFlight& flight) {
    if (flight.frame > 29) {
        const std::int32_t turn = flight.frame <= 59 ? (91 * flight.frame - 2730) / 30 : 91;
        flight.angle = static_cast<std::uint16_t>((flight.angle + turn) & 0xFFF);
    }
    const std::int32_t distance = flight_key(flight, flight.distance_keys);
    const std::int32_t height = flight_key(flight, flight.height_keys);
    FlightView view;
    view.eye = point_along(flight.partner, flight.angle, distance);
    view.eye[1] = gte::wrap32(-std::int64_t{height});
    view.look = {flight.partner[0], flight.look_height, flight.partner[2]};
    if (flight.frame < 0x7fffffff) ++flight.frame;
    return view;
}

map::Vec3d turn_into_view(const map::ViewCamera& camera, const map::Vec3d& v) {
    map::Vec3d out{};
    for (int i = 0; i < 3; ++i) out[i] = v[0] * camera.right[i] + v[1] * camera.up[i] + v[2] * camera.forward[i];
    return out;
}

map::Vec3d place_in_view(const map::ViewCamera& camera, const gte::Vec3& corner, double depth) {
    return place_corner_in_view(camera, map::Vec3d{double(corner[0]), double(corner[1]), double(corner[2])}, depth);
}

map::Vec3d place_corner_in_view(const map::ViewCamera& camera, const map::Vec3d& corner, double depth) {
    const double s = camera.focal / depth;
    const map::Vec3d v = {corner[0] / 20.0, corner[1] / 20.0, (corner[2] + 1000.0) * s / 20.0};
    map::Vec3d out = turn_into_view(camera, v);
    for (int i = 0; i < 3; ++i) out[i] += camera.eye[i];
    return out;
}

}  // namespace kq::arena
