#include "formats/state/save_file.hpp"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace kq::save_file {

namespace {

namespace fs = std::filesystem;

std::unexpected<Error> os_error(int err) { return io_error("{}", std::system_category().message(err)); }

std::unexpected<Error> os_error(const std::error_code& ec) { return io_error("{}", ec.message()); }

// Closes the descriptor when it goes out of scope, unless it was closed (and
// its error checked) before.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }

    int get() const { return fd_; }
    // Closes now and gives 0 or the error number.
    int close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0 ? 0 : errno;
    }

private:
    int fd_;
};

class OsFileSystem final : public FileSystem {
public:
    Status create_directories(const fs::path& dir) override {
        std::error_code ec;
        fs::create_directories(dir, ec);
        if (ec) return os_error(ec);
        return {};
    }

    bool exists(const fs::path& path) override {
        std::error_code ec;
        const fs::file_status status = fs::status(path, ec);
        return !ec && status.type() != fs::file_type::not_found;
    }

    Result<std::vector<std::uint8_t>> read(const fs::path& path) override {
        Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
        if (fd.get() < 0) return os_error(errno);
        std::vector<std::uint8_t> bytes;
        std::uint8_t buffer[65536];
        for (;;) {
            const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
            if (n < 0) {
                if (errno == EINTR) continue;
                return os_error(errno);
            }
            if (n == 0) break;
            bytes.insert(bytes.end(), buffer, buffer + n);
        }
        if (const int err = fd.close(); err != 0) return os_error(err);
        return bytes;
    }

    Status write_synced(const fs::path& path, std::span<const std::uint8_t> bytes) override {
        Descriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
        if (fd.get() < 0) return os_error(errno);
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
            if (n < 0) {
                if (errno == EINTR) continue;
                return os_error(errno);
            }
            done += static_cast<std::size_t>(n);
        }
        if (::fsync(fd.get()) != 0) return os_error(errno);
        if (const int err = fd.close(); err != 0) return os_error(err);
        return {};
    }

    Status rename(const fs::path& from, const fs::path& to) override {
        std::error_code ec;
        fs::rename(from, to, ec);
        if (ec) return os_error(ec);
        return {};
    }

    Status remove(const fs::path& path) override {
        std::error_code ec;
        fs::remove(path, ec);
        if (ec) return os_error(ec);
        return {};
    }

    Status sync_directory(const fs::path& dir) override {
        Descriptor fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (fd.get() < 0) return os_error(errno);
        // Some file systems cannot flush a folder; the rename stands there as
        // well as the system keeps it.
        if (::fsync(fd.get()) != 0 && errno != EINVAL) return os_error(errno);
        if (const int err = fd.close(); err != 0) return os_error(err);
        return {};
    }
};

}  // namespace

FileSystem& os_file_system() {
    static OsFileSystem os;
    return os;
}

fs::path with_suffix(const fs::path& path, std::string_view suffix) {
    fs::path out = path;
    out += suffix;
    return out;
}

Status write_save(const fs::path& path, const save::Save& save, FileSystem& files) {
    if (!path.has_filename()) return invalid_data("{}: the save path names no file", path.string());
    KQ_TRY(const save::Bytes text, save::to_json(save));

    const auto failed = [&](const Error& e) {
        return with_message(e, fmt::format("{}: {}", path.string(), e.message));
    };

    const fs::path folder = path.parent_path();
    if (!folder.empty()) {
        if (auto made = files.create_directories(folder); !made) return failed(made.error());
    }

    // The new text is whole on the disk before the previous save is touched.
    const fs::path temporary = with_suffix(path, ".tmp");
    const fs::path backup = with_suffix(path, ".bak");
    const fs::path backup_temporary = with_suffix(backup, ".tmp");
    // A failed step takes its temporary files away again (a failure to do so
    // leaves them, and the step's own reason stands).
    const auto abandon = [&](const Error& e) {
        (void)files.remove(backup_temporary);
        (void)files.remove(temporary);
        return failed(e);
    };
    if (auto written = files.write_synced(temporary, text); !written) return abandon(written.error());

    // The backup is written the same way: whole on the disk, then renamed
    // over the older backup in one step.
    if (files.exists(path)) {
        auto previous = files.read(path);
        if (!previous) return abandon(previous.error());
        if (auto kept = files.write_synced(backup_temporary, *previous); !kept) return abandon(kept.error());
        if (auto renamed = files.rename(backup_temporary, backup); !renamed) return abandon(renamed.error());
    }

    // One step: the save's name holds either the previous text or the new one.
    if (auto renamed = files.rename(temporary, path); !renamed) return abandon(renamed.error());
    if (auto synced = files.sync_directory(folder.empty() ? fs::path(".") : folder); !synced) {
        return failed(synced.error());
    }
    return {};
}

Result<save::Save> read_save(const fs::path& path, FileSystem& files) {
    auto text = files.read(path);
    if (!text) return with_message(text.error(), fmt::format("{}: {}", path.string(), text.error().message));
    return save::from_json(*text);
}

unsigned first_free_slot(const fs::path& base, std::optional<unsigned> cached, FileSystem& files) {
    if (cached) return *cached;
    for (unsigned n = 0; n < kSlotCount; ++n) {
        if (!files.exists(save::numbered_json_path(base, n))) return n;
    }
    return 0;
}

}  // namespace kq::save_file
