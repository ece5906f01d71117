#pragma once
// The arena a tournament match or Battle Mode battle is fought in, put in
// place of the field: the arena's files read into the cache (only when the
// arena changes), its collision grid in place of the field's, and the scene
// camera on the ring. What it replaced is kept in the `ArenaScene` and put
// back when the arena is left.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "formats/psx/vram.hpp"
#include "formats/script/map_camera.hpp"
#include "formats/tournament/arena.hpp"
#include "game/scene_view/map_scene.hpp"
#include "game/scene_view/overworld.hpp"

namespace kq::tournament_view {

using Resume = std::array<std::uint8_t, 20>;
using TraceOut = std::function<void(std::string_view line)>;

inline constexpr double kArenaFocal = 500.0;

struct ArenaScene {
    std::vector<std::uint8_t> field_grid;
    std::vector<std::uint64_t> entities;  // the arena's props, spawned later
    std::vector<std::uint64_t> hidden;    // the actor keys the arena hid, shown again when it is left
    std::uint64_t arena = 0;
    map::MapCamera field_camera;
    std::array<std::uint32_t, 2> field_scroll{};  // the background's scroll, 0 while the arena shows
    Resume resume{};
};

// The arena camera: from (0, -952, -2888) toward (0, -326, 1160), focal
// length 500, on a 320 x 240 background. "arena camera" when it cannot be
// built.
Result<map::MapCamera> arena_camera();

// Fills `cache` for `arena` through `read` (nothing is read when it holds
// that arena already; the image-count line goes to `out`, each line without
// its line break), takes its grid,
// prints "Tournament: arena {}" and swaps the arena's grid and camera in.
// On failure the field is as it was (and the cache keeps its old arena).
Result<ArenaScene> load_arena(scene_view::Overworld& overworld, scene_view::MapScene& scene,
                              std::optional<arena::ArenaCache>& cache, const std::optional<vram::Vram>& base,
                              const arena::ReadFile& read, const Resume& resume, std::uint64_t arena,
                              const TraceOut& out);

// Puts the field's grid, camera and scroll back and hands `resume` back.
Resume leave_arena(scene_view::Overworld& overworld, scene_view::MapScene& scene, ArenaScene&& arena);

}  // namespace kq::tournament_view
