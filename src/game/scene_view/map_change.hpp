#pragma once
// Leaving a map: exits and script warps start a map change, which fades the
// screen out over 20 field frames, enters the target map (its scene, field
// block, head script, sound bank and characters), notes the change in the
// trail and fades back in over 20 frames. A change without a fade loads at
// once. A failed entry keeps the old map, stops the script and fades back.
//
// The fade level lives in the `Fade` resource (fade.hpp), which the scene's
// black veil shows.

#include <cstdint>

#include "base/error.hpp"
#include "engine/world.hpp"
#include "game/scene_view/fade.hpp"

namespace kq::scene_view {

struct Overworld;

inline constexpr std::uint8_t kFadeBlack = 160;
inline constexpr std::uint16_t kFadeFrames = 20;

// Sets the scene's fade level (0 clear, 160 black).
void set_fade(engine::World& world, std::uint8_t level);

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
