/*
 * Checks the fixed-point vector maths against exact values and against floating-point results over
 * random input. The tests share one synthetic pair of arctangent and square-root tables, handed to
 * the functions that look things up, so no real executable is needed. A full turn is 4096 angle
 * units, and 4096 is also 1.0 in a matrix element. Hand-picked rows pin the edge cases, while
 * loops with fixed seeds compare ratan2 and length3 with double arithmetic and send angles through
 * a matrix and back, allowing for a small rounding error.
 */
#include "formats/psx/vecmath.hpp"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <random>

#include "support/exe_builder.hpp"
#include "support/math_tables_builder.hpp"

namespace kq::vecmath {
namespace {

constexpr std::int32_t kMax = INT32_MAX;
constexpr std::int32_t kMin = INT32_MIN;

// Built on the first call and shared by the later ones. The reference is const, so a test that
// needs other entries changes a copy, as Length3Cases does.
const MathTables& tables() {
    static const MathTables t = test::synthetic_math_tables();
    return t;
}

// The difference of two angles folded into -2048..2047.
int angle_difference(std::int32_t a, std::int32_t b) { return ((a - b) % 4096 + 6144) % 4096 - 2048; }

TEST(VecMath, LoadTablesReadsBothTables) {
    // Read without its sign, the 16-bit entry -2 would come back as 65534; 0xfe would turn
    // negative if it were taken as a signed byte.
    MathTables want = test::synthetic_math_tables();
    want.atan[1] = -2;  // entries are signed
    want.sqrt[255] = 0xfe;
    test::ExeBuilder exe;
    test::put_math_tables(exe, want);
    auto got = load_tables(exe.build());
    ASSERT_TRUE(got) << got.error().message;
    EXPECT_EQ(got->atan, want.atan);
    EXPECT_EQ(got->sqrt, want.sqrt);
}

// The text sizes are chosen so that one table at a time is out of reach. A text of 0x218d4 bytes
// from 0x80100000 ends exactly where the arctangent table starts, and 2048 more bytes still leave
// out the last of its 1025 two-byte entries. A text from 0x8011c000 holds the arctangents but
// begins after the square roots.
TEST(VecMath, LoadTablesFailsWithTheExecutableMessages) {
    struct Case {
        const char* what;
        test::Bytes bytes;
        const char* message;
    } cases[] = {
        {"no header", test::Bytes(100, 0), "not a PS-X EXE"},
        {"text ends before the arctangent table", test::ExeBuilder(0x80100000, 0x218d4).build(),
         "0x801218d4 is outside the executable"},
        {"file ends inside the arctangent table", test::ExeBuilder(0x80100000, 0x218d4 + 2048).build(),
         "0x801218d4+2050 runs past the executable"},
        {"text starts after the square-root table", test::ExeBuilder(0x8011c000, 0x10000).build(),
         "0x8011b4b4 is outside the executable"},
    };
    for (const auto& c : cases) {
        auto got = load_tables(c.bytes);
        ASSERT_FALSE(got) << c.what;
        EXPECT_EQ(got.error().message, c.message) << c.what;
    }
}

// In C++ a division by zero and kMin / -1 are undefined, so mips_div has to settle both itself. A
// zero divisor gives -1 for a dividend of zero or more and 1 for a negative one, and kMin / -1
// stays kMin. Other quotients truncate toward zero: -7 / 2 is -3, not -4.
TEST(VecMath, MipsDivCases) {
    struct Case {
        std::int32_t dividend, divisor, quotient;
    };
    const Case cases[] = {
        {7, 0, -1},  {0, 0, -1}, {-7, 0, 1},       {kMin, 0, 1},    {kMax, 0, -1},     {-7, 2, -3}, {7, -2, -3},
        {-7, -2, 3}, {7, 2, 3},  {kMin, -1, kMin}, {kMin, 1, kMin}, {kMax, -1, -kMax}, {5, 7, 0},   {-5, 7, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mips_div(c.dividend, c.divisor), c.quotient) << c.dividend << " / " << c.divisor;
    }
}

TEST(VecMath, ApplyMatrixTranslateReadsSixteenBitsAndSaturates) {
    FixedMatrix identity = FixedMatrix::identity();
    identity.t = {1000, 1000, 1000};  // never added
    // The input keeps only its low 16 bits, read as signed: 40000 - 65536 = -25536.
    EXPECT_EQ(apply_matrix_translate(identity, {40000, -1, 0x7fff}), (Vec3{-25536, -1, 0x7fff}));
    const FixedMatrix twice = {.m = {Vec3{8192, 0, 0}, Vec3{0, 8192, 0}, Vec3{4096, 4096, 4096}}};
    // Doubling 20000 gives 40000, which is clamped to 32767. The last row sums to 20000 - 20000 -
    // 30000 and fits as it is.
    EXPECT_EQ(apply_matrix_translate(twice, {20000, -20000, -30000}), (Vec3{32767, -32768, -30000}));
    // Elements far beyond 16 bits are summed in 64 bits before the shift.
    const FixedMatrix big = {.m = {Vec3{kMax, kMax, 0}, Vec3{1 << 20, 0, 0}, Vec3{0, 0, 0}}};
    EXPECT_EQ(apply_matrix_translate(big, {-1, 1, 0}), (Vec3{0, -256, 0}));
    // Row 0 sums to -4 * kMax. In 32 bits that would wrap to 4 and the shift would leave 0; in 64
    // bits it stays hugely negative and is clamped to -32768.
    EXPECT_EQ(apply_matrix_translate(big, {-2, -2, 0}), (Vec3{-32768, -512, 0}));
}

TEST(VecMath, TransposeTwiceIsIdentityOverRandomMatrices) {
    std::mt19937 rng(77);
    std::uniform_int_distribution<std::int32_t> any(kMin, kMax);
    for (int n = 0; n < 1000; ++n) {
        FixedMatrix m;
        for (auto& row : m.m)
            for (auto& e : row) e = any(rng);
        m.t = {any(rng), any(rng), any(rng)};
        const FixedMatrix t = transpose(m);
        // Without these two element checks, a transpose that merely copied its input would also
        // pass the double-transpose check. The translation must come through unchanged.
        ASSERT_EQ(t.m[0][2], m.m[2][0]);
        ASSERT_EQ(t.m[2][1], m.m[1][2]);
        ASSERT_EQ(t.t, m.t);
        ASSERT_EQ(transpose(t), m);
    }
}

TEST(VecMath, Ratan2Cases) {
    // The arguments go y first. The half turn on the negative x axis is 2048, not -2048, and the
    // origin gives 0. (-3, -1) lies opposite (3, 1), hence 814 - 2048 = -1234. The kMin rows
    // matter because its magnitude does not fit in 32 signed bits.
    struct Case {
        std::int32_t y, x, angle;
    } cases[] = {
        {0, 0, 0},
        {0, 5, 0},
        {0, -5, 2048},
        {5, 0, 1024},
        {-5, 0, -1024},
        {1, 1, 512},
        {1, -1, 1536},
        {-1, -1, -1536},
        {-1, 1, -512},
        {3, 1, 814},
        {1, 3, 210},
        {-3, -1, -1234},
        // Magnitudes of 2^21 and more divide the smaller by the larger >> 10.
        {3 << 22, 1 << 22, 814},
        {1 << 22, 3 << 22, 210},
        {kMax, kMax, 512},
        {kMin, kMin, -1536},
        {kMin, 0, -1024},
        {0, kMin, 2048},
        {kMax, 1, 1024},
        {1, kMax, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(ratan2(tables(), c.y, c.x), c.angle) << c.y << ", " << c.x;
}

TEST(VecMath, Ratan2FollowsTheTrueAngleOverRandomPoints) {
    std::mt19937 rng(2024);
    std::uniform_int_distribution<std::int32_t> any(kMin, kMax);
    std::uniform_int_distribution<std::int32_t> small(-5000, 5000);
    for (int n = 0; n < 20000; ++n) {
        // Odd rounds draw from the whole 32-bit range, which almost always takes the path for
        // magnitudes of 2^21 and more; even rounds stay within 5000 and take the other one.
        const std::int32_t y = n % 2 ? any(rng) : small(rng), x = n % 2 ? any(rng) : small(rng);
        if (x == 0 && y == 0) continue;
        // Scales radians to angle units, so pi / 2 becomes 1024.
        const double want = std::atan2(static_cast<double>(y), static_cast<double>(x)) * 2048 / std::numbers::pi;
        const std::int32_t got = ratan2(tables(), y, x);
        // Both ends are allowed, since 2048 and -2048 are the same direction; angle_difference
        // folds the gap between them to 0.
        ASSERT_GE(got, -2048);
        ASSERT_LE(got, 2048);
        // One unit from the table's rounding, one from the truncated ratio.
        ASSERT_LE(std::abs(angle_difference(got, static_cast<std::int32_t>(std::lround(want)))), 2) << y << ", " << x;
    }
}

TEST(VecMath, Length3Cases) {
    // The row with 2^30 - 1 twice shows the cost of the shift: 16383 squared twice sums to
    // 536805378, whose root 23169 shifted back by 16 is 1518403584, about 97000 short of the true
    // length. Its magnitudes add up to 2^31 - 2, which just fits; a sum of 2^31 gives kMin.
    struct Case {
        std::int32_t x, y, z, length;
    } cases[] = {
        {0, 0, 0, 0},
        {3, 4, 0, 5},  // sqrt[25]
        {3, 4, 12, 13},
        {-1000, 2000, -2000, 3000},
        {30000, 40000, 0, 50000},
        {100, 100, 100, 173},
        {(1 << 30) - 1, (1 << 30) - 1, 0, 1518403584},  // shifted by 16 before squaring
        // The sum of the magnitudes no longer fits in 31 bits.
        {kMax, 1, 0, kMin},
        {kMin, 0, 0, kMin},
        {1 << 30, 1 << 30, 0, kMin},
        {kMax, kMax, kMax, kMin},
    };
    for (const auto& c : cases)
        EXPECT_EQ(length3(tables(), c.x, c.y, c.z), c.length) << c.x << ", " << c.y << ", " << c.z;

    MathTables seeded = tables();
    // 3 * 3 + 4 * 4 = 25 indexes the table directly, so the planted 99 must come back without any
    // refinement.
    seeded.sqrt[25] = 99;
    EXPECT_EQ(length3(seeded, 3, 4, 0), 99);
    // A zero seed gives zero rather than a division by zero.
    seeded.sqrt[(1000 * 1000) >> 12] = 0;  // the seed of q = 10^6
    EXPECT_EQ(length3(seeded, 1000, 0, 0), 0);
}

TEST(VecMath, Length3FollowsTheTrueLengthOverRandomVectors) {
    std::mt19937 rng(99);
    // Three components of at most 2^29 add up to less than 2^31, so no vector here reaches the
    // overflow result kMin.
    std::uniform_int_distribution<std::int32_t> component(-(1 << 29), 1 << 29);
    std::uniform_int_distribution<int> bits(0, 29);
    for (int n = 0; n < 20000; ++n) {
        // Shifting by a random number of bits spreads the vectors over short and long lengths;
        // without it nearly all of them would be long.
        const int b = bits(rng);
        const std::int32_t x = component(rng) >> b, y = component(rng) >> b, z = component(rng) >> b;
        const double want =
            std::sqrt(static_cast<double>(x) * x + static_cast<double>(y) * y + static_cast<double>(z) * z);
        const std::int32_t got = length3(tables(), x, y, z);
        // Exact to a unit for short vectors; long ones lose the bits shifted away.
        ASSERT_NEAR(got, want, 1.0 + want / 4096) << x << ", " << y << ", " << z;
    }
}

// Angle 1 is the heading in the x-z plane and angle 0 the elevation with the sign of y turned
// round, so y = 100, z = 100 gives -512. Angle 2 stays 0. Straight back along z is -2048 here,
// whereas ratan2 alone gives 2048 for that direction.
TEST(VecMath, AngleLength2d) {
    struct Case {
        std::int32_t x, y, z;
        Vec3 angles;
    } cases[] = {
        {0, 0, 100, {0, 0, 0}},      {100, 0, 0, {0, 1024, 0}},  {0, 100, 100, {-512, 0, 0}},
        {0, 0, -100, {0, -2048, 0}}, {0, -100, 0, {1024, 0, 0}}, {-300, 400, 0, {-605, -1024, 0}},
        {0, 0, 0, {0, 0, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(angle_length_2d(tables(), c.x, c.y, c.z), c.angles) << c.x << ", " << c.y << ", " << c.z;
}

TEST(VecMath, MatrixAnglesGimbalAndZeroMatrices) {
    const FixedMatrix zero{};
    EXPECT_EQ(matrix_angles(tables(), zero), (Vec3{0, -1024, 0}));
    EXPECT_EQ(matrix_angles_yxz(tables(), zero), (Vec3{1024, 0, 0}));
    // With the middle angle at a quarter turn the two outer angles turn about the same axis, and
    // only their combination can be recovered. These rows keep the last angle 0, the value the
    // functions report there, so the triples come back exactly.
    EXPECT_EQ(matrix_angles(tables(), gte::rot_matrix(AngleTriple::of(300, 1024, 0))), (Vec3{300, 1024, 0}));
    EXPECT_EQ(matrix_angles(tables(), gte::rot_matrix(AngleTriple::of(0, -1024, 0))), (Vec3{0, -1024, 0}));
    EXPECT_EQ(matrix_angles_yxz(tables(), rot_matrix_yxz(AngleTriple::of(1024, 300, 0))), (Vec3{1024, 300, 0}));
    EXPECT_EQ(matrix_angles_yxz(tables(), rot_matrix_yxz(AngleTriple::of(-1024, 300, 0))), (Vec3{-1024, 300, 0}));
}

TEST(VecMath, MatrixAnglesInvertTheBuildersOverRandomAngles) {
    std::mt19937 rng(4096);
    std::uniform_int_distribution<int> angle(-2048, 2047);
    // The middle angle stays in -1024..1024, away from the gimbal lock at its
    // ends; each builder's angles come back within the tables' rounding.
    std::uniform_int_distribution<int> middle(-900, 900);
    for (int n = 0; n < 5000; ++n) {
        const std::int32_t a = angle(rng), b = middle(rng), c = angle(rng);
        const Vec3 zyx = matrix_angles(tables(), gte::rot_matrix(AngleTriple::of(a, b, c)));
        ASSERT_LE(std::abs(angle_difference(zyx[0], a)), 2) << a << " " << b << " " << c;
        ASSERT_LE(std::abs(angle_difference(zyx[1], b)), 2) << a << " " << b << " " << c;
        ASSERT_LE(std::abs(angle_difference(zyx[2], c)), 2) << a << " " << b << " " << c;
        // The middle angle of this order is the one about x, so the restricted b goes first and a
        // second.
        const Vec3 yxz = matrix_angles_yxz(tables(), rot_matrix_yxz(AngleTriple::of(b, a, c)));
        ASSERT_LE(std::abs(angle_difference(yxz[0], b)), 2) << b << " " << a << " " << c;
        ASSERT_LE(std::abs(angle_difference(yxz[1], a)), 2) << b << " " << a << " " << c;
        ASSERT_LE(std::abs(angle_difference(yxz[2], c)), 2) << b << " " << a << " " << c;
    }
}

// Angles above 2048 show the shortcut: put through a matrix, 3000 could not come back as 3000. The
// second call sets just the top 16 bits of the packed triple, which hold no angle, and must still
// count as no rotation.
TEST(VecMath, ComposeRotation) {
    // With no second rotation the first comes back untouched, whatever its range.
    const AngleTriple none = AngleTriple::of(0, 0, 0);
    EXPECT_EQ(compose_rotation(tables(), AngleTriple::of(3000, -3000, 32767), none), (Vec3{3000, -3000, 32767}));
    EXPECT_EQ(compose_rotation(tables(), AngleTriple::of(-32768, 0, 1), AngleTriple{0xffff'0000'0000'0000ull}),
              (Vec3{-32768, 0, 1}));

    // The turns share one axis, or the first is zero, so the expected angles are plain sums such
    // as 300 + 400 = 700. The last row lands exactly on the gimbal lock at 1024.
    struct Case {
        Vec3 a, b, want;
    } cases[] = {
        {{0, 0, 0}, {100, 200, 300}, {100, 200, 300}}, {{0, 300, 0}, {0, 400, 0}, {0, 700, 0}},
        {{300, 0, 0}, {400, 0, 0}, {700, 0, 0}},       {{0, 0, -300}, {0, 0, -400}, {0, 0, -700}},
        {{0, 512, 0}, {0, 512, 0}, {0, 1024, 0}},
    };
    for (const auto& c : cases) {
        const Vec3 got = compose_rotation(tables(), AngleTriple::of(c.a[0], c.a[1], c.a[2]),
                                          AngleTriple::of(c.b[0], c.b[1], c.b[2]));
        for (int i = 0; i < 3; ++i) EXPECT_LE(std::abs(angle_difference(got[i], c.want[i])), 2) << i;
    }
}

}  // namespace
}  // namespace kq::vecmath
