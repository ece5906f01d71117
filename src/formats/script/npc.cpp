/*
 * Reads the NPC table of a map and runs one NPC for a frame. In update the route is followed while
 * phase is 0, then the reaction for the record's kind may take over, and last the step is tested
 * and slid along what blocks it. NpcState links the frames: a nonzero phase suspends the route,
 * and the step result saved in one frame decides in the next whether the NPC may steer. A reaction
 * that ends clears phase and leg_started, so the route begins its current leg afresh.
 */
#include "formats/script/npc.hpp"

#include "base/bytes.hpp"
#include "formats/script/collision.hpp"
#include "formats/script/map.hpp"

namespace kq::npc {

Result<std::vector<NpcRecord>> load_table(std::span<const std::uint8_t> map, std::uint8_t count_a, std::uint8_t count_b,
                                          std::uint8_t flags) {
    KQ_TRY(const std::uint32_t section, map::entity_offset(map, count_a, count_b));
    auto truncated = [] { return invalid_data("MAP NPC table is truncated"); };
    std::uint64_t at = std::uint64_t{section} + kCountOffset;
    const auto count = bytes::i16_at(map, at);
    if (!count) return truncated();
    // The count word must be readable even with the flag clear; its value matters only when the
    // table is used.
    if ((flags & kHasNpcs) == 0) return std::vector<NpcRecord>{};
    // The unsigned cast lets one comparison reject negative counts too: -1 becomes 65535.
    if (static_cast<std::uint16_t>(*count) > kMaxNpcs) return invalid_data("MAP NPC count {} is outside 0..8", *count);
    at += 2;

    std::vector<NpcRecord> records(static_cast<std::size_t>(*count));
    for (NpcRecord& record : records) {
        const auto words = bytes::slice(map, at, kRecordSize);
        if (!words) return truncated();
        for (std::uint32_t i = 0; i < kRecordWords; ++i) {
            record.words[i] = static_cast<std::int16_t>(bytes::le16(words->data() + 2 * i));
        }
        at += kRecordSize;
        // Up to 64 waypoints are accepted and must be stepped over, though the route reads no more
        // than the first eight.
        const auto waypoints = static_cast<std::uint16_t>(record.words[33]);
        if (waypoints > kMaxWaypoints) return invalid_data("MAP NPC waypoint count {}", record.words[33]);
        const auto points = bytes::slice(map, at, std::uint64_t{kWaypointSize} * waypoints);
        if (!points) return truncated();
        for (std::uint32_t k = 0; k < waypoints; ++k) {
            const std::uint8_t* p = points->data() + kWaypointSize * k;
            record.waypoints.push_back(Waypoint{static_cast<std::int16_t>(bytes::le16(p)),
                                                static_cast<std::int16_t>(bytes::le16(p + 2)),
                                                static_cast<std::int16_t>(bytes::le16(p + 4))});
        }
        // Records have no fixed stride: with 3 waypoints the next one starts 84 + 18 = 102 bytes
        // after this one.
        at += std::uint64_t{kWaypointSize} * waypoints;
    }
    return records;
}

}  // namespace kq::npc

namespace kq::npc {

namespace {

using overworld::Mover;
using overworld::Position;
using overworld::StepKind;

// Starts an animation unless it plays already; a failing start is ignored.
void play(NpcState& state, Mover& model, std::uint8_t animation) {
    state.animation = animation;
    // An idle model is started again even when its animation number matches.
    if (model.animation == animation && model.state != anim::kStateIdle) return;
    (void)anim::start_animation(model, animation);
}

const Position& root(const Mover& model) { return model.poses[0].translation; }

// Turns by at most 113 of the 4096 units in a full circle, about 10 degrees, so a large turn is
// spread over several frames.
void turn_to(Mover& model, const Position& to) {
    std::int16_t h = overworld::heading_of(model);
    overworld::turn_toward(h, root(model), to, kTurnStep);
    overworld::set_heading(model, h);
}

// Arrival is judged by grid cell and ignores height, since a step need not land exactly on the
// point.
bool in_cell_of(const Mover& model, const Position& point) {
    return collision::trail_cell(root(model)[0], root(model)[2]) == collision::trail_cell(point[0], point[2]);
}

Position home_of(const NpcRecord& record) {
    const auto h = record.home();
    return {h[0], h[1], h[2]};
}

// Steering waits for a free step because move_with_slide leaves its own heading on a blocked
// model, and turning back at once would undo it.
bool step_was_free(const NpcState& state) { return state.last_step.kind == StepKind::Free; }

void next_leg(NpcState& state, std::uint8_t leg) {
    state.leg = static_cast<std::uint8_t>(leg >= kLegs - 1 ? 0 : leg + 1);
    state.leg_started = 0;
}

// A leg spends its first frame on setup (target or counter, and animation) and is carried out from
// the next frame on, with leg_started telling the two apart.
void follow_route(NpcState& state, const NpcRecord& record, Mover& model) {
    const std::uint8_t leg = static_cast<std::uint8_t>(state.leg & (kLegs - 1));
    const std::uint16_t action = record.leg_action(leg);
    // Without a waypoint there is no target or wait time: wait, walk and run legs are passed over,
    // one a frame, a loop returns to leg 0 and other actions stay on this leg.
    if (leg >= record.waypoints.size()) {
        if (action < 3) {
            next_leg(state, leg);
        } else if (action == kLegLoop) {
            state.leg = 0;
            state.leg_started = 0;
        }
        return;
    }
    const Waypoint& w = record.waypoints[leg];
    switch (action) {
        case kLegWalk:
        case kLegRun:
            if (!state.leg_started) {
                state.target = {w.x, w.y, w.z};
                play(state, model, action == kLegWalk ? kAnimWalk : kAnimRun);
                state.leg_started = 1;
                return;
            }
            if (step_was_free(state)) turn_to(model, state.target);
            if (in_cell_of(model, state.target)) next_leg(state, leg);
            return;
        case kLegWait:
            if (!state.leg_started) {
                play(state, model, kAnimStand);
                state.counter = 0;
                state.leg_started = 1;
                return;
            }
            state.counter = static_cast<std::int16_t>(state.counter + 1);
            // With w.x = 3 the leg ends on the third frame after the setup frame; 0 or less ends
            // it on the first.
            if (state.counter >= w.x) next_leg(state, leg);
            return;
        case kLegLoop:
            state.leg = 0;
            state.leg_started = 0;
            return;
        default: return;  // stands on this leg
    }
}

}  // namespace

// The box is centred on the record's home, so it stays put while the NPC walks. A range of 0 or
// less holds no point.
bool in_box(const NpcRecord& record, const TamerSpot& tamer) {
    const std::int64_t r = record.range();
    const std::int64_t cx = record.words[2];
    const std::int64_t cz = record.words[4];
    return cx - r < tamer.x && tamer.x < cx + r && cz - r < tamer.z && tamer.z < cz + r;
}

// Measured from the model's current root, unlike in_box. A range of 100 gives a reach of 60 and a
// limit of 3600.
bool near(const NpcRecord& record, const Mover& model, const TamerSpot& tamer) {
    const std::int64_t d = (std::int64_t{root(model)[0]} + root(model)[2]) - (std::int64_t{tamer.x} + tamer.z);
    const std::int64_t reach = std::int64_t{record.range()} * 6 / 10;
    return d < reach * reach;
}

// Phase 1 keeps update from running the route while the NPC watches. Leaving the box clears
// leg_started because the stand animation replaced that of the leg, which has to be set up again.
void face_tamer(NpcState& state, const NpcRecord& record, Mover& model, const TamerSpot& tamer) {
    if (state.phase == 0) {
        play(state, model, kAnimStand);
        state.phase = 1;
        return;
    }
    turn_to(model, {tamer.x, tamer.y, tamer.z});
    if (!in_box(record, tamer)) {
        state.phase = 0;
        state.leg_started = 0;
    }
}

// Phases: 0 stores the tamer's spot and walks, 1 switches to running, 2 runs to the spot, 3 stands
// for kRushPause frames, 4 walks home. The spot is taken once, so a tamer who moves away is not
// followed.
void rush(NpcState& state, const NpcRecord& record, Mover& model, const TamerSpot& tamer) {
    switch (state.phase) {
        case 0:
            state.target = {tamer.x, tamer.y, tamer.z};
            play(state, model, kAnimWalk);
            state.phase = 1;
            return;
        case 1:
            play(state, model, kAnimRun);
            state.phase = 2;
            return;
        case 2:
            if (step_was_free(state)) turn_to(model, state.target);
            // Being stopped by the tamer in slot 0 also ends the run, as the target cell may then
            // be out of reach.
            if (in_cell_of(model, state.target) || state.last_step == overworld::StepResult::entity(0)) {
                play(state, model, kAnimStand);
                state.counter = 0;
                state.phase = 3;
            }
            return;
        case 3:
            state.counter = static_cast<std::int16_t>(state.counter + 1);
            if (state.counter >= kRushPause) {
                play(state, model, kAnimWalk);
                state.target = home_of(record);
                state.phase = 4;
            }
            return;
        default:
            if (step_was_free(state)) turn_to(model, state.target);
            if (in_cell_of(model, state.target)) {
                play(state, model, kAnimStand);
                state.phase = 0;
                state.leg_started = 0;
            }
            return;
    }
}

// Phases: 0 starts the animation, 1 steers at the tamer's current position, 2 heads home, 3 rests
// for kChaseRest frames. Once phase 2 begins, still_on is no longer read, so a tamer who comes
// back is ignored until the rest is over. The way home keeps the chase's animation.
void chase(NpcState& state, const NpcRecord& record, Mover& model, const TamerSpot& tamer, std::uint8_t animation,
           bool still_on) {
    switch (state.phase) {
        case 0:
            play(state, model, animation);
            state.phase = 1;
            return;
        case 1:
            if (!still_on) {
                state.target = home_of(record);
                state.phase = 2;
            } else if (step_was_free(state)) {
                turn_to(model, {tamer.x, tamer.y, tamer.z});
            }
            return;
        case 2:
            if (step_was_free(state)) turn_to(model, state.target);
            if (in_cell_of(model, state.target)) {
                play(state, model, kAnimStand);
                state.counter = 0;
                state.phase = 3;
            }
            return;
        default:
            state.counter = static_cast<std::int16_t>(state.counter + 1);
            if (state.counter >= kChaseRest) {
                state.phase = 0;
                state.leg_started = 0;
            }
            return;
    }
}

bool update(NpcState& state, const NpcRecord& record, Mover& model, std::size_t own_slot, std::int16_t radius,
            bool bump_enabled, const overworld::StepWorld& world, bool paused, bool bump_allowed) {
    if (paused) return false;
    if (state.stopped) {
        // The check avoids a new start on every stopped frame once the model stands.
        if (model.animation != kAnimStand) play(state, model, kAnimStand);
        return false;
    }
    if (world.colliders.empty() || !world.colliders[0].active()) return false;
    const overworld::ColliderSlot& slot = world.colliders[0];
    const TamerSpot tamer{slot.x, slot.y, slot.z};

    if (state.phase == 0) follow_route(state, record, model);

    std::int16_t kind = record.kind();
    // Kinds 11 to 18 react like 2 to 9: 11 becomes 2 and 18 becomes 9.
    if (kind >= 11 && kind <= 18) kind = static_cast<std::int16_t>(kind - 9);
    const bool boxed = in_box(record, tamer);
    const bool close = near(record, model, tamer);
    switch (kind) {
        case 2:
            // The phase test keeps a reaction running after the tamer leaves the box; without it
            // the NPC would stick in a nonzero phase with its route suspended.
            if (state.phase != 0 || boxed) face_tamer(state, record, model, tamer);
            break;
        case 3:
        case 4:
        case 5:
            if (state.phase != 0 || boxed) rush(state, record, model, tamer);
            break;
        case 6:
        case 7:
            if (state.phase != 0 || close) chase(state, record, model, tamer, kind == 6 ? kAnimWalk : kAnimRun, close);
            break;
        case 8:
        case 9:
            if (state.phase != 0 || boxed) chase(state, record, model, tamer, kAnimWalk, boxed);
            break;
        default: break;
    }

    // Tested after the route and reaction have set the heading. The result is saved before any
    // slide, so a blocked step counts as blocked next frame even if the slide finds a way.
    const overworld::StepResult r = overworld::step_collides(world, model, own_slot, radius, false, 0, nullptr);
    state.last_step = r;
    if (r.kind == StepKind::Free) return false;
    const bool bump = r == overworld::StepResult::entity(0) && bump_enabled && bump_allowed;
    if (bump) model.root_motion = 0;
    // Only a playing animation from 2 to 4 slides; a standing NPC must keep its heading, which
    // move_with_slide would change.
    if (model.state != anim::kStateIdle && model.animation >= 2 && model.animation <= 4)
        overworld::move_with_slide(world, model, own_slot, radius, false, 0, nullptr);
    return bump;
}

}  // namespace kq::npc
