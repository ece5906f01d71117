/*
 * Turns up to three directional lights and an ambient level into integer matrices, then shades
 * surface points with them. light_rig starts from a zeroed rig and fills it through set_light_row,
 * one call a light; shade_normal reads the finished rig without changing it. No state is kept
 * between calls, so a light changed by scale_colour shows only once it is put into a rig again.
 */
#include "formats/psx/lights.hpp"

#include <algorithm>
#include <cmath>

#include "formats/psx/gte.hpp"

namespace kq::lights {

using gte::wrap32;

namespace {

// The largest integer whose square is at most s.
std::uint64_t isqrt(std::uint64_t s) {
    // Rounding in the conversion to double and in the root can leave this estimate off the exact
    // integer root, so the loops below correct it down, then up.
    std::uint64_t r = static_cast<std::uint64_t>(std::sqrt(static_cast<double>(s)));
    // s is below 3 * 2^62, so (r + 1)^2 cannot wrap.
    while (r * r > s) --r;
    while ((r + 1) * (r + 1) <= s) ++r;
    return r;
}

// -(v << 12) / len with the shift and the negation wrapping in 32 bits and
// the division truncating toward zero. Taken in 64 bits, so a length beyond
// 32 bits divides instead of wrapping.
std::int32_t unit_component(std::int32_t v, std::uint64_t len) {
    // For the light (30, 100, 30) the length is isqrt(11800) = 108, so y gives -(100 * 4096) / 108
    // = -3792 and x gives -1137.
    const std::int32_t shifted = wrap32(static_cast<std::int64_t>(v) * 4096);
    const std::int64_t negated = wrap32(-static_cast<std::int64_t>(shifted));
    return wrap32(negated / static_cast<std::int64_t>(len));
}

// A float converted to a 32-bit integer by truncation, out-of-range values
// giving the nearest bound and NaN giving 0.
std::int32_t saturating_int(float v) {
    if (std::isnan(v)) return 0;
    // INT32_MAX has no exact float, so the test is against 2^31; both bounds are tested before the
    // cast, which is undefined for values out of range.
    if (v >= 2147483648.0f) return INT32_MAX;
    if (v < -2147483648.0f) return INT32_MIN;
    return static_cast<std::int32_t>(v);
}

}  // namespace

void set_light_row(LightRig& rig, int k, const LightSource& light) {
    if (k < 0 || k > 2) return;
    const auto square = [](std::int32_t c) { return static_cast<std::uint64_t>(static_cast<std::int64_t>(c) * c); };
    const std::uint64_t len = isqrt(square(light.x) + square(light.y) + square(light.z));
    // Leaves before the first write, and keeps unit_component from dividing by zero.
    if (len == 0) return;
    rig.light_matrix[k] = {unit_component(light.x, len), unit_component(light.y, len), unit_component(light.z, len)};
    rig.colour_matrix[0][k] = colour_scale(light.r);
    rig.colour_matrix[1][k] = colour_scale(light.g);
    rig.colour_matrix[2][k] = colour_scale(light.b);
}

LightRig light_rig(const LightSource& l0, const LightSource& l1, const LightSource& l2, std::int32_t ambient) {
    LightRig rig;
    set_light_row(rig, 0, l0);
    set_light_row(rig, 1, l1);
    set_light_row(rig, 2, l2);
    const std::int32_t back = ambient & ~0xF;
    rig.back_colour = {back, back, back};
    return rig;
}

std::uint32_t shade_normal(const LightRig& rig, const std::array<float, 3>& normal, std::uint32_t colour) {
    std::array<std::int64_t, 3> d{};
    for (int k = 0; k < 3; ++k) {
        const auto& l = rig.light_matrix[k];
        const float dot = (static_cast<float>(l[0]) * normal[0] + static_cast<float>(l[1]) * normal[1]) +
                          static_cast<float>(l[2]) * normal[2];
        // A light behind the surface has a negative dot product and must add nothing rather than
        // darken the other lights.
        d[k] = std::clamp(saturating_int(dot), 0, 0x7FFF);
    }
    std::uint32_t out = 0;
    for (int c = 0; c < 3; ++c) {
        const auto& row = rig.colour_matrix[c];
        const std::int32_t lit = wrap32(d[0] * row[0] + d[1] * row[1] + d[2] * row[2]) >> 12;
        // The back colour is added before the clamp, so a point no light reaches still shows it:
        // 2048 on a surface channel of 200 gives (2048 * 200) >> 12 = 100.
        const std::int32_t v = std::clamp(wrap32(static_cast<std::int64_t>(lit) + rig.back_colour[c]), 0, 0x7FFF);
        const std::int32_t surface = static_cast<std::int32_t>((colour >> (8 * c)) & 0xFF);
        const std::int32_t shaded = std::min((v * surface) >> 12, 255);
        out |= static_cast<std::uint32_t>(shaded) << (8 * c);
    }
    return out;
}

LightRig fixed_map_rig() {
    return light_rig(kFixedMapLights[0], kFixedMapLights[1], kFixedMapLights[2], kFixedMapAmbient);
}

LightSource scale_colour(const LightSource& light, std::uint32_t factor) {
    const auto scale = [](std::uint8_t channel, std::uint32_t f) {
        // The product is divided before it is narrowed, so 64 with factor 5 gives 32, while 255
        // with factor 20 gives 510 and wraps to 254.
        return static_cast<std::uint8_t>(static_cast<std::uint32_t>(channel) * (f & 0xFF) / 10);
    };
    LightSource out = light;
    out.r = scale(light.r, factor);
    out.g = scale(light.g, factor >> 8);
    out.b = scale(light.b, factor >> 16);
    return out;
}

}  // namespace kq::lights
