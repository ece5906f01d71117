#pragma once
// Leaving a map: exits and script warps start a map change, which fades the
// screen out over 20 field frames, enters the target map (its scene, field
// block, head script, sound bank and characters), notes the change in the
// trail and fades back in over 20 frames. A change without a fade loads at
// once. A failed entry keeps the old map, stops the script and fades back.
//
// The fade level lives in the `Fade` resource (0 clear, larger darker); the
// scene's black veil shows it with alpha min(level / 128, 1).

#include <cstdint>

#include "base/error.hpp"
#include "engine/world.hpp"

namespace kq::scene_view {

struct Overworld;

// The screen's fade: its level (0 clear, 160 black) and whether it changed.
struct Fade {
    std::uint8_t level = 0;
    bool changed = false;

    void set(std::uint8_t value) {
        changed = changed || value != level;
        level = value;
    }
};

inline constexpr std::uint8_t kFadeBlack = 160;
inline constexpr std::uint16_t kFadeFrames = 20;

// The veil's alpha for a fade level: min(level / 128, 1).
float veil_alpha(std::uint8_t level);

// The black veil over the scene's picture: a 320 x 240 sprite on the
// overlay layer, in front of the other screens but behind the pause.
struct Veil {};
inline constexpr float kVeilDepth = 0.9f;

// Spawns the veil, clear (start-up).
Status spawn_veil(engine::World& world);
// Every display frame: the veil's alpha follows the fade level; with no
// veil, or more than one, nothing changes.
void veil_system(engine::World& world);

// Starts a faded change to (map, exit): an exit warp (the tamer walks on as
// the screen fades) or a script warp (`keep_pose`: the tamer keeps its pose).
void start_map_change(Overworld& scene, std::int32_t map, std::int32_t exit, bool keep_pose);

// One frame of a map change under way (Overworld::map_change is not idle):
// the fade out, the load with its trace line "Map {name} ({id}) exit {exit},
// camera {camera}" or its failure "kq-game: map change to {map} exit {exit}:
// {message}" on standard error, and the fade in. An error of the tamer's
// animation or of the new map's build ends the frame and is returned.
Status map_change_step(engine::World& world);

}  // namespace kq::scene_view
