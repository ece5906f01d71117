#pragma once
// Which music plays: the choice the audio side makes every step from a small
// record of the game's values (the running battle, the scene mode, the
// explicit request, the map's cue, the hold after a lost battle), the songs
// that repeat, the scene's sound cue codes, and the trace lines of the music
// and the effects.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace kq::audio {

// A wanted or current music: silence, or a font and a track. Silence has
// font and track 0, so that two silences compare equal.
struct WantedMusic {
    bool play = false;
    std::uint8_t font = 0;
    std::uint8_t track = 0;

    static constexpr WantedMusic silence() { return {}; }
    static constexpr WantedMusic song(std::uint8_t font, std::uint8_t track) { return {true, font, track}; }
    bool operator==(const WantedMusic&) const = default;
};

// The explicit request of the shop counter and the other screens.
enum class RequestMode : std::uint8_t { Silence = 0, Play = 1, None = 2 };
struct MusicRequest {
    RequestMode mode = RequestMode::None;
    std::uint8_t font = 0;
    std::uint8_t track = 0;

    bool operator==(const MusicRequest&) const = default;
};

// The map's background music cue (SET_BGM).
struct BgmCue {
    bool set = false;
    std::uint8_t cue = 0;

    bool operator==(const BgmCue&) const = default;
};

// What a running battle tells the music.
struct BattleMusic {
    std::optional<std::uint8_t> opponent_class;  // the enemy-kind record's kind; none without the record
    std::int32_t state = kOrdinaryState;         // the battle state word
    std::uint8_t phase = 0;
    std::uint16_t result_counter = 0;
    bool jingle = false;
    std::uint8_t jingle_track = 0;
    std::uint8_t track = 0;  // the battle's own track

    static constexpr std::int32_t kOrdinaryState = -2;
    bool operator==(const BattleMusic&) const = default;
};

inline constexpr std::uint8_t kFieldMode = 2;
inline constexpr std::uint8_t kStoryMusicOn = 2;
inline constexpr std::uint8_t kJingleFont = 29;
inline constexpr std::uint8_t kStoryFont = 33;

// The values the choice reads. The field fills the scene mode, the request,
// the cue and its two values (pstat 245 and the clock's hour) and the hold;
// the battle and the story screens fill theirs.
struct MusicValues {
    std::optional<BattleMusic> battle;         // present while a battle runs
    std::uint8_t scene_mode = kFieldMode;      // 2 the field
    std::optional<std::uint8_t> round_result;  // none: no round
    std::uint8_t story_music = 0;              // 2 on
    std::uint8_t story_track = 0;
    MusicRequest request;
    BgmCue bgm_cue;
    std::uint8_t cue_kind = 0;    // pstat 245
    std::uint16_t cue_value = 0;  // the clock's hour
    bool hold_silence = false;

    bool operator==(const MusicValues&) const = default;
};

// The hold's memory: the first music wanted while the hold is on.
struct HoldMemory {
    bool set = false;
    WantedMusic music;

    bool operator==(const HoldMemory&) const = default;
};

struct MusicChoice {
    WantedMusic wanted;
    bool hold_ends = false;  // the caller clears `hold_silence`

    bool operator==(const MusicChoice&) const = default;
};

// The battle's font: 32 for an opponent of class 1, 31 of class 2, 30 for
// any other (and without the record).
std::uint8_t battle_font(const BattleMusic& battle);

// The wanted music of one step. In a battle: a state other than ordinary
// plays font 29 track 2; in phase 2 a counted result plays 29/0, a jingle
// 29/its track, the field (mode 2) without an opponent record the field's
// rule and with one nothing, another mode without the record the story rule,
// else the round: none 2, result 0 track 4, 1 track 3, 2 nothing, others 2
// (on the battle font); in another phase, without the record the field's or
// the story rule by the mode, with it the battle font and track. The field's
// rule: a request to play plays, to be silent is silent, without a request
// the cue (its font and track from the cue code of the cue, pstat 245 and
// the hour) when one is set. The story rule: font 33 with the story track
// while the story music is on. While the hold is on in the field, the first
// wanted music is remembered and silenced for as long as it stays wanted;
// another music ends the hold. Outside a hold the memory is cleared.
MusicChoice choose_music(const MusicValues& values, HoldMemory& hold);

// Whether a song starts again at its end: font 29 only track 1, fonts 30
// to 32 only track 2, every other font always.
bool music_repeats(std::uint8_t font, std::uint8_t track);

// A scene's sound cue code: the bank slot in the low byte and the effect code
// in the high byte (0x0300 is slot 0, code 3).
std::array<std::uint8_t, 2> split_cue(std::uint16_t code);

// A map-bank effect whose voices are remembered under a keep index; kept
// effects are remembered under indices 0..9 only.
struct KeptSound {
    std::uint64_t index = 0;
    std::uint8_t code = 0;

    bool operator==(const KeptSound&) const = default;
};
inline constexpr std::size_t kKeptMasks = 10;

// The trace lines, newline included; `muted` adds " (muted)" where the line
// has it.
std::string music_line(const WantedMusic& music, bool muted);  // "Music: font F track T" or "Music: none"
std::string music_failure_line(std::uint8_t font, std::uint8_t track, const std::string& message);
std::string sound_line(std::uint8_t slot, std::uint8_t code, std::uint32_t voices, bool muted);
std::string kept_sound_line(std::uint8_t code, std::uint32_t voices, std::uint64_t index);
std::string stop_kept_line(std::uint64_t index, std::uint32_t voices);

}  // namespace kq::audio
