/*
 * Keeps the partner's piles in a bounded store and applies what pooping does to the partner.
 * drop_pile picks a tile, finds or frees a slot and queues the world position from tile_centre;
 * the cursor in state.piles carries over between calls and decides which pile gives way. The two
 * after_ functions change the partner and place no pile, so a pile and its consequences take two
 * separate calls.
 */
#include "formats/state/poop.hpp"

#include <optional>

#include "formats/state/partner.hpp"

namespace kq::poop {

using game_state::GameState;

// Tiles are 100 units wide and y runs against the world axis: tile (0, 0) gives (-4950, 4950) and
// tile (99, 99) gives (4950, -4950).
std::array<std::int32_t, 2> tile_centre(std::uint8_t x, std::uint8_t y) { return {x * 100 - 4950, 4950 - y * 100}; }

std::uint64_t drop_pile(GameState& state, const needs::NeedsTables& tables, std::uint8_t map, std::uint8_t x,
                        std::uint8_t y, std::uint16_t facing) {
    game_state::Piles& store = state.piles;
    auto& piles = store.piles;
    const auto size = static_cast<std::int8_t>(tables.kinds.get(state.partner.kind).poop_size);

    // The ranges overlap so that a diagonal facing moves both axes: 1024 gives x + 1 alone, 512
    // gives x + 1 and y - 1, and 0 gives y - 1 alone.
    if (facing >= 256 && facing <= 1791) ++x;
    if (facing >= 2304 && facing <= 3840) --x;
    if (facing >= 1280 && facing <= 2816) ++y;
    if (facing < 769 || facing >= 3328) --y;

    // Replaces the first pile of this map at or after the cursor, wrapping
    // once to slot 0; answers the slot, or nothing when the map holds none.
    auto replace = [&]() -> std::optional<std::uint64_t> {
        for (int pass = 0; pass < 2; ++pass) {
            for (std::uint64_t s = store.current; s < piles.size(); ++s) {
                if (piles[s].map != map) continue;
                piles[s].x = x;
                piles[s].y = y;
                piles[s].size = size;
                ++store.current;
                return s;
            }
            if (pass == 0) store.current = 0;
        }
        return std::nullopt;
    };

    std::uint64_t slot = kCursorSlot;
    bool placed = false;
    std::uint64_t on_map = 0;
    // on_map counts the filled slots of this map before s, so a 17th pile meets the limit before
    // it can take a later empty slot.
    for (std::uint64_t s = 0; s < piles.size() && !placed; ++s) {
        game_state::Pile& pile = piles[s];
        if (pile.map == map && pile.x == x && pile.y == y) {
            // The tile is taken: one random step, and the scan starts again.
            game_state::psx_rand(state.rng);
            switch ((state.rng >> 29) & 3) {
                case 0: --x; break;
                case 1: ++x; break;
                case 2: --y; break;
                default: ++y; break;
            }
            on_map = 0;
            // The loop's ++s wraps this to 0, so the new tile is compared with every slot,
            // including those already passed.
            s = static_cast<std::uint64_t>(-1);
            continue;
        }
        if (on_map >= kPilesPerMap) {
            if (const auto replaced = replace()) slot = *replaced;
            placed = true;
            break;
        }
        if (pile.size == 0) {
            pile = game_state::Pile{map, x, y, size};
            slot = s;
            placed = true;
            break;
        }
        if (pile.map == map) ++on_map;
    }
    if (!placed) {
        // Every slot holds a pile: the one at the cursor gives way.
        piles[store.current % piles.size()] = game_state::Pile{map, x, y, size};
        ++store.current;
        slot = kCursorSlot;
        if (on_map >= kPilesPerMap) {
            if (const auto replaced = replace()) slot = *replaced;
        }
    }

    if (store.current > 99) store.current = 0;
    // Computed only now because the random steps may have moved x and y.
    const auto centre = tile_centre(x, y);
    store.pending_pile_positions.push_back({centre[0], centre[1]});
    if (state.partner.kind != 39) state.partner.virus = static_cast<std::int16_t>(state.partner.virus + 1);
    return slot;
}

void after_ground_poop(GameState& state, const needs::NeedsTables& tables) {
    game_state::Partner& p = state.partner;
    p.condition &= ~partner::kNeedsPoop;
    p.care_mistakes = static_cast<std::int16_t>(p.care_mistakes + 1);
    p.happiness = static_cast<std::int16_t>(p.happiness - 10);
    p.discipline = static_cast<std::int16_t>(p.discipline - 5);
    // The level restarts from a value of the partner's kind, not from zero.
    p.poop_level = tables.kinds.get(p.kind).poop_level_reset;
    partner::lose_poop_weight(state, tables.kinds);
}

void after_toilet(GameState& state, const needs::NeedsTables& tables) {
    game_state::Partner& p = state.partner;
    p.happiness = static_cast<std::int16_t>(p.happiness + 2);
    p.discipline = static_cast<std::int16_t>(p.discipline + 2);
    p.poop_level = tables.kinds.get(p.kind).poop_level_reset;
    p.condition &= ~partner::kNeedsPoop;
    partner::lose_poop_weight(state, tables.kinds);
}

}  // namespace kq::poop
