/*
 * Builds TMD files in memory, parses them with parse_tmd and compares the model, or the exact
 * error text, with what was written. The parts are first made valid and then edited: a count,
 * offset or length set by hand overrides what the builder would write, which is how broken files
 * are made. Offsets in the entries and in the messages count from the end of the 12-byte header,
 * where the 28-byte object entries begin. The error text also pins the order of the parser's
 * checks, since a file with several faults must report the expected one.
 */
#include "formats/psx/model.hpp"

#include <functional>
#include <gtest/gtest.h>
#include <string>

#include "base/bytes.hpp"
#include "support/tmd_builder.hpp"

namespace kq::model {
namespace {

using test::Bytes;
using test::TmdObjectParts;
using test::TmdParts;
using test::TmdPolygon;

// Element i is (v, -v, v + 1) with v = base + 3 * i, so a list read from a shifted offset or with
// swapped axes does not compare equal. A base of -32768 is allowed: its negation wraps back to
// -32768 in 16 bits.
std::vector<SVector> vectors(std::size_t count, std::int16_t base) {
    std::vector<SVector> out;
    for (std::size_t i = 0; i < count; ++i) {
        const auto v = static_cast<std::int16_t>(base + 3 * static_cast<int>(i));
        out.push_back({v, static_cast<std::int16_t>(-v), static_cast<std::int16_t>(v + 1)});
    }
    return out;
}

// A textured, lit, flat triangle naming vertices 0..2 and normal 0.
TmdPolygon flat_triangle() {
    return TmdPolygon{.mode = 0x24,
                      .uvs = {0x0102, 0x0304, 0x0506},
                      .clut = 0x7a08,
                      .tpage = 0x001e,
                      .vertices = {0, 1, 2},
                      .normals = {0}};
}

// Vertices start from -100 and normals from 4000, so the two lists cannot be taken for each other.
// Tests that compare whole lists rebuild them with the same bases.
TmdParts one_object(std::vector<test::TmdPacket> packets, std::size_t vertex_count = 4, std::size_t normal_count = 1) {
    TmdParts parts;
    parts.objects.push_back(TmdObjectParts{.vertices = vectors(vertex_count, -100),
                                           .normals = vectors(normal_count, 4000),
                                           .packets = std::move(packets)});
    return parts;
}

// Success gives the text "parsed", so a file that should be refused but is accepted shows up as a
// plain string mismatch.
std::string parse_error(const Bytes& bytes) {
    auto model = parse_tmd(bytes);
    return model ? std::string("parsed") : model.error().message;
}

// The words are checked in file order: a wrong ID is reported even when the file ends right after
// it, before the missing flags word is noticed. A count must be at least 1 and its entries must
// fit: one object needs 12 + 28 = 40 bytes, so 39 are refused, and two need 68, so 67 are refused.
TEST(Tmd, HeaderRefusals) {
    const Bytes valid = test::build_tmd(one_object({test::packet(flat_triangle())}));
    ASSERT_TRUE(parse_tmd(valid));
    // Patches one header word in a copy of the valid file: offset 0 is the ID, 4 the flags and 8
    // the object count.
    auto with_word = [&](std::size_t offset, std::uint32_t value) {
        Bytes b = valid;
        bytes::store_le32(b.data() + offset, value);
        return b;
    };
    // Makes a bare header followed by extra zero bytes, to place the end of the file exactly one
    // byte short of an entry.
    auto header = [](std::uint32_t id, std::uint32_t flags, std::uint32_t count, std::size_t extra) {
        Bytes b;
        bytes::put_le32(b, id);
        bytes::put_le32(b, flags);
        bytes::put_le32(b, count);
        b.resize(b.size() + extra, 0);
        return b;
    };
    struct Case {
        const char* what;
        Bytes bytes;
        const char* message;
    } cases[] = {
        {"empty", {}, "truncated word at 0x0"},
        {"3 bytes", {0x41, 0, 0}, "truncated word at 0x0"},
        {"ID only", {0x41, 0, 0, 0}, "truncated word at 0x4"},
        {"ID and flags", {0x41, 0, 0, 0, 0, 0, 0, 0, 1}, "truncated word at 0x8"},
        {"wrong ID", with_word(0, 0x40), "not a TMD (ID 0x41)"},
        {"wrong ID in a short file", {0x42, 0, 0, 0}, "not a TMD (ID 0x41)"},
        {"flags 1", with_word(4, 1), "TMD with absolute (FIXP) pointers is not supported"},
        {"flags 2", with_word(4, 2), "TMD with absolute (FIXP) pointers is not supported"},
        {"count 0 in 12 bytes", header(0x41, 0, 0, 0), "TMD object count 0 does not fit the file"},
        {"count 0 with data", with_word(8, 0), "TMD object count 0 does not fit the file"},
        {"count 1 in 39 bytes", header(0x41, 0, 1, 27), "TMD object count 1 does not fit the file"},
        {"count 2 in 67 bytes", header(0x41, 0, 2, 55), "TMD object count 2 does not fit the file"},
        {"huge count", with_word(8, 0xffffffffu), "TMD object count 4294967295 does not fit the file"},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_error(c.bytes), c.message) << c.what;

    // One entry of zeros is an empty object.
    auto empty = parse_tmd(header(0x41, 0, 1, 28));
    ASSERT_TRUE(empty) << empty.error().message;
    ASSERT_EQ(empty->objects.size(), 1u);
}

// Every polygon kind: the packet written from its parts parses with the
// data words kept and the corners' indices found where the layout puts them;
// one data word more or less is refused.
TEST(Tmd, EveryPolygonKind) {
    for (int flag = 0; flag < 2; ++flag) {
        for (std::uint8_t bits = 0; bits < 32; ++bits) {
            // The low five bits run through all their values under the polygon code 0x20, and flag
            // 0 or 1 chooses lit or unlit, which gives 64 kinds. Bit 0x08 makes a quad and bit
            // 0x10 gouraud shading.
            const auto mode = static_cast<std::uint8_t>(0x20 | bits);
            const bool quad = mode & 0x08, gouraud = mode & 0x10, lit = flag == 0;
            // The vertex indices are distinct and out of order, so a corner read from the wrong
            // half-word is caught. Index 7 and normal 2 are the highest used, which is why the
            // object is built with 8 vertices and 3 normals.
            TmdPolygon polygon{.mode = mode,
                               .flag = static_cast<std::uint8_t>(flag),
                               .uvs = {0x1111, 0x2222, 0x3333, 0x4444},
                               .clut = 0x7a08,
                               .tpage = 0x0015,
                               .colours = {0x00336699, 0x00010203, 0x00040506, 0x00070809},
                               .vertices = {7, 1, 5, 3},
                               .normals = {2, 0, 1, 2}};
            const std::string what = fmt::format("mode 0x{:02x} flag {}", mode, flag);
            const test::TmdPacket packet = test::packet(polygon);
            auto model = parse_tmd(test::build_tmd(one_object({packet}, 8, 3)));
            ASSERT_TRUE(model) << what << ": " << model.error().message;
            const TmdPrimitive& p = model->objects[0].primitives.at(0);
            EXPECT_EQ(p.mode, mode) << what;
            EXPECT_EQ(p.flag, flag) << what;
            EXPECT_EQ(p.words, packet.words) << what;

            const CornerIndices corners = corner_indices(p);
            ASSERT_EQ(corners.count, quad ? 4 : 3) << what;
            EXPECT_EQ(corners.lit, lit) << what;
            for (std::size_t k = 0; k < corners.count; ++k) {
                EXPECT_EQ(corners.vertex[k], polygon.vertices[k]) << what << " corner " << k;
                if (lit) {
                    // A flat packet names one normal, which is repeated for every corner; a
                    // gouraud packet names one for each corner.
                    EXPECT_EQ(corners.normal[k], gouraud ? polygon.normals[k] : polygon.normals[0]) << what;
                }
            }

            // The length must match the layout exactly. The longer packet really carries its extra
            // word, so the refusal comes from the length and not from running out of data.
            for (int delta : {-1, 1}) {
                test::TmdPacket wrong = packet;
                wrong.ilen = static_cast<std::uint8_t>(packet.words.size() + delta);
                if (delta > 0) wrong.words.push_back(0);
                EXPECT_EQ(parse_error(test::build_tmd(one_object({wrong}, 8, 3))),
                          fmt::format("TMD object 0 primitive 0: unsupported mode 0x{:02x} flag {} ilen {}", mode, flag,
                                      *wrong.ilen))
                    << what;
            }
        }
    }
}

// Index words hold two 16-bit indices each, rounded up. A lit flat triangle has one normal and
// three vertices, so 2 words; a lit flat quad has five indices, so 3 words; a lit gouraud quad has
// four pairs, so 4 words. Lit textured packets carry no colour word, so 0x3c with flag 0 is 4 UV +
// 4 index words = 8.
TEST(Tmd, LengthRules) {
    struct Case {
        std::uint8_t mode, flag, ilen;
    } cases[] = {
        {0x24, 0, 5},   // lit flat textured triangle: 3 UV words + 2 index words
        {0x38, 0, 5},   // lit gouraud untextured quad: 1 colour word + 4 index words
        {0x3c, 1, 10},  // unlit gouraud textured quad: 4 UV + 4 colour + 2 index words
        {0x20, 1, 3},   // unlit flat triangle: 1 colour + 2 index words
        {0x20, 0, 3},   // lit flat triangle: 1 colour + 2 index words
        {0x28, 0, 4},   // lit flat quad: 1 colour + 3 index words
        {0x34, 0, 6},   // lit gouraud textured triangle: 3 UV + 3 index words
        {0x3c, 0, 8},   // lit gouraud textured quad
        {0x2c, 1, 7},   // unlit flat textured quad: 4 UV + 1 colour + 2 index words
    };
    for (const auto& c : cases) {
        const auto layout = packet_layout(c.mode, c.flag);
        ASSERT_TRUE(layout);
        // The bytes are widened to int because a stream would print an 8-bit value as a character.
        EXPECT_EQ(layout->ilen(), c.ilen) << std::hex << int{c.mode} << " flag " << int{c.flag};
        // The zero words name vertex 0 and normal 0 throughout, so one vertex and one normal are
        // enough for the object to parse.
        test::TmdPacket raw{
            .ilen = c.ilen, .flag = c.flag, .mode = c.mode, .words = std::vector<std::uint32_t>(c.ilen)};
        EXPECT_TRUE(parse_tmd(test::build_tmd(one_object({raw}, 1, 1)))) << std::hex << int{c.mode};
    }
}

// A packet is refused from its header, before its data is read: mode 0xff claims 255 words that
// are not in the file, yet the message is about the mode and not about truncation. Flags 2 and 4
// are refused even where mode and length fit a known layout.
TEST(Tmd, RefusedPackets) {
    struct Case {
        const char* what;
        test::TmdPacket packet;
        const char* message;
    } cases[] = {
        {"line",
         {.ilen = 2, .flag = 0, .mode = 0x40, .words = {0, 0}},
         "TMD object 0 primitive 3: unsupported mode 0x40 flag 0 ilen 2"},
        {"sprite",
         {.ilen = 3, .flag = 0, .mode = 0x60, .words = {0, 0, 0}},
         "TMD object 0 primitive 3: unsupported mode 0x60 flag 0 ilen 3"},
        {"textured sprite",
         {.ilen = 3, .flag = 0, .mode = 0x64, .words = {0, 0, 0}},
         "TMD object 0 primitive 3: unsupported mode 0x64 flag 0 ilen 3"},
        {"double-sided",
         {.ilen = 5, .flag = 2, .mode = 0x24, .words = {0, 0, 0, 0, 0}},
         "TMD object 0 primitive 3: unsupported mode 0x24 flag 2 ilen 5"},
        {"gradation",
         {.ilen = 5, .flag = 4, .mode = 0x24, .words = {0, 0, 0, 0, 0}},
         "TMD object 0 primitive 3: unsupported mode 0x24 flag 4 ilen 5"},
        {"mode 0",
         {.ilen = 3, .flag = 0, .mode = 0x00, .words = {0, 0, 0}},
         "TMD object 0 primitive 3: unsupported mode 0x00 flag 0 ilen 3"},
        {"mode 0xff",
         {.ilen = 255, .flag = 255, .mode = 0xff, .words = {}},
         "TMD object 0 primitive 3: unsupported mode 0xff flag 255 ilen 255"},
    };
    for (const auto& c : cases) {
        // Three good packets come first, so the message must count primitives from 0 and the walk
        // must step over each packet by its own length.
        const test::TmdPacket good = test::packet(flat_triangle());
        EXPECT_EQ(parse_error(test::build_tmd(one_object({good, good, good, c.packet}))), c.message) << c.what;
    }
}

// The packets are walked before the vertex and normal lists are checked: the first two cases empty
// those lists although the packets name vertices, and the truncated word is still what gets
// reported.
TEST(Tmd, TruncatedPackets) {
    const test::TmdPacket good = test::packet(flat_triangle());
    struct Case {
        const char* what;
        std::function<void(TmdParts&)> edit;
        std::string message;
    } cases[] = {
        {"last data word missing",
         [&](TmdParts& p) {
             p.objects[0].vertices.clear();
             p.objects[0].normals.clear();
             p.objects[0].vertex_count = 0;
             // The length is fixed at 5 before a word is removed, so the header still passes the
             // layout check and the walk reaches the missing word. That word lies past the 28-byte
             // entry, a 24-byte packet, a 4-byte header and four words, at 72 or 0x48.
             p.objects[0].packets[1].ilen = 5;
             p.objects[0].packets[1].words.pop_back();
         },
         fmt::format("TMD object 0 primitive 1: truncated word at 0x{:x}", 28 + 24 + 4 + 16)},
        {"header past the end",
         [&](TmdParts& p) {
             p.objects[0].vertices.clear();
             p.objects[0].normals.clear();
             p.objects[0].vertex_count = 0;
             p.objects[0].primitive_count = 3;
         },
         fmt::format("TMD object 0 primitive 2: truncated word at 0x{:x}", 28 + 48)},
        {"list offset far out", [&](TmdParts& p) { p.objects[0].primitive_offset = 0xfffffffeu; },
         "TMD object 0 primitive 0: truncated word at 0xfffffffe"},
    };
    for (const auto& c : cases) {
        TmdParts parts = one_object({good, good});
        c.edit(parts);
        EXPECT_EQ(parse_error(test::build_tmd(parts)), c.message) << c.what;
    }

    // The walk reads on into whatever follows when the count is too large.
    TmdParts into_vertices = one_object({good});
    into_vertices.objects[0].primitive_count = 2;
    into_vertices.objects[0].vertices = {{0, 0, 0x2400}, {0, 0, 0}, {0, 0, 0}};  // 0x24000000 | ilen 0 ...
    // The second packet header falls on x and y of the first vertex, both zero, which reads as
    // mode 0x00, flag 0 and ilen 0.
    const std::string message = parse_error(test::build_tmd(into_vertices));
    EXPECT_EQ(message, "TMD object 0 primitive 1: unsupported mode 0x00 flag 0 ilen 0");
}

// The parser keeps the larger of the entry's count and the highest index used plus one. Vertex 11
// raises 10 to 12 and normal 5 raises 2 to 6, while normal 40 in the unlit packet counts for
// nothing because unlit packets have no normal field.
TEST(Tmd, HeldCountsGrowToTheIndicesUsed) {
    TmdPolygon names_11 = flat_triangle();
    names_11.vertices = {0, 11, 2};
    names_11.normals = {5};
    TmdPolygon unlit = {.mode = 0x20, .flag = 1, .vertices = {1, 2, 3}, .normals = {40}};

    // The entry says 10 vertices and 2 normals; the data holds 12 and 6.
    TmdParts parts = one_object({test::packet(names_11), test::packet(unlit)}, 12, 6);
    parts.objects[0].vertex_count = 10;
    parts.objects[0].normal_count = 2;
    auto model = parse_tmd(test::build_tmd(parts));
    ASSERT_TRUE(model) << model.error().message;
    EXPECT_EQ(model->objects[0].vertices, vectors(12, -100));
    EXPECT_EQ(model->objects[0].normals, vectors(6, 4000));  // the unlit packet names no normal

    // Exactly 96 bytes from the vertex list to the end of the data are enough.
    TmdParts at_end = parts;
    // Twelve vertices of 8 bytes take 96 bytes. Moving the offset makes the list cover other data,
    // so only its size is compared.
    at_end.objects[0].vertex_offset = test::tmd_places(at_end)[0].end - 96;
    auto tail = parse_tmd(test::build_tmd(at_end));
    ASSERT_TRUE(tail) << tail.error().message;
    EXPECT_EQ(tail->objects[0].vertices.size(), 12u);

    // Larger entry counts than the indices need are kept.
    TmdParts larger = one_object({test::packet(flat_triangle())}, 9, 4);
    auto large = parse_tmd(test::build_tmd(larger));
    ASSERT_TRUE(large);
    EXPECT_EQ(large->objects[0].vertices.size(), 9u);
    EXPECT_EQ(large->objects[0].normals.size(), 4u);

    // The bounds must be worked out in more than 32 bits. Offset 0xfffffff8 plus 96 would wrap to
    // 88, and 0x20000000 vertices of 8 bytes would wrap to 0, so both would seem to fit. That
    // count is also far above the cap on the model's size, but the bounds error is the one
    // reported.
    struct Case {
        const char* what;
        std::function<void(TmdParts&)> edit;
        const char* message;
    } cases[] = {
        {"88 bytes from the vertex list to the end",
         [](TmdParts& p) { p.objects[0].vertex_offset = test::tmd_places(p)[0].end - 88; },
         "TMD object 0: vertices out of bounds"},
        {"vertex list offset past the end", [](TmdParts& p) { p.objects[0].vertex_offset = 0xfffffff8u; },
         "TMD object 0: vertices out of bounds"},
        {"5 normals in the data", [](TmdParts& p) { p.objects[0].normals.pop_back(); },
         "TMD object 0: normals out of bounds"},
        {"huge normal count", [](TmdParts& p) { p.objects[0].normal_count = 0xffffffffu; },
         "TMD object 0: normals out of bounds"},
        {"huge vertex count", [](TmdParts& p) { p.objects[0].vertex_count = 0x20000000u; },
         "TMD object 0: vertices out of bounds"},
    };
    for (const auto& c : cases) {
        // Each edit works on its own copy, so one case cannot change the next.
        TmdParts broken = parts;
        c.edit(broken);
        EXPECT_EQ(parse_error(test::build_tmd(broken)), c.message) << c.what;
    }
}

TEST(Tmd, ObjectsInFileOrder) {
    TmdParts parts;
    // An object with no primitives and no lists, its offsets pointing anywhere.
    parts.objects.push_back(TmdObjectParts{.vertex_offset = 0xffffff00u, .normal_offset = 0x7fffffffu});
    TmdPolygon quad{.mode = 0x38, .colours = {0x123456}, .vertices = {0, 1, 2, 3}, .normals = {0, 1, 0, 1}};
    parts.objects.push_back(TmdObjectParts{.vertices = vectors(4, -32768),
                                           .normals = vectors(2, 4096),
                                           .packets = {test::packet(quad), test::packet(flat_triangle())}});
    parts.objects.push_back(TmdObjectParts{
        .vertices = vectors(3, 32000), .normals = vectors(1, 0), .packets = {test::packet(flat_triangle())}});
    auto model = parse_tmd(test::build_tmd(parts));
    ASSERT_TRUE(model) << model.error().message;
    ASSERT_EQ(model->objects.size(), 3u);
    // With no primitives and zero counts nothing is read through the offsets, so their wild values
    // do no harm.
    EXPECT_TRUE(model->objects[0].vertices.empty());
    EXPECT_TRUE(model->objects[0].normals.empty());
    EXPECT_TRUE(model->objects[0].primitives.empty());
    EXPECT_EQ(model->objects[1].vertices, vectors(4, -32768));
    EXPECT_EQ(model->objects[1].normals, vectors(2, 4096));
    ASSERT_EQ(model->objects[1].primitives.size(), 2u);
    EXPECT_EQ(model->objects[1].primitives[0].mode, 0x38);
    // An untextured packet begins with its colour word, as there are no UV words before it.
    EXPECT_EQ(model->objects[1].primitives[0].words[0], 0x123456u);
    EXPECT_EQ(model->objects[2].vertices, vectors(3, 32000));

    // Errors name the object they are in.
    parts.objects[2].packets[0].ilen = 4;
    EXPECT_EQ(parse_error(test::build_tmd(parts)), "TMD object 2 primitive 0: unsupported mode 0x24 flag 0 ilen 4");
    // Without a set length the builder takes it from the words again, so the packet is valid and
    // the next error can come from the normals.
    parts.objects[2].packets[0].ilen.reset();
    parts.objects[2].normals.clear();
    // The entry claims one normal where the file has already ended, since this object's lists are
    // the last data written.
    parts.objects[2].normal_count = 1;
    EXPECT_EQ(parse_error(test::build_tmd(parts)), "TMD object 2: normals out of bounds");
}

// Objects may share one list, each keeping a copy. A model may hold about
// two million (2^21) vertices, normals and primitives in all, however small
// its file; past that it is refused where the sum gets there.
TEST(Tmd, SharedListsAreBoundedByAnAbsoluteCap) {
    // All objects must be in the list before the place of the shared vertices is asked for,
    // because each one adds a 28-byte entry that moves the data behind the table. Only then are
    // the offsets pointed at the first object's list.
    auto sharing = [](std::size_t objects) {
        TmdParts parts;
        parts.objects.push_back(TmdObjectParts{.vertices = vectors(1000, 0)});
        for (std::size_t i = 1; i < objects; ++i) parts.objects.push_back(TmdObjectParts{.vertex_count = 1000});
        const std::uint32_t shared = test::tmd_places(parts)[0].vertices;
        for (auto& o : parts.objects) o.vertex_offset = shared;
        return test::build_tmd(parts);
    };
    // 100 objects sharing 1000 vertices: a file of 10.8 KB, a model of 100,000 vertices.
    const Bytes hundred = sharing(100);
    EXPECT_EQ(hundred.size(), 12u + 100 * 28 + 8000);
    auto fits = parse_tmd(hundred);
    ASSERT_TRUE(fits) << fits.error().message;
    ASSERT_EQ(fits->objects.size(), 100u);
    // The last object is checked whole, to show that it has its own full copy and not just a
    // count.
    EXPECT_EQ(fits->objects[99].vertices, vectors(1000, 0));
    // 2098 objects would hold 2,098,000 vertices; object 2097 passes 2,097,152.
    EXPECT_EQ(parse_error(sharing(2098)), "TMD object 2097: model too large for its file");
    // 2097 objects hold 2,097,000 vertices, 152 below the cap, and still parse.
    auto below = parse_tmd(sharing(2097));
    ASSERT_TRUE(below) << below.error().message;

    // Packets count too: the objects walk one list of 2000 packets.
    const auto walking = [](std::size_t objects) {
        TmdParts walks;
        std::vector<test::TmdPacket> packets(2000, test::packet(TmdPolygon{.mode = 0x20, .flag = 1}));
        walks.objects.push_back(TmdObjectParts{.vertices = vectors(1, 0), .packets = std::move(packets)});
        // These objects have no vertices of their own, but the packets name vertex 0, so each is
        // raised to one vertex from the shared list.
        for (std::size_t i = 1; i < objects; ++i) walks.objects.push_back(TmdObjectParts{});
        const auto places = test::tmd_places(walks);
        for (auto& o : walks.objects) {
            o.primitive_offset = places[0].primitives;
            o.primitive_count = 2000;
            o.vertex_offset = places[0].vertices;
        }
        return test::build_tmd(walks);
    };
    auto walked = parse_tmd(walking(100));
    ASSERT_TRUE(walked) << walked.error().message;
    EXPECT_EQ(walked->objects[99].primitives.size(), 2000u);
    // Object 1048 brings the primitives to 2,098,000 (and the vertices to 1049).
    EXPECT_EQ(parse_error(walking(1100)), "TMD object 1048: model too large for its file");

    // Indices past an object's counts raise them: 60 objects that each use
    // all 65,536 vertices of a shared list pass the cap at object 31.
    TmdParts raised;
    // 65535 is the highest index 16 bits can hold, so this is the longest list that indices alone
    // can ask for.
    std::vector<SVector> many(65536);
    raised.objects.push_back(TmdObjectParts{
        .vertices = many, .packets = {test::packet(TmdPolygon{.mode = 0x20, .flag = 1, .vertices = {0, 1, 65535}})}});
    for (int i = 1; i < 60; ++i) raised.objects.push_back(TmdObjectParts{});
    const auto spots = test::tmd_places(raised);
    for (auto& o : raised.objects) {
        o.primitive_offset = spots[0].primitives;
        o.primitive_count = 1;
        o.vertex_offset = spots[0].vertices;
        // The entries claim no vertices at all, so the whole size comes from the indices. 32
        // objects bring exactly 2,097,152 vertices, and their 32 primitives push the sum over the
        // cap.
        o.vertex_count = 0;
    }
    EXPECT_EQ(parse_error(test::build_tmd(raised)), "TMD object 31: model too large for its file");
}

// corner_indices can be given a primitive that parse_tmd did not check. It answers with a count of
// 0 for a mode that is not a polygon, or when the words are fewer than the layout needs: mode 0x24
// lit takes 5 and has 2 here.
TEST(Tmd, CornerIndicesOfAForeignPrimitive) {
    EXPECT_EQ(corner_indices(TmdPrimitive{0x40, 0, {0, 0}}).count, 0);
    EXPECT_EQ(corner_indices(TmdPrimitive{0x24, 0, {0, 0}}).count, 0);  // too few words
}

}  // namespace
}  // namespace kq::model
