#pragma once
// The field system and the plugins of the scene's input.
//
// The field runs on the fixed step, one field frame a step (50/3 Hz). For now
// a field frame is its pad step: the held and pressed words of both players
// from the keyboard, the gamepads, the pointer or the scripted walk queue.

#include "base/error.hpp"
#include "engine/app.hpp"
#include "engine/world.hpp"

namespace kq::scene_view {

// The set of the field's fixed-step systems.
inline constexpr std::string_view kFieldSet = "field";

// Whether the scene is frozen this frame (the pause holds it): the systems
// that count field frames wait meanwhile.
bool scene_held(const engine::World& world);

// One field frame on the `Overworld` resource (nothing without it, nor
// while the scene is frozen by the pause).
void field_system(engine::World& world);

// The black veil of the scene's fade, over the whole picture (its overlay
// layer, in front of the other screens); nothing before the scene has a map.
inline constexpr float kVeilDepth = 500.0f;
Status spawn_veil(engine::World& world);

// Pads for every mode: inserts the `Pads` resource and reads the gamepads
// once a frame in PreUpdate.
struct PadsPlugin {
    void build(engine::App& app) const;
};

// The field's systems in the fixed step, the fade among them, and the veil
// each frame.
struct FieldPlugin {
    void build(engine::App& app) const;
};

}  // namespace kq::scene_view
