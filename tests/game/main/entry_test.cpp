#include "game/main/entry.hpp"

#include <cstdio>
#include <gtest/gtest.h>

#include "formats/psx/exe.hpp"
#include "game/main/config.hpp"
#include "game/main/run_program.hpp"
#include "game/main/startup_discs.hpp"
#include "support/disc_builder.hpp"
#include "support/exe_builder.hpp"
#include "support/temp_dir.hpp"
#include "support/test_disc.hpp"
#include "support/test_layouts.hpp"

namespace kq::main {
namespace {

namespace fs = std::filesystem;
namespace pd = platform_dialogs;
using test::TempDir;

// What the engine's side of the hand-off was given.
struct Handed {
    LaunchOptions options;
    fs::path disc_image;
    disc::DiscEntry boot_exe;
    std::uint32_t sectors = 0;
};

struct EntryFixture : ::testing::Test {
    TempDir dir{"entry"};
    pd::ScriptedDialogs dialogs;
    std::vector<Handed> handed;
    Status app_result;  // what the app's run returns

    Ran run_args(std::vector<std::string> args) {
        const Launcher launch = [this](const LaunchOptions& options, OpenedDisc& disc) -> Status {
            handed.push_back(Handed{options, disc.config.disc_image, disc.boot_exe, disc.image.sector_count()});
            return app_result;
        };
        testing::internal::CaptureStdout();
        Ran ran;
        ran.code = run(args, dir.path(), dialogs, launch);
        ran.out = testing::internal::GetCapturedStdout();
        return ran;
    }
};

TEST_F(EntryFixture, HelpPrintsTheUsage) {
    const Ran ran = run_args({"--help"});
    EXPECT_EQ(ran.code, 0);
    EXPECT_EQ(ran.out, usage_text());
    EXPECT_TRUE(dialogs.boxes_shown.empty());
    EXPECT_TRUE(handed.empty());
}

TEST_F(EntryFixture, AVisibleRunShowsItsFailureInTheBox) {
    const Ran ran = run_args({"--hour", "24"});
    EXPECT_EQ(ran.code, 1);
    EXPECT_EQ(ran.out, "kq-game: hour must be 0..23\n");
    ASSERT_EQ(dialogs.boxes_shown.size(), 1u);
    EXPECT_EQ(dialogs.boxes_shown[0].text, "The game cannot start:\n\nhour must be 0..23");
}

TEST_F(EntryFixture, UnattendedRunsShowNoBox) {
    const fs::path disc = test::write_usable_disc(dir, "game.bin");
    const fs::path config = dir.write("usable.toml", config_line(disc));
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--smoke", "0"}, "kq-game: smoke frames must be positive\n"},
        {{"--bogus", "1", "--hidden"}, "kq-game: unknown argument --bogus\n"},
        {{"--record", "r", "--scene", "1", "--title"},
         "kq-game: use only one of --map, --map-id, --model, --scene and --title\n"},
        {{"--screenshot", "a.png", "--hidden", "--show"}, "kq-game: use either --hidden or --show, not both\n"},
        // The first-run choice is skipped; the missing configuration is fatal.
        {{"--smoke", "10"},
         "kq-game: " + (dir / "kq.local.toml").string() +
             ": No such file or directory. Copy kq.local.example.toml to kq.local.toml and "
             "set disc_image\n"},
        {{"--smoke", "5", "--show"},
         "kq-game: " + (dir / "kq.local.toml").string() +
             ": No such file or directory. Copy kq.local.example.toml to kq.local.toml "
             "and set disc_image\n"},
        // A failing app of an unattended run ends the same way.
        {{"--smoke", "5", "--show", "--config", config.string()}, "kq-game: the app failed\n"},
    };
    app_result = invalid_data("the app failed");
    for (const auto& [args, out] : cases) {
        const Ran ran = run_args(args);
        EXPECT_EQ(ran.code, 1);
        EXPECT_EQ(ran.out, out);
    }
    EXPECT_TRUE(dialogs.boxes_shown.empty());
    EXPECT_TRUE(dialogs.dialogs_shown.empty());
    EXPECT_EQ(handed.size(), 1u);
}

TEST_F(EntryFixture, FirstRunCancelledEndsWithoutAnErrorBox) {
    dialogs.box_answers.push_back(pd::BoxAnswer::Cancel);
    const Ran ran = run_args({});
    EXPECT_EQ(ran.code, 1);
    EXPECT_EQ(ran.out, "kq-game: no disc image was chosen\n");
    ASSERT_EQ(dialogs.boxes_shown.size(), 1u);  // the choice, no error box after it
    EXPECT_TRUE(dialogs.boxes_shown[0].text.starts_with("No disc image has been chosen yet.\n\n"));
    EXPECT_TRUE(handed.empty());
}

TEST_F(EntryFixture, FirstRunChoiceThenTheAppRuns) {
    const fs::path disc = test::write_usable_disc(dir, "game.bin");
    dialogs.box_answers.push_back(pd::BoxAnswer::Ok);
    dialogs.file_answers.push_back(std::optional<fs::path>(disc));
    const Ran ran = run_args({"--scene", "3", "--mute"});
    EXPECT_EQ(ran.code, 0);
    EXPECT_EQ(ran.out, "");
    EXPECT_EQ(test::read_text(dir / "kq.local.toml"), config_line(disc));
    EXPECT_EQ(dialogs.boxes_shown.size(), 1u);

    // The app is handed the checked options and the opened disc.
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed[0].options.mode, Mode::Scene);
    EXPECT_EQ(handed[0].options.scene, 3);
    EXPECT_TRUE(handed[0].options.mute);
    EXPECT_TRUE(handed[0].options.visible);
    EXPECT_EQ(handed[0].options.save_path, dir / "saves" / "slot1.json");
    EXPECT_EQ(handed[0].disc_image, disc);
    EXPECT_EQ(handed[0].boot_exe.path, exe::kBootPath);
    EXPECT_GT(handed[0].sectors, 16u);

    // A visible run whose app fails shows the box.
    app_result = invalid_data("viewer exited with error 3");
    const Ran failed = run_args({"--scene", "3"});
    EXPECT_EQ(failed.code, 1);
    EXPECT_EQ(failed.out, "kq-game: viewer exited with error 3\n");
    ASSERT_EQ(dialogs.boxes_shown.size(), 2u);
    EXPECT_EQ(dialogs.boxes_shown[1].text, "The game cannot start:\n\nviewer exited with error 3");
}

TEST_F(EntryFixture, TheShippedTableAcceptsTheTestDiscByItsTables) {
    // The shipped program's table: the test disc's digest is no row of it.
    const test::OnlyTheEuropeanRow shipped_table;
    const fs::path disc = dir.write("test-disc.bin", test::build_test_disc());
    const std::string matched = "kq-game: boot executable SHA-1 " + exe::sha1_hex(test::test_disc_boot_exe()).value() +
                                " matched by its tables; no digest is built in\n";
    // The first run chooses the disc in the dialogs; the check passes and
    // the choice is written.
    dialogs.box_answers.push_back(pd::BoxAnswer::Ok);
    dialogs.file_answers.push_back(std::optional<fs::path>(disc));
    const Ran first = run_args({"--mute"});
    EXPECT_EQ(first.code, 0);
    EXPECT_EQ(test::read_text(dir / "kq.local.toml"), config_line(disc));
    ASSERT_EQ(dialogs.boxes_shown.size(), 1u);
    EXPECT_TRUE(dialogs.boxes_shown[0].text.starts_with("No disc image has been chosen yet.\n\n"));
    // Checked three times (the choice, the written configuration, the start-up), said once.
    EXPECT_EQ(first.out, matched);
    // A later run asks nothing.
    const Ran later = run_args({"--mute"});
    EXPECT_EQ(later.code, 0);
    EXPECT_EQ(later.out, matched);
    EXPECT_EQ(dialogs.boxes_shown.size(), 1u);
    EXPECT_EQ(handed.size(), 2u);
}

TEST_F(EntryFixture, HiddenRunsReadTheConfigurationWithoutTheIdentityCheck) {
    // Another game's disc passes a hidden run: only the boot executable must exist.
    const fs::path other = test::write_unknown_disc(dir, "other.bin");
    const fs::path config = dir.write("other.toml", config_line(other));
    EXPECT_EQ(run_args({"--hidden", "--config", config.string()}).code, 0);
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed[0].disc_image, other);

    const fs::path no_exe = test::write_disc_without_boot_exe(dir, "noexe.bin");
    const fs::path config2 = dir.write("noexe.toml", config_line(no_exe));
    EXPECT_EQ(run_args({"--smoke", "3", "--config", config2.string()}).out,
              "kq-game: viewer currently targets Zendrak World Europe ZEVA_481.37\n");

    const fs::path iso = test::write_plain_iso(dir, "plain.iso");
    const fs::path config3 = dir.write("iso.toml", config_line(iso));
    EXPECT_EQ(run_args({"--screenshot", "x.png", "--config", config3.string()}).out,
              fmt::format("kq-game: {}: {}\n", iso.string(), test::kShapeMessage));
    EXPECT_TRUE(dialogs.boxes_shown.empty());
    EXPECT_EQ(handed.size(), 1u);
}

TEST(Launch, ModesNotBuiltYetSaySo) {
    test::TempDir dir("launch");
    test::DiscBuilder builder;
    test::install_boot_exe(builder, test::ExeBuilder().build());
    builder.add_file("/A.MAP", test::Bytes(8, 0));
    const fs::path disc = dir.write("game.bin", builder.build().image);
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        // The title chain, the map viewer and the field scene are built:
        // these are their own messages (the data set of the title and the
        // scene finds no creature table here).
        {{}, "zendrak type 0: 0x00000000+9 lies outside the executable payload"},
        {{"--scene", "1"}, "zendrak type 0: 0x00000000+9 lies outside the executable payload"},
        {{"--map", "/A.MAP"}, "invalid MAP setup offset"},
        {{"--map-id", "2"}, "map ID 2 is unassigned in the table"},
        // So is the model viewer, which finds no creature table either.
        {{"--model", "VELK"}, "zendrak type 0: 0x00000000+9 lies outside the executable payload"},
        // The viewers' own checks come first.
        {{"--map", "/a.map"}, "--map requires an ISO .MAP path"},
        {{"--map", "/B.MAP"}, "disc file /B.MAP not found"},
        {{"--tim", "/A.TIM"}, "disc file /A.TIM not found"},
    };
    for (const auto& c : cases) {
        LaunchOptions options = parse_args(c.args, base_paths(dir.path())).value();
        ASSERT_TRUE(check_options(options));
        options.config_path = dir.write("kq.local.toml", config_line(disc));
        options.visible = false;
        pd::NullDialogs no_dialogs;
        auto opened = open_disc(options, no_dialogs);
        ASSERT_TRUE(opened) << opened.error().message;
        EXPECT_EQ(launch_app(options, *opened).error().message, c.message);
    }
}

// ---------------------------------------------------------------------------
// The built program, run as a user would.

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

    // A disc the start-up can open reaches the app of the mode.
    test::write_usable_disc(home, "game.bin");
    home.write("usable.toml", std::string_view("disc_image = \"game.bin\"\n"));
    const Ran opened = run_program(program, "--hidden --config " + quoted(home / "usable.toml"), cwd.path());
    EXPECT_EQ(opened.code, 1);
    // The title chain's data set refuses the executable the shipped program
    // does not know.
    EXPECT_TRUE(opened.out.starts_with("kq-game: executable SHA-1 ")) << opened.out;
    EXPECT_TRUE(opened.out.ends_with(" has no established table layout (Europe only)\n")) << opened.out;

    // A visible run checks the disc first and, with no display to ask on,
    // ends with the reason.
    const Ran visible = run_program(program, "", cwd.path());
    EXPECT_EQ(visible.code, 1);
    EXPECT_EQ(visible.out, "kq-game: " + (home / "game.iso").string() + ": " + test::kShapeMessage +
                               " (cannot show a message box: no display is open)\n");

    // The shipped program knows no executable but the European one: a disc
    // whose executable only the test programs' own row names (it has no
    // tables at the European addresses) fails its identity check.
    const Ran identity = run_program(program, "--config " + quoted(home / "usable.toml"), cwd.path());
    EXPECT_EQ(identity.code, 1);
    EXPECT_EQ(identity.out, "kq-game: " + test::not_the_game_message(home / "game.bin") +
                                " (cannot show a message box: no display is open)\n");

    // The synthetic test disc holds its tables there: a visible run gets past
    // the disc check and on to the mode (whose file is missing).
    if (!std::string_view(KQ_BUILT_IN_EXE_SHA1).empty()) return;  // a digest is built in
    home.write("test-disc.bin", test::build_test_disc());
    home.write("test.toml", std::string_view("disc_image = \"test-disc.bin\"\n"));
    const Ran checked =
        run_program(program, "--config " + quoted(home / "test.toml") + " --tim /ETCNA/NONE.TIM", cwd.path());
    EXPECT_EQ(checked.code, 1);
    EXPECT_EQ(checked.out, "kq-game: boot executable SHA-1 " + exe::sha1_hex(test::test_disc_boot_exe()).value() +
                               " matched by its tables; no digest is built in\n"
                               "kq-game: disc file /ETCNA/NONE.TIM not found\n");
}

}  // namespace
}  // namespace kq::main
