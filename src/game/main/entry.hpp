#pragma once
// The program entry of kq-game: from the command line to the start-up, and
// the fatal message of a start that fails.

#include <filesystem>
#include <span>
#include <string>

#include "base/error.hpp"
#include "engine/platform_dialogs.hpp"
#include "game/main/options.hpp"

namespace kq::main {

// Runs the program on the arguments after its name and returns the exit code
// (0 after --help or a normal run, 1 after any failure). `dialogs` serves the
// runs that show their window; unattended runs show no dialog at all.
int run(std::span<const std::string> args, const std::filesystem::path& program_dir,
        platform_dialogs::Dialogs& dialogs);

// The start-up after the command line: the first-run choice (visible runs
// only), the configuration and the disc.
Status start(const LaunchOptions& options, platform_dialogs::Dialogs& dialogs);

}  // namespace kq::main
