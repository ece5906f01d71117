/*
 * Draws the tournament's flat pictures as overlay layers: the bracket, title or tally, the fight
 * intro, the time-up window, the clock and the wipe after a result. Each system runs on its own,
 * reads the run and the scene's battle, and either removes its layer, keeps it, or draws a new
 * image and hands it to show_layer with a marker component. The marker is the system's memory
 * between runs, holding what was last drawn where that is needed. A drawing that fails returns its
 * error before show_layer, so the layer already up stays.
 */
#include "game/tournament_view/tournament_layers.hpp"

#include <span>
#include <utility>
#include <vector>

#include "formats/tournament/bracket.hpp"
#include "formats/tournament/vs_tally.hpp"
#include "game/main/game_data.hpp"
#include "game/scene_view/battle_match.hpp"
#include "game/scene_view/field.hpp"
#include "game/scene_view/overlay_layer.hpp"
#include "game/tournament_view/tournament_run.hpp"

namespace kq::tournament_view {

namespace {

using scene_view::Overworld;

// The wipe shows over the last 20 counts of the countdown that follows a result.
constexpr std::int32_t kWipeFrames = 20;

// The entities are gathered into a list first, so the callers can count them or change the world
// after the query has ended.
template <typename Marker>
std::vector<engine::Entity> layers_of(engine::World& world) {
    std::vector<engine::Entity> out;
    for (auto [e] : world.query<engine::Entity, engine::With<Marker>>()) out.push_back(e);
    return out;
}

// The one layer of `Marker`; none when there is none or more than one.
template <typename Marker>
const Marker* the_layer(engine::World& world) {
    // Duplicates count as no layer, which makes the callers draw afresh instead of trusting one of
    // several.
    const std::vector<engine::Entity> found = layers_of<Marker>(world);
    return found.size() == 1 ? world.get<Marker>(found[0]) : nullptr;
}

// The pointer leads into the Tournament resource and is meant for use within one system run; null
// stands for no resource as well as no run.
const TournamentRun* run_of(const engine::World& world) {
    const auto tournament = world.resource<Tournament>();
    return tournament && tournament->run ? &*tournament->run : nullptr;
}

// Whether the run or the scene changed since the system last ran.
bool source_changed(const engine::World& world) {
    // Both resources must exist. The callers see to it: they return early without a scene, and a
    // run they have found proves the tournament.
    return world.resource<Tournament>().is_changed() || world.resource<Overworld>().is_changed();
}

const scene_view::Versus* match_record(const Overworld& scene) {
    return scene.battle && scene.battle->versus ? &*scene.battle->versus : nullptr;
}

// Battle Mode's fighters as the tally names them: each by its kind's name.
std::array<std::vector<game_state::BattleRecord>, 2> tally_fighters(const VersusRun& v, const main::GameData& data) {
    std::array<std::vector<game_state::BattleRecord>, 2> out;
    for (std::size_t side = 0; side < 2; ++side) {
        for (const vs_zendrak::VersusFighter& f : v.fighters[side]) {
            game_state::BattleRecord r;
            r.zendrak = f.kind;
            // A kind beyond the name table keeps an empty name; the record is still listed, so the
            // fighters' order and count stay as they are.
            if (f.kind < data.font.creature_names.size()) r.name = data.font.creature_names[f.kind];
            r.hp = static_cast<std::int16_t>(f.hp);
            r.mp = static_cast<std::int16_t>(f.mp);
            r.offense = f.offense;
            r.defense = f.defense;
            r.speed = f.speed;
            r.brains = f.brains;
            out[side].push_back(std::move(r));
        }
    }
    return out;
}

}  // namespace

// A Battle Mode run uses the picture in its own data and never falls back on the title's, even
// while that data is absent.
const vram::Vram* arena_picture(const TournamentRun& run) {
    if (run.versus) return run.versus->data ? &run.versus->data->vram : nullptr;
    return run.title_vram ? &*run.title_vram : nullptr;
}

bool battle_idle(const Overworld& scene) {
    return !scene.battle || scene.battle->battle_state == scene_view::BattleState::None;
}

arena::ClockFace clock_face(const Overworld& scene) {
    arena::ClockState state;
    state.idle = battle_idle(scene);
    const scene_view::Versus* v = match_record(scene);
    state.present = v != nullptr;
    arena::ClockFace face;
    if (v) {
        const scene_view::SceneBattle& b = *scene.battle;
        // The clock is held before the start countdown has run out and again once there is a
        // winner.
        state.hold = b.start_countdown > 0 || v->winner != scene_view::kUndecided;
        if (b.battle) {
            state.frame = b.battle->frame;
            state.running = b.running ? 1 : 0;
        }
        face.seconds = v->time_counter;
        // The mark comes on at 10 and stays on down to 0: a counter of 11 gives 0, a counter of 10
        // gives 1.
        face.mark = v->time_counter <= 10 ? 1 : 0;
    }
    // Without a match record the face keeps its default time and mark, and the mode alone tells
    // that there is nothing to time.
    face.mode = arena::clock_mode(state);
    return face;
}

Status bracket_layer_system(engine::World& world) {
    const auto scene = world.resource<Overworld>();
    const auto data = world.resource<main::GameData>();
    if (!scene || !data) return {};
    const TournamentRun* run = run_of(world);
    if (!run) {
        scene_view::remove_layers<BracketLayer>(world);
        return {};
    }
    // From the final fade on the tally is no longer drawn, and the run goes through the title and
    // board tests below like any other.
    const bool versus_on = run->versus && run->versus->end != VersusEnd::FinalFade;
    if (versus_on && run->versus->data) {
        // The tally redraws every frame.
        const VersusRun& v = *run->versus;
        const auto fighters = tally_fighters(v, *data);
        KQ_TRY(std::vector<std::uint8_t> picture,
               vs_tally::render(v.tally, v.data->tally_tables, {fighters[0], fighters[1]}, data->font, v.data->vram,
                                v.level));
        return scene_view::show_layer(world, std::move(picture), kBracketDepth, BracketLayer{});
    }
    const vram::Vram* picture = arena_picture(*run);
    const bool title = run->intro.running != 0;
    const bool board = run->bracket_running != 0 && run->bracket;
    // With a picture but neither the title nor the board running, the layer goes; a running board
    // without a bracket counts as not running.
    if (!picture || (!title && !board)) {
        scene_view::remove_layers<BracketLayer>(world);
        return {};
    }
    // The picture is drawn again only when the layer is missing, doubled or possibly out of date.
    if (the_layer<BracketLayer>(world) && !source_changed(world)) return {};
    const auto& names = data->font.creature_names;
    std::vector<std::uint8_t> image;
    // The title wins when both are running, so the board shows once the title has stopped.
    if (title) {
        const bracket::TitleScreen screen{static_cast<std::uint16_t>(run->intro.title_y), run->intro.title_a,
                                          run->intro.title_b};
        // Arena numbers start at 0, so number 1 is the second arena. Without an arena the title is
        // drawn as for the first.
        const bool second_arena = run->arena && run->arena->arena == 1;
        KQ_TRY(image,
               bracket::render_title(screen, data->bracket_tables, *picture, names, run->draw.entrants, second_arena));
    } else {
        KQ_TRY(image, bracket::render(*run->bracket, data->bracket_tables, *picture, names));
    }
    return scene_view::show_layer(world, std::move(image), kBracketDepth, BracketLayer{});
}

Status fight_intro_layer_system(engine::World& world) {
    const auto scene = world.resource<Overworld>();
    const auto data = world.resource<main::GameData>();
    if (!scene || !data) return {};
    const TournamentRun* run = run_of(world);
    const vram::Vram* picture = run ? arena_picture(*run) : nullptr;
    // Phase 2 means no entrance is under way, so the panel leaves the screen with the last one.
    if (!run || run->match_state.phase == 2 || !picture) {
        scene_view::remove_layers<FightIntroLayer>(world);
        return {};
    }
    if (the_layer<FightIntroLayer>(world) && !source_changed(world)) return {};
    const arena::MatchIntro& in = run->match_state;
    arena::FightIntroView view;
    // The panel belongs to phase 1 alone; the name is passed on in the other phases too.
    view.panel = in.phase == 1;
    view.values = in.bars;
    view.targets = in.targets;
    const auto& maxima = data->tournament_tables.header_shorts;
    // The bars' full lengths come from the first entries of the header's shorts, in the same order
    // as the stats.
    for (std::size_t i = 0; i < view.maxima.size(); ++i) view.maxima[i] = maxima[i];
    view.name_x = in.name_x;
    view.name_y = in.name_y;
    view.shown = in.shown;
    view.grow = in.grow;
    view.tint = in.tint;
    const auto& names = data->font.creature_names;
    if (in.kind < names.size()) view.name = names[in.kind];
    KQ_TRY(std::vector<std::uint8_t> image, arena::draw_fight_intro(view, data->font, data->exe_text_image, *picture));
    return scene_view::show_layer(world, std::move(image), kFightIntroDepth, FightIntroLayer{});
}

Status timeout_layer_system(engine::World& world) {
    const auto scene = world.resource<Overworld>();
    const auto data = world.resource<main::GameData>();
    if (!scene || !data) return {};
    const scene_view::Versus* v = match_record(*scene);
    // A result that was not judged on damage gives no value, and the layer is then removed below.
    const auto damage = v ? scene_view::judged_damage(v->result) : std::nullopt;
    const TournamentRun* run = run_of(world);
    const vram::Vram* picture = run ? arena_picture(*run) : nullptr;
    if (battle_idle(*scene) || !damage || !picture) {
        scene_view::remove_layers<TimeoutLayer>(world);
        return {};
    }
    const TimeoutLayer* shown = the_layer<TimeoutLayer>(world);
    TimeoutLayer next;
    if (shown) {
        // The box's animation state lives in the layer's marker. It is copied, stepped and put
        // back with the new image, so removing the layer also makes the next window open from the
        // start.
        next = *shown;
    } else {
        next.box.state = scene_view::kBoxAnimating;
        // The box opens from a point in the middle of the window: with x 100 and width 80 it would
        // start at 140 with no width and spread to 100 and 80.
        next.box.from = {kTimeUpWindow.x + kTimeUpWindow.width / 2, kTimeUpWindow.y + kTimeUpWindow.height / 2, 0, 0};
        next.box.to = {kTimeUpWindow.x, kTimeUpWindow.y, kTimeUpWindow.width, kTimeUpWindow.height};
    }
    next.values = {damage->fighter0, damage->fighter1};
    // The step is taken before the test for a redraw, as the animation has to advance even when
    // nothing in the run or the scene has changed.
    const std::optional<scene_view::BoxRect> outline = scene_view::step_box_animation(next.box);
    const bool stepped = outline.has_value();
    // A still box with the same values is left alone. While the box is moving each run draws,
    // which also stores its new state.
    if (shown && !stepped && shown->values == next.values && !source_changed(world)) return {};
    arena::TimeUpView view;
    // The outline grows over the first steps; the window shows once the
    // last opening step is taken.
    view.outline = outline && next.box.step < 4;
    if (outline) {
        view.outline_x0 = outline->x;
        view.outline_y0 = outline->y;
        // The view wants corners, not sizes: x 30 with a width of 40 gives a right edge of 70.
        view.outline_x1 = outline->x + outline->w;
        view.outline_y1 = outline->y + outline->h;
    }
    view.closing = next.box.closing;
    view.animated = true;
    view.step = next.box.step;
    view.window = kTimeUpWindow;
    view.values = next.values;
    KQ_TRY(std::vector<std::uint8_t> image, arena::draw_time_up(view, data->font, *picture));
    return scene_view::show_layer(world, std::move(image), kTimeoutDepth, std::move(next));
}

Status match_hud_system(engine::World& world) {
    const auto scene = world.resource<Overworld>();
    const auto data = world.resource<main::GameData>();
    if (!scene || !data) return {};
    const TournamentRun* run = run_of(world);
    const vram::Vram* picture = run ? arena_picture(*run) : nullptr;
    const std::vector<engine::Entity> layers = layers_of<MatchHud>(world);
    const MatchHud* shown = layers.size() == 1 ? world.get<MatchHud>(layers[0]) : nullptr;
    const arena::ClockFace face = clock_face(*scene);
    // With no layer, or several, there is no drawn face to compare, and clock_update decides as if
    // nothing were on screen.
    const std::optional<arena::ClockFace> drawn = shown ? std::optional(shown->face) : std::nullopt;
    // The clock can be shown only with both an arena in the cache and a picture to draw from.
    switch (arena::clock_update(drawn, face, data->arena_cache.has_value() && picture)) {
        case arena::ClockUpdate::keep:
            // Duplicates are no layer: with nothing to show they go.
            if (!shown && !layers.empty()) scene_view::remove_layers<MatchHud>(world);
            return {};
        case arena::ClockUpdate::despawn: scene_view::remove_layers<MatchHud>(world); return {};
        case arena::ClockUpdate::draw: break;
    }
    // The picture is dereferenced just below, so this test stands whatever clock_update has
    // answered.
    if (!picture) return {};
    KQ_TRY(std::vector<std::uint8_t> image, arena::draw_clock(face, *picture));
    return scene_view::show_layer(world, std::move(image), kMatchHudDepth, MatchHud{face});
}

Status result_wipe_system(engine::World& world) {
    const auto scene = world.resource<Overworld>();
    const auto data = world.resource<main::GameData>();
    if (!scene || !data) return {};
    const scene_view::Versus* v = match_record(*scene);
    // The wipe needs a battle under way, a decided winner and a loaded arena. At a countdown of 21
    // there is no layer; at 20 the first wipe is drawn.
    const bool wanted = !battle_idle(*scene) && v && v->winner != scene_view::kUndecided &&
                        v->countdown <= kWipeFrames && data->arena_cache.has_value();
    if (!wanted) {
        scene_view::remove_layers<ResultWipe>(world);
        return {};
    }
    const std::int32_t countdown = v->countdown;
    // The image depends on the countdown alone, so the same number keeps the layer and a new one
    // replaces it.
    if (const ResultWipe* shown = the_layer<ResultWipe>(world); shown && shown->countdown == countdown) return {};
    return scene_view::show_layer(world, arena::draw_wipe(countdown), kResultWipeDepth, ResultWipe{countdown});
}

void TournamentLayersPlugin::build(engine::App& app) const {
    // The systems run on the fixed step, which the time-up window depends on: its box moves one
    // animation step with each run.
    for (auto system :
         {bracket_layer_system, fight_intro_layer_system, timeout_layer_system, match_hud_system, result_wipe_system}) {
        app.add_system(engine::FixedUpdate, system).in_set(scene_view::kFieldSet);
    }
}

}  // namespace kq::tournament_view
