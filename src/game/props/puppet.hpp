#pragma once
// Characters and props as engine meshes. The input is always a list of posed
// TMD triangles (quads already split) and the emulated VRAM that holds their
// textures and palettes; the output is one unlit mesh and one material a
// material group, spawned as child entities of a root.
//
// Game space becomes engine space as (x / 100, -y / 100, -z / 100), normals
// as (x, -y, -z), UVs as (u / 256, v / 256), and every triangle stored
// A, B, C is emitted A, C, B (the sign change of y and z turns the
// handedness). Colours come from the game's own vertex colours, divided by
// 128 on textured groups (128 is neutral) and by 255 on untextured ones; the
// engine's lights never touch these meshes.
//
// Puppets are animated characters: the puppet animation system re-poses them
// every step and rewrites their meshes in place, and cuts their texture pages
// from the puppet's own VRAM. Props are models at rest, whose page images are
// shared through a TextureCache.

#include <array>
#include <cstdint>
#include <glm/glm.hpp>
#include <map>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "base/error.hpp"
#include "engine/assets.hpp"
#include "engine/render.hpp"
#include "engine/world.hpp"
#include "formats/psx/lights.hpp"
#include "formats/psx/model.hpp"
#include "formats/psx/vram.hpp"
#include "formats/psx/zendrak.hpp"

namespace kq::puppet {

using model::MeshTriangle;
using Rgb8 = std::array<std::uint8_t, 3>;

// ---- Corner conversion

glm::vec3 position_to_engine(const model::Vec3f& p);
glm::vec3 normal_to_engine(const model::Vec3f& n);
// A UV word (u low byte, v high byte).
glm::vec2 uv_to_engine(std::uint16_t uv);
// The stored corner emitted at each place of an engine triangle.
inline constexpr std::array<std::size_t, 3> kEmitOrder = {0, 2, 1};

// ---- Material groups

// Groups sort by texture page word, CLUT word, then semi-transparent and
// untextured (false first).
struct MaterialKey {
    std::uint16_t texture_page = 0;
    std::uint16_t clut = 0;
    bool semi_transparent = false;
    bool untextured = false;

    auto operator<=>(const MaterialKey&) const = default;
    // The semi-transparency mode of the texture page word (0..3).
    std::uint32_t mode() const { return (texture_page >> 5) & 3u; }
};

MaterialKey material_key(const MeshTriangle& triangle);

// Each group's triangle indices, in triangle-list order, groups in key order.
using Groups = std::map<MaterialKey, std::vector<std::uint32_t>>;
Groups group_triangles(std::span<const MeshTriangle> triangles);

// 0 for an opaque group, else 1 + the semi-transparency mode (1: half back
// plus half front, 2: back plus front, 3: back minus front, 4: back plus a
// quarter of front).
std::uint8_t blend_code(const MaterialKey& key);

// A group's mesh: three vertices a triangle (A, C, B), positions, normals and
// UVs converted, indices 0..n-1, no colours.
engine::Mesh group_mesh(std::span<const MeshTriangle> triangles, std::span<const std::uint32_t> indices);

// ---- Vertex colours and relighting

// What the game lights a group's vertices from: per emitted vertex its
// lighting normal (engine axes; zero where the primitive is not lit) and base
// colour, with the scale of the group's colours and its alpha.
struct LightingVertices {
    std::vector<glm::vec3> normals;
    std::vector<Rgb8> colours;
    bool textured = true;  // colours / 128, else / 255
    float alpha = 1.0f;

    bool operator==(const LightingVertices&) const = default;
};

// The base colour of a corner: its own colour on a gouraud triangle, else the
// flat colour of an untextured one, else grey 128.
Rgb8 base_colour(const MeshTriangle& triangle, std::size_t corner);

LightingVertices lighting_vertices(std::span<const MeshTriangle> triangles, std::span<const std::uint32_t> indices,
                                   bool textured, float alpha);

// The colour of one vertex: with a rig and a non-zero lighting normal the
// base colour lit by the rig (lights::shade_normal on the normal in the
// console's axes), else the base colour; divided by 128 with alpha 1 on a
// textured group, by 255 with the group's alpha on an untextured one.
glm::vec4 vertex_colour(const Rgb8& base, const glm::vec3& normal, const lights::LightRig* rig, bool textured,
                        float alpha);
std::vector<glm::vec4> vertex_colours(const LightingVertices& vertices, const lights::LightRig* rig);

// The relight step: the mesh's vertex colours follow `rig` from the lighting
// vertices (a mesh whose vertex count differs is left alone).
void relight(engine::Mesh& mesh, const LightingVertices& vertices, const lights::LightRig& rig);

// ---- Page images

// The 256 x 256 texture page `texture_page` read through `clut`, as 8-bit
// linear RGBA: 5-bit channels widened as c << 3 | c >> 2; texel 0 clear;
// bit 15 gives alpha 128 when semi-transparent texels are asked for, else
// every other texel is opaque. Fails on the reserved depth 3.
Result<engine::Image> page_image(const vram::Vram& vram, std::uint16_t texture_page, std::uint16_t clut,
                                 bool semi_transparent_texels);
// The same with texel 0 opaque white and every other texel's colour
// inverted: the console's subtractive mode under a multiplying blend.
Result<engine::Image> page_image_inverted(const vram::Vram& vram, std::uint16_t texture_page, std::uint16_t clut);

// ---- Puppets

struct PuppetPart {
    std::vector<std::uint32_t> triangles;
    LightingVertices lighting;
    std::uint16_t texture_page = 0;
    std::uint16_t clut = 0;
    bool semi_transparent = false;
    std::optional<engine::Handle<engine::Image>> image;  // none: untextured
    engine::Handle<engine::Mesh> mesh;
    engine::Handle<engine::Material> material;
};

// A puppet group's page: mode 0 with semi-transparent texels on a
// semi-transparent group, mode 2 semi-transparent inverted, else plain.
Result<engine::Image> puppet_page(const vram::Vram& vram, const MaterialKey& key);
// Unlit, back faces culled, white with the group's alpha and alpha mode:
// opaque groups alpha mask 0.5; semi-transparent mode 0 blend, 1 add,
// 2 multiply, 3 add at a quarter.
engine::Material puppet_material(const MaterialKey& key, std::optional<engine::Handle<engine::Image>> image);

// The meshes of an animated character: one child of `root` a group (mesh,
// material, identity transform, the layers when given), in key order, each
// textured group with its own page image. On a texel reader failure nothing
// stays behind (no asset, no entity) and the error is returned unchanged.
Result<std::vector<PuppetPart>> build_puppet(engine::Commands& commands, engine::Assets<engine::Mesh>& meshes,
                                             engine::Assets<engine::Material>& materials,
                                             engine::Assets<engine::Image>& images,
                                             std::span<const MeshTriangle> triangles, const vram::Vram& vram,
                                             engine::Entity root, std::optional<engine::RenderLayers> layers);

// A periodic texture effect of a puppet: while the animation plays, every
// second step copies (x, y + d, width, 32) of its VRAM to (x, y).
struct Blink {
    bool enabled = false;
    std::uint16_t x = 0;
    std::uint16_t y = 0;
    std::uint16_t width = 0;
};

// The source offset d of the blink copy at a frame counter: none on odd
// counters, else 96 when the counter is a multiple of 6, else 32 when bit 1
// is set, else 64.
std::optional<std::uint16_t> blink_offset(std::uint16_t counter);

inline constexpr std::size_t kHideLevels = 16;
// An object past the hide limits has this limit.
inline constexpr std::uint8_t kDefaultHideLimit = 16;
// More sound events than this and the list starts afresh.
inline constexpr std::size_t kSoundEventLimit = 32;

// The component of an animated character's root. Its VRAM is its model's own
// copy (model.vram): texture moves change it and no other puppet's.
struct Puppet {
    explicit Puppet(zendrak::CreatureModel creature) : model(std::move(creature)) {}

    zendrak::CreatureModel model;
    Blink blink;
    std::vector<PuppetPart> parts;
    std::vector<std::uint16_t> sound_events;
    std::optional<std::vector<std::uint8_t>> hide_limits;  // one a TMD object
    std::array<std::int8_t, kHideLevels> hide_levels{};    // one a triangle layer
    std::optional<std::uint8_t> looped_animation;
    bool textures_dirty = false;
    bool pose_requested = false;
    bool posed = false;
};

// Whether a triangle is hidden: its layer's level is at least its object's
// limit (kDefaultHideLimit past the list). Without limits nothing hides.
bool triangle_hidden(const Puppet& puppet, const MeshTriangle& triangle);

// The scene's frame counter; when present the blink follows it instead of
// the system's own.
struct SceneFrameCounter {
    std::uint16_t frame = 0;
};

// The puppet animation system (one run a fixed step): for each puppet, start
// or skip, one animation step with its texture moves, blink and sound events,
// the pose, and the rewrite of every part's positions, normals and lighting
// vertices (and of its page image when the textures changed). An error ends
// the run; the puppets not yet handled keep their frame.
struct AnimatePuppets {
    std::uint16_t counter = 0;
    Status operator()(engine::World& world);
};

// ---- Props

// Page images of props, shared by every prop of a scene: one a texture page
// word, CLUT word and blend code.
struct TextureKey {
    std::uint16_t texture_page = 0;
    std::uint16_t clut = 0;
    std::uint8_t blend = 0;

    auto operator<=>(const TextureKey&) const = default;
};
using TextureCache = std::map<TextureKey, engine::Handle<engine::Image>>;

struct PageWords {
    std::uint16_t texture_page = 0;
    std::uint16_t clut = 0;
};

// A prop group's material (made anew each call; only images are cached):
// unlit, no face culling; blend 0 alpha mask 0.5, 1 blend, 2 add, all
// tinted; 3 multiply, white with alpha min(mean of the tint, 1) over the
// inverted page; 4 add at a quarter, tinted.
Result<engine::Handle<engine::Material>> texture_material(engine::Assets<engine::Material>& materials,
                                                          engine::Assets<engine::Image>& images,
                                                          std::optional<PageWords> texture, std::uint8_t blend,
                                                          const glm::vec3& tint, const vram::Vram& vram,
                                                          TextureCache& cache);

// A static model at rest: a new root entity with the identity transform and
// one child a group. Groups with lit triangles (but not blend code 3) carry
// their LightingVertices, so that the scene's lighting can relight them.
Result<engine::Entity> build_prop(engine::Commands& commands, engine::Assets<engine::Mesh>& meshes,
                                  engine::Assets<engine::Material>& materials, engine::Assets<engine::Image>& images,
                                  std::span<const MeshTriangle> triangles, const vram::Vram& vram, TextureCache& cache,
                                  const glm::vec3& tint, std::optional<engine::RenderLayers> layers);

// Despawns a prop's root and its children with the meshes and materials
// they own (images stay with their cache).
void despawn_prop(engine::World& world, engine::Entity root);

struct QuadTexture {
    std::uint16_t texture_page = 0;
    std::uint16_t clut = 0;
    std::uint8_t blend = 0;
    glm::vec3 tint{1.0f};
};

struct UvRect {
    float left = 0, top = 0, right = 0, bottom = 0;
};

// One textured rectangle: corner k is origin + (axis1 * corner.x + axis2 *
// corner.y) / 100, UVs (left, top), (right, top), (right, bottom), (left,
// bottom), two triangles 0, 1, 2 and 0, 2, 3.
Result<engine::Entity> build_vram_quad(engine::Commands& commands, engine::Assets<engine::Mesh>& meshes,
                                       engine::Assets<engine::Material>& materials,
                                       engine::Assets<engine::Image>& images, const glm::vec3& origin,
                                       const std::array<glm::vec3, 2>& axes, const std::array<glm::vec2, 4>& corners,
                                       const UvRect& uvs, const QuadTexture& texture, const vram::Vram& vram,
                                       TextureCache& cache);

// ---- Sprite strips

inline constexpr std::size_t kSpriteSegmentSize = 56;

// A flat coloured ribbon between two points (console axes).
struct SpriteSegment {
    std::array<double, 3> from{};
    std::array<double, 3> to{};
    Rgb8 colour{};
    float width = 0;  // console units
};
// The 56-byte record: two points of three f64, colour bytes at 48, the
// width as f32 at 52.
SpriteSegment read_sprite_segment(std::span<const std::uint8_t, kSpriteSegmentSize> record);

// Two unit vectors of the camera's view plane (engine axes).
struct ViewAxes {
    glm::vec3 right{1, 0, 0};
    glm::vec3 up{0, 1, 0};
};

struct SpriteMesh {
    engine::Handle<engine::Mesh> mesh;
    engine::Handle<engine::Material> material;
};

// One mesh of camera-facing strips: each segment's ends converted, its side
// the view-plane direction turned a quarter (view-plane (0, 1) when the ends
// coincide in the view plane), half the width a side. Segment k's corners
// 4k.. are first end minus and plus the side, second end minus and plus,
// split as (0, 1, 2) and (2, 1, 3). One unlit, unculled, untextured
// material, additive or opaque.
SpriteMesh build_sprite_mesh(engine::Assets<engine::Mesh>& meshes, engine::Assets<engine::Material>& materials,
                             const ViewAxes& axes, std::span<const SpriteSegment> segments, bool additive);

}  // namespace kq::puppet
