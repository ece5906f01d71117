/*
 * Answers message boxes and file dialogs in three ways: with fixed refusals, from queues filled
 * beforehand, or through SDL and an external dialog program. The native back end picks its program
 * once, in its constructor, from the folders in its settings. Its open_file then turns the request
 * into arguments, runs the program with run_program and reads the chosen path from its standard
 * output; the exit code, the signal and the standard error decide between a path, no file and an
 * error. Native calls block until the user has answered.
 */
#include "engine/platform_dialogs.hpp"

#include <SDL.h>
#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string_view>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

// POSIX leaves this declaration to the program. run_program passes it on so that the dialog
// program inherits the display variables.
extern char** environ;

namespace kq::platform_dialogs {

Result<BoxAnswer> NullDialogs::show_message_box(const MessageBoxRequest&) { return BoxAnswer::Cancel; }

// A reason is always given here, yet open_file still answers "no file" rather than an error when
// it is called anyway.
std::optional<std::string> NullDialogs::file_dialog_unavailable() const {
    return std::string("this run shows no dialogs");
}

Result<std::optional<std::filesystem::path>> NullDialogs::open_file(const FileDialogRequest&) {
    return std::optional<std::filesystem::path>{};
}

// The request is recorded before the queue is looked at, so boxes_shown also holds the boxes that
// got the default Cancel. A queued error is handed out like any other answer.
Result<BoxAnswer> ScriptedDialogs::show_message_box(const MessageBoxRequest& box) {
    boxes_shown.push_back(box);
    if (box_answers.empty()) return BoxAnswer::Cancel;
    Result<BoxAnswer> answer = std::move(box_answers.front());
    box_answers.pop_front();
    return answer;
}

std::optional<std::string> ScriptedDialogs::file_dialog_unavailable() const { return unavailable; }

// `unavailable` is not consulted here: a test that sets it still gets the queued answers if it
// calls open_file.
Result<std::optional<std::filesystem::path>> ScriptedDialogs::open_file(const FileDialogRequest& dialog) {
    dialogs_shown.push_back(dialog);
    if (file_answers.empty()) return std::optional<std::filesystem::path>{};
    Result<std::optional<std::filesystem::path>> answer = std::move(file_answers.front());
    file_answers.pop_front();
    return answer;
}

// Breaks greedily, and counts bytes, so a multi-byte UTF-8 character takes more than one of the
// width. With width 6, "ab cde fgh" is cut at the space at index 6, giving "ab cde" and "fgh": a
// space right at the width still leaves a line that fits.
std::string wrap_lines(std::string_view text, std::size_t width) {
    std::string out;
    while (true) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        while (line.size() > width) {
            // The last space that keeps the line within the width, else the
            // first space after it.
            std::size_t cut = line.rfind(' ', width);
            // A cut at 0 would only produce an empty line, so a leading space counts as no break.
            // With width 3, "abcdef gh" has no space up to index 3 and is cut at 6, which keeps
            // the long word whole.
            if (cut == std::string_view::npos || cut == 0) cut = line.find(' ', width);
            if (cut == std::string_view::npos) break;
            out.append(line.substr(0, cut));
            out += '\n';
            // The space at the cut is dropped, as the line break takes its place. The line shrinks
            // by at least one character each time, so the loop ends.
            line.remove_prefix(cut + 1);
        }
        out.append(line);
        if (end == std::string_view::npos) return out;
        out += '\n';
        text.remove_prefix(end + 1);
    }
}

namespace {

namespace fs = std::filesystem;

// Characters a line of the native message box may hold before it wraps.
constexpr std::size_t kBoxLineWidth = 90;

// Takes the number as an argument because posix_spawn returns its error instead of setting errno.
std::string errno_text(int error) { return std::generic_category().message(error); }

struct Finished {
    int exit_code = -1;  // -1 when the program ended through a signal
    int signal = 0;
    std::string out;
    std::string err;
};

// Closes a descriptor once.
struct Fd {
    int fd = -1;
    Fd() = default;
    explicit Fd(int f) : fd(f) {}
    // A copy would close the same number twice, and the second close could hit a descriptor opened
    // in the meantime.
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { reset(); }
    void reset() {
        if (fd >= 0) ::close(fd);
        // Makes a later reset, the destructor's included, do nothing; run_program relies on this
        // when it closes its ends early.
        fd = -1;
    }
};

// `ready` guards the destructor, since only a successfully initialised action list may be
// destroyed.
struct SpawnActions {
    posix_spawn_file_actions_t actions;
    bool ready = false;
    SpawnActions() { ready = posix_spawn_file_actions_init(&actions) == 0; }
    ~SpawnActions() {
        if (ready) posix_spawn_file_actions_destroy(&actions);
    }
};

// Runs `program` with `args` (argv[1..]) directly, without a shell, and
// collects its standard output and standard error.
Result<Finished> run_program(const fs::path& program, const std::vector<std::string>& args) {
    // A dialog prints one path; anything much longer is cut, never kept whole.
    constexpr std::size_t kMaxKept = 64 * 1024;

    std::array<int, 2> out_pipe{-1, -1};
    std::array<int, 2> err_pipe{-1, -1};
    // O_CLOEXEC closes the original pipe ends in the child when it starts the program. The copies
    // that dup2 puts on 1 and 2 do not carry the flag and stay open.
    if (::pipe2(out_pipe.data(), O_CLOEXEC) != 0) return io_error("pipe: {}", errno_text(errno));
    Fd out_read(out_pipe[0]);
    Fd out_write(out_pipe[1]);
    if (::pipe2(err_pipe.data(), O_CLOEXEC) != 0) return io_error("pipe: {}", errno_text(errno));
    Fd err_read(err_pipe[0]);
    Fd err_write(err_pipe[1]);

    SpawnActions actions;
    // The child reads from /dev/null, so it cannot take input meant for this process.
    if (!actions.ready || posix_spawn_file_actions_addopen(&actions.actions, 0, "/dev/null", O_RDONLY, 0) != 0 ||
        posix_spawn_file_actions_adddup2(&actions.actions, out_write.fd, 1) != 0 ||
        posix_spawn_file_actions_adddup2(&actions.actions, err_write.fd, 2) != 0) {
        return io_error("cannot prepare to start {}", program.string());
    }

    const std::string program_text = program.string();
    std::vector<char*> argv;
    // posix_spawn wants non-const pointers but does not change the strings. They point into
    // program_text and args, which must both outlive the call.
    argv.push_back(const_cast<char*>(program_text.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, program_text.c_str(), &actions.actions, nullptr, argv.data(), environ);
    if (spawned != 0) return io_error("cannot start {}: {}", program_text, errno_text(spawned));
    // The parent has to give up its write ends: while they are open the pipes never report end of
    // file, and the loop below would not finish.
    out_write.reset();
    err_write.reset();

    Finished result;
    // Both pipes are watched together. Reading one to its end first could deadlock, with the child
    // blocked on the other one's full buffer.
    std::array<pollfd, 2> fds{pollfd{out_read.fd, POLLIN, 0}, pollfd{err_read.fd, POLLIN, 0}};
    std::array<std::string*, 2> sinks{&result.out, &result.err};
    int open_count = 2;
    std::array<char, 4096> buffer{};
    while (open_count > 0) {
        // No timeout, because the user may leave the dialog open as long as they like.
        const int ready = ::poll(fds.data(), fds.size(), -1);
        if (ready < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (std::size_t i = 0; i < fds.size(); ++i) {
            // poll skips entries with a negative descriptor. Any other event counts as readable,
            // so a hang-up reaches read and shows up there as end of file.
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            const ssize_t got = ::read(fds[i].fd, buffer.data(), buffer.size());
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) {
                fds[i].fd = -1;  // closed by the Fd owners below
                --open_count;
                continue;
            }
            std::string& sink = *sinks[i];
            // Output beyond the limit is still read, then thrown away, so the child does not block
            // on a full pipe. With 65000 bytes kept, room is 536: a read of 4096 bytes adds 536,
            // and later reads add nothing.
            const std::size_t room = kMaxKept - std::min(kMaxKept, sink.size());
            sink.append(buffer.data(), std::min(room, static_cast<std::size_t>(got)));
        }
    }

    // Closed before the wait: if poll failed and the loop stopped early, a child that is still
    // writing gets an error instead of blocking while we wait for it.
    out_read.reset();
    err_read.reset();

    int status = 0;
    // Collects the child so that it does not remain as a zombie; a wait interrupted by a signal is
    // simply repeated.
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return io_error("waiting for {}: {}", program_text, errno_text(errno));
    }
    if (WIFEXITED(status)) {
        result.exit_code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
    return result;
}

std::string first_line(std::string_view text) {
    const std::size_t end = text.find('\n');
    return std::string(text.substr(0, end));
}

// The patterns of a filter, in lower and upper case ("*" stays as it is).
std::vector<std::string> patterns_of(const FileFilter& filter) {
    std::vector<std::string> out;
    for (const std::string& ext : filter.extensions) {
        if (ext == "*") {
            out.emplace_back("*");
            continue;
        }
        // "png" gives "*.png" and "*.PNG", but "001" gives one pattern, as both forms are equal. A
        // mixed-case name such as "a.Png" matches neither form.
        std::string lower = ext;
        std::string upper = ext;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        out.push_back("*." + lower);
        if (upper != lower) out.push_back("*." + upper);
    }
    return out;
}

std::string join(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += separator;
        out += parts[i];
    }
    return out;
}

enum class Program { Zenity, Kdialog };

// zenity takes one argument per filter, such as "--file-filter=Images | *.png *.PNG". kdialog
// takes all of them in one argument, a line each with the patterns first: "*.png *.PNG|Images". No
// shell is involved, so titles and names need no quoting.
std::vector<std::string> dialog_arguments(Program program, const FileDialogRequest& dialog) {
    std::vector<std::string> args;
    if (program == Program::Zenity) {
        args.push_back("--file-selection");
        args.push_back("--title=" + dialog.title);
        for (const FileFilter& f : dialog.filters) {
            args.push_back("--file-filter=" + f.name + " | " + join(patterns_of(f), " "));
        }
    } else {
        args.push_back("--title");
        args.push_back(dialog.title);
        args.push_back("--getopenfilename");
        // The start folder is positional and has to come before the filter argument.
        args.push_back(".");
        std::vector<std::string> filters;
        for (const FileFilter& f : dialog.filters) filters.push_back(join(patterns_of(f), " ") + "|" + f.name);
        args.push_back(join(filters, "\n"));
    }
    return args;
}

// The file type is checked as well because a folder can also pass X_OK. The error code turns a
// missing path into false instead of an exception.
bool is_executable_file(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec) && ::access(path.c_str(), X_OK) == 0;
}

class NativeDialogs final : public Dialogs {
public:
    // The programs form the outer loop, so zenity in the last folder still wins over kdialog in
    // the first. An empty program_path_ afterwards means that neither was found.
    explicit NativeDialogs(NativeSettings settings) : settings_(std::move(settings)) {
        for (const auto& [program, name] :
             {std::pair{Program::Zenity, "zenity"}, std::pair{Program::Kdialog, "kdialog"}}) {
            for (const fs::path& dir : settings_.search_path) {
                if (is_executable_file(dir / name)) {
                    program_ = program;
                    program_path_ = dir / name;
                    break;
                }
            }
            if (!program_path_.empty()) break;
        }
    }

    Result<BoxAnswer> show_message_box(const MessageBoxRequest& box) override {
        // Without a display SDL falls back on programs that fail noisily and
        // answer as if the box were closed: say plainly that none can open.
        if (!settings_.has_display) return io_error("cannot show a message box: no display is open");
        Uint32 flags = SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
        switch (box.level) {
            case BoxLevel::Error: flags |= SDL_MESSAGEBOX_ERROR; break;
            case BoxLevel::Warning: flags |= SDL_MESSAGEBOX_WARNING; break;
            case BoxLevel::Information: flags |= SDL_MESSAGEBOX_INFORMATION; break;
        }
        constexpr int kOkId = 1;
        constexpr int kCancelId = 0;
        std::vector<SDL_MessageBoxButtonData> buttons;
        // A lone OK button takes both keys, so Escape answers Ok here, while with two buttons it
        // answers Cancel.
        if (box.buttons == BoxButtons::Ok) {
            buttons.push_back(
                {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, kOkId, "OK"});
        } else {
            buttons.push_back({SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, kOkId, "OK"});
            buttons.push_back({SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, kCancelId, "Cancel"});
        }
        const std::string text = wrap_lines(box.text, kBoxLineWidth);
        // SDL gets bare pointers, so the title, the wrapped text and the buttons must stay alive
        // until the call returns.
        const SDL_MessageBoxData data{
            flags, nullptr, box.title.c_str(), text.c_str(), static_cast<int>(buttons.size()), buttons.data(), nullptr};
        int pressed = -1;
        if (SDL_ShowMessageBox(&data, &pressed) < 0) {
            return io_error("cannot show a message box: {}", SDL_GetError());
        }
        // A box closed without a button (or never shown, with no display at
        // all) reports -1: that is no OK.
        return pressed == kOkId ? BoxAnswer::Ok : BoxAnswer::Cancel;
    }

    std::optional<std::string> file_dialog_unavailable() const override {
        if (program_path_.empty()) return std::string("neither zenity nor kdialog is installed");
        if (!settings_.has_display) return std::string("no display is open for the file dialog");
        return std::nullopt;
    }

    Result<std::optional<fs::path>> open_file(const FileDialogRequest& dialog) override {
        if (auto why = file_dialog_unavailable()) return io_error("cannot open the file dialog: {}", *why);
        KQ_TRY(const Finished done, run_program(program_path_, dialog_arguments(program_, dialog)));
        const std::string name = program_path_.filename().string();
        if (done.exit_code == 0) {
            std::string path = done.out;
            // Removes just the line break the program prints after the path; a file name that
            // itself contains line breaks stays intact.
            if (!path.empty() && path.back() == '\n') path.pop_back();
            if (path.empty()) return std::optional<fs::path>{};
            return std::optional<fs::path>{fs::path(path)};
        }
        // Both programs exit with 1 on Cancel; zenity does so too when it
        // cannot open the display, which its standard error tells apart.
        if (done.exit_code == 1 && done.err.find("cannot open display") == std::string::npos) {
            return std::optional<fs::path>{};
        }
        // Tested before the exit code is reported, because a program killed by a signal has none
        // and would show up as -1.
        if (done.exit_code < 0) return io_error("{} ended through signal {}", name, done.signal);
        const std::string detail = first_line(done.err);
        if (detail.empty()) return io_error("{} ended with exit code {}", name, done.exit_code);
        return io_error("{} ended with exit code {}: {}", name, done.exit_code, detail);
    }

private:
    NativeSettings settings_;
    // Means something only while program_path_ is not empty.
    Program program_ = Program::Zenity;
    fs::path program_path_;
};

}  // namespace

NativeSettings native_settings_from_environment() {
    NativeSettings settings;
    if (const char* path = std::getenv("PATH")) {
        // "/usr/bin::bin:/opt" yields /usr/bin and /opt: the empty entry, which stands for the
        // current folder, is skipped like the relative one. An unset PATH leaves the list empty,
        // and then no dialog program is found.
        std::string_view rest(path);
        while (true) {
            const std::size_t colon = rest.find(':');
            const std::string_view dir = rest.substr(0, colon);
            // Only absolute folders: a relative entry would make the dialog
            // depend on the current folder.
            if (!dir.empty() && dir.front() == '/') settings.search_path.emplace_back(dir);
            if (colon == std::string_view::npos) break;
            rest.remove_prefix(colon + 1);
        }
    }
    // A variable that is set but empty counts as not set.
    const auto set = [](const char* name) {
        const char* v = std::getenv(name);
        return v != nullptr && *v != '\0';
    };
    settings.has_display = set("DISPLAY") || set("WAYLAND_DISPLAY");
    return settings;
}

std::unique_ptr<Dialogs> make_native_dialogs(NativeSettings settings) {
    return std::make_unique<NativeDialogs>(std::move(settings));
}

}  // namespace kq::platform_dialogs
