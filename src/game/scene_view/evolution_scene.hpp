#pragma once
// The evolution cut-scene on the field: started when the partner has walked
// up to the tamer to evolve, stepped once a fixed step after the care
// systems, its requests carried out on the scene (sounds, the white veil,
// the partner's scale, its own camera, the model swap) until it is done.

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "base/error.hpp"
#include "engine/app.hpp"
#include "formats/effects/evo_cutscene.hpp"

namespace kq::main {
struct GameData;
}
namespace kq::puppet {
struct Puppet;
}
namespace kq::zendrak {
struct CreatureModel;
}

namespace kq::scene_view {

struct MapScene;
struct Overworld;

// The evolution step value while the cut-scene runs.
inline constexpr std::uint8_t kEvolutionRunning = 2;

// The whitened palette's per-channel percentages (red, green, blue).
inline constexpr std::array<std::int32_t, 3> kEvolutionWhite{100, 100, 100};

// The partner's palette rows as they were before the cut-scene whitened
// them, by CLUT word; absent until the first palette write.
struct EvoPalette {
    using Rows = std::map<std::uint16_t, std::vector<std::uint16_t>>;
    std::optional<Rows> rows;
};

// The cell's rows, read from the model's VRAM while the cell is empty: every
// CLUT that a textured triangle of the posed model uses.
Result<const EvoPalette::Rows*> cached_value(EvoPalette& cell, const zendrak::CreatureModel& model);

// Starts the cut-scene of the partner's evolution to `target`: the view of
// the map's camera, the old and new kinds' sizes, one piece a triangle of
// the partner's posed model. "evolution to {}: unknown type" for a type
// outside the creature table.
Status start_evolution(Overworld& scene, const MapScene& map, const main::GameData& data, const puppet::Puppet& partner,
                       std::uint8_t target);

// One frame of the cut-scene. Nothing happens unless it runs, exactly one
// partner model is on the scene and the game is not paused. At the swap
// "Evolution: {old} -> {new} (type ...)" is printed, at the end
// "Evolution: done".
Status evolution_system(engine::World& world);

struct EvolutionPlugin {
    void build(engine::App& app) const;
};

}  // namespace kq::scene_view
