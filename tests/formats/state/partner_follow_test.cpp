#include <gtest/gtest.h>
#include <set>
#include <vector>

#include "formats/script/collision.hpp"
#include "formats/script/map_camera.hpp"
#include "formats/state/partner.hpp"
#include "support/mmd_builder.hpp"

namespace kq::partner {
namespace {

using overworld::ColliderSlot;

// A partner whose idle (0), stop (2) and turns (5, 7) are short one-shots
// and whose walk (4) loops forever at 10 units a frame the way it faces (its
// z channel runs against the facing); 1, 3 and 6 are empty.
anim::AnimPlayer partner_model(std::int32_t x, std::int32_t z) {
    static const test::Bytes section = [] {
        const test::Animation idle{.frame_count = 6, .records = {}, .stream = test::stream_end()};
        const test::Animation stop{.frame_count = 4, .records = {}, .stream = test::stream_end()};
        const test::Animation walk{
            .frame_count = 10,
            .records = {},
            .stream = test::join({test::keyframe(1, {test::KeyEntry{0, 1, {{8, -10}}}}), test::loop_start(255),
                                  test::keyframe(2, {}), test::loop_end(3, 2), test::stream_end()})};
        return test::build_anim_section(
            {.animations = {idle, std::nullopt, stop, std::nullopt, walk, stop, std::nullopt, stop}});
    }();
    anim::AnimPlayer m(section, {model::BonePose{}}, {});
    anim::set_root_position(m, {x, 0, z});
    return m;
}

// The camera looks down at the origin from (0, -1000, -1500): the origin is
// at the screen's centre, x beyond about +-1500 is off the screen.
const map::ViewCamera& camera() {
    static const map::ViewCamera c = [] {
        map::ViewCamera v = *map::ViewCamera::look_at({0, -1000, -1500}, {0, 0, 0}, 256);
        v.width = 320;
        v.height = 240;
        return v;
    }();
    return c;
}
ScreenView screen() { return {&camera(), {0, 0}}; }

// An open grid; `wall_column` puts a wall across the whole grid at that column.
struct Field {
    std::vector<std::uint8_t> grid = std::vector<std::uint8_t>(collision::kCells, 0);
    std::vector<ColliderSlot> slots = std::vector<ColliderSlot>(10);
    void tamer(std::int32_t x, std::int32_t z) { slots[0] = {overworld::kColliderActive, x, 0, z, 60}; }
    void wall_column(std::int32_t col) {
        for (std::int32_t row = 0; row < 100; ++row) grid[static_cast<std::size_t>(row * 100 + col)] = 128;
    }
    void wall(std::int32_t col, std::int32_t row) { grid[static_cast<std::size_t>(row * 100 + col)] = 128; }
    overworld::StepWorld world() const { return {grid, slots}; }
};

FollowState follow_of(std::uint16_t radius = 100) {
    FollowState f;
    f.radius = radius;
    f.height = 200;
    return f;
}

gte::Vec3 root(const anim::AnimPlayer& m) { return m.poses[0].translation; }

TEST(FollowTile, ColumnsAndRowsRoundDownOnTheirNegativeSide) {
    struct Case {
        std::int32_t x, z;
        FollowTile tile;
    };
    for (const Case& c :
         {Case{-100, 0, {48, 50}}, Case{-50, 0, {49, 50}}, Case{0, 0, {50, 50}}, Case{99, 0, {50, 50}},
          Case{100, 0, {51, 50}}, Case{0, 50, {50, 49}}, Case{0, -50, {50, 50}}, Case{0, -100, {50, 51}}}) {
        EXPECT_EQ(follow_tile(c.x, c.z), c.tile) << c.x << ", " << c.z;
    }
    EXPECT_EQ(tile_centre({48, 50}), (GroundPoint{-150, -50}));
    EXPECT_EQ(follow_tile(tile_centre({48, 50})[0], tile_centre({48, 50})[1]), (FollowTile{48, 50}));
}

TEST(BoxOnScreen, CornersInFrontOfTheCameraDecide) {
    // At the reference point: on screen.
    EXPECT_FALSE(box_on_screen(screen(), {0, 0, 0}, 50, 100));
    // Wholly behind the camera: off screen, even though it projects through the eye's back.
    EXPECT_TRUE(box_on_screen(screen(), {0, 0, -3000}, 50, 100));
    // Far to the side: off screen; one corner reaching in is enough to be on it.
    EXPECT_TRUE(box_on_screen(screen(), {3000, 0, 0}, 50, 100));
    EXPECT_FALSE(box_on_screen(screen(), {3000, 0, 0}, 2500, 100));
    // The scroll offset moves the screen over the picture.
    EXPECT_TRUE(box_on_screen({&camera(), {400, 0}}, {0, 0, 0}, 50, 100));
    // Without a camera nothing is on the screen.
    EXPECT_TRUE(box_on_screen({}, {0, 0, 0}, 50, 100));
}

TEST(StepsClear, FiveParallelLinesMustBeClear) {
    // A horizontal sight line (columns differ more): the lines are offset in rows.
    for (const std::int32_t row : {48, 49, 50, 51, 52}) {
        Field f;
        f.wall(55, row);
        EXPECT_FALSE(steps_clear(f.grid, 50, 50, 60, 50)) << row;
    }
    for (const std::int32_t row : {47, 53}) {
        Field f;
        f.wall(55, row);
        EXPECT_TRUE(steps_clear(f.grid, 50, 50, 60, 50)) << row;
    }
    // A vertical one is offset in columns.
    Field f;
    f.wall(52, 55);
    EXPECT_FALSE(steps_clear(f.grid, 50, 50, 50, 60));
    f = Field{};
    f.wall(53, 55);
    EXPECT_TRUE(steps_clear(f.grid, 50, 50, 50, 60));
}

TEST(StepMovement, AMissingTamerIsAnError) {
    Field f;
    anim::AnimPlayer m = partner_model(0, 0);
    FollowState follow = follow_of();
    auto r = step_movement(follow, f.world(), m, screen());
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, "the partner follows a missing tamer");
    f.slots.clear();
    EXPECT_FALSE(step_movement(follow, f.world(), m, screen()));
}

TEST(StepMovement, ATamerInSightEmptiesTheRingAndIsHeadedFor) {
    Field f;
    f.tamer(1000, 0);
    anim::AnimPlayer m = partner_model(0, 0);
    FollowState follow = follow_of();
    follow.count = 3;
    follow.oldest = 5;
    follow.ring[5] = {10, 10};
    follow.ring[6] = {11, 10};
    follow.ring[7] = {12, 10};
    auto band = step_movement(follow, f.world(), m, screen());
    ASSERT_TRUE(band) << band.error().message;
    EXPECT_EQ(*band, kBandFar);
    EXPECT_EQ(follow.count, 0u);
    EXPECT_EQ(follow.oldest, 0u);
    EXPECT_EQ(follow.ring, (std::array<FollowTile, kFollowRing>{}));
    EXPECT_EQ(follow.last_tile, follow_tile(1000, 0));
    // Heading 3072 faces +x; far away the partner walks.
    EXPECT_NEAR(overworld::heading_of(m), 3072, 2);
    EXPECT_EQ(m.animation, kAnimWalk);
    EXPECT_EQ(follow.choice, kAnimWalk);
    EXPECT_EQ(follow.visible, 1);
}

TEST(StepMovement, ACornerStartsTheRingAndLaterTurnsAppendTheTileBefore) {
    // A wall across column 50 with one gap in row 20: the partner stands on
    // the left, the tamer walks on the right.
    Field f;
    f.wall_column(50);
    f.grid[20 * 100 + 50] = 0;
    anim::AnimPlayer m = partner_model(-1000, 0);
    FollowState follow = follow_of();
    f.tamer(1000, 0);
    ASSERT_TRUE(step_movement(follow, f.world(), m, screen()));
    const FollowTile first = follow_tile(1000, 0);
    EXPECT_EQ(follow.count, 1u);
    EXPECT_EQ(follow.ring[0], first);
    EXPECT_EQ(follow.oldest, 0u);
    // The target is the waypoint's centre: the partner heads for it.
    const GroundPoint c = tile_centre(first);
    EXPECT_EQ(overworld::heading_of(m), overworld::heading_to(c[1] - root(m)[2], c[0] - root(m)[0]));

    // A step along the same straight row keeps the waypoint in sight: nothing is added.
    f.tamer(1200, 0);
    ASSERT_TRUE(step_movement(follow, f.world(), m, screen()));
    EXPECT_EQ(follow.count, 1u);
    // Round a corner of its own (a wall beside the tamer), out of sight of
    // the newest waypoint: the tile of the frame before is appended.
    for (std::int32_t row = 53; row <= 90; ++row) f.wall(61, row);
    const FollowTile before = follow.last_tile;
    f.tamer(1300, -2500);
    ASSERT_TRUE(step_movement(follow, f.world(), m, screen()));
    EXPECT_EQ(follow.count, 2u);
    EXPECT_EQ(follow.ring[1], before);
}

TEST(StepMovement, TheRingHoldsThirtyAndItsOldestIndexWraps) {
    // The tamer sees none of the waypoints behind the wall.
    Field f;
    f.wall_column(50);
    FollowState follow = follow_of();
    follow.visible = 1;  // on screen: no jump
    follow.oldest = 29;
    follow.count = 30;
    for (std::uint8_t i = 0; i < 30; ++i) follow.ring[i] = {static_cast<std::uint8_t>(10 + i), 90};
    follow.last_tile = {70, 50};
    anim::AnimPlayer m = partner_model(-1000, 0);
    f.tamer(2500, 0);
    ASSERT_TRUE(step_movement(follow, f.world(), m, screen()));
    EXPECT_EQ(follow.count, 30u);
    EXPECT_EQ(follow.oldest, 0u);  // the oldest gave way, 29 wrapping to 0
    EXPECT_EQ(follow.ring[29], (FollowTile{70, 50}));

    // A partner off screen standing on nothing jumps to the oldest waypoint, consuming it.
    follow.visible = 0;
    follow.oldest = 29;
    follow.count = 2;
    follow.ring[29] = {5, 5};  // far off screen
    follow.ring[0] = {6, 5};
    follow.last_tile = follow_tile(2500, 0);
    ASSERT_TRUE(step_movement(follow, f.world(), m, screen()));
    EXPECT_EQ(follow.oldest, 0u);
    EXPECT_EQ(follow.count, 1u);
    const GroundPoint c = tile_centre({5, 5});
    EXPECT_EQ(root(m), (gte::Vec3{c[0], 0, c[1]}));
    EXPECT_EQ(m.root_accum, (std::array<std::int32_t, 3>{c[0] << 15, 0, c[1] << 15}));
}

TEST(StepMovement, AnOffScreenWaypointIsJumpedToOnlyByAnOffScreenPartner) {
    Field f;
    f.wall_column(50);
    f.tamer(1000, 0);
    for (const std::uint8_t visible : {0, 1}) {
        FollowState follow = follow_of();
        follow.visible = visible;
        follow.count = 1;
        follow.ring[0] = {5, 50};  // x -4450: beyond the screen's margin
        follow.last_tile = follow_tile(1000, 0);
        anim::AnimPlayer m = partner_model(-1000, -50);
        ASSERT_TRUE(step_movement(follow, f.world(), m, screen()));
        if (visible == 0) {
            EXPECT_EQ(root(m), (gte::Vec3{-4450, 0, -50}));
            EXPECT_EQ(follow.count, 0u);
        } else {
            EXPECT_EQ(root(m), (gte::Vec3{-1000, 0, -50}));
            EXPECT_EQ(follow.count, 1u);
            EXPECT_NEAR(overworld::heading_of(m), 1024, 2);  // walking toward -x
        }
    }
    // A waypoint near the screen is walked to even by a partner off screen.
    FollowState follow = follow_of();
    follow.count = 1;
    follow.ring[0] = {45, 50};
    follow.last_tile = follow_tile(1000, 0);
    anim::AnimPlayer m = partner_model(-1000, 0);
    ASSERT_TRUE(step_movement(follow, f.world(), m, screen()));
    EXPECT_EQ(root(m), (gte::Vec3{-1000, 0, 0}));
}

TEST(StepMovement, AWallInTheWayIsSlidAlong) {
    // The tamer lies beyond a wall across the whole grid; the walking partner
    // heads up (+z) into it.
    Field f;
    for (std::int32_t col = 0; col < 100; ++col) f.wall(col, 46);  // z 300..399
    f.tamer(0, 1500);
    anim::AnimPlayer m = partner_model(0, 245);
    ASSERT_TRUE(*anim::start_animation(m, kAnimWalk));
    ASSERT_TRUE(anim::advance_frame(m));  // the walk's speed is set, nothing moved yet
    ASSERT_EQ(root(m)[2], 245);           // from here a step up reaches the wall's row
    FollowState follow = follow_of(60);
    ASSERT_TRUE(step_movement(follow, f.world(), m, screen()));
    // The slide turned it toward +x and holds the blocked +z motion back.
    EXPECT_NE(m.root_clamp & anim::kClampZMax, 0);
    EXPECT_GT(overworld::heading_of(m), 2048);
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(anim::advance_frame(m));
        ASSERT_TRUE(step_movement(follow, f.world(), m, screen()));
    }
    EXPECT_LE(root(m)[2], 245) << "it never walked on toward the wall";
    EXPECT_GT(root(m)[0], 0) << "but along it";
}

TEST(StepMovement, NearTheTamerAnEndedRestDrawsAnIdleLengthOfOneToFive) {
    Field f;
    f.tamer(0, 0);
    anim::AnimPlayer m = partner_model(150, 0);  // within 2.5 radii: near
    FollowState follow = follow_of();
    follow.random = 7;
    std::set<std::int32_t> lengths;
    for (int rest = 0; rest < 200; ++rest) {
        ASSERT_TRUE(*anim::start_animation(m, kAnimStop));
        while (m.state != anim::kStateEnded) ASSERT_TRUE(anim::advance_frame(m));
        const std::uint32_t random = follow.random;
        auto band = step_movement(follow, f.world(), m, screen());
        ASSERT_TRUE(band) << band.error().message;
        ASSERT_EQ(*band, kBandNear);
        ASSERT_NE(follow.random, random) << rest;  // a new idle period
        ASSERT_GE(follow.idle_periods, 1);
        ASSERT_LE(follow.idle_periods, 5);
        lengths.insert(follow.idle_periods);
        // With turn 0 the idle animation plays.
        ASSERT_EQ(m.animation, kAnimIdle);
        ASSERT_EQ(m.state, anim::kStatePlaying);
        ASSERT_EQ(follow.mode, kModeResting);
    }
    EXPECT_EQ(lengths, (std::set<std::int32_t>{1, 2, 3, 4, 5}));
}

TEST(StepMovement, BandsChooseWalkStopAndIdle) {
    Field f;
    f.tamer(0, 0);
    FollowState follow = follow_of();
    // Far: walk.
    anim::AnimPlayer m = partner_model(400, 0);
    ASSERT_EQ(*step_movement(follow, f.world(), m, screen()), kBandFar);
    EXPECT_EQ(m.animation, kAnimWalk);
    EXPECT_EQ(follow.mode, kModeFollowing);
    // Between 2.5 and 3.5 radii a walking partner stops at once.
    anim::set_root_position(m, {300, 0, 0});
    ASSERT_EQ(*step_movement(follow, f.world(), m, screen()), kBandBetween);
    EXPECT_EQ(m.animation, kAnimStop);
    EXPECT_EQ(follow.idle_periods, -1);
    // Near: the stop ends into the idle animation.
    anim::set_root_position(m, {100, 0, 0});
    for (int i = 0; i < 6; ++i) (void)anim::advance_frame(m);
    ASSERT_EQ(*step_movement(follow, f.world(), m, screen()), kBandNear);
    EXPECT_EQ(m.animation, kAnimIdle);
    EXPECT_EQ(follow.mode, kModeResting);
    // A turn value picks a turning animation on arrival.
    FollowState turning = follow_of();
    turning.turn = 40;
    anim::AnimPlayer t = partner_model(100, 0);
    ASSERT_EQ(*step_movement(turning, f.world(), t, screen()), kBandNear);
    EXPECT_EQ(t.animation, kAnimTurnRight);
}

}  // namespace
}  // namespace kq::partner
