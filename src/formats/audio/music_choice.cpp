/*
 * Works out which music one step wants and formats the trace lines for music and effects.
 * choose_music takes a candidate from the battle rule while a battle is present and otherwise from
 * the rule of the scene mode, then the hold may turn that candidate into silence. The battle rule
 * falls back on the same field and story rules when the opponent's class is absent. What carries
 * over from step to step sits in the HoldMemory, which the caller owns and must pass back in each
 * time.
 */
#include "formats/audio/music_choice.hpp"

#include <fmt/format.h>

#include "formats/script/scene_helpers.hpp"

namespace kq::audio {

namespace {

constexpr std::string_view kMuted = " (muted)";

WantedMusic field_rule(const MusicValues& v) {
    switch (v.request.mode) {
        case RequestMode::Play: return WantedMusic::song(v.request.font, v.request.track);
        case RequestMode::Silence: return WantedMusic::silence();
        case RequestMode::None: break;
    }
    if (!v.bgm_cue.set) return WantedMusic::silence();
    const scene_view::CueCode code = scene_view::cue_code(v.bgm_cue.cue, v.cue_kind, v.cue_value);
    // The code's number is cut to its low 8 bits to serve as the font, and its flag serves as the
    // track.
    return WantedMusic::song(static_cast<std::uint8_t>(code.code), code.flag);
}

WantedMusic story_rule(const MusicValues& v) {
    if (v.story_music == kStoryMusicOn) return WantedMusic::song(kStoryFont, v.story_track);
    return WantedMusic::silence();
}

WantedMusic by_mode(const MusicValues& v) { return v.scene_mode == kFieldMode ? field_rule(v) : story_rule(v); }

WantedMusic battle_rule(const MusicValues& v, const BattleMusic& b) {
    if (b.state != BattleMusic::kOrdinaryState) return WantedMusic::song(kJingleFont, 2);
    const std::uint8_t font = battle_font(b);
    if (b.phase != 2) {
        if (!b.opponent_class) return by_mode(v);
        return WantedMusic::song(font, b.track);
    }
    // The order matters here: a counted result wins over a jingle, and both win over the scene
    // mode.
    if (b.result_counter != 0) return WantedMusic::song(kJingleFont, 0);
    if (b.jingle) return WantedMusic::song(kJingleFont, b.jingle_track);
    if (v.scene_mode == kFieldMode) return b.opponent_class ? WantedMusic::silence() : field_rule(v);
    if (!b.opponent_class) return story_rule(v);
    // Reached only outside field mode with a known opponent class, so a round result has no effect
    // on the music of a field battle.
    if (!v.round_result) return WantedMusic::song(font, 2);
    switch (*v.round_result) {
        case 0: return WantedMusic::song(font, 4);
        case 1: return WantedMusic::song(font, 3);
        case 2: return WantedMusic::silence();
        default: return WantedMusic::song(font, 2);
    }
}

}  // namespace

std::uint8_t battle_font(const BattleMusic& battle) {
    // An empty optional compares unequal to any number, so a battle without a class falls through
    // to 30.
    if (battle.opponent_class == 1) return 32;
    if (battle.opponent_class == 2) return 31;
    return 30;
}

MusicChoice choose_music(const MusicValues& values, HoldMemory& hold) {
    MusicChoice choice;
    choice.wanted = values.battle ? battle_rule(values, *values.battle) : by_mode(values);
    if (!values.hold_silence || values.scene_mode != kFieldMode) {
        hold = {};
        return choice;
    }
    // The first held step stores its own candidate, so the comparison below must match and that
    // step is silent. With candidates 5/1, 5/1, 6/0 the results are silence, silence, then 6/0
    // with hold_ends set.
    if (!hold.set) hold = {true, choice.wanted};
    if (choice.wanted == hold.music) {
        choice.wanted = WantedMusic::silence();
    } else {
        hold = {};
        // The caller has to act on this before the next step: with hold_silence still set, the
        // emptied memory would take in the new music and silence it too.
        choice.hold_ends = true;
    }
    return choice;
}

bool music_repeats(std::uint8_t font, std::uint8_t track) {
    if (font == kJingleFont) return track == 1;
    if (font >= 30 && font <= 32) return track == 2;
    return true;
}

std::array<std::uint8_t, 2> split_cue(std::uint16_t code) {
    // For example 0x0508 gives slot 8 and effect 5.
    return {static_cast<std::uint8_t>(code & 0xff), static_cast<std::uint8_t>(code >> 8)};
}

std::string music_line(const WantedMusic& music, bool muted) {
    if (!music.play) return "Music: none\n";
    return fmt::format("Music: font {} track {}{}\n", music.font, music.track, muted ? kMuted : "");
}

std::string music_failure_line(std::uint8_t font, std::uint8_t track, const std::string& message) {
    return fmt::format("kq-game: music font {} track {}: {}\n", font, track, message);
}

std::string sound_line(std::uint8_t slot, std::uint8_t code, std::uint32_t voices, bool muted) {
    return fmt::format("Sound: vab {} value {} voices {:#x}{}\n", slot, code, voices, muted ? kMuted : "");
}

std::string kept_sound_line(std::uint8_t code, std::uint32_t voices, std::uint64_t index) {
    return fmt::format("Sound: vab 8 value {} voices {:#x} kept in {}\n", code, voices, index);
}

std::string stop_kept_line(std::uint64_t index, std::uint32_t voices) {
    return fmt::format("Sound: stop kept {} (voices {:#x})\n", index, voices);
}

}  // namespace kq::audio
