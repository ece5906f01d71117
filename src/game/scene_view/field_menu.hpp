#pragma once
// The game menu's picture on the field: the open menu drawn as an overlay
// layer over the scene. The menu's input and entries are the field's steps
// (field_menus.hpp).

#include "base/error.hpp"
#include "engine/world.hpp"
#include "formats/psx/pad.hpp"

namespace kq::scene_view {

using pad::kPadCircle;

// Marks the overlay sprite of the game menu.
struct GameMenuLayer {};
inline constexpr float kGameMenuDepth = -0.82f;

// The menu's layer (every frame): drawn while a menu is open, else gone.
Status game_menu_layer(engine::World& world);

}  // namespace kq::scene_view
