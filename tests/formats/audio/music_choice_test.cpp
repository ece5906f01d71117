// The music choice: battle fonts and tracks, the field's request and cue,
// the story music, the hold after a lost battle; the repeating songs; the
// split of the scene's cue codes; the trace lines.

#include "formats/audio/music_choice.hpp"

#include <gtest/gtest.h>

namespace kq::audio {
namespace {

constexpr WantedMusic song(std::uint8_t font, std::uint8_t track) { return WantedMusic::song(font, track); }
constexpr WantedMusic kSilence = WantedMusic::silence();

MusicValues field_cue(std::uint8_t cue, std::uint8_t kind = 0, std::uint16_t hour = 8) {
    MusicValues v;
    v.bgm_cue = {true, cue};
    v.cue_kind = kind;
    v.cue_value = hour;
    return v;
}

MusicValues in_battle(BattleMusic battle, std::uint8_t mode = kFieldMode) {
    MusicValues v = field_cue(5);
    v.scene_mode = mode;
    v.battle = battle;
    return v;
}

TEST(MusicChoice, EveryRule) {
    MusicValues requested = field_cue(5);
    requested.request = {RequestMode::Play, 12, 3};
    MusicValues hushed = field_cue(5);
    hushed.request = {RequestMode::Silence, 12, 3};
    MusicValues story;
    story.scene_mode = 0;
    story.story_music = kStoryMusicOn;
    story.story_track = 6;
    MusicValues story_off = story;
    story_off.story_music = 1;
    MusicValues rounds = in_battle({.opponent_class = 1, .phase = 2}, 0);
    const auto round = [&](std::optional<std::uint8_t> result) {
        MusicValues v = rounds;
        v.round_result = result;
        return v;
    };
    MusicValues story_battle = in_battle({.phase = 2}, 0);
    story_battle.story_music = kStoryMusicOn;
    story_battle.story_track = 1;

    const struct {
        const char* what;
        MusicValues values;
        WantedMusic wanted;
    } cases[] = {
        // The field: the map's cue through its cue code, the explicit request.
        {"cue at 8:00", field_cue(5), song(5, 0)},
        {"cue at night", field_cue(5, 0, 22), song(5, 1)},
        {"cue of kind 3", field_cue(5, 3), song(0x0b, 2)},
        {"cue of kind 6", field_cue(5, 6), song(0x15, 1)},
        {"no cue", MusicValues{}, kSilence},
        {"a request plays", requested, song(12, 3)},
        {"a request for silence", hushed, kSilence},
        {"story music", story, song(kStoryFont, 6)},
        {"story music off", story_off, kSilence},
        // Battles: the font by the opponent's class, the tracks by the phase.
        {"class 1", in_battle({.opponent_class = 1, .track = 7}), song(32, 7)},
        {"class 2", in_battle({.opponent_class = 2, .track = 7}), song(31, 7)},
        {"class 0", in_battle({.opponent_class = 0, .track = 7}), song(30, 7)},
        {"class 9", in_battle({.opponent_class = 9, .track = 1}), song(30, 1)},
        {"no opponent record in the field", in_battle({.track = 7}), song(5, 0)},
        {"no opponent record elsewhere", in_battle({.track = 7}, 0), kSilence},
        {"an extraordinary state", in_battle({.opponent_class = 1, .state = 3}), song(29, 2)},
        {"a counted result", in_battle({.opponent_class = 1, .phase = 2, .result_counter = 1}), song(29, 0)},
        {"a jingle", in_battle({.opponent_class = 1, .phase = 2, .jingle = true, .jingle_track = 5}), song(29, 5)},
        {"phase 2 in the field with a record", in_battle({.opponent_class = 1, .phase = 2}), kSilence},
        {"phase 2 in the field without", in_battle({.phase = 2}), song(5, 0)},
        {"phase 2 elsewhere without a record", story_battle, song(kStoryFont, 1)},
        {"no round", round(std::nullopt), song(32, 2)},
        {"round won", round(0), song(32, 4)},
        {"round lost", round(1), song(32, 3)},
        {"round drawn", round(2), kSilence},
        {"round of another result", round(7), song(32, 2)},
    };
    for (const auto& c : cases) {
        HoldMemory hold;
        const MusicChoice choice = choose_music(c.values, hold);
        EXPECT_EQ(choice.wanted, c.wanted) << c.what;
        EXPECT_FALSE(choice.hold_ends) << c.what;
        EXPECT_FALSE(hold.set) << c.what;
    }
}

// After a lost battle the field stays silent while the music it would play
// is the one it wanted first; another music ends the hold and plays.
TEST(MusicChoice, TheHoldLastsUntilAnotherSongIsChosen) {
    HoldMemory hold;
    MusicValues v = field_cue(5);
    v.hold_silence = true;
    for (int step = 0; step < 3; ++step) {
        EXPECT_EQ(choose_music(v, hold), (MusicChoice{kSilence, false})) << step;
        EXPECT_EQ(hold, (HoldMemory{true, song(5, 0)}));
    }
    v.cue_value = 22;  // night falls: track 1
    EXPECT_EQ(choose_music(v, hold), (MusicChoice{song(5, 1), true}));
    EXPECT_FALSE(hold.set);

    // A hold that began on silence ends with the first song.
    MusicValues quiet;
    quiet.hold_silence = true;
    quiet.cue_value = 8;
    EXPECT_EQ(choose_music(quiet, hold), (MusicChoice{kSilence, false}));
    quiet.bgm_cue = {true, 9};
    EXPECT_EQ(choose_music(quiet, hold), (MusicChoice{song(9, 0), true}));

    // Outside the field the hold does nothing and its memory goes.
    hold = {true, song(5, 0)};
    MusicValues story = v;
    story.scene_mode = 0;
    story.story_music = kStoryMusicOn;
    EXPECT_EQ(choose_music(story, hold), (MusicChoice{song(kStoryFont, 0), false}));
    EXPECT_FALSE(hold.set);
}

TEST(MusicChoice, RepeatingSongsAndCueCodes) {
    const struct {
        std::uint8_t font, track;
        bool repeats;
    } songs[] = {{29, 1, true},  {29, 0, false}, {29, 2, false}, {30, 2, true}, {31, 2, true}, {32, 2, true},
                 {32, 0, false}, {30, 4, false}, {5, 0, true},   {33, 6, true}, {28, 9, true}};
    for (const auto& s : songs) EXPECT_EQ(music_repeats(s.font, s.track), s.repeats) << int{s.font} << "/" << s.track;

    // The bank slot is the low byte, the effect code the high byte: the
    // menus' 0x0300 is the pause's (0, 3).
    EXPECT_EQ(split_cue(0x0300), (std::array<std::uint8_t, 2>{0, 3}));
    EXPECT_EQ(split_cue(0x0200), (std::array<std::uint8_t, 2>{0, 2}));
    EXPECT_EQ(split_cue(0x2b08), (std::array<std::uint8_t, 2>{8, 0x2b}));
    EXPECT_EQ(split_cue(0xff01), (std::array<std::uint8_t, 2>{1, 0xff}));
}

TEST(MusicChoice, TraceLines) {
    EXPECT_EQ(music_line(song(1, 0), false), "Music: font 1 track 0\n");
    EXPECT_EQ(music_line(song(29, 2), true), "Music: font 29 track 2 (muted)\n");
    EXPECT_EQ(music_line(kSilence, true), "Music: none\n");
    EXPECT_EQ(music_failure_line(40, 0, "no music font 40"), "kq-game: music font 40 track 0: no music font 40\n");
    EXPECT_EQ(sound_line(8, 0x21, 0x400, false), "Sound: vab 8 value 33 voices 0x400\n");
    EXPECT_EQ(sound_line(0, 3, 0, true), "Sound: vab 0 value 3 voices 0x0 (muted)\n");
    EXPECT_EQ(kept_sound_line(5, 0x800, 12), "Sound: vab 8 value 5 voices 0x800 kept in 12\n");
    EXPECT_EQ(stop_kept_line(12, 0), "Sound: stop kept 12 (voices 0x0)\n");
}

}  // namespace
}  // namespace kq::audio
