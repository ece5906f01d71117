/*
 * Builds one creature from four parts that must agree on the bone count: the model, the skeleton,
 * the starting poses and the animation. The model is put together as TMD bytes and then parsed, so
 * it takes the same path as real data. The last function joins the parts and starts the animation,
 * which leaves the creature ready to be stepped.
 */
#include "support/bench_creature.hpp"

#include <random>

#include "formats/psx/anim.hpp"
#include "support/mmd_builder.hpp"
#include "support/tmd_builder.hpp"

namespace kq::test {

model::TmdModel bench_creature_model() {
    // The fixed seed and plain remainders give the same model in every run and with any standard
    // library, as the standard sets mt19937's sequence. Adding, dropping or moving a draw changes
    // all the values after it.
    std::mt19937 rng(11);
    TmdParts parts;
    for (std::size_t o = 0; o < kBenchBones; ++o) {
        TmdObjectParts object;
        for (int i = 0; i < 24; ++i) {
            object.vertices.push_back({static_cast<std::int16_t>(rng() % 200), static_cast<std::int16_t>(rng() % 200),
                                       static_cast<std::int16_t>(rng() % 200)});
        }
        for (int i = 0; i < 12; ++i) object.normals.push_back({0, static_cast<std::int16_t>(-4096 + 600 * i), 1000});
        for (int p = 0; p < 15; ++p) {
            // Polygons 0 to 9 are triangles and 10 to 14 quads, so an object counts as 10 + 5 x 2
            // = 20 triangles.
            const bool quad = p >= 10;
            TmdPolygon polygon{.mode = static_cast<std::uint8_t>(quad ? 0x3c : 0x34),
                               .uvs = {0x0101, 0x0f02, 0x020f, 0x0f0f},
                               .clut = 0x7a00,
                               .tpage = 0x0018};
            // A triangle draws four corners too, so its kind does not shift the random sequence.
            // The remainders must match the 24 vertices and 12 normals above, or an index would
            // point past the lists.
            for (int k = 0; k < 4; ++k) {
                polygon.vertices[k] = static_cast<std::uint16_t>(rng() % 24);
                polygon.normals[k] = static_cast<std::uint16_t>(rng() % 12);
            }
            object.packets.push_back(packet(polygon));
        }
        parts.objects.push_back(std::move(object));
    }
    return model::parse_tmd(build_tmd(parts)).value();
}

std::vector<model::BoneLink> bench_creature_skeleton() {
    std::vector<model::BoneLink> skeleton(kBenchBones);
    for (std::size_t i = 0; i < kBenchBones; ++i) {
        // The root is handled apart because i - 1 would wrap around at 0. Bones 1 and 2 hang on
        // bone 0 and bone 29 on bone 14, so a parent comes before its children.
        skeleton[i] = {1, static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i > 0 ? 1 : 0),
                       static_cast<std::uint8_t>(i > 0 ? (i - 1) / 2 : 0)};
    }
    return skeleton;
}

std::vector<model::BonePose> bench_creature_poses() {
    std::vector<model::BonePose> poses(kBenchBones);
    for (std::size_t i = 0; i < kBenchBones; ++i) {
        const auto a = static_cast<std::int32_t>(i * 137);
        poses[i].rotation = gte::AngleTriple::of(a, 2 * a, -a);
        poses[i].translation = {static_cast<std::int32_t>(i * 10), -50, 20};
    }
    return poses;
}

Bytes bench_creature_animation() {
    std::vector<KeyEntry> entries;
    for (std::uint8_t b = 0; b < kBenchBones; ++b) {
        KeyEntry entry{b, 7, {}};
        // The deltas run from 10 (bone 0, channel 0) to 47 (bone 29, channel 8). None is 0, so the
        // keyframe gives each channel some movement.
        for (std::uint8_t k = 0; k < 9; ++k) entry.deltas.push_back({k, static_cast<std::int16_t>(10 + b + k)});
        entries.push_back(entry);
    }
    return build_anim_section(
        AnimSectionParts{.animations = {Animation{
                             .frame_count = 100,
                             .records = std::vector<BoneRecord>(kBenchBones - 1),
                             .stream = join({loop_start(255), keyframe(1, entries), loop_end(2, 1), stream_end()})}}});
}

zendrak::CreatureModel bench_creature() {
    zendrak::CreatureModel model{
        .objects = bench_creature_model(),
        .skeleton = bench_creature_skeleton(),
        .vram = vram::Vram(),
        .player = anim::AnimPlayer(bench_creature_animation(), bench_creature_poses(), {512, 256}),
        .type_extra = std::nullopt};
    (void)anim::start_animation(model.player, 0);
    return model;
}

}  // namespace kq::test
