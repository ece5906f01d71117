/*
 * Shows one creature on a turntable, from a PendingModel resource that spawn_system takes at
 * start-up. The spawn measures the posed model, hangs it centred under a Turntable entity and
 * places a camera by its size. After that the per-frame systems work on separate parts: one turns
 * the turntable's transform, one changes the puppet's animation and one recolours its meshes. They
 * find the model by its ViewerModel marker, while the turn acts on the parent, so spinning does
 * not disturb the model's centring.
 */
#include "game/model_view.hpp"

#include <cmath>
#include <cstdio>
#include <fmt/format.h>
#include <glm/gtc/quaternion.hpp>
#include <limits>

#include "engine/input.hpp"
#include "engine/render.hpp"
#include "engine/time.hpp"
#include "engine/transform.hpp"
#include "formats/psx/lights.hpp"
#include "game/props/puppet.hpp"
#include "game/story/title_view.hpp"

namespace kq::model_view {

using engine::Entity;

// The box starts inside out, at plus and minus infinity, so the first corner sets both ends.
// Corners (100, 200, -300) and (300, 0, -300) become (1, -2, 3) and (3, 0, 3), which are then the
// minimum and the maximum. Without the early return an empty model would keep the infinite box.
Box model_box(std::span<const model::MeshTriangle> triangles) {
    if (triangles.empty()) return {};
    Box box{glm::vec3(std::numeric_limits<float>::infinity()), glm::vec3(-std::numeric_limits<float>::infinity())};
    for (const model::MeshTriangle& t : triangles) {
        for (const model::Vec3f& p : t.positions) {
            const glm::vec3 v = puppet::position_to_engine(p);
            box.min = glm::min(box.min, v);
            box.max = glm::max(box.max, v);
        }
    }
    return box;
}

// A box from (-3, -4, 0) to (3, 4, 0) has a diagonal of 10, so r is 5 and the camera stands at (0,
// 0.75, 13). The negated test also catches a NaN, which a plain r <= 0 would let through.
CameraPlace camera_place(const Box& box) {
    float r = glm::length(box.max - box.min) / 2.0f;
    if (!(r > 0.0f) || !std::isfinite(r)) r = 1.0f;
    return CameraPlace{r, glm::vec3(0.0f, 0.15f * r, 2.6f * r)};
}

// The parts add up: both arrows cancel out, and a spinning table with Left held turns at 0.6 - 2 =
// -1.4.
float spin_rate(bool spin, bool left, bool right) {
    float rate = spin ? 0.6f : 0.0f;
    if (left) rate -= 2.0f;
    if (right) rate += 2.0f;
    return rate;
}

// Returns the slot it started so that the caller can store it as the next starting point. An error
// from the player ends the search at once, while an empty slot only moves it on.
Result<std::optional<std::uint8_t>> step_animation(anim::AnimPlayer& player, std::optional<std::uint8_t> current,
                                                   int step) {
    KQ_TRY(const std::size_t count, anim::animation_count(player));
    const auto n = static_cast<std::int64_t>(count);
    std::int64_t at = current.value_or(0);
    // The last try comes back to the starting slot, so a table with a single filled slot starts
    // that one again. An empty table skips the loop, and with it the division by zero.
    for (std::int64_t tries = 0; tries < n; ++tries) {
        // Adding n after the first remainder keeps the index from going negative: with 5 slots,
        // Down from 0 gives (-1 % 5 + 5) % 5 = 4.
        at = ((at + step) % n + n) % n;
        KQ_TRY(const bool started, anim::start_animation(player, static_cast<std::uint32_t>(at)));
        if (!started) continue;
        const std::string line = fmt::format("Animation {}\n", at);
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fflush(stdout);
        return std::optional<std::uint8_t>(static_cast<std::uint8_t>(at));
    }
    return std::optional<std::uint8_t>();
}

// Removing the resource hands over its ownership, which is why a second run finds nothing and
// fails. The model must be measured before it is moved into spawn_model.
Status spawn_system(engine::World& world) {
    std::optional<PendingModel> pending = world.remove_resource<PendingModel>();
    if (!pending) return invalid_data("model already spawned");
    KQ_TRY(const model::PosedMesh posed, zendrak::posed_mesh(pending->model));
    const Box box = model_box(posed.triangles);
    engine::Commands commands = world.commands();
    KQ_TRY(const Entity model,
           title_view::spawn_model(commands, engine::assets<engine::Mesh>(world),
                                   engine::assets<engine::Material>(world), engine::assets<engine::Image>(world),
                                   std::move(pending->model), pending->animate, pending->animation));
    const Entity turntable =
        commands.spawn(engine::Transform{}, engine::Visibility::Inherited, Turntable{pending->spin});
    // Shifts the model by minus the centre of its box, so that it turns about its own middle: a
    // box from (1, -2, 3) to (3, 0, 3) gives (-2, 1, -3).
    commands.insert(model, engine::Transform::from_translation(-(box.min + box.max) / 2.0f), ViewerModel{});
    commands.set_parent(model, turntable);
    const CameraPlace place = camera_place(box);
    // The radius is above zero, so the view direction has a length to normalise and is not
    // parallel to the up vector.
    const glm::quat look = glm::quatLookAt(glm::normalize(-place.position), glm::vec3(0, 1, 0));
    commands.spawn(engine::Camera{}, engine::Projection::perspective(),
                   engine::Transform::from_translation(place.position).with_rotation(look));
    return {};
}

void turntable_system(engine::World& world) {
    const auto keys = world.resource<engine::ButtonInput<engine::KeyCode>>();
    const bool left = keys && keys->pressed(engine::KeyCode::ArrowLeft);
    const bool right = keys && keys->pressed(engine::KeyCode::ArrowRight);
    const auto time = world.resource<engine::Time>();
    const float seconds = time ? static_cast<float>(time->delta_secs()) : 0.0f;
    for (auto [transform, table] : world.query<engine::Mut<engine::Transform>, const Turntable>()) {
        const float rate = spin_rate(table.spin, left, right);
        // A still frame leaves the transform unwritten.
        if (rate == 0.0f || seconds == 0.0f) continue;
        transform->rotation = transform.get().rotation * glm::angleAxis(seconds * rate, glm::vec3(0, 1, 0));
    }
}

Status animation_keys_system(engine::World& world) {
    const auto keys = world.resource<engine::ButtonInput<engine::KeyCode>>();
    if (!keys) return {};
    // Up and Down pressed in the same frame cancel out to no step.
    const int step = (keys->just_pressed(engine::KeyCode::ArrowUp) ? 1 : 0) -
                     (keys->just_pressed(engine::KeyCode::ArrowDown) ? 1 : 0);
    if (step == 0) return {};
    for (auto [puppet, known] : world.query<engine::Mut<puppet::Puppet>, engine::Mut<title_view::ModelAnimation>,
                                            engine::With<ViewerModel>>()) {
        KQ_TRY(const std::optional<std::uint8_t> started,
               step_animation(puppet->model.player, known.get().current, step));
        if (!started) continue;
        // Both records must follow the started animation: the next key press counts from current,
        // and looped_animation would otherwise still name the former one.
        known->current = *started;
        puppet->looped_animation = *started;
    }
    return {};
}

void relight_system(engine::World& world) {
    const auto rig = world.resource<lights::LightRig>();
    if (!rig) return;
    engine::Assets<engine::Mesh>& meshes = engine::assets<engine::Mesh>(world);
    for (auto [puppet, own] : world.query<engine::Ref<puppet::Puppet>, engine::Maybe<const lights::LightSource>,
                                          engine::With<ViewerModel>>()) {
        // A changed puppet is relit alone, while a changed rig relights all viewed models.
        if (!puppet.is_changed() && !rig.is_changed()) continue;
        // Works on a copy for each model, so that one model's own light in row 0 reaches neither
        // the next model nor the shared resource.
        lights::LightRig lit = *rig;
        if (own) lights::set_light_row(lit, 0, *own);
        for (const puppet::PuppetPart& part : puppet->parts) {
            if (engine::Mesh* mesh = meshes.get_mut(part.mesh)) puppet::relight(*mesh, part.lighting, lit);
        }
    }
}

// PendingModel has to be in the world before Startup runs, or the spawn fails.
void add_systems(engine::App& app) {
    app.add_system(engine::Startup, spawn_system);
    app.add_system(engine::FixedUpdate, puppet::AnimatePuppets{});
    app.add_system(engine::Update, turntable_system);
    app.add_system(engine::Update, animation_keys_system);
    app.add_system(engine::Update, relight_system);
}

}  // namespace kq::model_view
