// The comparison of a picture with a golden PNG file within a tolerance.
#include <gtest/gtest.h>

#include "engine/png.hpp"
#include "support/golden_image.hpp"
#include "support/golden_text.hpp"
#include "support/temp_dir.hpp"

namespace kq::test {
namespace {

TEST(GoldenFile, EachChannelMayDifferByTheToleranceAndNoMore) {
    // In update mode the call would rewrite the golden, so the expected mismatches could not
    // occur.
    if (updating_goldens()) GTEST_SKIP() << "KQ_UPDATE_GOLDEN=1 rewrites goldens instead of comparing them";
    TempDir dir("golden-file");
    // Bytes 0 to 3 are the left pixel and 4 to 7 the right one, in the order red, green, blue,
    // alpha.
    const RgbaPicture golden{2, 1, Bytes{10, 20, 30, 255, 200, 100, 50, 255}};
    const std::filesystem::path path = dir / "two.png";
    ASSERT_TRUE(engine::write_png_rgba(path.string(), golden.width, golden.height, golden.rgba));
    const auto changed = [&](std::size_t byte, int by) {
        RgbaPicture p = golden;
        // The sum is cut to 8 bits, so the change must keep the byte within 0 to 255.
        p.rgba[byte] = static_cast<std::uint8_t>(p.rgba[byte] + by);
        return p;
    };
    EXPECT_TRUE(matches_golden_file(path, golden, 0));
    EXPECT_FALSE(matches_golden_file(path, changed(1, 1), 0));
    for (const std::size_t byte : {0u, 1u, 2u, 3u, 4u, 6u}) {
        // Alpha is already 255 and adding 4 would wrap it to 3, so it goes down instead. The
        // second check goes one level further the same way, to 5 or -5.
        const int by = byte == 3 ? -4 : 4;
        EXPECT_TRUE(matches_golden_file(path, changed(byte, by), 4)) << "byte " << byte << " by " << by;
        EXPECT_FALSE(matches_golden_file(path, changed(byte, by + (by > 0 ? 1 : -1)), 4))
            << "byte " << byte << " one level further";
    }
    // Byte 6 is the right pixel's blue, 50 lowered to 41, so the message must name (1, 0) and
    // count one pixel.
    const testing::AssertionResult wrong = matches_golden_file(path, changed(6, -9), 4);
    EXPECT_NE(std::string(wrong.message()).find("1 pixels differ by more than 4 levels, the first at (1, 0)"),
              std::string::npos)
        << wrong.message();
    EXPECT_FALSE(matches_golden_file(path, RgbaPicture{1, 1, Bytes{10, 20, 30, 255}}, 4)) << "another size";
    EXPECT_FALSE(matches_golden_file(dir / "none.png", golden, 4)) << "no golden";
}

}  // namespace
}  // namespace kq::test
