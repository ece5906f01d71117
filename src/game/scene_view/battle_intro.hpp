#pragma once
// The intro's walk back: the tamer retraces his own recent trail, newest
// point first, and when the trail is used up heads for its start tile.

#include <cstdint>

#include "formats/state/save.hpp"

namespace kq::scene_view {

// Where the tamer walks this intro frame, and the screen margins (x, y)
// beyond which he stops at the combat area's edge.
struct WalkTarget {
    save::Cell tile{};
    std::int32_t margin_x = 0;
    std::int32_t margin_y = 0;
    bool start_tile = false;  // the trail's start tile: standing on it ends the walk

    bool operator==(const WalkTarget&) const = default;
};

// The walk index of a new intro: the trail's newest point (-1, the start
// tile, for an empty trail).
std::int64_t first_walk_index(const save::TamerPath& trail);

// The point at `walk_index` % 30 of the ring with margins (155, 115); below
// 0 the start tile with margins (150, 110).
WalkTarget walk_target(const save::TamerPath& trail, std::int64_t walk_index);

}  // namespace kq::scene_view
