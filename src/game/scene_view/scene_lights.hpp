#pragma once
// The scene's lights: the creature models of the field and of battles are
// lit in software with a rig of three directional lights and an ambient
// level (the `lights::LightRig` resource). The light system chooses the rig
// every frame and writes the resource only when it differs, so that the
// relight system recolours the scene's models and props only then.

#include <array>
#include <cstdint>
#include <optional>

#include "engine/world.hpp"
#include "formats/psx/lights.hpp"

namespace kq::scene_view {

struct MapLights;

// The battle rigs: A for the first kind of battle, B (without its third
// light) for the others; both at ambient 1024.
lights::LightRig battle_rig_a();
lights::LightRig battle_rig_b();

// The time-of-day tint of the map's lights in tenths, red in bits 0-7, green
// 8-15, blue 16-23, by the two low bits of the index (0 evening, 1 night,
// 2 day, 3 dark); a map with kNoTimeOfDay keeps full strength.
std::uint32_t time_of_day_tint(std::uint8_t index, std::uint8_t map_flags);

// What the rig is chosen from: the running battle's rig field (-1 for rig
// A), when a battle runs; else the map's lights, the time-of-day index and
// the map's flag byte.
struct RigInputs {
    std::optional<std::int32_t> battle;
    std::array<lights::LightSource, 3> lights{};
    bool fixed_rig = false;
    std::uint8_t time_of_day = 2;
    std::uint8_t map_flags = 0;
};
lights::LightRig scene_rig(const RigInputs& inputs);

// The light system (every frame): the rig of the running battle or of the
// map (MapScene's lights, the scene's time-of-day phase and the map's flag
// byte), stored only when it differs from the resource's. Nothing happens
// without MapScene.
void light_system(engine::World& world);

// The relight system (every frame): when the rig changed, or a model is new
// or re-posed, the scene's puppets and lit props take their vertex colours
// from the rig (not the models with their own light).
void relight_system(engine::World& world);

}  // namespace kq::scene_view
