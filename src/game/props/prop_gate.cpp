/*
 * Builds the state the props' visibility rule reads; the world overload looks up the resources and
 * hands them to the other.
 */
#include "game/props/prop_gate.hpp"

#include "game/props/field_inputs.hpp"
#include "game/scene_view/overworld.hpp"

namespace kq::props {

PropGate prop_gate(const scene_view::Overworld& scene, const PhaseGate* phase) {
    PropGate gate;
    if (scene.battle) {
        gate.battle_flag = 1;
        // A zero marks a part that is there; fields not set here keep PropGate's defaults.
        if (scene.battle->battle) gate.battle_state = 0;
        if (scene.battle->effects) gate.second_battle_state = 0;
    }
    if (phase) gate.sequence_phase = phase->sequence_phase;
    gate.props_hidden = scene.props_hidden;
    return gate;
}

std::optional<PropGate> prop_gate(const engine::World& world) {
    const auto scene = world.resource<scene_view::Overworld>();
    if (!scene) return std::nullopt;
    const auto phase = world.resource<PhaseGate>();
    return prop_gate(*scene, phase ? &*phase : nullptr);
}

}  // namespace kq::props
