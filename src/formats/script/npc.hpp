#pragma once
// The NPC table of a MAP file: up to eight fixed 84-byte records of 42
// little-endian i16 words, each followed by its route waypoints. It lies in
// the entity section, after the 120 bytes of exits.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "base/error.hpp"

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

    std::int16_t kind() const { return words[1]; }  // the behaviour kind
    std::array<std::int16_t, 3> home() const { return {words[2], words[3], words[4]}; }
    std::int16_t range() const { return words[8]; }
    std::uint16_t leg_action(std::size_t leg) const { return static_cast<std::uint16_t>(words[34 + (leg & 7)]); }

    bool operator==(const NpcRecord&) const = default;
};

// The NPC records of a map whose table entry has the image counts a and b.
// Without kHasNpcs in `flags` the list is empty, but the offset word and the
// count are checked all the same.
Result<std::vector<NpcRecord>> load_table(std::span<const std::uint8_t> map, std::uint8_t count_a,
                                          std::uint8_t count_b, std::uint8_t flags);

}  // namespace kq::npc
