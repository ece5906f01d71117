// The software synthesiser: one second of 44,100 Hz stereo with every voice
// of a pool sounding, rendered in the audio side's blocks of 1024 frames.
// The "realtime" counter is seconds of sound rendered per second: the
// multiple of real time on one core.
#include <algorithm>
#include <benchmark/benchmark.h>
#include <vector>

#include "formats/audio/music.hpp"
#include "support/synth_fixtures.hpp"

namespace {

using namespace kq;

void render_second(benchmark::State& state, auto&& render_block, auto&& busy) {
    std::vector<std::int16_t> block(2 * music::kBlockFrames);
    for (auto _ : state) {
        for (std::size_t at = 0; at < music::kSampleRate; at += music::kBlockFrames) {
            const std::size_t n = std::min(music::kBlockFrames, music::kSampleRate - at);
            render_block(std::span(block).first(2 * n));
        }
        benchmark::DoNotOptimize(block.data());
    }
    if (busy() != static_cast<std::size_t>(state.range(0))) state.SkipWithError("voices went idle");
    state.counters["realtime"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["voices"] = static_cast<double>(busy());
}

std::size_t busy_voices(const music::VoicePool& pool) {
    return static_cast<std::size_t>(std::count_if(pool.voices.begin(), pool.voices.end(), [](const music::Voice& v) {
        return v.state != music::VoiceState::Idle;
    }));
}

void BM_MusicPlayerSecond(benchmark::State& state) {
    const auto song = music::parse_seq(test::chord_song(static_cast<std::size_t>(state.range(0))));
    if (!song) {
        state.SkipWithError(song.error().message.c_str());
        return;
    }
    music::MusicPlayer player = music::new_music_player(*song, test::shared_bank(test::opening_bank()), false);
    render_second(
        state, [&](std::span<std::int16_t> frames) { music::render_stereo(player, frames); },
        [&] { return busy_voices(player.pool); });
}
BENCHMARK(BM_MusicPlayerSecond)->Arg(24)->Unit(benchmark::kMillisecond);

void BM_EffectsSynthSecond(benchmark::State& state) {
    // Effects play on voices 10..23 only: 14 at most.
    vab::BankList list;
    vab::store_bank(list, 4, test::shared_bank(test::opening_bank()));
    music::SharedEffectsSynth synth;
    synth.copy_banks(list);
    // Program 0's one tone tops out at note 127.
    for (std::int64_t i = 0; i < state.range(0); ++i) synth.trigger_effect(4, 127);
    render_second(
        state, [&](std::span<std::int16_t> frames) { synth.mix_stereo_i16(frames); },
        [&] { return synth.with_lock([](music::EffectsSynth& s) { return busy_voices(s.pool); }); });
}
BENCHMARK(BM_EffectsSynthSecond)->Arg(14)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
