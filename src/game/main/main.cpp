// The program entry of kq-game.
#include <string>
#include <vector>

#include "engine/platform_dialogs.hpp"
#include "engine/signals.hpp"
#include "game/main/entry.hpp"
#include "game/main/launch.hpp"

// Sets up stop-signal handling first, then passes run the arguments without the program name (an
// empty list when argc is 0) and returns its result as the exit code.
int main(int argc, char** argv) {
    kq::engine::install_stop_signals();
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    const auto dialogs = kq::platform_dialogs::make_native_dialogs();
    return kq::main::run(args, kq::main::program_dir(argc > 0 ? argv[0] : nullptr), *dialogs, kq::main::launch_app);
}
