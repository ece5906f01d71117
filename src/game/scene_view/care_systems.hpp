#pragma once
// The field's small systems around the partner's care, once a field frame in
// the field's set after the field system: the clock and the partner's needs
// (its events become care actions), the partner-state slots, the healing
// sparkle, the partner's model built again after a change of kind, and the
// map's message window.

#include <cstdint>
#include <vector>

#include "base/error.hpp"
#include "engine/app.hpp"
#include "engine/world.hpp"

namespace kq::main {
struct GameData;
}

namespace kq::scene_view {

struct MapScene;

// The name of a care event in the trace lines.
const char* care_event_name(std::uint8_t code);

// The partner's sleep class on this map: 1 or 2 when the kind's field byte
// is among the first or the second four values of the map's day record (its
// two set-up blocks as eight little-endian words), else 0.
std::uint8_t sleep_class(const MapScene& map, const main::GameData& data);

// The message of a sick partner: its display name in colour 10 with the
// data set's label text after it, as a text layer's bytes.
std::vector<std::uint8_t> sickness_message(const main::GameData& data);

// Not while paused. The HUD panel slides; the play time runs; during a map
// change the clock holds (the control flag cleared, and set again when the
// change is over and no script holds the scene); otherwise the clock ticks
// ("Clock: year {} day {} {:02}:00" when the hour changes) and, with the map
// and the data set, the partner's needs run: each event prints its "Partner:"
// line, the stats are held in their ranges, and an evolution, a poop, a
// death or a sickness starts what follows it.
Status clock_system(engine::World& world);

// The partner-state slots: while any is in use or piles wait to be shown,
// each slot ages a frame (freed after 14), then every waiting pile's place
// takes a free slot (dropped when all 60 are in use).
Status effect_slot_system(engine::World& world);

// Not while paused: a running healing sparkle takes its step and ends when
// it is over.
Status scripted_effects_system(engine::World& world);

// When asked (Overworld::refresh_partner), the partner's model is built again
// for its current kind, at its place and heading, standing.
Status partner_reload_system(engine::World& world);

// The map's message window: its box takes its step; once it has closed the
// window is free.
Status message_window_system(engine::World& world);

// The systems above in the field's set, after the field's own, and the save
// screen's layer (save_screen_view.hpp) each frame.
struct CarePlugin {
    void build(engine::App& app) const;
};

}  // namespace kq::scene_view
