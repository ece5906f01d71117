// The intro's walk back: the trail's newest point first, the ring read
// modulo its 30 points, and the start tile once the trail is used up.

#include "game/scene_view/battle_intro.hpp"

#include <gtest/gtest.h>

namespace kq::scene_view {
namespace {

save::TamerPath trail_of(std::uint64_t count) {
    save::TamerPath trail;
    trail.start = {40, 41};
    for (std::size_t i = 0; i < save::kPathPoints; ++i) trail.points[i] = {static_cast<std::int16_t>(i), 7};
    trail.count = count;
    return trail;
}

TEST(BattleIntro, TheWalkRetracesTheTrailThenHeadsForTheStartTile) {
    struct Case {
        const char* name;
        std::uint64_t count;
        std::int64_t walk_index;
        WalkTarget target;
    };
    const std::vector<Case> cases = {
        {"an empty trail walks to the start tile", 0, first_walk_index(trail_of(0)), {{40, 41}, 150, 110, true}},
        {"a trail of five starts at its newest point", 5, first_walk_index(trail_of(5)), {{4, 7}, 155, 115, false}},
        {"the oldest point", 5, 0, {{0, 7}, 155, 115, false}},
        {"index 31 wraps to point 1", 30, 31, {{1, 7}, 155, 115, false}},
        {"below 0 the start tile", 30, -1, {{40, 41}, 150, 110, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(walk_target(trail_of(c.count), c.walk_index), c.target);
    }
    EXPECT_EQ(first_walk_index(trail_of(0)), -1);
    EXPECT_EQ(first_walk_index(trail_of(30)), 29);
}

}  // namespace
}  // namespace kq::scene_view
