#include "game/scene_view/field_menu.hpp"

#include <cstdio>
#include <fmt/format.h>
#include <string>

#include "formats/menus/game_menu.hpp"
#include "game/main/game_data.hpp"
#include "game/minigames/fishing_view.hpp"
#include "game/scene_view/map_scene.hpp"
#include "game/scene_view/overlay_layer.hpp"
#include "game/scene_view/overworld.hpp"
#include "game/scene_view/trace.hpp"

namespace kq::scene_view {

namespace {

constexpr std::uint32_t kSleepy = 0x01;  // the partner's condition bit that allows sleep
constexpr std::uint8_t kFishEntry = 6;   // the chosen entry of the Fish icon

bool sleepy(const Overworld& scene) { return (scene.script_machine.state.game.partner.condition & kSleepy) != 0; }

std::string entry_name(std::uint8_t entry) {
    switch (entry) {
        case 0: return "Item";
        case 1: return "Zendrak";
        case 2: return "Player";
        case kFishEntry: return "Fish";
        default: return fmt::format("{}", entry);
    }
}

}  // namespace

Result<bool> game_menu_step(Overworld& scene) {
    if (!scene.game_menu) return false;
    game_menu::GameMenu& menu = *scene.game_menu;
    const std::uint8_t chosen =
        scene.menu_open ? menu.handle_input(scene.pad_pressed, sleepy(scene)) : game_menu::kResultNone;
    if (const auto edges = game_menu::window_anim_step(menu)) {
        scene.menu_box.rect = {double(edges->left), double(edges->top), double(edges->right - edges->left),
                               double(edges->bottom - edges->top)};
    }
    for (const std::uint8_t cue : menu.cues) scene.sound_cues.push_back(cue);
    menu.cues.clear();
    if (chosen != game_menu::kResultNone) {
        if (!menu.closing && (!menu.anim || menu.step > 4)) menu.closing = true;
        print_out(fmt::format("Menu: {}\n", entry_name(chosen)));
        scene.menu_open = 0;
        if (chosen == kFishEntry) KQ_CHECK(take_rod_out(scene));
    }
    if (menu.closing && (!menu.anim || menu.step == 0)) scene.game_menu.reset();
    return scene.menu_open != 0;
}

bool open_game_menu(Overworld& scene, const main::GameData& data) {
    if (scene.game_menu || !(scene.pad_pressed & kPadCircle)) return false;
    scene.game_menu = game_menu::GameMenu::create(data.game_menu_tables, data.font, fishing_menu_mode(scene, data),
                                                  sleepy(scene), std::nullopt);
    const game_state::Clock& clock = scene.script_machine.state.game.clock;
    print_out(fmt::format("Menu: opened at {:02}:{:02}\n", clock.hour, clock.minute));
    scene.menu_open = 1;
    scene.menu_reopened = 1;
    scene.tamer_anim_request = 1;
    scene.tamer_anim = 0;
    return true;
}

Status game_menu_layer(engine::World& world) {
    const auto scene = world.resource<Overworld>();
    const auto data = world.resource<main::GameData>();
    const auto map = world.resource<MapScene>();
    if (!scene || !data || !map || !scene->game_menu) {
        remove_layers<GameMenuLayer>(world);
        return {};
    }
    const game_state::Clock& clock = scene->script_machine.state.game.clock;
    KQ_TRY(dialogue::Bytes picture, game_menu::draw(*scene->game_menu, data->game_menu_tables, map->vram, data->font,
                                                    data->icons_4x4, clock.day, clock.year, clock.frame));
    return show_layer(world, std::move(picture), kGameMenuDepth, GameMenuLayer{});
}

}  // namespace kq::scene_view
