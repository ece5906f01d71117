#pragma once
// Small rules of the field scene's layer and world-entity systems: the HUD's
// clock record, the dialogue owner's comparison and the off-screen test of
// a world point.

#include <array>
#include <cstdint>

#include "formats/script/map_camera.hpp"

namespace kq::scene_view {

// The clock the HUD shows.
struct HudClock {
    std::int32_t value = 0;
    std::int32_t second_value = 0;
    std::int32_t hour = 0;  // 0..23
    std::int32_t minute = 0;
    std::uint8_t mode = 0;  // bits 2-3 of the state byte
    std::uint32_t partner_value = 0;
    bool blink = false;  // true while counter mod 10 < 5

    bool operator==(const HudClock&) const = default;
};

// The value and the second value as given, the hour folded into 0..23, the
// minute, the mode from bits 2-3 of `state`, the partner record's value and
// the blink flag of `counter`.
HudClock hud_clock(std::int32_t value, std::int32_t second_value, std::int32_t hour, std::int32_t minute,
                   std::uint8_t state, std::uint32_t partner_value, std::uint32_t counter);

// A dialogue owner: its kind and what the kinds that need more compare.
struct Speaker {
    std::uint8_t kind = 0;
    std::uint8_t byte = 0;                  // kinds 2 and 6 to 8
    std::array<std::uint16_t, 4> values{};  // kinds 6 to 8

    bool operator==(const Speaker&) const = default;
};

// Equal kinds and: for kind 2 the byte, for kinds 6 to 8 the four values and
// the byte; every other kind by its kind alone.
bool same_speaker(const Speaker& a, const Speaker& b);

// Whether the world point lies outside the width x height box centred on
// the screen: off when it is not in front of the camera (depth <= 0), else
// when its background-image point less `offset` and (160, 120) lies outside
// +-width / 2 or +-height / 2 (the edges are on the screen).
bool is_off_screen(const map::ViewCamera& camera, const map::Vec3d& point, const std::array<std::int32_t, 2>& offset,
                   std::int32_t width, std::int32_t height);

}  // namespace kq::scene_view
