#include "formats/script/script_motion.hpp"

#include <gtest/gtest.h>
#include <vector>

namespace kq::scene_view {
namespace {

// The positions of a mover frame by frame until it arrives (at most 20 frames).
std::vector<std::array<std::int16_t, 2>> walk(std::array<std::int16_t, 2> from, std::int16_t tx, std::int16_t ty,
                                              std::uint8_t frames) {
    scene::MovingObject mover{.moving = true, .x = tx, .z = ty, .object = 0, .frames = frames};
    std::vector<std::array<std::int16_t, 2>> out;
    for (int i = 0; i < 20; ++i) {
        const bool there = step_object_move(mover, from);
        out.push_back(from);
        if (there) {
            EXPECT_FALSE(mover.armed);
            return out;
        }
        EXPECT_TRUE(mover.armed);
    }
    return out;
}

TEST(StepObjectMove, EqualStepsSnapAtTheTarget) {
    using P = std::array<std::int16_t, 2>;
    // One step reaches the target on the first frame; 0 steps snap there.
    EXPECT_EQ(walk({0, 0}, 40, -30, 1), (std::vector<P>{{40, -30}}));
    EXPECT_EQ(walk({0, 0}, 40, -30, 0), (std::vector<P>{{40, -30}}));
    // (10, -6) in 4 steps: steps of 2 and -1 (truncated); each axis stops on the target.
    EXPECT_EQ(walk({0, 0}, 10, -6, 4), (std::vector<P>{{2, -1}, {4, -2}, {6, -3}, {8, -4}, {10, -5}, {10, -6}}));
    // An axis whose step rounds to 0 is put on its target at once.
    EXPECT_EQ(walk({0, 0}, 30, 3, 5), (std::vector<P>{{6, 3}, {12, 3}, {18, 3}, {24, 3}, {30, 3}}));
    // Already there.
    EXPECT_EQ(walk({7, 7}, 7, 7, 3), (std::vector<P>{{7, 7}}));
}

map::MapObjects objects_with(std::array<std::int16_t, 8> frames) {
    map::MapObjects objects;
    objects.images = {map::ObjectImage{.width = 20, .height = 10}, map::ObjectImage{.width = 5, .height = 7}};
    objects.placements.push_back(map::ObjectPlacement{.frames = frames, .x = 1, .y = 2});
    return objects;
}

TEST(CenterMapObject, TheFirstFrameGivesTheSize) {
    constexpr std::int16_t kSkip = static_cast<std::int16_t>(0xFFFE);
    constexpr std::int16_t kNoFrame = static_cast<std::int16_t>(0xFFFF);
    const struct {
        const char* name;
        std::array<std::int16_t, 8> frames;
        std::int32_t x, y;
        std::array<std::int16_t, 2> want;
    } cases[] = {
        {"frame 0", {0, 1}, 100, 50, {90, 45}},
        {"0xFFFE is passed over", {kSkip, kSkip, 1}, 100, 50, {98, 47}},
        {"halves truncate toward zero", {1}, -3, -3, {-5, -6}},
        {"16-bit saturation", {0}, -40000, 40000, {-32768, 32767}},
        {"a first frame with bit 15 set: nothing", {kNoFrame, 0}, 100, 50, {1, 2}},
        {"a first frame past the images: nothing", {2, 0}, 100, 50, {1, 2}},
        {"no frame at all: nothing", {kSkip, kSkip, kSkip, kSkip, kSkip, kSkip, kSkip, kSkip}, 100, 50, {1, 2}},
    };
    for (const auto& c : cases) {
        map::MapObjects objects = objects_with(c.frames);
        center_map_object(objects, 0, c.x, c.y);
        EXPECT_EQ((std::array<std::int16_t, 2>{objects.placements[0].x, objects.placements[0].y}), c.want) << c.name;
    }
    map::MapObjects objects = objects_with({0});
    center_map_object(objects, 1, 100, 50);  // an object past the list
    EXPECT_EQ(objects.placements, objects_with({0}).placements);
}

}  // namespace
}  // namespace kq::scene_view
