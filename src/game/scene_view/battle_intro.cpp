/*
 * Plays the battle's intro, one frame per intro_step call, until the fight is built. Each call
 * takes the actors' positions once, walks the tamer, advances the counters, thins the list of
 * bystanders still in view and builds the title's tiles, in that order, because the stage test at
 * the end reads the results. Stage 0 ends in everyone_in_place, which sets up stage 1; stage 1
 * ends by dropping the intro and building the battle. The walk index and the map's trail count
 * shrink together, so the walk uses up the trail.
 */
#include "game/scene_view/battle_intro.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fmt/format.h>
#include <string>
#include <utility>

#include "formats/battle/driver_helpers.hpp"
#include "formats/script/map_camera.hpp"
#include "formats/script/overworld.hpp"
#include "game/main/game_data.hpp"
#include "game/scene_view/actors.hpp"
#include "game/scene_view/battle_driver.hpp"
#include "game/scene_view/battle_setup.hpp"
#include "game/scene_view/trace.hpp"

namespace kq::scene_view {

namespace {

// Doubles as the mark that the tamer has stopped: walk_tamer returns at once while he plays it.
constexpr std::uint16_t kStandPose = 1;
constexpr std::uint8_t kRunPose = 36;  // a bystander's run away

bool on_tile(const collision::CellPos& at, const save::Cell& tile) { return at.col == tile[0] && at.row == tile[1]; }

// The tamer's two box corners about a root position: the foot and the head.
std::array<model::Vec3d, 2> box_corners(const battle::Position& p, std::int32_t y, std::int32_t w) {
    // Up is towards negative y. With p = (100, 0, 50), y = 0 and w = 20 the corners are (80, 0,
    // 70) and (120, -200, 70).
    return {model::Vec3d{double(p[0] - w), double(y), double(p[2] + w)},
            model::Vec3d{double(p[0] + w), double(y - kTamerBoxHeight), double(p[2] + w)}};
}

// Lying outside is not enough: the step must also lead further out, so a tamer already past the
// edge can still walk back in. With margin 155, 150 to 156 is beyond, 170 to 165 is not.
bool beyond(std::int32_t now, std::int32_t next, std::int32_t margin) {
    return (next < -margin && next < now) || (next > margin && next > now);
}

// The tamer stops: his line, the standing pose, the partner faced, the
// intro's counter at 198.
void stop_tamer(BattleIntro& intro, BattleHostState& host, puppet::Puppet& tamer, const collision::CellPos& tile,
                const char* reason, const ActorSlot& partner) {
    print_out(fmt::format("Battle: the tamer stops at tile ({}, {}) after {} frames ({})\n", tile.col, tile.row,
                          intro.intro_frames, reason));
    start_looping_pose(tamer, host, 0, kStandPose);
    if (partner.present != 0) face_point(tamer, partner.position);
    // intro_step adds 1 later in the same frame, giving 199, so the tiles can fly apart in the
    // next frame at the earliest. A tamer who stops late sets the counter back.
    intro.intro_frames = kTamerStopFrames;
}

// The tamer's walk back, for one frame.
void walk_tamer(BattleIntro& intro, SceneBattle& b, MapScene& map, const main::GameData& data, ActorQuery& actors,
                const std::array<ActorSlot, kActorKeys>& positions) {
    auto row = find_actor(actors, 0);
    if (!row) return;
    puppet::Puppet& tamer = actor_puppet(*row);
    anim::AnimPlayer& player = tamer.model.player;
    if (player.animation == kStandPose) return;
    const battle::Position at = root_position(player);
    const collision::CellPos tile = battle_tile(at[0], at[2]);
    const WalkTarget target = walk_target(map.tamer_path, intro.walk_index);
    const auto centre = tile_centre(target.tile);
    face_point(tamer, {centre[0], at[1], centre[1]});
    if (on_tile(tile, target.tile)) {
        // A reached point leaves the index and the count alike, at most one per frame. The rest of
        // this frame still uses the old target's margins; he turns to the next point in the next
        // frame.
        if (!target.start_tile) {
            --intro.walk_index;
            if (map.tamer_path.count > 0) --map.tamer_path.count;
        } else {
            stop_tamer(intro, b.host, tamer, tile, "his start tile", positions[1]);
            return;
        }
    }
    b.host.walk_flags[0] = 1;
    // The animation's next root position is only tested here, not applied, and the present height
    // is kept.
    const overworld::Position step = overworld::motion_delta(player).next;
    const battle::Position next{static_cast<std::int32_t>(step[0]), at[1], static_cast<std::int32_t>(step[2])};
    const auto w = static_cast<std::int32_t>(actor_radius(data, map, 0));
    if (leaves_combat_area(map, at, next, w, target.margin_x, target.margin_y)) {
        stop_tamer(intro, b.host, tamer, tile, "the combat area's edge", positions[1]);
    }
}

// Stage 0 is over: the trail is cut where the walk left it, the tamer
// stands facing the partner, and the bystanders that ran are taken off.
void everyone_in_place(BattleIntro& intro, SceneBattle& b, MapScene& map, ActorQuery& actors,
                       const std::array<ActorSlot, kActorKeys>& positions) {
    save::TamerPath& trail = map.tamer_path;
    if (intro.walk_index >= 0) {
        // The index counts from 0, so stopping at index 4 leaves 5 points.
        trail.count = static_cast<std::uint64_t>(intro.walk_index) + 1;
        trail.active = intro.walk_index;
    } else {
        trail.count = 0;
        trail.active = 0;
        trail.current = 0;
    }
    for (auto row : actors) {
        const std::uint64_t key = actor_tag(row).slot;
        // The partner keeps its pose, and keys past the per-key tables must be skipped before
        // follow_up is indexed.
        if (key == 1 || key >= kActorKeys || actor_hidden(row)) continue;
        puppet::Puppet& puppet = actor_puppet(row);
        if (key == 0) {
            if (puppet.model.player.animation == kStandPose) continue;
            start_looping_pose(puppet, b.host, 0, kStandPose);
            if (positions[1].present != 0) face_point(puppet, positions[1].position);
        } else if (puppet.looped_animation && b.host.follow_up[key] == kRunPose) {
            // Only a bystander still looping the run is hidden; one doing anything else stays on
            // the map.
            b.hide_keys.push_back(static_cast<std::uint8_t>(key));
        }
    }
    // Clearing both tile flags makes stage 1 wait for the scatter's own end instead of taking over
    // the slide-in's.
    intro.intro_stage = 1;
    intro.pieces_ready = 0;
    intro.pieces.done = false;
}

}  // namespace

// The cast comes before the subtraction so that an empty trail gives -1 instead of wrapping.
std::int64_t first_walk_index(const save::TamerPath& trail) { return static_cast<std::int64_t>(trail.count) - 1; }

// The sign is tested first, since the unsigned cast would turn -1 into a huge index. Index 32
// reads slot 2 of the 30-point ring.
WalkTarget walk_target(const save::TamerPath& trail, std::int64_t walk_index) {
    if (walk_index < 0) return {trail.start, 150, 110, true};
    return {trail.points[static_cast<std::uint64_t>(walk_index) % save::kPathPoints], 155, 115, false};
}

std::optional<std::array<std::int32_t, 2>> centred_screen_point(const MapScene& map, const model::Vec3d& point) {
    const auto image = map::project_to_image(map.camera, point);
    // NaN has to be caught here: it would slip through the size test below, where comparing it
    // gives false.
    if (!image || !std::isfinite((*image)[0]) || !std::isfinite((*image)[1])) return std::nullopt;
    // Without scroll, image point (200.7, 90.2) becomes (40, -30).
    const double x = std::trunc((*image)[0]) - 160.0 - double(map.scroll[0]);
    const double y = std::trunc((*image)[1]) - 120.0 - double(map.scroll[1]);
    // Keeps the casts to 32 bits in range; a point this far out counts as not projected.
    if (std::abs(x) > 1e9 || std::abs(y) > 1e9) return std::nullopt;
    return std::array<std::int32_t, 2>{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)};
}

bool leaves_combat_area(const MapScene& map, const battle::Position& present, const battle::Position& next,
                        std::int32_t w, std::int32_t margin_x, std::int32_t margin_y) {
    // Both boxes stand at the present height, so a change of height in the step does not count.
    const auto from = box_corners(present, present[1], w);
    const auto to = box_corners(next, present[1], w);
    for (std::size_t c = 0; c < from.size(); ++c) {
        const auto a = centred_screen_point(map, from[c]);
        const auto n = centred_screen_point(map, to[c]);
        if (!a || !n) continue;
        if (beyond((*a)[0], (*n)[0], margin_x) || beyond((*a)[1], (*n)[1], margin_y)) return true;
    }
    return false;
}

// The caller stores the result back as its list, so a key dropped once is not tested again.
std::vector<std::uint8_t> offscreen_filter(const std::vector<std::uint8_t>& keys,
                                           const std::array<ActorSlot, kActorKeys>& positions, const MapScene& map,
                                           const main::GameData& data) {
    std::vector<std::uint8_t> out;
    for (const std::uint8_t key : keys) {
        if (key < 2 || key >= kActorKeys || positions[key].present == 0) continue;
        // Key 2 belongs to NPC record 0.
        if (key - 2u >= map.npc_records.size()) continue;
        const std::uint16_t kind = positions[key].value;
        const zendrak::CreatureType* type = kind < data.creature_types.size() ? &data.creature_types[kind] : nullptr;
        // A kind past the table gets a box of size 0, which tests just the root point.
        const std::int32_t w = type ? type->radius : 0;
        const std::int32_t h = type ? type->second_size : 0;
        if (box_on_screen(map, positions[key].position, w, h)) out.push_back(key);
    }
    return out;
}

bool intro_step(Overworld& scene, SceneBattle& b, const main::GameData& data, MapScene& map, ActorQuery& actors) {
    BattleIntro& intro = *b.intro;
    if (intro.intro_frames != 0) b.start_bubbles.clear();
    const std::array<ActorSlot, kActorKeys> positions = actor_positions(actors, false);
    walk_tamer(intro, b, map, data, actors, positions);
    ++intro.intro_frames;
    // stop_tamer does not touch steps, so the bystander bound counts real frames even when
    // intro_frames is set back.
    ++intro.steps;
    intro.offscreen_list = offscreen_filter(intro.offscreen_list, positions, map, data);
    // A bystander that never leaves the screen would hold the intro for
    // ever: at the bound it is taken off as those that ran are.
    if (intro.steps >= kBystanderBound) {
        for (const std::uint8_t key : intro.offscreen_list) {
            print_out(fmt::format("Battle: bystander {} hidden after {} frames\n", key, intro.steps));
            b.hide_keys.push_back(key);
        }
        // Emptying the list lets stage 0 end and keeps these keys from being queued again in the
        // next frame.
        intro.offscreen_list.clear();
    }
    intro.pieces.mode = intro.intro_stage == 0 ? 0 : battle_text::kScatterMode;
    intro.piece_prims = battle_text::piece_primitives(intro.pieces, data.battle_texts);
    intro.pieces_ready = intro.pieces.done ? 1 : 0;
    if (intro.intro_stage == 0) {
        // The counter can reach 200 while the tamer still walks; everyone_in_place then makes him
        // stand.
        if (intro.pieces_ready == 1 && intro.offscreen_list.empty() && intro.intro_frames >= kIntroLeastFrames) {
            everyone_in_place(intro, b, map, actors, positions);
        }
        return false;
    }
    if (intro.pieces_ready != 1) return false;
    print_out(fmt::format("Battle: intro over after {} frames; choose a command\n", intro.intro_frames));
    // The reference intro points into b.intro and must not be used after this reset.
    b.intro.reset();
    b.battle = build_battle(b, scene.script_machine.state.game, map, data);
    return true;
}

}  // namespace kq::scene_view
