#pragma once
// Builders of TMD models for tests: polygon packets of every kind written from
// their parts (UVs, CLUT and texture page, colours, vertex and normal
// indices), objects with their lists, and overrides of every count and offset
// so a test can make any malformed file.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "formats/psx/model.hpp"
#include "support/disc_builder.hpp"

namespace kq::test {

// One polygon packet by its parts; packet_words lays them out by mode and flag.
struct TmdPolygon {
    std::uint8_t mode = 0x20;  // 0x20 polygon | 0x10 gouraud | 0x08 quad | 0x04 textured | 0x02 semi-transparent
    std::uint8_t flag = 0;     // 1: unlit (colours, no normals)
    std::array<std::uint16_t, 4> uvs{};  // u low byte, v high byte
    std::uint16_t clut = 0;
    std::uint16_t tpage = 0;
    std::array<std::uint32_t, 4> colours{};  // 0x00bbggrr; as many as the packet carries
    std::array<std::uint16_t, 4> vertices{};
    std::array<std::uint16_t, 4> normals{};  // a flat packet uses normals[0]
};

// The data words of a polygon: UV words when textured, colour words (unlit
// gouraud one a corner, unlit flat one, lit untextured one, lit textured
// none), then the index halfwords two to a word.
std::vector<std::uint32_t> packet_words(const TmdPolygon& polygon);

struct TmdPacket {
    std::uint8_t olen = 0;
    std::optional<std::uint8_t> ilen;  // words.size() when empty
    std::uint8_t flag = 0;
    std::uint8_t mode = 0;
    std::vector<std::uint32_t> words;
};
TmdPacket packet(const TmdPolygon& polygon);

struct TmdObjectParts {
    std::vector<model::SVector> vertices;
    std::vector<model::SVector> normals;
    std::vector<TmdPacket> packets;
    // Overrides of the entry's words (counts of the lists and offsets inside
    // the object area, which starts at file offset 12).
    std::optional<std::uint32_t> vertex_offset, vertex_count;
    std::optional<std::uint32_t> normal_offset, normal_count;
    std::optional<std::uint32_t> primitive_offset, primitive_count;
    std::uint32_t scale = 0;
};

struct TmdParts {
    std::uint32_t id = 0x41;
    std::uint32_t flags = 0;
    std::optional<std::uint32_t> object_count;  // objects.size() when empty
    std::vector<TmdObjectParts> objects;
    Bytes trailing;  // bytes after the last object's lists
};

// Header, object table, then for each object its packets, vertices and normals.
Bytes build_tmd(const TmdParts& parts);
// `n` objects, object i one unlit grey triangle at x 100 i, 10 units a side.
Bytes build_triangle_row(std::size_t n);

// Where build_tmd put each object's lists, as offsets inside the object area.
struct TmdObjectPlace {
    std::uint32_t primitives = 0, vertices = 0, normals = 0, end = 0;
};
std::vector<TmdObjectPlace> tmd_places(const TmdParts& parts);

}  // namespace kq::test
