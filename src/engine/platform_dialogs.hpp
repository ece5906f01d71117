#pragma once
// The platform's message box and file-open dialog behind one small interface.
// The game asks through `Dialogs` and never knows which back end answers: the
// native one (SDL's message box, the desktop's own file dialog), the null one
// of unattended runs, or the scripted one of the tests.

#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"

namespace kq::platform_dialogs {

enum class BoxLevel { Error, Warning, Information };
enum class BoxButtons { Ok, OkCancel };
enum class BoxAnswer { Ok, Cancel };

struct MessageBoxRequest {
    std::string title;
    std::string text;
    BoxLevel level = BoxLevel::Error;
    BoxButtons buttons = BoxButtons::Ok;

    bool operator==(const MessageBoxRequest&) const = default;
};

// One filter of a file dialog: a name and the file extensions it shows
// (without the dot; "*" shows every file).
struct FileFilter {
    std::string name;
    std::vector<std::string> extensions;

    bool operator==(const FileFilter&) const = default;
};

struct FileDialogRequest {
    std::string title;
    std::vector<FileFilter> filters;

    bool operator==(const FileDialogRequest&) const = default;
};

class Dialogs {
public:
    virtual ~Dialogs() = default;

    // Shows a modal box and waits for its answer. A box that could not be
    // shown at all is an error; a box closed without a button is Cancel.
    virtual Result<BoxAnswer> show_message_box(const MessageBoxRequest& box) = 0;

    // Why no file dialog can be opened here, or nothing when one can.
    virtual std::optional<std::string> file_dialog_unavailable() const = 0;

    // Shows a modal file-open dialog. Nothing when the user picked no file;
    // an error when the dialog could not be run.
    virtual Result<std::optional<std::filesystem::path>> open_file(const FileDialogRequest& dialog) = 0;
};

// The back end of unattended runs: shows nothing, every box is answered with
// Cancel and no file is ever picked.
class NullDialogs final : public Dialogs {
public:
    Result<BoxAnswer> show_message_box(const MessageBoxRequest& box) override;
    std::optional<std::string> file_dialog_unavailable() const override;
    Result<std::optional<std::filesystem::path>> open_file(const FileDialogRequest& dialog) override;
};

// The back end of tests: answers from queues set up beforehand and keeps what
// it was asked. An empty queue answers Cancel (box) or no file (dialog).
class ScriptedDialogs final : public Dialogs {
public:
    std::deque<Result<BoxAnswer>> box_answers;
    std::deque<Result<std::optional<std::filesystem::path>>> file_answers;
    std::optional<std::string> unavailable;  // returned by file_dialog_unavailable

    std::vector<MessageBoxRequest> boxes_shown;
    std::vector<FileDialogRequest> dialogs_shown;

    Result<BoxAnswer> show_message_box(const MessageBoxRequest& box) override;
    std::optional<std::string> file_dialog_unavailable() const override;
    Result<std::optional<std::filesystem::path>> open_file(const FileDialogRequest& dialog) override;
};

// The text broken into lines of at most `width` characters at spaces (a word
// longer than that keeps its own line); existing line breaks stay. The native
// message box of X11 does not wrap, so a long line would run off the screen.
std::string wrap_lines(std::string_view text, std::size_t width);

// Where the native back end looks for the file dialog programs.
struct NativeSettings {
    // Folders searched for zenity and kdialog, in order (normally PATH).
    std::vector<std::filesystem::path> search_path;
    // Whether a display the dialog program can open exists (normally DISPLAY
    // or WAYLAND_DISPLAY is set).
    bool has_display = false;
};

// The settings taken from the environment of this process.
NativeSettings native_settings_from_environment();

// The desktop's own dialogs: the message box through SDL, the file dialog
// through zenity (or kdialog as the second choice), started without a shell.
std::unique_ptr<Dialogs> make_native_dialogs(NativeSettings settings = native_settings_from_environment());

}  // namespace kq::platform_dialogs
