/*
 * Runs the champion scene one frame a call. arena::champion_tick picks the frame's work from the
 * wait counter and whether a scene exists: wait, build the scene, place the camera only, or step
 * the scene and then place the camera. The built scene stays in ChampionRun between calls, and the
 * partner's animation player is optional throughout, so the scene runs to its end without a
 * partner.
 */
#include "game/tournament_view/champion_view.hpp"

#include <cstdio>
#include <string>

#include "formats/psx/anim.hpp"
#include "game/main/game_data.hpp"
#include "game/scene_view/trace.hpp"
#include "game/tournament_view/tournament_run.hpp"

namespace kq::tournament_view {

namespace {

// Each move copies a strip from the top row of the picture to the tile strip's row; only the two x
// positions differ from move to move. Without a picture the scene runs on with its textures
// unmoved.
void apply_moves(vram::Vram* picture, const std::vector<arena::TextureMove>& moves) {
    if (!picture) return;
    for (const arena::TextureMove& m : moves) {
        // Both strips lie inside the picture: a move cannot fail.
        (void)vram::move_rect(*picture, {m.source_x, 0}, {arena::kTileStripWidth, arena::kTileStripHeight},
                              {m.dest_x, arena::kTileStripY});
    }
}

void place_camera(const arena::ChampionScene& s, scene_view::MapScene& map) {
    const auto camera =
        map::ViewCamera::look_at({double(s.eye[0]), double(s.eye[1]), double(s.eye[2])}, s.target, double(s.focal));
    // A view that cannot be built keeps the last camera.
    if (!camera) return;
    map::MapCamera c = *camera;
    c.width = map::kScreenWidth;
    c.height = map::kScreenHeight;
    map.camera = c;
}

}  // namespace

bool champion_scene(ChampionRun& champion, scene_view::Overworld& scene, scene_view::MapScene& map,
                    const main::GameData& data, scene_view::ActorQuery& actors, vram::Vram* picture) {
    auto partner = scene_view::find_actor(actors, kPartnerKey);
    anim::AnimPlayer* player = partner ? &scene_view::actor_puppet(*partner).model.player : nullptr;
    switch (arena::champion_tick(champion.wait, champion.scene.has_value())) {
        case arena::ChampionTick::wait: return false;
        case arena::ChampionTick::build: {
            const std::uint8_t kind = scene.script_machine.state.game.partner.kind;
            const zendrak::CreatureType* row = kind < data.creature_types.size() ? &data.creature_types[kind] : nullptr;
            // The low 16 bits are read as signed, so 0xffff counts as -1. A kind outside the table
            // gives 0 for both sizes.
            const std::int32_t size = row ? static_cast<std::int16_t>(row->second_size) : 0;
            const std::int32_t radius = row ? static_cast<std::int16_t>(row->radius) : 0;
            arena::NewChampionScene built =
                arena::new_champion_scene(data.tournament_tables.champion_camera_y, size, radius);
            // The first moves are applied now, since only the scene itself is kept from `built`.
            apply_moves(picture, built.moves);
            if (player) {
                anim::set_root_position(*player, {0, built.scene.champion_y, 0});
                (void)anim::start_animation(*player, arena::kAnimationStand);
            }
            scene_view::print_out_line("Tournament: the champion scene");
            champion.scene = std::move(built.scene);
            return false;
        }
        case arena::ChampionTick::camera: break;
        case arena::ChampionTick::step: {
            arena::ChampionScene& s = *champion.scene;
            // The scene is told of a playing animation only if its own last request started;
            // otherwise a standing partner, busy with its loop, would seem to be still carrying
            // out the request.
            const bool playing = player && champion.asked_playing && scene_view::animation_busy(*player);
            const arena::ChampionStep step = arena::step_champion_scene(s, playing);
            apply_moves(picture, step.moves);
            if (player) {
                if (step.fighter) {
                    const auto started = anim::start_animation(*player, step.fighter->animation);
                    // Both a failed start and a refused one count as not playing. On steps without
                    // a request the earlier answer stands.
                    champion.asked_playing = started && *started;
                }
                const battle::Position at = scene_view::root_position(*player);
                // Only the height comes from the scene; x and z stay where the animation has put
                // them.
                anim::set_root_position(*player, {at[0], s.champion_y, at[2]});
            }
            break;
        }
    }
    // The wait and build cases have returned above, so a scene exists here.
    place_camera(*champion.scene, map);
    if (champion.scene->done != 1) return false;
    scene_view::print_out_line("Tournament: the champion scene is over");
    return true;
}

}  // namespace kq::tournament_view
