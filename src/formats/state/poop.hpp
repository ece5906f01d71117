#pragma once
// The partner's poop: the piles it leaves on the maps (a bounded store that
// is saved with the game), and its updates after pooping on the ground or on
// a toilet.

#include <array>
#include <cstdint>

#include "formats/state/game_state.hpp"
#include "formats/state/needs.hpp"

namespace kq::poop {

// At most this many piles of one map are kept; a further one replaces one.
inline constexpr std::uint64_t kPilesPerMap = 16;
// The slot `drop_pile` reports when it overwrote the slot at the cursor.
inline constexpr std::uint64_t kCursorSlot = 100;

// The world position (x, z) of the centre of tile (x, y).
std::array<std::int32_t, 2> tile_centre(std::uint8_t x, std::uint8_t y);

// Stores a pile of the partner's size at the tile beside (x, y) that
// `facing` (4096 a turn) points to, moved at random off tiles that already
// hold one, and queues its world position for display. Returns the slot.
std::uint64_t drop_pile(game_state::GameState& state, const needs::NeedsTables& tables, std::uint8_t map,
                        std::uint8_t x, std::uint8_t y, std::uint16_t facing);

// The partner after pooping on the ground: a care mistake, less happiness
// and discipline, the poop level reset and the weight loss.
void after_ground_poop(game_state::GameState& state, const needs::NeedsTables& tables);
// The partner after using a toilet.
void after_toilet(game_state::GameState& state, const needs::NeedsTables& tables);

}  // namespace kq::poop
