#pragma once
// Items used during a battle: the table of item values, the effect of a
// thrown item on the partner and the sparkle lines of the throw.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "base/error.hpp"
#include "formats/battle/battle_hits.hpp"

namespace kq::battle_items {

inline constexpr std::uint32_t kValuesAddress = 0x8013a4d4;

// The 24 little-endian i16 values at 0x8013a4d4.
Result<std::array<std::int16_t, 24>> load_table(std::span<const std::uint8_t> exe_bytes);

struct Popup {
    bool shown = false;
    std::int16_t amount = 0;

    bool operator==(const Popup&) const = default;
};

// What the thrown item did, for the numbers and texts.
struct ItemResult {
    Popup hp;
    Popup mp;
    std::array<Popup, 3> stats{};  // Offense, Defense, Speed
    bool styled = false;
    std::uint8_t style = 0;
    bool status_cured = false;
    std::uint8_t cured_status = 0;  // 0 poison, 1 stun, 2 confusion, 3 held
    bool revived = false;
    std::uint8_t second_flag = 0;  // items 13 and 14
    bool stats_raised = false;

    bool operator==(const ItemResult&) const = default;
};

// Applies battle item `item` (0..21; others do nothing) to the partner.
// `base_stats` are its Offense, Defense and Speed before the battle.
Result<ItemResult> use_item(battle::Battle& battle, std::uint8_t item, std::int16_t mp_cap,
                            std::array<std::int16_t, 3> base_stats, battle_hits::Ports& ports);

// One sparkle line: the x and z of its two ends.
using SparkleLine = std::array<std::int16_t, 4>;

// The sparkle lines of a thrown item, `lines` of them (at most 8), each in
// its own eighth of the turn.
std::vector<SparkleLine> throw_sparkles(std::uint8_t lines, battle::RngCell& rng);

}  // namespace kq::battle_items
