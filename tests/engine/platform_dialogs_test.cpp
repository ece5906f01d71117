/*
 * Checks the message box and file dialog interface in its scripted, null and native forms, along
 * with the line wrapping of texts. The native tests put small shell scripts named zenity or
 * kdialog into a temporary directory and pass it as the search path, so no real dialog opens. Such
 * a script records the arguments it received, then prints and exits as the case demands, which
 * lets a test check both the command line and the reading of the answer.
 */
#include "engine/platform_dialogs.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/temp_dir.hpp"

namespace kq::platform_dialogs {
namespace {

namespace fs = std::filesystem;

// The title is full of characters a shell would act on. Finding it unchanged among the recorded
// arguments shows that none interpreted it.
const FileDialogRequest kDiscDialog{
    .title = "Choose your \"disc\" image; $(rm -rf /) `x`",
    .filters = {{"Disc image", {"bin", "img"}}, {"All files", {"*"}}},
};

// A stand-in for a dialog program: records its arguments (NUL-separated) in
// the file `args` beside it, prints `out`, writes `err` to standard error
// and exits with `code`.
fs::path fake_program(const test::TempDir& dir, const std::string& name, const std::string& out, const std::string& err,
                      int code) {
    // `out` and `err` end up between single quotes, so they must not contain one. Printing them
    // with %s keeps percent signs and backslashes as they are. The arguments are recorded first,
    // whatever the exit code is.
    const std::string script =
        "#!/bin/sh\n"
        "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$(dirname \"$0\")/args\"\n"
        "printf '%s' '" +
        out +
        "'\n"
        "printf '%s' '" +
        err +
        "' >&2\n"
        "exit " +
        std::to_string(code) + "\n";
    // The written file still needs its execute permission, since a file without it is not accepted
    // as a dialog program.
    const fs::path p = dir.write(name, script);
    ::chmod(p.c_str(), 0755);
    return p;
}

// Every argument ends with a NUL, so an empty argument is kept as an empty string and one with
// line breaks stays whole. No text remains after the last NUL.
std::vector<std::string> recorded_args(const test::TempDir& dir) {
    const std::string text = test::read_text(dir / "args");
    std::vector<std::string> args;
    std::string current;
    for (const char c : text) {
        if (c == '\0') {
            args.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    return args;
}

TEST(ScriptedDialogs, AnswersFromItsQueuesAndKeepsWhatItWasAsked) {
    ScriptedDialogs dialogs;
    // Answers are used up from the front. A queued error comes back as a failed call, while an
    // empty queue gives Cancel for a box and a successful "no file" for a file dialog.
    dialogs.box_answers.push_back(BoxAnswer::Ok);
    dialogs.box_answers.push_back(make_error(ErrorKind::Io, "no box"));
    dialogs.file_answers.push_back(std::optional<fs::path>("/discs/game.bin"));
    const MessageBoxRequest box{
        .title = "T", .text = "text", .level = BoxLevel::Warning, .buttons = BoxButtons::OkCancel};

    EXPECT_EQ(dialogs.show_message_box(box), BoxAnswer::Ok);
    EXPECT_EQ(dialogs.show_message_box(box).error().message, "no box");
    EXPECT_EQ(dialogs.show_message_box(box), BoxAnswer::Cancel);  // queue empty
    EXPECT_EQ(dialogs.open_file(kDiscDialog).value(), std::optional<fs::path>("/discs/game.bin"));
    EXPECT_EQ(dialogs.open_file(kDiscDialog).value(), std::optional<fs::path>{});
    // Calls are recorded whatever their answer, including the one that failed and the one that
    // found the queue empty.
    EXPECT_EQ(dialogs.boxes_shown.size(), 3u);
    EXPECT_EQ(dialogs.boxes_shown[0], box);
    ASSERT_EQ(dialogs.dialogs_shown.size(), 2u);
    EXPECT_EQ(dialogs.dialogs_shown[1], kDiscDialog);
    EXPECT_FALSE(dialogs.file_dialog_unavailable());
}

TEST(WrapLines, BreaksAtSpacesAndKeepsEveryWord) {
    // With width 9, "one two" takes 7 characters and adding " three" would make 13, so the line
    // breaks there; "three four" needs 10 and breaks too. A word longer than the width is never
    // cut but gets a line of its own.
    const struct {
        std::string_view text;
        std::size_t width;
        std::string_view wrapped;
    } cases[] = {
        {"short text", 20, "short text"},
        {"one two three four", 9, "one two\nthree\nfour"},
        {"one two three", 7, "one two\nthree"},  // a line may fill the width exactly
        {"a\n\nb c d", 3, "a\n\nb c\nd"},        // given breaks and empty lines stay
        {"/a/very/long/path.bin is bad", 10, "/a/very/long/path.bin\nis bad"},
        {"x /a/very/long/path.bin", 10, "x\n/a/very/long/path.bin"},
        {"", 5, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(wrap_lines(c.text, c.width), c.wrapped) << c.text;
}

TEST(NullDialogs, ShowsNothingAndPicksNothing) {
    NullDialogs dialogs;
    EXPECT_EQ(dialogs.show_message_box({.title = "T", .text = "x"}), BoxAnswer::Cancel);
    EXPECT_EQ(dialogs.open_file(kDiscDialog).value(), std::optional<fs::path>{});
    EXPECT_TRUE(dialogs.file_dialog_unavailable());
}

TEST(NativeDialogs, ZenityGetsItsArgumentsUnchangedWithoutAShell) {
    test::TempDir dir("dialogs");
    fake_program(dir, "zenity", "/discs/my \"game\".bin\n", "", 0);
    // has_display is given by hand, so the test runs the same on a machine without a screen.
    auto dialogs = make_native_dialogs({.search_path = {dir.path()}, .has_display = true});
    EXPECT_FALSE(dialogs->file_dialog_unavailable());

    const auto picked = dialogs->open_file(kDiscDialog);
    ASSERT_TRUE(picked) << picked.error().message;
    // The line break that ends the program's output is removed, while the quotes within the name
    // are kept.
    EXPECT_EQ(*picked, std::optional<fs::path>("/discs/my \"game\".bin"));
    // Each extension is listed in lower and upper case, so GAME.BIN is offered too; the bare * is
    // not doubled.
    const std::vector<std::string> expected{
        "--file-selection",
        "--title=Choose your \"disc\" image; $(rm -rf /) `x`",
        "--file-filter=Disc image | *.bin *.BIN *.img *.IMG",
        "--file-filter=All files | *",
    };
    EXPECT_EQ(recorded_args(dir), expected);
}

TEST(NativeDialogs, KdialogIsTheSecondChoice) {
    test::TempDir empty("dialogs-empty");
    test::TempDir dir("dialogs");
    fake_program(dir, "kdialog", "/discs/game.img\n", "", 0);
    // The first directory is empty, so the search has to go on to the second, and kdialog is taken
    // only because neither holds a zenity.
    auto dialogs = make_native_dialogs({.search_path = {empty.path(), dir.path()}, .has_display = true});
    const auto picked = dialogs->open_file(kDiscDialog);
    ASSERT_TRUE(picked) << picked.error().message;
    EXPECT_EQ(*picked, std::optional<fs::path>("/discs/game.img"));
    // All filters travel in one argument, one to a line and with the patterns before the name, the
    // reverse of zenity's order.
    const std::vector<std::string> expected{
        "--title", kDiscDialog.title, "--getopenfilename", ".", "*.bin *.BIN *.img *.IMG|Disc image\n*|All files",
    };
    EXPECT_EQ(recorded_args(dir), expected);
}

// Exit code 1 means Cancel even when warnings were printed, unless they say that the display
// cannot be opened. Code 0 without a path also counts as no choice. Other codes are errors that
// quote the first line of standard error, so code 5 reports "broken" and drops the second line.
TEST(NativeDialogs, ExitCodesOfTheDialogProgram) {
    struct Case {
        std::string out, err;
        int code;
        std::optional<std::string> error;  // empty: no file picked
    } cases[] = {
        {"", "", 1, std::nullopt},                                 // Cancel
        {"", "Gtk-WARNING: some theme noise\n", 1, std::nullopt},  // Cancel with warnings
        {"", "", 0, std::nullopt},                                 // success without a path
        {"", "Gtk-WARNING **: cannot open display: :9\n", 1,
         "zenity ended with exit code 1: Gtk-WARNING **: cannot open display: :9"},
        {"", "broken\nsecond line\n", 5, "zenity ended with exit code 5: broken"},
        {"", "", 3, "zenity ended with exit code 3"},
    };
    for (const Case& c : cases) {
        // A new directory for each case keeps one script and its recorded arguments from reaching
        // the next.
        test::TempDir dir("dialogs");
        fake_program(dir, "zenity", c.out, c.err, c.code);
        auto dialogs = make_native_dialogs({.search_path = {dir.path()}, .has_display = true});
        const auto picked = dialogs->open_file(kDiscDialog);
        if (c.error) {
            ASSERT_FALSE(picked) << c.code;
            EXPECT_EQ(picked.error().message, *c.error);
        } else {
            ASSERT_TRUE(picked) << picked.error().message;
            EXPECT_EQ(*picked, std::optional<fs::path>{}) << c.code;
        }
    }
}

TEST(NativeDialogs, SaysWhyNoDialogCanOpen) {
    test::TempDir empty("dialogs-empty");
    auto none = make_native_dialogs({.search_path = {empty.path()}, .has_display = true});
    // The reason is an optional text that is empty when dialogs can open; open_file repeats it
    // after a prefix of its own.
    EXPECT_EQ(none->file_dialog_unavailable(), "neither zenity nor kdialog is installed");
    EXPECT_EQ(none->open_file(kDiscDialog).error().message,
              "cannot open the file dialog: neither zenity nor kdialog is installed");

    test::TempDir dir("dialogs");
    // A working zenity is in place here, so the missing display is the only possible reason for
    // the refusal.
    fake_program(dir, "zenity", "/x.bin\n", "", 0);
    auto headless = make_native_dialogs({.search_path = {dir.path()}, .has_display = false});
    EXPECT_EQ(headless->file_dialog_unavailable(), "no display is open for the file dialog");
    EXPECT_FALSE(headless->open_file(kDiscDialog));
    EXPECT_FALSE(fs::exists(dir / "args"));  // never started
    EXPECT_EQ(headless->show_message_box({.title = "T", .text = "x"}).error().message,
              "cannot show a message box: no display is open");

    // A file that is not executable is no dialog program.
    test::TempDir plain("dialogs-plain");
    // Written without the chmod step of fake_program, so the name matches but the file cannot be
    // run.
    plain.write("zenity", std::string_view("#!/bin/sh\n"));
    EXPECT_TRUE(make_native_dialogs({.search_path = {plain.path()}, .has_display = true})->file_dialog_unavailable());
}

}  // namespace
}  // namespace kq::platform_dialogs
