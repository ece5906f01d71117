#pragma once
// The partner's care rules outside the per-frame needs: the shared lookups by
// kind and the next hunger hour, what items and food do to the partner and
// whether it refuses them, the weight lost by pooping and the distance bands
// of the field, and the changes that follow a battle. Every function is pure
// over the game state and tables passed in; random draws step the state's
// `rng` with the PlayStation generator.

#include <array>
#include <cstdint>
#include <optional>

#include "formats/state/game_state.hpp"
#include "formats/state/needs.hpp"

namespace kq::partner {

// Bits of the Partner field `condition`.
inline constexpr std::uint32_t kSleepy = 0x01;
inline constexpr std::uint32_t kTired = 0x02;
inline constexpr std::uint32_t kHungry = 0x04;
inline constexpr std::uint32_t kNeedsPoop = 0x08;
inline constexpr std::uint32_t kUnhappy = 0x10;
inline constexpr std::uint32_t kInjured = 0x20;
inline constexpr std::uint32_t kSick = 0x40;

// ---- Lookups by kind (zeros, and unused hunger hours, beyond the tables) ----

needs::KindRecord kind_record(const needs::NeedsTables& tables, std::uint8_t kind);
std::uint8_t kind_stage(const needs::NeedsTables& tables, std::uint8_t kind);
// The class byte that selects the kind's sleep schedule; 0 beyond the table.
std::uint8_t kind_attribute(const needs::NeedsTables& tables, std::uint8_t kind);

// Sets `next_hunger_hour` from the clock and the kind's stage and hunger
// hours, and `food_level` to the game minutes until it.
void next_hunger_hour(game_state::GameState& state, const needs::NeedsTables& tables, std::uint8_t kind);

// ---- Feeding and items ----

// One row of the program's food table.
struct FoodEntry {
    std::int16_t offense = 0;
    std::int16_t defense = 0;
    std::int16_t speed = 0;
    std::int16_t brains = 0;
    std::int16_t energy = 0;
    std::int16_t tiredness_down = 0;
    std::int16_t happiness = 0;
    std::int16_t discipline = 0;
    std::int16_t weight = 0;
    std::int16_t lifetime = 0;
    std::int16_t max_hp = 0;
    std::int16_t max_mp = 0;
    std::int16_t hp = 0;
    std::int16_t mp = 0;
    std::int16_t boost_flag = 0;
    std::int16_t boost_value = 0;
    std::int16_t boost_minutes = 0;
    std::int16_t sick_chance = 0;  // percent
    std::uint8_t item = 0;
    std::uint8_t padding = 0;

    bool operator==(const FoodEntry&) const = default;
};

inline constexpr std::size_t kFoodRows = 35;

// The 35 rows, in item order (38..70, 121, 122).
const std::array<FoodEntry, kFoodRows>& food_table();
// The food table row of an item; none for a code that is not food.
std::optional<FoodEntry> food_entry(std::uint8_t item);

// What using an item did to the partner.
struct ItemUseOutcome {
    std::uint8_t fell_sick = 0;    // food only
    std::uint8_t special = 0;      // item 22
    std::uint8_t healed = 0;       // a restorative worked or a medicine cured sickness
    std::uint8_t effect_code = 0;  // restoratives: 0 small, 1 large
    std::uint8_t evolves = 0;      // an evolution item took effect
    std::uint8_t value = 0;        // the target kind of an evolution item, else the item code

    bool operator==(const ItemUseOutcome&) const = default;
};

// True when the partner refuses the offered item.
bool item_reaction(game_state::GameState& state, const needs::NeedsTables& tables, std::uint8_t item);
// Applies one item to the partner (the caller takes it out of the bag).
ItemUseOutcome use_item(game_state::GameState& state, const needs::NeedsTables& tables, std::uint8_t item);
// Applies a food item; true when the partner fell sick from it.
bool feed_food(game_state::GameState& state, const needs::NeedsTables& tables, std::uint8_t item);
// After a food item was used: true when the meal ended the partner's hunger.
bool food_effect(game_state::GameState& state, const needs::NeedsTables& tables, std::uint8_t item);

// ---- Poop and distance ----

// The weight lost after a poop: (a random 0..3 + the kind's poop size) / 4,
// never below 1.
void lose_poop_weight(game_state::GameState& state, const needs::KindTable& kinds);

// A position on the ground: x and z.
using GroundPoint = std::array<std::int32_t, 2>;

// 2 when a lies within 2.5 radii of b, 0 when it lies beyond 3.5 radii, else 1.
std::uint8_t distance_band(GroundPoint a, GroundPoint b, std::uint16_t radius);

// ---- Battles ----

enum class BattleOutcome : std::uint8_t { Lost = 0, Fled = 1, Won = 2, Draw = 3, None = 4 };

// The bits of the battle's flags that the outcome reads: set on maps where a
// won battle gives no time-of-day bytes.
inline constexpr std::uint32_t kNoDaytimeFlag = 0x40;

// The result word of `apply_battle_outcome`: byte 0 and byte 1 are the
// time-of-day bytes (byte 1 the low byte of the condition otherwise), byte 2
// is 1 after a lost or fled battle.
constexpr std::uint8_t result_byte(std::uint32_t result, int n) { return static_cast<std::uint8_t>(result >> (8 * n)); }

// Applies the outcome to the partner's mood, tiredness, hunger and tallies,
// clamps them, and lets twenty game minutes pass.
std::uint32_t apply_battle_outcome(game_state::GameState& state, const needs::NeedsTables& tables,
                                   BattleOutcome outcome, std::uint32_t flags);
// Twenty game minutes at once; returns the partner's condition.
std::uint32_t advance_battle_time(game_state::GameState& state, const needs::NeedsTables& tables);

}  // namespace kq::partner
