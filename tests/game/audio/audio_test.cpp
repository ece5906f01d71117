// The audio systems on the test disc's data set: the music and the effects
// step by step with their trace lines, the muted run, the streams in the
// sound capture, and the sources on the audio output.

#include "game/audio/audio.hpp"

#include <functional>
#include <gtest/gtest.h>

#include "engine/app.hpp"
#include "game/main/game_data.hpp"
#include "game/scene_view/overworld.hpp"
#include "game/test_disc_data.hpp"
#include "support/seq_builder.hpp"
#include "support/synth_fixtures.hpp"
#include "support/temp_dir.hpp"

namespace kq::audio {
namespace {

using main::GameData;
using scene_view::Overworld;

// Font 1: two tracks; font 2: a bank without a song table.
test::Bytes two_fonts() {
    // The entries take font numbers from 1 on, so font 1 has tracks 0 and 1 and font 2 has none.
    // The step table relies on this for its out-of-range track and for both of its failing fonts.
    return test::build_fa_all({test::opening_bank().vhb(test::build_sequence_table({test::tune(60), test::tune(48)})),
                               test::marked_bank(2).vhb(std::nullopt, 12)});
}

struct AudioSteps : ::testing::Test {
    void SetUp() override {
        auto loaded = test::load_test_disc_data();
        ASSERT_TRUE(loaded) << loaded.error().message;
        // The disc's music archive is swapped before the data moves into the app, so the track
        // counts that the tests expect come from two_fonts() alone.
        loaded->fa_all = std::make_shared<const test::Bytes>(two_fonts());
        // Both slots get the same effect bank, so a request for bank 0 and one for bank 8 differ
        // only in the number traced.
        for (const std::uint8_t slot : {0, 8})
            vab::store_bank(loaded->sound.bank_list, slot, test::shared_bank(test::effect_bank(127)));
        app.insert_resource(std::move(*loaded));
        app.insert_resource(Overworld::create({}, std::nullopt));
        app.add_plugin(engine::AudioPlugin{engine::BackendChoice::Null});
    }
    // Each test adds the plugin itself, after SetUp has put the game data and the scene in place,
    // because the sound switch differs between tests. The capture test adds its own instead of
    // calling this.
    void start(bool sound_on) { app.add_plugin(AudioPlugin{.sound_on = sound_on, .capture = false}); }
    // One fixed step of the two systems; what they printed.
    std::string step() {
        // The systems are called directly rather than through app.update(), so exactly one pass
        // runs and its output can be compared whole. Music runs first, which is why its line comes
        // before the effects' lines.
        testing::internal::CaptureStdout();
        music_system(app.world());
        effects_system(app.world());
        return testing::internal::GetCapturedStdout();
    }
    GameData& data() { return *app.world().resource_mut<GameData>(); }
    Overworld& scene() { return *app.world().resource_mut<Overworld>(); }
    const Music& music() { return app.world().resource<Music>().get(); }

    engine::App app;
};

TEST_F(AudioSteps, MusicAndEffectsStepByStep) {
    start(true);
    std::optional<engine::Entity> player;
    // The steps share one app and build on each other, so their order matters: the voice masks
    // move up one bit per sounding effect, from 0x400 to 0x8000, and each music step starts from
    // the song or silence left before it.
    const struct {
        const char* what;
        std::function<void(GameData&, Overworld&)> change;
        std::string lines;
        bool new_player;  // the current song's player was replaced
    } steps[] = {
        {"the map's cue at 8:00",
         [](GameData& d, Overworld& s) {
             d.bgm_cue = {true, 1};
             s.script_machine.state.game.clock.hour = 8;
         },
         "Music: font 1 track 0\n", true},
        {"the same music again is not restarted", [](GameData&, Overworld&) {}, "", false},
        {"a track past the font's two plays track 0",
         [](GameData& d, Overworld&) {
             // The song is remembered as it was asked for, not as it was resolved: 7 becomes track
             // 0, yet the player is replaced although track 0 was already playing. The unchanged
             // request in the next step then prints nothing.
             d.music_request = {RequestMode::Play, 1, 7};
         },
         "Music: font 1 track 0\n", true},
        {"and is not started again", [](GameData&, Overworld&) {}, "", false},
        {"a font without songs fails",
         [](GameData& d, Overworld&) {
             // A failing request still ends the song that was playing, so the player changes here.
             // The next failure finds no player to drop, hence its false.
             d.music_request = {RequestMode::Play, 2, 0};
         },
         "kq-game: music font 2 track 0: music font 2 has no tracks\n", true},
        {"once", [](GameData&, Overworld&) {}, "", false},
        {"a font past the archive fails",
         [](GameData& d, Overworld&) {
             d.music_request = {RequestMode::Play, 40, 3};
         },
         "kq-game: music font 40 track 3: no music font 40\n", false},
        {"after a lost battle the cue's song is held back",
         [](GameData& d, Overworld&) {
             // Clearing the request hands the choice back to the map's cue, which at hour 8 wants
             // track 0. The hold suppresses that song until a different one is wanted, as happens
             // at hour 22.
             d.music_request = {};
             d.hold_silence = true;
         },
         "Music: none\n", false},
        {"while it is the one wanted", [](GameData&, Overworld&) {}, "", false},
        {"night gives another song, which ends the hold",
         [](GameData&, Overworld& s) { s.script_machine.state.game.clock.hour = 22; }, "Music: font 1 track 1\n", true},
        {"effects: the requests, the scene's queue, then its cue codes",
         [](GameData& d, Overworld& s) {
             d.sound_requests = {{8, 0x03}};
             s.sound_queue = {{0, 0x03}};
             // A cue code carries the bank in its low byte and the value in its high byte: 0x0308
             // is value 3 of bank 8, and 0x0700 is value 7 of bank 0.
             s.sound_cues = {0x0308, 0x0700};
         },
         "Sound: vab 8 value 3 voices 0x400\n"
         "Sound: vab 0 value 3 voices 0x800\n"
         "Sound: vab 8 value 3 voices 0x1000\n"
         "Sound: vab 0 value 7 voices 0x2000\n",
         false},
        {"kept effects: index 12 plays but is not remembered",
         [](GameData& d, Overworld&) {
             // Each pair is the index to keep the effect under and its value. Starts and stops are
             // set in the same step and the starts are handled first, so stop 2 finds the voice
             // 0x8000 just taken, while stop 12 finds 0x0 although its effect took 0x4000.
             d.kept_sound_requests = {{12, 0x05}, {2, 0x06}};
             d.stop_kept_requests = {12, 2};
         },
         "Sound: vab 8 value 5 voices 0x4000 kept in 12\n"
         "Sound: vab 8 value 6 voices 0x8000 kept in 2\n"
         "Sound: stop kept 12 (voices 0x0)\n"
         "Sound: stop kept 2 (voices 0x8000)\n",
         false},
        {"an effect no tone answers starts no voice",
         [](GameData& d, Overworld&) {
             d.sound_requests = {{8, 0x10}};
         },
         "Sound: vab 8 value 16 voices 0x0\n", false},
        {"the stop", [](GameData& d, Overworld&) { d.stop_sounds = true; }, "Sound: stop\n", false},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        s.change(data(), scene());
        EXPECT_EQ(step(), s.lines);
        // The comparison is with the player of the step before. It begins empty, so the first step
        // must create one.
        EXPECT_EQ(music().current.player != player, s.new_player);
        player = music().current.player;
    }
    EXPECT_FALSE(data().hold_silence) << "the hold ended";
    EXPECT_TRUE(data().sound_requests.empty());
    EXPECT_TRUE(scene().sound_queue.empty());
    EXPECT_TRUE(scene().sound_cues.empty());
    EXPECT_FALSE(data().stop_sounds);
    // Neither the stop of index 2 nor the general stop clears the remembered mask.
    EXPECT_EQ(music().kept[2], 0x8000u);
    // The replaced songs' players and sources are gone: one of each is left.
    std::size_t players = 0;
    for (auto [e, p] : app.world().query<engine::Entity, const engine::AudioPlayer<MusicSource>>()) {
        ++players;
        EXPECT_EQ(e, *player);
    }
    EXPECT_EQ(players, 1u);
    EXPECT_EQ(engine::assets<MusicSource>(app.world()).size(), 1u);
}

TEST_F(AudioSteps, AFieldBattlePlaysTheMusicOfItsOpponentClassUntilItIsDecided) {
    start(true);
    data().bgm_cue = {true, 1};
    scene().script_machine.state.game.clock.hour = 8;
    (void)step();
    // The map's song is kept for comparison with the music after the battle. It must be a playing
    // one, or the later checks would pass on mere silence.
    const WantedMusic map_song = music().current.music;
    ASSERT_TRUE(map_song.play);

    // Fonts 30 to 32 are not in the two-font archive, so the test compares the music chosen, not a
    // player. The changes pile up on one battle: the last step closes it while its outcome is
    // still set, so the closed state outweighs the decided one.
    const struct {
        const char* what;
        std::function<void(scene_view::SceneBattle&)> change;
        WantedMusic wanted;
    } steps[] = {
        {"an opponent of class 1 gives font 32 and its repeating track",
         [](scene_view::SceneBattle& b) { b.opponent_class = 1; }, WantedMusic::song(32, 2)},
        {"class 2 gives font 31", [](scene_view::SceneBattle& b) { b.opponent_class = 2; }, WantedMusic::song(31, 2)},
        {"any other class font 30", [](scene_view::SceneBattle& b) { b.opponent_class = 7; }, WantedMusic::song(30, 2)},
        {"a decided battle on the field is silent",
         [](scene_view::SceneBattle& b) { b.outcome = scene_view::BattleEnd{}; }, WantedMusic::silence()},
        {"a closed battle state gives the map's music back",
         [](scene_view::SceneBattle& b) { b.battle_state = scene_view::BattleState::None; }, map_song},
    };
    scene().battle.emplace();
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        s.change(*scene().battle);
        (void)step();
        EXPECT_EQ(music().current.music, s.wanted);
    }
    // Having no battle at all must give the same result as a closed one.
    scene().battle.reset();
    (void)step();
    EXPECT_EQ(music().current.music, map_song);
}

TEST_F(AudioSteps, WithoutSoundTheLinesSayMutedAndNothingPlays) {
    start(false);
    data().bgm_cue = {true, 1};
    data().sound_requests = {{8, 0x03}};
    // The mask 0x400 is the one the first effect gets with sound on, so voices are still assigned
    // and traced when muted.
    EXPECT_EQ(step(), "Music: font 1 track 0 (muted)\nSound: vab 8 value 3 voices 0x400 (muted)\n");
    EXPECT_FALSE(music().current.player);
    EXPECT_EQ(engine::assets<MusicSource>(app.world()).size(), 0u);
    EXPECT_EQ(engine::assets<EffectsSource>(app.world()).size(), 0u);
    EXPECT_EQ(app.world().entity_count(), 0u);
}

TEST_F(AudioSteps, SoundGoesToTheOutputThroughOnePlayerEach) {
    start(true);
    data().bgm_cue = {true, 1};
    app.set_time_mode(engine::TimeMode::Deterministic);
    app.set_fixed_hz(50.0);
    app.update();  // one fixed step: both systems; then the players start
    ASSERT_TRUE(music().current.player);
    EXPECT_TRUE(app.world().has<engine::AudioSink>(*music().current.player));
    EXPECT_EQ(engine::assets<EffectsSource>(app.world()).size(), 1u);
    const auto& device = *app.world().resource<engine::AudioOutput>()->device;
    // One owner is the song's player and the other the effects' player.
    EXPECT_EQ(device.owners().size(), 2u);
}

// A recorded run pulls the streams itself: the song from the start of the
// step that chose it, and an effect from the first block boundary at or
// after the start of the step that took it.
TEST_F(AudioSteps, TheCaptureTakesTheSongAndTheEffectsAtTheirSteps) {
    test::TempDir dir("audio");
    record::SoundCapture capture;
    capture.out = std::make_shared<record::PcmFile>(record::create_file(dir / "run.pcm").value());
    app.insert_resource(std::move(capture));
    app.add_plugin(AudioPlugin{.sound_on = true, .capture = true});
    data().bgm_cue = {true, 1};
    scene().script_machine.state.game.clock.hour = 8;
    constexpr int kSteps = 6;
    for (int k = 1; k <= kSteps; ++k) {
        if (k == 3) data().sound_requests = {{8, 0x00}};
        EXPECT_EQ(step(), k == 1 ? "Music: font 1 track 0\n" : k == 3 ? "Sound: vab 8 value 0 voices 0x400\n" : "");
        // The capture follows the systems in each step, so the song chosen in step 1 is already in
        // that step's frames.
        record::capture_step(*app.world().resource_mut<record::SoundCapture>());
    }
    EXPECT_EQ(engine::assets<MusicSource>(app.world()).size(), 0u) << "no player on the output";
    // The file is read back while the capture still holds it open, so buffered frames must be
    // written out first.
    app.world().resource_mut<record::SoundCapture>()->out->flush();
    const std::string bytes = test::read_text(dir / "run.pcm");
    // Six steps give 15876 frames, each of two 16-bit samples, so the file holds 63504 bytes.
    constexpr std::size_t kFrames = kSteps * 2646;
    ASSERT_EQ(bytes.size(), kFrames * 4);

    // The song as its own player renders it, in the audio side's blocks.
    auto song = music::parse_seq(test::tune(60));
    ASSERT_TRUE(song) << song.error().message;
    music::MusicPlayer player = music::new_music_player(*song, test::shared_bank(test::opening_bank()), true);
    // The length is rounded up to whole blocks: 15876 frames become 16 x 1024 = 16384. The offsets
    // count samples, two per frame, and the frames past the recording are never compared.
    std::vector<std::int16_t> render(2 * ((kFrames + 1023) / 1024) * 1024);
    for (std::size_t at = 0; at < render.size(); at += 2 * music::kBlockFrames)
        music::render_stereo(player, std::span(render).subspan(at, 2 * music::kBlockFrames));

    // The effect starts at the block boundary after 2 x 2646; a voice's first
    // frame is silent (its level is 0), so the sum first differs a frame later.
    const std::size_t first_effect = 6144;
    std::optional<std::size_t> first_difference;
    std::size_t differing = 0;
    for (std::size_t i = 0; i < 2 * kFrames; ++i) {
        // Samples are stored low byte first. Each char goes through an unsigned type, since a
        // negative one would spread its sign over the high byte.
        const auto sample = static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[2 * i]) |
                                                      (static_cast<std::uint8_t>(bytes[2 * i + 1]) << 8));
        if (sample == render[i]) continue;
        if (!first_difference) first_difference = i / 2;
        ++differing;
    }
    EXPECT_EQ(first_difference, first_effect + 1);
    EXPECT_GT(differing, 100u) << "the effect sounds";
    // A silent song would match a silent recording, so the part before the effect must hold some
    // non-zero sample.
    EXPECT_NE(std::count(render.begin(), render.begin() + 2 * first_effect, 0), 2 * first_effect) << "the song sounds";
}

}  // namespace
}  // namespace kq::audio
