#include "formats/tournament/flight.hpp"

#include <gtest/gtest.h>

namespace kq::arena {
namespace {

constexpr std::array<std::uint32_t, 2> kSeed = {0, 0x0013cc25};

FlightFighters apart() {
    FlightFighters f;
    f.partner = {500, 0, 0};
    f.opponent = {-500, 0, 0};
    f.partner_reach = 300;
    f.partner_height = 400;
    f.opponent_height = 500;
    return f;
}

TEST(CameraFlight, KeysOfANewFlight) {
    auto states = kSeed;
    const CameraFlight f = new_flight(apart(), states);
    for (std::size_t k = 0; k < kFlightKeyFrames; ++k) EXPECT_EQ(f.key_frames[k], 15 * static_cast<int>(k));
    EXPECT_EQ(f.reach, 1700);
    // Fixed keys: d0, d0, 1.2 D, 0.8 D, 6 s1 and h0, h0, 2 h0, 3.8 s2, 2.5 s2.
    EXPECT_EQ((std::array<std::int32_t, 5>{f.distance_keys[0], f.distance_keys[1], f.distance_keys[2],
                                           f.distance_keys[3], f.distance_keys[4]}),
              (std::array<std::int32_t, 5>{1700, 1700, 2040, 1360, 1800}));
    EXPECT_EQ((std::array<std::int32_t, 5>{f.height_keys[0], f.height_keys[1], f.height_keys[2], f.height_keys[3],
                                           f.height_keys[4]}),
              (std::array<std::int32_t, 5>{500, 500, 1000, 1520, 1000}));
    // The 17 height draws (80 .. 720) come first, then the 17 distance draws
    // (1620 .. 3240): the generator stepped by hand from the same seed.
    const std::array<std::int32_t, 17> heights = {170, 251, 225, 262, 299, 511, 686, 432, 641,
                                                  465, 191, 225, 315, 231, 640, 390, 318};
    const std::array<std::int32_t, 17> distances = {2215, 2261, 2708, 2232, 2111, 2767, 2462, 2767, 1845,
                                                    2707, 2463, 2318, 2396, 3136, 2789, 2470, 3132};
    for (std::size_t k = 0; k < 17; ++k) {
        EXPECT_EQ(f.height_keys[5 + k], heights[k]) << "height key " << 5 + k;
        EXPECT_EQ(f.distance_keys[5 + k], distances[k]) << "distance key " << 5 + k;
    }
    EXPECT_EQ(states, (std::array<std::uint32_t, 2>{0xdd4cd81e, 0x4810ac4b}));

    // The angle is 2014 less the heading from the partner to the opponent.
    const struct {
        gte::Vec3 opponent;
        std::uint16_t angle;
    } cases[] = {{{500, 0, -1000}, 2014}, {{500, 0, 1000}, (2014 - 2048) & 4095}};
    for (const auto& c : cases) {
        FlightFighters fighters = apart();
        fighters.opponent = c.opponent;
        auto seed = kSeed;
        EXPECT_EQ(new_flight(fighters, seed).angle, c.angle);
    }
}

TEST(CameraFlight, OneSpotAndEqualBounds) {
    FlightFighters f = apart();
    f.opponent = f.partner;
    f.partner_reach = 0;  // the distance draws' bounds are both 0
    auto states = kSeed;
    const CameraFlight flight = new_flight(f, states);
    EXPECT_EQ(flight.reach, 1500);
    EXPECT_EQ(flight.distance_keys[0], 700);
    EXPECT_EQ(flight.distance_keys[2], 1800);
    for (std::size_t k = 5; k < kFlightKeys; ++k) EXPECT_EQ(flight.distance_keys[k], 0) << "key " << k;
    // Only the 17 height draws stepped the states.
    EXPECT_EQ(states, (std::array<std::uint32_t, 2>{0xdff5bba9, 0x4e06b6ea}));

    FlightFighters still = f;
    still.partner_height = 0;
    still.opponent_height = 0;
    auto untouched = kSeed;
    // Heights 80 .. 0 still draw (the bounds differ); with no reach nothing else does.
    const CameraFlight none = new_flight(still, untouched);
    for (std::size_t k = 5; k < kFlightKeys; ++k) {
        EXPECT_GE(none.height_keys[k], 0);
        EXPECT_LE(none.height_keys[k], 80);
    }
    EXPECT_EQ(untouched, states);
}

TEST(CameraFlight, TheEyeCirclesThePartner) {
    auto states = kSeed;
    CameraFlight f = new_flight(apart(), states);
    const std::uint16_t start = f.angle;
    // Frame 0: d0 from the partner on the far side of the opponent (the
    // angle about 2014 - 1024, 87 degrees), at -h0, looking at the partner
    // two thirds of its height up.
    const FlightView first = step_flight(f);
    EXPECT_NEAR(first.eye[0], 500 - 1697, 5);
    EXPECT_NEAR(first.eye[2], -90, 5);
    EXPECT_EQ(first.eye[1], -500);
    EXPECT_EQ(first.look, (gte::Vec3{500, -266, 0}));
    // Frame 37: 7 of the 15 frames from key 2 to key 3.
    while (f.frame < 37) step_flight(f);
    const FlightView mid = step_flight(f);
    EXPECT_EQ(flight_key(f, f.distance_keys), 2040 + (1360 - 2040) * 8 / 15);  // at frame 38 now
    const std::int64_t dx = mid.eye[0] - 500;
    const std::int64_t dz = mid.eye[2];
    EXPECT_NEAR(std::sqrt(static_cast<double>(dx * dx + dz * dz)), 2040 + (1360 - 2040) * 7 / 15, 3);
    EXPECT_EQ(mid.eye[1], -(1000 + (1520 - 1000) * 7 / 15));
    // The angle holds for 30 frames, speeds up to frame 59 (1305 steps in
    // all), then turns 91 a frame.
    CameraFlight g = new_flight(apart(), states);
    for (int i = 0; i < 30; ++i) step_flight(g);
    EXPECT_EQ(g.angle, start);
    for (int i = 30; i < 60; ++i) step_flight(g);
    EXPECT_EQ(g.angle, (start + 1305) & 0xFFF);
    step_flight(g);
    EXPECT_EQ(g.angle, (start + 1305 + 91) & 0xFFF);
    // Past the last key point the last key holds.
    while (g.frame < 400) step_flight(g);
    EXPECT_EQ(flight_key(g, g.distance_keys), g.distance_keys[21]);
    EXPECT_EQ(flight_key(g, g.height_keys), g.height_keys[21]);
}

TEST(CameraFlight, PointsAlongAHeading) {
    const struct {
        std::uint16_t heading;
        gte::Vec3 point;
    } cases[] = {{0, {10, 5, -90}}, {1024, {-90, 5, 10}}, {2048, {10, 5, 110}}, {3072, {110, 5, 10}}};
    for (const auto& c : cases) EXPECT_EQ(point_along({10, 5, 10}, c.heading, 100), c.point) << c.heading;
}

TEST(ViewPlacement, ModelsInFrontOfTheCamera) {
    const auto camera = map::ViewCamera::look_at({300, -400, -1000}, {300, -400, 0}, 256);
    ASSERT_TRUE(camera) << camera.error().message;
    // The corner (0, 0, 0) at depth 512 lies 50 x 256 / 512 ahead of the eye.
    const map::Vec3d origin = place_in_view(*camera, {0, 0, 0}, 512);
    EXPECT_NEAR(origin[0], 300, 1e-9);
    EXPECT_NEAR(origin[1], -400, 1e-9);
    EXPECT_NEAR(origin[2], -1000 + 25, 1e-9);
    // x and y shrink twenty times along the camera's rows; z scales with the focal length.
    const map::Vec3d p = place_in_view(*camera, {200, -100, 1000}, 350);
    const map::Vec3d view = camera->to_view_space(p);
    EXPECT_NEAR(view[0], 10, 1e-9);
    EXPECT_NEAR(view[1], -5, 1e-9);
    EXPECT_NEAR(view[2], 2000.0 * 256 / 350 / 20, 1e-9);
    // Normals turn without the offset.
    const map::Vec3d n = turn_into_view(*camera, {0, 0, 1});
    EXPECT_NEAR(n[2], 1, 1e-9);
}

}  // namespace
}  // namespace kq::arena
