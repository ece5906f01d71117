// The phase gate of the scripted props.
#include "game/props/chest_view.hpp"

#include <gtest/gtest.h>

namespace kq::chest_view {
namespace {

TEST(PhaseActive, PhasesOneToSix) {
    const std::pair<std::uint8_t, bool> cases[] = {{0, false}, {1, true},  {3, true},
                                                   {6, true},  {7, false}, {255, false}};
    for (const auto& [phase, active] : cases) EXPECT_EQ(phase_active(phase), active) << int(phase);
}

}  // namespace
}  // namespace kq::chest_view
