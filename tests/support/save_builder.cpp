/*
 * Fills save records by walking their fields in one fixed order and handing each number or flag to
 * a callable. `populated_save` passes a callable that counts, `bounded_save` one that writes the
 * limits of the field's type. The walk neither touches names nor resizes lists, so both builders
 * set those first, then walk, then overwrite the fields that need a particular value. `save_text`
 * turns a finished record into JSON text.
 */
#include "support/save_builder.hpp"

#include <array>
#include <gtest/gtest.h>
#include <limits>
#include <type_traits>

namespace kq::test {

namespace {

using game_state::BattleRecord;
using game_state::GameState;
using game_state::Partner;

// Calls `set` on every saved number and flag of the record, array elements
// one by one, in save order.
template <class F>
struct Visitor {
    F set;

    // A number or flag goes to `set` by reference, so it is changed in place. Anything else is
    // taken as a range and entered element by element, to any depth; an empty range gives no
    // calls.
    template <class T>
    void operator()(T& v) {
        if constexpr (std::is_arithmetic_v<T>) {
            set(v);
        } else {
            for (auto& e : v) (*this)(e);  // std::array
        }
    }

    // The commas run the calls from left to right. The counting callable derives each value from
    // its position, so moving or inserting a field here changes the values of the fields after it.
    void partner(Partner& p) {
        auto& s = *this;
        s(p.kind), s(p.offense), s(p.defense), s(p.speed), s(p.brains), s(p.max_hp), s(p.max_mp), s(p.hp), s(p.mp);
        s(p.condition), s(p.tiredness), s(p.happiness), s(p.discipline), s(p.energy), s(p.virus), s(p.lifetime);
        s(p.weight), s(p.starvation_timer), s(p.lives), s(p.moves), s(p.learned), s(p.age), s(p.evo_timer);
        s(p.food_level), s(p.poop_level), s(p.pooping_timer), s(p.care_mistakes), s(p.sickness_counter);
        s(p.missed_sleep_hours), s(p.sickness_tries), s(p.sickness_timer), s(p.injury_timer), s(p.sleepy_hour);
        s(p.sleepy_minute), s(p.wakeup_hour), s(p.wakeup_minute), s(p.hours_awake_default);
        s(p.hours_asleep_default), s(p.time_awake_today), s(p.tiredness_sleep_timer), s(p.sub_tiredness);
        s(p.tiredness_hunger_timer), s(p.next_hunger_hour), s(p.empty_stomach_timer), s(p.times_being_sick);
        s(p.area_effect_timer), s(p.train_boost_flag), s(p.train_boost_value), s(p.train_boost_timer);
        s(p.battles), s(p.fish_caught), s(p.upgrade_counters), s(p.refused_fav_food), s(p.glim_backup);
    }

    void game(GameState& g) {
        auto& s = *this;
        s(g.money), s(g.merit);
        s(g.inventory.types), s(g.inventory.amounts), s(g.inventory.names), s(g.inventory.size);
        partner(g.partner);
        s(g.battles_started), s(g.battles_fled), s(g.tournaments_won), s(g.tournament_wins), s(g.tournaments_lost);
        s(g.fish_records), s(g.tamer_level), s(g.raised_count);
        auto& c = g.clock;
        s(c.year), s(c.day), s(c.hour), s(c.minute), s(c.frame), s(c.subframe), s(c.running), s(c.play_frames);
        s(c.play_minutes), s(c.play_hours);
        s(g.rng), s(g.custom_rng.a), s(g.custom_rng.b);
        // The optional needs a value before it can be visited; the 0 is a placeholder that `set`
        // may replace.
        g.immortal_hour = 0;
        s(*g.immortal_hour);
        s(g.scold_flag), s(g.skavit_trigger);
        s(g.trail.screen), s(g.trail.previous_screen), s(g.trail.exit), s(g.trail.previous_exit);
        for (auto& p : g.piles.piles) s(p.map), s(p.x), s(p.y), s(p.size);
        s(g.piles.current);
    }

    void record(BattleRecord& r) {
        auto& s = *this;
        s(r.zendrak), s(r.hp), s(r.mp), s(r.offense), s(r.defense), s(r.speed), s(r.brains), s(r.discipline);
        s(r.moves);
    }

    // Creates the tamer path itself, but visits only the battle records that already exist. A
    // field missing from this walk keeps its default in both kinds of save.
    void all(save::Save& v) {
        auto& s = *this;
        s(v.version);
        s(v.tamer.position), s(v.tamer.w), s(v.partner.position), s(v.partner.w);
        s(v.state.triggers), s(v.state.pstats);
        game(v.state.game);
        s(v.state.daily), s(v.state.recycled), s(v.state.cards), s(v.state.kept);
        for (auto& r : v.state.battle_records) record(r);
        v.tamer_path.emplace();
        auto& t = *v.tamer_path;
        s(t.start), s(t.previous);
        for (auto& cell : t.points) s(cell);
        s(t.current), s(t.count), s(t.active);
        s(v.main_state);
    }
};

template <class F>
void visit(save::Save& save, F set) {
    // The callable is copied into the visitor, so one that keeps state, such as the counter in
    // `populated_save`, must capture it by reference.
    Visitor<F>{set}.all(save);
}

}  // namespace

save::Save populated_save() {
    save::Save s;
    s.tamer_name = {65, 66};
    s.partner_name = {0, 127, 128, 255};
    // Must come before the walk, which would otherwise find no records to fill.
    s.state.battle_records.resize(2);
    s.state.battle_records[0].name = {1, 2, 3};
    // Distinct values, negative ones for every other signed field.
    std::uint64_t counter = 0;
    visit(s, [&](auto& v) {
        using T = std::remove_reference_t<decltype(v)>;
        ++counter;
        if constexpr (std::is_same_v<T, bool>) {
            v = counter % 2 == 1;
        } else {
            // Works for integers only, since `make_unsigned_t` rejects floating types. The largest
            // value of an 8-bit type is 255, so the modulus is 251 for every width.
            const std::uint64_t range = std::uint64_t{std::numeric_limits<std::make_unsigned_t<T>>::max()};
            // 251 is prime, so the remainders repeat only after 251 steps: counter 1 gives 37, 3
            // gives 111 and 7 gives 259 - 251 = 8.
            T value = static_cast<T>((counter * 37) % (range < 251 ? range : 251));
            if constexpr (std::is_signed_v<T>) {
                // Subtracting 1 turns 0 into -1 rather than leaving it 0; counter 2 gives 74 and
                // so -75.
                if (counter % 2 == 0) value = static_cast<T>(-value - 1);
            }
            v = value;
        }
    });
    // The walk has put a counted value into the version as well, so the real one is restored here.
    s.version = save::kVersion;
    s.state.game.immortal_hour = 13;
    // Some numbers of every width far from 0.
    s.state.game.money = -2000000000;
    s.state.game.rng = 4000000000u;
    s.state.game.custom_rng = {0xffffffffu, 1297445};
    s.state.game.partner.condition = 0x80000001u;
    s.state.game.partner.learned = {0xdeadbeefu, 0x00c0ffeeu};
    s.state.game.partner.max_hp = 9999;
    s.state.game.partner.happiness = -32768;
    // The 32-bit minimum is written as a subtraction because 2147483648 alone does not fit an int.
    s.tamer.position = {2147483647, -2147483647 - 1, 4950};
    // This is 2^64 - 1, which a double cannot hold exactly, so a number that passed through one
    // would come back changed. The path exists here because the walk created it.
    s.tamer_path->current = 18446744073709551615u;
    s.tamer_path->active = -4611686018427387904;
    return s;
}

save::Save bounded_save(bool top) {
    save::Save s;
    // The name holds each byte value once, rising from 0 or, with `top`, falling from 255.
    s.tamer_name.resize(256);
    for (int i = 0; i < 256; ++i)
        s.tamer_name[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(top ? 255 - i : i);
    s.partner_name = s.tamer_name;
    s.state.battle_records.resize(3);
    // Only the middle record gets a name; its two neighbours keep the default one.
    s.state.battle_records[1].name = s.tamer_name;
    visit(s, [&](auto& v) {
        using T = std::remove_reference_t<decltype(v)>;
        v = top ? std::numeric_limits<T>::max() : std::numeric_limits<T>::min();
    });
    s.version = save::kVersion;
    return s;
}

std::string save_text(const save::Save& s) {
    auto bytes = save::to_json(s);
    // A failed expectation does not end the function, so the return below still has to handle the
    // missing bytes.
    EXPECT_TRUE(bytes) << bytes.error().message;
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

}  // namespace kq::test
