/*
 * Checks how the image of a map object is located and cut out of video memory, and in which depth
 * slot an object lands. The image tests paint texels and a palette into an emulated VRAM with put,
 * let read_image split them into an opaque and a semi-transparent picture, and look at single RGBA
 * texels with pixel. The depth test needs no VRAM, only placements, the images their frames name
 * and a camera.
 */
#include "formats/script/map_object.hpp"

#include <gtest/gtest.h>

namespace kq::map_object {
namespace {

// x counts 16-bit words, not texels, in rows of 1024; one word holds four 4-bit or two 8-bit
// texels.
void put(vram::Vram& v, std::uint32_t x, std::uint32_t y, std::uint16_t value) { v.pixels()[y * 1024 + x] = value; }

std::array<std::uint8_t, 4> pixel(const std::vector<std::uint8_t>& picture, std::uint32_t width, std::uint32_t x,
                                  std::uint32_t y) {
    const std::size_t at = (std::size_t(y) * width + x) * 4;
    return {picture[at], picture[at + 1], picture[at + 2], picture[at + 3]};
}

TEST(MapObjectImages, PageAndPaletteWords) {
    struct Case {
        std::int8_t page;
        std::int16_t palette;
        std::uint16_t flags;
        std::uint16_t tpage, clut;
    };
    // Palettes 0 and 15 select 4-bit texels and page index 6 + page, while -1 and 16 select 8-bit
    // texels, whose pages are two steps wide: page 1 is 6 + 2 = 8. The low two flag bits go to the
    // blend mode, so flag 4 leaves it at 0, and page 12 gives 18 & 15 = 2.
    const Case cases[] = {
        {0, 0, 0, 6, 486 << 6},                 // 4-bit, page x index 6, CLUT (0, 486)
        {2, 15, 1, 8 | 0x20, (486 << 6) | 15},  // CLUT (240, 486), semi mode 1
        {1, -1, 3, 8 | 0x60 | 0x80, 480 << 6},  // 8-bit, doubled page, CLUT (0, 480)
        {0, 16, 4, 6 | 0x80, 484 << 6},         // CLUT (0, 468 + 16)
        {12, 0, 0, (12 + 6) & 15, 486 << 6},    // low four bits only
    };
    for (const Case& c : cases) {
        map::ObjectImage image;
        image.page = c.page;
        image.palette = c.palette;
        image.flags = c.flags;
        EXPECT_EQ(texture_page(image).word, c.tpage) << int(c.page) << " " << c.palette;
        EXPECT_EQ(clut(image).word, c.clut) << int(c.page) << " " << c.palette;
    }
}

TEST(MapObjectImages, SplitsOpaqueFromSemiTransparentTexels) {
    vram::Vram v;
    // A 4-bit page at x 384: texel u of row 0 is index u; CLUT (0, 486).
    put(v, 384, 0, 0x3210);
    put(v, 0, 486, 0x0000);  // index 0: transparent
    put(v, 1, 486, 0x001F);  // red
    put(v, 2, 486, 0x8000);  // black with the semi-transparency bit
    // Red 16, green 16 and blue 31 in five bits each, plus the semi-transparency bit. Widening to
    // eight bits copies the top bits down, so 16 becomes 128 + 4 = 132 and 31 becomes 255.
    put(v, 3, 486, 0x7C00 | 0x8000 | 0x0210);
    map::ObjectImage image;
    image.width = 4;
    image.height = 1;
    // Flag 4 turns the split off: texels with the semi-transparency bit then go to the opaque
    // picture, and the other picture stays empty there.
    for (const std::uint16_t flags : {0, 4}) {
        image.flags = flags;
        const auto got = read_image(image, v);
        ASSERT_TRUE(got) << got.error().message;
        EXPECT_EQ(got->width, 4u);
        const auto& semi = got->semi_transparent;
        const auto& opaque = got->opaque;
        using Px = std::array<std::uint8_t, 4>;
        EXPECT_EQ(pixel(opaque, 4, 0, 0), (Px{0, 0, 0, 0}));
        EXPECT_EQ(pixel(semi, 4, 0, 0), (Px{0, 0, 0, 0}));
        EXPECT_EQ(pixel(opaque, 4, 1, 0), (Px{255, 0, 0, 255}));
        const Px black{0, 0, 0, 255};
        const Px mixed{(16 << 3) | 4, (16 << 3) | 4, 255, 255};
        EXPECT_EQ(pixel(flags == 4 ? opaque : semi, 4, 2, 0), black) << flags;
        EXPECT_EQ(pixel(flags == 4 ? semi : opaque, 4, 2, 0), (Px{0, 0, 0, 0})) << flags;
        EXPECT_EQ(pixel(flags == 4 ? opaque : semi, 4, 3, 0), mixed) << flags;
    }
}

TEST(MapObjectImages, WideImagesSampleAcrossThePage) {
    vram::Vram v;
    // An 8-bit page at x 512 (page 1): texel u of row 0 is index u; the CLUT
    // at (0, 480) gives index k the colour k + 1.
    for (std::uint32_t k = 0; k < 128; ++k)
        put(v, 512 + k, 0, static_cast<std::uint16_t>((2 * k) | ((2 * k + 1) << 8)));
    // Adding 1 keeps the colour word 0, which reads as transparent, out of the palette.
    for (std::uint32_t k = 0; k < 256; ++k) put(v, k, 480, static_cast<std::uint16_t>(k + 1));
    const auto red_of = [](std::uint32_t u) {
        const std::uint32_t r = (u + 1) & 31;
        return static_cast<std::uint8_t>((r << 3) | (r >> 2));
    };
    map::ObjectImage image;
    image.page = 1;
    image.palette = -1;
    image.width = 256;
    image.height = 1;
    const auto wide = read_image(image, v);
    ASSERT_TRUE(wide) << wide.error().message;
    for (const std::uint32_t j : {0u, 1u, 128u, 254u, 255u}) {
        // A picture as wide as the page is scaled by 255 / 256, so column 128 reads texel 127 and
        // texel 255 is not read at all. Red tells the last two apart: texel 254 gives 31 and texel
        // 255 would give 0.
        const std::uint32_t u = 255 * j / 256;
        EXPECT_EQ(pixel(wide->opaque, 256, j, 0)[0], red_of(u)) << j;
    }
    EXPECT_EQ(255u * 255u / 256u, 254u);  // the last column reads u = 254

    image.u = 10;  // 10 + 20 fits: texels read one by one
    image.width = 20;
    const auto narrow = read_image(image, v);
    ASSERT_TRUE(narrow);
    EXPECT_EQ(pixel(narrow->opaque, 20, 19, 0)[0], red_of(29));

    image.width = 0x8000;  // negative as a 16-bit size: nothing to cut
    const auto empty = read_image(image, v);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->width, 0u);
    EXPECT_TRUE(empty->opaque.empty());
    image.width = 2000;
    EXPECT_EQ(read_image(image, v).error().message, "map object image 2000x1 is larger than 1024x1024");
}

TEST(MapObjectDepth, SlotsByFrameFlagsAndDistance) {
    auto camera = map::ViewCamera::look_at({0, 0, -1000}, {0, 0, 0}, 500);
    ASSERT_TRUE(camera);
    std::vector<map::ObjectImage> images(4);
    images[0].anchor_z = -900;   // 100 in front of the eye
    images[1].anchor_y = 10000;  // behind everything
    images[2].anchor_z = 19000;  // 20000 in front
    images[3].anchor_z = -856;   // 144 in front: slot 36
    const auto placement = [](std::array<std::int16_t, 8> frames, std::int16_t flags = 0) {
        map::ObjectPlacement p;
        p.frames = frames;
        p.flags = flags;
        return p;
    };
    const std::vector<map::ObjectPlacement> placements = {
        placement({-3, -1, -1, -1, -1, -1, -1, -1}), placement({0, 1, 9, 7, -1, -1, -1, -1}),
        placement({-1, 0, -1, -1, -1, -1, -1, -1}),  placement({-1, 2, 0, -1, -1, -1, -1, -1}, 0x80),
        placement({1, -1, -1, -1, -1, -1, -1, -1}),  placement({2, -1, -1, -1, -1, -1, -1, -1}),
        placement({3, -1, -1, -1, -1, -1, -1, -1}),
    };
    // Slots follow a quarter of the depth within limits: 144 gives 36, but 100 gives 35 and not
    // 25, and 20000 gives 4086 and not 5000. The first two entries, marked false, hold one of the
    // placement's own frame values instead. The placement with flag 0x80 gives 30, and the image
    // with anchor_y 10000 gives 4094.
    const std::vector<DepthSlot> want = {{false, -3},  {false, 9},   {true, 35}, {true, 30},
                                         {true, 4094}, {true, 4086}, {true, 36}};
    EXPECT_EQ(depth_slots(placements, images, *camera), want);
}

}  // namespace
}  // namespace kq::map_object
