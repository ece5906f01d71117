/*
 * Swaps the field for an arena and later puts it back. load_arena first does the work that can
 * fail (cache, collision grid, camera) and only then exchanges the scene's camera, scroll and
 * grid, so the field's own values end up in the ArenaScene it returns. That object is the one
 * holder of the field's state while the arena shows, and leave_arena consumes it to restore the
 * scene.
 */
#include "game/tournament_view/arena_scene.hpp"

#include <fmt/format.h>
#include <utility>

namespace kq::tournament_view {

Result<map::MapCamera> arena_camera() {
    const auto camera = map::ViewCamera::look_at({arena::kArenaEye[0], arena::kArenaEye[1], arena::kArenaEye[2]},
                                                 arena::kArenaLook, kArenaFocal);
    if (!camera) return invalid_data("arena camera");
    map::MapCamera c = *camera;
    c.width = map::kScreenWidth;
    c.height = map::kScreenHeight;
    return c;
}

Result<ArenaScene> load_arena(scene_view::Overworld& overworld, scene_view::MapScene& scene,
                              std::optional<arena::ArenaCache>& cache, const std::optional<vram::Vram>& base,
                              const arena::ReadFile& read, const Resume& resume, std::uint64_t arena,
                              const TraceOut& out) {
    KQ_TRY(const arena::CacheFill fill, arena::fill_cache(cache, base, read, arena));
    if (fill.image_line) out(*fill.image_line);
    KQ_TRY(collision::CollisionGrid grid, arena::arena_grid(*cache));
    KQ_TRY(const map::MapCamera camera, arena_camera());
    out(fmt::format("Tournament: arena {}", arena));
    ArenaScene a;
    a.arena = arena;
    a.resume = resume;
    // Nothing below can return early. std::exchange stores the field's value and installs the
    // arena's in one step.
    a.field_camera = std::exchange(scene.camera, camera);
    a.field_scroll = std::exchange(scene.scroll, {});
    a.field_grid = std::exchange(overworld.map_field.collision, std::move(grid));
    return a;
}

// The grid is moved out of `arena`, so one ArenaScene restores the field once.
Resume leave_arena(scene_view::Overworld& overworld, scene_view::MapScene& scene, ArenaScene&& arena) {
    overworld.map_field.collision = std::move(arena.field_grid);
    scene.camera = arena.field_camera;
    scene.scroll = arena.field_scroll;
    return arena.resume;
}

}  // namespace kq::tournament_view
