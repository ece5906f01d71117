// Posing a mesh: 10,000 vertices carried by a bone matrix (as a posed mesh
// is each frame), building bone matrices, and lighting vertex normals.
#include <benchmark/benchmark.h>
#include <random>
#include <vector>

#include "formats/psx/gte.hpp"
#include "formats/psx/lights.hpp"
#include "formats/psx/vecmath.hpp"

namespace {

using kq::gte::AngleTriple;
using kq::gte::FixedMatrix;
using kq::gte::Vec3;

constexpr int kVertices = 10'000;

std::vector<Vec3> vertices() {
    // The constant seed gives every benchmark here the same vertices, run after run. Both bounds
    // are inclusive, so coordinates run from -2000 to 2000.
    std::mt19937 rng(5);
    std::uniform_int_distribution<std::int32_t> c(-2000, 2000);
    std::vector<Vec3> v(kVertices);
    for (auto& p : v) p = {c(rng), c(rng), c(rng)};
    return v;
}

FixedMatrix bone() {
    FixedMatrix m =
        kq::gte::scale_matrix_rows(kq::gte::rot_matrix(AngleTriple::of(300, -700, 1500)), {4096, 5000, 3500});
    // Set after the scaling, so the translation itself is not scaled.
    m.t = {120, -40, 900};
    return m;
}

void BM_TransformVertices(benchmark::State& state) {
    const auto in = vertices();
    const FixedMatrix m = bone();
    std::vector<Vec3> out(in.size());
    for (auto _ : state) {
        for (std::size_t i = 0; i < in.size(); ++i) {
            const Vec3 p = kq::gte::apply_matrix(m, in[i]);
            // The translation is added here, component by component, while BM_TransformVertices16
            // passes the matrix and its translation to one call. Both use the same input and count
            // vertices as items, so their rates compare directly.
            out[i] = {p[0] + m.t[0], p[1] + m.t[1], p[2] + m.t[2]};
        }
        benchmark::DoNotOptimize(out.data());
        // Makes the compiler treat the writes to out as observed; otherwise it could drop the work
        // of a pass whose results nobody reads.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kVertices);
}
BENCHMARK(BM_TransformVertices)->Unit(benchmark::kMicrosecond);

void BM_TransformVertices16(benchmark::State& state) {
    const auto in = vertices();
    const FixedMatrix m = bone();
    std::vector<Vec3> out(in.size());
    for (auto _ : state) {
        for (std::size_t i = 0; i < in.size(); ++i) out[i] = kq::vecmath::apply_matrix_translate(m, in[i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kVertices);
}
BENCHMARK(BM_TransformVertices16)->Unit(benchmark::kMicrosecond);

void BM_BoneMatrix(benchmark::State& state) {
    std::int32_t a = 0;
    for (auto _ : state) {
        // Changing the angle on each pass keeps the matrix from being computed once and reused.
        // The mask holds a within 0 to 4095: after 4074 comes 4171, which wraps to 75. As 97 is
        // odd, all 4096 values occur before one repeats.
        a = (a + 97) & 0xfff;
        FixedMatrix m =
            kq::gte::scale_matrix_rows(kq::gte::rot_matrix(AngleTriple::of(a, 2 * a, 3 * a)), {4096, 4096, 4096});
        benchmark::DoNotOptimize(m);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BoneMatrix);

void BM_ShadeNormals(benchmark::State& state) {
    const auto in = vertices();
    std::vector<std::array<float, 3>> normals(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        const float x = static_cast<float>(in[i][0]), y = static_cast<float>(in[i][1]),
                    z = static_cast<float>(in[i][2]);
        // The lower bound matters only for a vertex at the origin, which becomes a zero normal
        // instead of NaN from 0 / 0. Any other integer vertex has a length of at least 1.
        const float len = std::max(1e-3f, std::sqrt(x * x + y * y + z * z));
        normals[i] = {x / len, y / len, z / len};
    }
    const kq::lights::LightRig rig =
        kq::lights::light_rig({.x = 0, .y = -100, .z = 0, .r = 255, .g = 240, .b = 200},
                              {.x = 50, .y = 0, .z = 50, .r = 60, .g = 60, .b = 90},
                              {.x = -50, .y = 20, .z = 0, .r = 40, .g = 20, .b = 20}, 0x400);
    std::vector<std::uint32_t> out(in.size());
    for (auto _ : state) {
        // Only the normal varies between calls; the rig and the colour stay the same, and the
        // normals were prepared outside the timed loop.
        for (std::size_t i = 0; i < in.size(); ++i) out[i] = kq::lights::shade_normal(rig, normals[i], 0x00808080);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kVertices);
}
BENCHMARK(BM_ShadeNormals)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
