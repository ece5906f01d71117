/*
 * Opens a raw disc image and reads its sectors, either whole or reduced to their 2048 user-data
 * bytes. The path version settles that it has a regular file, then hands it to open_image, which
 * takes ownership and derives the sector count from the size. Extent reads are built on user-data
 * reads, and those on raw reads, so the range check and the seek are done in one place. Every raw
 * read seeks first and so does not depend on where the last one ended.
 */
#include "disc/image.hpp"

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kq::disc {
namespace {

// Takes a 64-bit offset because plain fseek takes a long, which has only 32 bits on Windows.
int seek_to(std::FILE* file, std::uint64_t offset, int whence) {
#ifdef _WIN32
    return _fseeki64(file, static_cast<__int64>(offset), whence);
#else
    return fseeko(file, static_cast<off_t>(offset), whence);
#endif
}

std::int64_t tell(std::FILE* file) {
#ifdef _WIN32
    return _ftelli64(file);
#else
    return static_cast<std::int64_t>(ftello(file));
#endif
}

// Reads errno at the moment of the call, so it must run before any cleanup that could change
// errno.
std::unexpected<Error> os_error() { return make_error(ErrorKind::Io, std::strerror(errno)); }

}  // namespace

void FileCloser::operator()(std::FILE* file) const {
    if (file) std::fclose(file);
}

DiscImage::DiscImage(std::FILE* file, std::uint32_t sector_count) : file_(file), sector_count_(sector_count) {}

Result<DiscImage> open_image(std::FILE* file) {
    // Owned from the first line, so every early return closes the file; only the successful return
    // releases it to the image.
    std::unique_ptr<std::FILE, FileCloser> owned(file);
    if (!owned) return io_error("no image file");
    errno = 0;
    if (seek_to(owned.get(), 0, SEEK_END) != 0) return os_error();
    const std::int64_t size = tell(owned.get());
    if (size < 0) return os_error();
    const auto usize = static_cast<std::uint64_t>(size);
    const std::uint64_t sectors = usize / kRawSectorSize;
    // 17 sectors take 39984 bytes, so the smallest image accepted still holds sector 16, where the
    // index looks for the volume descriptor. The upper bound makes the cast to 32 bits below
    // lossless.
    if (usize <= 39983 || usize % kRawSectorSize != 0 || sectors > UINT32_MAX) {
        return invalid_data("expected a raw single-track MODE2/2352 BIN, not a CUE, CHD or 2048-byte ISO");
    }
    return DiscImage(owned.release(), static_cast<std::uint32_t>(sectors));
}

Result<DiscImage> open_image_path(const std::filesystem::path& path) {
#ifdef _WIN32
    std::error_code ec;
    const auto type = std::filesystem::status(path, ec).type();
    if (!ec && type == std::filesystem::file_type::directory) return io_error("is a directory");
    if (!ec && type != std::filesystem::file_type::regular) return io_error("not a regular file");
    errno = 0;
    std::FILE* file = std::fopen(path.string().c_str(), "rb");
    if (!file) {
        if (errno == ENOENT) return not_found("{}", std::strerror(errno));
        return os_error();
    }
    return open_image(file);
#else
    // Opened without waiting, then checked by what was opened: a named pipe
    // would otherwise block the open until a writer comes, and a directory
    // opens as a file of no sectors. Only a regular file is an image.
    errno = 0;
    // O_CLOEXEC keeps the descriptor from passing to programs this process executes.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return not_found("{}", std::strerror(errno));
        return os_error();
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        // The error is built before close, which may overwrite errno.
        auto failed = os_error();
        ::close(fd);
        return failed;
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        return io_error("{}", S_ISDIR(info.st_mode) ? "is a directory" : "not a regular file");
    }
    // The non-blocking flag was wanted only for the open; it is cleared while the other status
    // flags are kept.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        auto failed = os_error();
        ::close(fd);
        return failed;
    }
    // On success the stream owns the descriptor, and closing the stream closes both. On failure
    // the descriptor is still ours to close.
    std::FILE* file = ::fdopen(fd, "rb");
    if (!file) {
        auto failed = os_error();
        ::close(fd);
        return failed;
    }
    return open_image(file);
#endif
}

Result<RawSector> read_raw_sector(DiscImage& image, std::uint32_t lba) {
    if (lba >= image.sector_count()) return invalid_data("sector outside image");
    RawSector sector{};
    errno = 0;
    // The sector number is widened before the multiplication: sector 2000000 starts at byte
    // 4704000000, which does not fit in 32 bits.
    if (seek_to(image.file(), static_cast<std::uint64_t>(lba) * kRawSectorSize, SEEK_SET) != 0) {
        return os_error();
    }
    const std::size_t got = std::fread(sector.data(), 1, sector.size(), image.file());
    if (got != sector.size()) {
        const bool failed = std::ferror(image.file()) != 0;
        // The stream outlives this failure, so its end and error flags are cleared for the next
        // read. A file that merely ended early has no error flag and gets the fixed message below.
        std::clearerr(image.file());
        if (failed && errno != 0) return os_error();
        return io_error("failed to fill whole buffer");
    }
    return sector;
}

Result<std::vector<std::uint8_t>> read_user_data(DiscImage& image, std::uint32_t lba) {
    KQ_TRY(const RawSector sector, read_raw_sector(image, lba));
    static constexpr std::uint8_t kSync[12] = {0x00, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x00};
    // A raw sector opens with 12 sync bytes and a 4-byte header whose last byte is the mode.
    if (std::memcmp(sector.data(), kSync, sizeof kSync) != 0 || sector[15] != 2) {
        return invalid_data("LBA {}: not a MODE2 sector", lba);
    }
    // The 4-byte subheader is stored twice, at 16 and at 20; the user data follows at 24. Byte 18,
    // tested next, is its submode.
    if (std::memcmp(sector.data() + 16, sector.data() + 20, 4) != 0) {
        return invalid_data("LBA {}: mismatched XA subheaders", lba);
    }
    if (sector[18] & kSubmodeForm2) {
        return invalid_data("LBA {}: Form2 stream; use read_raw_sector, not 2048-byte extraction", lba);
    }
    return std::vector<std::uint8_t>(sector.begin() + kUserDataOffset,
                                     sector.begin() + kUserDataOffset + kUserDataSize);
}

Result<std::vector<std::uint8_t>> read_extent(DiscImage& image, std::uint32_t lba, std::uint64_t len) {
    const std::uint64_t count = sectors_for(len);
    // The whole extent is checked before memory is reserved or a sector read. It also keeps lba +
    // i below the 32-bit sector count in the cast below.
    if (static_cast<std::uint64_t>(lba) + count > image.sector_count()) {
        return invalid_data("ISO extent outside disc image");
    }
    std::vector<std::uint8_t> out;
    out.reserve(static_cast<std::size_t>(len));
    for (std::uint64_t i = 0; i < count; ++i) {
        KQ_TRY(const auto data, read_user_data(image, static_cast<std::uint32_t>(lba + i)));
        // The last sector gives only what is left: 5000 bytes are taken as 2048, 2048 and 904.
        const std::uint64_t take = std::min<std::uint64_t>(kUserDataSize, len - out.size());
        out.insert(out.end(), data.begin(), data.begin() + static_cast<std::ptrdiff_t>(take));
    }
    return out;
}

Result<std::vector<RawSector>> read_raw_sectors(DiscImage& image, std::uint32_t start, std::uint32_t count) {
    std::vector<RawSector> out;
    // Added in 64 bits, so a large start and count cannot wrap past the check, and done before
    // room for count sectors is reserved.
    if (static_cast<std::uint64_t>(start) + count > image.sector_count()) {
        return invalid_data("sector outside image");
    }
    out.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        KQ_TRY(auto sector, read_raw_sector(image, start + i));
        out.push_back(sector);
    }
    return out;
}

}  // namespace kq::disc
