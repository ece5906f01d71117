#pragma once
// The dust and smoke puffs of the field: each active effect slot of the
// scene state becomes a textured quad facing the 3D camera, playing the
// cloud animation's frame of its slot.

#include "base/error.hpp"
#include "engine/world.hpp"
#include "game/props/puppet.hpp"

namespace kq::scene_view {

// The quads of the puffs.
struct CloudSprite {};

// Every frame the scene state changed: the old quads go; with MapScene's
// VRAM, each active slot (values x and z, its age the frame 0..13) becomes a
// quad at (x, -height, z) of its frame, sized by the frame's scale around
// the sprite's anchor, its texture strip at the frame's u, tinted by the
// frame's shade / 128. A quad that does not build ends the run.
struct CloudSystem {
    puppet::TextureCache textures;
    Status operator()(engine::World& world);
};

}  // namespace kq::scene_view
