#pragma once
// The boss's entrance on the field: the rings around the creatures that
// bring the boss forth, the spawn sequence (build-up, the spawn animation
// with its camera shot, the end) and its draw lists, the trail as pulsing
// wire squares and the sparks as effect sprites.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "base/error.hpp"
#include "engine/app.hpp"
#include "formats/battle/boss.hpp"
#include "formats/effects/efe_output.hpp"
#include "formats/psx/model.hpp"
#include "formats/script/map_camera.hpp"
#include "game/props/puppet.hpp"

namespace kq::boss_view {

// A ring entity (spawned as a prop with SceneEntity).
struct BossRing {};

// The ring system's memory: the rings' texture pages, and for each ring
// slot whether its missing actor or pose was told already (told again once
// the slot has had its ring or been emptied).
struct RingState {
    puppet::TextureCache cache;
    std::array<bool, 3> told{};
};

// A ring's bone pose from its wave point: scale (h, height, h), the
// target's position, and the two angles packed in the last word (x in the
// low half, y in the high half).
model::BonePose ring_pose(const boss::WavePoint& point);

// The sequence system's memory: the map camera in use before the shot.
struct BossShot {
    std::optional<map::MapCamera> saved;
};

// The request the build-up appends to the scene's request queue.
inline constexpr std::uint16_t kBuildUpRequest = 8;

// The trail as line items: around each point a square in the ground plane
// whose half size pulses with the point's age ((age x 2492 / 86) mod 2493,
// plus 8); an edge is kept only when both its ends lie in the camera's depth
// window (depth / 16 in 33..4095). The green fades with the age.
std::vector<efe_engine::EfeItem> trail_lines(std::span<const boss::TrailPoint> trail, const map::MapCamera& camera);

// The sparks as effect sprites at the boss's position: projected into the
// background image, less the scroll, from the screen centre; a spark that
// does not project is an undrawn sprite (kind 2).
std::vector<efe_engine::EfeSprite> spark_sprites(std::span<const boss::Spark> sparks, const boss::BossPosition& boss,
                                                 const map::MapCamera& camera, std::array<std::uint32_t, 2> scroll,
                                                 std::span<const std::int16_t> sine);

// On frames in which MapScene changed: the old rings go; while the boss
// effect model and a spawn record are there and the props may show (or the
// props-hidden flag is set), one ring of the boss effect model, textured
// from the map's VRAM, for each ring slot that is not empty (kind 2): around
// the spawn's target for kind 0, around actor 2 for any other kind, posed by
// the wave point of (kind not 0, the slot's parameter, the actor's root
// position). A target missing or without a bone pose skips its ring with
// "Boss: no ring for slot {i}: actor {n} has no bone pose" (once).
Status boss_ring_system(engine::World& world);

// Every frame: the build-up flag ("Boss: the build-up starts on entity {n}"
// and request 8), the spawn flag ("Boss: the spawn starts"), one step of the
// spawn animation with the target actor's place, the camera shot (saved
// once, put back when the step has no camera), the props hidden during the
// shot, the draw lists, and at the end "Boss: the spawn is over" with the
// script's entity wait released.
Status boss_sequence_system(engine::World& world);

// The quads and streaks the boss's draw lists show (one frame each).
struct BossDrawn {};

// The boss's draw lists on screen, every frame the scene state changed: the
// last frame's pieces go; the trail's line items become one mesh of
// camera-facing streaks between their world points, added, each as wide as
// one screen pixel at its middle's depth; each spark that is drawn (kind not
// 2) becomes a square of its width facing the camera, back-projected from its
// screen point at its depth, showing the scene's glow sprite tinted by its
// colour / 128 (added when its blend is set). Nothing without the map scene;
// a quad that does not build ends the run.
struct BossDrawSystem {
    puppet::TextureCache textures;
    Status operator()(engine::World& world);
};

struct BossViewPlugin {
    void build(engine::App& app) const;
};

}  // namespace kq::boss_view
