#pragma once
// The death countdown's layer: while a fight runs and its countdown shows,
// one 320 x 240 sprite on the overlay, drawn again whenever the scene state
// changed.

#include "base/error.hpp"
#include "engine/world.hpp"

namespace kq::scene_view {

inline constexpr float kCountdownDepth = -0.9f;

struct CountdownLayer {};

// Only on frames the scene state changed: the old countdown sprite goes;
// during a battle with a countdown and MapScene's VRAM a new one is drawn.
// A drawing error ends the frame with it; an image the engine refuses is
// told on standard error.
Status countdown_layer_system(engine::World& world);

}  // namespace kq::scene_view
