#pragma once
// A named pipe for tests of readers that must not wait on one. From one
// second after it is made, a helper thread keeps opening its writing end and
// closing it again: a reader stuck in its open is let go (it then reads an
// empty file), so that such a fault shows as a failed check, never as a test
// that does not end.

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace kq::test {

class NamedPipe {
public:
    explicit NamedPipe(std::filesystem::path path) : path_(std::move(path)) {
        if (::mkfifo(path_.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed for " + path_.string());
        releaser_ = std::thread([this] {
            const auto start = std::chrono::steady_clock::now();
            while (!stop_) {
                if (std::chrono::steady_clock::now() - start >= std::chrono::seconds(1)) {
                    const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                    if (fd >= 0) ::close(fd);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
    }
    NamedPipe(const NamedPipe&) = delete;
    NamedPipe& operator=(const NamedPipe&) = delete;
    ~NamedPipe() {
        stop_ = true;
        releaser_.join();
        std::error_code ec;
        std::filesystem::remove(path_, ec);
    }

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
    std::atomic<bool> stop_{false};
    std::thread releaser_;
};

}  // namespace kq::test
