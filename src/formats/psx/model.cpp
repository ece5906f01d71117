/*
 * Reads TMD data into objects, places those objects in space as flat triangle lists, and computes
 * bone transforms. parse_tmd checks the packets and sizes the vertex and normal lists to cover the
 * indices in use; corner_indices decodes a packet both there and when triangles are built. The
 * mesh builders share append_object, and the floating-point bone functions share walk_bones, while
 * bone_matrix_fixed follows one parent chain in integers. Triangles hold copies of the packet
 * data, so retarget_textures must run before a mesh is built for its changes to appear there.
 */
#include "formats/psx/model.hpp"

#include <algorithm>
#include <cmath>

#include "base/bytes.hpp"
#include "formats/psx/vecmath.hpp"

namespace kq::model {

namespace {

// The header is three words: ID, flags and object count. List offsets in the object table count
// from the end of this header, not from the start of the file.
constexpr std::uint64_t kHeaderSize = 12;
// Seven words, of which parse_tmd reads the first six: an offset and a count each for vertices,
// normals and primitives.
constexpr std::uint64_t kObjectEntrySize = 28;
// Three 16-bit components and two further bytes that read_vectors skips.
constexpr std::uint64_t kVectorSize = 8;
// Objects may point into the same lists and each keeps its own copy, so a
// small file could ask for a model many times its size. A model holds at
// most this many vertices, normals and primitives in all (some hundred
// megabytes at the most); a file that asks for more is refused.
constexpr std::uint64_t kMaxHeldItems = std::uint64_t{1} << 21;

Result<std::uint32_t> word_at(bytes::View data, std::uint64_t offset) {
    const auto v = bytes::u32_at(data, offset);
    if (!v) return invalid_data("truncated word at 0x{:x}", offset);
    return *v;
}

// Two indices share a word, the even one in the low half: index 3 is the high half of words[1].
std::uint16_t halfword(std::span<const std::uint32_t> words, std::size_t index) {
    const std::uint32_t w = words[index / 2];
    return static_cast<std::uint16_t>(index % 2 ? w >> 16 : w);
}

bool vectors_in_area(bytes::View area, std::uint64_t offset, std::uint64_t count) {
    // An empty list passes whatever its offset is, since nothing will be read from it. The product
    // is taken in 64 bits, so a 32-bit count cannot wrap it.
    return count == 0 || bytes::in_range(area.size(), offset, count * kVectorSize);
}

// `count` vectors of 8 bytes at `offset`, which vectors_in_area has checked.
std::vector<SVector> read_vectors(bytes::View area, std::uint64_t offset, std::uint64_t count) {
    std::vector<SVector> out(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < out.size(); ++i) {
        const std::uint8_t* p = area.data() + offset + i * kVectorSize;
        out[i] = SVector{static_cast<std::int16_t>(bytes::le16(p)), static_cast<std::int16_t>(bytes::le16(p + 2)),
                         static_cast<std::int16_t>(bytes::le16(p + 4))};
    }
    return out;
}

}  // namespace

std::optional<PacketLayout> packet_layout(std::uint8_t mode, std::uint8_t flag) {
    // The top three mode bits must be 001. The two lowest bits do not affect the layout and are
    // let through.
    if (flag > 1 || (mode & 0xe0) != 0x20) return std::nullopt;
    PacketLayout layout;
    layout.corners = (mode & kModeQuad) ? 4 : 3;
    layout.lit = (flag & kFlagUnlit) == 0;
    layout.gouraud = (mode & kModeGouraud) != 0;
    const bool textured = (mode & kModeTextured) != 0;
    const std::uint8_t n = layout.corners;
    layout.uv_words = textured ? n : 0;
    if (!layout.lit) {
        layout.colour_words = layout.gouraud ? n : 1;
        // Unlit packets hold just one vertex index a corner. An unlit flat triangle has 1 colour
        // word and 3 halfwords, which round up to 2 words, so its length is 3.
        layout.index_halfwords = n;
    } else {
        // A lit textured packet has no colour word, so its indices follow the UV words directly.
        layout.colour_words = textured ? 0 : 1;
        // Gouraud packets store a normal and a vertex index for each corner; flat ones store a
        // single normal index, then the vertices. A lit, textured gouraud quad thus has 4 UV words
        // and 8 halfwords, 8 words in all.
        layout.index_halfwords = static_cast<std::uint8_t>(layout.gouraud ? 2 * n : n + 1);
    }
    return layout;
}

CornerIndices corner_indices(const TmdPrimitive& primitive) {
    CornerIndices out;
    const auto layout = packet_layout(primitive.mode, primitive.flag);
    // The word count is checked here as well as in parse_tmd, because a primitive may be built or
    // changed elsewhere; past this test the reads below stay inside the words.
    if (!layout || primitive.words.size() != layout->ilen()) return out;
    const auto index_words = std::span(primitive.words).subspan(layout->uv_words + layout->colour_words);
    out.count = layout->corners;
    out.lit = layout->lit;
    for (std::size_t k = 0; k < layout->corners; ++k) {
        if (!layout->lit) {
            out.vertex[k] = halfword(index_words, k);
        } else if (layout->gouraud) {
            // The normal index comes before the vertex index in each pair: corner 1 has its normal
            // in halfword 2 and its vertex in halfword 3.
            out.normal[k] = halfword(index_words, 2 * k);
            out.vertex[k] = halfword(index_words, 2 * k + 1);
        } else {
            out.normal[k] = halfword(index_words, 0);
            out.vertex[k] = halfword(index_words, k + 1);
        }
    }
    return out;
}

Result<TmdModel> parse_tmd(std::span<const std::uint8_t> bytes) {
    KQ_TRY(const std::uint32_t id, word_at(bytes, 0));
    if (id != kTmdId) return invalid_data("not a TMD (ID 0x41)");
    KQ_TRY(const std::uint32_t flags, word_at(bytes, 4));
    if (flags != 0) return invalid_data("TMD with absolute (FIXP) pointers is not supported");
    KQ_TRY(const std::uint32_t count, word_at(bytes, 8));
    // The three reads above prove that at least 12 bytes exist, so the subtraction cannot wrap.
    // Dividing the space instead of multiplying the count also rules out overflow; 40 bytes is the
    // least that passes, for one object.
    if (count == 0 || count > (bytes.size() - kHeaderSize) / kObjectEntrySize) {
        return invalid_data("TMD object count {} does not fit the file", count);
    }

    const bytes::View area = bytes.subspan(kHeaderSize);
    // The counts the object table asks for are summed before anything is
    // read, so that a refused file costs no memory. A count the area cannot
    // hold is left to the checks below, which name it.
    std::uint64_t asked = 0;
    const std::uint64_t most_vectors = area.size() / kVectorSize;
    const std::uint64_t most_packets = area.size() / 16;  // a header and three words at least
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint8_t* entry = area.data() + i * kObjectEntrySize;
        // Each count is capped at what the area could hold, so a wild count adds a bounded amount
        // here and is refused later with a more exact message.
        asked += std::min<std::uint64_t>(bytes::le32(entry + 4), most_vectors) +
                 std::min<std::uint64_t>(bytes::le32(entry + 12), most_vectors) +
                 std::min<std::uint64_t>(bytes::le32(entry + 20), most_packets);
        if (asked > kMaxHeldItems) return invalid_data("TMD object {}: model too large for its file", i);
    }
    // Counted again in the second pass, because packet indices can raise the vertex and normal
    // counts above those the table gave.
    std::uint64_t held = 0;  // vertices, normals and primitives in the model so far
    TmdModel model;
    model.objects.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint8_t* entry = area.data() + i * kObjectEntrySize;
        const std::uint32_t vertex_offset = bytes::le32(entry);
        const std::uint32_t vertex_count = bytes::le32(entry + 4);
        const std::uint32_t normal_offset = bytes::le32(entry + 8);
        const std::uint32_t normal_count = bytes::le32(entry + 12);
        const std::uint32_t primitive_offset = bytes::le32(entry + 16);
        const std::uint32_t primitive_count = bytes::le32(entry + 20);

        TmdObject object;
        std::uint64_t vertices_needed = vertex_count;
        std::uint64_t normals_needed = normal_count;
        // Kept in 64 bits so that a large offset plus the packets walked cannot wrap back into the
        // area.
        std::uint64_t at = primitive_offset;
        // Every packet is at least one header and three data words long and
        // must lie inside the area, so the walk ends within the data.
        for (std::uint32_t p = 0; p < primitive_count; ++p) {
            auto header = word_at(area, at);
            if (!header) return invalid_data("TMD object {} primitive {}: {}", i, p, header.error().message);
            // The header word holds the data length in bits 8-15, the flag in bits 16-23 and the
            // mode in bits 24-31. The lowest byte is not used.
            const auto ilen = static_cast<std::uint8_t>(*header >> 8);
            const auto flag = static_cast<std::uint8_t>(*header >> 16);
            const auto mode = static_cast<std::uint8_t>(*header >> 24);
            const auto layout = packet_layout(mode, flag);
            // The stated length must match the one derived from mode and flag. This guarantees
            // that corner_indices accepts the packet below and that the step to the next header is
            // right.
            if (!layout || layout->ilen() != ilen) {
                return invalid_data("TMD object {} primitive {}: unsupported mode 0x{:02x} flag {} ilen {}", i, p, mode,
                                    flag, ilen);
            }
            TmdPrimitive primitive{mode, flag, std::vector<std::uint32_t>(ilen)};
            for (std::uint32_t k = 0; k < ilen; ++k) {
                auto word = word_at(area, at + 4 + 4 * std::uint64_t{k});
                if (!word) return invalid_data("TMD object {} primitive {}: {}", i, p, word.error().message);
                primitive.words[k] = *word;
            }
            const CornerIndices corners = corner_indices(primitive);
            for (std::size_t k = 0; k < corners.count; ++k) {
                // An index of 9 needs 10 vectors even if the table claims 4. Adding 1u widens the
                // sum, so index 65535 gives 65536 and not 0.
                vertices_needed = std::max<std::uint64_t>(vertices_needed, corners.vertex[k] + 1u);
                if (corners.lit) normals_needed = std::max<std::uint64_t>(normals_needed, corners.normal[k] + 1u);
            }
            object.primitives.push_back(std::move(primitive));
            at += 4 + 4 * std::uint64_t{ilen};
        }
        held += primitive_count;

        // Tested with the raised count, after all packets have been walked, so every index stored
        // in this object will have a vector behind it.
        if (!vectors_in_area(area, vertex_offset, vertices_needed)) {
            return invalid_data("TMD object {}: vertices out of bounds", i);
        }
        if (!vectors_in_area(area, normal_offset, normals_needed)) {
            return invalid_data("TMD object {}: normals out of bounds", i);
        }
        // Indices past the given counts raise them (within the area).
        held += vertices_needed + normals_needed;
        // The limit is tested before the two reads, so the vector lists of a model over the limit
        // are not allocated.
        if (held > kMaxHeldItems) return invalid_data("TMD object {}: model too large for its file", i);
        object.vertices = read_vectors(area, vertex_offset, vertices_needed);
        object.normals = read_vectors(area, normal_offset, normals_needed);
        model.objects.push_back(std::move(object));
    }
    return model;
}

}  // namespace kq::model

// ---- Meshes and bones ------------------------------------------------------

namespace kq::model {

namespace {

// A power of two, so scaling a 32-bit fixed-point value by it in double is exact.
constexpr double kFixedOne = 1.0 / 4096.0;

// The bone's own scale-rotation matrix in fixed point: row r of the rotation
// times scale r, shifted right by 12 and kept as 32 bits.
gte::FixedMatrix local_fixed(const BonePose& pose) {
    gte::FixedMatrix m = gte::scale_matrix_rows(gte::rot_matrix(pose.rotation), pose.scale);
    // Only the 3x3 part is wanted; callers take the translation from the pose themselves.
    m.t = {};
    return m;
}

BoneTransform local_transform(const BonePose& pose) {
    // The matrix is built and rounded in fixed point first and only then converted, so the
    // floating-point path starts from the same local matrices as bone_matrix_fixed.
    const gte::FixedMatrix fixed = local_fixed(pose);
    BoneTransform out;
    for (std::size_t r = 0; r < 3; ++r) {
        for (std::size_t c = 0; c < 3; ++c) out.m[r][c] = static_cast<double>(fixed.m[r][c]) * kFixedOne;
        out.t[r] = static_cast<double>(pose.translation[r]);
    }
    return out;
}

Vec3d mul(const std::array<Vec3d, 3>& m, const Vec3d& v) {
    return {m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2], m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2],
            m[2][0] * v[0] + m[2][1] * v[1] + m[2][2] * v[2]};
}

// parent · child
BoneTransform compose(const BoneTransform& parent, const BoneTransform& child) {
    BoneTransform out;
    for (std::size_t r = 0; r < 3; ++r) {
        for (std::size_t c = 0; c < 3; ++c) {
            out.m[r][c] =
                parent.m[r][0] * child.m[0][c] + parent.m[r][1] * child.m[1][c] + parent.m[r][2] * child.m[2][c];
        }
    }
    // The child's offset is given in the parent's space, so the parent's rotation and scale act on
    // it before the parent's own position is added.
    const Vec3d moved = mul(parent.m, child.t);
    for (std::size_t r = 0; r < 3; ++r) out.t[r] = moved[r] + parent.t[r];
    return out;
}

Vec3d as_vec(const SVector& v) {
    return {static_cast<double>(v.x), static_cast<double>(v.y), static_cast<double>(v.z)};
}
Vec3f as_float(const Vec3d& v) {
    return {static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2])};
}

// Calls `visit(i, world transform of bone i)` for every bone in index order,
// each transform made once from its parent's. Fails on a length mismatch or a
// parent that does not come first; stops at the first failure of `visit`.
template <typename Visit>
Status walk_bones(std::span<const BoneLink> skeleton, std::span<const BonePose> poses,
                  std::vector<BoneTransform>& world, Visit&& visit) {
    if (skeleton.size() != poses.size()) return invalid_data("skeleton and pose lengths differ");
    world.resize(skeleton.size());
    for (std::size_t i = 0; i < skeleton.size(); ++i) {
        const BoneLink& link = skeleton[i];
        const BoneTransform local = local_transform(poses[i]);
        if (link.has_parent == 1) {
            // Bones are solved in index order, so only a lower index already has its world
            // transform. The test also refuses a bone that names itself, and so rules out cycles.
            if (link.parent >= i) return invalid_data("bone {} has later parent {}", i, link.parent);
            world[i] = compose(world[link.parent], local);
        } else {
            world[i] = local;
        }
        // The visitor runs once the transform is stored, so a bone that carries nothing still
        // leaves a valid entry for its children.
        KQ_CHECK(visit(i, world[i]));
    }
    return {};
}

// At least the number of triangles the object gives (for reserving).
std::size_t triangle_count(const TmdObject& object) {
    std::size_t n = 0;
    // Packets that append_object will skip are counted too, which can only make the reservation
    // too large.
    for (const TmdPrimitive& p : object.primitives) n += (p.mode & kModeQuad) ? 2 : 1;
    return n;
}

// An object's vertices and normals under one transform, each computed once
// however many corners share it. Kept between objects to reuse its storage.
struct ObjectScratch {
    // Indexed like the object's own vertex and normal lists; transform_lists resizes and refills
    // all three vectors for each object, so nothing carries over from the last one.
    std::vector<Vec3f> positions;
    std::vector<Vec3f> normals;
    std::vector<Vec3f> raw_normals;
};

void transform_lists(const TmdObject& object, const BoneTransform& transform, ObjectScratch& scratch) {
    scratch.positions.resize(object.vertices.size());
    for (std::size_t i = 0; i < object.vertices.size(); ++i) {
        const Vec3d v = mul(transform.m, as_vec(object.vertices[i]));
        // The translation is added to positions only; normals are directions and take just the
        // matrix.
        scratch.positions[i] = as_float({v[0] + transform.t[0], v[1] + transform.t[1], v[2] + transform.t[2]});
    }
    scratch.normals.resize(object.normals.size());
    scratch.raw_normals.resize(object.normals.size());
    for (std::size_t i = 0; i < object.normals.size(); ++i) {
        const Vec3d n = mul(transform.m, as_vec(object.normals[i]));
        // The floor keeps a zero normal from dividing by zero; it comes out as zero instead of
        // NaN.
        const double length = std::max(std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]), 1e-9);
        scratch.normals[i] = as_float({n[0] / length, n[1] / length, n[2] / length});
        // Not normalised, so the bone's scale stays in it: a normal of length 4096 under a uniform
        // scale of 2.0 has length 2 here but length 1 in `normals`.
        scratch.raw_normals[i] = as_float({n[0] * kFixedOne, n[1] * kFixedOne, n[2] * kFixedOne});
    }
}

// Appends the triangles of one object under one transform.
Status append_object(const TmdObject& object, std::size_t object_index, const BoneTransform& transform,
                     std::uint8_t bone, std::vector<MeshTriangle>& out, ObjectScratch& scratch) {
    // The second half runs along the shared edge from 2 to 1, against the first half's 1 to 2, so
    // both triangles of a quad wind the same way.
    static constexpr std::array<std::array<std::uint8_t, 3>, 2> kCorners = {{{0, 1, 2}, {2, 1, 3}}};
    transform_lists(object, transform, scratch);
    for (std::size_t p = 0; p < object.primitives.size(); ++p) {
        const TmdPrimitive& primitive = object.primitives[p];
        const CornerIndices corners = corner_indices(primitive);
        if (corners.count == 0) continue;  // a kind this system does not draw
        for (std::size_t k = 0; k < corners.count; ++k) {
            // Models from parse_tmd pass, as their lists were sized from these indices; the check
            // covers models that were built or edited otherwise. On failure earlier triangles are
            // already in `out`, and the callers then drop the whole mesh.
            if (corners.vertex[k] >= object.vertices.size() ||
                (corners.lit && corners.normal[k] >= object.normals.size())) {
                return invalid_data("TMD object {} primitive {}: index out of range", object_index, p);
            }
        }
        const bool textured = (primitive.mode & kModeTextured) != 0;
        MeshTriangle base;
        // Every accepted packet but a lit textured one has a colour word,
        // right after the UV words.
        const std::size_t colour_word = textured ? corners.count : 0u;
        // The shift pushes out the colour word's top byte and frees the low byte for the marker:
        // an untextured 0x00804020 becomes 0x80402001.
        if (!(corners.lit && textured)) base.colour = (primitive.words[colour_word] << 8) | (textured ? 0u : 1u);
        // Unlit gouraud packets carry one colour word a corner.
        const bool corner_coloured = !corners.lit && (primitive.mode & kModeGouraud) != 0;
        base.gouraud = corner_coloured ? 1 : 0;
        if (textured) {
            // The upper halves of the first two UV words hold the CLUT and the texture page; the
            // lower halves hold the UVs of corners 0 and 1.
            base.clut = static_cast<std::uint16_t>(primitive.words[0] >> 16);
            base.texture_page = static_cast<std::uint16_t>(primitive.words[1] >> 16);
        }
        base.primitive_index = static_cast<std::uint16_t>(p);
        base.semi_transparent = (primitive.mode & kModeSemiTransparent) ? 1 : 0;
        base.bone = bone;
        base.object = static_cast<std::uint8_t>(object_index);
        const std::size_t halves = corners.count == 4 ? 2 : 1;
        for (std::size_t h = 0; h < halves; ++h) {
            // Each half starts as a copy of the shared fields. The reference is good only until
            // the next emplace_back, which may move the storage, so it is taken anew for each
            // half.
            MeshTriangle& tri = out.emplace_back(base);
            tri.quad_half = static_cast<std::uint8_t>(halves == 2 ? h + 1 : 0);
            for (std::size_t c = 0; c < 3; ++c) {
                const std::uint8_t k = kCorners[h][c];
                tri.positions[c] = scratch.positions[corners.vertex[k]];
                if (corners.lit) {
                    tri.normals[c] = scratch.normals[corners.normal[k]];
                    tri.raw_normals[c] = scratch.raw_normals[corners.normal[k]];
                }
                // The cast keeps the low 16 bits, which drops the CLUT or page value sharing the
                // word.
                if (textured) tri.uvs[c] = static_cast<std::uint16_t>(primitive.words[k]);
                if (corner_coloured) tri.corner_colours[c] = primitive.words[colour_word + k] & 0x00ffffffu;
            }
        }
    }
    return {};
}

Result<PosedMesh> posed_mesh(const TmdModel& model, std::span<const BoneLink> skeleton,
                             std::span<const BonePose> poses) {
    PosedMesh mesh;
    std::size_t expected = 0;
    for (const BoneLink& link : skeleton) {
        // This loop runs before the links are checked, so a link to a missing object is passed
        // over here and reported during the walk.
        if (link.has_object == 1 && link.object < model.objects.size()) {
            expected += triangle_count(model.objects[link.object]);
        }
    }
    mesh.triangles.reserve(expected);
    // Marks objects rather than bones: an object linked by two bones is drawn twice, once under
    // each transform, and still counts as used once.
    std::vector<bool> used(model.objects.size(), false);
    std::vector<BoneTransform> world;
    ObjectScratch scratch;
    KQ_CHECK(walk_bones(skeleton, poses, world, [&](std::size_t i, const BoneTransform& transform) -> Status {
        const BoneLink& link = skeleton[i];
        // The bone's transform is already in `world` by now, so bones without an object can serve
        // as joints for others.
        if (link.has_object != 1) return {};
        if (link.object >= model.objects.size()) {
            return invalid_data("bone {} links missing TMD object {}", i, link.object);
        }
        used[link.object] = true;
        return append_object(model.objects[link.object], link.object, transform, static_cast<std::uint8_t>(i),
                             mesh.triangles, scratch);
    }));
    // Going through the flags by index gives the unused objects in ascending order without a sort.
    for (std::size_t o = 0; o < used.size(); ++o) {
        if (!used[o]) mesh.unused_objects.push_back(static_cast<std::uint32_t>(o));
    }
    return mesh;
}

// For callers that need just the transforms walk_bones leaves in `world`.
Status no_visit(std::size_t, const BoneTransform&) { return {}; }

}  // namespace

Result<PosedMesh> build_posed_mesh(const TmdModel& model, std::span<const BoneLink> skeleton,
                                   std::span<const BonePose> poses) {
    return posed_mesh(model, skeleton, poses);
}

Result<PosedMesh> build_static_mesh(const TmdModel& model, const gte::Vec3& translation, gte::AngleTriple rotation) {
    std::vector<BoneLink> skeleton(model.objects.size());
    // Each bone carries an object and has no parent, so the shared pose is applied directly and
    // never compounded.
    for (std::size_t i = 0; i < skeleton.size(); ++i) skeleton[i] = BoneLink{1, static_cast<std::uint8_t>(i), 0, 0};
    const std::vector<BonePose> poses(
        skeleton.size(), BonePose{.scale = {4096, 4096, 4096}, .translation = translation, .rotation = rotation});
    return posed_mesh(model, skeleton, poses);
}

Result<PosedMesh> object_mesh(const TmdModel& model, std::size_t object, const std::array<gte::Vec3, 3>& matrix,
                              const gte::Vec3& translation) {
    if (object >= model.objects.size()) return invalid_data("no TMD object {}", object);
    BoneTransform transform;
    for (std::size_t r = 0; r < 3; ++r) {
        // The caller's matrix is used as given, with no pose or parent; the triangles are all
        // marked as bone 0, and unused_objects stays empty.
        for (std::size_t c = 0; c < 3; ++c) transform.m[r][c] = static_cast<double>(matrix[r][c]) * kFixedOne;
        transform.t[r] = static_cast<double>(translation[r]);
    }
    PosedMesh mesh;
    mesh.triangles.reserve(triangle_count(model.objects[object]));
    ObjectScratch scratch;
    KQ_CHECK(append_object(model.objects[object], object, transform, 0, mesh.triangles, scratch));
    return mesh;
}

Result<std::vector<Vec3d>> bone_positions(std::span<const BoneLink> skeleton, std::span<const BonePose> poses) {
    std::vector<BoneTransform> world;
    KQ_CHECK(walk_bones(skeleton, poses, world, no_visit));
    std::vector<Vec3d> out(world.size());
    // A bone's own origin is the zero point of its space, so its world position is just the
    // translation of its transform.
    for (std::size_t i = 0; i < world.size(); ++i) out[i] = world[i].t;
    return out;
}

Result<Vec3d> bone_point(std::span<const BoneLink> skeleton, std::span<const BonePose> poses, std::size_t bone,
                         const Vec3d& point) {
    std::vector<BoneTransform> world;
    KQ_CHECK(walk_bones(skeleton, poses, world, no_visit));
    // Must come before the fallback to bone 0, which needs at least one bone to exist.
    if (world.empty()) return invalid_data("no bones");
    const BoneTransform& w = world[bone < world.size() ? bone : 0];
    const Vec3d v = mul(w.m, point);
    return Vec3d{v[0] + w.t[0], v[1] + w.t[1], v[2] + w.t[2]};
}

Result<gte::FixedMatrix> bone_matrix_fixed(std::span<const BoneLink> skeleton, std::span<const BonePose> poses,
                                           std::size_t bone) {
    if (skeleton.size() != poses.size() || skeleton.empty()) return invalid_data("skeleton and pose lengths differ");
    if (bone >= skeleton.size()) bone = 0;
    // The chain from the bone up to its root; each parent comes before its
    // child, so the chain is at most as long as the skeleton.
    std::vector<std::size_t> chain{bone};
    for (std::size_t current = bone; skeleton[current].has_parent != 0;) {
        const std::size_t parent = skeleton[current].parent;
        // Requires the index to fall at every step, so the climb must end, even for links that
        // would form a loop.
        if (parent >= current) return invalid_data("bone {} has a later parent {}", current, parent);
        chain.push_back(parent);
        current = parent;
    }
    // The chain was collected from the bone upwards, so its last entry is the root, whose pose is
    // already in world space.
    gte::FixedMatrix m = local_fixed(poses[chain.back()]);
    m.t = poses[chain.back()].translation;
    // Works from the root's child down to the bone asked for. With the chain {5, 2, 0} the start
    // is bone 0, then k = 1 adds bone 2 and k = 0 adds bone 5; a chain of one skips the loop.
    for (std::size_t k = chain.size() - 1; k-- > 0;) {
        const BonePose& child = poses[chain[k]];
        const gte::Vec3 moved = gte::apply_matrix(m, child.translation);
        gte::Vec3 t;
        // Summed in 64 bits and then wrapped to 32, since signed overflow in plain 32-bit
        // arithmetic would be undefined.
        for (std::size_t r = 0; r < 3; ++r) t[r] = gte::wrap32(std::int64_t{m.t[r]} + moved[r]);
        const gte::FixedMatrix local = local_fixed(child);
        gte::FixedMatrix next;
        for (std::size_t j = 0; j < 3; ++j) {
            // The product is built by columns: column j of the child's local matrix is sent
            // through the parent's and becomes column j of the result.
            const gte::Vec3 column = vecmath::apply_matrix_translate(m, {local.m[0][j], local.m[1][j], local.m[2][j]});
            for (std::size_t r = 0; r < 3; ++r) next.m[r][j] = column[r];
        }
        // The result is gathered in `next` because `m` is still read for each column; it replaces
        // `m` only when complete.
        next.t = t;
        m = next;
    }
    return m;
}

void retarget_textures(const TextureWords& placement, TmdModel& model, std::uint16_t authored_clut) {
    const std::uint32_t uv = placement.uv_offset;
    // The CLUT difference may be negative; in unsigned arithmetic it wraps and still gives the
    // right upper half when added. Authored 0x7800, placed 0x7840 and UV offset 0x2010 give
    // 0x00402010.
    const std::uint32_t d = (static_cast<std::uint32_t>(placement.clut - authored_clut) << 16) + uv;
    const std::uint32_t e = (static_cast<std::uint32_t>(placement.page) << 16) + uv;
    for (TmdObject& object : model.objects) {
        for (TmdPrimitive& primitive : object.primitives) {
            if (!(primitive.mode & kModeTextured)) break;
            const std::size_t corners = (primitive.mode & kModeQuad) ? 4 : 3;
            if (primitive.words.size() < corners) break;  // not a packet the reader accepts
            // One addition moves both halves: 0x78000804 plus 0x00402010 is 0x78402814. As the
            // fields are not separated, u and v must each stay within a byte after the offset, or
            // they carry into the next field. A second call would add the offsets again.
            primitive.words[0] += d;
            // The page is replaced, not shifted: its low five bits are cleared first and the
            // higher ones kept. Page 0x25 with placement page 0x0B becomes 0x20 + 0x0B = 0x2B.
            primitive.words[1] = (primitive.words[1] & ~0x001f0000u) + e;
            primitive.words[2] += uv;
            // A triangle's words[3] is not a UV word but holds colours or indices, so it must be
            // left alone.
            if (corners == 4) primitive.words[3] += uv;
        }
    }
}

}  // namespace kq::model
