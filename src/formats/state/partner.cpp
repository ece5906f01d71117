/*
 * Applies the raising rules to the partner held in the game state: eating and items, battles,
 * rebirth and evolution, the per-frame care tick, and walking after the tamer. Most functions
 * change the state in place and return a small outcome or a list of events for the caller to act
 * on. They share the condition bits, the timers and one random word, so the number and order of
 * draws is part of the behaviour, even where a drawn value is dropped. Looking up a kind beyond
 * the tables gives defaults instead of an error. The field movement at the end keeps its own state
 * and its own random word.
 */
#include "formats/state/partner.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "formats/script/collision.hpp"
#include "formats/script/map_camera.hpp"
#include "formats/state/evolution_check.hpp"

namespace kq::partner {

using game_state::GameState;
using game_state::psx_rand;

namespace {

// Keeps the low 16 bits, so 40000 becomes -25536. Sums that may leave the 16-bit range have to be
// limited before they come here.
std::int16_t to16(std::int32_t v) { return static_cast<std::int16_t>(v); }
std::int32_t sat16(std::int32_t v) { return std::clamp(v, -32768, 32767); }
// value + add, saturated at the 16-bit limits, then held at most at `cap`.
std::int16_t add_capped(std::int16_t value, std::int32_t add, std::int32_t cap) {
    // Saturating comes first so that the narrowing cannot wrap: 32000 + 9999 is held at 32767 and
    // then at a cap of 9999. A value already above the cap is pulled down to it. There is no lower
    // limit other than -32768.
    return to16(std::min(sat16(value + add), cap));
}

// The value of the next generator step times 10, shifted right by 15 (0..9).
std::int32_t tenth_draw(std::uint32_t& rng) { return psx_rand(rng) * 10 >> 15; }
// Maps a 15-bit draw to 0..99: 16384 gives 50 and 32767 gives 99.
std::int32_t percent_of(std::uint16_t value) { return value * 100 >> 15; }

// The rows fill FoodEntry by position, so a change to the order of its fields has to be made in
// all rows too. Lookups go by item code, not by row number.
constexpr std::array<FoodEntry, kFoodRows> kFoodTable = {{
    {0, 0, 0, 0, 12, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 38},
    {0, 0, 0, 0, 24, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 39},
    {0, 0, 0, 0, 35, 5, 3, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 40},
    {0, 0, 0, 0, 10, 0, 0, 0, -2, 0, 0, 0, 0, 0, 41, 12, 6, 0, 41},
    {0, 0, 0, 0, 15, 0, 0, 0, 3, 0, 0, 0, 0, 0, 22, 12, 6, 0, 42},
    {0, 0, 0, 0, 9, 50, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 43},
    {0, 0, 0, 0, 12, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 44},
    {0, 0, 0, 0, 19, 0, 0, 50, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 45},
    {10, 10, 10, 10, 38, 0, 0, 0, 4, 0, 100, 100, 0, 0, 0, 0, 0, 0, 46},
    {0, 0, 0, 0, 22, 0, 0, 0, 2, 0, 0, 0, 0, 0, 63, 15, 6, 0, 47},
    {0, 0, 0, 0, 30, 0, 50, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 48},
    {0, 0, 0, 0, 25, 20, 20, 20, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 49},
    {0, 0, 0, 0, 40, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 50},
    {0, 0, 0, 0, 100, 0, 0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 51},
    {0, 0, 0, 0, 20, 0, 0, 0, 2, 0, 0, 0, 9999, 0, 0, 0, 0, 0, 52},
    {0, 0, 0, 0, 16, 0, 0, 0, 2, 0, 0, 0, 0, 9999, 0, 0, 0, 0, 53},
    {0, 0, 0, 0, 33, 0, 0, 0, -5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 54},
    {0, 0, 0, 0, 24, 0, 0, 0, 2, 0, 0, 0, 1000, 1000, 0, 0, 0, 0, 55},
    {20, 0, 0, 0, 20, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 56},
    {0, 20, 0, 0, 20, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 57},
    {0, 0, 20, 0, 20, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 58},
    {0, 0, 0, 20, 20, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 59},
    {0, 0, 0, 0, 20, 0, 0, 0, 2, 0, 200, 0, 0, 0, 0, 0, 0, 0, 60},
    {0, 0, 0, 0, 20, 0, 0, 0, 2, 0, 0, 200, 0, 0, 0, 0, 0, 0, 61},
    {0, 0, 0, 0, 8, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 62},
    {0, 0, 0, 0, 12, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 63},
    {0, 0, 0, 0, 22, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 64},
    {1, 1, 1, 1, 27, 0, 0, 0, -2, 0, 10, 10, 0, 0, 0, 0, 0, 0, 65},
    {0, 0, 0, 0, 49, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 66},
    {0, 0, 0, 0, 35, 0, 0, 0, 4, 3, 0, 0, 9999, 9999, 0, 0, 0, 20, 67},
    {0, 0, 0, 0, 30, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 100, 68},
    {0, 0, 0, 0, 15, 30, 30, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 30, 69},
    {0, 0, 0, 0, 50, 50, 50, 0, 3, 20, 0, 0, 0, 0, 0, 0, 0, 5, 70},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1000, 0, 0, 0, 0, 121},
    {0, 0, 0, 0, 32, 0, 0, 0, 0, 0, 0, 0, 1000, 0, 0, 0, 0, 20, 122},
}};

// Indexed by item code for HP (items 0..3) and by item code minus 4 for MP (items 4..6), so the
// last amount is used for HP alone. The effect codes below run in parallel with it.
constexpr std::array<std::int16_t, 4> kRestore = {500, 1500, 5000, 9999};
constexpr std::array<std::uint8_t, 4> kRestoreEffect = {0, 0, 1, 1};

// Row number is the item code minus 23. Speed comes before brains in the fields, so the third row
// raises brains and the fourth raises speed. The last three rows pay for their gains with 24 units
// of lifetime.
struct Booster {
    std::int16_t offense, defense, speed, brains, max_hp, max_mp, lifetime;
};
// Items 23..31.
constexpr std::array<Booster, 9> kBoosters = {{
    {50, 0, 0, 0, 0, 0, 0},
    {0, 50, 0, 0, 0, 0, 0},
    {0, 0, 0, 50, 0, 0, 0},
    {0, 0, 50, 0, 0, 0, 0},
    {0, 0, 0, 0, 500, 0, 0},
    {0, 0, 0, 0, 0, 500, 0},
    {100, 0, 0, 100, 0, 0, -24},
    {0, 100, 100, 0, 0, 0, -24},
    {0, 0, 0, 0, 1000, 1000, -24},
}};

// The kind's favourite food; 0xFF beyond the table.
std::uint8_t favourite_food(const needs::NeedsTables& tables, std::uint8_t kind) {
    // The plain record lookup would give 0 here, which is also an item code; 0xFF keeps item 0
    // from counting as the favourite of an unknown kind.
    return kind < tables.kinds.records.size() ? tables.kinds.records[kind].favourite_food : 0xFF;
}

// Evolution items with fixed targets: 125, 126, 127.
constexpr std::array<std::uint8_t, 3> kFixedEvolutionTargets = {64, 63, 65};

// The hours of the first and second time-of-day bytes after a won battle, by hour - 6.
constexpr std::array<std::uint8_t, 15> kDaytimeFirst = {2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
constexpr std::array<std::uint8_t, 15> kDaytimeSecond = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1};

}  // namespace

// ---- Lookups ----

needs::KindRecord kind_record(const needs::NeedsTables& tables, std::uint8_t kind) { return tables.kinds.get(kind); }

std::uint8_t kind_stage(const needs::NeedsTables& tables, std::uint8_t kind) { return tables.stage(kind); }

// A kind beyond the table reads as class 0, because the default record is all zeros in this field.
std::uint8_t kind_attribute(const needs::NeedsTables& tables, std::uint8_t kind) {
    return tables.kinds.get(kind).class_byte;
}

// Picks the next meal hour and sets food_level to the minutes left until then. Stages 1 and 2 eat
// on a fixed grid of two or three hours: in stage 1, hour 7 gives 8 and hour 23 gives 0. Every
// other stage, including 0 for an unknown creature, uses the hour list of its kind.
void next_hunger_hour(GameState& state, const needs::NeedsTables& tables, std::uint8_t kind) {
    const std::int32_t h = state.clock.hour, m = state.clock.minute;
    std::int32_t next;
    switch (tables.stage(kind)) {
        case 1: next = (h / 2 * 2 + 2) % 24; break;
        case 2: next = (h / 3 * 3 + 3) % 24; break;
        default: {
            const needs::KindRecord record = tables.kinds.get(kind);
            // The search stops at the first unused slot, which relies on the hours being packed at
            // the front in ascending order.
            const auto end = std::find(record.hunger_hours.begin(), record.hunger_hours.end(), needs::kNoHour);
            auto first_after = [&](std::int32_t hour) -> std::optional<std::int32_t> {
                for (auto it = record.hunger_hours.begin(); it != end; ++it) {
                    if (*it > hour) return *it;
                }
                return std::nullopt;
            };
            // Searching from the stored hour keeps a partner fed early from getting the same meal
            // again: with meals at 8, 12 and 18, a stored 12 at hour 11 moves on to 18. When
            // nothing follows the stored hour, the search restarts from the present hour, so a
            // stored 18 at hour 17 stays 18.
            const std::int32_t stored = state.partner.next_hunger_hour;
            std::optional<std::int32_t> found = stored < h ? first_after(h) : first_after(stored);
            if (!found && stored >= h) found = first_after(h);
            // Tomorrow's first hour (0xFF when the kind lists none).
            next = found ? *found : record.hunger_hours[0];
        }
    }
    state.partner.next_hunger_hour = to16(next);
    // A meal hour below the present one belongs to tomorrow and gets a day of 1440 minutes added.
    // At 22:30 with the next meal at hour 0 this gives 1440 - 1320 - 30 = 90.
    state.partner.food_level = to16(next * 60 + (next < h ? 1440 : 0) - h * 60 - m);
}

// ---- Feeding and items ----

const std::array<FoodEntry, kFoodRows>& food_table() { return kFoodTable; }

std::optional<FoodEntry> food_entry(std::uint8_t item) {
    for (const FoodEntry& e : kFoodTable) {
        if (e.item == item) return e;
    }
    return std::nullopt;
}

// One draw is spent and the refused mark cleared before any exit, so even items 33..37, which
// return true at once, move the generator. Items below 38 are then tested against discipline, and
// whatever passes that is tested as a favourite food offered to a partner that is not hungry.
bool item_reaction(GameState& state, const needs::NeedsTables& tables, std::uint8_t item) {
    game_state::Partner& p = state.partner;
    p.refused_fav_food = 0;
    psx_rand(state.rng);
    // The word is kept because the favourite test further down uses this first draw, not the two
    // that the discipline test may spend in between.
    const std::uint32_t r1 = state.rng;
    if (item >= 33 && item <= 37) return true;
    // A scold flag of 2 is used up here and makes the next offered item go through without the
    // discipline or favourite test.
    if (state.scold_flag == 2) {
        state.scold_flag = 0;
        return false;
    }
    if (item < 38) {
        const std::int32_t percent = percent_of(psx_rand(state.rng));
        const std::int32_t tenth = tenth_draw(state.rng);
        // With discipline 60 and a tenth of 4 the limit is 36, so percentages 0..35 return true
        // and raise the scold flag. At discipline 100 the limit is 0 or less and the test cannot
        // hit.
        if (percent < 100 - (p.discipline + tenth)) {
            state.scold_flag = 1;
            return true;
        }
    }
    const std::uint8_t favourite = favourite_food(tables, p.kind);
    if ((p.condition & kHungry) != 0) return false;
    // Takes 14 bits of the kept word, 0..16383, of which 0..3276 pass: about one time in five.
    if (((r1 >> 17) & 0x3fff) > 3276) return false;
    if (item != favourite) return false;
    p.refused_fav_food = 2;
    return true;
}

// Dispatches on ranges of item codes. An outcome that comes back with its flags at zero means
// nothing was healed, evolved or made sick, which is also what codes without a branch give. The
// value field holds the item itself unless an evolution replaces it with the target kind.
ItemUseOutcome use_item(GameState& state, const needs::NeedsTables& tables, std::uint8_t item) {
    game_state::Partner& p = state.partner;
    ItemUseOutcome out;
    out.value = item;

    if (item <= 6) {
        // At 0 HP these items do nothing and leave healed at 0, so the caller can tell that there
        // was no effect.
        if (p.hp == 0) return out;
        const std::size_t i = item <= 3 ? item : item - 4;
        if (item <= 3) {
            p.hp = add_capped(p.hp, kRestore[i], p.max_hp);
        } else {
            p.mp = add_capped(p.mp, kRestore[i], p.max_mp);
        }
        out.healed = 1;
        out.effect_code = kRestoreEffect[i];
    } else if (item == 7 || item == 9) {
        if (p.hp == 0) return out;
        p.hp = add_capped(p.hp, 1500, p.max_hp);
        p.mp = add_capped(p.mp, 1500, p.max_mp);
        out.healed = 1;
    } else if (item == 11 || item == 12) {
        // Unlike the other restoring items, these two do not stop at 0 HP. Item 11 adds half of
        // the maximum, so 0 of 750 becomes 375, and item 12 fills up to the maximum.
        p.hp = add_capped(p.hp, item == 11 ? p.max_hp / 2 : 9999, p.max_hp);
        out.healed = 1;
        out.effect_code = 1;
    } else if (item == 13 || item == 14) {
        if (p.hp == 0) return out;
        // An injury is mended by either item without fail, yet a draw is spent on it, which shifts
        // the one that decides the sickness below.
        if ((p.condition & kInjured) != 0) {
            psx_rand(state.rng);
            p.condition &= ~kInjured;
            p.injury_timer = 0;
        }
        if ((p.condition & kSick) != 0) {
            const std::int32_t t = tenth_draw(state.rng);
            // Item 13 cures on a draw of 0 or 1, two times in ten. Item 14 accepts all ten values,
            // but its draw is still taken.
            if (t < (item == 13 ? 2 : 10)) {
                p.condition &= ~kSick;
                p.sickness_timer = 0;
                p.area_effect_timer = 0;
                out.healed = 1;
            }
        }
    } else if (item == 22) {
        out.special = 1;
    } else if (item >= 23 && item <= 31) {
        const Booster& b = kBoosters[item - 23];
        p.offense = add_capped(p.offense, b.offense, 999);
        p.defense = add_capped(p.defense, b.defense, 999);
        p.speed = add_capped(p.speed, b.speed, 999);
        p.brains = add_capped(p.brains, b.brains, 999);
        p.max_hp = add_capped(p.max_hp, b.max_hp, 9999);
        p.max_mp = add_capped(p.max_mp, b.max_mp, 9999);
        // Lifetime is held at 0 from below: 10 left with a loss of 24 gives 0, not -14.
        p.lifetime = to16(std::max(p.lifetime + b.lifetime, 0));
        if (item >= 29) {
            // A 10 % chance on the stepped word's value.
            if (psx_rand(state.rng) <= 3276) {
                // The subtraction is done in int and clamped before narrowing, so level 0 stays 0
                // where a plain byte decrement would give 255.
                state.tamer_level = static_cast<std::uint8_t>(std::clamp(state.tamer_level - 1, 0, 10));
            }
        }
    } else if (item == 32) {
        // Does nothing unless the partner needs to go. Otherwise it acts as a finished visit: the
        // level is refilled, the need cleared and weight lost.
        if ((p.condition & kNeedsPoop) != 0) {
            p.poop_level = tables.kinds.get(p.kind).poop_level_reset;
            p.condition &= ~kNeedsPoop;
            lose_poop_weight(state, tables.kinds);
        }
    } else if (food_entry(item)) {
        out.fell_sick = feed_food(state, tables, item) ? 1 : 0;
    } else if (item >= 71 && item <= 114) {
        const std::size_t i = item - 71u;
        // Codes 71..114 map to indices 0..43 of a list whose length comes from loaded data, so
        // both the index and the target found there are checked before use.
        if (i >= tables.evolution.item_targets.size()) return out;
        const std::uint8_t target = tables.evolution.item_targets[i];
        if (target >= tables.stages.size()) return out;
        // The target has to lie exactly one stage above the partner: stage 3 accepts a target of
        // stage 4 and rejects 3 or 5. The three items from 125 on have no such condition.
        if (tables.stages[target] - 1 != tables.stage(p.kind)) return out;
        // This flag marks the evolution as item-made until evolve_to runs; there it switches off
        // the stat changes and the extra lifetime.
        state.item_evolution_pending = 1;
        out.evolves = 1;
        out.value = target;
    } else if (item >= 125 && item <= 127) {
        state.item_evolution_pending = 1;
        out.evolves = 1;
        out.value = kFixedEvolutionTargets[item - 125u];
    }
    return out;
}

// Applies everything one food does to the body and returns whether it made the partner sick.
// Ending hunger and the change of mood from a meal out of time are left to food_effect.
bool feed_food(GameState& state, const needs::NeedsTables& tables, std::uint8_t item) {
    const std::optional<FoodEntry> entry = food_entry(item);
    if (!entry) return false;
    const FoodEntry& e = *entry;
    game_state::Partner& p = state.partner;
    const needs::KindRecord kind = tables.kinds.get(p.kind);

    std::int32_t gain = e.energy;
    std::int32_t happiness_gain = e.happiness;
    if (item == favourite_food(tables, p.kind)) {
        // A favourite is worth 1.4 times its energy, rounded down, so 35 becomes 49; it also gives
        // two more points of happiness.
        gain = to16(gain * 14 / 10);
        happiness_gain = e.happiness + 2;
    }
    p.energy = to16(std::min<std::int32_t>(kind.energy_cap, p.energy + gain));
    p.tiredness = to16(std::max(p.tiredness - e.tiredness_down, 0));
    p.happiness = to16(std::min(p.happiness + happiness_gain, 100));
    p.discipline = to16(std::min(p.discipline + e.discipline, 100));
    p.weight = to16(std::clamp(p.weight + e.weight, 1, 99));
    p.poop_level = to16(p.poop_level - 1);
    // Every food overwrites the training boost, so one without a boost ends a boost still running.
    // Otherwise care_tick takes one from the timer per tick and clears the flag when it runs out.
    p.train_boost_flag = e.boost_flag;
    p.train_boost_value = e.boost_value;
    p.train_boost_timer = to16(e.boost_minutes * game_state::kFramesPerHour);

    bool fell_sick = false;
    // The draw stands on the left so that it is spent even if the partner is already sick. The
    // percentage tops out at 99, so a chance of 100 hits every time. New sickness replaces an
    // injury instead of adding to it.
    if (percent_of(psx_rand(state.rng)) < e.sick_chance && (p.condition & kSick) == 0) {
        p.condition |= kSick;
        p.times_being_sick = to16(p.times_being_sick + 1);
        p.sickness_timer = 1;
        if ((p.condition & kInjured) != 0) {
            p.condition &= ~kInjured;
            p.injury_timer = 0;
        }
        fell_sick = true;
    }
    p.lifetime = to16(p.lifetime + e.lifetime);

    // The maxima rise before HP and MP are refilled, so the meal can fill the room it has just
    // made: 500 of 500 with +10 to the maximum and +100 HP ends at 510 of 510.
    p.max_hp = add_capped(p.max_hp, e.max_hp, 9999);
    p.max_mp = add_capped(p.max_mp, e.max_mp, 9999);
    p.hp = add_capped(p.hp, e.hp, p.max_hp);
    p.mp = add_capped(p.mp, e.mp, p.max_mp);
    p.offense = add_capped(p.offense, e.offense, 999);
    p.defense = add_capped(p.defense, e.defense, 999);
    p.speed = add_capped(p.speed, e.speed, 999);
    p.brains = add_capped(p.brains, e.brains, 999);
    return fell_sick;
}

// Judges the meal by hunger and stored energy, and returns true when it ended the hunger. It adds
// no energy itself, so the gain of this meal counts only if feed_food ran before. Feeding a
// partner that is not hungry costs happiness and discipline. The mood values are not clamped here;
// the care tick and the battle outcome bring them back into range.
bool food_effect(GameState& state, const needs::NeedsTables& tables, std::uint8_t item) {
    if (!food_entry(item)) return false;
    game_state::Partner& p = state.partner;
    if ((p.condition & kHungry) == 0) {
        p.happiness = to16(p.happiness - 3);
        p.discipline = to16(p.discipline - 2);
        return false;
    }
    // Still short of energy: the hunger stays, and so does its running timer, until more food
    // lifts the energy to the threshold.
    if (p.energy < tables.kinds.get(p.kind).hunger_threshold) return false;
    p.happiness = to16(p.happiness + 5);
    p.discipline = to16(p.discipline + 1);
    p.condition &= ~kHungry;
    // Schedules the following meal and refills food_level; without this the next care tick could
    // find the level at 0 or below and make the partner hungry again.
    next_hunger_hour(state, tables, p.kind);
    p.starvation_timer = 0;
    return true;
}

// ---- Poop and distance ----

void lose_poop_weight(GameState& state, const needs::KindTable& kinds) {
    game_state::Partner& p = state.partner;
    psx_rand(state.rng);
    // Two high bits of the word give 0..3, which decides how the division rounds. A size of 5
    // loses 1 for 0, 1 or 2 and loses 2 for 3. The weight stays at 1 or more.
    const std::int32_t loss = static_cast<std::int32_t>(((state.rng >> 29) & 3) + kinds.get(p.kind).poop_size) / 4;
    p.weight = to16(std::max(p.weight - loss, 1));
}

// Returns 2 when nearer than two and a half radii, 0 when farther than three and a half, and 1 in
// between, with both limits counted as in between. Squared distances are compared, so no root is
// needed.
std::uint8_t distance_band(GroundPoint a, GroundPoint b, std::uint16_t radius) {
    // Wide enough that no pair of positions wraps.
    __extension__ using Wide = __int128;
    const Wide dx = static_cast<Wide>(a[0]) - b[0];
    const Wide dz = static_cast<Wide>(a[1]) - b[1];
    const Wide d2 = dx * dx + dz * dz;
    // The halving is done in whole numbers before squaring: a radius of 100 gives limits of 250
    // and 350, while 101 gives 252 and 353.
    const Wide near = static_cast<Wide>(radius * 5 / 2) * (radius * 5 / 2);
    const Wide far = static_cast<Wide>(radius * 7 / 2) * (radius * 7 / 2);
    if (d2 > far) return 0;
    if (d2 < near) return 2;
    return 1;
}

// ---- Battles ----

std::uint32_t apply_battle_outcome(GameState& state, const needs::NeedsTables& tables, BattleOutcome outcome,
                                   std::uint32_t flags) {
    // Applies the mood and fatigue of the result, clamps, lets the battle time pass, and then
    // packs the answer. Byte 2 is 1 for outcome codes 0 and 1; bytes 0 and 1 carry the low
    // condition bits or the codes for the time of day.
    game_state::Partner& p = state.partner;
    const auto code = static_cast<std::uint8_t>(outcome);
    std::int32_t mp_extra = 0;
    if (p.max_mp != 0 && p.mp < p.max_mp - p.max_mp / 5) mp_extra = (p.max_mp - p.mp) / p.max_mp * 10;

    if (outcome == BattleOutcome::Lost) {
        p.happiness = to16(p.happiness - 30);
        p.discipline = to16(p.discipline - 20);
    } else if (outcome == BattleOutcome::Fled) {
        p.discipline = to16(p.discipline - 6);
        p.happiness = to16(p.happiness - 10);
        p.tiredness = to16(p.tiredness + 7 + mp_extra);
        p.food_level = to16(p.food_level - 15);
    } else {
        // Won, Draw and any other value above Fled.
        p.happiness = to16(p.happiness + 2);
        p.tiredness = to16(p.tiredness + 5 + mp_extra);
        p.food_level = to16(p.food_level - 15);
        p.battles = to16(p.battles + 1);
    }

    // The changes above are added without limits and brought into range together, before the time
    // step reads the energy. The food level is left out because it may go below 0, which the care
    // tick takes as hunger.
    p.happiness = to16(std::clamp<std::int32_t>(p.happiness, -100, 100));
    p.discipline = to16(std::clamp<std::int32_t>(p.discipline, 0, 100));
    p.tiredness = to16(std::clamp<std::int32_t>(p.tiredness, 0, 100));
    p.energy = to16(std::clamp<std::int32_t>(p.energy, 0, tables.kinds.get(p.kind).energy_cap));
    p.weight = to16(std::clamp<std::int32_t>(p.weight, 1, 99));

    const std::uint32_t condition = advance_battle_time(state, tables);

    std::uint32_t byte0 = 0, byte1 = condition & 0xff;
    if (code > 1 && (flags & kNoDaytimeFlag) == 0) {
        // Read after the battle time has been added, so a fight begun at 5:50 counts as hour 6.
        const std::int32_t hour = state.clock.hour;
        if (hour >= 6 && hour <= 20) {
            // The first table goes to the higher byte. Hour 6 gives 0x0201, hour 16 gives 0x0001,
            // hour 20 gives 0x0101, and the other hours give 0.
            byte1 = kDaytimeFirst[static_cast<std::size_t>(hour - 6)];
            byte0 = kDaytimeSecond[static_cast<std::size_t>(hour - 6)];
        } else {
            byte1 = 0;
            byte0 = 0;
        }
    }
    const std::uint32_t byte2 = code <= 1 ? 1 : 0;
    return byte0 | (byte1 << 8) | (byte2 << 16);
}

// Moves the clock on by twenty minutes in one go and does by hand what the care tick would have
// done meanwhile. At most one hour can roll over, so a single carry is enough: minute 50 becomes
// minute 10 of the next hour.
std::uint32_t advance_battle_time(GameState& state, const needs::NeedsTables& tables) {
    game_state::Partner& p = state.partner;
    game_state::Clock& c = state.clock;
    c.minute = to16(c.minute + 20);
    c.frame = static_cast<std::uint16_t>(c.frame + 20 * game_state::kFramesPerMinute);
    if (c.minute >= 60) {
        c.minute = to16(c.minute - 60);
        c.hour = to16(c.hour + 1);
        p.lifetime = to16(std::max(p.lifetime - 1, 0));
        if ((p.condition & kSleepy) != 0) {
            p.sickness_counter = to16(p.sickness_counter + 1);
            p.missed_sleep_hours = to16(p.missed_sleep_hours + 1);
        }
        if ((p.condition & kSick) != 0) {
            p.sickness_tries = to16(p.sickness_tries + 1);
            p.sickness_timer = to16(p.sickness_timer + 1);
        }
        if ((p.condition & kInjured) != 0) p.injury_timer = to16(p.injury_timer + 1);
        if (c.hour >= 24) {
            c.hour = 0;
            c.day = to16(c.day + 1);
            // After midnight the frame counter restarts from the minutes already past, which keeps
            // it in step with the hour and minute fields.
            c.frame = static_cast<std::uint16_t>(c.minute * game_state::kFramesPerMinute);
            if (c.day >= 30) {
                c.day = 0;
                c.year = static_cast<std::uint8_t>(c.year + 1 >= 100 ? 0 : c.year + 1);
            }
        }
    }

    if ((p.condition & kHungry) != 0) {
        // These amounts match the tick's own rates: it takes one from this timer every ten frames
        // and one from pooping_timer each frame, so 40 and 400 stand for the same 400 frames.
        // Likewise poop_level falls by one per ten minutes and food_level by one per minute.
        p.starvation_timer = to16(p.starvation_timer - 40);
        if (p.starvation_timer <= 0 && p.energy < tables.kinds.get(p.kind).hunger_threshold) {
            p.care_mistakes = to16(p.care_mistakes + 1);
        }
    } else {
        p.food_level = to16(p.food_level - 20);
    }
    if ((p.condition & kNeedsPoop) != 0) {
        p.pooping_timer = to16(p.pooping_timer - 400);
    } else {
        p.poop_level = to16(p.poop_level - 2);
    }
    return p.condition;
}

// ---- Schedule and new partner ----

namespace {

// The sleep schedule of the kind's class: schedule 0 beyond the kind table,
// an all-zero one for a class byte above 7.
needs::SleepSchedule class_schedule(const needs::NeedsTables& tables, std::uint8_t kind) {
    const std::uint8_t c = kind_attribute(tables, kind);
    return c < tables.sleep_schedules.size() ? tables.sleep_schedules[c] : needs::SleepSchedule{};
}

void copy_schedule_times(game_state::Partner& p, const needs::SleepSchedule& s) {
    p.sleepy_hour = s.sleepy_hour;
    p.sleepy_minute = s.sleepy_minute;
    p.wakeup_hour = s.wakeup_hour;
    p.wakeup_minute = s.wakeup_minute;
}

void set_bit(std::array<std::uint32_t, 2>& learned, std::uint8_t id) {
    // Id 40 sets bit 8 of the second word. Ids from 64 on have no bit and are dropped, which also
    // keeps the index inside the two words.
    if (id < 64) learned[id / 32] |= 1u << (id % 32);
}

// Marks a technique learned; 44 and 48 go together, and so do 55 and 57.
void learn(std::array<std::uint32_t, 2>& learned, std::uint8_t id) {
    set_bit(learned, id);
    if (id == 44 || id == 48) {
        set_bit(learned, 44);
        set_bit(learned, 48);
    } else if (id == 55 || id == 57) {
        set_bit(learned, 55);
        set_bit(learned, 57);
    }
}

// The move slot code of the kind's last technique that is a finisher (ids
// 58..112); kNoMove when none is.
std::uint8_t finisher_slot(const std::optional<TechniqueRecord>& record) {
    if (!record) return kNoMove;
    // Counts down through an unsigned index, testing before it decrements, so slot 0 is still
    // visited and the loop ends without wrapping. The first hit is therefore the last finisher in
    // the list.
    for (std::size_t i = kTechniquesPerKind; i-- > 0;) {
        const std::uint8_t id = record->id(i);
        if (id >= 58 && id <= 112) return static_cast<std::uint8_t>(kFirstTechniqueCode + i);
    }
    return kNoMove;
}

// First technique id of each learning range. A range covers the base and the eight ids after it,
// so range 1 spans 40..48.
constexpr std::array<std::uint8_t, 7> kLearningRangeBase = {0, 40, 8, 32, 16, 24, 49};

struct RebirthBase {
    std::uint8_t kind;
    std::int16_t max_hp, max_mp, offense, defense, speed, brains;
};
// The low two bits of the egg number pick the row, so there have to be four. After that the rows
// are searched by kind.
constexpr std::array<RebirthBase, 4> kRebirthBase = {{
    {1, 90, 110, 10, 11, 9, 10},
    {15, 120, 100, 16, 8, 8, 6},
    {29, 100, 140, 12, 6, 6, 8},
    {43, 100, 120, 8, 8, 8, 8},
}};

// Holds the stats at their limits and HP and MP at the maxima.
void cap_stats(game_state::Partner& p, bool cap_hp_mp) {
    // The maxima are capped first so that HP and MP are then compared with their final values.
    // Only upper limits are applied.
    p.max_hp = std::min<std::int16_t>(p.max_hp, 9999);
    p.max_mp = std::min<std::int16_t>(p.max_mp, 9999);
    p.offense = std::min<std::int16_t>(p.offense, 999);
    p.defense = std::min<std::int16_t>(p.defense, 999);
    p.speed = std::min<std::int16_t>(p.speed, 999);
    p.brains = std::min<std::int16_t>(p.brains, 999);
    if (cap_hp_mp) {
        p.hp = std::min(p.hp, p.max_hp);
        p.mp = std::min(p.mp, p.max_mp);
    }
}

// The six stats in the order of `glim_backup`.
std::array<std::int16_t*, 6> six_stats(game_state::Partner& p) {
    // The stat tables in rebirth and evolution are matched to these pointers by index, so their
    // order has to change together with this one. The pointers lead into the partner passed in,
    // and writing through them changes it.
    return {&p.max_hp, &p.max_mp, &p.offense, &p.defense, &p.speed, &p.brains};
}

// Saturates where to16 would wrap, so a scaled stat that grows too large ends at 32767 for the
// caps to bring down.
std::int16_t clamp16(std::int32_t v) { return to16(sat16(v)); }

}  // namespace

// Sets the sleeping times for a kind. Above stage 2 they come from the schedule of its class.
// Younger partners, and creatures of unknown stage, get times counted from the present hour.
void set_schedule(GameState& state, const needs::NeedsTables& tables, std::uint8_t kind) {
    game_state::Partner& p = state.partner;
    const std::uint8_t stage = tables.stage(kind);
    const needs::SleepSchedule s = class_schedule(tables, kind);
    if (stage > 2) {
        copy_schedule_times(p, s);
        p.hours_awake_default = s.hours_awake;
        p.hours_asleep_default = s.hours_asleep;
        // Counted in units of ten minutes, six to the hour, so 16 waking hours are 96. The care
        // tick shortens this value when the partner is tired.
        p.time_awake_today = to16(s.hours_awake * 6);
    } else {
        const std::int32_t awake = stage == 1 ? 3 : 7;
        const std::int32_t asleep = s.hours_asleep;
        // The drawn value is not used, but the step moves the shared generator, so removing it
        // would change all later draws.
        psx_rand(state.rng);
        p.sleepy_hour = to16((state.clock.hour + awake) % 24);
        p.sleepy_minute = 0;
        // Built on the sleepy hour just computed. A stage 2 partner at hour 20 that sleeps 8 hours
        // gets sleepy at (20 + 7) % 24 = 3 and wakes at 11.
        p.wakeup_hour = to16((p.sleepy_hour + asleep) % 24);
        p.wakeup_minute = 0;
        p.hours_awake_default = to16(awake);
        p.hours_asleep_default = to16(asleep);
        p.time_awake_today = to16(awake * 6);
    }
    p.sickness_counter = 0;
    p.tiredness_sleep_timer = 0;
}

// Starts a partner of the given kind with fresh care values. Stats, moves and learned techniques
// are not touched here.
void set_kind(GameState& state, const needs::NeedsTables& tables, std::uint8_t kind) {
    game_state::Partner& p = state.partner;
    const needs::KindRecord record = tables.kinds.get(kind);
    state.item_evolution_pending = 0;
    p.kind = kind;
    p.condition = 0;
    set_schedule(state, tables, kind);
    p.missed_sleep_hours = 0;
    p.poop_level = record.poop_level_reset;
    p.pooping_timer = -1;
    p.virus = 0;
    p.tiredness = 0;
    p.happiness = 50;
    p.discipline = 50;
    next_hunger_hour(state, tables, kind);
    // Starting at the threshold means the new partner is not counted as underfed, and a first meal
    // can end its hunger.
    p.energy = record.hunger_threshold;
    p.lifetime = 360;
    p.weight = record.starting_weight;
    p.care_mistakes = 0;
    p.evo_timer = 0;
    p.sickness_timer = 0;
    p.injury_timer = 0;
    p.times_being_sick = 0;
    p.area_effect_timer = 0;
    p.train_boost_flag = 0;
    p.train_boost_value = 0;
    p.train_boost_timer = 0;
    p.battles = 0;
    p.lives = 3;
    state.immortal_hour.reset();
}

// Builds the starting moves and learned bits without touching any state. Two kinds begin with a
// fixed first move and its learned bit; for the rest that slot stays empty, and the fourth slot
// takes a finisher if the kind has one.
KindCommands kind_commands(const Techniques& techniques, std::uint8_t kind) {
    KindCommands out;
    out.moves = {kNoMove, kNoMove, kNoMove, kNoMove};
    if (kind == 3) {
        out.moves[0] = 46;
        set_bit(out.learned, 2);
    } else if (kind == 17) {
        out.moves[0] = 48;
        set_bit(out.learned, 43);
    }
    out.moves[3] = finisher_slot(techniques.record(kind));
    return out;
}

// ---- Rebirth and evolution ----

bool trigger(const save::State& state, std::size_t bit) {
    // Bit 10 is bit 2 of byte 1. A number beyond the array reads as unset, and setting it in
    // set_trigger is silently ignored.
    return bit / 8 < state.triggers.size() && (state.triggers[bit / 8] >> (bit % 8) & 1) != 0;
}

void set_trigger(save::State& state, std::size_t bit) {
    if (bit / 8 < state.triggers.size()) state.triggers[bit / 8] |= static_cast<std::uint8_t>(1u << (bit % 8));
}

namespace {

// The care fields a new kind starts afresh, shared by rebirth and evolution.
void reset_kind_care(GameState& g, const needs::NeedsTables& tables, std::uint8_t kind,
                     const needs::KindRecord& record) {
    // Resets what both callers treat alike. Weight, battles, care mistakes and the evolution timer
    // are left to them, because rebirth and evolution handle the last of these differently.
    game_state::Partner& p = g.partner;
    p.kind = kind;
    p.condition = 0;
    set_schedule(g, tables, kind);
    p.poop_level = record.poop_level_reset;
    p.pooping_timer = -1;
    p.tiredness = 0;
    p.sub_tiredness = 0;
    p.tiredness_hunger_timer = 0;
    p.times_being_sick = 0;
    p.area_effect_timer = 0;
    p.injury_timer = 0;
    p.sickness_tries = 0;
    next_hunger_hour(g, tables, kind);
    p.starvation_timer = -1;
    p.empty_stomach_timer = 0;
    g.immortal_hour.reset();
}

}  // namespace

// Turns the partner into the young kind of an egg and returns the kind it became, which the loaded
// stat table may have redirected. Care values and tallies restart, and the kind is marked as
// raised.
std::uint8_t rebirth_stats(save::State& state, const needs::NeedsTables& tables, std::uint8_t egg, bool keep) {
    GameState& g = state.game;
    game_state::Partner& p = g.partner;

    std::uint8_t kind = kRebirthBase[egg & 3].kind;
    const auto& stats = tables.evolution.kind_stats;
    // The cast to unsigned turns a negative entry into a large number, so one comparison rejects
    // both negative values and those that do not fit a byte.
    if (kind < stats.size() && static_cast<std::uint16_t>(stats[kind].effective_kind) < 256) {
        kind = static_cast<std::uint8_t>(stats[kind].effective_kind);
    }
    // The tamer level itself is the percentage carried over. At level 10 an old maximum HP of 5000
    // adds 500 to a base of 90 and gives 590; without keep the base values stand alone.
    const std::int32_t keep_percent = keep ? g.tamer_level : 0;
    p.moves = {kFirstTechniqueCode, kNoMove, kNoMove, kNoMove};

    for (const RebirthBase& base : kRebirthBase) {
        // Matches the kind after redirection, not the egg. A kind without a row here keeps the
        // stats it had.
        if (base.kind != kind) continue;
        const std::array<std::int16_t, 6> add = {base.max_hp,  base.max_mp, base.offense,
                                                 base.defense, base.speed,  base.brains};
        const std::array<std::int16_t*, 6> v = six_stats(p);
        for (std::size_t i = 0; i < v.size(); ++i) *v[i] = clamp16(*v[i] * keep_percent / 100 + add[i]);
        p.hp = p.max_hp;
        p.mp = p.max_mp;
    }

    const needs::KindRecord record = tables.kinds.get(kind);
    reset_kind_care(g, tables, kind, record);
    p.sickness_timer = 0;
    p.age = 0;
    p.weight = record.starting_weight;
    p.care_mistakes = 0;
    p.battles = 0;
    p.missed_sleep_hours = 0;
    p.tiredness_sleep_timer = 0;
    p.happiness = 50;
    p.discipline = 50;
    p.lifetime = 360;
    p.evo_timer = 0;
    p.lives = 3;
    g.raised_count = static_cast<std::uint8_t>(std::min(g.raised_count + 1, 99));
    set_trigger(state, kRaisedTriggerBase + kind);
    return kind;
}

std::uint8_t evolve_to(save::State& state, const needs::NeedsTables& tables, const Techniques& techniques,
                       std::uint8_t target, bool gain) {
    GameState& g = state.game;
    game_state::Partner& p = g.partner;
    // Read on entry because the flag is cleared further down. The old kind and its stage are kept
    // for the same reason: the care reset overwrites p.kind.
    const bool item_pending = g.item_evolution_pending != 0;
    const std::uint8_t current = p.kind;
    const std::uint8_t current_stage = tables.stage(current);

    const auto& stats_list = tables.evolution.kind_stats;
    const evolution::KindStats target_stats = target < stats_list.size() ? stats_list[target] : evolution::KindStats{};
    const std::uint8_t kind = static_cast<std::uint16_t>(target_stats.effective_kind) < 256
                                  ? static_cast<std::uint8_t>(target_stats.effective_kind)
                                  : target;
    // The stage belongs to the redirected kind, while the special cases below test the requested
    // target.
    const std::uint8_t stage = tables.stage(kind);

    // 1. Stats.
    const bool special =
        target == 6 || target == 11 || target == kVirusKind || target == 53 || tables.stage(target) < 3;
    const std::array<std::int16_t*, 6> v = six_stats(p);
    if (!item_pending) {
        if (current == kVirusKind) {
            p.virus = 0;
            for (std::size_t i = 0; i < v.size(); ++i) {
                // A stat at half its backup returns to the full backup, and half of any difference
                // from there is added: with a backup of 400 and a present value of 260 this gives
                // 400 + (260 - 200) / 2 = 430.
                const std::int32_t b = p.glim_backup[i];
                *v[i] = clamp16(b + (*v[i] - b / 2) / 2);
            }
            cap_stats(p, true);
        } else if (special) {
            // For these targets the low byte of the brains entry is a signed factor in tenths
            // instead of an aim: 12 turns a stat of 500 into 600.
            const std::int32_t factor = static_cast<std::int8_t>(target_stats.brains & 0xff);
            for (std::int16_t* s : v) *s = clamp16(*s * factor / 10);
            cap_stats(p, true);
        } else {
            const std::array<std::int16_t, 6> aim = {target_stats.max_hp,  target_stats.max_mp, target_stats.offense,
                                                     target_stats.defense, target_stats.speed,  target_stats.brains};
            for (std::size_t i = 0; i < v.size(); ++i) {
                // Below the aim a stat moves halfway towards it, so 200 with an aim of 300 becomes
                // 250. At or above it a tenth of the aim is added, so 400 becomes 430.
                const std::int32_t value = *v[i], t = aim[i];
                *v[i] = clamp16(value < t ? (value + t) / 2 : value + t / 10);
            }
            cap_stats(p, false);
            if (gain) {
                if (stage == 5) {
                    g.tamer_level = static_cast<std::uint8_t>(g.tamer_level + 1);
                } else if (stage == 4) {
                    psx_rand(g.rng);
                    // A stage 4 evolution raises the tamer level about one time in five, and it is
                    // the one case here that spends a draw. Stage 5 raises it without one.
                    if (((g.rng >> 17) & 0x3fff) <= 3276) g.tamer_level = static_cast<std::uint8_t>(g.tamer_level + 1);
                }
                g.tamer_level = std::min<std::uint8_t>(g.tamer_level, 10);
            }
        }
    }

    // 2. Weight, tallies and the long life of the highest stage.
    const needs::KindRecord record = tables.kinds.get(kind);
    p.weight = record.starting_weight;
    p.care_mistakes = 0;
    p.battles = 0;
    if (stage == 5 && !item_pending) p.lifetime = to16(p.lifetime + 96);

    // 3. The cheapest technique of the new kind's learning range.
    const std::optional<TechniqueRecord> techs = techniques.record(kind);
    std::optional<std::uint8_t> learned_id;
    if (techs) {
        const std::uint8_t range = techs->range_byte();
        // A range byte beyond the table falls back to base 0, so ids 0..8 are then searched.
        const std::int32_t base = range < kLearningRangeBase.size() ? kLearningRangeBase[range] : 0;
        std::uint16_t best_cost = 0;
        for (std::size_t i = 0; i < kTechniquesPerKind; ++i) {
            const std::uint8_t id = techs->id(i);
            if (id < base || id > base + 8) continue;
            // The first id in range, unless a later one has a smaller
            // non-zero cost.
            const std::uint16_t cost = techniques.cost(id);
            // Costs of 0, 30, 20, 25 in order pick the first, then the second because a best cost
            // of 0 counts as unset, then the third; 25 no longer wins.
            if (!learned_id || (cost != 0 && (best_cost == 0 || cost < best_cost))) {
                learned_id = id;
                best_cost = cost;
            }
        }
        if (learned_id) learn(p.learned, *learned_id);
    }

    // 4. Move slots.
    std::uint8_t first = 62;
    if (techs && learned_id) {
        for (std::size_t i = 0; i < kTechniquesPerKind; ++i) {
            // The slot code is the position in the kind's own list, so the learned id has to be
            // found there again. If nothing was learned, the preset code stays.
            if (techs->id(i) == *learned_id) {
                first = static_cast<std::uint8_t>(kFirstTechniqueCode + i);
                break;
            }
        }
    }
    // Stages up to 2 use the first technique whatever was learned. The middle slots start empty
    // and the last takes the finisher, if there is one.
    p.moves = {stage <= 2 ? kFirstTechniqueCode : first, kNoMove, kNoMove, finisher_slot(techs)};

    // 5. The new kind's care fields and schedule.
    reset_kind_care(g, tables, kind, record);
    // The pending item evolution is carried out now; a later evolution
    // takes new stats again.
    g.item_evolution_pending = 0;

    set_trigger(state, kRaisedTriggerBase + kind);
    // A change within the same stage keeps the evolution timer running; a new stage starts it from
    // 0.
    if (stage != current_stage) p.evo_timer = 0;
    return kind;
}

Reaction event_reaction(GameState& state, const needs::NeedsTables& tables, std::uint8_t event, bool active,
                        std::uint8_t flag) {
    // An inactive event leaves without a draw, so the generator stays where it was.
    if (!active) return {};
    const std::uint16_t v = psx_rand(state.rng);
    const game_state::Partner& p = state.partner;
    const std::uint8_t stage = tables.stage(p.kind);
    Reaction out;
    if (event == kPraiseOrScoldEvent) {
        out.kind = 49;
        // One draw serves all the chances in this function: below 9831 is about 30 percent and
        // below 16384 is half. In this event the rules run in rising priority, each overwriting
        // the one before, so the last one wins even when the trigger was used up on the same call.
        if (p.kind == 24 || p.kind == 35) out.changes = p.evo_timer == 200 && stage == 4 && v < 9831;
        if (state.skavit_trigger) {
            state.skavit_trigger = false;
            out = {true, 53};
        }
        if (stage == 4 && p.evo_timer >= 240 && v < 16384) out = {true, 28};
    } else if (event == kSleepEvent) {
        // Half of all sleep events end here, which also halves the chance of the flag rule at the
        // end. The per-kind rules need the narrower 30 percent and full care values such as
        // discipline 100.
        if (v >= 16384) return {};
        if (v < 9831) {
            if (p.kind == 10 || p.kind == 21) {
                if (p.discipline == 100 && p.happiness == 100 && p.tiredness == 0) out = {true, 7};
            } else if (p.kind == 25) {
                if (p.battles >= 50 && p.discipline == 100) out = {true, 58};
            } else if (p.kind == 38) {
                if (p.defense >= 500 && p.discipline == 100) out = {true, 47};
            }
        }
        if ((p.kind == 2 || p.kind == 16 || p.kind == 30 || p.kind == 44) && flag == 1) out = {true, 32};
    }
    return out;
}

// ---- Care tick ----

namespace {

bool in_sleep_window(std::int32_t hour, std::int32_t sleepy, std::int32_t wakeup) {
    // With sleep from 20 to 7, hours 23 and 3 are inside and hour 7 is not. Equal hours give an
    // empty window.
    if (wakeup < sleepy) return hour >= sleepy || hour < wakeup;  // across midnight
    return hour >= sleepy && hour < wakeup;
}

bool left_sleep_window(std::int32_t hour, std::int32_t sleepy, std::int32_t wakeup) {
    // Not the plain opposite of the test above. For a window from 3 to 11, hours 0..2 are neither
    // inside nor past it, so a sleepless night is not counted before it has begun.
    if (wakeup < sleepy) return hour >= wakeup && hour < sleepy;
    return hour >= wakeup && sleepy < hour;
}

// ceil(a / b) for b > 0.
std::int32_t ceil_div(std::int32_t a, std::int32_t b) { return a >= 0 ? (a + b - 1) / b : -(-a / b); }

// The counter that led to the sickness restarts with it, so missed sleep has to build up again
// before it can cause another.
void fall_sick(game_state::Partner& p) {
    p.condition |= kSick;
    p.times_being_sick = to16(p.times_being_sick + 1);
    p.sickness_timer = 1;
    p.sickness_counter = 0;
}

// Loses a fiftieth of a stat, never below 1.
std::int16_t wither(std::int16_t v) { return to16(std::max(v - v / 50, 1)); }

}  // namespace

// Advances care by one frame and returns what happened, in order, for the caller to carry out. The
// clock is read and not moved, so it has to be stepped elsewhere. An event does not end the tick:
// after a death the later steps still run. The steps depend on their order, since each sees the
// changes of those before it.
std::vector<CareEvent> care_tick(save::State& state, const needs::NeedsTables& tables, CareTickFlags flags) {
    std::vector<CareEvent> events;
    if ((flags & kCareActive) == 0) return events;

    GameState& g = state.game;
    game_state::Partner& p = g.partner;
    const game_state::Clock& clock = g.clock;
    const std::uint32_t d = clock.frame;
    // True on frame 0 as well, so hourly, minute and ten-minute work all fall together at the
    // start of the day.
    auto every = [d](std::uint32_t n) { return d % n == 0; };
    const bool hourly = every(game_state::kFramesPerHour);
    const bool each_minute = every(game_state::kFramesPerMinute);
    const bool each_ten_minutes = every(10 * game_state::kFramesPerMinute);
    const std::int32_t hour = clock.hour;
    // During this hour the partner is shielded from old age, from the sickness events including
    // their death, and from the evolution check.
    const bool protected_now = g.immortal_hour && *g.immortal_hour == clock.hour;
    const bool sickness_and_poop = (flags & kSicknessAndPoop) != 0;
    const bool deaths = sickness_and_poop && (flags & kDeathsEnabled) != 0;
    const std::uint8_t stage = tables.stage(p.kind);
    const needs::KindRecord record = tables.kinds.get(p.kind);

    if ((flags & kClockStepping) != 0 && clock.running) {
        // Taken before any step so that sickness caught during this tick can be told from one that
        // was already there.
        const bool was_sick = (p.condition & kSick) != 0;

        // 1. Old age.
        if (!protected_now && deaths && p.lifetime <= 0) {
            p.lifetime = 0;
            events.push_back({CareEvent::Died, kDiedOfOldAge});
        }

        // 2. Sleep.
        if (each_minute) p.tiredness_sleep_timer = to16(p.tiredness_sleep_timer + p.tiredness * 3 / 10);
        if ((p.condition & kSleepy) == 0 && p.tiredness_sleep_timer > 179 && each_ten_minutes) {
            // Tiredness brings the sleepy time forward, ten minutes at a time.
            p.time_awake_today = to16(p.time_awake_today - 1);
            p.tiredness_sleep_timer = 0;
            // With waking at 7, 8 hours of sleep, 16 waking hours and 95 tens of minutes left, the
            // missing ten minutes round up to one hour: 7 - 8 - 1 = -2, which becomes 22. The
            // minute is 95 % 6 * 10 = 50, so 23:00 has moved to 22:50.
            std::int32_t sleepy =
                p.wakeup_hour - p.hours_asleep_default - ceil_div(p.hours_awake_default * 6 - p.time_awake_today, 6);
            if (sleepy < 0) sleepy += 24;
            p.sleepy_hour = to16(sleepy);
            p.sleepy_minute = to16(p.time_awake_today % 6 * 10);
        }
        if ((p.condition & kSleepy) != 0) {
            if (stage == 1 || stage == 2) {
                // The young lose a point of mood every 200 or 300 frames while kept awake; older
                // partners lose 2 and 4 once an hour.
                if (every(stage == 1 ? 200 : 300)) {
                    p.happiness = to16(p.happiness - 1);
                    p.discipline = to16(p.discipline - 1);
                }
            } else if (hourly) {
                p.happiness = to16(p.happiness - 2);
                p.discipline = to16(p.discipline - 4);
            }
            // The hour in which sleepiness is due is not held against the tamer; counting starts
            // with the next one.
            if (hourly && hour != p.sleepy_hour) {
                p.sickness_counter = to16(p.sickness_counter + 1);
                p.missed_sleep_hours = to16(p.missed_sleep_hours + 1);
            }
        }
        if ((p.condition & kSleepy) == 0 && in_sleep_window(hour, p.sleepy_hour, p.wakeup_hour)) {
            p.condition |= kSleepy;
        }
        // Still sleepy when the window has passed means the night was missed. It counts as a care
        // mistake and the next schedule is set up.
        if ((p.condition & kSleepy) != 0 && left_sleep_window(hour, p.sleepy_hour, p.wakeup_hour)) {
            if (stage < 3) {
                // The new sleepy hour builds on the old waking hour, and the new waking hour on
                // that result, so the two lines cannot be swapped. Waking at 11 with 7 hours awake
                // and 8 asleep gives 18 and then 2.
                p.sleepy_hour = to16((p.wakeup_hour + p.hours_awake_default) % 24);
                p.wakeup_hour = to16((p.sleepy_hour + p.hours_asleep_default) % 24);
                p.sleepy_minute = 0;
                p.wakeup_minute = 0;
            } else {
                // Going back to the class schedule also undoes any shift that tiredness made to
                // the sleepy time.
                copy_schedule_times(p, class_schedule(tables, p.kind));
            }
            p.time_awake_today = to16(p.hours_awake_default * 6);
            p.tiredness_sleep_timer = 0;
            p.condition &= ~kSleepy;
            p.care_mistakes = to16(p.care_mistakes + 1);
            events.push_back({CareEvent::MissedSleep, 0});
            psx_rand(g.rng);
            // Twelve bits give 0..4095, of which 41 values pass: about one time in a hundred.
            if (((g.rng >> 19) & 0xfff) <= 40) {
                g.tamer_level = static_cast<std::uint8_t>(std::clamp(g.tamer_level - 1, 0, 10));
            }
        }

        // 3. Sickness.
        if (hourly && !was_sick) {
            if (p.sickness_counter >= 10) {
                const std::int32_t tries = p.sickness_tries;
                p.sickness_tries = to16(tries + 1);
                // Uses the number of tries before this one and keeps the result as a byte:
                // tiredness 90 on the fourth try gives 90 + 15 - 95 = 10.
                const std::int32_t chance = static_cast<std::uint8_t>(p.tiredness + 5 * tries - 95);
                if (game_state::percent_draw(g.rng) < chance) {
                    fall_sick(p);
                    p.happiness = to16(p.happiness - 20);
                }
            }
            if (area_kind(flags) == 2 && p.area_effect_timer > 12000) {
                // Needs no draw. The test keeps a sickness caught a moment ago from being counted
                // twice in times_being_sick.
                if ((p.condition & kSick) == 0) fall_sick(p);
                p.area_effect_timer = 0;
            }
        }
        if (hourly && (p.condition & kSick) != 0) {
            p.discipline = to16(p.discipline - 5);
            p.tiredness = to16(p.tiredness + 5);
            p.happiness = to16(p.happiness - 10);
        }

        // 4. Timers.
        if (p.sickness_timer > 0 && !was_sick) p.sickness_timer = 0;
        if (hourly) {
            // A sickness caught in this tick had its timer set back to 0 just before, and this
            // brings it to 1, so its first hour is counted once.
            if ((p.condition & kSick) != 0) p.sickness_timer = to16(p.sickness_timer + 1);
            if ((p.condition & kInjured) != 0) p.injury_timer = to16(p.injury_timer + 1);
        }

        // 5. Events of sickness.
        if (!protected_now) {
            if (p.injury_timer > 11 && !was_sick && sickness_and_poop) {
                // The injury turns into sickness.
                const std::uint32_t injured = p.condition & kInjured, sick = p.condition & kSick;
                // Exchanges the two bits, so an injury becomes a sickness. If a sickness also
                // began in this tick, both stay set. This has to come before the event below,
                // which reports the result as newly sick.
                p.condition = (p.condition & ~(kInjured | kSick)) | (injured ? kSick : 0) | (sick ? kInjured : 0);
                p.times_being_sick = to16(p.times_being_sick + 1);
                p.sickness_timer = 1;
                p.injury_timer = 0;
            }
            if ((p.condition & kSick) != 0 && !was_sick) events.push_back({CareEvent::FellSick, 0});
            // Twelve hours of sickness cost a life, and the timer restarts for the next twelve.
            // Lifetime 0 is left out because old age has already reported a death in that case.
            if (p.sickness_timer >= 12 && deaths && p.lifetime != 0) {
                p.lives = static_cast<std::uint8_t>(std::max(p.lives - 1, 0));
                p.sickness_timer = 0;
                events.push_back({CareEvent::Died, kDiedOfSickness});
            }
        }

        // 6. Area effect.
        if (p.area_effect_timer > 0 && p.area_effect_timer % game_state::kFramesPerHour == 0) {
            if (area_kind(flags) == 2) {
                p.tiredness = to16(p.tiredness + 1);
                p.happiness = to16(p.happiness - 1);
            } else if (area_kind(flags) == 1) {
                p.tiredness = to16(p.tiredness - 2);
                p.happiness = to16(p.happiness + 1);
            }
        }

        // 7. Tiredness.
        if (p.sub_tiredness > 59) {
            // Sixty small units of fatigue make one point of tiredness.
            p.tiredness = to16(std::min(p.tiredness + 1, 100));
            p.sub_tiredness = 0;
        }
        // Up to 49 the partner is rested, from 50 to 79 a frame counter runs that later speeds up
        // hunger, and from 80 on it also counts as tired and loses happiness every 100 frames.
        if (p.tiredness <= 49) {
            p.tiredness_hunger_timer = 0;
            p.condition &= ~kTired;
        } else if (p.tiredness <= 79) {
            p.tiredness_hunger_timer = to16(p.tiredness_hunger_timer + 1);
            p.condition &= ~kTired;
        } else {
            p.tiredness_hunger_timer = to16(p.tiredness_hunger_timer + 1);
            p.condition |= kTired;
            if (every(100)) p.happiness = to16(p.happiness - 2);
        }

        // 8. Hunger and energy.
        const std::int32_t threshold = record.hunger_threshold;
        if ((p.condition & kHungry) != 0) {
            if (every(10)) p.starvation_timer = to16(p.starvation_timer - 1);
        } else if (each_minute) {
            p.food_level = to16(p.food_level - 1);
        }
        if (hourly) p.energy = to16(std::max(p.energy - record.energy_burn, 0));
        if ((p.condition & kHungry) == 0 && p.food_level <= 0) {
            // Counted down once every ten frames, so the partner waits 1800 frames for food before
            // the meal is given up.
            p.starvation_timer = 180;
            p.condition |= kHungry;
            events.push_back({CareEvent::BecameHungry, 0});
        }
        if ((p.condition & kHungry) != 0 && p.starvation_timer <= 0) {
            // Hunger passed unfed: wait for the next meal time.
            next_hunger_hour(g, tables, p.kind);
            p.starvation_timer = 0;
            p.condition &= ~kHungry;
            // An unfed meal is held against the tamer only when the energy is below the threshold
            // as well.
            if (p.energy < threshold) p.care_mistakes = to16(p.care_mistakes + 1);
        }
        if (p.energy == 0) {
            if (each_ten_minutes) p.weight = to16(std::max(p.weight - 1, 1));
            if (each_minute) p.empty_stomach_timer = to16(p.empty_stomach_timer + 1);
        }
        // After 50 frames or more of tiredness the next hunger comes three minutes sooner for
        // every hour that passes.
        if (hourly && p.tiredness_hunger_timer >= 50) p.food_level = to16(p.food_level - 3);
        if (p.energy >= threshold) set_trigger(state, kFedTrigger);

        // 9. Mood.
        if (p.condition == 0 && p.happiness < 0 && each_ten_minutes) {
            // With discipline 10 and happiness -60 the chance is 50 percent; with discipline 50
            // and happiness -40 the limit is -10. The plain assignment loses nothing, because the
            // condition was 0 to get here.
            if (game_state::percent_draw(g.rng) < -p.discipline - p.happiness) p.condition = kUnhappy;
        }
        if ((p.condition & kUnhappy) != 0) {
            if (every(15)) p.happiness = to16(p.happiness + 1);
            if (every(300)) {
                // Each stat drops by a fiftieth, rounded down: 500 becomes 490, and anything below
                // 50 stays. HP and MP are then pulled under the lowered maxima.
                for (std::int16_t* v : six_stats(p)) *v = wither(*v);
                p.hp = std::min(p.hp, p.max_hp);
                p.mp = std::min(p.mp, p.max_mp);
            }
            if (p.happiness >= 0) {
                p.condition &= ~kUnhappy;
                events.push_back({CareEvent::NoLongerUnhappy, 0});
            }
        }
        const std::int32_t happiness_before = p.happiness;
        // The steps above add and subtract freely, and the range is restored here once for all of
        // them, ahead of the evolution check that reads these values.
        p.happiness = to16(std::clamp<std::int32_t>(p.happiness, -100, 100));
        p.discipline = to16(std::clamp<std::int32_t>(p.discipline, 0, 100));
        p.tiredness = to16(std::clamp<std::int32_t>(p.tiredness, 0, 100));
        p.energy = to16(std::clamp<std::int32_t>(p.energy, 0, record.energy_cap));
        p.weight = to16(std::clamp<std::int32_t>(p.weight, 1, 99));

        p.area_effect_timer = to16(p.area_effect_timer + 1);
        if (p.area_effect_timer > 28800) p.area_effect_timer = 0;
        const std::int32_t boost_left = p.train_boost_timer;
        p.train_boost_timer = to16(boost_left - 1);
        // The old value is tested, so the frame that uses up the last unit also clears the flag
        // and leaves the timer at 0 instead of below it.
        if (boost_left <= 1) {
            p.train_boost_flag = 0;
            p.train_boost_timer = 0;
        }

        if (every(4800) && happiness_before < 80) {
            // Happiness 79 costs 1, 30 costs 50 / 50 + 1 = 2, and -100 costs 180 / 50 + 1 = 4. The
            // clamp above keeps the difference within a byte.
            const std::int32_t loss = static_cast<std::uint8_t>(80 - p.happiness) / 50 + 1;
            p.lifetime = to16(std::max(p.lifetime - loss, 0));
        }

        if ((flags & kSkipEvolutionCheck) == 0 && !protected_now) {
            // Reaching this point means the protected hour, if one was set, is over, so it is
            // dropped. The evolution is only reported, with its target; changing the kind is the
            // work of evolve_to.
            g.immortal_hour.reset();
            const scene_view::EvolutionChoice choice =
                scene_view::choose_best_candidate(state, tables, sickness_and_poop, evolution_word(flags));
            if (choice.found) events.push_back({CareEvent::Evolves, choice.target});
        }
    }

    // 10. Poop.
    if (sickness_and_poop) {
        // This step sits outside the clock condition, so a partner that already has to go is still
        // reported while time stands still; just the countdowns wait.
        const bool stepping = (flags & kClockStepping) != 0;
        if ((p.condition & kNeedsPoop) != 0) {
            if (stepping) p.pooping_timer = to16(p.pooping_timer - 1);
            if (p.pooping_timer <= 0) {
                // Set to -1 so that the condition holds on the next tick too: the event repeats
                // until something clears the need.
                p.pooping_timer = -1;
                g.scold_flag = 1;
                events.push_back({CareEvent::MustPoop, 0});
            }
        } else {
            if (stepping && each_ten_minutes) p.poop_level = to16(p.poop_level - 1);
            if (p.poop_level <= 0) {
                p.condition |= kNeedsPoop;
                // Discipline buys time: 0 gives 240 frames, 50 gives 840 and 100 gives 1440.
                p.pooping_timer = to16((p.discipline * 1200 + 24000) / 100);
            }
        }
    }
    return events;
}

// ---- Stat helpers of rebirth and evolution ----

void cap_stats(game_state::Partner& partner) {
    // Caps the six stats from above and leaves current HP and MP alone, even where they exceed the
    // lowered maxima.
    for (std::int16_t* v : {&partner.max_hp, &partner.max_mp}) *v = std::min<std::int16_t>(*v, 9999);
    for (std::int16_t* v : {&partner.offense, &partner.defense, &partner.speed, &partner.brains}) {
        *v = std::min<std::int16_t>(*v, 999);
    }
}

std::vector<std::uint8_t> collect_codes_in_range(std::span<const std::uint8_t> list, std::uint8_t base) {
    std::vector<std::uint8_t> out;
    // Computed as int because a base of 250 gives 258, which would wrap in a byte and match
    // nothing. Order and duplicates of the list are kept.
    const int top = int{base} + 8;
    for (const std::uint8_t c : list) {
        if (c >= base && c <= top) out.push_back(c);
    }
    return out;
}

// ---- Following the tamer on the field ----

FollowTile follow_tile(std::int32_t x, std::int32_t z) {
    return {static_cast<std::uint8_t>(collision::column(static_cast<std::int16_t>(x))),
            static_cast<std::uint8_t>(collision::lookup_row(static_cast<std::int16_t>(z)))};
}

// Columns grow with x while rows grow against z: tile 0, 0 has its centre at -4950, 4950 and tile
// 50, 50 at 50, -50.
GroundPoint tile_centre(FollowTile tile) { return {tile[0] * 100 - 4950, 4950 - tile[1] * 100}; }

namespace {

// The screen point of a world point in front of the camera, truncated toward
// zero and saturated; none at or behind the eye.
std::optional<std::array<std::int64_t, 2>> screen_point(const ScreenView& view, const gte::Vec3& p) {
    // Without a camera no point has a place on the screen, so callers treat everything as out of
    // view.
    if (view.camera == nullptr) return std::nullopt;
    const auto image = map::project_to_image(*view.camera, {double(p[0]), double(p[1]), double(p[2])});
    if (!image) return std::nullopt;
    const auto cut = [](double v) -> std::int64_t {
        // NaN and values outside the target range cannot be converted to an integer in a defined
        // way, so both are dealt with before the cast.
        if (std::isnan(v)) return 0;
        return static_cast<std::int64_t>(std::clamp(std::trunc(v), double(std::numeric_limits<std::int32_t>::min()),
                                                    double(std::numeric_limits<std::int32_t>::max())));
    };
    return std::array<std::int64_t, 2>{cut((*image)[0]) - view.scroll[0], cut((*image)[1]) - view.scroll[1]};
}

// Whether a waypoint's centre lies near the screen: in front of the camera
// and within 40 pixels of it.
bool near_screen(const ScreenView& view, GroundPoint centre) {
    const auto s = screen_point(view, {centre[0], 0, centre[1]});
    return s && (*s)[0] >= -40 && (*s)[0] <= 360 && (*s)[1] >= -40 && (*s)[1] <= 280;
}

std::size_t ring_index(const FollowState& f, std::uint32_t k) {
    // Counts back from the end of the queue: k = 1 is the newest waypoint and k = 0 the free slot
    // behind it. With the oldest at 28 and four stored, k = 1 gives 31, which wraps to 1.
    const std::int64_t i = static_cast<std::int64_t>(f.oldest % kFollowRing) + f.count - k;
    return static_cast<std::size_t>(((i % 30) + 30) % 30);
}

void clear_ring(FollowState& f) {
    f.oldest = 0;
    f.count = 0;
    f.ring = {};
}

// Drops the oldest waypoint.
void consume_oldest(FollowState& f) {
    // The queue must not be empty. The slot keeps its old tile; only the count and the start move.
    f.count -= 1;
    f.oldest = (f.oldest + 1) % kFollowRing;
}

bool sees(std::span<const std::uint8_t> grid, FollowTile a, FollowTile b) {
    return steps_clear(grid, a[0], a[1], b[0], b[1]);
}

gte::Vec3& root_of(anim::AnimPlayer& p) { return p.poses[0].translation; }

Status start(anim::AnimPlayer& p, std::uint8_t animation) {
    KQ_TRY(const bool started, anim::start_animation(p, animation));
    (void)started;  // an empty slot leaves the player as it was
    return {};
}

// `turn` beyond 30 either way picks a turning animation; else the idle one.
std::optional<std::uint8_t> turning(std::int16_t turn) {
    if (turn < -30) return kAnimTurnLeft;
    if (turn > 30) return kAnimTurnRight;
    return std::nullopt;
}

Status new_idle_period(FollowState& f, anim::AnimPlayer& p) {
    // Steps the follower's own random word, so idling on the field does not disturb the draws of
    // the care rules.
    f.random = f.random * 1103515245u + 12345u;
    // Fifteen bits scaled to 0..4 plus one give 1 to 5 periods: a value of 16384 gives 3.
    f.idle_periods = static_cast<std::int32_t>((((f.random >> 16) & 0x7FFFu) * 5) >> 15) + 1;
    // A partner already at rest in a turn or idle animation keeps it; just the length of the
    // period is renewed.
    if (!(f.mode == kModeResting && f.choice < 2)) {
        f.choice = kAnimIdle;
        KQ_CHECK(start(p, kAnimIdle));
    }
    f.idle_frames = 0;
    return {};
}

bool resting(std::uint8_t animation) { return animation == 2 || animation == 3; }

}  // namespace

// Returns true when none of the eight corners falls on the 320 by 240 screen, so true means out of
// sight. A box that covers the screen with all corners outside also gives true.
bool box_on_screen(const ScreenView& view, const gte::Vec3& centre, std::int32_t half_width, std::int32_t height) {
    for (const std::int64_t dx : {-std::int64_t{half_width}, std::int64_t{half_width}}) {
        for (const std::int64_t dz : {-std::int64_t{half_width}, std::int64_t{half_width}}) {
            for (const std::int64_t y : {std::int64_t{centre[1]} - height, std::int64_t{centre[1]}}) {
                const gte::Vec3 corner{gte::wrap32(centre[0] + dx), gte::wrap32(y), gte::wrap32(centre[2] + dz)};
                const auto s = screen_point(view, corner);
                // The cast to unsigned turns negative coordinates into huge ones, so one
                // comparison checks both edges.
                if (s && static_cast<std::uint64_t>((*s)[0]) < 320 && static_cast<std::uint64_t>((*s)[1]) < 240)
                    return false;
            }
        }
    }
    return true;
}

bool steps_clear(std::span<const std::uint8_t> grid, std::uint8_t x1, std::uint8_t y1, std::uint8_t x2,
                 std::uint8_t y2) {
    // Tests five parallel lines, shifted by -2..2 tiles across the main direction, so a path
    // counts as clear only if it is wide enough. On a mostly vertical line the shift is in x,
    // otherwise in y.
    const bool across_x = std::abs(int{x1} - int{x2}) < std::abs(int{y1} - int{y2});
    for (int offset = -2; offset <= 2; ++offset) {
        const int ox = across_x ? offset : 0;
        const int oy = across_x ? 0 : offset;
        if (!collision::line_clear(grid, x1 + ox, y1 + oy, x2 + ox, y2 + oy)) return false;
    }
    return true;
}

// Runs one frame of following and returns the distance band. Earlier steps settle where to go,
// later ones which animation to play, and most branches just record a choice that step 7 then
// starts. Collider 0 has to be the active tamer; without it the call fails before changing
// anything.
Result<std::uint8_t> step_movement(FollowState& f, const overworld::StepWorld& world, anim::AnimPlayer& partner,
                                   const ScreenView& view) {
    if (world.colliders.empty() || !world.colliders[0].active()) {
        return invalid_data("the partner follows a missing tamer");
    }
    const overworld::ColliderSlot& tamer = world.colliders[0];
    const FollowTile t = follow_tile(tamer.x, tamer.z);
    const FollowTile p = follow_tile(root_of(partner)[0], root_of(partner)[2]);

    // 1. Waypoints.
    if (t != f.last_tile) {
        // While tamer and partner see each other no trail is needed, and the partner heads
        // straight for the tamer.
        if (sees(world.grid, t, p)) {
            clear_ring(f);
        } else if (f.count == 0) {
            clear_ring(f);
            f.ring[0] = t;
            f.count = 1;
        } else if (!sees(world.grid, t, f.ring[ring_index(f, 1)])) {
            // A full ring gives up its oldest waypoint for the newest.
            if (f.count == kFollowRing) consume_oldest(f);
            // Stores the tile the tamer stood on a frame ago, the last one before the newest
            // waypoint dropped out of sight. last_tile is therefore not updated until this step is
            // over.
            f.ring[ring_index(f, 0)] = f.last_tile;
            f.count += 1;
        }
    }
    // 2. Shortening: the newest waypoints the tamer can do without.
    if (f.count >= 2) {
        // Looks up to three waypoints behind the newest and drops those the tamer can see past.
        // The count conditions leave at least one waypoint in every case.
        if (sees(world.grid, t, f.ring[ring_index(f, 2)])) {
            f.count -= 1;
        } else if (f.count > 2 && sees(world.grid, t, f.ring[ring_index(f, 3)])) {
            f.count -= 2;
        } else if (f.count > 3 && sees(world.grid, t, f.ring[ring_index(f, 4)])) {
            f.count -= 3;
        }
    }
    // 3. Target.
    GroundPoint target{tamer.x, tamer.z};
    if (f.count > 0) {
        target = tile_centre(f.ring[f.oldest % kFollowRing]);
        // When neither the waypoint nor the partner can be seen, the partner is put there
        // directly. The visible mark comes from the previous frame.
        if (!near_screen(view, target) && f.visible == 0) {
            anim::set_root_position(partner, {target[0], 0, target[1]});
            consume_oldest(f);
        }
        // Waypoints already reached are used up, but the target stays on the last of them for this
        // frame; the next one is taken up on the following call.
        while (f.count > 0 && f.ring[f.oldest % kFollowRing] == p) {
            target = tile_centre(f.ring[f.oldest % kFollowRing]);
            consume_oldest(f);
        }
    }
    // 4. Heading and step.
    const std::int16_t before = overworld::heading_of(partner);
    const gte::Vec3& at = root_of(partner);
    overworld::set_heading(partner, overworld::heading_to(gte::wrap32(std::int64_t{target[1]} - at[2]),
                                                          gte::wrap32(std::int64_t{target[0]} - at[0])));
    const auto radius = static_cast<std::int16_t>(f.radius);
    // The probe tests the way ahead in the heading just set. Behind an entity the old heading is
    // put back before sliding, while along a wall the new one is kept. With nothing in the way no
    // move is made here.
    const overworld::StepKind probe = overworld::step_collides(world, partner, 1, radius, false, 0).kind;
    if (probe == overworld::StepKind::Entity) {
        overworld::set_heading(partner, before);
        overworld::move_with_slide(world, partner, 1, radius, true, 0);
    } else if (probe == overworld::StepKind::Wall) {
        // A wall in the way is slid along, as the tamer slides: a straight
        // line between two waypoints may cut a wall's corner.
        overworld::move_with_slide(world, partner, 1, radius, true, 0);
    }
    f.last_tile = t;
    // 5. Band.
    const std::uint8_t band = distance_band({tamer.x, tamer.z}, {root_of(partner)[0], root_of(partner)[2]}, f.radius);
    // 6. Animation choice.
    if (band == kBandFar) {
        // A resting animation with loops left is released and the choice left alone; in other
        // cases walking is chosen at once.
        if (partner.state == anim::kStateIdle || !resting(partner.animation) || partner.loop_count == 0) {
            f.choice = kAnimWalk;
        } else {
            anim::release_loop(partner);
        }
        f.mode = kModeFollowing;
    } else if (band == kBandBetween) {
        if (partner.state != anim::kStateIdle) {
            if (partner.animation == kAnimWalk || (resting(partner.animation) && partner.loop_count == 0)) {
                f.choice = kAnimStop;
                KQ_CHECK(start(partner, kAnimStop));
            } else if (!resting(partner.animation)) {
                anim::release_loop(partner);
                if (partner.frame >= partner.frame_count) {
                    f.choice = kAnimStop;
                    KQ_CHECK(start(partner, kAnimStop));
                }
            }
        }
        // The negative count makes the length test of step (c) pass on arrival, since the product
        // falls below any frame count as long as the animation has frames.
        f.idle_periods = -1;
        f.mode = kModeFollowing;
    } else {
        // (a) Arriving: a turn or the idle animation.
        if (f.mode != kModeResting && (partner.state == anim::kStateIdle || partner.animation < 2)) {
            if (const auto turn = turning(f.turn)) {
                f.choice = *turn;
            } else {
                f.choice = kAnimIdle;
                KQ_CHECK(start(partner, kAnimIdle));
            }
        }
        // (b) Still walking or resting: stop at the tamer.
        if (partner.state != anim::kStateIdle && partner.animation >= 2 && partner.animation <= 4) {
            // Tests the ground again, since the partner may have been moved or turned above.
            // Contact with entity 0 counts as having arrived and starts an idle period even if
            // loops remain.
            const overworld::StepResult probe = overworld::step_collides(world, partner, 1, radius, false, 0);
            anim::release_loop(partner);
            if (partner.state == anim::kStateIdle || partner.loop_count == 0 ||
                probe == overworld::StepResult::entity(0)) {
                KQ_CHECK(new_idle_period(f, partner));
            }
        }
        // (c) An idle period that has run its length.
        if (partner.state == anim::kStateIdle || partner.animation < 2) {
            // Without a running animation the length is 0, so the period is over as soon as one
            // idle frame has been counted.
            const std::int64_t length = partner.state == anim::kStateIdle ? 0 : partner.frame_count;
            if (f.idle_frames > length * f.idle_periods) {
                if (const auto turn = turning(f.turn)) {
                    f.choice = *turn;
                } else if (!(f.mode == kModeResting && f.choice < 2)) {
                    f.choice = kAnimIdle;
                    KQ_CHECK(start(partner, kAnimIdle));
                }
            }
        }
        // (d) A resting animation that has ended.
        if (partner.state == anim::kStateEnded && partner.animation >= 2) KQ_CHECK(new_idle_period(f, partner));
        // (e)
        f.idle_frames += 1;
        f.mode = kModeResting;
    }
    // 7. Start.
    if (partner.state == anim::kStateIdle || f.choice != partner.animation) {
        // Starts the recorded choice when it differs from what is playing, or when nothing plays,
        // and restarts the idle count. A matching animation runs on without a restart.
        KQ_CHECK(start(partner, f.choice));
        f.idle_frames = 0;
    }
    // 8. Visibility.
    f.visible = box_on_screen(view, root_of(partner), f.radius, f.height) ? 0 : 1;
    return band;
}

}  // namespace kq::partner
