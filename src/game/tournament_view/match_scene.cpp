/*
 * Plays the two entrances before a match as a small state machine, one frame a call of
 * step_match_scene. Phase 2 in the run's `match_state` means no entrance is under way: the
 * fighters are placed and the partner's entrance is started. Later calls step the walk and the
 * name, place the camera, and on the end of the partner's entrance start the opponent's. Whenever
 * an entrance cannot be started or the last one is over, `fight_pending` is raised and phase 2 is
 * left behind.
 */
#include "game/tournament_view/match_scene.hpp"

#include <algorithm>
#include <fmt/format.h>
#include <string>
#include <utility>

#include "formats/battle/field_setup.hpp"
#include "formats/script/overworld.hpp"
#include "formats/state/partner.hpp"
#include "game/main/game_data.hpp"
#include "game/scene_view/arena_match.hpp"
#include "game/scene_view/trace.hpp"
#include "game/tournament_view/tournament_run.hpp"

namespace kq::tournament_view {

namespace {

using scene_view::ActorQuery;
using scene_view::MapScene;
using scene_view::Overworld;

// Side 0 is the partner; any other value is taken as the opponent.
std::uint64_t mover_key(std::uint8_t side) { return side == 0 ? kPartnerKey : kOpponentKey; }

// The opponent's kind is read from its NPC record, and is 0 while the records do not reach its
// slot.
std::uint8_t opponent_kind(const MapScene& map) {
    return map.npc_records.size() > kOpponentSlot ? static_cast<std::uint8_t>(map.npc_records[kOpponentSlot].type())
                                                  : 0;
}

std::uint8_t side_kind(const Overworld& scene, const MapScene& map, std::uint8_t side) {
    return side == 0 ? scene.script_machine.state.game.partner.kind : opponent_kind(map);
}

// HP, MP, offense, defense, speed and brains of the side's fighter.
std::array<std::int32_t, 6> side_targets(const Overworld& scene, const MapScene& map, std::uint8_t side) {
    if (side == 0) {
        const game_state::Partner& p = scene.script_machine.state.game.partner;
        return {p.hp, p.mp, p.offense, p.defense, p.speed, p.brains};
    }
    // Without a record for the opponent the six values are all 0.
    if (map.npc_records.size() <= kOpponentSlot) return {};
    const battle::NpcBattleStats s = battle::npc_battle_stats(map.npc_records[kOpponentSlot]);
    return {s.hp, s.mp, s.offense, s.defense, s.speed, s.brains};
}

// The mover's placement as the walk sees it: its root, heading and its
// model kind's two sizes (the second also its height).
arena::WalkMover walk_mover(const scene_view::ActorRow& row, const main::GameData& data) {
    const anim::AnimPlayer& player = scene_view::actor_puppet(row).model.player;
    const battle::Position at = scene_view::root_position(player);
    arena::WalkMover m;
    m.position = {at[0], at[1], at[2]};
    // Headings are kept to 12 bits, 0 to 4095, so 4100 becomes 4 and a negative heading wraps
    // round to its positive equal.
    m.heading = static_cast<std::uint16_t>(overworld::heading_of(player) & 0xfff);
    const auto kind = static_cast<std::size_t>(scene_view::actor_tag(row).kind);
    // A kind outside the table leaves the three sizes at their defaults.
    if (kind < data.creature_types.size()) {
        m.size_a = data.creature_types[kind].radius;
        m.size_b = data.creature_types[kind].second_size;
        m.height = data.creature_types[kind].second_size;
    }
    return m;
}

// Starts animation `number`, the stand when it cannot be started: true
// when `number` itself started.
bool start_or_stand(anim::AnimPlayer& player, std::uint8_t number) {
    // The start can fail or answer false; both lead to the stand, so the player is not left in its
    // former animation.
    const auto started = anim::start_animation(player, number);
    if (started && *started) return true;
    (void)anim::start_animation(player, arena::kAnimationStand);
    return false;
}

// A walk cut short: the mover at its end point, standing.
void cut_walk(arena::MatchIntro& in, anim::AnimPlayer& player) {
    // A negative step count marks the walk as finished; the end test in step_match_scene relies on
    // it.
    in.walk.steps = -1;
    anim::set_root_position(player, in.walk_end);
    overworld::set_heading(player, in.walk_end_heading);
    (void)anim::start_animation(player, arena::kAnimationStand);
}

// An actor that is not on the scene is passed over without a word; step_match_scene finds that out
// when it looks up the mover.
void place(ActorQuery& actors, std::uint64_t key, const gte::Vec3& at, std::uint16_t heading) {
    auto row = scene_view::find_actor(actors, key);
    if (!row) return;
    anim::AnimPlayer& player = scene_view::actor_puppet(*row).model.player;
    anim::set_root_position(player, at);
    overworld::set_heading(player, heading);
    (void)anim::start_animation(player, arena::kAnimationStand);
}

void place_camera(const gte::Vec3& eye, const gte::Vec3& look, MapScene& map) {
    const auto camera = map::ViewCamera::look_at({double(eye[0]), double(eye[1]), double(eye[2])}, look, kIntroFocal);
    if (!camera) return;
    map::MapCamera c = *camera;
    c.width = map::kScreenWidth;
    c.height = map::kScreenHeight;
    map.camera = c;
}

// Phase 2 is also what makes step_match_scene place the fighters and begin again, so the caller
// has to act on `fight_pending` before it steps the entrances once more.
void no_entrance(TournamentRun& run) {
    run.match_state.phase = 2;
    run.fight_pending = 1;
}

}  // namespace

arena::MatchIntro start_intro(const Overworld& scene, const MapScene& map, const main::GameData& data,
                              ActorQuery& actors, std::uint8_t side, std::uint8_t arena_number) {
    const auto row = scene_view::find_actor(actors, mover_key(side));
    // A default MatchIntro stands for no entrance: callers compare its phase with 2 and go
    // straight to the fight.
    if (!row) return arena::MatchIntro{};
    arena::IntroStart start;
    start.side = side;
    start.kind = side_kind(scene, map, side);
    const auto& names = data.font.creature_names;
    // A kind without a name gives an empty span, so the names are not read past their end.
    const std::span<const std::uint8_t> name =
        start.kind < names.size() ? std::span<const std::uint8_t>(names[start.kind]) : std::span<const std::uint8_t>{};
    start.letters = arena::name_letters(start.kind, name);
    start.tint = arena::class_tint(partner::kind_attribute(data.needs_tables, start.kind));
    start.arena = arena_number;
    start.mover = walk_mover(*row, data);
    start.targets = side_targets(scene, map, side);
    return arena::new_intro(start).value_or(arena::MatchIntro{});
}

void step_match_scene(TournamentRun& run, Overworld& scene, MapScene& map, main::GameData& data, ActorQuery& actors) {
    const std::uint64_t arena_number = run.arena ? run.arena->arena : 0;
    // The arena number is capped, not cut to its low byte: 300 becomes 255, where a plain cast
    // would give 44, another arena. Without an arena it is 0.
    const auto arena_byte = static_cast<std::uint8_t>(std::min<std::uint64_t>(arena_number, 255));
    arena::MatchIntro& in = run.match_state;
    // The first frame only sets the scene up. Both fighters are placed before start_intro, because
    // the walk is worked out from where the mover stands, and stepping begins with the next call.
    if (in.phase == 2) {
        const auto starts = arena::fighter_starts(arena_byte);
        if (!starts) {
            no_entrance(run);
            return;
        }
        place(actors, kPartnerKey, starts->partner, starts->partner_heading);
        place(actors, kOpponentKey, starts->opponent, starts->opponent_heading);
        in = start_intro(scene, map, data, actors, 0, arena_byte);
        if (in.phase == 2) run.fight_pending = 1;
        return;
    }

    auto row = scene_view::find_actor(actors, mover_key(in.side));
    // A mover that has left the scene ends the entrances altogether, the opponent's still to come
    // included.
    if (!row) {
        no_entrance(run);
        return;
    }
    anim::AnimPlayer& player = scene_view::actor_puppet(*row).model.player;
    arena::WalkMover mover = walk_mover(*row, data);
    // The targets are read again each frame, so the bars follow the fighter's present values.
    in.targets = side_targets(scene, map, in.side);

    const bool versus = run.versus.has_value();
    // The first pad skips either entrance. The second pad counts only in a run with `versus` set,
    // and only for the opponent's entrance.
    const bool skipped = (scene.pad_pressed & scene_view::kCrossButton) != 0 ||
                         (versus && in.side == 1 && (scene.pad2_pressed & scene_view::kCrossButton) != 0);
    bool over = skipped;
    if (skipped) {
        // A walk that has already ended is left as it is; one under way is first taken to its end
        // point, so a skip leaves the fighter where the full walk would have.
        if (in.walk.steps >= 0) cut_walk(in, player);
    } else {
        const arena::WalkFrame walk = arena::step_walk(in.walk, mover);
        if (walk.arrived) {
            // Without an arrival pose the walk would carry it on past its end.
            start_or_stand(player, walk.animation.value_or(arena::kAnimationStand) == arena::kAnimationWalk
                                       ? arena::kAnimationStand
                                       : *walk.animation);
        } else if (walk.animation && (player.animation != *walk.animation || !scene_view::animation_busy(player))) {
            // A walk that cannot play would never arrive.
            if (!start_or_stand(player, *walk.animation)) cut_walk(in, player);
        }
        // The name is stepped after the walk, so the hold test below sees this frame's step count
        // and animation.
        const arena::IntroFrame f = arena::step_name(in);
        if (f.hold_started) {
            // The mover poses while the name holds; one that cannot, or that
            // already stands at its end, ends its walk there.
            const bool stood = player.animation == arena::kAnimationStand && in.walk.steps < 0;
            // A mover standing at its end is given a false result without starting anything, and
            // so takes the same way out as a pose that failed.
            const auto posed = stood ? Result<bool>(false) : anim::start_animation(player, arena::kAnimationWalk);
            if (!posed || !*posed) {
                // Clearing the hold along with the walk meets two of the three conditions for the
                // end at once.
                in.hold = -1;
                cut_walk(in, player);
            }
        }
        if (f.sound)
            data.sound_requests.push_back(
                {static_cast<std::uint8_t>(arena::kBarSound >> 8), static_cast<std::uint8_t>(arena::kBarSound & 0xff)});
        // The mover is read again because the steps above may have moved it or changed its
        // animation, and the camera looks at it below.
        mover = walk_mover(*row, data);
        // Standing counts as rest even while its animation is busy; waiting for a looping stand to
        // finish would hold the entrance open.
        const bool resting = !scene_view::animation_busy(player) || player.animation == arena::kAnimationStand;
        // An entrance left to run ends only when the name's hold is over, the walk is done and the
        // mover is at rest. With a hold of -1 and steps of -1, a pose still playing keeps it
        // going.
        over = in.hold == -1 && in.walk.steps < 0 && resting;
    }
    place_camera(in.walk.pos, arena::walk_look(in.walk, mover), map);
    if (!over) return;

    scene_view::print_out_line(fmt::format("Tournament: the {} intro over{}", in.side == 0 ? "partner's" : "opponent's",
                                           skipped ? " (skipped)" : ""));
    // The opponent's entrance is set up in the frame that ends the partner's and takes its first
    // step in the next one. If it cannot start, the fight follows without it.
    if (in.side == 0) {
        in = start_intro(scene, map, data, actors, 1, arena_byte);
        if (in.phase == 2) run.fight_pending = 1;
        return;
    }
    no_entrance(run);
}

}  // namespace kq::tournament_view
