/*
 * Assembles raw disc images, in memory or straight into a file, from a tree of named nodes. The
 * add methods fill nodes_, keyed by normalised absolute path, and lay_out turns that map into
 * sector numbers, extent sizes and finished directory listings. try_build and write_sparse both
 * start from lay_out and then run the same emitters with a different sink: one copies sectors into
 * a zeroed buffer, the other seeks and writes. The layout is computed afresh on each call, so a
 * builder can be changed and built again. The free functions that make sectors and records work
 * without a builder.
 */
#include "support/disc_builder.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "base/bytes.hpp"

namespace kq::test {
namespace {

// Sectors 0..15 are the system area, 16 and 17 the volume descriptors.
constexpr std::uint32_t kFirstFreeSector = 18;

// Packs two decimal digits into one byte, so 59 becomes 0x59; v must be below 100 for both nibbles
// to be decimal digits.
std::uint8_t bcd(unsigned v) { return static_cast<std::uint8_t>(((v / 10) << 4) | (v % 10)); }

void write_header(disc::RawSector& s, std::uint32_t lba) {
    s[0] = 0x00;
    for (int i = 1; i <= 10; ++i) s[i] = 0xff;
    s[11] = 0x00;
    // Addresses in sector headers run 150 frames (two seconds) ahead of the LBA, at 75 frames a
    // second. LBA 16 gives 166, stored as 00 02 16 in BCD.
    const std::uint32_t a = lba + 150;
    s[12] = bcd(a / (75 * 60));
    s[13] = bcd((a / 75) % 60);
    s[14] = bcd(a % 75);
    s[15] = 2;
}

// Stores v little-endian and then big-endian, as ISO 9660 does for its numeric fields; 2048
// becomes 00 08 08 00. Needs four writable bytes at p.
void put_both16(std::uint8_t* p, std::uint16_t v) {
    bytes::store_le16(p, v);
    p[2] = static_cast<std::uint8_t>(v >> 8);
    p[3] = static_cast<std::uint8_t>(v);
}

void put_both32(std::uint8_t* p, std::uint32_t v) {
    bytes::store_le32(p, v);
    // The shift runs 24, 16, 8, 0, so the second copy starts with the high byte; the field takes
    // eight bytes in all.
    for (int i = 0; i < 4; ++i) p[4 + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

// Expects a normalised path. "/A/B" gives "/A", "/A" gives "/", and the root is its own parent,
// which the ".." record of the root relies on.
std::string parent_of(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string leaf_of(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// Makes the one spelling used as a key in nodes_: a leading slash and no trailing one. "DATA/"
// becomes "/DATA" and an empty path becomes "/"; doubled slashes inside the path are kept.
std::string normalise(const std::string& path) {
    std::string p = path;
    if (p.empty() || p[0] != '/') p.insert(p.begin(), '/');
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    return p;
}

}  // namespace

disc::RawSector make_form1_sector(std::uint32_t lba, const std::uint8_t* user_data, std::size_t size,
                                  std::uint8_t submode) {
    disc::RawSector s{};
    write_header(s, lba);
    // The four subheader bytes (file, channel, submode, coding) are stored twice, at 16 and again
    // at 20.
    s[16] = s[20] = 0;
    s[17] = s[21] = 0;
    s[18] = s[22] = submode;
    s[19] = s[23] = 0;
    // Longer input is cut at 2048 bytes. Everything after the copied data stays zero, including
    // the area where Form 1 keeps its checksum and correction codes.
    if (user_data && size) std::memcpy(s.data() + 24, user_data, std::min<std::size_t>(size, 2048));
    return s;
}

disc::RawSector make_form2_sector(std::uint32_t lba, const std::uint8_t* data, std::size_t size, std::uint8_t file,
                                  std::uint8_t channel, std::uint8_t submode, std::uint8_t coding) {
    disc::RawSector s{};
    write_header(s, lba);
    s[16] = s[20] = file;
    s[17] = s[21] = channel;
    // The submode is stored as given, so the caller must include the Form 2 bit for a reader to
    // take the sector as Form 2.
    s[18] = s[22] = submode;
    s[19] = s[23] = coding;
    if (data && size) std::memcpy(s.data() + 24, data, std::min<std::size_t>(size, 2324));
    return s;
}

Bytes make_record(const std::string& name, std::uint32_t lba, std::uint32_t size, bool is_directory,
                  std::optional<std::uint8_t> length) {
    std::size_t len = 33 + name.size();
    // Records have an even length: a 10-character name needs 43 bytes and gets 44, while the
    // one-byte names of "." and ".." need exactly 34.
    if (len % 2) ++len;
    if (length) len = *length;
    // A requested length may be shorter than the name needs. The buffer is made large enough for
    // the name to be copied whole, and the resize at the end then cuts it to the requested length.
    Bytes r(std::max<std::size_t>(len, 33 + name.size()), 0);
    r[0] = static_cast<std::uint8_t>(len);
    put_both32(r.data() + 2, lba);
    put_both32(r.data() + 10, size);
    r[18] = 126;  // 2026
    r[19] = 1;
    r[20] = 1;
    r[25] = is_directory ? 0x02 : 0x00;
    put_both16(r.data() + 28, 1);
    r[32] = static_cast<std::uint8_t>(name.size());
    std::memcpy(r.data() + 33, name.data(), name.size());
    r.resize(len);
    return r;
}

Bytes wrap_iso_sectors(const Bytes& iso) {
    // Rounds up to whole sectors: 40000 bytes give 20, the last holding 1088 bytes and zeros. The
    // minimum of 18 makes sure sectors 16 and 17 exist even for a tiny or empty input.
    const std::size_t count = std::max<std::size_t>((iso.size() + 2047) / 2048, 18);
    Bytes out(count * disc::kRawSectorSize);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t off = i * 2048;
        const std::size_t n = off < iso.size() ? std::min<std::size_t>(2048, iso.size() - off) : 0;
        const auto s = make_form1_sector(static_cast<std::uint32_t>(i), n ? iso.data() + off : nullptr, n);
        std::memcpy(out.data() + i * disc::kRawSectorSize, s.data(), s.size());
    }
    return out;
}

Result<disc::DiscImage> open_bytes(const Bytes& bytes) {
    std::FILE* f = std::tmpfile();
    if (!f) return io_error("tmpfile: {}", std::strerror(errno));
    // Empty input skips the write and goes on to open_image as an empty file.
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
        std::fclose(f);
        return io_error("tmpfile write failed");
    }
    // Flush before handing over, so that the file itself holds every byte, and rewind because the
    // write left the position at the end. After open_image gets the handle, this function no
    // longer touches or closes it.
    std::fflush(f);
    std::rewind(f);
    return disc::open_image(f);
}

void BuiltDisc::set_submode(std::uint32_t lba, std::uint8_t submode, bool both_copies) {
    image[sector_offset(lba) + 18] = submode;
    // With both_copies false the two subheader copies disagree, which lets a test see which one a
    // reader uses.
    if (both_copies) image[sector_offset(lba) + 22] = submode;
}

void BuiltDisc::set_record_extent(const std::string& path, std::uint32_t lba, std::uint32_t size) {
    // at() throws for a path without a record. The root has none, since its "." and ".." entries
    // are not entered in record_offset.
    std::uint8_t* r = image.data() + record_offset.at(path);
    put_both32(r + 2, lba);
    put_both32(r + 10, size);
}

DiscBuilder& DiscBuilder::volume_id(std::string id) {
    volume_id_ = std::move(id);
    return *this;
}

DiscBuilder& DiscBuilder::add_dir(const std::string& raw_path) {
    const std::string path = normalise(raw_path);
    if (path == "/") return *this;
    // Recurses up to the root, so each node in the map has its parent there as a directory;
    // lay_out looks parents up with at() and depends on this.
    add_dir(parent_of(path));
    nodes_[path].is_directory = true;
    return *this;
}

DiscBuilder& DiscBuilder::remove_file(const std::string& raw_path) {
    const auto it = nodes_.find(normalise(raw_path));
    if (it != nodes_.end() && !it->second.is_directory) nodes_.erase(it);
    return *this;
}

DiscBuilder& DiscBuilder::add_file(const std::string& raw_path, Bytes data, FileOptions options) {
    const std::string path = normalise(raw_path);
    add_dir(parent_of(path));
    Node& n = nodes_[path];
    // Starts from a blank node, so adding the same path again replaces the earlier file together
    // with its options and raw sectors.
    n = Node{};
    // The size must be read before the next line moves the data away.
    n.size = static_cast<std::uint32_t>(data.size());
    n.data = std::move(data);
    n.options = options;
    return *this;
}

DiscBuilder& DiscBuilder::add_placeholder(const std::string& raw_path, std::uint32_t size, FileOptions options) {
    const std::string path = normalise(raw_path);
    add_dir(parent_of(path));
    Node& n = nodes_[path];
    n = Node{};
    n.size = size;
    // The size still reserves sectors in the layout, but emit_content skips the node: the range is
    // zero in a built image and is not written in a sparse one.
    n.placeholder = true;
    n.options = options;
    return *this;
}

DiscBuilder& DiscBuilder::add_raw_file(const std::string& raw_path, std::vector<disc::RawSector> sectors,
                                       std::uint32_t iso_size, std::optional<std::uint32_t> lba) {
    const std::string path = normalise(raw_path);
    add_dir(parent_of(path));
    Node& n = nodes_[path];
    n = Node{};
    // The directory record shows iso_size, while the space reserved comes from the number of raw
    // sectors, so the two may differ on purpose, as with Form 2 data.
    n.size = iso_size;
    n.raw = std::move(sectors);
    n.options.lba = lba;
    return *this;
}

DiscBuilder& DiscBuilder::add_raw_record(const std::string& dir, Bytes record) {
    // Creates the directory if needed; the record itself is listed after the directory's real
    // children, in the order added.
    add_dir(dir);
    nodes_[normalise(dir)].raw_records.push_back(std::move(record));
    return *this;
}

DiscBuilder& DiscBuilder::allow_crossing(bool allow) {
    allow_crossing_ = allow;
    return *this;
}

DiscBuilder& DiscBuilder::min_sectors(std::uint32_t count) {
    min_sectors_ = count;
    return *this;
}

// Result of one layout pass, keyed by normalised path. The emitters look nodes up with at(), so
// lba needs an entry for every node and dir_bytes one for every directory.
struct DiscBuilder::Layout {
    std::map<std::string, std::uint32_t> lba;
    std::map<std::string, std::uint32_t> size;
    std::map<std::string, std::uint32_t> sectors;  // sectors each path occupies
    std::map<std::string, Bytes> dir_bytes;
    std::map<std::string, std::size_t> record_offset;
    std::uint32_t sector_count = 0;
};

// Places everything in three passes: files with a chosen sector, then directories, then the
// remaining files. Directory listings are packed twice, first only to measure them and again once
// all addresses are known.
Result<DiscBuilder::Layout> DiscBuilder::lay_out() const {
    Layout out;
    std::map<std::string, std::vector<std::string>> children;
    for (const auto& [path, node] : nodes_) {
        // nodes_ is sorted, so the children of a directory come out in byte order of their names.
        if (path != "/") children[parent_of(path)].push_back(path);
    }
    auto record_name = [&](const std::string& path) {
        const Node& n = nodes_.at(path);
        std::string name = leaf_of(path);
        if (!n.is_directory && n.options.version_suffix) name += ";1";
        return name;
    };
    // Packs the records of a directory; `emit` receives each record and its position.
    auto pack = [&](const std::string& dir,
                    const std::function<void(const std::string&, const Bytes&, std::size_t)>& emit) {
        std::size_t pos = 0;
        auto place = [&](const std::string& who, const Bytes& rec) {
            // A record that would cross a sector boundary moves to the next sector. At position
            // 2030 a 44-byte record would end at 2074, so it goes to 2048 and the gap stays zero;
            // at 2004 it ends exactly at 2048 and stays.
            if (!allow_crossing_ && pos % 2048 + rec.size() > 2048) pos = (pos / 2048 + 1) * 2048;
            emit(who, rec, pos);
            pos += rec.size();
        };
        // During the measuring pass most addresses are still unknown and read as 0. Records have
        // the same length whatever the address, so both passes give the same positions.
        const auto lookup = [&](const std::string& p) { return out.lba.count(p) ? out.lba.at(p) : 0u; };
        const auto size_of = [&](const std::string& p) { return out.size.count(p) ? out.size.at(p) : 0u; };
        // The "." and ".." records are named by the single bytes 0 and 1. Their empty owner keeps
        // them out of record_offset.
        place("", make_record(std::string(1, '\0'), lookup(dir), size_of(dir), true));
        place("", make_record(std::string(1, '\1'), lookup(parent_of(dir)), size_of(parent_of(dir)), true));
        for (const auto& child : children[dir]) {
            const Node& n = nodes_.at(child);
            place(child, make_record(record_name(child), lookup(child), size_of(child), n.is_directory));
        }
        for (const auto& rec : nodes_.at(dir).raw_records) place("", rec);
        return pos;
    };

    // Files with a chosen first sector keep it; directories, then the other
    // files, fill the sectors around them.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> fixed;
    std::vector<std::string> fixed_paths;
    for (const auto& [path, node] : nodes_) {
        if (node.is_directory || !node.options.lba) continue;
        const std::uint32_t sectors = node.raw ? static_cast<std::uint32_t>(node.raw->size())
                                               : static_cast<std::uint32_t>(disc::sectors_for(node.size));
        const std::uint64_t first = *node.options.lba;
        // Computed in 64 bits so that a start near the top of the range cannot wrap round and slip
        // past the checks below.
        const std::uint64_t end = first + sectors;
        if (sectors > 0 && first < kFirstFreeSector) {
            return invalid_data("disc builder: {} at sectors {}..{} overlaps the volume descriptors (sectors 0..{})",
                                path, first, end - 1, kFirstFreeSector - 1);
        }
        if (end > UINT32_MAX) return invalid_data("disc builder: {} runs past sector {}", path, UINT32_MAX);
        for (std::size_t k = 0; k < fixed.size(); ++k) {
            const auto [a, b] = fixed[k];
            // Ranges are half-open, so a file at 100..102 (end 103) and another starting at 103 do
            // not collide. A file with no sectors collides with nothing.
            if (sectors > 0 && first < b && a < end) {
                return invalid_data("disc builder: {} at sectors {}..{} overlaps {} at sectors {}..{}", path, first,
                                    end - 1, fixed_paths[k], a, b - 1);
            }
        }
        out.lba[path] = *node.options.lba;
        out.size[path] = node.size;
        out.sectors[path] = sectors;
        fixed.emplace_back(*node.options.lba, static_cast<std::uint32_t>(end));
        fixed_paths.push_back(path);
    }
    std::uint32_t cursor = kFirstFreeSector;
    const auto skip_fixed = [&](std::uint32_t sectors) {
        // Repeats until a whole pass moves nothing, because fixed is in path order and not in
        // sector order. With cursor 18, three sectors wanted and ranges [25,30) then [20,25), the
        // first pass moves to 25 and the second to 30. The cursor never goes back to fill a gap it
        // skipped.
        for (bool moved = true; moved;) {
            moved = false;
            for (const auto& [a, b] : fixed) {
                if (cursor < b && cursor + sectors > a) {
                    cursor = b;
                    moved = true;
                }
            }
        }
    };
    // Directory sizes depend only on names; lay the directories out first.
    for (const auto& [path, node] : nodes_) {
        // The root sorts first, so it gets sector 18 unless a fixed file is in the way.
        if (!node.is_directory) continue;
        const std::size_t used = pack(path, [](const std::string&, const Bytes&, std::size_t) {});
        const std::uint32_t sectors = static_cast<std::uint32_t>(std::max<std::size_t>(1, (used + 2047) / 2048));
        skip_fixed(sectors);
        out.lba[path] = cursor;
        // A directory's size is its whole sectors, not the bytes used: two 34-byte records still
        // give 2048.
        out.size[path] = sectors * 2048;
        out.sectors[path] = sectors;
        cursor += sectors;
    }
    for (const auto& [path, node] : nodes_) {
        if (node.is_directory || node.options.lba) continue;
        const std::uint32_t sectors = node.raw ? static_cast<std::uint32_t>(node.raw->size())
                                               : static_cast<std::uint32_t>(disc::sectors_for(node.size));
        skip_fixed(sectors);
        out.lba[path] = cursor;
        out.size[path] = node.size;
        out.sectors[path] = sectors;
        // A file without sectors leaves the cursor alone and shares its address with the next one
        // placed.
        cursor += sectors;
    }
    std::uint32_t end = std::max<std::uint32_t>(cursor, kFirstFreeSector);
    // Fixed files may lie beyond the cursor: three sectors at 500 make the image at least 503
    // sectors long.
    for (const auto& [path, lba] : out.lba) end = std::max(end, lba + out.sectors[path]);
    out.sector_count = std::max(end, min_sectors_);

    for (const auto& [path, node] : nodes_) {
        if (!node.is_directory) continue;
        Bytes bytes(out.size[path], 0);
        pack(path, [&](const std::string& who, const Bytes& rec, std::size_t pos) {
            if (pos + rec.size() > bytes.size()) bytes.resize(pos + rec.size());
            std::memcpy(bytes.data() + pos, rec.data(), rec.size());
            if (!who.empty()) {
                // Splits the listing position into sector and offset, since raw sectors have
                // header bytes between their user data. For a directory at sector 18, position
                // 2100 is byte 52 of the user data of sector 19. If records may cross sectors,
                // this locates only the first byte, and the rest is not contiguous in the image.
                out.record_offset[who] =
                    BuiltDisc::sector_offset(out.lba[path] + static_cast<std::uint32_t>(pos / 2048)) +
                    disc::kUserDataOffset + pos % 2048;
            }
        });
        out.dir_bytes[path] = std::move(bytes);
    }
    return out;
}

namespace {

// Emits every sector that carries data, in order of LBA.
void emit_sectors(const std::string& volume_id, std::uint32_t sector_count,
                  const std::function<void(std::uint32_t, const disc::RawSector&)>& put,
                  const std::function<void(const std::function<void(std::uint32_t, const disc::RawSector&)>&)>& rest,
                  std::uint32_t root_lba, std::uint32_t root_size) {
    for (std::uint32_t lba = 0; lba < 16; ++lba) put(lba, make_form1_sector(lba, nullptr, 0, 0x00));
    std::uint8_t pvd[2048] = {};
    // Primary volume descriptor: type 1, the standard identifier and version 1. Text fields are
    // filled with spaces, numeric ones are stored in both byte orders.
    pvd[0] = 1;
    std::memcpy(pvd + 1, "CD001", 5);
    pvd[6] = 1;
    std::memset(pvd + 8, ' ', 32);
    std::memset(pvd + 40, ' ', 32);
    // A longer volume name is cut to the 32 bytes of its field; a shorter one keeps the spaces set
    // above.
    std::memcpy(pvd + 40, volume_id.data(), std::min<std::size_t>(32, volume_id.size()));
    put_both32(pvd + 80, sector_count);
    put_both16(pvd + 120, 1);
    put_both16(pvd + 124, 1);
    put_both16(pvd + 128, 2048);
    const Bytes root = make_record(std::string(1, '\0'), root_lba, root_size, true);
    // The root record has a one-byte name, so it is exactly 34 bytes and fills its slot.
    std::memcpy(pvd + 156, root.data(), 34);
    std::memset(pvd + 190, ' ', 623);
    pvd[881] = 1;
    put(16, make_form1_sector(16, pvd, sizeof pvd, 0x09));
    std::uint8_t term[2048] = {};
    // Type 255 ends the list of volume descriptors.
    term[0] = 255;
    std::memcpy(term + 1, "CD001", 5);
    term[6] = 1;
    put(17, make_form1_sector(17, term, sizeof term, 0x89));
    rest(put);
}

}  // namespace

void DiscBuilder::emit_content(const Layout& layout,
                               const std::function<void(std::uint32_t, const disc::RawSector&)>& out) const {
    // Goes in path order, not sector order, so the receiver must accept sectors at any position.
    for (const auto& [path, node] : nodes_) {
        const std::uint32_t first = layout.lba.at(path);
        auto put_data = [&](const Bytes& b, std::uint8_t submode) {
            for (std::size_t i = 0; i * 2048 < b.size(); ++i) {
                const auto lba = first + static_cast<std::uint32_t>(i);
                out(lba, make_form1_sector(lba, b.data() + i * 2048, std::min<std::size_t>(2048, b.size() - i * 2048),
                                           submode));
            }
        };
        if (node.is_directory) {
            put_data(layout.dir_bytes.at(path), 0x08);
        } else if (node.raw) {
            // Raw sectors pass through untouched, headers included; the address inside each one is
            // whatever the caller put there, even if the layout chose the position.
            for (std::size_t i = 0; i < node.raw->size(); ++i)
                out(first + static_cast<std::uint32_t>(i), (*node.raw)[i]);
        } else if (!node.placeholder) {
            put_data(node.data, node.options.submode);
        }
    }
}

BuiltDisc DiscBuilder::build() const {
    auto built = try_build();
    if (!built) {
        std::fprintf(stderr, "%s\n", built.error().message.c_str());
        std::abort();
    }
    return std::move(*built);
}

Result<BuiltDisc> DiscBuilder::try_build() const {
    KQ_TRY(const Layout layout, lay_out());
    BuiltDisc disc;
    // Sectors that are never emitted stay entirely zero, without even sync bytes or a header.
    disc.image.assign(static_cast<std::size_t>(layout.sector_count) * disc::kRawSectorSize, 0);
    disc.lba_of = layout.lba;
    disc.size_of = layout.size;
    disc.record_offset = layout.record_offset;
    auto put = [&](std::uint32_t lba, const disc::RawSector& s) {
        if (lba < layout.sector_count)
            std::memcpy(disc.image.data() + BuiltDisc::sector_offset(lba), s.data(), s.size());
    };
    auto rest = [&](const std::function<void(std::uint32_t, const disc::RawSector&)>& out) {
        emit_content(layout, out);
    };
    emit_sectors(volume_id_, layout.sector_count, put, rest, layout.lba.at("/"), layout.size.at("/"));
    return disc;
}

Result<std::uint32_t> DiscBuilder::write_sparse(std::FILE* file) const {
    KQ_TRY(const Layout layout, lay_out());
    bool ok = true;
    bool last_written = false;
    auto put = [&](std::uint32_t lba, const disc::RawSector& s) {
        // After the first failed write the remaining sectors are ignored, so the error is reported
        // once, after the emitters return.
        if (!ok || lba >= layout.sector_count) return;
        ok = fseeko(file, static_cast<off_t>(BuiltDisc::sector_offset(lba)), SEEK_SET) == 0 &&
             std::fwrite(s.data(), 1, s.size(), file) == s.size();
        // Remembers whether the final sector was reached; a placeholder at the end, or padding
        // from min_sectors, leaves it unwritten.
        if (lba + 1 == layout.sector_count) last_written = true;
    };
    auto rest = [&](const std::function<void(std::uint32_t, const disc::RawSector&)>& out) {
        emit_content(layout, out);
    };
    emit_sectors(volume_id_, layout.sector_count, put, rest, layout.lba.at("/"), layout.size.at("/"));
    if (!ok) return io_error("sparse image write failed: {}", std::strerror(errno));
    if (!last_written) {
        // The last sector fixes the file size; everything not written stays a hole.
        const disc::RawSector blank{};
        if (fseeko(file, static_cast<off_t>(BuiltDisc::sector_offset(layout.sector_count - 1)), SEEK_SET) != 0 ||
            std::fwrite(blank.data(), 1, blank.size(), file) != blank.size()) {
            return io_error("sparse image write failed: {}", std::strerror(errno));
        }
    }
    std::fflush(file);
    return layout.sector_count;
}

}  // namespace kq::test
