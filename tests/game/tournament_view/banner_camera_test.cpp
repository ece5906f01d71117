// The arena camera's flight under a fight's banner on a headless scene: a
// new flight from the two fighters' places, its key points drawn from the
// second random state, the eye where its first key points put it, one
// flight a banner, and nothing without both fighters.

#include "game/tournament_view/banner_camera.hpp"

#include <cmath>
#include <gtest/gtest.h>

#include "game/main/game_data.hpp"
#include "game/scene_view/battle_fixture.hpp"

namespace kq::tournament_view {
namespace {

struct Banner : test::BattleGround {
    scene_view::Overworld scene = scene_view::Overworld::create(scene_view::MapField{}, std::nullopt);
    std::optional<arena::CameraFlight> flight;

    Banner() { scene.script_machine.state.game.custom_rng = {0x1234, 0x5678}; }
    void frame() {
        scene_view::ActorQuery q = actors();
        banner_camera(flight, scene, map, data, q);
    }
    double eye_distance(const battle::Position& from) const {
        return std::hypot(map.camera.eye[0] - from[0], map.camera.eye[2] - from[2]);
    }
};

TEST(BannerCamera, AFlightFromTheTwoFightersPlaces) {
    struct Case {
        const char* name;
        battle::Position partner;
        battle::Position opponent;
        std::int32_t reach;  // D
        double first;        // the eye's distance on the first frame: their distance + 700
    };
    const std::vector<Case> cases = {
        {"one spot", {300, 0, 300}, {300, 0, 300}, 1500, 700},
        {"800 apart", {0, 0, 0}, {800, 0, 0}, 1500, 1500},
        {"2000 apart", {0, 0, 0}, {0, 0, 2000}, 2700, 2700},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Banner b;
        b.spawn(1, c.partner);
        b.spawn(9, c.opponent);
        game_state::CustomRandom by_hand = b.scene.script_machine.state.game.custom_rng;
        b.frame();
        ASSERT_TRUE(b.flight);
        EXPECT_EQ(b.flight->reach, c.reach);
        EXPECT_NEAR(b.eye_distance(c.partner), c.first, 2.0);
        // The fighter type's sizes (50 and 80) give two different bounds for
        // each random key: 17 height draws, then 17 distance draws.
        for (int i = 0; i < 34; ++i) (void)by_hand.next();
        EXPECT_EQ(b.scene.script_machine.state.game.custom_rng, by_hand);
        EXPECT_DOUBLE_EQ(b.map.camera.eye[1], -80.0) << "at minus the opponent's height";
        // The same flight goes on: no new draws.
        b.frame();
        EXPECT_EQ(b.flight->frame, 2);
        EXPECT_EQ(b.scene.script_machine.state.game.custom_rng, by_hand);
    }
}

TEST(BannerCamera, NothingWithoutBothFighters) {
    Banner b;
    b.spawn(1, {0, 0, 0});
    const map::MapCamera before = b.map.camera;
    const game_state::CustomRandom random = b.scene.script_machine.state.game.custom_rng;
    b.frame();
    EXPECT_FALSE(b.flight);
    EXPECT_EQ(b.map.camera, before);
    EXPECT_EQ(b.scene.script_machine.state.game.custom_rng, random);
}

}  // namespace
}  // namespace kq::tournament_view
