// Cutting textures out of the VRAM (a 256 x 256 page texel by texel, as mesh
// and sprite builders do), converting a TIM to RGBA, and reading a TMD model.
#include <benchmark/benchmark.h>
#include <cstdint>
#include <random>
#include <vector>

#include "formats/psx/model.hpp"
#include "formats/psx/tim.hpp"
#include "formats/psx/vram.hpp"
#include "support/tim_builder.hpp"
#include "support/tmd_builder.hpp"

namespace {

// The seed is fixed, so each run samples the same picture; a pixel keeps the low 16 bits of one
// 32-bit draw.
kq::vram::Vram noisy_vram() {
    kq::vram::Vram vram = kq::vram::new_vram();
    std::mt19937 rng(9);
    for (auto& p : vram.pixels()) p = static_cast<std::uint16_t>(rng());
    return vram;
}

// One 256 x 256 page: argument 0, 1, 2 is the texel depth.
void BM_SamplePage(benchmark::State& state) {
    const kq::vram::Vram vram = noisy_vram();
    // Bits 0 to 3 hold the page's x in steps of 64 (15 * 64 = 960), bit 4 its y of 256, bits 7 and
    // 8 the depth. At 4 bits the 256 texels take 64 VRAM pixels and end exactly at 1024; at 8 and
    // 15 bits they take 128 and 256 and run past the edge.
    const auto tsb = static_cast<std::uint16_t>(15 | (1 << 4) | (state.range(0) << 7));  // x 960: 8- and 15-bit wrap
    // The palette's x counts in steps of 16, so this is x 32, y 480.
    const kq::vram::ClutWord clut(static_cast<std::uint16_t>(2 | (480 << 6)));
    for (auto _ : state) {
        std::uint32_t sum = 0;
        for (std::uint32_t v = 0; v < 256; ++v) {
            // The sum depends on every texel, so the compiler cannot drop the reads once it is
            // handed to DoNotOptimize.
            for (std::uint32_t u = 0; u < 256; ++u) sum += *kq::vram::sample_texel(vram, tsb, clut, u, v);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 256 * 256);
}
BENCHMARK(BM_SamplePage)->Arg(0)->Arg(1)->Arg(2);

void BM_TimToRgba4Bit(benchmark::State& state) {
    std::mt19937 rng(3);
    std::vector<std::uint8_t> indices(256 * 256);
    // Masking to 0..15 keeps each index inside the 16-entry palette below.
    for (auto& i : indices) i = static_cast<std::uint8_t>(rng() & 15);
    std::vector<std::uint16_t> clut(16);
    for (auto& c : clut) c = static_cast<std::uint16_t>(rng());
    const auto file = kq::test::build_tim(kq::test::tim4(0, 0, 256, 256, indices, 0, 480, clut));
    const auto tim = kq::tim::parse(file);
    // Building and parsing happen once, before the loop, so only the conversion is timed.
    for (auto _ : state) benchmark::DoNotOptimize(kq::tim::to_rgba(*tim, 0));
    state.SetItemsProcessed(state.iterations() * 256 * 256);
}
BENCHMARK(BM_TimToRgba4Bit);

// A creature-sized model: 10 objects of 100 vertices, 40 normals and 150
// lit gouraud textured quads each.
void BM_ParseTmd(benchmark::State& state) {
    using namespace kq::test;
    TmdParts parts;
    std::mt19937 rng(4);
    for (int o = 0; o < 10; ++o) {
        TmdObjectParts object;
        for (int i = 0; i < 100; ++i) object.vertices.push_back({std::int16_t(i), std::int16_t(-i), std::int16_t(o)});
        for (int i = 0; i < 40; ++i) object.normals.push_back({0, 0, 4096});
        for (int p = 0; p < 150; ++p) {
            TmdPolygon quad{.mode = 0x3c, .uvs = {1, 2, 3, 4}, .clut = 0x7a08, .tpage = 0x15};
            for (int k = 0; k < 4; ++k) {
                // The remainders match the 100 vertices and 40 normals pushed above; change them
                // together, or corners could point past the end of those lists.
                quad.vertices[k] = static_cast<std::uint16_t>(rng() % 100);
                quad.normals[k] = static_cast<std::uint16_t>(rng() % 40);
            }
            object.packets.push_back(packet(quad));
        }
        parts.objects.push_back(std::move(object));
    }
    const Bytes file = build_tmd(parts);
    for (auto _ : state) benchmark::DoNotOptimize(kq::model::parse_tmd(file));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(file.size()));
}
BENCHMARK(BM_ParseTmd);

}  // namespace

BENCHMARK_MAIN();
