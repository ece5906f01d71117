/*
 * Records the first SIGINT or SIGTERM in a flag, which stop_signal and stop_exit read by polling.
 */
#include "engine/signals.hpp"

#include <SDL2/SDL.h>
#include <csignal>

namespace kq::engine {

namespace {

// A volatile sig_atomic_t is a type that a signal handler may portably write.
volatile std::sig_atomic_t received = 0;

extern "C" void note_stop_signal(int signal) {
    if (received == 0) received = signal;
}

}  // namespace

void install_stop_signals() {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
#ifdef _WIN32
    std::signal(SIGINT, note_stop_signal);
    std::signal(SIGTERM, note_stop_signal);
#else
    struct sigaction action {};
    action.sa_handler = note_stop_signal;
    sigemptyset(&action.sa_mask);
    // The handler runs once; the next signal finds the default action again.
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
#endif
}

int stop_signal() { return received; }

std::optional<AppExit> stop_exit() {
    const int signal = received;
    if (signal == 0) return std::nullopt;
    // On Linux SIGINT is 2 and gives 130, SIGTERM is 15 and gives 143.
    return AppExit::error(128 + signal);
}

}  // namespace kq::engine
