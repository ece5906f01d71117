#pragma once
// Pad input: the keyboard and up to two gamepads as the PlayStation pad's
// 16-bit button word (the bits of entity_text::kPad*), once for each player,
// and the pad step with which every field frame derives its held and newly
// pressed words.
//
// Player 1's keys: arrows or WASD walk, Control L1, Shift R1, Z or Space
// Cross, X or Backspace Triangle, C Circle, V Square, Enter (either) Start,
// Q Select, F Feed, F5 Save. Player 2's: IJKL walk, U Cross, O Triangle,
// P Circle, Y Square, N L1, M R1, H Start. Keys are physical positions.

#include <cstdint>

#include "engine/input.hpp"
#include "engine/world.hpp"
#include "game/scene_view/overworld.hpp"

namespace kq::scene_view {

// The pad words that systems hand to one another: the gamepads' (low half
// player 1, high half player 2) and the mouse's, ORed into player 1's.
struct Pads {
    std::uint32_t gamepads = 0;
    std::uint16_t pointer = 0;

    bool operator==(const Pads&) const = default;
};

// Player 1's and player 2's keyboard words from the held keys.
std::uint16_t pad_key_table(const engine::ButtonInput<engine::KeyCode>& keys);
std::uint16_t player2_key_table(const engine::ButtonInput<engine::KeyCode>& keys);

// Both players' words: low half the keyboard word of player 1 with the first
// gamepad and the pointer, high half player 2's keys with the second
// gamepad. Absent keys or pads count as nothing held.
std::uint32_t read_pad_buttons(const engine::ButtonInput<engine::KeyCode>* keys, const Pads* pads);

// One gamepad's word: the left stick past 0.5 (exactly 0.5 is no direction)
// or the D-pad, South Cross, East Circle, North Triangle, West Square, the
// shoulders L1 and R1, Start and Select.
std::uint16_t gamepad_word(const engine::Gamepad& pad);
// The first two connected gamepads: the first in the low half, the second in
// the high half; 0 without them.
std::uint32_t gamepads_word(const engine::Gamepads& pads);

// The engine system (PreUpdate, every mode): stores gamepads_word into Pads
// when it differs.
void read_gamepads(engine::World& world);

// The Cross repeat: while a text box waits, Cross held for 18 frames or more
// is let through only on odd frames of the hold.
inline constexpr std::uint32_t kCrossRepeatStart = 18;

// This frame's word of the scripted pad input: the front entry's, which is
// used up once it has no more than one frame left; 0 once the queue is empty.
std::uint16_t take_walk_word(WalkQueue& queue);

// One field frame's pad step on the scene state: the words come from
// `live` (read_pad_buttons) without a walk queue, from the queue's front
// entry (both players) while it has one, and are 0 once it is used up; then
// the Cross repeat, then the pressed and held words of both players.
void pad_step(Overworld& scene, std::uint32_t live);

}  // namespace kq::scene_view
