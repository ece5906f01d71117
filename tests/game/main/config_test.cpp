/*
 * Checks how the game finds its disc image at start: reading the path from a TOML configuration,
 * judging the disc it names, asking the player for another, and reporting a fatal error. The tests
 * go from the inside out: the load and the written line first, then the disc check, then
 * choose_disc_image, which joins them in a loop of message box, file dialog, check and write.
 * Files are made in a temporary folder for each test, and scripted dialogs stand in for real
 * windows, so a test queues its answers before the call and looks at the recorded requests
 * afterwards. Most messages are compared word for word, so a change of wording in the program has
 * to be made here too.
 */
#include "game/main/config.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include "game/main/startup_discs.hpp"
#include "support/temp_dir.hpp"

namespace kq::main {
namespace {

namespace fs = std::filesystem;
namespace pd = platform_dialogs;
using test::TempDir;

// The whole message of a failed load: the configuration's path, the reason, then the advice to
// copy the example. The path is part of it, so each expected text has to be built from the same
// path that was given to load.
std::string config_failure(const fs::path& config, std::string_view reason) {
    return fmt::format("{}: {}. Copy kq.local.example.toml to kq.local.toml and set disc_image", config.string(),
                       reason);
}

// What follows the reason in the choice box. It starts with the blank line that parts the two, so
// the reason is put before it with nothing between.
constexpr std::string_view kChoiceTail =
    "\n\nThe game plays from your own disc image of Zendrak World (Europe, ZEVA-48137), a raw .bin file. Choose "
    "it in the next window; the path is kept in kq.local.toml beside the game and checked at every start.\n\nYou "
    "must lawfully possess an original game copy and have the right to use it.";

TEST(LocalConfig, RelativeDiscImageIsFoundBesideTheConfiguration) {
    TempDir dir("config");
    fs::create_directory(dir / "sub");
    // The disc lies in sub/ while the configuration names it as plain game.bin. The expected path
    // comes out only if the name is joined to the configuration's folder; joined to the current
    // folder it would point elsewhere.
    const fs::path disc = test::write_usable_disc(dir, "sub/game.bin");
    const fs::path config = dir.write("sub/kq.local.toml", std::string_view("disc_image = \"game.bin\"\n"));

    const auto loaded = LocalConfig::load(config);
    ASSERT_TRUE(loaded) << loaded.error().message;
    EXPECT_EQ(loaded->disc_image, disc);
    EXPECT_TRUE(check_local_config(config)) << check_local_config(config).error().message;

    // An absolute path stays as it is; other keys are ignored.
    dir.write("abs.toml", fmt::format("# a comment\nother = 3\ndisc_image = '{}'\n", disc.string()));
    EXPECT_EQ(LocalConfig::load(dir / "abs.toml")->disc_image, disc);
}

TEST(LocalConfig, ConfigurationWithoutAFolderUsesTheCurrentFolder) {
    TempDir dir("config");
    dir.write("kq.local.toml", std::string_view("disc_image = \"game.bin\""));
    // The current folder belongs to the whole process, so it is put back right after the load and
    // before the ASSERT, which leaves the test early when it fails.
    const fs::path before = fs::current_path();
    fs::current_path(dir.path());
    const auto loaded = LocalConfig::load("kq.local.toml");
    fs::current_path(before);
    ASSERT_TRUE(loaded) << loaded.error().message;
    // A bare file name has an empty parent folder, and joining game.bin to that leaves game.bin:
    // the path stays relative and is not made absolute.
    EXPECT_EQ(loaded->disc_image, fs::path("game.bin"));
}

TEST(LocalConfig, FailuresTellTheUserToCopyTheExample) {
    TempDir dir("config");
    const fs::path missing = dir / "missing.toml";
    EXPECT_EQ(LocalConfig::load(missing).error().message, config_failure(missing, "No such file or directory"));
    // A missing file is the normal state before the first choice, so check_local_config replaces
    // load's message with this sentence, which the choice box then shows as its reason. Other
    // faults, such as the missing key below, pass through unchanged.
    EXPECT_EQ(check_local_config(missing).error().message, "No disc image has been chosen yet.");

    const fs::path no_key = dir.write("no_key.toml", std::string_view("disc = \"x.bin\"\n"));
    EXPECT_EQ(LocalConfig::load(no_key).error().message, config_failure(no_key, "missing field `disc_image`"));
    EXPECT_EQ(check_local_config(no_key).error().message, config_failure(no_key, "missing field `disc_image`"));

    const fs::path number = dir.write("number.toml", std::string_view("disc_image = 5\n"));
    EXPECT_EQ(LocalConfig::load(number).error().message, config_failure(number, "disc_image must be a string"));

    // The parser's own message, with where it found the fault.
    const fs::path bad = dir.write("bad.toml", std::string_view("disc_image = \"unterminated\n"));
    // The text before the line's end is 26 characters: 13 up to the opening quote, the quote
    // itself and the 12 letters of the word. The parser misses the closing quote at the line
    // break, which is column 27.
    const std::string message = LocalConfig::load(bad).error().message;
    EXPECT_TRUE(message.starts_with(bad.string() + ": ")) << message;
    EXPECT_TRUE(
        message.ends_with(" at line 1, column 27. Copy kq.local.example.toml to kq.local.toml and set "
                          "disc_image"))
        << message;
    // With this reason config_failure gives the shortest message that has the right start and end.
    // A longer one shows that the parser's own words stand between them, without tying the test to
    // their wording.
    EXPECT_GT(message.size(), config_failure(bad, " at line 1, column 27").size());

    // A folder is no configuration file.
    fs::create_directory(dir / "folder.toml");
    // On Linux a folder can be opened for reading and the fault shows at the first read, so a
    // check of the open alone would not give this reason.
    EXPECT_EQ(LocalConfig::load(dir / "folder.toml").error().message,
              config_failure(dir / "folder.toml", "Is a directory"));
}

// Checks both directions: the exact line written for a path, and that the TOML parser turns it
// back into that path. The backslash case starts with a slash to be absolute on Linux; without it,
// load would join it to the configuration's folder and the paths would differ. The two UTF-8 bytes
// of the accented letter are written as they are, not escaped.
TEST(LocalConfig, WrittenLineReadsBackToTheSamePath) {
    struct Case {
        std::string path;
        std::string line;
    } cases[] = {
        {"/discs/game.bin", "disc_image = \"/discs/game.bin\"\n"},
        {"/C:\\Games\\Zendrak World\\game.bin", "disc_image = \"/C:\\\\Games\\\\Zendrak World\\\\game.bin\"\n"},
        {"/d/say \"hi\".bin", "disc_image = \"/d/say \\\"hi\\\".bin\"\n"},
        {"/d/caf\xc3\xa9.bin", "disc_image = \"/d/caf\xc3\xa9.bin\"\n"},
        // Control characters would break the line; they are escaped.
        {"/d/a\tb\nc\x01\x7f.bin", "disc_image = \"/d/a\\tb\\nc\\u0001\\u007F.bin\"\n"},
    };
    TempDir dir("config");
    for (const Case& c : cases) {
        EXPECT_EQ(config_line(c.path), c.line);
        const fs::path config = dir.write("kq.local.toml", config_line(c.path));
        const auto loaded = LocalConfig::load(config);
        ASSERT_TRUE(loaded) << loaded.error().message;
        EXPECT_EQ(loaded->disc_image, fs::path(c.path)) << c.line;
    }
}

TEST(CheckDiscImage, ReasonsOfAnUnusableDisc) {
    TempDir dir("disc");
    EXPECT_TRUE(check_disc_image(test::write_usable_disc(dir, "good.bin")));

    const fs::path missing = dir / "missing.bin";
    EXPECT_EQ(check_disc_image(missing).error().message, missing.string() + ": No such file or directory");
    const fs::path iso = test::write_plain_iso(dir, "plain.iso");
    EXPECT_EQ(check_disc_image(iso).error().message, iso.string() + ": " + test::kShapeMessage);
    // Twenty raw sectors of 2352 bytes, all zero: the size is a whole number of sectors, so it is
    // the content that has to be refused. Only the path in front of the reason is fixed here.
    const fs::path blank = dir.write("blank.bin", test::Bytes(2352 * 20, 0));
    const std::string blank_message = check_disc_image(blank).error().message;
    EXPECT_TRUE(blank_message.starts_with(blank.string() + ": ")) << blank_message;
    // A disc with no boot program and one with an unknown program get the same message, as the
    // player can do the same about both: choose another disc.
    const fs::path no_exe = test::write_disc_without_boot_exe(dir, "noexe.bin");
    EXPECT_EQ(check_disc_image(no_exe).error().message, test::not_the_game_message(no_exe));
    const fs::path other = test::write_unknown_disc(dir, "other.bin");
    EXPECT_EQ(check_disc_image(other).error().message, test::not_the_game_message(other));
}

// Starts with no configuration file: config is only a path until a test or the program writes it.
// dir has to stay declared before config, which is initialised from it.
struct ChooseFixture : ::testing::Test {
    TempDir dir{"choose"};
    fs::path config = dir / "kq.local.toml";
    pd::ScriptedDialogs dialogs;

    // The ASSERT keeps a missing box from being read out of range, but it leaves only this helper,
    // so callers check the number of boxes themselves first.
    void expect_choice_box(std::size_t i, const std::string& reason) const {
        ASSERT_LT(i, dialogs.boxes_shown.size());
        const pd::MessageBoxRequest& box = dialogs.boxes_shown[i];
        EXPECT_EQ(box.title, kWindowTitle);
        EXPECT_EQ(box.text, reason + std::string(kChoiceTail));
        EXPECT_EQ(box.buttons, pd::BoxButtons::OkCancel);
        EXPECT_EQ(box.level, pd::BoxLevel::Error);
    }
};

TEST_F(ChooseFixture, AUsableConfigurationAsksNothing) {
    const fs::path disc = test::write_usable_disc(dir, "game.bin");
    dir.write("kq.local.toml", config_line(disc));
    EXPECT_TRUE(choose_disc_image(config, dialogs));
    EXPECT_TRUE(dialogs.boxes_shown.empty());
    EXPECT_TRUE(dialogs.dialogs_shown.empty());
}

TEST_F(ChooseFixture, CancelInTheBoxChoosesNothing) {
    dialogs.box_answers.push_back(pd::BoxAnswer::Cancel);
    EXPECT_EQ(choose_disc_image(config, dialogs).error().message, kNoDiscChosen);
    ASSERT_EQ(dialogs.boxes_shown.size(), 1u);
    expect_choice_box(0, "No disc image has been chosen yet.");
    EXPECT_TRUE(dialogs.dialogs_shown.empty());
    EXPECT_FALSE(fs::exists(config));
}

TEST_F(ChooseFixture, CancelInTheFileDialogChoosesNothing) {
    // No file answer is queued, and the scripted file dialog then counts as cancelled.
    dialogs.box_answers.push_back(pd::BoxAnswer::Ok);
    EXPECT_EQ(choose_disc_image(config, dialogs).error().message, kNoDiscChosen);
    ASSERT_EQ(dialogs.dialogs_shown.size(), 1u);
    const pd::FileDialogRequest expected{
        .title = "Choose your disc image of Zendrak World",
        .filters = {{"Disc image", {"bin", "img"}}, {"All files", {"*"}}},
    };
    EXPECT_EQ(dialogs.dialogs_shown[0], expected);
    EXPECT_FALSE(fs::exists(config));
}

TEST_F(ChooseFixture, AnUnusableChoiceAsksAgainWithItsReason) {
    const fs::path iso = test::write_plain_iso(dir, "game.iso");
    const fs::path other = test::write_unknown_disc(dir, "other.bin");
    const fs::path bad_config = dir.write("kq.local.toml", std::string_view("disc_image = [\n"));
    const std::string bad_reason = LocalConfig::load(bad_config).error().message;
    // Three rounds: the broken configuration opens the first box, Ok leads to the plain ISO, whose
    // reason fills the second box, Ok leads to the unknown disc, whose reason fills the third, and
    // Cancel ends the loop. Two file answers are enough, as the last round opens no file dialog.
    dialogs.box_answers = {pd::BoxAnswer::Ok, pd::BoxAnswer::Ok, pd::BoxAnswer::Cancel};
    dialogs.file_answers = {std::optional<fs::path>(iso), std::optional<fs::path>(other)};

    EXPECT_EQ(choose_disc_image(config, dialogs).error().message, kNoDiscChosen);
    ASSERT_EQ(dialogs.boxes_shown.size(), 3u);
    expect_choice_box(0, bad_reason);
    expect_choice_box(1, iso.string() + ": " + test::kShapeMessage);
    expect_choice_box(2, test::not_the_game_message(other));
    EXPECT_EQ(test::read_text(config), "disc_image = [\n");  // left as it was
}

TEST_F(ChooseFixture, AUsableChoiceIsWrittenAndAccepted) {
    // The quotes in the name make the written line need its escapes, so the load below fails if
    // the path is written raw.
    const fs::path disc = test::write_usable_disc(dir, "my \"game\".bin");
    dialogs.box_answers.push_back(pd::BoxAnswer::Ok);
    dialogs.file_answers.push_back(std::optional<fs::path>(disc));
    const Status chosen = choose_disc_image(config, dialogs);
    ASSERT_TRUE(chosen) << chosen.error().message;
    EXPECT_EQ(test::read_text(config), config_line(disc));
    EXPECT_EQ(LocalConfig::load(config)->disc_image, disc);
    EXPECT_TRUE(choose_disc_image(config, dialogs));  // the next start asks nothing
    EXPECT_EQ(dialogs.boxes_shown.size(), 1u);
}

TEST_F(ChooseFixture, AConfigurationThatCannotBeWrittenFails) {
    const fs::path disc = test::write_usable_disc(dir, "game.bin");
    // The folder does not exist and is not created for the player, so a good choice still ends in
    // an error that names the file.
    const fs::path unwritable = dir / "no-such-folder" / "kq.local.toml";
    dialogs.box_answers.push_back(pd::BoxAnswer::Ok);
    dialogs.file_answers.push_back(std::optional<fs::path>(disc));
    EXPECT_EQ(choose_disc_image(unwritable, dialogs).error().message,
              "cannot write " + unwritable.string() + ": No such file or directory");
}

TEST_F(ChooseFixture, WithoutAFileDialogTheBoxSaysSo) {
    dialogs.unavailable = "neither zenity nor kdialog is installed";
    dialogs.box_answers.push_back(pd::BoxAnswer::Ok);
    EXPECT_EQ(choose_disc_image(config, dialogs).error().message, kNoDiscChosen);
    ASSERT_EQ(dialogs.boxes_shown.size(), 1u);
    // Compared in full because expect_choice_box expects the text to end with kChoiceTail, while
    // here a paragraph follows it. Ok then has no dialog to open and ends like a cancel.
    EXPECT_EQ(dialogs.boxes_shown[0].text,
              "No disc image has been chosen yet." + std::string(kChoiceTail) +
                  "\n\nNo file dialog can be opened here: neither zenity nor kdialog is installed. Write the path "
                  "of your disc image into " +
                  config.string() + " as disc_image (see kq.local.example.toml).");
    EXPECT_TRUE(dialogs.dialogs_shown.empty());
}

TEST_F(ChooseFixture, FailuresOfTheDialogsThemselves) {
    dialogs.box_answers.push_back(make_error(ErrorKind::Io, "cannot show a message box: no display is open"));
    // When the box itself fails, the reason for asking is kept and the box's error follows in
    // brackets; a failing file dialog, below, returns its own error alone.
    EXPECT_EQ(choose_disc_image(config, dialogs).error().message,
              "No disc image has been chosen yet. (cannot show a message box: no display is open)");

    // The first call has used up its queued error, so this Ok answers the second call's box.
    dialogs.box_answers.push_back(pd::BoxAnswer::Ok);
    dialogs.file_answers.push_back(make_error(ErrorKind::Io, "zenity ended with exit code 5"));
    EXPECT_EQ(choose_disc_image(config, dialogs).error().message, "zenity ended with exit code 5");
}

TEST(FatalError, PrintsTheLineAndShowsTheBox) {
    pd::ScriptedDialogs dialogs;
    testing::internal::CaptureStdout();
    show_fatal_error("hour must be 0..23", dialogs);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "kq-game: hour must be 0..23\n");
    ASSERT_EQ(dialogs.boxes_shown.size(), 1u);
    const pd::MessageBoxRequest expected{.title = std::string(kWindowTitle),
                                         .text = "The game cannot start:\n\nhour must be 0..23",
                                         .level = pd::BoxLevel::Error,
                                         .buttons = pd::BoxButtons::Ok};
    EXPECT_EQ(dialogs.boxes_shown[0], expected);

    // A box that fails to show changes nothing: the line is printed already.
    dialogs.box_answers.push_back(make_error(ErrorKind::Io, "no box"));
    testing::internal::CaptureStdout();
    show_fatal_error("x", dialogs);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "kq-game: x\n");
}

TEST(FatalError, NoDiscChosenShowsNoBox) {
    pd::ScriptedDialogs dialogs;
    testing::internal::CaptureStdout();
    // show_fatal_error gets only the text, so it knows this case by the message itself. The player
    // has just cancelled, and the line is printed without another box.
    show_fatal_error(kNoDiscChosen, dialogs);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "kq-game: no disc image was chosen\n");
    EXPECT_TRUE(dialogs.boxes_shown.empty());
}

}  // namespace
}  // namespace kq::main
