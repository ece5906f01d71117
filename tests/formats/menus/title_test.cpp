#include "formats/menus/title.hpp"

#include <gtest/gtest.h>

namespace kq {
namespace {

using title::TitleSpriteEntry;

// Sprite k: CLUT row 100 + k, u 10 k, v k, 16 x 8 at (k, 2 k).
std::vector<std::uint8_t> page(std::size_t n, std::uint8_t u_step = 10) {
    std::vector<std::uint8_t> out;
    for (std::size_t k = 0; k < n; ++k) {
        const auto b = static_cast<std::uint8_t>(k);
        out.insert(out.end(), {static_cast<std::uint8_t>(100 + k), 0, static_cast<std::uint8_t>(u_step * k), b, 16, 8,
                               b, static_cast<std::uint8_t>(2 * k)});
    }
    return out;
}

TitleSpriteEntry base(std::size_t k) {
    return {static_cast<std::int32_t>(70 + k),
            static_cast<std::int32_t>(50 + 2 * k),
            16,
            8,
            static_cast<std::int16_t>(100 + k),
            static_cast<std::uint8_t>(10 * k),
            static_cast<std::uint8_t>(k),
            128};
}

TEST(PlacePageSprites, SelectionLightsItsItems) {
    struct Change {
        std::size_t item;
        std::int16_t clut_row = -1;  // -1: unchanged
        int u = -1;
        std::uint8_t brightness = 128;
        std::int32_t x = -1;
    };
    struct Case {
        const char* what;
        std::uint8_t mode, submode, selection;
        std::vector<Change> changes;
    };
    const Case cases[] = {
        {"submode 1, item 2", 0, 1, 1, {{1, 499, 50}, {3, 499, 70}, {4, 492}, {6, 492}, {7, -1, -1, 128, 77 + 56}}},
        {"submode 0, mode 1, item 3",
         1,
         0,
         2,
         {{1, -1, -1, 64}, {2, -1, -1, 64}, {3, 495, 70}, {4, 501}, {5, 501}, {7, -1, -1, 128, 77 + 112}}},
        {"submode 0, mode 2, item 1", 2, 0, 0, {{1, -1, 90}, {2, -1, -1, 64}, {3, -1, -1, 64}, {5, 501}, {6, 501}}},
        {"submode 2, mode 1, item 1: only item 3 takes row 495",
         1,
         2,
         0,
         {{1, -1, 50}, {2, -1, -1, 64}, {3, -1, -1, 64}, {5, 501}, {6, 501}}},
    };
    for (const Case& c : cases) {
        std::vector<TitleSpriteEntry> out = {TitleSpriteEntry{}};  // entries are appended
        title::place_page_sprites(page(9), 0, c.mode, c.submode, c.selection, out);
        ASSERT_EQ(out.size(), 10u) << c.what;
        for (std::size_t k = 0; k < 9; ++k) {
            TitleSpriteEntry want = base(k);
            for (const Change& ch : c.changes) {
                if (ch.item != k) continue;
                if (ch.clut_row >= 0) want.clut_row = ch.clut_row;
                if (ch.u >= 0) want.u = static_cast<std::uint8_t>(ch.u);
                if (ch.x >= 0) want.x = ch.x;
                want.brightness = ch.brightness;
            }
            EXPECT_EQ(out[k + 1], want) << c.what << ": item " << k;
        }
    }
}

TEST(PlacePageSprites, FirstIndexTailAndWrap) {
    std::vector<TitleSpriteEntry> out;
    std::vector<std::uint8_t> two = page(2, 125);     // u 0 and 125
    two.insert(two.end(), {1, 2, 3, 4});              // a short tail is ignored
    title::place_page_sprites(two, 2, 3, 0, 0, out);  // items 2 and 3, selection item 1
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].brightness, 64);
    EXPECT_EQ(out[1].brightness, 64);
    out.clear();
    title::place_page_sprites(page(2, 250), 1, 0, 1, 1, out);  // item 2 selected; item 1 takes u + 40
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].u, 40);
    EXPECT_EQ(out[0].clut_row, 499);
    EXPECT_EQ(out[1].u, 250);
    std::vector<std::uint8_t> negative = {0xfe, 0xff, 0, 0, 1, 1, 0, 0};
    out.clear();
    title::place_page_sprites(negative, 9, 0, 0, 0, out);
    EXPECT_EQ(out[0].clut_row, -2);
}

}  // namespace
}  // namespace kq
