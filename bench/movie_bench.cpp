// Movies: decoding 300 frames of 320 x 240 video and 10 s of stereo XA sound
// at 37,800 Hz, beside ffmpeg (one thread) on the same stream in the same run.
// The counters give frames a second and the multiple of real time (15 frames
// a second for the video, the sound's own length for the audio); the ffmpeg
// figures are net of its start, measured on a stream of one frame.
//
// Two streams: "encoded" cycles the frames of the movie made by an
// open-source PlayStation encoder (tests/data/encoded), "noisy" holds frames
// built here from pictures with gradients and strong per-pixel noise, far
// denser in coefficients than film.
#include <benchmark/benchmark.h>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "formats/movie/movie.hpp"
#include "support/ffmpeg_reference.hpp"
#include "support/str_builder.hpp"

namespace {

using kq::movie::StrMovie;

constexpr int kFrames = 300;
constexpr std::uint16_t kWidth = 320;
constexpr std::uint16_t kHeight = 240;
constexpr double kSoundSeconds = 10.0;
constexpr double kMovieFps = 15.0;

struct Input {
    std::vector<kq::disc::RawSector> sectors;
    kq::test::Bytes file;
    kq::test::Bytes tiny_file;  // one frame and one audio sector: ffmpeg's start
    StrMovie movie;
    std::vector<std::pair<std::uint8_t, kq::test::Bytes>> audio;  // coding and data of each audio sector
};

std::vector<kq::test::Bytes> encoded_pictures() {
    std::ifstream in(std::string(KQ_TESTDATA_DIR) + "/encoded/testsrc-320x240-15fps-xa37800.str", std::ios::binary);
    const kq::test::Bytes file(std::istreambuf_iterator<char>(in), {});
    auto movie = kq::movie::read_str_stream(kq::test::str_sectors(file));
    if (!movie || movie->frames.empty()) std::abort();
    std::vector<kq::test::Bytes> out;
    for (auto& f : movie->frames) out.push_back(std::move(f.bitstream));
    return out;
}

std::vector<kq::test::Bytes> noisy_pictures() {
    std::vector<kq::test::Bytes> out;
    for (unsigned p = 0; p < 30; ++p) {
        out.push_back(kq::test::encode_mdec_frame(kq::test::test_picture(kWidth, kHeight, p), 2, 4));
    }
    return out;
}

Input make_input(const std::vector<kq::test::Bytes>& pictures) {
    Input i;
    kq::test::StrSpec spec;
    spec.width = kWidth;
    spec.height = kHeight;
    for (int f = 0; f < kFrames; ++f) spec.frames.push_back(pictures[static_cast<std::size_t>(f) % pictures.size()]);
    spec.coding = 0x01;
    spec.pcm = kq::test::test_tone(37800, 2, kSoundSeconds);
    spec.audio_interval = 8;
    i.sectors = kq::test::build_str_stream(spec);
    i.file = kq::test::str_file_bytes(i.sectors);
    for (const auto& s : i.sectors) {
        const auto sector = kq::movie::classify_sector(s);
        if (const auto* a = std::get_if<kq::movie::StrAudio>(&sector)) {
            i.audio.emplace_back(a->coding, kq::test::Bytes(a->data.begin(), a->data.end()));
        }
    }
    auto movie = kq::movie::read_str_stream(i.sectors);
    if (!movie || movie->frames.size() != kFrames) std::abort();
    i.movie = std::move(*movie);

    kq::test::StrSpec tiny = spec;
    tiny.frames.resize(1);
    tiny.pcm.resize(kq::test::kXaSamplesPerSector);
    i.tiny_file = kq::test::str_file_bytes(kq::test::build_str_stream(tiny));
    return i;
}

const Input& input(bool noisy) {
    static const Input encoded = make_input(encoded_pictures());
    static const Input dense = make_input(noisy_pictures());
    return noisy ? dense : encoded;
}

void BM_DecodeFrames(benchmark::State& state) {
    const Input& in = input(state.range(0) != 0);
    for (auto _ : state) {
        for (const auto& frame : in.movie.frames) {
            auto rgba = kq::movie::decode_frame(frame.bitstream, frame.width, frame.height);
            if (!rgba) state.SkipWithError(rgba.error().message.c_str());
            benchmark::DoNotOptimize(rgba->data());
        }
    }
    state.counters["frames_per_second"] = benchmark::Counter(kFrames, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["x_real_time"] =
        benchmark::Counter(kFrames / kMovieFps, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_DecodeFrames)->ArgName("noisy")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_DecodeXa(benchmark::State& state) {
    const Input& in = input(false);
    std::vector<std::int16_t> out;
    out.reserve(in.audio.size() * kq::test::kXaSamplesPerSector);
    for (auto _ : state) {
        out.clear();
        kq::movie::XaHistory history;
        for (const auto& [coding, data] : in.audio) kq::movie::decode_xa_adpcm(history, coding, data, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["x_real_time"] = benchmark::Counter(static_cast<double>(in.audio.size() * 2016) / 37800.0,
                                                       benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_DecodeXa)->Unit(benchmark::kMillisecond);

// Sorting the sectors into frames and decoding the sound, as a player does
// before it shows the first frame.
void BM_ReadStream(benchmark::State& state) {
    const Input& in = input(false);
    for (auto _ : state) {
        auto movie = kq::movie::read_str_stream(in.sectors);
        benchmark::DoNotOptimize(movie->samples.data());
    }
}
BENCHMARK(BM_ReadStream)->Unit(benchmark::kMillisecond);

// ffmpeg's user time for the stream chosen by `map`, less its time for the
// one-frame stream.
void ffmpeg_bench(benchmark::State& state, const Input& in, const char* map, double units, double real_seconds) {
    double net_total = 0;
    for (auto _ : state) {
        auto full = kq::test::ffmpeg_decode_seconds(in.file, map);
        auto start = kq::test::ffmpeg_decode_seconds(in.tiny_file, map);
        if (!full || !start) {
            state.SkipWithError("ffmpeg did not run");
            break;
        }
        const double net = std::max(*full - *start, 1e-3);
        net_total += net;
        state.SetIterationTime(net);
    }
    const double per_run = net_total / static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
    if (units > 0) state.counters["frames_per_second"] = units / per_run;
    state.counters["x_real_time"] = real_seconds / per_run;
}

void BM_FfmpegFrames(benchmark::State& state) {
    ffmpeg_bench(state, input(state.range(0) != 0), "0:v", kFrames, kFrames / kMovieFps);
}
BENCHMARK(BM_FfmpegFrames)
    ->ArgName("noisy")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

void BM_FfmpegXa(benchmark::State& state) {
    const Input& in = input(false);
    ffmpeg_bench(state, in, "0:a", 0, static_cast<double>(in.audio.size() * 2016) / 37800.0);
}
BENCHMARK(BM_FfmpegXa)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
