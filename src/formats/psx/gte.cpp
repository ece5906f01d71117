#include "formats/psx/gte.hpp"

#include <cmath>

namespace kq::gte {

namespace {

// The argument is formed as k * 2pi first and then divided by 4096, in this
// order, so the rounding matches the game's to the last bit.
double angle_radians(std::int64_t k) { return static_cast<double>(k) * 6.283185307179586 / 4096.0; }

std::int32_t round_4096(double v) { return static_cast<std::int32_t>(std::round(v * 4096.0)); }

}  // namespace

std::int32_t sin4096(std::int32_t angle) {
    const std::int64_t a = angle;
    if (a < 0) return -round_4096(std::sin(angle_radians((-a) % 4096)));
    return round_4096(std::sin(angle_radians(a % 4096)));
}

std::int32_t cos4096(std::int32_t angle) {
    const std::int64_t a = angle;
    return round_4096(std::cos(angle_radians((a < 0 ? -a : a) % 4096)));
}

AngleSinCos sin_cos(AngleTriple angles) {
    return {sin4096(angles.x()), cos4096(angles.x()), sin4096(angles.y()),
            cos4096(angles.y()), sin4096(angles.z()), cos4096(angles.z())};
}

FixedMatrix rot_matrix(AngleTriple angles) {
    const std::int32_t x = angles.x(), z = angles.z();
    const auto [sx, cx, sy, cy, sz, cz] = sin_cos(angles);
    const std::int32_t s1 = sin4096(x + z), s2 = sin4096(z - x);
    const std::int32_t c1 = cos4096(x + z), c2 = cos4096(z - x);
    const std::int32_t a = (s2 + s1) / 2, b = (s1 - s2) / 2;
    const std::int32_t e = (c1 + c2) / 2, d = (c2 - c1) / 2;

    FixedMatrix r;
    r.m[0] = {(cz * cy) >> 12, -((sz * cy) >> 12), sy};
    r.m[1] = {a + ((sy * b) >> 12), e - ((sy * d) >> 12), -((sx * cy) >> 12)};
    r.m[2] = {d - ((sy * e) >> 12), b + ((sy * a) >> 12), (cx * cy) >> 12};
    return r;
}

FixedMatrix scale_matrix_rows(const FixedMatrix& matrix, const Vec3& s) {
    FixedMatrix r = matrix;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r.m[i][j] = wrap32((static_cast<std::int64_t>(matrix.m[i][j]) * s[i]) >> 12);
    return r;
}

std::int32_t row_product(const Vec3& row, const Vec3& v) {
    // The console splits each component by sign and magnitude into the bits
    // above and below 15 and adds 8 * (row · hi) to (row · lo) >> 12. Any
    // split v = 32768 * hi + lo gives the same floor(row · v / 4096) (the hi
    // part is a whole number after the shift), so this takes the branch-free
    // one: lo = v & 0x7fff, hi = v >> 15. The hi sum wraps in 32 bits as the
    // console's does; only the result's low 32 bits are kept.
    std::int64_t lo_sum = 0;
    std::int64_t hi_sum = 0;
    for (int j = 0; j < 3; ++j) {
        lo_sum += static_cast<std::int64_t>(row[j]) * (v[j] & 0x7fff);
        hi_sum += static_cast<std::int64_t>(row[j]) * (v[j] >> 15);
    }
    return wrap32((lo_sum >> 12) + 8 * hi_sum);
}

Vec3 apply_matrix(const FixedMatrix& matrix, const Vec3& v) {
    return {row_product(matrix.m[0], v), row_product(matrix.m[1], v), row_product(matrix.m[2], v)};
}

FixedMatrix mul_matrix_sat(const FixedMatrix& a, const FixedMatrix& b) {
    FixedMatrix r;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            std::int64_t sum = 0;
            for (int k = 0; k < 3; ++k) sum += static_cast<std::int64_t>(a.m[i][k]) * low16(b.m[k][j]);
            r.m[i][j] = sat16(sum >> 12);
        }
    }
    return r;
}

FixedMatrix transform_record(const FixedMatrix& a, const FixedMatrix& b) {
    FixedMatrix r = mul_matrix_sat(a, b);
    const Vec3 moved = apply_matrix(a, b.t);
    for (int i = 0; i < 3; ++i) r.t[i] = wrap32(static_cast<std::int64_t>(a.t[i]) + moved[i]);
    return r;
}

}  // namespace kq::gte
