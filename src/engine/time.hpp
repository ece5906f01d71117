#pragma once
// Time: the resource Time holds three clocks.
//  - real: the wall clock between frames, or exactly one 50 Hz frame (20 ms)
//    per frame in the deterministic mode of unattended runs;
//  - game: the app's virtual clock, real time with each frame's delta capped
//    (a stall never turns into a burst of game time);
//  - fixed: the fixed-step clock. Each frame adds the game delta to its
//    accumulator; while a whole step is accumulated the fixed schedules run
//    once and the step is taken off, at most max_steps_per_frame times a
//    frame; what is left beyond a step after that is dropped.
// All durations are integer nanoseconds, so the deterministic mode gives the
// same steps on every machine: 50 Hz is 20 ms a step, 50/3 Hz 60 ms (one step
// every third frame).

#include <chrono>
#include <cstdint>

namespace kq::engine {

using Duration = std::chrono::nanoseconds;

// One frame of the deterministic clock: a 50 Hz frame.
inline constexpr Duration kDeterministicFrame{20'000'000};

enum class TimeMode {
    Real,           // frames advance by the measured wall time
    Deterministic,  // every frame advances by kDeterministicFrame
};

struct Clock {
    Duration delta{0};
    Duration elapsed{0};

    double delta_secs() const { return std::chrono::duration<double>(delta).count(); }
    double elapsed_secs() const { return std::chrono::duration<double>(elapsed).count(); }
    void advance(Duration by) {
        delta = by;
        elapsed += by;
    }
};

// Step length of a rate in Hz, rounded to whole nanoseconds (50 -> 20 ms,
// 50/3 -> 60 ms). A rate that is not positive gives 0.
Duration step_for_hz(double hz);

struct FixedClock : Clock {
    Duration step{20'000'000};
    // Time not yet consumed by fixed steps. Setting it (for example to one
    // step) makes the next frame run a step at once.
    Duration accumulated{0};
    std::uint32_t max_steps_per_frame = 5;
    std::uint64_t steps = 0;             // fixed steps run since start
    std::uint32_t steps_this_frame = 0;  // fixed steps of the latest frame

    void set_hz(double hz) { step = step_for_hz(hz); }
    double hz() const { return step.count() > 0 ? 1e9 / static_cast<double>(step.count()) : 0.0; }
    // How far the accumulator is into the next step, 0..1.
    double overstep_fraction() const {
        return step.count() > 0 ? static_cast<double>(accumulated.count()) / static_cast<double>(step.count()) : 0.0;
    }
};

struct Time {
    TimeMode mode = TimeMode::Real;
    Clock real;
    Clock game;
    FixedClock fixed;
    Duration max_delta{250'000'000};  // cap of one frame's game delta
    std::uint64_t frame = 0;          // frames begun; 1 during the first frame
    bool in_fixed_step = false;       // set while the fixed schedules run

    // The clock of the running schedule: fixed inside the fixed schedules,
    // game otherwise.
    const Clock& current() const { return in_fixed_step ? static_cast<const Clock&>(fixed) : game; }
    Duration delta() const { return current().delta; }
    double delta_secs() const { return current().delta_secs(); }
    Duration elapsed() const { return current().elapsed; }
    double elapsed_secs() const { return current().elapsed_secs(); }
};

}  // namespace kq::engine
