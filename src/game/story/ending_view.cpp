/*
 * Runs the ending's save prompt, the Save Machine's menu and the partner's farewell. Request bytes
 * on the map scene start them, and their progress is kept in the scene's story state between fixed
 * steps. menu_system opens and updates a menu, passes its outcome on as save requests and wakes
 * the waiting script; menu_layer draws that menu separately. farewell_system animates the partner
 * model and, once the farewell is over or the story asks for the title, tears down the field scene
 * and hands control to the title chain.
 */
#include "game/story/ending_view.hpp"

#include <fmt/format.h>

#include "engine/schedule.hpp"
#include "formats/menus/main_menu.hpp"
#include "formats/psx/model.hpp"
#include "formats/story/ending.hpp"
#include "formats/story/story_state.hpp"
#include "game/main/game_data.hpp"
#include "game/props/puppet.hpp"
#include "game/scene_view/actors.hpp"
#include "game/scene_view/field.hpp"
#include "game/scene_view/map_build.hpp"
#include "game/scene_view/map_scene.hpp"
#include "game/scene_view/overlay_layer.hpp"
#include "game/scene_view/overworld.hpp"
#include "game/scene_view/save_screen_view.hpp"
#include "game/scene_view/trace.hpp"
#include "game/story/title_view.hpp"

namespace kq::ending_view {

using save::Bytes;
using scene_view::print_out;

namespace {

// These numbers are also compared with the script's wait argument, so a closing menu wakes only a
// script that waits for that same event.
constexpr std::uint8_t kClearPromptEvent = 53;
constexpr std::uint8_t kSaveMachineEvent = 54;

struct EndingMenuLayer {};

// The Save Machine's 40 blocks as the menu lists them: a block's name, or
// none for an empty one (kind 0).
main_menu::ClearRecord clear_record(const std::vector<game_state::BattleRecord>& blocks, bool message_first) {
    main_menu::ClearRecord record;
    record.message_first = message_first;
    // Runs over the full block count even if the table is shorter, so entry i of the list is block
    // i of the table.
    for (std::size_t i = 0; i < kSaveBlocks; ++i) {
        if (i < blocks.size() && blocks[i].zendrak != 0) {
            record.entries.emplace_back(blocks[i].name);
        } else {
            record.entries.emplace_back(std::nullopt);
        }
    }
    return record;
}

// A refused store is reported on standard error and not passed back, so the menu carries on
// regardless.
void store(std::vector<game_state::BattleRecord>& blocks, std::size_t n, const SaveBlock& block) {
    if (const Status stored = SaveBlock::store_in_table(blocks, n, block); !stored)
        scene_view::print_error(fmt::format("kq-game: Save Machine: {}\n", stored.error().message));
}

void open(scene_view::Overworld& scene, scene_view::MapScene& map, const main::GameData& data) {
    yova::StoryState& st = scene.story;
    save::State& state = scene.script_machine.state;
    const Bytes name = data.partner_name.value_or(Bytes{});
    // One request is taken per call, the prompt first; a Save Machine request made at the same
    // time stays set until the prompt has closed.
    if (map.ending_prompt_request != 0) {
        map.ending_prompt_request = 0;
        // The partner goes into the last block before the prompt is even shown, so declining the
        // save does not undo it.
        store(state.battle_records, kSaveBlocks - 1, SaveBlock::from_record(partner_record(state, name)));
        st.ending_menu = main_menu::MainMenu::new_ending_prompt(data.main_menu_tables.cursor_lists);
        st.ending_event = kClearPromptEvent;
        print_out("Ending: the clear-data save menu\n");
    } else if (map.save_machine_request != 0) {
        map.save_machine_request = 0;
        st.ending_menu = main_menu::MainMenu::new_clear_save(
            data.main_menu_tables.cursor_lists, clear_record(state.battle_records, st.save_machine_message != 0));
        st.ending_event = kSaveMachineEvent;
        print_out(fmt::format("Save Machine: menu 0x{:02x}\n",
                              static_cast<std::uint8_t>(st.ending_menu->next_screen & 0xFF)));
    }
}

}  // namespace

// Takes the maximum HP and MP rather than the current ones, and the first three moves. The name
// comes from the caller, as it is not read from the save state.
game_state::BattleRecord partner_record(const save::State& state, const Bytes& name) {
    const game_state::Partner& p = state.game.partner;
    game_state::BattleRecord r;
    r.zendrak = p.kind;
    r.name = name;
    r.hp = p.max_hp;
    r.mp = p.max_mp;
    r.offense = p.offense;
    r.defense = p.defense;
    r.speed = p.speed;
    r.brains = p.brains;
    r.discipline = p.discipline;
    r.moves = {p.moves[0], p.moves[1], p.moves[2]};
    return r;
}

void menu_system(engine::World& world) {
    auto scene = world.resource_mut<scene_view::Overworld>();
    auto map = world.resource_mut<scene_view::MapScene>();
    const auto data = world.resource<main::GameData>();
    if (!scene || !map || !data || scene->frozen) return;
    yova::StoryState& st = scene->story;
    // A menu opened here gets its first update in this same step, with the buttons pressed in it.
    if (!st.ending_menu) open(*scene, *map, *data);
    if (!st.ending_menu) return;

    main_menu::MainMenu& menu = *st.ending_menu;
    // Remembered before the update so that the registration below runs once, in the step where
    // `cleared` turns true, and not again while the menu stays open.
    const bool was_cleared = menu.cleared;
    const bool closed = menu.update(data->main_menu_tables, data->font, scene->pad_pressed);
    for (const std::uint8_t cue : menu.cues) scene->sound_cues.push_back(cue);
    // The cues are now queued in the scene; left here, they would be queued again in the next
    // step.
    menu.cues.clear();
    save::State& state = scene->script_machine.state;
    if (st.ending_event == kSaveMachineEvent && menu.cleared && !was_cleared) {
        // The partner goes into the chosen block.
        const auto block = static_cast<std::size_t>(std::max<std::int64_t>(menu.chosen_entry, 0));
        // A negative `chosen_entry` was raised to 0 above, so it means the first block.
        store(state.battle_records, block,
              SaveBlock::from_partner(partner_record(state, data->partner_name.value_or(Bytes{}))));
        print_out(fmt::format("Save Machine: the partner registered in block {}\n", block));
    }
    if (!closed) return;

    // The prompt writes the clear save into the slot chosen; the Save
    // Machine's registration is kept by saving into the game's own slot.
    const bool written = menu.save_request.has_value() || (st.ending_event == kSaveMachineEvent && menu.cleared);
    // For the Save Machine a registration counts as written even when the menu names no slot;
    // `save_slot_request` then keeps its value.
    if (written) {
        scene->save_request = 1;
        if (menu.save_request) scene->save_slot_request = *menu.save_request;
        if (st.ending_event == kClearPromptEvent) scene->clear_data_save = 1;
    }
    print_out(fmt::format("{} {}\n", st.ending_event == kClearPromptEvent ? "Ending: clear save" : "Save Machine: save",
                          written ? "written" : "declined"));
    vm::ScriptMachine& thread = scene->script_machine;
    // A script waiting for something else, or not waiting at all, is left alone.
    if (thread.wait == vm::WaitState::HostRoutine && thread.wait_arg == st.ending_event)
        thread.wait = vm::WaitState::Running;
    // `menu` refers to the object destroyed here, so it must not be used after this line; the
    // event number is cleared last because the message and the wake-up above read it.
    st.ending_menu.reset();
    st.ending_event = 0;
}

namespace {

// The partner model's points, object after object.
std::vector<std::array<std::int32_t, 3>> model_points(const puppet::Puppet& partner) {
    // A particle's `origin` is an index into this flat list, so the order of objects and vertices
    // matters. The vertices are the model's own, with no pose applied.
    std::vector<std::array<std::int32_t, 3>> points;
    for (const model::TmdObject& object : partner.model.objects.objects)
        for (const model::SVector& v : object.vertices) points.push_back({v.x, v.y, v.z});
    return points;
}

// The field scene goes: its entities (the map's and the actors'), then its
// state; the title chain starts afresh at the closing movie (or straight at
// the landing when the game asked to leave to the title) and takes the rest
// of a scripted walk.
Status hand_back(engine::World& world, bool movies) {
    // The rest of the walk has to be taken out while the scene is torn down, and is put into
    // TitleRun after the return to the landing. If that return fails, or there is no TitleRun, the
    // walk is dropped.
    std::optional<scene_view::WalkQueue> walk = title_view::tear_down_scene(world);
    KQ_CHECK(title_view::return_to_landing(world, movies));
    if (auto run = world.resource_mut<title_view::TitleRun>()) run->walk = std::move(walk);
    return {};
}

}  // namespace

Status farewell_system(engine::World& world) {
    // The decision to leave is carried out of the block below, so that the scene and map handles
    // and the partner pointer are gone before hand_back removes what they refer to.
    bool leave = false;
    bool movies = true;
    {
        auto scene = world.resource_mut<scene_view::Overworld>();
        auto map = world.resource_mut<scene_view::MapScene>();
        if (!scene || !map || scene->frozen) return {};
        yova::StoryState& st = scene->story;
        puppet::Puppet* partner = scene_view::find_actors(world).puppets[scene_view::kPartnerSlot];
        if (map->farewell_request != 0) {
            // The request is spent in any case: a farewell already running is not restarted, and
            // without a partner there is only the error line.
            map->farewell_request = 0;
            if (!st.farewell && partner) {
                st.farewell = start_farewell(partner->model.vram);
                scene->sound_cues.push_back(kFarewellStartCue);
                print_out("Ending: the farewell starts\n");
            } else if (!partner) {
                scene_view::print_error("kq-game: farewell: no partner on the field\n");
            }
        }
        // Leaving to the title comes before a running farewell and skips the closing movie.
        if (st.leave_to_title != 0) {
            leave = true;
            movies = false;
        } else if (st.farewell && st.farewell->frame == -2) {
            leave = true;
        } else if (st.farewell && partner) {
            FarewellState& f = *st.farewell;
            const auto points = model_points(*partner);
            const FarewellFrame out = step_farewell(f, points.size(), st.rng);
            // Other sizes, such as an empty palette, mean no new colours in this frame. The
            // rectangle takes 16 x 24 = 384 colours, and the dirty flag marks the model's textures
            // as out of date.
            if (out.palette.size() == kFarewellColours) {
                KQ_CHECK(vram::upload_rect(partner->model.vram, 0, kFarewellPaletteY, 16, 24, out.palette));
                partner->textures_dirty = true;
            }
            anim::AnimPlayer& player = partner->model.player;
            // The same angle goes to all three axes of the first pose.
            if (out.spin) player.poses[0].rotation = gte::AngleTriple::of(*out.spin, *out.spin, *out.spin);
            if (out.reposition) {
                // A particle whose origin lies beyond the model's points keeps its position.
                for (Particle& p : f.particles)
                    if (p.origin < points.size()) p.position = particle_position(p, points[p.origin]);
            }
            for (const std::uint16_t cue : out.cues) scene->sound_cues.push_back(cue);
            // -2 marks the end for the next call, which then leaves the scene; this frame's
            // colours, positions and sounds are thus still applied.
            if (out.done && f.frame == -1) {
                f.frame = -2;
                print_out("Ending: the farewell is over; the game loop ends (MAIN_STATE 3)\n");
            }
        }
    }
    if (!leave) return {};
    return hand_back(world, movies);
}

// The menu is rendered at each call and compared with the shown image byte by byte, so no change
// flag is needed. A missing image counts as different, and more than one sprite also leads to a
// fresh layer.
Status menu_layer(engine::World& world) {
    const auto scene = world.resource<scene_view::Overworld>();
    const auto data = world.resource<main::GameData>();
    if (!scene || !data || !scene->story.ending_menu) {
        scene_view::remove_layers<EndingMenuLayer>(world);
        return {};
    }
    std::vector<std::uint8_t> picture =
        scene->story.ending_menu->render(data->main_menu_tables, data->font, data->icons_4x4);
    std::size_t shown = 0;
    bool same = false;
    const engine::Assets<engine::Image>& images = engine::assets<engine::Image>(world);
    for (auto [sprite] : world.query<const engine::Sprite, engine::With<EndingMenuLayer>>()) {
        ++shown;
        const engine::Image* image = images.get(sprite.image);
        same = image != nullptr && image->data == picture;
    }
    if (shown == 1 && same) return {};
    return scene_view::show_layer(world, std::move(picture), scene_view::kSaveScreenDepth, EndingMenuLayer{});
}

void EndingViewPlugin::build(engine::App& app) const {
    // Both systems that change the story state run in the fixed step, within the field set. The
    // drawing runs in Update, so after several fixed steps in a row only the latest menu state is
    // drawn.
    app.add_system(engine::FixedUpdate, menu_system).in_set(scene_view::kFieldSet);
    app.add_system(engine::FixedUpdate, farewell_system).in_set(scene_view::kFieldSet);
    app.add_system(engine::Update, menu_layer);
}

}  // namespace kq::ending_view
