// TIM files made by a homebrew SDK's converter, with the PNG pictures they were
// made from (tests/data/homebrew): an independent check of the reader.
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

#include "formats/psx/tim.hpp"
#include "formats/psx/vram.hpp"
#include "support/png_reader.hpp"
#include "support/temp_dir.hpp"

namespace kq::tim {
namespace {

const std::string kDir = std::string(KQ_TESTDATA_DIR) + "/homebrew/";

// A file that cannot be opened is recorded as a failure with its path, but EXPECT does not stop
// the test, so the read below still runs.
std::vector<std::uint8_t> read_file(const std::string& path) {
    EXPECT_TRUE(std::ifstream(path, std::ios::binary)) << path;
    return test::read_binary(path);
}

// Both rectangles are in VRAM units of 16 bits. A 4-bit image packs four pixels into each unit, so
// pixel_width is four times image.w (16 gives 64), while height equals image.h.
struct Sample {
    const char* name;
    std::uint32_t pixel_width, height;
    Rect image;
    Rect clut;
};

// The positions matter to the sampling test: two images start inside a texture page, at x 940 and
// 928, and one lies in the lower row of pages at y 256. The CLUT x values are multiples of 16, as
// a CLUT word can express no others.
const Sample kFourBit[] = {
    {"blendpattern-16c", 64, 64, {640, 0, 16, 64}, {0, 480, 16, 1}},
    {"hatkid", 32, 32, {940, 84, 8, 32}, {960, 254, 16, 1}},
    {"lamelotl16c", 192, 256, {832, 0, 48, 256}, {640, 506, 16, 1}},
    {"n00blogo-pixel", 128, 52, {928, 32, 32, 52}, {1008, 255, 16, 1}},
    {"petscum16c", 160, 64, {640, 256, 40, 64}, {640, 511, 16, 1}},
};

TEST(TimHomebrew, FourBitImagesMatchTheirPictures) {
    for (const Sample& s : kFourBit) {
        const auto file = read_file(kDir + s.name + ".tim");
        auto tim = parse(file);
        ASSERT_TRUE(tim) << s.name << ": " << tim.error().message;
        EXPECT_EQ(tim->bits, 4) << s.name;
        // The parsed size must reach the end of the file, so there is nothing after the image
        // block.
        EXPECT_EQ(tim->size, file.size()) << s.name;
        EXPECT_EQ(tim->pixel_width, s.pixel_width) << s.name;
        EXPECT_EQ(tim->image, s.image) << s.name;
        ASSERT_TRUE(tim->clut) << s.name;
        EXPECT_EQ(tim->clut->rect, s.clut) << s.name;
        EXPECT_EQ(tim->palette_count, 1u) << s.name;

        auto rgba = to_rgba(*tim, 0);
        ASSERT_TRUE(rgba) << s.name;
        auto png = test::read_png_rgba(kDir + s.name + ".png");
        ASSERT_TRUE(png) << png.error().message;
        ASSERT_EQ(png->width, s.pixel_width) << s.name;
        ASSERT_EQ(png->height, s.height) << s.name;
        // The comparison loop indexes both buffers with the same i, so their sizes must agree
        // before it starts.
        ASSERT_EQ(rgba->size(), png->rgba.size()) << s.name;

        // Transparency agrees both ways; colours are compared on opaque pixels.
        std::size_t opaque = 0, transparent_in_png = 0, transparent_in_tim = 0;
        for (std::size_t i = 0; i < rgba->size(); i += 4) {
            if ((*rgba)[i + 3] == 0) {  // colour 0 is transparent by the TIM rule
                // Counts disagreements, not transparent pixels: the TIM pixel is transparent but
                // the PNG pixel is not. There is no colour to compare in either case.
                transparent_in_tim += png->rgba[i + 3] != 0;
                continue;
            }
            ++opaque;
            if (png->rgba[i + 3] == 0) {
                ++transparent_in_png;
                continue;
            }
            for (std::size_t k = 0; k < 3; ++k) {
                // A TIM channel has five bits, so neighbouring levels lie about 8 apart in eight
                // bits, and the converter's rounding may differ from the reader's expansion.
                ASSERT_LE(std::abs(int{(*rgba)[i + k]} - int{png->rgba[i + k]}), 8)
                    << s.name << " pixel " << i / 4 % s.pixel_width << "," << i / 4 / s.pixel_width << " channel " << k;
            }
        }
        // Without this, a conversion that came out fully transparent would skip the colour
        // comparison altogether.
        EXPECT_GT(opaque, 0u) << s.name;
        EXPECT_EQ(transparent_in_png, 0u) << s.name;
        EXPECT_EQ(transparent_in_tim, 0u) << s.name;
    }
}

// The same pictures through the VRAM: uploaded at their own rectangles and
// sampled with the texture page and CLUT word that address them.
TEST(TimHomebrew, SampledTexelsMatchTheConversion) {
    for (const Sample& s : kFourBit) {
        const auto file = read_file(kDir + s.name + ".tim");
        // A new VRAM for each sample, so no texel can come from a picture uploaded earlier.
        vram::Vram vram = vram::new_vram();
        auto count = upload_all(vram, file);
        ASSERT_TRUE(count) << s.name << ": " << count.error().message;
        ASSERT_EQ(*count, 1u) << s.name;
        auto tim = parse(file);
        ASSERT_TRUE(tim);
        auto rgba = to_rgba(*tim, 0);
        ASSERT_TRUE(rgba);

        // A texture page starts at a multiple of 64 units across and 256 lines down. For x 940 the
        // page is 14, since 14 * 64 = 896.
        const std::uint32_t page_x = s.image.x / 64, page_y = s.image.y / 256;
        // Bits 0 to 3 hold the page column and bit 4 the page row: the image at (640, 256) gives
        // 10 | 16 = 0x1a. The colour mode bits stay zero, which selects 4-bit texels.
        const auto tsb = static_cast<std::uint16_t>(page_x | (page_y << 4));
        // The CLUT word counts x in steps of 16 and puts y above it from bit 6. For (960, 254)
        // this is 60 | 254 << 6 = 0x3fbc.
        const auto clut = static_cast<std::uint16_t>((s.clut.x / 16) | (s.clut.y << 6));
        // The rest of the position inside the page, with x converted to texels, four to a unit:
        // for x 940 u0 is (940 - 896) * 4 = 176, and for y 84 v0 is 84.
        const std::uint32_t u0 = (s.image.x - page_x * 64) * 4, v0 = s.image.y - page_y * 256;
        for (std::uint32_t y = 0; y < s.height; ++y) {
            for (std::uint32_t x = 0; x < s.pixel_width; ++x) {
                auto texel = vram::sample_texel(vram, tsb, clut, u0 + x, v0 + y);
                ASSERT_TRUE(texel);
                const auto c = color_to_rgba(*texel);
                const std::size_t at = (std::size_t{y} * s.pixel_width + x) * 4;
                // No tolerance is needed here: both sides convert the same 15-bit colours, so a
                // difference means that a wrong texel or CLUT entry was addressed.
                ASSERT_TRUE(std::equal(c.begin(), c.end(), rgba->begin() + static_cast<std::ptrdiff_t>(at)))
                    << s.name << " texel " << x << "," << y;
            }
        }
    }
}

TEST(TimHomebrew, TwentyFourBitImageEqualsItsPicture) {
    const auto file = read_file(kDir + "bunpattern.tim");
    auto tim = parse(file);
    ASSERT_TRUE(tim) << tim.error().message;
    EXPECT_EQ(tim->bits, 24);
    EXPECT_EQ(tim->image, (Rect{0, 0, 960, 480}));
    // 960 units are 1920 bytes a row, and at three bytes a pixel that makes 640.
    EXPECT_EQ(tim->pixel_width, 640u);
    EXPECT_FALSE(tim->clut);
    auto rgba = to_rgba(*tim, 0);
    ASSERT_TRUE(rgba);
    auto png = test::read_png_rgba(kDir + "bunpattern.png");
    ASSERT_TRUE(png) << png.error().message;
    ASSERT_EQ(png->width, 640u);
    ASSERT_EQ(png->height, 480u);
    // 24-bit pixels keep their eight bits per channel, so the bytes must be equal, including the
    // alpha of 255 that the conversion supplies.
    EXPECT_TRUE(*rgba == png->rgba);
}

TEST(TimHomebrew, MalformedFilesAreRefused) {
    struct Case {
        const char* name;
        const char* message;
    } cases[] = {
        {"tiles_256.tim", "unsupported TIM flags"},
        {"dbugfont.tim", "TIM block length disagrees with dimensions"},
    };
    for (const auto& c : cases) {
        const auto file = read_file(kDir + c.name);
        // An empty buffer would satisfy the two list checks below without testing anything.
        ASSERT_FALSE(file.empty()) << c.name;
        auto tim = parse(file);
        ASSERT_FALSE(tim) << c.name;
        EXPECT_EQ(tim.error().message, c.message) << c.name;
        // parse_all reports no error for a file it cannot parse: the list stays empty and the
        // whole file counts as left over.
        const TimList list = parse_all(file);
        EXPECT_TRUE(list.entries.empty()) << c.name;
        EXPECT_EQ(list.bytes_left, file.size()) << c.name;
    }
}

}  // namespace
}  // namespace kq::tim
