// The fixed data set: load_game_data on the complete synthetic test disc,
// from an opened image to the finished data set, and on the same disc with
// its archives grown to a full game's scale (a full effect file of 256
// records, whole voice and battle archives, fixed banks with 192 KiB of
// samples each, megabytes of textures and music). Besides the time it
// reports the peak of the heap bytes one load holds at once (every
// allocation of the program is counted) and the process's peak resident size.
#include <atomic>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <malloc.h>
#include <new>
#include <string>
#include <unistd.h>

#include "disc/image.hpp"
#include "game/main/game_data.hpp"
#include "support/efe_builder.hpp"
#include "support/seq_builder.hpp"
#include "support/test_disc.hpp"
#include "support/test_layouts.hpp"
#include "support/vab_builder.hpp"

namespace {

std::atomic<std::size_t> g_live_bytes{0};
std::atomic<std::size_t> g_peak_bytes{0};

void* counted_alloc(std::size_t size) {
    void* p = std::malloc(size == 0 ? 1 : size);
    if (!p) throw std::bad_alloc();
    const std::size_t live = g_live_bytes += malloc_usable_size(p);
    std::size_t peak = g_peak_bytes.load();
    while (live > peak && !g_peak_bytes.compare_exchange_weak(peak, live)) {}
    return p;
}

void counted_free(void* p) {
    if (!p) return;
    g_live_bytes -= malloc_usable_size(p);
    std::free(p);
}

}  // namespace

void* operator new(std::size_t size) { return counted_alloc(size); }
void* operator new[](std::size_t size) { return counted_alloc(size); }
void operator delete(void* p) noexcept { counted_free(p); }
void operator delete[](void* p) noexcept { counted_free(p); }
void operator delete(void* p, std::size_t) noexcept { counted_free(p); }
void operator delete[](void* p, std::size_t) noexcept { counted_free(p); }

namespace {

struct TestDiscFile {
    std::FILE* file = nullptr;
    kq::test::Bytes exe;
};

using kq::test::Bytes;

// A marked bank with three more bodies of 64 KiB each.
Bytes large_bank(std::uint8_t marker) {
    kq::test::VabBuilder bank = kq::test::marked_bank(marker);
    for (int i = 0; i < 3; ++i) bank.body(kq::test::constant_adpcm(4096, static_cast<std::uint8_t>(i + 1), 2));
    return bank.vhb();
}

Bytes full_size_image() {
    using namespace kq::test;
    DiscBuilder disc = test_disc_builder();
    const kq::vab::SoundData sound = marked_sound_data(66, 180);
    disc.add_file("/SOUND/VHB/VLALL.VHB", sound.vl_all);
    disc.add_file("/SOUND/VHB/VBALL.VHB", sound.vb_all);
    disc.add_file("/SOUND/VHB/ESALL.VHB", Bytes(1536 * 1024, 0));
    disc.add_file("/SOUND/VHB/FAALL.VHB", build_fa_all(std::vector<Bytes>(8, marked_bank(60).vhb())));
    const char* fixed_banks[] = {"SS", "SL", "SB"};
    for (std::size_t i = 0; i < 3; ++i) {
        disc.add_file(std::string("/SOUND/VHB/") + fixed_banks[i] + ".VHB", large_bank(kTestDiscFixedBankMarks[i]));
    }
    Bytes efe;
    for (int i = 0; i < 256; ++i) {
        const Bytes block = EfeBlock::with_code(EfeCode().end(), 8192).build(kq::efe::kBlockSize);
        efe.insert(efe.end(), block.begin(), block.end());
    }
    disc.add_file(std::string(kTestDiscEfedat), efe);
    disc.add_file(std::string(kTestDiscAlltim), Bytes(4 * 1024 * 1024, 0));
    return disc.build().image;
}

TestDiscFile make_disc_file(const Bytes& image) {
    TestDiscFile d;
    d.file = std::tmpfile();
    std::fwrite(image.data(), 1, image.size(), d.file);
    std::fflush(d.file);
    d.exe = kq::test::test_disc_boot_exe();
    kq::test::register_test_disc_layout();
    return d;
}

TestDiscFile& test_disc_file() {
    static TestDiscFile disc = make_disc_file(kq::test::build_test_disc());
    return disc;
}

TestDiscFile& full_size_file() {
    static TestDiscFile disc = make_disc_file(full_size_image());
    return disc;
}

kq::disc::DiscImage reopen(const TestDiscFile& disc) {
    const int fd = ::dup(fileno(disc.file));
    return kq::disc::open_image(fdopen(fd, "rb")).value();
}

// A field of /proc/self/status in kB ("VmHWM", "VmRSS").
double status_kb(const std::string& field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(field + ":", 0) == 0) return std::stod(line.substr(field.size() + 1));
    }
    return 0;
}

void load(benchmark::State& state, const TestDiscFile& disc) {
    for (auto _ : state) {
        auto data = kq::main::load_game_data(reopen(disc), disc.exe, "VELK");
        if (!data) {
            state.SkipWithError(data.error().message.c_str());
            break;
        }
        benchmark::DoNotOptimize(data);
    }

    // One more load, alone, for its memory.
    const std::size_t before = g_live_bytes.load();
    g_peak_bytes = before;
    std::size_t kept = 0;
    {
        auto data = kq::main::load_game_data(reopen(disc), disc.exe, "VELK");
        benchmark::DoNotOptimize(data);
        kept = g_live_bytes.load() - before;
    }
    state.counters["load_peak_MB"] = static_cast<double>(g_peak_bytes.load() - before) / (1024.0 * 1024.0);
    state.counters["kept_MB"] = static_cast<double>(kept) / (1024.0 * 1024.0);
    state.counters["process_peak_MB"] = status_kb("VmHWM") / 1024.0;
}
void BM_LoadGameData(benchmark::State& state) { load(state, test_disc_file()); }
BENCHMARK(BM_LoadGameData)->Unit(benchmark::kMillisecond);

void BM_LoadGameDataFullSize(benchmark::State& state) { load(state, full_size_file()); }
BENCHMARK(BM_LoadGameDataFullSize)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
