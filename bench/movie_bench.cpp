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
//
// BM_RatioToFfmpeg gives this decoder's speed as a share of ffmpeg's (one
// thread), both timed as CPU time side by side in each iteration.
// BM_MoviePeakHeap plays movies of 300 and 3,000 frames with sound all along
// from a disc image, read a frame at a time or all at once, and gives the
// peak of the heap during the run beside the decoded sound's own size.
#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <malloc.h>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <unistd.h>
#include <vector>

#include "disc/index.hpp"
#include "formats/movie/movie.hpp"
#include "support/disc_builder.hpp"
#include "support/ffmpeg_reference.hpp"
#include "support/str_builder.hpp"

// ---------------------------------------------------------------------------
// The heap in use, counted at every allocation of the program.

namespace heap {
std::atomic<std::int64_t> in_use{0};
std::atomic<std::int64_t> peak{0};

void add(void* p) {
    const auto now = in_use.fetch_add(static_cast<std::int64_t>(malloc_usable_size(p))) +
                     static_cast<std::int64_t>(malloc_usable_size(p));
    auto seen = peak.load();
    while (now > seen && !peak.compare_exchange_weak(seen, now)) {}
}

void remove(void* p) {
    if (p != nullptr) in_use.fetch_sub(static_cast<std::int64_t>(malloc_usable_size(p)));
}
}  // namespace heap

[[gnu::noinline]] void* operator new(std::size_t n) {
    void* p = std::malloc(n == 0 ? 1 : n);
    if (p == nullptr) throw std::bad_alloc();
    heap::add(p);
    return p;
}
[[gnu::noinline]] void* operator new(std::size_t n, std::align_val_t align) {
    const auto a = static_cast<std::size_t>(align);
    void* p = std::aligned_alloc(a, (std::max<std::size_t>(n, 1) + a - 1) / a * a);
    if (p == nullptr) throw std::bad_alloc();
    heap::add(p);
    return p;
}
[[gnu::noinline]] void operator delete(void* p) noexcept {
    heap::remove(p);
    std::free(p);
}
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept {
    heap::remove(p);
    std::free(p);
}
[[gnu::noinline]] void operator delete(void* p, std::align_val_t) noexcept {
    heap::remove(p);
    std::free(p);
}
[[gnu::noinline]] void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    heap::remove(p);
    std::free(p);
}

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

// The pass over the sectors and the decoding of the whole sound, as a player
// does before it shows the first frame.
void BM_OpenStream(benchmark::State& state) {
    const Input& in = input(false);
    const kq::movie::SectorReader read = kq::movie::span_sector_reader(in.sectors);
    for (auto _ : state) {
        auto index = kq::movie::index_str_stream(read, static_cast<std::uint32_t>(in.sectors.size()));
        auto sound = kq::movie::read_str_sound(read, *index);
        benchmark::DoNotOptimize(sound->data());
    }
}
BENCHMARK(BM_OpenStream)->Unit(benchmark::kMillisecond);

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

double thread_seconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// Each iteration times ffmpeg on the stream (net of its start) and this
// decoder on the same frames (a second pass, the first warms the caches),
// one after the other; the ratio is ffmpeg's time over this decoder's, the
// median of the iterations.
void BM_RatioToFfmpeg(benchmark::State& state) {
    const Input& in = input(state.range(0) != 0);
    std::vector<double> ratios;
    std::vector<double> ours;
    std::vector<double> theirs;
    for (auto _ : state) {
        auto full = kq::test::ffmpeg_decode_seconds(in.file, "0:v");
        auto start = kq::test::ffmpeg_decode_seconds(in.tiny_file, "0:v");
        if (!full || !start) {
            state.SkipWithError("ffmpeg did not run");
            break;
        }
        const double ffmpeg = std::max(*full - *start, 1e-3);
        // A pass to warm the caches after ffmpeg's run, then the timed one.
        double own = 0;
        for (int pass = 0; pass < 2; ++pass) {
            const double t0 = thread_seconds();
            for (const auto& frame : in.movie.frames) {
                auto rgba = kq::movie::decode_frame(frame.bitstream, frame.width, frame.height);
                benchmark::DoNotOptimize(rgba->data());
            }
            own = thread_seconds() - t0;
        }
        ratios.push_back(ffmpeg / own);
        ours.push_back(kFrames / own);
        theirs.push_back(kFrames / ffmpeg);
        state.SetIterationTime(own);
    }
    state.counters["ratio_to_ffmpeg"] = median(ratios);
    state.counters["frames_per_second"] = median(ours);
    state.counters["ffmpeg_frames_per_second"] = median(theirs);
}
BENCHMARK(BM_RatioToFfmpeg)
    ->ArgName("noisy")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(7)
    ->Unit(benchmark::kMillisecond);

// A disc image holding a movie of `frames` frames (the encoded stream's
// pictures in turn) with stereo sound at 37,800 Hz all along, in a temporary
// file.
struct MovieDisc {
    std::FILE* file = nullptr;
    std::uint32_t lba = 0;
    std::uint32_t sectors = 0;
};

const MovieDisc& movie_disc(int frames) {
    static std::map<int, MovieDisc> discs;
    auto [it, fresh] = discs.try_emplace(frames);
    if (!fresh) return it->second;
    static const std::vector<kq::test::Bytes> pictures = encoded_pictures();
    MovieDisc& d = it->second;
    {
        kq::test::StrSpec spec;
        spec.width = kWidth;
        spec.height = kHeight;
        for (int f = 0; f < frames; ++f) spec.frames.push_back(pictures[static_cast<std::size_t>(f) % pictures.size()]);
        spec.coding = 0x01;
        spec.pcm = kq::test::test_tone(37800, 2, frames / kMovieFps);
        spec.audio_interval = 8;
        auto sectors = kq::test::build_str_stream(spec);
        d.sectors = static_cast<std::uint32_t>(sectors.size());
        d.lba = 30;
        kq::test::DiscBuilder builder;
        builder.add_raw_file("/MOVIE/M.STR", std::move(sectors), d.sectors * 2048, d.lba);
        d.file = std::tmpfile();
        if (!builder.write_sparse(d.file)) std::abort();
    }
    return d;
}

void BM_MoviePeakHeap(benchmark::State& state) {
    const int frames = static_cast<int>(state.range(0));
    const bool streaming = state.range(1) != 0;
    const MovieDisc& d = movie_disc(frames);
    double peak_mib = 0;
    double sound_mib = 0;
    for (auto _ : state) {
        auto image = kq::disc::open_image(fdopen(::dup(fileno(d.file)), "rb"));
        if (!image) {
            state.SkipWithError(image.error().message.c_str());
            break;
        }
        const std::int64_t base = heap::in_use.load();
        heap::peak.store(base);
        std::size_t shown = 0;
        std::size_t samples = 0;
        if (streaming) {
            const auto read = kq::movie::disc_sector_reader(*image, d.lba, d.sectors);
            auto index = kq::movie::index_str_stream(read, d.sectors);
            auto sound = kq::movie::read_str_sound(read, *index);
            samples = sound->size();
            kq::movie::StrFrame frame;
            for (std::size_t i = 0; i < index->frames.size(); ++i) {
                if (!kq::movie::read_str_frame(read, *index, i, frame)) std::abort();
                auto rgba = kq::movie::decode_frame(frame.bitstream, frame.width, frame.height);
                shown += rgba.has_value();
            }
        } else {
            auto sectors = kq::disc::read_raw_sectors(*image, d.lba, d.sectors);
            auto movie = kq::movie::read_str_stream(*sectors);
            samples = movie->samples.size();
            for (const auto& frame : movie->frames) {
                auto rgba = kq::movie::decode_frame(frame.bitstream, frame.width, frame.height);
                shown += rgba.has_value();
            }
        }
        if (shown != static_cast<std::size_t>(frames)) state.SkipWithError("frames lost");
        peak_mib = static_cast<double>(heap::peak.load() - base) / (1024.0 * 1024.0);
        sound_mib = static_cast<double>(samples * 2) / (1024.0 * 1024.0);
    }
    state.counters["peak_heap_MiB"] = peak_mib;
    state.counters["sound_MiB"] = sound_mib;
    state.counters["peak_beyond_sound_MiB"] = peak_mib - sound_mib;
}
BENCHMARK(BM_MoviePeakHeap)
    ->ArgNames({"frames", "streaming"})
    ->ArgsProduct({{300, 3000}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
