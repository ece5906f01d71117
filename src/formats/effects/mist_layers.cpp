/*
 * Moves two wrapped texture layers and adds them up in software into a picture of 5-bit channels.
 * `step_fade_in` and `step_layers` change the MistState, while `render_mist` only reads it and
 * relies on the companion offsets that `step_layers` last derived.
 */
#include "formats/effects/mist_layers.hpp"

#include <algorithm>

namespace kq::mist {

namespace {

// Brings v into low..low + period - 1. A C++ remainder keeps the dividend's sign, hence the second
// addition: -480 with low -479 and period 640 leaves -1, which becomes 639 and gives 160.
std::int16_t wrap(std::int32_t v, std::int32_t low, std::int32_t period) {
    return static_cast<std::int16_t>(((v - low) % period + period) % period + low);
}

void set_x(std::int16_t& offset, std::int16_t& next, std::int32_t v) {
    // The period is two tile widths, so the pair covers the whole row: x 100 gives the companion
    // -220, which fills columns 0 to 99.
    offset = wrap(v, -479, 640);
    next = wrap(offset + 320, -479, 640);
}

bool second_table_map(std::int32_t map) { return map == 163 || map == 220; }

}  // namespace

bool mist_shown(std::int32_t map, bool flag) {
    if ((map >= 115 && map <= 119) || map == 121) return true;
    return second_table_map(map) && !flag;
}

bool step_fade_in(MistState& state) {
    for (std::uint16_t& p : state.palette) p = static_cast<std::uint16_t>(p + 16);
    // From 0 the first position reaches 192 on the twelfth call; the second is then 192 as well
    // and drops to 128.
    if (state.palette[0] <= 191) return false;
    state.palette = kSettledPalette;
    return true;
}

void step_layers(MistState& state, std::int32_t map, bool flag, std::array<std::int16_t, 2> delta, bool odd) {
    if (map != 220 && flag) state.palette = kSettledPalette;
    const std::int32_t drift = odd ? 1 : 0;
    set_x(state.x1, state.x1_next, state.x1 + delta[0] - drift);
    // Multiplying before dividing keeps the fraction until the end: a delta of 5 moves 6, a delta
    // of 4 still moves 4.
    set_x(state.x2, state.x2_next, state.x2 + delta[0] * 12 / 10 + drift);
    state.y = wrap(state.y + delta[1], -359, 480);
    state.y_next = wrap(state.y + 240, -359, 480);
}

void render_layer(MistPicture& picture, const vram::Vram& vram, std::array<std::int16_t, 2> xs,
                  std::array<std::int16_t, 2> ys, std::int32_t intensity, std::uint16_t clut) {
    const vram::TexturePage page(kTexturePage);
    const vram::ClutWord palette(clut);
    for (std::int32_t row = 0; row < kHeight; ++row) {
        for (const std::int16_t y0 : ys) {
            const std::int32_t ly = row - y0;
            if (ly < 0 || ly >= kHeight) continue;
            const auto v = static_cast<std::uint32_t>(ly * 200 / 240);
            for (std::int32_t col = 0; col < kWidth; ++col) {
                for (const std::int16_t x0 : xs) {
                    const std::int32_t lx = col - x0;
                    if (lx < 0 || lx >= kWidth) continue;
                    const auto u = static_cast<std::uint32_t>(lx * 256 / 320);
                    const auto texel = vram::sample_texel(vram, page, palette, u, v);
                    if (!texel || *texel == 0) continue;
                    auto& px = picture.pixels[static_cast<std::size_t>(row) * kWidth + col];
                    const std::int32_t r = *texel & 31;
                    const std::int32_t g = (*texel >> 5) & 31;
                    const std::int32_t b = (*texel >> 10) & 31;
                    auto soft = [&](std::int32_t c) { return std::min((c * intensity) >> 7, 31) >> 2; };
                    // 3968 is 31 * 128, where `soft` reaches its limit, so blue follows the same
                    // curve: 20 at intensity 150 gives 3000 >> 9 = 5.
                    const std::int32_t blue = b * intensity < 3968 ? (b * intensity) >> 9 : 7;
                    px[0] = static_cast<std::uint16_t>(std::min<std::int32_t>(px[0] + soft(r), 31));
                    px[1] = static_cast<std::uint16_t>(std::min<std::int32_t>(px[1] + soft(g), 31));
                    px[2] = static_cast<std::uint16_t>(std::min<std::int32_t>(px[2] + blue, 31));
                }
            }
        }
    }
}

MistPicture render_mist(const MistState& state, std::int32_t map, const vram::Vram& vram) {
    MistPicture picture;
    const std::array<std::int16_t, 2> ys{state.y, state.y_next};
    render_layer(picture, vram, {state.x1, state.x1_next}, ys, kLayerOneIntensity, kClutBase);
    const std::uint16_t position = second_table_map(map) ? 0 : (map == 119 ? state.palette[0] : state.palette[1]);
    // A CLUT word counts x in steps of 16 pixels, so position 192 adds 12.
    render_layer(picture, vram, {state.x2, state.x2_next}, ys, kLayerTwoIntensity,
                 static_cast<std::uint16_t>(kClutBase + position / 16));
    return picture;
}

}  // namespace kq::mist
