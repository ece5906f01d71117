#pragma once
// The pause of the field game: Start pauses and resumes it. The toggle
// watches the scene's pad words in the fixed step just before the field
// frame and freezes the scene while paused; the view shows the pause screen
// as a layer over the scene.

#include <cstdint>

#include "base/error.hpp"
#include "engine/app.hpp"
#include "engine/world.hpp"
#include "formats/psx/pad.hpp"

namespace kq::pause_view {

using pad::kPadStart;
// The sound of both the pause and the resume: effect 3 of bank slot 0.
inline constexpr std::uint8_t kPauseBank = 0;
inline constexpr std::uint8_t kPauseSound = 3;
// The pause screen lies on the scene picture's overlay layer, in front of
// its other screens.
inline constexpr float kLayerDepth = 0.95f;

struct Pause {
    bool paused = false;
    std::uint16_t pad = 0;  // the pad word of the last paused frame

    bool operator==(const Pause&) const = default;
};

// Marks the sprite that shows the pause screen.
struct PauseLayer {};

// The toggle (fixed step, while the scene state exists). Running: a newly
// pressed Start in the scene's pad-edge word pauses, unless the scene is
// frozen already; the scene's held word is kept as the pause's pad word.
// Paused: this frame's word is taken from the scripted pad input when the
// scene has one, else from the keyboard and pads; Start pressed again (set
// now, clear in the pause's pad word) resumes and becomes the scene's held
// word, so the press does not reach the scene. Both push the sound (0, 3)
// and print "Pause" or "Pause over".
void toggle_system(engine::World& world);

// The view (every frame): while paused and without a layer, draws the pause
// screen with the data set's caption and shows it as a sprite at depth 0.95;
// not paused, removes every layer.
Status view_system(engine::World& world);

// Inserts `Pause`, the toggle into the fixed step (add it before the field's
// plugin: the toggle runs just before the field frame) and the view into
// Update.
struct PausePlugin {
    void build(engine::App& app) const;
};

}  // namespace kq::pause_view
