#pragma once
// What the shadow and item systems read of the field scene besides the map
// scene (camera, VRAM and item slots in MapScene, the collision grid in the
// Overworld's field block), as small resources and components of their own
// until the field's systems that own them come: the pending drops, the
// throw, the field-shown flag, the icon palettes, the actors' shadow sizes
// and the death-and-rebirth phase.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace kq::props {

struct PendingDrop {
    std::uint8_t item = 0;
    std::array<std::int32_t, 3> position{};
};

// Items the field logic dropped this frame, placed and emptied by the drop
// system (resource).
struct PendingDrops {
    std::vector<PendingDrop> drops;
};

// The item in flight (resource): whether one is being thrown, which, and
// where it is now.
struct ThrowState {
    bool throwing = false;
    std::optional<std::uint8_t> item;
    std::array<std::int32_t, 3> position{};
};

// Whether the field is on screen (resource); item props are kept and made
// only then.
struct FieldShown {
    bool shown = true;
};

// The item icons' palette rows by item number (resource).
struct ItemIconPalettes {
    std::vector<std::uint8_t> rows;
};

// An actor that casts a ground shadow (component): its world position, its
// shadow size (the shadow's half side) and whether it is hidden this frame.
struct ShadowCaster {
    std::array<std::int32_t, 3> position{};
    std::uint16_t size = 0;
    bool hidden = false;
};

// The death-and-rebirth sequence's phase byte while one runs (resource).
struct PhaseGate {
    std::optional<std::uint8_t> sequence_phase;
};

}  // namespace kq::props
