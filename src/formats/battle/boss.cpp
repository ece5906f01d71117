/*
 * Plays the boss's entrance one step per call. init_spawn puts a SpawnState into its first phase;
 * each step_spawn call then advances the frame, lets the current phase fill a fresh SpawnFrame,
 * and finally ages lights, trail and sparks. The flight is handled by fly, which ends it by
 * switching the state to the settle phase. wave_point stands apart, computing a ring's pose
 * without any SpawnState.
 */
#include "formats/battle/boss.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "formats/effects/efe_output.hpp"

namespace kq::boss {
namespace {

constexpr std::array<std::uint8_t, 18> kGlowRamp{1, 2, 3, 4, 5, 4, 3, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
constexpr std::array<std::int32_t, 6> kGlowAmplitude{0, 50, 95, 140, 185, 229};

// Reads 0 outside the table, so an empty or short sine table flattens the glow and the wave
// height.
std::int32_t table_at(std::span<const std::int16_t> table, std::int64_t index) {
    if (index < 0 || static_cast<std::uint64_t>(index) >= table.size()) return 0;
    return table[static_cast<std::size_t>(index)];
}

// Takes the first idle slot; with all of them busy the request is dropped, so callers may ask on
// every frame.
void start_light(SpawnState& state, std::uint8_t mode) {
    for (auto& slot : state.lights) {
        if (slot.mode == kLightIdle) {
            slot = {mode, 0};
            return;
        }
    }
}

// c is the frame count before this step and t the one after: the first flight step has c 49 and t
// 50, so c - 49 counts from 0.
void fly(SpawnState& state, SpawnFrame& out, const BossPosition& boss, std::span<const std::int16_t> table,
         std::int32_t c, std::int32_t t) {
    start_light(state, kLightFadingOut);
    if (t == 210) {
        out.sound = kSoundRoar;
    } else if (c >= 49 && c <= 81) {
        // At c 49 the sum is 16384, whose remainder is 0, so the fade starts at 255; at c 81 the
        // remainder is 8160 and it reaches 0.
        out.fade = static_cast<std::uint8_t>(255 - (((c * 255 + 3889) % 8192) / 32));
    }

    // Points are added in 9 of every 18 frames, swelling and fading: k 0 and 8 pick amplitude 50,
    // k 4 picks 229.
    const std::int32_t k = t % 18;
    if (k <= 8 && state.trail.size() < kMaxTrail) {
        const std::int32_t amplitude = kGlowAmplitude[kGlowRamp[static_cast<std::size_t>(k)]];
        const std::int32_t s = table_at(table, ((c - 49) * 128 / 240) % 129);
        const auto glow = static_cast<std::uint8_t>(amplitude * s / 4096);
        state.trail.push_back({boss.x, boss.y, boss.z, 0, 10, glow, 10});
    }

    // One full turn takes 240 steps: at t 290 the formula gives 1820 + 4096 = 5916, the value held
    // afterwards.
    std::int32_t turn = 5916;
    if (t < 291) {
        turn = 1820 + (c - 49) * 4096 / 240;
        out.brightness = 16 - efe_engine::sine512(table, (c - 49) * 128 / 240) / 256;
    }

    if (t == 319) {
        out.camera_on = false;
    } else {
        const std::int32_t angle = boss.facing + turn;
        const double radians = angle * 2.0 * std::numbers::pi / 4096.0;
        const auto sin_a = static_cast<std::int64_t>(std::lround(std::sin(radians) * 4096.0));
        const auto cos_a = static_cast<std::int64_t>(std::lround(std::cos(radians) * 4096.0));
        const std::int64_t distance = 3500 - (c - 49) * 500 / 270;
        out.eye = {static_cast<std::int32_t>(boss.x + sin_a * distance / 4096),
                   static_cast<std::int32_t>(boss.y - 700 + (c - 49) * 550 / 270),
                   static_cast<std::int32_t>(boss.z + cos_a * distance / 4096)};
        out.target = {boss.x, boss.y - 100, boss.z};
        out.camera_on = true;
    }
    out.trail_on = t < 320;

    // Must come last, as it overrides the camera flag set above for t 320.
    if (t >= 320) {
        state.trail.clear();
        out.trail_on = false;
        out.camera_on = false;
        out.cut = true;
        out.commands.push_back(kCommandSettle);
        state.phase = kSettle;
    }
}

}  // namespace

// Clearing the sparks first keeps a restart at nine. The lights, their cycle and spawn_done stay
// as the caller left them.
SpawnFrame init_spawn(SpawnState& state) {
    state.running = true;
    state.frame = 0;
    state.phase = kBuildUp;
    state.trail.clear();
    state.sparks.clear();
    for (const auto& offset : kSparkOffsets) {
        Spark spark;
        spark.x = offset[0];
        spark.y = offset[1];
        spark.z = offset[2];
        state.sparks.push_back(spark);
    }
    SpawnFrame out;
    out.commands.push_back(kCommandBuildUp);
    return out;
}

SpawnFrame step_spawn(SpawnState& state, const BossPosition& boss, std::span<const std::int16_t> sine_table) {
    SpawnFrame out;

    // A start every 6 calls and a fade-in of 18 calls rotate the three slots: each is idle again
    // just when its turn returns.
    if (state.light_cycle_on) {
        if (state.light_cycle % 6 == 0) start_light(state, kLightFadingIn);
        state.light_cycle = static_cast<std::uint8_t>((state.light_cycle + 1) % 18);
    }

    if (state.running) {
        const std::int32_t c = state.frame;
        const std::int32_t t = c + 1;
        state.frame = t;
        if (boss.action == 51 && boss.flag != 0) out.sound = kSoundRoar;
        if (state.phase == kBuildUp) {
            if (t >= 45 && t <= 49) out.fade = 255;
            if (t >= 50) {
                state.spawn_done = true;
                state.light_cycle_on = false;
                out.sound = kSoundFlight;
                out.cut = true;
                out.start = true;
                out.commands.push_back(kCommandFlight);
                state.phase = kFlight;
                fly(state, out, boss, sine_table, c, t);
            }
        } else if (state.phase == kFlight) {
            fly(state, out, boss, sine_table, c, t);
        } else {
            if (t <= 329) start_light(state, kLightFadingOut);
            if (t >= 340) {
                for (auto& slot : state.lights) slot = {};
                state.running = false;
                out.finished = true;
            }
        }
    }

    for (auto& slot : state.lights) {
        if (slot.mode == kLightIdle) continue;
        ++slot.counter;
        if ((slot.mode == kLightFadingIn && slot.counter >= 18) || (slot.mode == kLightFadingOut && slot.counter >= 9))
            slot = {};
    }

    for (auto& point : state.trail) ++point.age;
    std::erase_if(state.trail, [](const TrailPoint& p) { return p.age >= kTrailLife; });
    // Sparks from init_spawn start at age 0 with lifetime 50, so they vanish in step 50, the one
    // that starts the flight.
    for (auto& spark : state.sparks) ++spark.age;
    std::erase_if(state.sparks, [](const Spark& s) { return s.age >= s.lifetime; });
    return out;
}

WavePoint wave_point(bool upward, std::uint8_t frame, const BossPosition& boss,
                     std::span<const std::int16_t> sine_table) {
    const std::int32_t b = std::max<std::int32_t>(frame, 1) - 1;
    const std::int32_t s = table_at(sine_table, (b * 128 / 17) % 129);
    WavePoint out;
    if (upward) {
        out.h = (-1556 * b / 17) % 1557 + 5836;
        out.height = 174 + s * 696 / 4096;
    } else {
        // The remainder keeps the minus sign, so h is lifted into 1..2724: b 0 gives 2724, while b
        // 16 gives -2563 and then 161.
        std::int32_t h = (-2724 * b / 17) % 2725;
        while (h < 1) h += 2724;
        out.h = h + 1556;
        out.height = 348 + s * 3132 / 4096;
    }
    out.h2 = out.h;
    out.x = boss.x;
    out.y = boss.y;
    out.z = boss.z;
    return out;
}

}  // namespace kq::boss
