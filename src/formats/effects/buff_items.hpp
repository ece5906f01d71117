#pragma once
// The buff effect's state and draw records: a rotating base ring, five
// stacked ring layers that grow during the first 56 frames, eight particles
// and a fading burst after frame 56. It runs no script: the scene keeps one
// state a creature and steps it, and asks for its draw records each frame
// (the effect engine's model items and 96-byte polygons). Built in
// buff_fx.cpp with the effect's table.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "formats/effects/efe_output.hpp"
#include "formats/psx/gte.hpp"

namespace kq::buff_fx {

struct BuffParticle {
    std::array<gte::Vec3, 4> points{};
    std::int32_t life = -1;  // alive while above 0; -1 when set up

    bool operator==(const BuffParticle&) const = default;
};

// The state of one creature's buff effect, in the order the game keeps it.
struct BuffState {
    std::int32_t active = 0;  // 1 while the effect shows
    std::array<BuffParticle, 8> particles{};
    std::int32_t ring_radius = 0;
    std::int32_t ring_height_scale = 0;
    std::int32_t p_setup = 0;  // p x 15
    std::int32_t q_setup = 0;  // q x 57 / 4, truncated
    std::array<std::int32_t, 2> words{};
    std::int16_t p = 0;
    std::int32_t ring_angle = 0;  // 4096 a turn
    std::int32_t ring_height = 0;
    std::int32_t phase = 0;  // the build-up phase
    std::int32_t frame = 0;  // its frame counter
    std::int32_t layer_size = 0;
    std::int32_t burst_radius = 0;
    std::array<std::array<std::int32_t, 2>, 5> layer_angles{};
    std::array<std::uint8_t, 2> burst_colour{};
    std::uint8_t burst_third = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t z = 0;

    bool operator==(const BuffState&) const = default;
};

inline constexpr std::uint8_t kModelSlot = 3;
inline constexpr std::int32_t kRingObject = 5;
inline constexpr std::array<std::int32_t, 5> kLayerObjects = {3, 0, 1, 2, 4};
inline constexpr std::int32_t kLayerFrames = 56;
inline constexpr std::uint16_t kTextureWord = 0x7a4c;
inline constexpr std::array<std::uint8_t, 8> kFlags = {0, 0, 1, 1, 1, 0, 0x3c, 0};

// The ring's model items (model slot 3): while active, object 5 turned by
// the ring's angle about the vertical axis, rows 0 and 2 scaled by the
// radius and row 1 by the height scale, at (x, y, ring height); while the
// phase flag is 1 and the frame at most 56, the five layers (objects 3, 0,
// 1, 2, 4), each the rotation of its angle pair scaled by size x (j + 10) /
// 10, from the second on carried by the layer before (its columns
// transformed by that layer's matrix), at (x, y, z).
std::vector<efe_engine::ModelItem> ring_items(const BuffState& state);

// The particle and burst polygons: while active, one a particle with life
// b >= 1 (its four points, colour (25 b, 255 b / 8, 45 b / 2) mod 256);
// while the phase flag is set and the frame above 56, one a pair of offset
// triples (an odd last one unused): the centre, the centre plus h x the
// first triple / 4096 and twice the centre plus h x the second / 4096, with
// h = (frame - 57) x c / 8 brought into 0..c for the burst radius c and the
// burst colour faded by (c - h) / max(c, 1). Every polygon is textured from
// its own words: CLUT 0x7a4c on the glow page 0x1c (the table leaves the
// record's page word unused; the scene reads the page there, and the
// particle glows take the same texels from that page with that CLUT).
std::vector<efe_engine::PolygonItem> particle_items(const BuffState& state,
                                                    std::span<const std::array<std::int16_t, 3>> offsets);

inline constexpr std::uint16_t kGlowPage = 0x1c;

}  // namespace kq::buff_fx
