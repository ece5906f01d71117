#pragma once
// When the field's scripted props show: the one rule that the prop systems,
// the boss rings and (inverted) the mist layer share. The props hide while a
// battle holds the scene, while the death-and-rebirth sequence is in an
// active phase and while a tournament match has fighters; outside those
// times the props-hidden flag alone decides.

#include <cstddef>
#include <cstdint>
#include <optional>

namespace kq::props {

// A battle state word that holds no battle.
inline constexpr std::uint8_t kNoBattle = 2;

// What the rule reads of the scene.
struct PropGate {
    std::uint8_t battle_state = kNoBattle;         // the battle's state (2: none)
    std::uint8_t second_battle_state = kNoBattle;  // the battle's effect host (2: none)
    std::uint8_t battle_flag = 0;                  // a battle runs
    std::optional<std::uint8_t> sequence_phase;    // the death-and-rebirth sequence's phase byte, if one runs
    std::optional<std::size_t> match_entries;      // the tournament match's entry count, if a match is set up
    std::uint8_t props_hidden = 0;                 // the scene's flag that hides the props

    bool operator==(const PropGate&) const = default;
};

// True for the active phases 1..6 of the death-and-rebirth sequence.
bool sequence_phase_active(std::uint8_t phase);

// True when nothing holds the scene, tested in this order and stopping at
// the first that fails: no battle (either battle state none, or the battle
// flag clear), no death-and-rebirth sequence in an active phase, no
// tournament match with entries. The props-hidden flag is not read.
bool scene_free_for_props(const PropGate& gate);

// True when the props are shown (Inherited): the scene is free for props
// and the props-hidden flag is clear. False: Hidden.
bool props_shown(const PropGate& gate);

}  // namespace kq::props
