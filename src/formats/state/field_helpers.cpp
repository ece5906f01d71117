/*
 * Provides the field scene's small rules: script bytes, panel movement, the partner's night,
 * searches near the tamer, battle line-ups, text windows, marks and bars. The functions keep no
 * state of their own and work on what the caller passes in. The night functions depend on each
 * other: `recover_after_rest` reads the clock and sleep times that `advance_partner_clock`
 * overwrites, so their order changes the result. Neither keeps all the stats it changes within
 * limits; `clamp_partner_stats` does that.
 */
#include "formats/state/field_helpers.hpp"

#include <algorithm>

#include "formats/script/vm.hpp"
#include "formats/state/partner.hpp"
#include "formats/state/poop.hpp"

namespace kq::scene_view {

namespace {

std::int16_t to16(std::int32_t v) { return static_cast<std::int16_t>(v); }

}  // namespace

// ---- Script bytes and byte lists

Bytes current_script_bytes(const std::optional<Bytes>& map_script, std::span<const Bytes> startup_scripts) {
    // A map script that is present wins even when it holds no bytes; the startup scripts count
    // only when there is none.
    if (map_script) return *map_script;
    if (!startup_scripts.empty()) return startup_scripts.front();
    return {};
}

void replace_text_bytes(TextBytes& record, std::optional<Bytes> bytes) {
    // The count is reset along with the bytes so that progress through the old text does not carry
    // over to the new one.
    record.shown = 0;
    record.bytes = std::move(bytes);
}

Bytes filled_bytes(std::uint8_t value, std::size_t length) { return Bytes(length, value); }

Bytes decode_words_to_bytes(std::span<const std::uint32_t> words) {
    Bytes out;
    out.reserve(words.size());
    // Only the low byte of each word survives: 0x0141 becomes 0x41.
    for (const std::uint32_t w : words) out.push_back(static_cast<std::uint8_t>(w));
    return out;
}

// ---- The HUD panel and the map's groups

PanelPosition slide_panel(PanelPosition at, bool outward) {
    std::int32_t x = at[0] + (outward ? 50 : -50);
    std::int32_t y = at[1] + (outward ? -50 : 50);
    // The two ranges differ in length, so x arrives before y. Going inward from (-135, 75), the
    // panel passes (-185, 125), (-220, 175) and (-220, 225) and stops at (-220, 240).
    x = std::clamp(x, -220, -135);
    y = std::clamp(y, 75, 240);
    return {to16(x), to16(y)};
}

std::uint8_t group_of(const std::array<std::int32_t, 8>& entries, std::uint8_t value) {
    // The halves are searched side by side, so for a value in both the lower place within its half
    // wins: a match at entry 4 is found before one at entry 3.
    for (std::size_t i = 0; i < 4; ++i) {
        if (entries[i] == value) return 1;
        if (entries[i + 4] == value) return 2;
    }
    return 0;
}

// ---- The partner's night

NightResult advance_partner_clock(save::State& state, const needs::NeedsTables& tables, const NightPlace& place) {
    game_state::GameState& g = state.game;
    game_state::Partner& p = g.partner;
    game_state::Clock& clock = g.clock;
    const std::int32_t wake_hour = p.wakeup_hour;
    const std::int32_t wake_minute = p.wakeup_minute;
    const std::int32_t hour = clock.hour;
    // A wake time earlier than the present time lies past midnight. Sleeping from 21:00 to 7:00
    // starts a new day, while 2:00 to 7:00 stays in the same one.
    if (wake_hour < hour || (wake_hour == hour && wake_minute < clock.minute)) {
        clock.day = to16(clock.day + 1);
        p.age = to16(p.age + 1);
        vm::refresh_pstats(state);
        // Days run from 0 to 29 and years from 0 to 99, both wrapping to 0.
        if (clock.day >= 30) {
            clock.day = 0;
            clock.year = static_cast<std::uint8_t>(clock.year + 1 >= 100 ? 0 : clock.year + 1);
        }
    }
    // From 21 to 7 the difference is -14, which becomes 10 hours.
    std::int32_t passed = wake_hour - hour;
    if (passed <= 0) passed += 24;
    // The double remainder brings a negative hour into 0..23 as well: -1 becomes 23.
    clock.hour = to16(((wake_hour % 24) + 24) % 24);
    clock.minute = to16(wake_minute);
    // The frame count is rebuilt from the new hour and minute so that both forms of the time
    // agree.
    clock.frame = static_cast<std::uint16_t>(clock.hour * game_state::kFramesPerHour +
                                             clock.minute * game_state::kFramesPerMinute);
    clock.subframe = 0;
    // The evolution timer grows by the default length of sleep, while the lifetime loses the hours
    // that passed and stops at 0.
    p.evo_timer = to16(p.evo_timer + p.hours_asleep_default);
    p.lifetime = to16(std::max(p.lifetime - passed, 0));

    // The next sleep and wake times.
    if (tables.stage(p.kind) > 2) {
        const std::uint8_t c = partner::kind_attribute(tables, p.kind);
        // An attribute beyond the schedule list falls back to a default schedule instead of
        // reading past the end.
        const needs::SleepSchedule s =
            c < tables.sleep_schedules.size() ? tables.sleep_schedules[c] : needs::SleepSchedule{};
        p.sleepy_hour = s.sleepy_hour;
        p.sleepy_minute = s.sleepy_minute;
        p.wakeup_hour = s.wakeup_hour;
        p.wakeup_minute = s.wakeup_minute;
    } else {
        // These count from the new clock hour, and the wake hour needs the sleepy hour set first.
        // Waking at 7 with 13 hours awake and 11 asleep gives 20, then 31 % 24 = 7.
        p.sleepy_hour = to16((p.hours_awake_default + clock.hour) % 24);
        p.wakeup_hour = to16((p.hours_asleep_default + p.sleepy_hour) % 24);
        p.sleepy_minute = 0;
        p.wakeup_minute = 0;
    }
    partner::next_hunger_hour(g, tables, p.kind);
    p.time_awake_today = to16(p.hours_awake_default * 6);
    p.tiredness_sleep_timer = 0;
    p.sub_tiredness = 0;
    p.sickness_counter = 0;
    p.condition &= ~(partner::kSleepy | partner::kHungry);

    NightResult result;
    if ((p.condition & partner::kNeedsPoop) != 0) {
        // `handled` tells the caller that `value` came from `drop_pile`.
        result.value = poop::drop_pile(g, tables, place.map, place.tile_x, place.tile_y, place.heading);
        p.condition &= ~partner::kNeedsPoop;
        p.poop_level = tables.kinds.get(p.kind).poop_level_reset;
        if ((p.condition & partner::kHungry) != 0) p.weight = to16(p.weight - 1);
        result.handled = true;
    }
    // Sickness and injury add up: a partner with both loses 15 discipline and 30 happiness and
    // gains 15 tiredness. No limits are applied here.
    if ((p.condition & partner::kSick) != 0) {
        p.sickness_timer = to16(p.sickness_timer + passed);
        p.discipline = to16(p.discipline - 10);
        p.tiredness = to16(p.tiredness + 10);
        p.happiness = to16(p.happiness - 20);
    }
    if ((p.condition & partner::kInjured) != 0) {
        p.injury_timer = to16(p.injury_timer + passed);
        p.discipline = to16(p.discipline - 5);
        p.tiredness = to16(p.tiredness + 5);
        p.happiness = to16(p.happiness - 10);
    }
    return result;
}

void recover_after_rest(game_state::GameState& state, const needs::NeedsTables& tables, std::uint8_t mode) {
    game_state::Partner& p = state.partner;
    const game_state::Clock& clock = state.clock;
    const std::int32_t k = (clock.hour == p.sleepy_hour || clock.minute < 1) ? 1 : 0;
    std::int32_t awake = clock.hour - p.wakeup_hour;
    if (awake < 0) awake += 24;
    // The result is a percentage of a full night. With a wake hour of 7 and 11 hours of sleep,
    // resting at 20:00 gives (25 - 1 - 13) * 100 / 11 = 100, and at 22:30, past the sleepy hour,
    // 1000 / 11 = 90. The lower bound of 1 prevents a division by zero.
    std::int32_t e = (25 - k - awake) * 100 / std::max<std::int32_t>(p.hours_asleep_default, 1);
    constexpr std::uint8_t kRestItem = 34;
    // The item and the mode multiply: 100 becomes 120 with the item, then 144 in mode 1 or 96 in
    // mode 2.
    if (state.inventory.count_of(kRestItem) != 0) e = e * 6 / 5;
    if (mode == 1) e = e * 12 / 10;
    if (mode == 2) e = e * 8 / 10;
    // The draws give 70..79 for HP and MP and 80..99 for tiredness. Their order decides which one
    // gets which random number.
    const std::int32_t r2 = 70 + ((game_state::psx_rand(state.rng) * 10) >> 15);
    const std::int32_t r1 = 80 + ((game_state::psx_rand(state.rng) * 20) >> 15);
    // With e = 100 and r1 = 90, a tiredness of 60 falls by 54 to 6.
    p.tiredness = to16(std::max(p.tiredness - e * (p.tiredness * r1 / 100) / 100, 0));
    p.hp = to16(std::min<std::int32_t>(p.hp + e * (r2 * p.max_hp / 100) / 100, p.max_hp));
    p.mp = to16(std::min<std::int32_t>(p.mp + e * (r2 * p.max_mp / 100) / 100, p.max_mp));
    p.weight = to16(std::max(p.weight - tables.kinds.get(p.kind).poop_size / 10, 1));
}

void clamp_partner_stats(game_state::Partner& p, const needs::NeedsTables& tables) {
    p.happiness = std::clamp<std::int16_t>(p.happiness, -100, 100);
    p.discipline = std::clamp<std::int16_t>(p.discipline, 0, 100);
    p.tiredness = std::clamp<std::int16_t>(p.tiredness, 0, 100);
    // The kind's cap must not be negative, because `std::clamp` requires a low bound no greater
    // than the high one.
    p.energy = std::clamp<std::int16_t>(p.energy, 0, tables.kinds.get(p.kind).energy_cap);
    p.weight = std::clamp<std::int16_t>(p.weight, 1, 99);
}

// ---- Next to the tamer

std::array<std::int32_t, 2> proximity_tile(std::int32_t x, std::int32_t z) {
    // Tiles are 100 units wide, and rows run against z. Division truncates toward zero, so the
    // extra 1 keeps both sides of the origin apart: x = 50 gives column 50 and x = -50 gives 49.
    return {x / 100 - (x < 0 ? 1 : 0) + 50, 50 - z / 100 - (z > 0 ? 1 : 0)};
}

namespace {

bool within_one(std::array<std::int32_t, 2> a, std::int32_t x, std::int32_t y) {
    // This accepts the tile itself and its eight neighbours, diagonals included.
    return std::abs(a[0] - x) <= 1 && std::abs(a[1] - y) <= 1;
}

}  // namespace

SpotFound chest_at_tamer(const scene::ChestSlots& chests, std::int32_t x, std::int32_t z) {
    const auto tile = proximity_tile(x, z);
    for (std::size_t i = 0; i < chests.size(); ++i) {
        const scene::ChestSlot& c = chests[i];
        // The first slot in range wins, not the nearest.
        if (c.state != scene::kChestFree && within_one(tile, c.front_column, c.front_row)) return {true, i};
    }
    return {};
}

SpotFound item_at_tamer(const scene::PlacedItems& items, std::uint8_t& latch, std::int32_t x, std::int32_t z) {
    const auto tile = proximity_tile(x, z);
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (!items[i].used || !within_one(tile, items[i].tile_x, items[i].tile_y)) continue;
        // An item is offered once per approach. While the tamer stays in reach, later calls return
        // the index with a false flag, and stepping straight to another item's reach does not
        // offer that one either. Only a call with no item in reach resets the latch.
        const bool offered = latch == 0;
        latch = 1;
        return {offered, i};
    }
    latch = 0;
    return {};
}

// ---- The battle line-up

Lineup pick_battle_lineup(std::span<const std::uint8_t> chances, const LineupSetup& setup,
                          std::span<const LineupCandidate> candidates, std::uint32_t& rng) {
    Lineup out;
    out.fighters.push_back(1);
    // A fixed line-up uses no random numbers. Entries of 255 are skipped, and a candidate left
    // over can land in both the waiting and the benched list, as the two tests are independent.
    if (setup.fixed != 0) {
        for (const std::uint8_t f : setup.fighters) {
            if (f != 255 && out.fighters.size() < 4) out.fighters.push_back(f);
        }
        for (const LineupCandidate& c : candidates) {
            if (std::find(out.fighters.begin(), out.fighters.end(), c.fighter) != out.fighters.end()) continue;
            if (c.stays == 0) out.waiting.push_back(c.fighter);
            if (c.benched == 0) out.benched.push_back(c.fighter);
        }
        return out;
    }
    out.fighters.push_back(setup.opponent);
    for (const LineupCandidate& c : candidates) {
        if (c.eligible != 1 || c.fighter == setup.opponent) continue;
        if (c.stays == 0) {
            out.waiting.push_back(c.fighter);
            continue;
        }
        bool joins = false;
        // A full side of four or a candidate barred from joining skips the draw, so the generator
        // advances only for real contenders.
        if (out.fighters.size() < 4 && (setup.joins_only == 0 || c.joins == 1)) {
            const std::uint16_t draw = game_state::psx_rand(rng);
            if (setup.set_class == 255) {
                game_state::psx_rand(rng);
                // This uses the state after a second step; the first draw is discarded. The bound
                // 0x599a is 22938 of 32768, a chance of about 70 percent.
                joins = ((rng >> 16) & 0x7ffe) < 0x599a;
            } else {
                // The draw becomes 0..99 and must fall below the table's chance, so a lower number
                // joins more easily. A draw of 50 raised by 20 fails against a chance of 60.
                std::int32_t chance = (std::int32_t{draw} * 100) >> 15;
                if (setup.modifiers[0] != 0) {
                    chance = 0;
                } else if (setup.modifiers[1] != 0) {
                    chance -= 50;
                } else if (setup.modifiers[2] != 0) {
                    chance += 20;
                }
                // The chances lie in rows of three, with both numbers counted from 1: set class 2
                // and class index 3 give 3 + 2 = 5. A zero in either can make the index negative,
                // hence the signed type and the test below.
                const std::int64_t index = (std::int64_t{setup.set_class} - 1) * 3 + (std::int64_t{c.class_index} - 1);
                joins = index >= 0 && index < 12 && static_cast<std::size_t>(index) < chances.size() &&
                        chance < chances[static_cast<std::size_t>(index)];
            }
        }
        (joins ? out.fighters : out.benched).push_back(c.fighter);
    }
    return out;
}

// ---- Text layers and windows

namespace {

constexpr std::uint8_t kInk = 1;

}  // namespace

font::TextLayer two_line_layer(const font::Font& font, std::span<const std::uint8_t> first,
                               std::span<const std::uint8_t> second) {
    font::TextLayer layer;
    font::draw_string(font, layer, first, 0, 0, kInk);
    // Lines are spaced 12 apart, so the third one in `three_line_layer` starts at 24.
    font::draw_string(font, layer, second, 0, 12, kInk);
    return layer;
}

font::TextLayer three_line_layer(const font::Font& font, std::span<const std::uint8_t> first,
                                 std::span<const std::uint8_t> second, std::span<const std::uint8_t> third) {
    font::TextLayer layer = two_line_layer(font, first, second);
    font::draw_string(font, layer, third, 0, 24, kInk);
    return layer;
}

FieldWindow new_text_window(const font::Font& font, std::span<const std::uint8_t> text,
                            const std::array<std::uint32_t, 3>& record) {
    FieldWindow w;
    font::draw_string(font, w.layer, text, 0, 0, kInk);
    w.record = record;
    w.rect = {10, 31, 300, 190};
    w.style = {115, 0, 111, 0, 0, 0};
    return w;
}

FieldWindow new_name_window(const font::Font& font, std::span<const std::uint8_t> name,
                            const std::array<std::uint32_t, 3>& record, const std::array<std::uint8_t, 6>& style,
                            bool flag, bool wide) {
    FieldWindow w;
    font::draw_string(font, w.layer, name, 0, 232, kInk);
    w.record = record;
    w.rect = {94, 40, 132, wide ? 149 : 110};
    w.style = style;
    w.frame = wide ? std::array<std::uint8_t, 2>{7, 8} : std::array<std::uint8_t, 2>{1, 7};
    // The flag is stored inverted: true becomes 0.
    w.inverse_flag = flag ? 0 : 1;
    w.wide = wide ? 1 : 0;
    return w;
}

// ---- The mark table and the bar

bool claim_free_slot(MarkTable& table, std::uint64_t packed) {
    for (MarkSlot& slot : table) {
        if (slot[0] != 0) continue;
        // The two values come from bits 0..15 and 32..47, and the other bits are dropped:
        // 0x0000000500000003 fills the slot with {1, 3, 5, 0}. The last entry is the age.
        slot = {1, static_cast<std::uint16_t>(packed), static_cast<std::uint16_t>(packed >> 32), 0};
        return true;
    }
    return false;
}

bool slots_all_free(const MarkTable& table) {
    return std::all_of(table.begin(), table.end(), [](const MarkSlot& s) { return s[0] == 0; });
}

void age_mark_slots(MarkTable& table) {
    for (MarkSlot& slot : table) {
        if (slot[0] == 0) continue;
        slot[3] = static_cast<std::uint16_t>(slot[3] + 1);
        // The test follows the increment, so a new mark survives `kMarkAge` calls and is freed by
        // the next one.
        if (slot[3] > kMarkAge) slot = {};
    }
}

void step_bar(Bar& bar) {
    // A nonzero rate fills the bar by a fixed share per call up to the cap and leaves the
    // countdown fields alone.
    if (bar.rate != 0) {
        bar.value = static_cast<std::uint16_t>(std::min(bar.value + kBarFull / bar.rate, std::int32_t{kBarFull}));
        return;
    }
    // With `steps` at 0 this test returns, which also protects the division below.
    if (bar.active == 0 || bar.step >= bar.steps) return;
    const std::int32_t product = std::int32_t{bar.step} * (kBarFull / bar.steps);
    if (product == 0) {
        bar.value = bar.step;
    } else if (product > kBarFull) {
        bar.value = 0;
    } else {
        bar.value = static_cast<std::uint16_t>(kBarFull - product);
    }
    bar.step = static_cast<std::uint16_t>(bar.step + 1);
    // The last step overwrites the value just computed. With four steps the bar shows 0, then
    // about three quarters, then about half, and the fourth call ends at 0 and inactive.
    if (bar.step >= bar.steps) {
        bar.active = 0;
        bar.value = 0;
    }
}

}  // namespace kq::scene_view
