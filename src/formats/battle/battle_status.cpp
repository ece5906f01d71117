/*
 * Counts down the poison, confusion, stun and hold of the fighters and keeps at most one mark
 * claimed over each. Statuses rank held, stunned, confused, poisoned, and a weaker one's mark is
 * not shown while a stronger one lasts. When a status ends, its flag is cleared first and then the
 * mark of the next weaker one is requested, so the order of flag changes and show calls matters.
 * tick_timers does this frame by frame, while cure_all ends the statuses of fighter 0 on request.
 */
#include "formats/battle/battle_status.hpp"

#include <algorithm>
#include <fmt/format.h>

namespace kq::battle_status {

using namespace battle;

namespace {

Status check(const Battle& battle, std::uint8_t i) {
    if (i >= battle.fighters.size()) {
        return invalid_data("Battle: fighter index {} is past the fighter list of {}", i, battle.fighters.size());
    }
    return {};
}

void release(Battle& b, std::uint8_t i, Ports& p) {
    Fighter& f = b.fighters[i];
    if (f.status_claim != -1) {
        const std::uint32_t entity = p.stage.fighter_entity(i);
        // The claim does not record which kind of mark it belongs to, so it is offered to all
        // three pools along with the fighter's entity.
        for (const std::uint8_t kind : {kStunMark, kConfusionMark, kPoisonMark}) {
            p.effects.release_slot(kind, f.status_claim, entity);
        }
    }
    f.status_claim = -1;
}

void show(Battle& b, std::uint8_t i, std::uint8_t kind, Ports& p) {
    Fighter& f = b.fighters[i];
    std::int16_t timer = 0;
    switch (kind) {
        case kPoisonMark:
            // Returning before the release leaves the stronger status's mark in place.
            if ((f.flags & (kConfused | kStunned | kHeld)) != 0) return;
            timer = f.poison_frames;
            break;
        case kConfusionMark:
            if ((f.flags & (kStunned | kHeld)) != 0) return;
            timer = f.confusion_frames;
            break;
        case kStunMark:
            if ((f.flags & kHeld) != 0) return;
            timer = f.status_timer;
            break;
        default: return;
    }
    // A fighter holds a single claim, so the old one must be given back before it is overwritten,
    // or its slot could no longer be released.
    release(b, i, p);
    f.status_claim = p.host.show_status_mark(i, kind, timer);
    p.host.log(mark_line(i, kind, timer));
}

void stun_over(Battle& b, std::uint8_t i, Ports& p) {
    Fighter& f = b.fighters[i];
    f.state_frames = 0;
    f.own_action_frames = 0;
    f.reaction_frames = 0;
    // Must come before the show calls below, which refuse a confusion or poison mark while
    // kStunned is set.
    f.flags &= ~kStunned;
    release(b, i, p);
    if ((f.flags & kConfused) != 0) {
        show(b, i, kConfusionMark, p);
    } else if ((f.flags & kPoisoned) != 0) {
        show(b, i, kPoisonMark, p);
    }
}

}  // namespace

std::string mark_line(std::uint8_t fighter, std::uint8_t kind, std::int16_t timer) {
    static constexpr const char* kNames[] = {"", "poison", "confusion", "stun"};
    return fmt::format("Battle: fighter {} shows {} (timer {})", fighter, kind < 4 ? kNames[kind] : "", timer);
}

Status show_mark(Battle& battle, std::uint8_t fighter, std::uint8_t kind, Ports& ports) {
    KQ_CHECK(check(battle, fighter));
    show(battle, fighter, kind, ports);
    return {};
}

Status release_marks(Battle& battle, std::uint8_t fighter, Ports& ports) {
    KQ_CHECK(check(battle, fighter));
    release(battle, fighter, ports);
    return {};
}

Status end_stun(Battle& battle, std::uint8_t fighter, Ports& ports) {
    KQ_CHECK(check(battle, fighter));
    stun_over(battle, fighter, ports);
    return {};
}

std::int32_t wobble(std::int16_t remaining) {
    if (remaining <= 0 || remaining > 63) return 0;
    // A hump over the 64 frames, peaking at 1024 halfway.
    return std::int32_t{remaining} * (64 - remaining);
}

Status tick_timers(Battle& b, Ports& p) {
    for (std::uint8_t i = 0; i < b.fighters.size(); ++i) {
        Fighter& f = b.fighters[i];
        if ((f.flags & kFallen) != 0) continue;
        if ((f.flags & kPoisoned) != 0 && !b.finisher_active) {
            // Poison strikes each time the counter runs out, then restarts at 100 frames. The draw
            // gives r from 0 to 2, so the damage is 1 to 3 percent of max HP: 3, 6 or 9 for 300
            // HP. Integer division makes it 0 for very small max HP.
            if (--f.poison_frames <= 0) {
                f.poison_frames = 100;
                const std::int32_t r = p.rng.next() / 10923;
                const std::int32_t amount = std::int32_t{f.max_hp} * (1 + r) / 100;
                f.pending_damage = static_cast<std::int16_t>(std::min(kDamageCap, f.pending_damage + amount));
                b.blocked_hits.push_back({i, i, battle_hits::kPoisonDamage, amount, 0});
                if (i != 0) f.hit_this_frame = 1;
            }
        }
        if ((f.flags & kConfused) != 0 && !b.finisher_active) {
            if (f.confusion_frames > 0) --f.confusion_frames;
            // Confusion does not end in the middle of a move: the counter rests at 0 and this test
            // is repeated each frame until kMoveRunning is clear.
            if (f.confusion_frames <= 0 && (f.flags & kMoveRunning) == 0) {
                f.state_frames = 0;
                f.own_action_frames = 0;
                KQ_CHECK(battle_loop::choose_target(b, i, p.host));
                f.flags &= ~kConfused;
                f.confusion_frames = 0;
                if ((f.flags & (kStunned | kHeld)) == 0) {
                    release(b, i, p);
                    if ((f.flags & kPoisoned) != 0) show(b, i, kPoisonMark, p);
                }
            }
        }
        if ((f.flags & kStunned) != 0 && !b.finisher_active) {
            if (--f.status_timer <= 0) stun_over(b, i, p);
        }
        if (f.stun_frames > 0) {
            // During a finisher a hold with 66 or more frames left is frozen, while a shorter one
            // runs on to its end.
            if (!b.finisher_active || f.stun_frames < 66) --f.stun_frames;
            const std::int32_t base = fighter_scale(f);
            const std::int32_t s = wobble(f.stun_frames);
            // Widens x and z while flattening y: with 32 frames left the hump is 1024, so x and z
            // grow by 512 and y shrinks by 512.
            p.host.set_fighter_coordinate(i, {base + s / 2, base - s / 2, base + s / 2});
            if (f.stun_frames == 0) {
                f.flags &= ~std::uint32_t{kHeld | kHandled};
                p.host.set_fighter_coordinate(i, {base, base, base});
            }
        }
    }
    return {};
}

Result<std::pair<bool, std::uint8_t>> cure_all(Battle& b, bool report, Ports& p) {
    KQ_CHECK(battle_hits::check_battle(b, p.host));
    Fighter& f = b.fighters[0];
    // Code 0 stands for poison as well as for no status at all; only the returned flag tells them
    // apart.
    std::uint8_t code = 0;
    bool any = true;
    if ((f.flags & kHeld) != 0) {
        code = 3;
    } else if ((f.flags & kStunned) != 0) {
        code = 1;
    } else if ((f.flags & kConfused) != 0) {
        code = 2;
    } else if ((f.flags & kPoisoned) != 0) {
        code = 0;
    } else {
        any = false;
    }
    // Poison goes first, so that ending confusion or stun below finds no poison flag and puts no
    // poison mark back.
    if ((f.flags & kPoisoned) != 0) {
        f.flags &= ~kPoisoned;
        f.poison_frames = 0;
        if ((f.flags & (kConfused | kStunned | kHeld)) == 0) release(b, 0, p);
    }
    if ((f.flags & kConfused) != 0) {
        f.state_frames = 0;
        f.own_action_frames = 0;
        f.flags &= ~kMovingMask;
        KQ_CHECK(battle_loop::choose_target(b, 0, p.host));
        f.flags &= ~kConfused;
        f.confusion_frames = 0;
        if ((f.flags & (kStunned | kHeld)) == 0) {
            f.flags &= ~std::uint32_t{kHandled | kHeld | kStunned | kConfused};
            release(b, 0, p);
            if ((f.flags & kPoisoned) != 0) show(b, 0, kPoisonMark, p);
        }
    }
    if ((f.flags & kStunned) != 0) stun_over(b, 0, p);
    // A hold is not dropped at once but cut to 65 frames, below the limit at which tick_timers
    // freezes it during a finisher. tick_timers then clears the flag and restores the scale.
    if ((f.flags & kHeld) != 0) f.stun_frames = std::min<std::int16_t>(f.stun_frames, 65);
    return std::pair{report && any, code};
}

}  // namespace kq::battle_status
