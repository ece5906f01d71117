#pragma once
// What field scripts ask of the scene besides text, actor motions and props:
// the partner's routines and the toilet walk, the follower record, NPCs to
// unload, sprites at actors, object visibility, the scene events of
// CALL_ROUTINE and the small records some routines keep. The script host
// records them in the map scene (`MapScene::script_requests`); the
// script-request system serves them on the field frame they were made.
// Where no scene system plays a request yet (the partner's routines, the
// scene events, the sprites), the system says so in a trace line and lets
// the waiting script go on, so that no script waits for ever.

#include <cstdint>
#include <optional>
#include <vector>

#include "base/error.hpp"
#include "engine/world.hpp"
#include "formats/script/scene.hpp"
#include "formats/script/vm.hpp"

namespace kq::scene_view {

// A partner routine asked for: CALL_ZENDRAK_ROUTINE 2 and 10 post a partner
// event with a value (pstat 5 or pstat 254), 3, 4, 7 and 9 a plain routine
// with the routine's number.
struct PartnerRoutine {
    bool event = false;
    std::uint8_t value = 0;

    bool operator==(const PartnerRoutine&) const = default;
};

// SPAWN_SPRITE_AT_ENTITY: a sprite at a node of an actor's model.
struct ActorSprite {
    std::uint8_t slot = 0;
    std::uint8_t node = 0;
    std::uint8_t sprite = 0;

    bool operator==(const ActorSprite&) const = default;
};

// The mood bubble over an actor (CALL_ROUTINE 28).
struct MoodBubble {
    bool on = false;
    std::uint8_t slot = 0;
    std::uint8_t mood = 0;
    std::uint8_t timer = 0;

    bool operator==(const MoodBubble&) const = default;
};

// A white fade of `frames` frames; with `hold` the frames go to the fade's
// hold counter (CALL_ROUTINE 45 and 46).
struct WhiteFade {
    std::uint16_t frames = 0;
    bool hold = false;

    bool operator==(const WhiteFade&) const = default;
};

// A scene event a script waits for (wait state 5): its routine.
struct SceneEvent {
    std::uint8_t routine = 0;

    bool operator==(const SceneEvent&) const = default;
};

inline constexpr std::uint16_t kEventTimerFrames = 1500;

struct ScriptRequests {
    std::optional<PartnerRoutine> partner_routine;
    std::optional<scene::ToiletRecord> toilet;       // the toilet walk asked for
    std::optional<scene::ToiletRecord> toilet_walk;  // the toilet walk the partner's toilet step runs
    std::optional<vm::FollowerRecord> follower;
    bool follower_flag = false;
    std::vector<std::uint8_t> loads;    // NPC actor slots whose model SET_ZENDRAK loaded
    std::vector<std::uint8_t> unloads;  // NPC actor slots to unload
    std::vector<ActorSprite> sprites;
    std::vector<std::uint8_t> object_visibility;  // by map object; empty until a script sets one
    std::vector<std::uint8_t> shown_visibility;   // what the map objects show of it
    std::optional<SceneEvent> scene_event;

    // The records of CALL_ROUTINE.
    std::optional<std::uint8_t> dirt_cart;  // its model while present
    bool event_b = false;
    MoodBubble mood_bubble;
    bool shadrik_rush = false;  // the ninja creature's rush waits to start
    bool gearbox = false;
    std::optional<std::uint8_t> toy_box;  // its box number while present
    std::optional<WhiteFade> white_fade;
    std::uint16_t event_timer = 0;  // field frames left

    bool operator==(const ScriptRequests&) const = default;
};

// Each field frame after the script motion (nothing without the scene, the
// data set and the map, nor while the pause holds the scene):
// - an NPC that SET_ZENDRAK loaded gets its model in the scene, one that
//   UNLOAD_ENTITY unloaded leaves it;
// - object visibility: a map object whose byte is 0 is hidden, any other
//   value shows it;
// - the toilet walk asked for starts: "Toilet: the partner goes ({x1}, {z1},
//   {x2}, {z2})", the partner's toilet step 0 with the seat as its target
//   and the record as its walk (the care system walks it and lets the
//   waiting script go on);
// - a partner routine prints "Partner routine: {event|routine} {value} on
//   map {map}; the partner's routines are not built yet" and the waiting
//   script goes on;
// - a scene event prints "Scene event {routine} on map {map}; no
//   scene system plays it yet" and the script waiting for it goes on;
// - a sprite request prints "Sprite {sprite} at node {node} of actor {slot}:
//   the scene's sprites are not built yet";
// - the event timer of CALL_ROUTINE 49 counts down.
// A model that cannot be spawned ends the frame with its error.
Status script_request_system(engine::World& world);

}  // namespace kq::scene_view
