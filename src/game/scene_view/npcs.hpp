#pragma once
// The field's NPCs: each loaded NPC walks its route and reacts to the tamer
// (npc::update) once a frame, and one that bumps into the tamer on the
// open field with its auto-talk set starts its script section by itself.

#include "base/error.hpp"
#include "engine/world.hpp"

namespace kq::scene_view {

// One frame of the NPCs (nothing outside the field, during a map change,
// while the pause holds the scene, or without the map or the data set). Of the NPCs that ask to talk in a frame the
// last in slot order starts its section, with the line "Autotalk: NPC script {section} (script {script})".
Status npc_system(engine::World& world);

}  // namespace kq::scene_view
