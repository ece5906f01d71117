/*
 * Turns the running battle's window counters into plain menu descriptions, then draws them as one
 * layer. The layer keeps the descriptions it was drawn from, and each frame's new ones are
 * compared with them to decide whether to redraw. Both windows share one picture, so a change in
 * either redraws both. Battle state is only read here.
 */
#include "game/scene_view/command_menu_view.hpp"

#include <algorithm>
#include <cstdio>

#include "formats/battle/effect_placement.hpp"
#include "formats/battle/moves.hpp"
#include "game/main/game_data.hpp"
#include "game/scene_view/battle_scene.hpp"
#include "game/scene_view/map_scene.hpp"
#include "game/scene_view/overlay_layer.hpp"
#include "game/scene_view/overworld.hpp"

namespace kq::scene_view {

namespace {

// The cap is applied at 64 bits, before narrowing; otherwise a counter of 256 would wrap to step 0
// instead of staying at 7.
std::uint8_t step_of(std::uint64_t counter) { return static_cast<std::uint8_t>(std::min<std::uint64_t>(counter, 7)); }

}  // namespace

command_menu::MenuEntry menu_entry(std::uint16_t kind, std::uint8_t code, const main::GameData& data) {
    command_menu::MenuEntry e;
    const moves::MoveTable* table = data.moves.get();
    e.move = effect_number(table, kind, code);
    // Returning here leaves the attribute and name at their defaults, and keeps kNoMove from being
    // used as an index into the tables.
    if (e.move == moves::kNoMove) return e;
    if (table != nullptr) e.attribute = moves::get(*table, e.move).kind;
    if (e.move < data.command_names.size()) e.name = data.command_names[e.move];
    return e;
}

std::vector<command_menu::MenuEntry> menu_entries(std::uint16_t kind, const std::array<std::uint8_t, 4>& codes,
                                                  const main::GameData& data) {
    std::vector<command_menu::MenuEntry> out;
    for (const std::uint8_t code : codes) out.push_back(menu_entry(kind, code, data));
    return out;
}

std::optional<command_menu::CommandMenu> partner_menu(const SceneBattle& b, std::uint16_t kind,
                                                      const std::array<std::uint8_t, 4>& moves,
                                                      const main::GameData& data) {
    if (b.battle_state == BattleState::None || b.start_countdown != 0) return std::nullopt;
    command_menu::CommandMenu m;
    m.x_step = step_of(b.command_window.menu_steps[3]);
    m.y_step = step_of(b.command_window.menu_steps[4]);
    // Layout values above 5 fall back to pattern 5, again capped before the cast to a byte.
    m.pattern = static_cast<std::uint8_t>(std::min<std::uint64_t>(b.command_layout, 5));
    m.entries = menu_entries(kind, moves, data);
    m.row = static_cast<std::uint32_t>(b.command_cursor);
    m.rows = static_cast<std::uint32_t>(b.command_count);
    return m;
}

std::optional<command_menu::CommandMenu> player2_menu(const SceneBattle& b, const main::GameData& data) {
    if (!b.versus || b.versus->active != 1 || b.battle_state == BattleState::None || b.start_countdown != 0) {
        return std::nullopt;
    }
    const Versus& v = *b.versus;
    std::uint16_t kind = 0;
    // These defaults stand until a second fighter exists, so the window can be described before
    // the battle object is built.
    std::array<std::uint8_t, 4> moves{moves::kNoMove, moves::kNoMove, moves::kNoMove, moves::kNoMove};
    if (b.battle && b.battle->fighters.size() >= 2) {
        kind = b.battle->fighters[1].creature_type;
        moves = b.battle->fighters[1].move_codes;
    }
    command_menu::CommandMenu m;
    m.x_step = step_of(v.menu_steps[3]);
    m.y_step = step_of(v.menu_steps[4]);
    m.entries = menu_entries(kind, moves, data);
    // Must follow the entries, as the pattern is chosen by their count, which is four here because
    // each code yields an entry.
    m.pattern = command_menu::two_player_pattern(m.entries.size());
    m.row = static_cast<std::uint32_t>(v.command_cursor);
    m.rows = static_cast<std::uint32_t>(v.command_count);
    return m;
}

Status command_menu_layer_system(engine::World& world) {
    const auto scene = world.resource<Overworld>();
    const auto data = world.resource<main::GameData>();
    const auto map = world.resource<MapScene>();
    if (!scene || !data || !map) return {};
    std::optional<command_menu::CommandMenu> menu;
    std::optional<command_menu::CommandMenu> second;
    if (scene->battle) {
        const game_state::Partner& p = scene->script_machine.state.game.partner;
        menu = partner_menu(*scene->battle, p.kind, p.moves, *data);
        second = player2_menu(*scene->battle, *data);
    }
    // Player 2's window is never shown alone: without the partner's menu the whole layer goes.
    if (!menu) {
        remove_layers<CommandMenuLayer>(world);
        return {};
    }
    for (auto [e] : world.query<engine::Entity, engine::With<CommandMenuLayer>>()) {
        if (const auto* layer = world.get<CommandMenuLayer>(e);
            layer && layer->shown == *menu && layer->second == second) {
            return {};
        }
    }
    // Drawing comes before the menus are moved into the layer below. If it fails, the old layer
    // stays, and since its stored menus still differ, the next frame tries again.
    auto picture = second ? command_menu::draw_two_player(*menu, *second, map->vram, data->font)
                          : command_menu::draw(*menu, map->vram, data->font);
    if (!picture) return {};
    const Status shown = show_layer(world, std::move(*picture), kCommandMenuDepth,
                                    CommandMenuLayer{std::move(*menu), std::move(second)});
    // The error is printed and not returned, so a failed layer does not make this system fail.
    if (!shown) std::fprintf(stderr, "kq-game: command menu: %s\n", shown.error().message.c_str());
    return {};
}

}  // namespace kq::scene_view
