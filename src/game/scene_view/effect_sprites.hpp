#pragma once
// The battle effects' world sprites on the field: each frame the last
// frame's sprites go, and every 56-byte world quad of the effects' lists
// becomes one rotated textured quad at its world position.
//
// The world quad as the sprite system reads it (native 24 writes it; the
// popped values k1..k11 in brackets):
//   0 slot (u64): the effect image the sprite is cut from (the slot's own);
//   8 scale x, 10 scale y (i16, 4096 = 1.0) [k11, k10];
//   12 explicit-texture field (i32; 1: the page word at 20 and the CLUT word
//      at 38 are VRAM words) [k3];
//   16 mode word: bit 30 semi-transparent, bits 28-29 the blend mode [k2 << 28];
//   20 page word (explicit only);
//   22 position x, y, z (i16, game units);
//   28 height, 30 width, 32 pivot y, 34 pivot x (i16, texels) [k7, k6, k5, k4];
//   36 angle (i16, degrees) [k1];
//   38 the CLUT word (explicit), else the CLUT row offset (i16);
//   40 u, 41 v (the texel rectangle's top left) [k9, k8];
//   42 colour R, G, B (128 = 1.0).
// The rectangle (0, 0)-(width, height) about the pivot, scaled by the two
// scales and 1/128 engine unit a texel, turned by the angle in the camera's
// view plane, faces the map camera.

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "base/error.hpp"
#include "engine/app.hpp"
#include "engine/world.hpp"
#include "formats/effects/efe_output.hpp"
#include "game/scene_view/effect_screen.hpp"

namespace kq::scene_view {

// The marker of the quads the system spawns (with SceneEntity).
struct EffectSprite {};

struct WorldSprite {
    std::uint64_t slot = 0;
    std::array<std::int16_t, 2> scale{};
    std::int32_t explicit_texture = 0;
    std::uint32_t mode = 0;
    std::uint16_t page = 0;
    std::array<std::int16_t, 3> position{};
    std::int16_t width = 0;
    std::int16_t height = 0;
    std::array<std::int16_t, 2> pivot{};
    std::int16_t angle = 0;
    std::uint16_t clut = 0;  // the CLUT word, or the row offset
    std::uint8_t u = 0;
    std::uint8_t v = 0;
    std::array<std::uint8_t, 3> colour{};

    bool operator==(const WorldSprite&) const = default;
};
WorldSprite read_world_sprite(const efe_engine::WorldQuad& quad);

// The quad a world sprite draws; none when its image is out of range or not
// present. `axes` are the camera's right and screen-down axes (engine space).
std::optional<ImageQuad> world_sprite_quad(const WorldSprite& sprite, std::span<const EffectPlacement> images,
                                           const std::array<glm::vec3, 2>& axes);

struct EffectSpriteState : EffectOutputCache {};

// Each frame: despawns the last frame's quads; with no battle or no effect
// engine it clears the cache and stops; a change of the effect images'
// generation clears the cache; then one quad a world sprite. A builder's
// failure ends the frame with its error (the quads built so far stay).
Status effect_sprite_system(engine::World& world);

struct EffectSpritePlugin {
    void build(engine::App& app) const;
};

}  // namespace kq::scene_view
