/*
 * Carries out in the scene what the battle rules, the hit rules and the effect engine ask for. A
 * request by fighter number is turned into an actor key and then into that actor's row, while the
 * effect engine asks by actor key directly. Walking tests the fighter against colliders rebuilt
 * from the actors' present positions. Effect requests borrow the engine pointer for the length of
 * one call, so a request made from inside that call gets its fallback value. Flags, start
 * positions and contacts are kept in the shared battle state, and contacts are refilled from the
 * engine's hit events when the effects run.
 */
#include "game/scene_view/battle_host.hpp"

#include <algorithm>
#include <cstdio>
#include <fmt/format.h>
#include <string>
#include <utility>

#include "formats/effects/efe.hpp"
#include "formats/script/overworld.hpp"
#include "game/main/game_data.hpp"

namespace kq::scene_view {

namespace {

// Writes by length, so the view needs no closing zero, and flushes so that each line is out before
// the battle goes on.
void print(std::string_view line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

// The fighter animations that loop.
bool loops(std::uint16_t animation) {
    return animation == 19 || animation == 33 || animation == 34 || animation == 35 || animation == 36;
}

// A state byte the battle may change: a finished animation (2) stays finished.
void set_state(anim::AnimPlayer& player, std::uint8_t state) {
    if (player.state != anim::kStateIdle) player.state = state;
}

// Starts an animation through the host: a fresh start leaves no step hold
// behind (the move flag and the blocked directions belong to one step).
bool start(puppet::Puppet& puppet, std::uint16_t animation) {
    // An empty result and a false one both count as not started, and then the player's movement
    // fields stay as they were.
    const auto started = anim::start_animation(puppet.model.player, animation);
    if (!started || !*started) return false;
    // walk_fighter clears this flag when a step is blocked; without setting it again the next
    // animation would inherit the hold.
    puppet.model.player.root_motion = 1;
    puppet.model.player.root_clamp = 0;
    return true;
}

// Null for a type number past the table. Callers turn that into a size of 0 or an empty result, so
// an unknown type never indexes the list.
const zendrak::CreatureType* creature_type(const main::GameData& data, std::uint32_t type) {
    return type < data.creature_types.size() ? &data.creature_types[type] : nullptr;
}

}  // namespace

// An actor without a visibility component counts as shown.
bool actor_hidden(const ActorRow& row) {
    const engine::Visibility* v = std::get<3>(row);
    return v != nullptr && *v == engine::Visibility::Hidden;
}

// Pose 0 is the root, and its translation serves as the actor's place in the world. A player
// without poses reads as the default position.
battle::Position root_position(const anim::AnimPlayer& player) {
    return player.poses.empty() ? battle::Position{} : player.poses[0].translation;
}

// Both conditions are needed: a player still marked as playing whose frame has reached the count,
// say 12 of 12, is no longer busy.
bool animation_busy(const anim::AnimPlayer& player) {
    return player.state == anim::kStatePlaying && player.frame < player.frame_count;
}

// Walks the whole query and returns the first row whose tag carries the key, so a lookup costs a
// scan for each call.
std::optional<ActorRow> find_actor(ActorQuery& actors, std::uint64_t key) {
    for (auto row : actors) {
        if (std::get<2>(row).slot == key) return row;
    }
    return std::nullopt;
}

// The result is indexed by actor key, not by fighter number. Keys without a shown actor keep
// present at 0, which readers must test before using the position. Key 0 is the tamer.
std::array<ActorSlot, kActorKeys> actor_positions(ActorQuery& actors, bool leave_out_tamer) {
    std::array<ActorSlot, kActorKeys> slots{};
    for (auto row : actors) {
        const SceneModelTag& tag = std::get<2>(row);
        // The range test must come before the array is indexed below, since a tag's key may be
        // larger than the table.
        if (actor_hidden(row) || tag.slot >= kActorKeys || (tag.slot == 0 && leave_out_tamer)) continue;
        slots[tag.slot] = {1, root_position(actor_puppet(std::as_const(row)).model.player),
                           static_cast<std::uint16_t>(tag.kind)};
    }
    return slots;
}

// Turns a world point into screen pixels, or nothing if the camera can't project it. The scroll is
// cut to a whole number before it is subtracted and only then is the difference rounded: image x
// 170.6 with scroll 10.7 gives 160.6 to round, not 159.9.
std::optional<std::array<std::int32_t, 2>> screen_point(const MapScene& map, const model::Vec3d& point) {
    const auto image = map::project_to_image(map.camera, point);
    if (!image) return std::nullopt;
    return std::array<std::int32_t, 2>{map::round_to_i32((*image)[0] - static_cast<std::int32_t>(map.scroll[0])),
                                       map::round_to_i32((*image)[1] - static_cast<std::int32_t>(map.scroll[1]))};
}

// Follows bone 0 of the actor's model. Empty if the key has no actor, the model has no such bone
// or the point doesn't project.
std::optional<std::array<std::int32_t, 2>> actor_screen_point(ActorQuery& actors, const MapScene& map,
                                                              std::uint64_t key) {
    const auto row = find_actor(actors, key);
    if (!row) return std::nullopt;
    const auto bone = zendrak::bone_position(actor_puppet(std::as_const(*row)).model, 0);
    if (!bone) return std::nullopt;
    return screen_point(map, *bone);
}

// Judges a step by two opposite corners of the fighter's outline, one at its foot and one 200
// units away in y. Both places use the present y, so a change of ground height alone can't block a
// step.
bool StaysOnScreen::blocks(const overworld::Position& present, const overworld::Position& next) const {
    const auto corners = [&](const overworld::Position& p) {
        const double x = p[0], y = present[1], z = p[2];
        return std::array<model::Vec3d, 2>{model::Vec3d{x - half_, y, z + half_},
                                           model::Vec3d{x + half_, y - 200, z + half_}};
    };
    const auto from = corners(present);
    const auto to = corners(next);
    for (std::size_t c = 0; c < 2; ++c) {
        const auto a = screen_point(map_, from[c]);
        const auto b = screen_point(map_, to[c]);
        // A corner that can't be projected at either end has no say; the other corner may still
        // block.
        if (!a || !b) continue;
        const auto [ax, ay] = *a;
        const auto [bx, by] = *b;
        // The free area is 20 to 300 across and 20 to 220 down, ends included. Beyond it, only a
        // step leading further out is blocked: x from 18 to 15 is stopped, while 10 to 15 passes
        // though still outside. Without the second comparison a fighter already outside could not
        // walk back in.
        if ((bx < 20 && bx < ax) || (bx >= 301 && bx > ax) || (by < 20 && by < ay) || (by > 220 && by > ay)) {
            return true;
        }
    }
    return false;
}

// Projects the eight corners of a box reaching w to either side of the centre in x and z, and from
// -h to 0 in y. One corner within the screen is enough; corners that don't project are passed
// over.
bool box_on_screen(const MapScene& map, const battle::Position& centre, std::int32_t w, std::int32_t h) {
    for (const std::int32_t dx : {-w, w}) {
        for (const std::int32_t dz : {-w, w}) {
            for (const std::int32_t dy : {-h, 0}) {
                const model::Vec3d corner{static_cast<double>(centre[0]) + dx, static_cast<double>(centre[1]) + dy,
                                          static_cast<double>(centre[2]) + dz};
                const auto p = screen_point(map, corner);
                if (p && (*p)[0] >= 0 && (*p)[0] < map::kScreenWidth && (*p)[1] >= 0 && (*p)[1] < map::kScreenHeight) {
                    return true;
                }
            }
        }
    }
    return false;
}

SceneBattleHost::SceneBattleHost(std::vector<std::uint64_t> fighter_keys, std::vector<std::uint32_t> kind_words,
                                 ActorQuery& actors, const MapField& walk_state, const MapScene& map,
                                 const main::GameData& data, battle::RngCell& battle_rng,
                                 std::array<std::uint32_t, 2>& effect_rng, BattleHostState& state,
                                 const battle::Battle* battle)
    : fighter_keys_(std::move(fighter_keys)),
      actors_(actors),
      walk_state_(walk_state),
      map_(map),
      data_(data),
      battle_rng_(battle_rng),
      effect_rng_(effect_rng),
      state_(state),
      battle_(battle) {
    // The low half of a kind word is the creature type. Each word adds one entry, 0 for an unknown
    // type, so that the list stays in step with the fighter numbers. Radius sits in the low half
    // and the second size in the high half: 40 and 100 pack to 100 * 65536 + 40 = 6553640.
    for (const std::uint32_t word : kind_words) {
        const zendrak::CreatureType* type = creature_type(data, word & 0xffffu);
        fighter_sizes_.push_back(type ? (std::uint32_t{type->radius} | std::uint32_t{type->second_size} << 16) : 0u);
    }
    // The same kind words are filed again by actor key, for the effect engine, which doesn't know
    // fighter numbers. The shorter list sets the end, and keys past the table are left out.
    for (std::size_t i = 0; i < std::min(fighter_keys_.size(), kind_words.size()); ++i) {
        if (fighter_keys_[i] < kActorKeys) key_sizes_[fighter_keys_[i]] = {1, kind_words[i]};
    }
}

template <typename F, typename R>
R SceneBattleHost::with_engine(F&& use, R none) {
    // The pointer is taken out while the callback runs. If the engine then calls back into this
    // host and that request needs the engine too, it finds null and returns its fallback instead
    // of entering the engine a second time. The pointer is put back once the result is held.
    if (effects_ == nullptr) return none;
    efe_engine::EfeEngine* engine = std::exchange(effects_, nullptr);
    R result = use(*engine);
    effects_ = engine;
    return result;
}

// The step from fighter number to actor key that the fighter methods build on. A number past the
// list gives nothing, which they treat as an absent fighter.
std::optional<std::uint64_t> SceneBattleHost::key_of(std::uint8_t fighter) const {
    if (fighter >= fighter_keys_.size()) return std::nullopt;
    return fighter_keys_[fighter];
}

std::optional<ActorRow> SceneBattleHost::fighter_row(std::uint8_t fighter) {
    const auto key = key_of(fighter);
    if (!key) return std::nullopt;
    return find_actor(actors_, *key);
}

// Unpacks the low half of the size word; 0 for a number past the list or an unknown type.
std::int16_t SceneBattleHost::fighter_radius(std::uint8_t fighter) const {
    return fighter < fighter_sizes_.size() ? static_cast<std::int16_t>(fighter_sizes_[fighter] & 0xffffu) : 0;
}

// Measures from the screen's middle at 160, 120 and allows 100 pixels to either side and 80 up or
// down. That is tighter than the screen itself: a fighter at x 270 is still visible but counts as
// off. A point that doesn't project is off as well.
bool SceneBattleHost::fighter_off_screen(std::uint8_t fighter) {
    const battle::Position p = fighter_position(fighter);
    const auto image = map::project_to_image(map_.camera, {double(p[0]), double(p[1]), double(p[2])});
    if (!image) return true;
    const double x = (*image)[0] - static_cast<std::int32_t>(map_.scroll[0]) - 160;
    const double y = (*image)[1] - static_cast<std::int32_t>(map_.scroll[1]) - 120;
    return x < -100 || x > 100 || y < -80 || y > 80;
}

std::vector<efe_engine::EfeFailure> SceneBattleHost::run_effects(EffectLists& lists) {
    // Cleared before the engine is asked for, so that without an engine the caller gets empty
    // lists rather than the last frame's.
    lists.clear();
    return with_engine(
        [&](efe_engine::EfeEngine& engine) {
            // The scripts tick first and the primitives are collected from the state they leave,
            // so the drawing shows this frame. Failures of both passes are returned together,
            // those of the tick in front.
            std::vector<efe_engine::EfeFailure> failures = engine.tick(*this, true);
            std::vector<efe_engine::EfeFailure> drawing = engine.collect_primitives(*this);
            failures.insert(failures.end(), drawing.begin(), drawing.end());
            lists.copy_from(engine);
            // Contacts are taken before the events are cleared; in the other order this frame's
            // hits would be lost. Without the clearing, the next frame would take the same hits
            // again.
            state_.contacts.take(engine.hit_events);
            engine.hit_events.clear();
            engine.ground_points.clear();
            return failures;
        },
        std::vector<efe_engine::EfeFailure>{});
}

// ---- battle::SceneBattleHost

std::optional<battle::FighterActor> SceneBattleHost::fighter_actor(std::uint8_t fighter) {
    const auto row = fighter_row(fighter);
    if (!row) return std::nullopt;
    const anim::AnimPlayer& player = actor_puppet(std::as_const(*row)).model.player;
    // The raw state and the busy flag are passed separately, because a player can still be in the
    // playing state after its last frame.
    return battle::FighterActor{player.animation, player.state,
                                static_cast<std::uint8_t>(animation_busy(player) ? 1 : 0)};
}

void SceneBattleHost::play_fighter_animation(std::uint8_t fighter, std::uint16_t animation) {
    auto row = fighter_row(fighter);
    if (!row) return;
    puppet::Puppet& puppet = actor_puppet(*row);
    // If the animation can't start, the present one is marked ended and its loop dropped, so the
    // fighter isn't left repeating an old pose.
    if (start(puppet, animation)) {
        puppet.looped_animation =
            loops(animation) ? std::optional<std::uint8_t>(static_cast<std::uint8_t>(animation)) : std::nullopt;
    } else {
        set_state(puppet.model.player, anim::kStateEnded);
        puppet.looped_animation.reset();
    }
    // Noted whether or not the start succeeded, and narrowed to a byte.
    state_.follow_up[std::get<2>(*row).slot] = static_cast<std::uint8_t>(animation);
}

// Acts on fighter 0. Unlike play_fighter_animation, a failed start leaves the player's state
// alone, only animation 1 is looped, and the follow-up is 1 whatever was asked for.
void SceneBattleHost::play_partner_animation(std::uint16_t animation) {
    auto row = fighter_row(0);
    if (!row) return;
    puppet::Puppet& puppet = actor_puppet(*row);
    const bool started = start(puppet, animation);
    puppet.looped_animation =
        started && animation == 1 ? std::optional<std::uint8_t>(std::uint8_t{1}) : std::optional<std::uint8_t>();
    state_.follow_up[std::get<2>(*row).slot] = 1;
}

// The value set is the fighter's heading; an absent fighter is ignored.
void SceneBattleHost::set_fighter_value(std::uint8_t fighter, std::int16_t heading) {
    if (auto row = fighter_row(fighter)) overworld::set_heading(actor_puppet(*row).model.player, heading);
}

std::int16_t SceneBattleHost::fighter_heading(std::uint8_t fighter) {
    const auto row = fighter_row(fighter);
    return row ? overworld::heading_of(actor_puppet(std::as_const(*row)).model.player) : std::int16_t{0};
}

// An absent fighter gives the default position, which a caller can't tell from a fighter really
// standing there.
battle::Position SceneBattleHost::fighter_position(std::uint8_t fighter) {
    const auto row = fighter_row(fighter);
    return row ? root_position(actor_puppet(std::as_const(*row)).model.player) : battle::Position{};
}

battle::Position SceneBattleHost::partner_actor_position() { return fighter_position(0); }

// The fighter must have a key, as the first line reads it unchecked. Both callers make sure by
// finding the fighter's row first. Positions are gathered anew for each step, so a fighter moved
// earlier in the frame is met at its new place.
overworld::StepResult SceneBattleHost::step(std::uint8_t fighter, anim::AnimPlayer& player, bool slide) {
    const std::uint64_t key = *key_of(fighter);
    // While the fighter is in the middle of animation 35 or 36, the tamer is left out of the
    // colliders and can't stand in its way.
    const bool walking = animation_busy(player) && (player.animation == 35 || player.animation == 36);
    const std::array<ActorSlot, kActorKeys> slots = actor_positions(actors_, walking);
    std::array<overworld::ColliderSlot, kActorKeys> colliders{};
    for (std::size_t k = 0; k < kActorKeys; ++k) {
        if (slots[k].present == 0) continue;
        // Here the value is the actor's kind from its tag, used as a creature type. A kind outside
        // the table still becomes an active collider, with radius 0.
        const zendrak::CreatureType* type = creature_type(data_, slots[k].value);
        colliders[k] = {overworld::kColliderActive, slots[k].position[0], slots[k].position[1], slots[k].position[2],
                        type ? static_cast<std::int16_t>(type->radius) : std::int16_t{0}};
    }
    const overworld::StepWorld world{walk_state_.collision, colliders};
    const std::int16_t radius = fighter_radius(fighter);
    const StaysOnScreen area(map_, radius);
    // The screen limit applies only while the state's combat area is on; a null blocker leaves
    // just the collision map and the colliders.
    const overworld::StepBlocker* extra = state_.combat_area ? &area : nullptr;
    // The slide's own outcome is dropped and Free is returned in its place, so a result from this
    // branch says nothing about what was touched.
    if (slide) {
        (void)overworld::move_with_slide(world, player, key, radius, false, 0, extra);
        return overworld::StepResult::free();
    }
    return overworld::step_collides(world, player, key, radius, false, 0, extra);
}

// Returns 1 when the way is free or the fighter is absent, 11 when the step met a blocker and 10
// for any other obstacle.
std::uint8_t SceneBattleHost::walk_fighter(std::uint8_t fighter, std::uint8_t /*flag*/) {
    auto row = fighter_row(fighter);
    if (!row) return 1;
    anim::AnimPlayer& player = actor_puppet(*row).model.player;
    const overworld::StepResult r = step(fighter, player, false);
    if (r.kind == overworld::StepKind::Free) return 1;
    // Holds the actor in place for the rest of this animation; the next successful start lifts the
    // hold.
    player.root_motion = 0;
    return r.kind == overworld::StepKind::Blocker ? 11 : 10;
}

void SceneBattleHost::step_fighter_move(std::uint8_t fighter) {
    auto row = fighter_row(fighter);
    if (!row) return;
    (void)step(fighter, actor_puppet(*row).model.player, true);
}

// Marks the animation ended unless it had already finished. The loop is dropped in either case.
void SceneBattleHost::reset_fighter_state(std::uint8_t fighter) {
    auto row = fighter_row(fighter);
    if (!row) return;
    puppet::Puppet& puppet = actor_puppet(*row);
    set_state(puppet.model.player, anim::kStateEnded);
    puppet.looped_animation.reset();
}

// Puts the player in the playing state, unless its animation has finished. animation_busy can then
// be true again if frames remain.
void SceneBattleHost::set_fighter_stopped(std::uint8_t fighter) {
    if (auto row = fighter_row(fighter)) set_state(actor_puppet(*row).model.player, anim::kStatePlaying);
}

// The flag is filed under the actor's key, not the fighter number, and a key past the table
// changes nothing.
void SceneBattleHost::set_fighter_flag_on(std::uint8_t fighter) {
    if (auto row = fighter_row(fighter); row && std::get<2>(*row).slot < kActorKeys) {
        state_.walk_flags[std::get<2>(*row).slot] = 1;
    }
}

void SceneBattleHost::set_fighter_flag_off(std::uint8_t fighter) {
    if (auto row = fighter_row(fighter); row && std::get<2>(*row).slot < kActorKeys) {
        state_.walk_flags[std::get<2>(*row).slot] = 0;
    }
}

// Replaces the scale of the root pose; the translation, which the battle reads as the fighter's
// position, stays as it is.
void SceneBattleHost::set_fighter_coordinate(std::uint8_t fighter, battle::Position scale) {
    if (auto row = fighter_row(fighter)) actor_puppet(*row).model.player.poses[0].scale = scale;
}

// Advances the battle's generator once and scales 15 of its bits to the range 0 to n - 1. From
// state 1 the next state is 1103527590, whose bits give 16838; with n = 100 that is 1683800 >> 15
// = 51. The product is 64 bits wide so that a large n can't overflow it. Every call uses up a
// draw, even with n = 1, so adding or dropping a call shifts all later results.
std::int32_t SceneBattleHost::rng_below(std::int32_t n) {
    battle_rng_.state = battle_rng_.state * 1103515245u + 12345u;
    const std::int64_t r = (battle_rng_.state >> 16) & 0x7fffu;
    return static_cast<std::int32_t>((std::int64_t{n} * r) >> 15);
}

// Runs the init script of the effect in the given slot, from one fighter towards another or
// towards none. The default handle comes back for a number outside the slots, an empty slot or no
// engine.
battle::EffectHandle SceneBattleHost::start_effect(std::uint8_t fighter, bool has_target, std::uint8_t target,
                                                   std::int32_t effect) {
    const auto attacker = key_of(fighter);
    const auto aimed = has_target ? key_of(target) : std::nullopt;
    if (effect < 0 || effect >= static_cast<std::int32_t>(efe_engine::kSlotCount)) return {};
    return with_engine(
        [&](efe_engine::EfeEngine& engine) -> battle::EffectHandle {
            const auto slot = static_cast<std::uint32_t>(effect);
            if (!engine.slot_occupied(slot)) return {};
            // Cleared before the script runs, so that marks it sets through set_hit_flag survive.
            // This wipes the flags of all actors, not only the target's.
            state_.hit_flags = {};
            const auto source = attacker && *attacker < kActorKeys
                                    ? efe_engine::FighterRef::of(static_cast<std::uint8_t>(*attacker))
                                    : efe_engine::FighterRef::none();
            const auto aim = aimed && *aimed < kActorKeys
                                 ? efe_engine::FighterRef::of(static_cast<std::uint8_t>(*aimed))
                                 : efe_engine::FighterRef::none();
            // Remembers which instances were already running, since the script may add more to the
            // same slot.
            std::vector<bool> running_before;
            for (const efe_engine::Instance& inst : engine.slots[slot]->instances)
                running_before.push_back(inst.frame_script != 0);
            const auto run = engine.run_init_script(slot, source, aim, *this);
            // Asked again, and the instance list fetched again, because the script has run in
            // between and may have changed both.
            if (engine.slot_occupied(slot)) {
                std::vector<std::uint32_t> started;
                const auto& instances = engine.slots[slot]->instances;
                for (std::uint32_t i = 0; i < instances.size(); ++i) {
                    // Only instances that weren't running before count as started. If 0 was
                    // running and 0, 1 and 2 run now, the list is 1 and 2; an index past the old
                    // list is new by definition.
                    if (instances[i].frame_script != 0 && !(i < running_before.size() && running_before[i]))
                        started.push_back(i);
                }
                state_.contacts.started(slot, started);
            }
            if (!run) {
                log(fmt::format("Battle: effect in slot {} stopped at start: {}", effect,
                                efe_engine::describe(run.error())));
                // A script that stopped with an error still yields a handle with its slot number,
                // carrying the engine's result, so it differs from the default handle.
                return {effect, engine.result};
            }
            return {effect, *run};
        },
        battle::EffectHandle{});
}

// Claims the slot under the fighter's actor key and returns its index, or -1 if the fighter has no
// key or nothing could be claimed.
std::int32_t SceneBattleHost::show_status_mark(std::uint8_t fighter, std::uint8_t kind, std::int16_t timer) {
    const auto key = key_of(fighter);
    if (!key) return -1;
    return claim_slot(kind, static_cast<std::uint32_t>(*key), timer);
}

void SceneBattleHost::set_slot_flag(std::uint8_t fighter, bool on) {
    if (const auto key = key_of(fighter); key && *key < kActorKeys) state_.key_flags[*key] = on ? 1 : 0;
}

void SceneBattleHost::log(std::string_view line) { print(std::string(line) + "\n"); }

// ---- battle_hits::BattleEffects

std::optional<battle_hits::Contact> SceneBattleHost::contact(std::uint32_t entity) {
    return state_.contacts.contact(entity);
}

void SceneBattleHost::kill_instance(std::int32_t slot, std::int32_t instance) {
    // Tested before the casts below, which would turn -1 into 4294967295. Negative numbers are
    // what the claiming methods return on failure, so they are simply ignored.
    if (slot < 0 || instance < 0) return;
    with_engine(
        [&](efe_engine::EfeEngine& engine) {
            engine.kill_instance(static_cast<std::uint32_t>(slot), static_cast<std::uint32_t>(instance));
            // The value is unused; with_engine has to hold some result, so a callback can't return
            // void.
            return 0;
        },
        0);
}

std::int32_t SceneBattleHost::claim_slot(std::uint8_t kind, std::uint32_t entity, std::int16_t timer) {
    return with_engine(
        [&](efe_engine::EfeEngine& engine) {
            const std::uint32_t got = engine.claim_slot(kind, entity, timer, *this);
            // The engine's mark for no entry becomes -1, the same answer as without an engine, so
            // callers have one failure value to test.
            return got == efe_engine::kNoEntry ? -1 : static_cast<std::int32_t>(got);
        },
        -1);
}

void SceneBattleHost::release_slot(std::uint8_t kind, std::int32_t index, std::uint32_t entity) {
    with_engine(
        [&](efe_engine::EfeEngine& engine) {
            engine.release_slot(kind, index, entity);
            return 0;
        },
        0);
}

std::int32_t SceneBattleHost::claim_aura(std::uint32_t entity) {
    return with_engine([&](efe_engine::EfeEngine& engine) { return engine.claim_aura(entity); }, -1);
}

void SceneBattleHost::release_aura(std::int32_t index) {
    with_engine(
        [&](efe_engine::EfeEngine& engine) {
            engine.release_aura(index);
            return 0;
        },
        0);
}

// Only the entity and the specialty reach the engine, and the index it returns is dropped.
void SceneBattleHost::hit_spark(std::uint32_t entity, std::int32_t /*effect*/, std::uint8_t specialty) {
    with_engine([&](efe_engine::EfeEngine& engine) { return engine.hit_spark(entity, specialty); }, -1);
}

void SceneBattleHost::aura_sparkle(std::uint32_t entity) {
    with_engine([&](efe_engine::EfeEngine& engine) { return engine.aura_sparkle(entity, *this); }, -1);
}

// ---- battle_hits::BattleStage

std::uint32_t SceneBattleHost::fighter_entity(std::uint8_t fighter) {
    const auto key = key_of(fighter);
    // Keys are 64 bits wide. Comparing before the cast keeps a large key from being cut down to
    // the number of some other actor.
    return key && *key < efe_engine::kNoFighter ? static_cast<std::uint32_t>(*key) : efe_engine::kNoFighter;
}

std::int16_t SceneBattleHost::heading_to(std::int32_t dz, std::int32_t dx) {
    return static_cast<std::int16_t>(overworld::heading_to(dz, dx));
}

bool SceneBattleHost::box_on_screen(std::uint8_t fighter) {
    const auto row = fighter_row(fighter);
    // A hidden fighter counts as off screen wherever it stands.
    if (!row || actor_hidden(*row)) return false;
    const std::uint32_t size = fighter < fighter_sizes_.size() ? fighter_sizes_[fighter] : 0u;
    // The namespace must be spelled out, since inside the class the plain name finds this method
    // instead of the free function.
    return scene_view::box_on_screen(map_, root_position(actor_puppet(std::as_const(*row)).model.player),
                                     static_cast<std::int32_t>(size & 0xffffu), static_cast<std::int32_t>(size >> 16));
}

// Looks for actor key 0 directly, which is not the same as fighter number 0. Without a tamer the
// answer is false.
bool SceneBattleHost::tamer_busy() {
    const auto row = find_actor(actors_, 0);
    return row && animation_busy(actor_puppet(std::as_const(*row)).model.player);
}

// Falls back to the present position for a fighter with no recorded start.
battle::Position SceneBattleHost::start_position(std::uint8_t fighter) {
    if (fighter < state_.start_positions.size()) return state_.start_positions[fighter];
    return fighter_position(fighter);
}

// ---- efe_engine::EfeHost

efe_engine::EfeFighter SceneBattleHost::fighter(std::uint32_t key) {
    // Takes an actor key, and gives the default record for a key that no fighter was filed under.
    if (key >= kActorKeys || key_sizes_[key].present == 0) return {};
    std::int16_t hp = 0;
    if (battle_ != nullptr) {
        // Finds the fighter by its key to read the HP as it stands now. The HP stays 0 if there is
        // no battle or no fighter with this key.
        for (std::size_t i = 0; i < fighter_keys_.size() && i < battle_->fighters.size(); ++i) {
            if (fighter_keys_[i] == key) {
                hp = battle_->fighters[i].hp;
                break;
            }
        }
    }
    return {true, static_cast<std::uint16_t>(key_sizes_[key].kind_word & 0xffffu), hp};
}

// Stays set until the next start_effect clears the whole table.
bool SceneBattleHost::hit_flag(std::uint32_t key) { return key < kActorKeys && state_.hit_flags[key] != 0; }

void SceneBattleHost::set_hit_flag(std::uint32_t key) {
    if (key < kActorKeys) state_.hit_flags[key] = 1;
}

std::optional<efe_engine::KindSize> SceneBattleHost::kind_size(std::uint32_t kind) {
    const zendrak::CreatureType* type = creature_type(data_, kind);
    if (!type) return std::nullopt;
    return efe_engine::KindSize{static_cast<std::int16_t>(type->radius), static_cast<std::int16_t>(type->second_size)};
}

// A hidden actor is still returned, with its flag set; only a key without an actor gives nothing.
std::optional<efe_engine::EfeActor> SceneBattleHost::actor(std::uint32_t key) {
    const auto row = find_actor(actors_, key);
    if (!row) return std::nullopt;
    const puppet::Puppet& puppet = actor_puppet(*row);
    return efe_engine::EfeActor{puppet.model.skeleton, puppet.model.player.poses, actor_hidden(*row),
                                static_cast<std::int32_t>(puppet.model.objects.objects.size())};
}

void SceneBattleHost::set_actor_heading(std::uint32_t key, std::int16_t heading) {
    if (auto row = find_actor(actors_, key)) overworld::set_heading(actor_puppet(*row).model.player, heading);
}

// A key without an actor is off screen. Otherwise this is the same corner test as for a fighter,
// with the size asked for by key.
bool SceneBattleHost::actor_on_screen(std::uint32_t key) {
    if (!has_actor(key)) return false;
    const efe_engine::KindSize size = fighter_size(key);
    return scene_view::box_on_screen(map_, actor_position(key), size.radius, size.height);
}

std::optional<efe_engine::MapView> SceneBattleHost::map_view() {
    // The scroll is cut to whole numbers just as in screen_point, so effects and battle rules
    // agree on where a point lies.
    return efe_engine::MapView{map_.camera,
                               {static_cast<std::int32_t>(map_.scroll[0]), static_cast<std::int32_t>(map_.scroll[1])}};
}

}  // namespace kq::scene_view
