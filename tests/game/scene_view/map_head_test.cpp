// The map-head script: map 15's head section on the test disc, a missing
// section and a runaway.

#include "game/scene_view/map_head.hpp"

#include <gtest/gtest.h>

#include "game/scene_view/map_scene.hpp"
#include "game/test_disc_data.hpp"
#include "support/script_builder.hpp"

namespace kq::scene_view {
namespace {

// Each test gets its own disc data, map and thread, so a test may replace the script or preset
// values without touching the others.
struct MapHead : ::testing::Test {
    void SetUp() override {
        auto loaded = test::load_test_disc_data();
        ASSERT_TRUE(loaded) << loaded.error().message;
        data.emplace(std::move(*loaded));
        map.map_id = test::kTestDiscMapId;
    }
    std::string run() {
        testing::internal::CaptureStdout();
        // Runs the head script to its end within the call and returns what was printed; a good run
        // prints nothing.
        run_map_head_script(*data, map, thread);
        return testing::internal::GetCapturedStdout();
    }
    std::optional<main::GameData> data;
    MapScene map;
    vm::ScriptMachine thread;
};

TEST_F(MapHead, TheMapsSectionRunsAtOnceOnThePresetValues) {
    // The section stores this value plus one in another pstat, so 42 shows that it saw the
    // thread's existing state.
    thread.state.pstats[test::kTestDiscHeadPstatFrom] = 41;
    thread.state.pstats[0] = 3;
    EXPECT_EQ(run(), "");
    EXPECT_EQ(thread.state.pstats[test::kTestDiscHeadPstatTo], 42);
    EXPECT_TRUE(vm::trigger(thread.state, test::kTestDiscHeadTrigger));
    EXPECT_TRUE(thread.stopped) << "its END_SECTION ended the thread";
    EXPECT_EQ(thread.section, test::kTestDiscMapId);
    EXPECT_EQ(thread.owner, 1);
    EXPECT_EQ(thread.saved_mode, 3) << "pstat 0 kept for the section's end";
}

TEST_F(MapHead, AMissingSectionStartsNothingAndSaysNothing) {
    // The disc's script has no section 16; the thread must stay stopped and the trigger unset.
    map.map_id = 16;
    EXPECT_EQ(run(), "");
    EXPECT_TRUE(thread.stopped);
    EXPECT_FALSE(vm::trigger(thread.state, test::kTestDiscHeadTrigger));
}

TEST_F(MapHead, AHeadScriptThatNeverYieldsIsCutOff) {
    // Section 15: a jump to itself.
    test::ScriptBuilder script;
    // Without a limit on the steps this section would hang the call, as it never yields.
    script.section(15).label("loop").jump_to("loop");
    data->map_script = script.build();
    const std::string out = run();
    // rfind from position 0 checks only the start of the line, which leaves the address after 0x
    // open.
    EXPECT_EQ(out.rfind("kq-game: map 15 head script: script 0 section 15 runs away at 0x", 0), 0u) << out;
}

TEST_F(MapHead, TheHeadScriptsSoundAndMusicReachTheDataSet) {
    test::ScriptBuilder script;
    script.section(15)
        .raw({90, 0, 8, 0x21})  // PLAY_SOUND
        .raw({93, 7})           // SET_BGM
        .end_section();
    data->map_script = script.build();
    EXPECT_EQ(run(), "");
    // The request holds the last two bytes of the sound instruction, 8 and 0x21. The script only
    // leaves requests in the data set, so the test needs no audio output.
    EXPECT_EQ(data->sound_requests, (std::vector<vm::SoundRequest>{{8, 0x21}}));
    EXPECT_EQ(data->bgm_cue, (audio::BgmCue{true, 7}));
}

}  // namespace
}  // namespace kq::scene_view
