/*
 * Checks that load_arena swaps a field's grid, camera and scroll for an arena's, and that
 * leave_arena undoes the swap from what the loaded scene saved. Field holds distinctive field
 * values, a reader that counts and refuses reads, and a sink for log lines, so state and side
 * effects can be checked together. One test loads from a filled cache and goes back; the other
 * makes loads fail and compares the field with copies taken beforehand.
 */
#include "game/tournament_view/arena_scene.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kq::tournament_view {
namespace {

using scene_view::MapField;
using scene_view::MapScene;
using scene_view::Overworld;

struct Field {
    Overworld overworld = Overworld::create(MapField{}, std::nullopt);
    MapScene scene;
    std::vector<std::string> lines;
    int reads = 0;

    Field() {
        // As long as the arena's grid, so the size alone can't show a swap; the uniform 7s against
        // the cache's pattern do.
        overworld.map_field.collision = std::vector<std::uint8_t>(10000, 7);
        scene.camera.eye = {100, -200, 300};
        scene.camera.focal = 256;
        scene.camera.width = 640;
        scene.camera.height = 480;
        scene.scroll = {12, 34};
    }
    // The returned function holds this Field's address, so the Field must stay alive and in place
    // while it is used. As the read fails, a load can succeed only from the cache.
    arena::ReadFile reader() {
        return [this](const std::string& path) -> Result<arena::Bytes> {
            ++reads;
            return not_found("no file {}", path);
        };
    }
    TraceOut out() {
        return [this](std::string_view line) { lines.emplace_back(line); };
    }
};

arena::ArenaCache cached(std::uint64_t number, std::size_t atr_bytes) {
    arena::ArenaCache c;
    c.arena = number;
    c.atr.resize(atr_bytes);
    // The value tells the position within each hundred: byte 150 holds 50 and byte 9999 holds 99.
    for (std::size_t i = 0; i < atr_bytes; ++i) c.atr[i] = static_cast<std::uint8_t>(i % 100);
    return c;
}

TEST(ArenaScene, SwapsTheGridAndCameraInAndBack) {
    Field f;
    const MapField field_before = f.overworld.map_field;
    const map::MapCamera camera_before = f.scene.camera;
    // One byte more than the grid takes, to show that the surplus is cut off.
    std::optional<arena::ArenaCache> cache = cached(1, 10001);
    // All values differ, so a lost or exchanged one breaks the comparison after leaving.
    const Resume resume = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};

    auto a = load_arena(f.overworld, f.scene, cache, std::nullopt, f.reader(), resume, 1, f.out());
    ASSERT_TRUE(a) << a.error().message;
    // The cache held arena 1: nothing was read.
    EXPECT_EQ(f.reads, 0);
    EXPECT_EQ(f.lines, (std::vector<std::string>{"Tournament: arena 1"}));
    // The arena's grid is the collision file's first 10,000 bytes.
    ASSERT_EQ(f.overworld.map_field.collision.size(), 10000u);
    EXPECT_EQ(f.overworld.map_field.collision[9999], 99);
    EXPECT_EQ(f.overworld.map_field.collision[150], 50);
    // The fixed arena camera on a screen-sized background, the scroll at 0.
    EXPECT_EQ(f.scene.camera.eye, (map::Vec3d{0, -952, -2888}));
    EXPECT_EQ(f.scene.camera.focal, 500.0);
    EXPECT_EQ(f.scene.camera.width, 320);
    EXPECT_EQ(f.scene.camera.height, 240);
    // The eye alone doesn't fix the view direction; this point landing on the view's centre does.
    const auto centre = map::project_to_view(f.scene.camera, {0, -326, 1160});
    ASSERT_TRUE(centre);
    EXPECT_NEAR((*centre)[0], 0.0, 1e-9);
    EXPECT_NEAR((*centre)[1], 0.0, 1e-9);
    EXPECT_EQ(f.scene.scroll, (std::array<std::uint32_t, 2>{0, 0}));
    EXPECT_EQ(a->arena, 1u);
    EXPECT_TRUE(a->entities.empty());

    // Leaving puts back all it saved and hands the resume value back.
    EXPECT_EQ(leave_arena(f.overworld, f.scene, std::move(*a)), resume);
    EXPECT_EQ(f.overworld.map_field, field_before);
    EXPECT_EQ(f.scene.camera, camera_before);
    EXPECT_EQ(f.scene.scroll, (std::array<std::uint32_t, 2>{12, 34}));
}

TEST(ArenaScene, AFailedLoadLeavesTheFieldAsItWas) {
    // Three ways to fail: a grid one byte short, an empty cache whose first read is refused, and
    // an arena number turned down without a read although the cached grid is long enough.
    const struct {
        std::optional<arena::ArenaCache> cache;
        std::uint64_t arena;
        std::string message;
        int reads;
    } cases[] = {
        {cached(2, 9999), 2, "short ATR", 0},
        {std::nullopt, 0, "no file /STDDAT/T_TOGI.TIM", 1},
        {cached(0, 10000), 3, "no arena 3", 0},
    };
    for (const auto& c : cases) {
        Field f;
        const MapField field_before = f.overworld.map_field;
        const map::MapCamera camera_before = f.scene.camera;
        // A working copy, so the row keeps the starting state for the last check.
        std::optional<arena::ArenaCache> cache = c.cache;
        const auto a = load_arena(f.overworld, f.scene, cache, std::nullopt, f.reader(), Resume{}, c.arena, f.out());
        ASSERT_FALSE(a) << c.message;
        EXPECT_EQ(a.error().message, c.message);
        EXPECT_EQ(f.reads, c.reads) << c.message;
        EXPECT_TRUE(f.lines.empty()) << c.message;
        EXPECT_EQ(f.overworld.map_field, field_before) << c.message;
        EXPECT_EQ(f.scene.camera, camera_before) << c.message;
        EXPECT_EQ(f.scene.scroll, (std::array<std::uint32_t, 2>{12, 34})) << c.message;
        // The cache keeps what it held.
        EXPECT_EQ(cache.has_value(), c.cache.has_value()) << c.message;
    }
}

}  // namespace
}  // namespace kq::tournament_view
