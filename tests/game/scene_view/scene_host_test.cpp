// The scene's script host: scripts, the log, the map check, and what it
// records of the actors and map objects for the field's systems.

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

// A map with NPCs of codes 21 (slot 2) and 23 (slot 4) loaded.
MapScene map_with_npcs() {
    MapScene map;
    map.map_id = 15;
    map.npc_slots[0] = NpcSlot{1u | (21u << 8), 1};
    map.npc_slots[2] = NpcSlot{1u | (23u << 8), 1};
    map.objects = map::MapObjects{{}, {map::ObjectPlacement{}, map::ObjectPlacement{}}};
    return map;
}

TEST(SceneHost, RecordsActorMotionsAnimationsAndWhatIsBusy) {
    MapScene map = map_with_npcs();
    SceneHost host(vm::ScriptTable{}, map);
    EXPECT_EQ(host.actor_slot(23), 4);
    EXPECT_EQ(host.actor_slot(vm::kPartner), 1);
    EXPECT_FALSE(host.actor_slot(22));
    const vm::ActorCommand walk{.kind = vm::ActorCommandKind::WalkToPoint, .x = 100, .z = -50};
    host.command_actor(21, walk);
    host.command_actor(22, walk);                                                          // nobody: dropped
    host.command_actor(vm::kTamer, {.kind = vm::ActorCommandKind::LookAt, .target = 22});  // at nobody: dropped
    host.set_actor_rotation(vm::kPartner, 0x400);
    ASSERT_EQ(map.motions.size(), 2u);
    EXPECT_EQ(map.motions.at(2).command, walk);
    EXPECT_EQ(map.motions.at(1).command.kind, vm::ActorCommandKind::SetRotation);
    EXPECT_EQ(map.motions.at(1).command.x, 0x400);
    EXPECT_TRUE(host.actor_busy(21));
    EXPECT_TRUE(host.actor_busy(255));
    EXPECT_FALSE(host.actor_busy(23));
    EXPECT_FALSE(host.actor_busy(vm::kTamer));
    // A second command replaces the first.
    host.command_actor(21, {.kind = vm::ActorCommandKind::MoveToPoint, .speed = 4});
    EXPECT_EQ(map.motions.at(2).command.kind, vm::ActorCommandKind::MoveToPoint);

    host.play_actor_animation(23, 7);
    host.stop_actor_animation(vm::kTamer);
    EXPECT_EQ(map.animation_requests, (std::vector<AnimationRequest>{{4, 0, 7}, {kTamerSlot, 1, 0}}));
    EXPECT_EQ(map.scripted, (std::set<std::uint64_t>{4}));
    host.stop_npc_motion(4);
    EXPECT_EQ(map.npc_states[2].stopped, 1);
    host.release_actors();
    EXPECT_EQ(map.npc_states[2].stopped, 0);
    EXPECT_TRUE(map.scripted.empty());
    EXPECT_EQ(map.animation_requests.back(), (AnimationRequest{4, 2, 0}));

    map.camera_move = {.pending = true, .x = 1, .z = 2, .speed = 3};
    map.camera_run.started = true;
    host.clear_script_requests();
    EXPECT_TRUE(map.motions.empty());
    EXPECT_EQ(map.camera_move, CameraMove{});
    EXPECT_EQ(map.camera_run, CameraRun{});
}

TEST(SceneHost, ObjectMovesWallsAndAutotalk) {
    MapScene map = map_with_npcs();
    SceneHost host(vm::ScriptTable{}, map);
    EXPECT_EQ(host.object_count(), 2u);
    testing::internal::CaptureStdout();
    host.move_object(3, 1, 40, -30, 8);
    host.move_object(10, 1, 40, -30, 8);  // no such mover
    host.block_tiles(50, 51, 2, 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Object move 3: object 1 to (40, -30) in 8\nWalls: tiles 50,51 2x1\n");
    EXPECT_TRUE(map.movers[3].moving);
    EXPECT_TRUE(host.actor_busy(206));
    EXPECT_FALSE(host.actor_busy(203));
    EXPECT_EQ(map.blocked_cells, (std::vector<scene::Cell>{{50, 51}, {51, 51}}));
    host.clear_script_requests();
    EXPECT_FALSE(map.movers[3].moving);

    host.set_autotalk(4, 1);
    host.set_autotalk(1, 1);  // the partner has no talk record
    EXPECT_EQ(map.npc_slots[2].talk, 1u | (23u << 8) | (1u << 24));
    EXPECT_EQ(map.npc_slots[2].section(), 23);
}

}  // namespace
}  // namespace kq::scene_view
