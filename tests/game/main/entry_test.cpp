#include "game/main/entry.hpp"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>

#include "game/main/config.hpp"
#include "game/main/disc_files.hpp"
#include "support/temp_dir.hpp"

namespace kq::main {
namespace {

namespace fs = std::filesystem;
namespace pd = platform_dialogs;
using test::TempDir;

constexpr std::string_view kEndsHere = "the disc is ready, but this build of the game ends its start-up here";

struct Ran {
    int code = -1;
    std::string out;
};

// The program entry in this process, beside `program_dir`.
Ran run_here(std::vector<std::string> args, const fs::path& program_dir, pd::Dialogs& dialogs) {
    testing::internal::CaptureStdout();
    Ran ran;
    ran.code = run(args, program_dir, dialogs);
    ran.out = testing::internal::GetCapturedStdout();
    return ran;
}

struct EntryFixture : ::testing::Test {
    TempDir dir{"entry"};
    pd::ScriptedDialogs dialogs;

    Ran run_args(std::vector<std::string> args) { return run_here(std::move(args), dir.path(), dialogs); }
};

TEST_F(EntryFixture, HelpPrintsTheUsage) {
    const Ran ran = run_args({"--help"});
    EXPECT_EQ(ran.code, 0);
    EXPECT_EQ(ran.out, usage_text());
    EXPECT_TRUE(dialogs.boxes_shown.empty());
}

TEST_F(EntryFixture, AVisibleRunShowsItsFailureInTheBox) {
    const Ran ran = run_args({"--hour", "24"});
    EXPECT_EQ(ran.code, 1);
    EXPECT_EQ(ran.out, "kq-game: hour must be 0..23\n");
    ASSERT_EQ(dialogs.boxes_shown.size(), 1u);
    EXPECT_EQ(dialogs.boxes_shown[0].text, "The game cannot start:\n\nhour must be 0..23");
}

TEST_F(EntryFixture, UnattendedRunsShowNoBox) {
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--smoke", "0"}, "kq-game: smoke frames must be positive\n"},
        {{"--bogus", "1", "--hidden"}, "kq-game: unknown argument --bogus\n"},
        {{"--record", "r", "--scene", "1", "--title"},
         "kq-game: use only one of --map, --map-id, --model, --scene and --title\n"},
        {{"--screenshot", "a.png", "--hidden", "--show"}, "kq-game: use either --hidden or --show, not both\n"},
        // The first-run choice is skipped; the missing configuration is fatal.
        {{"--smoke", "10"}, "kq-game: " + (dir / "kq.local.toml").string() +
                                ": No such file or directory. Copy kq.local.example.toml to kq.local.toml and "
                                "set disc_image\n"},
    };
    for (const auto& [args, out] : cases) {
        const Ran ran = run_args(args);
        EXPECT_EQ(ran.code, 1);
        EXPECT_EQ(ran.out, out);
    }
    EXPECT_TRUE(dialogs.boxes_shown.empty());
    EXPECT_TRUE(dialogs.dialogs_shown.empty());
}

TEST_F(EntryFixture, FirstRunCancelledEndsWithoutAnErrorBox) {
    dialogs.box_answers.push_back(pd::BoxAnswer::Cancel);
    const Ran ran = run_args({});
    EXPECT_EQ(ran.code, 1);
    EXPECT_EQ(ran.out, "kq-game: no disc image was chosen\n");
    ASSERT_EQ(dialogs.boxes_shown.size(), 1u);  // the choice, no error box after it
    EXPECT_TRUE(dialogs.boxes_shown[0].text.starts_with("No disc image has been chosen yet.\n\n"));
}

TEST_F(EntryFixture, FirstRunChoiceThenTheDisc) {
    const fs::path disc = test::write_usable_disc(dir, "game.bin");
    dialogs.box_answers.push_back(pd::BoxAnswer::Ok);
    dialogs.file_answers.push_back(std::optional<fs::path>(disc));
    const Ran ran = run_args({"--scene", "3"});
    EXPECT_EQ(ran.out, fmt::format("kq-game: {}\n", kEndsHere));
    EXPECT_EQ(ran.code, 1);
    EXPECT_EQ(test::read_text(dir / "kq.local.toml"), config_line(disc));
    ASSERT_EQ(dialogs.boxes_shown.size(), 2u);
    EXPECT_EQ(dialogs.boxes_shown[1].text, fmt::format("The game cannot start:\n\n{}", kEndsHere));
}

TEST_F(EntryFixture, HiddenRunsReadTheConfigurationWithoutTheIdentityCheck) {
    // Another game's disc passes a hidden run: only the boot executable must exist.
    const fs::path other = test::write_unknown_disc(dir, "other.bin");
    const fs::path config = dir.write("other.toml", config_line(other));
    EXPECT_EQ(run_args({"--hidden", "--config", config.string()}).out, fmt::format("kq-game: {}\n", kEndsHere));

    const fs::path no_exe = test::write_disc_without_boot_exe(dir, "noexe.bin");
    const fs::path config2 = dir.write("noexe.toml", config_line(no_exe));
    EXPECT_EQ(run_args({"--smoke", "3", "--config", config2.string()}).out,
              "kq-game: viewer currently targets Zendrak World Europe ZEVA_481.37\n");

    const fs::path iso = test::write_plain_iso(dir, "plain.iso");
    const fs::path config3 = dir.write("iso.toml", config_line(iso));
    EXPECT_EQ(run_args({"--screenshot", "x.png", "--config", config3.string()}).out,
              fmt::format("kq-game: {}: {}\n", iso.string(), test::kShapeMessage));
    EXPECT_TRUE(dialogs.boxes_shown.empty());
}

// ---------------------------------------------------------------------------
// The built program, run as a user would.

std::string quoted(const fs::path& p) {
    std::string out = "'";
    for (const char c : p.string()) {
        if (c == '\'') out += "'\\''";
        else out += c;
    }
    return out + "'";
}

// Runs `program` with `args` from the folder `cwd`, with no display, and
// collects its standard output and exit code.
Ran run_program(const fs::path& program, const std::string& args, const fs::path& cwd) {
    const std::string command = "cd " + quoted(cwd) +
                                " && env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " +
                                quoted(program) + " " + args + " 2>/dev/null";
    Ran ran;
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return ran;
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) ran.out.append(buffer, got);
    const int status = ::pclose(pipe);
    ran.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return ran;
}

TEST(BuiltProgram, HelpSmokeAndUnknownOption) {
    TempDir cwd("cwd");
    const Ran help = run_program(KQ_GAME_EXE, "--help", cwd.path());
    EXPECT_EQ(help.code, 0);
    EXPECT_EQ(help.out, usage_text());

    const Ran smoke = run_program(KQ_GAME_EXE, "--smoke 0", cwd.path());
    EXPECT_EQ(smoke.code, 1);
    EXPECT_EQ(smoke.out, "kq-game: smoke frames must be positive\n");

    // A visible run: the box cannot open without a display, the line is printed.
    const Ran unknown = run_program(KQ_GAME_EXE, "--bogus 1", cwd.path());
    EXPECT_EQ(unknown.code, 1);
    EXPECT_EQ(unknown.out, "kq-game: unknown argument --bogus\n");

    const Ran trailing = run_program(KQ_GAME_EXE, "--scene 3 --map", cwd.path());
    EXPECT_EQ(trailing.code, 1);
    EXPECT_EQ(trailing.out, "kq-game: --map requires a value\n");
}

TEST(BuiltProgram, ConfigurationLiesBesideTheProgramNotInTheCurrentFolder) {
    TempDir home("home");
    TempDir cwd("cwd");
    const fs::path program = home / "kq-game";
    fs::copy_file(KQ_GAME_EXE, program);
    // A configuration in the current folder is not the program's.
    cwd.write("kq.local.toml", std::string_view("disc_image = \"nothing.bin\"\n"));

    const Ran missing = run_program(program, "--smoke 1", cwd.path());
    EXPECT_EQ(missing.code, 1);
    EXPECT_EQ(missing.out, "kq-game: " + (home / "kq.local.toml").string() +
                               ": No such file or directory. Copy kq.local.example.toml to kq.local.toml and set "
                               "disc_image\n");

    home.write("kq.local.toml", std::string_view("disc_image = \"game.iso\"\n"));
    test::write_plain_iso(home, "game.iso");
    const Ran iso = run_program(program, "--hidden", cwd.path());
    EXPECT_EQ(iso.code, 1);
    EXPECT_EQ(iso.out, "kq-game: " + (home / "game.iso").string() + ": " + test::kShapeMessage + "\n");

    // A visible run checks the disc first and, with no display to ask on,
    // ends with the reason.
    const Ran visible = run_program(program, "", cwd.path());
    EXPECT_EQ(visible.code, 1);
    EXPECT_EQ(visible.out, "kq-game: " + (home / "game.iso").string() + ": " + test::kShapeMessage +
                               " (cannot show a message box: no display is open)\n");
}

}  // namespace
}  // namespace kq::main
