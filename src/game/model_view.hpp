#pragma once
// The model viewer: one creature on a turntable. The start-up hands over a
// pending model; the systems spawn it once with its camera, spin the
// turntable, change the animation with Up and Down, and relight the model
// from the mode's light rig. The puppet animation system steps it in the
// fixed step.

#include <cstdint>
#include <glm/glm.hpp>
#include <optional>
#include <span>

#include "base/error.hpp"
#include "engine/app.hpp"
#include "engine/world.hpp"
#include "formats/psx/anim.hpp"
#include "formats/psx/model.hpp"
#include "formats/psx/zendrak.hpp"

namespace kq::model_view {

// What the start-up hands over (resource, taken once by the spawn).
struct PendingModel {
    zendrak::CreatureModel model;
    bool animate = true;
    std::uint8_t animation = 0;
    bool spin = false;
};

// The parent of the viewed model, turning about the vertical axis.
struct Turntable {
    bool spin = false;
};

// Marks the viewed model's root.
struct ViewerModel {};

// The box of every triangle corner in viewer units (x / 100, -y / 100,
// -z / 100); a model without triangles has the zero box.
struct Box {
    glm::vec3 min{0.0f};
    glm::vec3 max{0.0f};
};
Box model_box(std::span<const model::MeshTriangle> triangles);

// The camera of a box centred on the origin: r = half the box diagonal, the
// camera at (0, 0.15 r, 2.6 r) looking at the origin with +y up. A box of no
// size is taken as r = 1.
struct CameraPlace {
    float radius = 0;
    glm::vec3 position{0.0f};
};
CameraPlace camera_place(const Box& box);

// The turntable's rate in radians a second: 0.6 when it spins, then -2 with
// ArrowLeft held and +2 with ArrowRight held.
float spin_rate(bool spin, bool left, bool right);

// One press of Up (+1) or Down (-1): starting from `current` (0 when none is
// known), tries up to all of the table's slots in that direction, modulo its
// size, and starts the first that is not empty, printing "Animation {}".
// The started animation, or none when every slot is empty.
Result<std::optional<std::uint8_t>> step_animation(anim::AnimPlayer& player, std::optional<std::uint8_t> current,
                                                   int step);

// The spawn (Startup): fails with "model already spawned" once the pending
// model is gone.
Status spawn_system(engine::World& world);
// The spin (every frame).
void turntable_system(engine::World& world);
// The animation keys (every frame).
Status animation_keys_system(engine::World& world);
// The relight (every frame): the viewed models whose puppet or light rig
// changed are recoloured from the lights::LightRig resource, its row 0
// replaced by the model's own lights::LightSource when it has one.
void relight_system(engine::World& world);

// The viewer's systems: the spawn at start-up, the puppet animation in the
// fixed step, then spin, keys and relight every frame.
void add_systems(engine::App& app);

}  // namespace kq::model_view
