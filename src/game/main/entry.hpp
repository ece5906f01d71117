#pragma once
// The program entry of kq-game: from the command line to the start-up, and
// the fatal message of a start that fails.

#include <filesystem>
#include <span>
#include <string>

#include "base/error.hpp"
#include "engine/platform_dialogs.hpp"
#include "game/main/launch.hpp"
#include "game/main/options.hpp"

namespace kq::main {

// Runs the program on the arguments after its name and returns the exit code
// (0 after --help or a normal run, 1 after any failure, 128 + the signal's
// number after a run stopped by SIGINT or SIGTERM, engine/signals.hpp). `dialogs` serves the
// runs that show their window; unattended runs show no dialog at all.
// `launch` builds and runs the app once the disc is open.
int run(std::span<const std::string> args, const std::filesystem::path& program_dir, platform_dialogs::Dialogs& dialogs,
        const Launcher& launch = launch_app);

// The start-up after the command line and before the app: the first-run
// choice (visible runs that are neither smoke nor screenshot runs), the
// configuration, the disc image, its index and the boot executable's entry.
Result<OpenedDisc> open_disc(const LaunchOptions& options, platform_dialogs::Dialogs& dialogs);

}  // namespace kq::main
