// The rule that shows or hides the field's scripted props.
#include "formats/props/prop_visibility.hpp"

#include <gtest/gtest.h>

namespace kq::props {
namespace {

TEST(PropVisibility, BattleSequenceMatchAndTheHiddenFlag) {
    // Builds a gate from the defaults plus the given change, so a case names only what differs
    // from the idle scene, which is free and shows its props.
    const auto gate = [](auto change) {
        PropGate g;
        change(g);
        return g;
    };
    struct Case {
        const char* name;
        PropGate gate;
        // The two results differ only when the hidden flag is set in a free scene: it hides the
        // props but does not make the scene busy.
        bool free;
        bool shown;
    };
    // A battle holds the scene only when both states and the flag agree; the three cases after it
    // each leave one of them at its default. State 0 counts as a real battle state here, not as
    // none. Sequence phases 1 and 6 block while 0 and 7 do not.
    const Case cases[] = {
        {"idle scene", PropGate{}, true, true},
        {"props-hidden flag", gate([](PropGate& g) { g.props_hidden = 1; }), true, false},
        {"battle holds the scene",
         gate([](PropGate& g) { g.battle_state = 0, g.second_battle_state = 1, g.battle_flag = 1; }), false, false},
        {"battle state none", gate([](PropGate& g) { g.second_battle_state = 0, g.battle_flag = 1; }), true, true},
        {"second battle state none", gate([](PropGate& g) { g.battle_state = 0, g.battle_flag = 1; }), true, true},
        {"battle flag clear", gate([](PropGate& g) { g.battle_state = 0, g.second_battle_state = 0; }), true, true},
        {"sequence phase 0", gate([](PropGate& g) { g.sequence_phase = 0; }), true, true},
        {"sequence phase 1", gate([](PropGate& g) { g.sequence_phase = 1; }), false, false},
        {"sequence phase 6", gate([](PropGate& g) { g.sequence_phase = 6; }), false, false},
        {"sequence phase 7", gate([](PropGate& g) { g.sequence_phase = 7; }), true, true},
        {"match without entries", gate([](PropGate& g) { g.match_entries = 0; }), true, true},
        {"match with entries", gate([](PropGate& g) { g.match_entries = 2; }), false, false},
        {"match and the hidden flag", gate([](PropGate& g) { g.match_entries = 2, g.props_hidden = 1; }), false, false},
    };
    for (const Case& c : cases) {
        // Non-fatal checks let the remaining cases run after a mismatch, and the name tells which
        // one failed.
        EXPECT_EQ(scene_free_for_props(c.gate), c.free) << c.name;
        EXPECT_EQ(props_shown(c.gate), c.shown) << c.name;
    }
}

}  // namespace
}  // namespace kq::props
