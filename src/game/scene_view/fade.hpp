#pragma once
// The scene's screen darkness: the `Fade` level (0 clear, 160 black), the
// `FadeIn` request that brightens it along a fade ramp, and the black veil
// whose opacity follows the level.

#include <cstdint>

#include "engine/world.hpp"
#include "formats/menus/title.hpp"

namespace kq::scene_view {

struct Fade {
    std::uint8_t level = 0;

    bool operator==(const Fade&) const = default;
};

// A fade-in under way; removed once its ramp has run out.
struct FadeIn {
    title::FadeRamp ramp;
};

// One field frame of the fade: steps the FadeIn ramp with idle level 0; while
// it is active the level goes to Fade, and once it reports idle Fade is set
// to 0 and the request removed. Nothing without a FadeIn.
void fade_system(engine::World& world);

// The black veil over the scene.
struct Veil {};

// The veil's opacity for a level: min(level / 128, 1).
float veil_alpha(std::uint8_t level);

// Each frame: the Veil sprite takes the Fade level's opacity (clear without
// a Fade), when exactly one exists.
void veil_system(engine::World& world);

}  // namespace kq::scene_view
