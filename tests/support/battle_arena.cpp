/*
 * Stands in for the world around a battle, so that tests can run fights without real effects or
 * graphics. FakeBattleEffects answers from plain tables that a test can fill and logs claims,
 * releases and hits as text. ArenaHost extends the recording host with time: start_effect queues a
 * contact, end_frame counts the clock up and moves due contacts into the effects' map, and
 * contact() hands them to the battle. Without a call to end_frame per frame, animations stay busy
 * and no queued contact lands.
 */
#include "support/battle_arena.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fmt/format.h>
#include <numbers>

namespace kq::test {

// A miss is not logged, so asking about a fighter that was not hit leaves no trace in calls. The
// contact stays in the map, so asking again within the frame gives the same answer until end_frame
// clears it.
std::optional<battle_hits::Contact> FakeBattleEffects::contact(std::uint32_t entity) {
    const auto it = contacts.find(entity);
    if (it == contacts.end()) return std::nullopt;
    calls.push_back(fmt::format("contact {} <- {} slot {} instance {} effect {}", entity, it->second.attacker,
                                it->second.slot, it->second.instance, it->second.effect));
    return it->second;
}

void FakeBattleEffects::kill_instance(std::int32_t slot, std::int32_t instance) {
    calls.push_back(fmt::format("kill_instance {} {}", slot, instance));
}

// Takes the lowest entry that holds -1 and stores the entity there: in a pool of {7, -1, -1},
// entity 9 gets index 1. A full pool or a kind outside 1 to 3 gives -1. The timer is logged and
// otherwise unused, so a slot is held until it is released.
std::int32_t FakeBattleEffects::claim_slot(std::uint8_t kind, std::uint32_t entity, std::int16_t timer) {
    std::int32_t got = -1;
    if (kind >= 1 && kind <= 3) {
        auto& pool = pools[kind];
        for (std::size_t i = 0; i < pool.size() && got < 0; ++i) {
            if (pool[i] == -1) {
                pool[i] = static_cast<std::int32_t>(entity);
                got = static_cast<std::int32_t>(i);
            }
        }
    }
    calls.push_back(fmt::format("claim_slot {} {} {} -> {}", kind, entity, timer, got));
    return got;
}

void FakeBattleEffects::release_slot(std::uint8_t kind, std::int32_t index, std::uint32_t entity) {
    calls.push_back(fmt::format("release_slot {} {} {}", kind, index, entity));
    if (kind < 1 || kind > 3 || index < 0 || static_cast<std::size_t>(index) >= pools[kind].size()) return;
    // Only the holder can free a slot. A late release by an entity whose slot has since passed to
    // another one is logged but changes nothing.
    if (pools[kind][static_cast<std::size_t>(index)] == static_cast<std::int32_t>(entity)) {
        pools[kind][static_cast<std::size_t>(index)] = -1;
    }
}

std::int32_t FakeBattleEffects::claim_aura(std::uint32_t entity) {
    std::int32_t got = -1;
    for (std::size_t i = 0; i < auras.size() && got < 0; ++i) {
        if (auras[i] == -1) {
            auras[i] = static_cast<std::int32_t>(entity);
            got = static_cast<std::int32_t>(i);
        }
    }
    calls.push_back(fmt::format("claim_aura {} -> {}", entity, got));
    return got;
}

// Unlike release_slot, this asks for no owner: whoever holds the aura loses it. The -1 of a failed
// claim is logged and ignored.
void FakeBattleEffects::release_aura(std::int32_t index) {
    calls.push_back(fmt::format("release_aura {}", index));
    if (index >= 0 && index < 2) auras[static_cast<std::size_t>(index)] = -1;
}

void FakeBattleEffects::hit_spark(std::uint32_t entity, std::int32_t effect, std::uint8_t specialty) {
    calls.push_back(fmt::format("hit_spark {} {} {}", entity, effect, specialty));
}

void FakeBattleEffects::aura_sparkle(std::uint32_t entity) { calls.push_back(fmt::format("aura_sparkle {}", entity)); }

// A full turn is 4096 units, with 0 along +z and 1024 along +x. The mask folds negative angles
// into 0 to 4095: dz = 0, dx = -5 gives -1024, which becomes 3072.
std::int16_t FakeBattleEffects::heading_to(std::int32_t dz, std::int32_t dx) {
    if (dz == 0 && dx == 0) return 0;
    const double a = std::atan2(static_cast<double>(dx), static_cast<double>(dz)) * 2048.0 / std::numbers::pi;
    return static_cast<std::int16_t>(static_cast<std::int32_t>(std::lround(a)) & 0xfff);
}

bool FakeBattleEffects::box_on_screen(std::uint8_t fighter) { return fighter < on_screen.size() && on_screen[fighter]; }

battle::Position FakeBattleEffects::start_position(std::uint8_t fighter) {
    return fighter < starts.size() ? starts[fighter] : battle::Position{};
}

ArenaHost::ArenaHost(battle::RngCell& rng_cell, std::size_t fighters, FakeBattleEffects& fx)
    : RecordingBattleHost(rng_cell, fighters), effects(fx), busy_frames_(fighters, 0), walked_(fighters, false) {}

void ArenaHost::end_frame() {
    ++clock_;
    for (std::size_t i = 0; i < actors.size(); ++i) {
        // Bit 0 of the flags marks a busy fighter and is cleared as the count reaches 0, so an
        // animation of 3 frames ends in the third end_frame. A count already at 0 is left alone,
        // and so are the flags.
        if (busy_frames_[i] > 0 && --busy_frames_[i] == 0) actors[i].flags &= ~1u;
    }
    // Without a reach, the walking below is skipped and on_screen keeps whatever the test put
    // there.
    if (screen_reach) {
        for (std::size_t i = 0; i < actors.size() && i < positions.size(); ++i) {
            // A fighter that walk_fighter has already moved this frame is skipped; otherwise it
            // would take two steps in one frame.
            if (actors[i].animation == battle::kPoseWalk && !walked_[i]) {
                const double a = headings[i] * std::numbers::pi / 2048.0;
                positions[i][0] += static_cast<std::int32_t>(std::lround(step * std::sin(a)));
                positions[i][2] += static_cast<std::int32_t>(std::lround(step * std::cos(a)));
            }
            if (i < effects.on_screen.size()) {
                effects.on_screen[i] =
                    std::abs(positions[i][0]) <= *screen_reach && std::abs(positions[i][2]) <= *screen_reach;
            }
        }
    }
    std::fill(walked_.begin(), walked_.end(), false);
    // Contacts last one frame. The old ones must go before the due ones are added, or new hits
    // would be wiped at once.
    effects.contacts.clear();
    // A contact queued at clock 10 with a delay of 5 is handed over by the end_frame that brings
    // the clock to 15. The map is keyed by the target, so a fighter has at most one contact per
    // frame.
    std::erase_if(pending_, [&](const Pending& p) {
        if (p.due > clock_) return false;
        effects.contacts[fighter_entity_of(p.target)] = p.contact;
        return true;
    });
}

void ArenaHost::play_fighter_animation(std::uint8_t fighter, std::uint16_t animation) {
    RecordingBattleHost::play_fighter_animation(fighter, animation);
    if (fighter >= actors.size()) return;
    std::int32_t frames = 0;
    if (animation >= 46 && animation <= 61) frames = move_frames;
    if (animation == battle::kPoseHitFront || animation == battle::kPoseHitBack) frames = hit_frames;
    // The count is overwritten, not added to. An animation outside 46 to 61 that is no hit pose
    // sets it to 0 and clears the busy bit, which cuts short a move in progress.
    busy_frames_[fighter] = frames;
    if (frames > 0) {
        actors[fighter].flags |= 1u;
    } else {
        actors[fighter].flags &= ~1u;
    }
}

std::uint8_t ArenaHost::walk_fighter(std::uint8_t fighter, std::uint8_t flag) {
    const std::uint8_t answer = RecordingBattleHost::walk_fighter(fighter, flag);
    // Only an answer of 1 from the recording host moves the fighter. The step is the same as in
    // end_frame but needs no screen_reach, and the walked_ mark keeps end_frame from repeating it.
    if (answer == 1 && fighter < positions.size()) {
        if (fighter < walked_.size()) walked_[fighter] = true;
        const double a = headings[fighter] * std::numbers::pi / 2048.0;
        positions[fighter][0] += static_cast<std::int32_t>(std::lround(step * std::sin(a)));
        positions[fighter][2] += static_cast<std::int32_t>(std::lround(step * std::cos(a)));
    }
    return answer;
}

battle::EffectHandle ArenaHost::start_effect(std::uint8_t fighter, bool has_target, std::uint8_t target,
                                             std::int32_t effect) {
    battle::EffectHandle h = RecordingBattleHost::start_effect(fighter, has_target, target, effect);
    // Instance numbers wrap from 255 back to 0, so they tell effects apart only while fewer than
    // 257 have been started.
    h.instance = next_instance_++ & 0xff;
    // An effect without a target, or aimed at the fighter itself, never produces a contact. The
    // queued one names the attacker, slot and instance, so a hit can be traced back to the effect
    // that caused it.
    if (has_target && target != fighter) {
        pending_.push_back(
            {clock_ + effect_delay, fighter, target, {fighter_entity_of(fighter), h.slot & 0xff, h.instance, effect}});
    }
    return h;
}

}  // namespace kq::test
