/*
 * Reads and writes whole files in binary mode through C stdio, turning errno into the message of a
 * failure.
 */
#include "game/main/text_file.hpp"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <system_error>

namespace kq::text_file {

namespace {

// A stdio call may fail without setting errno, so 0 becomes EIO instead of a message that reports
// success.
std::string reason(int error) { return std::generic_category().message(error != 0 ? error : EIO); }

struct Closer {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

Result<std::string> read(const std::filesystem::path& path) {
    errno = 0;
    std::unique_ptr<std::FILE, Closer> file(std::fopen(path.c_str(), "rb"));
    if (!file) return io_error("{}", reason(errno));
    std::string text;
    char buffer[16384];
    while (true) {
        const std::size_t got = std::fread(buffer, 1, sizeof buffer, file.get());
        text.append(buffer, got);
        // A short count means the end or an error, which ferror tells apart; a file of exactly
        // 16384 bytes takes a second read that gets 0.
        if (got < sizeof buffer) break;
    }
    // A folder opens, but reading it fails (EISDIR).
    if (std::ferror(file.get())) return io_error("{}", reason(errno));
    return text;
}

Status write(const std::filesystem::path& path, const std::string& text) {
    errno = 0;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return io_error("{}", reason(errno));
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    const int write_error = errno;
    errno = 0;
    // Buffered bytes may only reach the file here, so the close can fail after a full fwrite; its
    // errno is kept apart from write_error.
    const bool closed = std::fclose(file) == 0;
    if (!written) return io_error("{}", reason(write_error));
    if (!closed) return io_error("{}", reason(errno));
    return {};
}

}  // namespace kq::text_file
