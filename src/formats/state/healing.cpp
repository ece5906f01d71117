/*
 * Two independent jobs share this code. One copies three lists of 3-byte rows out of the
 * executable. The other advances a particle effect by one frame per call, and the caller keeps all
 * of its state in the effect struct and the random seed. A step first refreshes the twenty slots
 * of the rising ring and then the twenty of the falling one, and both draw from the same seed, so
 * the order of the draws decides how the sparkle looks.
 */
#include "formats/state/healing.hpp"

#include "formats/psx/vecmath.hpp"
#include "formats/state/game_state.hpp"

namespace kq::healing {

namespace {

Result<std::vector<HealingEntry>> read_list(const exe::PsxExe& exe, std::uint32_t address, std::size_t entries) {
    KQ_TRY(const exe::View v, exe::exe_address_range(exe, address, 3 * entries));
    std::vector<HealingEntry> out(entries);
    for (std::size_t i = 0; i < entries; ++i) out[i] = {v[3 * i], v[3 * i + 1], v[3 * i + 2]};
    return out;
}

}  // namespace

Result<HealingTables> load_tables(const exe::PsxExe& exe) {
    HealingTables out;
    KQ_TRY(out.first, read_list(exe, kFirstListAddress, 18));
    KQ_TRY(out.second, read_list(exe, kSecondListAddress, 18));
    KQ_TRY(out.third, read_list(exe, kThirdListAddress, 6));
    return out;
}

// The mask folds negative angles into the turn, so -1 becomes 511 and gives -t[1]. Index 200 reads
// t[56] and index 300 reads -t[44]; index 128 reads t[128], so a full table needs 129 entries.
std::int32_t sin512(std::span<const std::int16_t> t, std::int32_t angle) {
    const std::int32_t index = angle & 511;
    auto at = [&](std::int32_t i) -> std::int32_t {
        return static_cast<std::size_t>(i) < t.size() ? t[static_cast<std::size_t>(i)] : 0;
    };
    if (index < 128) return at(index);
    if (index < 256) return at(256 - index);
    if (index < 384) return -at(index - 256);
    return -at(512 - index);
}

bool step_effect(SparkleEffect& e, std::uint32_t& seed, std::span<const std::int16_t> quarter_sine) {
    e.frame = static_cast<std::int16_t>(e.frame + 1);
    const std::int32_t frame = e.frame;
    // Past the last frame the call returns before any draw, leaving particles and seed as they
    // were.
    if (frame > kSparkleFrames) return false;

    const std::int32_t origin_x = static_cast<std::int16_t>(e.origin & 0xffff);
    const std::int32_t height = static_cast<std::int16_t>(e.origin >> 16);
    const bool negative_origin = static_cast<std::int32_t>(e.origin) < 0;
    auto rand = [&]() -> std::int32_t { return game_state::psx_rand(seed); };

    // The rising ring: one new particle a frame, on a circle around the origin.
    if (frame >= 0 && frame < static_cast<std::int32_t>(kRingParticles)) {
        // Multiples of 128 on a circle of 4096 steps: frame 1 gives 640, and frame 7 gives 4480,
        // which the mask folds to 384.
        const std::int32_t angle = (frame * 640) & 0xf80;
        const gte::FixedMatrix m = vecmath::rot_matrix_zyx(gte::AngleTriple::of(0, angle, 0));
        const gte::Vec3 d = vecmath::apply_matrix_translate(m, {e.radius, 0, 0});
        const std::int32_t h = frame * height / 20;
        std::int32_t y;
        if (!negative_origin) {
            // A height of 100 at frame 5 gives h = 25 and y = 75. The divisor is at least 1 here
            // and at most -2 in the other branch, so neither remainder divides by zero.
            y = height - h % (height + 1);
        } else {
            const std::int32_t rem = h % (height - 1);
            y = height - rem - (rem > 0 ? height : 0);
        }
        SparkleParticle& p = e.particles[static_cast<std::size_t>(frame)];
        p.life = 17;
        p.x = static_cast<std::int16_t>(origin_x + d[0]);
        p.z = static_cast<std::int16_t>(e.base_z + d[2]);
        p.y = static_cast<std::int16_t>(y);
    }
    for (std::size_t i = 0; i < kRingParticles; ++i) {
        SparkleParticle& p = e.particles[i];
        // A particle born this frame loses its first life here, so 17 is stored as 16. The twenty
        // size draws happen whether or not a particle is alive.
        p.life = static_cast<std::int16_t>(p.life - 1);
        p.size = static_cast<std::int16_t>(rand() % 70 + 15);
    }

    // The falling ring: four short-lived particles a frame, spread around.
    if (frame >= 0 && frame < 39) {
        const std::int32_t m = ((frame * 512) % 65536 / 13) % 513;
        const std::int32_t offsets[4] = {-1, 170, 85, 56};
        const std::int32_t reach = e.radius + 150;
        for (std::size_t k = 0; k < 4; ++k) {
            const std::int32_t index = m + offsets[k];
            const std::int32_t sine = sin512(quarter_sine, index);
            const std::int32_t cosine = sin512(quarter_sine, index + 128);
            // Each k owns five slots used in rotation: frame 7 with k = 2 writes slot 20 + 2 + 10
            // = 32. A life of 5 reaches 0 four frames later, just before the slot is reused.
            SparkleParticle& p = e.particles[kRingParticles + static_cast<std::size_t>(frame % 5) + 5 * k];
            p.life = 5;
            p.x = static_cast<std::int16_t>(origin_x + rand() % 60 - 30 - ((reach * sine) >> 12));
            // The division rounds toward zero while the shift used for x rounds down, so swapping
            // one for the other moves particles by a unit on negative products.
            p.z = static_cast<std::int16_t>(e.base_z - 30 + reach * cosine / 4096 + rand() % 60);
            const std::int32_t w = rand() % 60 + height - 30;
            // The fall is undefined for w = -1 (a remainder by zero): the particle stays at w.
            p.y = static_cast<std::int16_t>(w + 1 != 0 ? w - (frame * w / 39) % (w + 1) : w);
        }
    }
    for (std::size_t i = kRingParticles; i < e.particles.size(); ++i) {
        SparkleParticle& p = e.particles[i];
        p.life = static_cast<std::int16_t>(p.life - 1);
    }
    return true;
}

}  // namespace kq::healing
