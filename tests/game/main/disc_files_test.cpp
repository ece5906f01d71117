/*
 * Builds a small disc image in memory, opens and indexes it in each test, and reads files back
 * through read_disc_file. Lookups ignore letter case and extra or absent leading slashes. A failed
 * lookup reports the normalised path, while a failed sector read reports the caller's own
 * spelling.
 */
#include "game/main/disc_files.hpp"

#include <gtest/gtest.h>

#include "support/counting_bytes.hpp"
#include "support/disc_builder.hpp"

namespace kq::main {
namespace {

using test::Bytes;

struct DiscFiles : ::testing::Test {
    // At 2048 data bytes a sector, 5000 bytes fill two sectors and leave 904 in the third, so a
    // read must stop at the file's length. Keep this member before built, whose initialiser reads
    // it.
    Bytes scn = test::counting(5000, 1, 7);  // three sectors, the last one partly used
    test::BuiltDisc built = test::DiscBuilder()
                                .add_file("/SCN/DG0.SCN", scn)
                                .add_file("/EMPTY.BIN", {})
                                .add_file("/ETCNA/TITLE256.TIM", test::counting(100, 1, 7))
                                .build();
};

TEST_F(DiscFiles, FindsFilesByAnySpellingOfTheirPath) {
    auto image = built.open().value();
    const auto index = disc::build_index(image).value();
    for (const char* path : {"/SCN/DG0.SCN", "/scn/dg0.scn", "scn/Dg0.Scn", "//SCN/DG0.SCN"}) {
        const auto bytes = read_disc_file(image, index, path);
        ASSERT_TRUE(bytes) << path << ": " << bytes.error().message;
        EXPECT_EQ(*bytes, scn) << path;
    }
    // A file of no bytes is a successful read, distinct from a missing one.
    const auto empty = read_disc_file(image, index, "/EMPTY.BIN");
    ASSERT_TRUE(empty) << empty.error().message;
    EXPECT_TRUE(empty->empty());
}

TEST_F(DiscFiles, DirectoriesAndMissingFilesAreNotFound) {
    auto image = built.open().value();
    const auto index = disc::build_index(image).value();
    // Directories count as missing even though they are on the disc; the empty path is reported as
    // "/".
    const std::pair<const char*, const char*> cases[] = {
        {"/SCN", "disc file /SCN not found"},
        {"etcna", "disc file /etcna not found"},
        {"/SCN/DG1.SCN", "disc file /SCN/DG1.SCN not found"},
        {"", "disc file / not found"},
    };
    for (const auto& [path, message] : cases) {
        const auto bytes = read_disc_file(image, index, path);
        ASSERT_FALSE(bytes) << path;
        EXPECT_EQ(bytes.error().kind, ErrorKind::NotFound);
        EXPECT_EQ(bytes.error().message, message);
    }
}

TEST_F(DiscFiles, AFailedReadNamesThePathAsTheCallerSpeltIt) {
    // Indexed while sound, then a sector of the file goes bad.
    auto image = built.open().value();
    const auto index = disc::build_index(image).value();
    // The file's middle sector: the first still reads well, so the error must come from partway
    // through.
    const std::uint32_t second = built.lba_of.at("/SCN/DG0.SCN") + 1;
    built.set_mode(second, 1);
    auto damaged = built.open().value();
    const auto bytes = read_disc_file(damaged, index, "scn/dg0.scn");
    ASSERT_FALSE(bytes);
    EXPECT_EQ(bytes.error().message, fmt::format("scn/dg0.scn: LBA {}: not a MODE2 sector", second));
}

}  // namespace
}  // namespace kq::main
