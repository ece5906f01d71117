#pragma once
// The scene's own particles as the effect engine's 20-byte draw items: the
// glow points of the scripted glows, the points of a particle list, and the
// sparks of a battle hit (their burst and their flight).

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "formats/effects/efe_output.hpp"

namespace kq::scene_view {

using efe_engine::EfeItem;
using Rgb = std::array<std::uint8_t, 3>;

// One glow point (12 bytes): the colour-table index (negative: unused), the
// packed screen position, the depth and the size.
struct GlowPoint {
    std::int32_t index = -1;
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::int16_t depth = 0;
    std::int16_t size = 0;

    bool operator==(const GlowPoint&) const = default;
};

inline constexpr std::size_t kGlowPoints = 20;

// The glow-point table: twenty points, a flag byte and, when the flag is 1,
// twenty points more.
struct GlowTable {
    std::array<GlowPoint, kGlowPoints> points{};
    std::uint8_t flag = 0;
    std::array<GlowPoint, kGlowPoints> extra{};
};

inline constexpr std::uint8_t kDotItem = 1;
inline constexpr std::int32_t kExtraGlowSize = 24;

// For each of the twenty points with an index of 0 or more, two dots at its
// place: colour A[index] with its size, then colour B[index] with half its
// size (a colour past its table is black). With the flag 1, each of the
// twenty further points gives one dot of colour C[index] (black without C,
// past its end or for a negative index) and size 24.
std::vector<EfeItem> glow_point_items(const GlowTable& table, std::span<const Rgb> a, std::span<const Rgb> b,
                                      std::optional<std::span<const Rgb>> c = std::nullopt);

// One point of a particle list (24 bytes): a first word (negative: unused),
// the position in sixteenths and two further words.
struct ParticlePoint {
    std::int32_t first = -1;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t z = 0;
    std::array<std::int32_t, 2> rest{};
};

// A dot of size 20 for every point whose first word is 0 or more, at
// (x >> 4, y >> 4) with depth z >> 4, every colour byte from b = the first
// point's brightness word >> 4: the two-byte colour field b x 257, then b.
std::vector<EfeItem> points_to_items(std::span<const ParticlePoint> points, std::int32_t brightness);

// A spark of a battle hit as its burst leaves it (10 bytes): the start
// offset and the two drifts (x / o and z / o).
struct SparkRecord {
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::int16_t z = 0;
    std::int16_t drift_x = 0;
    std::int16_t drift_z = 0;

    bool operator==(const SparkRecord&) const = default;
};

// Appends `count` sparks. Each takes two steps of the PlayStation generator
// on `random_cell`: a = the first value mod 1000, the heading the second
// value & 0xfff; the offset is (0, -560, 0) turned by the rotation of
// (a - 500, heading, 0), and o = 60 - ((|a - 500| x 30 as 16 bits) >> 1) /
// 275 (60 straight up, down to 33 at the widest tilt).
void spark_burst(std::uint32_t& random_cell, std::size_t count, std::vector<SparkRecord>& records);

// A flying spark (24 bytes).
struct Spark {
    std::int32_t life = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t z = 0;
    std::int16_t vx = 0;
    std::int16_t vy = 0;
    std::int16_t vz = 0;
    std::int16_t w = 0;

    bool operator==(const Spark&) const = default;
};

struct SparkState {
    std::int16_t counter = 0;
    std::vector<Spark> sparks;  // the live sparks
};

// One frame of the sparks: the counter falls by one; while it is 0 or more
// each of the first min(records, live sparks) sparks takes its drift (vx
// less the record's x drift, vy plus 54, vz less the z drift, w less 163),
// loses a life and moves by its new speed. True while the counter is 0 or
// more.
bool spark_step(SparkState& state, std::span<const SparkRecord> records);

}  // namespace kq::scene_view
