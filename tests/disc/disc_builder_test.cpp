// The test discs' builder refuses fixtures whose files at chosen sectors
// would overwrite each other or the volume descriptors.
#include "support/disc_builder.hpp"

#include <functional>
#include <gtest/gtest.h>

#include "disc/index.hpp"

namespace kq::test {
namespace {

// The overlap check must work on the sectors a file really covers, so the cases vary both start
// and length. In the messages the file added later comes first, even when it starts at the lower
// sector: /B.BIN at 30..33 is reported against /A.BIN at 31..31.
TEST(DiscBuilder, FilesAtChosenSectorsMayNotOverlap) {
    // The raw-sector case captures this vector by reference, so it has to be declared before the
    // table and outlive the loop that calls the lambdas.
    const std::vector<disc::RawSector> two_raw(2);
    struct Case {
        const char* what;
        std::function<void(DiscBuilder&)> add;
        const char* message;  // empty: the disc builds
    } cases[] = {
        {"side by side",
         [](DiscBuilder& b) {
             // Three full sectors from 30 cover 30..32, which makes 33 the first free one. The
             // next case moves /B.BIN down to 32 to hit the last covered sector.
             b.add_file("/A.BIN", Bytes(3 * 2048, 1), {.lba = 30}).add_file("/B.BIN", Bytes(1, 2), {.lba = 33});
         },
         ""},
        {"one sector shared",
         [](DiscBuilder& b) {
             b.add_file("/A.BIN", Bytes(3 * 2048, 1), {.lba = 30}).add_file("/B.BIN", Bytes(1, 2), {.lba = 32});
         },
         "disc builder: /B.BIN at sectors 32..32 overlaps /A.BIN at sectors 30..32"},
        {"one inside the other",
         [](DiscBuilder& b) {
             b.add_file("/A.BIN", Bytes(1, 1), {.lba = 31}).add_file("/B.BIN", Bytes(4 * 2048, 2), {.lba = 30});
         },
         "disc builder: /B.BIN at sectors 30..33 overlaps /A.BIN at sectors 31..31"},
        {"a placeholder over a file",
         [](DiscBuilder& b) {
             // A length is rounded up to whole sectors: 5000 bytes need three, so the placeholder
             // covers 38..40 and meets the file in its last sector.
             b.add_file("/A.BIN", Bytes(1, 1), {.lba = 40}).add_placeholder("/B.BIN", 5000, {.lba = 38});
         },
         "disc builder: /B.BIN at sectors 38..40 overlaps /A.BIN at sectors 40..40"},
        {"raw sectors over a file",
         [&](DiscBuilder& b) {
             // Two raw sectors from 49 cover 49..50.
             b.add_file("/A.BIN", Bytes(1, 1), {.lba = 50}).add_raw_file("/B.STR", two_raw, 4096, 49);
         },
         "disc builder: /B.STR at sectors 49..50 overlaps /A.BIN at sectors 50..50"},
        {"over the terminator", [](DiscBuilder& b) { b.add_file("/A.BIN", Bytes(1, 1), {.lba = 17}); },
         "disc builder: /A.BIN at sectors 17..17 overlaps the volume descriptors (sectors 0..17)"},
        {"over the system area", [](DiscBuilder& b) { b.add_file("/A.BIN", Bytes(2049, 1), {.lba = 0}); },
         "disc builder: /A.BIN at sectors 0..1 overlaps the volume descriptors (sectors 0..17)"},
        {"an empty file takes no sector", [](DiscBuilder& b) { b.add_file("/A.BIN", Bytes(), {.lba = 16}); }, ""},
        {"right after the descriptors", [](DiscBuilder& b) { b.add_file("/A.BIN", Bytes(1, 1), {.lba = 18}); }, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DiscBuilder builder;
        c.add(builder);
        auto built = builder.try_build();
        std::FILE* file = std::tmpfile();
        ASSERT_NE(file, nullptr);
        // The same builder serves both outputs, so try_build must leave it usable, and both ways
        // must give the same verdict with the same message.
        auto sparse = builder.write_sparse(file);
        std::fclose(file);
        // The view compares text; comparing the pointer with "" would compare addresses.
        if (std::string_view(c.message).empty()) {
            ASSERT_TRUE(built) << built.error().message;
            EXPECT_TRUE(sparse);
            // The files around the chosen ones still find their own sectors.
            auto image = built->open();
            ASSERT_TRUE(image);
            // An empty file placed at sector 16 must not disturb the descriptor there, which
            // reading the index back confirms.
            EXPECT_TRUE(disc::build_index(*image)) << "the volume reads";
        } else {
            ASSERT_FALSE(built);
            EXPECT_EQ(built.error().message, c.message);
            ASSERT_FALSE(sparse);
            EXPECT_EQ(sparse.error().message, c.message);
        }
    }
}

}  // namespace
}  // namespace kq::test
