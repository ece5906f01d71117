/*
 * Pure tests on the gate passed in, each built on the one before, with the hidden flag read last.
 */
#include "formats/props/prop_visibility.hpp"

namespace kq::props {

bool sequence_phase_active(std::uint8_t phase) { return phase >= 1 && phase <= 6; }

bool scene_free_for_props(const PropGate& gate) {
    // One of the three is enough: states 0 and 2 with the flag at 1 still mean no battle.
    const bool no_battle =
        gate.battle_state == kNoBattle || gate.second_battle_state == kNoBattle || gate.battle_flag == 0;
    if (!no_battle) return false;
    if (gate.sequence_phase && sequence_phase_active(*gate.sequence_phase)) return false;
    return !gate.match_entries || *gate.match_entries == 0;
}

bool props_shown(const PropGate& gate) { return scene_free_for_props(gate) && gate.props_hidden == 0; }

}  // namespace kq::props
