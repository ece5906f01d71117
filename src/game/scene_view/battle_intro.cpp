#include "game/scene_view/battle_intro.hpp"

namespace kq::scene_view {

std::int64_t first_walk_index(const save::TamerPath& trail) { return static_cast<std::int64_t>(trail.count) - 1; }

WalkTarget walk_target(const save::TamerPath& trail, std::int64_t walk_index) {
    if (walk_index < 0) return {trail.start, 150, 110, true};
    return {trail.points[static_cast<std::uint64_t>(walk_index) % save::kPathPoints], 155, 115, false};
}

}  // namespace kq::scene_view
