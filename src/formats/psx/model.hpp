#pragma once
// TMD models: objects of vertices, normals and polygon packets, read from a
// TMD byte string and kept as they stand in the file; the triangles of a
// model placed in space (one object, all objects under one transform, or all
// objects hung on a posed skeleton); the bone math that needs no mesh; and
// the move of a model's texture references to where its texture was placed.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "base/error.hpp"
#include "formats/psx/gte.hpp"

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
    std::uint8_t corners = 0;   // 3 or 4
    std::uint8_t uv_words = 0;  // textured: one per corner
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
// objects out. Objects may share their lists, each keeping a copy; a model
// of more than about two million vertices, normals and primitives in all is
// refused with "TMD object {}: model too large for its file".
Result<TmdModel> parse_tmd(std::span<const std::uint8_t> bytes);

// ---- Meshes and bones ------------------------------------------------------

using Vec3d = std::array<double, 3>;
using Vec3f = std::array<float, 3>;

// One bone of a skeleton. A bone carries object `object` when `has_object`
// is exactly 1 and hangs on bone `parent` (which must come before it) when
// `has_parent` is exactly 1.
struct BoneLink {
    std::uint8_t has_object = 0;
    std::uint8_t object = 0;
    std::uint8_t has_parent = 0;
    std::uint8_t parent = 0;

    bool operator==(const BoneLink&) const = default;
};

// A bone's pose: scale (4096 = 1.0), translation (model units) and rotation.
struct BonePose {
    gte::Vec3 scale{4096, 4096, 4096};
    gte::Vec3 translation{};
    gte::AngleTriple rotation{};

    bool operator==(const BonePose&) const = default;
};

// A bone's transform in floating point: m[row][column] with 1.0 = 1.0, and a
// translation in model units.
struct BoneTransform {
    std::array<Vec3d, 3> m{};
    Vec3d t{};
};

// One output triangle.
struct MeshTriangle {
    // (first colour word << 8) | 1 untextured or 0 textured; 0 for a lit
    // textured primitive, which has no colour word.
    std::uint32_t colour = 0;
    std::array<Vec3f, 3> positions{};    // model units
    std::array<Vec3f, 3> normals{};      // unit length; zero when unlit
    std::array<Vec3f, 3> raw_normals{};  // M·n / 4096; zero when unlit
    std::array<std::uint16_t, 3> uvs{};  // u low byte, v high byte
    std::uint16_t texture_page = 0;
    std::uint16_t clut = 0;
    std::uint16_t primitive_index = 0;
    std::uint8_t semi_transparent = 0;
    std::uint8_t bone = 0;
    std::uint8_t quad_half = 0;  // 0 triangle, 1 and 2 the halves of a quad
    // The corners' own colour words (0x00bbggrr) of an unlit gouraud
    // primitive, which carries one a corner; `gouraud` is 1 then, and the
    // three are 0 otherwise.
    std::array<std::uint32_t, 3> corner_colours{};
    std::uint8_t gouraud = 0;
    std::uint8_t object = 0;  // the TMD object the triangle was cut from
    // The hide layer (low 4 bits used) that puppets may hide a triangle by.
    // A TMD file carries none, so the builders leave every triangle on 0.
    std::uint16_t layer = 0;
};

// Triangles in bone order, then primitive order, then corner order (a quad
// gives corners 0, 1, 2 then 2, 1, 3), and the ascending indices of the
// objects no bone carried.
struct PosedMesh {
    std::vector<MeshTriangle> triangles;
    std::vector<std::uint32_t> unused_objects;
};

// Every object hung on the skeleton, each bone posed by its pose and carried
// by its parent. One pass over the bones, parents first.
Result<PosedMesh> build_posed_mesh(const TmdModel& model, std::span<const BoneLink> skeleton,
                                   std::span<const BonePose> poses);
// Every object under one pose (unit scale, this translation and rotation).
Result<PosedMesh> build_static_mesh(const TmdModel& model, const gte::Vec3& translation, gte::AngleTriple rotation);
// One object under a fixed-point matrix (4096 = 1.0) and a translation.
Result<PosedMesh> object_mesh(const TmdModel& model, std::size_t object, const std::array<gte::Vec3, 3>& matrix,
                              const gte::Vec3& translation);

// The world position of every bone.
Result<std::vector<Vec3d>> bone_positions(std::span<const BoneLink> skeleton, std::span<const BonePose> poses);
// A point of bone `bone`'s space in model space; a bone index beyond the
// skeleton answers for bone 0.
Result<Vec3d> bone_point(std::span<const BoneLink> skeleton, std::span<const BonePose> poses, std::size_t bone,
                         const Vec3d& point);
// Bone `bone`'s world matrix and translation in the console's fixed point,
// built down its parent chain only.
Result<gte::FixedMatrix> bone_matrix_fixed(std::span<const BoneLink> skeleton, std::span<const BonePose> poses,
                                           std::size_t bone);

// Where a model's texture lies: the texture-page word, the CLUT word and the
// UV offset (u low byte, v high byte).
struct TextureWords {
    std::uint16_t page = 0;
    std::uint16_t clut = 0;
    std::uint16_t uv_offset = 0;
};

// Moves the texture references of each object's leading textured primitives
// (up to its first untextured one) to the placement: the CLUT by the
// difference from the CLUT the model was authored for, the page's x and y to
// the placement's page, every UV by the offset.
void retarget_textures(const TextureWords& placement, TmdModel& model, std::uint16_t authored_clut);

}  // namespace kq::model
