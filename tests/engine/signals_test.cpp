#include "engine/signals.hpp"

#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>

#include "engine/window.hpp"

namespace kq::engine {
namespace {

// Each case runs in a child process of its own: the handlers and the noted
// signal stay with the process. The signal arrives during frame 3; the
// runner ends the app before frame 4 with 128 + the signal's number, and the
// child exits with the runner's code when exactly three frames ran.
void run_until_signalled(int signal, bool windowed) {
    install_stop_signals();
    App app;
    if (windowed) app.add_plugin(WindowPlugin{WindowSettings{.title = "signalled"}, BackendChoice::Null});
    int frames = 0;
    app.add_system(Update, [&](World&) {
        if (++frames == 3) std::raise(signal);
    });
    const AppExit exit = app.run();
    std::_Exit(frames == 3 ? exit.code : 1);
}

TEST(StopSignals, EndTheRunAfterTheFrameTheyArriveIn) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const int signal : {SIGINT, SIGTERM}) {
        for (const bool windowed : {false, true}) {
            SCOPED_TRACE(testing::Message() << "signal " << signal << (windowed ? ", frame runner" : ", headless"));
            EXPECT_EXIT(run_until_signalled(signal, windowed), testing::ExitedWithCode(128 + signal), "");
        }
    }
}

// A second signal is not caught: it ends the process at once.
TEST(StopSignals, ASecondSignalEndsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            install_stop_signals();
            std::raise(SIGTERM);
            const int first = stop_signal();
            std::raise(SIGTERM);
            std::_Exit(first == SIGTERM ? 0 : 1);  // never reached
        },
        testing::KilledBySignal(SIGTERM), "");
}

}  // namespace
}  // namespace kq::engine
