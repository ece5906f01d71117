/*
 * Runs the systems of a schedule one by one, each gated by its set's verdict and by its own
 * conditions. Schedule::run resets the verdicts and walks the entries twice; for each one
 * run_entry asks set_allows, evaluates the entry's conditions and then calls System::run, passing
 * an error on to the handler. Systems and conditions both wrap their callable in begin_run and
 * end_run, and keep the tick they got as the baseline of their next run.
 */
#include "engine/schedule.hpp"

namespace kq::engine {

std::string_view schedule_name(ScheduleLabel label) {
    switch (label) {
        case ScheduleLabel::Startup: return "Startup";
        case ScheduleLabel::First: return "First";
        case ScheduleLabel::PreUpdate: return "PreUpdate";
        case ScheduleLabel::Update: return "Update";
        case ScheduleLabel::PostUpdate: return "PostUpdate";
        case ScheduleLabel::Last: return "Last";
        case ScheduleLabel::FixedFirst: return "FixedFirst";
        case ScheduleLabel::FixedPreUpdate: return "FixedPreUpdate";
        case ScheduleLabel::FixedUpdate: return "FixedUpdate";
        case ScheduleLabel::FixedPostUpdate: return "FixedPostUpdate";
        case ScheduleLabel::FixedLast: return "FixedLast";
    }
    return "?";
}

Status System::run(World& world) {
    const Tick tick = world.begin_run(last_run_);
    Status status = fn_(world);
    // The system's commands carry its own tick, so it does not see its own
    // changes as changes on its next run.
    world.apply_commands();
    world.end_run();
    last_run_ = tick;
    // Reached after a failed system too, since the status is only returned at the end; conditions
    // skip this step.
    world.maintain();
    return status;
}

bool Condition::evaluate(World& world) {
    const Tick tick = world.begin_run(last_run_);
    const bool verdict = fn_(world);
    world.apply_commands();
    world.end_run();
    last_run_ = tick;
    return verdict;
}

// An entry holds a single set index, so a second call replaces the first.
SystemHandle& SystemHandle::in_set(std::string_view set) {
    const std::size_t index = schedule_->set_index(set);
    schedule_->entries_[index_].set = static_cast<std::ptrdiff_t>(index);
    return *this;
}

SystemHandle& SystemHandle::at_end() {
    schedule_->entries_[index_].at_end = true;
    return *this;
}

// A name seen for the first time creates a set without conditions, which lets its systems run
// until some are added.
std::size_t Schedule::set_index(std::string_view name) {
    for (std::size_t i = 0; i < sets_.size(); ++i)
        if (sets_[i].name == name) return i;
    sets_.push_back(Set{std::string(name), {}});
    return sets_.size() - 1;
}

bool Schedule::set_allows(World& world, Set& set) {
    if (set.verdict < 0) {
        set.verdict = 1;
        // Every condition is evaluated, so each keeps its change ticks current.
        for (Condition& c : set.conditions)
            if (!c.evaluate(world)) set.verdict = 0;
    }
    return set.verdict == 1;
}

void Schedule::run_entry(World& world, Entry& entry, const ErrorHandler& on_error) {
    // When the set refuses, the entry's own conditions are not evaluated and their ticks stay put,
    // so a change made meanwhile still counts as new to them later.
    if (entry.set >= 0 && !set_allows(world, sets_[static_cast<std::size_t>(entry.set)])) return;
    bool go = true;
    // No early exit: a condition after a false one must still run, or it would report an old
    // change later.
    for (Condition& c : entry.conditions)
        if (!c.evaluate(world)) go = false;
    if (!go) return;
    Status status = entry.system.run(world);
    if (!status && on_error) on_error(status.error());
}

void Schedule::run(World& world, const ErrorHandler& on_error) {
    for (Set& set : sets_) set.verdict = -1;
    // Adding systems while the schedule runs is not supported; index access
    // keeps a mistake from touching freed memory.
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (!entries_[i].at_end) run_entry(world, entries_[i], on_error);
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].at_end) run_entry(world, entries_[i], on_error);
}

}  // namespace kq::engine
