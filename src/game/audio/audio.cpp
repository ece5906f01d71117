/*
 * Turns the music wish and the queued sound requests of each fixed step into streams of stereo
 * samples. The music system compares the wish with the current music and, on a change, stops the
 * old song before it loads the next. The effects system feeds one shared synthesiser, first its
 * banks, then the stop flag, then the requests. The Music resource carries the state between
 * steps, and both systems do nothing without it or the game data. The streams render whole blocks
 * on demand, pulled by an engine player or by the sound capture.
 */
#include "game/audio/audio.hpp"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "game/main/game_data.hpp"
#include "game/scene_view/overworld.hpp"

namespace kq::audio {

namespace {

constexpr float kSampleScale = 1.0f / 32768.0f;
constexpr std::size_t kCueKindPstat = 245;

void print(std::string_view line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

// The song of a wanted music: its font's track (track 0 when the wanted one
// is past the font's tracks) and the font's bank. `track` is the track tried.
Result<MusicSource> load_song(const main::GameData& data, const WantedMusic& wanted, std::uint8_t& track) {
    // Set before anything can fail, so that the caller's failure line has a track to name. With a
    // font of two tracks, a wanted track 2 becomes 0 below.
    track = wanted.track;
    const vab::View fa_all = data.fa_all ? vab::View(*data.fa_all) : vab::View();
    KQ_TRY(const vab::VhbParts font, music::music_font(fa_all, wanted.font));
    KQ_TRY(const std::vector<vab::View> tracks, music::sequence_list(font));
    if (tracks.empty()) return invalid_data("music font {} has no tracks", wanted.font);
    if (wanted.track >= tracks.size()) track = 0;
    KQ_TRY(vab::Vab vab, vab::parse_vab(font.vh, font.vb));
    KQ_TRY(music::Sequence song, music::parse_seq(tracks[track]));
    return MusicSource{std::make_shared<const music::Sequence>(std::move(song)),
                       std::make_shared<const vab::SoundBank>(vab::decode_bank(std::move(vab))),
                       music_repeats(wanted.font, track)};
}

FieldMusic field_music(const engine::World& world) {
    const auto scene = world.resource<scene_view::Overworld>();
    // The default has scene false, which music_values turns into scene mode 0.
    if (!scene) return {};
    const save::State& state = scene->script_machine.state;
    return FieldMusic{true, state.pstats[kCueKindPstat], static_cast<std::uint16_t>(state.game.clock.hour),
                      scene->battle ? field_battle_music(*scene->battle) : std::nullopt};
}

// The current song stops: its player goes, its source too, and the capture
// drops its stream at the end of the step.
void stop_current(engine::World& world, Music& music) {
    if (music.current.player) world.despawn(*music.current.player);
    if (!music.current.source.is_null()) engine::assets<MusicSource>(world).remove(music.current.source);
    // Forgetting the wish as well lets the same song start again when it is next wanted.
    music.current = {};
    if (auto capture = world.resource_mut<record::SoundCapture>()) capture->music_current = false;
}

void play_effect(Music& music, std::uint8_t slot, std::uint8_t code) {
    // The effect is triggered even with the sound off; only the printed line tells the difference.
    const std::uint32_t mask = music.effects->trigger_effect(slot, code);
    print(sound_line(slot, code, mask, !music.sound_on));
}

}  // namespace

// ---------------------------------------------------------------------------
// Streams

bool BlockStream::refill() {
    // Once render has reported the end it is not called again, and position_ stays at the buffer's
    // end, so later reads find nothing.
    if (ended_) return false;
    if (!render(buffer_)) {
        ended_ = true;
        return false;
    }
    position_ = 0;
    return true;
}

std::optional<float> BlockStream::next() {
    if (position_ == buffer_.size() && !refill()) return std::nullopt;
    // Gives one value, not one frame: left and right come from successive calls. The scale maps
    // -32768 to -1.0 and 16384 to 0.5.
    return static_cast<float>(buffer_[position_++]) * kSampleScale;
}

// Copies across block borders and keeps the remainder for the next call. With an empty buffer of
// 2048 values, a request for 3000 takes 2048, then 952 of the next block, and leaves 1096. A count
// below the request means that the stream has ended.
std::size_t BlockStream::read(std::span<float> out) {
    std::size_t n = 0;
    while (n < out.size()) {
        if (position_ == buffer_.size() && !refill()) break;
        const std::size_t take = std::min(out.size() - n, buffer_.size() - position_);
        for (std::size_t i = 0; i < take; ++i) out[n + i] = static_cast<float>(buffer_[position_ + i]) * kSampleScale;
        position_ += take;
        n += take;
    }
    return n;
}

std::size_t BlockStream::fill(std::span<float> out) { return read(out); }

std::unique_ptr<engine::SoundStream> MusicSource::make_stream() const { return std::make_unique<MusicStream>(*this); }

MusicStream::MusicStream(const MusicSource& source)
    : player_(music::new_music_player(source.song, source.bank, source.repeat)) {}

bool MusicStream::render(std::span<std::int16_t> block) {
    // Tested before rendering, so the block in which the song finishes is still delivered whole
    // and the end is reported on the next call.
    if (music::is_finished(player_)) return false;
    music::render_stereo(player_, block);
    return true;
}

std::unique_ptr<engine::SoundStream> EffectsSource::make_stream() const {
    // Every stream made here shares the one synthesiser, so effects triggered by the effects
    // system reach a stream that is already playing.
    return std::make_unique<EffectsStream>(synth);
}

EffectsStream::EffectsStream(std::shared_ptr<music::SharedEffectsSynth> synth) : synth_(std::move(synth)) {}

bool EffectsStream::render(std::span<std::int16_t> block) {
    synth_->mix_stereo_i16(block);
    return true;
}

std::unique_ptr<engine::SoundStream> PcmSource::make_stream() const { return std::make_unique<PcmStream>(*this); }

PcmStream::PcmStream(std::shared_ptr<const std::vector<std::int16_t>> samples) : samples_(std::move(samples)) {}

PcmStream::PcmStream(const PcmSource& source)
    : samples_(source.samples), rate_(source.rate), channels_(source.channels) {}

bool PcmStream::render(std::span<std::int16_t> block) {
    // Must precede the division below, which a channel count of 0 would break.
    if (!samples_ || rate_ == 0 || (channels_ != 1 && channels_ != 2)) return false;
    // Counts whole frames only: five values in stereo make two frames, and the last value is not
    // played.
    const auto source_frames = static_cast<std::uint64_t>(samples_->size() / channels_);
    if (frame_ * rate_ / engine::kAudioRate >= source_frames) return false;
    std::size_t at = 0;
    for (; at + 1 < block.size(); at += 2, ++frame_) {
        // Computed from the total output count rather than by adding steps, so rounding does not
        // build up. At 22,050 Hz output frames 0 and 1 both take source frame 0, and frame 2 takes
        // source frame 1.
        const std::uint64_t source = frame_ * rate_ / engine::kAudioRate;
        // Leaves frame_ on the first frame past the end, so that the next call returns false.
        if (source >= source_frames) break;
        const std::int16_t* s = samples_->data() + source * channels_;
        block[at] = s[0];
        // Index 0 again for mono, index 1 for the right side of stereo.
        block[at + 1] = s[channels_ - 1];
    }
    // The buffer still holds the previous block, whose tail would otherwise sound after the last
    // source frame.
    std::fill(block.begin() + static_cast<std::ptrdiff_t>(at), block.end(), std::int16_t{0});
    return true;
}

// ---------------------------------------------------------------------------
// Systems

std::optional<BattleMusic> field_battle_music(const scene_view::SceneBattle& battle) {
    if (battle.battle_state == scene_view::BattleState::None) return std::nullopt;
    // The enemy-kind record of a field battle is the setup's opponent class
    // (1, 2 or other), and the battle plays its fonts' repeating track; the
    // fight is the phase before the end steps, which begin once the battle
    // is decided. A reading to check on a real disc.
    BattleMusic music;
    music.opponent_class = battle.opponent_class;
    music.phase = battle.outcome ? kBattleEndPhase : 0;
    music.track = kBattleTrack;
    return music;
}

MusicValues music_values(const main::GameData& data, const FieldMusic& field) {
    MusicValues v;
    v.battle = field.battle;
    v.scene_mode = field.scene ? kFieldMode : 0;
    v.request = data.music_request;
    v.bgm_cue = data.bgm_cue;
    v.cue_kind = field.cue_kind;
    v.cue_value = field.hour;
    v.hold_silence = data.hold_silence;
    return v;
}

void music_system(engine::World& world) {
    auto state = world.resource_mut<Music>();
    auto data = world.resource_mut<main::GameData>();
    if (!state || !data) return;
    Music& music = *state;
    const MusicChoice choice = choose_music(music_values(data.get(), field_music(world)), music.hold);
    // Clears the flag in the game data when the choice reports the end of the hold, so the next
    // step does not read it as still set.
    if (choice.hold_ends) data->hold_silence = false;
    const WantedMusic& wanted = choice.wanted;
    // Compares wishes, not the track actually played, so a song that fell back to track 0 is not
    // restarted each step.
    if (wanted == music.current.music) return;

    stop_current(world, music);
    if (!wanted.play) {
        print(music_line(wanted, !music.sound_on));
        return;
    }
    // A song that cannot start is still the current music, so that it is
    // not tried again every step.
    music.current.music = wanted;
    std::uint8_t track = wanted.track;
    auto song = load_song(data.get(), wanted, track);
    if (!song) {
        print(music_failure_line(wanted.font, track, song.error().message));
        return;
    }
    // Capture comes first: a recorded run gets no engine player, even with the sound on.
    if (music.capture) {
        if (auto capture = world.resource_mut<record::SoundCapture>()) {
            capture->music = std::make_unique<MusicStream>(*song);
            // Set again here because stop_current has just cleared it.
            capture->music_current = true;
        }
    } else if (music.sound_on) {
        music.current.source = engine::assets<MusicSource>(world).add(std::move(*song));
        // The player refers to the source by its handle, so the source is added first; both are
        // remembered for stop_current to remove.
        music.current.player = world.spawn(engine::AudioPlayer<MusicSource>{music.current.source});
    }
    print(music_line(WantedMusic::song(wanted.font, track), !music.sound_on));
}

void effects_system(engine::World& world) {
    auto state = world.resource_mut<Music>();
    auto data = world.resource_mut<main::GameData>();
    if (!state || !data) return;
    Music& music = *state;
    if (!music.effects) {
        music.effects = std::make_shared<music::SharedEffectsSynth>();
        if (music.capture) {
            if (auto capture = world.resource_mut<record::SoundCapture>())
                capture->effects = std::make_unique<EffectsStream>(music.effects);
        } else if (music.sound_on) {
            const auto source = engine::assets<EffectsSource>(world).add(EffectsSource{music.effects});
            world.spawn(engine::AudioPlayer<EffectsSource>{source});
        }
        // An empty counter differs from any value, which forces the first copy of the banks into
        // the new synthesiser.
        music.bank_counter.reset();
    }

    const vab::BankList& banks = data->sound.bank_list;
    // Done before the requests below, so that an effect asked for in the step of a bank change
    // uses the new banks.
    if (music.bank_counter != banks.change_counter) {
        music.effects->copy_banks(banks);
        music.bank_counter = banks.change_counter;
    }

    // Comes before the requests, so sounds queued in the same step start after the release and are
    // not cut by it.
    if (data->stop_sounds) {
        data->stop_sounds = false;
        music.effects->release_all();
        print("Sound: stop\n");
    }

    // Exchanging the queue with an empty one takes each request once; the old queue lives until
    // the loop ends.
    for (const vm::SoundRequest& r : std::exchange(data->sound_requests, {})) play_effect(music, r[0], r[1]);
    if (auto scene = world.resource_mut<scene_view::Overworld>()) {
        for (const scene_view::SoundRequest& r : std::exchange(scene->sound_queue, {})) {
            play_effect(music, r.slot, r.code);
        }
        for (const std::uint16_t cue : std::exchange(scene->sound_cues, {})) {
            const auto [slot, code] = split_cue(cue);
            play_effect(music, slot, code);
        }
    }

    for (const KeptSound& k : std::exchange(data->kept_sound_requests, {})) {
        const std::uint32_t mask = music.effects->trigger_effect(vab::kMapBankSlot, k.code);
        // An index past the table still sounds its effect, but its mask is not stored and a later
        // stop finds 0.
        if (k.index < kKeptMasks) music.kept[k.index] = mask;
        print(kept_sound_line(k.code, mask, k.index));
    }
    // Follows the kept requests, so a sound kept and stopped in the same step is started and then
    // faded by its new mask.
    for (const std::uint64_t index : std::exchange(data->stop_kept_requests, {})) {
        const std::uint32_t mask = index < kKeptMasks ? music.kept[index] : 0;
        music.effects->fade_voices(mask);
        print(stop_kept_line(index, mask));
    }
}

void stop_music(engine::World& world) {
    // The music system may start a song again on its next step if one is still wanted.
    if (auto state = world.resource_mut<Music>()) stop_current(world, *state);
}

void AudioPlugin::build(engine::App& app) const {
    engine::add_audio_source<MusicSource>(app);
    engine::add_audio_source<EffectsSource>(app);
    engine::add_audio_source<PcmSource>(app);
    // The effects synthesiser stays empty here and is made on the effects system's first run.
    app.insert_resource(Music{.sound_on = sound_on, .capture = capture});
    app.add_system(engine::FixedPreUpdate, music_system);
    app.add_system(engine::FixedPreUpdate, effects_system);
}

}  // namespace kq::audio
