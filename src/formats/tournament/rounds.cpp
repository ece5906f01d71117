/*
 * Works out a cup from its pool of entrants to its recorded result, and steps the counters of the
 * cup title and the Battle Mode tally. The pool from entrant_pool goes into draw_bracket, whose
 * draw names the three opponents that round_opponent later gives their values. Both advance the
 * caller's generator state, so adding, dropping or reordering a draw changes the later ones.
 */
#include "formats/tournament/rounds.hpp"

#include <algorithm>
#include <fmt/format.h>
#include <fmt/ranges.h>

#include "formats/psx/tim.hpp"
#include "formats/script/vm.hpp"
#include "formats/state/partner.hpp"

namespace kq::rounds {

namespace {

std::uint16_t next_value(std::uint32_t& rng) { return game_state::psx_rand(rng); }

// (value x n) >> 15: a draw below n.
std::size_t below(std::uint32_t& rng, std::size_t n) { return (std::size_t{next_value(rng)} * n) >> 15; }

// Applied after the seven picks are made, so a bracket can hold a kind twice, for instance 48
// drawn as itself and again from 63. The partner's own kind does not pass through here.
std::uint8_t renamed(std::uint8_t kind) {
    switch (kind) {
        case 63: return 48;
        case 64: return 54;
        case 65: return 42;
        default: return kind;
    }
}

}  // namespace

const char* result_name(std::uint8_t result) {
    switch (result) {
        case kLost: return "Lost";
        case kWon: return "Won";
        case kDraw: return "Draw";
        default: return "none";
    }
}

Bytes entrant_pool(const std::optional<Bytes>& entrants, std::uint8_t cup, std::span<const std::uint8_t> triggers) {
    const auto met = [&](std::uint8_t kind) {
        return tournament::trigger_set(triggers, tournament::kMetKindTrigger + kind);
    };
    Bytes pool;
    if (!entrants) {
        for (std::size_t k = 0; k < kPoolKinds; ++k) {
            if (met(static_cast<std::uint8_t>(k))) pool.push_back(static_cast<std::uint8_t>(k));
        }
        return pool;
    }
    if (cup == kTournamentCup) return *entrants;
    std::copy_if(entrants->begin(), entrants->end(), std::back_inserter(pool), met);
    return pool;
}

std::uint8_t win_class(std::span<const moves::TypeRow> kinds, std::uint8_t kind, std::uint8_t cap) {
    if (kind >= kinds.size()) return 0;
    const int stage = kinds[kind][17];
    // Worked out as int so that a stage under 3 goes negative and is raised to 0. Stage 6 gives 3
    // under a cap of 3 and 2 under a cap of 2.
    return static_cast<std::uint8_t>(std::clamp(stage - 3, 0, int{cap}));
}

BracketDraw draw_bracket(std::span<const std::uint8_t> pool, std::uint8_t partner_kind,
                         std::span<const moves::TypeRow> kinds, std::span<const tournament::Triplet, 4> win_table,
                         std::uint32_t& rng) {
    std::array<std::uint8_t, 7> picks{};
    if (pool.size() >= 8) {
        Bytes left(pool.begin(), pool.end());
        const auto own = std::find(left.begin(), left.end(), partner_kind);
        // Takes out one entry at most, which leaves 7 or more for seven draws without return, so
        // the last still has one to choose from. In a smaller pool the partner's kind stays in.
        if (own != left.end()) left.erase(own);
        const std::size_t m = left.size();
        for (std::size_t k = 0; k < picks.size(); ++k) {
            const std::size_t t = below(rng, m - k);
            picks[k] = left[t];
            left.erase(left.begin() + static_cast<std::ptrdiff_t>(t));
        }
    } else {
        // The pool's kinds in order, then draws from the same kinds (an
        // empty pool draws as well and gives kind 0).
        for (std::size_t k = 0; k < picks.size(); ++k) {
            if (k < pool.size()) {
                picks[k] = pool[k];
            } else {
                // The draw stands outside the test for an empty pool, where it gives 0 but still
                // steps the generator: a pool of 3 takes 4 draws here, an empty one 7.
                const std::size_t t = below(rng, pool.size());
                picks[k] = pool.empty() ? 0 : pool[t];
            }
        }
    }
    for (std::uint8_t& p : picks) p = renamed(p);
    BracketDraw d;
    d.partner_slot = static_cast<std::uint8_t>(below(rng, 8));
    for (std::size_t k = 0; k < picks.size(); ++k) std::swap(picks[k], picks[below(rng, 7)]);
    // k advances only on slots that are not the partner's: with the partner at 2, slots 0 and 1
    // take picks 0 and 1, slots 3 to 7 picks 2 to 6.
    for (std::size_t slot = 0, k = 0; slot < d.entrants.size(); ++slot) {
        d.entrants[slot] = slot == d.partner_slot ? partner_kind : picks[k++];
    }
    // Takes and returns slots, not kinds. The caps 3 and 2 keep the indexes inside four rows of
    // three. The roll is 0 to 99, so a chance of 0 goes to b for certain and one of 100 to a.
    const auto play = [&](std::uint8_t a, std::uint8_t b) {
        const std::size_t roll = below(rng, 100);
        const std::uint8_t chance = win_table[win_class(kinds, d.entrants[a], 3)][win_class(kinds, d.entrants[b], 2)];
        return roll < chance ? a : b;
    };
    for (std::uint8_t p = 0; p < 4; ++p) {
        d.pair_winners[p] = play(static_cast<std::uint8_t>(2 * p), static_cast<std::uint8_t>(2 * p + 1));
    }
    // For a partner in slot 5 the own half is 1 and the neighbour pair 3: it meets slot 4, then
    // the winner of slots 6 and 7, then the winner of slots 0 to 3. The own half's entry is that
    // neighbour winner, with no match played.
    const std::size_t own_half = d.partner_slot / 4;
    const std::size_t other_half = 1 - own_half;
    const std::size_t neighbour_pair = (d.partner_slot / 2u) ^ 1u;
    d.half_winners[other_half] = play(d.pair_winners[2 * other_half], d.pair_winners[2 * other_half + 1]);
    d.half_winners[own_half] = d.pair_winners[neighbour_pair];
    d.opponents = {d.entrants[d.partner_slot ^ 1u], d.entrants[d.pair_winners[neighbour_pair]],
                   d.entrants[d.half_winners[other_half]]};
    return d;
}

std::string draw_line(std::uint8_t cup, std::span<const std::uint8_t> pool, const BracketDraw& draw) {
    const auto list = [](auto&& values) {
        std::vector<unsigned> v(values.begin(), values.end());
        return fmt::format("[{}]", fmt::join(v, ", "));
    };
    return fmt::format("Tournament: cup {} (list {}), bracket {} (the partner at {}), opponents {}", cup, list(pool),
                       list(draw.entrants), draw.partner_slot, list(draw.opponents));
}

Result<vram::Vram> cup_title(const bracket::BracketTables& tables, const vram::Vram* arena_vram,
                             const arena::ReadFile& read, std::uint8_t cup) {
    if (cup >= tables.cup_files.size()) return invalid_data("no title for cup {}", cup);
    if (!arena_vram) return invalid_data("no arena");
    KQ_TRY(const Bytes file, read(tables.cup_files[cup]));
    vram::Vram title = *arena_vram;
    KQ_CHECK(tim::upload_all(title, file));
    return title;
}

std::uint16_t cup_level(const tournament::TournamentTables& tables, std::uint8_t cup) {
    return cup < tables.head_words.size() ? tables.head_words[cup] : 100;
}

Result<Opponent> round_opponent(const BracketDraw& draw, std::uint8_t round, std::uint16_t level,
                                const moves::MoveTable& table, std::uint32_t& rng) {
    if (round >= draw.opponents.size()) return invalid_data("no round {}", round);
    Opponent o;
    o.kind = draw.opponents[round];
    if (o.kind >= table.type_moves.size()) return invalid_data("no type {}", o.kind);
    const moves::TypeRow& row = table.type_moves[o.kind];
    const std::uint8_t stage = row[17];
    const std::int64_t e = stage == 5 ? 25 : stage == 4 ? 2 : 1;
    const std::int64_t f = stage == 5 ? 10 : 1;
    const auto roll = [&](std::int64_t base, std::int64_t cap) {
        const std::int64_t r = next_value(rng);
        // The draw scales to 0 to 60, so the base shifts by +30 to -30 percent: level 100 rolls 70
        // to 130, or 175 to 325 at stage 5. Multiplying by e before dividing by f gives the factor
        // 2.5 in whole numbers.
        const std::int64_t v = e * (base + (30 - ((r * 61) >> 15)) * base / 100) / f;
        return static_cast<std::int16_t>(std::min(v, cap));
    };
    const std::int64_t c = level;
    o.offense = roll(c, 999);
    o.defense = roll(c, 999);
    o.speed = roll(c, 999);
    o.brains = roll(c, 999);
    o.hp = roll(10 * c, 9999);
    o.mp = roll(10 * c, 9999);

    Bytes a;
    Bytes b;
    for (std::uint8_t i = 0; i < 15; ++i) {
        const std::uint8_t id = row[i];
        if (id == moves::kNoMove || moves::is_finisher(id)) continue;
        const moves::MoveEntry m = moves::get(table, id);
        // Keeps a move when three times its cost fits in a tenth of the MP: 650 MP allows a cost
        // of 21 (63) but not 22 (66).
        if (std::int32_t{m.mp_cost} * 3 > o.mp / 10) continue;
        a.push_back(i);
        if (id == 45 || m.kind == 4) b.push_back(i);
    }
    const auto shuffle = [&](Bytes& list) {
        for (std::size_t i = 0; i < list.size(); ++i) std::swap(list[i], list[below(rng, list.size())]);
    };
    shuffle(a);
    shuffle(b);
    // The second list reaches the outcome only through the generator: its shuffle takes one step
    // an entry, and this is one more. Without them the later draws would differ.
    if (!b.empty()) next_value(rng);
    for (std::size_t i = 0; i < o.moves.size() && i < a.size(); ++i) o.moves[i] = static_cast<std::uint8_t>(46 + a[i]);
    o.finisher = kind_finisher(row);
    return o;
}

std::uint8_t kind_finisher(std::span<const std::uint8_t> moves) {
    for (std::size_t i = 0; i < partner::kTechniquesPerKind && i < moves.size(); ++i) {
        if (moves::is_finisher(moves[i])) return static_cast<std::uint8_t>(46 + i);
    }
    return 255;
}

std::string round_line(std::uint8_t round, const Opponent& o) {
    const std::array<unsigned, 4> shown = {o.moves[0], o.moves[1], o.moves[2], o.finisher};
    return fmt::format(
        "Tournament: round {} against type 0x{:02x}: HP {} MP {} off {} def {} speed {} brains {}, "
        "moves [{}]",
        round + 1, o.kind, o.hp, o.mp, o.offense, o.defense, o.speed, o.brains, fmt::join(shown, ", "));
}

std::uint8_t strongest_technique(std::span<const moves::TypeRow> kinds, std::uint8_t kind) {
    if (kind >= kinds.size()) return 255;
    for (std::size_t i = partner::kTechniquesPerKind; i-- > 0;) {
        if (kinds[kind][i] >= 58 && kinds[kind][i] <= 254) return static_cast<std::uint8_t>(46 + i);
    }
    return 255;
}

std::int16_t fight_level(std::int16_t brains) {
    if (brains < 400) return static_cast<std::int16_t>(brains / 100 + 1);
    return brains > 599 ? 5 : 4;
}

Bytes partner_commands(std::int16_t brains, std::array<std::uint8_t, 3> command_moves,
                       std::span<const std::uint8_t, 5> steps) {
    // Up to 499 the hundreds pick one of the five steps, 320 giving steps[3]; negative brains fall
    // to steps[0].
    const std::uint8_t d =
        brains > 499 ? 7 : steps[brains <= -100 ? 0 : static_cast<std::size_t>(std::max(brains / 100, 0))];
    Bytes list = {11};
    switch (d) {
        case 2: break;
        case 3: list.push_back(2); break;
        case 4: list.insert(list.end(), {4, 2}); break;
        case 5: list.insert(list.end(), {5, 4, 2}); break;
        case 6: list.insert(list.end(), {6, 5, 4, 2}); break;
        // Takes in step values outside 2 to 6. At 7 with three set moves the list is 11, 6, 5, 10,
        // 9, 8, 3; with none set it is 11, 6, 5, 3.
        default:
            list.insert(list.end(), {6, 5});
            if (d == 7) {
                if (command_moves[2] != moves::kNoMove) list.push_back(10);
                if (command_moves[1] != moves::kNoMove) list.push_back(9);
                if (command_moves[0] != moves::kNoMove) list.push_back(8);
            }
            break;
    }
    list.push_back(3);
    return list;
}

std::int16_t lowered_stat(std::int16_t x) {
    const std::int64_t a = -26215 * std::int64_t{x};
    std::int64_t q = a / 65536;
    // Division truncates toward zero, so this brings a negative quotient down to its floor. For x
    // = 3 the quotient -1.2 becomes -2 and the stat 2, where -1 would halve to 0 and leave 3.
    if (a % 65536 != 0 && a < 0) --q;
    return static_cast<std::int16_t>(x + q / 2);
}

bool lower_weakened(game_state::Partner& partner) {
    if ((partner.condition & 0x60u) == 0) return false;
    // The condition is left as it is, so a second call lowers again: 100 to 80 to 64.
    for (std::int16_t* v : {&partner.offense, &partner.defense, &partner.speed, &partner.brains}) *v = lowered_stat(*v);
    return true;
}

std::uint8_t rounds_to_win(std::uint8_t cup) { return cup == kShortCup ? 2 : 3; }

void record_result(save::State& state, std::uint8_t cup, std::uint8_t won) {
    // Needs the exact count: 2 wins take cup 5 but lose a cup of three rounds, where they still
    // add 2 to the running wins below.
    if (won == rounds_to_win(cup)) {
        vm::add_partner_stat(state, 17, 1);
        vm::set_trigger(state, std::uint32_t{cup} + 15, true);
    } else {
        vm::add_partner_stat(state, 19, 1);
    }
    vm::add_partner_stat(state, 18, won);
    vm::set_trigger(state, 37, false);
    state.pstats[255] = won;
}

void step_intro(CupIntro& intro) {
    if (intro.running == 0) return;
    const std::uint8_t before = intro.frame;
    if (intro.frame < 120) ++intro.frame;
    // Uses the frame before counting, so calls 1 to 100 change nothing but the frame. From 128 in
    // steps of 8, title_a stops at 8 on call 115 and the other two reach 0 on call 116, four calls
    // before the end.
    if (before < 100) return;
    if (intro.title_y != 0) intro.title_y = static_cast<std::int16_t>(std::max(intro.title_y - 8, 0));
    if (intro.title_a >= 9) intro.title_a = static_cast<std::uint8_t>(intro.title_a - 8);
    if (intro.title_b != 0) intro.title_b = static_cast<std::uint8_t>(std::max(intro.title_b - 8, 0));
    if (intro.frame >= 120) intro.running = 0;
}

BattleTally new_tally(std::uint8_t battles) {
    BattleTally t;
    t.battles = battles;
    return t;
}

void enter_result(BattleTally& t, std::size_t battle, std::uint8_t result) {
    const std::size_t i = std::min<std::size_t>(battle, 4);
    const auto mark = [&](std::size_t row) { t.marks[row][i] = 1; };
    if (result == kWon) {
        mark(0);
        mark(3);
        ++t.wins[0];
        ++t.losses[1];
    } else if (result == kLost) {
        mark(1);
        mark(2);
        ++t.wins[1];
        ++t.losses[0];
    } else if (result == kDraw) {
        // A draw counts as a loss for both players and a win for neither.
        mark(2);
        mark(3);
        ++t.losses[0];
        ++t.losses[1];
    }
}

void step_tally(BattleTally& t) {
    switch (t.state) {
        case 0:
            if (++t.ramp >= 10) t.state = 1;
            break;
        case 1:
            if (++t.frame >= 20) {
                t.state = 2;
                t.shown = 1;
            }
            break;
        case 2:
            if (--t.ramp <= 0) {
                t.state = 3;
                t.frame = 0;
            }
            break;
        case 3:
            if (++t.frame >= 10) t.state = 4;
            break;
        case 4:
            ++t.rows_shown;
            // Counted before comparing, so the last row ends the cycle. A row takes 10 + 20 + 10 +
            // 10 + 1 = 51 calls.
            if (t.rows_shown != t.battles) {
                t.state = 0;
                t.frame = 0;
            } else {
                t.state = 5;
            }
            break;
        case 5:
            // frame comes in at 10 from the pause, so 80 is reached on the 70th call in this
            // state.
            if (++t.frame >= 80) t.shown = 1;
            break;
        default: break;
    }
}

}  // namespace kq::rounds
