#pragma once
// PlayStation geometry arithmetic, as the console's geometry coprocessor does
// it: 32-bit integers with 4096 = 1.0, angles of 4096 steps a turn, products
// shifted right by 12 (arithmetic shifts), divisions truncating toward zero,
// and 16-bit saturation in the operations that saturate.
//
// Everything here is total and allocation-free: it runs per bone per frame.
// Overflow wraps in 32 bits the way the console's registers do (computed in
// 64 bits and cut back, so nothing here is undefined behaviour).

#include <array>
#include <cstdint>

namespace kq::gte {

// Three signed 32-bit values: a vector, a matrix row or three angles.
// A "16-bit vector" uses only the low 16 bits of each slot, read as signed.
using Vec3 = std::array<std::int32_t, 3>;

// Three angles packed in one word: x in bits 0-15, y in 16-31, z in 32-47,
// each a signed 16-bit value (4096 = a full turn); bits 48-63 are ignored.
struct AngleTriple {
    std::uint64_t bits = 0;

    // Packs the low 16 bits of each angle.
    static constexpr AngleTriple of(std::int32_t x, std::int32_t y, std::int32_t z) {
        return AngleTriple{(static_cast<std::uint64_t>(static_cast<std::uint16_t>(x))) |
                           (static_cast<std::uint64_t>(static_cast<std::uint16_t>(y)) << 16) |
                           (static_cast<std::uint64_t>(static_cast<std::uint16_t>(z)) << 32)};
    }
    // Angle i (0 = x, 1 = y, 2 = z), sign-extended.
    constexpr std::int16_t angle(int i) const { return static_cast<std::int16_t>(bits >> (16 * i)); }
    constexpr std::int16_t x() const { return angle(0); }
    constexpr std::int16_t y() const { return angle(1); }
    constexpr std::int16_t z() const { return angle(2); }
    // The three angles sign-extended to 32 bits.
    constexpr Vec3 angles() const { return {x(), y(), z()}; }

    bool operator==(const AngleTriple&) const = default;
};

// A 3 x 3 matrix m[row][column] with 4096 = 1.0, and the translation that
// some operations carry along (zero where an operation makes none).
struct FixedMatrix {
    std::array<Vec3, 3> m{};
    Vec3 t{};

    static constexpr FixedMatrix identity() {
        return FixedMatrix{.m = {Vec3{4096, 0, 0}, Vec3{0, 4096, 0}, Vec3{0, 0, 4096}}};
    }

    bool operator==(const FixedMatrix&) const = default;
};

// The value cut back to 32 bits (two's complement wrap).
constexpr std::int32_t wrap32(std::int64_t v) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v)));
}
// The value clamped to -32768..32767.
constexpr std::int32_t sat16(std::int64_t v) {
    return v < -32768 ? -32768 : (v > 32767 ? 32767 : static_cast<std::int32_t>(v));
}
// The low 16 bits of a slot, read as signed.
constexpr std::int32_t low16(std::int32_t v) { return static_cast<std::int16_t>(v); }

// Sine and cosine of an angle (4096 a turn) times 4096, computed in double
// precision on each call and rounded half away from zero: sin4096(1024) = 4096,
// sin4096(-a) = -sin4096(a), cos4096(2048) = -4096.
std::int32_t sin4096(std::int32_t angle);
std::int32_t cos4096(std::int32_t angle);

// sin4096 and cos4096 of each angle of a triple, as the rotation builders use them.
struct AngleSinCos {
    std::int32_t sx, cx, sy, cy, sz, cz;
};
AngleSinCos sin_cos(AngleTriple angles);

// The rotation Rx·Ry·Rz of the packed angles (translation zero), built with
// the console's sum formulas.
FixedMatrix rot_matrix(AngleTriple angles);

// Row i of the matrix multiplied by s[i]: (m[i][j] * s[i]) >> 12 in 64 bits,
// kept as 32 bits. The translation is kept.
FixedMatrix scale_matrix_rows(const FixedMatrix& matrix, const Vec3& s);

// One row of `apply_matrix`: the console's product of a matrix row and a
// 32-bit vector, exact for large vectors (each component is split into its
// bits above and below 15 by sign and magnitude).
std::int32_t row_product(const Vec3& row, const Vec3& v);

// The matrix times a 32-bit vector, one `row_product` a row. No translation
// is added.
Vec3 apply_matrix(const FixedMatrix& matrix, const Vec3& v);

// sat16((A·B) >> 12) element by element, summed in 64 bits, with B's
// elements read as signed 16-bit values. The translation is zero.
FixedMatrix mul_matrix_sat(const FixedMatrix& a, const FixedMatrix& b);

// A·B as `mul_matrix_sat`, with translation A.t + apply_matrix(A, B.t)
// (element by element, wrapping in 32 bits).
FixedMatrix transform_record(const FixedMatrix& a, const FixedMatrix& b);

}  // namespace kq::gte
