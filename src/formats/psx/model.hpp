#pragma once
// TMD models: objects of vertices, normals and polygon packets, read from a
// TMD byte string and kept as they stand in the file.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "base/error.hpp"

namespace kq::model {

inline constexpr std::uint32_t kTmdId = 0x41;

// Mode bits of a polygon packet.
inline constexpr std::uint8_t kModeGouraud = 0x10;
inline constexpr std::uint8_t kModeQuad = 0x08;
inline constexpr std::uint8_t kModeTextured = 0x04;
inline constexpr std::uint8_t kModeSemiTransparent = 0x02;
// Flag bit: the packet carries colours instead of normals.
inline constexpr std::uint8_t kFlagUnlit = 0x01;

struct SVector {
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::int16_t z = 0;

    bool operator==(const SVector&) const = default;
};

struct TmdPrimitive {
    std::uint8_t mode = 0;
    std::uint8_t flag = 0;
    std::vector<std::uint32_t> words;  // the data words, header word excluded

    bool operator==(const TmdPrimitive&) const = default;
};

struct TmdObject {
    std::vector<SVector> vertices;  // at least one more than the highest index used
    std::vector<SVector> normals;   // 4096 = 1.0
    std::vector<TmdPrimitive> primitives;
};

struct TmdModel {
    std::vector<TmdObject> objects;
};

// Where the parts of a packet's data words lie, for an accepted mode and flag.
struct PacketLayout {
    std::uint8_t corners = 0;         // 3 or 4
    std::uint8_t uv_words = 0;        // textured: one per corner
    std::uint8_t colour_words = 0;
    std::uint8_t index_halfwords = 0;
    bool lit = false;
    bool gouraud = false;

    std::uint32_t ilen() const { return uv_words + colour_words + (index_halfwords + 1u) / 2u; }
};

// The layout of a polygon packet, or nothing for a flag or mode this system
// does not draw (lines, sprites, double-sided and gradation packets).
std::optional<PacketLayout> packet_layout(std::uint8_t mode, std::uint8_t flag);

// The vertex index of each corner and, for lit packets, its normal index
// (the one normal of a flat packet repeated). A primitive whose mode, flag or
// word count has no layout gives count 0.
struct CornerIndices {
    std::uint8_t count = 0;
    std::array<std::uint16_t, 4> vertex{};
    std::array<std::uint16_t, 4> normal{};
    bool lit = false;
};
CornerIndices corner_indices(const TmdPrimitive& primitive);

// Checks a whole TMD (a file or a section of a packed file) and copies its
// objects out.
Result<TmdModel> parse_tmd(std::span<const std::uint8_t> bytes);

}  // namespace kq::model
