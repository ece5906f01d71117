// The partner's mood bubble in the field scene: the clock asks for it on
// idle frames and steps it every frame, and the bubble system keeps its
// one overlay sprite in step with it.
#include "game/scene_view/bubble_view.hpp"

#include <gtest/gtest.h>

#include "engine/app.hpp"
#include "engine/render.hpp"
#include "engine/transform.hpp"
#include "game/scene_view/care_systems.hpp"
#include "game/scene_view/map_build.hpp"
#include "game/scene_view/map_scene.hpp"
#include "game/scene_view/overworld.hpp"
#include "game/scene_view/scene_picture.hpp"
#include "game/test_disc_data.hpp"
#include "support/bench_creature.hpp"

namespace kq::scene_view {
namespace {

using engine::Entity;

constexpr std::uint16_t kDirectPage = 0x100;  // 15-bit texels at VRAM (0, 0)

// The balloon (sprite 11) is a 16 x 40 block of colour 0x001F at (0, 0),
// anchored at its bottom centre so that it stands above its point; the
// other sprites are empty.
bubble::BubbleAssets tall_balloon() {
    bubble::BubbleAssets a;
    a.sprites[11] = bubble::SpriteRecord{.texture_page = static_cast<std::int16_t>(kDirectPage),
                                         .anchor_x = 8,
                                         .anchor_y = 40,
                                         .width = 16,
                                         .height = 40};
    for (auto& list : a.frame_lists) list = {{0, 0, 0}};
    return a;
}

struct BubbleScene {
    engine::App app;

    BubbleScene() {
        main::GameData data = test::load_test_disc_data().value();
        data.bubble = tall_balloon();
        app.insert_resource(std::move(data));
        MapScene map;
        map.camera = map::ViewCamera::look_at({0, 0, -1536}, {0, 0, 0}, 256).value();
        map.camera.width = 320;
        map.camera.height = 240;
        for (std::uint32_t y = 0; y < 40; ++y) {
            for (std::uint32_t x = 0; x < 16; ++x) map.vram.pixels()[y * vram::kWidth + x] = 0x001F;
        }
        app.insert_resource(std::move(map));
        Overworld scene = Overworld::create({}, std::nullopt);
        // Bobbing at scale 6: the factor at depth 1536 and focal 256 is 1
        // off screen.
        scene.mood_bubble = bubble::MoodBubble{.shown = true, .scale = 0x6000, .timer = 20};
        app.insert_resource(std::move(scene));
        zendrak::CreatureModel partner = test::bench_creature();
        partner.player.poses[0].translation = {0, 0, 0};
        app.world().spawn(puppet::Puppet(std::move(partner)), SceneModelTag{kPartnerSlot, 0, 0});
        app.add_system(engine::Update, bubble_system);
    }
    bubble::MoodBubble& mood() { return app.world().resource_mut<Overworld>()->mood_bubble; }
    void frame() { app.update_by(std::chrono::milliseconds(20)); }
    std::vector<Entity> layers() {
        std::vector<Entity> out;
        for (auto [e] : app.world().query<Entity, engine::With<MoodSprite>>()) out.push_back(e);
        return out;
    }
    engine::Handle<engine::Image> image(Entity e) { return app.world().get<engine::Sprite>(e)->image; }
    const std::vector<std::uint8_t>& pixels(Entity e) {
        return engine::assets<engine::Image>(app.world()).get(image(e))->data;
    }
};

std::uint8_t red_at(const std::vector<std::uint8_t>& rgba, int x, int y) { return rgba[4 * (y * 320 + x)]; }

TEST(BubblePlacement, TheAnchorsScreenPointLessTheScrollItsDepthAndTheFocalLength) {
    const map::ViewCamera camera = [] {
        map::ViewCamera c = map::ViewCamera::look_at({0, 0, -1536}, {0, 0, 0}, 256).value();
        c.width = 640;
        c.height = 480;
        return c;
    }();
    const auto at = bubble_placement(camera, {100, 50}, {0, 0, 0});
    ASSERT_TRUE(at);
    EXPECT_DOUBLE_EQ(at->x, 220);
    EXPECT_DOUBLE_EQ(at->y, 190);
    EXPECT_DOUBLE_EQ(at->depth, 1536);
    EXPECT_DOUBLE_EQ(at->focal, 256);
    EXPECT_TRUE(at->on_screen);
    EXPECT_FALSE(bubble_placement(camera, {400, 50}, {0, 0, 0})->on_screen);       // x -80
    EXPECT_FALSE(bubble_placement(camera, {100, 0}, {0, 0, 0})->on_screen);        // y 240
    EXPECT_TRUE(bubble_placement(camera, {100, 1}, {0, 0, 0})->on_screen);         // y 239
    EXPECT_FALSE(bubble_placement(camera, {100, 50}, {0, 0, -2000}).has_value());  // behind the eye
}

TEST(BubbleAnchorTable, TheKindsRowThroughTheRemapTable) {
    bubble::BubbleAssets a;
    a.groups = {{0, 0, 0, 0}, {-300, 40, 7, 9}, {5, 6, -2, 0}};
    a.values = {2, 1, 9};
    const BubbleAnchor one = bubble_anchor(a, 1);
    EXPECT_EQ(one.bone, 7u);
    EXPECT_EQ(one.point, (model::Vec3d{0, -300, 40}));
    EXPECT_EQ(bubble_anchor(a, 0).bone, 0u);  // a negative bone word counts as 0
    EXPECT_EQ(bubble_anchor(a, 0).point, (model::Vec3d{0, 5, 6}));
    EXPECT_EQ(bubble_anchor(a, 2).point, (model::Vec3d{0, 0, 0}));  // row 9 is past the table
    EXPECT_EQ(bubble_anchor(a, 3).point, (model::Vec3d{0, 0, 0}));  // kind past the remap table
}

TEST(BubbleLayer, OneSpriteOnTheOverlayWhosePictureFollowsTheBubble) {
    BubbleScene s;
    s.frame();
    const std::vector<Entity> first = s.layers();
    ASSERT_EQ(first.size(), 1u);
    const auto* transform = s.app.world().get<engine::Transform>(first[0]);
    EXPECT_EQ(transform->translation, glm::vec3(0, 0, kBubbleDepth));
    EXPECT_TRUE(s.app.world().get<engine::RenderLayers>(first[0])->contains(kOverlayLayer));
    // The partner stands at the camera's reference: the screen centre. On
    // screen the bubble is pushed back to depth 1216 (g 76) at scale 19456,
    // a factor of 1 again: the balloon covers rows 80..119 above it.
    const std::vector<std::uint8_t> centred = s.pixels(first[0]);
    EXPECT_EQ(red_at(centred, 160, 110), 255);
    EXPECT_EQ(red_at(centred, 160, 125), 0);

    const engine::Handle<engine::Image> drawn = s.image(first[0]);
    s.mood().timer = 21;
    s.frame();
    ASSERT_EQ(s.layers(), first) << "the same sprite";
    EXPECT_NE(s.image(first[0]), drawn);
    EXPECT_FALSE(engine::assets<engine::Image>(s.app.world()).contains(drawn)) << "the old picture is released";

    s.mood().shown = false;
    s.frame();
    EXPECT_TRUE(s.layers().empty());
    s.mood().shown = true;
    s.frame();
    ASSERT_EQ(s.layers().size(), 1u);
    EXPECT_NE(s.layers()[0], first[0]);
}

// The layer is drawn again only when what its picture shows changes: a
// frame with the same bubble and placement keeps the picture, and so does a
// timer moving on past the symbol's frames; a new scale or a moved partner
// draws it again, as a scene that starts there draws it.
TEST(BubbleLayer, AnUnchangedBubbleKeepsItsPicture) {
    BubbleScene s;
    s.frame();
    const std::vector<Entity> first = s.layers();
    ASSERT_EQ(first.size(), 1u);
    const engine::Handle<engine::Image> drawn = s.image(first[0]);
    s.frame();
    ASSERT_EQ(s.layers(), first);
    EXPECT_EQ(s.image(first[0]), drawn) << "nothing changed";

    s.mood().timer = 60;
    s.frame();
    const engine::Handle<engine::Image> balloon = s.image(first[0]);
    EXPECT_NE(balloon, drawn) << "the symbol is gone";
    s.mood().timer = 61;
    s.frame();
    EXPECT_EQ(s.image(first[0]), balloon) << "the balloon alone, as before";

    s.mood().scale = 0x5000;
    s.frame();
    const engine::Handle<engine::Image> smaller = s.image(first[0]);
    EXPECT_NE(smaller, balloon);
    for (auto [puppet] : s.app.world().query<puppet::Puppet>()) puppet->model.player.poses[0].translation = {30, 0, 0};
    s.frame();
    EXPECT_NE(s.image(first[0]), smaller) << "the partner moved";

    BubbleScene fresh;
    fresh.mood() = s.mood();
    for (auto [puppet] : fresh.app.world().query<puppet::Puppet>())
        puppet->model.player.poses[0].translation = {30, 0, 0};
    fresh.frame();
    ASSERT_EQ(fresh.layers().size(), 1u);
    EXPECT_EQ(s.pixels(first[0]), fresh.pixels(fresh.layers()[0]));
}

TEST(BubbleLayer, AnOffScreenPartnerStillRendersUncorrected) {
    BubbleScene s;
    // Scrolled up by 125 pixels the point falls at y 245, below the screen:
    // no depth correction, so the balloon stands 40 pixels tall at factor 1
    // and its top 35 rows show.
    s.app.world().resource_mut<MapScene>()->scroll = {0, static_cast<std::uint32_t>(-125)};
    s.frame();
    const std::vector<Entity> shown = s.layers();
    ASSERT_EQ(shown.size(), 1u);
    const std::vector<std::uint8_t> rgba = s.pixels(shown[0]);
    EXPECT_EQ(red_at(rgba, 160, 205), 255);
    EXPECT_EQ(red_at(rgba, 160, 239), 255);
    EXPECT_EQ(red_at(rgba, 160, 204), 0);
    EXPECT_EQ(red_at(rgba, 152, 220), 255);
    EXPECT_EQ(red_at(rgba, 151, 220), 0);
}

TEST(BubbleLayer, AVramErrorIsReportedAndKeepsTheLayer) {
    BubbleScene s;
    s.frame();
    const std::vector<Entity> first = s.layers();
    ASSERT_EQ(first.size(), 1u);
    const engine::Handle<engine::Image> drawn = s.image(first[0]);
    s.app.world().resource_mut<main::GameData>()->bubble.sprites[11].texture_page = 0x180;  // the reserved depth
    s.mood().timer = 21;
    testing::internal::CaptureStderr();
    s.frame();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("kq-game: mood bubble: "), std::string::npos) << err;
    EXPECT_EQ(s.layers(), first);
    EXPECT_EQ(s.image(first[0]), drawn);
}

TEST(BubbleLayer, NoPartnerModelRemovesTheLayer) {
    BubbleScene s;
    s.frame();
    ASSERT_EQ(s.layers().size(), 1u);
    std::vector<Entity> partners;
    for (auto [e] : s.app.world().query<Entity, engine::With<SceneModelTag>>()) partners.push_back(e);
    for (const Entity e : partners) s.app.world().despawn(e);
    s.frame();
    EXPECT_TRUE(s.layers().empty());
}

// ---- The clock's part

struct ClockScene {
    engine::App app;
    ClockScene() {
        main::GameData data = test::load_test_disc_data().value();
        data.bubble = tall_balloon();
        if (data.partner_type < data.creature_types.size()) data.creature_types[data.partner_type].second_size = 7;
        app.insert_resource(std::move(data));
        app.insert_resource(MapScene{});
        Overworld scene = Overworld::create({}, std::nullopt);
        scene.mood_bubble.hold = bubble::kHoldFrames;
        // The needs step before the request sets the condition bits of its
        // own (a fresh partner's are 0x0C); the kind they pick is the
        // request rule's, tested with it.
        scene.script_machine.state.game.partner.condition = 0x01;
        app.insert_resource(std::move(scene));
    }
    Overworld& scene() { return *app.world().resource_mut<Overworld>(); }
    void frames(int n) {
        testing::internal::CaptureStdout();
        for (int i = 0; i < n; ++i) ASSERT_TRUE(clock_system(app.world()));
        testing::internal::GetCapturedStdout();
    }
};

TEST(ClockBubble, AnIdleFrameAsksForTheBubbleAndEveryFrameStepsIt) {
    ClockScene s;
    ASSERT_LT(s.app.world().resource<main::GameData>()->partner_type,
              s.app.world().resource<main::GameData>()->creature_types.size());
    s.frames(1);
    const bubble::MoodBubble& mood = s.scene().mood_bubble;
    ASSERT_TRUE(mood.shown) << s.scene().script_machine.state.game.partner.condition;
    EXPECT_EQ(mood.base_y, 13);  // 20 less the kind's height 7
    EXPECT_EQ(mood.timer, 1) << "requested, then stepped in the same frame";

    // A busy scene asks for nothing, but the bubble goes on.
    s.scene().sleep_step = 0;
    s.scene().mood_bubble.hold = 0;
    s.frames(3);
    EXPECT_EQ(s.scene().mood_bubble.timer, 4);
    EXPECT_EQ(s.scene().mood_bubble.hold, 0);

    // An evolution under way holds the requests too.
    s.scene().sleep_step = kNone;
    s.scene().evolution_step = 0;
    s.frames(1);
    EXPECT_EQ(s.scene().mood_bubble.hold, 0);
    s.scene().evolution_step = kNone;
    s.frames(1);
    EXPECT_EQ(s.scene().mood_bubble.hold, 1);

    // The bubble runs out by its own steps (timers 0..51).
    s.frames(45);
    EXPECT_TRUE(s.scene().mood_bubble.shown);
    s.frames(1);
    EXPECT_FALSE(s.scene().mood_bubble.shown);
}

}  // namespace
}  // namespace kq::scene_view
