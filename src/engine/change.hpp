#pragma once
// Change detection: every component and resource carries the tick at which it
// was added and the tick of its last mutable access. A system sees a value as
// changed (or added) when that tick is newer than the system's previous run.
//
// Mut<T> is the writable handle: `->` and `*` mark the value changed; `get()`
// reads without marking; `set_if_neq` stores a value and marks only when it
// differs; `bypass_change_detection()` writes without marking. Ref<T> is the
// read-only handle with the same questions. Both may be empty (an optional
// resource or component that is absent): test them with `if (handle)`.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace kq::engine {

// World ticks count system runs; 0 means "never". They are 64-bit so they
// never wrap in a run.
using Tick = std::uint64_t;

struct Ticks {
    Tick added = 0;
    Tick changed = 0;
};

namespace detail {

[[noreturn]] inline void fail(const char* what) {
    std::fprintf(stderr, "kq-engine: %s\n", what);
    std::abort();
}

}  // namespace detail

template <typename T>
class Ref {
public:
    Ref() = default;
    Ref(const T* value, const Ticks* ticks, Tick last_run) : value_(value), ticks_(ticks), last_run_(last_run) {}

    explicit operator bool() const { return value_ != nullptr; }

    const T& get() const {
        if (!value_) detail::fail("access through an empty Ref");
        return *value_;
    }
    const T& operator*() const { return get(); }
    const T* operator->() const { return &get(); }
    // The value, or nullptr when the handle is empty.
    const T* ptr() const { return value_; }

    // Added or changed since the running system last ran.
    bool is_added() const { return value_ && ticks_->added > last_run_; }
    bool is_changed() const { return value_ && ticks_->changed > last_run_; }
    Tick last_changed() const { return value_ ? ticks_->changed : 0; }
    Tick added_tick() const { return value_ ? ticks_->added : 0; }

private:
    const T* value_ = nullptr;
    const Ticks* ticks_ = nullptr;
    Tick last_run_ = 0;
};

template <typename T>
class Mut {
public:
    Mut() = default;
    Mut(T* value, Ticks* ticks, Tick last_run, Tick this_run)
        : value_(value), ticks_(ticks), last_run_(last_run), this_run_(this_run) {}

    explicit operator bool() const { return value_ != nullptr; }

    // Writable access: marks the value changed.
    T& operator*() {
        set_changed();
        return *value_;
    }
    T* operator->() { return &**this; }
    // Read-only access through a const handle does not mark.
    const T& operator*() const { return get(); }
    const T* operator->() const { return &get(); }

    // Reads without marking.
    const T& get() const {
        if (!value_) detail::fail("access through an empty Mut");
        return *value_;
    }
    // The value for reading, or nullptr when the handle is empty.
    const T* ptr() const { return value_; }

    void set_changed() {
        if (!value_) detail::fail("access through an empty Mut");
        ticks_->changed = this_run_;
    }

    // Writes without marking the value changed.
    T& bypass_change_detection() {
        if (!value_) detail::fail("access through an empty Mut");
        return *value_;
    }

    // Stores `value` and marks a change only when it differs from the stored
    // one. Returns whether it differed.
    template <typename U>
    bool set_if_neq(U&& value) {
        if (get() == value) return false;
        *value_ = std::forward<U>(value);
        ticks_->changed = this_run_;
        return true;
    }

    bool is_added() const { return value_ && ticks_->added > last_run_; }
    bool is_changed() const { return value_ && ticks_->changed > last_run_; }
    Tick last_changed() const { return value_ ? ticks_->changed : 0; }
    Tick added_tick() const { return value_ ? ticks_->added : 0; }

    Ref<T> as_ref() const { return Ref<T>(value_, ticks_, last_run_); }

private:
    T* value_ = nullptr;
    Ticks* ticks_ = nullptr;
    Tick last_run_ = 0;
    Tick this_run_ = 0;
};

}  // namespace kq::engine
