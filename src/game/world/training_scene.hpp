#pragma once
// Training in the field scene: the training orders system, run in the
// scene's fixed step after the field system, with the scene's training host
// (its operations act on the scene's actors, camera, map objects and sound
// queue), and the two overlay layers of the slot machine and the bursts.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "base/error.hpp"
#include "engine/app.hpp"
#include "engine/world.hpp"
#include "formats/effects/efe_engine.hpp"
#include "formats/state/training.hpp"
#include "game/world/training_orders.hpp"

namespace kq::world {

// The scene's training resource: the run, what its host reaches, the
// equipment's first places and the actors' training flags.
struct TrainingScene {
    TrainingRun run;
    training::SparkSlots sparks{};
    training::BurstPool pool{};
    std::optional<training_slots::SlotMachine> slots;
    std::optional<efe_engine::EfeEngine> effects;
    std::vector<std::array<std::int16_t, 2>> equipment_origins;  // by prop, from the session's first range
    std::array<bool, 2> actor_flags{};
    std::array<std::uint32_t, 2> flag_stamps{};
    std::uint32_t frame = 0;
    std::optional<training::WalkCache> walking;
};

// The screen point of the slot machine's spot for `stat` on the map: its
// world point projected through the camera, less the scroll; none when the
// map has no spot for the stat or it lies behind the camera.
std::optional<std::array<std::int32_t, 2>> slot_spot(const map::MapCamera& camera,
                                                     const std::array<std::uint32_t, 2>& scroll, std::uint16_t map,
                                                     std::int16_t stat);

// Whether a screen point lies on the 320 x 240 picture with 5 pixels to spare.
bool on_screen_with_margin(std::int32_t x, std::int32_t y);

// The training orders system (fixed step, after the field system).
void run_training(engine::World& world);

// The slot machine's layer (every frame): the slot picture while a session
// runs and its machine's box is up; no layer otherwise.
Status slots_layer(engine::World& world);

// The bursts' layer (every frame): each sprite and dot the effect engine
// emitted this step as a flat square of its colour and size at its screen
// point; no layer without live bursts.
Status burst_layer(engine::World& world);

struct TrainingPlugin {
    void build(engine::App& app) const;
};

}  // namespace kq::world
