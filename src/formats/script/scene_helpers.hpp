#pragma once
// Small rules of the field scene that are pure functions: the time-of-day
// class of an hour and the palette it picks, palette look-ups of index
// images, widened placements, the steps of a span, doors and their leaves,
// the map objects' depths, the music cue of a song, the starting values of
// the scene's sub-record, and the daily test of a tournament registration.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "formats/psx/gte.hpp"
#include "formats/script/door.hpp"
#include "formats/script/map.hpp"
#include "formats/script/map_camera.hpp"
#include "formats/state/save.hpp"

namespace kq::scene_view {

// The time-of-day class of an hour (the phase of the map's palettes):
// 0 for 16..19 (evening), 2 for 6..15 (day), 1 otherwise (night).
std::uint8_t map_kind(std::uint16_t hour);

// Map flag bit: the map has no time of day (it keeps palette 0).
inline constexpr std::uint8_t kNoTimeOfDay = 0x40;

// The palette of an hour's class on a map with `flags` and `palettes`
// palettes: 0 with kNoTimeOfDay; else 1 in the evening, 2 at night, 0 by day,
// and 0 when that palette is not below `palettes`.
std::uint32_t kind_limit(std::uint16_t hour, std::uint8_t flags, std::uint32_t palettes);

// Each index through the table (widened to 32 bits); a negative index or
// one past the table gives 0.
std::vector<std::uint32_t> map_indices(std::span<const std::int16_t> indices, std::span<const std::uint16_t> table);

// A placement as the executable packs it, and widened.
struct PackedPlacement {
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::int16_t z = 0;
    std::uint16_t angle = 0;
    std::uint8_t flag = 0;

    bool operator==(const PackedPlacement&) const = default;
};
struct WidePlacement {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t z = 0;
    std::uint32_t heading = 0;  // the angle shifted left by 16
    std::uint32_t heading_copy = 0;
    std::uint8_t flag = 0;

    bool operator==(const WidePlacement&) const = default;
};
WidePlacement widen_placement(const PackedPlacement& placement);

// A door's placement once or twice: a double door (model 10) has its second
// leaf 680 units along z, toward -z when its heading (the second angle) is
// negative, with that angle negated; every other field is copied.
inline constexpr std::uint8_t kDoubleDoorModel = 10;
inline constexpr std::int32_t kDoubleDoorSpan = 680;
struct DoublePlacement {
    std::array<door::DoorObject, 2> placements{};
    std::uint8_t count = 1;

    bool operator==(const DoublePlacement&) const = default;
};
DoublePlacement double_placement(const door::DoorObject& door);

// One leaf of a door as its model is drawn: the model number, the position
// and the three angles (tilt, heading and the third).
struct DoorLeaf {
    std::uint8_t model = 0;
    gte::Vec3 position{};
    gte::AngleTriple angles{};

    bool operator==(const DoorLeaf&) const = default;
};
// The leaves of a door in its current pose (one, or two for a double door).
std::vector<DoorLeaf> door_parts(const door::DoorObject& door);

// The door records' images: one 8-byte result a 30-byte record, each made by
// the door loader's rule from the record and the map's object images; only
// the collection is done here.
using DoorImageRecord = std::array<std::uint8_t, 30>;
using DoorImages = std::array<std::uint8_t, 8>;
using DoorImageRule = std::function<DoorImages(const DoorImageRecord&, std::span<const map::ObjectImage>)>;
std::vector<DoorImages> collect_door_images(std::span<const DoorImageRecord> records,
                                            std::span<const map::ObjectImage> images, const DoorImageRule& rule);

// The depth of each map object (placement) through the map camera: its
// depth slot when it is visible, none otherwise. A quad of the object is
// drawn at four times its slot.
std::vector<std::optional<std::int32_t>> object_depths(const map::MapObjects& objects, const map::MapCamera& camera);

// The music code of a cue: (song, kind, value) -> (code, flag).
struct CueCode {
    std::uint16_t code = 0;
    std::uint8_t flag = 0;

    bool operator==(const CueCode&) const = default;
};
// Kind 0: the song with flag 1 when value - 6 (16 bits) is above 14, else 0;
// kinds 2, 3, 4: the song's high byte with low byte 0x06, 0x0b, 0x0f and flag
// 2; kinds 5/6, 7/8, 9/10: low byte 0x15, 0x1a, 0x1b with flag 0/1; any
// other kind: the song with flag 0.
CueCode cue_code(std::uint16_t song, std::uint8_t kind, std::uint16_t value);

// The way from one two-axis point to another cut into m equal steps, m = n
// when n > 1, else 1: the per-step quotient and remainder of each axis
// (truncating) and the steps left. Camera moves and pans walk it.
struct SpanSteps {
    std::array<std::int32_t, 2> start{};
    std::array<std::int32_t, 2> end{};
    std::array<std::int32_t, 2> quotient{};
    std::array<std::int32_t, 2> remainder{};
    std::uint16_t steps = 0;

    bool operator==(const SpanSteps&) const = default;
};
SpanSteps span_steps(const std::array<std::int32_t, 2>& start, const std::array<std::int32_t, 2>& end, std::uint8_t n);

// The scene's sub-record of small states that the later field systems share.
// Only its starting values are fixed here; what each means belongs to the
// system that uses it.
inline constexpr std::int16_t kNoValue = 32767;
struct SceneSubstate {
    std::vector<std::uint32_t> first_list;
    std::vector<std::uint32_t> second_list;
    std::array<std::int16_t, 23> values{};  // kNoValue when none
    std::int32_t identifier = -1;
    std::int32_t slot = -1;
    std::array<std::uint8_t, 400> table{};
    std::array<std::uint8_t, 118> first_block{};
    std::array<std::uint8_t, 601> second_block{};
    std::uint8_t byte_slot = 255;
    std::int32_t other_slot = -2;
    std::uint8_t head_event_flag = 1;  // set by the field system on map-head events
    std::array<std::uint32_t, 4> start_words{};

    bool operator==(const SceneSubstate&) const = default;
};
inline constexpr std::array<std::uint32_t, 4> kSubstateStartWords = {0x0013cc25, 0x0909cccc, 0x00080000, 0x25800000};

// Puts the sub-record in its starting state: lists empty, the 23 values
// none, identifier and slot -1, the table and blocks zeroed, the byte slot
// 255, the other slot -2, the head-event flag 1 and the four start words.
void reset_scene_substate(SceneSubstate& substate);

// ---- The tournament registration ----

// MAPHEAD sections of the tournament day.
inline constexpr std::uint16_t kTournamentDaySection = 0x4d9;
inline constexpr std::uint16_t kTournamentLapsedSection = 0x4da;
// Triggers: registered; the day's first and second reminders.
inline constexpr std::uint16_t kRegisteredTrigger = 37;
inline constexpr std::uint16_t kFirstReminderTrigger = 38;
inline constexpr std::uint16_t kSecondReminderTrigger = 39;
// Pstats: the registered partner kind and the tournament day.
inline constexpr std::uint8_t kRegisteredKindPstat = 4;
inline constexpr std::uint8_t kTournamentDayPstat = 2;

enum class TournamentAction : std::uint8_t { None, Dropped, Start };

struct TournamentCheck {
    TournamentAction action = TournamentAction::None;
    std::uint16_t section = 0;  // with Start: the MAPHEAD section
    std::uint16_t trigger = 0;  // with Start: the trigger to clear

    bool operator==(const TournamentCheck&) const = default;
};

// Each field frame: with the registration trigger set, a partner of another
// kind than the registered one drops the registration; on a free field from
// 12:00 on (`minute` of the day) with a tournament day set (pstat 2 not
// negative as a signed byte), another day or 23:01 and later lets it lapse
// (section 0x4da, clearing the registration), and on the day itself the
// reminder of the afternoon (trigger 38, before 20:00) or of the evening
// (trigger 39) starts section 0x4d9 once.
TournamentCheck tournament_check(const save::State& state, std::uint8_t partner_kind, std::int32_t day,
                                 std::int32_t minute, bool free);

}  // namespace kq::scene_view
