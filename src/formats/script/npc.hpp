#pragma once
// The NPC table of a MAP file: up to eight fixed 84-byte records of 42
// little-endian i16 words, each followed by its route waypoints. It lies in
// the entity section, after the 120 bytes of exits.
//
// And one NPC's behaviour a frame: walking its route of up to eight legs
// (walk, run, wait, loop) and reacting to the tamer by its kind (watch the
// tamer, rush at the tamer's spot and walk home, chase the tamer and walk
// home), each step through the step test and wall sliding of `overworld`.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "base/error.hpp"
#include "formats/script/overworld.hpp"

namespace kq::npc {

inline constexpr std::uint32_t kMaxNpcs = 8;
inline constexpr std::uint32_t kRecordWords = 42;
inline constexpr std::uint32_t kRecordSize = 2 * kRecordWords;  // 84
inline constexpr std::uint32_t kMaxWaypoints = 64;
inline constexpr std::uint32_t kWaypointSize = 6;
inline constexpr std::uint32_t kCountOffset = 120;  // in the entity section
inline constexpr std::uint8_t kHasNpcs = 0x80;      // the map flag that says the table is used

struct Waypoint {
    std::int16_t x = 0;  // also the wait time of a wait leg
    std::int16_t y = 0;
    std::int16_t z = 0;

    bool operator==(const Waypoint&) const = default;
};

struct NpcRecord {
    std::array<std::int16_t, kRecordWords> words{};  // as stored
    std::vector<Waypoint> waypoints;

    std::int16_t type() const { return words[0]; }  // the creature type the map entry gives its model
    std::int16_t kind() const { return words[1]; }  // the behaviour kind
    std::array<std::int16_t, 3> home() const { return {words[2], words[3], words[4]}; }
    std::int16_t heading() const { return words[5]; }                            // the heading it is placed with
    std::uint8_t script() const { return static_cast<std::uint8_t>(words[6]); }  // its script code and talk section
    std::int16_t range() const { return words[8]; }
    std::uint16_t leg_action(std::size_t leg) const { return static_cast<std::uint16_t>(words[34 + (leg & 7)]); }

    bool operator==(const NpcRecord&) const = default;
};

// The NPC records of a map whose table entry has the image counts a and b.
// Without kHasNpcs in `flags` the list is empty, but the offset word and the
// count are checked all the same.
Result<std::vector<NpcRecord>> load_table(std::span<const std::uint8_t> map, std::uint8_t count_a, std::uint8_t count_b,
                                          std::uint8_t flags);

// ---------------------------------------------------------------------------
// Behaviour.

// Leg actions.
inline constexpr std::uint16_t kLegWait = 0;
inline constexpr std::uint16_t kLegWalk = 1;
inline constexpr std::uint16_t kLegRun = 2;
inline constexpr std::uint16_t kLegLoop = 0xFFFF;  // back to leg 0; other values stand still
inline constexpr std::size_t kLegs = 8;

// Animations of an NPC model.
inline constexpr std::uint8_t kAnimStand = 0;
inline constexpr std::uint8_t kAnimWalk = 2;
inline constexpr std::uint8_t kAnimRun = 4;

inline constexpr std::int16_t kTurnStep = 113;
inline constexpr std::int16_t kRushPause = 40;  // frames a rusher stands before walking home
inline constexpr std::int16_t kChaseRest = 80;  // frames a chaser rests at home

// One NPC's state in the NPC system; zeroed at the start (leg 0, phase 0).
struct NpcState {
    overworld::StepResult last_step;
    std::uint8_t leg = 0;
    std::array<std::int32_t, 3> target{};
    std::int16_t counter = 0;
    std::uint8_t leg_started = 0;
    std::uint8_t stopped = 0;    // set by the NPC system
    std::uint8_t animation = 0;  // the animation last switched to
    std::uint8_t phase = 0;      // 0: following the route

    bool operator==(const NpcState&) const = default;
};

// Where the tamer stands: x and z of collider slot 0.
struct TamerSpot {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t z = 0;
};

// True when the tamer lies strictly inside the record's trigger box.
bool in_box(const NpcRecord& record, const TamerSpot& tamer);
// True when (x + z) - (tx + tz) of the NPC's root and the tamer lies below
// (6 r / 10) squared: a sum of differences, not a distance.
bool near(const NpcRecord& record, const overworld::Mover& model, const TamerSpot& tamer);

// One frame of the NPC: true when its step was blocked by the tamer (slot
// 0) and both bump flags are set; the model's move flag is then 0. A paused
// or stopped NPC, or a world without an active slot 0, does nothing.
bool update(NpcState& state, const NpcRecord& record, overworld::Mover& model, std::size_t own_slot,
            std::int16_t radius, bool bump_enabled, const overworld::StepWorld& world, bool paused, bool bump_allowed);

// The three reactions, one phase a frame; `update` calls them.
void face_tamer(NpcState& state, const NpcRecord& record, overworld::Mover& model, const TamerSpot& tamer);
void rush(NpcState& state, const NpcRecord& record, overworld::Mover& model, const TamerSpot& tamer);
// `still_on` says whether the chase's trigger still holds.
void chase(NpcState& state, const NpcRecord& record, overworld::Mover& model, const TamerSpot& tamer,
           std::uint8_t animation, bool still_on);

}  // namespace kq::npc
