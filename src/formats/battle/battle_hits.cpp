/*
 * Turns the effect engine's contacts into hits, once a frame, on the fighters held in the battle.
 * `resolve` steps cooldowns and finisher charges, moves all fighters, then runs `detect` on each
 * as a defender and finishes with the status timers. `detect` filters the contact and finds the
 * move behind it, applies a buff, or rolls against `chance` and goes on to `land` or `miss`.
 * Damage gathers in `pending_damage`; HP goes down later, when the drain functions are called.
 * `Steps` plugs this into the battle loop by bundling host, effects, stage and random source into
 * `Ports`.
 */
#include "formats/battle/battle_hits.hpp"

#include <algorithm>

#include "formats/battle/battle_end.hpp"
#include "formats/battle/battle_motion.hpp"
#include "formats/battle/battle_status.hpp"
#include "formats/battle/combat.hpp"

namespace kq::battle_hits {

using namespace battle;

namespace {

Status check(const Battle& battle, std::uint8_t i) {
    if (i >= battle.fighters.size()) {
        return invalid_data("Battle: fighter index {} is past the fighter list of {}", i, battle.fighters.size());
    }
    return {};
}

// A fighter without a type row counts as agility 0, which outside versus makes `chance` return 100
// and in `miss` rules out a counter.
std::uint8_t agility(const Battle& b, const Fighter& f) {
    const moves::TypeRow* row = b.type_row(f);
    return row ? (*row)[17] : 0;
}

std::uint16_t animation(SceneBattleHost& host, std::uint8_t i) {
    const std::optional<FighterActor> a = host.fighter_actor(i);
    return a ? a->animation : 0;
}

// The raises of a buff move, in tenths of a thousand of each stat.
struct Raise {
    std::uint8_t id;
    std::array<std::pair<std::int32_t, std::int32_t>, 3> parts;  // numerator, denominator per stat
};
// The parts run Offense, Defense, Speed. Move 21 on an Offense of 200 adds 200 * 7 / 100 = 14. A
// stat left alone is written 0/1, since the denominator is divided by.
constexpr Raise kBuffs[] = {
    {21, {{{7, 100}, {8, 100}, {7, 100}}}}, {30, {{{1, 4}, {15, 100}, {15, 100}}}}, {34, {{{0, 1}, {1, 5}, {1, 10}}}},
    {41, {{{3, 10}, {0, 1}, {0, 1}}}},      {42, {{{1, 10}, {1, 20}, {1, 10}}}},
};

// Tests run from the special cases to the formula, and the first that applies decides. Nothing is
// drawn here; the caller rolls against the result.
std::int32_t chance(const Battle& b, std::uint8_t ai, std::uint8_t di, std::uint8_t id, SceneBattleHost& host) {
    const Fighter& a = b.fighters[ai];
    const Fighter& d = b.fighters[di];
    if (b.versus && b.versus_decided) return 0;
    std::int32_t agile = agility(b, d);
    // The floor of 3 keeps the `agile > 2` test below true in versus, so low agility alone does
    // not make a fighter hit without fail there.
    if (b.versus) agile = std::max(agile, 3);
    const std::uint16_t pose = animation(host, di);
    if (!(agile > 2 && !b.sure_hits && (d.flags & 0x200c) == 0 && d.gauge >= 1 && pose <= 45)) return 100;
    if (moves::is_finisher(id)) return 100;
    if ((d.flags & kDowned) != 0) return 0;
    const std::int32_t base = b.tables ? moves::get(*b.tables, id).evasion_base : 0;
    // Base 80, defender speed 500, attacker speed 300: 40 * (500 - 30) / 999 = 18, so the chance
    // is 62. An idle defender evades a fifth better: 18 * 6 / 5 = 21 gives 59. A defender slower
    // than a tenth of the attacker's speed makes this negative and lifts the chance above the
    // base, hence the clamp.
    std::int32_t e = (base / 2) * (d.speed - a.speed / 10) / 999;
    if (pose == kPoseIdle || pose == kPoseIdleWeak) e = e * 6 / 5;
    return std::clamp(base - e, 0, 100);
}

// Setting the slot back to -1 keeps a second call from releasing an aura that may by then belong
// to another fighter.
void end_finisher(Battle& b, Ports& p) {
    b.finisher_active = false;
    b.finisher_fighter.reset();
    if (b.finisher_pool_slot != -1) p.effects.release_aura(b.finisher_pool_slot);
    b.finisher_pool_slot = -1;
}

// Rolls for the move's status and sets it. A protected target, or a move without a status chance,
// returns before the roll, so no random number is used up.
Status inflict(Battle& b, std::uint8_t di, const moves::MoveEntry& m, Ports& p) {
    Fighter& d = b.fighters[di];
    if ((d.flags & kProtected) != 0 || m.status_chance == 0) return {};
    if (p.rng.percent() >= m.status_chance) return {};
    bool afflicted = false;
    // A status already present is left as it is: its frames are not renewed and `afflicted` stays
    // false.
    switch (m.status_effect) {
        case 1:
            if ((d.flags & kPoisoned) == 0) {
                d.flags |= kPoisoned;
                d.poison_frames = 100;
                KQ_CHECK(battle_status::show_mark(b, di, battle_status::kPoisonMark, p));
                afflicted = true;
            }
            break;
        case 2:
            if ((d.flags & kConfused) == 0) {
                d.flags |= kConfused;
                d.confusion_frames = static_cast<std::int16_t>(p.host.rng_below_2(101) + 200);
                KQ_CHECK(battle_status::show_mark(b, di, battle_status::kConfusionMark, p));
                afflicted = true;
            }
            break;
        case 3:
            if ((d.flags & kStunned) == 0) {
                d.flags |= kStunned;
                d.status_timer = static_cast<std::int16_t>(p.host.rng_below_2(41) + 200);
                KQ_CHECK(battle_status::show_mark(b, di, battle_status::kStunMark, p));
                afflicted = true;
            }
            break;
        case 4:
            // Unlike the other three, this status shows no mark; it takes the fighter's marks
            // away.
            if ((d.flags & kHeld) == 0) {
                d.flags |= kHeld;
                d.stun_frames = -1;
                KQ_CHECK(battle_status::release_marks(b, di, p));
                afflicted = true;
            }
            break;
        default: break;
    }
    // Poison (1) lets the fighter carry on with what it was doing; the other statuses zero its
    // action counters and stop its movement.
    if (afflicted && m.status_effect >= 2) {
        d.state_frames = 0;
        d.own_action_frames = 0;
        d.flags &= ~kMovingMask;
    }
    return {};
}

// Applies a hit that has passed its roll: damage, the target's choice of opponent, turn and pose,
// spark, status, log entry. The outcome names a new poison or hold; confusion and stun are
// reported as a plain `Hit`.
Result<HitOutcome> land(Battle& b, std::uint8_t ai, std::uint8_t di, std::uint8_t id, Ports& p) {
    Fighter& d = b.fighters[di];
    const moves::MoveEntry m = b.tables ? moves::get(*b.tables, id) : moves::MoveEntry{};
    KQ_TRY(const std::int32_t damage, combat::damage(b, ai, di, id, p.rng));
    // Counts hits on fighter 0 of at least 20 percent of its full HP: with 1000, damage 200 counts
    // and 199 does not. The `max_hp` test guards the division.
    if (di == 0 && d.max_hp != 0 && damage * 100 / d.max_hp > 19) ++b.heavy_hits_taken;
    // The sum is capped before it is narrowed to 16 bits.
    d.pending_damage = static_cast<std::int16_t>(std::min(kDamageCap, d.pending_damage + damage));
    d.hit_this_frame = 1;
    d.flags |= kHitReaction;
    if (!b.versus) {
        b.hit_landed = true;
        if (di == 0) {
            static constexpr std::int32_t kRestraint[] = {70, 40, 30, 0};
            const std::int32_t roll = p.rng.percent();
            // The further `approach` goes, the less a hit draws fighter 0 to its attacker. With
            // `approach` 1 and `partner_restraint` 10 the limit is 30, so rolls below 30 switch
            // the target.
            const std::int32_t limit = kRestraint[std::min<std::size_t>(d.approach, 3)] - b.partner_restraint;
            // The index test comes first so that a target past the list is not looked up. A target
            // that is gone forces the switch whatever the roll.
            const bool gone = d.target >= b.fighters.size() || !alive(b.fighters[d.target]);
            if (roll < limit || gone) {
                d.target = ai;
                d.flags |= kKeepTarget;
            }
        } else if (d.enemy_flag != 1 && alive(b.fighters[ai]) && p.rng.next() < 0x5ae1) {
            d.target = ai;
            d.flags |= kKeepTarget;
        } else {
            // Reached when `enemy_flag` is 1, the attacker is no longer alive or the draw fails:
            // the fighter turns on fighter 0, without `kKeepTarget` being set.
            d.target = 0;
        }
    }
    const Position pd = p.host.fighter_position(di);
    const Position pa = p.host.fighter_position(ai);
    const std::int16_t toward =
        p.stage.heading_to(static_cast<std::int16_t>(pa[2] - pd[2]), static_cast<std::int16_t>(pa[0] - pd[0]));
    if ((d.flags & kHeld) != 0) {
        p.host.set_fighter_value(di, toward);
        p.host.play_fighter_animation(di, kPoseHitFront);
    } else {
        const std::int16_t facing = p.host.fighter_heading(di);
        // Shifting up by 4, narrowing to 16 bits and shifting back wraps the difference into half
        // a turn either way. Toward 100 and facing 4000 differ by -3900, which becomes 196: nearly
        // face to face, so the front pose.
        const std::int32_t diff = static_cast<std::int16_t>((toward - facing) << 4) >> 4;  // -2048..2047
        if (std::abs(diff) <= 1024) {
            p.host.set_fighter_value(di, toward);
            p.host.play_fighter_animation(di, kPoseHitFront);
        } else {
            // Half a turn is added so that the fighter has its back to the attacker, as the pose
            // needs.
            p.host.set_fighter_value(di, static_cast<std::int16_t>(toward + 2048));
            p.host.play_fighter_animation(di, kPoseHitBack);
        }
    }
    p.effects.hit_spark(p.stage.fighter_entity(di), m.hit_effect + 16, m.specialty);
    d.reaction_frames = m.hit_effect;
    p.host.reset_fighter_state(di);
    // The flags are kept from before `inflict` so that a status the target already had is not
    // reported as new.
    const std::uint32_t before = d.flags;
    KQ_CHECK(inflict(b, di, m, p));
    b.blocked_hits.push_back({di, ai, kLandedHit, damage, id});
    if ((d.flags & ~before & kPoisoned) != 0) return HitOutcome::Poison;
    if ((d.flags & ~before & kHeld) != 0) return HitOutcome::Held;
    return HitOutcome::Hit;
}

// Settles a contact whose roll failed: the defender may answer with move 45, otherwise it is
// `Blocked`. No log entry is made here, unlike for a caught hit in `detect`.
HitOutcome miss(Battle& b, std::uint8_t ai, std::uint8_t di, std::uint8_t id, Ports& p) {
    Fighter& d = b.fighters[di];
    const moves::MoveEntry m = b.tables ? moves::get(*b.tables, id) : moves::MoveEntry{};
    if (m.kind != 1 || (d.flags & kDowned) != 0) return HitOutcome::Blocked;
    const std::uint16_t pose = animation(p.host, di);
    // Animation numbers up to 255 double as move codes; the range test keeps a larger one from
    // being cut down to a byte that matches by accident.
    if (pose <= 0xff && b.move_id(d, static_cast<std::uint8_t>(pose)) == 45) return HitOutcome::Blocked;
    const std::int32_t agile = agility(b, d);
    for (std::size_t s = 0; s < kSlots; ++s) {
        if (b.move_id(d, d.move_codes[s]) != 45) continue;
        // Agility 0 must be ruled out before the division in the next test.
        if (d.mp <= 164 || agile == 0) continue;
        // Speed 300 with agility 10 gives 30, so a roll below 30 counters. Each slot holding move
        // 45 that passes the test above gets its own roll.
        if (p.host.rng_below_2(100) >= d.speed / agile) continue;
        d.move_code = d.move_codes[s];
        d.target = ai;
        d.phase = 1;
        d.approach_frames = 0;
        const Position pd = p.host.fighter_position(di);
        const Position pa = p.host.fighter_position(ai);
        p.host.set_fighter_value(
            di, p.stage.heading_to(static_cast<std::int16_t>(pa[2] - pd[2]), static_cast<std::int16_t>(pa[0] - pd[0])));
        return HitOutcome::Countered;
    }
    return HitOutcome::Blocked;
}

// Takes one fighter's contact from report to outcome. The tests before the registry leave the
// fighters unchanged, so an ignored contact has no effect on them.
Result<HitOutcome> detect(Battle& b, std::uint8_t l, Ports& p) {
    Fighter& d = b.fighters[l];
    if ((d.flags & (kDowned | kFallen)) != 0) return HitOutcome::Ignored;
    const std::optional<Contact> c = p.effects.contact(p.stage.fighter_entity(l));
    if (!c) return HitOutcome::Ignored;
    std::optional<std::uint8_t> attacker;
    for (std::uint8_t j = 0; j < b.fighters.size() && !attacker; ++j) {
        if (p.stage.fighter_entity(j) == c->attacker) attacker = j;
    }
    if (!attacker || *attacker == l) return HitOutcome::Ignored;
    const std::uint8_t ai = *attacker;
    if (!(b.end_phase_frames < 19 || b.versus)) return HitOutcome::Ignored;
    const Fighter& a = b.fighters[ai];
    std::uint8_t id = moves::kNoMove;
    if (c->effect == 377) {
        id = 121;
    } else {
        // `slot_effects` runs parallel to `move_codes`: the slot whose effect touched gives the
        // move. An effect found in no slot leaves `kNoMove` and is ignored.
        for (std::size_t s = 0; s < kSlots; ++s) {
            if (a.slot_effects[s] == c->effect) {
                id = b.move_id(a, a.move_codes[s]);
                break;
            }
        }
    }
    if (id == moves::kNoMove) return HitOutcome::Ignored;
    const std::uint16_t pose = animation(p.host, l);
    // A defender already performing move 45 against this attacker catches the hit with no roll and
    // no damage. This comes before the registry, so the contact is not recorded there.
    if (pose <= 0xff && b.move_id(d, static_cast<std::uint8_t>(pose)) == 45 && d.target == ai) {
        p.host.set_slot_flag(l, false);
        b.blocked_hits.push_back({l, ai, kCaughtHit, 0, id});
        return HitOutcome::Blocked;
    }
    // The resize has to come before the reference below is taken, as growing the vector would
    // invalidate it.
    if (l >= b.hit_registry.size()) b.hit_registry.resize(b.fighters.size());
    std::vector<RegistryPair>& registry = b.hit_registry[l];
    const RegistryPair pair{static_cast<std::uint8_t>(c->slot), static_cast<std::uint8_t>(c->instance)};
    // An effect can touch the same fighter over several frames; its slot and instance, once
    // recorded, keep it from counting again.
    if (std::find(registry.begin(), registry.end(), pair) != registry.end()) return HitOutcome::Ignored;
    if (registry.size() < kMaxRegistryPairs) registry.push_back(pair);

    // Buffs need no roll and leave before the code that interrupts the defender. The lookup below
    // relies on `is_buff` having searched the same table.
    if (is_buff(id)) {
        const Raise& r =
            *std::find_if(std::begin(kBuffs), std::end(kBuffs), [&](const Raise& x) { return x.id == id; });
        std::array<std::int16_t*, 3> stats{&d.offense, &d.defense, &d.speed};
        std::array<std::int32_t, 3> raised{};
        for (std::size_t k = 0; k < 3; ++k) {
            raised[k] = std::int32_t{*stats[k]} * r.parts[k].first / r.parts[k].second;
            *stats[k] = static_cast<std::int16_t>(std::min(999, *stats[k] + raised[k]));
        }
        // Raises of 20, 10 and 5 pack to 20 + 10 * 1024 + 5 * 1048576 = 5253140. They are the
        // computed raises, even where the stat itself stopped at 999.
        const std::int32_t packed = (raised[0] & 0x3ff) | (raised[1] & 0x3ff) << 10 | (raised[2] & 0x3ff) << 20;
        b.blocked_hits.push_back({l, ai, kBuffHit, packed, id});
        return HitOutcome::Buffed;
    }

    // From here the defender's own effect and running move are broken off, whether the roll then
    // lands or misses.
    if (d.effect_slot != -1) p.effects.kill_instance(d.effect_slot, d.effect_instance);
    d.effect_slot = d.effect_instance = -1;
    d.flags &= ~std::uint32_t{kHitReaction | kMoveRunning | kHandled};
    const std::int32_t h = chance(b, ai, l, id, p.host);
    // Being struck at ends the defender's finisher before the roll, so even a miss costs it.
    if (b.finisher_active && b.finisher_fighter == l) {
        end_finisher(b, p);
        if (l == 0) b.partner_finisher_mark = -1;
    }
    if (p.rng.percent() < h) return land(b, ai, l, id, p);
    return miss(b, ai, l, id, p);
}

// Takes one step of pending damage off HP. 120 goes 33, 26, 19, 12, 5 and then down by ones, so
// the number shown runs down instead of jumping. When HP runs out, the rest of the damage is
// dropped.
Status drain(Fighter& f) {
    const std::int32_t pending = f.pending_damage;
    const std::int32_t take = pending >= 1000 ? 987 : pending >= 100 ? 87 : pending >= 10 ? 7 : pending >= 1 ? 1 : 0;
    f.hp = static_cast<std::int16_t>(f.hp - take);
    f.pending_damage = static_cast<std::int16_t>(pending - take);
    if (f.hp < 1) f.hp = f.pending_damage = 0;
    return {};
}

}  // namespace

std::string_view outcome_name(HitOutcome outcome) {
    switch (outcome) {
        case HitOutcome::Ignored: return "Ignored";
        case HitOutcome::Blocked: return "Blocked";
        case HitOutcome::Hit: return "Hit";
        case HitOutcome::Countered: return "Countered";
        case HitOutcome::Buffed: return "Buffed";
        case HitOutcome::Held: return "Held";
        case HitOutcome::Poison: return "Poison";
    }
    // Reached only by a value that is none of the enumerators.
    return "Ignored";
}

bool is_buff(std::uint8_t id) {
    return std::any_of(std::begin(kBuffs), std::end(kBuffs), [&](const Raise& r) { return r.id == id; });
}

Result<std::int32_t> hit_chance(const Battle& battle, std::uint8_t attacker, std::uint8_t defender,
                                std::uint8_t move_id, SceneBattleHost& host) {
    KQ_CHECK(check(battle, attacker));
    KQ_CHECK(check(battle, defender));
    return chance(battle, attacker, defender, move_id, host);
}

Result<std::vector<HitOutcome>> resolve(Battle& b, Ports& p) {
    // The indices are checked up front because the steps below look fighters up without testing
    // again.
    KQ_CHECK(check_indices(b));
    for (std::int16_t& c : b.cooldown) {
        if (c > 0) --c;
    }
    for (Fighter& f : b.fighters) {
        if (moves::is_finisher(b.move_id(f, f.move_codes[3]))) {
            f.finisher_charge =
                std::min<std::int16_t>(f.finisher_charge_max, static_cast<std::int16_t>(f.finisher_charge + 1));
        }
    }
    const auto n = static_cast<std::uint8_t>(b.fighters.size());
    // All fighters move before the first contact is read, so no hit is judged with some of them
    // still at their old places.
    for (std::uint8_t k = 0; k < n; ++k) KQ_CHECK(battle_motion::move_fighter(b, k, p));
    std::vector<HitOutcome> out(n, HitOutcome::Ignored);
    // Fighters are taken in list order, and a hit on an earlier one can change what a later one's
    // contact finds.
    for (std::uint8_t l = 0; l < n; ++l) {
        KQ_TRY(out[l], detect(b, l, p));
    }
    KQ_CHECK(battle_status::tick_timers(b, p));
    return out;
}

Status check_battle(const Battle& battle, SceneBattleHost& host) {
    Status ok = check_indices(battle);
    if (!ok) host.log(ok.error().message);
    return ok;
}

Status drain_pending_damage(Battle& battle, std::uint8_t fighter) {
    KQ_CHECK(check(battle, fighter));
    return drain(battle.fighters[fighter]);
}

Status drain_partner_pending(Battle& battle) {
    KQ_CHECK(check(battle, 0));
    Fighter& f = battle.fighters[0];
    // With no HP left there is nothing to drain, yet the MP cost below is still settled.
    if (f.hp == 0) {
        f.pending_damage = 0;
    } else {
        KQ_CHECK(drain(f));
    }
    // The cost is taken in one go, unlike damage: 30 MP with a cost of 50 leaves 0.
    f.mp = static_cast<std::int16_t>(std::max(0, f.mp - f.pending_mp_cost));
    f.pending_mp_cost = 0;
    return {};
}

Status Steps::resolve(Battle& battle, SceneBattleHost& host, RngCell& rng) {
    Ports ports{host, effects_, stage_, rng};
    // The qualified name is needed: inside the class, plain `resolve` would find this method.
    KQ_TRY(outcomes, battle_hits::resolve(battle, ports));
    return {};
}

// The interface passes no random source and returns nothing, so a local `RngCell` fills the
// `Ports` and a failure goes to the host's log.
void Steps::fighter_falls(Battle& battle, std::uint8_t fighter, SceneBattleHost& host) {
    RngCell unused;
    Ports ports{host, effects_, stage_, unused};
    if (Status s = battle_end::fighter_falls(battle, fighter, ports); !s) host.log(s.error().message);
}

}  // namespace kq::battle_hits
