/*
 * Runs one battle frame: every fighter that may act gets a target, a move and a phase, after which
 * the caller's TickSteps resolve the results. tick steps fighter 0 through command_step, which
 * follows the player's command, and the others through enemy_step, or fighter 1 through
 * command_step too when two players take part. Both step functions filter out busy, fallen and
 * disabled fighters before they choose, and a chosen move goes through start, which sets the phase
 * and kHandled so that later ticks do not choose again while that flag stands. Fighter flags,
 * gauges and the frame counter carry the state from one tick to the next. The public functions at
 * the end check their indices and then call the same internal rules.
 */
#include "formats/battle/battle_loop.hpp"

#include <algorithm>
#include <limits>
#include <vector>

#include "formats/psx/exe.hpp"

namespace kq::battle_loop {

using namespace battle;

// The default steps do nothing and report success, so a tick without steps of its own still makes
// its choices and advances the frame.
Status TickSteps::resolve(Battle&, SceneBattleHost&, RngCell&) { return {}; }
void TickSteps::fighter_falls(Battle&, std::uint8_t, SceneBattleHost&) {}

namespace {

// The internal rules take indices that the tick has checked.

Status check_fighter(const Battle& battle, std::uint8_t fighter) {
    if (fighter >= battle.fighters.size()) {
        return invalid_data("Battle: fighter index {} is past the fighter list of {}", fighter, battle.fighters.size());
    }
    return {};
}

moves::MoveEntry entry_of(const Battle& battle, std::uint8_t id) {
    return battle.tables ? moves::get(*battle.tables, id) : moves::MoveEntry{};
}

// The phase byte compared as the signed byte it is (255, idle, is below 1).
bool phase_below_one(const Fighter& f) { return static_cast<std::int8_t>(f.phase) < 1; }

// In versus mode the pair is 0 and 1, swapped by the XOR. Otherwise fighter 0 faces everyone else
// and everyone else faces only fighter 0. An index past the list is never an opponent.
bool is_opponent(const Battle& battle, std::uint8_t fighter, std::uint8_t other) {
    if (other >= battle.fighters.size() || other == fighter) return false;
    if (battle.versus) return other == (fighter ^ 1);
    return fighter == 0 ? other != 0 : other == 0;
}

std::vector<std::uint8_t> living_opponents(const Battle& battle, std::uint8_t fighter) {
    std::vector<std::uint8_t> out;
    for (const std::uint8_t i : living_fighters(battle, fighter)) {
        if (is_opponent(battle, fighter, i)) out.push_back(i);
    }
    return out;
}

bool target_alive(const Battle& battle, std::uint8_t fighter) {
    const std::uint8_t t = battle.fighters[fighter].target;
    // is_opponent has to come first: it rejects a target past the list, such as an unset one,
    // before that target is used as an index.
    return is_opponent(battle, fighter, t) && alive(battle.fighters[t]);
}

// The height is left out and the square root is not taken, since callers only compare distances.
// The 64-bit differences keep the squares from overflowing.
std::int64_t ground_distance(SceneBattleHost& host, std::uint8_t a, std::uint8_t b) {
    const Position pa = host.fighter_position(a);
    const Position pb = host.fighter_position(b);
    const std::int64_t dx = std::int64_t{pa[0]} - pb[0];
    const std::int64_t dz = std::int64_t{pa[2]} - pb[2];
    return dx * dx + dz * dz;
}

// The candidate list must not be empty. The strict comparison keeps the earlier candidate on a
// tie.
std::uint8_t nearest(SceneBattleHost& host, std::uint8_t fighter, const std::vector<std::uint8_t>& candidates) {
    std::uint8_t best = candidates.front();
    std::int64_t best_d = ground_distance(host, fighter, best);
    for (std::size_t k = 1; k < candidates.size(); ++k) {
        const std::int64_t d = ground_distance(host, fighter, candidates[k]);
        if (d < best_d) {
            best = candidates[k];
            best_d = d;
        }
    }
    return best;
}

// Takes one off every running timer on each 20th frame. enemy_choice adds this timer to the weight
// of kind 4 moves, so their pull fades as it runs down.
void timer_countdown(Battle& battle) {
    if (battle.frame % 20 != 0) return;
    for (Fighter& f : battle.fighters) {
        if (f.timer != 0) f.timer = static_cast<std::int16_t>(f.timer - 1);
    }
}

// Lets a fighter with brains up to 300 now and then act on its own. An enemy with brains 100 rolls
// every 70 frames against a limit of (300 - 100) / 4 = 50; at 300 the limit is 0. The partner's
// limit depends on its restraint instead. A fighter whose pending damage will finish it does not
// roll.
void own_action_roll(Battle& battle, std::uint8_t i, RngCell& rng, bool partner_rule) {
    Fighter& f = battle.fighters[i];
    if (f.brains > 300 || f.pending_damage >= f.hp) return;
    if (battle.frame % own_action_interval(f.brains) != 0) return;
    const std::int32_t p = rng.percent();
    const std::int32_t limit = partner_rule ? 70 - std::int32_t{battle.partner_restraint} : (300 - f.brains) / 4;
    if (p < limit) {
        f.flags |= kOwnAction;
        f.own_action_frames = 100;
    }
}

// Adds 1 plus a hundredth of the speed on even frames, up to 100: speed 250 gives 3 points. The
// gauge stands still while the fighter acts on its own.
void gauge_refill(Battle& battle, std::uint8_t i) {
    Fighter& f = battle.fighters[i];
    if ((f.flags & kOwnAction) != 0 || f.gauge > 99 || battle.frame % 2 != 0) return;
    f.gauge = static_cast<std::int16_t>(std::min(100, f.gauge + f.speed / 100 + 1));
}

void state_countdown(Fighter& f) {
    // Stops at 1, not 0, so a running count never reaches 0 here.
    if (f.state_frames > 1) --f.state_frames;
}

void wait_for_gauge(Fighter& f) {
    f.state_frames = 80;
    f.flags |= kApproaching;
}

// Tells whether the move in a slot could be started now. Finishers are always refused, which is
// why enemy_choice handles its fourth slot before asking. Moves of kind 4 need a reserve, and
// moves with flag bit 0 need a target, so the target has to be set before this is called. The MP
// test uses the fighter's own discounted cost.
bool usable(const Battle& battle, std::uint8_t i, std::size_t slot) {
    const Fighter& f = battle.fighters[i];
    const std::uint8_t code = f.move_codes[slot];
    if (code == kEmptySlot) return false;
    if (f.creature_type == 60 && code == 60) return false;
    const std::uint8_t id = battle.move_id(f, code);
    if (id == moves::kNoMove || id == 45 || moves::is_finisher(id)) return false;
    const moves::MoveEntry m = entry_of(battle, id);
    if (m.kind == 4 && f.reserve == 0) return false;
    if ((m.move_flags & 1) != 0 && f.target == kNoTarget) return false;
    return f.mp >= move_mp_cost(battle, i, m.mp_cost);
}

// Decides by the approach whether the gauge is still too low: 2 waits for a full gauge, 1 for the
// move's power, and 0 for a single point. With approach 1 and power 60, a gauge of 45 waits; with
// power 150, a gauge of 100 is enough. It raises kApproaching but never clears it.
bool gate(Fighter& f, const moves::MoveEntry& m) {
    const bool waits = (f.approach == 2 && f.gauge <= 99) || (f.approach == 1 && f.gauge != 100 && f.gauge < m.power) ||
                       (f.approach == 0 && f.gauge < 1);
    if (waits) f.flags |= kApproaching;
    return waits;
}

// Does not ask whether the slot is usable; that is left to the caller. The approach must already
// be set, because gate reads it. A gauge that is too low does not stop the start, it only marks
// the fighter as approaching.
void start(Battle& battle, std::uint8_t i, std::size_t slot) {
    Fighter& f = battle.fighters[i];
    f.reaction_frames = 0;
    f.move_code = f.move_codes[slot];
    const moves::MoveEntry m = battle.move(f, f.move_code);
    f.phase = m.kind;
    f.approach_frames = 0;
    gate(f, m);
    f.flags |= kHandled;
}

void play_idle(Battle& battle, std::uint8_t i, SceneBattleHost& host) {
    if (battle.finisher_active && battle.finisher_fighter == i) return;
    const std::optional<FighterActor> actor = host.fighter_actor(i);
    // Either idle pose counts as already idle, so repeated calls do not restart the animation, and
    // a fighter that weakens while idling keeps its pose.
    if (actor && (actor->animation == kPoseIdle || actor->animation == kPoseIdleWeak)) return;
    const Fighter& f = battle.fighters[i];
    // The weak pose starts at a fifth of the maximum: with 1000 max HP, at 200 and below.
    const bool weak = (f.flags & kPoisoned) != 0 || f.max_hp / 5 >= f.hp;
    host.play_fighter_animation(i, weak ? kPoseIdleWeak : kPoseIdle);
}

// The specialty table's value of the chooser's first specialty against the
// candidate's, with 2, 5 and 15 turned into 20, 15 and 5; 10 when either
// specialty is above 6 (or its type lies past the table).
std::int32_t affinity(const Battle& battle, const Fighter& chooser, const Fighter& candidate) {
    const moves::TypeRow* rc = battle.type_row(chooser);
    const moves::TypeRow* rt = battle.type_row(candidate);
    if (rc == nullptr || rt == nullptr) return 10;
    const std::uint8_t sc = (*rc)[18], st = (*rt)[18];
    if (sc >= moves::kSpecialties || st >= moves::kSpecialties) return 10;
    const std::int32_t v = battle.tables->specialty_table[sc][st];
    // The lowest score wins in choose, so the table is turned round: a 15 becomes 5 and halves the
    // candidate's defense part, making it more attractive, while a 5 becomes 15 and a 2 becomes
    // 20.
    if (v == 2) return 20;
    if (v == 5) return 15;
    if (v == 15) return 5;
    return v;
}

// The score is read on the candidate: its defense weighted by the affinity
// (41/80 is 0.5125 in integers), plus the percent of HP it has left. Only
// the candidate's own values make one candidate better than another.
std::int16_t score(const Battle& battle, const Fighter& chooser, const Fighter& t) {
    const std::int32_t a = affinity(battle, chooser, t);
    // Defense 200 gives 20000 * 41 / 80 = 10250, then 20 after the division by 512. Affinity 10
    // keeps the 20, affinity 20 doubles it. With half its HP left the candidate scores 70 or 90.
    // Each division truncates, so their order matters.
    const std::int32_t defense_part = (std::int32_t{t.defense} * 100 * 41 / 80) / 512 * a / 10;
    const std::int32_t hp_part = std::int32_t{t.hp} * 100 / std::max<std::int32_t>(t.max_hp, 1);
    return static_cast<std::int16_t>(defense_part + hp_part);
}

// Picks a target by how clever the fighter is. Below 150 brains it takes the nearest opponent,
// from 150 to 299 it keeps a living target and otherwise takes the lowest score, and from 300 on
// it compares again on every call. Fighters other than 0 simply aim at 0. With no living opponent
// the target stays as it was.
void choose(Battle& battle, std::uint8_t i, SceneBattleHost& host) {
    Fighter& f = battle.fighters[i];
    if (i != 0) {
        f.target = 0;
        return;
    }
    if (battle.command == kCommandFinisher && target_alive(battle, i)) return;
    const std::vector<std::uint8_t> living = living_opponents(battle, i);
    if (living.empty()) return;
    const bool current = target_alive(battle, i);
    if (f.brains < 150) {
        f.target = nearest(host, i, living);
        return;
    }
    if (f.brains < 300 && current) return;
    std::uint8_t best = living.front();
    std::int16_t best_score = score(battle, f, battle.fighters[best]);
    for (std::size_t k = 1; k < living.size(); ++k) {
        const std::int16_t s = score(battle, f, battle.fighters[living[k]]);
        if (s < best_score) {
            best = living[k];
            best_score = s;
        }
    }
    if (f.brains >= 300 && current) {
        const std::int16_t kept = score(battle, f, battle.fighters[f.target]);
        // A margin of 40 stops the target from flickering between similar opponents: a kept score
        // of 90 holds against 55 but gives way to 50.
        if (std::int32_t{kept} - best_score < 40) return;
    }
    f.target = best;
}

// Commands 8 to 11 keep a living target (the other fighter in versus mode).
void hold_target(Battle& battle, std::uint8_t i, SceneBattleHost& host) {
    if (battle.versus) {
        battle.fighters[i].target = static_cast<std::uint8_t>(i ^ 1);
    } else if (!target_alive(battle, i)) {
        choose(battle, i, host);
    }
}

// The tactic of the living list, by its length: with one opponent it is the
// target; with two the target switches to the other (the first listed
// unless it already is the target); with three or more the nearest enemy
// first, then in turn the lowest living index that is neither the current
// target nor the one remembered before it.
void apply_tactic(Battle& battle, std::uint8_t i, const std::vector<std::uint8_t>& living, SceneBattleHost& host) {
    Fighter& f = battle.fighters[i];
    if (living.size() < 3) {
        f.target = living.size() > 1 && living.front() == f.target ? living[1] : living.front();
        return;
    }
    std::uint8_t t = 0;
    // Entry 0 still at 0xff means that no tactic has been recorded yet.
    if (battle.last_tactic_targets[0] == 0xff) {
        t = nearest(host, i, living);
    } else {
        const std::uint8_t a = f.target;
        // next_tactic_slot names the entry about to be overwritten, which is the older one. With
        // opponents 1, 2 and 3, 2 nearest and both entries at 0xff, successive requests give 2, 1,
        // 3 and then 2 again.
        const std::uint8_t b = battle.last_tactic_targets[battle.next_tactic_slot & 1];
        const auto next = std::find_if(living.begin(), living.end(), [&](std::uint8_t k) { return k != a && k != b; });
        t = next != living.end() ? *next : nearest(host, i, living);
    }
    battle.last_tactic_targets[battle.next_tactic_slot & 1] = t;
    battle.next_tactic_slot ^= 1;
    f.target = t;
}

// Picks among the first three slots by highest power or by lowest MP cost, any command but the
// strongest meaning the cheapest. Ties go to the move whose specialty suits the creature type
// best, and what is still tied is drawn at random.
std::optional<std::uint8_t> by_range(const Battle& battle, std::uint8_t i, std::uint8_t command, RngCell& rng) {
    const Fighter& f = battle.fighters[i];
    const bool strongest = command == kCommandStrongest;
    std::array<std::int32_t, 3> value{};
    std::array<bool, 3> ok{};
    std::optional<std::int32_t> best;
    for (std::size_t k = 0; k < 3; ++k) {
        ok[k] = usable(battle, i, k);
        const moves::MoveEntry m = battle.move(f, f.move_codes[k]);
        // The values for unusable slots are mere fillers; ok keeps them out of both the best value
        // and the tie list.
        value[k] = ok[k] ? (strongest ? m.power : 3 * std::int32_t{m.mp_cost}) : (strongest ? -1 : 1000);
        if (ok[k] && (!best || (strongest ? value[k] > *best : value[k] < *best))) best = value[k];
    }
    if (!best) return std::nullopt;
    std::vector<std::uint8_t> tied;
    for (std::uint8_t k = 0; k < 3; ++k) {
        if (ok[k] && value[k] == *best) tied.push_back(k);
    }
    if (tied.size() > 1) {
        // The creature type's specialty row against each move's specialty.
        const moves::TypeRow* row = battle.type_row(f);
        // Without a type row, 0xff lies past the specialties, so every tied move gets the same
        // neutral fit of 10.
        const std::uint8_t r = row ? (*row)[18] : 0xff;
        auto fit = [&](std::uint8_t k) -> std::int32_t {
            const std::uint8_t s = battle.move(f, f.move_codes[k]).specialty;
            if (r >= moves::kSpecialties || s >= moves::kSpecialties) return 10;
            return battle.tables->specialty_table[r][s];
        };
        std::int32_t top = std::numeric_limits<std::int32_t>::min();
        for (const std::uint8_t k : tied) top = std::max(top, fit(k));
        std::erase_if(tied, [&](std::uint8_t k) { return fit(k) != top; });
    }
    // A clear winner returns without touching the random cell, whereas own_choice draws even for a
    // single candidate. Changing either would shift every later roll.
    if (tied.size() == 1) return tied.front();
    return tied[static_cast<std::size_t>(rng.below(static_cast<std::int32_t>(tied.size())))];
}

std::optional<std::uint8_t> own_choice(const Battle& battle, std::uint8_t i, RngCell& rng) {
    std::vector<std::uint8_t> ok;
    for (std::uint8_t k = 0; k < 3; ++k) {
        if (usable(battle, i, k)) ok.push_back(k);
    }
    if (ok.empty()) return std::nullopt;
    return ok[static_cast<std::size_t>(rng.below(static_cast<std::int32_t>(ok.size())))];
}

// Clears the target and, on a high enough roll, picks one from all the fighters living_fighters
// lists, without the opponent filter used elsewhere. This comes before the usable checks because
// some moves are refused without a target.
void confused(Battle& battle, std::uint8_t i, RngCell& rng) {
    Fighter& f = battle.fighters[i];
    f.target = kNoTarget;
    if (rng.next() > 0x5999) {
        const std::vector<std::uint8_t> living = living_fighters(battle, i);
        if (!living.empty())
            f.target = living[static_cast<std::size_t>(rng.below(static_cast<std::int32_t>(living.size())))];
    }
    std::vector<std::uint8_t> ok;
    for (std::uint8_t k = 0; k < kSlots; ++k) {
        if (usable(battle, i, k)) ok.push_back(k);
    }
    if (ok.empty()) {
        wait_for_gauge(f);
        return;
    }
    start(battle, i, ok[static_cast<std::size_t>(rng.below(static_cast<std::int32_t>(ok.size())))]);
}

// Chooses an enemy's move by weighted chance. A fully charged finisher goes first and skips the
// weighing; otherwise the approach is settled, the slots are weighed and one is drawn. If nothing
// can be started the fighter waits for its gauge.
void enemy_choice(Battle& battle, std::uint8_t i, SceneBattleHost& host) {
    Fighter& f = battle.fighters[i];
    const std::uint8_t finisher_code = f.move_codes[3];
    if (f.stun_frames == 0 && finisher_code != kEmptySlot && f.finisher_charge == f.finisher_charge_max &&
        moves::is_finisher(battle.move_id(f, finisher_code))) {
        f.target = 0;
        start(battle, i, 3);
        f.finisher_charge = 0;
        return;
    }
    if ((f.flags & kKeepTarget) == 0) f.target = 0;
    const bool near = battle.versus ? host.rng_below(10) == 0 : host.fighter_near(i);
    // Close to its target the fighter waits for a full gauge; further away it draws approach 0 or
    // 1.
    f.approach = near ? 2 : static_cast<std::uint8_t>(host.rng_below(2));

    std::array<bool, kSlots> ok{};
    bool any = false;
    for (std::size_t k = 0; k < kSlots; ++k) any |= ok[k] = usable(battle, i, k);
    if (!any) {
        if (!battle.versus) f.approach = 2;
        wait_for_gauge(f);
        return;
    }
    bool other_enemy_alive = false;
    for (std::size_t j = 1; j < battle.fighters.size(); ++j) {
        if (j != i && alive(battle.fighters[j])) other_enemy_alive = true;
    }
    std::array<std::int32_t, kSlots> w{};
    std::int32_t total = 0;
    for (std::size_t k = 0; k < kSlots; ++k) {
        // Usable moves keep their weight, with extras for kind 4 by the timer and for kind 3 while
        // another enemy lives; unusable ones drop to 0. An empty slot keeps its weight too, and
        // drawing it means waiting.
        w[k] = f.move_weights[k];
        if (f.move_codes[k] != kEmptySlot) {
            if (ok[k]) {
                const std::uint8_t kind = battle.move(f, f.move_codes[k]).kind;
                if (kind == 4) {
                    w[k] += f.timer;
                } else if (kind == 3 && f.enemy_flag == 0 && other_enemy_alive) {
                    w[k] += 20;
                }
            } else {
                w[k] = 0;
            }
        }
        total += w[k];
    }
    // The draw is compared with a running sum. Weights 30, 0, 50 and 20 with a draw of 45 pass 30,
    // skip the zero and stop at 80, choosing slot 2. If all weights are 0 nothing is chosen.
    const std::int32_t d = host.rng_below_2(total);
    std::int32_t sum = 0;
    std::optional<std::size_t> chosen;
    for (std::size_t k = 0; k < kSlots; ++k) {
        if (w[k] == 0) continue;
        sum += w[k];
        if (sum > d) {
            chosen = k;
            break;
        }
    }
    if (!chosen || f.move_codes[*chosen] == kEmptySlot) {
        wait_for_gauge(f);
        return;
    }
    start(battle, i, *chosen);
}

// The caller's step runs before versus_decided is set, so it still sees whether the match was
// open.
void fall(Battle& battle, std::uint8_t i, SceneBattleHost& host, TickSteps& steps) {
    steps.fighter_falls(battle, i, host);
    battle.versus_decided |= battle.versus;
}

void enemy_step(Battle& battle, std::uint8_t i, SceneBattleHost& host, RngCell& rng, TickSteps& steps, bool& stop) {
    Fighter& f = battle.fighters[i];
    if (battle.versus) f.move_weights = {30, 30, 30, 0};
    if (!battle.finisher_active) {
        own_action_roll(battle, i, rng, false);
        gauge_refill(battle, i);
        state_countdown(f);
    }
    // A busy fighter leaves here before its HP is looked at, so its fall is handled only once
    // these flags are gone.
    if ((f.flags & kBusyMask) != 0) return;
    if (f.hp <= 0) {
        fall(battle, i, host, steps);
        return;
    }
    // Pending damage will finish this fighter, so it idles without its status effects and makes no
    // further choice.
    if (f.pending_damage >= f.hp) {
        play_idle(battle, i, host);
        f.phase = kPhaseIdle;
        f.flags &= ~std::uint32_t{kPoisoned | kConfused | kStunned | kHeld};
        return;
    }
    if (battle.fighters[0].hp <= 0) {
        play_idle(battle, i, host);
        f.flags &= ~std::uint32_t{kHitReaction | kMoveRunning | kDowned};
        f.flags |= kHandled;
        f.phase = kPhaseIdle;
        return;
    }
    if (battle.finisher_active) {
        // Ends the caller's loop as well: while a finisher runs, the enemies after this one are
        // not stepped in this tick.
        stop = true;
        return;
    }
    if ((f.flags & kHandled) != 0) return;
    // The effects rank held, stunned, confused. A stunned fighter does nothing here, and only one
    // free of all three and not moving chooses normally.
    if ((f.flags & kHeld) != 0) {
        f.target = 0;
        f.phase = 2;
        f.flags |= kHandled;
        host.play_fighter_animation(i, kPoseWalkWeak);
    } else if ((f.flags & kStunned) != 0) {
    } else if ((f.flags & kConfused) != 0) {
        confused(battle, i, rng);
    } else if ((f.flags & kMovingMask) == 0) {
        enemy_choice(battle, i, host);
    }
}

// The command fighter i carries out: player 1's for the partner, player 2's
// for fighter 1 of a two-player battle. Its pending command becomes current
// once its delay is 0; the delay counts down while the fighter is neither
// guarded nor held.
std::uint8_t& take_command(Battle& battle, std::uint8_t i) {
    const Fighter& f = battle.fighters[i];
    const bool counts = (f.flags & kGuardMask) == 0 && f.stun_frames == 0;
    const auto step = [&](auto& delay, std::uint8_t& command, std::uint8_t pending) -> std::uint8_t& {
        // A delay of 1 drops to 0 in this tick, and the pending command takes over in the next.
        if (delay == 0) {
            command = pending;
        } else if (counts) {
            --delay;
        }
        return command;
    };
    if (i == 1 && battle.two_player)
        return step(battle.player2_command_delay, battle.player2_command, battle.player2_pending_command);
    return step(battle.command_delay, battle.command, battle.pending_command);
}

// Steps a fighter that follows a player's command. The command is taken before the busy check, so
// its delay runs on during a move. Commands that name a move act at once and return; whatever is
// left falls through to the status effects and then to an automatic choice of target and move.
void command_step(Battle& battle, std::uint8_t i, SceneBattleHost& host, RngCell& rng, TickSteps& steps) {
    Fighter& f = battle.fighters[i];
    const std::uint8_t& command = take_command(battle, i);
    if (!battle.finisher_active) {
        own_action_roll(battle, i, rng, true);
        state_countdown(f);
        gauge_refill(battle, i);
    }
    if ((f.flags & kBusyMask) != 0) return;
    if (f.hp <= 0) {
        fall(battle, i, host, steps);
        return;
    }
    const std::vector<std::uint8_t> living = living_opponents(battle, i);
    if (living.empty() || (battle.versus && f.pending_damage >= f.hp)) {
        play_idle(battle, i, host);
        f.phase = kPhaseIdle;
        // This assigns rather than adds, so all other flags, status effects included, are dropped.
        f.flags = kHandled;
        return;
    }
    const bool held = (f.flags & kHeld) != 0 || f.stun_frames != 0;
    // During a finisher, orders get through only to a fighter that is held, stunned by frames or
    // guarding.
    if (!battle.finisher_active || held || (f.flags & kGuardMask) != 0) {
        if (command == kCommandHold) {
            hold_target(battle, i, host);
            // Finds the slot of the current move and starts it again once its phase has run out.
            // The command returns either way, so no other move is chosen while it lasts.
            for (std::size_t k = 0; k < kSlots; ++k) {
                if (f.move_codes[k] == f.move_code && f.move_code != kEmptySlot) {
                    if (phase_below_one(f)) start(battle, i, k);
                    break;
                }
            }
            if (battle.versus) gate(f, battle.move(f, f.move_code));
            return;
        }
        // A named slot that is not usable does not block the fighter: control falls on to the
        // automatic choice below.
        if (command >= kCommandSlot0 && command <= kCommandSlot2 && usable(battle, i, command - kCommandSlot0)) {
            const std::size_t s = command - kCommandSlot0;
            hold_target(battle, i, host);
            if (phase_below_one(f) || f.move_code != f.move_codes[s]) start(battle, i, s);
            // Checked on every tick, because start runs only when the move changes or the fighter
            // is idle.
            gate(f, battle.move(f, f.move_code));
            return;
        }
        // The tactic request is player 1's (its Cross on command 7).
        if (command == kCommandFinisher && f.target != kNoTarget && battle.tactic_request && i == 0) {
            apply_tactic(battle, i, living, host);
            battle.tactic_request = false;
            return;
        }
        // Strongest and cheapest are left out because they set their own approach further down.
        if (command != kCommandStrongest && command != kCommandCheapest) f.approach = battle.command_approach;
    }
    // A held fighter's target is redrawn at random on every 100th frame, even if the fighter is
    // already handled.
    if (battle.frame % 100 == 0 && (f.flags & kHeld) != 0) {
        f.target = living[static_cast<std::size_t>(rng.below(static_cast<std::int32_t>(living.size())))];
    }
    if ((f.flags & kHandled) != 0) return;
    if (command == kCommandReturn && !battle.versus) {
        f.phase = 1;
        f.flags |= kHandled;
        return;
    }
    if ((f.flags & kHeld) != 0) {
        f.move_code = 0;
        choose(battle, i, host);
        f.phase = 2;
        f.flags |= kHandled;
        return;
    }
    if ((f.flags & kStunned) != 0) return;
    if ((f.flags & kConfused) != 0) {
        confused(battle, i, rng);
        return;
    }
    if ((f.flags & kMovingMask) != 0) return;
    if (battle.versus) {
        f.target = static_cast<std::uint8_t>(i ^ 1);
    } else if ((f.flags & kKeepTarget) == 0) {
        choose(battle, i, host);
    }
    std::optional<std::uint8_t> slot;
    if (command == kCommandStrongest || command == kCommandCheapest) {
        slot = by_range(battle, i, command, rng);
        // Set before start, whose gate reads it: the strongest move needs just one gauge point,
        // the cheapest waits for a full gauge.
        f.approach = command == kCommandStrongest ? 0 : 2;
    } else {
        slot = own_choice(battle, i, rng);
    }
    if (slot) {
        start(battle, i, *slot);
    } else {
        wait_for_gauge(f);
    }
}

TickSteps& no_steps() {
    static TickSteps steps;
    return steps;
}

}  // namespace

Status tick(Battle& battle, SceneBattleHost& host, RngCell& rng) { return tick(battle, host, rng, no_steps()); }

// Checks all indices first, so that the internal rules can index without tests of their own; a
// failure is logged and returned before anything changes. Fighter 0 acts before the enemies, which
// therefore see its new state. The timers count down before the commands with two players, but
// after fighter 0's with one.
Status tick(Battle& battle, SceneBattleHost& host, RngCell& rng, TickSteps& steps) {
    if (Status ok = check_indices(battle); !ok) {
        host.log(ok.error().message);
        return ok;
    }
    const auto count = static_cast<std::uint8_t>(battle.fighters.size());
    if (battle.two_player) {
        timer_countdown(battle);
        command_step(battle, 0, host, rng, steps);
        command_step(battle, 1, host, rng, steps);
        if (battle.versus) {
            for (std::uint8_t i = 1; i < count; ++i) battle.fighters[i].move_weights = {30, 30, 30, 0};
        }
    } else {
        command_step(battle, 0, host, rng, steps);
        timer_countdown(battle);
        bool stop = false;
        for (std::uint8_t i = 1; i < count && !stop; ++i) enemy_step(battle, i, host, rng, steps, stop);
    }
    // A failure here returns before the frame advances, but the choices already made in this tick
    // stay in the battle.
    if (Status ok = steps.resolve(battle, host, rng); !ok) {
        host.log(ok.error().message);
        return ok;
    }
    ++battle.frame;
    return {};
}

// Refuses every command once no enemy is alive. Otherwise the zero delay lets take_command adopt
// it on the next tick. A return order also becomes current at once, and the finisher code raises
// the tactic request that command_step clears.
bool set_command(Battle& battle, std::uint8_t code) {
    bool enemy_alive = false;
    for (std::size_t i = 1; i < battle.fighters.size(); ++i) enemy_alive |= alive(battle.fighters[i]);
    if (!enemy_alive) return false;
    battle.pending_command = code;
    battle.command_delay = 0;
    if (code == kCommandReturn) battle.command = kCommandReturn;
    if (code == kCommandFinisher) battle.tactic_request = true;
    return true;
}

// Brains 100 give 70 frames. Negative brains count as 0, so the result is at least 20 and the
// modulo in own_action_roll never divides by zero.
std::uint32_t own_action_interval(std::int16_t brains) {
    return (static_cast<std::uint32_t>(std::max<std::int16_t>(brains, 0)) >> 1) + 20;
}

// The base price is three times mp_cost, and brains from 700 up take off about 5, 10, 15 or 20
// percent of it. For mp_cost 10 the price of 30 becomes 29, 27, 26 and 24, the cut being rounded
// down. Enemies in a one-player battle pay the plain price and also escape the costly_moves
// surcharge of one half.
std::int32_t move_mp_cost(const Battle& battle, std::uint8_t fighter, std::uint8_t mp_cost) {
    std::int32_t cost = 3 * std::int32_t{mp_cost};
    if (fighter != 0 && !battle.two_player) return cost;
    const std::int32_t brains = fighter < battle.fighters.size() ? battle.fighters[fighter].brains : 0;
    const std::int32_t c = mp_cost;
    if (brains >= 700 && brains <= 799) {
        cost -= c * 9831 >> 16;
    } else if (brains >= 800 && brains <= 899) {
        cost -= c * 19662 >> 16;
    } else if (brains >= 900 && brains <= 998) {
        cost -= c * 235935 >> 19;
    } else if (brains == 999) {
        cost -= c * 39324 >> 16;
    }
    if (battle.costly_moves) cost += cost / 2;
    return cost;
}

Result<bool> slot_usable(const Battle& battle, std::uint8_t fighter, std::size_t slot) {
    KQ_CHECK(check_fighter(battle, fighter));
    if (slot >= kSlots) return invalid_data("Battle: move slot {} is past the four slots", slot);
    return usable(battle, fighter, slot);
}

// Not a mere query: it raises kApproaching when the fighter has to wait.
Result<bool> gauge_gate(Battle& battle, std::uint8_t fighter, std::uint8_t move_id) {
    KQ_CHECK(check_fighter(battle, fighter));
    return gate(battle.fighters[fighter], entry_of(battle, move_id));
}

// Only the indices are checked; ask slot_usable first if the move must also be affordable.
Status start_slot(Battle& battle, std::uint8_t fighter, std::size_t slot) {
    KQ_CHECK(check_fighter(battle, fighter));
    if (slot >= kSlots) return invalid_data("Battle: move slot {} is past the four slots", slot);
    start(battle, fighter, slot);
    return {};
}

// A lower score marks the better target.
Result<std::int16_t> target_score(const Battle& battle, std::uint8_t chooser, std::uint8_t candidate) {
    KQ_CHECK(check_fighter(battle, chooser));
    KQ_CHECK(check_fighter(battle, candidate));
    return score(battle, battle.fighters[chooser], battle.fighters[candidate]);
}

Status choose_target(Battle& battle, std::uint8_t fighter, SceneBattleHost& host) {
    KQ_CHECK(check_indices(battle));
    KQ_CHECK(check_fighter(battle, fighter));
    choose(battle, fighter, host);
    return {};
}

// An empty optional means that none of the first three slots is usable, which is not an error.
Result<std::optional<std::uint8_t>> choose_move(const Battle& battle, std::uint8_t fighter, RngCell& rng) {
    KQ_CHECK(check_fighter(battle, fighter));
    return own_choice(battle, fighter, rng);
}

Result<std::optional<std::uint8_t>> move_by_range(const Battle& battle, std::uint8_t fighter, std::uint8_t command,
                                                  RngCell& rng) {
    KQ_CHECK(check_fighter(battle, fighter));
    return by_range(battle, fighter, command, rng);
}

// Targets and positions are read along the way, so the whole battle is checked, not just this
// fighter.
Status enemy_move_choice(Battle& battle, std::uint8_t fighter, SceneBattleHost& host) {
    KQ_CHECK(check_indices(battle));
    KQ_CHECK(check_fighter(battle, fighter));
    enemy_choice(battle, fighter, host);
    return {};
}

Status confused_move_choice(Battle& battle, std::uint8_t fighter, RngCell& rng) {
    KQ_CHECK(check_fighter(battle, fighter));
    confused(battle, fighter, rng);
    return {};
}

Status idle_pose(Battle& battle, std::uint8_t fighter, SceneBattleHost& host) {
    KQ_CHECK(check_fighter(battle, fighter));
    play_idle(battle, fighter, host);
    return {};
}

Result<std::array<std::uint8_t, 8>> load_table(std::span<const std::uint8_t> exe_bytes) {
    KQ_TRY(const exe::PsxExe exe, exe::parse_psx_exe(exe_bytes));
    // The length asked for matches the size of out, so the copy below fills it exactly.
    KQ_TRY(const exe::View v, exe::exe_address_range(exe, 0x8013b704, 8));
    std::array<std::uint8_t, 8> out{};
    std::copy(v.begin(), v.end(), out.begin());
    return out;
}

}  // namespace kq::battle_loop
