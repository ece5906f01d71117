#pragma once
// The naming screen inside a field scene: when a script asks for it (the
// map's naming request), the step system opens it on the stored name of the
// tamer or the partner, passes it the field's pad words while its windows
// are open, stores the name it gives and releases the waiting script once
// both windows have closed; the draw system shows it on the scene picture's
// overlay, in the entity that carries NamingLayer.

#include "base/error.hpp"
#include "engine/app.hpp"
#include "engine/world.hpp"

namespace kq::naming_view {

// The overlay sprite of the naming screen.
struct NamingLayer {};

// Where the naming screen lies among the overlay's screens.
inline constexpr float kNamingDepth = 50.0f;

// One field frame (after the field's pad step): the request ("Naming: the
// {tamer|partner} (flags {})"), the pad words, the windows, the input, the
// cues into the scene's cue codes, the name taken ("Naming: {name}") and
// the script released from its wait (state 5, code 32).
void naming_step_system(engine::World& world);

// Each frame: the open screen drawn into the NamingLayer sprite (spawned on
// the first frame, despawned once the screen is closed).
Status naming_draw_system(engine::World& world);

struct NamingViewPlugin {
    void build(engine::App& app) const;
};

}  // namespace kq::naming_view
