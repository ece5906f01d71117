#pragma once
// The ending on the field: the clear-data save prompt (a script's scene
// event 53) and the Save Machine menu (scene event 54), both the main menu's
// screens shown over the scene, each stepped with the pads until it closes
// and then letting the script waiting on its event run on; the farewell and
// the hand-back to the title chain.

#include "base/error.hpp"
#include "engine/app.hpp"
#include "formats/state/game_state.hpp"
#include "formats/state/save.hpp"

namespace kq::ending_view {

// The partner as the Save Machine stores it: its kind, name, top HP and MP,
// its stats, discipline and first three moves.
game_state::BattleRecord partner_record(const save::State& state, const save::Bytes& name);

// Opens the menu a request asks for (none while one is open), steps the open
// one with the frame's pads and, once it closes, says how and lets the
// waiting script run on.
void menu_system(engine::World& world);

// The farewell (a script's scene event 48; a second one while it runs is
// ignored): each fixed step fades the partner's palettes in its own VRAM,
// spins it and places the particles on its model; once it is over, and
// when the game asks to leave to the title, the field scene is torn down
// and the title chain starts afresh (the closing movie, then the landing;
// straight to the landing when leaving to the title).
Status farewell_system(engine::World& world);

// The open menu drawn as an overlay picture, drawn again only when it
// changes; gone once the menu closes.
Status menu_layer(engine::World& world);

struct EndingViewPlugin {
    void build(engine::App& app) const;
};

}  // namespace kq::ending_view
