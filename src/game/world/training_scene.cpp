/*
 * Runs training sessions inside the live field scene, one fixed step at a time, and draws their
 * two overlays. Each step, run_training gathers the scene, map and data set into a TrainingFrame,
 * lets take_order start a session, and steps the run through a host that turns its requests into
 * changes to actors, camera, map objects and sounds. It then turns the burst pool into sprites and
 * the results into a result box. The Update layers draw from what the last step left in
 * TrainingScene, so state a session no longer needs must be dropped in the fixed step.
 */
#include "game/world/training_scene.hpp"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>

#include "engine/transform.hpp"
#include "formats/battle/move_techniques.hpp"
#include "formats/psx/anim.hpp"
#include "formats/script/overworld.hpp"
#include "formats/state/partner.hpp"
#include "formats/state/training_view.hpp"
#include "formats/text/dialogue.hpp"
#include "game/main/game_data.hpp"
#include "game/scene_view/actors.hpp"
#include "game/scene_view/effect_particles.hpp"
#include "game/scene_view/field.hpp"
#include "game/scene_view/map_build.hpp"
#include "game/scene_view/map_scene.hpp"
#include "game/scene_view/overlay_layer.hpp"
#include "game/scene_view/overworld.hpp"
#include "game/scene_view/trace.hpp"
#include "game/story/training_view.hpp"
#include "game/world/world.hpp"

namespace kq::world {

using scene_view::MapScene;
using scene_view::Overworld;

namespace {

constexpr std::uint8_t kLookFrames = 10;
// The walk of each actor at its usual speed: the tamer's walk (speed 0,
// animation speed + 2) and the partner's following walk (speed 1,
// animation 2 x speed + 2), as the scripted walks number them.
constexpr std::uint8_t kTamerWalk = 2;
constexpr std::uint8_t kPartnerWalk = partner::kAnimWalk;
constexpr std::uint8_t kStandAnimation = 0;
constexpr std::int32_t kScreenMargin = 5;

// Truncates toward zero, so -3.7 gives -3, and stops at the 32-bit limits. NaN is caught first
// because std::clamp would let it through, and casting NaN or an out-of-range double to an integer
// is undefined behaviour.
std::int32_t saturate32(double v) {
    if (std::isnan(v)) return 0;
    return static_cast<std::int32_t>(std::clamp(std::trunc(v), -2147483648.0, 2147483647.0));
}

// Holds at the limits instead of wrapping: 40000 becomes 32767, where a bare cast would give
// -25536.
std::int16_t clamp16(std::int32_t v) { return static_cast<std::int16_t>(std::clamp(v, -32768, 32767)); }

// A world point on the screen: projected through the camera, less the scroll.
std::optional<std::array<std::int32_t, 2>> screen_point(const map::MapCamera& camera,
                                                        const std::array<std::uint32_t, 2>& scroll,
                                                        const map::Vec3d& p) {
    const auto image = map::project_to_image(camera, p);
    if (!image) return std::nullopt;
    // The subtraction is done in doubles, so a point left of or above the scrolled view comes out
    // negative instead of wrapping: image x 100.5 with scroll 160 gives -59.5, stored as -59.
    return std::array<std::int32_t, 2>{saturate32((*image)[0] - double(scroll[0])),
                                       saturate32((*image)[1] - double(scroll[1]))};
}

map::Vec3d to_vec(const gte::Vec3& v) { return {double(v[0]), double(v[1]), double(v[2])}; }

// The tile of the arrival test: (x / 100, z / -100), truncating.
std::array<std::int32_t, 2> arrival_tile(std::int32_t x, std::int32_t z) { return {x / 100, z / -100}; }

// Carries out the session's requests on the scene. It holds only references, one of them to the
// actor lookup that run_training makes for the current step, so a host must not be kept beyond
// that step. An operation on an actor that has no player does nothing.
class SceneTrainingHost final : public training::TrainingHost {
public:
    SceneTrainingHost(TrainingScene& t, Overworld& scene, MapScene& map, const scene_view::Actors& actors,
                      engine::World& world)
        : TrainingHost(t.sparks, t.pool, t.slots, scene.script_machine.state.game.rng),
          t_(t),
          scene_(scene),
          map_(map),
          actors_(actors),
          world_(world) {}

    void play_animation(std::uint8_t actor, std::uint16_t n) override {
        anim::AnimPlayer* p = actors_.player(actor);
        if (!p) return;
        // A failed start is printed and not passed on, so the session goes on with the actor's
        // animation not started.
        const Result<bool> started = anim::start_animation(*p, n);
        if (!started) {
            scene_view::print_error(
                fmt::format("kq-game: training animation {} of slot {}: {}\n", n, actor, started.error().message));
        }
    }
    void set_heading(std::uint8_t actor, std::uint16_t angle) override {
        // Only the low 12 bits count, which keeps the heading in 0..4095: 4100 becomes 4.
        if (anim::AnimPlayer* p = actors_.player(actor)) overworld::set_heading(*p, angle & 0xfff);
    }
    // The stamp is renewed on each call, even when the flag keeps its value. It holds the number
    // of the step in progress, since run_training advances the counter only at its end.
    void set_actor_flag(std::uint8_t actor, bool on) override {
        if (actor >= t_.actor_flags.size()) return;
        t_.actor_flags[actor] = on;
        t_.flag_stamps[actor] = t_.frame;
    }
    void face_equipment(std::uint8_t actor, std::uint8_t toward) override {
        training_view::face_equipment(actors_, actor, toward);
    }
    // Leaves a request on the map scene and does not touch the camera itself. Without a point, the
    // request is to go back to the partner.
    void look_at(std::optional<training::GroundXZ> point) override {
        if (point) {
            map_.camera_move = {true, point->x, point->z, kLookFrames};
        } else {
            map_.camera_to_actor = {true, static_cast<std::uint8_t>(training::kPartner), kLookFrames};
        }
    }
    // Meant to be called again on later steps with the same target until it returns true. The call
    // that starts a new order also starts the walk animation; later calls just steer and test for
    // arrival.
    bool walk_to(std::uint8_t actor, training::PackedTarget target) override {
        anim::AnimPlayer* p = actors_.player(actor);
        // A missing actor counts as arrived, so a session waiting for the walk is not held up for
        // good.
        if (!p) return true;
        // The low half is x and the high half is z, both signed: 0xFF38012C means x 300, z -200.
        training::GroundXZ to{static_cast<std::int16_t>(target & 0xffff), static_cast<std::int16_t>(target >> 16)};
        // This one value is a marker, not a place, and is replaced by the session's point. The
        // cached order keeps the marker, so the comparison below still recognises the same order
        // on the next step.
        if (target == training::kPostTarget) to = t_.run.session.point_b;
        const training::WalkCache order{actor, target, false};
        // Only a change of actor or target starts the walk animation; otherwise it would be
        // started anew on every step. The cache holds a single order, so one for the other actor
        // replaces it.
        if (!t_.walking || t_.walking->actor != actor || t_.walking->target != target) {
            t_.walking = order;
            play_animation(actor, actor == training::kPartner ? kPartnerWalk : kTamerWalk);
        }
        // The heading is worked out again from the current position on each call, so the actor
        // keeps turning toward the target as it moves. The differences are taken in 64 bits and
        // then wrapped to 32.
        const gte::Vec3 at = scene_view::actor_position(*p);
        overworld::set_heading(*p, overworld::heading_to(gte::wrap32(std::int64_t{to.z} - at[2]),
                                                         gte::wrap32(std::int64_t{to.x} - at[0])));
        // Arrival means sharing the target's tile, not standing on its exact point. For the target
        // (300, -200), tile (3, 2), any x in 300..399 with z in -299..-200 will do.
        if (arrival_tile(at[0], at[2]) == arrival_tile(to.x, to.z)) {
            // The standing animation starts once, on the first call that finds the actor arrived;
            // further calls for the same order leave it playing.
            if (!t_.walking->arrived) play_animation(actor, kStandAnimation);
            t_.walking->arrived = true;
            return true;
        }
        // No position is written here: the actor is left to be carried by its walk animation's
        // root motion, switched on again at each step of the walk.
        p->root_motion = 1;
        p->root_clamp = 0;
        return false;
    }
    bool partner_on_screen() override {
        const auto at = partner_point();
        // False as well when the partner has no player or its position cannot be projected.
        return at && on_screen_with_margin((*at)[0], (*at)[1]);
    }
    std::optional<std::array<std::int16_t, 2>> partner_screen_point() override {
        const auto at = partner_point();
        if (!at) return std::nullopt;
        return std::array<std::int16_t, 2>{clamp16((*at)[0]), clamp16((*at)[1])};
    }
    void set_partner_position(std::int32_t x, std::int32_t y, std::int32_t z) override {
        if (anim::AnimPlayer* p = actors_.player(training::kPartner)) anim::set_root_position(*p, {x, y, z});
    }
    void show_props(std::uint8_t first, std::uint8_t count, bool on) override {
        std::vector<engine::Entity> quads;
        // The matching entities are collected first and changed afterwards, so no component is
        // inserted while the query is being walked.
        for (auto [entity, quad] : world_.query<engine::Entity, const scene_view::MapObjectQuad>()) {
            // The end of the range is computed wider than 8 bits, so first 250 with count 10 ends
            // at 260 and not at 4.
            if (quad.object >= first && quad.object < std::size_t{first} + count) quads.push_back(entity);
        }
        engine::Commands commands = world_.commands();
        for (const engine::Entity e : quads) {
            commands.insert(e, on ? engine::Visibility::Inherited : engine::Visibility::Hidden);
        }
    }
    // Offsets count from the remembered first places, not from the current ones, so calls do not
    // add up: a shift of 3 followed by a shift of 5 leaves a prop 5 from its origin, and a shift
    // of 0 puts it back.
    void shift_equipment(std::int16_t dx, std::int16_t dy) override {
        if (!map_.objects) return;
        auto& placements = map_.objects->placements;
        const training::PropRange range = t_.run.session.props;
        // The origins are taken at the first shift of a session, before anything has moved.
        // run_training empties the list when it takes a new order, so the next session records its
        // own.
        if (t_.equipment_origins.empty()) {
            for (std::size_t i = range.first; i < std::size_t{range.first} + range.count && i < placements.size();
                 ++i) {
                t_.equipment_origins.push_back({placements[i].x, placements[i].y});
            }
        }
        for (std::size_t k = 0; k < t_.equipment_origins.size(); ++k) {
            const std::size_t i = range.first + k;
            if (i >= placements.size()) break;
            placements[i].x = clamp16(t_.equipment_origins[k][0] + dx);
            placements[i].y = clamp16(t_.equipment_origins[k][1] + dy);
        }
    }
    void burst(training::WorldPoint point) override { (void)training::start_burst(t_.pool, point, rng); }
    void queue_sound(std::uint16_t code) override { scene_.sound_cues.push_back(code); }
    // The spot is projected once, with the camera and scroll of this moment. When the map has no
    // spot for the stat, or it cannot be projected, the machine still starts, at a default point.
    void start_slots(std::int16_t stat) override {
        training_slots::ScreenPoint spot;
        if (const auto at = slot_spot(map_.camera, map_.scroll, map_.map_id, stat)) spot = {(*at)[0], (*at)[1]};
        t_.slots = training_slots::start(stat, spot, rng);
    }

private:
    std::optional<std::array<std::int32_t, 2>> partner_point() const {
        const anim::AnimPlayer* p = actors_.player(training::kPartner);
        if (!p) return std::nullopt;
        return screen_point(map_.camera, map_.scroll, to_vec(scene_view::actor_position(*p)));
    }

    TrainingScene& t_;
    Overworld& scene_;
    MapScene& map_;
    const scene_view::Actors& actors_;
    engine::World& world_;
};

// Gives the partner's 10 x 10 bone box in the type that the training frame takes, or none without
// a partner puppet or a projectable bone.
std::optional<scene_view::BoxRect> partner_marker(const MapScene& map, const scene_view::Actors& actors) {
    const puppet::Puppet* partner = actors.puppets[training::kPartner];
    if (!partner) return std::nullopt;
    const auto box = bone_screen_box(map.camera, map.scroll, partner->model);
    if (!box) return std::nullopt;
    return scene_view::BoxRect{box->x, box->y, box->width, box->height};
}

}  // namespace

std::optional<std::array<std::int32_t, 2>> slot_spot(const map::MapCamera& camera,
                                                     const std::array<std::uint32_t, 2>& scroll, std::uint16_t map,
                                                     std::int16_t stat) {
    for (const training::MapSpot& spot : training::map_spots(map)) {
        // The first spot whose id equals the stat decides, even if its projection then yields no
        // point.
        if (spot.id != stat) continue;
        return screen_point(camera, scroll, {double(spot.x), double(spot.y), double(spot.z)});
    }
    return std::nullopt;
}

bool on_screen_with_margin(std::int32_t x, std::int32_t y) {
    // Lower bounds are included and upper ones are not: x 5..314 and y 5..234 pass, while x 315 or
    // y 235 fails.
    return x >= kScreenMargin && x < 320 - kScreenMargin && y >= kScreenMargin && y < 240 - kScreenMargin;
}

void run_training(engine::World& world) {
    auto scene = world.resource_mut<Overworld>();
    auto data = world.resource_mut<main::GameData>();
    auto map = world.resource_mut<MapScene>();
    auto t = world.resource_mut<TrainingScene>();
    // A frozen scene skips the whole step, the frame counter included, so the session stands still
    // until the scene is released.
    if (!scene || !data || !map || !t || scene->frozen) return;

    const training::KindTables kinds = training_kind_tables(data->needs_tables);
    const move_techniques::MoveTechniques techniques(data->moves);
    // Static, so that the reference below stays valid after this call when the data set has no
    // moves.
    static const std::vector<std::vector<std::uint8_t>> kNoNames;
    const auto& names = data->moves ? data->moves->names : kNoNames;
    // The result window's labels: the data set holds none for the field.
    static const scene_view::ResultTemplate kLabels;
    const scene_view::Actors actors = scene_view::find_actors(world);
    // The 0 after the map number is the special places' map value, the
    // height their bursts stand at: the i16 at byte 52 of the map's record in
    // the map table. That table's records are 16 bytes, so no record holds
    // such a value, and the bursts stand on the ground; to check on a real
    // disc.
    TrainingFrame f{scene->script_machine.state,
                    kinds,
                    data->font,
                    data->training_tables,
                    techniques,
                    names,
                    kLabels,
                    map->map_id,
                    0,
                    scene->pad_held,
                    scene->pad_pressed,
                    partner_marker(*map, actors),
                    scene->sound_cues,
                    data->kept_sound_requests,
                    data->stop_kept_requests,
                    scene->script_machine,
                    map->message_window};

    // A newly taken order starts from clean state: sparks, bursts, slot machine, prop origins and
    // walk order of the session before must not leak into it. This has to come before step_run,
    // which already works on them. The actor flags, their stamps and the frame counter are left as
    // they are.
    if (take_order(t->run, map->training_order, f)) {
        t->sparks = {};
        t->pool = {};
        t->slots.reset();
        t->effects = efe_engine::EfeEngine::create(data->sine_table);
        t->equipment_origins.clear();
        t->walking.reset();
    }
    // Published before the early return below, so the flag also turns false when no session runs,
    // and again after the step, which may end the session.
    map->training_order.session = t->run.running();
    auto field = world.resource_mut<scene_view::FieldEffectItems>();
    // Emptied on each step, whether or not a session runs, so that dots from an earlier step do
    // not stay in the 3D view.
    if (field) field->items.clear();
    if (!t->run.running()) {
        scene->training.reset();
        return;
    }
    SceneTrainingHost host(*t, *scene, *map, actors, world);
    step_run(t->run, f, host);
    map->training_order.session = t->run.running();
    if (t->effects) {
        // Follows step_run so that bursts started in this step are drawn with it. The sprite and
        // item lists are emptied before emitting, so they describe this step alone.
        training::bursts_to_rings(t->pool, *t->effects);
        t->effects->sprites.clear();
        t->effects->items.clear();
        efe_engine::emit_pool_sprites(*t->effects, efe_engine::MapView{map->camera,
                                                                       {static_cast<std::int32_t>(map->scroll[0]),
                                                                        static_cast<std::int32_t>(map->scroll[1])}});
        // The dots glow in the 3D view (scene_view::EffectParticles) while
        // the session runs.
        if (field && t->run.running()) field->items = t->effects->items;
    }
    // The box is rebuilt from the results on each step and removed as soon as there are none.
    if (t->run.results) {
        dialogue::ResultBox box;
        scene_view::fill_result_box(*t->run.results, box);
        scene->training = scene_view::SceneTraining{std::move(box)};
    } else {
        scene->training.reset();
    }
    // Reached when this very step ended the session. Without the slot machine and the effects,
    // both overlay layers find nothing to draw and remove themselves on their next run.
    if (!t->run.running()) {
        t->slots.reset();
        t->effects.reset();
    }
    // Advanced last, so flags set during the step carry the step's own number.
    ++t->frame;
}

Status slots_layer(engine::World& world) {
    const auto t = world.resource<TrainingScene>();
    const auto map = world.resource<MapScene>();
    // The layer is removed, not drawn empty, when there is no running session, no machine or no
    // box.
    if (!t || !map || !t->run.running() || !t->slots || t->slots->box.state == training_slots::kBoxNone) {
        scene_view::remove_layers<training_view::SlotsLayer>(world);
        return {};
    }
    // The picture is rendered from the map's video memory; a failure returns here and leaves a
    // layer that is already up as it was.
    KQ_TRY(std::vector<std::uint8_t> picture, training_slots::render(*t->slots, map->vram));
    return scene_view::show_layer(world, std::move(picture), training_view::kSlotsDepth, training_view::SlotsLayer{});
}

Status burst_layer(engine::World& world) {
    const auto t = world.resource<TrainingScene>();
    const auto map = world.resource<MapScene>();
    if (!t || !map || !t->effects || t->effects->sprites.empty()) {
        scene_view::remove_layers<training_view::BurstLayer>(world);
        return {};
    }
    // A fresh canvas on each call, so squares from earlier frames leave no trail.
    dialogue::Canvas canvas(320, 240);
    for (const efe_engine::EfeSprite& s : t->effects->sprites) {
        const std::uint32_t colour = dialogue::colour_word(s.colour[0], s.colour[1], s.colour[2]);
        // Width alone sets the square's size, held to 1..64: a sprite of width 0 still shows as
        // one pixel.
        const std::int32_t w = std::clamp(s.width, 1, 64);
        // Sprite coordinates count from the middle of the picture. A sprite at (-10, 20) of width
        // 8 fills the 8 x 8 square whose corner is (146, 136).
        dialogue::fill_rect(canvas, {160 + s.x - w / 2, 120 + s.y - w / 2, w, w}, colour, false);
    }
    return scene_view::show_layer(world, dialogue::canvas_to_rgba8(canvas), training_view::kBurstDepth,
                                  training_view::BurstLayer{});
}

namespace {

// An Update system has no caller to hand an error to, so a failed picture is printed and the frame
// goes on.
void slots_layer_system(engine::World& world) {
    if (const Status shown = slots_layer(world); !shown) {
        scene_view::print_error(fmt::format("kq-game: slot picture: {}\n", shown.error().message));
    }
}

void burst_layer_system(engine::World& world) {
    if (const Status shown = burst_layer(world); !shown) {
        scene_view::print_error(fmt::format("kq-game: burst picture: {}\n", shown.error().message));
    }
}

}  // namespace

// Resources that are already present are kept, so state inserted before the plugin survives.
// Training runs in the fixed step within the field set, while the two layers run in Update and may
// draw the same step more than once.
void TrainingPlugin::build(engine::App& app) const {
    if (!app.world().has_resource<TrainingScene>()) app.insert_resource(TrainingScene{});
    if (!app.world().has_resource<scene_view::FieldEffectItems>()) app.insert_resource(scene_view::FieldEffectItems{});
    app.add_system(engine::FixedUpdate, run_training).in_set(scene_view::kFieldSet);
    app.add_system(engine::Update, slots_layer_system);
    app.add_system(engine::Update, burst_layer_system);
}

}  // namespace kq::world
