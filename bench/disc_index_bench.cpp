// Builds the index of synthetic images of 300, 3,000 and 30,000 files (30
// files a directory, written sparse, each image about 600 MB of file data)
// and looks every path up, once as written and once in lower case.
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "disc/index.hpp"
#include "support/disc_builder.hpp"

namespace {

constexpr int kFilesPerDirectory = 30;
constexpr std::uint64_t kFileBytes = 600ull * 1024 * 1024;

struct CdImage {
    std::FILE* file = nullptr;
    std::vector<std::string> paths;
    std::vector<std::string> lower_paths;
    std::uint32_t sectors = 0;
};

const CdImage& cd_image(int files) {
    static std::map<int, std::unique_ptr<CdImage>> images;
    auto& slot = images[files];
    if (slot) return *slot;
    slot = std::make_unique<CdImage>();
    CdImage& c = *slot;
    kq::test::DiscBuilder builder;
    const auto size = static_cast<std::uint32_t>(kFileBytes / static_cast<std::uint64_t>(files));
    for (int n = 0; n < files; ++n) {
        const std::string path =
            "/DIR" + std::to_string(n / kFilesPerDirectory) + "/FILE" + std::to_string(n % kFilesPerDirectory) + ".BIN";
        builder.add_placeholder(path, size);
        c.paths.push_back(path);
        std::string lower = path;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](char ch) { return (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch; });
        c.lower_paths.push_back(lower);
    }
    c.file = std::tmpfile();
    c.sectors = builder.write_sparse(c.file).value();
    return c;
}

kq::disc::DiscImage reopen(int files) {
    // open_image takes ownership: give it its own handle on the same file.
    const int fd = ::dup(fileno(cd_image(files).file));
    return kq::disc::open_image(fdopen(fd, "rb")).value();
}

void BM_BuildIndex(benchmark::State& state) {
    const int files = static_cast<int>(state.range(0));
    auto image = reopen(files);
    for (auto _ : state) {
        auto index = kq::disc::build_index(image);
        benchmark::DoNotOptimize(index);
        if (!index) state.SkipWithError(index.error().message.c_str());
    }
    state.counters["image_MB"] = static_cast<double>(cd_image(files).sectors) * 2352.0 / 1e6;
}
BENCHMARK(BM_BuildIndex)->ArgName("files")->Arg(300)->Arg(3000)->Arg(30000)->Unit(benchmark::kMillisecond);

// Every path of the disc looked up once; the time is for all of them.
void BM_FindEveryPath(benchmark::State& state) {
    const int files = static_cast<int>(state.range(0));
    const auto& paths = state.range(1) != 0 ? cd_image(files).lower_paths : cd_image(files).paths;
    auto image = reopen(files);
    const auto index = kq::disc::build_index(image).value();
    for (auto _ : state) {
        for (const auto& path : paths) {
            auto entry = kq::disc::find_file(index, path);
            if (!entry) state.SkipWithError(entry.error().message.c_str());
            benchmark::DoNotOptimize(entry);
        }
    }
    state.counters["per_lookup"] = benchmark::Counter(
        static_cast<double>(paths.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FindEveryPath)
    ->ArgNames({"files", "lower"})
    ->ArgsProduct({{300, 3000, 30000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
