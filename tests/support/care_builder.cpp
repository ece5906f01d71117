/*
 * Supplies the data and the clock for raising a partner without any game files. The tables start
 * from defaults for all kinds, and the kinds of the tested line are then written over them, so the
 * order of those steps matters. Techniques come from two maps filled through chained calls. The
 * clock works on a game state directly and carries a frame up through minutes, hours, days and
 * years.
 */
#include "support/care_builder.hpp"

#include <algorithm>

namespace kq::test {

// Writes the ids from byte 0 on and the range byte at 18, and replaces any record the kind already
// had. It returns the object itself so that calls can be chained.
TableTechniques& TableTechniques::kind(std::uint8_t kind, std::initializer_list<std::uint8_t> ids,
                                       std::uint8_t range_byte) {
    partner::TechniqueRecord r;
    std::size_t i = 0;
    for (const std::uint8_t id : ids) r.bytes.at(i++) = id;
    r.bytes[18] = range_byte;
    records[kind] = r;
    return *this;
}

TableTechniques& TableTechniques::cost_of(std::uint8_t id, std::uint16_t cost) {
    costs[id] = cost;
    return *this;
}

// A kind that was never set gives no record, which differs from a kind whose record holds no ids.
std::optional<partner::TechniqueRecord> TableTechniques::record(std::uint8_t kind) const {
    const auto it = records.find(kind);
    if (it == records.end()) return std::nullopt;
    return it->second;
}

// An id without an entry costs 0, so the caller can't tell it from an id whose cost was set to 0.
std::uint16_t TableTechniques::cost(std::uint8_t id) const {
    const auto it = costs.find(id);
    return it == costs.end() ? 0 : it->second;
}

evolution::EvolutionRequirement requirement(const RequirementWords& w) {
    evolution::EvolutionRequirement r;
    // The position in this list decides a word's meaning. The fields share one type, so two
    // swapped names would still compile and put a requirement on the wrong stat.
    r.words = {w.source_kind,   w.max_hp, w.max_mp,     w.offense,   w.defense, w.speed,     w.brains,
               w.care_mistakes, w.weight, w.discipline, w.happiness, w.battles, w.techniques};
    r.byte = w.flags;
    return r;
}

namespace {

struct KindRow {
    std::uint8_t kind, stage, class_byte, starting_weight;
};

// The row {5, 4, 1, 25} gives kind 5 stage 4, class byte 1 and starting weight 25. Kinds without a
// row keep stage 0 and weight 10.
constexpr KindRow kLine[] = {
    {1, 1, 0, 5},  {2, 2, 0, 10},  {3, 3, 1, 15},  {4, 3, 2, 20},  {5, 4, 1, 25},  {7, 4, 2, 30},  {8, 5, 1, 40},
    {9, 5, 2, 35}, {11, 4, 2, 20}, {28, 5, 1, 40}, {39, 3, 2, 20}, {49, 5, 1, 40}, {53, 5, 1, 40}, {15, 1, 0, 5},
    {29, 1, 0, 5}, {43, 1, 0, 5},  {16, 2, 0, 10}, {30, 2, 0, 10}, {44, 2, 0, 10},
};

}  // namespace

needs::NeedsTables care_line_tables() {
    needs::NeedsTables t;
    t.kinds.records.resize(66);
    t.stages.assign(180, 0);
    t.creature_byte8.assign(180, 0);
    for (std::uint8_t k = 0; k < 66; ++k) {
        needs::KindRecord& r = t.kinds.records[k];
        r.hunger_hours = {7, 12, 18, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
        r.energy_cap = 100;
        r.hunger_threshold = 40;
        r.energy_burn = 3;
        r.poop_level_reset = 18;  // three game hours of 10-minute steps
        r.poop_size = 4;
        r.favourite_food = 45;
        r.starting_weight = 10;
    }
    // Has to follow the loop above, which would set every starting weight back to 10.
    for (const KindRow& row : kLine) {
        t.stages[row.kind] = row.stage;
        t.kinds.records[row.kind].class_byte = row.class_byte;
        t.kinds.records[row.kind].starting_weight = row.starting_weight;
    }
    t.sleep_schedules[0] = {20, 0, 8, 0, 12, 3};
    t.sleep_schedules[1] = {21, 0, 7, 0, 14, 10};
    t.sleep_schedules[2] = {23, 0, 9, 0, 14, 10};

    evolution::EvolutionTables& e = t.evolution;
    e.kind_stats.assign(66, evolution::KindStats{0, 0, 0, 0, 0, 0, 256});
    // Targets of the young stages scale the stats by the low byte of brains, in tenths.
    e.kind_stats[2] = {0, 0, 0, 0, 0, 15, 256};
    e.kind_stats[16] = {0, 0, 0, 0, 0, 15, 256};
    // So do the special forms: the virus kind and the fallback adult.
    e.kind_stats[39] = {0, 0, 0, 0, 0, 8, 256};
    // In tenths, 8 turns a stat of 100 into 80, while 10 leaves it as it is.
    e.kind_stats[11] = {0, 0, 0, 0, 0, 10, 256};
    // The other stages aim for stats.
    e.kind_stats[3] = {400, 500, 40, 45, 35, 40, 256};
    e.kind_stats[4] = {250, 300, 25, 25, 20, 25, 256};
    e.kind_stats[5] = {1200, 900, 120, 100, 90, 110, 256};
    e.kind_stats[7] = {800, 600, 70, 60, 50, 60, 256};
    e.kind_stats[8] = {3000, 2400, 300, 260, 240, 280, 256};
    e.kind_stats[9] = {2000, 1500, 200, 180, 150, 170, 256};

    // Records are indexed by the target kind, not by the source: kinds 4 and 39 both lead to 7 and
    // so share record 7, as 7 and 11 share record 9.
    e.requirements.assign(63, evolution::EvolutionRequirement{});
    // Child 2 -> 3: stage-3 candidates mark the partner's best stat (max MP).
    e.requirements[3] = requirement({.max_mp = 1, .care_mistakes = 2, .weight = 15, .discipline = 50, .flags = 0x10});
    // Child 2 -> 4: at least 3 care mistakes, light, its best stat max MP or defense.
    e.requirements[4] = requirement({.max_mp = 1, .defense = 1, .care_mistakes = 3, .weight = 5, .battles = 0});
    // 3 -> 5: good stats and few care mistakes.
    e.requirements[5] = requirement({.max_hp = 20,
                                     .max_mp = 25,
                                     .offense = 20,
                                     .defense = 20,
                                     .speed = 15,
                                     .brains = 20,
                                     .care_mistakes = 3,
                                     .weight = 25,
                                     .discipline = 60,
                                     .flags = 0x10});
    // 4 -> 7: any stats, many care mistakes.
    e.requirements[7] = requirement({.care_mistakes = 5, .weight = 20, .battles = 0});
    // 5 -> 8 and 7 -> 9.
    e.requirements[8] = requirement({.max_hp = 50,
                                     .max_mp = 40,
                                     .offense = 50,
                                     .defense = 40,
                                     .speed = 40,
                                     .brains = 50,
                                     .care_mistakes = 5,
                                     .weight = 40,
                                     .happiness = 50,
                                     .flags = 0x10});
    e.requirements[9] = requirement({.care_mistakes = 0, .weight = 35, .battles = 0});

    e.paths.assign(62, evolution::EvolutionPath{});
    // Targets are written from the front of a row, so the unused places behind them keep 255: kind
    // 2 reads 3, 4, 255 and so on. Kinds given no path, such as 1, 8 and 9, keep a row of 255
    // only. The fill must run before the paths are set.
    for (auto& p : e.paths) p.fill(255);
    auto path = [&](std::uint8_t kind, std::initializer_list<std::uint8_t> targets) {
        std::size_t i = 0;
        for (const std::uint8_t k : targets) e.paths[kind][i++] = k;
    };
    path(2, {3, 4});
    path(3, {5});
    path(4, {7});
    path(39, {7});
    path(5, {8});
    path(7, {9});
    path(11, {9});
    e.item_targets.assign(44, 0);
    return t;
}

TableTechniques care_line_techniques() {
    TableTechniques t;
    // Range byte 2 learns ids 8..16, 1 learns 40..48, 6 learns 49..57.
    t.kind(1, {8, 9, 60}, 2)
        .kind(2, {8, 9, 10, 61}, 2)
        .kind(3, {40, 44, 48, 62}, 1)
        .kind(4, {9, 10, 11}, 2)
        .kind(5, {40, 44, 48, 63}, 1)
        .kind(7, {10, 11, 12, 64}, 2)
        .kind(8, {49, 55, 57, 70, 71}, 6)
        .kind(9, {12, 13, 72}, 2)
        .kind(11, {11, 12}, 2)
        .kind(39, {13, 14}, 2);
    // Gives ids 0 to 121 costs from 10 to 16; id 48 would cost 10 + 6 = 16. The four calls below
    // replace single costs, so they must stay after this loop.
    for (std::uint8_t id = 0; id < 122; ++id) t.cost_of(id, static_cast<std::uint16_t>(10 + id % 7));
    t.cost_of(48, 3);
    t.cost_of(49, 20);
    t.cost_of(55, 12);
    t.cost_of(57, 0);
    return t;
}

// Each unit returns early unless it rolls over, so the code further down runs only on a full hour
// and then only at midnight.
void tick_clock(game_state::GameState& state) {
    game_state::Clock& c = state.clock;
    game_state::Partner& p = state.partner;
    c.frame = static_cast<std::uint16_t>(c.frame + 1);
    // The minute depends on the running frame count, not on the number of calls: starting at frame
    // 7, the first minute comes after 13 calls.
    if (c.frame % game_state::kFramesPerMinute != 0) return;
    if (++c.minute < 60) return;
    c.minute = 0;
    c.subframe = 0;
    ++c.hour;
    ++p.evo_timer;
    --p.lifetime;
    if (c.hour < 24) return;
    c.hour = 0;
    // The frame count runs through the whole day and restarts only here. A day has 24 x 60 x 20 =
    // 28800 frames, which fits in 16 bits.
    c.frame = 0;
    ++p.age;
    // Days count from 0 to 29, and the year after 99 is 0.
    if (++c.day >= 30) {
        c.day = 0;
        c.year = static_cast<std::uint8_t>(c.year + 1 > 99 ? 0 : c.year + 1);
    }
    // The lifetime is raised to 0 only at midnight, so it can be negative during the day: 5 at the
    // start of a day is -1 after six hours and -19 at the end, then 0.
    p.lifetime = std::max<std::int16_t>(p.lifetime, 0);
}

}  // namespace kq::test
