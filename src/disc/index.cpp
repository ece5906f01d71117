/*
 * Builds a list of the files on an ISO9660 disc and looks them up without regard to ASCII case.
 * build_index checks the volume descriptor, walks the tree from the root record and sorts the
 * files by exact path. index_keys then makes a second order, of positions in that list, by folded
 * path, and find_file searches it. Each directory record passes through the same parser and
 * checks, and a bad one fails the whole index instead of being skipped.
 */
#include "disc/index.hpp"

#include <algorithm>

#include "base/bytes.hpp"

namespace kq::disc {
namespace {

// Fixed bytes of a directory record before its name; with the shortest name of one byte this gives
// the minimum of 34.
constexpr std::size_t kRecordHeader = 33;

// Length of the UTF-8 sequence starting at bytes[i], or 0 when it is invalid.
std::size_t utf8_sequence(std::span<const std::uint8_t> bytes, std::size_t i) {
    const std::uint8_t b0 = bytes[i];
    if (b0 < 0x80) return 1;
    std::size_t n = 0;
    std::uint32_t cp = 0;
    if ((b0 & 0xe0) == 0xc0) {
        n = 2;
        cp = b0 & 0x1f;
    } else if ((b0 & 0xf0) == 0xe0) {
        n = 3;
        cp = b0 & 0x0f;
    } else if ((b0 & 0xf8) == 0xf0) {
        n = 4;
        cp = b0 & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the input is invalid, and this test keeps the loop below
    // inside the span.
    if (i + n > bytes.size()) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        const std::uint8_t b = bytes[i + k];
        if ((b & 0xc0) != 0x80) return 0;
        cp = (cp << 6) | (b & 0x3f);
    }
    // The smallest code point each length may carry. The bytes C0 AF would decode to 2F, a slash,
    // but 2F is below 0x80, so this overlong form is refused. Surrogates and values above 10FFFF
    // are refused too.
    static constexpr std::uint32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[n] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return 0;
    return n;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Works on unsigned values so that bytes from 0x80 up sort after ASCII, whether or not char is
// signed.
unsigned char ascii_upper(char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u >= 'a' && u <= 'z') ? static_cast<unsigned char>(u - 'a' + 'A') : u;
}

// Paths compared byte by byte with a-z read as A-Z (a shorter path before a
// longer one it begins). Folding to upper case keeps a disc of upper-case
// names in the same order as its entries.
int compare_folded(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char x = ascii_upper(a[i]);
        const unsigned char y = ascii_upper(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// `path` against the key "/" + `rest`.
int compare_to_key(std::string_view path, std::string_view rest) {
    if (path.empty()) return -1;
    if (path[0] != '/') return ascii_upper(path[0]) < '/' ? -1 : 1;
    return compare_folded(path.substr(1), rest);
}

bool path_less(const DiscEntry& a, const DiscEntry& b) { return a.path < b.path; }

}  // namespace

bool is_valid_utf8(std::span<const std::uint8_t> bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        if (bytes[i] < 0x80) {
            ++i;
            continue;
        }
        const std::size_t n = utf8_sequence(bytes, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

// An invalid sequence costs one byte and decoding resumes at the next: E2 82 41 becomes two
// replacement characters and then A.
std::string lossy_utf8(std::span<const std::uint8_t> bytes) {
    std::string out;
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t n = utf8_sequence(bytes, i);
        if (n == 0) {
            out += "\xef\xbf\xbd";  // U+FFFD
            ++i;
        } else {
            out.append(reinterpret_cast<const char*>(bytes.data() + i), n);
            i += n;
        }
    }
    return out;
}

// ISO9660 stores such numbers twice, little-endian first. 2048 is 00 08 08 00, and both halves
// must give the same value.
Result<std::uint16_t> both_endian_u16(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 4) return invalid_data("ISO endian copies disagree");
    const std::uint16_t le = bytes::le16(bytes.data());
    if (le != bytes::be16(bytes.data() + 2)) return invalid_data("ISO endian copies disagree");
    return le;
}

Result<std::uint32_t> both_endian_u32(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 8) return invalid_data("ISO endian copies disagree");
    const std::uint32_t le = bytes::le32(bytes.data());
    if (le != bytes::be32(bytes.data() + 4)) return invalid_data("ISO endian copies disagree");
    return le;
}

Result<DirRecord> parse_record(std::span<const std::uint8_t> bytes) {
    const std::size_t len = bytes.size();
    // The record's own length byte must equal the span it was given, so the caller cuts the span
    // by that byte. At least 34 bytes also covers every fixed offset read below.
    if (len < 34 || bytes[0] != len) return invalid_data("short ISO directory record");
    // An index entry is one start sector and one length, which can describe only a file stored in
    // one unbroken run.
    if (bytes[1] != 0 || bytes[26] != 0 || bytes[27] != 0 || (bytes[25] & 0x80) != 0) {
        return invalid_data("extended attributes, interleaved files and multi-extent files are unsupported");
    }
    const std::size_t name_len = bytes[32];
    if (kRecordHeader + name_len > len) return invalid_data("truncated ISO name");
    KQ_TRY(const std::uint32_t lba, both_endian_u32(bytes.subspan(2, 8)));
    KQ_TRY(const std::uint32_t length, both_endian_u32(bytes.subspan(10, 8)));
    DirRecord record;
    record.name.assign(bytes.begin() + kRecordHeader, bytes.begin() + kRecordHeader + name_len);
    record.lba = lba;
    record.length = length;
    record.is_directory = (bytes[25] & 0x02) != 0;
    return record;
}

Status walk_directory(DiscImage& image, std::uint32_t lba, std::uint64_t size, const std::string& parent, int depth,
                      std::unordered_set<std::uint32_t>& visited, std::vector<DiscEntry>& out) {
    // The sector is marked as visited before the directory is read, so one that leads back to
    // itself is stopped at its second visit. Two parents that share one directory are refused as
    // well.
    if (depth > kMaxDirectoryDepth || !visited.insert(lba).second) {
        return invalid_data("ISO directory cycle or excessive nesting");
    }
    // Checked before read_extent, which reserves memory for the full size.
    if (size > kMaxDirectorySize) return invalid_data("ISO directory too large");
    KQ_TRY(const auto data, read_extent(image, lba, size));

    std::uint64_t pos = 0;
    while (pos < size) {
        const std::uint64_t record_len = data[pos];
        // Records do not cross sectors, so a zero length byte means the rest of this sector is
        // padding: from 2000 the walk goes on at 2048.
        if (record_len == 0) {
            pos = (pos / kUserDataSize + 1) * kUserDataSize;
            continue;
        }
        // A 34-byte record at 2030 would end at 2064, past the sector's 2048 bytes.
        if (pos % kUserDataSize + record_len > kUserDataSize) {
            return invalid_data("ISO directory record crosses a sector");
        }
        if (pos + record_len > size) return invalid_data("truncated ISO record");
        KQ_TRY(DirRecord record, parse_record(std::span<const std::uint8_t>(data).subspan(pos, record_len)));
        // Moved on before the checks below, because the continue for the self and parent entries
        // would otherwise read the same record again.
        pos += record_len;

        // Names of a single byte 0 or 1 stand for the directory itself and its parent. Following
        // them would trip the cycle check.
        if (record.name.size() == 1 && (record.name[0] == 0 || record.name[0] == 1)) continue;
        if (!is_valid_utf8(record.name)) return invalid_data("non-ASCII ISO filename");
        std::string_view name(reinterpret_cast<const char*>(record.name.data()), record.name.size());
        // Drops the version suffix: README.TXT;1 becomes README.TXT.
        name = name.substr(0, name.find(';'));
        // Tested after the suffix is cut, so names such as ..;1 and ;1 are caught too. No name can
        // then add a level to the path or step out of its parent.
        if (name.empty() || name == "." || name == ".." || name.find_first_of("/:\\") != std::string_view::npos) {
            return invalid_data("unsafe ISO filename");
        }
        std::string path;
        path.reserve(parent.size() + 1 + name.size());
        path.append(parent).append(1, '/').append(name);
        // Applies to files and directories alike, so a bad extent is found while indexing and not
        // at the first read of the file.
        if (static_cast<std::uint64_t>(record.lba) + sectors_for(record.length) > image.sector_count()) {
            return invalid_data("ISO extent outside disc image");
        }
        if (record.is_directory) {
            KQ_CHECK(walk_directory(image, record.lba, record.length, path, depth + 1, visited, out));
        } else {
            out.push_back(DiscEntry{std::move(path), record.lba, record.length});
        }
    }
    return {};
}

Result<DiscIndex> build_index(DiscImage& image) {
    // The volume descriptor is one full sector of 2048 bytes, so the fixed offsets used below lie
    // inside it.
    KQ_TRY(const auto pvd, read_user_data(image, 16));
    static constexpr std::uint8_t kMagic[7] = {1, 'C', 'D', '0', '0', '1', 1};
    if (!std::equal(std::begin(kMagic), std::end(kMagic), pvd.begin())) {
        return invalid_data("no ISO9660 primary volume descriptor at LBA 16");
    }
    const auto block = both_endian_u16(std::span<const std::uint8_t>(pvd).subspan(128, 4));
    if (!block || *block != kUserDataSize) return invalid_data("unsupported ISO logical block size");
    KQ_TRY(const DirRecord root, parse_record(std::span<const std::uint8_t>(pvd).subspan(156, 34)));

    DiscIndex index;
    std::unordered_set<std::uint32_t> visited;
    // The root has an empty parent path, so every stored path starts with a slash, as the lookup
    // expects.
    KQ_CHECK(walk_directory(image, root.lba, root.length, "", 0, visited, index.entries));
    // A walk of sorted directories gives the entries nearly in order already.
    if (!std::is_sorted(index.entries.begin(), index.entries.end(), path_less)) {
        std::sort(index.entries.begin(), index.entries.end(), path_less);
    }
    // Must follow the sort, since by_key holds positions in entries.
    index_keys(index);

    std::string volume = lossy_utf8(std::span<const std::uint8_t>(pvd).subspan(40, 32));
    std::size_t first = 0;
    while (first < volume.size() && is_space(volume[first])) ++first;
    std::size_t last = volume.size();
    while (last > first && is_space(volume[last - 1])) --last;
    index.volume_id = volume.substr(first, last - first);
    return index;
}

void index_keys(DiscIndex& index) {
    const auto& entries = index.entries;
    auto key_less = [&entries](std::uint32_t a, std::uint32_t b) {
        const int c = compare_folded(entries[a].path, entries[b].path);
        // Equal folded paths are ordered by position, which makes the order total and the lookup
        // predictable: with /A and /a both present, either spelling finds /A, the first in byte
        // order.
        return c != 0 ? c < 0 : a < b;
    };
    index.by_key.resize(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) index.by_key[i] = static_cast<std::uint32_t>(i);
    if (!std::is_sorted(index.by_key.begin(), index.by_key.end(), key_less)) {
        std::sort(index.by_key.begin(), index.by_key.end(), key_less);
    }
}

Result<DiscEntry> find_file(const DiscIndex& index, std::string_view path) {
    // The key is "/" followed by the path without its leading slashes.
    std::size_t skip = 0;
    while (skip < path.size() && path[skip] == '/') ++skip;
    const std::string_view rest = path.substr(skip);
    // Only the sizes are compared, so index_keys has to be called again after entries change.
    // Without a key list of the right size a plain scan is used; it too returns the first match.
    if (index.by_key.size() == index.entries.size()) {
        const auto it = std::lower_bound(
            index.by_key.begin(), index.by_key.end(), rest,
            [&index](std::uint32_t at, std::string_view r) { return compare_to_key(index.entries[at].path, r) < 0; });
        // The search gives the first entry not below the key, which may be a different path, so
        // equality is tested separately.
        if (it != index.by_key.end() && compare_to_key(index.entries[*it].path, rest) == 0) {
            return index.entries[*it];
        }
    } else {
        for (const DiscEntry& entry : index.entries) {
            if (compare_to_key(entry.path, rest) == 0) return entry;
        }
    }
    return not_found("disc file /{} not found", rest);
}

Result<std::vector<std::uint8_t>> read_file(DiscImage& image, const DiscIndex& index, std::string_view path) {
    KQ_TRY(const DiscEntry entry, find_file(index, path));
    return read_extent(image, entry.lba, entry.size);
}

}  // namespace kq::disc
