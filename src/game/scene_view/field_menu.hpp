#pragma once
// The game menu on the field, in its least form: Circle opens it, the pads
// move its cursor and choose an entry, and the Fish entry takes the rod out.
// The sub-screens, sleep, praise and scold that its other entries lead to
// are not run yet: those entries print their line and close the menu.

#include <cstdint>

#include "base/error.hpp"
#include "engine/world.hpp"
#include "formats/psx/pad.hpp"

namespace kq::main {
struct GameData;
}

namespace kq::scene_view {

struct Overworld;

using pad::kPadCircle;

// The open menu's frame: the pressed word chooses (while `menu_open`), the
// window steps, its cue codes go to the sound cues; a chosen entry prints
// "Menu: {entry}" and closes the menu ("Menu: Fish" takes the rod out); a
// closed menu goes. True while the menu holds the frame.
Result<bool> game_menu_step(Overworld& scene);

// Circle pressed without a menu: the menu opens with the fishing mode and
// the sleepy flag, "Menu: opened at {hh}:{mm}". True when it opened.
bool open_game_menu(Overworld& scene, const main::GameData& data);

// Marks the overlay sprite of the game menu.
struct GameMenuLayer {};
inline constexpr float kGameMenuDepth = -0.82f;

// The menu's layer (every frame): drawn while a menu is open, else gone.
Status game_menu_layer(engine::World& world);

}  // namespace kq::scene_view
