#pragma once
// Small records and rules the scene's battle driver and battle frame use
// while a field battle runs, each a plain function of its arguments: random
// spark points and shuffles from the battle's generator, the popups of
// numbers and texts over the 320 x 240 overlay (the death countdown is one),
// stat sums with their caps, the walk back along the tamer's path, the
// effect request and wave records, the particle quads of a healing burst and
// filters over the fighters.
//
// The generator is the PlayStation's: x = x * 1103515245 + 12345; a draw is
// (x >> 16) & 0x7fff of the new state.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "formats/battle/battle.hpp"
#include "formats/state/save.hpp"

namespace kq::scene_view {

using Bytes = std::vector<std::uint8_t>;
using Point16 = std::array<std::int16_t, 3>;

// ---- Random points

// Ten rounds of four draws: a half width c = r1 mod 30 + 30 and a depth
// d = r2 mod 400 + 800 turned by the angles ((r3 >> 1) & 0x7ff, r4, 0); the
// round's points are R (c, 0, d) and R (-c, 0, d), each coordinate cut to
// 16 bits.
std::array<Point16, 20> spark_pairs(std::uint32_t& state);
// Sixteen rounds of five draws: c = r1 mod 50 + 50, d = r2 mod 400 + 800,
// angles (r3, r4, r5); the points R (c, 0, d) then R (-c, 0, d).
std::array<Point16, 32> spark_list(std::uint32_t& state);

// ---- Slide records

struct SlidePoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t z = 0;
    std::array<std::int32_t, 2> counters{};

    bool operator==(const SlidePoint&) const = default;
};

// An order of the numbers 0..31, its counters and five points.
struct SlideRecord {
    std::array<std::uint64_t, 32> order{};
    std::array<std::int32_t, 8> counters{};
    std::array<SlidePoint, 5> points{};
    std::array<std::uint16_t, 2> steps{};
    std::uint8_t last = 0;

    bool operator==(const SlideRecord&) const = default;
};

// 0..31 shuffled: for i = 0..31 entry i is swapped with entry (x >> 26) & 31,
// x the state after one more step. Five points (0, -700, 220), counters 0.
SlideRecord new_shuffle_record(battle::RngCell& rng);
// The same shuffle two entries a round: for i = 1, 3, .. 31 entry i - 1 is
// swapped with entry (x1 >> 26) & 31 and entry i with (x2 >> 26) & 31, x1
// and x2 the next two states.
SlideRecord new_shuffle_record_pairs(battle::RngCell& rng);
// 0..31 in order; points (-250, 0, -780), (-50, 0, -780), (100, 0, -780),
// (260, 0, -780), (0, 0, -780); counters 0; the last flag set.
SlideRecord new_slide_record();

// ---- Popups

inline constexpr std::uint16_t kPopupGlyph = 493;
// Frames before a popup's age starts over (its pulse and rise repeat).
inline constexpr std::uint16_t kPopupCycle = 30;

// A number or glyph popup over the overlay, placed from the screen centre.
struct Popup {
    bool active = false;
    std::int32_t x = 0;  // -140..140
    std::int32_t y = 0;  // -100..100
    std::uint16_t frame = 0;
    std::uint16_t age = 0;  // 0..kPopupCycle - 1
    std::int32_t scale = 4096;
    std::int32_t rise = 0;  // 16.16
    std::uint16_t glyph = kPopupGlyph;

    bool operator==(const Popup&) const = default;
};

Popup new_popup(std::int32_t x, std::int32_t y);
// One frame unless paused: the frame counter and the age go up (the age
// starts over at kPopupCycle). Age 0 sets the scale to 4096 and the rise to 0;
// ages 1..3 add 409 to the scale and 4..6 take it off again; below age 20
// every third age turns the glyph 493 -> 494 -> 495 -> 493; from age 20 the
// popup rises 4 units a frame while its scale shrinks by a tenth of 4096.
void step_popup(Popup& popup, bool paused);

// The death countdown over a downed partner is a popup.
inline Popup new_death_countdown(std::int32_t x, std::int32_t y) { return new_popup(x, y); }
inline void step_death_countdown(Popup& countdown, bool paused) { step_popup(countdown, paused); }

// A text popup: its box is (length rounded down to even) x 4 + 8 wide and
// stays within -140..140; y within -100..100.
struct TextPopup {
    Bytes text;
    Bytes second;
    std::int32_t width = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint32_t counter = 0;

    bool operator==(const TextPopup&) const = default;
};
TextPopup new_text_popup(Bytes text, Bytes second, std::int32_t x, std::int32_t y);

// Codes 8..11 take entry code - 8 of the fixed table, codes 1..n entry
// code - 1 of the names; other codes give nothing.
std::span<const std::uint8_t> fighter_name_entry(std::span<const Bytes> names, std::uint8_t code,
                                                 std::span<const Bytes, 4> fixed);

// ---- Stats

// Max HP, max MP, offense, defense, speed and brains.
using StatVector = std::array<std::int16_t, 6>;
// Lane by lane stat + gain in 16 bits; a positive gain is capped at 9999 for
// max HP and max MP and at 999 for the other four.
StatVector add_stats_capped(const StatVector& stats, const StatVector& gains);

// ", rings {}" with the ring count when the rings flag is set, else nothing.
std::string rings_suffix(bool rings, std::uint8_t count);

// ---- The walk back along the tamer's path

// A tile's centre: (tx x 100 - 4950, 4950 - ty x 100).
std::array<std::int32_t, 2> tile_centre(save::Cell tile);

struct HeadPoint {
    std::int32_t x = 0;
    std::int32_t z = 0;
    bool done = false;

    bool operator==(const HeadPoint&) const = default;
};

// The point to head for from `tile`: the newest cell of the path (dropped
// when the walker stands on it); with the path used up, the centre of
// `home`; once on `home`, the point 3000 units ahead of `position` along
// (heading & 0xfff) ^ 0x800, done.
HeadPoint head_point_at(save::TamerPath& path, save::Cell tile, save::Cell home, std::array<std::int32_t, 2> position,
                        std::int32_t heading);
// head_point_at with the path's start cell as home.
HeadPoint head_point(save::TamerPath& path, save::Cell tile, std::array<std::int32_t, 2> position,
                     std::int32_t heading);

// ---- Effect records

// The effect request slot of the partner-status system: 39 entries (index
// -1, value 0) and its header.
struct SlotEntry {
    std::int16_t index = -1;
    std::int16_t value = 0;

    bool operator==(const SlotEntry&) const = default;
};
struct SlotTable {
    std::array<SlotEntry, 39> entries{};
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::int16_t z = 0;
    std::int32_t size = 0;
    std::uint8_t value = 0;

    bool operator==(const SlotTable&) const = default;
};
// The header (base x, -a - 70, base z), size b x 6 / 5 toward zero, value.
SlotTable new_slot_table(std::array<std::int16_t, 2> base, std::int32_t a, std::int32_t b, std::uint8_t value);

// A wave effect: eight entries and three parameters, made once.
struct WaveRecord {
    bool active = false;
    std::array<SlotEntry, 8> entries{};
    std::int32_t spread = 0;     // a x 15
    std::int32_t amplitude = 0;  // b / 10
    std::int32_t count = 0;      // a

    bool operator==(const WaveRecord&) const = default;
};
// Nothing when the record is active; else it becomes active with cleared
// entries and the parameters (a x 15, b / 10, a).
void new_wave_record(WaveRecord& wave, std::int32_t a, std::int32_t b);

// A particle quad of a healing burst (24 bytes in the game's record).
struct ParticleQuad {
    std::int32_t kind = 25;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t z = 0;
    std::int16_t u = 0;
    std::int16_t v = 0;
    std::int32_t fade = 4080;

    bool operator==(const ParticleQuad&) const = default;
};
// One quad an entry: the position times 16 (y from y - height), the entry's
// two values.
std::vector<ParticleQuad> quad_list(const battle::Position& position, std::int32_t height,
                                    std::span<const std::array<std::int16_t, 2>> entries);

// ---- Fighter filters

// A fighter slot as the filters see it: present, its root position and kind.
struct FighterSpot {
    bool present = false;
    battle::Position position{};
    std::uint16_t kind = 0;
};

// Keeps, in order, the keys of 9 or less whose NPC exists, whose spot is
// present and whose position passes `visible` with its kind's radius and
// height (0, 0 past the table); returns how many were removed.
std::size_t keep_visible_fighters(
    std::vector<std::uint8_t>& keys, std::span<const FighterSpot> spots,
    const std::function<bool(std::uint8_t)>& npc_exists, std::span<const std::array<std::int16_t, 2>> kind_sizes,
    const std::function<bool(const battle::Position&, std::int16_t, std::int16_t)>& visible);

// From the first fighter of [begin, end) whose flags have bit 15: that
// index, then every later one up to the next with the bit.
std::vector<std::uint8_t> enemy_groups(std::span<const battle::Fighter> fighters, std::size_t begin, std::size_t end);

// The indices of [begin, end) other than `own` (and below the fighter count)
// whose HP minus pending damage (16 bits) is positive.
std::vector<std::uint8_t> living_fighters(std::span<const battle::Fighter> fighters, std::uint8_t own,
                                          std::size_t begin, std::size_t end);

}  // namespace kq::scene_view
