// The champion scene on a headless scene, counted frame by frame from the
// request: when it is built and over, the camera it places, the partner's
// place, and the tiles' texture moves in the arena picture.

#include "game/tournament_view/champion_view.hpp"

#include <gtest/gtest.h>

#include "game/main/game_data.hpp"
#include "game/scene_view/battle_fixture.hpp"

namespace kq::tournament_view {
namespace {

struct Champion : test::BattleGround {
    scene_view::Overworld scene = scene_view::Overworld::create(scene_view::MapField{}, std::nullopt);
    ChampionRun champion;
    std::string out;

    explicit Champion(std::uint8_t kind) { scene.script_machine.state.game.partner.kind = kind; }
    bool frame(vram::Vram* picture = nullptr) {
        scene_view::ActorQuery q = actors();
        testing::internal::CaptureStdout();
        const bool over = champion_scene(champion, scene, map, data, q, picture);
        out += testing::internal::GetCapturedStdout();
        return over;
    }
};

TEST(ChampionScene, CountedFromTheRequest) {
    // Without the partner's actor no animation plays: the climb's 21 steps.
    Champion c(test::kFighterType);
    for (int f = 1; f <= 10; ++f) EXPECT_FALSE(c.frame()) << f;
    EXPECT_EQ(c.out, "");
    EXPECT_FALSE(c.champion.scene);
    EXPECT_FALSE(c.frame());
    EXPECT_EQ(c.out, "Tournament: the champion scene\n") << "built on the 11th frame";
    ASSERT_TRUE(c.champion.scene);
    for (int f = 1; f <= 18; ++f) {
        EXPECT_FALSE(c.frame());
        EXPECT_EQ(c.champion.scene->frame, 0) << "camera only, frame " << f;
    }
    int banner = 0;
    while (c.champion.scene->phase == 0 && banner < 1000) {
        EXPECT_FALSE(c.frame());
        ++banner;
    }
    EXPECT_EQ(banner, 97);
    int rise = 0;
    while (c.champion.scene->phase == 1 && rise < 1000) {
        EXPECT_FALSE(c.frame());
        ++rise;
    }
    EXPECT_EQ(rise, 80);
    int climb = 1;
    while (!c.frame() && climb < 1000) ++climb;
    EXPECT_EQ(climb, 21);
    EXPECT_EQ(c.out, "Tournament: the champion scene\nTournament: the champion scene is over\n");
}

TEST(ChampionScene, TheFirstCameraByTheKindsSizes) {
    struct Case {
        const char* name;
        std::uint8_t kind;
        double eye_z;
        std::int32_t target_y;
    };
    // The fighter type's radius 50 and height 80; a kind past the table has
    // neither.
    const std::vector<Case> cases = {{"the fighter type", test::kFighterType, -900, -53},
                                     {"a kind past the table", 250, -800, 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Champion c(k.kind);
        for (int f = 0; f < 12; ++f) c.frame();
        EXPECT_EQ(c.map.camera.eye, (map::Vec3d{0, -200, k.eye_z}));
        EXPECT_EQ(c.map.camera.reference, (std::array<std::int32_t, 3>{0, k.target_y, 0}));
        EXPECT_EQ(c.map.camera.width, 320u);
    }
}

TEST(ChampionScene, TheTilesTexturesRunThroughThePictureAndThePartnerRises) {
    Champion c(test::kFighterType);
    const engine::Entity partner = c.spawn(1, {300, 0, 200});
    // Each column of the strips' rows holds its own x.
    vram::Vram picture;
    for (std::uint32_t x = 800; x < 900; ++x)
        for (std::uint32_t y = 0; y < 48; ++y) picture.pixels()[y * 1024 + x] = static_cast<std::uint16_t>(x);
    std::vector<std::uint16_t> seen;  // tile 0's strip as it changes
    for (int f = 0; f < 200; ++f) {
        c.frame(&picture);
        const std::uint16_t now = picture.pixel(840, 48);
        if (now != 0 && (seen.empty() || seen.back() != now)) seen.push_back(now);
        EXPECT_EQ(picture.pixel(840, 95), now) << "the strip is 48 rows high";
    }
    EXPECT_EQ(seen, (std::vector<std::uint16_t>{888, 886, 884, 882, 880, 878, 876, 874, 872, 870, 868, 888}));
    // Tile 8's strip as well.
    EXPECT_EQ(picture.pixel(888, 48), 888);
    ASSERT_TRUE(c.champion.scene);
    const battle::Position at = scene_view::root_position(c.player(partner));
    EXPECT_EQ(at[0], 0) << "placed on the stage";
    EXPECT_EQ(at[1], c.champion.scene->champion_y);
    EXPECT_LT(at[1], -30) << "risen";
}

}  // namespace
}  // namespace kq::tournament_view
