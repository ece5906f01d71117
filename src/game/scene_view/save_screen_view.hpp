#pragma once
// The save screen after the night on the field: the open screen drawn as an
// overlay layer in front of the night's black veil, so that the player sees
// the question and the slot list while the scene lies dark behind them.

#include "base/error.hpp"
#include "engine/world.hpp"

namespace kq::scene_view {

// Marks the overlay sprite of the save screen.
struct SaveScreenLayer {};
// In front of the veil (field.hpp's kVeilDepth).
inline constexpr float kSaveScreenDepth = 510.0f;

// Every frame: while Overworld::save_screen is open, its current screen is
// drawn (the data set's main-menu tables, font and window corners) and shown,
// the sprite's picture renewed only when the drawing changed; once the screen
// is dropped the layer is gone.
Status save_screen_layer(engine::World& world);

}  // namespace kq::scene_view
