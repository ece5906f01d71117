#pragma once
// The partner's mood bubble on screen: placed over the partner's head from
// its kind's anchor on the posed model, drawn in software into a 320 x 240
// picture, and shown as one sprite of the picture's overlay.

#include <optional>

#include "base/error.hpp"
#include "engine/world.hpp"
#include "formats/psx/model.hpp"
#include "formats/script/bubble.hpp"
#include "formats/script/map_camera.hpp"
#include "formats/script/mood_bubble.hpp"

namespace kq::scene_view {

// The bubble layer's marker.
// The bubble's layer, with what its picture was drawn from: the kind, the
// frame, the scale, the timer while the symbol shows (and kSymbolFrames
// after) and the placement. The layer is drawn again only when they change.
struct MoodSprite {
    std::uint8_t kind = 0;
    std::uint8_t frame = 0;
    std::uint16_t scale = 0;
    std::int16_t timer = 0;
    bubble::Placement placement{};

    bool operator==(const MoodSprite&) const = default;
};

inline constexpr float kBubbleDepth = -1.5f;

// A bone of the partner's model and a point in that bone's space.
struct BubbleAnchor {
    std::size_t bone = 0;
    model::Vec3d point{};
};

// The anchor of the partner kind: the effect anchor table's row through the
// per-kind remap table (both read with the bubble's assets).
BubbleAnchor bubble_anchor(const bubble::BubbleAssets& assets, std::uint8_t kind);

// Where the bubble shows for a world point (the anchor raised by the
// bubble's y): its screen point less the scroll, its view depth and the
// focal length; none for a point behind the camera.
std::optional<bubble::Placement> bubble_placement(const map::MapCamera& camera,
                                                  const std::array<std::uint32_t, 2>& scroll,
                                                  const model::Vec3d& point);

// Every frame: without a shown bubble, the scene or the partner's model the
// layer goes; otherwise the bubble is drawn at the partner's anchor and the
// layer gets the new picture. A point behind the camera keeps the layer as
// it is; a drawing or picture error prints a "kq-game:" line and keeps it.
Status bubble_system(engine::World& world);

}  // namespace kq::scene_view
