// Builds the index of a CD-sized synthetic image (about 3,000 files in 100
// directories, written sparse) and looks every path up.
#include <benchmark/benchmark.h>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "disc/index.hpp"
#include "support/disc_builder.hpp"

namespace {

struct CdImage {
    std::FILE* file = nullptr;
    std::vector<std::string> paths;
    std::uint32_t sectors = 0;
};

CdImage& cd_image() {
    static CdImage cd = [] {
        CdImage c;
        kq::test::DiscBuilder builder;
        // 100 directories of 30 files, about 200 KiB each: about 700 MB of raw sectors.
        for (int d = 0; d < 100; ++d) {
            for (int f = 0; f < 30; ++f) {
                const std::string path = "/DIR" + std::to_string(d) + "/FILE" + std::to_string(f) + ".BIN";
                builder.add_placeholder(path, 200 * 1024);
                c.paths.push_back(path);
            }
        }
        c.file = std::tmpfile();
        c.sectors = builder.write_sparse(c.file).value();
        return c;
    }();
    return cd;
}

kq::disc::DiscImage reopen() {
    // open_image takes ownership: give it its own handle on the same file.
    const int fd = ::dup(fileno(cd_image().file));
    return kq::disc::open_image(fdopen(fd, "rb")).value();
}

void BM_BuildIndex(benchmark::State& state) {
    auto image = reopen();
    for (auto _ : state) {
        auto index = kq::disc::build_index(image);
        benchmark::DoNotOptimize(index);
        if (!index) state.SkipWithError(index.error().message.c_str());
    }
    state.counters["files"] = static_cast<double>(cd_image().paths.size());
    state.counters["image_MB"] = static_cast<double>(cd_image().sectors) * 2352.0 / 1e6;
}
BENCHMARK(BM_BuildIndex)->Unit(benchmark::kMillisecond);

void BM_FindEveryPath(benchmark::State& state) {
    auto image = reopen();
    const auto index = kq::disc::build_index(image).value();
    for (auto _ : state) {
        for (const auto& path : cd_image().paths) {
            auto entry = kq::disc::find_file(index, path);
            benchmark::DoNotOptimize(entry);
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * cd_image().paths.size()));
}
BENCHMARK(BM_FindEveryPath)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
