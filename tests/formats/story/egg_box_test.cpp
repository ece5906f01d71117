/*
 * Drives an EggBox one pad sample per step and checks what each step returns, how the box's state
 * moves on, and what it draws. The result of a step packs flag bits with a sound number in bits 8
 * to 15. Tests that need an open box get one from opened(), because presses made during the five
 * opening steps are ignored. The drawing test builds a small VRAM whose texels and palettes encode
 * their own position, so a pixel's colour tells which egg, column and palette it came from. The
 * last test covers the palette fade by itself.
 */
#include "formats/story/egg_box.hpp"

#include <gtest/gtest.h>

namespace kq::yova_view {
namespace {

// Opens a box and steps it until it takes input.
EggBox opened() {
    EggBox box = EggBox::open();
    // Five steps animate and the sixth finds the box open. Stepping with an empty pad also leaves
    // no button held, so the caller's first press counts as new.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(box.step_pad(0), 0u);
    return box;
}

// The cast keeps bits 8 to 15 and drops whatever flags lie above them.
std::uint8_t sound_of(std::uint32_t result) { return static_cast<std::uint8_t>(result >> 8); }

TEST(EggBox, OpensOverFiveStepsWithTheOutlineGrowing) {
    EggBox box = EggBox::open();
    using Rect = std::array<std::int32_t, 4>;
    std::vector<Rect> outlines;
    for (int i = 0; i < 5; ++i) {
        box.step_pad(0);
        EXPECT_TRUE(box.animating);
        outlines.push_back(box.frame_rect);
    }
    EXPECT_EQ(outlines.front(), (Rect{152, 112, 168, 128}));
    // The edges are left, top, right and bottom, moving in quarters from the first outline to the
    // last: at the third step left is 152 - 76 * 2 / 4 = 114 and top is 112 - 62 * 2 / 4 = 81.
    EXPECT_EQ(outlines[2], (Rect{114, 81, 206, 129}));
    EXPECT_EQ(outlines.back(), (Rect{76, 50, 244, 130}));
    EXPECT_EQ(egg_box_outline(4), (Rect{76, 50, 244, 130}));
    box.step_pad(0);
    EXPECT_FALSE(box.animating);
    // Unlike frame_rect, rect holds a position and a size: 76 + 168 = 244 and 50 + 80 = 130 give
    // the right and bottom edges of the last outline.
    EXPECT_EQ(box.rect, (std::array<std::int32_t, 4>{76, 50, 168, 80}));
}

TEST(EggBox, CursorWrapsAndCrossChoosesOnceOpen) {
    struct Case {
        const char* name;
        std::uint32_t start;
        std::uint16_t pad;
        std::uint32_t cursor;
    };
    for (const Case& c : {Case{"left at 0", 0, kPadLeft, 3}, Case{"right at 3", 3, kPadRight, 0},
                          Case{"right at 1", 1, kPadRight, 2}, Case{"left at 2", 2, kPadLeft, 1}}) {
        SCOPED_TRACE(c.name);
        EggBox box = opened();
        box.cursor = c.start;
        const std::uint32_t r = box.step_pad(c.pad);
        EXPECT_EQ(box.cursor, c.cursor);
        EXPECT_TRUE(r & kEggSound);
        EXPECT_EQ(sound_of(r), 2);
        EXPECT_TRUE(r & kEggInput);
        // Held, the pad is no new press.
        EXPECT_EQ(box.step_pad(c.pad), 0u);
        EXPECT_EQ(box.cursor, c.cursor);
    }

    EggBox box = opened();
    box.step_pad(kPadRight);
    box.step_pad(0);
    const std::uint32_t cross = box.step_pad(kPadCross);
    EXPECT_EQ(sound_of(cross), 3);
    EXPECT_TRUE(box.closing);
    int steps = 0;
    std::uint32_t r = 0;
    // The limit of 20 ends the loop when the done flag does not come, so a failure shows up as a
    // wrong count and not as a hang.
    while (!(r & kEggDone) && steps < 20) {
        r = box.step_pad(0);
        ++steps;
    }
    EXPECT_EQ(steps, 5);
    EXPECT_TRUE(box.finished);
    // Closing must leave the cursor alone, since it is still what tells the chosen egg after the
    // box has finished.
    EXPECT_EQ(box.cursor, 1u);
}

TEST(EggBox, CrossWhileOpeningDoesNothing) {
    EggBox box = EggBox::open();
    for (int i = 0; i < 5; ++i) {
        // Cross goes down at i = 0, 2 and 4 with releases between, so each one is a fresh press
        // that the opening box has to ignore.
        EXPECT_EQ(box.step_pad(i % 2 == 0 ? kPadCross : 0), 0u) << i;
        EXPECT_FALSE(box.closing);
    }
    // Cross has been down since i = 4, so right is the only new press. The box opens on this very
    // step and takes it: the cursor sound 2 is returned and nothing is chosen.
    EXPECT_EQ(box.step_pad(kPadCross | kPadRight), kEggSound | 2u << 8 | kEggInput);
    EXPECT_FALSE(box.closing);
}

// A VRAM whose egg sheet columns hold texel index k + 1 and whose palettes
// give colour index j of egg i the red level i + 1 and the green level j.
vram::Vram egg_vram() {
    vram::Vram vram;
    for (std::uint32_t v = 0; v < 16; ++v) {
        for (std::uint32_t u = 96; u < 224; ++u) {
            const std::uint32_t k = (u - 96) / 32;
            // Texels are 4 bits wide, four to a 16-bit word, the first in the lowest bits. For u =
            // 130, k is 1 and the value 2 goes into word 320 + 32, shifted left by 8. The OR keeps
            // the neighbours already written to the word.
            std::uint16_t& word = vram.pixels()[v * 1024 + 320 + u / 4];
            word = static_cast<std::uint16_t>(word | (k + 1) << (4 * (u % 4)));
        }
    }
    // The cursor's sheet: only its top row is drawn.
    for (std::uint32_t u = 96; u < 136; ++u) {
        std::uint16_t& word = vram.pixels()[32 * 1024 + 320 + u / 4];
        word = static_cast<std::uint16_t>(word | 1u << (4 * (u % 4)));
    }
    for (std::uint32_t i = 0; i < 4; ++i) {
        for (std::uint32_t j = 1; j < 5; ++j)
            vram.pixels()[(492 + i) * 1024 + 128 + j] = static_cast<std::uint16_t>((i + 1) | j << 5);
    }
    // Full red and blue without green, a colour no egg palette holds, so the cursor can be told
    // from the eggs.
    vram.pixels()[496 * 1024 + 128 + 1] = 0x7C1F;
    return vram;
}

std::array<std::uint8_t, 4> at(const dialogue::Bytes& image, int x, int y) {
    const std::size_t i = (static_cast<std::size_t>(y) * 320 + static_cast<std::size_t>(x)) * 4;
    return {image[i], image[i + 1], image[i + 2], image[i + 3]};
}

// Stretches a 5-bit level to 8 bits by repeating its top bits below, so that 31 becomes 255 and 0
// stays 0. For example 3 becomes 24 and 4 becomes 33.
constexpr std::uint8_t widen(std::uint32_t v) { return static_cast<std::uint8_t>((v << 3) | (v >> 2)); }

TEST(EggBox, RendersTheFourEggsAndTheCursorFromTheVram) {
    const vram::Vram vram = egg_vram();
    EggBox box = opened();
    box.cursor = 2;
    const auto image = box.render(vram, std::nullopt);
    ASSERT_TRUE(image) << image.error().message;
    ASSERT_EQ(image->size(), 320u * 240 * 4);
    // Egg i at 36 i - 54 from the box centre (160, 90), in its own palette,
    // showing sheet column 0, 2, 3, 1.
    const std::array<std::uint32_t, 4> column{0, 2, 3, 1};
    for (int i = 0; i < 4; ++i) {
        const auto p = at(*image, 160 + 36 * i - 54, 90);
        EXPECT_EQ(p[0], widen(static_cast<std::uint32_t>(i + 1))) << "egg " << i;
        EXPECT_EQ(p[1], widen(column[static_cast<std::size_t>(i)] + 1)) << "egg " << i;
        EXPECT_EQ(p[3], 255);
    }
    // The cursor's top row over egg 2, not over egg 0.
    EXPECT_EQ(at(*image, 178, 80), (std::array<std::uint8_t, 4>{255, 0, 255, 255}));
    EXPECT_NE(at(*image, 106, 80), (std::array<std::uint8_t, 4>{255, 0, 255, 255}));
    // Outside the box nothing is drawn.
    EXPECT_EQ(at(*image, 10, 10)[3], 0);

    // While it opens only the grey outline shows.
    EggBox opening = EggBox::open();
    opening.step_pad(0);
    const auto outline = opening.render(vram, std::nullopt);
    ASSERT_TRUE(outline);
    // After one step the outline spans 152 to 168 and 112 to 128, so this point is on its top
    // edge, the next one is inside it, and the third is where egg 0 will later stand.
    EXPECT_EQ(at(*outline, 160, 112), (std::array<std::uint8_t, 4>{0x80, 0x80, 0x80, 255}));
    EXPECT_EQ(at(*outline, 160, 120)[3], 0);
    EXPECT_EQ(at(*outline, 106, 90)[3], 0);
}

TEST(ScaledPalette, ScalesEachChannelAndMarksFadedColours) {
    const std::vector<std::uint16_t> colours{0x7FFF, 0x0000, 0x801F, 0x03E0, 0x4210};
    // A fade of 0 hands the colours back untouched: bit 15 is not added to 0x7FFF or to the zero
    // entry, as it is at the other fades.
    EXPECT_EQ(scaled_palette(colours, 0), colours);
    // 31 * 127 / 255 = 15, 16 * 127 / 255 = 7.
    EXPECT_EQ(scaled_palette(colours, 128),
              (std::vector<std::uint16_t>{0x8000 | 15 | 15 << 5 | 15 << 10, 0x8000, 0x8000 | 15, 0x8000 | 15 << 5,
                                          0x8000 | 7 << 10 | 7 << 5 | 7}));
    EXPECT_EQ(scaled_palette(colours, 255), (std::vector<std::uint16_t>(5, 0x8000)));
}

}  // namespace
}  // namespace kq::yova_view
