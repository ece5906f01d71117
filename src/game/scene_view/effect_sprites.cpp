/*
 * Decodes the packed world quads of a battle's effect lists and spawns one camera-facing textured
 * quad for each that can be drawn. Each record passes through `read_world_sprite`, which just
 * unpacks the bytes, then `world_sprite_quad`, which picks the texture and works out the corners,
 * and then the quad builder. Cleanup, cache handling and image lookup are shared with the screen
 * primitives, but the state and the tag are separate, so neither system removes the other's
 * entities.
 */
#include "game/scene_view/effect_sprites.hpp"

#include <cmath>
#include <vector>

#include "base/bytes.hpp"
#include "engine/render.hpp"
#include "game/scene_view/map_build.hpp"
#include "game/scene_view/map_scene.hpp"
#include "game/scene_view/overworld.hpp"

namespace kq::scene_view {

namespace {

constexpr double kDegrees = 0.017453292;
// Game units a texel at scale 1.0: 1/128 of an engine unit.
constexpr double kTexel = 100.0 / 128.0;

}  // namespace

WorldSprite read_world_sprite(const efe_engine::WorldQuad& quad) {
    const std::uint8_t* b = quad.data();
    WorldSprite s;
    // The 64-bit slot is joined from two little-endian halves, the low one first.
    s.slot = static_cast<std::uint64_t>(bytes::le32(b)) | (static_cast<std::uint64_t>(bytes::le32(b + 4)) << 32);
    s.scale = {bytes::le16s(b + 8), bytes::le16s(b + 10)};
    s.explicit_texture = bytes::le32s(b + 12);
    s.mode = bytes::le32(b + 16);
    s.page = bytes::le16(b + 20);
    s.position = {bytes::le16s(b + 22), bytes::le16s(b + 24), bytes::le16s(b + 26)};
    s.height = bytes::le16s(b + 28);
    s.width = bytes::le16s(b + 30);
    // The record stores y before x; the swap gives the x, y order that the corner arithmetic uses.
    s.pivot = {bytes::le16s(b + 34), bytes::le16s(b + 32)};
    s.angle = bytes::le16s(b + 36);
    s.clut = bytes::le16(b + 38);
    s.u = b[40];
    s.v = b[41];
    s.colour = {b[42], b[43], b[44]};
    return s;
}

std::optional<ImageQuad> world_sprite_quad(const WorldSprite& sprite, std::span<const EffectPlacement> images,
                                           const std::array<glm::vec3, 2>& axes) {
    ImageQuad q;
    std::uint8_t u0 = 0;
    std::uint8_t v0 = 0;
    if (sprite.explicit_texture == 1) {
        // The mask keeps bits 0-4 and 7-8 and drops the blend bits 5-6, because the blend comes
        // from the mode word.
        q.texture.texture_page = static_cast<std::uint16_t>(sprite.page & 0x19f);
        q.texture.clut = sprite.clut;
    } else {
        const std::uint64_t limit = images.size();
        // The slot is compared while still unsigned, so a huge value is refused before the cast
        // below could turn it negative.
        if (sprite.slot >= limit) return std::nullopt;
        const EffectPlacement* image = effect_image(images, static_cast<std::int64_t>(sprite.slot));
        if (image == nullptr) return std::nullopt;
        q.texture.texture_page = static_cast<std::uint16_t>(image->page & 0x1f);
        // The row offset is signed: a stored 0xffff means -1 and moves the CLUT up one row, 64
        // less.
        q.texture.clut = static_cast<std::uint16_t>(image->clut + static_cast<std::int16_t>(sprite.clut) * 64);
        u0 = image->u;
        v0 = image->v;
    }
    // For example, 0x60000000 has bit 30 set and 2 in bits 28-29, which gives 3; with bit 30 clear
    // the result is 0, opaque.
    q.texture.blend = (sprite.mode >> 30) & 1u ? static_cast<std::uint8_t>(((sprite.mode >> 28) & 3u) + 1) : 0;
    q.texture.tint = glm::vec3(sprite.colour[0], sprite.colour[1], sprite.colour[2]) / 128.0f;
    q.origin =
        puppet::position_to_engine({static_cast<float>(sprite.position[0]), static_cast<float>(sprite.position[1]),
                                    static_cast<float>(sprite.position[2])});
    q.axes = axes;
    // The size is fixed in the world, not on the screen: at scale 4096 a texel is 0.78125 game
    // units, so 64 texels span 50 at any depth.
    const double sx = sprite.scale[0] / 4096.0 * kTexel;
    const double sy = sprite.scale[1] / 4096.0 * kTexel;
    const double angle = sprite.angle * kDegrees;
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const double w = sprite.width;
    const double h = sprite.height;
    const std::array<std::array<double, 2>, 4> rect = {{{0, 0}, {w, 0}, {w, h}, {0, h}}};
    for (std::size_t i = 0; i < 4; ++i) {
        // Taking the pivot off first keeps it at the sprite's position while the rectangle is
        // scaled and turned around it.
        const double x = (rect[i][0] - sprite.pivot[0]) * sx;
        const double y = (rect[i][1] - sprite.pivot[1]) * sy;
        q.corners[i] = {static_cast<float>(x * c - y * s), static_cast<float>(x * s + y * c)};
    }
    // The sum wraps to a byte, so 250 + 10 gives 4; the far edges are added later and do not wrap.
    const double u = static_cast<std::uint8_t>(sprite.u + u0);
    const double v = static_cast<std::uint8_t>(sprite.v + v0);
    q.uvs = {static_cast<float>(u / 256.0), static_cast<float>(v / 256.0), static_cast<float>((u + w) / 256.0),
             static_cast<float>((v + h) / 256.0)};
    return q;
}

Status effect_sprite_system(engine::World& world) {
    clear_effect_output<EffectSprite, EffectSpriteState>(world);
    auto state = world.resource_mut<EffectSpriteState>();
    const auto scene = world.resource<Overworld>();
    const auto map = world.resource<MapScene>();
    const SceneBattle* b = state->follow(map ? scene.ptr() : nullptr);
    if (b == nullptr) return {};
    const vram::Vram& vram = b->effect_images ? b->effect_images->vram : map->vram;
    std::span<const EffectPlacement> images;
    if (b->effect_images) images = b->effect_images->placements;
    // The axes depend on the camera alone, so one pair serves the whole frame.
    const std::array<glm::vec3, 2> axes = screen_axes(*map);
    engine::Commands commands = world.commands();
    for (const efe_engine::WorldQuad& record : scene->effect_lists.quads) {
        const std::optional<ImageQuad> q = world_sprite_quad(read_world_sprite(record), images, axes);
        // A sprite without a usable image is passed over and the rest still draw, whereas a
        // builder error ends the run.
        if (!q) continue;
        KQ_TRY(const engine::Entity e,
               puppet::build_vram_quad(commands, engine::assets<engine::Mesh>(world),
                                       engine::assets<engine::Material>(world), engine::assets<engine::Image>(world),
                                       q->origin, q->axes, q->corners, q->uvs, q->texture, vram, state->cache));
        commands.insert(e, EffectSprite{}, SceneEntity{});
    }
    return {};
}

void EffectSpritePlugin::build(engine::App& app) const {
    if (!app.world().has_resource<EffectSpriteState>()) app.insert_resource(EffectSpriteState{});
    app.add_system(engine::Update, effect_sprite_system);
}

}  // namespace kq::scene_view
