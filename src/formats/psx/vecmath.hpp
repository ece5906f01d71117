#pragma once
// The game's own vector routines on top of the geometry arithmetic of `gte`:
// the other two rotation orders, the saturating 16-bit matrix product, the
// table arctangent and table square root, and the inverse of the rotation
// builders. Same rules as `gte`: 4096 = 1.0, 4096 angle steps a turn,
// arithmetic shifts, truncating divisions, 32-bit wrap; nothing allocates.

#include <array>
#include <cstdint>
#include <span>

#include "base/error.hpp"
#include "formats/psx/gte.hpp"

namespace kq::vecmath {

using gte::AngleTriple;
using gte::FixedMatrix;
using gte::Vec3;

// The console's arctangent and square-root tables, read once from the boot
// executable and passed by reference to the routines that need them.
struct MathTables {
    // atan[i] is the angle (0..512) whose tangent is i / 1024.
    std::array<std::int16_t, 1025> atan{};
    // sqrt[i] is the square root of i for the small values, and the seed of
    // the refinement for the larger ones.
    std::array<std::uint8_t, 256> sqrt{};
};

inline constexpr std::uint32_t kAtanTableAddress = 0x801218d4;
inline constexpr std::uint32_t kSqrtTableAddress = 0x8011b4b4;

// Reads both tables from the boot executable's bytes; fails with the
// executable's own messages ("not a PS-X EXE", "0x{:08x} is outside the
// executable", "0x{:08x}+{} runs past the executable").
Result<MathTables> load_tables(std::span<const std::uint8_t> exe_bytes);

// The rotation Ry·Rx·Rz of the packed angles (translation zero).
FixedMatrix rot_matrix_yxz(AngleTriple angles);
// The rotation Rz·Ry·Rx of the packed angles (translation zero).
FixedMatrix rot_matrix_zyx(AngleTriple angles);

// sat16((M·v) >> 12) per row, summed in 64 bits, with v's components read as
// signed 16-bit values. Despite the name no translation is added.
Vec3 apply_matrix_translate(const FixedMatrix& matrix, const Vec3& v);

// The transposed 3 x 3; the translation is kept.
FixedMatrix transpose(const FixedMatrix& matrix);

// The angle of the point (x, y) by the arctangent table: 0 along +x, 1024
// along +y, -1024 along -y, 2048 along -x, 0 for (0, 0). Range -2048..2048.
std::int32_t ratan2(const MathTables& tables, std::int32_t y, std::int32_t x);

// The length of (x, y, z) by the table square root. 0 for the zero vector;
// -2^31 when the sum of the magnitudes does not fit in 31 bits.
std::int32_t length3(const MathTables& tables, std::int32_t x, std::int32_t y, std::int32_t z);

// The direction of (x, y, z) as angles (pitch, yaw, 0): yaw = ratan2(x, z),
// pitch = -ratan2(y, length of (x, z)), each wrapped to -2048..2047.
Vec3 angle_length_2d(const MathTables& tables, std::int32_t x, std::int32_t y, std::int32_t z);

// The angles (x, y, z) of a matrix made by `gte::rot_matrix`, each a signed
// 16-bit value.
Vec3 matrix_angles(const MathTables& tables, const FixedMatrix& matrix);
// The angles (x, y, z) of a matrix made by `rot_matrix_yxz`.
Vec3 matrix_angles_yxz(const MathTables& tables, const FixedMatrix& matrix);

// The angles of rotation a followed by rotation b, both in the y-x-z order:
// the angles of sat16(Ryxz(a)·Ryxz(b)). When b is all zero the result is a.
Vec3 compose_rotation(const MathTables& tables, AngleTriple a, AngleTriple b);

// The console's integer division: truncating toward zero; a divisor of 0
// gives -1 for a dividend of 0 or more and 1 for a negative one, and
// -2147483648 / -1 gives -2147483648. Never fails.
constexpr std::int32_t mips_div(std::int32_t dividend, std::int32_t divisor) {
    if (divisor == 0) return dividend >= 0 ? -1 : 1;
    if (divisor == -1) return static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(dividend));
    return dividend / divisor;
}

}  // namespace kq::vecmath
