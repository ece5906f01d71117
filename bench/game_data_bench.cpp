// The fixed data set: load_game_data on the complete synthetic test disc,
// from an opened image to the finished data set. Besides the time it reports
// the peak resident memory of one load (the high-water mark is reset just
// before it) and the process's peak.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

#include "disc/image.hpp"
#include "game/main/game_data.hpp"
#include "support/test_disc.hpp"
#include "support/test_layouts.hpp"

namespace {

struct TestDiscFile {
    std::FILE* file = nullptr;
    kq::test::Bytes exe;
};

TestDiscFile& test_disc_file() {
    static TestDiscFile disc = [] {
        TestDiscFile d;
        const kq::test::Bytes image = kq::test::build_test_disc();
        d.file = std::tmpfile();
        std::fwrite(image.data(), 1, image.size(), d.file);
        std::fflush(d.file);
        d.exe = kq::test::test_disc_boot_exe();
        kq::test::register_test_disc_layout();
        return d;
    }();
    return disc;
}

kq::disc::DiscImage reopen() {
    const int fd = ::dup(fileno(test_disc_file().file));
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

void reset_peak() { std::ofstream("/proc/self/clear_refs") << "5"; }

void BM_LoadGameData(benchmark::State& state) {
    const TestDiscFile& disc = test_disc_file();
    for (auto _ : state) {
        auto data = kq::main::load_game_data(reopen(), disc.exe, "VELK");
        if (!data) {
            state.SkipWithError(data.error().message.c_str());
            break;
        }
        benchmark::DoNotOptimize(data);
    }

    // One more load, alone, for its memory.
    const double before_kb = status_kb("VmRSS");
    reset_peak();
    {
        auto data = kq::main::load_game_data(reopen(), disc.exe, "VELK");
        benchmark::DoNotOptimize(data);
    }
    state.counters["load_peak_MB"] = (status_kb("VmHWM") - before_kb) / 1024.0;
    state.counters["process_peak_MB"] = status_kb("VmHWM") / 1024.0;
}
BENCHMARK(BM_LoadGameData)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
