#pragma once
// The game's sound on the engine's audio output: the music of the current
// song, the effects of the run's synthesiser and decoded PCM, as three audio
// sources the engine's audio thread pulls; the music system, which chooses
// the wanted music each fixed step and starts or stops the song; and the
// effects system, which keeps the synthesiser's banks in step with the bank
// list and serves the sound requests the game's systems queue. A recorded
// run pulls the same streams itself into the sound capture instead.
//
// The requests live in GameData (sound_requests, kept_sound_requests,
// stop_kept_requests, stop_sounds, music_request, bgm_cue, hold_silence);
// the scene adds its own sound queue and its sound cue codes. Both systems
// run in FixedPreUpdate, before the capture: a song chosen in step k sounds
// from sample 2646 (k - 1) of a field recording, and an effect taken in step
// k from the first 1024-frame block boundary at or after it.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "engine/app.hpp"
#include "engine/assets.hpp"
#include "engine/audio.hpp"
#include "engine/world.hpp"
#include "formats/audio/music.hpp"
#include "formats/audio/music_choice.hpp"
#include "game/record/record.hpp"

namespace kq::scene_view {
struct SceneBattle;
}

namespace kq::main {
struct GameData;
}

namespace kq::audio {

// A stream that renders in blocks of 1024 stereo frames and yields them as
// floats (the i16 value x 2^-15), for the audio output and the capture.
class BlockStream : public engine::SoundStream, public record::SampleStream {
public:
    std::size_t fill(std::span<float> out) override;
    std::optional<float> next() override;
    std::size_t read(std::span<float> out) override;

protected:
    // Renders the next block into `block`; false when the stream has ended.
    virtual bool render(std::span<std::int16_t> block) = 0;

private:
    bool refill();

    std::array<std::int16_t, 2 * music::kBlockFrames> buffer_{};
    std::size_t position_ = buffer_.size();  // buffer_.size(): empty
    bool ended_ = false;
};

// One song ready to play: its events, the font's decoded bank and whether it
// repeats. Each stream starts at the song's beginning.
struct MusicSource {
    music::SharedSequence song;
    vab::SharedBank bank;
    bool repeat = false;

    std::unique_ptr<engine::SoundStream> make_stream() const;
};

// A song's player; it ends when the player is finished.
class MusicStream final : public BlockStream {
public:
    explicit MusicStream(const MusicSource& source);

protected:
    bool render(std::span<std::int16_t> block) override;

private:
    music::MusicPlayer player_;
};

// The run's effects synthesiser.
struct EffectsSource {
    std::shared_ptr<music::SharedEffectsSynth> synth;

    std::unique_ptr<engine::SoundStream> make_stream() const;
};

// The synthesiser's mix, a block under one lock; it never ends.
class EffectsStream final : public BlockStream {
public:
    explicit EffectsStream(std::shared_ptr<music::SharedEffectsSynth> synth);

protected:
    bool render(std::span<std::int16_t> block) override;

private:
    std::shared_ptr<music::SharedEffectsSynth> synth_;
};

// Decoded PCM of `channels` (1 or 2) interleaved i16 values a frame at
// `rate` frames a second, played once at the output's 44,100 Hz stereo: each
// output frame takes the source frame under its time, a mono frame on both
// sides. A source without a rate, or of another channel count, is silent.
struct PcmSource {
    std::shared_ptr<const std::vector<std::int16_t>> samples;
    std::uint32_t rate = engine::kAudioRate;
    std::uint16_t channels = 2;

    std::unique_ptr<engine::SoundStream> make_stream() const;
};

class PcmStream final : public BlockStream {
public:
    explicit PcmStream(std::shared_ptr<const std::vector<std::int16_t>> samples);
    explicit PcmStream(const PcmSource& source);

protected:
    bool render(std::span<std::int16_t> block) override;

private:
    std::shared_ptr<const std::vector<std::int16_t>> samples_;
    std::uint32_t rate_ = engine::kAudioRate;
    std::uint16_t channels_ = 2;
    std::uint64_t frame_ = 0;  // output frames given so far
};

// The current music: what was wanted when it started (so that the same wish
// does not start it again, even when it fell back to track 0 or failed), and
// the engine player and source that play it, if any.
struct CurrentMusic {
    WantedMusic music;
    std::optional<engine::Entity> player;
    engine::Handle<MusicSource> source;
};

// The audio state of the run.
struct Music {
    CurrentMusic current;
    std::shared_ptr<music::SharedEffectsSynth> effects;  // from the effects system's first run
    std::array<std::uint32_t, kKeptMasks> kept{};        // voice masks of the kept effects
    std::optional<std::uint32_t> bank_counter;           // the bank list's counter last copied
    bool sound_on = false;                               // false: nothing plays, the lines say " (muted)"
    bool capture = false;                                // the streams go to the sound capture
    HoldMemory hold;                                     // the music system's own
};

// What the field tells the music: the request, the cue and its two values
// (pstat 245 and the clock's hour) and the hold, in the field's mode. Without
// a scene the mode is not the field's.
struct FieldMusic {
    bool scene = false;
    std::uint8_t cue_kind = 0;
    std::uint16_t hour = 0;
    std::optional<BattleMusic> battle;  // while a field battle runs
};

// What a field battle tells the music: nothing once its battle state is
// none; else its opponent class, the battle fonts' repeating track, and the
// end phase once the fight is decided.
inline constexpr std::uint8_t kBattleTrack = 2;
inline constexpr std::uint8_t kBattleEndPhase = 2;
std::optional<BattleMusic> field_battle_music(const scene_view::SceneBattle& battle);
MusicValues music_values(const main::GameData& data, const FieldMusic& field);

// The music system: the wanted music of this step, and on a change the old
// song stops and the new one starts ("Music: font F track T", "Music: none",
// or "kq-game: music font F track T: {message}" once for a song that cannot
// start).
void music_system(engine::World& world);

// The effects system: the synthesiser on its first run (with its stream in
// the capture, or its player on the output), the banks when the bank list
// changed, the stop flag ("Sound: stop"), then the sound requests, the
// scene's sound queue and its cue codes ("Sound: vab S value C voices M"),
// the kept requests ("... kept in I") and the kept stops ("Sound: stop kept
// I (voices M)").
void effects_system(engine::World& world);

// Stops the current music from elsewhere (the ending screen): no song is
// current and its player goes.
void stop_music(engine::World& world);

// Registers the three sources and adds both systems to FixedPreUpdate; add it
// before the sound capture's system.
struct AudioPlugin {
    bool sound_on = false;
    bool capture = false;
    void build(engine::App& app) const;
};

}  // namespace kq::audio
