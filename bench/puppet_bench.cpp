// Puppet frames a second: one run of the puppet animation system for one
// 30-bone, 600-triangle creature (the animation step, the pose and the
// rewrite of its meshes), and the same with a blink every second frame, which
// cuts its texture page again. The field's goal of 5,000 frames a second
// carries about ten puppets.
#include <benchmark/benchmark.h>

#include "engine/assets.hpp"
#include "engine/world.hpp"
#include "game/props/puppet.hpp"
#include "game/story/title_view.hpp"
#include "support/bench_creature.hpp"

namespace {

using namespace kq;

void BM_PuppetFrame(benchmark::State& state) {
    engine::World world;
    engine::Commands commands = world.commands();
    const engine::Entity root =
        title_view::spawn_model(commands, engine::assets<engine::Mesh>(world), engine::assets<engine::Material>(world),
                                engine::assets<engine::Image>(world), test::bench_creature(), true, 0)
            .value();
    world.apply_commands();
    if (state.range(0) != 0) {
        world.get_mut<puppet::Puppet>(root)->blink = puppet::Blink{.enabled = true, .x = 768, .y = 0, .width = 16};
    }
    puppet::AnimatePuppets animate;
    for (auto _ : state) {
        if (!animate(world)) {
            state.SkipWithError("the animation failed");
            return;
        }
    }
    state.counters["frames_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["parts"] = static_cast<double>(world.get<puppet::Puppet>(root)->parts.size());
}
BENCHMARK(BM_PuppetFrame)->Arg(0)->Arg(1)->ArgName("blink");

}  // namespace
BENCHMARK_MAIN();
