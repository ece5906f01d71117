#pragma once
// The player's one-shot actions of the field frame: the game menu and its
// three sub-screens (the item box, the creature view and the tamer view),
// the sleep and feed buttons, picking up an item that lies next to the
// tamer, opening a chest, the field's one-window message, and the tamer's
// poses while the partner is praised, scolded or goes to sleep. The field
// system calls these steps in its frame order; the partner's side of each
// care action is the care system's.

#include <array>
#include <cstdint>

#include "base/error.hpp"
#include "engine/world.hpp"

namespace kq::anim {
class AnimPlayer;
}
namespace kq::main {
struct GameData;
}

namespace kq::scene_view {

struct Overworld;
struct MapScene;

// What the steps work on: the data set and the map may be missing (the
// steps that need them are skipped), and so may the tamer and the partner.
struct MenuFrame {
    engine::World& world;
    Overworld& scene;
    main::GameData* data = nullptr;
    MapScene* map = nullptr;
    anim::AnimPlayer* tamer = nullptr;
    anim::AnimPlayer* partner = nullptr;
    // The tamer walked this frame: the walk starts and stops its walk
    // animation itself, so the poses leave it alone.
    bool tamer_walked = false;
};

// The game menu's frame: its input and window, its chosen entry ("Menu:
// Item", "Menu: Zendrak", "Menu: Player", "Menu: Fish", "Menu: {n}", "Sleep:
// chosen at {:02}:{:02}"), its closing and dropping. True while a menu is
// open (the rest of the field frame waits).
Result<bool> game_menu_step(MenuFrame& f);

// The open sub-screen's frame; true while one is open. Closing one makes
// the game menu again on its entry ("Items: back to the menu", "Zendrak:
// back to the menu", "Player: back to the menu"); an item used from the box
// is held out to the partner ("Items: use 0x{:02x}", "Feed: item 0x{:02x}
// held out").
Result<bool> sub_screen_step(MenuFrame& f);

// Circle: the game menu opens ("Menu: opened at {:02}:{:02}").
void open_game_menu(MenuFrame& f);

// Select (a sleepy partner goes to sleep) and the feed button (the first
// food of the bag is held out, or "Feed: no food in the bag").
void care_buttons(MenuFrame& f);

// The field message's step; true while one runs.
Result<bool> field_message_step(MenuFrame& f);
// The pick-up's and the chest's steps; true while one runs.
Result<bool> pickup_step(MenuFrame& f);
Result<bool> chest_step(MenuFrame& f);

// The tamer's poses for sleep, praise and scold at the end of the frame.
Status tamer_poses(MenuFrame& f);

}  // namespace kq::scene_view
