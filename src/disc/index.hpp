#pragma once
// The ISO 9660 file list of a disc image.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "base/error.hpp"
#include "disc/image.hpp"

namespace kq::disc {

struct DiscEntry {
    std::string path;  // "/DIR/NAME.EXT", without the version suffix
    std::uint32_t lba = 0;
    std::uint32_t size = 0;

    bool operator==(const DiscEntry&) const = default;
};

struct DiscIndex {
    std::string volume_id;
    std::vector<DiscEntry> entries;  // sorted by path bytes
    // Positions in `entries` ordered by path with a-z read as A-Z, equal
    // paths in entry order, so the first of them is the one in byte order.
    // build_index fills it; an index put together by hand gets it from
    // index_keys (find_file goes through the entries one by one without it).
    std::vector<std::uint32_t> by_key;
};

// One parsed directory record.
struct DirRecord {
    std::vector<std::uint8_t> name;
    std::uint32_t lba = 0;
    std::uint32_t length = 0;
    bool is_directory = false;
};

inline constexpr std::uint64_t kMaxDirectorySize = 16u * 1024u * 1024u;
inline constexpr int kMaxDirectoryDepth = 16;

// Reads the primary volume descriptor at LBA 16 and walks the whole tree.
Result<DiscIndex> build_index(DiscImage& image);

// Orders `by_key` for the present entries (which must be sorted by path).
void index_keys(DiscIndex& index);

// The entry whose path equals `path` (leading slashes normalised, ASCII
// letters compared without case); of several, the first in byte order.
// Logarithmic in the number of files.
Result<DiscEntry> find_file(const DiscIndex& index, std::string_view path);

// The whole contents of a file found by path.
Result<std::vector<std::uint8_t>> read_file(DiscImage& image, const DiscIndex& index, std::string_view path);

// Internal readers, exposed for the tests.
Result<DirRecord> parse_record(std::span<const std::uint8_t> bytes);
Result<std::uint16_t> both_endian_u16(std::span<const std::uint8_t> bytes);
Result<std::uint32_t> both_endian_u32(std::span<const std::uint8_t> bytes);
Status walk_directory(DiscImage& image, std::uint32_t lba, std::uint64_t size, const std::string& parent, int depth,
                      std::unordered_set<std::uint32_t>& visited, std::vector<DiscEntry>& out);

// UTF-8 helpers used for names and the volume identifier.
bool is_valid_utf8(std::span<const std::uint8_t> bytes);
std::string lossy_utf8(std::span<const std::uint8_t> bytes);

}  // namespace kq::disc
