// Posing a creature: the posed mesh of a 30-bone, 600-triangle creature
// (rebuilt after every animation step of every creature on screen), and one
// animation step of the same skeleton with every channel moving.
#include <benchmark/benchmark.h>
#include <cstdint>
#include <random>
#include <vector>

#include "formats/psx/anim.hpp"
#include "formats/psx/model.hpp"
#include "support/mmd_builder.hpp"
#include "support/tmd_builder.hpp"

namespace {

using namespace kq;

constexpr std::size_t kBones = 30;

// 30 objects of 20 triangles: 10 lit gouraud textured triangles and 5 lit
// gouraud textured quads each.
model::TmdModel creature_model() {
    std::mt19937 rng(11);
    test::TmdParts parts;
    for (std::size_t o = 0; o < kBones; ++o) {
        test::TmdObjectParts object;
        for (int i = 0; i < 24; ++i) {
            object.vertices.push_back({static_cast<std::int16_t>(rng() % 200), static_cast<std::int16_t>(rng() % 200),
                                       static_cast<std::int16_t>(rng() % 200)});
        }
        for (int i = 0; i < 12; ++i) object.normals.push_back({0, static_cast<std::int16_t>(-4096 + 600 * i), 1000});
        for (int p = 0; p < 15; ++p) {
            const bool quad = p >= 10;
            test::TmdPolygon polygon{.mode = static_cast<std::uint8_t>(quad ? 0x3c : 0x34),
                                     .uvs = {0x0101, 0x0f02, 0x020f, 0x0f0f},
                                     .clut = 0x7a00,
                                     .tpage = 0x0018};
            for (int k = 0; k < 4; ++k) {
                polygon.vertices[k] = static_cast<std::uint16_t>(rng() % 24);
                polygon.normals[k] = static_cast<std::uint16_t>(rng() % 12);
            }
            object.packets.push_back(test::packet(polygon));
        }
        parts.objects.push_back(std::move(object));
    }
    return model::parse_tmd(test::build_tmd(parts)).value();
}

// A tree: bone i hangs on bone (i - 1) / 2 and carries object i.
std::vector<model::BoneLink> creature_skeleton() {
    std::vector<model::BoneLink> skeleton(kBones);
    for (std::size_t i = 0; i < kBones; ++i) {
        skeleton[i] = {1, static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i > 0 ? 1 : 0),
                       static_cast<std::uint8_t>(i > 0 ? (i - 1) / 2 : 0)};
    }
    return skeleton;
}

std::vector<model::BonePose> creature_poses() {
    std::vector<model::BonePose> poses(kBones);
    for (std::size_t i = 0; i < kBones; ++i) {
        const auto a = static_cast<std::int32_t>(i * 137);
        poses[i].rotation = gte::AngleTriple::of(a, 2 * a, -a);
        poses[i].translation = {static_cast<std::int32_t>(i * 10), -50, 20};
    }
    return poses;
}

void BM_BuildPosedMesh(benchmark::State& state) {
    const model::TmdModel model = creature_model();
    const auto skeleton = creature_skeleton();
    const auto poses = creature_poses();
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
    std::vector<test::KeyEntry> entries;
    for (std::uint8_t b = 0; b < kBones; ++b) {
        test::KeyEntry entry{b, 7, {}};
        for (std::uint8_t k = 0; k < 9; ++k) entry.deltas.push_back({k, static_cast<std::int16_t>(10 + b + k)});
        entries.push_back(entry);
    }
    const test::Bytes section = test::build_anim_section(test::AnimSectionParts{
        .animations = {test::Animation{.frame_count = 100,
                                       .records = std::vector<test::BoneRecord>(kBones - 1),
                                       .stream = test::join({test::loop_start(255), test::keyframe(1, entries),
                                                             test::loop_end(2, 1), test::stream_end()})}}});
    anim::AnimPlayer player(section, creature_poses(), {512, 256});
    (void)anim::start_animation(player, 0);
    for (auto _ : state) benchmark::DoNotOptimize(anim::advance_frame(player));
}
BENCHMARK(BM_AdvanceFrame);

}  // namespace
BENCHMARK_MAIN();
