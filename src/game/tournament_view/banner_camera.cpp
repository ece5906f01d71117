/*
 * Drives the scene camera around two fighters, one step a call. Both fighters are looked up first;
 * the flight is then created if the caller's optional is empty, stepped, and its view turned into
 * the map camera. The flight lives with the caller, who empties the optional to get a new path.
 */
#include "game/tournament_view/banner_camera.hpp"

#include "game/main/game_data.hpp"
#include "game/tournament_view/tournament_run.hpp"

namespace kq::tournament_view {

namespace {

struct Fighter {
    gte::Vec3 at{};
    const zendrak::CreatureType* kind = nullptr;
};

std::optional<Fighter> fighter(scene_view::ActorQuery& actors, const main::GameData& data, std::uint64_t key) {
    const auto row = scene_view::find_actor(actors, key);
    if (!row) return std::nullopt;
    const battle::Position p = scene_view::root_position(scene_view::actor_puppet(std::as_const(*row)).model.player);
    const auto kind = static_cast<std::size_t>(std::get<2>(*row).kind);
    // A kind beyond the creature table gives a null pointer, and the flight then takes 0 for that
    // fighter's sizes.
    return Fighter{{p[0], p[1], p[2]}, kind < data.creature_types.size() ? &data.creature_types[kind] : nullptr};
}

}  // namespace

void banner_camera(std::optional<arena::CameraFlight>& flight, scene_view::Overworld& scene, scene_view::MapScene& map,
                   const main::GameData& data, scene_view::ActorQuery& actors) {
    const auto partner = fighter(actors, data, kPartnerKey);
    const auto opponent = fighter(actors, data, kOpponentKey);
    if (!partner || !opponent) return;
    if (!flight) {
        arena::FlightFighters f;
        f.partner = partner->at;
        f.opponent = opponent->at;
        f.partner_reach = partner->kind ? partner->kind->radius : 0;
        f.partner_height = partner->kind ? partner->kind->second_size : 0;
        f.opponent_height = opponent->kind ? opponent->kind->second_size : 0;
        game_state::CustomRandom& random = scene.script_machine.state.game.custom_rng;
        // The flight draws from a copy of the two random states, which is written back below so
        // that later draws go on from where the flight stopped.
        std::array<std::uint32_t, 2> states{random.a, random.b};
        flight = arena::new_flight(f, states);
        random.a = states[0];
        random.b = states[1];
    }
    const arena::FlightView view = arena::step_flight(*flight);
    const auto camera = map::ViewCamera::look_at({double(view.eye[0]), double(view.eye[1]), double(view.eye[2])},
                                                 view.look, arena::kFlightFocal);
    // The flight has already advanced here; a view that cannot be built just leaves the last
    // camera in place for this frame.
    if (!camera) return;
    map::MapCamera c = *camera;
    c.width = map::kScreenWidth;
    c.height = map::kScreenHeight;
    map.camera = c;
}

}  // namespace kq::tournament_view
