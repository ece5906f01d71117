#pragma once
// SIGINT and SIGTERM as a request to stop the run. Once the handlers are
// installed (first thing in the program, before SDL starts), the first such
// signal is noted and every frame runner ends its app after the current
// frame with exit code 128 + the signal's number, so that the program goes
// on to its normal end: files it writes (a recording) are flushed and
// closed. A second signal takes the system's default action and ends the
// process at once. SDL is asked to leave both signals alone; it would turn
// them into quit events, which nobody reads while no window pumps events.

#include <optional>

#include "engine/app.hpp"

namespace kq::engine {

void install_stop_signals();

// The number of the first stop signal received since the handlers were
// installed, or 0.
int stop_signal();

// The exit of an app stopped by a signal (128 + its number), or none.
std::optional<AppExit> stop_exit();

}  // namespace kq::engine
