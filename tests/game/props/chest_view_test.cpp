// The phase gate of the scripted props.
#include "game/props/chest_view.hpp"

#include <gtest/gtest.h>

namespace kq::chest_view {
namespace {

TEST(PhaseActive, PhasesOneToSix) {
    for (int phase = 0; phase < 256; ++phase) {
        EXPECT_EQ(phase_active(static_cast<std::uint8_t>(phase)), phase >= 1 && phase <= 6) << phase;
    }
}

}  // namespace
}  // namespace kq::chest_view
