// The engine's hot paths: walking a two-component query, spawning and
// despawning entities, and one empty frame of a schedule with 200 systems.
#include <benchmark/benchmark.h>
#include <vector>

#include "engine/app.hpp"
#include "engine/world.hpp"

namespace {

using namespace kq::engine;

struct Position {
    float x = 0, y = 0, z = 0;
};
struct Velocity {
    float x = 1, y = 2, z = 3;
};
struct Marker {};

constexpr int kQueryEntities = 100'000;
constexpr int kSpawnEntities = 10'000;

void BM_QueryTwoComponents(benchmark::State& state) {
    World world;
    for (int i = 0; i < kQueryEntities; ++i) {
        // Every fourth entity has no velocity and one in eight carries a
        // marker the query skips, so the walk meets real misses.
        const Entity e = world.spawn(Position{});
        if (i % 4 != 0) world.insert(e, Velocity{});
        if (i % 8 == 1) world.insert(e, Marker{});
    }
    for (auto _ : state) {
        for (auto [pos, vel] : world.query<Position, const Velocity>()) {
            pos->x += vel.x;
            pos->y += vel.y;
            pos->z += vel.z;
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kQueryEntities);
}
BENCHMARK(BM_QueryTwoComponents);

void BM_QueryTwoComponentsWithout(benchmark::State& state) {
    World world;
    for (int i = 0; i < kQueryEntities; ++i) {
        const Entity e = world.spawn(Position{}, Velocity{});
        if (i % 8 == 1) world.insert(e, Marker{});
    }
    for (auto _ : state) {
        for (auto [pos, vel] : world.query<Position, const Velocity, Without<Marker>>()) pos->x += vel.x;
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kQueryEntities);
}
BENCHMARK(BM_QueryTwoComponentsWithout);

void BM_SpawnDespawn(benchmark::State& state) {
    World world;
    std::vector<Entity> es(kSpawnEntities);
    for (auto _ : state) {
        for (int i = 0; i < kSpawnEntities; ++i) es[static_cast<std::size_t>(i)] = world.spawn(Position{}, Velocity{});
        for (Entity e : es) world.despawn(e);
        world.maintain();
    }
    state.SetItemsProcessed(state.iterations() * kSpawnEntities);
}
BENCHMARK(BM_SpawnDespawn);

void BM_EmptyFrame200Systems(benchmark::State& state) {
    App app;
    app.set_time_mode(TimeMode::Deterministic);
    // 150 per-frame systems and 50 in the fixed step, which runs once a frame.
    for (int i = 0; i < 150; ++i) app.add_system(Update, [](World&) {});
    for (int i = 0; i < 50; ++i) app.add_system(FixedUpdate, [](World&) {});
    app.update();
    for (auto _ : state) app.update();
    state.SetItemsProcessed(state.iterations() * 200);
}
BENCHMARK(BM_EmptyFrame200Systems);

}  // namespace

BENCHMARK_MAIN();
