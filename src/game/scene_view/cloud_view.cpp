/*
 * Rebuilds the puff quads from nothing whenever the Overworld has changed, instead of moving the
 * old ones. The effect slots are only read here: a slot's age picks its entry in the per-frame
 * tables of scale, height, shade and texture offset. The texture cache is a member, so it outlives
 * a single run.
 */
#include "game/scene_view/cloud_view.hpp"

#include <glm/glm.hpp>

#include "engine/render.hpp"
#include "engine/transform.hpp"
#include "formats/script/cloud.hpp"
#include "game/main/game_data.hpp"
#include "game/scene_view/camera_quads.hpp"
#include "game/scene_view/map_build.hpp"
#include "game/scene_view/map_scene.hpp"
#include "game/scene_view/overworld.hpp"

namespace kq::scene_view {

Status CloudSystem::operator()(engine::World& world) {
    const auto scene = world.resource<Overworld>();
    if (!scene || !scene.is_changed()) return {};
    // Clearing precedes the map and data check, so no old puffs stay behind when either is
    // missing.
    const std::array<glm::vec3, 2> axes = clear_camera_quads<CloudSprite>(world);
    const auto map = world.resource<MapScene>();
    const auto data = world.resource<main::GameData>();
    if (!map || !data) return {};
    const cloud::CloudAssets& a = data->clouds;
    const bubble::SpriteRecord& s = a.sprite;
    // Blend value 0 marks an opaque sprite, so semi-transparent rates are stored one higher: rate
    // 0 becomes 1.
    const puppet::QuadTexture base{static_cast<std::uint16_t>(s.texture_page & 0x1F), s.clut,
                                   static_cast<std::uint8_t>(s.semi_transparent != 0 ? s.blend_rate + 1 : 0)};
    engine::Commands commands = world.commands();
    for (const MarkSlot& slot : scene->partner_slots) {
        if (slot[0] == 0 || slot[3] >= cloud::kFrameCount) continue;
        const std::size_t f = slot[3];
        // Scales are fixed point with 4096 as 1.0. At 2048, a sprite 32 wide with its anchor at 16
        // spans -8 to 8.
        const float p = static_cast<float>(a.scales[f]) / 4096.0f;
        const float left = -s.anchor_x * p;
        const float right = (s.width - s.anchor_x) * p;
        const float top = s.anchor_y * p;  // the sprite's rows run down, the quad's axis up
        const float bottom = -(s.height - s.anchor_y) * p;
        const glm::vec3 at = to_engine({double(static_cast<std::int16_t>(slot[1])), double(a.heights[f]),
                                        double(static_cast<std::int16_t>(slot[2]))});
        puppet::QuadTexture texture = base;
        texture.tint = glm::vec3(a.shades[f] / 128.0f);
        const puppet::UvRect uvs{a.u_offsets[f] / 256.0f, s.v / 256.0f, (a.u_offsets[f] + s.width) / 256.0f,
                                 (s.v + s.height) / 256.0f};
        KQ_TRY(const engine::Entity quad,
               puppet::build_vram_quad(
                   commands, engine::assets<engine::Mesh>(world), engine::assets<engine::Material>(world),
                   engine::assets<engine::Image>(world), at, axes,
                   {glm::vec2(left, top), glm::vec2(right, top), glm::vec2(right, bottom), glm::vec2(left, bottom)},
                   uvs, texture, map->vram, textures));
        // The CloudSprite tag is what lets the next run find and clear this quad.
        commands.insert(quad, CloudSprite{}, SceneEntity{});
    }
    return {};
}

}  // namespace kq::scene_view
