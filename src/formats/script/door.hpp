#pragma once
// Doors: up to six 3D props a map, from the door table of the boot
// executable (DOOR_MAPDATA, 24 records of 54 bytes; the map-table entry's
// door id n chooses record n - 1), their models "/DOOR/DOOR{:02}.TMD", and
// the frame step with which an opening or closing door moves, by model
// number.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/error.hpp"

namespace kq::door {

inline constexpr std::uint32_t kTableAddress = 0x8012ab58;  // DOOR_MAPDATA
inline constexpr std::uint32_t kRecordSize = 54;
inline constexpr std::uint32_t kRecordCount = 24;
inline constexpr std::size_t kSlots = 6;
inline constexpr std::uint16_t kSideSlideMap = 129;  // the map whose sliding doors move along z

// One record of the table; a negative model number leaves its slot empty.
struct DoorRecord {
    std::array<std::int8_t, kSlots> models{-1, -1, -1, -1, -1, -1};
    std::array<std::int16_t, kSlots> x{};
    std::array<std::int16_t, kSlots> y{};
    std::array<std::int16_t, kSlots> z{};
    std::array<std::int16_t, kSlots> rotation{};

    bool operator==(const DoorRecord&) const = default;
};

struct Door {
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::int16_t z = 0;
    std::int16_t rotation = 0;
    std::uint8_t model = 0;

    bool operator==(const Door&) const = default;
};

// A door of the current map as the scene moves it.
struct DoorObject {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t z = 0;
    std::int16_t tilt = 0;
    std::int16_t heading = 0;
    std::int16_t held = 0;  // a third angle, always 0
    std::int16_t closed_heading = 0;
    std::uint8_t model = 0;

    bool operator==(const DoorObject&) const = default;
};

// The record of door id `id` (an empty record for 0). Failures: "doors id {}
// is past the table" (25 and more), "DOOR_MAPDATA is outside the
// executable", "DOOR_MAPDATA is truncated", and the executable's own.
Result<DoorRecord> read_door_record(std::span<const std::uint8_t> exe_bytes, std::uint8_t id);

// Walks the slots of a record: the next slot at or after `slot` that holds a
// door, with `slot` moved past it; none at the end.
std::optional<Door> next_door(const DoorRecord& record, std::size_t& slot);

// The doors of door id `id` in slot order.
Result<std::vector<Door>> read_doors(std::span<const std::uint8_t> exe_bytes, std::uint8_t id);

// "/DOOR/DOOR{:02}.TMD" with the door's model number.
std::string model_path(const Door& door);
std::string model_path(std::uint8_t model);

DoorObject object_record(const Door& door);

// True when the door's model number makes it move at all.
bool moves(std::uint8_t model);

// One frame of a door move with `step` (+1 or -1 as a rule), counting frames
// in `frame`: true when the move is done (the counter is then back at 0).
// A model that moves nothing is done at once, so that nothing waits on it
// for ever.
bool animate_step(DoorObject& door, std::uint8_t& frame, std::int8_t step, std::uint16_t map_id);

}  // namespace kq::door
