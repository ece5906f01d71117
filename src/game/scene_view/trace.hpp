#pragma once
// The field scene's trace lines: standard output for what the scene does,
// standard error for what went wrong; each line is flushed at once, so that
// the two streams keep their order in a run's log.

#include <cstdio>
#include <string>
#include <string_view>

namespace kq::scene_view {

inline void print_line(std::FILE* stream, std::string_view line) {
    std::fwrite(line.data(), 1, line.size(), stream);
    std::fflush(stream);
}
inline void print_out(std::string_view line) { print_line(stdout, line); }
// A line without its end: the newline is added.
inline void print_out_line(std::string_view line) {
    std::string out(line);
    out += '\n';
    print_line(stdout, out);
}
inline void print_error(std::string_view line) { print_line(stderr, line); }

}  // namespace kq::scene_view
