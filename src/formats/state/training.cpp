/*
 * Works out what a training session yields, books its costs and the passing hour in the save, and
 * plays the session step by step. For the numbers, make_stats takes a snapshot of the save and
 * session_gains or bonus_gains turns it into gains and costs; after_session applies the costs and
 * the clock but leaves the gains to its caller. For the scene, a setup function fills a
 * TrainingSession, and each call of session_step advances its stage number, driving walks, poses,
 * sounds and equipment through the TrainingHost. When the exercise ends, finish leaves the gym and
 * the multiplier in the host.
 */
#include "formats/state/training.hpp"

#include <algorithm>

#include "formats/psx/exe.hpp"
#include "formats/state/game_state.hpp"

namespace kq::training {

namespace {

// Keeps the low 16 bits and does not saturate: 40000 becomes -25536. Where a bound matters, the
// value is clamped separately.
std::int16_t to16(std::int64_t v) { return static_cast<std::int16_t>(v); }

// One stat slot of a gym's session: the stat, its base and the boost mask.
struct SlotEntry {
    std::uint8_t stat = 0;
    std::int16_t base = 0;
    // Tested against train_boost_flag; a common bit makes this slot use train_boost_value.
    std::uint16_t mask = 0;
};

// The two stats a gym raises, the type that picks the affinity row and the upgrade counter in
// gain_factor, and the tiredness the session adds.
struct GymEntry {
    std::array<SlotEntry, 2> slots;
    std::uint8_t factor_type = 0;
    std::uint16_t tiredness = 0;
};

// Indexed by TrainingKind, in the order of the names in debug_text. A gym's main stat has base 80
// for Hp and Mp and 8 for the others, as those two run on a scale ten times as large.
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
    // One mask covers both stats here, while a normal gym has a mask for each slot.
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

// base1 belongs to the place's primary stat and base2 to its secondary one; a base2 of 0 means
// that the secondary stat takes no part. An all-zero row marks a bonus kind that the gym does not
// have.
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

// Needs a gym below 5, which bonus_gains checks first. An unlisted bonus kind gives the all-zero
// row, not an error.
BonusRow bonus_row(std::uint8_t gym, std::int16_t bonus_kind) {
    switch (bonus_kind) {
        case 1: return kBonusRows[gym][0];
        case 3: return kBonusRows[gym][1];
        case 8: return kBonusRows[gym][2];
        default: return {};
    }
}

// Gives a factor in tenths from 8 to 11, 10 being neutral. In each group of types two attributes
// are neutral, one gives 9, one gives 11, and an attribute above 3 gives 8.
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
    // Types 2 and 4 end here, as would any type not named above.
    if (a == 0 || a == 2) return 10;
    return a == 3 ? 9 : a == 1 ? 11 : 8;
}

// Also in tenths. The default covers levels above 4 and level 0, which KindTables::level gives for
// a kind outside its table, so an unknown kind counts as 12.
std::uint32_t level_factor(std::uint8_t level) {
    switch (level) {
        case 1:
        case 2: return 9;
        case 3: return 10;
        case 4: return 11;
        default: return 12;
    }
}

// The bits run from the lowest up: trigger 13 is bit 5 of byte 1. The index is not checked here.
bool trigger_set(const save::State& state, std::size_t n) { return ((state.triggers[n >> 3] >> (n & 7)) & 1) != 0; }

Bytes string_at(std::span<const std::uint8_t> file, std::uint32_t address) {
    const exe::Overlay overlay{kTrnRelBase, file};
    const std::uint64_t rel = static_cast<std::uint64_t>(address) - kTrnRelBase;
    // An address just past the last byte is accepted by load_tables and gives an empty text.
    if (rel == file.size()) return {};
    // The caller has checked that the address lies inside the file.
    const auto view = exe::overlay_address_range(overlay, address, file.size() - rel);
    if (!view) return {};
    // Without a zero byte the text runs to the end of the file, because find then gives the end of
    // the view.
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

// Stops at the first address outside the file, so a caller gets either the full set of texts or an
// error.
Result<TrainingTexts> load_tables(std::span<const std::uint8_t> trn_rel) {
    TrainingTexts out;
    for (std::size_t i = 0; i < kTextAddresses.size(); ++i) {
        const std::uint32_t address = kTextAddresses[i];
        // The lower bound has to be tested first: the subtraction is unsigned and would wrap to a
        // huge value for an address below the base.
        if (address < kTrnRelBase || address - kTrnRelBase > trn_rel.size()) {
            return invalid_data("0x{:08x} is outside TRN_REL.BIN", address);
        }
        out.texts[i] = string_at(trn_rel, address);
    }
    return out;
}

// An index outside the table reads as 0, so callers need no check of their own; for the energy cap
// in after_session this means a cap of 0.
std::uint8_t KindTables::kind_byte(std::uint8_t kind, std::size_t index) const {
    return kind < kinds.size() && index < kKindEntryBytes ? kinds[kind][index] : 0;
}

std::uint8_t KindTables::level(std::uint8_t kind) const { return kind < levels.size() ? levels[kind] : 0; }

// Copies everything the gain formulas read, so that they depend on this snapshot and not on the
// save. Take it before after_session, which changes tiredness.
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
        // The first slot of this type decides, through its amount; later slots are not looked at.
        if (bag.types[i] == kTrainingItem) {
            s.has_item_33 = bag.amounts[i] != 0;
            break;
        }
    }
    s.attribute = tables.kind_byte(p.kind, kAttributeByte);
    s.level = tables.level(p.kind);
    return s;
}

// Gives a factor in tenths: level 3 with a neutral affinity makes f 100 and g 100, and the result
// is 10. Each boost multiplies by 6/5, so one gives 12 and both give 3600 * 10 / 2500 = 14. A
// nonzero plain skips the boosts.
std::uint32_t gain_factor(const TrainingStats& stats, std::uint8_t type, std::int16_t plain) {
    std::uint32_t f = level_factor(stats.level) * affinity(stats.attribute, type);
    std::uint32_t g = 100;
    // The bound on type also guards the index into upgrade_counters below.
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
    // The item adds a tenth (11 instead of 10 in the neutral case). The division is left to the
    // end, so that the fraction is cut once and not after each factor.
    return stats.has_item_33 ? (110 * f) / (10 * g) : (10 * f) / g;
}

// The multiplier is in tenths, 10 leaving the gain as it is. With base 8 and factor 12 the gain is
// 96 / 10 = 9, and a multiplier of 15 makes it 135 / 10 = 13.
TrainingGains session_gains(TrainingKind gym, const TrainingStats& stats, std::int32_t multiplier) {
    // The remainder keeps the index inside the table for a value past the last gym.
    const GymEntry& entry = kGyms[static_cast<std::size_t>(gym) % kGymCount];
    const std::int64_t c = gain_factor(stats, entry.factor_type, 0);
    TrainingGains out;
    for (const SlotEntry& slot : entry.slots) {
        std::int64_t v = 0;
        if ((stats.train_boost_flag & slot.mask) != 0) {
            // A boost value of 10 equals the plain branch; 15 with base 8 and factor 12 gives 8 *
            // 180 / 100 = 14 instead of 9.
            v = slot.base * (stats.train_boost_value * c) / 100;
        } else {
            v = slot.base * c / 10;
        }
        // At full tiredness both stats rise by exactly 1, whatever the boosts and the multiplier
        // say.
        out.gains[slot.stat] = stats.tiredness == 100 ? std::int16_t{1} : to16(v * multiplier / 10);
    }
    out.gains[kHp] = std::min<std::int16_t>(out.gains[kHp], 999);
    out.gains[kMp] = std::min<std::int16_t>(out.gains[kMp], 999);
    // Brains is capped only in its own gym; the smaller Brains gain of the Defense gym passes as
    // computed.
    if (gym == TrainingKind::Brains) out.gains[kBrains] = std::min<std::int16_t>(out.gains[kBrains], 999);
    out.tiredness = entry.tiredness;
    out.energy_cost = 1;
    out.happiness_cost = 1;
    return out;
}

// Special places exist for gyms 0 to 4, so gym 5 (Brains) gives nullopt. A bonus kind without a
// row still gives a result, with zero costs.
std::optional<TrainingGains> bonus_gains(std::uint8_t gym, std::int16_t bonus_kind, const TrainingStats& stats,
                                         std::int32_t multiplier) {
    if (gym >= kBonusGyms.size()) return std::nullopt;
    const BonusGym& place = kBonusGyms[gym];
    const BonusRow row = bonus_row(gym, bonus_kind);
    // The same formula as gain_factor without its boosts: 10 * 10 * 10 / 100 = 10 in the neutral
    // case, 10 * 10 * 110 / 1000 = 11 with the item.
    const std::int64_t f =
        (level_factor(stats.level) * affinity(stats.attribute, place.affinity_type) * (stats.has_item_33 ? 110 : 10)) /
        (stats.has_item_33 ? 1000 : 100);
    std::int64_t primary = 0;
    std::int64_t secondary = 0;
    if ((stats.train_boost_flag & place.mask) != 0) {
        const std::int64_t b = stats.train_boost_value * f;
        primary = row.base1 * b / 100;
        secondary = row.base2 * b / 100;
    } else {
        // The cast cuts nothing with the bases of the table: the largest product is 150 * 14 =
        // 2100, far below 65536.
        primary = static_cast<std::uint16_t>(row.base1 * f) / 10;
        secondary = static_cast<std::uint16_t>(row.base2 * f) / 10;
    }
    TrainingGains out;
    const bool worn_out = stats.tiredness == 100;
    // The cap comes before the narrowing to 16 bits, so a large product ends at 999 and cannot
    // wrap.
    out.gains[place.primary] =
        worn_out ? std::int16_t{1} : to16(std::min<std::int64_t>(primary * multiplier / 10, 999));
    // Kind 3 is the one whose rows have a second base. Worn out, it gives 1 in both stats, as a
    // normal gym does.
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

// Compares the stat before and after the gain with a list of marks. The hundreds up to 500 are
// tested first and win: 140 rising to 205 passes both 150 and 200 and counts as a milestone.
std::uint8_t classify_rise(std::int16_t before, std::int16_t gain) {
    const std::int32_t b = before;
    const std::int32_t s = b + gain;
    for (const std::int32_t m : {500, 400, 300, 200, 100}) {
        if (b < m && s >= m) return kMilestone;
    }
    // There is no mark at 600 or 700, so a rise from 590 to 610 gives kNothing.
    for (const std::int32_t m : {150, 250, 350, 450, 550, 650, 750, 800, 850, 900}) {
        if (b <= m - 1 && s >= m) return kMoveChance;
    }
    // Reaching exactly 999 counts even when the stat was there already and the gain is 0.
    if (s == 999) return kMoveChance;
    if (b <= 949 && s >= 950) return kMoveChance;
    return kNothing;
}

// Each of the record's three class slots offers at most one move, and the offer with the highest
// chance gets one random draw. A kind without a record returns before the draw, which leaves rng
// unchanged.
MovePick pick_move_to_learn(std::uint8_t kind, std::uint64_t learned, const partner::Techniques& records,
                            std::uint32_t& rng) {
    const std::optional<partner::TechniqueRecord> record = records.record(kind);
    if (!record) return {};
    // Searches the technique list of the kind; what the partner has learned is in the learned
    // bits.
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
                // The first move of the class that is in the kind's list and not yet learned is
                // the slot's offer, so the order inside kClassMoves matters. A move number has to
                // be below 64, the width of learned.
                if (((learned >> m) & 1) == 0 && knows(m)) {
                    candidate = true;
                    chance = kLearnChance[pos][g];
                    move = m;
                    break;
                }
            }
        }
        // The strict comparison leaves a tie with the earlier slot. A slot with nothing to offer
        // has chance -1, so any later slot with a chance of 0 or more replaces it.
        if (!chosen || chance > best_chance) {
            chosen = true;
            found = candidate;
            best_chance = chance;
            best_move = move;
        }
    }
    // Drawn even when no move was found, so that rng advances by the same amount either way.
    const std::uint8_t percent = game_state::percent_draw(rng);
    // A chance of 30 succeeds on draws 0 to 29. The move is returned on a failed draw too, so
    // callers must look at the flag first.
    return {found && percent < best_chance, best_move};
}

// Gives nullopt when no hundred up to 500 was passed, and otherwise a layer of two or three lines,
// 12 pixels apart.
std::optional<font::TextLayer> milestone_rewards(const font::Font& font, const TrainingTexts& texts,
                                                 std::int16_t before, std::int16_t gain) {
    const std::int32_t b = before;
    const std::int32_t s = b + gain;
    std::optional<std::size_t> headline;
    // Runs from the highest mark down, so a gain that passes several is announced by the highest;
    // 400 and 300 share a text.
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
    // Tested apart from the headline, so that a jump past 300 to a higher mark still gets this
    // line: 290 rising to 410 has the headline of 400 and this text, with the closing line at y
    // 24.
    if (b < 300 && s > 299) {
        font::draw_string(font, layer, texts.texts[3], 0, 12, 7);
        closing_y = 24;
    }
    font::draw_string(font, layer, texts.texts[5], 0, closing_y, 1);
    return layer;
}

// Draws the name and the text below each other in the layer, then cuts the layer into three pieces
// that are placed differently on the screen.
ResultText layout_result_text(const font::Font& font, const TrainingTexts& texts,
                              std::span<const std::uint8_t> move_name) {
    ResultText out;
    font::draw_string(font, out.layer, move_name, 0, 0, 1);
    font::draw_string(font, out.layer, texts.texts[6], 0, 12, 1);
    // A character takes two bytes and is 12 pixels wide: a name of 8 bytes gives 48.
    const auto w = static_cast<std::int32_t>(12 * (move_name.size() / 2));
    out.pieces[0] = {{82, 144, w, 12}, {0, 0}, 3};
    // The first 12 pixels of the text follow the name directly; the next 48 go to the line below,
    // at y 156.
    out.pieces[1] = {{82 + w, 144, 12, 12}, {0, 12}, 0};
    out.pieces[2] = {{82, 156, 48, 12}, {12, 12}, 0};
    return out;
}

// Books a session as one hour of game time, counted from the given start frame and hour and not
// from the clock's present values. The order matters: the tests in the middle see values that are
// clamped only at the end.
void after_session(save::State& state, const KindTables& tables, std::int16_t start_frame, std::int16_t start_hour,
                   const TrainingGains& gains, bool special_place) {
    game_state::GameState& g = state.game;
    game_state::Partner& p = g.partner;
    game_state::Clock& clock = g.clock;
    std::optional<game_state::KindEnergyBytes> need;
    // A kind outside the table leaves need empty; the energy threshold below is then 0 and the
    // hourly energy loss is skipped.
    if (p.kind < g.kind_energy_bytes.size()) need = g.kind_energy_bytes[p.kind];

    p.tiredness = to16(p.tiredness + gains.tiredness);
    p.energy = to16(p.energy - gains.energy_cost);
    p.happiness = to16(p.happiness - gains.happiness_cost);
    // Uses the tiredness after the session: 62 with a gain of 10 is 72 and costs another 3
    // happiness and 3 discipline.
    if (p.tiredness >= 70) {
        p.happiness = to16(p.happiness - 3);
        p.discipline = to16(p.discipline - 3);
    }

    // An hour is 1200 frames and a day 28800. Starting at hour 23 and frame 27700, the session
    // ends at hour 0 and frame 100 of the next day.
    std::int32_t frame = start_frame + 1200;
    std::int32_t hour = start_hour + 1;
    if (hour >= 24) {
        p.age = to16(p.age + 1);
        clock.day = to16(clock.day + 1);
        for (auto& d : state.daily) {
            do {
                g.rng = g.rng * 1103515245u + 12345u;
                // Six bits of the generator plus 1 give 1 to 64. A 4 is drawn again, so the number
                // of generator steps per day varies.
                d = static_cast<std::uint8_t>(((g.rng >> 25) & 0x3f) + 1);
            } while (d == 4);
        }
        // These four counters stop at 255 and do not wrap to 0.
        for (std::size_t i = 28; i <= 31; ++i)
            if (state.pstats[i] != 255) ++state.pstats[i];
        // Clears the top bit for the new day; 255 is left out, as it would turn into 127.
        if (state.pstats[2] != 255) state.pstats[2] &= 0x7f;
        hour -= 24;
        frame -= 28800;
        // Days run from 0 to 29 and years from 0 to 99.
        if (clock.day >= 30) {
            clock.day = 0;
            clock.year = static_cast<std::uint8_t>(clock.year + 1 >= 100 ? 0 : clock.year + 1);
        }
    }
    clock.frame = static_cast<std::uint16_t>(frame);
    clock.hour = to16(hour);

    // Looks at the new hour. The quotient truncates toward zero: happiness 79 costs 1, 30 costs 2
    // and -20 costs 3.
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
        // Counts again after each further session for as long as the timer is at or below 0 and
        // the energy is too low. The energy here includes the session's cost but not yet the
        // hourly loss below.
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
    // The upper bound also serves the gain formulas, which recognise a worn out partner by a
    // tiredness of exactly 100.
    p.tiredness = to16(std::clamp<std::int32_t>(p.tiredness, 0, 100));
    // The cap comes from the table of kinds; a kind outside it has cap 0 and ends with no energy.
    p.energy =
        to16(std::max<std::int32_t>(std::min<std::int32_t>(p.energy, tables.kind_byte(p.kind, kEnergyCapByte)), 0));
    p.weight = to16(std::clamp<std::int32_t>(p.weight, 1, 99));
}

}  // namespace kq::training

// ---- The training session ----

namespace kq::training {

namespace {

struct GymPlace {
    GroundXZ a;
    GroundXZ b;
    PropRange props;
};

// A gym whose second point is {0, 0} does not use it. In Offense and Defense it is where the
// bursts appear, in Mp the partner walks by way of it, and in Brains the tamer stands there.
constexpr std::array<GymPlace, kGymCount> kGymPlaces = {{
    {{1420, -1744}, {0, 0}, {83, 16}},
    {{-982, -2580}, {-303, -2586}, {100, 8}},
    {{45, -388}, {0, 0}, {0, 0}},
    {{-827, -1634}, {-619, -1538}, {71, 13}},
    {{684, 2152}, {656, 750}, {164, 8}},
    {{-1249, 1011}, {-1452, 1563}, {0, 0}},
}};

// Indexed by partner kind. The second number is how many steps the Offense gym waits between
// starting the animation and the hit.
constexpr std::array<TrainingAnimation, 14> kTrainingAnimations = {{
    {0, 0},
    {46, 10},
    {46, 10},
    {51, 12},
    {46, 20},
    {53, 20},
    {46, 10},
    {46, 10},
    {46, 10},
    {53, 13},
    {46, 10},
    {46, 20},
    {49, 10},
    {46, 8},
}};
constexpr TrainingAnimation kDefaultTrainingAnimation = {46, 10};

// Sounds of the stages.
constexpr std::uint16_t kStartSound = 0x0908;
constexpr std::uint16_t kEndSound = 0x0a08;
constexpr std::uint16_t kShakeSound = 0x0008;
constexpr std::uint16_t kBrainsBeatSound = 0x0308;
constexpr std::uint16_t kBagSound = 0x0508;
constexpr std::uint16_t kBarSound = 0x0408;
constexpr std::uint16_t kMpSound = 0x0208;
constexpr std::uint16_t kPlaceBurstSound = 0x0f08;
constexpr std::uint16_t kPlaceBarSound = 0x1008;

constexpr std::uint16_t kEndAnimation = 18;

// The Hp gym's three spark emitters: every, x, y, spread, count.
constexpr std::array<std::array<std::int32_t, 5>, 3> kHpSparks = {{
    {15, 1360, -1540, 100, 8},
    {20, 1461, -1639, 50, 6},
    {18, 1300, -1317, 20, 4},
}};

// Remembers the last walk, so that asking again for a target already reached gives true without
// another walk_to. One walk is kept; a different actor or target replaces it.
bool walk(TrainingSession& s, TrainingHost& host, std::uint8_t actor, PackedTarget target) {
    if (s.walk && s.walk->actor == actor && s.walk->target == target && s.walk->arrived) return true;
    const bool arrived = host.walk_to(actor, target);
    s.walk = WalkCache{actor, target, arrived};
    return arrived;
}

// With the slot game the result of the slots alone ends the exercise: neither the frame count nor
// the pad is looked at, and host.slots must be set. Otherwise it ends at kSessionFrames or as soon
// as the end bit is held.
bool clock_ends(const TrainingSession& s, const TrainingHost& host) {
    if (s.slot) return host.slots && training_slots::result(*host.slots).has_value();
    return s.frames > kSessionFrames - 1 || (host.held_pad & kEndPadBit) != 0;
}

// "Ends": the result is handed over, the partner takes its closing pose.
void ends(TrainingSession& s, TrainingHost& host) {
    finish(s, host, s.gym);
    host.play_animation(kPartner, kEndAnimation);
    host.queue_sound(kEndSound);
}

void arm_slots(const TrainingSession& s, TrainingHost& host) {
    if (s.slot && host.slots) host.slots->arm = 0;
}

// A stage that waits for the result display.
void wait_results(TrainingSession& s, const TrainingHost& host) {
    if (!host.results_shown) return;
    // Cleared here because the next stage counts with the same field.
    s.wait = 0;
    ++s.stage;
}

// A stage that counts 20 frames; true on the frame it moves on.
bool count_20(TrainingSession& s) {
    // Gives true on the 20th call.
    if (++s.wait <= 19) return false;
    s.wait = 0;
    ++s.stage;
    return true;
}

// The exercise's last frame: once the clock ends, the result is handed over and
// the session moves to the next stage; true on that frame.
bool exercise_ends(TrainingSession& s, TrainingHost& host) {
    if (!clock_ends(s, host)) return false;
    ends(s, host);
    ++s.stage;
    return true;
}

// The closing stages of a gym from stage `first`: wait for the results, count
// 20 frames and take `pose`, then walk to the post; true once it is there.
bool closing(TrainingSession& s, TrainingHost& host, std::uint8_t first, std::uint16_t pose) {
    // Takes three consecutive stage numbers; at any other stage it does nothing and gives false.
    if (s.stage == first) {
        wait_results(s, host);
    } else if (s.stage == first + 1) {
        if (count_20(s)) host.play_animation(kPartner, pose);
    } else if (s.stage == first + 2) {
        return walk(s, host, kPartner, kPostTarget);
    }
    return false;
}

// Moves offset y by `step` toward `limit`; true once it is there.
bool ease_y(TrainingSession& s, std::int32_t step, std::int32_t limit) {
    // Stops at the limit and never passes it: 90 with step 20 and limit 100 gives 100, not 110.
    // The sign of the step decides which side of the limit counts as reached.
    std::int32_t y = s.offset[1] + step;
    const bool there = step > 0 ? y >= limit : y <= limit;
    if (there) y = limit;
    s.offset[1] = to16(y);
    return there;
}

// Advances the frame count itself, so callers must not do so. The offset flips between 2 and -2,
// which makes the equipment tremble.
void hp_shake(TrainingSession& s, TrainingHost& host, bool sparks) {
    ++s.frames;
    s.offset[1] = (s.frames & 1) != 0 ? 2 : -2;
    // A jolt every 120 frames of the exercise.
    if (s.frames % 120 == 0 && s.frames <= kSessionFrames) s.offset[1] = -8;
    if (s.frames % 10 == 0) host.queue_sound(kShakeSound);
    if (sparks) {
        for (const auto& e : kHpSparks) emit_sparks(host, s.frames, e[0], e[1], e[2], e[3], e[4]);
    }
}

// Points on the equipment at point B, for the bursts of normal gyms.
std::array<WorldPoint, 3> equipment_points(const TrainingSession& s) {
    // Three equal points, so that one hit starts three bursts at the same place.
    const WorldPoint p = {s.point_b.x, 0, s.point_b.z};
    return {p, p, p};
}

// The first three steps push the equipment by (-4, 2) each and the next three bring it back. After
// that it shakes left and right by 4, and by 3 from step 21 on.
void offense_swing(TrainingSession& s) {
    const std::int32_t f = s.frames;
    ++s.frames;
    const std::int32_t l = ++s.lift;
    std::int32_t dx = 0;
    std::int32_t dy = 0;
    if (l <= 3) {
        dx = -4;
        dy = 2;
    } else if (l <= 6) {
        dx = 4;
        dy = -2;
    } else if ((f & 1) != 0) {
        dx = (100 - l) / 20;
        dy = (l - 100) / 50;
    } else {
        dx = (l - 100) / 20;
        dy = (100 - l) / 50;
    }
    s.offset[0] = to16(s.offset[0] + dx);
    s.offset[1] = to16(s.offset[1] + dy);
}

// Has its own stage 0, because the tamer walks to its place first and the partner follows. Stage 3
// is the exercise, and stages 4 and 5 close the session.
void brains_step(TrainingSession& s, TrainingHost& host) {
    switch (s.stage) {
        case 0:
            host.play_animation(kTamer, 2);
            host.play_animation(kPartner, 0);
            host.queue_sound(kStartSound);
            host.look_at(s.point_b);
            s.stage = 1;
            if (s.slot) host.start_slots(kBrains);
            break;
        case 1:
            if (walk(s, host, kTamer, pack_target(s.point_b))) {
                host.play_animation(kTamer, 0);
                host.face_equipment(kTamer, kPartner);
                host.play_animation(kPartner, 2);
                s.stage = 2;
            }
            break;
        case 2:
            if (walk(s, host, kPartner, pack_target(s.point_a))) {
                s.offset = {0, 0};
                host.face_equipment(kTamer, kPartner);
                host.face_equipment(kPartner, kTamer);
                host.play_animation(kTamer, 9);
                host.play_animation(kPartner, 22);
                s.stage = 3;
            }
            break;
        case 3:
            ++s.frames;
            if (s.frames % 30 == 0) {
                host.queue_sound(kBrainsBeatSound);
                host.play_animation(kTamer, 9);
            }
            if (s.frames % 35 == 0) host.play_animation(kPartner, 22);
            exercise_ends(s, host);
            break;
        case 4: wait_results(s, host); break;
        case 5:
            if (count_20(s)) end(s, host);
            break;
        default: break;
    }
}

void hp_step(TrainingSession& s, TrainingHost& host) {
    switch (s.stage) {
        case 1:
            if (walk(s, host, kPartner, pack_target(s.point_a))) {
                host.play_animation(kPartner, 27);
                host.set_heading(kPartner, 2560);
                s.offset = {0, 0};
                host.queue_sound(kShakeSound);
                s.stage = 2;
            }
            break;
        case 2:
            if (exercise_ends(s, host)) {
                // The frame count is reused as a small counter that stage 5 runs down; a session
                // of exactly kSessionFrames frames leaves 0.
                s.frames = (s.frames % kSessionFrames) / 120;
                break;
            }
            hp_shake(s, host, true);
            break;
        case 3: wait_results(s, host); break;
        case 4:
            if (count_20(s)) host.play_animation(kPartner, 4);
            break;
        case 5:
            if (s.frames > 0) --s.frames;
            // Lets the shaking die away: -8 goes through -4, -2 and -1 to 0, since the division
            // truncates toward zero.
            s.offset[1] = to16(s.offset[1] / 2);
            if (walk(s, host, kPartner, kPostTarget)) {
                s.offset = {0, 0};
                clear_sparks(host.sparks);
                end(s, host);
            }
            break;
        default: break;
    }
}

// Stage 2 waits for the hit and stage 3 swings the bag for up to 40 steps, in turn. The frame
// count moves only in stage 3, and the end is tested only there, so the waiting does not use up
// session time.
void offense_step(TrainingSession& s, TrainingHost& host) {
    const TrainingAnimation anim = training_animation(s.partner_kind);
    switch (s.stage) {
        case 1:
            if (walk(s, host, kPartner, pack_target(s.point_a))) {
                host.play_animation(kPartner, anim.animation);
                host.set_heading(kPartner, 512);
                s.beat = 0;
                arm_slots(s, host);
                s.stage = 2;
            }
            break;
        case 2:
            if (++s.beat >= anim.cycle) {
                const auto points = equipment_points(s);
                bursts_at(host, points);
                host.queue_sound(kBagSound);
                s.stage = 3;
            }
            break;
        case 3:
            offense_swing(s);
            // Tested before the 40-step limit, so that an ending session does not start another
            // hit.
            if (exercise_ends(s, host)) {
                s.offset = {0, 0};
                s.lift = 0;
            } else if (s.lift >= 40) {
                s.lift = 0;
                host.play_animation(kPartner, anim.animation);
                s.beat = 0;
                s.stage = 2;
            }
            break;
        default:
            if (closing(s, host, 4, 2)) end(s, host);
            break;
    }
}

// Holding the end bit jumps the clock to its end at each step of the exercise.
void pad_jump(TrainingSession& s, const TrainingHost& host) {
    // clock_ends reads the pad too, but only when it is called. Setting the frame count makes a
    // short press last until the next such test, which in the Defense gym can be many steps later.
    if (!s.slot && (host.held_pad & kEndPadBit) != 0) s.frames = kSessionFrames;
}

void speed_step(TrainingSession& s, TrainingHost& host) {
    switch (s.stage) {
        case 1:
            if (walk(s, host, kPartner, pack_target(s.point_a))) {
                host.set_heading(kPartner, 3072);
                host.play_animation(kPartner, 4);
                arm_slots(s, host);
                s.stage = 2;
            }
            break;
        case 2:
            ++s.frames;
            pad_jump(s, host);
            // Once every 60 frames a partner that has run out of view is put back at x -3000 and
            // runs in again.
            if (s.frames % 60 == 0 && !host.partner_on_screen()) {
                host.set_partner_position(-3000, 0, s.point_a.z);
                host.play_animation(kPartner, 4);
            }
            exercise_ends(s, host);
            break;
        default:
            if (closing(s, host, 3, 4)) end(s, host);
            break;
    }
}

// Stages 2 to 10 are one lift of the bar with its bounces. The clock runs through all of them but
// is tested in stage 10 alone, so a lift is always finished first. Starting from offset 0 a lift
// takes 37 steps, 23 of them the slow return in stage 9.
void defense_step(TrainingSession& s, TrainingHost& host) {
    if (s.stage >= 2 && s.stage <= 10) {
        ++s.frames;
        pad_jump(s, host);
    }
    switch (s.stage) {
        case 1:
            if (walk(s, host, kPartner, pack_target(s.point_a))) {
                host.set_heading(kPartner, 1024);
                host.play_animation(kPartner, 37);
                arm_slots(s, host);
                s.stage = 2;
            }
            break;
        case 2:
            if (ease_y(s, 50, 100)) {
                const auto points = equipment_points(s);
                bursts_at(host, points);
                host.queue_sound(kBarSound);
                s.stage = 3;
            }
            break;
        case 3:
            // Stage 2 stops at exactly 100, so this holds on the first step of stage 3.
            if (s.offset[1] == 100) {
                host.set_partner_position(s.point_a.x, -100, s.point_a.z);
                host.play_animation(kPartner, 37);
            }
            if (ease_y(s, -50, 50)) s.stage = 4;
            break;
        case 4:
            // From 50 one step of 50 would reach 100; the limit holds it at 90.
            if (ease_y(s, 50, 90)) s.stage = 5;
            break;
        case 5:
            if (ease_y(s, -30, 60)) s.stage = 6;
            break;
        case 6:
            if (ease_y(s, 20, 90)) s.stage = 7;
            break;
        case 7:
            if (ease_y(s, -10, 70)) s.stage = 8;
            break;
        case 8:
            if (ease_y(s, 5, 90)) s.stage = 9;
            break;
        case 9:
            if (ease_y(s, -4, 0)) {
                s.offset = {0, 0};
                host.play_animation(kPartner, 4);
                s.stage = 10;
            }
            break;
        case 10:
            // Stage 1 walked to the same target, so the remembered walk answers at once.
            if (walk(s, host, kPartner, pack_target(s.point_a))) {
                if (clock_ends(s, host)) {
                    ends(s, host);
                    // The closing stages of this gym are 12 to 14.
                    s.stage = 12;
                } else {
                    host.set_heading(kPartner, 1024);
                    host.play_animation(kPartner, 37);
                    s.stage = 2;
                }
            }
            break;
        default:
            if (closing(s, host, 12, 4)) {
                s.offset = {0, 0};
                end(s, host);
            }
            break;
    }
}

void mp_step(TrainingSession& s, TrainingHost& host) {
    switch (s.stage) {
        case 1:
            if (walk(s, host, kPartner, pack_target(s.point_b))) s.stage = 2;
            break;
        case 2:
            if (walk(s, host, kPartner, pack_target(s.point_a))) {
                const auto screen = host.partner_screen_point();
                // The vertical offset follows the partner's place on the screen, 20 above it, and
                // is 0 when there is no screen point.
                s.offset = {0, to16(screen ? (*screen)[1] - 20 : 0)};
                host.set_heading(kPartner, 0);
                host.play_animation(kPartner, 0);
                host.queue_sound(kMpSound);
                s.stage = 3;
            }
            break;
        case 3:
            ++s.frames;
            if (exercise_ends(s, host)) {
                host.show_props(s.props.first, s.props.count, false);
                // Replaces the closing pose that exercise_ends has just set, since the partner
                // still has to walk back; the pose is played again on arrival.
                host.play_animation(kPartner, 2);
            }
            break;
        case 4:
            if (walk(s, host, kPartner, pack_target(s.point_b))) {
                host.play_animation(kPartner, kEndAnimation);
                s.stage = 5;
            }
            break;
        case 5: wait_results(s, host); break;
        case 6:
            if (count_20(s)) end(s, host);
            break;
        default: break;
    }
}

// The opening shared by gyms 0 to 4 in normal sessions. It clears the frame count, on which the
// exercise stages rely.
void gym_stage_0(TrainingSession& s, TrainingHost& host) {
    host.play_animation(kPartner, 4);
    host.look_at(s.point_a);
    host.queue_sound(kStartSound);
    s.frames = 0;
    s.stage = 1;
    if (s.slot) host.start_slots(kGymStat[s.gym]);
}

void show_range(TrainingHost& host, const PropRange& r, bool on) { host.show_props(r.first, r.count, on); }

// Plays a special place in stages 0 to 6 that are the same for each gym; the gym and the map
// choose only what happens inside a stage.
void special_step(TrainingSession& s, TrainingHost& host) {
    const std::span<const WorldPoint> points(s.burst_points.data(), std::min<std::size_t>(s.burst_count, 3));
    switch (s.stage) {
        case 0:
            host.look_at(s.point_a);
            if (s.gym == 4) host.play_animation(kPartner, 2);
            if (!((s.gym == 0 && s.map == 99) || (s.gym == 3 && s.map == 108))) host.queue_sound(kStartSound);
            s.frames = 0;
            s.stage = 1;
            if (s.slot) host.start_slots(kGymStat[s.gym % kGymCount]);
            break;
        case 1:
            if (!walk(s, host, kPartner, pack_target(s.point_a))) break;
            switch (s.gym) {
                case 0:
                    host.play_animation(kPartner, 27);
                    host.set_heading(kPartner, s.map == 99 ? 1024 : 2200);
                    break;
                case 1:
                    host.play_animation(kPartner, training_animation(s.partner_kind).animation);
                    host.set_heading(kPartner, 1024);
                    break;
                case 2:
                    show_range(host, s.prop_ranges[0], false);
                    // Stays set through the exercise and is cleared in stage 5, once the partner
                    // is back at its post.
                    host.sound_request = true;
                    break;
                case 3:
                    if (s.map == 108) {
                        host.set_heading(kPartner, 2048);
                        show_range(host, s.prop_ranges[0], false);
                        show_range(host, s.prop_ranges[1], true);
                    } else {
                        host.play_animation(kPartner, 37);
                    }
                    break;
                default: break;
            }
            arm_slots(s, host);
            s.offset = {0, 0};
            s.stage = 2;
            break;
        case 2:
            // The exercise begins.
            if (s.gym == 1) {
                bursts_at(host, points);
                host.queue_sound(kPlaceBurstSound);
                // Swaps two sets of props at the first hit: one range is hidden and the other
                // shown in its place.
                show_range(host, s.prop_ranges[0], false);
                show_range(host, s.prop_ranges[1], true);
            } else if (s.gym == 3 && s.map != 108) {
                // The bar rises to the height of the equipment (the map value).
                if (!ease_y(s, 40, std::max<std::int32_t>(s.map_value, 0))) break;
                bursts_at(host, points);
                host.queue_sound(kPlaceBarSound);
            }
            s.stage = 3;
            break;
        case 3:
            if (s.gym == 0) {
                // Counts the frame itself, which is why the increment stands in the other branch
                // only.
                hp_shake(s, host, false);
            } else {
                ++s.frames;
                pad_jump(s, host);
                if (s.gym == 3 && s.map == 108 && s.frames % 4 == 0) {
                    bursts_at(host, points);
                    host.queue_sound(kBarSound);
                }
            }
            exercise_ends(s, host);
            break;
        case 4: wait_results(s, host); break;
        case 5:
            if (walk(s, host, kPartner, kPostTarget)) {
                s.offset = {0, 0};
                host.sound_request = false;
                s.stage = 6;
            }
            break;
        case 6: end(s, host); break;
        default: break;
    }
}

struct SpecialPlace {
    std::uint8_t gym;
    std::uint16_t map;
    std::int16_t bonus_kind;
    std::uint8_t burst_count;
    GroundXZ a;
    GroundXZ b;
    PropRange props;
    std::array<PropRange, 2> ranges;
};

// Each pair of gym and map occurs once, and its bonus kind has a filled row in kBonusRows. A new
// place needs such a row too, or its session gives no gains and costs nothing.
constexpr std::array<SpecialPlace, 7> kSpecialPlaces = {{
    {0, 99, 3, 0, {0, -150}, {0, 0}, {0, 2}, {{{15, 17}, {}}}},
    {0, 107, 1, 0, {360, 737}, {0, 0}, {10, 2}, {}},
    {1, 107, 1, 3, {-1414, -89}, {0, 0}, {12, 3}, {{{12, 3}, {15, 1}}}},
    {2, 108, 1, 0, {882, 965}, {247, 550}, {}, {{{56, 3}, {}}}},
    {3, 99, 3, 1, {1598, -959}, {0, 0}, {14, 1}, {{{14, 1}, {33, 1}}}},
    {3, 108, 1, 3, {-966, 1016}, {0, 0}, {}, {{{4, 3}, {7, 49}}}},
    {4, 165, 8, 0, {1784, 466}, {997, 118}, {}, {}},
}};

}  // namespace

TrainingSession gym_setup(TrainingKind gym, std::uint8_t partner_kind) {
    const auto g = static_cast<std::uint8_t>(static_cast<std::size_t>(gym) % kGymCount);
    TrainingSession s;
    s.session_kind = kGymSession;
    s.gym = g;
    s.partner_kind = partner_kind;
    s.point_a = kGymPlaces[g].a;
    s.point_b = kGymPlaces[g].b;
    s.props = kGymPlaces[g].props;
    return s;
}

// Looks for the place by gym and map together. Without a match the session is returned as
// constructed, with none of the arguments stored.
TrainingSession gym_setup_for_kind(std::uint8_t gym, std::uint8_t partner_kind, std::uint16_t map,
                                   std::int16_t map_value) {
    TrainingSession s;
    for (const SpecialPlace& place : kSpecialPlaces) {
        if (place.gym != gym || place.map != map) continue;
        s.session_kind = kSpecialPlaceSession;
        s.gym = gym;
        s.partner_kind = partner_kind;
        s.map = map;
        s.map_value = map_value;
        s.bonus_kind = place.bonus_kind;
        s.burst_count = place.burst_count;
        s.point_a = place.a;
        s.point_b = place.b;
        s.props = place.props;
        s.prop_ranges = place.ranges;
        // Heights are negative in the world: a map value of 300 puts the bursts at y -300.
        const std::int16_t up = to16(-std::int32_t{map_value});
        // The number of points filled in has to agree with burst_count in kSpecialPlaces, because
        // special_step uses only that many.
        if (gym == 1) s.burst_points = {{{-1600, -200, 0}, {-1600, -200, 100}, {-1600, -200, -100}}};
        if (gym == 3 && map == 99) s.burst_points = {{{1598, up, -959}, {}, {}}};
        if (gym == 3 && map == 108) s.burst_points = {{{-966, up, 1016}, {-950, up, 1000}, {-930, up, 980}}};
        return s;
    }
    return s;
}

std::vector<MapSpot> map_spots(std::uint16_t map) {
    switch (map) {
        case 99: return {{1513, 0, 91, 2}, {0, 0, 1000, 0}};
        case 107: return {{-1323, 0, 1344, 2}, {-552, 0, 1726, 0}};
        case 108: return {{750, 0, 2040, 4}, {-204, 0, 2402, 3}};
        case 112:
            return {{1010, 0, -975, 0}, {-506, 0, -1937, 2}, {-789, 0, -875, 3},
                    {1432, 0, 1276, 1}, {12, 0, 445, 4},     {-1779, 0, 2084, 5}};
        case 165: return {{1434, 0, -283, 1}};
        default: return {};
    }
}

TrainingAnimation training_animation(std::uint8_t kind) {
    return kind < kTrainingAnimations.size() ? kTrainingAnimations[kind] : kDefaultTrainingAnimation;
}

// A first element of 0 marks a free slot, so the record has to begin with another value. When the
// slots are full the spark is dropped and the result is false.
bool claim_free_slot(SparkSlots& slots, const SparkRecord& record) {
    for (SparkRecord& slot : slots) {
        if (slot[0] == 0) {
            slot = record;
            return true;
        }
    }
    return false;
}

void clear_sparks(SparkSlots& slots) {
    for (SparkRecord& slot : slots) slot[0] = 0;
}

// Takes three random numbers in a fixed order: spread, kind, colour. With a full pool none is
// taken, so the generator stays where it was.
bool start_burst(BurstPool& pool, WorldPoint point, std::uint32_t& rng) {
    for (Burst& b : pool) {
        if (b.state != kBurstFree) continue;
        b.state = kBurstLive;
        b.point = point;
        b.spread = game_state::psx_rand(rng);
        b.kind = static_cast<std::uint8_t>(game_state::psx_rand(rng) % kBurstLives.size());
        b.colour = static_cast<std::uint8_t>(game_state::psx_rand(rng) % kBurstColours.size());
        b.age = 0;
        return true;
    }
    return false;
}

void bursts_at(TrainingHost& host, std::span<const WorldPoint> points) {
    for (const WorldPoint& p : points) host.burst(p);
}

void emit_sparks(TrainingHost& host, std::int32_t frames, std::int32_t every, std::int32_t x, std::int32_t y,
                 std::int32_t spread, std::int32_t count) {
    // The test for every comes first, as the remainder would otherwise divide by 0.
    if (every <= 0 || frames % every != 0) return;
    // Moves the start point further along as the session goes on: every 15 at frame 240 gives 30.
    // Past kSessionFrames the shift stays the same.
    const std::int32_t s = every * std::min(frames, kSessionFrames) / 120;
    for (std::int32_t i = 0; i < count; ++i) {
        // One draw shifts both x and y, so the sparks scatter along a diagonal. It is taken even
        // if no slot is free.
        const std::int32_t p = game_state::percent_draw(host.rng);
        claim_free_slot(host.sparks, {1, to16(x + s - p), to16(y + s - p), 0, 0, 0, 0, 0});
        y -= 50;
        x += spread;
    }
}

// The plain multiplier is set first and stays when there is no slot game or it has no result yet.
void finish(TrainingSession& session, TrainingHost& host, std::uint8_t gym) {
    host.result_gym = gym;
    host.multiplier = kPlainMultiplier;
    if (session.slot && host.slots) {
        if (const auto pay = training_slots::result(*host.slots)) host.multiplier = *pay;
    }
    host.look_at(std::nullopt);
}

// The done flag matters because the stage goes back to 0: without it the next session_step would
// start the session again.
void end(TrainingSession& session, TrainingHost& host) {
    session.done = true;
    host.done = true;
    host.set_actor_flag(kTamer, true);
    host.set_actor_flag(kPartner, true);
    session.frames = 0;
    session.stage = 0;
}

// The special place is tested before the gym number, since both kinds of session use the same
// numbers. Stage 0 is common to gyms 0 to 4, so their own step functions begin at stage 1.
void session_step(TrainingSession& s, TrainingHost& host) {
    if (s.done || s.session_kind == kNoSession) return;
    if (s.session_kind == kSpecialPlaceSession) {
        special_step(s, host);
    } else if (s.gym == 5) {
        brains_step(s, host);
    } else if (s.stage == 0) {
        gym_stage_0(s, host);
    } else {
        switch (s.gym) {
            case 0: hp_step(s, host); break;
            case 1: offense_step(s, host); break;
            case 2: speed_step(s, host); break;
            case 3: defense_step(s, host); break;
            default: mp_step(s, host); break;
        }
    }
    // Runs after the stage, so an offset set back to 0 by the last step still reaches the host. An
    // unchanged offset is not sent again.
    if (s.offset != s.applied_offset) {
        host.shift_equipment(s.offset[0], s.offset[1]);
        s.applied_offset = s.offset;
    }
}

}  // namespace kq::training
