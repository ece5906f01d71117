#pragma once
// Builds synthetic raw MODE2/2352 disc images with an ISO 9660 volume, for
// tests and benchmarks. Every field can be damaged after the build through
// the offsets that BuiltDisc reports.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "disc/image.hpp"

namespace kq::test {

using Bytes = std::vector<std::uint8_t>;

// One raw Form 1 sector holding `user_data` (up to 2048 bytes, zero padded).
disc::RawSector make_form1_sector(std::uint32_t lba, const std::uint8_t* user_data, std::size_t size,
                                  std::uint8_t submode = 0x08);
// One raw Form 2 sector holding `data` (up to 2324 bytes) with this subheader.
disc::RawSector make_form2_sector(std::uint32_t lba, const std::uint8_t* data, std::size_t size, std::uint8_t file,
                                  std::uint8_t channel, std::uint8_t submode, std::uint8_t coding);

// A directory record; `length` pads the record (system-use bytes) when given.
Bytes make_record(const std::string& name, std::uint32_t lba, std::uint32_t size, bool is_directory,
                  std::optional<std::uint8_t> length = std::nullopt);

// Wraps the 2048-byte sectors of a plain ISO image into raw Form 1 sectors.
Bytes wrap_iso_sectors(const Bytes& iso);

// Writes `bytes` to an anonymous temporary file and opens it as a disc image.
Result<disc::DiscImage> open_bytes(const Bytes& bytes);

struct FileOptions {
    std::optional<std::uint32_t> lba;  // first sector; chosen by the builder when empty
    std::uint8_t submode = 0x08;       // written into every sector of the file
    bool version_suffix = true;        // write NAME;1 rather than NAME
};

class BuiltDisc {
public:
    Bytes image;
    std::map<std::string, std::uint32_t> lba_of;       // every file and directory ("/" is the root)
    std::map<std::string, std::uint32_t> size_of;      // directory extent sizes and file sizes
    std::map<std::string, std::size_t> record_offset;  // image offset of each path's directory record
    std::size_t pvd_offset() const { return sector_offset(16) + disc::kUserDataOffset; }
    std::uint32_t sector_count() const { return static_cast<std::uint32_t>(image.size() / disc::kRawSectorSize); }

    static std::size_t sector_offset(std::uint32_t lba) { return static_cast<std::size_t>(lba) * disc::kRawSectorSize; }
    std::uint8_t* user_data(std::uint32_t lba) { return image.data() + sector_offset(lba) + disc::kUserDataOffset; }

    // Damage hooks.
    void set_mode(std::uint32_t lba, std::uint8_t mode) { image[sector_offset(lba) + 15] = mode; }
    void set_submode(std::uint32_t lba, std::uint8_t submode, bool both_copies = true);
    // Rewrites the extent fields of the record that lists `path`.
    void set_record_extent(const std::string& path, std::uint32_t lba, std::uint32_t size);
    // The byte at `offset` of the record that lists `path`.
    std::uint8_t& record_byte(const std::string& path, std::size_t offset) {
        return image[record_offset.at(path) + offset];
    }

    Result<disc::DiscImage> open() const { return open_bytes(image); }
};

class DiscBuilder {
public:
    DiscBuilder& volume_id(std::string id);
    // Adds a directory and its missing parents.
    DiscBuilder& add_dir(const std::string& path);
    // Adds a file (and its missing parent directories).
    DiscBuilder& add_file(const std::string& path, Bytes data, FileOptions options = {});
    // Takes a file off the disc again (a directory stays).
    DiscBuilder& remove_file(const std::string& path);
    // Adds a file of `size` bytes whose sectors are not written (sparse output).
    DiscBuilder& add_placeholder(const std::string& path, std::uint32_t size, FileOptions options = {});
    // Adds a file stored as these raw sectors; its ISO size is `iso_size`.
    DiscBuilder& add_raw_file(const std::string& path, std::vector<disc::RawSector> sectors, std::uint32_t iso_size,
                              std::optional<std::uint32_t> lba = std::nullopt);
    // Appends a hand-made record to the listing of directory `dir`.
    DiscBuilder& add_raw_record(const std::string& dir, Bytes record);
    // Packs records without keeping them inside one sector.
    DiscBuilder& allow_crossing(bool allow = true);
    // The image has at least this many sectors.
    DiscBuilder& min_sectors(std::uint32_t count);

    // Files at chosen sectors must not overlap each other or the system area
    // and volume descriptors (sectors 0..17): a fixture that asks for that is
    // refused with a message naming both. build() stops the test program
    // with that message; try_build() returns it.
    BuiltDisc build() const;
    Result<BuiltDisc> try_build() const;
    // Writes the image to `file`, seeking over sectors that hold no data, and
    // returns the sector count.
    Result<std::uint32_t> write_sparse(std::FILE* file) const;

private:
    struct Node {
        bool is_directory = false;
        Bytes data;
        std::optional<std::vector<disc::RawSector>> raw;
        std::uint32_t size = 0;
        bool placeholder = false;
        FileOptions options;
        std::vector<Bytes> raw_records;
    };
    struct Layout;
    Result<Layout> lay_out() const;
    void emit_content(const Layout& layout,
                      const std::function<void(std::uint32_t, const disc::RawSector&)>& out) const;

    std::string volume_id_ = "KQ_TEST";
    std::map<std::string, Node> nodes_{{"/", Node{true, {}, {}, 0, false, {}, {}}}};
    bool allow_crossing_ = false;
    std::uint32_t min_sectors_ = 0;
};

}  // namespace kq::test
