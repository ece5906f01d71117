// Training in a field scene on the test disc's data set: a script's order
// through the scene's host on the gym map, the orders system's trace lines,
// the gains on the partner, the released script, the result box while the
// window shows, the slot machine's layer of a bonus try, and the host's
// screen helpers.

#include "game/world/training_scene.hpp"

#include <gtest/gtest.h>

#include "engine/render.hpp"
#include "game/scene_view/effect_particles.hpp"
#include "game/scene_view/map_scene.hpp"
#include "game/scene_view/overworld.hpp"
#include "game/scene_view/scene_host.hpp"
#include "game/story/training_view.hpp"
#include "game/test_disc_data.hpp"

namespace kq::world {
namespace {

// The fixture sets up the resources the training systems work on: the game data, the overworld
// with its script machine, the map that carries the order, and the training scene itself. Tests
// drive it with order() and then steps(), and read the results back through the accessors.
struct TrainingInScene : ::testing::Test {
    engine::World ecs;

    void SetUp() override {
        auto data = test::load_test_disc_data();
        ASSERT_TRUE(data) << data.error().message;
        ecs.insert_resource(std::move(*data));
        ecs.insert_resource(scene_view::Overworld::create({}, std::nullopt));
        scene_view::MapScene map;
        // Orders are accepted on the gym map; the test that moves the map to 30 sees its order
        // refused.
        map.map_id = scene_view::kGymMap;
        ecs.insert_resource(std::move(map));
        ecs.insert_resource(TrainingScene{});
    }
    scene_view::Overworld& scene() { return *ecs.resource_mut<scene_view::Overworld>(); }
    scene_view::MapScene& map() { return *ecs.resource_mut<scene_view::MapScene>(); }
    TrainingScene& training() { return *ecs.resource_mut<TrainingScene>(); }
    main::GameData& data() { return ecs.resource_mut<main::GameData>().bypass_change_detection(); }

    // CALL_ROUTINE 7 through the scene's host, the thread left waiting as the
    // script machine leaves it.
    bool order(std::uint8_t gym, std::uint8_t bonus) {
        vm::Pstats pstats{};
        pstats[scene_view::kGymPstat] = gym;
        pstats[scene_view::kBonusTryPstat] = bonus;
        // The host writes the order into the map's training_order and starts no session itself.
        // The session begins when run_training picks the order up on the next step.
        scene_view::SceneHost host(scene_view::script_table(data()), map());
        // A refused order returns before the script is set waiting, so nothing is left for a
        // session to release.
        if (!host.start_scene_event(scene_view::kTrainingRoutine, pstats)) return false;
        scene().script_machine.wait = vm::WaitState::HostRoutine;
        scene().script_machine.wait_arg = scene_view::kTrainingRoutine;
        return true;
    }
    // Scene steps with the pad as given (a press every `every` steps); the lines printed.
    std::string steps(int n, std::uint16_t held, std::uint16_t press = 0, int every = 0,
                      const std::function<void()>& each = {}) {
        testing::internal::CaptureStdout();
        for (int i = 0; i < n; ++i) {
            scene().pad_held = held;
            // With every = 7 the press falls on i = 6, 13, 20 and so on. The test for every > 0
            // comes first and also keeps the remainder from dividing by zero.
            scene().pad_pressed = (every > 0 && i % every == every - 1) ? press : 0;
            run_training(ecs);
            // The two layers run after run_training so that they show the state this step has just
            // left.
            EXPECT_TRUE(slots_layer(ecs));
            EXPECT_TRUE(burst_layer(ecs));
            // Entities that the layers spawn or remove are queued as commands. They must be
            // applied before the callback, or slot_layers() would count the previous step's
            // layers.
            ecs.apply_commands();
            if (each) each();
        }
        return testing::internal::GetCapturedStdout();
    }
    std::size_t slot_layers() {
        std::size_t n = 0;
        for ([[maybe_unused]] auto [e] : ecs.query<engine::Entity, engine::With<training_view::SlotsLayer>>()) ++n;
        return n;
    }
};

TEST_F(TrainingInScene, AGymOrderRunsToTheEndAndTheScriptGoesOn) {
    ASSERT_TRUE(order(0, 0));
    // This has to be a copy, as the session changes the live partner during the steps.
    const game_state::Partner before = scene().script_machine.state.game.partner;
    // The box is gone again by the end of the run, so its appearance is collected over all the
    // steps instead of being checked once afterwards.
    bool result_box = false;
    const std::string lines =
        steps(3000, training::kEndPadBit, 0, 0, [&] { result_box |= scene().training.has_value(); });
    EXPECT_NE(lines.find("Training: Hp at screen 0x70\n"), std::string::npos) << lines;
    const auto gains_at = lines.find("Training: gains [");
    ASSERT_NE(gains_at, std::string::npos) << lines;
    // The search starts at the gains line, so a "done" printed before the gains would not satisfy
    // it.
    EXPECT_NE(lines.find("Training: done\n", gains_at), std::string::npos) << lines;
    EXPECT_TRUE(result_box) << "the result window showed";
    EXPECT_FALSE(training().run.running()) << "removed after the window closed";
    EXPECT_FALSE(scene().training.has_value());
    EXPECT_EQ(scene().script_machine.wait, vm::WaitState::Running);
    const game_state::Partner& after = scene().script_machine.state.game.partner;
    EXPECT_GT(after.max_hp, before.max_hp) << "the Hp gym's gains reach the partner";
    EXPECT_EQ(map().training_order.order, 0);
}

TEST_F(TrainingInScene, ABonusTryShowsTheSlotLayerWhileTheMachineIsUp) {
    ASSERT_TRUE(order(1, 1));
    std::size_t most_layers = 0;
    // The end bit is not held, so the slots are played out with a press at each seventh step.
    // Keeping the highest count, and not the last, catches both a layer that never came and a
    // second one spawned beside the first.
    const std::string lines = steps(3000, 0, 0x40, 7, [&] { most_layers = std::max(most_layers, slot_layers()); });
    EXPECT_NE(lines.find("Training: Offense at screen 0x70 (Bonus Try)\n"), std::string::npos) << lines;
    EXPECT_NE(lines.find("Training: the slots stop at ["), std::string::npos) << lines;
    EXPECT_NE(lines.find("Training: the slots pay "), std::string::npos) << lines;
    EXPECT_NE(lines.find("Training: done\n"), std::string::npos) << lines;
    EXPECT_EQ(most_layers, 1u) << "one slot layer while the machine is up";
    EXPECT_EQ(slot_layers(), 0u) << "no layer once the session has gone";
}

TEST_F(TrainingInScene, TheSessionsBurstsGlowThroughTheFieldsEffectItems) {
    ecs.insert_resource(scene_view::FieldEffectItems{});
    // A camera over the gym, so that the bursts' rings lie in its depth window.
    auto camera = map::ViewCamera::look_at({0, -1000, -3000}, {0, 0, 0}, 300);
    ASSERT_TRUE(camera.has_value());
    map().camera = *camera;
    map().camera.width = 320;
    map().camera.height = 240;
    ASSERT_TRUE(order(0, 0));
    // A burst at the gym's centre whenever none is live while the session
    // runs, as the host's burst request starts one.
    std::uint32_t rng = 1;
    std::size_t frames_with_dots = 0;
    // Faults are counted and judged once after the run, so a lasting mismatch gives one failure
    // and not thousands.
    std::size_t mismatches = 0;
    steps(3000, training::kEndPadBit, 0, 0, [&] {
        const auto& items = ecs.resource<scene_view::FieldEffectItems>()->items;
        const bool running = training().effects && training().run.running();
        // While a session runs, the field's list must equal the session's own items; on the other
        // frames it must be empty. That also covers the step where the session goes, when old
        // items could linger.
        if (items != (running ? training().effects->items : std::vector<efe_engine::EfeItem>{})) ++mismatches;
        if (std::any_of(items.begin(), items.end(), [](const efe_engine::EfeItem& i) { return i.type == 1; })) {
            ++frames_with_dots;
        }
        // The burst is started after this frame's checks, so its dots can first appear in the
        // items of the next step.
        if (training().run.running()) (void)training::start_burst(training().pool, {0, 0, 0}, rng);
    });
    EXPECT_EQ(mismatches, 0u) << "each frame the session's items, none once it has gone";
    // Two empty lists would also match each other, so the comparison above means something only if
    // dots were really drawn on a fair number of frames.
    EXPECT_GT(frames_with_dots, 10u) << "the bursts' rings give dots";
    EXPECT_FALSE(training().run.running());
    EXPECT_TRUE(ecs.resource<scene_view::FieldEffectItems>()->items.empty()) << "none once the session has gone";
}

TEST_F(TrainingInScene, AnOrderOffTheGymMapIsRefused) {
    map().map_id = 30;
    EXPECT_FALSE(order(0, 0));
    // The steps show that the refused order left nothing behind for run_training to start later.
    steps(5, 0);
    EXPECT_FALSE(training().run.running());
}

TEST(TrainingScreen, TheMarginAndTheSlotSpot) {
    // On a 320 by 240 screen the accepted range is x from 5 to 314 and y from 5 to 234, both ends
    // included. That leaves five pixels free on each side: 0 to 4 and 315 to 319 across, 0 to 4
    // and 235 to 239 down.
    const struct {
        std::int32_t x, y;
        bool on;
    } cases[] = {{5, 5, true},    {314, 234, true},  {4, 100, false}, {315, 100, false},
                 {100, 4, false}, {100, 235, false}, {160, 120, true}};
    for (const auto& c : cases) EXPECT_EQ(on_screen_with_margin(c.x, c.y), c.on) << c.x << "," << c.y;

    auto camera = map::ViewCamera::look_at({0, -1000, -3000}, {0, 0, 0}, 300);
    ASSERT_TRUE(camera.has_value());
    camera->width = 320;
    camera->height = 240;
    // Map 99's stat-0 spot lies at (0, 0, 1000); stat 5 has none there.
    const auto plain = slot_spot(*camera, {0, 0}, 99, 0);
    // The same spot is asked for twice with different scrolls, so the difference between the
    // answers is the scroll alone and does not depend on the projection.
    const auto scrolled = slot_spot(*camera, {30, 20}, 99, 0);
    ASSERT_TRUE(plain && scrolled);
    EXPECT_EQ((*plain)[0] - (*scrolled)[0], 30) << "the scroll is taken off";
    EXPECT_EQ((*plain)[1] - (*scrolled)[1], 20);
    // Camera, target and spot all have x = 0, so the spot lands at half the width, 320 / 2 = 160.
    EXPECT_EQ((*plain)[0], 160) << "straight ahead lies on the centre line";
    EXPECT_FALSE(slot_spot(*camera, {0, 0}, 99, 5));
}

}  // namespace
}  // namespace kq::world
