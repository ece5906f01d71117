// The tournament's 3D models on a headless world with hand-made run and
// scene records and models of numbered objects: the stage's objects by
// arena, built once; the champion's banner tiles rebuilt on new poses; the
// result models of a shown slide (Battle Mode's own win model in its
// form); Battle Mode's final scene on its own layer with its camera; and an
// arena number without a stage spawning nothing.

#include "game/tournament_view/tournament_props.hpp"

#include <gtest/gtest.h>

#include "engine/render.hpp"
#include "engine/schedule.hpp"
#include "game/main/game_data.hpp"
#include "game/scene_view/camera_sync.hpp"
#include "game/scene_view/map_scene.hpp"
#include "game/test_disc_data.hpp"
#include "game/tournament_view/tournament_run.hpp"
#include "support/tmd_builder.hpp"

namespace kq::tournament_view {
namespace {

// `n` objects, object i one unlit triangle at x 100 i.
model::TmdModel numbered_objects(std::size_t n) { return model::parse_tmd(test::build_triangle_row(n)).value(); }

// Holds a world with the resources the four prop systems read, and runs those systems by hand one
// frame at a time. A test changes the run or the scene through run() and scene(), calls frame(),
// then looks at what was spawned under a marker with roots() and corners().
struct Props {
    engine::World world;
    std::vector<engine::System> systems;

    explicit Props(std::uint64_t arena = 0) {
        // The scene starts without a battle, so the result models have nothing to show until a
        // test puts one in.
        world.insert_resource(scene_view::Overworld::create(scene_view::MapField{}, std::nullopt));
        scene_view::MapScene map;
        // A real view is needed because the final scene's camera is compared with the one
        // camera_sync makes from this map.
        map.camera = map::ViewCamera::look_at({0, -952, -2888}, {0, -326, 1160}, 500).value();
        map.camera.width = 320;
        map.camera.height = 240;
        world.insert_resource(std::move(map));
        main::GameData data = test::load_test_disc_data().value();
        arena::ArenaCache cache;
        cache.ring = numbered_objects(5);
        // Ten objects, so that the lose slide's pieces 5 to 9 exist beside the win slide's.
        cache.win_lose = numbered_objects(10);
        cache.draw = numbered_objects(4);
        cache.champ = numbered_objects(9);
        cache.platform = numbered_objects(1);
        data.arena_cache = std::move(cache);
        world.insert_resource(std::move(data));
        Tournament t;
        t.run = TournamentRun{};
        // An empty picture, present from the start so that a test can change one pixel of it
        // later.
        t.run->title_vram = vram::Vram{};
        t.run->arena = ArenaScene{};
        t.run->arena->arena = arena;
        world.insert_resource(std::move(t));
        // The systems run in this order in each frame().
        for (auto s : {arena_prop_system, champion_prop_system, result_prop_system, final_prop_system})
            systems.emplace_back(s);
    }
    // Dereferences the optional run unchecked; the constructor fills it and a test that uses this
    // must leave it in place.
    TournamentRun& run() { return *world.resource_mut<Tournament>()->run; }
    scene_view::Overworld& scene() { return *world.resource_mut<scene_view::Overworld>(); }

    // Runs each system even after one fails and returns the first failure: `out` is replaced only
    // while it is still good.
    Status frame() {
        Status out;
        for (engine::System& s : systems) {
            if (Status st = s.run(world); !st && out) out = std::move(st);
        }
        return out;
    }
    template <typename Marker>
    std::vector<engine::Entity> roots() {
        // Entities are listed in query order, and the tests compare whole lists to tell whether
        // the models were kept or spawned anew.
        std::vector<engine::Entity> out;
        for (auto [e] : world.query<engine::Entity, engine::With<Marker>>()) out.push_back(e);
        return out;
    }
    // The corners of every mesh under the roots of `Marker`.
    template <typename Marker>
    std::vector<glm::vec3> corners() {
        // Positions come straight from the mesh assets with no transform applied. Each numbered
        // object is one triangle, so the size divided by 3 is the number of objects built.
        std::vector<glm::vec3> out;
        for (const engine::Entity root : roots<Marker>()) {
            for (const engine::Entity child : world.children_of(root)) {
                const auto* m = world.get<engine::Mesh3d>(child);
                // Children without a mesh, or whose mesh asset is gone, add nothing, so a model
                // that failed to build shows as a smaller count.
                if (!m) continue;
                const engine::Mesh* mesh = engine::assets<engine::Mesh>(world).get(m->mesh);
                if (mesh) out.insert(out.end(), mesh->positions.begin(), mesh->positions.end());
            }
        }
        return out;
    }
};

TEST(TournamentProps, TheStageIsTheArenasFirstObjectsBuiltOnce) {
    struct Case {
        std::uint64_t arena;
        std::size_t objects;
    };
    // Arena 0 gives 3 objects and so 9 corners, arena 1 gives 12 and arena 2 gives 6.
    for (const Case& c : {Case{0, 3}, Case{1, 4}, Case{2, 2}}) {
        SCOPED_TRACE(c.arena);
        Props t(c.arena);
        ASSERT_TRUE(t.frame());
        ASSERT_EQ(t.roots<ArenaProp>().size(), 1u);
        EXPECT_EQ(t.corners<ArenaProp>().size(), 3 * c.objects) << "one triangle an object";
        const engine::Entity first = t.roots<ArenaProp>()[0];
        ASSERT_TRUE(t.frame());
        ASSERT_EQ(t.roots<ArenaProp>().size(), 1u);
        // A rebuild would spawn a new entity, so the same entity after a second frame shows that
        // the stage was kept.
        EXPECT_EQ(t.roots<ArenaProp>()[0], first) << "not built again";
        // Only the arena goes while the run stays, which must be enough to take the stage away.
        t.run().arena.reset();
        ASSERT_TRUE(t.frame());
        EXPECT_TRUE(t.roots<ArenaProp>().empty());
    }
    // 3 is the first number past the arenas tried above. It must come back as an error from the
    // frame and leave no half-built root behind.
    Props bad(3);
    const Status s = bad.frame();
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error().message, "no arena 3");
    EXPECT_TRUE(bad.roots<ArenaProp>().empty());
}

TEST(TournamentProps, TheChampionIsRebuiltOnNewPoses) {
    Props t;
    t.run().champion = ChampionRun{};
    t.run().champion->scene = arena::ChampionScene{};
    // This refers into the run's optional champion, so it is good only until the reset near the
    // end of the test.
    arena::ChampionScene& s = *t.run().champion->scene;
    // Only tiles 0 to 2 are filled in, with first values 0, 100 and 200; tile 3 keeps its defaults
    // and is switched on later as the change of pose.
    for (std::size_t k = 0; k < 3; ++k) s.tiles[k] = {static_cast<std::int32_t>(100 * k), 200, 1980, 0, 1};
    ASSERT_TRUE(t.frame());
    // The three shown tiles and the pedestal.
    EXPECT_EQ(t.roots<ChampionProp>().size(), 2u);
    // Three tiles and one pedestal object are 4 triangles, 12 corners, spread over two roots.
    EXPECT_EQ(t.corners<ChampionProp>().size(), 3u * 4);
    const std::vector<engine::Entity> first = t.roots<ChampionProp>();
    ASSERT_TRUE(t.frame());
    EXPECT_EQ(t.roots<ChampionProp>(), first) << "nothing changed";
    // One more shown tile makes 5 triangles, so 15 corners, and the roots must be new ones.
    t.run().champion->scene->tiles[3].shown = 1;
    ASSERT_TRUE(t.frame());
    EXPECT_NE(t.roots<ChampionProp>(), first);
    EXPECT_EQ(t.corners<ChampionProp>().size(), 3u * 5);
    // Taken after the pose change, so that the next comparison sees the effect of the picture
    // alone.
    const std::vector<engine::Entity> second = t.roots<ChampionProp>();
    // The tiles are untouched here: a single changed pixel has to be enough for a rebuild.
    t.run().title_vram->pixels()[100] = 0x1234;
    ASSERT_TRUE(t.frame());
    EXPECT_NE(t.roots<ChampionProp>(), second) << "the arena picture changed";
    t.run().champion.reset();
    ASSERT_TRUE(t.frame());
    EXPECT_TRUE(t.roots<ChampionProp>().empty());
}

TEST(TournamentProps, TheResultModelsOfAShownSlide) {
    Props t;
    t.frame();
    EXPECT_TRUE(t.roots<ResultProp>().empty()) << "no fight";
    // The slide is looked at only with a battle in the scene, as the check before this one shows.
    t.scene().battle = scene_view::SceneBattle{};
    // Side 1 selects the lose pieces, and side 0 further down the win pieces.
    arena::reset_slide(t.scene().arena_slide, 1);
    t.scene().arena_slide.kind = 0;
    ASSERT_TRUE(t.frame());
    // The lose slide's five pieces: objects 5..9 of the win-or-lose model.
    EXPECT_EQ(t.corners<ResultProp>().size(), 15u);
    // Battle Mode's form takes its own win model: of its two objects only
    // the first winner's pieces 0 and 1 are there.
    t.run().title_vram.reset();
    t.run().versus = VersusRun{};
    t.run().versus->data = VersusData{};
    t.run().versus->data->win_model = numbered_objects(2);
    arena::reset_slide(t.scene().arena_slide, 0);
    t.scene().arena_slide.kind = 1;
    ASSERT_TRUE(t.frame());
    // Two triangles, 6 corners, from the two-object win model rather than from the ten-object one
    // in the cache.
    EXPECT_EQ(t.corners<ResultProp>().size(), 6u);
    // The battle is still there, so it is the slide's phase alone that removes the models.
    t.scene().arena_slide.phase = arena::kNotShown;
    ASSERT_TRUE(t.frame());
    EXPECT_TRUE(t.roots<ResultProp>().empty());
}

TEST(TournamentProps, BattleModesFinalSceneHasItsOwnCamera) {
    Props t;
    t.run().versus = VersusRun{};
    t.run().versus->data = VersusData{};
    // Ten objects here against four in the cached draw model, so the 12 corners below can only
    // come from the draw model.
    t.run().versus->data->win_model = numbered_objects(10);
    ASSERT_TRUE(t.frame());
    EXPECT_TRUE(t.roots<FinalProp>().empty());
    // The draw row alone switches the final scene on; before it, Battle Mode's data spawns
    // nothing.
    t.run().versus->draw_row = arena::SlideRow{};
    ASSERT_TRUE(t.frame());
    ASSERT_EQ(t.roots<FinalProp>().size(), 1u);
    EXPECT_EQ(t.corners<FinalProp>().size(), 12u) << "the draw model's four objects";
    for (const engine::Entity child : t.world.children_of(t.roots<FinalProp>()[0])) {
        // Only children that carry a mesh need the layer.
        if (!t.world.get<engine::Mesh3d>(child)) continue;
        ASSERT_TRUE(t.world.get<engine::RenderLayers>(child));
        EXPECT_EQ(*t.world.get<engine::RenderLayers>(child), engine::RenderLayers::layer(kFinalLayer));
    }
    std::vector<engine::Entity> cameras;
    for (auto [e] : t.world.query<engine::Entity, engine::With<FinalCamera>>()) cameras.push_back(e);
    ASSERT_EQ(cameras.size(), 1u);
    // The camera and the meshes must share one layer, or the camera would not see the models.
    EXPECT_EQ(*t.world.get<engine::RenderLayers>(cameras[0]), engine::RenderLayers::layer(kFinalLayer));
    // The expected place is worked out from the map's own camera, so the final scene is seen from
    // the same point as the field.
    const scene_view::CameraSync sync = scene_view::camera_sync(*t.world.resource<scene_view::MapScene>());
    EXPECT_EQ(t.world.get<engine::Transform>(cameras[0])->translation, sync.transform.translation);
    // Taking the row away must remove the camera as well as the models.
    t.run().versus->draw_row.reset();
    ASSERT_TRUE(t.frame());
    EXPECT_TRUE(t.roots<FinalProp>().empty());
    // Emptied first because the query loop only appends.
    cameras.clear();
    for (auto [e] : t.world.query<engine::Entity, engine::With<FinalCamera>>()) cameras.push_back(e);
    EXPECT_TRUE(cameras.empty());
}

}  // namespace
}  // namespace kq::tournament_view
