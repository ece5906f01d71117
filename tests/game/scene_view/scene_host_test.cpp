// The scene's script host in its present form.

#include "game/scene_view/scene_host.hpp"

#include <gtest/gtest.h>

#include "game/scene_view/map_scene.hpp"
#include "game/test_disc_data.hpp"
#include "support/error_text.hpp"

namespace kq::scene_view {
namespace {

TEST(SceneHost, ServesTheDataSetsScriptsLogsAndChecksTheMap) {
    const std::vector<std::uint8_t> maphead = {1, 2, 3};
    const std::vector<std::vector<std::uint8_t>> dg = {{9}, {8, 8}};
    MapScene map;
    map.map_id = 15;
    SceneHost host(vm::ScriptTable{maphead, dg}, map);
    EXPECT_EQ(host.scripts().script(0)->size(), 3u);
    EXPECT_EQ(host.scripts().script(1)->size(), 2u);
    EXPECT_FALSE(host.scripts().script(2));
    EXPECT_EQ(test::error_of(host.check_script_map(15)), "ok");
    EXPECT_EQ(test::error_of(host.check_script_map(-3)), "SET_SCRIPT names map -3 in map 15");
    testing::internal::CaptureStdout();
    host.log("opcode 0x30 not modelled");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "script: opcode 0x30 not modelled\n");
    EXPECT_TRUE(host.text_box_done(0, false)) << "text boxes close at once for now";
    EXPECT_FALSE(host.actor_busy(0xfd));
}

// With the data set the scripts' sounds and music reach its requests:
// PLAY_SOUND queues the effect, SET_BGM sets the map's cue and clears the
// hold, SET_BGM 255 and STOP_BGM clear the cue and the hold.
TEST(SceneHost, SoundsAndMusicGoToTheDataSet) {
    auto data = test::load_test_disc_data();
    ASSERT_TRUE(data) << data.error().message;
    MapScene map;
    SceneHost host(script_table(*data), map, &*data);
    host.queue_sound({8, 0x21});
    host.queue_sound({0, 3});
    EXPECT_EQ(data->sound_requests, (std::vector<vm::SoundRequest>{{8, 0x21}, {0, 3}}));

    data->hold_silence = true;
    host.request_music({.playing = true, .song = 5});
    EXPECT_EQ(data->bgm_cue, (audio::BgmCue{true, 5}));
    EXPECT_FALSE(data->hold_silence);
    host.request_music({.playing = true, .song = 6, .lost_or_fled = true});
    EXPECT_EQ(data->bgm_cue, (audio::BgmCue{true, 6}));
    EXPECT_TRUE(data->hold_silence) << "a song asked for after a lost battle is held";
    host.request_music({.playing = false, .song = 255});
    EXPECT_FALSE(data->bgm_cue.set);
    EXPECT_FALSE(data->hold_silence);

    // Without the data set they go nowhere.
    SceneHost bare(script_table(*data), map);
    bare.queue_sound({1, 1});
    bare.request_music({.playing = true, .song = 9});
    EXPECT_EQ(data->sound_requests.size(), 2u);
    EXPECT_FALSE(data->bgm_cue.set);
}

}  // namespace
}  // namespace kq::scene_view
