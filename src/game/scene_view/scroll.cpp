/*
 * Works out the map's scroll for one field frame and places the background camera and the 3D
 * view's window by it. The system gathers the tamer's place, a lookup for actors and the pad into
 * `ScrollInputs`; `step_scroll` then changes only `MapScene`, and `place_views` reads the result.
 * A scripted move has priority over following the tamer. The scroll is kept as unsigned words that
 * hold signed values, so arithmetic on it goes through signed 64-bit numbers and back.
 */
#include "game/scene_view/scroll.hpp"

#include <cmath>
#include <limits>

#include "engine/render.hpp"
#include "engine/transform.hpp"
#include "formats/script/map_camera.hpp"
#include "game/props/puppet.hpp"
#include "game/scene_view/field.hpp"
#include "game/scene_view/map_build.hpp"
#include "game/scene_view/map_scene.hpp"
#include "game/scene_view/overworld.hpp"
#include "game/scene_view/scene_picture.hpp"

namespace kq::scene_view {

namespace {

std::int32_t sign(std::int32_t v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

// A 64-bit scroll value as the 32-bit word the scroll keeps (saturated).
std::uint32_t scroll_word(std::int64_t v) {
    // Clamping before the narrowing keeps a sum beyond the 32-bit range at its nearest end instead
    // of letting it wrap to the other side.
    const std::int64_t lo = std::numeric_limits<std::int32_t>::min();
    const std::int64_t hi = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(v < lo ? lo : (v > hi ? hi : v)));
}

// Reads the stored word as signed: 0xffffffff counts as -1.
std::int64_t signed_scroll(std::uint32_t v) { return static_cast<std::int32_t>(v); }

map::Vec3d to_double(const gte::Vec3& p) { return {double(p[0]), double(p[1]), double(p[2])}; }

}  // namespace

Status step_scroll(MapScene& map, const ScrollInputs& inputs) {
    // 1. A move to an actor becomes a move to the actor's place.
    if (map.camera_to_actor.pending) {
        // The request is cleared before the lookup, so a move to an actor that is not in the scene
        // is dropped, and a camera move already pending goes on.
        map.camera_to_actor.pending = false;
        if (const auto at = inputs.actor ? inputs.actor(map.camera_to_actor.slot) : std::nullopt) {
            map.camera_move = CameraMove{true, static_cast<std::int16_t>((*at)[0]), static_cast<std::int16_t>((*at)[2]),
                                         map.camera_to_actor.speed};
        }
    }
    // 2. The tamer on the view plane.
    const std::optional<map::Vec2d> view = map::project_to_view(map.camera, to_double(inputs.tamer));

    CameraRun& run = map.camera_run;
    // Without this reset, the next scripted move would take `started` as its own and go on with
    // the steps of the cancelled one.
    if (!map.camera_move.pending) run.started = false;  // the script cleared the move
    if (map.camera_move.pending) {
        // 3. The scripted move.
        if (!run.started) {
            const CameraMove& move = map.camera_move;
            // The move names only x and z; the height comes from the tamer. An error leaves here
            // with the move still pending and the scroll and the tamer's last view place
            // unchanged.
            KQ_TRY(const auto centred, map::scroll_to_center(map.camera, {move.x, inputs.tamer[1], move.z}));
            // The target is clamped before the steps are worked out, so the move is spread over
            // the distance the scroll can really go.
            const auto target = map::clamp_scroll(
                map.camera, {static_cast<std::uint32_t>(centred[0]), static_cast<std::uint32_t>(centred[1])});
            const std::array<std::int32_t, 2> from = {static_cast<std::int32_t>(map.scroll[0]),
                                                      static_cast<std::int32_t>(map.scroll[1])};
            run.steps = span_steps(from, {static_cast<std::int32_t>(target[0]), static_cast<std::int32_t>(target[1])},
                                   move.speed);
            run.position = {from[0], from[1]};
            run.started = true;
        }
        // Each frame adds the quotient and, while some remainder is left, one unit of it in its
        // own direction. From 0 with quotient 2, remainder 2 and 4 steps, the position goes 3, 6,
        // 8, and the fourth frame sets the end.
        for (std::size_t k = 0; k < 2; ++k) {
            run.position[k] += run.steps.quotient[k];
            if (run.steps.remainder[k] != 0) {
                const std::int32_t unit = sign(run.steps.remainder[k]);
                run.position[k] += unit;
                run.steps.remainder[k] -= unit;
            }
        }
        // The count is read before it is lowered, so the last step, or a move of zero steps, takes
        // the branch that sets the end value and finishes the move.
        const std::uint16_t left = run.steps.steps;
        if (run.steps.steps > 0) --run.steps.steps;
        if (left > 1) {
            map.scroll = {scroll_word(run.position[0]), scroll_word(run.position[1])};
        } else {
            map.scroll = {static_cast<std::uint32_t>(run.steps.end[0]), static_cast<std::uint32_t>(run.steps.end[1])};
            map.camera_move.pending = false;
            run.started = false;
        }
    } else if (view && map.tamer_view && map.follow && inputs.free_walking && (inputs.pad_held & kDirectionBits) != 0) {
        // 4. Following the walking tamer.
        const auto moved = [](double now, double before) {
            // Each place is rounded before the subtraction, so over many frames the differences
            // add up to last minus first and no rounding error gathers. The 64-bit subtraction
            // cannot overflow.
            return std::int64_t{map::round_to_i32(now)} - std::int64_t{map::round_to_i32(before)};
        };
        map.scroll = {scroll_word(signed_scroll(map.scroll[0]) + moved((*view)[0], (*map.tamer_view)[0])),
                      scroll_word(signed_scroll(map.scroll[1]) + moved((*view)[1], (*map.tamer_view)[1]))};
    }
    // 5, 6.
    map.tamer_view = view ? std::optional<std::array<double, 2>>({(*view)[0], (*view)[1]}) : std::nullopt;
    map.scroll = map::clamp_scroll(map.camera, map.scroll);
    return {};
}

void place_views(engine::World& world, const MapScene& map) {
    const std::int32_t shake = map.shake.on ? map.shake.offset : 0;
    const auto x = static_cast<float>(static_cast<std::int64_t>(static_cast<std::int32_t>(map.scroll[0])) - shake);
    const auto y = static_cast<float>(static_cast<std::int32_t>(map.scroll[1]));
    // The scroll is a top-left corner with y down, the camera stands at the centre with y up. With
    // a 320 by 240 picture, scroll (100, 50) without shake gives (260, -170).
    const glm::vec3 at(x + kPictureWidth / 2.0f, -(y + kPictureHeight / 2.0f), 0.0f);
    for (auto [transform] : world.query<engine::Mut<engine::Transform>, engine::With<BackgroundView>>()) {
        // The transform is written only when the place differs; the window below is handled the
        // same way.
        if (transform.get().translation != at) transform->translation = at;
    }
    const engine::SubCameraView window = scene_sub_view(map, shake);
    for (auto [camera] : world.query<engine::Mut<engine::Camera>, engine::With<SceneCamera>>()) {
        const auto& old = camera.get().sub_view;
        if (!old || old->offset != window.offset || old->full_size != window.full_size) camera->sub_view = window;
    }
}

Status scroll_system(engine::World& world) {
    if (scene_held(world)) return {};
    auto map = world.resource_mut<MapScene>();
    if (!map) return {};
    std::optional<gte::Vec3> tamer;
    for (auto [puppet] : world.query<const puppet::Puppet, engine::With<TamerModel>>()) tamer = model_position(puppet);
    if (!tamer) return {};
    ScrollInputs inputs;
    inputs.tamer = *tamer;
    // The lookup holds `world` by reference and is used only within this call's `step_scroll`.
    inputs.actor = [&world](std::uint8_t slot) -> std::optional<gte::Vec3> {
        for (auto [puppet, tag] : world.query<const puppet::Puppet, const SceneModelTag>()) {
            if (tag.slot == slot) return model_position(puppet);
        }
        return std::nullopt;
    };
    // Without the overworld the pad stays 0 and the tamer is not followed, but scripted moves
    // still run.
    if (const auto scene = world.resource<Overworld>()) {
        inputs.pad_held = scene->pad_held;
        inputs.free_walking = scene->field_free != 0;
    }
    // The status is held back so that the views are placed even when the step fails; the error is
    // returned afterwards.
    const Status stepped = step_scroll(*map, inputs);
    place_views(world, map.get());
    return stepped;
}

}  // namespace kq::scene_view
