// The scene's script host: scripts, the log, the map check, and what it
// records of the actors and map objects for the field's systems.

#include "game/scene_view/scene_host.hpp"

#include <algorithm>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "base/bytes.hpp"
#include "formats/text/text.hpp"
#include "game/scene_view/map_scene.hpp"
#include "game/scene_view/text_box.hpp"
#include "game/test_disc_data.hpp"
#include "support/error_text.hpp"

namespace kq::scene_view {
namespace {

// Calls a SceneHost directly, as a running script would, and then reads the MapScene handed to it:
// the host writes its requests into that same object, so `map` shows the effect of a call at once.
// Sounds and music land in the optional data set passed as a third argument, and log lines are
// read by capturing stdout around the calls. Text boxes also need time and input, which the tests
// supply with step_script_box for a frame and set_pads for the buttons.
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
    // The host gets a pointer into `data`, so `data` must outlive it, and what the host queues can
    // be read straight from `data`.
    SceneHost host(script_table(*data), map, &*data);
    host.queue_sound({8, 0x21});
    host.queue_sound({0, 3});
    EXPECT_EQ(data->sound_requests, (std::vector<vm::SoundRequest>{{8, 0x21}, {0, 3}}));

    // The hold is set by hand first; otherwise the check that an ordinary song clears it would
    // pass without the host doing anything.
    data->hold_silence = true;
    host.request_music({.playing = true, .song = 5});
    EXPECT_EQ(data->bgm_cue, (audio::BgmCue{true, 5}));
    EXPECT_FALSE(data->hold_silence);
    host.request_music({.playing = true, .song = 6, .lost_or_fled = true});
    EXPECT_EQ(data->bgm_cue, (audio::BgmCue{true, 6}));
    EXPECT_TRUE(data->hold_silence) << "a song asked for after a lost battle is held";
    // The hold is still true from the song before, so this one request has to clear both the cue
    // and the hold.
    host.request_music({.playing = false, .song = 255});
    EXPECT_FALSE(data->bgm_cue.set);
    EXPECT_FALSE(data->hold_silence);

    // Without the data set they go nowhere.
    SceneHost bare(script_table(*data), map);
    // The data set still has two sounds and no cue here, so a leak from the bare host would show
    // as a third sound or as song 9.
    bare.queue_sound({1, 1});
    bare.request_music({.playing = true, .song = 9});
    EXPECT_EQ(data->sound_requests.size(), 2u);
    EXPECT_FALSE(data->bgm_cue.set);
}

// A map with NPCs of codes 21 (slot 2) and 23 (slot 4) loaded.
MapScene map_with_npcs() {
    MapScene map;
    map.map_id = 15;
    // The talk word keeps the NPC's code in bits 8 to 15, above a low byte of 1; the second value
    // is the type that npc_type returns. Actor slots count the tamer and the partner first, so
    // index 0 here is slot 2 and index 2 is slot 4.
    map.npc_slots[0] = NpcSlot{1u | (21u << 8), 1};
    map.npc_slots[2] = NpcSlot{1u | (23u << 8), 1};
    map.objects = map::MapObjects{{}, {map::ObjectPlacement{}, map::ObjectPlacement{}}};
    return map;
}

TEST(SceneHost, RecordsActorMotionsAnimationsAndWhatIsBusy) {
    MapScene map = map_with_npcs();
    SceneHost host(vm::ScriptTable{}, map);
    // Codes are looked up in the talk words: 23 stands at index 2, which gives slot 2 + 2 = 4. A
    // code that no NPC carries gives an empty result, not a slot.
    EXPECT_EQ(host.actor_slot(23), 4);
    EXPECT_EQ(host.actor_slot(vm::kPartner), 1);
    EXPECT_FALSE(host.actor_slot(22));
    const vm::ActorCommand walk{.kind = vm::ActorCommandKind::WalkToPoint, .x = 100, .z = -50};
    host.command_actor(21, walk);
    host.command_actor(22, walk);                                                          // nobody: dropped
    host.command_actor(vm::kTamer, {.kind = vm::ActorCommandKind::LookAt, .target = 22});  // at nobody: dropped
    host.set_actor_rotation(vm::kPartner, 0x400);
    // Motions are keyed by actor slot, not by code: 2 for code 21 and 1 for the partner. The two
    // dropped commands must leave no entry, or a script waiting on that actor would wait for a
    // motion nobody carries out.
    ASSERT_EQ(map.motions.size(), 2u);
    EXPECT_EQ(map.motions.at(2).command, walk);
    EXPECT_EQ(map.motions.at(1).command.kind, vm::ActorCommandKind::SetRotation);
    // A rotation has no field of its own; the angle travels in the command's x.
    EXPECT_EQ(map.motions.at(1).command.x, 0x400);
    EXPECT_TRUE(host.actor_busy(21));
    // No NPC here has the code 255, yet it answers busy while motions are pending. Code 23 and the
    // tamer have no motion and answer free.
    EXPECT_TRUE(host.actor_busy(255));
    EXPECT_FALSE(host.actor_busy(23));
    EXPECT_FALSE(host.actor_busy(vm::kTamer));
    // A second command replaces the first.
    host.command_actor(21, {.kind = vm::ActorCommandKind::MoveToPoint, .speed = 4});
    EXPECT_EQ(map.motions.at(2).command.kind, vm::ActorCommandKind::MoveToPoint);

    host.play_actor_animation(23, 7);
    host.stop_actor_animation(vm::kTamer);
    // The middle value of a request tells what is asked: 0 plays the animation given last, 1
    // stops. Only the played one puts its slot into `scripted`; the tamer's stop does not.
    EXPECT_EQ(map.animation_requests, (std::vector<AnimationRequest>{{4, 0, 7}, {kTamerSlot, 1, 0}}));
    EXPECT_EQ(map.scripted, (std::set<std::uint64_t>{4}));
    // This call takes the actor slot, not the code, so slot 4 reaches npc_states[4 - 2].
    host.stop_npc_motion(4);
    EXPECT_EQ(map.npc_states[2].stopped, 1);
    host.release_actors();
    EXPECT_EQ(map.npc_states[2].stopped, 0);
    EXPECT_TRUE(map.scripted.empty());
    // Releasing also asks for something: a slot listed in `scripted` gets a request of kind 2,
    // which hands its animation back, before the list is emptied.
    EXPECT_EQ(map.animation_requests.back(), (AnimationRequest{4, 2, 0}));

    map.camera_move = {.pending = true, .x = 1, .z = 2, .speed = 3};
    map.camera_run.started = true;
    // The camera's records go back to their defaults as a whole, so neither a pending move nor a
    // run already started outlives the script that asked for it.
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
    // The arguments are column, row, width and height: 2 by 1 from (50, 51) blocks (50, 51) and
    // (51, 51). The refused mover 10 must not appear in the captured output.
    host.block_tiles(50, 51, 2, 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Object move 3: object 1 to (40, -30) in 8\nWalls: tiles 50,51 2x1\n");
    EXPECT_TRUE(map.movers[3].moving);
    // A moving object can be waited on like an actor: mover 3 answers to code 206. Code 203 stays
    // free, so the code is not simply 200 plus the mover's number.
    EXPECT_TRUE(host.actor_busy(206));
    EXPECT_FALSE(host.actor_busy(203));
    EXPECT_EQ(map.blocked_cells, (std::vector<scene::Cell>{{50, 51}, {51, 51}}));
    host.clear_script_requests();
    EXPECT_FALSE(map.movers[3].moving);

    host.set_autotalk(4, 1);
    host.set_autotalk(1, 1);  // the partner has no talk record
    // Autotalk is bit 24 of the talk word. The low byte and the code below it must survive the
    // change, since the NPC is still found by that code.
    EXPECT_EQ(map.npc_slots[2].talk, 1u | (23u << 8) | (1u << 24));
    EXPECT_EQ(map.npc_slots[2].section(), 23);
}

using bytes::Bytes;

// A script holding one text at offset 0 (the text of SHOW_TEXTBOX), then the
// byte `after`.
Bytes text_script(std::string_view text, std::uint8_t after) {
    Bytes script = text::ascii_to_sjis(text);
    // The bytes 13, 0, 0, 0 end the text, so `after` stands at size - 2. That is the offset the
    // host must report as the next one.
    script.insert(script.end(), {13, 0, 0, 0, after, 0});
    return script;
}

// Button masks for set_pads. A press is given as the mask in both arguments, letting go as two
// zeroes.
constexpr std::uint16_t kCross = 0x40;
constexpr std::uint16_t kUp = 0x1000;

TEST(SceneHost, ATextOpensTheDefaultBoxWhichOnlyAFreshCrossLeavesOnceItIsOpen) {
    auto data = test::load_test_disc_data();
    ASSERT_TRUE(data) << data.error().message;
    const Bytes script = text_script("Hello", 0);
    MapScene map;
    SceneHost host(vm::ScriptTable{script, {}}, map, &*data);
    testing::internal::CaptureStdout();
    host.show_text(0, 0, vm::kNobody, {});
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "text: Hello\n");
    ASSERT_TRUE(map.script_box);
    EXPECT_EQ(map.text_box.mode, 0);
    EXPECT_EQ((std::array{map.text_box.x, map.text_box.y, map.text_box.width, map.text_box.height}),
              (std::array{30, 162, 262, 59}));
    EXPECT_NE(map.text_box.layer, font::TextLayer{}) << "the line is drawn into the layer";
    EXPECT_FALSE(message_box_visible(map.text_box)) << "it opens first";

    // Cross held since before the box: nothing while it opens, nor once open
    // until it is let go and pressed again.
    host.set_pads(kCross, kCross);
    // The box is asked before it is stepped, so the five rounds see it after 0 to 4 steps. It
    // counts as open only after the fifth.
    for (int frame = 0; frame < 5; ++frame) {
        EXPECT_FALSE(host.text_box_open()) << frame;
        EXPECT_FALSE(host.text_box_done(0, false)) << frame;
        step_script_box(map);
    }
    EXPECT_TRUE(host.text_box_open());
    EXPECT_TRUE(message_box_visible(map.text_box));
    EXPECT_FALSE(host.text_box_done(0, false));
    host.set_pads(0, 0);
    EXPECT_FALSE(host.text_box_done(0, false));
    // The refused presses and the release make no sound; only the press that is accepted queues
    // one, which is {0, 3}.
    EXPECT_TRUE(data->sound_requests.empty());
    host.set_pads(kCross, kCross);
    EXPECT_TRUE(host.text_box_done(0, false));
    EXPECT_EQ(data->sound_requests, (std::vector<vm::SoundRequest>{{0, 3}}));
    EXPECT_TRUE(map.script_box) << "a default box stays until the thread clears it";
    host.clear_dialogue();
    EXPECT_FALSE(map.script_box);
    EXPECT_EQ(map.text_box.mode, kTextBoxNone);
}

TEST(SceneHost, TextsDropTheMemoryCardAndNoteTheTextThatFollows) {
    struct Case {
        const char* text;
        std::uint8_t after;
        const char* line;
        bool more;
    };
    // The words go together with the space behind them, and at every place they occur: "Save on
    // Memory Card 1" becomes "Save on 1", and the doubled phrase leaves nothing. Only the byte 26
    // after the text counts as more text; 0 and 27 do not.
    for (const Case& c : std::vector<Case>{
             {"Save on Memory Card 1", 26, "text: Save on 1\n", true},
             {"Memory Card Memory Card ", 0, "text: \n", false},
             {"Hello", 27, "text: Hello\n", false},
         }) {
        const Bytes script = text_script(c.text, c.after);
        MapScene map;
        SceneHost host(vm::ScriptTable{script, {}}, map);
        testing::internal::CaptureStdout();
        host.show_text(0, 0, vm::kNobody, {});
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line) << c.text;
        // An empty text still opens a box, so the script's wait for it works as with any other
        // text.
        ASSERT_TRUE(map.script_box) << c.text;
        EXPECT_EQ(map.script_box->more_text, c.more) << c.text;
        EXPECT_EQ(map.script_box->next_offset, script.size() - 2) << c.text;
    }
}

TEST(SceneHost, ATextThatCannotBeDecodedLeavesTheBoxAsItWas) {
    const Bytes script = text_script("Hello", 0);
    MapScene map;
    SceneHost host(vm::ScriptTable{script, {}}, map);
    testing::internal::CaptureStdout();
    host.show_text(0, 0, vm::kNobody, {});
    host.show_text(0, script.size() - 1, vm::kNobody, {});  // past the end
    host.show_text(7, 0, vm::kNobody, {});                  // no such script: nothing
    const std::string out = testing::internal::GetCapturedStdout();
    // Searching backwards from position 0 makes this a test of how the output starts; the
    // decoder's own wording after the colon is left open. Two line ends in total show that the
    // unknown script 7 printed nothing.
    EXPECT_EQ(out.rfind("text: Hello\nkq-game: text at 0/0x" + fmt::format("{:x}", script.size() - 1) + ": ", 0), 0u)
        << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 2);
    ASSERT_TRUE(map.script_box);
    EXPECT_EQ(text::plain_list(map.script_box->pages), "Hello");
}

// A sized box waits for Cross and closes with it, unless more text follows;
// a selection moves round its choices with Up and takes one with Cross.
TEST(SceneHost, ASizedBoxClosesOnCrossAndASelectionAnswers) {
    for (const std::uint8_t after : {std::uint8_t{0}, std::uint8_t{26}}) {
        auto data = test::load_test_disc_data();
        ASSERT_TRUE(data) << data.error().message;
        const Bytes script = text_script("Hello", after);
        MapScene map;
        SceneHost host(vm::ScriptTable{script, {}}, map, &*data);
        // The size is packed into bytes: 1, then 10, then 2. The second is the number of
        // characters in a line, so the width is 12 * 10 + 10 = 130 instead of the default 262. The
        // size is given before the text and must survive show_text.
        host.open_text_box(vm::kNobody, 1 + 256 * 10 + 65536 * 2);
        testing::internal::CaptureStdout();
        host.show_text(0, 0, vm::kNobody, {});
        (void)testing::internal::GetCapturedStdout();
        ASSERT_TRUE(map.script_box);
        EXPECT_EQ(map.text_box.width, 12 * 10 + 10);
        // A press counts only once the box is open, so the five opening steps come before Cross.
        for (int frame = 0; frame < 5; ++frame) step_script_box(map);
        EXPECT_FALSE(host.text_box_done(1, false)) << "a sized box waits for Cross whatever the mode";
        host.set_pads(kCross, kCross);
        EXPECT_TRUE(host.text_box_done(1, false));
        EXPECT_EQ(map.script_box.has_value(), after == 26) << int(after);
        EXPECT_EQ(map.text_box.mode, after == 26 ? 0 : kTextBoxNone) << int(after);
    }

    auto data = test::load_test_disc_data();
    ASSERT_TRUE(data) << data.error().message;
    const Bytes script = text_script("Hello", 0);
    MapScene map;
    SceneHost host(vm::ScriptTable{script, {}}, map, &*data);
    // Without a box the answer is Pending and not a choice, so a script cannot take a selection
    // nobody made.
    EXPECT_EQ(host.text_box_answer(3).kind, vm::AnswerKind::Pending) << "no box";
    testing::internal::CaptureStdout();
    host.show_text(0, 0, vm::kNobody, {});
    (void)testing::internal::GetCapturedStdout();
    for (int frame = 0; frame < 5; ++frame) step_script_box(map);
    host.set_pads(kUp, kUp);
    EXPECT_EQ(host.text_box_answer(3).kind, vm::AnswerKind::Pending);
    host.set_pads(kCross, kCross);
    // Of three choices the first, 0, is marked at the start. Up moves from 0 round to 2, and Cross
    // takes that one. The move sounds as {0, 2} and the choice as {0, 3}.
    EXPECT_EQ(host.text_box_answer(3), (vm::TextBoxAnswer{vm::AnswerKind::Chosen, 2}));
    EXPECT_EQ(data->sound_requests, (std::vector<vm::SoundRequest>{{0, 2}, {0, 3}}));
}

TEST(SceneHost, ItemsChestsTheBoulderAndTheCameraGoIntoTheMap) {
    MapScene map = map_with_npcs();
    SceneHost host(vm::ScriptTable{}, map);
    testing::internal::CaptureStdout();
    host.spawn_item(0x21, 0, 0);
    // Item 0x21 has slot 0, so ten of these fill slots 1 to 10 and the eleventh finds none free.
    for (int i = 0; i < 11; ++i) host.spawn_item(0x22, 3, 4);
    host.move_boulder(10, 10);  // none placed yet
    host.spawn_boulder();
    host.move_boulder(10, -20);
    host.spawn_chest(0x05, 0, 0, 7, false);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.rfind("Item 0x21 lies at tile (0, 0) (slot 0)\nItem 0x22 lies at tile (3, 4) (slot 1)\n", 0), 0u)
        << out;
    EXPECT_NE(out.find("Item 0x22 lies at tile (3, 4) (slot 10)\nscript: SPAWN_ITEM 0x22: no free slot\n"),
              std::string::npos)
        << out;
    // The items account for twelve lines: eleven placed and one refused. The four boulder and
    // chest calls together add just two.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 14) << out;
    // Tile (0, 0) comes out at x -4950 and z 4950. The signs differ, so exchanged axes would show
    // here.
    EXPECT_EQ((std::array{map.items[0].x, map.items[0].y, map.items[0].z}), (std::array{-4950, 0, 4950}));
    EXPECT_TRUE(map.boulder.present);
    EXPECT_EQ(map.chests[0].state, scene::kChestClosed);
    host.despawn_boulder();
    EXPECT_FALSE(map.boulder.present);

    // The camera's moves: the entity 200 waits while one is asked for.
    EXPECT_FALSE(host.actor_busy(200));
    host.follow_camera(kTamerSlot, 4);
    EXPECT_TRUE(map.camera_to_actor.pending);
    EXPECT_TRUE(host.actor_busy(200));
    // The first request is ended by hand, so that the busy answer further down can only come from
    // the new move.
    map.camera_to_actor.pending = false;
    map.camera_run.started = true;
    // Coordinates arrive as 16-bit words and are read as signed: 0xff38 is 65336, and 65336 -
    // 65536 = -200.
    host.move_camera(100, 0xff38, 8);
    EXPECT_EQ(map.camera_move, (CameraMove{true, 100, -200, 8}));
    EXPECT_FALSE(map.camera_run.started) << "a new move starts afresh";
    EXPECT_TRUE(host.actor_busy(200));

    EXPECT_EQ(host.npc_type(23), 1);
    EXPECT_FALSE(host.npc_type(22));
}

}  // namespace
}  // namespace kq::scene_view
