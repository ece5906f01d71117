#pragma once
// Systems, run conditions, system sets and schedules.
//
// A system is any callable taking World& and returning void or kq::Status
// (a plain function, or a lambda whose captures are its local state). A
// schedule runs its systems one at a time, in the order they were added;
// after each system the commands it queued are applied. A system that returns
// an error is reported on the app's error path and the schedule goes on.
//
// A run condition is a callable taking World& and returning bool. A system
// runs only when its own conditions and those of its set all hold. A set's
// conditions are evaluated once per schedule run, when the first of its
// systems is reached; a system's own conditions before each of its runs.
// Conditions have their own change ticks, so resource_changed<R>() means
// "changed since this condition was last evaluated".

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/error.hpp"
#include "engine/world.hpp"

namespace kq::engine {

enum class ScheduleLabel : std::uint8_t {
    Startup,
    First,
    PreUpdate,
    Update,
    PostUpdate,
    Last,
    FixedFirst,
    FixedPreUpdate,
    FixedUpdate,
    FixedPostUpdate,
    FixedLast,
};
inline constexpr std::size_t kScheduleCount = 11;

inline constexpr ScheduleLabel Startup = ScheduleLabel::Startup;
inline constexpr ScheduleLabel First = ScheduleLabel::First;
inline constexpr ScheduleLabel PreUpdate = ScheduleLabel::PreUpdate;
inline constexpr ScheduleLabel Update = ScheduleLabel::Update;
inline constexpr ScheduleLabel PostUpdate = ScheduleLabel::PostUpdate;
inline constexpr ScheduleLabel Last = ScheduleLabel::Last;
inline constexpr ScheduleLabel FixedFirst = ScheduleLabel::FixedFirst;
inline constexpr ScheduleLabel FixedPreUpdate = ScheduleLabel::FixedPreUpdate;
inline constexpr ScheduleLabel FixedUpdate = ScheduleLabel::FixedUpdate;
inline constexpr ScheduleLabel FixedPostUpdate = ScheduleLabel::FixedPostUpdate;
inline constexpr ScheduleLabel FixedLast = ScheduleLabel::FixedLast;

std::string_view schedule_name(ScheduleLabel label);

using ErrorHandler = std::function<void(const Error&)>;

template <typename F>
concept SystemCallable = std::invocable < std::decay_t<F>
&, World& > &&(std::is_void_v<std::invoke_result_t<std::decay_t<F>&, World&>> ||
               std::is_same_v<std::invoke_result_t<std::decay_t<F>&, World&>, Status>);

template <typename F>
concept ConditionCallable = std::invocable < std::decay_t<F>
&, World& > &&std::convertible_to<std::invoke_result_t<std::decay_t<F>&, World&>, bool>;

class System {
public:
    template <SystemCallable F>
    explicit System(F&& f) : fn_(wrap(std::forward<F>(f))) {}

    // Runs the system and applies its commands.
    Status run(World& world);
    Tick last_run() const { return last_run_; }

private:
    template <typename F>
    static std::move_only_function<Status(World&)> wrap(F&& f) {
        using R = std::invoke_result_t<std::decay_t<F>&, World&>;
        if constexpr (std::is_void_v<R>) {
            return [f = std::forward<F>(f)](World& w) mutable -> Status {
                f(w);
                return {};
            };
        } else {
            return std::move_only_function<Status(World&)>(std::forward<F>(f));
        }
    }

    std::move_only_function<Status(World&)> fn_;
    Tick last_run_ = 0;
};

class Condition {
public:
    template <ConditionCallable F>
    explicit Condition(F&& f) : fn_(std::forward<F>(f)) {}

    bool evaluate(World& world);

private:
    std::move_only_function<bool(World&)> fn_;
    Tick last_run_ = 0;
};

class Schedule;

// Returned by add_system: configures the system just added.
class SystemHandle {
public:
    SystemHandle(Schedule& schedule, std::size_t index) : schedule_(&schedule), index_(index) {}

    // Puts the system into a named set of its schedule (one set a system).
    SystemHandle& in_set(std::string_view set);
    template <ConditionCallable C>
    SystemHandle& run_if(C&& condition);
    // Runs the system after every ordinary system of its schedule, whenever
    // it was added (for the engine's own closing work, such as propagating
    // transforms at the end of PostUpdate).
    SystemHandle& at_end();

private:
    Schedule* schedule_;
    std::size_t index_;
};

class SetHandle {
public:
    SetHandle(Schedule& schedule, std::size_t index) : schedule_(&schedule), index_(index) {}
    template <ConditionCallable C>
    SetHandle& run_if(C&& condition);

private:
    Schedule* schedule_;
    std::size_t index_;
};

class Schedule {
public:
    template <SystemCallable F>
    SystemHandle add_system(F&& f) {
        entries_.push_back(Entry{System(std::forward<F>(f))});
        return SystemHandle(*this, entries_.size() - 1);
    }
    // The named set of this schedule (created on first use).
    SetHandle configure_set(std::string_view name) { return SetHandle(*this, set_index(name)); }

    void run(World& world, const ErrorHandler& on_error);
    std::size_t size() const { return entries_.size(); }

private:
    friend class SystemHandle;
    friend class SetHandle;

    struct Entry {
        System system;
        std::vector<Condition> conditions;
        std::ptrdiff_t set = -1;
        bool at_end = false;
    };
    struct Set {
        std::string name;
        std::vector<Condition> conditions;
        int verdict = -1;  // -1 not evaluated in this run, 0 no, 1 yes
    };

    std::size_t set_index(std::string_view name);
    bool set_allows(World& world, Set& set);
    void run_entry(World& world, Entry& entry, const ErrorHandler& on_error);

    std::vector<Entry> entries_;
    std::vector<Set> sets_;
};

template <ConditionCallable C>
SystemHandle& SystemHandle::run_if(C&& condition) {
    schedule_->entries_[index_].conditions.emplace_back(std::forward<C>(condition));
    return *this;
}

template <ConditionCallable C>
SetHandle& SetHandle::run_if(C&& condition) {
    schedule_->sets_[index_].conditions.emplace_back(std::forward<C>(condition));
    return *this;
}

// ---- Common run conditions

template <typename R>
auto resource_exists() {
    return [](World& world) { return world.has_resource<R>(); };
}
// The resource exists and was added since the condition last ran.
template <typename R>
auto resource_added() {
    return [](World& world) { return world.resource<R>().is_added(); };
}
// The resource exists and was changed (or added) since the condition last ran.
template <typename R>
auto resource_changed() {
    return [](World& world) { return world.resource<R>().is_changed(); };
}

}  // namespace kq::engine
