#pragma once
// The hand-off from the program entry to the engine: what the start-up has
// read, opened and checked before any app exists, and the one call that
// builds the app of the chosen mode and runs it to its end.

#include <functional>

#include "base/error.hpp"
#include "disc/image.hpp"
#include "disc/index.hpp"
#include "game/main/config.hpp"
#include "game/main/options.hpp"

namespace kq::main {

// The configuration as read, and its disc image opened and indexed, with the
// boot executable's entry found in the index. Reads on `image` must not
// overlap in time.
struct OpenedDisc {
    LocalConfig config;
    disc::DiscImage image;
    disc::DiscIndex index;
    disc::DiscEntry boot_exe;
};

// Builds the engine app of `options.mode` on the opened disc, runs it and
// returns after its end: nothing after a normal end, else the message the
// entry prints and shows as the fatal error (exit code 1).
using Launcher = std::function<Status(const LaunchOptions& options, OpenedDisc& disc)>;

// The launcher of the shipped program.
Status launch_app(const LaunchOptions& options, OpenedDisc& disc);

}  // namespace kq::main
