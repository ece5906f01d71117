/*
 * Turns elapsed time into frames: a runner calls update() in a loop, update() picks a delta for
 * the time mode, and update_by() moves the clocks, turns over messages, runs the schedules and
 * gathers exit requests last. The clocks live in the world's Time resource, which systems can
 * alter, so no reference to it is held while a schedule runs.
 */
#include "engine/app.hpp"

#include <algorithm>
#include <cstdio>
#include <fmt/format.h>

#include "engine/signals.hpp"

namespace kq::engine {

// A limit of 0 returns success before any update. The stop signal is polled ahead of each frame,
// the app's own exit after it.
AppExit HeadlessRunner::run(App& app) {
    for (std::uint64_t frame = 0; !max_frames_ || frame < *max_frames_; ++frame) {
        if (auto stopped = stop_exit()) return *stopped;
        app.update();
        if (auto exit = app.exit_requested()) return *exit;
    }
    return AppExit::success();
}

App::App() {
    world_.insert_resource(Time{});
    world_.messages<AppExit>();
    on_error_ = [](const Error& error) { fmt::print(stderr, "kq-game: {}\n", error.message); };
}

App::~App() = default;

// Puts a fresh Time back if the resource is gone, and gives write access without marking it
// changed; update_by() marks it once per frame.
Time& App::time() {
    if (!world_.has_resource<Time>()) world_.insert_resource(Time{});
    return world_.resource_mut<Time>().bypass_change_detection();
}

App& App::set_time_mode(TimeMode mode) {
    time().mode = mode;
    return *this;
}

App& App::set_fixed_hz(double hz) {
    time().fixed.set_hz(hz);
    return *this;
}

App& App::set_fixed_step(Duration step) {
    time().fixed.step = step;
    return *this;
}

App& App::set_runner(std::unique_ptr<Runner> runner) {
    runner_ = std::move(runner);
    return *this;
}

App& App::set_error_handler(ErrorHandler handler) {
    on_error_ = std::move(handler);
    return *this;
}

void App::report_error(const Error& error) const {
    if (on_error_) on_error_(error);
}

AppExit App::run() {
    if (runner_) return runner_->run(*this);
    HeadlessRunner runner;
    return runner.run(*this);
}

void App::update() {
    Duration delta = kDeterministicFrame;
    if (time().mode == TimeMode::Real) {
        const auto now = std::chrono::steady_clock::now();
        // The first real-time frame has no earlier instant to measure from, so its delta is zero.
        delta = last_instant_ ? std::chrono::duration_cast<Duration>(now - *last_instant_) : Duration{0};
        last_instant_ = now;
    }
    update_by(delta);
}

void App::run_schedule(ScheduleLabel label) { schedules_[static_cast<std::size_t>(label)].run(world_, on_error_); }

void App::update_by(Duration real_delta) {
    ++frames_;
    {
        Time& t = time();
        real_delta = std::max(real_delta, Duration{0});
        ++t.frame;
        t.real.advance(real_delta);
        // Only the game clock is capped: with max_delta at 250 ms, a 900 ms stall moves real by
        // 900 ms and game by 250 ms.
        t.game.advance(std::min(real_delta, t.max_delta));
        t.in_fixed_step = false;
        world_.resource_mut<Time>().set_changed();
    }
    world_.update_messages();
    if (!started_) {
        started_ = true;
        run_schedule(Startup);
    }
    run_schedule(First);
    run_schedule(PreUpdate);
    run_fixed_steps();
    run_schedule(Update);
    run_schedule(PostUpdate);
    run_schedule(Last);
    collect_exit();
}

void App::run_fixed_steps() {
    time().fixed.accumulated += time().game.delta;
    std::uint32_t steps = 0;
    // Systems may change the clock (its step, its accumulator): read it anew
    // each time round.
    while (time().fixed.step.count() > 0 && time().fixed.accumulated >= time().fixed.step &&
           steps < time().fixed.max_steps_per_frame) {
        {
            FixedClock& fixed = time().fixed;
            // With a 10 ms step, 35 ms accumulated gives three steps, cap permitting, and leaves 5
            // ms for the next frame.
            fixed.accumulated -= fixed.step;
            fixed.advance(fixed.step);
            ++fixed.steps;
            ++steps;
            time().in_fixed_step = true;
        }
        run_schedule(FixedFirst);
        run_schedule(FixedPreUpdate);
        run_schedule(FixedUpdate);
        run_schedule(FixedPostUpdate);
        run_schedule(FixedLast);
        time().in_fixed_step = false;
    }
    FixedClock& fixed = time().fixed;
    // The catch-up cap: what a long frame left beyond one step is dropped.
    if (fixed.step.count() > 0 && fixed.accumulated >= fixed.step) fixed.accumulated %= fixed.step;
    fixed.steps_this_frame = steps;
}

void App::collect_exit() {
    for (const AppExit& exit : exit_reader_.read(world_)) {
        // The first exit stays, except that an error replaces a success: codes 0, 3, 5 end as 3.
        if (!exit_ || (exit_->is_success() && exit.is_error())) exit_ = exit;
    }
}

}  // namespace kq::engine
