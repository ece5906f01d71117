#pragma once
// The systems that show the map, in their frame order. The scene's picture
// and the first map's entities are made at start-up; the systems that count
// field frames (scroll, doors, palette, text-box anchor, the puppets'
// animation) step in the fixed step after the field system; the systems
// that draw (lights, relighting, overlays) run every display frame, the
// overlays after the systems that change their state.

#include <string_view>

#include "engine/app.hpp"
#include "engine/world.hpp"

namespace kq::scene_view {

// The fixed-step set of the map's systems, after the field's.
inline constexpr std::string_view kMapSet = "map";

// The scene picture and the first map's entities (start-up, or the title
// chain's hand-over); nothing without a map.
Status map_view_setup(engine::World& world);

struct MapViewPlugin {
    void build(engine::App& app) const;
};

}  // namespace kq::scene_view
