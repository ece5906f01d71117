// Posing a creature: the posed mesh of a 30-bone, 600-triangle creature
// (rebuilt after every animation step of every creature on screen), and one
// animation step of the same skeleton with every channel moving.
#include <benchmark/benchmark.h>
#include <cstdint>
#include <vector>

#include "formats/psx/anim.hpp"
#include "formats/psx/model.hpp"
#include "support/bench_creature.hpp"

namespace {

using namespace kq;

void BM_BuildPosedMesh(benchmark::State& state) {
    const model::TmdModel model = test::bench_creature_model();
    const auto skeleton = test::bench_creature_skeleton();
    const auto poses = test::bench_creature_poses();
    std::size_t triangles = 0;
    for (auto _ : state) {
        auto mesh = model::build_posed_mesh(model, skeleton, poses);
        triangles = mesh->triangles.size();
        benchmark::DoNotOptimize(mesh);
    }
    state.counters["triangles"] = static_cast<double>(triangles);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(triangles));
}
BENCHMARK(BM_BuildPosedMesh);

// An endless loop over a keyframe that moves every channel of every bone.
void BM_AdvanceFrame(benchmark::State& state) {
    const test::Bytes section = test::bench_creature_animation();
    anim::AnimPlayer player(section, test::bench_creature_poses(), {512, 256});
    (void)anim::start_animation(player, 0);
    for (auto _ : state) benchmark::DoNotOptimize(anim::advance_frame(player));
}
BENCHMARK(BM_AdvanceFrame);

}  // namespace
BENCHMARK_MAIN();
