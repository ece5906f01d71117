// How runs of the built program end from outside: a disc path that names no
// file, a visible run without a display, a stop signal. Each runs the
// program on the synthetic test disc.
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

#include "game/main/run_program.hpp"
#include "support/named_pipe.hpp"
#include "support/temp_dir.hpp"
#include "support/test_disc.hpp"

namespace kq::main {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

struct RunEnding : ::testing::Test {
    TempDir dir{"run-ending"};
    fs::path config;

    void SetUp() override {
        dir.write("test-disc.bin", test::build_test_disc());
        config = dir.write("kq.test.toml", std::string_view("disc_image = \"test-disc.bin\"\n"));
    }
};

const std::string kTitleCaption =
    "Zendrak World on the kq engine • /ETCNA/TITLE256.TIM block 0 / palette 0 (0 trailing bytes) • Esc: exit\n";
constexpr std::uint32_t kWindowWidth = 960;
constexpr std::uint32_t kWindowHeight = 720;

// A disc path that names no regular file ends the start-up at once with
// what it names.
TEST_F(RunEnding, ADiscImageThatIsNoFileIsRefused) {
    const test::NamedPipe pipe(dir / "pipe.bin");
    fs::create_directory(dir / "folder.bin");
    const std::pair<fs::path, std::string> cases[] = {
        {pipe.path(), "not a regular file"},
        {dir / "folder.bin", "is a directory"},
    };
    for (const auto& [image, reason] : cases) {
        const fs::path named = dir.write("named.toml", "disc_image = \"" + image.string() + "\"\n");
        const auto start = std::chrono::steady_clock::now();
        const Ran ran =
            run_program(KQ_GAME_TESTDISC_EXE, "--config " + quoted(named) + " --tim /ETCNA/TITLE256.TIM --smoke 3",
                        dir.path(), "offscreen");
        // Well below the second after which the pipe lets a stuck reader go.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900)) << image;
        EXPECT_EQ(ran.code, 1) << image;
        EXPECT_EQ(ran.out, "kq-game: " + image.string() + ": " + reason + "\n");
    }
}

// A scripted mouse whose steps do not parse ends the start-up with the step
// it could not read; one that parses is replayed, and the smoke run's frames
// count only after its last step.
TEST_F(RunEnding, ABadMouseScriptEndsTheStartUp) {
    const std::string viewer = "--config " + quoted(config) + " --tim /ETCNA/TITLE256.TIM --smoke 3 --mouse ";
    const Ran bad =
        run_program(KQ_GAME_TESTDISC_EXE, viewer + "12:at/100/80,not:a:mouse:script", dir.path(), "offscreen");
    EXPECT_EQ(bad.code, 1);
    EXPECT_EQ(bad.out, kTitleCaption + "kq-game: --mouse: bad step not:a:mouse:script\n");
    const Ran good = run_program(KQ_GAME_TESTDISC_EXE, viewer + "12:at/100/80,13:left", dir.path(), "offscreen");
    EXPECT_EQ(good.code, 0);
    EXPECT_EQ(good.out, kTitleCaption + "Mouse: tick 12: At((100, 80))\nMouse: tick 13: Left\n");
}

// A run that asks for its window ends at start-up when there is no display
// to show it on (no DISPLAY, the X11 driver), with SDL's reason. (Without
// the check the program went on with no window and no events read, and
// survived SIGTERM and never ended: the run is given ten seconds before
// `timeout` kills it.)
TEST_F(RunEnding, AVisibleRunWithoutADisplayEndsAtStartUp) {
    const Ran ran = run_program(
        "timeout",
        "-s KILL 10 " + quoted(KQ_GAME_TESTDISC_EXE) + " --config " + quoted(config) + " --tim /ETCNA/TITLE256.TIM",
        dir.path(), "x11");
    EXPECT_EQ(ran.code, 1);
    const std::string failure = "kq-game: cannot open a window: ";
    ASSERT_TRUE(ran.out.starts_with(kTitleCaption + failure)) << ran.out;
    const std::string reason = ran.out.substr(kTitleCaption.size() + failure.size());
    EXPECT_GT(reason.size(), 1u) << "SDL's reason follows";
    EXPECT_EQ(reason.find('\n'), reason.size() - 1) << "one line";
    // A hidden run goes on without a window.
    const Ran hidden = run_program("timeout",
                                   "-s KILL 10 " + quoted(KQ_GAME_TESTDISC_EXE) + " --config " + quoted(config) +
                                       " --tim /ETCNA/TITLE256.TIM --smoke 3",
                                   dir.path(), "x11");
    EXPECT_EQ(hidden.code, 0);
    EXPECT_EQ(hidden.out, kTitleCaption);
}

// SIGTERM ends a hidden run after the frame it arrives in, with code 143
// (128 + 15), and the recording is whole: every frame it holds complete,
// the sound in whole steps of 2646 stereo sample frames.
TEST_F(RunEnding, SigtermEndsARunAndTheRecordingIsFlushed) {
    const fs::path raw = dir / "run.raw";
    const fs::path pcm = dir / "run.pcm";
    const std::string program = KQ_GAME_TESTDISC_EXE;
    const std::string config_arg = config.string();
    const std::string raw_arg = raw.string();
    const std::string out_path = (dir / "out.txt").string();
    std::vector<std::string> words = {program,   "--config", config_arg, "--tim", "/ETCNA/TITLE256.TIM",
                                      "--smoke", "1000000",  "--record", raw_arg};
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    std::vector<std::string> env_words = {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy"};
#ifdef KQ_PROGRAM_PRELOAD
    env_words.push_back(std::string("LD_PRELOAD=") + KQ_PROGRAM_PRELOAD);
#endif
    std::vector<char*> envp;
    for (auto& w : env_words) envp.push_back(w.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, dir.path().c_str());
    posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);

    // Once a few frames are on the disk, the signal.
    const std::uintmax_t frame = std::uintmax_t{kWindowWidth} * kWindowHeight * 4;
    const auto size_of = [](const fs::path& p) {
        std::error_code ec;
        const auto n = fs::file_size(p, ec);
        return ec ? std::uintmax_t{0} : n;
    };
    const auto started = std::chrono::steady_clock::now();
    while (size_of(raw) < 3 * frame && std::chrono::steady_clock::now() - started < std::chrono::seconds(60)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    const auto signalled = std::chrono::steady_clock::now();
    int status = 0;
    pid_t done = 0;
    while ((done = ::waitpid(pid, &status, WNOHANG)) == 0 &&
           std::chrono::steady_clock::now() - signalled < std::chrono::seconds(1)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (done == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        FAIL() << "the run went on for a second after SIGTERM";
    }
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 143);
    EXPECT_EQ(test::read_text(dir / "out.txt"), kTitleCaption);
    const std::uintmax_t frames = size_of(raw);
    EXPECT_GE(frames, 3 * frame);
    EXPECT_EQ(frames % frame, 0u) << frames;
    const std::uintmax_t sound = size_of(pcm);
    EXPECT_GT(sound, 0u);
    EXPECT_EQ(sound % (2646 * 4), 0u) << sound;
}

}  // namespace
}  // namespace kq::main
