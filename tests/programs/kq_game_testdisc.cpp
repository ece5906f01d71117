// kq-game for tests and developers: the program itself, whose table of known
// boot executables also holds the synthetic test disc's, and whose data set
// holds the test disc's item records, card table and class prices. Never
// installed or shipped.
#include <string>
#include <vector>

#include "engine/platform_dialogs.hpp"
#include "engine/signals.hpp"
#include "game/main/entry.hpp"
#include "game/main/game_data.hpp"
#include "game/main/launch.hpp"
#include "support/test_disc.hpp"

int main(int argc, char** argv) {
    kq::engine::install_stop_signals();
    kq::test::register_test_disc_layout();
    kq::main::set_table_planter(kq::test::plant_test_disc_tables);
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    const auto dialogs = kq::platform_dialogs::make_native_dialogs();
    return kq::main::run(args, kq::main::program_dir(argc > 0 ? argv[0] : nullptr), *dialogs, kq::main::launch_app);
}
