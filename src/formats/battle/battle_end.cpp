/*
 * Carries a battle from its last poses to its outcome, one end_frame call at a time. Until the
 * closing has begun, poses_done decides whether the fight goes on; once it is over, reset_fighters
 * clears the fighters and its code seeds the packed closing value. Each later call passes that
 * value through step until it reaches the over step, when outcome_of can read the result.
 * fighter_falls starts the fall pose that poses_done waits on.
 */
#include "formats/battle/battle_end.hpp"

#include "formats/battle/battle_status.hpp"

namespace kq::battle_end {

using namespace battle;

namespace {

Status check(const Battle& battle, std::uint8_t i) {
    if (i >= battle.fighters.size()) {
        return invalid_data("Battle: fighter index {} is past the fighter list of {}", i, battle.fighters.size());
    }
    return {};
}

std::optional<FighterActor> actor(Ports& p, std::uint8_t i) { return p.host.fighter_actor(i); }
bool busy(Ports& p, std::uint8_t i) {
    const auto a = actor(p, i);
    return a && a->busy();
}
// A fighter without an actor reads as animation 0 and not busy. As 0 is not kPoseFall, such an
// enemy does not count as fallen in poses_done.
std::uint16_t animation(Ports& p, std::uint8_t i) {
    const auto a = actor(p, i);
    return a ? a->animation : 0;
}

void reset_scale(const Fighter& f, std::uint8_t i, Ports& p) {
    const std::int32_t s = fighter_scale(f);
    p.host.set_fighter_coordinate(i, {s, s, s});
}

// Step, partner, tamer and result take one byte each from the bottom, and the counter takes the
// upper 32 bits: pack(4, 1, 1, 2, 41) is 0x2902010104. The fields are widened first so that the
// shift by 32 is valid.
constexpr std::uint64_t pack(std::uint8_t step, std::uint8_t partner, std::uint8_t tamer, std::uint8_t result,
                             std::uint32_t counter) {
    return std::uint64_t{step} | std::uint64_t{partner} << 8 | std::uint64_t{tamer} << 16 |
           std::uint64_t{result} << 24 | std::uint64_t{counter} << 32;
}

}  // namespace

Status fighter_falls(Battle& b, std::uint8_t i, Ports& p) {
    KQ_CHECK(check(b, i));
    Fighter& f = b.fighters[i];
    p.host.set_slot_flag(i, true);
    f.flags |= kFallen;
    p.host.play_fighter_animation(i, kPoseFall);
    f.flags &= ~kHeld;
    f.stun_frames = 0;
    reset_scale(f, i, p);
    KQ_CHECK(battle_status::release_marks(b, i, p));
    f.phase = kPhaseIdle;
    f.state_frames = 0;
    f.own_action_frames = 0;
    f.flags &= ~kFallClearMask;
    // Set after the clearing, because kFallClearMask includes kHandled. kFallen lies outside the
    // mask and survives it.
    f.flags |= kHandled;
    return {};
}

// Assigning st lets a call run on into the next step, while returning a packed value leaves the
// rest to the next call. The caller must pass the returned value back in, since the progress is
// kept there.
Result<std::uint64_t> step(Battle& b, std::uint64_t packed, Ports& p) {
    KQ_CHECK(battle_hits::check_battle(b, p.host));
    std::uint8_t st = step_of(packed);
    std::uint8_t partner = static_cast<std::uint8_t>(packed >> 8);
    std::uint8_t tamer = static_cast<std::uint8_t>(packed >> 16);
    std::uint8_t result = result_of(packed);
    std::uint32_t counter = counter_of(packed);
    const auto n = static_cast<std::uint8_t>(b.fighters.size());
    if (st == 0) {
        // Counters 0 to 40 each wait one call, so a closing that starts at 0 plays the poses on
        // its 42nd call.
        if (counter <= 40) return pack(0, partner, tamer, result, counter + 1);
        p.host.play_partner_animation(11);
        p.host.play_fighter_animation(0, 42);
        st = 1;
    }
    if (st == 1) {
        const Fighter& f = b.fighters[0];
        // The partner and tamer may finish in different calls; each flag keeps the return to idle
        // from being played twice.
        if (!partner && !busy(p, 0)) {
            const bool weak = (f.flags & kPoisoned) != 0 || f.hp <= f.max_hp / 5;
            p.host.play_fighter_animation(0, weak ? kPoseIdleWeak : kPoseIdle);
            partner = 1;
        }
        if (!tamer && !p.stage.tamer_busy()) {
            p.host.play_partner_animation(1);
            tamer = 1;
        }
        if (!(partner && tamer)) return pack(1, partner, tamer, result, counter);
        return pack(2, partner, tamer, result, counter);
    }
    if (st == 2) {
        for (std::uint8_t i = 1; i < n; ++i) p.host.play_fighter_animation(i, kPoseVictory);
        if (b.easy_enemies) {
            for (std::uint8_t i = 0; i < n; ++i) p.host.play_fighter_animation(i, kPoseIdle);
            return pack(4, partner, tamer, 2, counter);
        }
        st = 3;
    }
    if (st == 3) {
        const Position spot = p.host.partner_actor_position();
        // Counted afresh on each call, so all enemies must be gone in the same call, not one after
        // another.
        std::uint8_t gone = 0;
        for (std::uint8_t i = 1; i < n; ++i) {
            const std::optional<FighterActor> a = actor(p, i);
            if (a && !a->busy() && a->animation == kPoseVictory) {
                p.host.play_fighter_animation(i, kPoseWalk);
                const Position start = p.stage.start_position(i);
                p.host.set_fighter_value(i, p.stage.heading_to(static_cast<std::int16_t>(start[2] - spot[2]),
                                                               static_cast<std::int16_t>(start[0] - spot[0])));
            }
            // A fallen enemy does not walk off; it counts as gone.
            if ((b.fighters[i].flags & kFallen) != 0 || !p.stage.box_on_screen(i)) ++gone;
        }
        if (gone == n - 1) return pack(4, partner, tamer, 2, counter);
        return pack(3, partner, tamer, result, counter);
    }
    return packed;
}

Result<bool> poses_done(Battle& b, Ports& p) {
    KQ_CHECK(battle_hits::check_battle(b, p.host));
    Fighter& partner = b.fighters[0];
    // Past 40 end-phase frames a living partner ends the fight whatever poses are playing.
    if (b.end_phase_frames > 40 && partner.hp > partner.pending_damage) return true;
    const std::optional<FighterActor> a = actor(p, 0);
    const std::uint16_t pose = a ? a->animation : 0;
    if (pose == kPoseVictory) {
        b.victory_pose_frames = 0;
        if (!(a && a->busy())) {
            // The partner's fall is undone before the loop below, so its phase becomes 0 even if
            // its HP does not exceed its pending damage.
            partner.flags &= ~kFallen;
            p.host.set_slot_flag(0, false);
            if (b.finisher_active) {
                if (b.finisher_pool_slot != -1) p.effects.release_aura(b.finisher_pool_slot);
                b.finisher_pool_slot = -1;
                b.finisher_active = false;
                b.finisher_fighter.reset();
            }
            for (Fighter& f : b.fighters) {
                f.state_frames = 0;
                // 0x3c40 is kHandled, kKeepTarget, kApproaching, kWalkingBack and kOwnAction;
                // statuses and kFallen stay.
                f.flags &= ~std::uint32_t{0x3c40};
                if (!((f.flags & kFallen) != 0 && !alive(f))) f.phase = 0;
            }
        }
        return false;
    }
    if (pose == kPoseFall && !(a && a->busy())) {
        // Counts calls with the partner lying still after its fall; the fight is over once the
        // count passes 170, and a frozen count holds it open.
        if (!b.freeze_pose_count) ++b.victory_pose_frames;
        return b.victory_pose_frames > 170;
    }
    for (std::uint8_t i = 1; i < b.fighters.size(); ++i) {
        if (animation(p, i) != kPoseFall || busy(p, i)) return false;
    }
    return partner.hp > partner.pending_damage;
}

Result<std::uint16_t> reset_fighters(Battle& b, Ports& p) {
    KQ_CHECK(battle_hits::check_battle(b, p.host));
    b.fighters[0].approach = b.command_approach;
    for (std::uint8_t i = 0; i < b.fighters.size(); ++i) {
        Fighter& f = b.fighters[i];
        if (f.effect_slot != -1) p.effects.kill_instance(f.effect_slot, f.effect_instance);
        f.effect_slot = f.effect_instance = -1;
        f.stun_frames = 0;
        reset_scale(f, i, p);
        KQ_CHECK(battle_status::release_marks(b, i, p));
        f.flags = 0;
    }
    // Zero HP is tested first, so it wins over a return command. The codes 4 and 260 (0x104) share
    // the low byte 4 and differ in the next one.
    if (b.fighters[0].hp == 0) return std::uint16_t{4};
    if (b.command == kCommandReturn) return std::uint16_t{260};
    p.host.play_partner_animation(1);
    p.host.play_fighter_animation(0, kPoseIdle);
    return std::uint16_t{0};
}

Result<EndTurn> end_frame(Battle& b, Closing& closing, Ports& p) {
    if (!closing.begun) {
        KQ_TRY(const bool over, poses_done(b, p));
        if (!over) return EndTurn::Fight;
        KQ_TRY(const std::uint16_t code, reset_fighters(b, p));
        closing.begun = true;
        closing.packed = closing_value(code);
        // A closing that starts at the over step skips step, so no closing poses are played.
        if (step_of(closing.packed) == kOverStep) return EndTurn::Over;
    } else if (step_of(closing.packed) == kOverStep) {
        return EndTurn::Over;
    }
    KQ_TRY(closing.packed, step(b, closing.packed, p));
    return step_of(closing.packed) == kOverStep ? EndTurn::Over : EndTurn::Closing;
}

// Gives no outcome while the closing is still running, nor for a result byte other than 0, 1 or 2.
std::optional<BattleOutcome> outcome_of(std::uint64_t packed) {
    if (step_of(packed) != kOverStep) return std::nullopt;
    switch (result_of(packed)) {
        case 0: return BattleOutcome::Lost;
        case 1: return BattleOutcome::Fled;
        case 2: return BattleOutcome::Won;
        default: return std::nullopt;
    }
}

}  // namespace kq::battle_end
