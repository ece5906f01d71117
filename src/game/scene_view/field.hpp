#pragma once
// The field system and the plugins of the scene's input and its fixed step.
//
// The field runs on the fixed step, one field frame a step (50/3 Hz). A field
// frame reads the pads, renews the blocked cells of chests and scripted
// walls, and then runs a map change under way, or the script thread while a
// section runs, or else the field itself: the debug call and the map-head
// events, the tournament check and the tamer's walk with what it touches
// (NPCs to talk to, exits, script tiles, the toilet). The partner, the
// scripted motions, the NPCs and the time of day follow in their own systems
// of the same set, then the puppets take their animation step.

#include <cstdint>

#include "base/error.hpp"
#include "engine/app.hpp"
#include "engine/world.hpp"

namespace kq::vm {
struct ScriptMachine;
}

namespace kq::scene_view {

// The set of the field's fixed-step systems.
inline constexpr std::string_view kFieldSet = "field";

// Whether the scene is frozen this frame (the pause holds it): the systems
// that count field frames wait meanwhile.
bool scene_held(const engine::World& world);

// MAPHEAD sections the field starts.
inline constexpr std::uint16_t kAutopilotSection = 0x4dd;
inline constexpr std::uint16_t kDeathSection = 0x4de;
inline constexpr std::uint16_t kToiletSection = 0x4e2;
inline constexpr std::uint16_t kWavruskSection = 0x4e4;

// Tile codes of the tamer's step: script tiles start on touch below 80 and
// on Cross from 80; 120 is the toilet.
inline constexpr std::uint8_t kFirstScriptTile = 51;
inline constexpr std::uint8_t kFirstCrossTile = 80;
inline constexpr std::uint8_t kLastScriptTile = 109;
inline constexpr std::uint8_t kToiletTile = 120;

// The frames a held direction must leave the tamer in place before the
// scripted walk reports it stuck.
inline constexpr std::int32_t kStuckFrames = 60;

// The script the field starts the map's sections in: the one the map's
// head named with SET_SCRIPT (0, MAPHEAD, when it named none).
std::uint16_t current_script(const vm::ScriptMachine& machine);

// One field frame on the `Overworld` resource (nothing without it, nor
// while the scene is frozen by the pause). Script
// errors are printed ("kq-game: script: {}") and stop the thread; an error of
// the tamer's animation ends the frame and is returned.
Status field_system(engine::World& world);

// The black veil of the scene's fade, over the whole picture (its overlay
// layer, in front of the other screens); nothing before the scene has a map.
inline constexpr float kVeilDepth = 500.0f;
Status spawn_veil(engine::World& world);

// Pads for every mode: inserts the `Pads` resource and reads the gamepads
// once a frame in PreUpdate.
struct PadsPlugin {
    void build(engine::App& app) const;
};

// The field's systems in the fixed step, the fade among them, and the
// scene's veil each frame.
struct FieldPlugin {
    void build(engine::App& app) const;
};

}  // namespace kq::scene_view
