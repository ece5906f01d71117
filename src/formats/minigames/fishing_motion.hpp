#pragma once
// Small vector helpers of the fishing rules: sums and differences that wrap
// in 32 bits as the console's registers do, table distances, moves toward a
// point, and the test of a world point against the picture's water.

#include <cstdint>

#include "formats/minigames/fishing_rod.hpp"
#include "formats/psx/pad.hpp"

namespace kq::fishing {

using pad::kPadCircle;
using pad::kPadCross;
using pad::kPadDown;
using pad::kPadLeft;
using pad::kPadRight;
using pad::kPadTriangle;
using pad::kPadUp;

inline Vec3 add(const Vec3& a, const Vec3& b) {
    return {gte::wrap32(std::int64_t{a[0]} + b[0]), gte::wrap32(std::int64_t{a[1]} + b[1]),
            gte::wrap32(std::int64_t{a[2]} + b[2])};
}
inline Vec3 sub(const Vec3& a, const Vec3& b) {
    return {gte::wrap32(std::int64_t{a[0]} - b[0]), gte::wrap32(std::int64_t{a[1]} - b[1]),
            gte::wrap32(std::int64_t{a[2]} - b[2])};
}
inline map::Vec3d to_double(const Vec3& p) { return {double(p[0]), double(p[1]), double(p[2])}; }
inline Vec3 rounded(const map::Vec3d& p) {
    return {map::round_to_i32(p[0]), map::round_to_i32(p[1]), map::round_to_i32(p[2])};
}
inline Point2 rounded(const map::Vec2d& p) { return {map::round_to_i32(p[0]), map::round_to_i32(p[1])}; }

// The table length of b - a.
inline std::int32_t distance(const vecmath::MathTables& math, const Vec3& a, const Vec3& b) {
    const Vec3 d = sub(b, a);
    return vecmath::length3(math, d[0], d[1], d[2]);
}
// The same in the x-z plane.
inline std::int32_t distance_xz(const vecmath::MathTables& math, const Vec3& a, const Vec3& b) {
    const Vec3 d = sub(b, a);
    return vecmath::length3(math, d[0], 0, d[2]);
}

// `from` moved `amount` along `direction` (from itself for a zero direction).
inline Vec3 along(const vecmath::MathTables& math, const Vec3& from, const Vec3& direction, std::int32_t amount) {
    const std::int32_t length = vecmath::length3(math, direction[0], direction[1], direction[2]);
    if (length <= 0) return from;
    return add(from, {gte::wrap32(std::int64_t{direction[0]} * amount / length),
                      gte::wrap32(std::int64_t{direction[1]} * amount / length),
                      gte::wrap32(std::int64_t{direction[2]} * amount / length)});
}
// `from` moved at most `amount` toward `to`.
inline Vec3 toward(const vecmath::MathTables& math, const Vec3& from, const Vec3& to, std::int32_t amount) {
    if (distance(math, from, to) <= amount) return to;
    return along(math, from, sub(to, from), amount);
}

// Whether the world point projects into the picture and lies over water.
inline bool over_water(const FishingHost& host, const FishingData& data, std::int16_t spot, const Vec3& point) {
    const auto view = host.project_lure(point);
    return view && host.in_view((*view)[0], (*view)[1]) && data.in_water(spot, rounded(*view), host.camera.height / 2);
}

}  // namespace kq::fishing
