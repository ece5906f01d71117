#pragma once
// The game menu's picture on the field: the open menu drawn as an overlay
// layer over the scene. The menu's input and entries are the field's steps
// (field_menus.hpp).

#include <array>
#include <cstdint>
#include <optional>

#include "base/error.hpp"
#include "engine/world.hpp"
#include "formats/menus/game_menu.hpp"
#include "formats/psx/pad.hpp"
#include "formats/state/game_state.hpp"

namespace kq::scene_view {

using pad::kPadCircle;

// What the game menu's picture is drawn from: the menu's window and
// entries, the day and year it shows and the blink phase of the entry under
// the cursor (the play clock's frame % 10 below 5).
struct GameMenuKey {
    std::optional<game_menu::MenuAnimation> anim;
    bool closing = false;
    std::uint8_t step = 0;
    std::array<bool, 8> locked{};
    std::uint8_t cursor = 0;
    std::uint8_t count = 0;
    std::int32_t day = 0;
    std::uint8_t year = 0;
    bool blink_on = false;

    bool operator==(const GameMenuKey&) const = default;
};
GameMenuKey game_menu_key(const game_menu::GameMenu& menu, const game_state::Clock& clock);

// Marks the overlay sprite of the game menu, with the key it was drawn from.
struct GameMenuLayer {
    GameMenuKey key;
};
inline constexpr float kGameMenuDepth = -0.82f;

// The menu's layer (every frame): drawn again only when its key changes
// while a menu is open; gone once the menu has closed.
Status game_menu_layer(engine::World& world);

}  // namespace kq::scene_view
