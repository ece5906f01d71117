#include "formats/state/partner.hpp"

#include <algorithm>

namespace kq::partner {

using game_state::GameState;
using game_state::psx_rand;

namespace {

std::int16_t to16(std::int32_t v) { return static_cast<std::int16_t>(v); }
std::int32_t sat16(std::int32_t v) { return std::clamp(v, -32768, 32767); }
// value + add, saturated at the 16-bit limits, then held at most at `cap`.
std::int16_t add_capped(std::int16_t value, std::int32_t add, std::int32_t cap) {
    return to16(std::min(sat16(value + add), cap));
}

// The value of the next generator step times 10, shifted right by 15 (0..9).
std::int32_t tenth_draw(std::uint32_t& rng) { return psx_rand(rng) * 10 >> 15; }
std::int32_t percent_of(std::uint16_t value) { return value * 100 >> 15; }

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

constexpr std::array<std::int16_t, 4> kRestore = {500, 1500, 5000, 9999};
constexpr std::array<std::uint8_t, 4> kRestoreEffect = {0, 0, 1, 1};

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

std::uint8_t kind_attribute(const needs::NeedsTables& tables, std::uint8_t kind) {
    return tables.kinds.get(kind).class_byte;
}

void next_hunger_hour(GameState& state, const needs::NeedsTables& tables, std::uint8_t kind) {
    const std::int32_t h = state.clock.hour, m = state.clock.minute;
    std::int32_t next;
    switch (tables.stage(kind)) {
    case 1: next = (h / 2 * 2 + 2) % 24; break;
    case 2: next = (h / 3 * 3 + 3) % 24; break;
    default: {
        const needs::KindRecord record = tables.kinds.get(kind);
        const auto end = std::find(record.hunger_hours.begin(), record.hunger_hours.end(), needs::kNoHour);
        auto first_after = [&](std::int32_t hour) -> std::optional<std::int32_t> {
            for (auto it = record.hunger_hours.begin(); it != end; ++it) {
                if (*it > hour) return *it;
            }
            return std::nullopt;
        };
        const std::int32_t stored = state.partner.next_hunger_hour;
        std::optional<std::int32_t> found = stored < h ? first_after(h) : first_after(stored);
        if (!found && stored >= h) found = first_after(h);
        // Tomorrow's first hour (0xFF when the kind lists none).
        next = found ? *found : record.hunger_hours[0];
    }
    }
    state.partner.next_hunger_hour = to16(next);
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

bool item_reaction(GameState& state, const needs::NeedsTables& tables, std::uint8_t item) {
    game_state::Partner& p = state.partner;
    p.refused_fav_food = 0;
    psx_rand(state.rng);
    const std::uint32_t r1 = state.rng;
    if (item >= 33 && item <= 37) return true;
    if (state.scold_flag == 2) {
        state.scold_flag = 0;
        return false;
    }
    if (item < 38) {
        const std::int32_t percent = percent_of(psx_rand(state.rng));
        const std::int32_t tenth = tenth_draw(state.rng);
        if (percent < 100 - (p.discipline + tenth)) {
            state.scold_flag = 1;
            return true;
        }
    }
    const std::uint8_t favourite = favourite_food(tables, p.kind);
    if ((p.condition & kHungry) != 0) return false;
    if (((r1 >> 17) & 0x3fff) > 3276) return false;
    if (item != favourite) return false;
    p.refused_fav_food = 2;
    return true;
}

ItemUseOutcome use_item(GameState& state, const needs::NeedsTables& tables, std::uint8_t item) {
    game_state::Partner& p = state.partner;
    ItemUseOutcome out;
    out.value = item;

    if (item <= 6) {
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
        p.hp = add_capped(p.hp, item == 11 ? p.max_hp / 2 : 9999, p.max_hp);
        out.healed = 1;
        out.effect_code = 1;
    } else if (item == 13 || item == 14) {
        if (p.hp == 0) return out;
        if ((p.condition & kInjured) != 0) {
            psx_rand(state.rng);
            p.condition &= ~kInjured;
            p.injury_timer = 0;
        }
        if ((p.condition & kSick) != 0) {
            const std::int32_t t = tenth_draw(state.rng);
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
        p.lifetime = to16(std::max(p.lifetime + b.lifetime, 0));
        if (item >= 29) {
            // A 10 % chance on the stepped word's value.
            if (psx_rand(state.rng) <= 3276) {
                state.tamer_level = static_cast<std::uint8_t>(std::clamp(state.tamer_level - 1, 0, 10));
            }
        }
    } else if (item == 32) {
        if ((p.condition & kNeedsPoop) != 0) {
            p.poop_level = tables.kinds.get(p.kind).poop_level_reset;
            p.condition &= ~kNeedsPoop;
            lose_poop_weight(state, tables.kinds);
        }
    } else if (food_entry(item)) {
        out.fell_sick = feed_food(state, tables, item) ? 1 : 0;
    } else if (item >= 71 && item <= 114) {
        const std::size_t i = item - 71u;
        if (i >= tables.evolution.item_targets.size()) return out;
        const std::uint8_t target = tables.evolution.item_targets[i];
        if (target >= tables.stages.size()) return out;
        if (tables.stages[target] - 1 != tables.stage(p.kind)) return out;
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

bool feed_food(GameState& state, const needs::NeedsTables& tables, std::uint8_t item) {
    const std::optional<FoodEntry> entry = food_entry(item);
    if (!entry) return false;
    const FoodEntry& e = *entry;
    game_state::Partner& p = state.partner;
    const needs::KindRecord kind = tables.kinds.get(p.kind);

    std::int32_t gain = e.energy;
    std::int32_t happiness_gain = e.happiness;
    if (item == favourite_food(tables, p.kind)) {
        gain = to16(gain * 14 / 10);
        happiness_gain = e.happiness + 2;
    }
    p.energy = to16(std::min<std::int32_t>(kind.energy_cap, p.energy + gain));
    p.tiredness = to16(std::max(p.tiredness - e.tiredness_down, 0));
    p.happiness = to16(std::min(p.happiness + happiness_gain, 100));
    p.discipline = to16(std::min(p.discipline + e.discipline, 100));
    p.weight = to16(std::clamp(p.weight + e.weight, 1, 99));
    p.poop_level = to16(p.poop_level - 1);
    p.train_boost_flag = e.boost_flag;
    p.train_boost_value = e.boost_value;
    p.train_boost_timer = to16(e.boost_minutes * game_state::kFramesPerHour);

    bool fell_sick = false;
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

bool food_effect(GameState& state, const needs::NeedsTables& tables, std::uint8_t item) {
    if (!food_entry(item)) return false;
    game_state::Partner& p = state.partner;
    if ((p.condition & kHungry) == 0) {
        p.happiness = to16(p.happiness - 3);
        p.discipline = to16(p.discipline - 2);
        return false;
    }
    if (p.energy < tables.kinds.get(p.kind).hunger_threshold) return false;
    p.happiness = to16(p.happiness + 5);
    p.discipline = to16(p.discipline + 1);
    p.condition &= ~kHungry;
    next_hunger_hour(state, tables, p.kind);
    p.starvation_timer = 0;
    return true;
}

// ---- Poop and distance ----

void lose_poop_weight(GameState& state, const needs::KindTable& kinds) {
    game_state::Partner& p = state.partner;
    psx_rand(state.rng);
    const std::int32_t loss = static_cast<std::int32_t>(((state.rng >> 29) & 3) + kinds.get(p.kind).poop_size) / 4;
    p.weight = to16(std::max(p.weight - loss, 1));
}

std::uint8_t distance_band(GroundPoint a, GroundPoint b, std::uint16_t radius) {
    // Wide enough that no pair of positions wraps.
    __extension__ using Wide = __int128;
    const Wide dx = static_cast<Wide>(a[0]) - b[0];
    const Wide dz = static_cast<Wide>(a[1]) - b[1];
    const Wide d2 = dx * dx + dz * dz;
    const Wide near = static_cast<Wide>(radius * 5 / 2) * (radius * 5 / 2);
    const Wide far = static_cast<Wide>(radius * 7 / 2) * (radius * 7 / 2);
    if (d2 > far) return 0;
    if (d2 < near) return 2;
    return 1;
}

// ---- Battles ----

std::uint32_t apply_battle_outcome(GameState& state, const needs::NeedsTables& tables, BattleOutcome outcome,
                                   std::uint32_t flags) {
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

    p.happiness = to16(std::clamp<std::int32_t>(p.happiness, -100, 100));
    p.discipline = to16(std::clamp<std::int32_t>(p.discipline, 0, 100));
    p.tiredness = to16(std::clamp<std::int32_t>(p.tiredness, 0, 100));
    p.energy = to16(std::clamp<std::int32_t>(p.energy, 0, tables.kinds.get(p.kind).energy_cap));
    p.weight = to16(std::clamp<std::int32_t>(p.weight, 1, 99));

    const std::uint32_t condition = advance_battle_time(state, tables);

    std::uint32_t byte0 = 0, byte1 = condition & 0xff;
    if (code > 1 && (flags & kNoDaytimeFlag) == 0) {
        const std::int32_t hour = state.clock.hour;
        if (hour >= 6 && hour <= 20) {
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
            c.frame = static_cast<std::uint16_t>(c.minute * game_state::kFramesPerMinute);
            if (c.day >= 30) {
                c.day = 0;
                c.year = static_cast<std::uint8_t>(c.year + 1 >= 100 ? 0 : c.year + 1);
            }
        }
    }

    if ((p.condition & kHungry) != 0) {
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

}  // namespace kq::partner
