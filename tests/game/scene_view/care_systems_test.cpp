// The field's care systems on an engine world: the clock's hour lines, its
// hold during a map change and the pause, the HUD panel's slide, the
// partner-state slots and the map's message window.
#include "game/scene_view/care_systems.hpp"

#include <gtest/gtest.h>

#include "engine/app.hpp"
#include "game/scene_view/map_scene.hpp"
#include "game/scene_view/overworld.hpp"

namespace kq::scene_view {
namespace {

// Runs the field's per-frame systems by calling them directly on a world, so one call stands for
// one frame and the tests can count frames exactly. A small runner repeats a system and collects
// what it prints, while the results are read back from the Overworld or MapScene resource. State
// carries over between the calls of a test, so the frame counts in later expectations include the
// earlier runs.
struct Ran {
    Status status;
    std::string out;
};

Ran run(Status (*system)(engine::World&), engine::World& world, int frames = 1) {
    testing::internal::CaptureStdout();
    Status status;
    // A default Status has to count as success, or the loop would not start. The first failing
    // frame ends the run, and its status is the one returned.
    for (int i = 0; i < frames && status; ++i) status = system(world);
    return {status, testing::internal::GetCapturedStdout()};
}

void clock_app(engine::App& app, std::int16_t hour, std::int16_t minute, std::uint16_t frame) {
    Overworld scene = Overworld::create({}, std::nullopt);
    game_state::Clock& clock = scene.script_machine.state.game.clock;
    clock.day = 3;
    clock.hour = hour;
    clock.minute = minute;
    clock.frame = frame;
    app.insert_resource(std::move(scene));
}

game_state::Clock& clock_of(engine::App& app) {
    return app.world().resource_mut<Overworld>()->script_machine.state.game.clock;
}

TEST(ClockSystem, TheHourLineOnlyWhenTheHourChangesAlsoAtMidnight) {
    // 22:59 and 19 frames: the next frame is 23:00, 1200 frames later 00:00 of the next day.
    engine::App app;
    // The frame counter holds 1200 frames an hour and 20 a minute: 22 * 1200 + 59 * 20 + 19 =
    // 27599, and one more makes 27600 = 23 * 1200.
    clock_app(app, 22, 59, 22 * 1200 + 59 * 20 + 19);
    const Ran first = run(clock_system, app.world());
    ASSERT_TRUE(first.status);
    EXPECT_EQ(first.out, "Clock: year 0 day 3 23:00\n");
    // These 1199 frames bring the counter to 28799, the last frame before midnight, so no hour
    // line may appear yet.
    const Ran hour = run(clock_system, app.world(), 1199);
    EXPECT_EQ(hour.out, "");
    EXPECT_EQ(clock_of(app).hour, 23);
    EXPECT_EQ(clock_of(app).minute, 59);
    const Ran midnight = run(clock_system, app.world());
    EXPECT_EQ(midnight.out, "Clock: year 0 day 4 00:00\n");
    EXPECT_EQ(clock_of(app).play_frames, 1201);
}

TEST(ClockSystem, AMapChangeAndThePauseHoldTheClock) {
    engine::App app;
    clock_app(app, 9, 0, 9 * 1200);
    Overworld& scene = *app.world().resource_mut<Overworld>();
    scene.map_change = 0;
    const Ran held = run(clock_system, app.world(), 30);
    EXPECT_EQ(held.out, "");
    EXPECT_EQ(clock_of(app).frame, 9 * 1200);
    EXPECT_FALSE(clock_of(app).running);
    EXPECT_EQ(clock_of(app).play_frames, 30);  // the play time still runs

    // Going back to idle starts the clock again and counts a frame in the same call.
    scene.map_change = kMapIdle;
    run(clock_system, app.world());
    EXPECT_TRUE(clock_of(app).running);
    EXPECT_EQ(clock_of(app).frame, 9 * 1200 + 1);

    scene.frozen = true;
    run(clock_system, app.world(), 10);
    EXPECT_EQ(clock_of(app).frame, 9 * 1200 + 1);
    // Unlike a map change, the pause also stops the play time: 30 held frames and one running
    // frame make 31, and the ten frozen ones add nothing.
    EXPECT_EQ(clock_of(app).play_frames, 31);

    // A change that ends while a script holds the scene leaves the clock to it.
    scene.frozen = false;
    scene.map_change = 0;
    // One frame with the change in progress is needed to stop the clock. Without it the clock
    // would still be running from before, and the check below would not show who keeps it stopped.
    run(clock_system, app.world());
    scene.map_change = kMapIdle;
    scene.script_machine.stopped = false;
    scene.script_machine.script_control = true;
    run(clock_system, app.world());
    EXPECT_FALSE(clock_of(app).running);
}

TEST(ClockSystem, TheBattleModeSceneKeepsNoTime) {
    // One frame before 23:00: the clock stands, no hour line; the play time
    // still runs.
    engine::App app;
    clock_app(app, 22, 59, 22 * 1200 + 59 * 20 + 19);
    app.world().resource_mut<Overworld>()->battle_mode = true;
    const Ran held = run(clock_system, app.world(), 30);
    ASSERT_TRUE(held.status);
    EXPECT_EQ(held.out, "");
    EXPECT_EQ(clock_of(app).frame, 22 * 1200 + 59 * 20 + 19);
    EXPECT_FALSE(clock_of(app).running);
    EXPECT_EQ(clock_of(app).play_frames, 30);
}

TEST(ClockSystem, TheHudPanelSlidesByWhoHasControl) {
    engine::App app;
    clock_app(app, 9, 0, 9 * 1200);
    Overworld& scene = *app.world().resource_mut<Overworld>();
    run(clock_system, app.world());
    EXPECT_EQ(scene.hud_slide, (PanelPosition{-135, 75}));
    clock_of(app).running = false;
    run(clock_system, app.world(), 2);
    // The panel moves 50 a frame on each axis. From (-135, 75), two steps bring y to 175, while x
    // would reach -235 but stops at -220. One step back then gives (-170, 125).
    EXPECT_EQ(scene.hud_slide, (PanelPosition{-220, 175}));
    clock_of(app).running = true;
    run(clock_system, app.world());
    EXPECT_EQ(scene.hud_slide, (PanelPosition{-170, 125}));
}

TEST(EffectSlotSystem, SixtySlotsDropTheNextAndASlotLivesFourteenFrames) {
    engine::App app;
    app.insert_resource(Overworld::create({}, std::nullopt));
    Overworld& scene = *app.world().resource_mut<Overworld>();
    auto& waiting = scene.script_machine.state.game.piles.pending_pile_positions;
    for (std::int32_t i = 0; i < 61; ++i) waiting.push_back({100 + i, -50 - i});
    ASSERT_TRUE(effect_slot_system(app.world()));
    EXPECT_TRUE(waiting.empty());
    for (std::size_t i = 0; i < kMarkSlots; ++i) {
        // A slot holds its in-use mark, x, z and frame counter. Coordinates are stored as 16
        // unsigned bits, so a z of -50 is kept as 65486, and a newly filled slot starts at 0
        // without being aged in that frame.
        ASSERT_EQ(scene.partner_slots[i], (MarkSlot{1, static_cast<std::uint16_t>(100 + i),
                                                    static_cast<std::uint16_t>(-50 - std::int32_t(i)), 0}))
            << i;
    }
    // The 61st was dropped: after the first 60 have gone, nothing is left.
    for (int frame = 1; frame <= 13; ++frame) {
        effect_slot_system(app.world());
        ASSERT_EQ(scene.partner_slots[0][0], 1) << "frame " << frame;
    }
    effect_slot_system(app.world());
    EXPECT_TRUE(slots_all_free(scene.partner_slots));

    // A pile queued while others show takes the first free slot.
    claim_free_slot(scene.partner_slots, 5);
    // At 13 the slot is in its last frame. The system must free ended slots before it places
    // waiting piles, otherwise the new pile would land in slot 1 instead of slot 0.
    scene.partner_slots[0][3] = 13;
    waiting.push_back({7, 8});
    effect_slot_system(app.world());
    EXPECT_EQ(scene.partner_slots[0], (MarkSlot{1, 7, 8, 0}));
}

TEST(MessageWindowSystem, TheBoxOpensClosesAndFreesTheWindow) {
    engine::App app;
    app.insert_resource(MapScene{});
    MapScene& map = *app.world().resource_mut<MapScene>();
    MessageWindow w;
    w.box = {kBoxAnimating, {160, 120, 0, 0}, {30, 162, 262, 59}, false, 0};
    map.message_window = w;
    std::vector<BoxRect> shown;
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(message_window_system(app.world()));
        shown.push_back(*map.message_window->shown);
    }
    // The box opens in four steps from a point at (160, 120). The first covers a quarter of the
    // way with fractions cut toward zero: x 160 - 130 / 4 = 128, y 120 + 42 / 4 = 130, width 262 /
    // 4 = 65, height 59 / 4 = 14.
    EXPECT_EQ(shown[0], (BoxRect{128, 130, 65, 14}));
    EXPECT_EQ(shown[3], (BoxRect{30, 162, 262, 59}));
    EXPECT_EQ(shown[5], (BoxRect{30, 162, 262, 59}));  // open: the last rectangle stays
    map.message_window->box.closing = true;
    for (int i = 0; i < 4; ++i) {
        message_window_system(app.world());
        ASSERT_TRUE(map.message_window.has_value()) << i;
    }
    // Closing keeps the window for four frames and the fifth removes it, so code that holds on to
    // the map must check message_window before reading it.
    message_window_system(app.world());
    EXPECT_FALSE(map.message_window.has_value());
}

}  // namespace
}  // namespace kq::scene_view
