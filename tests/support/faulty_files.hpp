#pragma once
// A file system for the tests of the save writers: every operation goes to
// the system's and is noted, and chosen operations fail.

#include <filesystem>
#include <fstream>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "formats/state/save_file.hpp"

namespace kq::test {

// Passes every operation to the system's file system and notes it as
// "<operation> <file name>". The operations named in `failing` fail with
// `reason` instead; a failing write first puts half of its bytes into the
// file (with `torn`), unflushed, as a full disk or a crash halfway leaves it.
class FaultyFiles : public save_file::FileSystem {
public:
    std::set<std::string> failing;
    std::string reason = "No space left on device";
    bool torn = true;
    std::vector<std::string> log;

    Status create_directories(const std::filesystem::path& dir) override {
        if (fails("mkdir", dir)) return io_error("{}", reason);
        return os_.create_directories(dir);
    }
    bool exists(const std::filesystem::path& path) override {
        note("exists", path);
        return os_.exists(path);
    }
    Result<std::vector<std::uint8_t>> read(const std::filesystem::path& path) override {
        if (fails("read", path)) return io_error("{}", reason);
        return os_.read(path);
    }
    Status write_synced(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) override {
        if (fails("write", path)) {
            if (torn)
                std::ofstream(path, std::ios::binary | std::ios::trunc)
                    .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size() / 2));
            return io_error("{}", reason);
        }
        return os_.write_synced(path, bytes);
    }
    Status rename(const std::filesystem::path& from, const std::filesystem::path& to) override {
        if (fails("rename", from)) return io_error("{}", reason);
        return os_.rename(from, to);
    }
    Status sync_directory(const std::filesystem::path& dir) override {
        if (fails("sync", dir)) return io_error("{}", reason);
        return os_.sync_directory(dir);
    }
    Status remove(const std::filesystem::path& path) override {
        if (fails("remove", path)) return io_error("{}", reason);
        return os_.remove(path);
    }

private:
    std::string note(const char* op, const std::filesystem::path& path) {
        std::string entry = std::string(op) + " " + path.filename().string();
        log.push_back(entry);
        return entry;
    }
    bool fails(const char* op, const std::filesystem::path& path) { return failing.contains(note(op, path)); }

    save_file::FileSystem& os_ = save_file::os_file_system();
};

}  // namespace kq::test
