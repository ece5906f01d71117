#pragma once
// The benchmarks' creature: 30 bones in a tree, each carrying an object of 20
// lit gouraud textured triangles (600 in all), and an animation that moves
// every channel of every bone in an endless loop.

#include <cstddef>
#include <vector>

#include "formats/psx/model.hpp"
#include "formats/psx/zendrak.hpp"
#include "support/disc_builder.hpp"

namespace kq::test {

inline constexpr std::size_t kBenchBones = 30;

// 30 objects of 10 triangles and 5 quads, textured on page 0x18 with CLUT
// 0x7a00.
model::TmdModel bench_creature_model();
// Bone i hangs on bone (i - 1) / 2 and carries object i.
std::vector<model::BoneLink> bench_creature_skeleton();
std::vector<model::BonePose> bench_creature_poses();
// One animation: a keyframe moving every channel of every bone, looped
// forever.
Bytes bench_creature_animation();
// All of it as a creature with an empty VRAM, animation 0 started.
zendrak::CreatureModel bench_creature();

}  // namespace kq::test
