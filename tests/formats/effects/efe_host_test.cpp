/*
 * Checks the helpers a host offers to the engine: bounded random numbers, actor poses, the camera
 * matrix and the search for fighters. Each case fills a recording host with actors and sizes by
 * hand and compares exact integers, since these results feed fixed-point code. Missing actors, a
 * missing map and sizes of absent fighters have defined answers, so callers need no check of their
 * own before they ask.
 */
#include "formats/effects/efe_host.hpp"

#include <climits>
#include <gtest/gtest.h>
#include <set>

#include "support/recording_efe_host.hpp"

namespace kq::efe_engine {
namespace {

using test::RecordingEfeHost;

// One step of a state in the host's random pair, modulo 2^32 through unsigned wrapping. The
// multiplier differs from the one that steps the scripts' random cell, so the two cannot share a
// helper.
constexpr std::uint32_t step(std::uint32_t s) { return s * 1103515821u + 12345u; }

TEST(EfeHost, RandomBetween) {
    RecordingEfeHost host;
    host.pair = {11, 22};
    EXPECT_EQ(host.random_between(5, 5), 5);
    EXPECT_EQ(host.pair, (std::array<std::uint32_t, 2>{11, 22})) << "equal bounds draw nothing";

    // Collects the values over 200 seeds, to show that both bounds and all values between them can
    // come up.
    std::set<std::int32_t> seen;
    for (std::uint32_t seed = 0; seed < 200; ++seed) {
        host.pair = {seed, seed * 7 + 1};
        // The bounds are passed in reverse on purpose: the larger one may come first.
        const std::int32_t v = host.random_between(7, 3);
        EXPECT_GE(v, 3);
        EXPECT_LE(v, 7);
        EXPECT_EQ(host.pair, (std::array<std::uint32_t, 2>{step(seed), step(seed * 7 + 1)})) << "one step each";
        seen.insert(v);
    }
    EXPECT_EQ(seen, (std::set<std::int32_t>{3, 4, 5, 6, 7}));

    // A draw is (s1 << 16) | (s0 >> 16) of the stepped states.
    host.pair = {1, 2};
    // The states step to 1103528166 and 2207043987. The high half of the first, 16838, becomes the
    // low half of the draw, and the low half of the second, 53651, becomes its high half.
    EXPECT_EQ(host.pair_draw(), (step(2) << 16) | (step(1) >> 16));
    // The whole 32-bit range takes no modulo.
    host.pair = {1, 2};
    // The range holds 2^32 values, which is 0 in 32 bits and cannot be a divisor, so the raw draw
    // is added to the lower bound with wrapping.
    EXPECT_EQ(host.random_between(INT_MIN, INT_MAX),
              static_cast<std::int32_t>(0x80000000u + ((step(2) << 16) | (step(1) >> 16))));
}

TEST(EfeHost, ActorPoses) {
    RecordingEfeHost host;
    EXPECT_EQ(host.actor_pose(3, 0), gte::FixedMatrix::identity()) << "no actor";
    EXPECT_EQ(host.actor_position(3), (gte::Vec3{0, 0, 0}));
    EXPECT_EQ(host.actor_rotation(3), gte::AngleTriple{});

    host.place(1, {100, -50, 300}, 0, 10, 1024);
    RecordingEfeHost::Actor& a = *host.actors[1];
    model::BonePose arm;
    arm.translation = {0, -200, 0};
    // The skeleton needs one link for each pose: the root that place() set up and the arm added
    // below.
    a.skeleton = {model::BoneLink{}, model::BoneLink{0, 0, 1, 0}};
    a.poses.push_back(arm);

    EXPECT_EQ(host.actor_position(1), (gte::Vec3{100, -50, 300}));
    EXPECT_EQ(host.actor_heading(1), 1024);
    EXPECT_EQ(host.actor_pose(1, 0).t, (gte::Vec3{100, -50, 300}));
    EXPECT_EQ(host.actor_pose(1, 9).t, host.actor_pose(1, 0).t) << "a bone beyond the skeleton is the root";
    EXPECT_EQ(host.actor_pose(1, -1).t, host.actor_pose(1, 0).t);
    // The arm hangs 200 below the root, turned with it; a quarter turn keeps y.
    EXPECT_EQ(host.actor_pose(1, 1).t[1], -250);

    a.poses.pop_back();
    // Four links now stand against one pose. Such a mismatch gives the identity, not a pose from
    // part of the data.
    a.skeleton.push_back(model::BoneLink{});
    a.skeleton.push_back(model::BoneLink{});
    EXPECT_EQ(host.actor_pose(1, 1), gte::FixedMatrix::identity()) << "skeleton and poses differ";

    host.actors[1]->hidden = true;
    EXPECT_FALSE(host.has_actor(1));
    EXPECT_EQ(host.actor_position(1), (gte::Vec3{100, -50, 300})) << "a hidden actor still stands there";
}

TEST(EfeHost, CameraMatrix) {
    RecordingEfeHost host;
    EXPECT_EQ(host.camera_matrix_fixed(), gte::FixedMatrix::identity()) << "no map";
    auto camera = map::ViewCamera::look_at({0, 0, -1000}, {0, 0, 0}, 300);
    ASSERT_TRUE(camera.has_value());
    host.map = MapView{*camera, {0, 0}};
    const gte::FixedMatrix m = host.camera_matrix_fixed();
    // 4096 is 1.0 in this fixed-point format. The camera looks straight along z from -1000, so the
    // origin lies 1000 in front of it.
    EXPECT_EQ(m.m[2], (gte::Vec3{0, 0, 4096}));
    EXPECT_EQ(m.t, (gte::Vec3{0, 0, 1000}));
    // Converting NaN to an integer is undefined in C++, so the function has to catch it first.
    camera->eye = {NAN, 0, 0};
    EXPECT_EQ(camera_matrix_fixed(*camera).t[0], 0) << "NaN gives 0";
}

TEST(EfeHost, FirstFighterInBox) {
    RecordingEfeHost host;
    host.kinds = {KindSize{100, 200}};
    // Fighters 0 to 3 share one spot, so the answer shows where the search began and whom it left
    // out. Number 4 stays empty.
    for (std::uint32_t k = 0; k < 4; ++k) host.place(k, {0, 0, 0});
    host.place(5, {500, 0, 0});
    const Point16 centre = {0, -50, 0};
    const Point16 none = {0, 0, 0};
    struct Case {
        const char* name;
        Point16 centre;
        Point16 half;
        bool exclude;
        std::int32_t excluded;
        std::int32_t start;
        std::int32_t found;
    };
    // A fighter's box is 100 wide around its root, so x 50 is still inside and 51 is not. Half
    // sizes add up: 500 + 50 + 1 reaches 551. In height it runs from the root at 0 up to -200,
    // both ends included.
    const Case cases[] = {
        {"start 0 considers the tamer", centre, none, false, 0, 0, 0},
        {"a negative start counts from 0", centre, none, false, 0, -4, 0},
        {"effects start at 1", centre, none, false, 0, 1, 1},
        {"excluded", centre, none, true, 1, 1, 2},
        {"start 10", centre, none, false, 0, 10, -1},
        {"on the box's side", {50, -50, 0}, none, false, 0, 1, 1},
        {"just past it", {51, -50, 0}, none, false, 0, 1, -1},
        {"reached by the half size", {551, -50, 0}, {1, 0, 0}, false, 0, 1, 5},
        {"the box stands on the root", {0, -200, 0}, none, false, 0, 1, 1},
        {"not below it", {0, 1, 0}, none, false, 0, 1, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(host.first_fighter_in_box(c.centre, c.half, c.exclude, c.excluded, c.start), c.found) << c.name;
    }
    // A fighter that is not present has no size; one without an actor is skipped.
    host.fighters[1].present = false;
    EXPECT_EQ(host.first_fighter_in_box(centre, none, false, 0, 1), 2);
    // Without a size the box of fighter 1 shrinks to its root point. The centre at y -50 misses
    // it, while a point exactly on the root still finds it.
    EXPECT_EQ(host.first_fighter_in_box({0, 0, 0}, none, false, 0, 1), 1);
    host.actors[2].reset();
    EXPECT_EQ(host.first_fighter_in_box(centre, none, true, 1, 1), 3);
}

TEST(EfeHost, HitPointFacesTheOther) {
    RecordingEfeHost host;
    host.kinds = {KindSize{100, 200}};
    host.place(1, {1000, 0, 1000});
    host.place(2, {1000, 0, 3000});
    host.place(3, {1000, 0, -500});
    // The point lies at the top of the first fighter, 200 up, and 100 from its root towards the
    // other one: z 1000 + 100 here and 1000 - 100 below.
    EXPECT_EQ(host.hit_point(1, 2, 100), (Point16{1000, -200, 1100}));
    EXPECT_EQ(host.hit_point(1, 3, 100), (Point16{1000, -200, 900}));
}

}  // namespace
}  // namespace kq::efe_engine
