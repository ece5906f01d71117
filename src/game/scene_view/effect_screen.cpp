/*
 * Turns the effect lists of a battle into entities in front of the map camera, rebuilt from
 * nothing on each run of the system. Control runs from the system through the shared cache check
 * to `screen_frame`, which sorts the input into triangle groups, streaks and image quads without
 * touching the world; the system then spawns those. Screen points reach world space through
 * `world_point`, so the scroll and the camera are applied in one place. The cleanup, the cache
 * check, the image lookup and the screen axes are also used by the world sprite system, which
 * keeps a state of its own.
 */
#include "game/scene_view/effect_screen.hpp"

#include <algorithm>
#include <cmath>

#include "engine/render.hpp"
#include "engine/transform.hpp"
#include "game/scene_view/buff_scene.hpp"
#include "game/scene_view/camera_quads.hpp"
#include "game/scene_view/map_build.hpp"
#include "game/scene_view/map_scene.hpp"
#include "game/scene_view/overworld.hpp"

namespace kq::scene_view {

namespace {

// The untextured triangle's colour word: grey 128, so that the prop's tint
// alone gives the colour. A textured triangle's word is 0 (grey 128 too).
constexpr std::uint32_t kGrey = 0x80808001u;
constexpr std::uint8_t kTexturedQuad = 1;
constexpr std::uint8_t kFlash = 2;
constexpr std::uint8_t kFlatQuad = 3;
constexpr std::uint8_t kLine = 4;

// The screen flash: its texel, and its depth (the far end).
constexpr std::uint16_t kFlashPage = 0xdd;
constexpr std::uint16_t kFlashClut = 0x79c0;
constexpr std::uint32_t kFlashU = 1;
constexpr std::uint32_t kFlashV = 129;
constexpr double kFlashDepth = 65504.0;
// The flash's blend choice: blend mode 2 (back plus front).
constexpr std::uint8_t kFlashBlend = 3;

// Angles arrive in degrees, while `std::cos` and `std::sin` take radians.
constexpr double kDegrees = 0.017453292;

// The result is still in game space: streaks and triangles take it as it is, and image quads go
// through `screen_point_to_engine`. The camera works in double, and the point is narrowed to float
// at the end.
model::Vec3f world_point(const MapScene& map, double x, double y, double depth) {
    const map::Vec3d p = map.camera.screen_to_world(
        {x + static_cast<std::int32_t>(map.scroll[0]), y + static_cast<std::int32_t>(map.scroll[1])}, depth);
    return {static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])};
}
model::Vec3f world_point(const MapScene& map, const std::array<std::int32_t, 2>& screen, double depth) {
    return world_point(map, static_cast<double>(screen[0]), static_cast<double>(screen[1]), depth);
}

// The + 1 keeps blend mode 0 apart from opaque: semi-transparent with mode 0 gives 1, with mode 2
// gives 3, and an opaque primitive gives 0 whatever its mode says.
std::uint8_t blend_choice(std::uint8_t semi_transparent, std::uint8_t blend_mode) {
    return semi_transparent != 0 ? static_cast<std::uint8_t>((blend_mode & 3) + 1) : 0;
}
std::uint8_t blend_choice(const efe_engine::DrawPrimitive& p) { return blend_choice(p.semi_transparent, p.blend_mode); }

// Texture coordinates are bytes and wrap within the 256-texel page: 250 + 10 = 260 becomes 4.
std::uint8_t wrap8(std::int64_t v) { return static_cast<std::uint8_t>(v & 0xff); }

// The two triangles (0, 1, 2) and (2, 1, 3) of four corners, copies of `t`.
void push_quad(std::vector<model::MeshTriangle>& out, const model::MeshTriangle& t,
               const std::array<model::Vec3f, 4>& corners, const std::array<std::uint16_t, 4>& uvs) {
    // The corners come in strip order, with 1 and 2 on the shared diagonal, unlike those of an
    // `ImageQuad`, which go round the rectangle. `quad_half` records which half of the quad each
    // copy is.
    model::MeshTriangle a = t;
    a.positions = {corners[0], corners[1], corners[2]};
    a.uvs = {uvs[0], uvs[1], uvs[2]};
    a.quad_half = 1;
    model::MeshTriangle b = t;
    b.positions = {corners[2], corners[1], corners[3]};
    b.uvs = {uvs[2], uvs[1], uvs[3]};
    b.quad_half = 2;
    out.push_back(a);
    out.push_back(b);
}

// U is the low byte and V the high one: (1, 129) gives 0x8101.
std::uint16_t uv_word(std::uint8_t u, std::uint8_t v) { return static_cast<std::uint16_t>(u | (v << 8)); }

// A textured triangle on an effect image: page bits and the blend mode in
// the page word when semi-transparent, the image's CLUT plus `clut_row` rows.
model::MeshTriangle image_triangle(const EffectPlacement& image, std::int64_t clut_row, std::uint8_t semi,
                                   std::uint8_t blend_mode) {
    model::MeshTriangle t;
    t.colour = 0;
    t.semi_transparent = semi != 0 ? 1 : 0;
    // The mask drops what the placement holds above the page number, so bits 5-6 come from the
    // primitive alone: page 0x0d with blend mode 2 gives 0x4d, and opaque gives 0x0d.
    t.texture_page = static_cast<std::uint16_t>((image.page & 0x1f) | (semi != 0 ? (blend_mode & 3) << 5 : 0));
    // A CLUT word holds the row from bit 6 up, so one row further down is 64 more; row 2 adds 128.
    t.clut = static_cast<std::uint16_t>(image.clut + clut_row * 64);
    return t;
}

void textured_quad(ScreenFrame& frame, const efe_engine::DrawPrimitive& p, std::span<const EffectPlacement> images,
                   const MapScene& map) {
    const EffectPlacement* image = effect_image(images, p.image);
    if (image == nullptr) return;
    const double depth = static_cast<double>(p.depth) * 16.0;
    // Centred points count from the middle of the 320 x 240 screen: (-10, 5) means (150, 125).
    const double shift = p.centred != 0 ? 1.0 : 0.0;
    std::array<model::Vec3f, 4> corners{};
    std::array<std::uint16_t, 4> uvs{};
    for (std::size_t i = 0; i < 4; ++i) {
        corners[i] = world_point(map, p.points[i][0] + 160.0 * shift, p.points[i][1] + 120.0 * shift, depth);
        uvs[i] = uv_word(wrap8(std::int64_t{p.uv[i][0]} + image->u), wrap8(std::int64_t{p.uv[i][1]} + image->v));
    }
    // The lookup makes the group on first use. It comes after the image check, so a skipped
    // primitive leaves no empty group behind.
    push_quad(frame.groups[{p.image, p.colour, blend_choice(p)}],
              image_triangle(*image, p.clut_row, p.semi_transparent, p.blend_mode), corners, uvs);
}

void flash(ScreenFrame& frame, const efe_engine::DrawPrimitive& p, const vram::Vram& vram, const MapScene& map) {
    const auto colour = flash_colour(vram, p.brightness);
    if (!colour) return;
    std::array<model::Vec3f, 4> corners{};
    // The points are plain screen points here: neither `centred` nor the primitive's own depth is
    // looked at.
    for (std::size_t i = 0; i < 4; ++i) corners[i] = world_point(map, p.points[i], kFlashDepth);
    model::MeshTriangle t;
    t.colour = kGrey;
    t.semi_transparent = 1;
    t.texture_page = static_cast<std::uint16_t>((kFlashBlend - 1) << 5);
    // Image -1 marks an untextured group. A flat quad of the same colour and blend choice has the
    // same key and joins this prop, which works because both carry the same colour and page words.
    push_quad(frame.groups[{-1, *colour, kFlashBlend}], t, corners, {});
}

void line(ScreenFrame& frame, const efe_engine::DrawPrimitive& p, const MapScene& map) {
    const double depth = static_cast<double>(p.depth) * 16.0;
    const model::Vec3f a = world_point(map, p.points[0], depth);
    const model::Vec3f b = world_point(map, p.points[1], depth);
    puppet::SpriteSegment s;
    s.from = {a[0], a[1], a[2]};
    s.to = {b[0], b[1], b[2]};
    s.colour = p.colour;
    // At depth d one screen pixel spans d / focal, so the streak looks about one pixel wide:
    // primitive depth 64 is 1024 units, and a focal length of 512 gives a width of 2. A focal
    // length of 0 gives width 0 instead of a division by zero.
    s.width = map.camera.focal != 0 ? static_cast<float>(depth / map.camera.focal) : 0.0f;
    (p.semi_transparent != 0 ? frame.blended_streaks : frame.streaks).push_back(s);
}

// An image sprite: points[0] the screen point, [1] the pivot, [2] the size,
// [3] the two scales (1/4096); uv[0] the image's top left.
void image_sprite(ScreenFrame& frame, const efe_engine::DrawPrimitive& p, std::span<const EffectPlacement> images,
                  const MapScene& map) {
    const EffectPlacement* image = effect_image(images, p.image);
    // Stricter than `effect_image`, which takes any non-zero `present`: an image marked 2 can
    // texture a quad or a polygon but draws no sprite here.
    if (image == nullptr || image->present != 1) return;
    const double depth = static_cast<double>(p.depth) * 16.0;
    // The size of one screen pixel at this depth. Scaling by it keeps the sprite's size on screen
    // the same whatever its depth.
    const double per_pixel = map.camera.focal != 0 ? depth / map.camera.focal : 0.0;
    const double w = p.points[2][0];
    const double h = p.points[2][1];
    // 4096 is scale 1.0: with 2048 and two units a pixel, one texel covers 1 unit.
    const double sx = p.points[3][0] / 4096.0 * per_pixel;
    const double sy = p.points[3][1] / 4096.0 * per_pixel;
    const double angle = p.angle * kDegrees;
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    ImageQuad q;
    // The origin is where the pivot lands; the corners below are offsets from it along the two
    // axes.
    q.origin = screen_point_to_engine(map, p.points[0][0], p.points[0][1], depth);
    q.axes = screen_axes(map);
    const std::array<std::array<double, 2>, 4> rect = {{{0, 0}, {w, 0}, {w, h}, {0, h}}};
    for (std::size_t i = 0; i < 4; ++i) {
        // The pivot is taken off before scaling and turning, so it stays on the origin at any
        // angle. For a 32 x 32 image with pivot (16, 16) the first corner starts from (-16, -16).
        // The second axis points down the screen, so a positive angle turns the sprite clockwise.
        const double x = (rect[i][0] - p.points[1][0]) * sx;
        const double y = (rect[i][1] - p.points[1][1]) * sy;
        q.corners[i] = {static_cast<float>(x * c - y * s), static_cast<float>(x * s + y * c)};
    }
    // The wrap applies to the top left alone; width and height are added afterwards, so the
    // rectangle keeps its size and its far edge may pass 1.0: u 240 with width 32 runs from 0.9375
    // to 1.0625.
    const double u = wrap8(std::int64_t{p.uv[0][0]} + image->u);
    const double v = wrap8(std::int64_t{p.uv[0][1]} + image->v);
    q.uvs = {static_cast<float>(u / 256.0), static_cast<float>(v / 256.0), static_cast<float>((u + w) / 256.0),
             static_cast<float>((v + h) / 256.0)};
    // Unlike in `image_triangle`, the blend mode stays out of the page word; it travels in
    // `texture.blend`.
    q.texture.texture_page = static_cast<std::uint16_t>(image->page & 0x1f);
    q.texture.clut = static_cast<std::uint16_t>(image->clut + std::int64_t{p.clut_row} * 64);
    q.texture.blend = blend_choice(p);
    q.texture.tint = glm::vec3(p.colour[0], p.colour[1], p.colour[2]) / 128.0f;
    frame.quads.push_back(q);
}

// A polygon: its four world points; its texture its own words (`page` the
// page word, `texture` the CLUT word) when flag 2 is set, else the effect
// image `image`.
void polygon(ScreenFrame& frame, const efe_engine::PolygonItem& item, std::span<const EffectPlacement> images) {
    const std::uint8_t semi = item.flags[0];
    const std::uint8_t mode = item.flags[1];
    model::MeshTriangle t;
    std::uint8_t u0 = 0;
    std::uint8_t v0 = 0;
    if (item.flags[2] != 0) {
        t.semi_transparent = semi != 0 ? 1 : 0;
        // Bits 5-6 of the item's page word are cleared first, so the blend mode in the flags
        // replaces the one stored there: 0x6d with mode 1 becomes 0x2d, and 0x0d when opaque. `u0`
        // and `v0` stay 0 on this path, so the UVs count from the page's own corner.
        t.texture_page = static_cast<std::uint16_t>((item.page & ~0x60u) | (semi != 0 ? (mode & 3) << 5 : 0));
        t.clut = item.texture;
    } else {
        const EffectPlacement* image = effect_image(images, item.image);
        if (image == nullptr) return;
        t = image_triangle(*image, 0, semi, mode);
        u0 = image->u;
        v0 = image->v;
    }
    std::array<model::Vec3f, 4> corners{};
    std::array<std::uint16_t, 4> uvs{};
    for (std::size_t i = 0; i < 4; ++i) {
        // These points are already in world space, so neither the camera nor the scroll is
        // applied.
        corners[i] = {static_cast<float>(item.points[i][0]), static_cast<float>(item.points[i][1]),
                      static_cast<float>(item.points[i][2])};
        uvs[i] = uv_word(wrap8(std::int64_t{item.uv[i][0]} + u0), wrap8(std::int64_t{item.uv[i][1]} + v0));
    }
    // The key takes `item.image` even when the texture came from the item's own words. Such
    // polygons can share a group while differing in texture, since each triangle carries its own
    // page and CLUT words.
    push_quad(frame.groups[{item.image, item.colour, blend_choice(semi, mode)}], t, corners, uvs);
}

}  // namespace

// The pointer refers into the caller's table, so it must not outlive the placements behind the
// span.
const EffectPlacement* effect_image(std::span<const EffectPlacement> images, std::int64_t index) {
    if (index < 0 || static_cast<std::uint64_t>(index) >= images.size()) return nullptr;
    const EffectPlacement& image = images[static_cast<std::size_t>(index)];
    return image.present != 0 ? &image : nullptr;
}

std::optional<std::array<std::uint8_t, 3>> flash_colour(const vram::Vram& vram, std::uint8_t brightness) {
    const Result<std::uint16_t> texel = vram::sample_texel(vram, kFlashPage, kFlashClut, kFlashU, kFlashV);
    // A failed read counts as texel 0: no flash. A texel of 0x8000 is not 0 and gives a black
    // flash, since its top bit belongs to no colour channel.
    if (!texel || *texel == 0) return std::nullopt;
    std::array<std::uint8_t, 3> out{};
    for (std::size_t i = 0; i < 3; ++i) {
        const std::uint32_t c = (*texel >> (5 * i)) & 0x1fu;
        // Repeating the top bits in the low ones makes 31 reach 255, while 16 becomes 132. At
        // brightness 128 that stays 132; at 255 it would be 262 and is capped.
        const std::uint32_t wide = (c << 3) | (c >> 2);
        out[i] = static_cast<std::uint8_t>(std::min<std::uint32_t>((wide * brightness) >> 7, 255));
    }
    return out;
}

// Game and engine space differ in the sign of y and z. These are directions, so the signs change
// but no scale or offset is applied. The second axis points down the screen although the camera
// field is named `up`; a caller that needs up negates it.
std::array<glm::vec3, 2> screen_axes(const MapScene& map) {
    const auto engine_axis = [](const map::Vec3d& v) {
        return glm::vec3(static_cast<float>(v[0]), static_cast<float>(-v[1]), static_cast<float>(-v[2]));
    };
    return {engine_axis(map.camera.right), engine_axis(map.camera.up)};
}

glm::vec3 screen_point_to_engine(const MapScene& map, double x, double y, double depth) {
    return puppet::position_to_engine(world_point(map, x, y, depth));
}

std::array<model::MeshTriangle, 2> flat_quad_triangles(const efe_engine::DrawPrimitive& primitive,
                                                       const MapScene& map) {
    // The clamp comes before the scaling, so a depth of 0 or less lands 16 units from the camera.
    const double depth = static_cast<double>(std::max<std::int32_t>(primitive.depth, 1)) * 16.0;
    std::array<model::Vec3f, 4> corners{};
    for (std::size_t i = 0; i < 4; ++i) corners[i] = world_point(map, primitive.points[i], depth);
    model::MeshTriangle t;
    t.colour = kGrey;
    t.semi_transparent = primitive.semi_transparent != 0 ? 1 : 0;
    t.texture_page = primitive.semi_transparent != 0 ? static_cast<std::uint16_t>((primitive.blend_mode & 3) << 5) : 0;
    std::vector<model::MeshTriangle> two;
    push_quad(two, t, corners, {});
    return {two[0], two[1]};
}

ScreenFrame screen_frame(std::span<const efe_engine::DrawPrimitive> primitives,
                         std::span<const efe_engine::PolygonItem> polygons, std::span<const EffectPlacement> images,
                         const vram::Vram& vram, const MapScene& map) {
    // List order is kept inside a group, but the groups themselves are ordered by image, colour
    // and blend, so order between materials does not follow the lists.
    ScreenFrame frame;
    for (const efe_engine::DrawPrimitive& p : primitives) {
        switch (p.kind) {
            case kTexturedQuad: textured_quad(frame, p, images, map); break;
            case kFlash: flash(frame, p, vram, map); break;
            case kFlatQuad: {
                std::vector<model::MeshTriangle>& group = frame.groups[{-1, p.colour, blend_choice(p)}];
                for (const model::MeshTriangle& t : flat_quad_triangles(p, map)) group.push_back(t);
                break;
            }
            case kLine: line(frame, p, map); break;
            default: image_sprite(frame, p, images, map); break;
        }
    }
    for (const efe_engine::PolygonItem& item : polygons) polygon(frame, item, images);
    return frame;
}

ScreenGroups screen_groups(std::span<const efe_engine::DrawPrimitive> primitives,
                           std::span<const EffectPlacement> images, const vram::Vram& vram, const MapScene& map) {
    return screen_frame(primitives, {}, images, vram, map).groups;
}

// The returned pointer refers into the scene, so it holds only while that battle stays in place.
const SceneBattle* EffectOutputCache::follow(const Overworld* scene) {
    if (scene == nullptr || !scene->battle || !scene->battle->effects) {
        cache.clear();
        // An empty generation equals no number, so the next battle starts with a cleared cache
        // even if its counter matches the last one's.
        generation.reset();
        return nullptr;
    }
    const SceneBattle& b = *scene->battle;
    const std::uint32_t now = b.effect_images ? b.effect_images->changes : 0;
    if (generation != now) {
        cache.clear();
        generation = now;
    }
    return &b;
}

void despawn_output(engine::World& world, engine::Entity entity) {
    // The children are copied first because despawning them changes the world that the list is
    // read from.
    const std::vector<engine::Entity> children(world.children_of(entity).begin(), world.children_of(entity).end());
    despawn_with_assets(world, children);
    const std::array<engine::Entity, 1> self = {entity};
    despawn_with_assets(world, self);
}

engine::Entity spawn_sprite_mesh(engine::Commands& commands, const puppet::SpriteMesh& mesh) {
    return commands.spawn(engine::Mesh3d{mesh.mesh}, engine::MeshMaterial{mesh.material}, engine::Transform{});
}

Status effect_screen_system(engine::World& world) {
    // This must come first: it creates the state fetched on the next line, and it removes the old
    // entities even when the battle has ended and the system returns early.
    clear_effect_output<EffectScreen, EffectScreenState>(world);
    auto state = world.resource_mut<EffectScreenState>();
    const auto scene = world.resource<Overworld>();
    const auto map = world.resource<MapScene>();
    // Without a map there is no camera to place anything, so a missing map is passed on as a
    // missing scene, which also clears the cache.
    const SceneBattle* b = state->follow(map ? scene.ptr() : nullptr);
    if (b == nullptr) return {};
    const vram::Vram& vram = b->effect_images ? b->effect_images->vram : map->vram;
    // With no effect images the span stays empty and each image lookup fails; flashes, flat quads,
    // lines and polygons with their own texture words can still be drawn.
    std::span<const EffectPlacement> images;
    if (b->effect_images) images = b->effect_images->placements;
    // The engine's polygons, then the buffs' particles.
    std::vector<efe_engine::PolygonItem> polygons = scene->effect_lists.polygons;
    const std::vector<efe_engine::PolygonItem> particles = buff_particle_items(*b);
    polygons.insert(polygons.end(), particles.begin(), particles.end());
    const ScreenFrame frame = screen_frame(scene->effect_lists.primitives, polygons, images, vram, *map);
    engine::Commands commands = world.commands();
    auto& meshes = engine::assets<engine::Mesh>(world);
    auto& materials = engine::assets<engine::Material>(world);
    auto& pictures = engine::assets<engine::Image>(world);
    for (const ImageQuad& q : frame.quads) {
        KQ_TRY(const engine::Entity e, puppet::build_vram_quad(commands, meshes, materials, pictures, q.origin, q.axes,
                                                               q.corners, q.uvs, q.texture, vram, state->cache));
        // The `EffectScreen` tag is what the next run's cleanup searches for; an entity without it
        // would stay on the field.
        commands.insert(e, EffectScreen{}, SceneEntity{});
    }
    const auto [right, down] = screen_axes(*map);
    // `ViewAxes` is given the up direction, hence the minus sign.
    const puppet::ViewAxes axes{right, -down};
    for (const bool additive : {false, true}) {
        const auto& streaks = additive ? frame.blended_streaks : frame.streaks;
        if (streaks.empty()) continue;
        const engine::Entity e =
            spawn_sprite_mesh(commands, puppet::build_sprite_mesh(meshes, materials, axes, streaks, additive));
        commands.insert(e, EffectScreen{}, SceneEntity{});
    }
    for (const auto& [material, triangles] : frame.groups) {
        // A colour byte of 128 is a factor of 1.0, and 255 nearly doubles the texture's
        // brightness.
        const glm::vec3 tint(material.colour[0] / 128.0f, material.colour[1] / 128.0f, material.colour[2] / 128.0f);
        KQ_TRY(const engine::Entity root, puppet::build_prop(commands, meshes, materials, pictures, triangles, vram,
                                                             state->cache, tint, std::nullopt));
        commands.insert(root, EffectScreen{}, SceneEntity{});
    }
    return {};
}

void EffectScreenPlugin::build(engine::App& app) const {
    // A state that is already there is kept, together with its cached textures.
    if (!app.world().has_resource<EffectScreenState>()) app.insert_resource(EffectScreenState{});
    app.add_system(engine::Update, effect_screen_system);
}

}  // namespace kq::scene_view
