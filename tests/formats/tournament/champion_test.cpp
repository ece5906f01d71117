#include "formats/tournament/champion.hpp"

#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>

namespace kq::arena {
namespace {

constexpr std::array<std::uint16_t, 8> kCameraY = {0xff9c, 0xff38, 0xfed4, 0xfe70, 0xfe0c, 0xfc18, 0xfa24, 0xf830};

std::int64_t horizontal_sq(const gte::Vec3& v) { return std::int64_t{v[0]} * v[0] + std::int64_t{v[2]} * v[2]; }

TEST(ChampionScene, TheTurnCurveRisesToATurnAndAQuarter) {
    const auto curve = turn_curve();
    EXPECT_EQ(curve[0], 0);
    EXPECT_EQ(curve[39], 2560);
    EXPECT_EQ(curve[40], 5120 - curve[38]);
    EXPECT_EQ(curve[78], 5120);
    for (std::size_t i = 1; i < curve.size(); ++i) EXPECT_GT(curve[i], curve[i - 1]) << "entry " << i;
    // The two halves mirror each other round the middle.
    for (std::size_t i = 0; i <= 38; ++i) EXPECT_EQ(curve[i] + curve[78 - i], 5120) << "entry " << i;
}

TEST(ChampionScene, TheNewScene) {
    const auto made = new_champion_scene(kCameraY, 300, 100);
    const ChampionScene& s = made.scene;
    ASSERT_EQ(made.moves.size(), 9u);
    for (std::size_t k = 0; k < 9; ++k)
        EXPECT_EQ(made.moves[k], (TextureMove{888, static_cast<std::uint16_t>(840 + 6 * k)}));
    EXPECT_EQ(s.camera_y.front(), -100);
    EXPECT_EQ(s.camera_y.back(), -2000);
    EXPECT_EQ(s.tiles[0], (ChampionTile{-760, 200, 1980, 0, 0}));
    EXPECT_EQ(s.tiles[5].x, 190);
    EXPECT_EQ(s.tiles[8].x, 740);
    EXPECT_EQ(s.eye, (gte::Vec3{0, -200, -1000}));
    EXPECT_EQ(s.target, (gte::Vec3{0, -200, 0}));
    EXPECT_EQ(s.champion_y, -30);
    EXPECT_EQ(s.focal, 512);
    EXPECT_EQ(s.phase, 0);
    EXPECT_EQ(s.done, 0);
    // A kind outside the kind table: the eye 800 off, the target on the ground.
    const auto unknown = new_champion_scene(kCameraY, 0, 0);
    EXPECT_EQ(unknown.scene.eye, (gte::Vec3{0, -200, -800}));
    EXPECT_EQ(unknown.scene.target, (gte::Vec3{0, 0, 0}));
}

// Steps a scene through its three phases and counts what each takes.
TEST(ChampionScene, PhasesTake97And80StepsThenWaitForTheAnimationAnd21More) {
    ChampionScene s = new_champion_scene(kCameraY, 300, 100).scene;
    int banner = 0;
    std::optional<FighterRequest> request;
    while (s.phase == 0 && banner < 500) {
        request = step_champion_scene(s, false).fighter;
        ++banner;
        if (s.phase == 0) {
            EXPECT_FALSE(request) << "step " << banner;
        }
    }
    EXPECT_EQ(banner, 97);
    EXPECT_EQ(request, (FighterRequest{33, 0}));
    EXPECT_EQ(s.frame, 0);

    int rise = 0;
    while (s.phase == 1 && rise < 500) {
        request = step_champion_scene(s, true).fighter;
        ++rise;
        if (s.phase == 1) {
            EXPECT_FALSE(request) << "step " << rise;
        }
    }
    EXPECT_EQ(rise, 80);
    EXPECT_EQ(request, (FighterRequest{42, 1}));
    EXPECT_EQ(s.champion_y, -30 - 80 * 25);
    for (const ChampionTile& t : s.tiles) EXPECT_EQ(t.y, 600);

    // While animation 42 plays nothing moves.
    const ChampionScene before = s;
    for (int i = 0; i < 50; ++i) EXPECT_EQ(step_champion_scene(s, true), ChampionStep{});
    EXPECT_EQ(s, before);

    int climb = 0;
    while (s.done == 0 && climb < 500) {
        EXPECT_EQ(step_champion_scene(s, false), ChampionStep{});
        ++climb;
    }
    EXPECT_EQ(climb, 21);
    EXPECT_EQ(s.focal, 512 + 7 * 20);
    // The eye climbs along the list until it is at -2000 or above.
    EXPECT_EQ(s.eye[1], -2000);
}

TEST(ChampionScene, TileTexturesRunThroughTheStrips) {
    ChampionScene s = new_champion_scene(kCameraY, 0, 0).scene;
    std::array<std::vector<std::uint16_t>, 9> sources;
    std::array<int, 9> first_frame{};
    for (int f = 1; f <= 97; ++f) {
        for (const TextureMove& m : step_champion_scene(s, false).moves) {
            ASSERT_GE(m.dest_x, 840);
            const std::size_t k = (m.dest_x - 840) / 6;
            ASSERT_LT(k, 9u);
            ASSERT_EQ(m.dest_x, 840 + 6 * k);
            if (sources[k].empty()) first_frame[k] = f;
            sources[k].push_back(m.source_x);
        }
    }
    EXPECT_EQ(sources[0], (std::vector<std::uint16_t>{886, 884, 882, 880, 878, 876, 874, 872, 870, 868, 888}));
    for (std::size_t k = 0; k < 9; ++k) {
        EXPECT_EQ(first_frame[k], 61 + static_cast<int>(k)) << "tile " << k;
        EXPECT_EQ(sources[k], sources[0]) << "tile " << k;
    }
}

TEST(ChampionScene, TilesShowAndSpinInTurn) {
    ChampionScene s = new_champion_scene(kCameraY, 0, 0).scene;
    std::array<int, 9> shown_at{};
    std::array<int, 9> spins{};
    for (int f = 1; f <= 97; ++f) {
        const ChampionScene before = s;
        step_champion_scene(s, false);
        for (std::size_t k = 0; k < 9; ++k) {
            if (s.tiles[k].shown && !before.tiles[k].shown) shown_at[k] = f;
            if (s.tiles[k].angle != 0) {
                EXPECT_EQ(s.tiles[k].angle, (before.tiles[k].angle + 512) & 0xFFF) << "tile " << k << " frame " << f;
                ++spins[k];
            }
        }
    }
    for (std::size_t k = 0; k < 9; ++k) {
        const int kk = static_cast<int>(k);
        EXPECT_EQ(shown_at[k], 5 * kk + 5) << "tile " << k;
        EXPECT_EQ(s.tiles[k].angle, 0) << "tile " << k;
        // Frames 5k .. 5k + 19 turn the tile by an eighth (tile 0 from frame
        // 1); the eighth and sixteenth turns land on 0.
        EXPECT_EQ(spins[k], k == 0 ? 17 : 18) << "tile " << k;
    }
}

TEST(ChampionScene, TheRiseTurnsTheEyeRoundThePartner) {
    ChampionScene s = new_champion_scene(kCameraY, 300, 100).scene;
    while (s.phase == 0) step_champion_scene(s, false);
    for (int step = 1; step <= 79; ++step) {
        step_champion_scene(s, true);
        ASSERT_EQ(s.phase, 1);
        // 1000 units off the partner's axis, within the rounding of the turn.
        EXPECT_NEAR(std::sqrt(static_cast<double>(horizontal_sq(s.eye))), 1000.0, 2.0) << "step " << step;
        EXPECT_EQ(s.eye[1], -200);
        // Two thirds of the doubled size above the rising root.
        EXPECT_EQ(s.target[1], s.champion_y - 200) << "step " << step;
    }
    // The last angle is a turn and a quarter: the eye stands to the side.
    EXPECT_EQ(std::abs(s.eye[0]), 1000);
    EXPECT_EQ(s.eye[2], 0);
}

// Counted from the request: built on frame 11, the camera alone for 18
// frames, then the three phases (97, 80, the wait on animation 42, 21).
TEST(ChampionScene, FramesCountedFromTheRequest) {
    std::uint8_t wait = 0;
    std::optional<ChampionScene> scene;
    int frame = 0;
    int built_on = 0;
    int camera_frames = 0;
    int over_on = 0;
    const int animation_ends = 300;  // animation 42 plays until this frame
    while (frame < 1000 && over_on == 0) {
        ++frame;
        const ChampionTick tick = champion_tick(wait, scene.has_value());
        switch (tick) {
            case ChampionTick::wait: ASSERT_FALSE(scene); break;
            case ChampionTick::build:
                scene = new_champion_scene(kCameraY, 0, 0).scene;
                built_on = frame;
                break;
            case ChampionTick::camera: ++camera_frames; break;
            case ChampionTick::step:
                step_champion_scene(*scene, scene->phase == 2 && frame < animation_ends);
                if (scene->done) over_on = frame;
                break;
        }
    }
    EXPECT_EQ(built_on, 11);
    EXPECT_EQ(camera_frames, 18);
    // Phases 0 and 1 take frames 30 .. 206; 42 plays to frame 299; 21 steps more.
    EXPECT_EQ(over_on, 299 + 21);
    // The counter holds at 255.
    std::uint8_t held = 254;
    EXPECT_EQ(champion_tick(held, true), ChampionTick::step);
    EXPECT_EQ(champion_tick(held, true), ChampionTick::step);
    EXPECT_EQ(held, 255);
}

}  // namespace
}  // namespace kq::arena
