#pragma once
// Map entry: one field map loaded whole into a new map scene and field
// block, with the tamer and the partner placed at the chosen exit (or where
// a loaded save or the debug presets put them), and the NPC models of the
// map's NPC table. The caller commits the entered map (its sound bank, its
// resources) only when the whole entry succeeded, so that a failed entry
// leaves the previous map as it was.

#include <array>
#include <cstdint>
#include <optional>

#include "base/error.hpp"
#include "formats/script/map_camera.hpp"
#include "game/scene_view/map_scene.hpp"
#include "game/scene_view/overworld.hpp"

namespace kq::main {
struct GameData;
}

namespace kq::world {

struct MapRequest {
    std::uint16_t map_id = 0;
    std::uint64_t exit = 0;
    // `--tamer-at X,Z`: the tamer at (X, 0, Z), the partner at (X + 200, 0, Z).
    std::optional<std::array<std::int32_t, 2>> tamer_at;
    // `--partner-at PX,PY`: the partner where the ray of this background
    // pixel meets the ground.
    std::optional<map::Vec2d> partner_pixel;
    std::int16_t hour = 8;  // the clock's hour: the starting palette and time of day
};

struct EnteredMap {
    scene_view::MapScene scene;
    scene_view::MapField field;
};

// Texture placements of the two fixed actors.
inline constexpr zendrak::TexturePlacement kTamerPlacement = zendrak::TexturePlacement::of(0x0015, 0x7a00, 0, 0);
inline constexpr zendrak::TexturePlacement kPartnerPlacement = zendrak::TexturePlacement::of(0x0015, 0x7a01, 0, 128);

// Loads the map: its files, tile textures, VRAM with its embedded images,
// camera, objects, doors, exits, the two actors (the tamer of creature row
// 0, the partner of the data set's partner type), its NPC table (placing
// the NPCs only with the data set's whole-NPC-table switch), collision, view
// heading, tamer path and starting palette. A loaded save's pending
// placement and tamer path are used and, on success, taken out of the data
// set. The first failure ends the entry with its message (for example "exit
// must be 0..9" or "that pixel does not see the ground").
Result<EnteredMap> enter_map(main::GameData& data, const MapRequest& request);

// Gives the map's NPCs their models in table order: each distinct creature
// type takes the next of five model slots; an NPC of a sixth type prints
// "NPC {index} ({type}): no free model slot" and one whose model cannot be
// read or built prints "NPC {index} ({type}): {message}", and is skipped. A
// placed NPC prints "NPC {index}: {type} at ({x}, {y}, {z}), script {code}, AI
// {kind}" and is loaded into its slot. Only a failing placement ends it.
Status spawn_npcs(main::GameData& data, scene_view::MapScene& scene);

// Gives NPC slot `slot` a model of creature type `type` when its NPC record
// has that type (true); false, with nothing changed, otherwise. A sixth
// distinct type fails with "NPC slot {slot}: no free model slot".
Result<bool> load_npc_slot(main::GameData& data, scene_view::MapScene& scene, std::uint8_t type, std::uint8_t slot);

}  // namespace kq::world
