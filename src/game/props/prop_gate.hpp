#pragma once
// The field scene's side of the props' visibility rule: what the rule reads,
// taken from the Overworld and the death-and-rebirth phase resource.

#include "engine/world.hpp"
#include "formats/props/prop_visibility.hpp"

namespace kq::scene_view {
struct Overworld;
}

namespace kq::props {

struct PhaseGate;

// The battle states are set while the scene's battle has its fight and its
// effect engine (the battle flag while the scene has a battle); the phase
// is the PhaseGate's, when one is given; the field has no tournament match
// record, so none is set up.
PropGate prop_gate(const scene_view::Overworld& scene, const PhaseGate* phase);

// The same for the scene of `world` (its Overworld and PhaseGate
// resources); none without an Overworld.
std::optional<PropGate> prop_gate(const engine::World& world);

}  // namespace kq::props
