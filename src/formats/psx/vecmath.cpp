/*
 * Builds rotation matrices from packed angles and recovers angles and lengths from vectors and
 * matrices, in fixed point with 4096 as 1.0. load_tables supplies the MathTables that ratan2 and
 * length3 look up, and the routines that return angles are built on these two. compose_rotation
 * ties both directions together: two angle triples become matrices, the matrices are multiplied,
 * and matrix_angles_yxz turns the product back into angles. No state is kept between calls.
 */
#include "formats/psx/vecmath.hpp"

#include <bit>

#include "base/bytes.hpp"
#include "formats/psx/exe.hpp"

namespace kq::vecmath {

using gte::cos4096;
using gte::low16;
using gte::sin4096;
using gte::wrap32;

namespace {

std::int64_t magnitude(std::int64_t v) { return v < 0 ? -v : v; }

// The 32-bit negation of a matrix element.
std::int32_t neg32(std::int32_t v) { return wrap32(-static_cast<std::int64_t>(v)); }

// (v * 4096) in 32 bits, divided by the divisor (truncating).
std::int32_t over(std::int32_t v, std::int32_t divisor) {
    return static_cast<std::int32_t>(static_cast<std::int64_t>(wrap32(static_cast<std::int64_t>(v) * 4096)) / divisor);
}

// Of four values (two sine-cosine pairs) the index of the largest magnitude,
// ties going to the earlier.
int largest_of(const std::array<std::int32_t, 4>& values) {
    int best = 0;
    for (int i = 1; i < 4; ++i)
        if (magnitude(values[i]) > magnitude(values[best])) best = i;
    return best;
}

// The low 12 bits as a value in -2048..2047.
std::int32_t wrap12(std::int32_t v) { return ((v & 0xfff) ^ 0x800) - 0x800; }

}  // namespace

Result<MathTables> load_tables(std::span<const std::uint8_t> exe_bytes) {
    KQ_TRY(const exe::PsxExe file, exe::parse_psx_exe(exe_bytes));
    // The table has 1025 entries of two bytes, not 1024, because ratan2 looks up index 1024 when
    // |x| equals |y|.
    KQ_TRY(const exe::View atan, exe::exe_address_range(file, kAtanTableAddress, 2 * 1025));
    KQ_TRY(const exe::View sqrt, exe::exe_address_range(file, kSqrtTableAddress, 256));
    MathTables tables;
    for (std::size_t i = 0; i < tables.atan.size(); ++i)
        tables.atan[i] = static_cast<std::int16_t>(bytes::le16(atan.data() + 2 * i));
    for (std::size_t i = 0; i < tables.sqrt.size(); ++i) tables.sqrt[i] = sqrt[i];
    return tables;
}

FixedMatrix rot_matrix_yxz(AngleTriple angles) {
    const auto [sx, cx, sy, cy, sz, cz] = gte::sin_cos(angles);
    const std::int32_t sysx = (sy * sx) >> 12;
    const std::int32_t sxcy = (sx * cy) >> 12;

    FixedMatrix r;
    // Products are shifted before they are added, whereas rot_matrix_zyx adds first and shifts the
    // sum. Two products of 4095 give 0 + 0 here but 8190 >> 12 = 1 there, so merging the shifts
    // would change results.
    r.m[0] = {((cz * cy) >> 12) + ((sz * sysx) >> 12), ((sysx * cz) >> 12) - ((sz * cy) >> 12), (sy * cx) >> 12};
    r.m[1] = {(sz * cx) >> 12, (cz * cx) >> 12, -sx};
    r.m[2] = {((sz * sxcy) >> 12) - ((cz * sy) >> 12), ((sy * sz) >> 12) + ((cz * sxcy) >> 12), (cx * cy) >> 12};
    return r;
}

FixedMatrix rot_matrix_zyx(AngleTriple angles) {
    const auto [sx, cx, sy, cy, sz, cz] = gte::sin_cos(angles);
    const std::int32_t t = (sy * sx) >> 12;
    const std::int32_t w = (sy * cx) >> 12;

    FixedMatrix r;
    r.m[0] = {(cy * cz) >> 12, (t * cz - sz * cx) >> 12, (w * cz + sz * sx) >> 12};
    r.m[1] = {(sz * cy) >> 12, (sz * t + cx * cz) >> 12, (sz * w - cz * sx) >> 12};
    r.m[2] = {-sy, (sx * cy) >> 12, (cx * cy) >> 12};
    return r;
}

Vec3 apply_matrix_translate(const FixedMatrix& matrix, const Vec3& v) {
    Vec3 out{};
    for (int i = 0; i < 3; ++i) {
        std::int64_t sum = 0;
        for (int j = 0; j < 3; ++j) sum += static_cast<std::int64_t>(matrix.m[i][j]) * low16(v[j]);
        out[i] = gte::sat16(sum >> 12);
    }
    return out;
}

FixedMatrix transpose(const FixedMatrix& matrix) {
    // Starting from a copy carries the translation over unchanged, so the result undoes a pure
    // rotation but not a translation.
    FixedMatrix r = matrix;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r.m[i][j] = matrix.m[j][i];
    return r;
}

std::int32_t ratan2(const MathTables& tables, std::int32_t y, std::int32_t x) {
    if (y == 0 && x == 0) return 0;
    // Magnitudes in 64 bits, so |-2^31| is 2^31 rather than a negative value.
    const std::int64_t ay = magnitude(y), ax = magnitude(x);
    constexpr std::int64_t kBig = std::int64_t{1} << 21;
    constexpr std::int64_t kEntries = 1025;
    std::int32_t e = 0;
    if (ay < ax) {
        // Dividing the smaller magnitude by the larger keeps the index at 1024 or below. Once the
        // smaller one reaches 2^21, the larger is scaled down instead of the smaller one up. The
        // two forms truncate differently, so they are not interchangeable.
        const std::int64_t index = ay >= kBig ? ay / (ax >> 10) : (ay << 10) / ax;
        e = index < kEntries ? tables.atan[static_cast<std::size_t>(index)] : 0;
    } else {
        const std::int64_t index = ax >= kBig ? ax / (ay >> 10) : (ax << 10) / ay;
        e = 1024 - (index < kEntries ? tables.atan[static_cast<std::size_t>(index)] : 0);
    }
    // The signs restore the quadrant: (-1, -1) starts as 1024 - 512 = 512, becomes 2048 - 512 =
    // 1536 and ends as -1536.
    if (x < 0) e = 2048 - e;
    return y < 0 ? -e : e;
}

std::int32_t length3(const MathTables& tables, std::int32_t x, std::int32_t y, std::int32_t z) {
    constexpr std::int32_t kOverflow = INT32_MIN;
    const std::int64_t ax = magnitude(x), ay = magnitude(y), az = magnitude(z);
    const std::int64_t s = ax + ay + az;
    if (s == 0) return 0;
    if (s > INT32_MAX) return kOverflow;

    const int top = std::bit_width(static_cast<std::uint64_t>(s)) - 1;
    // From a sum of 2^15 on, all three magnitudes lose the same number of low bits, so long
    // results are multiples of 1 << shift.
    const int shift = top >= 15 ? top - 14 : 0;
    // Each shifted magnitude is below 2^15 and so is their sum: q < 2^30.
    const std::int64_t qx = ax >> shift, qy = ay >> shift, qz = az >> shift;
    const std::int32_t q = static_cast<std::int32_t>(qx * qx + qy * qy + qz * qz);

    std::int64_t r = 0;
    if (q < 256) {
        r = tables.sqrt[static_cast<std::size_t>(q)];
    } else {
        const int n = std::countl_zero(static_cast<std::uint32_t>(q));
        // l is even, so the root of q >> l scales back by l / 2 bits. For (10, 10, 10), q = 300, n
        // = 23 and l = 2; a seed of 8 from entry 75 gives r0 = 16, r1 = 17 and the length 17.
        const int l = 24 - n + (n % 2);
        const std::int32_t m = tables.sqrt[static_cast<std::size_t>((q >> l) & 0xff)];
        if (m != 0) {
            // Two Newton steps from the table's seed; r0 > 0 keeps r1 >= 0.
            const std::int32_t r0 = m << (l / 2);
            const std::int32_t r1 = r0 + ((q / r0 - r0) >> 1);
            r = r1 == 0 ? 0 : r1 + ((q / r1 - r1) >> 1);
        }
    }
    const std::int64_t result = r << shift;
    return result > INT32_MAX ? kOverflow : static_cast<std::int32_t>(result);
}

Vec3 angle_length_2d(const MathTables& tables, std::int32_t x, std::int32_t y, std::int32_t z) {
    const std::int32_t yaw = ratan2(tables, x, z);
    const std::int32_t h = length3(tables, x, 0, z);
    const std::int32_t pitch = -ratan2(tables, y, h);
    // A half turn of 2048 wraps to -2048 here. The third component is a fixed 0; the length h
    // serves only to find the pitch.
    return {wrap12(pitch), wrap12(yaw), 0};
}

Vec3 matrix_angles_yxz(const MathTables& tables, const FixedMatrix& matrix) {
    const auto& m = matrix.m;
    // With x at a quarter turn, only the sum or difference of y and z is left in the matrix. It is
    // returned as y, with z set to 0.
    if (m[0][2] == 0 && m[2][2] == 0) {
        const std::int32_t x = m[1][2] > 0 ? -1024 : 1024;
        return {x, low16(ratan2(tables, neg32(m[2][0]), m[0][0])), 0};
    }
    const std::int32_t y = ratan2(tables, m[0][2], m[2][2]);
    const std::int32_t z = ratan2(tables, m[1][0], m[1][1]);
    const std::array<std::int32_t, 4> sc = {sin4096(y), cos4096(y), sin4096(z), cos4096(z)};
    const std::array<std::int32_t, 4> numerators = {m[0][2], m[2][2], m[1][0], m[1][1]};
    // Each numerator is cos x times the matching sine or cosine, so dividing the two recovers cos
    // x, and the largest divisor loses the least precision. With m[1][1] = m[2][2] = 2896 and y =
    // z = 0, sc[1] = 4096 wins and c is 2896.
    const int k = largest_of(sc);
    const std::int32_t c = over(numerators[k], sc[k]);
    return {low16(ratan2(tables, neg32(m[1][2]), c)), low16(y), low16(z)};
}

Vec3 matrix_angles(const MathTables& tables, const FixedMatrix& matrix) {
    const auto& m = matrix.m;
    if (m[0][0] == 0 && m[2][2] == 0) {
        const std::int32_t y = m[0][2] > 0 ? 1024 : -1024;
        return {low16(ratan2(tables, m[2][1], m[1][1])), y, 0};
    }
    const std::int32_t x = ratan2(tables, neg32(m[1][2]), m[2][2]);
    const std::int32_t z = ratan2(tables, neg32(m[0][1]), m[0][0]);
    const std::array<std::int32_t, 4> sc = {sin4096(x), cos4096(x), sin4096(z), cos4096(z)};
    const std::array<std::int32_t, 4> numerators = {neg32(m[1][2]), m[2][2], neg32(m[0][1]), m[0][0]};
    const int k = largest_of(sc);
    // The scheme is that of matrix_angles_yxz, but here c is the cosine of y, which is paired with
    // m[0][2] to give y itself.
    const std::int32_t c = over(numerators[k], sc[k]);
    return {low16(x), low16(ratan2(tables, m[0][2], c)), low16(z)};
}

Vec3 compose_rotation(const MathTables& tables, AngleTriple a, AngleTriple b) {
    // Returning early keeps a exactly as given; the way through the matrices could round it or
    // yield another triple for the same rotation.
    if (b.x() == 0 && b.y() == 0 && b.z() == 0) return a.angles();
    const FixedMatrix r = gte::mul_matrix_sat(rot_matrix_yxz(a), rot_matrix_yxz(b));
    return matrix_angles_yxz(tables, r);
}

}  // namespace kq::vecmath
