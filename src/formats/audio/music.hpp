#pragma once
// The music fonts and SEQ songs, and the software synthesiser that stands in
// for the SPU: a pool of 24 voices playing decoded bank samples with SPU-style
// ADSR envelopes, linear interpolation, volume and pan; the music player (a
// SEQ sequencer driving its own pool) and the effects synthesiser (a pool with
// nine bank slots that starts effect notes on request). Output is 44,100 Hz
// stereo, i16 left and right interleaved.

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "base/error.hpp"
#include "formats/audio/vab.hpp"

namespace kq::music {

using View = std::span<const std::uint8_t>;

inline constexpr std::uint32_t kSampleRate = 44100;
// The audio side renders in blocks of this many stereo frames; the voices
// render a block at a time between events.
inline constexpr std::size_t kBlockFrames = 1024;

// ---------------------------------------------------------------------------
// Music fonts and tracks

inline constexpr std::uint64_t kFontBlockSize = 79872;
inline constexpr std::uint32_t kFontCount = 33;

// Font n (1..33) of FAALL.VHB: block n - 1, split.
Result<vab::VhbParts> music_font(View fa_all, std::uint32_t font);
// The songs of a font's sequence-table area (none without an area).
Result<std::vector<View>> sequence_list(const vab::VhbParts& font);

// ---------------------------------------------------------------------------
// SEQ songs

enum class SeqEventKind : std::uint8_t {
    NoteOn = 0,
    NoteOff = 1,
    ProgramChange = 2,
    Controller = 3,
    PitchBend = 4,
    Tempo = 5,
    EndOfTrack = 6,
};

struct SeqEvent {
    SeqEventKind kind = SeqEventKind::NoteOn;
    std::uint8_t channel = 0;
    std::uint8_t data1 = 0;   // note, controller or program
    std::uint8_t data2 = 0;   // velocity or value; for note off the last velocity read
    std::uint16_t bend = 0;   // pitch bend only: 0..16383, 8192 = centre
    std::uint32_t tempo = 0;  // the tempo in force; for a tempo event the new tempo
    std::uint32_t time = 0;   // absolute ticks from the start of the song
};

struct Sequence {
    std::uint32_t version = 0;
    std::uint16_t ticks_per_quarter = 0;
    std::uint32_t initial_tempo = 0;  // microseconds per quarter note
    std::array<std::uint8_t, 2> rhythm{};
    std::vector<SeqEvent> events;
    std::uint64_t end_offset = 0;  // just past the end-of-track event
};

Result<Sequence> parse_seq(View track);

// ---------------------------------------------------------------------------
// Voices

enum class EnvelopePhase : std::uint8_t { Attack = 0, Decay = 1, Sustain = 2, Release = 3, Off = 4 };
enum class VoiceState : std::uint32_t { Playing = 0, Fading = 1, Idle = 2 };

inline constexpr std::uint8_t kEffectChannel = 255;
inline constexpr std::uint32_t kFadeLength = 4410;  // 0.1 s
inline constexpr std::uint32_t kMaxPitchStep = 0x3FFF;

struct Voice {
    std::uint16_t adsr1 = 0;
    std::uint16_t adsr2 = 0;
    std::int32_t level = 0;  // 0..32767
    std::int32_t counter = 0;
    EnvelopePhase phase = EnvelopePhase::Off;
    std::uint32_t sample_index = 0;  // into the bank's decoded samples
    std::uint64_t position = 0;      // sample index << 12 | fraction
    std::uint32_t left_volume = 0;   // 16384 = unity
    std::uint32_t right_volume = 0;
    double base_pitch = 0;         // semitones
    std::uint32_t pitch_step = 0;  // 4096 = one source sample per output sample
    std::uint64_t start_time = 0;  // the pool's sample clock at the start
    vab::SharedBank bank;
    VoiceState state = VoiceState::Idle;
    std::uint32_t fade_countdown = 0;
    std::uint32_t fade_length = 0;
    std::uint8_t pitch_bend_down = 0;
    std::uint8_t pitch_bend_up = 0;
    std::uint8_t channel = 0;
    std::uint8_t note = 0;
    std::uint8_t priority = 0;
};

inline constexpr std::size_t kVoiceCount = 24;

struct VoicePool {
    std::array<Voice, kVoiceCount> voices{};
    std::uint64_t sample_clock = 0;  // frames rendered
};

// 2^(semitones / 12) x 4096, rounded half away from zero, clamped to 0..0x3FFF.
std::uint32_t pitch(double semitones);

// One SPU ADSR step of the voice's envelope.
void step_envelope(Voice& voice);

// The busy voice to give up for a new one of `priority`: the lowest
// (priority, level, start time) among those strictly below it, the earliest
// voice winning ties; none when no voice is below.
std::optional<std::size_t> pick_victim(const VoicePool& pool, std::uint8_t priority);
// Starts `voice` in the first idle voice, else in place of the victim; the
// note is dropped (nothing returned) when there is neither.
std::optional<std::size_t> start_voice(VoicePool& pool, Voice voice);

// Renders one frame of the pool by the whole rule: the unclamped left and
// right sums. The players render voice by voice over the frames between two
// events, which gives the same sums frame for frame: within a run, the
// frames in which the envelope's counter stays below its threshold keep
// their level and phase, so they render in tight loops (eight frames at a
// time where the processor has AVX2) that only interpolate, scale and add;
// every other frame takes the whole rule.
std::pair<std::int32_t, std::int32_t> mix_frame(VoicePool& pool);

// Every voice that is neither idle nor off goes to release.
void release_all(VoicePool& pool);

// ---------------------------------------------------------------------------
// The music player

struct Channel {
    double pitch_bend = 0;  // -1.0..+1.0
    std::uint8_t program = 0;
    std::uint8_t volume = 127;
    std::uint8_t pan = 64;
};

struct LoopPoint {
    bool set = false;
    std::size_t event_index = 0;
    std::uint32_t tick = 0;
};

inline constexpr std::size_t kChannelCount = 16;

using SharedSequence = std::shared_ptr<const Sequence>;

struct MusicPlayer {
    SharedSequence song;  // the events; shared, never copied
    std::uint32_t initial_tempo = 0;
    std::uint16_t ticks_per_quarter = 0;
    VoicePool pool;
    vab::SharedBank bank;
    std::array<Channel, kChannelCount> channels{};
    std::size_t next_event = 0;
    double sample_countdown = 0;
    std::uint32_t current_tick = 0;
    std::uint32_t tempo = 0;
    LoopPoint loop;
    bool loop_counted = false;
    std::uint8_t loop_count = 0;
    bool ended = false;
    bool repeat = false;
    std::uint8_t last_controller_99 = 0;
    std::uint8_t master_volume = 80;
};

// A player at the start of the song, on the font's decoded bank. With
// `repeat` the song starts again at its end and never finishes.
MusicPlayer new_music_player(SharedSequence song, vab::SharedBank bank, bool repeat);
MusicPlayer new_music_player(Sequence song, vab::SharedBank bank, bool repeat);
// Fills every frame of `frames` (interleaved left, right).
void render_stereo(MusicPlayer& player, std::span<std::int16_t> frames);
// The song has ended and every voice is idle.
bool is_finished(const MusicPlayer& player);
// Output samples until the next event; infinity after the last.
double samples_to_next_event(const MusicPlayer& player);

// ---------------------------------------------------------------------------
// The effects synthesiser

inline constexpr std::size_t kBankSlotCount = 9;
inline constexpr std::size_t kFirstEffectVoice = 10;
inline constexpr std::size_t kEffectVoiceCount = 14;

struct EffectsSynth {
    VoicePool pool;
    std::array<vab::SharedBank, kBankSlotCount> banks{};
    std::uint32_t rotation = 0;  // 0..13
};

EffectsSynth new_effects_synth();
// Turns an effect code into a program and note by the slot's rule and plays
// it; the mask of the voices started (bit v = voice v).
std::uint32_t trigger_effect(EffectsSynth& synth, std::uint8_t slot, std::uint8_t code);
std::uint32_t play_effect(EffectsSynth& synth, std::uint8_t slot, std::uint32_t program, std::uint8_t note);
void release_all(EffectsSynth& synth);
// The masked voices fade out over 0.1 s.
void fade_voices(EffectsSynth& synth, std::uint32_t mask);
// Renders frames.size() / 2 frames, each sum clamped to 16 bits.
void mix_stereo_i16(EffectsSynth& synth, std::span<std::int16_t> frames);
// Sets synthesiser slot s to the bank of every (s, bank) entry of the list
// (slots 0..8; slots without an entry keep their bank).
void copy_banks(EffectsSynth& synth, const vab::BankList& list);

// The run's effects synthesiser, shared between the game's systems and the
// audio thread. Every operation holds the one lock for its whole duration;
// the audio side renders a whole block of kBlockFrames frames under one lock.

class SharedEffectsSynth {
public:
    std::uint32_t trigger_effect(std::uint8_t slot, std::uint8_t code);
    void release_all();
    void fade_voices(std::uint32_t mask);
    void copy_banks(const vab::BankList& list);
    void mix_stereo_i16(std::span<std::int16_t> frames);

    // Runs `f(EffectsSynth&)` under the lock.
    template <typename F>
    decltype(auto) with_lock(F&& f) {
        std::lock_guard lock(mutex_);
        return f(synth_);
    }

private:
    std::mutex mutex_;
    EffectsSynth synth_ = new_effects_synth();
};

}  // namespace kq::music
