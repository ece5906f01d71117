/*
 * Checks how light sources become a fixed-point rig, where 4096 stands for one, and how that rig
 * shades a normal. Light k puts its direction in row k of the light matrix and its colour in
 * column k of the colour matrix, so the tests look at rows and columns apart. The expected values
 * are exact integers, because truncation, 32-bit wrapping and clamping are part of the behaviour
 * held here. Rigs made by light_rig feed shade_normal, which returns a packed 24-bit colour.
 */
#include "formats/psx/lights.hpp"

#include <gtest/gtest.h>
#include <limits>

namespace kq::lights {
namespace {

using Row = std::array<std::int32_t, 3>;

// The stored row is the negated direction, here {0, 4096, 0}, so a normal that faces the light
// gives a positive dot product.
const LightSource kWhiteFromAbove = {.x = 0, .y = -100, .z = 0, .r = 255, .g = 255, .b = 255};
const LightSource kNone{};

std::array<std::int32_t, 3> colour_column(const LightRig& rig, int k) {
    return {rig.colour_matrix[0][k], rig.colour_matrix[1][k], rig.colour_matrix[2][k]};
}

// The scale is a truncated v * 4096 / 255: for 128 that is 2056.03, kept as 2056.
TEST(Lights, ColourScale) {
    EXPECT_EQ(colour_scale(255), 4096);
    EXPECT_EQ(colour_scale(128), 2056);
    EXPECT_EQ(colour_scale(1), 16);
    EXPECT_EQ(colour_scale(0), 0);
}

// Each component is negated, shifted up 12 bits and divided by the integer length, towards zero.
// For (30, -40, 0) the length is 50, so -122880 / 50 gives -2457 and 163840 / 50 gives 3276. For
// (1, 1, 0) the root of 2 is cut to 1, so both components come out at full size.
TEST(Lights, SetLightRow) {
    struct Case {
        const char* what;
        LightSource light;
        Row row;
    } cases[] = {
        {"straight down", kWhiteFromAbove, {0, 4096, 0}},
        {"truncating divisions", {.x = 30, .y = -40, .z = 0}, {-2457, 3276, 0}},
        {"integer square root", {.x = 1, .y = 1, .z = 0}, {-4096, -4096, 0}},
        {"all three axes", {.x = -2, .y = 3, .z = 6}, {1170, -1755, -3510}},
        {"the shift wraps in 32 bits", {.x = 1 << 20, .y = 0, .z = 0}, {0, 0, 0}},
        {"lengths past 32 bits", {.x = INT32_MIN, .y = INT32_MIN, .z = INT32_MIN}, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        LightRig rig;
        set_light_row(rig, 1, c.light);
        EXPECT_EQ(rig.light_matrix[1], c.row) << c.what;
        EXPECT_EQ(rig.light_matrix[0], (Row{0, 0, 0})) << c.what;
    }

    LightRig rig;
    set_light_row(rig, 2, {.x = 5, .y = 0, .z = 0, .r = 255, .g = 128, .b = 0});
    EXPECT_EQ(colour_column(rig, 2), (Row{4096, 2056, 0}));
    EXPECT_EQ(colour_column(rig, 0), (Row{0, 0, 0}));

    // A zero direction, or a row that does not exist, leaves the rig as it was.
    const LightRig before = rig;
    set_light_row(rig, 2, {.x = 0, .y = 0, .z = 0, .r = 9, .g = 9, .b = 9});
    set_light_row(rig, 3, kWhiteFromAbove);
    set_light_row(rig, -1, kWhiteFromAbove);
    EXPECT_EQ(rig, before);
    LightRig fresh;
    // A zero direction drops the colour as well, so no colour column is filled without its row.
    set_light_row(fresh, 0, {.r = 255, .g = 255, .b = 255});
    EXPECT_EQ(fresh, LightRig{});
}

TEST(Lights, LightRigClearsTheLowBitsOfTheAmbient) {
    const LightRig rig = light_rig(kWhiteFromAbove, kNone, {.x = 0, .y = 0, .z = 7, .r = 1, .g = 2, .b = 3}, 0x123);
    EXPECT_EQ(rig.back_colour, (Row{0x120, 0x120, 0x120}));
    EXPECT_EQ(rig.light_matrix[0], (Row{0, 4096, 0}));
    EXPECT_EQ(rig.light_matrix[1], (Row{0, 0, 0}));
    EXPECT_EQ(rig.light_matrix[2], (Row{0, 0, -4096}));
    EXPECT_EQ(colour_column(rig, 2), (Row{16, 32, 48}));
    // Clearing the low four bits rounds a negative ambient down, so -1 becomes -16.
    EXPECT_EQ(light_rig(kNone, kNone, kNone, -1).back_colour, (Row{-16, -16, -16}));
}

// The fixed map rig: light 2 shines from (-30, 100, 0) (length 104 by the
// integer root of 10900) in grey 40; the ambient is 2048 in every channel.
TEST(Lights, FixedMapRig) {
    const LightRig rig = fixed_map_rig();
    EXPECT_EQ(rig.light_matrix[1], (Row{122880 / 104, -409600 / 104, 0}));
    EXPECT_EQ(colour_column(rig, 1), (Row{642, 642, 642}));
    EXPECT_EQ(rig.back_colour, (Row{2048, 2048, 2048}));
}

// A full-length normal facing a white light sums to 4096 and keeps the surface colour. At half
// that, 255 * 2048 / 4096 is cut to 127, or 0x7F. With three lights and the ambient the sum is 3 *
// 4096 + 0x7FF0 = 45040, held at 32767, so a channel of 16 gives 127 and not 175.
TEST(Lights, ShadeNormal) {
    constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
    const LightRig white = light_rig(kWhiteFromAbove, kNone, kNone, 0);
    const LightRig dim = light_rig(kWhiteFromAbove, kNone, kNone, 0x7F0);
    const LightSource grey = {.x = 0, .y = -100, .z = 0, .r = 128, .g = 128, .b = 128};
    const LightRig three = light_rig(kWhiteFromAbove, kWhiteFromAbove, kWhiteFromAbove, 0x7FF0);
    struct Case {
        const char* what;
        // The rig built inside the table stays alive as long as cases, because brace
        // initialisation of an aggregate extends a temporary bound to a reference member.
        const LightRig& rig;
        std::array<float, 3> normal;
        std::uint32_t colour, want;
    } cases[] = {
        {"lit from the front", white, {0, 1, 0}, 0x00808080, 0x00808080},
        {"channels apart", white, {0, 1, 0}, 0x00FF4001, 0x00FF4001},
        {"bits 24-31 of the colour are ignored", white, {0, 1, 0}, 0xAB102030, 0x00102030},
        {"at an angle", white, {0, 0.5f, 0.8660254f}, 0x00FFFFFF, 0x007F7F7F},
        {"facing away gets the back colour", dim, {0, -1, 0}, 0x00FFFFFF, 0x007E7E7E},
        {"side-on gets the back colour", dim, {1, 0, 0}, 0x00FFFFFF, 0x007E7E7E},
        {"a light's dot product is clamped to 0x7FFF",
         light_rig(grey, kNone, kNone, 0),
         {0, 10, 0},
         0x00101010,
         0x00404040},
        {"the sum is clamped before the surface colour", three, {0, 1, 0}, 0x00101010, 0x007F7F7F},
        {"channels never exceed 255", three, {0, 1, 0}, 0x00FFFFFF, 0x00FFFFFF},
        {"a NaN normal lights nothing", dim, {kNan, kNan, kNan}, 0x00FFFFFF, 0x007E7E7E},
        {"a huge normal saturates", white, {0, 1e30f, 0}, 0x00010101, 0x00070707},
        {"a black surface", white, {0, 1, 0}, 0, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(shade_normal(c.rig, c.normal, c.colour), c.want) << c.what;

    // A negative back colour darkens down to zero, never below.
    const LightRig negative = light_rig(kWhiteFromAbove, kNone, kNone, -0x800);
    // 4096 - 2048 leaves half the light, hence 0x7F; facing away the sum would be -2048 and is
    // held at 0.
    EXPECT_EQ(shade_normal(negative, {0, 1, 0}, 0x00FFFFFF), 0x007F7F7Fu);
    EXPECT_EQ(shade_normal(negative, {0, -1, 0}, 0x00FFFFFF), 0u);
}

// A factor byte of 10 leaves a channel as it is and 5 halves it, truncating 3.5 to 3. The
// direction passes through unchanged.
TEST(Lights, ScaleColour) {
    const LightSource light = {.x = -1, .y = 2, .z = -3, .r = 200, .g = 100, .b = 7};
    struct Case {
        std::uint32_t factor;
        std::uint8_t r, g, b;
    } cases[] = {
        {0x0A0A0A, 200, 100, 7}, {0x050505, 100, 50, 3},     {0x0A050A, 200, 50, 7},
        {0x000000, 0, 0, 0},     {0xFF141414, 144, 200, 14},  // 400 keeps its low 8 bits; bits 24-31 are ignored
    };
    for (const auto& c : cases) {
        const LightSource got = scale_colour(light, c.factor);
        EXPECT_EQ(got, (LightSource{.x = -1, .y = 2, .z = -3, .r = c.r, .g = c.g, .b = c.b})) << c.factor;
    }
}

}  // namespace
}  // namespace kq::lights
