// The pause of the field scene on an engine world with the scene state:
// Start pauses and resumes, the scene is frozen meanwhile, the scripted
// input goes to the toggle, both toggles ask for the same sound, and the
// pause screen's layer is there exactly while paused.
#include "game/pause_view.hpp"

#include <gtest/gtest.h>
#include <vector>

#include "engine/app.hpp"
#include "engine/input.hpp"
#include "game/scene_view/field.hpp"
#include "game/scene_view/overworld.hpp"

namespace kq::pause_view {
namespace {

using scene_view::Overworld;
using scene_view::SoundRequest;
using scene_view::WalkQueue;

constexpr std::uint16_t kStart = 0x800, kCross = 0x40;

// What one fixed step left behind.
struct Step {
    bool paused;
    std::uint16_t pressed;  // the scene's pad-edge word
    std::size_t queued;     // walk entries left
    std::size_t sounds;

    bool operator==(const Step&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Step& s) {
    return os << "{" << s.paused << ", " << s.pressed << ", " << s.queued << ", " << s.sounds << "}";
}

// The scene's app with one fixed step a frame: the pause, then the field.
struct PausedScene {
    engine::App app;
    std::vector<Step> steps;
    std::vector<std::size_t> layers;  // PauseLayer entities after each frame

    explicit PausedScene(std::optional<WalkQueue> queue) {
        app.add_plugin(engine::InputPlugin{});
        app.insert_resource(Overworld::create({}, std::move(queue)));
        app.add_plugin(PausePlugin{});
        app.add_plugin(scene_view::FieldPlugin{});
        app.set_time_mode(engine::TimeMode::Deterministic);
        app.set_fixed_hz(50.0);
        app.add_system(engine::FixedPostUpdate, [this](engine::World& w) {
            const Overworld& scene = w.expect_resource<Overworld>();
            steps.push_back({w.expect_resource<Pause>().paused, scene.pad_pressed,
                             scene.walk_queue ? scene.walk_queue->size() : 0, scene.sound_queue.size()});
        });
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            app.update();
            std::size_t count = 0;
            for (auto [e] : app.world().query<engine::Entity, engine::With<PauseLayer>>()) count += e.is_null() ? 0 : 1;
            layers.push_back(count);
        }
    }
    Overworld& scene() { return *app.world().resource_mut<Overworld>(); }
};

TEST(PauseToggle, ScriptedPresses) {
    testing::internal::CaptureStdout();
    PausedScene run(WalkQueue{{0, 1},
                              {kStart, 1},
                              {kStart, 3},
                              {0, 1},
                              {kStart | kCross, 1},
                              {kStart | kCross, 2},
                              {0, 1},
                              {kStart, 1},
                              {0, 1}});
    run.frames(13);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::vector<Step> expected = {
        {false, 0, 8, 0},       // the field takes the first entry
        {false, kStart, 7, 0},  // ... and sees Start pressed
        {true, kStart, 7, 1},   // paused before the field frame, which does not run
        {true, kStart, 7, 1},   // Start still held: the pause takes the entries
        {true, kStart, 7, 1},
        {true, kStart, 6, 1},
        {true, kStart, 5, 1},
        // A fresh press resumes; the same step's field frame sees the words
        // of the press as held, not pressed.
        {false, 0, 4, 2},
        {false, 0, 3, 2},  // no pause from the press of before
        {false, 0, 2, 2},
        {false, kStart, 1, 2},
        {true, kStart, 1, 3},  // a new press pauses again
        {true, kStart, 0, 3},
    };
    EXPECT_EQ(run.steps, expected);
    EXPECT_EQ(out, "Pause\nPause over\nPause\n");
    EXPECT_EQ(run.scene().sound_queue, (std::vector<SoundRequest>{{0, 3}, {0, 3}, {0, 3}}));
    EXPECT_TRUE(run.scene().frozen);
    const std::vector<std::size_t> layers = {0, 0, 1, 1, 1, 1, 1, 0, 0, 0, 0, 1, 1};
    EXPECT_EQ(run.layers, layers);
}

TEST(PauseToggle, TheKeyboardsStart) {
    testing::internal::CaptureStdout();
    PausedScene run(std::nullopt);
    auto keys = [&run] { return run.app.world().resource_mut<engine::ButtonInput<engine::KeyCode>>(); };
    keys()->press(engine::KeyCode::Enter);
    run.frames(5);  // pressed, paused, then held
    keys()->release(engine::KeyCode::Enter);
    run.frames(1);
    keys()->press(engine::KeyCode::Enter);
    run.frames(3);  // resumed, then held in the running scene
    keys()->release(engine::KeyCode::Enter);
    run.frames(1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Pause\nPause over\n");
    std::vector<bool> paused;
    for (const Step& s : run.steps) paused.push_back(s.paused);
    EXPECT_EQ(paused, (std::vector<bool>{false, true, true, true, true, true, false, false, false, false}));
    // The scene never saw the resuming press.
    for (std::size_t i = 6; i < run.steps.size(); ++i) EXPECT_EQ(run.steps[i].pressed, 0) << i;
    EXPECT_FALSE(run.scene().frozen);
    EXPECT_EQ(run.layers.back(), 0u);
}

TEST(PauseToggle, AFrozenSceneDoesNotPause) {
    testing::internal::CaptureStdout();
    PausedScene run(WalkQueue{{kStart, 1}, {0, 3}});
    run.frames(1);
    run.scene().frozen = true;
    run.frames(3);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    for (const Step& s : run.steps) EXPECT_FALSE(s.paused);
    EXPECT_TRUE(run.scene().sound_queue.empty());
    // The frozen scene's field frame does not run: the queue stays.
    EXPECT_EQ(run.steps.back().queued, 1u);
}

}  // namespace
}  // namespace kq::pause_view
