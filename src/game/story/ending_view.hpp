#pragma once
// The ending's menus on the field: the clear-data save prompt (a script's
// scene event 53) and the Save Machine menu (scene event 54), both the main
// menu's screens shown over the scene. Each is stepped with the pads until it
// closes; the script waiting on its scene event then runs on.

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

// The open menu drawn as an overlay picture, drawn again only when it
// changes; gone once the menu closes.
Status menu_layer(engine::World& world);

struct EndingViewPlugin {
    void build(engine::App& app) const;
};

}  // namespace kq::ending_view
