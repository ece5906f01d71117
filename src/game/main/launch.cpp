#include "game/main/launch.hpp"

#include <string_view>

namespace kq::main {

namespace {

std::string_view mode_name(Mode mode) {
    switch (mode) {
        case Mode::Title: return "the title chain";
        case Mode::Scene: return "the field scene";
        case Mode::MapId:
        case Mode::Map: return "the map viewer";
        case Mode::Model: return "the model viewer";
        case Mode::Tim: return "the TIM viewer";
    }
    return "this mode";
}

}  // namespace

Status launch_app(const LaunchOptions& options, OpenedDisc&) {
    // No mode has its app yet: say so instead of pretending to run.
    return invalid_data("{} is not built yet", mode_name(options.mode));
}

}  // namespace kq::main
