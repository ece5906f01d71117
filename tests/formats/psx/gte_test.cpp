/*
 * Checks the fixed-point rotation and matrix arithmetic, in which 4096 stands for 1.0 and, as an
 * angle, for a full turn. Expected values are worked out by hand or come from slower references:
 * double precision for rotations, 128-bit integers for matrix times vector. The operations differ
 * in how they treat large values, and the tests keep these apart: apply_matrix and translations
 * wrap to 32 bits, while mul_matrix_sat reads 16-bit elements from its right factor and saturates
 * the result.
 */
#include "formats/psx/gte.hpp"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <random>

#include "formats/psx/vecmath.hpp"

namespace kq::gte {
namespace {

constexpr std::int32_t kMax = INT32_MAX;
constexpr std::int32_t kMin = INT32_MIN;

// With one element in each row, a product comes down to a single multiplication and a division by
// 4096, so limits can be checked by hand.
FixedMatrix diagonal(std::int32_t a, std::int32_t b, std::int32_t c) {
    return FixedMatrix{.m = {Vec3{a, 0, 0}, Vec3{0, b, 0}, Vec3{0, 0, c}}};
}

TEST(Gte, AngleTriplePacksSixteenBitLanes) {
    // Each angle is cut to its low 16 bits, the first one lowest: -1 becomes ffff, 0x12345 becomes
    // 2345 and 2048 becomes 0800.
    const AngleTriple t = AngleTriple::of(-1, 0x12345, 2048);
    EXPECT_EQ(t.bits, 0x0000'0800'2345'ffffull);
    // Lanes are sign-extended on reading, so ffff is -1 again, while the bit cut from 0x12345
    // stays lost.
    EXPECT_EQ(t.angles(), (Vec3{-1, 0x2345, 2048}));
    // Bits 48-63 belong to no angle.
    EXPECT_EQ((AngleTriple{t.bits | 0xabcd'0000'0000'0000ull}).angles(), t.angles());
    EXPECT_EQ(AngleTriple{0x8000}.x(), -32768);
}

TEST(Gte, SineAndCosine) {
    // Results are rounded to nearest, not truncated: 65534 is two units short of 16 full turns,
    // and the sine of -2 units is -12.57, which gives -13.
    struct Case {
        std::int32_t angle, sin, cos;
    } cases[] = {
        {0, 0, 4096},      {1, 6, 4096},      {-1, -6, 4096},     {512, 2896, 2896},
        {1024, 4096, 0},   {-1024, -4096, 0}, {2048, 0, -4096},   {-2048, 0, -4096},
        {3072, -4096, 0},  {4096, 0, 4096},   {5120, 4096, 0},    {-5120, -4096, 0},
        {32767, -6, 4096}, {-32768, 0, 4096}, {65534, -13, 4096}, {-65534, 13, 4096},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sin4096(c.angle), c.sin) << c.angle;
        EXPECT_EQ(cos4096(c.angle), c.cos) << c.angle;
    }
    // Odd and even symmetry hold for every angle a 16-bit sum can reach.
    for (std::int32_t a = -65536; a <= 65536; a += 37) {
        ASSERT_EQ(sin4096(-a), -sin4096(a)) << a;
        ASSERT_EQ(cos4096(-a), cos4096(a)) << a;
    }
}

using Builder = FixedMatrix (*)(AngleTriple);
struct NamedBuilder {
    const char* name;
    Builder build;
};
// The order matters: RotationsMatchTheirAxisOrderOverRandomAngles pairs entry b with orders[b], so
// a new or moved builder needs the same change there.
const NamedBuilder kBuilders[] = {
    {"rot_matrix", rot_matrix},
    {"rot_matrix_yxz", vecmath::rot_matrix_yxz},
    {"rot_matrix_zyx", vecmath::rot_matrix_zyx},
};

TEST(Gte, RotationsOfSingleQuarterTurns) {
    const FixedMatrix rx = {.m = {Vec3{4096, 0, 0}, Vec3{0, 0, -4096}, Vec3{0, 4096, 0}}};
    const FixedMatrix ry = {.m = {Vec3{0, 0, 4096}, Vec3{0, 4096, 0}, Vec3{-4096, 0, 0}}};
    const FixedMatrix rz = {.m = {Vec3{0, -4096, 0}, Vec3{4096, 0, 0}, Vec3{0, 0, 4096}}};
    // With a single nonzero angle the other two factors are identities, so the axis order has no
    // effect and all builders must agree.
    for (const auto& b : kBuilders) {
        EXPECT_EQ(b.build(AngleTriple::of(0, 0, 0)), FixedMatrix::identity()) << b.name;
        EXPECT_EQ(b.build(AngleTriple::of(1024, 0, 0)), rx) << b.name;
        EXPECT_EQ(b.build(AngleTriple::of(0, 1024, 0)), ry) << b.name;
        EXPECT_EQ(b.build(AngleTriple::of(0, 0, 1024)), rz) << b.name;
        // A full turn is no turn.
        EXPECT_EQ(b.build(AngleTriple::of(4096, -4096, 8192)), FixedMatrix::identity()) << b.name;
    }
}

// The rotation about one axis in double precision, with the same sense as
// the builders: Rx has -sin in row 1, column 2.
using Real3 = std::array<std::array<double, 3>, 3>;
Real3 axis_rotation(int axis, double angle) {
    // Converts 4096 units per turn to radians.
    const double s = std::sin(angle * 2 * std::numbers::pi / 4096), c = std::cos(angle * 2 * std::numbers::pi / 4096);
    switch (axis) {
        case 0: return {{{1, 0, 0}, {0, c, -s}, {0, s, c}}};
        case 1: return {{{c, 0, s}, {0, 1, 0}, {-s, 0, c}}};
        default: return {{{c, -s, 0}, {s, c, 0}, {0, 0, 1}}};
    }
}
Real3 product(const Real3& a, const Real3& b) {
    Real3 r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) r[i][j] += a[i][k] * b[k][j];
    return r;
}

TEST(Gte, RotationsMatchTheirAxisOrderOverRandomAngles) {
    // The fixed seed gives the same angles on every run with one standard library; the
    // distribution may map them differently in another.
    std::mt19937 rng(0x6a7e);
    std::uniform_int_distribution<int> angle(-32768, 32767);
    // Axis orders, first factor on the left.
    const int orders[3][3] = {{0, 1, 2}, {1, 0, 2}, {2, 1, 0}};
    for (int n = 0; n < 2000; ++n) {
        // A braced list is evaluated from left to right, so the draws go to x, y and z in that
        // order.
        const Vec3 a = {angle(rng), angle(rng), angle(rng)};
        for (int b = 0; b < 3; ++b) {
            const auto& o = orders[b];
            const Real3 want = product(product(axis_rotation(o[0], a[o[0]]), axis_rotation(o[1], a[o[1]])),
                                       axis_rotation(o[2], a[o[2]]));
            const FixedMatrix got = kBuilders[b].build(AngleTriple::of(a[0], a[1], a[2]));
            for (int i = 0; i < 3; ++i) {
                std::int64_t row_length2 = 0;
                for (int j = 0; j < 3; ++j) {
                    // The tolerance is 4 units of 1/4096, about 0.1 percent, which leaves room for
                    // rounded sines and for the shifts in two successive products.
                    ASSERT_NEAR(got.m[i][j], want[i][j] * 4096, 4.0)
                        << kBuilders[b].name << " (" << a[0] << ", " << a[1] << ", " << a[2] << ") m" << i << j;
                    row_length2 += static_cast<std::int64_t>(got.m[i][j]) * got.m[i][j];
                }
                // Rows stay unit vectors within the rounding of the 12-bit shifts.
                ASSERT_NEAR(std::sqrt(static_cast<double>(row_length2)), 4096.0, 4.0) << kBuilders[b].name;
            }
        }
    }
}

TEST(Gte, ScaleMatrixRows) {
    const FixedMatrix m = {.m = {Vec3{4096, 2048, -1}, Vec3{4096, 4096, 4096}, Vec3{3 << 20, -(3 << 20), 1}},
                           .t = {1, 2, 3}};
    // The factors are 2.0, -0.5 and 3.0, one for each row. In row 2 the product (3 << 20) * (3 <<
    // 12) is 9 << 32 and no longer fits 32 bits before the shift.
    const FixedMatrix r = scale_matrix_rows(m, {8192, -2048, 3 << 12});
    EXPECT_EQ(r.m[0], (Vec3{8192, 4096, -2}));
    EXPECT_EQ(r.m[1], (Vec3{-2048, -2048, -2048}));
    // The product is taken in 64 bits before the shift, the result cut to 32.
    EXPECT_EQ(r.m[2], (Vec3{9 << 20, -(9 << 20), 3}));
    // 2^30 * 2^14 >> 12 is 2^32, whose low 32 bits are zero; the result wraps and does not
    // saturate.
    EXPECT_EQ(scale_matrix_rows(diagonal(1 << 30, 0, 0), {1 << 14, 0, 0}).m[0][0], 0);
    // Scaling leaves the translation alone.
    EXPECT_EQ(r.t, m.t);
}

TEST(Gte, ApplyMatrixIsExactForLargeVectors) {
    const FixedMatrix identity = FixedMatrix::identity();
    const Vec3 vectors[] = {
        {1'000'000, -1'000'001, 0},
        {kMax, kMin, 32767},
        {32768, -32768, -32769},
        {-1, 1, 123'456'789},
    };
    // Even the identity multiplies by 4096 first, so INT32_MAX needs 43 bits on the way.
    for (const auto& v : vectors) EXPECT_EQ(apply_matrix(identity, v), v);

    // Halves round down, not toward zero: 16384.5 gives 16384, -16384.5 gives -16385 and -0.5
    // gives -1.
    EXPECT_EQ(apply_matrix(diagonal(2048, 2048, 2048), {32769, -32769, -1}), (Vec3{16384, -16385, -1}));
    EXPECT_EQ(row_product({4096, 4096, 4096}, {1, 2, 3}), 6);
}

// The sum of three products can exceed 64 bits.
__extension__ typedef __int128 Int128;
__extension__ typedef unsigned __int128 Uint128;

// The exact product floor(row · v / 4096), cut to 32 bits.
std::int32_t exact_row(const Vec3& row, const Vec3& v) {
    Int128 sum = 0;
    for (int j = 0; j < 3; ++j) sum += static_cast<Int128>(row[j]) * v[j];
    Int128 q = sum / 4096;
    // Division truncates toward zero, so an inexact negative quotient needs one less to be the
    // floor: -2048 / 4096 gives 0 and becomes -1.
    if (sum % 4096 != 0 && sum < 0) --q;
    // Going through unsigned types keeps exactly the low 32 bits, which is the wrap expected from
    // apply_matrix.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<Uint128>(q)));
}

TEST(Gte, ApplyMatrixEqualsTheWrappedExactProductOverRandomInputs) {
    std::mt19937 rng(1234);
    std::uniform_int_distribution<std::int32_t> any(kMin, kMax);
    std::uniform_int_distribution<std::int32_t> small(-8192, 8192);
    for (int n = 0; n < 20000; ++n) {
        FixedMatrix m;
        // Odd cases take elements from the full range, even ones stay within 2.0. The vector is
        // always full range, so even the small rows can reach 3 * 2^32 and wrap.
        for (auto& row : m.m)
            for (auto& e : row) e = n % 2 ? any(rng) : small(rng);
        const Vec3 v = {any(rng), any(rng), any(rng)};
        const Vec3 got = apply_matrix(m, v);
        for (int i = 0; i < 3; ++i) ASSERT_EQ(got[i], exact_row(m.m[i], v)) << "case " << n << " row " << i;
    }
}

TEST(Gte, MulMatrixSatReadsSixteenBitsAndSaturates) {
    // 40000 does not fit a signed 16-bit element and is read as 40000 - 65536 = -25536; the other
    // two fit.
    FixedMatrix b = diagonal(40000, 20000, -20000);
    b.m[0][1] = 0x12345;  // only 0x2345 is read
    b.t = {5, 6, 7};
    const FixedMatrix r = mul_matrix_sat(FixedMatrix::identity(), b);
    EXPECT_EQ(r.m[0], (Vec3{-25536, 0x2345, 0}));
    // The translation of b is dropped; transform_record is the operation that carries it.
    EXPECT_EQ(r.t, (Vec3{0, 0, 0}));

    const FixedMatrix twice = mul_matrix_sat(diagonal(8192, 8192, 8192), b);
    // 2.0 * 20000 is 40000 and stops at 32767; its negative counterpart stops at -32768.
    EXPECT_EQ(twice.m[1][1], 32767);
    EXPECT_EQ(twice.m[2][2], -32768);
    // Large elements of A are summed in 64 bits before the shift.
    const FixedMatrix big = mul_matrix_sat(diagonal(1 << 30, 1, 1), diagonal(-1, 1, 1));
    EXPECT_EQ(big.m[0][0], -32768);
    // -3 * 2^20 >> 12 is -768. The left factor is not cut to 16 bits, as the low half of 1 << 20
    // is zero and would give 0.
    EXPECT_EQ(mul_matrix_sat(diagonal(1 << 20, 1, 1), diagonal(-3, 1, 1)).m[0][0], -768);
}

TEST(Gte, TransformRecordCarriesTranslation) {
    FixedMatrix a = rot_matrix(AngleTriple::of(1024, 0, 0));
    a.t = {10, 20, 30};
    FixedMatrix b = diagonal(2048, 4096, 40000);
    b.t = {100, 200, 300};
    const FixedMatrix r = transform_record(a, b);
    EXPECT_EQ(r.m, mul_matrix_sat(a, b).m);
    EXPECT_EQ(r.m[1][2], 25536);  // -4096 times 40000 read as -25536
    // The quarter turn about x takes (100, 200, 300) to (100, -300, 200), and then a.t is added.
    EXPECT_EQ(r.t, (Vec3{110, -280, 230}));

    // Adding the translations wraps at both ends: INT32_MAX + 1 becomes INT32_MIN, and INT32_MIN -
    // 1 becomes INT32_MAX.
    a.t = {kMax, kMin, 0};
    b = FixedMatrix::identity();
    b.t = {1, -1, 1'000'000};
    EXPECT_EQ(transform_record(FixedMatrix{.m = FixedMatrix::identity().m, .t = a.t}, b).t,
              (Vec3{kMin, kMax, 1'000'000}));
}

}  // namespace
}  // namespace kq::gte
