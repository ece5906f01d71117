// The window model of the status screens (which model, after the fifth
// opening frame, replaced on a switch of view, gone with the views) and the
// scene's sprites (their requests from the sprite slots and the colour
// tables, the quads, nothing for a list that starts with its end).
#include "game/scene_view/scene_models.hpp"

#include <gtest/gtest.h>

#include "engine/app.hpp"
#include "engine/render.hpp"
#include "engine/transform.hpp"
#include "game/scene_view/map_build.hpp"
#include "game/scene_view/map_scene.hpp"
#include "game/scene_view/overworld.hpp"
#include "game/scene_view/scene_layers.hpp"
#include "game/scene_view/scene_picture.hpp"
#include "game/test_disc_data.hpp"
#include "support/mmd_builder.hpp"

namespace kq::scene_view {
namespace {

using engine::Entity;

// Only the step and the closing flag vary between cases. Step 5 is the first at which a model is
// wanted; step 4 is still too early.
scene_view::WindowBox opening(std::uint8_t step, bool closing = false) {
    return scene_view::WindowBox{kBoxAnimating, {}, {10, 10, 100, 100}, closing, step};
}

// The page defaults to the one that shows the model, so a test names a page only when it wants the
// model refused.
zendrak_view::ZendrakView creature_view(std::uint8_t step, std::uint8_t page = zendrak_view::kPageStatus) {
    zendrak_view::ZendrakView view;
    view.window = opening(step);
    view.page = page;
    return view;
}

player_view::PlayerView tamer_view(std::uint8_t step, std::uint8_t page = player_view::kPageProfile) {
    player_view::PlayerView view;
    view.window = opening(step);
    view.page = page;
    return view;
}

TEST(WindowModel, TheModelTheStatusScreensWant) {
    // Every case starts from a newly created Overworld, so a view or fade set by one case can't
    // leak into the next.
    const auto wanted = [](auto change) {
        Overworld scene = Overworld::create(MapField{}, std::nullopt);
        change(scene);
        return wanted_window_model(scene);
    };
    using Slot = std::optional<std::uint8_t>;
    // An empty optional means that no model is wanted. It has to be distinct from slot 0, which is
    // the tamer's model; slot 1 is the creature's.
    EXPECT_EQ(wanted([](Overworld&) {}), Slot{});
    EXPECT_EQ(wanted([](Overworld& s) { s.zendrak_view = creature_view(4); }), Slot{}) << "still opening";
    EXPECT_EQ(wanted([](Overworld& s) { s.zendrak_view = creature_view(5); }), Slot{1});
    EXPECT_EQ(wanted([](Overworld& s) { s.zendrak_view = creature_view(5, 1); }), Slot{}) << "the moves page";
    // The step stays at 5 here, so it is the closing flag alone that withdraws the model.
    EXPECT_EQ(wanted([](Overworld& s) {
                  s.zendrak_view = creature_view(5);
                  s.zendrak_view->window.closing = true;
              }),
              Slot{});
    EXPECT_EQ(wanted([](Overworld& s) { s.player_view = tamer_view(5); }), Slot{0});
    EXPECT_EQ(wanted([](Overworld& s) { s.player_view = tamer_view(5, 2); }), Slot{}) << "the medals page";
    EXPECT_EQ(wanted([](Overworld& s) {
                  s.player_view = tamer_view(5);
                  s.zendrak_view = creature_view(5);
              }),
              Slot{1})
        << "the creature view first";
    // The creature view would qualify by itself; a fade-in value of 1 is enough to suppress the
    // model.
    EXPECT_EQ(wanted([](Overworld& s) {
                  s.zendrak_view = creature_view(5);
                  s.fade_in = 1;
              }),
              Slot{});
}

// A scene holding the two models that the status screens can ask for, with window_model_system as
// its only added system. The tests change the Overworld's views, run a frame and look at which
// entities exist.
struct ModelScene {
    engine::App app;
    ModelScene() {
        app.insert_resource(Overworld::create(MapField{}, std::nullopt));
        // The slots must be 0 and 1, the numbers wanted_window_model returns, or the system would
        // have no model to show for a view.
        for (std::uint64_t slot : {0, 1}) {
            auto model = test::load_creature(test::test_creature(static_cast<std::uint16_t>(slot), "T"),
                                             zendrak::TexturePlacement::of(0x15, 0x7a00, 0, 0));
            EXPECT_TRUE(spawn_scene_model(app.world(), slot, std::move(model.value()), 0, 0));
        }
        // Applies queued commands before the first frame, so that whatever the spawning put off is
        // in the world when the system runs.
        app.world().apply_commands();
        app.add_system(engine::Update, window_model_system);
    }
    Overworld& scene() { return *app.world().resource_mut<Overworld>(); }
    void frame() { app.update_by(std::chrono::milliseconds(20)); }
    // The entity is returned along with the slot, so comparing two results tells a model that was
    // kept from one that was despawned and spawned again in the same slot.
    std::vector<std::pair<Entity, std::uint64_t>> models() {
        std::vector<std::pair<Entity, std::uint64_t>> out;
        for (auto [e, m] : app.world().query<Entity, const WindowModel>()) out.emplace_back(e, m.slot);
        return out;
    }
    // Counts the window cameras and checks each one on the way, so every call for the count also
    // verifies draw order, layers and field of view. A camera without a projection or render
    // layers doesn't match the query and isn't counted.
    std::size_t cameras() {
        std::size_t n = 0;
        for (auto [camera, projection, layers] : app.world()
                                                     .query<const engine::Camera, const engine::Projection,
                                                            const engine::RenderLayers, engine::With<WindowCamera>>()) {
            ++n;
            // Over the overlay's back picture of the status screen, under its front one.
            EXPECT_GT(camera.order, kOverlayOrder);
            EXPECT_LT(camera.order, kStatusFrontOrder);
            EXPECT_TRUE(layers.contains(kWindowModelLayer));
            EXPECT_FALSE(layers.contains(kViewLayer));
            EXPECT_FLOAT_EQ(std::get<engine::Perspective>(projection.kind).fov_y, 0.46043918f);
        }
        return n;
    }
};

TEST(WindowModel, SpawnedAfterTheFifthOpeningFrameAndReplacedOnASwitch) {
    ModelScene s;
    // Steps 0 to 4 run in one scene, each with its own frame, so a model spawned too early at any
    // of them is caught.
    for (std::uint8_t step = 0; step < 5; ++step) {
        s.scene().zendrak_view = creature_view(step);
        s.frame();
        // The cast makes the step print as a number; a std::uint8_t would be streamed as a
        // character.
        EXPECT_TRUE(s.models().empty()) << int(step);
    }
    s.scene().zendrak_view = creature_view(5);
    s.frame();
    const auto partner = s.models();
    // Stops the test here if the count is wrong, since the following lines index the first
    // element.
    ASSERT_EQ(partner.size(), 1u);
    EXPECT_EQ(partner[0].second, 1u);
    EXPECT_TRUE(s.app.world().has<OwnLight>(partner[0].first));
    for (const Entity child : s.app.world().children_of(partner[0].first)) {
        EXPECT_TRUE(s.app.world().get<engine::RenderLayers>(child)->contains(kWindowModelLayer))
            << "not in the scene's 3D view";
    }
    EXPECT_EQ(s.cameras(), 1u);
    s.frame();
    EXPECT_EQ(s.models(), partner) << "kept while wanted";

    // The creature view has to go first: it wins over the tamer view, so with both set slot 1
    // would stay wanted.
    s.scene().zendrak_view.reset();
    s.scene().player_view = tamer_view(5);
    s.frame();
    const auto tamer = s.models();
    ASSERT_EQ(tamer.size(), 1u);
    EXPECT_EQ(tamer[0].second, 0u);
    // The old model must be gone in the same frame that brings the new one, and the camera count
    // below stays at one through the switch.
    EXPECT_FALSE(s.app.world().alive(partner[0].first));
    EXPECT_EQ(s.cameras(), 1u);

    s.scene().player_view.reset();
    s.frame();
    EXPECT_TRUE(s.models().empty());
    EXPECT_EQ(s.cameras(), 0u);
}

// ---- Scene sprites

const main::GameData& data() {
    // Loaded once, on first use, and shared as const. Table A gets two colours and table B only
    // one, so colour index 1 is valid in the first and past the end of the second.
    static const main::GameData loaded = [] {
        main::GameData d = test::load_test_disc_data().value();
        d.sprite_colours_a = {{10, 20, 30}, {40, 50, 60}};
        d.sprite_colours_b = {{70, 80, 90}};
        return d;
    }();
    return loaded;
}

TEST(SpriteRequests, TwoForEachUsedSlot) {
    Overworld scene = Overworld::create(MapField{}, std::nullopt);
    // A default SpriteRequest closes the list, so a scene without used slots still yields one
    // entry.
    EXPECT_EQ(sprite_requests(scene, data()), (std::vector<SpriteRequest>{SpriteRequest{}})) << "only the end";
    scene.sprite_slots[3] = SpriteSlot{0, {1, 2, 3}, 40};
    scene.sprite_slots[7] = SpriteSlot{1, {-4, 5, -6}, 25};
    // Slots come out in ascending order, two quads each. The first takes its colour from table A
    // at full size, the second from table B at half size in whole numbers: 40 gives 20, and 25
    // gives 12. An index past table B gives black.
    EXPECT_EQ(sprite_requests(scene, data()), (std::vector<SpriteRequest>{
                                                  {kSpriteQuad, 10, 20, 30, {1, 2, 3}, 40},
                                                  {kSpriteQuad, 70, 80, 90, {1, 2, 3}, 20},
                                                  {kSpriteQuad, 40, 50, 60, {-4, 5, -6}, 25},
                                                  {kSpriteQuad, 0, 0, 0, {-4, 5, -6}, 12},  // past table B
                                                  {},
                                              }));
}

// Holds the three resources put in place for SceneSpriteSystem: the scene state with the slots,
// the game data and a map with fresh video memory. It loads its own game data, so the colours set
// in data() don't apply here.
struct SpriteScene {
    engine::App app;
    SpriteScene() {
        app.insert_resource(Overworld::create(MapField{}, std::nullopt));
        app.insert_resource(main::GameData(test::load_test_disc_data().value()));
        MapScene map;
        map.vram = vram::new_vram();
        app.insert_resource(std::move(map));
        app.add_system(engine::Update, SceneSpriteSystem{});
    }
    std::size_t quads() {
        std::size_t n = 0;
        for (auto [e] : app.world().query<Entity, engine::With<SceneSprite>>()) n += e.is_null() ? 0 : 1;
        return n;
    }
    void frame() { app.update_by(std::chrono::milliseconds(20)); }
};

TEST(SceneSprites, ListStartingWithItsEndSpawnsNothingAndUsedSlotsTwoQuadsEach) {
    SpriteScene s;
    s.frame();
    EXPECT_EQ(s.quads(), 0u);
    // Engine units are a hundredth of these, with y and z negated: (100, -50, 200) becomes (1,
    // 0.5, -2). The size of 40 gives sides of 0.4 and, for the half-size quad, 0.2.
    s.app.world().resource_mut<Overworld>()->sprite_slots[0] = SpriteSlot{0, {100, -50, 200}, 40};
    s.app.world().resource_mut<Overworld>()->sprite_slots[5] = SpriteSlot{2, {0, 0, 0}, 10};
    s.frame();
    EXPECT_EQ(s.quads(), 4u);
    // The quad is a square of the request's size, in engine units, around
    // its place: (1, 0.5, -2) for the first.
    std::size_t around_first = 0;
    for (auto [mesh] : s.app.world().query<const engine::Mesh3d, engine::With<SceneSprite>>()) {
        const engine::Mesh* m = engine::assets<engine::Mesh>(s.app.world()).get(mesh.mesh);
        glm::vec3 centre(0);
        // Averages the corners; the division by 4 relies on the quad having exactly four vertices.
        for (const glm::vec3& p : m->positions) centre += p / 4.0f;
        if (glm::length(centre - glm::vec3(1, 0.5f, -2)) < 1e-4f) {
            ++around_first;
            // Vertices 0 and 1 have to share an edge for this to be the side and not the diagonal.
            const float side = glm::length(m->positions[1] - m->positions[0]);
            EXPECT_TRUE(std::abs(side - 0.4f) < 1e-4f || std::abs(side - 0.2f) < 1e-4f) << side;
        }
    }
    EXPECT_EQ(around_first, 2u);
    // A negative colour marks the slot as unused, so its two quads go and the two of slot 0
    // remain.
    s.app.world().resource_mut<Overworld>()->sprite_slots[5].colour = -1;
    s.frame();
    EXPECT_EQ(s.quads(), 2u) << "made anew from the changed scene state";
}

}  // namespace
}  // namespace kq::scene_view
