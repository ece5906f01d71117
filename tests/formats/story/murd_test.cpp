/*
 * Checks two pictures laid over the scene: the black iris mask with its square opening, and the
 * lives box with its frame and icons. The iris is read from texels and a palette put into a test
 * VRAM, and its alpha is sampled at the edges of the opening. The lives box goes from a stepped
 * LivesBox through lives_picture to lives_box_canvas, which draws parts of a 112 x 24 source
 * picture. Each part of that source has its own colour, so a single pixel shows which part was
 * drawn.
 */
#include "formats/story/murd.hpp"

#include <gtest/gtest.h>

namespace kq::murd_view {
namespace {

// The iris texels: page 221 is 8-bit at (832, 256), palette 31168 at
// (0, 487). Index 1 (level 31) is the base alpha at (0, 128); the falloff
// rows below hold index 2 (level 8).
vram::Vram iris_vram() {
    vram::Vram vram;
    // Texels are 8 bits wide, two to a word, so 32 words make a row of 64 texels and 0x0202 sets
    // both texels of a word to index 2.
    for (std::uint32_t row = 0; row < 64; ++row)
        for (std::uint32_t col = 0; col < 32; ++col) vram.pixels()[(256 + 128 + row) * 1024 + 832 + col] = 0x0202;
    // The low byte is the first texel, so only the texel at (0, 128) becomes index 1; its
    // neighbour keeps index 2. This must come after the loop, which fills the same word.
    vram.pixels()[(256 + 128) * 1024 + 832] = 0x0201;
    vram.pixels()[487 * 1024 + 1] = 31;
    vram.pixels()[487 * 1024 + 2] = 8;
    return vram;
}

// Alpha is the fourth byte of a pixel in a 320 pixel wide image.
std::uint8_t alpha(const dialogue::Bytes& image, int x, int y) {
    return image[(static_cast<std::size_t>(y) * 320 + static_cast<std::size_t>(x)) * 4 + 3];
}

TEST(IrisMask, BlackCornersAnOpenSquareAndTheRoundFalloff) {
    const vram::Vram vram = iris_vram();
    const auto open = iris_mask(vram, 160, 120, 50, 0, 0);
    ASSERT_TRUE(open) << open.error().message;
    ASSERT_EQ(open->size(), 307200u);
    EXPECT_EQ(alpha(*open, 0, 0), 255);      // corner
    EXPECT_EQ(alpha(*open, 319, 239), 255);  // corner
    EXPECT_EQ(alpha(*open, 160, 120), 0);    // the open square
    // The square reaches 50 to each side of the centre, with the near edge inside and the far edge
    // outside: x from 110 to 209 is open, and 210 is black again. In the same way its top row is y
    // = 70.
    EXPECT_EQ(alpha(*open, 110, 120), 0);    // its left edge is inside
    EXPECT_EQ(alpha(*open, 109, 120), 255);
    EXPECT_EQ(alpha(*open, 209, 120), 0);
    EXPECT_EQ(alpha(*open, 210, 120), 255);
    EXPECT_EQ(alpha(*open, 160, 69), 255);  // above the square
    EXPECT_EQ(open->at(0), 0);              // black
    EXPECT_EQ(open->at(1), 0);
    EXPECT_EQ(open->at(2), 0);

    // With a hole of radius 30 the falloff table adds level 66 (8 widened)
    // inside it: 255 * 66 / 128 = 131.
    const auto hole = iris_mask(vram, 100, 100, 50, 30, 0);
    ASSERT_TRUE(hole);
    EXPECT_EQ(alpha(*hole, 100, 100), 131);
    // The hole also leaves out its far edge, so 30 to the right of the centre is already plain
    // open square.
    EXPECT_EQ(alpha(*hole, 100 + 30, 100), 0);
    EXPECT_EQ(alpha(*hole, 0, 0), 255);

    // A closed iris (no square) is black everywhere.
    const auto shut = iris_mask(vram, 160, 120, 0, 0, 0);
    ASSERT_TRUE(shut);
    // With a size of 0 not even the centre pixel is left open.
    EXPECT_EQ(alpha(*shut, 160, 120), 255);
}

// A life picture: the frame in red, the alive icon green, the lost icon
// blue; column 0 of each part is left out (flag byte 0).
std::vector<std::uint8_t> life_source() {
    std::vector<std::uint8_t> rgba(112 * 24 * 4, 0);
    for (std::uint32_t y = 0; y < 24; ++y) {
        for (std::uint32_t x = 0; x < 112; ++x) {
            const std::size_t i = (y * 112 + x) * 4;
            // The frame is 64 wide and the two icons 24 each. The part number doubles as the index
            // of the colour byte set to 255: red, green or blue.
            const std::uint32_t part = x < 64 ? 0 : x < 88 ? 1 : 2;
            rgba[i + part] = 255;
            rgba[i + 3] = (x == 0 || x == 64 || x == 88) ? 0 : 255;
        }
    }
    return rgba;
}

dialogue::Pixel at(const dialogue::Canvas& c, std::uint32_t x, std::uint32_t y) { return c.at(x, y); }

constexpr dialogue::Pixel kRed{0, 1, 0, 0};
constexpr dialogue::Pixel kGreen{0, 0, 1, 0};
constexpr dialogue::Pixel kBlue{0, 0, 0, 1};

TEST(LivesBoxPicture, IconsAndTheBlink) {
    const std::vector<std::uint8_t> rgba = life_source();
    const LifeSource source{112, 24, rgba};
    struct Case {
        std::uint32_t lives;
        std::int32_t blink;
        std::size_t icons;
        bool current_alive;  // icon n
    };
    // The box shows at least three icons, and one more than the lives left when that is larger: 4
    // lives give 5. The icon after the remaining lives is alive up to 9, lost at 10, alive at 12,
    // lost at 14, and lost at 30 and 40.
    const Case cases[] = {{0, 0, 3, true},  {0, 9, 3, true},   {0, 10, 3, false}, {0, 14, 3, false}, {0, 12, 3, true},
                          {0, 29, 3, true}, {0, 30, 3, false}, {2, 5, 3, true},   {4, 40, 5, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "lives " << c.lives << " blink " << c.blink);
        LivesPicture p;
        p.hidden = false;
        p.begun = true;
        p.lives = c.lives;
        p.blink = c.blink;
        const auto canvas = lives_box_canvas(p, source);
        ASSERT_TRUE(canvas);
        EXPECT_EQ(at(*canvas, 75 + 10, 90), kRed);
        EXPECT_EQ(at(*canvas, 75, 90), dialogue::kTransparent);  // flag byte 0
        for (std::size_t j = 0; j < 6; ++j) {
            // Icons stand 34 apart from x = 149. The extra 10 moves the sample off each icon's
            // left-out first column, so icon 1 is read at 193.
            const auto x = static_cast<std::uint32_t>(149 + 34 * j + 10);
            if (j >= c.icons) {
                EXPECT_EQ(at(*canvas, x, 90), dialogue::kTransparent) << j;
                continue;
            }
            // Icons below the number of lives are alive, the one at that number is the life being
            // lost and blinks, and those after it are lost. With 4 lives and a blink of 40, icons
            // 0 to 3 are green and icon 4 is blue.
            const bool alive = j < c.lives || (j == c.lives && c.current_alive);
            EXPECT_EQ(at(*canvas, x, 90), alive ? kGreen : kBlue) << j;
        }
    }
}

TEST(LivesBoxPicture, FromTheBoxOutlineWhileSlidingNothingWhileHidden) {
    const std::vector<std::uint8_t> rgba = life_source();
    const LifeSource source{112, 24, rgba};
    scene_view::LivesBox box = scene_view::start_lives_box(218, 1);
    scene_view::place_lives_box(box, {100, 100}, {0, 0});
    // Three of the five sliding steps leave the box halfway, with an outline of 79, 82, 181, 110.
    // The point (85, 90) then lies inside it, yet nothing is drawn there.
    for (int i = 0; i < 3; ++i) scene_view::step_lives_box(box);
    const LivesPicture sliding = lives_picture(box);
    EXPECT_TRUE(sliding.outline_only);
    const auto outline = lives_box_canvas(sliding, source);
    ASSERT_TRUE(outline);
    const auto& c = box.current;
    EXPECT_EQ(at(*outline, static_cast<std::uint32_t>(c[0] + 2), static_cast<std::uint32_t>(c[1])),
              (dialogue::Pixel{0, 128 / 255.0f, 128 / 255.0f, 128 / 255.0f}));
    EXPECT_EQ(at(*outline, 85, 90), dialogue::kTransparent);

    // Eight steps in all take the box past the end of its slide, and the picture changes from the
    // outline to the full frame.
    for (int i = 0; i < 5; ++i) scene_view::step_lives_box(box);
    const LivesPicture out = lives_picture(box);
    EXPECT_FALSE(out.outline_only);
    EXPECT_FALSE(out.hidden);
    EXPECT_TRUE(out.begun);
    EXPECT_EQ(out.lives, 1u);
    const auto shown = lives_box_canvas(out, source);
    ASSERT_TRUE(shown);
    EXPECT_EQ(at(*shown, 85, 90), kRed);

    LivesPicture hidden = out;
    hidden.hidden = true;
    const auto none = lives_box_canvas(hidden, source);
    // A hidden box still gives a canvas, just an empty one; it is not treated as an error.
    ASSERT_TRUE(none);
    EXPECT_EQ(at(*none, 85, 90), dialogue::kTransparent);

    // The byte count is right, 112 * 24 * 4 = 10752, but the stated size is not, and that is
    // enough for a refusal.
    const auto small = lives_box_canvas(out, LifeSource{16, 16, rgba});
    ASSERT_FALSE(small);
    EXPECT_EQ(small.error().message, "lives box: the life picture is 16 x 16 with 10752 bytes, not 112 x 24");
}

}  // namespace
}  // namespace kq::murd_view
