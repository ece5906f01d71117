/*
 * Checks how a raw disc image is opened and how its sectors are read, from the shape of the file
 * up to whole extents. Images come either from plain byte buffers or from the disc builder, whose
 * finished bytes a test may damage before it opens them. The readers build on one another in what
 * they demand: raw reads check the sector number alone, user data reads also check the sector's
 * header, and extent reads check their bounds first and then pass on the error of a bad sector.
 * Messages are compared word for word, so rewording one means changing it here too.
 */
#include "disc/image.hpp"

#include <chrono>
#include <cstring>
#include <gtest/gtest.h>

#include "support/counting_bytes.hpp"
#include "support/disc_builder.hpp"
#include "support/named_pipe.hpp"
#include "support/temp_dir.hpp"

namespace kq::disc {
namespace {

using test::Bytes;

// One message covers the wrong sector size, the short image and the empty file alike.
constexpr const char* kShapeMessage = "expected a raw single-track MODE2/2352 BIN, not a CUE, CHD or 2048-byte ISO";

// Two conditions decide: the size is a multiple of 2352 and at least 17 sectors are there, since
// the volume descriptor sits in sector 16. 17 * 2352 is 39984, the smallest accepted size. 2048 *
// 40 = 81920 leaves a remainder of 1952, and zero divides evenly but has no sector 16.
TEST(DiscImage, OpenChecksTheImageShape) {
    struct Case {
        std::size_t size;
        bool accepted;
    } cases[] = {
        {39984, true},       // 17 sectors: sector 16 exists
        {39983, false},      // one byte short
        {2352 * 16, false},  // 16 sectors only
        {2048 * 40, false},  // a 2048-byte-sector ISO
        {2352 * 20 + 1, false}, {0, false},
    };
    for (const auto& c : cases) {
        // Zero-filled bytes are enough, because opening looks at the size and not at sync patterns
        // or descriptors.
        auto image = test::open_bytes(Bytes(c.size, 0));
        EXPECT_EQ(image.has_value(), c.accepted) << c.size;
        if (c.accepted) {
            EXPECT_EQ(image->sector_count(), c.size / 2352);
        } else {
            EXPECT_EQ(image.error().message, kShapeMessage) << c.size;
            EXPECT_EQ(image.error().kind, ErrorKind::InvalidData);
        }
    }
}

TEST(DiscImage, MissingFileIsReportedByTheFileSystem) {
    auto image = open_image_path("/nonexistent/dir/image.bin");
    ASSERT_FALSE(image);
    // A missing file keeps its own kind, apart from the InvalidData of a wrong shape and the Io of
    // something that is not a regular file.
    EXPECT_EQ(image.error().kind, ErrorKind::NotFound);
}

// What is not a regular file is refused before anything is read, and at
// once: a named pipe would hold the open until something writes to it.
TEST(DiscImage, OnlyARegularFileIsOpened) {
    // Locals are destroyed in reverse order, so the pipe goes before the directory that holds it.
    const test::TempDir dir("image-kinds");
    const test::NamedPipe pipe(dir / "pipe.bin");
    std::filesystem::create_directory(dir / "folder.bin");
    const struct {
        std::filesystem::path path;
        const char* message;
    } cases[] = {
        {pipe.path(), "not a regular file"},
        {dir / "folder.bin", "is a directory"},
        {"/dev/null", "not a regular file"},
    };
    for (const auto& c : cases) {
        // The time is taken around the open alone, on a clock that cannot be set back. A refusal
        // that came after a blocking open would fail the limit below, or never return.
        const auto start = std::chrono::steady_clock::now();
        auto image = open_image_path(c.path);
        const auto took = std::chrono::steady_clock::now() - start;
        ASSERT_FALSE(image) << c.path;
        EXPECT_EQ(image.error().message, c.message) << c.path;
        EXPECT_EQ(image.error().kind, ErrorKind::Io) << c.path;
        EXPECT_LT(took, std::chrono::milliseconds(900)) << c.path;
    }
}

TEST(DiscImage, RawSectorReadsAndOnePastTheEndFails) {
    auto disc = test::DiscBuilder().min_sectors(20).build();
    // The byte is set in the finished image before it is opened. Offset 100 within sector 19 shows
    // that the reader multiplies by 2352 and returns the sector from its first byte.
    disc.image[19 * 2352 + 100] = 0xab;
    auto image = disc.open();
    ASSERT_TRUE(image);
    auto last = read_raw_sector(*image, 19);
    ASSERT_TRUE(last);
    EXPECT_EQ((*last)[100], 0xab);
    // Twenty sectors are numbered 0..19, so 20 is the first number outside.
    auto past = read_raw_sector(*image, 20);
    ASSERT_FALSE(past);
    EXPECT_EQ(past.error().message, "sector outside image");
    // A failed read leaves the image usable.
    EXPECT_TRUE(read_raw_sector(*image, 0));
}

TEST(DiscImage, UserDataChecksTheSectorHeader) {
    // A raw sector holds 12 sync bytes, a 4-byte header with the mode last, and two copies of the
    // 4-byte subheader at 16 and 20; the 2048 user bytes start at 24. Damage at byte 20 or 23
    // therefore touches the second copy alone. Submode bit 0x20 marks Form 2. When one copy alone
    // has it, the mismatch is what gets reported, not the Form 2 message.
    struct Case {
        const char* what;
        void (*damage)(test::BuiltDisc&);
        const char* message;  // nullptr: the read succeeds
    } cases[] = {
        {"intact", [](test::BuiltDisc&) {}, nullptr},
        {"MODE1", [](test::BuiltDisc& d) { d.set_mode(16, 1); }, "LBA 16: not a MODE2 sector"},
        {"broken sync", [](test::BuiltDisc& d) { d.image[16 * 2352 + 5] = 0; }, "LBA 16: not a MODE2 sector"},
        {"subheader file differs", [](test::BuiltDisc& d) { d.image[16 * 2352 + 20] = 1; },
         "LBA 16: mismatched XA subheaders"},
        {"subheader coding differs", [](test::BuiltDisc& d) { d.image[16 * 2352 + 23] = 1; },
         "LBA 16: mismatched XA subheaders"},
        {"Form 2", [](test::BuiltDisc& d) { d.set_submode(16, 0x20 | 0x04); },
         "LBA 16: Form2 stream; use read_raw_sector, not 2048-byte extraction"},
        {"one copy Form 2", [](test::BuiltDisc& d) { d.set_submode(16, 0x28, false); },
         "LBA 16: mismatched XA subheaders"},
    };
    for (const auto& c : cases) {
        // A new disc for each case keeps one case's damage out of the next.
        auto disc = test::DiscBuilder().build();
        // The marker lies well inside the user data, so finding it at the same offset shows that
        // the 24 bytes before the data were skipped.
        std::memcpy(disc.user_data(16) + 1000, "marker", 6);
        c.damage(disc);
        auto image = disc.open();
        ASSERT_TRUE(image);
        auto data = read_user_data(*image, 16);
        if (!c.message) {
            ASSERT_TRUE(data) << c.what;
            ASSERT_EQ(data->size(), 2048u);
            EXPECT_EQ(std::memcmp(data->data() + 1000, "marker", 6), 0);
        } else {
            ASSERT_FALSE(data) << c.what;
            EXPECT_EQ(data.error().message, c.message) << c.what;
            EXPECT_EQ(data.error().kind, ErrorKind::InvalidData);
        }
        // The raw reader never looks at the header.
        EXPECT_TRUE(read_raw_sector(*image, 16)) << c.what;
    }
}

TEST(DiscImage, ExtentsAreCutToTheirLengthAndCheckedFirst) {
    // The content varies along the file, so sectors returned in the wrong order or from the wrong
    // place would not compare equal.
    const Bytes content = test::counting(3 * 2048, 0, 7);
    auto disc = test::DiscBuilder().add_file("/F.BIN", content, {.lba = 30}).min_sectors(33).build();
    auto image = disc.open();
    ASSERT_TRUE(image);

    // 4097 bytes are two sectors and one byte: sectors 30..32 are read and the third is cut to its
    // first byte.
    auto part = read_extent(*image, 30, 4097);
    ASSERT_TRUE(part);
    EXPECT_EQ(*part, Bytes(content.begin(), content.begin() + 4097));

    // An empty extent may start exactly at the end of the image, but not beyond it, so the start
    // is checked even when there is nothing to read.
    auto empty = read_extent(*image, 33, 0);  // lba equal to the sector count
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
    auto beyond = read_extent(*image, 34, 0);
    ASSERT_FALSE(beyond);
    EXPECT_EQ(beyond.error().message, "ISO extent outside disc image");

    // The last sector lies past the end: refused before any read, even though
    // the first sectors are fine.
    auto past = read_extent(*image, 31, 3 * 2048);
    // The extent covers 31..33 and the image ends with 32.
    ASSERT_FALSE(past);
    EXPECT_EQ(past.error().message, "ISO extent outside disc image");

    // A hostile LBA near 2^32 cannot wrap the bound.
    auto wrap = read_extent(*image, 0xffffffffu, 4096);
    // In 32 bits, 0xffffffff plus two sectors would come out as 1 and pass a simple comparison
    // with the sector count.
    ASSERT_FALSE(wrap);
    EXPECT_EQ(wrap.error().message, "ISO extent outside disc image");
}

TEST(DiscImage, ExtentStopsAtTheFirstBadSectorWithItsError) {
    auto disc = test::DiscBuilder().add_file("/F.BIN", Bytes(3 * 2048, 1), {.lba = 30}).build();
    // Sector 30 stays good, so the read has already succeeded once when it meets 31. The caller
    // gets the error and none of the data read so far.
    disc.set_mode(31, 1);
    auto image = disc.open();
    ASSERT_TRUE(image);
    auto data = read_extent(*image, 30, 3 * 2048);
    ASSERT_FALSE(data);
    EXPECT_EQ(data.error().message, "LBA 31: not a MODE2 sector");
}

TEST(DiscImage, RawSectorsKeepForm2SectorsWhole) {
    std::vector<RawSector> sectors;
    for (std::uint32_t i = 0; i < 3; ++i) {
        // 2324 bytes is the payload of a Form 2 sector, more than the 2048 that user data
        // extraction returns, which is why such files are read raw.
        std::uint8_t data[2324];
        // The sectors are filled with 1, 2 and 3, so comparing the third one would reveal a sector
        // repeated or skipped.
        std::memset(data, static_cast<int>(i + 1), sizeof data);
        sectors.push_back(test::make_form2_sector(40 + i, data, sizeof data, 1, 1, 0x64, 0x01));
    }
    // The directory size counts 2048 bytes a sector, although the stored sectors hold more.
    auto disc = test::DiscBuilder().add_raw_file("/MOV/A.STR", sectors, 3 * 2048, 40).build();
    auto image = disc.open();
    ASSERT_TRUE(image);
    auto raw = read_raw_sectors(*image, 40, 3);
    ASSERT_TRUE(raw);
    ASSERT_EQ(raw->size(), 3u);
    EXPECT_EQ((*raw)[2], sectors[2]);
    // Sectors 41 and 42 exist and 43 does not: the whole request fails rather than returning two
    // sectors.
    auto past = read_raw_sectors(*image, 41, 3);
    ASSERT_FALSE(past);
    EXPECT_EQ(past.error().message, "sector outside image");
}

}  // namespace
}  // namespace kq::disc
