/*
 * Answers the battle from vectors indexed by fighter and from a few plain fields, and appends a
 * line to `calls` for each request, so that a test can check the order of requests as well as
 * their results. Animation, heading and slot flag requests also write to the vectors, and a later
 * query for the actor or heading sees the change. Other commands leave just their line. Indexes
 * past the vectors are tolerated: the line is still written, and queries fall back to an empty or
 * zero answer.
 */
#include "support/recording_battle_host.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

namespace kq::test {

// Gives all five vectors the same length, so one bound holds for each: with 3 fighters, indexes 0
// to 2 are valid. The cell is held by reference and must outlive the host.
RecordingBattleHost::RecordingBattleHost(battle::RngCell& rng_cell, std::size_t fighters)
    : rng(rng_cell),
      actors(fighters),
      positions(fighters, battle::Position{}),
      headings(fighters, 0),
      near(fighters, false),
      slot_flags(fighters, false) {}

// The line shows only the request, not whether an actor was found. The caller gets a copy, so
// changes to it do not reach `actors`.
std::optional<battle::FighterActor> RecordingBattleHost::fighter_actor(std::uint8_t fighter) {
    calls.push_back(fmt::format("fighter_actor {}", fighter));
    if (fighter >= actors.size()) return std::nullopt;
    return actors[fighter];
}

// Stores the animation in the actor as well, so the next fighter_actor call returns it.
void RecordingBattleHost::play_fighter_animation(std::uint8_t fighter, std::uint16_t animation) {
    calls.push_back(fmt::format("play_fighter_animation {} {}", fighter, animation));
    if (fighter < actors.size()) actors[fighter].animation = animation;
}

void RecordingBattleHost::play_partner_animation(std::uint16_t animation) {
    calls.push_back(fmt::format("play_partner_animation {}", animation));
}

// Writes the heading that fighter_heading reads: after a call with 1 and 512, the query logs
// "fighter_heading 1 -> 512".
void RecordingBattleHost::set_fighter_value(std::uint8_t fighter, std::int16_t heading) {
    calls.push_back(fmt::format("set_fighter_value {} {}", fighter, heading));
    if (fighter < headings.size()) headings[fighter] = heading;
}

// The answer is worked out before the line is written, because the line contains it. An index past
// `headings` gives 0.
std::int16_t RecordingBattleHost::fighter_heading(std::uint8_t fighter) {
    const std::int16_t h = fighter < headings.size() ? headings[fighter] : 0;
    calls.push_back(fmt::format("fighter_heading {} -> {}", fighter, h));
    return h;
}

battle::Position RecordingBattleHost::fighter_position(std::uint8_t fighter) {
    const battle::Position p = fighter < positions.size() ? positions[fighter] : battle::Position{};
    calls.push_back(fmt::format("fighter_position {} -> {} {} {}", fighter, p[0], p[1], p[2]));
    return p;
}

battle::Position RecordingBattleHost::partner_actor_position() {
    calls.push_back(fmt::format("partner_actor_position -> {} {} {}", anchor[0], anchor[1], anchor[2]));
    return anchor;
}

// One answer serves every fighter; a test changes `walk_answer` between calls to steer the walk.
// Nothing is moved here.
std::uint8_t RecordingBattleHost::walk_fighter(std::uint8_t fighter, std::uint8_t flag) {
    calls.push_back(fmt::format("walk_fighter {} {} -> {}", fighter, flag, walk_answer));
    return walk_answer;
}

void RecordingBattleHost::step_fighter_move(std::uint8_t fighter) {
    calls.push_back(fmt::format("step_fighter_move {}", fighter));
}

// The bound is tested first, so `near` is not read past its end. The line shows 1 or 0, not true
// or false.
bool RecordingBattleHost::fighter_near(std::uint8_t fighter) {
    const bool answer = fighter < near.size() && near[fighter];
    calls.push_back(fmt::format("fighter_near {} -> {}", fighter, answer ? 1 : 0));
    return answer;
}

void RecordingBattleHost::reset_fighter_state(std::uint8_t fighter) {
    calls.push_back(fmt::format("reset_fighter_state {}", fighter));
}

void RecordingBattleHost::set_fighter_stopped(std::uint8_t fighter) {
    calls.push_back(fmt::format("set_fighter_stopped {}", fighter));
}

void RecordingBattleHost::set_fighter_flag_on(std::uint8_t fighter) {
    calls.push_back(fmt::format("set_fighter_flag_on {}", fighter));
}

void RecordingBattleHost::set_fighter_flag_off(std::uint8_t fighter) {
    calls.push_back(fmt::format("set_fighter_flag_off {}", fighter));
}

void RecordingBattleHost::set_fighter_coordinate(std::uint8_t fighter, battle::Position scale) {
    calls.push_back(fmt::format("set_fighter_coordinate {} {} {} {}", fighter, scale[0], scale[1], scale[2]));
}

// The draw comes from the cell that the battle itself uses, so it takes its place in the same
// sequence. An extra call here would shift the later numbers.
std::int32_t RecordingBattleHost::rng_below(std::int32_t n) {
    const std::int32_t v = rng.below(n);
    calls.push_back(fmt::format("rng_below {} -> {}", n, v));
    return v;
}

// Draws exactly as rng_below does, from the same cell; only the logged name differs, which lets a
// test tell the two requests apart.
std::int32_t RecordingBattleHost::rng_below_2(std::int32_t n) {
    const std::int32_t v = rng.below(n);
    calls.push_back(fmt::format("rng_below_2 {} -> {}", n, v));
    return v;
}

// Hands out slots in rising order with a second value of 0: from the default start, the first
// effect gets slot 0 and the next slot 1. `target` is logged even when `has_target` is false.
battle::EffectHandle RecordingBattleHost::start_effect(std::uint8_t fighter, bool has_target, std::uint8_t target,
                                                       std::int32_t effect) {
    const battle::EffectHandle handle{next_effect_slot++, 0};
    calls.push_back(
        fmt::format("start_effect {} {} {} {} -> {}", fighter, has_target ? 1 : 0, target, effect, handle.slot));
    return handle;
}

// Marks are numbered by their own counter, independent of the effect slots.
std::int32_t RecordingBattleHost::show_status_mark(std::uint8_t fighter, std::uint8_t kind, std::int16_t timer) {
    const std::int32_t entry = next_mark++;
    calls.push_back(fmt::format("show_status_mark {} {} {} -> {}", fighter, kind, timer, entry));
    return entry;
}

void RecordingBattleHost::set_slot_flag(std::uint8_t fighter, bool on) {
    calls.push_back(fmt::format("set_slot_flag {} {}", fighter, on ? 1 : 0));
    if (fighter < slot_flags.size()) slot_flags[fighter] = on;
}

void RecordingBattleHost::log(std::string_view line) { calls.push_back(fmt::format("log: {}", line)); }

// Arrays are joined by commas, and the flags are padded to four hex digits, so 5 reads 0x0005. The
// arguments are matched to the names by position alone, so a new field has to be added at the same
// place in both.
std::string describe_fighter(const battle::Fighter& f) {
    return fmt::format(
        "slot_effects {} move_weights {} move_codes {} position {} flags {:#06x} effect_slot {} effect_instance {} "
        "status_claim {} creature_type {} hp {} max_hp {} mp {} offense {} defense {} brains {} reserve {} timer {} "
        "pending_damage {} speed {} radius {} gauge {} state_frames {} finisher_charge {} finisher_charge_max {} "
        "approach_frames {} own_action_frames {} pending_mp_cost {} reaction_frames {} stun_frames {} "
        "poison_frames {} confusion_frames {} status_timer {} move_frames {} approach {} enemy_flag {} target {} "
        "move_code {} phase {} turning {} hit_this_frame {}",
        fmt::join(f.slot_effects, ","), fmt::join(f.move_weights, ","), fmt::join(f.move_codes, ","),
        fmt::join(f.position, ","), f.flags, f.effect_slot, f.effect_instance, f.status_claim, f.creature_type, f.hp,
        f.max_hp, f.mp, f.offense, f.defense, f.brains, f.reserve, f.timer, f.pending_damage, f.speed, f.radius,
        f.gauge, f.state_frames, f.finisher_charge, f.finisher_charge_max, f.approach_frames, f.own_action_frames,
        f.pending_mp_cost, f.reaction_frames, f.stun_frames, f.poison_frames, f.confusion_frames, f.status_timer,
        f.move_frames, f.approach, f.enemy_flag, f.target, f.move_code, f.phase, f.turning, f.hit_this_frame);
}

}  // namespace kq::test
