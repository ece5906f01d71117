/*
 * Turns pad presses into battle commands and moves the tamer to match. item_box_step runs the
 * bag's box during a fight and, when an item is used, puts the throw into the battle's state;
 * fight_commands steps the mash window, serves both players' command lists and the finisher, and
 * poses the tamer. Cursor, list and box flag live in SceneBattle, while the command itself goes
 * into battle::Battle. While the box is open no command is taken from player 1, and once fleeing
 * is the current command the flight replaces everything but the mash window and player 2.
 */
#include "game/scene_view/battle_commands.hpp"

#include <cmath>
#include <cstdio>
#include <fmt/format.h>
#include <string>
#include <utility>

#include "formats/battle/battle_loop.hpp"
#include "formats/battle/driver_helpers.hpp"
#include "formats/battle/effect_placement.hpp"
#include "formats/battle/moves.hpp"
#include "formats/menus/item_box.hpp"
#include "formats/psx/pad.hpp"
#include "formats/script/map_camera.hpp"
#include "formats/script/overworld.hpp"
#include "formats/state/partner.hpp"
#include "formats/text/text.hpp"
#include "game/main/game_data.hpp"
#include "game/scene_view/battle_driver.hpp"
#include "game/scene_view/battle_setup.hpp"
#include "game/scene_view/trace.hpp"
#include "game/world/world.hpp"

namespace kq::scene_view {

namespace {

// While this script trigger is set, player 1's cursor steps over list entry 1, except in
// two-player mode.
constexpr std::size_t kFleeBanTrigger = 1;
constexpr std::uint16_t kStandPose = 1;
constexpr std::uint16_t kRunPose = 3;
constexpr std::uint16_t kBagPose = 4;
constexpr std::uint16_t kThrowPose = 6;
constexpr std::uint16_t kFinisherPose = 10;
constexpr std::uint16_t kCallPose = 14;
constexpr std::size_t kHandBone = 9;
constexpr std::size_t kShoutBone = 4;
constexpr std::size_t kExits = 10;

bool pressed(std::uint16_t pad, std::uint16_t bits) { return (pad & bits) != 0; }

// Starts pose n on the tamer unless he is in it already.
void tamer_pose(puppet::Puppet& tamer, BattleHostState& host, std::uint16_t pose) {
    // fight_commands asks for a pose frame after frame; starting it again each time would hold it
    // at its beginning.
    if (tamer.model.player.animation != pose) start_actor_pose(tamer, host, 0, pose);
}

// The exit the tamer entered the map by, when it is one of the ten.
std::optional<map::MapExit> entry_exit(const Overworld& scene) {
    const auto index = static_cast<std::uint32_t>(scene.target_exit);
    if (index >= kExits) return std::nullopt;
    return scene.map_field.exits[index];
}

// The command's name: the move slot's for codes 8..11, else the command
// name table's entry code - 1; empty when out of range.
std::string command_name(std::uint8_t code, const std::array<std::vector<std::uint8_t>, 4>& names,
                         const main::GameData& data) {
    std::vector<std::vector<std::uint8_t>> one;
    if (code >= battle::kCommandSlot0 && code <= kFinisherCommand) {
        one.push_back(names[code - battle::kCommandSlot0]);
    } else if (code >= 1 && code - 1u < data.command_names.size()) {
        one.push_back(data.command_names[code - 1u]);
    }
    return text::plain_list(one);
}

// The shout's screen x: the tamer's bone 4 through the map camera, from the
// screen's centre; 0 when the bone or the projection fails.
std::int32_t shout_x(ActorQuery& actors, const MapScene& map) {
    const auto row = find_actor(actors, 0);
    if (!row) return 0;
    const auto bone = zendrak::bone_position(actor_puppet(std::as_const(*row)).model, kShoutBone);
    if (!bone) return 0;
    const auto image = map::project_to_image(map.camera, *bone);
    // Converting a float outside the int32 range has no defined result; the 1e9 limit also leaves
    // room for the two subtractions below.
    if (!image || !std::isfinite((*image)[0]) || std::abs((*image)[0]) > 1e9) return 0;
    // With the image at 200 and the map scrolled by 20, the shout sits at 20, right of the centre
    // line at 160.
    return static_cast<std::int32_t>(std::trunc((*image)[0])) - static_cast<std::int32_t>(map.scroll[0]) - 160;
}

// The tamer's flight, each frame once the flee command is current. Fleeing
// decides the battle: the fight's end-phase frames count with the flee
// frames, so that after 19 no hit lands and after 40 the fight closes, as
// fled (the battle code counts them nowhere else).
void flee(Overworld& scene, SceneBattle& b, battle::Battle& fight, MapScene& map, ActorQuery& actors) {
    const battle::Fighter* partner = fight.fighters.empty() ? nullptr : &fight.fighters[0];
    // Worked out before the counter goes up, so it holds on one frame only and the fade starts
    // once. Pending damage counts: 10 HP with 10 pending is not standing.
    const bool standing = fight.flee_frames == kFleeFadeFrame && partner != nullptr &&
                          static_cast<std::int16_t>(partner->hp - partner->pending_damage) >= 1;
    if (const auto exit = entry_exit(scene)) {
        if (auto row = find_actor(actors, 0)) {
            puppet::Puppet& tamer = actor_puppet(*row);
            const battle::Position at = root_position(tamer.model.player);
            const collision::CellPos tile = battle_tile(at[0], at[2]);
            // The point is worked out anew from his present cell each frame, so he turns as the
            // path does; p.done then stops the walk.
            const HeadPoint p =
                head_point(map.tamer_path, {static_cast<std::int16_t>(tile.col), static_cast<std::int16_t>(tile.row)},
                           {exit->x, exit->z}, exit->heading);
            face_point(tamer, {p.x, at[1], p.z});
            if (p.done) b.host.walk_flags[0] = 0;
        }
    }
    ++fight.flee_frames;
    ++fight.end_phase_frames;
    if (standing) {
        title::FadeRamp ramp = title::FadeRamp::darkening(0);
        ramp.in_steps = kFleeFadeSteps;
        b.scene_fade = ramp;
        print_out("Battle: fleeing, the screen fades out\n");
    }
}

// Player 2's buttons of a fight frame, while it may command.
void player2_commands(Overworld& scene, Versus& v, battle::Battle& fight) {
    const std::uint16_t pad = scene.pad2_pressed;
    if (pressed(pad, pad::kPadLeft | pad::kPadRight)) {
        CommandCursor c{v.command_cursor, v.command_count};
        player2_cursor_step(c, pad);
        v.command_cursor = c.cursor;
        scene.sound_cues.push_back(kCursorSound);
    }
    if (pressed(pad, pad::kPadCross) && v.command_cursor < v.command_list.size()) {
        const std::uint8_t code = v.command_list[v.command_cursor];
        // Player 2's choice is only pending here, with no delay set. Square below is tested later
        // and sets the current command too, so it wins when both are pressed.
        fight.player2_pending_command = code;
        fight.player2_command_delay = 0;
        scene.sound_cues.push_back(kChooseSound);
        print_out(fmt::format("Battle Mode: player 2 chooses command {}\n", code));
    }
    if (pressed(pad, pad::kPadSquare) && fight.fighters.size() >= 2 &&
        fight.fighters[1].finisher_charge == fight.fighters[1].finisher_charge_max) {
        scene.sound_cues.push_back(kChooseSound);
        fight.player2_command_delay = 0;
        fight.player2_command = kFinisherCommand;
        fight.player2_pending_command = kFinisherCommand;
        print_out("Battle Mode: player 2's finisher\n");
    }
}

}  // namespace

// Left raises the cursor and right lowers it. With two or more entries, entry 0 can be left but
// not entered again. With a count of 4, left from 3 gives 1 and right from 1 gives 3; with
// skip_flee, left from 3 gives 2, right from 2 gives 3 and left from 0 gives 2. Both buttons
// together give the last entry, and neither leaves the cursor alone.
std::uint64_t command_cursor_step(CommandCursor& c, std::uint16_t pad, bool skip_flee) {
    const std::uint64_t last = c.count == 0 ? 0 : c.count - 1;
    const bool left = pressed(pad, pad::kPadLeft);
    const bool right = pressed(pad, pad::kPadRight);
    if (left) {
        c.cursor = c.cursor == 0 && skip_flee ? 2 : c.cursor + 1;
        if (c.cursor > last) c.cursor = skip_flee ? 2 : 1;
        if (right) c.cursor = last;
    } else if (right) {
        const std::uint64_t was = c.cursor;
        c.cursor = was > 0 ? was - 1 : 0;
        if (was < 2 || (was == 2 && skip_flee)) c.cursor = last;
    }
    return last;
}

// Unlike command_cursor_step, the two buttons are handled one after the other: with a count of 4,
// both pressed at 2 go to 3 and back to 2. Entry 1 is not skipped here.
std::uint64_t player2_cursor_step(CommandCursor& c, std::uint16_t pad) {
    const std::uint64_t last = c.count == 0 ? 0 : c.count - 1;
    if (pressed(pad, pad::kPadLeft)) {
        ++c.cursor;
        if (c.cursor > last) c.cursor = 1;
    }
    if (pressed(pad, pad::kPadRight)) {
        const std::uint64_t was = c.cursor;
        c.cursor = was > 0 ? was - 1 : 0;
        if (was < 2) c.cursor = last;
    }
    return last;
}

bool versus_active(const SceneBattle& b) { return b.versus && b.versus->active == 1; }

void take_two_players(const SceneBattle& b, battle::Battle& fight) {
    if (!versus_active(b) || fight.fighters.size() != 2) return;
    fight.two_player = true;
    fight.versus = true;
    fight.player2_command_state = 1;
}

std::array<std::int32_t, 2> exit_point(std::array<std::int32_t, 2> exit, std::int32_t heading) {
    // Standing on the start cell with nothing left of the path: the point
    // ahead of the exit.
    save::TamerPath empty;
    const HeadPoint p = head_point_at(empty, empty.start, empty.start, exit, heading);
    return {p.x, p.z};
}

std::array<std::vector<std::uint8_t>, 4> move_names(const std::array<std::uint8_t, 4>& moves,
                                                    const main::GameData& data, std::uint16_t kind) {
    std::array<std::vector<std::uint8_t>, 4> out;
    const moves::MoveTable* table = data.moves.get();
    if (table == nullptr) return out;
    for (std::size_t s = 0; s < moves.size(); ++s) {
        const std::uint8_t id = effect_number(table, kind, moves[s]);
        // An empty name stays in its slot, so command_name can still index by the command code.
        if (id == moves::kNoMove) continue;
        const std::span<const std::uint8_t> name = moves::name(*table, id);
        out[s].assign(name.begin(), name.end());
    }
    return out;
}

bool item_box_step(Overworld& scene, SceneBattle& b, const main::GameData& data, const MapScene& map,
                   ActorQuery& actors) {
    // Without the flag the scene's box is left as it is, since it was not opened by this function.
    const auto close = [&] {
        if (b.item_box_open) scene.item_box.reset();
        b.item_box_open = false;
    };
    // The box has no place in a two-player match, during a flight or after the outcome, so an open
    // one is closed on the spot.
    if (!b.battle || b.outcome || b.battle->command == kFleeCommand || b.versus) {
        close();
        return false;
    }
    game_state::Inventory& bag = scene.script_machine.state.game.inventory;
    auto tamer = find_actor(actors, 0);
    if (!b.item_box_open || !scene.item_box) {
        b.item_box_open = false;
        if (b.battle_state != BattleState::Idle || !pressed(scene.pad_pressed, pad::kPadCircle)) return false;
        item_box::ItemBoxOrigin origin{0, {}};
        if (tamer) {
            if (const auto box = world::bone_screen_box(map.camera, map.scroll, actor_puppet(*tamer).model)) {
                origin = {1, {box->x, box->y, box->width, box->height}};
            }
        }
        scene.item_box =
            item_box::render_names(bag, data.item_box_tables, data.font, data.item_box_tables.action_words, origin);
        scene.item_box->in_battle = true;
        b.item_box_open = true;
        print_out("Battle: the item box\n");
        // The box gets its first update on the next frame, so the circle press that opened it is
        // not also read as input to it.
        return true;
    }
    item_box::ItemBox& box = *scene.item_box;
    const item_box::UpdateResult r =
        box.update(scene.pad_pressed, scene.pad_held, bag, data.item_box_tables, data.font);
    box.draw(bag, data.item_box_tables, data.font);
    if (tamer && box.phase == item_box::kPhaseOpening) tamer_pose(actor_puppet(*tamer), b.host, kBagPose);
    for (const std::uint8_t cue : box.cues) scene.sound_cues.push_back(cue);
    box.cues.clear();
    if (r.result == item_box::kResultClosed) {
        close();
        print_out("Battle: the item box closed\n");
    } else if (r.result == item_box::kResultUse) {
        // This destroys the object `box` refers to; the item number is read from r, which is a
        // copy.
        close();
        battle::Position origin{};
        if (tamer) {
            puppet::Puppet& puppet = actor_puppet(*tamer);
            start_actor_pose(puppet, b.host, 0, kThrowPose);
            puppet.looped_animation.reset();
            // Start point of the throw: the hand bone if it can be found, else the tamer's root,
            // else the zero position.
            origin = root_position(puppet.model.player);
            if (const auto hand = zendrak::bone_position(puppet.model, kHandBone)) {
                origin = {static_cast<std::int32_t>((*hand)[0]), static_cast<std::int32_t>((*hand)[1]),
                          static_cast<std::int32_t>((*hand)[2])};
            }
        }
        bag.remove_item(r.item, 1);
        // Leaving Idle also keeps the box from being opened again until the state returns to it.
        b.battle_state = BattleState::Throw;
        b.throw_timer = 0;
        b.throw_origin = origin;
        b.throw_item = r.item;
        print_out(fmt::format("Battle: throws item 0x{:02x}\n", r.item));
    }
    return true;
}

void fight_commands(Overworld& scene, SceneBattle& b, const main::GameData& data, MapScene& map, ActorQuery& actors,
                    bool box_open) {
    if (b.outcome || !b.battle) return;
    battle::Battle& fight = *b.battle;
    const std::uint16_t pad = scene.pad_pressed;

    // The mash window.
    if (fight.mash_countdown != -1) {
        --fight.mash_countdown;
        // The limit is tested before 2 is added, so the value can end one above kMashLimit. L1 and
        // R1 together count as one press.
        if (pressed(pad, pad::kPadL1 | pad::kPadR1) && fight.mash_value < kMashLimit) fight.mash_value += 2;
        // -1 means no window. A countdown of 3 takes presses on three frames, as the press is read
        // before this line closes it.
        if (fight.mash_countdown <= 0) fight.mash_countdown = -1;
    }

    if (versus_active(b) && fight.player2_command_state == 1) player2_commands(scene, *b.versus, fight);

    if (fight.command == kFleeCommand) {
        // The flight owns the tamer's facing and pose; the code below would turn him to the
        // partner and stand him up.
        flee(scene, b, fight, map, actors);
        return;
    }
    auto tamer_row = find_actor(actors, 0);
    const auto partner_row = find_actor(actors, 1);
    if (tamer_row && partner_row) {
        face_point(actor_puppet(*tamer_row), root_position(actor_puppet(std::as_const(*partner_row)).model.player));
    }
    // The tamer still turns to the partner with the box open, but poses and commands stop, so one
    // press does not act on both.
    if (box_open || b.item_box_open) return;
    if (tamer_row) {
        puppet::Puppet& tamer = actor_puppet(*tamer_row);
        const anim::AnimPlayer& player = tamer.model.player;
        if (fight.finisher_fighter == 0 && fight.finisher_active) {
            tamer_pose(tamer, b.host, kFinisherPose);
        } else if (!((player.animation == kThrowPose || player.animation == kCallPose) && animation_busy(player))) {
            tamer_pose(tamer, b.host, kStandPose);
        }
    }

    std::optional<std::uint8_t> taken;
    const bool skip_flee = vm::trigger(scene.script_machine.state, kFleeBanTrigger) && !versus_active(b);
    if (pressed(pad, pad::kPadLeft)) scene.sound_cues.push_back(kCursorSound);
    if (pressed(pad, pad::kPadRight)) scene.sound_cues.push_back(kCursorSound);
    if (pressed(pad, pad::kPadCross)) scene.sound_cues.push_back(kChooseSound);
    if (pressed(pad, pad::kPadLeft | pad::kPadRight | pad::kPadCross)) {
        CommandCursor c{b.command_cursor, b.command_count};
        command_cursor_step(c, pad, skip_flee);
        b.command_cursor = c.cursor;
    }
    // The cursor has already moved, so left and cross in one frame take the new entry. The size
    // test is needed since a step can go past a short list: with one entry, left gives 1.
    if (pressed(pad, pad::kPadCross) && b.command_cursor < b.command_list.size()) {
        const std::uint8_t code = b.command_list[b.command_cursor];
        // A refused command leaves `taken` empty: no pose change, trace line or shout.
        if (battle_loop::set_command(fight, code)) {
            taken = code;
            if (tamer_row) {
                puppet::Puppet& tamer = actor_puppet(*tamer_row);
                tamer_pose(tamer, b.host, kCallPose);
                if (code == kFleeCommand) {
                    const battle::Position at = root_position(tamer.model.player);
                    const collision::CellPos tile = battle_tile(at[0], at[2]);
                    const auto exit = entry_exit(scene);
                    // On the cell where his path began there is nothing to walk back along, so he
                    // is turned to the exit straight away; on later frames flee() does the
                    // turning.
                    if (exit && tile.col == map.tamer_path.start[0] && tile.row == map.tamer_path.start[1]) {
                        const auto p = exit_point({exit->x, exit->z}, exit->heading);
                        face_point(tamer, {p[0], at[1], p[1]});
                    }
                    // flee() clears this flag once the head point reports done.
                    b.host.walk_flags[0] = 1;
                    start_actor_pose(tamer, b.host, 0, kRunPose);
                }
            }
            const game_state::Partner& partner = scene.script_machine.state.game.partner;
            print_out(fmt::format("Battle: frame {}: command 0x{:02x} {}\n", fight.frame, code,
                                  command_name(code, move_names(partner.moves, data, partner.kind), data)));
        }
    }
    if (pressed(pad, pad::kPadSquare) && !fight.fighters.empty() &&
        fight.fighters[0].finisher_charge == fight.fighters[0].finisher_charge_max) {
        // The finisher skips set_command and is written directly as current and pending. Coming
        // after the list, it also replaces a command chosen in the same frame, in `taken` as well,
        // so the shout names the finisher.
        fight.pending_command = kFinisherCommand;
        fight.command = kFinisherCommand;
        fight.command_delay = 0;
        scene.sound_cues.push_back(kChooseSound);
        print_out(fmt::format("Battle: frame {}: the finisher command\n", fight.frame));
        taken = kFinisherCommand;
    }
    if (taken && !versus_active(b)) {
        const game_state::Partner& partner = scene.script_machine.state.game.partner;
        const auto names = move_names(partner.moves, data, partner.kind);
        b.shout = command_shout::build(command_shout::text(data.shouts, *taken, names), shout_x(actors, map));
    }
}

}  // namespace kq::scene_view
