#pragma once
// The field's scripted props as the map state drives them, on plain fields:
// the toy boxes' opening lids, the rising pedestal with its wobble, the
// dirt pile's size by its stage and where a dug clump lies ahead of the
// partner.

#include <array>
#include <cstdint>
#include <optional>

#include "formats/psx/gte.hpp"
#include "formats/psx/model.hpp"

namespace kq::chest_view {

inline constexpr std::int16_t kLidOpen = -1024;  // a quarter turn
inline constexpr std::int16_t kLidStep = 100;

// The two toy boxes: present flag, the lid angles of box 0 and box 1, and
// the selector (1 box 0 opens, 2 box 1 opens, other none).
struct ToyBoxes {
    std::uint16_t present = 0;
    std::array<std::int16_t, 2> lids{};
    std::uint8_t selector = 0;

    bool operator==(const ToyBoxes&) const = default;
};

// One frame of opening: the selected box's lid goes down by 100, not below
// -1024; any other selector changes nothing.
void open_toy_box_lid(ToyBoxes& boxes);

inline constexpr std::uint16_t kPedestalStart = 1500;
inline constexpr std::uint16_t kPedestalTop = 2000;

struct Pedestal {
    std::int16_t wobble = 0;
    std::uint16_t rise = kPedestalStart;

    bool operator==(const Pedestal&) const = default;
};

// One frame of the rise: the wobble is +5 when the rise is 10 more than a
// multiple of 20 and -5 otherwise, then the rise grows by 10; once it reaches
// 2000 it stays there and the rising flag is cleared. True on that frame.
bool step_pedestal(Pedestal& pedestal, std::uint8_t& rising);

// The pedestal mesh's key: the rise in the high half, the wobble in the low.
constexpr std::uint32_t pedestal_key(const Pedestal& p) {
    return (std::uint32_t{p.rise} << 16) | static_cast<std::uint16_t>(p.wobble);
}

// The dirt set: digging enabled, the dug clump's part (0 or 1; 2 none) and
// whether the pile shows.
inline constexpr std::uint8_t kNoDigPart = 2;
struct Dirt {
    std::uint8_t dig_enabled = 0;
    std::uint8_t dig_part = kNoDigPart;
    std::uint8_t pile_shown = 0;

    bool operator==(const Dirt&) const = default;
};

// The pile's scale (4096 = 1.0) for its stage count: stage / 15 from stage
// 6; none below (no pile).
std::optional<std::int32_t> pile_scale(std::uint8_t stage);

// Where a dug clump lies: scale 1, the reference plus (0, 0, radius + 100)
// turned by the angles (x and z added to the reference's, y the turned
// vector's alone), turned by the same angles.
model::BonePose placement_ahead(const gte::Vec3& reference, gte::AngleTriple angles, std::uint16_t radius);

}  // namespace kq::chest_view
