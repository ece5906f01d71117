// The sound of a recorded run: 24 music voices and 14 effect voices mixed
// together through the audio module's streams and the capture step, 50
// field steps (three seconds) an iteration. The "realtime" counter is
// seconds of sound produced per second: the multiple of real time on one
// core.
#include <benchmark/benchmark.h>
#include <bit>

#include "formats/audio/music.hpp"
#include "game/audio/audio.hpp"
#include "game/record/record.hpp"
#include "support/synth_fixtures.hpp"

namespace {

using namespace kq;

void BM_MusicAndEffectsThroughTheCapture(benchmark::State& state) {
    auto song = music::parse_seq(test::chord_song(24));
    if (!song) {
        state.SkipWithError(song.error().message.c_str());
        return;
    }
    const audio::MusicSource source{std::make_shared<const music::Sequence>(std::move(*song)),
                                    test::shared_bank(test::opening_bank()), false};
    auto synth = std::make_shared<music::SharedEffectsSynth>();
    vab::BankList banks;
    vab::store_bank(banks, 4, test::shared_bank(test::opening_bank()));
    synth->copy_banks(banks);
    // Program 0's one tone tops out at note 127: fourteen effect voices.
    std::uint32_t voices = 0;
    for (int i = 0; i < 14; ++i) voices |= synth->trigger_effect(4, 127);

    record::SoundCapture capture;
    capture.music = std::make_unique<audio::MusicStream>(source);
    capture.music_current = true;
    capture.effects = std::make_unique<audio::EffectsStream>(synth);
    auto file = record::create_file("/dev/null");
    if (!file) {
        state.SkipWithError(file.error().message.c_str());
        return;
    }
    capture.out = std::make_shared<record::PcmFile>(std::move(*file));

    constexpr int kSteps = 50;
    for (auto _ : state) {
        for (int s = 0; s < kSteps; ++s) record::capture_step(capture, record::kCaptureFramesPerStep);
    }
    const std::uint32_t busy = synth->with_lock([](music::EffectsSynth& s) {
        std::uint32_t n = 0;
        for (const music::Voice& v : s.pool.voices) n += v.state != music::VoiceState::Idle ? 1 : 0;
        return n;
    });
    if (std::popcount(voices) != 14 || busy != 14) state.SkipWithError("the effect voices went idle");
    state.counters["realtime"] =
        benchmark::Counter(kSteps * record::kCaptureFramesPerStep / 44100.0 * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MusicAndEffectsThroughTheCapture)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
