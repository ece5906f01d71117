#pragma once
// Runs a built program as a user would, from a folder of the test's own,
// with no display: its standard output and its exit code.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdlib.h>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>

namespace kq::main {

struct Ran {
    int code = -1;
    std::string out;
    std::string err;  // the program's standard error, kept out of `out`
};

// `p` as one shell word.
inline std::string quoted(const std::filesystem::path& p) {
    std::string out = "'";
    for (const char c : p.string()) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

// Runs a shell command line: its standard output and its exit code.
inline Ran run_shell(const std::string& command) {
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

// Runs `program` with `args` (shell words, already quoted where needed) from
// the folder `cwd`. Without a display the window cannot open on the dummy
// video driver; `video_driver` "offscreen" renders without one.
inline Ran run_program(const std::filesystem::path& program, const std::string& args, const std::filesystem::path& cwd,
                       std::string_view video_driver = "dummy") {
#ifdef KQ_PROGRAM_PRELOAD
    // Sanitizer builds: the program keeps Mesa's driver loaded to its end, so
    // that the leak suppressions can name what the driver leaves behind.
    const std::string preload = "LD_PRELOAD=" + quoted(KQ_PROGRAM_PRELOAD) + " ";
#else
    const std::string preload;
#endif
    // Standard error goes to a file of its own beside the test's folder, so
    // that the folder holds only what the program writes there.
    std::string err_path = (std::filesystem::temp_directory_path() / "kq-stderr-XXXXXX").string();
    const int err_fd = ::mkstemp(err_path.data());
    if (err_fd >= 0) ::close(err_fd);
    const std::string err_target = err_fd >= 0 ? quoted(std::filesystem::path(err_path)) : std::string("/dev/null");
    const std::string command = "cd " + quoted(cwd) +
                                " && env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=" + std::string(video_driver) +
                                " SDL_AUDIODRIVER=dummy " + preload + quoted(program) + " " + args + " 2>" + err_target;
    Ran ran = run_shell(command);
    if (err_fd >= 0) {
        std::ifstream in(err_path, std::ios::binary);
        ran.err.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        in.close();
        std::error_code ec;
        std::filesystem::remove(err_path, ec);
    }
    // A run that did not end well leaves its standard error in the test's
    // log, where a failing test shows it.
    if (ran.code != 0 && !ran.err.empty()) {
        std::fprintf(stderr, "[%s exited with %d; its standard error:]\n%s\n", program.filename().c_str(), ran.code,
                     ran.err.c_str());
    }
    return ran;
}

}  // namespace kq::main
