#pragma once
// The player's raw disc image: one track of MODE2/2352 sectors.

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "base/error.hpp"

namespace kq::disc {

inline constexpr std::uint64_t kRawSectorSize = 2352;
inline constexpr std::uint64_t kUserDataSize = 2048;
inline constexpr std::size_t kUserDataOffset = 24;
inline constexpr std::uint8_t kSubmodeForm2 = 0x20;
inline constexpr std::uint8_t kSubmodeAudio = 0x04;
inline constexpr std::uint8_t kSubmodeData = 0x08;

using RawSector = std::array<std::uint8_t, kRawSectorSize>;

struct FileCloser {
    void operator()(std::FILE* file) const;
};

// An open image file and its sector count. Reads set the file position, so two
// reads on one image must not overlap in time; the image takes no lock.
class DiscImage {
public:
    DiscImage(std::FILE* file, std::uint32_t sector_count);

    std::uint32_t sector_count() const { return sector_count_; }
    std::FILE* file() const { return file_.get(); }

private:
    std::unique_ptr<std::FILE, FileCloser> file_;
    std::uint32_t sector_count_ = 0;
};

// Takes ownership of an opened file and checks its shape; the file is closed
// when the image is refused.
Result<DiscImage> open_image(std::FILE* file);

// Opens the file at `path` for reading and passes it to open_image. Only a
// regular file is opened: a directory gives "is a directory", anything else
// (a named pipe, a device) "not a regular file", at once and without reading.
Result<DiscImage> open_image_path(const std::filesystem::path& path);

// The 2352 raw bytes of sector `lba`.
Result<RawSector> read_raw_sector(DiscImage& image, std::uint32_t lba);

// The 2048 user-data bytes of a Form 1 sector, after its header checks.
Result<std::vector<std::uint8_t>> read_user_data(DiscImage& image, std::uint32_t lba);

// Exactly `len` bytes of the extent that starts at sector `lba`.
Result<std::vector<std::uint8_t>> read_extent(DiscImage& image, std::uint32_t lba, std::uint64_t len);

// The raw sectors start .. start + count - 1, in order; the first failing
// sector ends the read.
Result<std::vector<RawSector>> read_raw_sectors(DiscImage& image, std::uint32_t start, std::uint32_t count);

// Number of 2048-byte sectors an extent of `len` bytes covers.
constexpr std::uint64_t sectors_for(std::uint64_t len) { return (len + kUserDataSize - 1) / kUserDataSize; }

}  // namespace kq::disc
