/*
 * Plays a cup or a Battle Mode series frame by frame, from its start through the screens and
 * fights to its end. tournament_system fetches the resources, tournament_step advances the run,
 * and apply_visibility then carries out the visibility changes queued on the way. run_step is a
 * chain of early returns in which the first active stage takes the frame, so the order of its
 * checks is the order of play. State between frames lives in the Tournament resource; a fight is
 * passed to the scene through scene.battle, and its result is read back from scene.match_outcome.
 */
#include "game/tournament_view/tournament_run.hpp"

#include <algorithm>
#include <cstdio>
#include <fmt/format.h>
#include <fmt/ranges.h>
#include <string>
#include <utility>

#include "formats/battle/battle_aftermath.hpp"
#include "formats/battle/field_setup.hpp"
#include "formats/script/overworld.hpp"
#include "formats/tournament/tournament.hpp"
#include "game/main/disc_files.hpp"
#include "game/main/game_data.hpp"
#include "game/scene_view/camera_sync.hpp"
#include "game/scene_view/field.hpp"
#include "game/scene_view/scene_host.hpp"
#include "game/scene_view/trace.hpp"
#include "game/tournament_view/banner_camera.hpp"
#include "game/tournament_view/match_scene.hpp"
#include "game/tournament_view/tournament_layers.hpp"
#include "game/tournament_view/tournament_props.hpp"
#include "game/world/map_entry.hpp"

namespace kq::tournament_view {

namespace {

using scene_view::ActorQuery;
using scene_view::MapScene;
using scene_view::Overworld;

// The returned reader refers to data and does not copy it, so it must not outlive the game data.
arena::ReadFile disc_reader(main::GameData& data) {
    return [&data](std::string_view path) { return main::read_disc_file(data.image, data.index, path); };
}

// The script waiting on routine 6 goes on.
void release_thread(Overworld& scene) {
    // Both the kind of wait and its argument are checked, so a script waiting for something else
    // is left alone and a call with no cup script waiting does nothing.
    vm::ScriptMachine& m = scene.script_machine;
    if (m.wait == vm::WaitState::HostRoutine && m.wait_arg == kCupRoutine) m.wait = vm::WaitState::Running;
}

// The field put back, and the partner and the actors the arena hid shown
// again.
void end_arena(Overworld& scene, MapScene& map, Tournament& tournament) {
    // The caller must make sure that a run exists. A run without an arena has nothing to put back.
    TournamentRun& run = *tournament.run;
    if (!run.arena) return;
    // Taking the arena out of the run first makes a second call return at the check above.
    ArenaScene arena = std::move(*std::exchange(run.arena, std::nullopt));
    // The hidden list is copied before the arena is moved into leave_arena. The partner is added
    // by hand because arena_visibility hides it without listing it.
    tournament.reveal = arena.hidden;
    tournament.reveal.push_back(kPartnerKey);
    (void)leave_arena(scene, map, std::move(arena));
}

// The end of a tournament: the cup recorded, the field put back, the
// script released and the run dropped.
void end_tournament(Overworld& scene, MapScene& map, Tournament& tournament, std::uint8_t won) {
    // The cup number and the arena are both read from the run, so the reset has to come after
    // them. Any reference a caller holds into the run is dead once this returns.
    rounds::record_result(scene.script_machine.state, tournament.run->cup, won);
    scene_view::print_out_line(fmt::format("Tournament: over, {} rounds won", won));
    end_arena(scene, map, tournament);
    tournament.run.reset();
    release_thread(scene);
}

// The actors while the arena shows.
void arena_visibility(TournamentRun& run, ActorQuery& actors, std::vector<VisibilityChange>& out) {
    using engine::Visibility;
    // The partner is hidden while the cup intro or the bracket screen is up and shown again
    // afterwards; the opponent's visibility is not touched here.
    const bool screens = run.intro.running == 1 || run.bracket_running != 0;
    for (auto row : actors) {
        const std::uint64_t key = std::get<2>(row).slot;
        const Visibility* shown = std::get<3>(row);
        // An actor without a Visibility component counts as Inherited, that is, as shown.
        const Visibility now = shown ? *shown : Visibility::Inherited;
        if (key == kOpponentKey) continue;
        if (key == kPartnerKey) {
            const Visibility wanted = screens ? Visibility::Hidden : Visibility::Inherited;
            if (now != wanted) out.push_back({std::get<0>(row), wanted});
            continue;
        }
        // An actor that is already hidden is not listed, so one that was hidden before the arena
        // came up stays hidden when the arena ends.
        if (now == Visibility::Hidden) continue;
        out.push_back({std::get<0>(row), Visibility::Hidden});
        std::vector<std::uint64_t>& hidden = run.arena->hidden;
        // An actor shown again by something else during the run is hidden a second time, but must
        // appear only once in the list.
        if (std::ranges::find(hidden, key) == hidden.end()) hidden.push_back(key);
    }
}

// The position is read from the root of the puppet's animation player, not from an engine
// transform. No value means that the actor is not there.
std::optional<battle::Position> actor_at(ActorQuery& actors, std::uint64_t key) {
    const auto row = scene_view::find_actor(actors, key);
    if (!row) return std::nullopt;
    return scene_view::root_position(scene_view::actor_puppet(std::as_const(*row)).model.player);
}

gte::Vec3 vec(const battle::Position& p) { return {p[0], p[1], p[2]}; }

// The arena camera: between the two fighters while both stand and no fight
// is on, else the fixed one.
void arena_camera_step(const Overworld& scene, MapScene& map, ActorQuery& actors) {
    // Both stay empty during a battle, which makes arena_view choose as if nobody stood in the
    // arena.
    std::optional<gte::Vec3> partner;
    std::optional<gte::Vec3> opponent;
    if (!scene.battle) {
        if (const auto p = actor_at(actors, kPartnerKey)) partner = vec(*p);
        if (const auto q = actor_at(actors, kOpponentKey)) opponent = vec(*q);
    }
    const arena::ArenaView view = arena::arena_view(partner, opponent);
    const auto camera = map::ViewCamera::look_at({double(view.eye[0]), double(view.eye[1]), double(view.eye[2])},
                                                 view.look, kArenaFocal);
    // If no view can be made from these points, the camera of the last frame stays.
    if (!camera) return;
    map::MapCamera c = *camera;
    c.width = map::kScreenWidth;
    c.height = map::kScreenHeight;
    map.camera = c;
}

// The start raised by routine 6: the cup of pstat 3 in the waiting
// thread's script.
void start_tournament(Overworld& scene, MapScene& map, main::GameData& data, Tournament& tournament) {
    // The run is built in a local and moved into the tournament at the very end, so the exit for a
    // missing cup leaves no half-made run behind.
    save::State& state = scene.script_machine.state;
    const std::uint8_t cup = state.pstats[3];
    const std::uint16_t script_number = scene.script_machine.script;
    const auto script = scene_view::script_table(data).script(script_number);
    const auto record = script ? tournament::read_cup(*script, cup) : std::nullopt;
    // An unknown cup still records a result and releases the script, which would otherwise keep
    // waiting on the routine.
    if (!record) {
        scene_view::print_out_line(fmt::format("Tournament: cup {} is not in script {}", cup, script_number));
        rounds::record_result(state, 255, 0);
        tournament.run.reset();
        release_thread(scene);
        return;
    }
    const bytes::Bytes pool = rounds::entrant_pool(record->tally_ids, cup, state.triggers);
    const std::span<const moves::TypeRow> kinds =
        data.moves ? std::span<const moves::TypeRow>(data.moves->type_moves) : std::span<const moves::TypeRow>{};
    TournamentRun run;
    run.draw =
        rounds::draw_bracket(pool, state.game.partner.kind, kinds, data.tournament_tables.triplets_a, state.game.rng);
    scene_view::print_out_line(rounds::draw_line(cup, pool, run.draw));
    run.cup = cup;
    const std::uint64_t arena_number = map.map_id == kSecondArenaMap ? 1 : 0;
    // A failed load is printed and the run goes on without an arena; run_step then skips the
    // hiding of actors and the arena camera.
    auto arena = load_arena(scene, map, data.arena_cache, std::nullopt, disc_reader(data), Resume{}, arena_number,
                            [](std::string_view line) { scene_view::print_out_line(std::string(line)); });
    if (arena) {
        run.arena = std::move(*arena);
    } else {
        scene_view::print_out_line(fmt::format("kq-game: tournament arena: {}", arena.error().message));
    }
    const vram::Vram* arena_vram = data.arena_cache ? &data.arena_cache->vram : nullptr;
    // The title may fail in the same way. title_vram then stays empty, and the champion scene is
    // given a null picture in a cup.
    auto title = rounds::cup_title(data.bracket_tables, arena_vram, disc_reader(data), cup);
    if (title) {
        run.title_vram = std::move(*title);
    } else {
        scene_view::print_out_line(fmt::format("kq-game: tournament title: {}", title.error().message));
    }
    run.intro = rounds::CupIntro{};
    tournament.run = std::move(run);
}

// Slot 7 takes the round's opponent.
Status set_up_round(TournamentRun& run, Overworld& scene, MapScene& map, main::GameData& data) {
    // An error returned from here ends the whole tournament, as run_step does not try the round
    // again.
    if (!data.moves) return invalid_data("no move table");
    game_state::GameState& game = scene.script_machine.state.game;
    // The opponent follows from the draw, the number of rounds played and the cup's level, so
    // rounds_played must already count the last match.
    KQ_TRY(const rounds::Opponent o,
           rounds::round_opponent(run.draw, run.rounds_played, rounds::cup_level(data.tournament_tables, run.cup),
                                  *data.moves, game.rng));
    scene_view::print_out_line(rounds::round_line(run.rounds_played, o));
    battle::NpcBattleStats stats;
    // Current and maximum values are set alike, so the opponent enters at full hp and mp.
    stats.hp = stats.max_hp = o.hp;
    stats.mp = stats.max_mp = o.mp;
    stats.offense = o.offense;
    stats.defense = o.defense;
    stats.speed = o.speed;
    stats.brains = o.brains;
    // The finisher takes the fourth move slot, after the three ordinary moves.
    stats.moves = {o.moves[0], o.moves[1], o.moves[2], o.finisher};
    return fill_opponent_slot(map, data, o.kind, stats);
}

// The fight handed to the scene's battle: the partner (key 1) against slot
// 7's opponent (key 9), their setup records and the partner's commands,
// the countdown and a fresh arena match.
void hand_over(Overworld& scene, const MapScene& map, const main::GameData& data) {
    game_state::Partner& p = scene.script_machine.state.game.partner;
    scene_view::SceneBattle b;
    // Copied before lower_weakened receives the partner, so this keeps the stats as they stood
    // before that call. The command list and the set-up record below read the partner after it.
    b.battle_stats_start = {p.max_hp, p.max_mp, p.offense, p.defense, p.speed, p.brains};
    (void)rounds::lower_weakened(p);
    b.fighter_list = {static_cast<std::uint8_t>(kPartnerKey), static_cast<std::uint8_t>(kOpponentKey)};
    b.command_list = battle::command_list(data.battle_tables, p.brains, {p.moves[0], p.moves[1], p.moves[2]});
    b.setup_records.push_back(scene_view::new_setup_record(p.brains, p.speed, kPartnerKey));
    // A map with too few records gives default stats here instead of a read past the end of the
    // list.
    const battle::NpcBattleStats s = map.npc_records.size() > kOpponentSlot
                                         ? battle::npc_battle_stats(map.npc_records[kOpponentSlot])
                                         : battle::NpcBattleStats{};
    b.setup_records.push_back(scene_view::new_setup_record(s.brains, s.speed, kOpponentKey));
    b.enemy_show_count.assign(1, 255);
    b.enemy_show_flag.assign(1, 0);
    b.command_count = b.command_list.size();
    // The cursor starts on the last command: four commands give index 3. An empty list gives 0,
    // where a plain subtraction would leave the valid range.
    b.command_cursor = b.command_count == 0 ? 0 : b.command_count - 1;
    b.command_layout = battle::command_layout(b.command_count);
    b.command_window.open = 1;
    b.start_countdown = scene_view::kStartCountdown;
    b.versus = scene_view::Versus{};
    // From the next frame on, a set battle makes run_step take its fight branch and leave the
    // other stages waiting.
    scene.battle = std::move(b);
    // A slide left from the previous match must not count as this one's result.
    scene.arena_slide.phase = arena::kNotShown;
}

// The arena slide while a fight is on: its line on its first frame, then
// a step.
void fight_slide(Overworld& scene, const main::GameData& data, TournamentRun& run) {
    arena::ArenaSlide& slide = scene.arena_slide;
    // slide_drawn is cleared both here and after the step below, so it is already zero in the
    // frame in which the slide ends.
    if (slide.phase == arena::kNotShown) {
        run.slide_drawn = 0;
        return;
    }
    if (slide.frame == 0 && slide.phase == arena::kFlyIn) {
        // The winner is zero-based: in kind 1, winner 0 prints as 1P WIN and winner 1 as 2P WIN.
        // In the other kinds 0 is a win and anything else a loss.
        const std::string what = slide.kind == 1 ? fmt::format("{}P WIN", slide.winner + 1)
                                                 : std::string(slide.winner == 0 ? "win" : "lose");
        scene_view::print_out_line(fmt::format("Tournament: the {} scene", what));
    }
    arena::step_slide(slide, data.tournament_tables.ring);
    if (slide.phase == arena::kNotShown) run.slide_drawn = 0;
}

// The title's Battle Mode request with its two fighter lists: taken, and
// dropped while a run is on; else the series starts with its data and its
// arena, the scene clear.
void start_battle_mode(Overworld& scene, MapScene& map, main::GameData& data, Tournament& tournament,
                       scene_view::Fade* fade) {
    // A request whose fighter lists are not there yet is left in place and looked at again next
    // frame.
    if (!scene.battle_mode_request || !scene.battle_mode_request->fighters) return;
    // The request is taken before the check for a run, so one made during a run is dropped and
    // cannot start a series later.
    scene_view::BattleModeRequest request = std::move(*std::exchange(scene.battle_mode_request, std::nullopt));
    if (tournament.run) return;
    VersusRun versus = new_versus_run(std::move(*request.fighters), request.arena);
    scene_view::print_out_line(fmt::format("Battle Mode: {} battles in arena {}", versus.battles(), request.arena));
    if (auto loaded = load_versus_data(data, request.arena)) {
        versus.data = std::move(*loaded);
    } else {
        scene_view::print_out_line(fmt::format("kq-game: Battle Mode tally: {}", loaded.error().message));
    }
    TournamentRun run;
    // The intro and the bracket belong to a cup. With both off, run_step falls through to the
    // set-up of the first battle.
    run.intro.running = 0;
    run.bracket_wanted = 0;
    run.cup = 0;
    run.versus = std::move(versus);
    auto arena = load_arena(scene, map, data.arena_cache, std::nullopt, disc_reader(data), Resume{}, request.arena,
                            [](std::string_view line) { scene_view::print_out_line(std::string(line)); });
    if (arena) {
        run.arena = std::move(*arena);
    } else {
        scene_view::print_out_line(fmt::format("kq-game: Battle Mode arena: {}", arena.error().message));
    }
    if (fade) fade->level = 0;
    tournament.run = std::move(run);
}

// A battle's result, the tally after it and the final scene: true when
// the frame ends here.
bool versus_step(Overworld& scene, const main::GameData& data, TournamentRun& run, scene_view::Fade* fade) {
    // Returning false lets run_step go on to the set-up or the match scene of a battle.
    VersusRun& v = *run.versus;
    // Once the mode is over, each further frame is held here, so no new battle is set up.
    if (scene.battle_mode_over != 0) return true;
    // Battle Mode takes the outcome here, before run_step reads it. The win and loss rules of a
    // cup further down therefore never see a battle of this mode.
    const std::uint8_t result = std::exchange(scene.match_outcome, scene_view::kNoMatchResult);
    if (result != scene_view::kNoMatchResult) {
        // Counted first, so take_battle_result gets a number that starts at 1: the first battle is
        // passed as 1.
        ++run.rounds_played;
        run.round_running = 0;
        take_battle_result(v, run.rounds_played, result, data.arena_tables.values);
        return true;
    }
    // No battle to show a tally of: the set-up says so and ends the mode.
    if (v.end == VersusEnd::FinalFade || v.battles() == 0) return false;
    // The level goes through a local so that the tally also steps when there is no Fade resource.
    std::uint8_t level = fade ? fade->level : 0;
    if (step_versus_end(v, run.rounds_played, data.tournament_tables.ring, level)) scene.battle_mode_over = 1;
    if (fade) fade->level = level;
    return true;
}

// The fade from black at a battle's start, before its match scene steps:
// true while it holds the scene.
bool match_fade_holds(VersusRun& v, scene_view::Fade* fade) {
    // The ramp steps on each call, also on the last. With hold at 2, two calls return true and
    // bring it to 0; the third clears the flag and returns false, and the match scene steps in
    // that same frame.
    MatchFade& m = v.match_fade;
    if (m.flag != 1) return false;
    const title::FadeStep f = title::step_fade(m.ramp, 0);
    if (fade) fade->level = f.level;
    if (m.hold != 0) {
        --m.hold;
        return true;
    }
    m.flag = 0;
    return false;
}

// Sets the place along x and puts the actor at 0 on the other two axes. A missing actor is
// skipped.
void place_actor(ActorQuery& actors, std::uint64_t key, std::int32_t x, std::int16_t heading) {
    auto row = scene_view::find_actor(actors, key);
    if (!row) return;
    anim::AnimPlayer& player = scene_view::actor_puppet(*row).model.player;
    anim::set_root_position(player, {x, 0, 0});
    overworld::set_heading(player, heading);
}

}  // namespace

namespace {

// Every path returns success. A failed set-up is printed and ends the run in here instead of being
// passed on.
Status run_step(Overworld& scene, MapScene& map, main::GameData& data, ActorQuery& actors, Tournament& tournament,
                scene_view::Fade* fade) {
    start_battle_mode(scene, map, data, tournament, fade);
    // The start flag is cleared even while a run is on, so a late start does not wait for that run
    // to end. A Battle Mode request taken just above wins over a cup start in the same frame.
    if (std::exchange(map.tournament_start, 0) != 0 && !tournament.run) start_tournament(scene, map, data, tournament);
    if (!tournament.run) return {};
    std::optional<TournamentRun>& holder = tournament.run;
    // This reference dies with the run. Every branch that ends the run must return at once and not
    // read it again.
    TournamentRun& run = *holder;

    if (run.arena) {
        // Only queues the changes; apply_visibility turns them into commands after the step.
        arena_visibility(run, actors, tournament.visibility);
        arena_camera_step(scene, map, actors);
    }

    if (scene.battle) {
        fight_slide(scene, data, run);
        // The banner camera overrides the arena camera set above while a slide shows. Without a
        // slide its flight is dropped, so the next slide starts a new one.
        if (scene.arena_slide.phase != arena::kNotShown && run.arena) {
            banner_camera(run.flight, scene, map, data, actors);
        } else {
            run.flight.reset();
        }
        return {};
    }
    run.flight.reset();

    if (run.intro.running == 1) {
        rounds::step_intro(run.intro);
        return {};
    }

    if (run.bracket_wanted != 0 && run.bracket_running == 0) {
        run.bracket_wanted = 0;
        run.bracket = bracket::start(data.bracket_tables, run.draw, run.rounds_played);
        run.bracket->cup = run.cup;
        run.bracket_running = 1;
        // Step 1 for the bracket between rounds, step 2 for the one after the last win, where
        // final_done is already 1.
        run.bracket_step = static_cast<std::uint8_t>(run.final_done + 1);
    }
    if (run.bracket_running != 0) {
        std::vector<std::uint8_t> cues;
        bracket::step(*run.bracket, data.bracket_tables, cues);
        // The screen's sounds are passed on before the check for its end, so cues of its last
        // frame are played too.
        for (const std::uint8_t cue : cues) scene.sound_cues.push_back(cue);
        if (run.bracket->done == 0) return {};
        scene_view::print_out_line(
            fmt::format("Tournament: bracket screen done (match {} on the board)", run.bracket->round));
        run.bracket_running = 0;
        // After an ordinary round the next frame sets up the next match; only the bracket after
        // the last win leads to the champion scene.
        if (run.final_done != 0) run.champion = ChampionRun{};
        return {};
    }

    if (run.champion) {
        // Its textures move in the arena picture: the cup's title copy, or
        // Battle Mode's own.
        vram::Vram* picture = run.title_vram ? &*run.title_vram : nullptr;
        if (run.versus && run.versus->data) picture = &run.versus->data->vram;
        // The champion scene takes every frame until it reports its end, and only then is the cup
        // recorded. rounds_won is passed by value, so it outlives the run it came from.
        if (champion_scene(*run.champion, scene, map, data, actors, picture) && run.final_done != 0)
            end_tournament(scene, map, tournament, run.rounds_won);
        return {};
    }

    if (run.versus && versus_step(scene, data, run, fade)) return {};

    // Reading the outcome also clears it, so one match is counted once.
    const std::uint8_t result = std::exchange(scene.match_outcome, scene_view::kNoMatchResult);
    if (result == scene_view::kNoMatchResult) {
        if (run.round_running == 0) {
            // rounds_played is the index of the round to set up: 0 for the first one.
            const Status s = run.versus ? set_up_battle(*run.versus, run.rounds_played, scene, map, data)
                                        : set_up_round(run, scene, map, data);
            if (!s) {
                scene_view::print_out_line(fmt::format("kq-game: tournament: {}", s.error().message));
                if (run.versus) {
                    // Nothing else would end the title's Battle Mode.
                    end_arena(scene, map, tournament);
                    holder.reset();
                    scene.battle_mode_over = 1;
                    return {};
                }
                // A round that could not be set up records 0 rounds won, however many were won
                // before it.
                end_tournament(scene, map, tournament, 0);
                return {};
            }
            if (run.versus && run.arena) place_actor(actors, kPartnerKey, kVersusPartnerStart, 1024);
            run.round_running = 1;
            run.fight_pending = 0;
            // Flag and match scene are both reset for each round, or the state of the last match
            // would hand over the new fight at once.
            run.match_state = arena::MatchIntro{};
            return {};
        }
        // The slot was filled in an earlier frame, but the opponent's model may not be in the
        // world yet. The match scene waits until its actor is found.
        if (!scene_view::find_actor(actors, kOpponentKey)) return {};
        // The flag stays set through the fight and is cleared by the next set-up. The frame in
        // which scene.battle is gone must therefore already carry an outcome, or the same fight
        // would be handed over again.
        if (run.fight_pending != 0) {
            hand_over(scene, map, data);
            // Must follow hand_over, which puts a fresh Versus into the battle and would wipe
            // commands set before it.
            if (run.versus && scene.battle && scene.battle->versus)
                set_player_two_commands(*run.versus, run.rounds_played, data, *scene.battle->versus);
            run.match_state = arena::MatchIntro{};
            scene_view::print_out_line(fmt::format("Tournament: match {} begins", run.rounds_played + 1));
            return {};
        }
        if (run.versus && match_fade_holds(*run.versus, fade)) return {};
        step_match_scene(run, scene, map, data, actors);
        return {};
    }

    // From here on the match belongs to a cup, as versus_step has kept Battle Mode's results to
    // itself.
    ++run.rounds_played;
    run.last_result = result;
    run.round_running = 0;
    if (result != rounds::kWon) {
        // The lost round is already counted, so it is taken off again: a loss in the third round
        // makes rounds_played 3 and records 2.
        end_tournament(scene, map, tournament, static_cast<std::uint8_t>(run.rounds_played - 1));
        return {};
    }
    run.bracket_wanted = 1;
    // After the last win the bracket is still shown once more. final_done then sends run_step from
    // the bracket to the champion scene instead of to another round.
    if (run.rounds_played >= rounds::rounds_to_win(run.cup)) {
        run.final_done = 1;
        run.rounds_won = run.rounds_played;
    }
    return {};
}

}  // namespace

Status tournament_step(Overworld& scene, MapScene& map, main::GameData& data, ActorQuery& actors,
                       Tournament& tournament, scene_view::Fade* fade) {
    // While the scene is frozen nothing moves, and cup_held keeps its value as well.
    if (scene.frozen) return {};
    // cup_held is set after the step, so it already reflects a run that began or ended in this
    // frame.
    const Status stepped = run_step(scene, map, data, actors, tournament, fade);
    // While a run is on it places the fighters and the camera itself.
    scene.cup_held = tournament.run ? 1 : 0;
    return stepped;
}

void apply_visibility(engine::World& world, Tournament& tournament) {
    std::vector<VisibilityChange> changes = std::exchange(tournament.visibility, {});
    if (!tournament.reveal.empty()) {
        for (auto [entity, tag] : world.query<engine::Entity, const scene_view::SceneModelTag>()) {
            // Reveals are added behind the changes queued during the step. In the frame in which
            // an arena ends, an actor can be in both lists, and the later insert must be the one
            // that shows it.
            if (std::ranges::find(tournament.reveal, tag.slot) != tournament.reveal.end())
                changes.push_back({entity, engine::Visibility::Inherited});
        }
        tournament.reveal.clear();
    }
    if (changes.empty()) return;
    engine::Commands commands = world.commands();
    for (const VisibilityChange& c : changes) commands.insert(c.entity, c.visibility);
}

// Without a scene or a map the run is simply dropped: end_arena and the release of the script both
// need a scene, so neither can be done.
Status tournament_system(engine::World& world) {
    auto scene = world.resource_mut<Overworld>();
    auto map = world.resource_mut<MapScene>();
    auto data = world.resource_mut<main::GameData>();
    auto tournament = world.resource_mut<Tournament>();
    if (tournament && (!scene || !map)) {
        // The scene was torn down (Battle Mode's end): its run and its
        // camera flag go with it.
        if (tournament->run) tournament->run.reset();
        if (std::exchange(tournament->camera_flag, false)) world.remove_resource<scene_view::SceneCameraFlag>();
        return {};
    }
    if (!scene || !map || !data || !tournament) return {};
    ActorQuery actors = world.query<engine::Entity, engine::Mut<puppet::Puppet>, const scene_view::SceneModelTag,
                                    engine::Maybe<const engine::Visibility>>();
    auto fade = world.resource_mut<scene_view::Fade>();
    // The status is kept and returned last, so the visibility changes and the camera flag are
    // brought up to date even when the step reports an error.
    const Status stepped = tournament_step(*scene, *map, *data, actors, *tournament, fade ? &*fade : nullptr);
    apply_visibility(world, *tournament);
    const bool arena_shows = tournament->run && tournament->run->arena;
    // camera_flag remembers that this system inserted the resource. A SceneCameraFlag that was
    // already there is left alone, both now and when the arena goes.
    if (arena_shows && !world.has_resource<scene_view::SceneCameraFlag>()) {
        world.insert_resource(scene_view::SceneCameraFlag{1});
        tournament->camera_flag = true;
    } else if (!arena_shows && tournament->camera_flag) {
        world.remove_resource<scene_view::SceneCameraFlag>();
        tournament->camera_flag = false;
    }
    return stepped;
}

void TournamentPlugin::build(engine::App& app) const {
    if (!app.world().has_resource<Tournament>()) app.insert_resource(Tournament{});
    app.add_system(engine::FixedUpdate, tournament_system).in_set(scene_view::kFieldSet);
    // The screens over the arena, after the run.
    app.add_plugin(TournamentLayersPlugin{});
    app.add_plugin(TournamentPropsPlugin{});
}

}  // namespace kq::tournament_view
