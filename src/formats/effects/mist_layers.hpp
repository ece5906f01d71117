#pragma once
// The mist's two drifting layers: the state that moves them with the map's
// scroll and a slow drift of their own, the fade-in of their palette, and
// the picture they add up to, sampled from a 4-bit texture of the emulated
// VRAM.

#include <array>
#include <cstdint>
#include <vector>

#include "formats/psx/vram.hpp"

namespace kq::mist {

inline constexpr std::int32_t kWidth = 320;
inline constexpr std::int32_t kHeight = 240;
inline constexpr std::uint16_t kTexturePage = 11;  // 4-bit texels at VRAM (704, 0)
inline constexpr std::uint16_t kClutBase = 0x7980;
inline constexpr std::array<std::uint16_t, 2> kSettledPalette{192, 128};
inline constexpr std::int32_t kLayerOneIntensity = 150;
inline constexpr std::int32_t kLayerTwoIntensity = 80;

// The offsets of the two layers, each with its companion half a period on,
// and the two palette positions (pixels of the palette row): the first for
// map 119, the second for the other maps.
struct MistState {
    std::int16_t x1 = 0;
    std::int16_t x1_next = 0;
    std::int16_t y = 0;
    std::int16_t y_next = 0;
    std::int16_t x2 = 0;
    std::int16_t x2_next = 0;
    std::array<std::uint16_t, 2> palette{};

    bool operator==(const MistState&) const = default;
};

// Maps 115 to 119 and 121 always; 163 and 220 only while `flag` is clear.
bool mist_shown(std::int32_t map, bool flag);

// One frame of the palette fade-in: both positions grow by 16; once the
// first is past 191 the pair settles at (192, 128). True on the frame it
// settles (the fade-in is then over).
bool step_fade_in(MistState& state);

// One frame of drift: with `flag` set (and the map not 220) the palette
// settles at once; layer 1 follows the scroll delta and drifts left by
// `odd`, layer 2 follows 1.2 times the delta (toward zero) and drifts right
// by `odd`, the y offset follows the delta. The x offsets stay within
// -479..160 and y within -359..120, each companion half a period on.
void step_layers(MistState& state, std::int32_t map, bool flag, std::array<std::int16_t, 2> delta, bool odd);

// The picture: three 5-bit channels a pixel, row by row.
struct MistPicture {
    std::vector<std::array<std::uint16_t, 3>> pixels =
        std::vector<std::array<std::uint16_t, 3>>(static_cast<std::size_t>(kWidth) * kHeight);
};

// Adds one layer: the texture's 256 x 200 texels stretched over each of the
// four 320 x 240 tiles that start at the x offsets and the y offsets.
// Texel colour 0 adds nothing; red and green add ((c x intensity) >> 7,
// at most 31) >> 2, blue (b x intensity) >> 9 below 3968, else 7; each
// channel stays at most 31. A texel that cannot be read adds nothing.
void render_layer(MistPicture& picture, const vram::Vram& vram, std::array<std::int16_t, 2> xs,
                  std::array<std::int16_t, 2> ys, std::int32_t intensity, std::uint16_t clut);

// Layer 1 at intensity 150 through palette position 0, then layer 2 at 80
// through the map's palette position (0 on maps 163 and 220).
MistPicture render_mist(const MistState& state, std::int32_t map, const vram::Vram& vram);

}  // namespace kq::mist
