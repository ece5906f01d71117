#include "game/scene_view/field.hpp"

#include <fmt/format.h>

#include "engine/assets.hpp"
#include "engine/input.hpp"
#include "engine/render.hpp"
#include "engine/transform.hpp"
#include "formats/script/collision.hpp"
#include "formats/script/scene_helpers.hpp"
#include "game/main/game_data.hpp"
#include "game/minigames/fishing_view.hpp"
#include "game/scene_view/actors.hpp"
#include "game/scene_view/battle_entry.hpp"
#include "game/scene_view/battle_setup.hpp"
#include "game/scene_view/care.hpp"
#include "game/scene_view/fade.hpp"
#include "game/scene_view/field_menu.hpp"
#include "game/scene_view/field_menus.hpp"
#include "game/scene_view/map_change.hpp"
#include "game/scene_view/map_scene.hpp"
#include "game/scene_view/npcs.hpp"
#include "game/scene_view/overworld.hpp"
#include "game/scene_view/pads.hpp"
#include "game/scene_view/scene_host.hpp"
#include "game/scene_view/scene_picture.hpp"
#include "game/scene_view/script_motion.hpp"
#include "game/scene_view/script_requests.hpp"
#include "game/scene_view/time_of_day.hpp"
#include "game/scene_view/trace.hpp"

namespace kq::scene_view {

namespace {

constexpr std::uint16_t kPadCross = 0x0040;
constexpr std::uint8_t kTalkOnTouch = 1;
constexpr std::uint8_t kTamerStand = 0;

// What one field frame works on; the data set and the map may be missing.
struct Frame {
    engine::World& world;
    Overworld& scene;
    main::GameData* data = nullptr;
    MapScene* map = nullptr;
    Actors actors;

    vm::ScriptMachine& machine() { return scene.script_machine; }
    bool loaded() const { return data != nullptr && map != nullptr; }
};

Status start_animation(anim::AnimPlayer& player, std::uint8_t animation) {
    KQ_TRY(const bool started, anim::start_animation(player, animation));
    (void)started;  // an empty slot plays nothing
    return {};
}

// The scene's host of the frame, with its pad words (the data set and the
// map must be there).
SceneHost make_host(Frame& f) {
    SceneHost host(script_table(*f.data), *f.map, f.data);
    host.set_pads(f.scene.pad_pressed, f.scene.pad_held);
    return host;
}

// Starts a section with the scene's host (nothing without the data set and
// the map).
void start_section(Frame& f, std::uint16_t script, std::uint16_t section, std::uint8_t owner) {
    if (!f.loaded()) return;
    SceneHost host = make_host(f);
    vm::start_section(f.machine(), host, script, section, owner);
}

// One frame of the running thread; an error is printed and stops it.
void run_script_frame(Frame& f) {
    if (!f.loaded()) return;
    SceneHost host = make_host(f);
    if (const Status ran = vm::run_frame(host, f.machine()); !ran) {
        print_error(fmt::format("kq-game: script: {}\n", ran.error().message));
        vm::stop(f.machine(), host);
    }
}

// Chests keep the 4 x 4 cells around them blocked, and so do the walls the
// scripts set.
void renew_blockers(Frame& f) {
    if (!f.map) return;
    std::vector<std::uint8_t>& grid = f.scene.map_field.collision;
    for (const scene::ChestSlot& chest : f.map->chests) {
        if (chest.state == scene::kChestFree) continue;
        for (std::int32_t dz = -2; dz <= 1; ++dz) {
            for (std::int32_t dx = -2; dx <= 1; ++dx) {
                collision::block_cell(grid, static_cast<std::uint16_t>(chest.column + dx),
                                      static_cast<std::uint16_t>(chest.row + dz));
            }
        }
    }
    for (const scene::Cell& cell : f.map->blocked_cells) {
        collision::block_cell(grid, static_cast<std::uint16_t>(cell[0]), static_cast<std::uint16_t>(cell[1]));
    }
}

// ---- The script branch

constexpr std::array<const char*, 4> kOutcomeNames = {"Lost", "Fled", "Won", "Draw"};

// A thread waiting for its battle takes the outcome of the battle that ended
// (used up), else the command line's (which answers every battle); with
// neither it waits on while the battle is fought.
void battle_wait(Frame& f) {
    vm::ScriptMachine& m = f.machine();
    Overworld& s = f.scene;
    if (m.wait != vm::WaitState::InBattle || !f.loaded()) return;
    const char* source = "fought";
    std::uint8_t outcome = s.battle_outcome;
    if (outcome != kNone) {
        s.battle_outcome = kNone;
    } else {
        source = "debug";
        outcome = s.debug_outcome;
    }
    if (outcome == kNone) return;
    game_state::GameState& game = m.state.game;
    const std::uint32_t after = partner::apply_battle_outcome(
        game, f.data->needs_tables, static_cast<partner::BattleOutcome>(outcome), f.map->flags());
    print_out(
        fmt::format("Battle: {} ({}) -> {:02}:{:02}, happiness {}, discipline {}, tiredness {}, "
                    "AfterBattle {{ daytime: {}, skip_daytime: {} }}\n",
                    source, outcome < kOutcomeNames.size() ? kOutcomeNames[outcome] : "None", game.clock.hour,
                    game.clock.minute, game.partner.happiness, game.partner.discipline, game.partner.tiredness,
                    partner::result_byte(after, 1), partner::result_byte(after, 0)));
    // The music holds its silence after a battle that was not won.
    f.data->hold_silence = outcome != static_cast<std::uint8_t>(partner::BattleOutcome::Won);
    SceneHost host = make_host(f);
    // A thread that cannot go on after its battle stops, as after a script
    // error: left waiting, it would take the outcome again every frame.
    if (const Status resumed = vm::resume_after_battle(m, host, outcome); !resumed) {
        print_error(fmt::format("kq-game: battle: {}\n", resumed.error().message));
        vm::stop(m, host);
    }
}

Status script_branch(Frame& f) {
    battle_wait(f);
    if (!f.machine().stopped) run_script_frame(f);
    vm::ScriptMachine& m = f.machine();
    if (!m.stopped && m.wait == vm::WaitState::Warp) {
        const std::uint8_t exit = static_cast<std::uint8_t>(m.delay & 0xFF);
        print_out(fmt::format("Script warp: to map {} exit {}\n", m.wait_arg, exit));
        start_map_change(f.scene, m.wait_arg, exit, true);
    }
    anim::AnimPlayer* tamer = f.actors.player(kTamerSlot);
    if (f.scene.turn_request && tamer) {
        f.scene.turn_request = 0;
        const gte::Vec3& at = actor_position(*tamer);
        overworld::set_heading(*tamer, overworld::heading_to(f.scene.turn_z - at[2], f.scene.turn_x - at[0]));
    }
    // A tamer left walking by the field stands while the script runs, unless a
    // script moves it.
    const bool moved = f.map && f.map->motions.contains(kTamerSlot);
    if (tamer && !moved && (tamer->animation == 2 || tamer->animation == 3) && tamer->state == anim::kStatePlaying) {
        KQ_CHECK(start_animation(*tamer, kTamerStand));
    }
    return {};
}

// ---- The field branch

// The debug call and the pending map-head events; true when one started.
bool map_head_events(Frame& f) {
    Overworld& s = f.scene;
    if (s.debug_call.pending) {
        s.debug_call.pending = false;
        if (f.loaded()) {
            print_out(fmt::format("Debug call: script {} section {}\n", s.debug_call.script, s.debug_call.section));
            start_section(f, s.debug_call.script, s.debug_call.section, 0);
            return true;
        }
    }
    const struct {
        std::uint8_t& flag;
        const char* line;
        std::uint16_t section;
    } events[] = {
        {s.pending_autopilot, "Auto Pilot: map head section 0x4dd\n", kAutopilotSection},
        {s.pending_wavrusk, "Wavrusk: map head section 0x4e4\n", kWavruskSection},
        {s.pending_death, "Death: map head section 0x4de\n", kDeathSection},
    };
    for (const auto& event : events) {
        if (!event.flag) continue;
        event.flag = 0;
        if (!f.loaded()) continue;
        print_out(event.line);
        start_section(f, 0, event.section, 0);
        return true;
    }
    return false;
}

bool field_is_free(const Overworld& s) {
    return s.evolution_step == kNone && s.toilet_step == kNone && s.feed_step == kNone && s.scripted_sequence == -1 &&
           s.death_scene == -1;
}

// The tournament registration's daily test; true when it started a section.
bool tournament_step(Frame& f) {
    save::State& state = f.machine().state;
    const game_state::Clock& clock = state.game.clock;
    const TournamentCheck check =
        tournament_check(state, state.game.partner.kind, clock.day, std::int32_t{clock.hour} * 60 + clock.minute,
                         field_is_free(f.scene));
    if (check.action == TournamentAction::Dropped) {
        print_out("Tournament: the partner changed, registration dropped\n");
        vm::set_trigger(state, kRegisteredTrigger, false);
        return false;
    }
    if (check.action != TournamentAction::Start || !f.loaded()) return false;
    print_out(fmt::format("Tournament: map head section 0x{:x}\n", check.section));
    start_section(f, 0, check.section, 1);
    vm::set_trigger(state, check.trigger, false);
    return true;
}

bool care_idle(const Overworld& s) {
    return s.praise_kind == 2 && s.sleep_step == kNone && s.feed_step == kNone && s.poop_step == kNone &&
           s.evolution_step == kNone && s.death_scene == -1;
}

// Holding a direction without getting anywhere, in a scripted walk.
void stuck_detection(Overworld& s, const gte::Vec3& at) {
    if (!s.walk_queue) return;
    const std::array<std::int32_t, 2> here{at[0], at[2]};
    if ((s.pad_held & overworld::kPadDirections) != 0 && here == s.stuck_position) {
        if (s.stuck_frames++ == kStuckFrames - 1) {
            print_out(fmt::format("Stuck: tamer at ({}, {}) for 60 ticks with directions held\n", here[0], here[1]));
        }
        return;
    }
    s.stuck_position = here;
    s.stuck_frames = 0;
}

void script_tile(Frame& f, std::uint8_t code) {
    Overworld& s = f.scene;
    if (code >= kFirstCrossTile && (s.pad_pressed & kPadCross) == 0) {
        s.on_script_tile = 0;
        return;
    }
    const bool same = s.on_script_tile && s.script_tile_code == code;
    s.on_script_tile = 1;
    s.script_tile_code = code;
    const std::uint16_t script = current_script(f.machine());
    if (!same) print_out(fmt::format("Script tile {}: script {}\n", code, script));
    start_section(f, script, code, 0);
    run_script_frame(f);
}

// An NPC touched by the step: its talk starts on touch or on Cross, by its
// talk mode. True when it started.
bool npc_talk(Frame& f, const overworld::StepOutcome& out) {
    if (!out.blocked_by_npc || out.blocking_slot < kFirstNpcSlot || out.blocking_slot >= kActorSlots) return false;
    const NpcSlot& npc = f.map->npc_slots[out.blocking_slot - kFirstNpcSlot];
    if (!npc.loaded()) return false;
    const auto mode = static_cast<std::uint8_t>(npc.talk >> 24);
    if (mode != kTalkOnTouch && (f.scene.pad_pressed & kPadCross) == 0) return false;
    const std::uint16_t script = current_script(f.machine());
    print_out(fmt::format("Talk: NPC script {} (script {})\n", npc.section(), script));
    f.scene.talk_slot = static_cast<std::uint8_t>(out.blocking_slot);
    start_section(f, script, npc.section(), 1);
    return true;
}

// The tamer's walk and what it reaches.
Status walk(Frame& f) {
    Overworld& s = f.scene;
    s.field_free = 1;
    if ((s.pad_held & overworld::kPadDirections) != 0) f.machine().state.game.scold_flag = 0;
    anim::AnimPlayer* tamer = f.actors.player(kTamerSlot);
    if (!tamer || !f.loaded()) return {};
    const std::vector<std::uint8_t>& grid = s.map_field.collision;
    const gte::Vec3 at = actor_position(*tamer);
    const collision::CellPos cell = collision::trail_cell(at[0], at[2]);
    f.map->tamer_path.update(grid, static_cast<std::uint16_t>(cell.col), static_cast<std::uint16_t>(cell.row));
    const Circles circles = npc_circles(f.actors, *f.data, *f.map);
    const overworld::StepView view{actor_radius(*f.data, *f.map, kTamerSlot), f.map->view_heading};
    KQ_TRY(const overworld::StepOutcome out, overworld::step_entity(view, *tamer, s.pad_held, {grid, circles}));

    // (a) An item next to the tamer is offered; (b) Cross opens a chest it faces.
    const gte::Vec3 now = actor_position(*tamer);
    if (const SpotFound item = item_at_tamer(f.map->items, s.item_latch, now[0], now[2]); item.found) {
        print_out(fmt::format("Item: slot {} by the tamer, offered\n", item.index));
        s.pickup_state = 0;
        s.pickup_frames = 0;
        s.pickup_slot = item.index;
        return {};
    }
    if ((s.pad_pressed & kPadCross) != 0) {
        if (const SpotFound chest = chest_at_tamer(f.map->chests, now[0], now[2]); chest.found) {
            print_out(fmt::format("Chest: slot {} opened by the tamer\n", chest.index));
            s.chest_state = 0;
            s.chest_frames = 0;
            s.chest_slot = chest.index;
            return {};
        }
    }
    if (npc_talk(f, out)) return {};
    stuck_detection(s, actor_position(*tamer));
    if (out.tile_kind == overworld::kTileExit) {
        const map::MapExit& exit = s.map_field.exits[out.exit % map::kExitCount];
        print_out(fmt::format("Warp {}: to map {} exit {}\n", out.exit, exit.fifth, exit.sixth));
        start_map_change(s, exit.fifth, exit.sixth, false);
    } else if (out.tile_kind == overworld::kTileScript && out.tile_value == kToiletTile) {
        if ((f.machine().state.game.partner.condition & partner::kNeedsPoop) != 0) {
            print_out("Toilet tile: map head section 0x4e2\n");
            start_section(f, 0, kToiletSection, 0);
        } else {
            s.on_script_tile = 0;
        }
    } else if (out.tile_kind == overworld::kTileScript && out.tile_value >= kFirstScriptTile &&
               out.tile_value <= kLastScriptTile) {
        script_tile(f, out.tile_value);
    } else {
        s.on_script_tile = 0;
    }
    return {};
}

// The partner must be faced at the first steps of a care action.
bool faces_partner(const Overworld& s) {
    return s.poop_step == 0 || s.sleep_step < 2 || s.evolution_step < 2 || (s.praise_kind != 2 && s.praise_step < 2) ||
           s.feed_step == 1 || s.feed_step == 2;
}

Status field_branch(Frame& f) {
    // The death and rebirth, the lives box and a tournament hold the tamer:
    // no walking, menus, care buttons or map events until they are over.
    if (f.scene.death_scene != -1 || f.scene.story.lives_box.state != -1 || f.scene.cup_held != 0) return {};
    // So do an arena match (the tournament run hands it over with no script
    // waiting for it, and the battle moves the tamer) and the whole Battle
    // Mode scene, which is the run's alone.
    if (f.scene.battle_mode || (f.scene.battle && f.scene.battle->versus)) return {};
    if (map_head_events(f)) return {};
    if (tournament_step(f)) return {};
    Overworld& s = f.scene;
    anim::AnimPlayer* tamer = f.actors.player(kTamerSlot);
    MenuFrame menus{f.world, s, f.data, f.map, tamer, f.actors.player(kPartnerSlot)};
    // The game menu, then the open sub-screen, hold the frame; the menu's
    // errors are told and end the frame.
    const Result<bool> menu_open = game_menu_step(menus);
    if (!menu_open) {
        print_error(fmt::format("kq-game: {}\n", menu_open.error().message));
        return {};
    }
    if (*menu_open) return {};
    // Fishing at the map's spot: with the rod out the frame is fishing's.
    if (fishing_view::field_step(f.world)) return {};
    KQ_TRY(const bool sub_screen, sub_screen_step(menus));
    if (sub_screen) return {};
    const bool opens_menu = (s.pad_pressed & kPadCircle) != 0 && !s.game_menu && f.data != nullptr;
    if (opens_menu) {
        open_game_menu(menus);
    } else {
        care_buttons(menus);
        // The field message, a pick-up or a chest holds the rest of the frame.
        KQ_TRY(const bool message, field_message_step(menus));
        if (message) return {};
        KQ_TRY(const bool pickup, pickup_step(menus));
        if (pickup) return {};
        KQ_TRY(const bool chest, chest_step(menus));
        if (chest) return {};
        if (care_idle(s)) {
            KQ_CHECK(walk(f));
            menus.tamer_walked = true;
        }
    }
    if (s.tamer_anim_request) {
        s.tamer_anim_request = 0;
        if (tamer) KQ_CHECK(start_animation(*tamer, s.tamer_anim));
    }
    if (opens_menu) return {};
    const anim::AnimPlayer* partner = f.actors.player(kPartnerSlot);
    if (tamer && partner && faces_partner(s)) {
        const gte::Vec3& a = actor_position(*tamer);
        const gte::Vec3& b = actor_position(*partner);
        overworld::set_heading(*tamer, overworld::heading_to(b[2] - a[2], b[0] - a[0]));
    }
    return tamer_poses(menus);
}

}  // namespace

std::uint16_t current_script(const vm::ScriptMachine& machine) { return machine.end_script; }

bool scene_held(const engine::World& world) {
    const auto scene = world.resource<Overworld>();
    return scene && scene->frozen;
}

Status field_system(engine::World& world) {
    auto scene = world.resource_mut<Overworld>();
    if (!scene || scene->frozen) return {};
    const auto keys = world.resource<engine::ButtonInput<engine::KeyCode>>();
    const auto pads = world.resource<Pads>();
    scene->field_free = 0;
    pad_step(*scene, read_pad_buttons(keys.ptr(), pads.ptr()));

    auto data = world.resource_mut<main::GameData>();
    auto map = world.resource_mut<MapScene>();
    Frame f{world, *scene, data ? &*data : nullptr, map ? &*map : nullptr, {}};
    if (f.map) step_script_box(*f.map);
    renew_blockers(f);
    if (scene->map_change != kMapIdle) return map_change_step(world);
    f.actors = find_actors(world);
    if (!f.machine().stopped) return script_branch(f);
    return field_branch(f);
}

Status spawn_veil(engine::World& world) {
    if (!world.has_resource<MapScene>()) return {};
    KQ_TRY(engine::Image white, engine::Image::from_rgba8(1, 1, {255, 255, 255, 255}));
    const auto image = engine::assets<engine::Image>(world).add(std::move(white));
    const auto fade = world.resource<Fade>();
    world.spawn(engine::Sprite{image, engine::Color::linear(0.0f, 0.0f, 0.0f, veil_alpha(fade ? fade->level : 0)),
                               glm::vec2(kPictureWidth, kPictureHeight)},
                engine::Transform::from_xyz(0.0f, 0.0f, kVeilDepth), engine::RenderLayers::layer(kOverlayLayer),
                Veil{});
    return {};
}

void PadsPlugin::build(engine::App& app) const {
    if (!app.world().has_resource<Pads>()) app.insert_resource(Pads{});
    app.add_system(engine::PreUpdate, read_gamepads);
}

void FieldPlugin::build(engine::App& app) const {
    if (!app.world().has_resource<Fade>()) app.insert_resource(Fade{});
    app.add_system(engine::Startup, spawn_veil);
    app.add_system(engine::FixedUpdate, field_system).in_set(kFieldSet);
    app.add_system(engine::FixedUpdate, battle_setup_system).in_set(kFieldSet);
    app.add_system(engine::FixedUpdate, battle_entry_system).in_set(kFieldSet);
    app.add_system(engine::FixedUpdate, care_system).in_set(kFieldSet);
    app.add_system(engine::FixedUpdate, script_motion_system).in_set(kFieldSet);
    app.add_system(engine::FixedUpdate, script_request_system).in_set(kFieldSet);
    app.add_system(engine::FixedUpdate, npc_system).in_set(kFieldSet);
    app.add_system(engine::FixedUpdate, time_of_day_system).in_set(kFieldSet);
    app.add_system(engine::FixedUpdate, fade_system).in_set(kFieldSet);
    app.add_system(engine::Update, veil_system);
    app.add_system(engine::Update, game_menu_layer);
}

}  // namespace kq::scene_view
