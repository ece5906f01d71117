// The death countdown's overlay sprite: drawn again only on frames the scene
// state changed, there only while a fight shows its countdown.
#include "game/scene_view/countdown_view.hpp"

#include <gtest/gtest.h>

#include "engine/app.hpp"
#include "engine/render.hpp"
#include "engine/transform.hpp"
#include "formats/battle/countdown_picture.hpp"
#include "game/scene_view/map_scene.hpp"
#include "game/scene_view/overworld.hpp"
#include "support/picture_probe.hpp"
#include "support/vram_builder.hpp"

namespace kq::scene_view {
namespace {

using engine::Entity;

struct CountdownScene {
    engine::App app;
    CountdownScene() {
        MapScene map;
        // The ring: one solid block of index 1, red through its palette.
        test::put_clut(map.vram, kCountdownCluts[3], {0, 31});
        const CountdownSprite& r = kCountdownRing;
        test::fill_texels4(map.vram, kCountdownPage, r.u, r.v, r.width, r.height, 1);
        app.insert_resource(std::move(map));
        app.insert_resource(Overworld::create({}, std::nullopt));
        app.add_system(engine::Update, countdown_layer_system);
    }
    Overworld& scene() { return *app.world().resource_mut<Overworld>(); }
    void frame() { app.update_by(std::chrono::milliseconds(20)); }
    std::vector<Entity> layers() {
        std::vector<Entity> out;
        for (auto [e] : app.world().query<Entity, engine::With<CountdownLayer>>()) out.push_back(e);
        return out;
    }
    engine::Handle<engine::Image> image(Entity e) { return app.world().get<engine::Sprite>(e)->image; }
    std::size_t image_changes() { return engine::assets<engine::Image>(app.world()).changes(); }
    test::Rgba pixel(Entity e, std::uint32_t x, std::uint32_t y) {
        return test::rgba_at(engine::assets<engine::Image>(app.world()).get(image(e))->data, x, y);
    }
};

TEST(CountdownLayerSystem, DrawnOnlyWhenTheSceneChangedAndOnlyWhileTheFightShowsIt) {
    CountdownScene s;
    s.frame();
    EXPECT_TRUE(s.layers().empty()) << "no battle";
    s.scene().battle = SceneBattle{};
    s.frame();
    EXPECT_TRUE(s.layers().empty()) << "a battle without a countdown";

    s.scene().battle->death_countdown = new_death_countdown(-60, 0);
    s.frame();
    std::vector<Entity> shown = s.layers();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(s.app.world().get<engine::Transform>(shown[0])->translation, glm::vec3(0, 0, kCountdownDepth));
    EXPECT_EQ(s.pixel(shown[0], 100, 120), test::opaque15(31));
    EXPECT_EQ(s.pixel(shown[0], 160, 120), test::kClear);

    // Frames that leave the scene state alone keep the picture.
    const engine::Handle<engine::Image> first = s.image(shown[0]);
    const std::size_t uploads = s.image_changes();
    for (int i = 0; i < 3; ++i) s.frame();
    ASSERT_EQ(s.layers(), shown);
    EXPECT_EQ(s.image(shown[0]), first);
    EXPECT_EQ(s.image_changes(), uploads);

    // A change draws it again where the countdown now is.
    s.scene().battle->death_countdown->x = 60;
    s.frame();
    shown = s.layers();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_FALSE(engine::assets<engine::Image>(s.app.world()).contains(first));
    EXPECT_EQ(s.pixel(shown[0], 220, 120), test::opaque15(31));
    EXPECT_EQ(s.pixel(shown[0], 100, 120), test::kClear);

    // The battle over (state none) or the countdown gone: no sprite.
    s.scene().battle->battle_state = BattleState::None;
    s.frame();
    EXPECT_TRUE(s.layers().empty());
    s.scene().battle->battle_state = BattleState::Idle;
    s.frame();
    EXPECT_EQ(s.layers().size(), 1u);
    s.scene().battle->death_countdown.reset();
    s.frame();
    EXPECT_TRUE(s.layers().empty());
}

}  // namespace
}  // namespace kq::scene_view
