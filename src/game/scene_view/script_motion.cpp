/*
 * Carries out what scripts have asked of the scene's actors and map objects, one frame per run.
 * Animation requests and bone attachments are queues, emptied as they are read. Object movers and
 * actor motions are records that stay in MapScene and advance a step per run until they report
 * that they are done. A held scene stops all of this, while a stopped script machine stops only
 * the movers and motions. The first error ends the run through its Status.
 */
#include "game/scene_view/script_motion.hpp"

#include <algorithm>
#include <fmt/format.h>
#include <limits>

#include "formats/effects/efe_output.hpp"
#include "formats/script/map_camera.hpp"
#include "formats/script/script_motion.hpp"
#include "game/main/game_data.hpp"
#include "game/scene_view/actors.hpp"
#include "game/scene_view/field.hpp"
#include "game/scene_view/map_scene.hpp"
#include "game/scene_view/overworld.hpp"
#include "game/scene_view/trace.hpp"

namespace kq::scene_view {

namespace {

using vm::ActorCommandKind;

constexpr std::int16_t kLookStep = 512;
constexpr std::uint8_t kStand = 0;

// Passes on a failure but ignores whether the animation really started, so a start that was turned
// down is no error.
Status start(anim::AnimPlayer& p, std::uint8_t animation) {
    KQ_TRY(const bool started, anim::start_animation(p, animation));
    (void)started;
    return {};
}

// NaN is caught first because std::clamp lets it through and casting it to an integer is
// undefined. The result fits 16 bits: 40000 becomes 32767 and -3.7 becomes -3.
std::int32_t clamp16(double v) {
    if (std::isnan(v)) return 0;
    return static_cast<std::int32_t>(std::clamp(v, -32768.0, 32767.0));
}

// Both limits are exact as doubles, so the cast after the clamp cannot overflow.
std::int32_t saturate32(double v) {
    if (std::isnan(v)) return 0;
    return static_cast<std::int32_t>(std::clamp(std::trunc(v), double(std::numeric_limits<std::int32_t>::min()),
                                                double(std::numeric_limits<std::int32_t>::max())));
}

Status serve_animations(MapScene& map, const Actors& actors) {
    // Takes the whole queue and leaves an empty one, so a request is handled at most once; one
    // whose actor has no player is dropped.
    const std::vector<AnimationRequest> requests = std::exchange(map.animation_requests, {});
    for (const AnimationRequest& r : requests) {
        anim::AnimPlayer* p = actors.player(r.entity);
        if (!p) continue;
        ActorPose& pose = map.poses[r.entity];
        const bool npc = r.entity >= kFirstNpcSlot;
        // Kind 0 plays an animation and releases an NPC's hold, kind 1 marks the pose as scripted
        // unless the player is idle, and other kinds return to standing and hold an NPC there.
        if (r.kind == 0) {
            KQ_CHECK(start(*p, r.animation));
            if (npc) pose.animation_hold = false;
        } else if (r.kind == 1) {
            if (p->state != anim::kStateIdle) pose.scripted_pose = true;
        } else {
            KQ_CHECK(start(*p, kStand));
            if (npc) pose.animation_hold = true;
        }
    }
    return {};
}

Status serve_attachments(MapScene& map, const Actors& actors) {
    const std::vector<BoneAttachment> attachments = std::exchange(map.bone_attachments, {});
    for (const BoneAttachment& a : attachments) {
        // The slot is checked against the array's size before it is used as an index.
        const puppet::Puppet* puppet = a.entity < kActorSlots ? actors.puppets[a.entity] : nullptr;
        if (!puppet) continue;
        KQ_TRY(const model::Vec3d point, zendrak::bone_position(puppet->model, a.bone));
        const auto image = map::project_to_image(map.camera, point);
        // A point that cannot be projected leaves the object where it was.
        if (!image || !map.objects) continue;
        center_map_object(*map.objects, a.object, clamp16((*image)[0]), clamp16((*image)[1]));
    }
    return {};
}

void step_movers(MapScene& map) {
    for (std::size_t i = 0; i < map.movers.size(); ++i) {
        scene::MovingObject& mover = map.movers[i];
        if (!mover.moving) continue;
        // Checked on each step, because the index is used directly on the placements; a mover
        // without a valid object is reset.
        if (!map.objects || mover.object >= map.objects->placements.size()) {
            mover = {};
            continue;
        }
        map::ObjectPlacement& placement = map.objects->placements[mover.object];
        std::array<std::int16_t, 2> at{placement.x, placement.y};
        const bool there = step_object_move(mover, at);
        // Written back before the arrival is looked at, so the last step also reaches the
        // placement.
        placement.x = at[0];
        placement.y = at[1];
        if (there) {
            print_out(fmt::format("Object move {}: there\n", i));
            mover = {};
        }
    }
}

// The tile of the arrival test: (x / 100, z / -100), truncating.
std::array<std::int32_t, 2> arrival_tile(std::int32_t x, std::int32_t z) { return {x / 100, z / -100}; }

// What the motions of one frame share. It holds references, so it must not outlive the
// step_motions call that builds it.
struct Motion {
    const main::GameData& data;
    MapScene& map;
    const Actors& actors;
    const Circles& circles;
    const std::vector<std::uint8_t>& grid;
};

// Empty when the code has no slot or the slot has no player; the callers then treat the motion as
// done.
std::optional<gte::Vec3> actor_at(const Motion& m, std::uint8_t code) {
    const auto slot = actor_slot_for_code(m.map, code);
    if (!slot) return std::nullopt;
    const anim::AnimPlayer* p = m.actors.player(*slot);
    if (!p) return std::nullopt;
    return actor_position(*p);
}

// One frame of an actor's motion; true when it is done.
Result<bool> step_motion(const Motion& m, std::uint64_t slot, MotionRecord& r, anim::AnimPlayer& p) {
    const vm::ActorCommand& c = r.command;
    const gte::Vec3 at = actor_position(p);
    switch (c.kind) {
        case ActorCommandKind::WalkToPoint:
        case ActorCommandKind::WalkToActor: {
            const bool to_actor = c.kind == ActorCommandKind::WalkToActor;
            std::array<std::int32_t, 2> target{c.x, c.z};
            if (to_actor) {
                // Looked up again each frame, so the walk follows an actor that is itself moving.
                const auto other = actor_at(m, c.target);
                if (!other) return true;
                target = {(*other)[0], (*other)[2]};
            }
            if (!r.started) {
                r.started = true;
                // At speed 1 the tamer's slot gets animation 3 and other slots 4; at speed 2 they
                // get 4 and 6.
                const std::uint8_t animation = slot == kTamerSlot ? static_cast<std::uint8_t>(c.speed + 2)
                                                                  : static_cast<std::uint8_t>(2 * c.speed + 2);
                KQ_CHECK(start(p, animation));
            }
            // Subtracted in 64 bits and then wrapped, since a 32-bit difference of far coordinates
            // could overflow.
            overworld::set_heading(p, overworld::heading_to(gte::wrap32(std::int64_t{target[1]} - at[2]),
                                                            gte::wrap32(std::int64_t{target[0]} - at[0])));
            // Arrival means sharing a tile of 100 units, not reaching the exact point: x 250 and x
            // 299 are both tile 2. Truncation toward zero makes tile 0 wider, from -99 to 99.
            if (arrival_tile(at[0], at[2]) == arrival_tile(target[0], target[1])) return true;
            if (to_actor) {
                const auto radius = static_cast<std::int16_t>(actor_radius(m.data, m.map, slot));
                const overworld::StepResult step =
                    overworld::try_move({m.grid, m.circles}, p, static_cast<std::size_t>(slot), radius, false, 0);
                // Any result other than a free step ends the walk, so an actor that is stopped on
                // the way counts as done.
                return step.kind != overworld::StepKind::Free;
            }
            // A walk to a point tests no step: it goes wherever the last step
            // test left it, so that one is undone.
            p.root_motion = 1;
            p.root_clamp = 0;
            return false;
        }
        case ActorCommandKind::LookAt: {
            if (!r.point) {
                const auto other = actor_at(m, c.target);
                if (!other) return true;
                // The point is fixed on the first frame and turning begins on the next, so the
                // look does not follow a target that moves later.
                r.point = std::array<std::int32_t, 2>{(*other)[0], (*other)[2]};
                return false;
            }
            std::int16_t heading = overworld::heading_of(p);
            const std::int16_t before = heading;
            const gte::Vec3 to{(*r.point)[0], 0, (*r.point)[1]};
            bool facing = overworld::turn_toward(heading, at, to, kLookStep);
            if (!facing && heading == before) {
                // Exactly away from the point: turn straight to it.
                heading = static_cast<std::int16_t>(overworld::heading_between(to, at));
                facing = true;
            }
            overworld::set_heading(p, heading);
            return facing;
        }
        case ActorCommandKind::MoveToPoint: {
            std::array<std::int32_t, 2> position{at[0], at[2]};
            // r.mover carries the progress of the move between frames, so it must stay with its
            // record.
            const bool there = efe_engine::step_toward(r.mover, position, {c.x, c.z}, c.speed);
            if (position != std::array<std::int32_t, 2>{at[0], at[2]}) {
                anim::set_root_position(p, {position[0], at[1], position[1]});
            }
            return there;
        }
        case ActorCommandKind::MoveAlongAxis: {
            // The axis comes from the command, and limiting it to 2 keeps the index within x, y
            // and z.
            const std::size_t axis = std::min<std::size_t>(c.axis[0], 2);
            const std::int32_t speed = c.axis[1];
            gte::Vec3 next = at;
            const std::int32_t target = c.x;
            if (speed != 0) {
                // Added in 64 bits so the sum cannot overflow, then held at the target: from 95
                // toward 100 at speed 10, 105 becomes 100. A speed of 0 jumps there at once.
                const std::int64_t moved = std::int64_t{at[axis]} + (target >= at[axis] ? speed : -speed);
                next[axis] = (target >= at[axis] ? moved >= target : moved <= target)
                                 ? target
                                 : static_cast<std::int32_t>(moved);
            } else {
                next[axis] = target;
            }
            if (c.camera) {
                const auto from = map::project_to_image(m.map.camera, {double(at[0]), double(at[1]), double(at[2])});
                const auto to =
                    map::project_to_image(m.map.camera, {double(next[0]), double(next[1]), double(next[2])});
                // The scroll shifts by the actor's movement on the image, in whole pixels. If
                // either point has no projection the scroll stays, but the actor still moves.
                if (from && to) {
                    for (std::size_t k = 0; k < 2; ++k) {
                        // The sum is signed so that the scroll can go back: 10 with a shift of -3
                        // gives 7. A sum below zero wraps when it is stored as unsigned.
                        m.map.scroll[k] = static_cast<std::uint32_t>(static_cast<std::int64_t>(m.map.scroll[k]) +
                                                                     saturate32((*to)[k] - (*from)[k]));
                    }
                }
            }
            anim::set_root_position(p, next);
            return next[axis] == target;
        }
        case ActorCommandKind::SetRotation:
        default: overworld::set_heading(p, static_cast<std::uint16_t>(c.x)); return true;
    }
}

Status step_motions(const main::GameData& data, MapScene& map, Overworld& scene, const Actors& actors) {
    // Built once before the loop, so the motions of this frame are all tested against the same
    // circles.
    const Circles circles = npc_circles(actors, data, map);
    const Motion m{data, map, actors, circles, scene.map_field.collision};
    for (auto it = map.motions.begin(); it != map.motions.end();) {
        const std::uint64_t slot = it->first;
        anim::AnimPlayer* p = actors.player(slot);
        if (!p) {
            it = map.motions.erase(it);
            continue;
        }
        KQ_TRY(const bool done, step_motion(m, slot, it->second, *p));
        if (!done) {
            ++it;
            continue;
        }
        // Copied out first, because the erase on the next line destroys the record.
        const ActorCommandKind kind = it->second.command.kind;
        it = map.motions.erase(it);
        // Walks are the motions that started an animation of their own, so they alone return to
        // standing.
        if (kind == ActorCommandKind::WalkToPoint || kind == ActorCommandKind::WalkToActor) {
            KQ_CHECK(start(*p, kStand));
        }
    }
    return {};
}

}  // namespace

Status script_motion_system(engine::World& world) {
    auto map = world.resource_mut<MapScene>();
    // Returns before the queues are taken, so requests made while the scene is held wait for a
    // later run.
    if (!map || scene_held(world)) return {};
    const Actors actors = find_actors(world);
    KQ_CHECK(serve_animations(*map, actors));
    KQ_CHECK(serve_attachments(*map, actors));
    auto scene = world.resource_mut<Overworld>();
    const auto data = world.resource<main::GameData>();
    // The two queues have been served by now; the movers and motions keep their state and go on
    // once the script machine runs again.
    if (!scene || !data || scene->script_machine.stopped) return {};
    step_movers(*map);
    return step_motions(*data, *map, *scene, actors);
}

}  // namespace kq::scene_view
