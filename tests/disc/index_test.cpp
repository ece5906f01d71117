/*
 * Checks how the directory tree of a disc is turned into a sorted list of files and how paths are
 * looked up in it. Most tests build a valid disc, change a few bytes of a directory record or of
 * the volume descriptor, and then index it through two small helpers that give back the index or
 * its error text. Damage has to come after the build and before the indexing, and it must leave
 * every earlier check satisfied, or a different message appears. The last tests cover look-up
 * among case variants, an index made by hand, and the readers for numbers stored in both byte
 * orders.
 */
#include "disc/index.hpp"

#include <cstring>
#include <gtest/gtest.h>

#include "base/bytes.hpp"
#include "support/disc_builder.hpp"

namespace kq::disc {
namespace {

using test::BuiltDisc;
using test::Bytes;
using test::DiscBuilder;

// The image is gone once this returns, so callers can use what the index holds but need an image
// of their own to read file contents. A failure to open comes back the same way as a failure to
// index.
Result<DiscIndex> index_of(const BuiltDisc& disc) {
    auto image = disc.open();
    if (!image) return std::unexpected(image.error());
    return build_index(*image);
}

// Success becomes a text that matches no expected message, so a disc accepted by mistake shows up
// as an ordinary string mismatch.
std::string error_of(const BuiltDisc& disc) {
    auto index = index_of(disc);
    return index ? std::string("(no error)") : index.error().message;
}

// The order of the entries is kept, so comparing the result also checks the sorting.
std::vector<std::string> paths(const DiscIndex& index) {
    std::vector<std::string> out;
    for (const auto& e : index.entries) out.push_back(e.path);
    return out;
}

TEST(DiscIndex, ListsFilesSortedWithTheirExtents) {
    auto disc = DiscBuilder()
                    .volume_id("ZENDRAK")
                    .add_file("/SYSTEM.CNF", Bytes(70, 'a'))
                    .add_file("/CHDAT/ALLTIM.TIM", Bytes(5000, 'b'))
                    .add_file("/CHDAT/MMD0/X.MMD", Bytes(1, 'c'))
                    .add_file("/CHDAT.BIN", Bytes(0))
                    .add_dir("/EMPTY")
                    .build();
    auto image = disc.open();
    ASSERT_TRUE(image);
    auto index = build_index(*image);
    ASSERT_TRUE(index) << index.error().message;
    EXPECT_EQ(index->volume_id, "ZENDRAK");
    // The order is by bytes of the full path: '.' (0x2e) comes before '/' (0x2f), which puts
    // /CHDAT.BIN ahead of the files inside /CHDAT. Directories have no entries of their own, so
    // /EMPTY leaves no trace, while the file of zero bytes is listed.
    EXPECT_EQ(paths(*index),
              (std::vector<std::string>{"/CHDAT.BIN", "/CHDAT/ALLTIM.TIM", "/CHDAT/MMD0/X.MMD", "/SYSTEM.CNF"}));
    auto tim = find_file(*index, "/CHDAT/ALLTIM.TIM");
    ASSERT_TRUE(tim);
    EXPECT_EQ(tim->lba, disc.lba_of.at("/CHDAT/ALLTIM.TIM"));
    EXPECT_EQ(tim->size, 5000u);
    auto bytes = read_file(*image, *index, "chdat/alltim.tim");
    ASSERT_TRUE(bytes);
    // 5000 bytes end inside the third sector, so an exact match also shows that the rest of that
    // sector is cut off.
    EXPECT_EQ(*bytes, Bytes(5000, 'b'));
}

// The name ends at its first semicolon, so "A;1;2" becomes "A" and not "A;1". A name without a
// version is taken as it is.
TEST(DiscIndex, NamesLoseTheirVersionSuffix) {
    struct Case {
        std::string record_name;
        std::string path;
    } cases[] = {
        {"SYSTEM.CNF;1", "/SYSTEM.CNF"},
        {"SYSTEM.CNF", "/SYSTEM.CNF"},
        {"A;1;2", "/A"},
        {"caf\xc3\xa9.txt", "/caf\xc3\xa9.txt"},  // valid multi-byte UTF-8
    };
    for (const auto& c : cases) {
        // The record is added by hand so that its name reaches the disc exactly as written here.
        auto disc = DiscBuilder().add_raw_record("/", test::make_record(c.record_name, 18, 0, false)).build();
        auto index = index_of(disc);
        ASSERT_TRUE(index) << c.record_name << ": " << index.error().message;
        EXPECT_EQ(paths(*index), std::vector<std::string>{c.path});
    }
}

// The version is removed before the name is judged: ";1" leaves an empty name and "..;1" leaves
// the parent directory. Despite its wording, the second message is about bytes that are not valid
// UTF-8, since the test before this one accepts a well-formed é. A lone 0xe9 fails, and so does an
// overlong '/', which a lax decoder would turn into a path separator.
TEST(DiscIndex, RefusesUnsafeAndUndecodableNames) {
    struct Case {
        std::string record_name;
        const char* message;
    } cases[] = {
        {";1", "unsafe ISO filename"},
        {"..;1", "unsafe ISO filename"},
        {".", "unsafe ISO filename"},
        {"A\\B;1", "unsafe ISO filename"},
        {"A/B;1", "unsafe ISO filename"},
        {"C:X;1", "unsafe ISO filename"},
        {"\xe9.TXT;1", "non-ASCII ISO filename"},
        {"\xc0\xaf;1", "non-ASCII ISO filename"},  // overlong encoding of '/'
    };
    for (const auto& c : cases) {
        auto disc = DiscBuilder().add_raw_record("/", test::make_record(c.record_name, 18, 0, false)).build();
        EXPECT_EQ(error_of(disc), c.message) << c.record_name;
    }
}

TEST(DiscIndex, NestingIsLimitedTo16LevelsBelowTheRoot) {
    // nested(16) makes the directories D0 to D15 with the file F in the last, and nested(17) adds
    // D16, the first level refused.
    auto nested = [](int levels) {
        std::string path;
        for (int i = 0; i < levels; ++i) path += "/D" + std::to_string(i);
        return DiscBuilder().add_file(path + "/F", Bytes(3, 1)).build();
    };
    auto ok = index_of(nested(16));
    ASSERT_TRUE(ok) << ok.error().message;
    EXPECT_EQ(ok->entries.size(), 1u);
    EXPECT_EQ(error_of(nested(17)), "ISO directory cycle or excessive nesting");
}

// A loop and a tree that is too deep share one message, so these tests settle that the walk ends
// with an error, not which of the two checks stopped it.
TEST(DiscIndex, DirectoryCyclesAreRefused) {
    auto disc = DiscBuilder().add_dir("/A/B").build();
    // B is made to point back at A.
    disc.set_record_extent("/A/B", disc.lba_of.at("/A"), disc.size_of.at("/A"));
    EXPECT_EQ(error_of(disc), "ISO directory cycle or excessive nesting");

    auto self = DiscBuilder().add_dir("/A").build();
    // Here the directory leads back to the root itself, the shortest loop that passes through it.
    self.set_record_extent("/A", self.lba_of.at("/"), self.size_of.at("/"));
    EXPECT_EQ(error_of(self), "ISO directory cycle or excessive nesting");
}

TEST(DiscIndex, RecordChecks) {
    // Offsets count from the start of an ISO 9660 directory record: 0 is its length, 1 the
    // extended attribute length, 2..9 the LBA and 10..17 the size, each little-endian and then
    // big-endian. Flags are at 25, the interleave unit and gap at 26 and 27, the name length at
    // 32. Bytes 9 and 10 thus belong to different fields, one in the big-endian LBA and the other
    // in the little-endian size; XOR with 1 makes the copies differ whatever they held.
    struct Case {
        const char* what;
        void (*damage)(BuiltDisc&);
        const char* message;
    } cases[] = {
        {"name longer than its record",
         [](BuiltDisc& d) {
             // A 34-byte record whose name length claims 2 bytes.
             d.record_byte("/AB", 0) = 34;
             // The name starts at byte 33, so two bytes would end at 35, one more than the
             // record's 34.
             d.record_byte("/AB", 32) = 2;
         },
         "truncated ISO name"},
        {"extended attributes", [](BuiltDisc& d) { d.record_byte("/F.BIN", 1) = 1; },
         "extended attributes, interleaved files and multi-extent files are unsupported"},
        {"multi-extent", [](BuiltDisc& d) { d.record_byte("/F.BIN", 25) = 0x80; },
         "extended attributes, interleaved files and multi-extent files are unsupported"},
        {"interleaved", [](BuiltDisc& d) { d.record_byte("/F.BIN", 27) = 2; },
         "extended attributes, interleaved files and multi-extent files are unsupported"},
        {"file unit size", [](BuiltDisc& d) { d.record_byte("/F.BIN", 26) = 1; },
         "extended attributes, interleaved files and multi-extent files are unsupported"},
        {"lba copies", [](BuiltDisc& d) { d.record_byte("/F.BIN", 9) ^= 1; }, "ISO endian copies disagree"},
        {"size copies", [](BuiltDisc& d) { d.record_byte("/F.BIN", 10) ^= 1; }, "ISO endian copies disagree"},
        {"short record", [](BuiltDisc& d) { d.record_byte("/F.BIN", 0) = 20; }, "short ISO directory record"},
        {"file past the end", [](BuiltDisc& d) { d.set_record_extent("/F.BIN", d.sector_count() - 1, 4097); },
         "ISO extent outside disc image"},
        {"directory past the end", [](BuiltDisc& d) { d.set_record_extent("/DIR", d.sector_count(), 2048); },
         "ISO extent outside disc image"},
    };
    for (const auto& c : cases) {
        // The damage functions find their records by path, so these three entries must exist under
        // these names.
        auto disc = DiscBuilder()
                        .add_file("/F.BIN", Bytes(100, 1))
                        .add_file("/AB", Bytes(1, 1), {.version_suffix = false})
                        .add_dir("/DIR")
                        .build();
        c.damage(disc);
        EXPECT_EQ(error_of(disc), c.message) << c.what;
    }
}

TEST(DiscIndex, DirectoriesAbove16MiBAreRefused) {
    // The image must hold the extent, or the extent check comes first.
    auto disc = DiscBuilder().add_dir("/DIR").min_sectors(8300).build();
    // One byte over 16 MiB takes 8193 sectors, 50..8242, which fits within the 8300 of the image,
    // so the size limit is what refuses it.
    disc.set_record_extent("/DIR", 50, 16 * 1024 * 1024 + 1);
    EXPECT_EQ(error_of(disc), "ISO directory too large");
    disc.set_record_extent("/DIR", 50, 16 * 1024 * 1024);
    // Exactly 16 MiB passes the limit. What the walk then makes of those sectors is left open; it
    // just must not be this error.
    EXPECT_NE(error_of(disc), "ISO directory too large");
}

TEST(DiscIndex, PaddingAndRecordsAtTheSectorEnd) {
    // "." and ".." take 68 bytes; seven 255-byte records and one of 147 bring
    // the position to 2000.
    auto filler = [](DiscBuilder& b) {
        // 68 + 7 * 255 = 1853, and 147 more give 2000. 255 is the longest a record can be, as its
        // length is a single byte.
        for (int i = 0; i < 7; ++i)
            b.add_raw_record("/", test::make_record("P" + std::to_string(i), 18, 0, false, 255));
        b.add_raw_record("/", test::make_record("Q", 18, 0, false, 147));
    };
    {
        // A zero at 2000: the scan goes on at 2048 and finds the record there.
        DiscBuilder b;
        filler(b);
        b.add_raw_record("/", test::make_record("LAST", 18, 0, false, 60));
        auto index = index_of(b.build());
        ASSERT_TRUE(index) << index.error().message;
        // Seven P records, Q and LAST. LAST needs 60 bytes where 48 are left, so the builder moves
        // it to the next sector; a scan that took the zero as the end of the directory would find
        // eight.
        EXPECT_EQ(index->entries.size(), 9u);
        EXPECT_TRUE(find_file(*index, "/LAST"));
    }
    {
        // With crossing allowed, LAST is written at 2000..2059, over the boundary at 2048.
        DiscBuilder b;
        b.allow_crossing();
        filler(b);
        b.add_raw_record("/", test::make_record("LAST", 18, 0, false, 60));
        EXPECT_EQ(error_of(b.build()), "ISO directory record crosses a sector");
    }
}

TEST(DiscIndex, TruncatedRecordAtTheDirectoryEnd) {
    auto disc = DiscBuilder().add_file("/F.BIN", Bytes(100, 1)).build();
    // The root is one sector; shorten it so that the last record passes its end.
    const std::size_t record_pos = disc.record_offset.at("/F.BIN") - BuiltDisc::sector_offset(disc.lba_of.at("/")) - 24;
    // The root directory's own record is embedded in the volume descriptor at offset 156, and its
    // size field starts 10 bytes into it.
    auto root = disc.image.data() + disc.pvd_offset() + 156;
    // Ten bytes of the last record stay inside the directory: its length byte can still be read,
    // but the record it announces runs past the end.
    const std::uint32_t size = static_cast<std::uint32_t>(record_pos + 10);
    bytes::store_le32(root + 10, size);
    // The big-endian copy follows the little-endian one and must be changed with it, or the disc
    // would be refused for disagreeing copies instead.
    for (int i = 0; i < 4; ++i) root[14 + i] = static_cast<std::uint8_t>(size >> (24 - 8 * i));
    EXPECT_EQ(error_of(disc), "truncated ISO record");
}

TEST(DiscIndex, VolumeDescriptorChecks) {
    // Offsets count from the start of the descriptor: type at 0, "CD001" at 1..5, version at 6,
    // block size at 128..131 and the root record at 156. A root record length of 33 is one short
    // of the 34 that a record with a one-byte name needs.
    struct Case {
        const char* what;
        void (*damage)(BuiltDisc&);
        const char* message;
    } cases[] = {
        {"type", [](BuiltDisc& d) { d.image[d.pvd_offset()] = 2; }, "no ISO9660 primary volume descriptor at LBA 16"},
        {"magic", [](BuiltDisc& d) { d.image[d.pvd_offset() + 3] = 'X'; },
         "no ISO9660 primary volume descriptor at LBA 16"},
        {"version", [](BuiltDisc& d) { d.image[d.pvd_offset() + 6] = 2; },
         "no ISO9660 primary volume descriptor at LBA 16"},
        {"block size",
         [](BuiltDisc& d) {
             // 2048 is stored as 00 08 08 00. Both copies are changed to 1024 here, so they agree
             // and the value itself is refused. The next case changes one copy, and that is
             // reported with the same block size message, not the one for disagreeing copies.
             d.image[d.pvd_offset() + 129] = 4;  // 1024 little-endian
             d.image[d.pvd_offset() + 130] = 4;
             d.image[d.pvd_offset() + 131] = 0;
         },
         "unsupported ISO logical block size"},
        {"block size copies", [](BuiltDisc& d) { d.image[d.pvd_offset() + 130] = 9; },
         "unsupported ISO logical block size"},
        {"root record length", [](BuiltDisc& d) { d.image[d.pvd_offset() + 156] = 33; }, "short ISO directory record"},
        {"MODE1 descriptor", [](BuiltDisc& d) { d.set_mode(16, 1); }, "LBA 16: not a MODE2 sector"},
    };
    for (const auto& c : cases) {
        auto disc = DiscBuilder().add_file("/F.BIN", Bytes(100, 1)).build();
        c.damage(disc);
        EXPECT_EQ(error_of(disc), c.message) << c.what;
    }
}

TEST(DiscIndex, VolumeIdentifierIsTrimmed) {
    // Spaces are removed at both ends but kept inside. A byte that is not valid UTF-8 becomes the
    // replacement character, EF BF BD, instead of making the disc unreadable. The literals are
    // split because A and B are hexadecimal digits and would otherwise be read as part of the
    // escape.
    struct Case {
        std::string raw;
        std::string expected;
    } cases[] = {
        {"ZENDRAK", "ZENDRAK"},
        {"  PADDED NAME ", "PADDED NAME"},
        {"", ""},
        {"\xff"
         "AB",
         "\xef\xbf\xbd"
         "AB"},
    };
    for (const auto& c : cases) {
        auto index = index_of(DiscBuilder().volume_id(c.raw).build());
        ASSERT_TRUE(index);
        EXPECT_EQ(index->volume_id, c.expected) << c.raw;
    }
}

TEST(DiscIndex, FindFileNormalisesSlashesAndFoldsOnlyAsciiLetters) {
    auto index = index_of(
        DiscBuilder().add_file("/CHDAT/ALLTIM.TIM", Bytes(1)).add_file("/\xc3\x89T\xc3\x89.BIN", Bytes(1)).build());
    ASSERT_TRUE(index);
    for (const char* key : {"/CHDAT/ALLTIM.TIM", "CHDAT/ALLTIM.TIM", "//CHDAT/ALLTIM.TIM", "chdat/alltim.tim"}) {
        auto entry = find_file(*index, key);
        ASSERT_TRUE(entry) << key;
        EXPECT_EQ(entry->path, "/CHDAT/ALLTIM.TIM");
    }
    // Versions are removed while indexing, not while looking up, so a key that still carries one
    // finds nothing.
    auto suffixed = find_file(*index, "/CHDAT/ALLTIM.TIM;1");
    ASSERT_FALSE(suffixed);
    EXPECT_EQ(suffixed.error().message, "disc file /CHDAT/ALLTIM.TIM;1 not found");
    EXPECT_EQ(suffixed.error().kind, ErrorKind::NotFound);
    // A directory is not a file to the look-up. The message shows the key with its leading slash
    // added and its case unchanged.
    EXPECT_EQ(find_file(*index, "chdat").error().message, "disc file /chdat not found");
    EXPECT_TRUE(find_file(*index, "/\xc3\x89t\xc3\x89.bin"));   // ASCII folded
    EXPECT_FALSE(find_file(*index, "/\xc3\xa9t\xc3\xa9.bin"));  // é is not folded to É
}

// Several paths fold to one key: the look-up gives the first of them in byte
// order, whatever case it is asked in. The names mix cases and the signs that
// sit between the upper- and lower-case letters, whose order changes when a
// key is folded, so a search whose key order is not the one it was sorted in
// misses some of them.
TEST(DiscIndex, FindFileGivesTheFirstOfTheCaseVariantsInByteOrder) {
    // The sizes are all different, so the size of the entry found tells which variant it was.
    DiscBuilder builder;
    const std::vector<std::pair<std::string, std::uint32_t>> files = {
        {"/ab.bin", 1}, {"/Ab.BIN", 2}, {"/AB.BIN", 3}, {"/a_b.bin", 4}, {"/A_B.BIN", 5},   {"/DIR/x", 6},
        {"/dir/X", 7},  {"/[.BIN", 8},  {"/A^.BIN", 9}, {"/a~.bin", 10}, {"/Z`/Q.BIN", 11}, {"/zz", 12}};
    for (const auto& [path, size] : files) builder.add_file(path, Bytes(size));
    auto index = index_of(builder.build());
    ASSERT_TRUE(index) << index.error().message;
    // Variants that differ in case alone stay separate entries; none replaces another.
    ASSERT_EQ(index->entries.size(), files.size());

    struct Case {
        const char* key;
        std::uint32_t size;  // 0: not found
    };
    // Folding changes the order: as bytes, "/AB.BIN" sorts before "/A_B.BIN", but in lower case
    // '_' (0x5f) comes before 'b' (0x62). Pairs such as '[' and '{', '^' and '~', or '`' and '@'
    // also lie 0x20 apart like the two cases of a letter, yet must not match. That is why "/{.bin"
    // finds nothing and "/A~.BIN" gives 10, not 9.
    const Case cases[] = {
        {"/AB.BIN", 3},    {"ab.bin", 3},    {"/aB.bIn", 3}, {"/A_B.BIN", 5}, {"a_b.BIN", 5},  {"/dir/x", 6},
        {"DIR/X", 6},      {"/[.bin", 8},    {"/{.bin", 0},  {"/a^.bin", 9},  {"/A~.BIN", 10}, {"/a~.bin", 10},
        {"/z`/q.bin", 11}, {"/Z@/Q.BIN", 0}, {"/ZZ", 12},    {"/zz/", 0},     {"/Z", 0},       {"/", 0},
        {"", 0},           {"/ab.bin/", 0},  {"/ab.bi", 0},
    };
    for (const Case& c : cases) {
        auto entry = find_file(*index, c.key);
        if (c.size == 0) {
            ASSERT_FALSE(entry) << c.key;
            EXPECT_EQ(entry.error().kind, ErrorKind::NotFound) << c.key;
        } else {
            ASSERT_TRUE(entry) << c.key;
            EXPECT_EQ(entry->size, c.size) << c.key;
        }
    }
}

// An index put together by hand is searched one entry at a time until its
// keys are ordered, and gives the same answers after.
TEST(DiscIndex, FindFileInAnIndexPutTogetherByHand) {
    DiscIndex index;
    // The paths are already in byte order, so the first match of a plain walk is also the right
    // answer: "a/b" fits two entries and must give "/A/B".
    for (const char* path : {"/A/B", "/A/b", "/A_", "/Ab"}) {
        index.entries.push_back(DiscEntry{.path = path, .lba = 20, .size = 0});
    }
    for (int keyed = 0; keyed < 2; ++keyed) {
        // The first round runs without keys and the second after index_keys, with the same
        // questions, so both ways of searching are held to the same answers.
        if (keyed) index_keys(index);
        EXPECT_EQ(find_file(index, "a/b")->path, "/A/B") << keyed;
        EXPECT_EQ(find_file(index, "a_")->path, "/A_") << keyed;
        EXPECT_EQ(find_file(index, "AB")->path, "/Ab") << keyed;
        // The doubled slash is reduced to one, and "/a" is merely the directory part of two
        // entries, so neither search may accept it as a match.
        EXPECT_EQ(find_file(index, "//a").error().message, "disc file /a not found") << keyed;
    }
}

TEST(DiscIndex, BothEndianReaders) {
    // The little-endian copy comes first: 00 08 and 08 00 both say 2048. In the bad pair the
    // second half reads as 8. The bad 32-bit value differs in its very last byte, so a reader has
    // to compare the copies in full.
    const std::uint8_t good16[] = {0x00, 0x08, 0x08, 0x00};
    const std::uint8_t bad16[] = {0x00, 0x08, 0x00, 0x08};
    EXPECT_EQ(both_endian_u16(good16).value(), 2048);
    EXPECT_EQ(both_endian_u16(bad16).error().message, "ISO endian copies disagree");
    const std::uint8_t good32[] = {0x78, 0x56, 0x34, 0x12, 0x12, 0x34, 0x56, 0x78};
    const std::uint8_t bad32[] = {0x78, 0x56, 0x34, 0x12, 0x12, 0x34, 0x56, 0x79};
    EXPECT_EQ(both_endian_u32(good32).value(), 0x12345678u);
    EXPECT_EQ(both_endian_u32(bad32).error().message, "ISO endian copies disagree");
}

}  // namespace
}  // namespace kq::disc
