/*
 * Serialises TMD models from their parts into little-endian bytes. packet turns a polygon into
 * data words through packet_words; build_tmd then writes a 12-byte header, a 28-byte table entry
 * for each object, and the lists. The offsets in that table come from tmd_places, which walks the
 * objects in the same order as the writing loop but only adds up sizes, so the two must change
 * together. Overrides replace the written word alone and leave the layout as it is.
 */
#include "support/tmd_builder.hpp"

#include "base/bytes.hpp"

namespace kq::test {

namespace {

std::uint32_t pair(std::uint16_t low, std::uint16_t high) { return low | (std::uint32_t{high} << 16); }

// The first 4 is the header word: a packet of 5 data words takes 4 + 4 * 5 = 24 bytes. It counts
// the real words, so an ilen override does not move the lists that follow.
std::uint32_t packet_bytes(const TmdPacket& p) { return 4 + 4 * static_cast<std::uint32_t>(p.words.size()); }

}  // namespace

std::vector<std::uint32_t> packet_words(const TmdPolygon& polygon) {
    const bool gouraud = polygon.mode & 0x10;
    const std::size_t n = (polygon.mode & 0x08) ? 4 : 3;
    const bool textured = polygon.mode & 0x04;
    const bool unlit = polygon.flag & 1;
    std::vector<std::uint32_t> words;
    if (textured) {
        for (std::size_t k = 0; k < n; ++k) {
            // The high half of a UV word has a use at two corners only: the CLUT at corner 0 and
            // the texture page at corner 1.
            const std::uint16_t high = k == 0 ? polygon.clut : k == 1 ? polygon.tpage : 0;
            words.push_back(pair(polygon.uvs[k], high));
        }
    }
    const std::size_t colours = unlit ? (gouraud ? n : 1) : (textured ? 0 : 1);
    for (std::size_t k = 0; k < colours; ++k) words.push_back(polygon.colours[k]);
    std::vector<std::uint16_t> halves;
    for (std::size_t k = 0; k < n; ++k) {
        if (unlit) {
            halves.push_back(polygon.vertices[k]);
        } else if (gouraud) {
            // Each normal goes before its own vertex: a lit gouraud triangle gives n0 v0 n1 v1 n2
            // v2, three words.
            halves.push_back(polygon.normals[k]);
            halves.push_back(polygon.vertices[k]);
        } else {
            if (k == 0) halves.push_back(polygon.normals[0]);
            halves.push_back(polygon.vertices[k]);
        }
    }
    // The pairing loop reads halves[k + 1], so an odd count would run past the end. An unlit
    // triangle has 3 halves and a lit flat quad 5 (n0 v0 v1 v2 v3); both get one zero.
    if (halves.size() % 2) halves.push_back(0);
    for (std::size_t k = 0; k < halves.size(); k += 2) words.push_back(pair(halves[k], halves[k + 1]));
    return words;
}

TmdPacket packet(const TmdPolygon& polygon) {
    return TmdPacket{.flag = polygon.flag, .mode = polygon.mode, .words = packet_words(polygon)};
}

std::vector<TmdObjectPlace> tmd_places(const TmdParts& parts) {
    std::vector<TmdObjectPlace> places;
    // Offsets count from the object table, not from the file start: with two objects the first
    // list is at 56, which is file offset 68.
    std::uint32_t at = 28 * static_cast<std::uint32_t>(parts.objects.size());
    for (const TmdObjectParts& o : parts.objects) {
        TmdObjectPlace place;
        place.primitives = at;
        for (const TmdPacket& p : o.packets) at += packet_bytes(p);
        place.vertices = at;
        at += 8 * static_cast<std::uint32_t>(o.vertices.size());
        place.normals = at;
        at += 8 * static_cast<std::uint32_t>(o.normals.size());
        place.end = at;
        places.push_back(place);
    }
    return places;
}

Bytes build_tmd(const TmdParts& parts) {
    Bytes out;
    bytes::put_le32(out, parts.id);
    bytes::put_le32(out, parts.flags);
    bytes::put_le32(out, parts.object_count.value_or(static_cast<std::uint32_t>(parts.objects.size())));
    const auto places = tmd_places(parts);
    for (std::size_t i = 0; i < parts.objects.size(); ++i) {
        const TmdObjectParts& o = parts.objects[i];
        bytes::put_le32(out, o.vertex_offset.value_or(places[i].vertices));
        bytes::put_le32(out, o.vertex_count.value_or(static_cast<std::uint32_t>(o.vertices.size())));
        bytes::put_le32(out, o.normal_offset.value_or(places[i].normals));
        bytes::put_le32(out, o.normal_count.value_or(static_cast<std::uint32_t>(o.normals.size())));
        bytes::put_le32(out, o.primitive_offset.value_or(places[i].primitives));
        bytes::put_le32(out, o.primitive_count.value_or(static_cast<std::uint32_t>(o.packets.size())));
        bytes::put_le32(out, o.scale);
    }
    auto put_vectors = [&out](const std::vector<model::SVector>& list) {
        for (const model::SVector& v : list) {
            bytes::put_le16(out, static_cast<std::uint16_t>(v.x));
            bytes::put_le16(out, static_cast<std::uint16_t>(v.y));
            bytes::put_le16(out, static_cast<std::uint16_t>(v.z));
            bytes::put_le16(out, 0);
        }
    };
    for (const TmdObjectParts& o : parts.objects) {
        for (const TmdPacket& p : o.packets) {
            const std::uint8_t ilen = p.ilen.value_or(static_cast<std::uint8_t>(p.words.size()));
            // olen sits in the lowest byte and mode in the highest. An unlit flat untextured
            // triangle has one colour word and two index words, so its header is 0x20010300.
            bytes::put_le32(out, p.olen | (std::uint32_t{ilen} << 8) | (std::uint32_t{p.flag} << 16) |
                                     (std::uint32_t{p.mode} << 24));
            for (std::uint32_t w : p.words) bytes::put_le32(out, w);
        }
        put_vectors(o.vertices);
        put_vectors(o.normals);
    }
    out.insert(out.end(), parts.trailing.begin(), parts.trailing.end());
    return out;
}

Bytes build_triangle_row(std::size_t n) {
    TmdParts parts;
    for (std::size_t i = 0; i < n; ++i) {
        // The coordinate is 16-bit signed: object 327 is at 32700, and from 328 on the cast wraps
        // to negative x.
        const auto x = static_cast<std::int16_t>(100 * i);
        TmdObjectParts o;
        o.vertices = {{x, 0, 0}, {static_cast<std::int16_t>(x + 10), 0, 0}, {x, 10, 0}};
        TmdPolygon p;
        p.flag = 1;
        p.colours[0] = 0x808080;
        p.vertices = {0, 1, 2, 0};
        o.packets.push_back(packet(p));
        parts.objects.push_back(o);
    }
    return build_tmd(parts);
}

}  // namespace kq::test
