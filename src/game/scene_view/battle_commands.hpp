#pragma once
// The player's side of each fight frame: the item box and the thrown item,
// the button-mash window, player 1's command cursor, command choice,
// finisher and command shout, and the tamer's flight once the flee command
// is taken. The battle code carries the commands out when the partner is
// ready.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "formats/state/save.hpp"
#include "game/scene_view/battle_host.hpp"

namespace kq::main {
struct GameData;
}

namespace kq::scene_view {

// The scene's sound codes of the command windows (the bank slot in the
// low byte, the effect in the high byte: slot 0's effects 2 and 3).
inline constexpr std::uint16_t kCursorSound = 512;  // Left or Right
inline constexpr std::uint16_t kChooseSound = 768;  // Cross, or Square's finisher
inline constexpr std::uint8_t kFleeCommand = 1;
inline constexpr std::uint8_t kFinisherCommand = 11;
inline constexpr std::int16_t kFleeFadeFrame = 20;  // the flee frame whose test starts the fade
inline constexpr std::uint16_t kFleeFadeSteps = 21;
inline constexpr std::int32_t kMashLimit = 80;

// A command window's cursor: the index into its list and the list's count.
struct CommandCursor {
    std::uint64_t cursor = 0;
    std::uint64_t count = 0;

    bool operator==(const CommandCursor&) const = default;
};

// Player 1's cursor step for the newly pressed Left and Right of `pad`:
// Left moves up the list (from 0 to 2 with `skip_flee`) and wraps past the
// last index to 1 (2 with `skip_flee`), Left and Right together go to the
// last; Right moves down and, from below 2 (or from 2 with `skip_flee`),
// wraps to the last index. Index 0, the finisher, is never reached, and
// index 1, flee, is skipped with `skip_flee`. Gives the last index (0 for
// an empty list).
std::uint64_t command_cursor_step(CommandCursor& c, std::uint16_t pad, bool skip_flee);

// Player 2's cursor step for the newly pressed Left and Right of `pad`:
// Left moves up the list and wraps past the last index to 1; Right moves
// down (not below 0) and from below 2 wraps to the last index; with both,
// Left's step and then Right's. Gives the last index (0 for an empty list).
std::uint64_t player2_cursor_step(CommandCursor& c, std::uint16_t pad);

// Whether the battle is the two-player Battle Mode: an arena match record
// with its active flag set.
bool versus_active(const SceneBattle& b);

// The fight of the two-player Battle Mode (an active match record and two
// fighters): both fighters are commanded by players, each the other's
// opponent, and player 2 may command from the fight's first frame. Any
// other fight is left as it is.
void take_two_players(const SceneBattle& b, battle::Battle& fight);

// The point 3000 units from an exit at (x, z) along its heading turned by
// half a turn.
std::array<std::int32_t, 2> exit_point(std::array<std::int32_t, 2> exit, std::int32_t heading);

// The names of the partner's four move slots (empty for no move).
std::array<std::vector<std::uint8_t>, 4> move_names(const std::array<std::uint8_t, 4>& moves,
                                                    const main::GameData& data, std::uint16_t kind);

// The item box of a fight frame: dropped without a fight, with an outcome,
// once the flee command is current or in an arena match; opened by Circle
// while no item flies ("Battle: the item box"); stepped and drawn while
// open, its sound cues going to the scene's; closed ("Battle: the item box
// closed") or turned into a throw ("Battle: throws item 0x{:02x}": the
// tamer's pose 6, one of the item out of the bag, the throw from the
// tamer's hand). True when a box was open in this frame, also one that
// closed in it.
bool item_box_step(Overworld& scene, SceneBattle& b, const main::GameData& data, const MapScene& map,
                   ActorQuery& actors);

// The commands of a fight frame while no outcome is set: the mash window,
// player 2's commands in the two-player Battle Mode while it may command
// (Left, Right, Cross on its list: "Battle Mode: player 2 chooses command
// {}"; Square at a full charge of fighter 1: "Battle Mode: player 2's
// finisher"), then with the flee command current the tamer's flight (the fade once the
// partner still stands 20 frames on), otherwise the tamer's facing and
// pose, Left, Right and Cross on the command list, Square's finisher and the
// shout of a taken command (none in the two-player mode). The sounds go to
// the scene's sound codes. With `box_open` (an item box was open in this
// frame, also one whose Cross closed it) the buttons give no command.
void fight_commands(Overworld& scene, SceneBattle& b, const main::GameData& data, MapScene& map, ActorQuery& actors,
                    bool box_open);

}  // namespace kq::scene_view
