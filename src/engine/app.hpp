#pragma once
// The app: a world, the eleven schedules, the clocks, plugins, the error path
// and the frame loop.
//
// One frame (App::update):
//   1. advance the clocks (Time), turn the message queues over;
//   2. on the first frame only: Startup;
//   3. First, PreUpdate;
//   4. the fixed-step loop: FixedFirst, FixedPreUpdate, FixedUpdate,
//      FixedPostUpdate, FixedLast, once per accumulated step (Time.fixed);
//   5. Update, PostUpdate, Last;
//   6. collect exit requests (AppExit messages).
//
// A runner owns the loop: HeadlessRunner calls update() until an exit is
// requested (or a frame limit is reached); a back end provides its own runner
// that pumps its events, calls update() and draws after it. Plugins are
// values with a `build(App&)` member, or callables taking App&.
//
// A system's error goes to the error handler; the default prints
// "kq-game: {message}" on standard error. The run goes on.

#include <array>
#include <chrono>
#include <concepts>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "base/error.hpp"
#include "engine/schedule.hpp"
#include "engine/time.hpp"
#include "engine/world.hpp"

namespace kq::engine {

// How the app ends: code 0 is success, anything else an error code.
struct AppExit {
    int code = 0;

    static constexpr AppExit success() { return AppExit{0}; }
    static constexpr AppExit error(int code = 1) { return AppExit{code == 0 ? 1 : code}; }
    constexpr bool is_success() const { return code == 0; }
    constexpr bool is_error() const { return code != 0; }
    friend constexpr bool operator==(AppExit, AppExit) = default;
};

// Asks the app to end after the current frame. Any system may ask; when
// several ask in the same frame, the first error wins over success.
inline void request_exit(World& world, AppExit exit = AppExit::success()) { world.write_message(exit); }

class App;

class Runner {
public:
    virtual ~Runner() = default;
    virtual AppExit run(App& app) = 0;
};

// Runs frames as fast as possible until an exit is requested or a stop
// signal arrives (engine/signals.hpp); with a frame limit, ends with success
// after that many frames.
class HeadlessRunner final : public Runner {
public:
    HeadlessRunner() = default;
    explicit HeadlessRunner(std::uint64_t max_frames) : max_frames_(max_frames) {}
    AppExit run(App& app) override;

private:
    std::optional<std::uint64_t> max_frames_;
};

class App {
public:
    App();
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    World& world() { return world_; }
    const World& world() const { return world_; }

    // ---- Set-up

    template <typename P>
    App& add_plugin(P&& plugin) {
        if constexpr (requires { plugin.build(*this); })
            plugin.build(*this);
        else {
            static_assert(std::invocable<P&, App&>, "a plugin has build(App&) or is callable with App&");
            plugin(*this);
        }
        return *this;
    }
    template <SystemCallable F>
    SystemHandle add_system(ScheduleLabel label, F&& system) {
        return schedule(label).add_system(std::forward<F>(system));
    }
    SetHandle configure_set(ScheduleLabel label, std::string_view name) { return schedule(label).configure_set(name); }
    Schedule& schedule(ScheduleLabel label) { return schedules_[static_cast<std::size_t>(label)]; }

    template <typename R>
    App& insert_resource(R resource) {
        world_.insert_resource(std::move(resource));
        return *this;
    }

    App& set_time_mode(TimeMode mode);
    App& set_fixed_hz(double hz);
    App& set_fixed_step(Duration step);
    App& set_runner(std::unique_ptr<Runner> runner);
    App& set_error_handler(ErrorHandler handler);

    // ---- Running

    // Runs the app with its runner (HeadlessRunner without a limit when none
    // was set) and returns how it ended.
    AppExit run();
    // One frame; the real delta comes from the time mode.
    void update();
    // One frame with the given real delta (for runners with their own clock,
    // and for tests).
    void update_by(Duration real_delta);
    // The exit requested so far, if any.
    std::optional<AppExit> exit_requested() const { return exit_; }
    std::uint64_t frame_count() const { return frames_; }
    void report_error(const Error& error) const;

private:
    Time& time();
    void run_schedule(ScheduleLabel label);
    void run_fixed_steps();
    void collect_exit();

    World world_;
    std::array<Schedule, kScheduleCount> schedules_;
    std::unique_ptr<Runner> runner_;
    ErrorHandler on_error_;
    MessageReader<AppExit> exit_reader_;
    std::optional<AppExit> exit_;
    std::optional<std::chrono::steady_clock::time_point> last_instant_;
    std::uint64_t frames_ = 0;
    bool started_ = false;
};

}  // namespace kq::engine
