#pragma once
// Lighting the way the PlayStation's geometry engine lit characters and
// props: up to three directional lights with a colour each and one ambient
// (back) colour, kept in the console's integer form with 4096 = 1.0.

#include <array>
#include <cstdint>

namespace kq::lights {

// One directional light: the direction it shines in and its colour.
struct LightSource {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t z = 0;
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;

    bool operator==(const LightSource&) const = default;
};

using Matrix3 = std::array<std::array<std::int32_t, 3>, 3>;

struct LightRig {
    // Row k: light k's unit vector pointing against its direction, length 4096.
    Matrix3 light_matrix{};
    // Row 0 red, 1 green, 2 blue; column k is light k's colour (255 -> 4096).
    Matrix3 colour_matrix{};
    // The ambient colour: red, green, blue.
    std::array<std::int32_t, 3> back_colour{};

    bool operator==(const LightRig&) const = default;
};

// A colour byte in the colour matrix's scale: (c * 8421505) >> 19, so 255
// becomes 4096 and 0 stays 0.
constexpr std::int32_t colour_scale(std::uint8_t c) {
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(c) * 8421505u) >> 19);
}

// Puts `light` in row k (0, 1 or 2; others change nothing) of the light
// matrix and its colour in column k of the colour matrix. A zero direction
// leaves the rig unchanged.
void set_light_row(LightRig& rig, int k, const LightSource& light);

// A rig of three lights and the ambient level (its low four bits cleared) in
// all three back channels.
LightRig light_rig(const LightSource& l0, const LightSource& l1, const LightSource& l2, std::int32_t ambient);

// The colour of a surface point: the light reaching the unit normal (x, y, z)
// plus the back colour, times the surface colour (red bits 0-7, green 8-15,
// blue 16-23). Returns 0x00BBGGRR, each channel at most 255.
std::uint32_t shade_normal(const LightRig& rig, const std::array<float, 3>& normal, std::uint32_t colour);

// The fixed rig of the maps that ask for it (and of the model viewer): three
// grey lights from above and the ambient level 2048.
inline constexpr std::array<LightSource, 3> kFixedMapLights = {
    LightSource{30, 100, 30, 64, 64, 64}, LightSource{-30, 100, 0, 40, 40, 40}, LightSource{0, 100, -30, 38, 38, 38}};
inline constexpr std::int32_t kFixedMapAmbient = 2048;
LightRig fixed_map_rig();

// The light with each colour channel multiplied by its byte of `factor`
// (red bits 0-7, green 8-15, blue 16-23) divided by 10: 10 keeps a channel,
// 5 halves it. Each channel keeps its low 8 bits.
LightSource scale_colour(const LightSource& light, std::uint32_t factor);

}  // namespace kq::lights
