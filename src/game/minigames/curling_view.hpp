#pragma once
// Curling on the field. A script's CALL_ZENDRAK_ROUTINE 1 raises the map's
// curling request; the next fixed step clears it and sets a match up from
// /KAR_REL.BIN, the boot executable and /ETCDAT/KARRING.TMD, with the racks
// and obstacles drawn from the game's random state. From then on the match
// steps once a fixed step on the field's pads (the rules of
// formats/minigames/curling_driver.hpp over the map camera and its scroll):
// its sounds go to the scene's queues, its motions restart the actors'
// animations and its ring lights hide the board's map objects. When it ends
// its result goes to pstat 0x79 and the script waiting on the routine
// (WAIT_FOR_ENTITY 201) runs on.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "base/error.hpp"
#include "engine/app.hpp"
#include "engine/world.hpp"
#include "formats/minigames/curling_draw.hpp"
#include "formats/minigames/curling_driver.hpp"
#include "game/props/puppet.hpp"

namespace kq::main {
struct GameData;
}
namespace kq::scene_view {
struct Overworld;
struct MapScene;
}  // namespace kq::scene_view

namespace kq::curling_view {

// A new match in the scene state from the disc's files, replacing the old
// one, and its trace line printed. On failure the error is returned and the
// old match, the random state and the pstat values are untouched.
Status setup_match(scene_view::Overworld& scene, main::GameData& data);

// A failed set-up releases the waiting script, which reads pstat 0x79 as it
// is: prints "kq-game: curling: {}" and sets `routine_done`.
void setup_failed(scene_view::Overworld& scene, const Error& error);

// One driver step of the match in the scene state, if there is one: the
// step on the field's pads over the map's camera; the match's sound
// requests to the scene's queues (a stone's sound b as (8, b), the throw's
// as the kept sound 9, a throw's end as the stop of kept sound 9, a menu
// sound b as (0, b)); its state line printed; at its end pstat 0x79 set,
// `routine_done` set, the finish line printed and the match freed. The
// motions and the ring lights are returned for the world's part.
struct DriveResult {
    std::array<bool, 4> board{};
    std::vector<curling::Motion> motions;
};
std::optional<DriveResult> drive_match(scene_view::Overworld& scene, scene_view::MapScene& map, main::GameData& data);

// The scene's curling system, once a fixed step: a raised request sets a
// match up (its failure told and the script released), then the match's
// driver step; its motions restart the animations of the actors they name
// (0 the tamer, 1 the partner, others the actor slot of that number) and
// ring k's map objects (curling_draw::kBoardObjects) are hidden while ring
// k is lit.
void curling_system(engine::World& world);

// The two layers of the match on the scene picture's overlay: the message
// box (the rules question, the messages) and the score display (the aiming
// guide, the stone pointer, both scores, the power gauge, the board pieces),
// each one sprite drawn afresh each frame from the match and the map's VRAM;
// none while no match runs (and no box while it is closed). A picture that
// cannot be drawn is returned as the system's error.
struct BoxLayer {};
struct HudLayer {};
inline constexpr float kBoxDepth = -0.85f;
inline constexpr float kHudDepth = -0.88f;
Status box_layer(engine::World& world);
Status hud_layer(engine::World& world);

// The stones in 3D: the ring model's object of each drawn stone (its model
// number), turned by its `turn` about the vertical and standing at its
// place. Stones on the ice are props of the scene's 3D view; stones in a
// rack (a negative state) are props of the rack layer, which the rack
// camera shows as two columns at the picture's sides, the tamer's on the
// left, one row a slot, the rows beside the stone pointer's. The props are
// built again only when the list of drawn stones changes; the rack camera
// lives while the match does. An object the ring model does not have is
// told and left out.
struct StoneModels {};
struct RackCamera {};
inline constexpr unsigned kRackLayer = 7;
inline constexpr int kRackOrder = 12;  // after the 3D view, before the overlay
struct StoneSystem {
    std::optional<std::vector<curling_draw::StoneEntry>> kept;
    puppet::TextureCache textures;
    Status operator()(engine::World& world);
};

struct CurlingViewPlugin {
    void build(engine::App& app) const;
};

}  // namespace kq::curling_view
