/*
 * Carries one fighter through the movement part of a frame. move_fighter tests the fighter's state
 * flags in a fixed order and the first match takes the frame; with none set, a partner command or
 * the fighter's phase decides. The range steps walk, face or back off by squared distances until
 * move_start can begin the move; effect_start then picks its target, charges its cost and logs it.
 * Later frames pass through move_end until the actor is no longer busy. Positions, headings and
 * poses are read from and written to the host, while timers, flags and cooldowns stay in the
 * battle.
 */
#include "formats/battle/battle_motion.hpp"

#include <algorithm>

namespace kq::battle_motion {

using namespace battle;

namespace {

Status check(const Battle& battle, std::uint8_t i) {
    if (i >= battle.fighters.size()) {
        return invalid_data("Battle: fighter index {} is past the fighter list of {}", i, battle.fighters.size());
    }
    return {};
}

// The division drops the remainder: with max_hp 99 the limit is 19, so 19 HP is weak and 20 is
// not.
bool weak(const Fighter& f) { return (f.flags & kPoisoned) != 0 || f.hp <= f.max_hp / 5; }
std::uint16_t idle_of(const Fighter& f) { return weak(f) ? kPoseIdleWeak : kPoseIdle; }

std::uint16_t animation(Ports& p, std::uint8_t i) {
    const std::optional<FighterActor> a = p.host.fighter_actor(i);
    return a ? a->animation : 0;
}

bool busy(Ports& p, std::uint8_t i) {
    const std::optional<FighterActor> a = p.host.fighter_actor(i);
    return a && a->busy();
}

// Asks for a pose only when another one is current, so callers can repeat the request every frame.
void play(Ports& p, std::uint8_t i, std::uint16_t pose) {
    if (animation(p, i) != pose) p.host.play_fighter_animation(i, pose);
}

// The fighter performing a finisher is skipped, so its own pose is not replaced by the idle one.
void idle(Battle& b, std::uint8_t i, Ports& p) {
    if (b.finisher_active && b.finisher_fighter == i) return;
    play(p, i, idle_of(b.fighters[i]));
}

// Turns a toward b. Only the x and z differences count, and heading_to takes the z difference
// first.
void face(std::uint8_t a, std::uint8_t b, Ports& p) {
    const Position pa = p.host.fighter_position(a);
    const Position pb = p.host.fighter_position(b);
    const auto dz = static_cast<std::int16_t>(pb[2] - pa[2]);
    const auto dx = static_cast<std::int16_t>(pb[0] - pa[0]);
    p.host.set_fighter_value(a, p.stage.heading_to(dz, dx));
}

// Returns the host's walk result; back_off takes 11 as a failed step and tries other headings.
std::uint8_t walk(Battle& b, std::uint8_t i, Ports& p) {
    play(p, i, walk_pose(b.fighters[i]));
    return p.host.walk_fighter(i, 0);
}

void walk_toward(Battle& b, std::uint8_t a, std::uint8_t t, Ports& p) {
    face(a, t, p);
    walk(b, a, p);
}

bool valid_target(const Battle& b, std::uint8_t t) { return t < b.fighters.size(); }

// The fighter the movement steps act against: the other one in versus mode.
std::uint8_t opponent_of(const Battle& b, std::uint8_t i) { return b.opponent(i); }

// Whether the fighter's gauge allows its move at its approach mode.
bool gauge_allows(const Battle& b, const Fighter& f) {
    // Mode 1 accepts either a gauge of 100 or one that covers the move's power: gauge 60 allows
    // power 50, and gauge 100 allows power 120.
    switch (f.approach) {
        case 2: return f.gauge >= 100;
        case 1: return f.gauge >= 100 || f.gauge >= b.move(f, f.move_code).power;
        case 0: return f.gauge >= 1;
        default: return true;
    }
}

void approach_actions(Battle& b, std::uint8_t k, std::uint8_t t, Ports& p) {
    Fighter& f = b.fighters[k];
    if (f.approach == 2) {
        (void)back_off(b, k, t, p);
    } else if (f.approach == 1) {
        idle(b, k, p);
        f.turning = 0;
        face(k, t, p);
    } else {
        (void)keep_range(b, k, t, p);
    }
}

// Partner commands that move it by themselves: true when the command took the frame.
bool tamer_command(Battle& b, std::uint8_t k, Ports& p) {
    // Only fighter 0 obeys these commands, and not during a finisher; false lets the caller go on
    // with its normal movement.
    if (k != 0 || b.finisher_active) return false;
    Fighter& f = b.fighters[0];
    const std::uint8_t t = opponent_of(b, 0);
    switch (b.command) {
        case kCommandFace:
            if (!valid_target(b, t)) return false;
            idle(b, 0, p);
            face(0, t, p);
            f.turning = 0;
            return true;
        case kCommandKeepAway: {
            if (!valid_target(b, t)) return false;
            std::int64_t reach = 0;
            // Finds the longest reach among the filled slots. It is in squared units, like the
            // result of distance.
            for (std::size_t s = 0; s < kSlots; ++s) {
                if (f.move_codes[s] != kEmptySlot)
                    reach = std::max<std::int64_t>(reach, b.move(f, f.move_codes[s]).reach);
            }
            const std::uint16_t pose = animation(p, 0);
            const bool walking = pose == kPoseWalk || pose == kPoseWalkWeak;
            // Two limits stop the fighter from flickering between poses. With reach 0, a standing
            // fighter starts to retreat below 800 units (640000 squared), and a walking one stops
            // only from about 894 (800000 squared).
            if (distance(p, 0, t) >= reach + (walking ? 800000 : 640000)) {
                idle(b, 0, p);
                f.turning = 0;
                face(0, t, p);
            } else {
                play(p, 0, walk_pose(f));
                (void)back_off(b, 0, t, p);
            }
            return true;
        }
        case kCommandReturn: {
            // The walk back ends once the fighter's box is on screen; until then each frame aims
            // again at the partner actor's position.
            if (p.stage.box_on_screen(0)) {
                play(p, 0, kPoseIdle);
                p.host.set_fighter_flag_off(0);
                return true;
            }
            const Position a = p.host.fighter_position(0);
            const Position spot = p.host.partner_actor_position();
            p.host.set_fighter_value(0, p.stage.heading_to(static_cast<std::int16_t>(spot[2] - a[2]),
                                                           static_cast<std::int16_t>(spot[0] - a[0])));
            walk(b, 0, p);
            return true;
        }
        default: return false;
    }
}

void approach_step(Battle& b, std::uint8_t a, std::uint8_t t, Ports& p) {
    p.host.set_fighter_flag_on(a);
    const Fighter& f = b.fighters[a];
    if (!valid_target(b, t)) {
        idle(b, a, p);
        return;
    }
    // Both sides are squared, which avoids a root: radii 100 and 150 give 250, so the fighter
    // walks while the squared distance is above 62500 and starts its move at or below it.
    const std::int64_t touch = std::int64_t{f.radius} + b.fighters[t].radius;
    if (touch * touch < distance(p, a, t)) {
        // While a finisher runs, a fighter that is still too far away neither walks nor starts its
        // move.
        if (!b.finisher_active) walk_toward(b, a, t, p);
        return;
    }
    idle(b, a, p);
    (void)move_start(b, a, t, p);
}

void effect_start(Battle& b, std::uint8_t a, std::uint8_t t, Ports& p) {
    Fighter& f = b.fighters[a];
    const std::uint8_t id = b.move_id(f, f.move_code);
    const moves::MoveEntry m = b.move(f, f.move_code);
    std::uint8_t target = t;
    // Phase 4 aims the move at its user. Otherwise move flag 1 overrides the given target: fighter
    // 0 for all others, and for fighter 0 either fighter 1 in versus mode or the first living
    // entry, or no target when that list is empty.
    if (f.phase == 4) {
        target = a;
    } else if ((m.move_flags & 1) != 0) {
        if (a != 0) {
            target = 0;
        } else if (b.versus) {
            target = 1;
        } else {
            const std::vector<std::uint8_t> living = living_fighters(b, 0);
            target = living.empty() ? kNoTarget : living.front();
        }
    }
    // The previous effect must be ended before its handle is overwritten, since the handle is the
    // only way this code reaches it. A slot of -1 means there is none.
    if (f.effect_slot != -1) p.effects.kill_instance(f.effect_slot, f.effect_instance);
    f.effect_slot = f.effect_instance = -1;
    if (!moves::is_finisher(id)) {
        // Finishers cost no MP. Outside two-player battles, fighters other than 0 pay at once, 24
        // MP for a cost of 8, or nothing with easy_enemies outside versus mode. The rest add to
        // pending_mp_cost, capped at kDamageCap.
        if (a != 0 && !b.two_player) {
            if (!b.easy_enemies || b.versus) f.mp = static_cast<std::int16_t>(f.mp - 3 * std::int32_t{m.mp_cost});
        } else {
            f.pending_mp_cost = static_cast<std::int16_t>(
                std::min<std::int32_t>(kDamageCap, f.pending_mp_cost + battle_loop::move_mp_cost(b, a, m.mp_cost)));
        }
        // A move used by a fighter other than 0 is recorded once, until the list is full.
        if (a != 0 && id < moves::kFirstFinisher && b.seen_moves.size() < kMaxSeenMoves &&
            std::find(b.seen_moves.begin(), b.seen_moves.end(), id) == b.seen_moves.end()) {
            b.seen_moves.push_back(id);
        }
    }
    // The first slot holding the move code supplies the effect; index 3 is used when no slot
    // matches.
    std::size_t slot = 3;
    for (std::size_t s = 0; s < kSlots; ++s) {
        if (f.move_codes[s] == f.move_code) {
            slot = s;
            break;
        }
    }
    const bool has_target = target != kNoTarget;
    // Without a target the index passed is 0, so has_target has to be read along with it; the log
    // entry below follows the same rule.
    const EffectHandle h = p.host.start_effect(a, has_target, has_target ? target : 0, f.slot_effects[slot]);
    f.effect_slot = h.slot;
    f.effect_instance = h.instance;
    if (m.kind == 4) f.reserve = static_cast<std::int16_t>(f.reserve - 1);
    // The gauge may go below zero, down to -155: 100 less power 120 leaves -20, and 10 less power
    // 200 stops at -155.
    f.gauge = static_cast<std::int16_t>(std::max(-155, f.gauge - m.power));
    b.move_log.push_back({has_target, has_target ? target : std::uint8_t{0}, a, id});
}

// The end of a move, a hit reaction or a knock-down.
void move_end(Battle& b, std::uint8_t k, Ports& p) {
    Fighter& f = b.fighters[k];
    // While the actor is busy, only a held fighter's running move advances. Its count starts at 30
    // in move_start, so the sparkle comes on the second busy frame and the state reset on the
    // thirtieth.
    if (busy(p, k)) {
        if ((f.flags & (kHeld | kMoveRunning)) == (kHeld | kMoveRunning) && f.move_frames > 0) {
            --f.move_frames;
            if (f.move_frames == 28) p.effects.aura_sparkle(p.stage.fighter_entity(k));
            if (f.move_frames == 0) p.host.reset_fighter_state(k);
        }
        return;
    }
    // The finisher ends with its fighter's motion. Clearing finisher_active lets the other
    // fighters start moves again, and the aura is released only if one was claimed.
    if (b.finisher_active && b.finisher_fighter == k) {
        b.finisher_active = false;
        b.finisher_fighter.reset();
        if (b.finisher_pool_slot != -1) p.effects.release_aura(b.finisher_pool_slot);
        b.finisher_pool_slot = -1;
    }
    f.turning = 0;
    if ((f.flags & kMoveRunning) != 0) {
        if (k == 0) ++b.partner_move_count;
        f.flags &= ~std::uint32_t{0x1400};
        f.flags |= kWalkingBack;
        // The fighter now keeps its distance in the kWalkingBack branch of move_fighter until this
        // count has run down to 1.
        f.state_frames = 40;
        // Each finished move adds a 25th of the maximum, rounded down and capped: a maximum of 255
        // gives 10, and one below 25 gives nothing.
        f.finisher_charge = static_cast<std::int16_t>(
            std::min<std::int32_t>(f.finisher_charge_max, f.finisher_charge + f.finisher_charge_max / 25));
    }
    if ((f.flags & kDowned) == 0) {
        p.host.set_slot_flag(k, false);
    } else if (k < b.hit_registry.size()) {
        b.hit_registry[k].clear();
    }
    // A hit reaction cancels a pending own action, so it does not resume afterwards.
    if ((f.flags & kHitReaction) != 0) {
        f.own_action_frames = 0;
        f.flags &= ~kOwnAction;
    }
    f.flags &= ~std::uint32_t{0xf0};
    // A value of -1 marks a stun that waits for the motion to end; it becomes a count of 65 only
    // here, after the busy test above.
    if (f.stun_frames == -1) f.stun_frames = 65;
}

// The fighter of `k`'s hold move that holds it, if any.
bool held_by_other(Battle& b, std::uint8_t k, Ports& p) {
    // A fighter counts as held while another one that targets it is playing move 45. Poses above
    // 0xff are ruled out before the cast, because 0x105 would otherwise be read as move code 5.
    for (std::uint8_t j = 0; j < b.fighters.size(); ++j) {
        if (j == k || b.fighters[j].target != k) continue;
        const std::uint16_t pose = animation(p, j);
        if (pose <= 0xff && b.move_id(b.fighters[j], static_cast<std::uint8_t>(pose)) == 45) return true;
    }
    return false;
}

void toward_target(Battle& b, std::uint8_t k, std::uint8_t t, Ports& p) {
    Fighter& f = b.fighters[k];
    // Phases 2 and 3 close in to the move's reach, phase 1 closes in until the fighters touch, and
    // phase 4 needs no approach because the fighter is its own target.
    switch (f.phase) {
        case 2:
        case 3: (void)in_range_step(b, k, t, b.move(f, f.move_code).reach, p); break;
        case 1: approach_step(b, k, t, p); break;
        case 4:
            idle(b, k, p);
            (void)move_start(b, k, k, p);
            break;
        default: idle(b, k, p); break;
    }
}

}  // namespace

std::uint16_t walk_pose(const Fighter& f) { return weak(f) ? kPoseWalkWeak : kPoseWalk; }

std::int64_t distance(Ports& p, std::uint8_t a, std::uint8_t b) {
    const Position pa = p.host.fighter_position(a);
    const Position pb = p.host.fighter_position(b);
    const std::int64_t dx = std::int64_t{pa[0]} - pb[0];
    const std::int64_t dz = std::int64_t{pa[2]} - pb[2];
    return dx * dx + dz * dz;
}

// In versus mode odd and even fighters have separate cooldowns; otherwise all fighters share entry
// 0.
std::size_t cooldown_side(const Battle& battle, std::uint8_t fighter) { return battle.versus ? (fighter & 1) : 0; }

Status keep_range(Battle& b, std::uint8_t a, std::uint8_t t, Ports& p) {
    KQ_CHECK(check(b, a));
    KQ_CHECK(check(b, t));
    const std::uint16_t pose = animation(p, a);
    const bool walking = pose == kPoseWalk || pose == kPoseWalkWeak;
    // The band depends on the current pose, so the fighter does not switch every frame. With radii
    // 100 and 150, l is 450: a standing fighter moves below 450 or above about 826 units, while a
    // walking one stops between about 602 and 723.
    const std::int64_t near = walking ? 160000 : 0;
    const std::int64_t far = walking ? 320000 : 480000;
    const std::int64_t l = std::int64_t{b.fighters[a].radius} + b.fighters[t].radius + 200;
    const std::int64_t d = distance(p, a, t);
    if (d < near + l * l) {
        KQ_CHECK(back_off(b, a, t, p));
    } else if (d <= far + l * l) {
        idle(b, a, p);
        b.fighters[a].turning = 0;
        face(a, t, p);
    } else {
        walk_toward(b, a, t, p);
    }
    return {};
}

// Turns the fighter's back to the target and walks; if that step fails, it tries up to eight other
// headings. Returns the number of walks tried, from 1 to 9, whether or not one succeeded.
Result<int> back_off(Battle& b, std::uint8_t a, std::uint8_t t, Ports& p) {
    KQ_CHECK(check(b, a));
    KQ_CHECK(check(b, t));
    face(a, t, p);
    const std::int16_t first = p.host.fighter_heading(a);
    const auto away = static_cast<std::int16_t>(first + 2048);
    p.host.set_fighter_value(a, away);
    int tried = 1;
    std::uint8_t r = walk(b, a, p);
    if (r == 11) {
        // A full turn is 4096, so each quadrant spans 1024. The mask also handles negative
        // headings: -100 becomes 3996, which is quadrant 3.
        const int quadrant = std::clamp((away & 0xfff) / 1024, 0, 3);
        const std::int16_t e = b.escape_headings[static_cast<std::size_t>(quadrant)];
        auto trial = [&](std::int32_t heading) {
            // The heading is put back after each trial, even a successful one, so the fighter may
            // step sideways but still faces away from the target.
            const std::int16_t before = p.host.fighter_heading(a);
            p.host.set_fighter_value(a, static_cast<std::int16_t>(heading));
            ++tried;
            r = p.host.walk_fighter(a, 0);
            p.host.set_fighter_value(a, before);
            return r != 11;
        };
        std::int32_t last = e;
        // The order matters, as the first free heading wins: the escape heading, then offsets
        // 1024, 3072, 2048, 512 and 1536, then straight toward the target, and last a random
        // offset from that direction.
        bool free = trial(e) || trial(e + 1024);
        for (const std::int32_t off : {3072, 2048}) {
            if (free) break;
            last = e + off;
            free = trial(last);
        }
        if (!free) free = trial(last = e + 512);
        if (!free) free = trial(last = e + 1536);
        if (!free) free = trial(last = first);
        if (!free) free = trial(last + (p.rng.next() >> 5));
    }
    if (r != 11) b.fighters[a].turning = 1;
    return tried;
}

Status in_range_step(Battle& b, std::uint8_t a, std::uint8_t t, std::uint32_t reach, Ports& p) {
    KQ_CHECK(check(b, a));
    KQ_CHECK(check(b, t));
    Fighter& f = b.fighters[a];
    // Ends an endless chase: after 81 frames outside the band the move is started at whatever
    // distance there is.
    if (f.approach_frames >= 81) return move_start(b, a, t, p);
    const std::int64_t touch = std::int64_t{f.radius} + b.fighters[t].radius;
    // The reach is added to the squared contact distance. With touch 250 and reach 37500 the range
    // is 100000 and the slack 30000, so the move may start between 70000 and 130000, about 265 to
    // 361 units.
    const std::int64_t range = touch * touch + reach;
    const std::int64_t slack = range * 3 / 10;
    const std::int64_t d = distance(p, a, t);
    if (d > range + slack) {
        walk_toward(b, a, t, p);
        ++f.approach_frames;
    } else if (d >= range - slack) {
        idle(b, a, p);
        f.approach_frames = 0;
        // A held fighter tries its move only on frames divisible by 40 and just faces the target
        // in between.
        if ((f.flags & kHeld) != 0 && b.frame % 40 != 0) {
            face(a, t, p);
        } else {
            return move_start(b, a, t, p);
        }
    } else {
        KQ_CHECK(back_off(b, a, t, p));
        ++f.approach_frames;
    }
    return {};
}

Status finisher_start(Battle& b, std::uint8_t a, Ports& p) {
    KQ_CHECK(check(b, a));
    Fighter& f = b.fighters[a];
    // With these two set, the next move_start call for this fighter counts finisher_timer down
    // instead of coming back here.
    b.finisher_active = true;
    b.finisher_fighter = a;
    if (a == 0) {
        b.finisher_power = 0;
        b.partner_finisher_mark = 80;
        f.finisher_charge = 0;
        // Both are replaced because a pending command becomes the current one on the next frame
        // and would otherwise bring the old order back.
        b.command = b.pending_command = kCommandTactic;
    } else if (a == 1 && b.two_player) {
        // Player 2's fighter spends its charge as the partner does, and
        // player 2's command goes back to the tactic.
        f.finisher_charge = 0;
        b.player2_command = b.player2_pending_command = kCommandTactic;
    }
    p.host.play_fighter_animation(a, f.move_code);
    p.host.reset_fighter_state(a);
    b.finisher_pool_slot = p.effects.claim_aura(p.stage.fighter_entity(a));
    b.finisher_timer = 80;
    return {};
}

// An ok status does not mean the move began: a finisher, a cooldown or a target still reacting to
// a hit makes it return early with kMoveRunning unset, and a later call can try again.
Status move_start(Battle& b, std::uint8_t a, std::uint8_t t, Ports& p) {
    KQ_CHECK(check(b, a));
    Fighter& f = b.fighters[a];
    const std::uint8_t id = b.move_id(f, f.move_code);
    const moves::MoveEntry m = b.move(f, f.move_code);
    if (b.finisher_active) {
        if (b.finisher_fighter != a) return {};
        // The finisher's fighter waits here for 80 calls, turning to a valid target; the next call
        // goes on to start the move itself.
        if (b.finisher_timer > 0) {
            --b.finisher_timer;
            if (valid_target(b, t)) face(a, t, p);
            return {};
        }
    } else if (moves::is_finisher(id)) {
        return finisher_start(b, a, p);
    }
    const std::size_t side = cooldown_side(b, a);
    // Moves with flag 2 are spaced out by a cooldown of 110 per side. In versus mode such a move
    // also waits while any other fighter is still running one.
    if ((m.move_flags & 2) != 0) {
        if (b.cooldown[side] > 0) return {};
        if (b.versus) {
            for (std::uint8_t j = 0; j < b.fighters.size(); ++j) {
                const Fighter& o = b.fighters[j];
                if (j != a && (o.flags & kMoveRunning) != 0 && (b.move(o, o.move_code).move_flags & 2) != 0) return {};
            }
        }
    }
    // A fighter that targets itself skips both the hit-pose test and the turn.
    if (valid_target(b, t) && t != a) {
        const std::uint16_t pose = animation(p, t);
        if (pose == kPoseHitFront || pose == kPoseHitBack) return {};
        face(a, t, p);
    }
    // The move code doubles as the pose number, which is what lets held_by_other recognise a move
    // from the animation.
    p.host.play_fighter_animation(a, f.move_code);
    f.flags |= kMoveRunning;
    if ((m.move_flags & 2) != 0) b.cooldown[side] = 110;
    // A held fighter's move starts no effect and so costs no MP or gauge and is not logged; it
    // only gets the 30 frames that move_end counts down.
    if ((f.flags & kHeld) != 0) {
        f.move_frames = 30;
    } else {
        effect_start(b, a, t, p);
    }
    return {};
}

namespace {

void own_action_step(Fighter& f, std::uint8_t k, Ports& p) {
    // The count drops before the test, so a count of 20 shows the pose for 18 frames and clears
    // the flags on the nineteenth.
    --f.own_action_frames;
    if (f.own_action_frames <= 1) {
        f.flags &= ~std::uint32_t{0x20fe};
    } else {
        play(p, k, kPoseOwnAction);
    }
}

}  // namespace

Status move_fighter(Battle& b, std::uint8_t k, Ports& p) {
    KQ_CHECK(check(b, k));
    Fighter& f = b.fighters[k];
    const std::uint8_t t = opponent_of(b, k);
    // The order of these branches is their priority: a running move comes before reactions, and
    // both come before commands. A fighter caught in another's hold does not reach move_end, so
    // its own move cannot end until then.
    if ((f.flags & kMoveRunning) != 0) {
        if (held_by_other(b, k, p)) return {};
        p.host.set_fighter_stopped(k);
        move_end(b, k, p);
        return {};
    }
    if ((f.flags & (kHitReaction | kDowned)) != 0) {
        move_end(b, k, p);
        // The reaction count runs only once the actor has finished its motion, and the fighter is
        // stopped when it reaches 0.
        if (!busy(p, k) && f.reaction_frames > 0) {
            --f.reaction_frames;
            if (f.reaction_frames == 0) p.host.set_fighter_stopped(k);
        }
        return {};
    }
    if (f.phase == kPhaseIdle) {
        // An own action rolled before the fighter's first choice still runs
        // out; otherwise it would hold the fighter for the rest of the battle.
        if ((f.flags & kOwnAction) != 0) own_action_step(f, k, p);
        return {};
    }
    if ((f.flags & kHeld) != 0) {
        if (!b.finisher_active && tamer_command(b, k, p)) return {};
        if (valid_target(b, t)) KQ_CHECK(in_range_step(b, k, t, 121, p));
        return {};
    }
    if ((f.flags & kStunned) != 0) {
        play(p, k, kPoseIdleWeak);
        p.host.reset_fighter_state(k);
        return {};
    }
    if ((f.flags & kConfused) != 0) {
        // Each branch draws from the generator, so adding or reordering draws changes every later
        // random result. One draw picks between a random turn with a step and the normal approach;
        // without a valid target, a second draw may still cause a stray step.
        if (p.rng.next() > 0x6666) {
            p.host.set_fighter_value(k, static_cast<std::int16_t>(p.host.fighter_heading(k) + p.rng.below(1024)));
            walk(b, k, p);
            if (f.state_frames <= 1) f.flags &= ~kWalkingBack;
        } else if (valid_target(b, t)) {
            toward_target(b, k, t, p);
        } else {
            if (p.rng.next() > 0x6666) {
                p.host.set_fighter_value(k, static_cast<std::int16_t>(p.host.fighter_heading(k) + p.rng.below(1024)));
                walk(b, k, p);
            }
            // This draw comes from the host rather than p.rng. On 4 or less the fighter starts its
            // move with itself as target.
            if (p.host.rng_below(100) <= 4) {
                idle(b, k, p);
                KQ_CHECK(move_start(b, k, k, p));
            }
        }
        return {};
    }
    if ((f.flags & kOwnAction) != 0) {
        own_action_step(f, k, p);
        return {};
    }
    if ((f.flags & kApproaching) != 0) {
        if (tamer_command(b, k, p)) return {};
        if (valid_target(b, t)) approach_actions(b, k, t, p);
        // A timed approach ends by its count, whatever the gauge holds; with no count it lasts
        // until gauge_allows accepts the move.
        if (f.state_frames > 0) {
            if (f.state_frames <= 1) f.flags &= ~std::uint32_t{kApproaching | kHandled};
        } else if (gauge_allows(b, f)) {
            f.flags &= ~kApproaching;
        }
        return {};
    }
    if ((f.flags & kWalkingBack) != 0) {
        if (valid_target(b, t)) {
            if (f.approach == 2) {
                KQ_CHECK(back_off(b, k, t, p));
            } else {
                KQ_CHECK(keep_range(b, k, t, p));
            }
        }
        if (f.state_frames <= 1) f.flags &= ~std::uint32_t{kWalkingBack | kHandled};
        return {};
    }
    if (tamer_command(b, k, p)) return {};
    // Phase 4 is tested first because it needs no opponent; phases 1 to 3 fall back to the idle
    // pose when the target index is not valid.
    if (f.phase == 4) {
        toward_target(b, k, k, p);
    } else if (valid_target(b, t) && (f.phase >= 1 && f.phase <= 3)) {
        toward_target(b, k, t, p);
    } else {
        idle(b, k, p);
    }
    return {};
}

}  // namespace kq::battle_motion
