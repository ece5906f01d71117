#pragma once
// The effects' 20-byte particle items as glow quads in the 3D view: each
// frame the last frame's glows go and every dot and particle image of the
// frame's list becomes one additive quad cut from the glow texels of the
// VRAM.
//
// The list is the battle effect engine's while a battle's effects run, else
// the field's own effect items (the field engine's, which the training
// writes each frame; FieldEffectItems). A dot (kind 1) is a square of half
// the item's size a side about its world point, facing the camera, cut
// from page 0x1c with CLUT 0x7a4c over u 0 to 15, v 160 to 175; a particle
// image (kind 2) is its cell (u, v, width, height) of page 0x1c with CLUT
// 0x7a8c, its width and height in pixels at its screen point and depth.
// Lines (kind 0) are not glows. Colours are the item's bytes / 128.

#include <array>
#include <optional>
#include <span>
#include <vector>

#include "base/error.hpp"
#include "engine/app.hpp"
#include "engine/world.hpp"
#include "formats/effects/efe_output.hpp"
#include "game/props/puppet.hpp"
#include "game/scene_view/effect_screen.hpp"

namespace kq::scene_view {

struct MapScene;

// The marker of the glow quads (with SceneEntity).
struct EffectParticles {};

// The field's effect items of this frame (none while no field effect runs).
struct FieldEffectItems {
    std::vector<efe_engine::EfeItem> items;
};

inline constexpr std::uint16_t kGlowPage = 0x1c;
inline constexpr std::uint16_t kDotClut = 0x7a4c;
inline constexpr std::uint16_t kImageClut = 0x7a8c;
inline constexpr std::uint8_t kGlowBlend = 2;  // additive

// The glow quad of one item; none for a line or a kind past the particle
// images.
std::optional<ImageQuad> glow_quad(const efe_engine::EfeItem& item, const MapScene& map);

struct EffectParticleState {
    puppet::TextureCache cache;
    std::optional<std::uint32_t> generation;  // the battle's effect images' changes
};

// Each frame: despawns the last frame's glows; picks the list (the
// battle's, else the field's); with nothing to draw or a VRAM without the
// glow texels' page it clears the texture cache and stops; a change of the
// battle's effect images clears it too; then one quad an item. An image
// the builder refuses ends the frame with a trace line.
Status effect_particle_system(engine::World& world);

struct EffectParticlePlugin {
    void build(engine::App& app) const;
};

}  // namespace kq::scene_view
