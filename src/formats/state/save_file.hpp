#pragma once
// Save files on the disk: reading one, and writing one so that a crash or a
// full disk at any moment leaves the previous save or the new one readable,
// never a torn one: the text goes to "<file>.tmp" and is flushed to the disk,
// the previous save is copied the same way, through "<file>.bak.tmp" renamed
// over "<file>.bak", and the temporary file is renamed over the save. Every
// file operation goes through `FileSystem`, so that tests can make any of
// them fail.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "formats/state/save.hpp"

namespace kq::save_file {

// The file operations of the writer. A failure's message is the operating
// system's text alone ("Permission denied"); the writer adds the path.
class FileSystem {
public:
    virtual ~FileSystem() = default;

    // Creates the folder with its missing parents; an existing folder is fine.
    virtual Status create_directories(const std::filesystem::path& dir) = 0;
    // Whether the path's metadata can be read.
    virtual bool exists(const std::filesystem::path& path) = 0;
    virtual Result<std::vector<std::uint8_t>> read(const std::filesystem::path& path) = 0;
    // Creates or truncates the file, writes every byte, flushes the file to
    // the disk and closes it.
    virtual Status write_synced(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) = 0;
    // Renames `from` to `to` in one step, replacing an existing `to`.
    virtual Status rename(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
    // Flushes the folder's entries (a rename inside it) to the disk.
    virtual Status sync_directory(const std::filesystem::path& dir) = 0;
    // Removes the file; a file that does not exist is fine.
    virtual Status remove(const std::filesystem::path& path) = 0;
};

// The operating system's file system.
FileSystem& os_file_system();

// The number of numbered save slots the writer looks through.
inline constexpr unsigned kSlotCount = 15;

// The path with `suffix` added to its whole file name (slot1.json.tmp).
std::filesystem::path with_suffix(const std::filesystem::path& path, std::string_view suffix);

// Writes the save to `path`: creates the folder with its parents, writes the
// text to "<path>.tmp", copies an existing save to "<path>.bak.tmp" and
// renames that over "<path>.bak" (replacing an older backup), renames the
// temporary file over `path` and flushes the folder. A failing step ends the
// write with "{path}: {reason}", the path being the save's own also when a
// temporary or the backup file failed, and the reason the system's error
// text. Until the last rename the previous save is untouched, and until the
// backup's rename the previous backup too; both temporary files are removed
// again when a step fails.
Status write_save(const std::filesystem::path& path, const save::Save& save, FileSystem& files = os_file_system());

// Reads the save file at `path`. A failing read gives "{path}: {reason}";
// the reader's messages ("save: ...", "save version ...") pass unchanged.
Result<save::Save> read_save(const std::filesystem::path& path, FileSystem& files = os_file_system());

// The slot a save goes to when none was chosen: the cached slot when there is
// one, else the first of the numbered slots of `base` whose file does not
// exist, else 0.
unsigned first_free_slot(const std::filesystem::path& base, std::optional<unsigned> cached,
                         FileSystem& files = os_file_system());

}  // namespace kq::save_file
