#pragma once
// The command menu's layer: the partner's command window of a field
// battle over the scene, drawn with the battle's command-menu renderer
// from its window counters, and redrawn only when what it shows changes.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "base/error.hpp"
#include "engine/world.hpp"
#include "formats/battle/command_menu.hpp"

namespace kq::main {
struct GameData;
}

namespace kq::scene_view {

struct SceneBattle;

inline constexpr float kCommandMenuDepth = -0.9f;

// One menu entry of command code `code` for a fighter of kind `kind`: its
// move (255 none, the move effect rule of the type rows), that move's kind
// byte and the command name of that move (empty past the name list).
command_menu::MenuEntry menu_entry(std::uint16_t kind, std::uint8_t code, const main::GameData& data);
// The four entries of `codes`.
std::vector<command_menu::MenuEntry> menu_entries(std::uint16_t kind, const std::array<std::uint8_t, 4>& codes,
                                                  const main::GameData& data);

// The partner's window as the battle shows it: its x step from the window's
// counter d and its y step from e, the command layout's frame pattern, the
// partner's entries, the cursor's row and the list's count. None before
// the countdown is over.
std::optional<command_menu::CommandMenu> partner_menu(const SceneBattle& b, std::uint16_t kind,
                                                      const std::array<std::uint8_t, 4>& moves,
                                                      const main::GameData& data);

// Player 2's window in the two-player Battle Mode (an active arena match
// record): its x step from the record's counter d2 and its y step from e2,
// the entries of fighter 1's kind and four moves (none before the fight is
// built or without a second fighter), the record's cursor and count; the
// frame pattern is the two-player renderer's. None outside that mode and
// before the countdown is over.
std::optional<command_menu::CommandMenu> player2_menu(const SceneBattle& b, const main::GameData& data);

struct CommandMenuLayer {
    command_menu::CommandMenu shown;
    std::optional<command_menu::CommandMenu> second;  // player 2's, in the two-player mode
};

// The layer (every frame): drawn while a battle's countdown is over, both
// players' windows in the two-player mode, again only when a window
// changed; gone once no battle runs. A drawing error keeps the old
// picture.
Status command_menu_layer_system(engine::World& world);

}  // namespace kq::scene_view
