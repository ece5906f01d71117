// The naming view of a field scene on the test disc's data set: a script's
// request through the scene's host, the pad words of the field frames, the
// name stored and the script released only once the windows have closed,
// and the screen on the picture's overlay.
#include "game/story/naming_view.hpp"

#include <gtest/gtest.h>

#include "engine/render.hpp"
#include "formats/text/text.hpp"
#include "game/scene_view/map_scene.hpp"
#include "game/scene_view/overworld.hpp"
#include "game/scene_view/scene_host.hpp"
#include "game/test_disc_data.hpp"

namespace kq::naming_view {
namespace {

constexpr std::uint16_t kCross = 0x40;
constexpr std::uint16_t kStart = 0x800;

struct NamingScene : ::testing::Test {
    void SetUp() override {
        auto data = test::load_test_disc_data();
        ASSERT_TRUE(data) << data.error().message;
        world.insert_resource(std::move(*data));
        world.insert_resource(scene_view::Overworld::create({}, std::nullopt));
        world.insert_resource(scene_view::MapScene{});
    }
    scene_view::Overworld& scene() { return *world.resource_mut<scene_view::Overworld>(); }
    main::GameData& data() { return world.resource_mut<main::GameData>().bypass_change_detection(); }

    // Field frames with the pad held as given; the lines printed.
    std::string frames(std::initializer_list<std::pair<std::uint16_t, int>> pads) {
        testing::internal::CaptureStdout();
        for (const auto& [pad, n] : pads) {
            for (int i = 0; i < n; ++i) {
                scene().pad_held = pad;
                naming_step_system(world);
                EXPECT_TRUE(naming_draw_system(world));
                world.apply_commands();
            }
        }
        return testing::internal::GetCapturedStdout();
    }
    // The script thread waits as CALL_ROUTINE 32 leaves it, through the host.
    void script_asks(std::uint8_t flags) {
        vm::Pstats pstats{};
        pstats[254] = flags;
        auto map = world.resource_mut<scene_view::MapScene>();
        scene_view::SceneHost host(scene_view::script_table(data()), *map);
        ASSERT_TRUE(host.start_scene_event(scene_view::kNamingRoutine, pstats));
        EXPECT_FALSE(host.start_scene_event(31, pstats)) << "no other routine starts an event";
        vm::ScriptMachine& thread = scene().script_machine;
        thread.stopped = false;
        thread.wait = vm::WaitState::HostRoutine;
        thread.wait_arg = scene_view::kNamingRoutine;
    }
    std::size_t layers() {
        std::size_t n = 0;
        for ([[maybe_unused]] auto [e] : world.query<engine::Entity, engine::With<NamingLayer>>()) ++n;
        return n;
    }

    engine::World world;
};

TEST_F(NamingScene, TheNameIsStoredAndTheScriptGoesOnOnceBothWindowsHaveClosed) {
    data().partner_name = text::ascii_to_sjis("OLD");
    script_asks(1);
    EXPECT_EQ(frames({{0, 1}}), "Naming: the partner (flags 1)\n");
    ASSERT_TRUE(scene().naming.entry);
    EXPECT_EQ(scene().naming.entry->name, text::ascii_to_sjis("OLD"));
    EXPECT_EQ(layers(), 1u);
    // Typing while the windows still open goes nowhere.
    frames({{0x80, 1}, {0, 1}});
    EXPECT_EQ(scene().naming.entry->name, text::ascii_to_sjis("OLD"));
    frames({{0, 3}});
    // Clear it, type "A" (the first cell), go to End and take it.
    EXPECT_EQ(frames({{0x80, 1}, {0, 1}, {kCross, 1}, {0, 1}, {kStart, 1}, {0, 1}, {kCross, 1}}), "Naming: A\n");
    EXPECT_EQ(data().partner_name, text::ascii_to_sjis("A"));
    EXPECT_FALSE(scene().sound_cues.empty());
    // End taken: the windows close over four frames, the script still waits.
    for (int frame = 1; frame <= 4; ++frame) {
        frames({{0, 1}});
        EXPECT_EQ(scene().script_machine.wait, vm::WaitState::HostRoutine) << frame;
        EXPECT_TRUE(scene().naming.entry) << frame;
    }
    frames({{0, 1}});
    EXPECT_EQ(scene().script_machine.wait, vm::WaitState::Running);
    EXPECT_FALSE(scene().naming.entry);
    EXPECT_EQ(layers(), 0u) << "the screen's sprite goes with it";
}

TEST_F(NamingScene, AnotherWaitIsNotReleased) {
    script_asks(0);
    scene().script_machine.wait_arg = 29;  // the egg box's wait
    frames({{0, 6}, {0x80, 1}, {0, 1}, {kCross, 1}, {0, 1}, {kStart, 1}, {0, 1}, {kCross, 1}, {0, 8}});
    EXPECT_EQ(data().tamer_name, text::ascii_to_sjis("A"));
    EXPECT_FALSE(scene().naming.entry);
    EXPECT_EQ(scene().script_machine.wait, vm::WaitState::HostRoutine);
}

TEST_F(NamingScene, ARequestWhileOpenStartsAfreshFromTheStoredName) {
    script_asks(0);
    frames({{0, 6}, {0x80, 1}, {0, 1}, {kCross, 1}, {0, 1}});
    EXPECT_EQ(scene().naming.entry->name, text::ascii_to_sjis("A"));
    data().tamer_name = text::ascii_to_sjis("TAMERS");
    script_asks(0);
    EXPECT_EQ(frames({{0, 1}}), "Naming: the tamer (flags 0)\n");
    EXPECT_EQ(scene().naming.entry->name, text::ascii_to_sjis("TAMERS"));
    EXPECT_EQ(scene().naming.entry->count, 5u);
}

TEST_F(NamingScene, TheScreenIsDrawnInWindowA) {
    script_asks(0);
    frames({{0, 6}});
    std::optional<engine::Entity> layer;
    for (auto [e] : world.query<engine::Entity, engine::With<NamingLayer>>()) layer = e;
    ASSERT_TRUE(layer);
    const engine::Sprite* sprite = world.get<engine::Sprite>(*layer);
    ASSERT_TRUE(sprite);
    EXPECT_EQ(world.get<engine::RenderLayers>(*layer)->contains(2), true);
    const engine::Image* image = engine::assets<engine::Image>(world).get(sprite->image);
    ASSERT_TRUE(image);
    ASSERT_EQ(image->width, 320u);
    ASSERT_EQ(image->height, 240u);
    // The naming screen's own picture of the same entry in the same window.
    font::TextLayer text;
    const auto want = naming::render(*scene().naming.entry, data().naming_tables, text,
                                     naming::NamingWindow{{15, 29, 290, 138}, false}, data().font);
    EXPECT_EQ(image->data, want);
}

}  // namespace
}  // namespace kq::naming_view
