#include "formats/state/training.hpp"

#include <algorithm>

#include "formats/psx/exe.hpp"
#include "formats/state/game_state.hpp"

namespace kq::training {

namespace {

std::int16_t to16(std::int64_t v) { return static_cast<std::int16_t>(v); }

// One stat slot of a gym's session: the stat, its base and the boost mask.
struct SlotEntry {
    std::uint8_t stat = 0;
    std::int16_t base = 0;
    std::uint16_t mask = 0;
};

struct GymEntry {
    std::array<SlotEntry, 2> slots;
    std::uint8_t factor_type = 0;
    std::uint16_t tiredness = 0;
};

constexpr std::array<GymEntry, kGymCount> kGyms = {{
    {{{{kHp, 80, 0x10}, {kOffense, 2, 0x01}}}, 0, 10},
    {{{{kOffense, 8, 0x01}, {kSpeed, 2, 0x04}}}, 2, 9},
    {{{{kHp, 10, 0x10}, {kSpeed, 8, 0x04}}}, 4, 8},
    {{{{kDefense, 8, 0x02}, {kBrains, 2, 0x08}}}, 3, 9},
    {{{{kMp, 80, 0x20}, {kDefense, 2, 0x02}}}, 1, 7},
    {{{{kMp, 10, 0x20}, {kBrains, 8, 0x08}}}, 1, 6},
}};

// The stats, mask and affinity type of a special-place session by gym 0..4.
struct BonusGym {
    std::uint8_t primary = 0;
    std::uint8_t secondary = 0;
    std::uint16_t mask = 0;
    std::uint8_t affinity_type = 0;
};

constexpr std::array<BonusGym, 5> kBonusGyms = {{
    {kHp, kDefense, 0x10, 0},
    {kOffense, kSpeed, 0x01, 2},
    {kSpeed, kHp, 0x04, 2},
    {kDefense, kSpeed, 0x02, 0},
    {kMp, kDefense, 0x20, 1},
}};

struct BonusRow {
    std::int16_t base1 = 0;
    std::int16_t base2 = 0;
    std::uint16_t tiredness = 0;
    std::uint16_t energy_cost = 0;
    std::uint16_t happiness_cost = 0;
};

// By gym 0..4 and bonus kind 1, 3, 8.
constexpr std::array<std::array<BonusRow, 3>, 5> kBonusRows = {{
    {{{120, 0, 10, 2, 1}, {120, 2, 10, 2, 2}, {}}},
    {{{12, 0, 9, 2, 1}, {}, {}}},
    {{{12, 0, 8, 2, 1}, {}, {}}},
    {{{12, 0, 9, 2, 1}, {12, 2, 9, 2, 2}, {}}},
    {{{}, {}, {150, 0, 7, 1, 4}}},
}};

BonusRow bonus_row(std::uint8_t gym, std::int16_t bonus_kind) {
    switch (bonus_kind) {
        case 1: return kBonusRows[gym][0];
        case 3: return kBonusRows[gym][1];
        case 8: return kBonusRows[gym][2];
        default: return {};
    }
}

std::uint32_t affinity(std::uint8_t attribute, std::uint8_t type) {
    const std::uint8_t a = attribute;
    if (type == 0 || type == 3) {
        if (a < 2) return 10;
        return a == 2 ? 9 : a == 3 ? 11 : 8;
    }
    if (type == 1 || type == 5) {
        if (a == 0 || a == 3) return 10;
        return a == 1 ? 9 : a == 2 ? 11 : 8;
    }
    if (a == 0 || a == 2) return 10;
    return a == 3 ? 9 : a == 1 ? 11 : 8;
}

std::uint32_t level_factor(std::uint8_t level) {
    switch (level) {
        case 1:
        case 2: return 9;
        case 3: return 10;
        case 4: return 11;
        default: return 12;
    }
}

bool trigger_set(const save::State& state, std::size_t n) { return ((state.triggers[n >> 3] >> (n & 7)) & 1) != 0; }

Bytes string_at(std::span<const std::uint8_t> file, std::uint32_t address) {
    const exe::Overlay overlay{kTrnRelBase, file};
    const std::uint64_t rel = static_cast<std::uint64_t>(address) - kTrnRelBase;
    if (rel == file.size()) return {};
    // The caller has checked that the address lies inside the file.
    const auto view = exe::overlay_address_range(overlay, address, file.size() - rel);
    if (!view) return {};
    const auto end = std::find(view->begin(), view->end(), std::uint8_t{0});
    return Bytes(view->begin(), end);
}

}  // namespace

std::string_view debug_text(TrainingKind gym) {
    static constexpr std::array<std::string_view, kGymCount> kTexts = {"Hp",      "Offense", "Speed",
                                                                       "Defense", "Mp",      "Brains"};
    const auto i = static_cast<std::size_t>(gym);
    return i < kTexts.size() ? kTexts[i] : std::string_view{"?"};
}

Result<TrainingTexts> load_tables(std::span<const std::uint8_t> trn_rel) {
    TrainingTexts out;
    for (std::size_t i = 0; i < kTextAddresses.size(); ++i) {
        const std::uint32_t address = kTextAddresses[i];
        if (address < kTrnRelBase || address - kTrnRelBase > trn_rel.size()) {
            return invalid_data("0x{:08x} is outside TRN_REL.BIN", address);
        }
        out.texts[i] = string_at(trn_rel, address);
    }
    return out;
}

std::uint8_t KindTables::kind_byte(std::uint8_t kind, std::size_t index) const {
    return kind < kinds.size() && index < kKindEntryBytes ? kinds[kind][index] : 0;
}

std::uint8_t KindTables::level(std::uint8_t kind) const { return kind < levels.size() ? levels[kind] : 0; }

TrainingStats make_stats(const save::State& state, const KindTables& tables) {
    const game_state::Partner& p = state.game.partner;
    TrainingStats s;
    s.boost_a = trigger_set(state, kBoostTriggerA);
    s.boost_b = trigger_set(state, kBoostTriggerB);
    s.upgrade_counters = p.upgrade_counters;
    s.train_boost_flag = static_cast<std::uint16_t>(p.train_boost_flag);
    s.train_boost_value = p.train_boost_value;
    s.tiredness = p.tiredness;
    const game_state::Inventory& bag = state.game.inventory;
    for (std::size_t i = 0; i < bag.usable_slots(); ++i) {
        if (bag.types[i] == kTrainingItem) {
            s.has_item_33 = bag.amounts[i] != 0;
            break;
        }
    }
    s.attribute = tables.kind_byte(p.kind, kAttributeByte);
    s.level = tables.level(p.kind);
    return s;
}

std::uint32_t gain_factor(const TrainingStats& stats, std::uint8_t type, std::int16_t plain) {
    std::uint32_t f = level_factor(stats.level) * affinity(stats.attribute, type);
    std::uint32_t g = 100;
    if (plain == 0 && type <= 5) {
        const bool boosted = (type == 0 || type == 3 || type == 4) ? stats.boost_a : stats.boost_b;
        if (boosted) {
            f *= 6;
            g = 500;
        }
        if (stats.upgrade_counters[type] >= 10) {
            f *= 6;
            g *= 5;
        }
    }
    return stats.has_item_33 ? (110 * f) / (10 * g) : (10 * f) / g;
}

TrainingGains session_gains(TrainingKind gym, const TrainingStats& stats, std::int32_t multiplier) {
    const GymEntry& entry = kGyms[static_cast<std::size_t>(gym) % kGymCount];
    const std::int64_t c = gain_factor(stats, entry.factor_type, 0);
    TrainingGains out;
    for (const SlotEntry& slot : entry.slots) {
        std::int64_t v = 0;
        if ((stats.train_boost_flag & slot.mask) != 0) {
            v = slot.base * (stats.train_boost_value * c) / 100;
        } else {
            v = slot.base * c / 10;
        }
        out.gains[slot.stat] = stats.tiredness == 100 ? std::int16_t{1} : to16(v * multiplier / 10);
    }
    out.gains[kHp] = std::min<std::int16_t>(out.gains[kHp], 999);
    out.gains[kMp] = std::min<std::int16_t>(out.gains[kMp], 999);
    if (gym == TrainingKind::Brains) out.gains[kBrains] = std::min<std::int16_t>(out.gains[kBrains], 999);
    out.tiredness = entry.tiredness;
    out.energy_cost = 1;
    out.happiness_cost = 1;
    return out;
}

std::optional<TrainingGains> bonus_gains(std::uint8_t gym, std::int16_t bonus_kind, const TrainingStats& stats,
                                         std::int32_t multiplier) {
    if (gym >= kBonusGyms.size()) return std::nullopt;
    const BonusGym& place = kBonusGyms[gym];
    const BonusRow row = bonus_row(gym, bonus_kind);
    const std::int64_t f = (level_factor(stats.level) * affinity(stats.attribute, place.affinity_type) *
                            (stats.has_item_33 ? 110 : 10)) /
                           (stats.has_item_33 ? 1000 : 100);
    std::int64_t primary = 0;
    std::int64_t secondary = 0;
    if ((stats.train_boost_flag & place.mask) != 0) {
        const std::int64_t b = stats.train_boost_value * f;
        primary = row.base1 * b / 100;
        secondary = row.base2 * b / 100;
    } else {
        primary = static_cast<std::uint16_t>(row.base1 * f) / 10;
        secondary = static_cast<std::uint16_t>(row.base2 * f) / 10;
    }
    TrainingGains out;
    const bool worn_out = stats.tiredness == 100;
    out.gains[place.primary] = worn_out ? std::int16_t{1} : to16(std::min<std::int64_t>(primary * multiplier / 10, 999));
    if (bonus_kind == 3 && worn_out) {
        out.gains[place.secondary] = 1;
    } else if (row.base2 != 0) {
        out.gains[place.secondary] = to16(secondary * multiplier / 10);
    }
    out.tiredness = row.tiredness;
    out.energy_cost = row.energy_cost;
    out.happiness_cost = row.happiness_cost;
    return out;
}

std::uint8_t classify_rise(std::int16_t before, std::int16_t gain) {
    const std::int32_t b = before;
    const std::int32_t s = b + gain;
    for (const std::int32_t m : {500, 400, 300, 200, 100}) {
        if (b < m && s >= m) return kMilestone;
    }
    for (const std::int32_t m : {150, 250, 350, 450, 550, 650, 750, 800, 850, 900}) {
        if (b <= m - 1 && s >= m) return kMoveChance;
    }
    if (s == 999) return kMoveChance;
    if (b <= 949 && s >= 950) return kMoveChance;
    return kNothing;
}

MovePick pick_move_to_learn(std::uint8_t kind, std::uint64_t learned, const partner::Techniques& records,
                            std::uint32_t& rng) {
    const std::optional<partner::TechniqueRecord> record = records.record(kind);
    if (!record) return {};
    const auto knows = [&](std::uint8_t move) {
        for (std::size_t i = 0; i < partner::kTechniquesPerKind; ++i)
            if (record->bytes[i] == move) return true;
        return false;
    };
    bool chosen = false;
    bool found = false;
    std::int32_t best_chance = -1;
    std::uint8_t best_move = 0;
    for (std::size_t g = 0; g < 3; ++g) {
        const std::uint8_t cls = record->bytes[kClassSlotByte + g];
        if (cls == kEmptyClassSlot) continue;
        bool candidate = false;
        std::int32_t chance = -1;
        std::uint8_t move = 0;
        if (cls < kMoveClasses) {
            for (std::size_t pos = 0; pos < 8; ++pos) {
                const std::uint8_t m = kClassMoves[cls][pos];
                if (((learned >> m) & 1) == 0 && knows(m)) {
                    candidate = true;
                    chance = kLearnChance[pos][g];
                    move = m;
                    break;
                }
            }
        }
        if (!chosen || chance > best_chance) {
            chosen = true;
            found = candidate;
            best_chance = chance;
            best_move = move;
        }
    }
    const std::uint8_t percent = game_state::percent_draw(rng);
    return {found && percent < best_chance, best_move};
}

std::optional<font::TextLayer> milestone_rewards(const font::Font& font, const TrainingTexts& texts,
                                                 std::int16_t before, std::int16_t gain) {
    const std::int32_t b = before;
    const std::int32_t s = b + gain;
    std::optional<std::size_t> headline;
    for (const auto& [mark, text] : {std::pair{500, 4}, {400, 2}, {300, 2}, {200, 1}, {100, 0}}) {
        if (b < mark && s >= mark) {
            headline = static_cast<std::size_t>(text);
            break;
        }
    }
    if (!headline) return std::nullopt;
    font::TextLayer layer;
    font::draw_string(font, layer, texts.texts[*headline], 0, 0, 7);
    std::size_t closing_y = 12;
    if (b < 300 && s > 299) {
        font::draw_string(font, layer, texts.texts[3], 0, 12, 7);
        closing_y = 24;
    }
    font::draw_string(font, layer, texts.texts[5], 0, closing_y, 1);
    return layer;
}

ResultText layout_result_text(const font::Font& font, const TrainingTexts& texts,
                              std::span<const std::uint8_t> move_name) {
    ResultText out;
    font::draw_string(font, out.layer, move_name, 0, 0, 1);
    font::draw_string(font, out.layer, texts.texts[6], 0, 12, 1);
    const auto w = static_cast<std::int32_t>(12 * (move_name.size() / 2));
    out.pieces[0] = {{82, 144, w, 12}, {0, 0}, 3};
    out.pieces[1] = {{82 + w, 144, 12, 12}, {0, 12}, 0};
    out.pieces[2] = {{82, 156, 48, 12}, {12, 12}, 0};
    return out;
}

void after_session(save::State& state, const KindTables& tables, std::int16_t start_frame, std::int16_t start_hour,
                   const TrainingGains& gains, bool special_place) {
    game_state::GameState& g = state.game;
    game_state::Partner& p = g.partner;
    game_state::Clock& clock = g.clock;
    std::optional<game_state::KindEnergyBytes> need;
    if (p.kind < g.kind_energy_bytes.size()) need = g.kind_energy_bytes[p.kind];

    p.tiredness = to16(p.tiredness + gains.tiredness);
    p.energy = to16(p.energy - gains.energy_cost);
    p.happiness = to16(p.happiness - gains.happiness_cost);
    if (p.tiredness >= 70) {
        p.happiness = to16(p.happiness - 3);
        p.discipline = to16(p.discipline - 3);
    }

    std::int32_t frame = start_frame + 1200;
    std::int32_t hour = start_hour + 1;
    if (hour >= 24) {
        p.age = to16(p.age + 1);
        clock.day = to16(clock.day + 1);
        for (auto& d : state.daily) {
            do {
                g.rng = g.rng * 1103515245u + 12345u;
                d = static_cast<std::uint8_t>(((g.rng >> 25) & 0x3f) + 1);
            } while (d == 4);
        }
        for (std::size_t i = 28; i <= 31; ++i)
            if (state.pstats[i] != 255) ++state.pstats[i];
        if (state.pstats[2] != 255) state.pstats[2] &= 0x7f;
        hour -= 24;
        frame -= 28800;
        if (clock.day >= 30) {
            clock.day = 0;
            clock.year = static_cast<std::uint8_t>(clock.year + 1 >= 100 ? 0 : clock.year + 1);
        }
    }
    clock.frame = static_cast<std::uint16_t>(frame);
    clock.hour = to16(hour);

    if (p.happiness < 80 && hour % 4 == 0) p.lifetime = to16(p.lifetime + (p.happiness - 80) / 50 - 1);
    if ((p.condition & partner::kSleepy) != 0) {
        p.sickness_counter = to16(p.sickness_counter + 1);
        p.missed_sleep_hours = to16(p.missed_sleep_hours + 1);
    }
    if ((p.condition & partner::kHungry) == 0) {
        p.food_level = to16(p.food_level - (special_place ? 61 : 60));
    } else {
        p.starvation_timer = to16(p.starvation_timer - (special_place ? 12 : 120));
        const std::int32_t threshold = need ? (*need)[1] : 0;
        if (p.starvation_timer <= 0 && p.energy < threshold) p.care_mistakes = to16(p.care_mistakes + 1);
    }
    if (need) p.energy = to16(p.energy - (*need)[2]);
    if ((p.condition & partner::kNeedsPoop) == 0) {
        p.poop_level = to16(p.poop_level - 6);
    } else {
        p.pooping_timer = to16(p.pooping_timer - 1200);
    }
    p.evo_timer = to16(p.evo_timer + 1);
    p.lifetime = to16(std::max(p.lifetime - 1, 0));
    if ((p.condition & partner::kInjured) != 0) p.injury_timer = to16(p.injury_timer + 1);
    if ((p.condition & partner::kSick) != 0) p.sickness_timer = to16(p.sickness_timer + 1);

    p.happiness = to16(std::clamp<std::int32_t>(p.happiness, -100, 100));
    p.discipline = to16(std::clamp<std::int32_t>(p.discipline, 0, 100));
    p.tiredness = to16(std::clamp<std::int32_t>(p.tiredness, 0, 100));
    p.energy = to16(std::max<std::int32_t>(std::min<std::int32_t>(p.energy, tables.kind_byte(p.kind, kEnergyCapByte)), 0));
    p.weight = to16(std::clamp<std::int32_t>(p.weight, 1, 99));
}

}  // namespace kq::training
