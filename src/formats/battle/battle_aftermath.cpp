/*
 * Takes items out of the tamer's bag and builds the list of commands the partner can be given. The
 * two operations share no state. The first works in place on the game state, changing its random
 * cell and bag with each draw; the second only reads the command-set table and returns a new list.
 */
#include "formats/battle/battle_aftermath.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <initializer_list>

namespace kq::battle {

namespace {

std::vector<std::size_t> filled_slots(const game_state::Inventory& bag) {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < bag.usable_slots(); ++i) {
        if (bag.types[i] != game_state::kEmptySlot) out.push_back(i);
    }
    return out;
}

}  // namespace

std::uint32_t take_random_items(game_state::GameState& state, std::span<std::uint8_t> counts,
                                std::span<const std::uint8_t> kinds,
                                std::array<std::uint8_t, save::kPstatCount>& pstats) {
    game_state::Inventory& bag = state.inventory;
    // The number of draws is fixed from the bag as it stands before the first one, rounded down:
    // 20 filled slots give 300 / 50 = 6, and 3 give 45 / 50 = 0.
    const auto count = static_cast<std::uint32_t>(filled_slots(bag).size() * 15 / 50);
    pstats[kItemsTakenPstat] = static_cast<std::uint8_t>(count);
    for (std::uint32_t n = 0; n < count; ++n) {
        // Listed anew for each draw, since the last one may have emptied several slots of one
        // type; the list can therefore run out early.
        const std::vector<std::size_t> listed = filled_slots(bag);
        if (listed.empty()) break;
        const std::uint16_t value = game_state::psx_rand(state.rng);
        const std::size_t picked = listed[(std::size_t{value} * listed.size()) >> 15];
        const std::uint8_t type = bag.types[picked];
        const auto j = static_cast<std::size_t>(std::find(kinds.begin(), kinds.end(), type) - kinds.begin());
        if (j < kinds.size() && j < counts.size()) {
            // Credited before the loop below clears the amounts. A count of 90 plus 20 is held at
            // 99.
            counts[j] = static_cast<std::uint8_t>(std::min(99, std::min(255, counts[j] + bag.amounts[picked])));
        }
        for (std::size_t i = 0; i < bag.usable_slots(); ++i) {
            if (bag.types[i] != type) continue;
            if (bag.amounts[i] < 100) {
                bag.amounts[i] = 0;
                bag.types[i] = game_state::kEmptySlot;
                bag.names[i] = game_state::kEmptySlot;
            } else {
                // A stack of 120 keeps 21 and its type, so a later draw can pick it again.
                bag.amounts[i] = static_cast<std::uint8_t>(bag.amounts[i] - 99);
            }
        }
    }
    return count;
}

std::vector<std::uint8_t> command_list(const BattleTables& tables, std::int16_t stat,
                                       std::array<std::uint8_t, 3> slots) {
    // At most 11, 1, five commands, three slots and 3: built in place, then copied once.
    std::array<std::uint8_t, 11> list{};
    std::size_t n = 0;
    const auto add = [&](std::initializer_list<std::uint8_t> codes) {
        for (const std::uint8_t c : codes) list[n++] = c;
    };
    add({11, 1});
    bool slot_commands = false;
    if (stat > 499) {
        add({7, 6, 5});
        slot_commands = true;
    } else {
        // Division truncates, so 250 gives set 2 and negative stats give set 0. The largest stat
        // here, 499, gives 4, the last of the five sets.
        const std::size_t h = stat < -99 ? 0 : static_cast<std::size_t>(std::max(0, stat / 100));
        switch (tables.command_sets[h]) {
            case 3: break;
            case 4: add({2}); break;
            case 5: add({4, 2}); break;
            case 7: add({7, 5, 4, 2}); break;
            case 8: add({7, 6, 5, 4, 2}); break;
            case 9:
                add({7, 6, 5});
                slot_commands = true;
                break;
            default: add({7, 6, 5}); break;
        }
    }
    if (slot_commands) {
        for (std::size_t s = 3; s-- > 0;) {
            if (slots[s] != kEmptySlot) add({static_cast<std::uint8_t>(8 + s)});
        }
    }
    add({3});
    return {list.begin(), list.begin() + static_cast<std::ptrdiff_t>(n)};
}

}  // namespace kq::battle
