// The fishing data of FISH_REL.BIN and the executable, where the picture
// shows water, where a background pixel lies on the water plane, and the
// selection bar.

#include "formats/minigames/fishing.hpp"

#include <functional>
#include <gtest/gtest.h>

#include "formats/text/text.hpp"
#include "support/error_text.hpp"
#include "support/fishing_builder.hpp"

namespace kq::fishing {
namespace {

// A camera 1000 above the plane looking down at 45 degrees toward +z, with a
// focal length of 100 and a 200 x 100 background.
map::MapCamera camera() {
    map::MapCamera c = map::ViewCamera::look_at({0, -1000, -1000}, {0, 0, 0}, 100).value();
    c.width = 200;
    c.height = 100;
    return c;
}

TEST(ProjectPoint, TheCentreSeesTheReferenceAndPixelsBelowItComeNearer) {
    const auto centre = project_point(camera(), {100, 50});
    ASSERT_TRUE(centre);
    EXPECT_NEAR((*centre)[0], 0, 1e-9);
    EXPECT_EQ((*centre)[1], 0);
    EXPECT_NEAR((*centre)[2], 0, 1e-9);
    // 100 pixels below the centre the ray points 45 degrees further down:
    // straight down from the eye.
    const auto below = project_point(camera(), {100, 150});
    ASSERT_TRUE(below);
    EXPECT_NEAR((*below)[2], -1000, 1e-6);
    // Right of the centre is -x for a camera looking along +z with y down.
    const auto right = project_point(camera(), {200, 50});
    ASSERT_TRUE(right);
    EXPECT_NEAR(std::abs((*right)[0]), std::sqrt(2.0) * 1000.0, 1e-6);
}

TEST(ProjectPoint, RaysLevelWithOrAboveTheHorizonMissThePlane) {
    // 100 pixels above the centre is exactly level; further up points away.
    EXPECT_FALSE(project_point(camera(), {100, -50}));
    EXPECT_FALSE(project_point(camera(), {100, -500}));
    EXPECT_TRUE(project_point(camera(), {100, -49}));
    map::MapCamera flat = camera();
    flat.focal = 0;
    EXPECT_FALSE(project_point(flat, {100, 50})) << "a camera without a focal length sees nothing";
}

TEST(SelectionBar, HalfGreyInsideDarkBelowAndRightLightAboveAndLeft) {
    dialogue::Canvas canvas(20, 20);
    draw_selection_bar(canvas, {2, 2, 10, 5});
    const auto rgba = dialogue::canvas_to_rgba8(canvas);
    const auto at = [&](std::size_t x, std::size_t y) {
        const std::uint8_t* p = &rgba[4 * (y * 20 + x)];
        return std::array<std::uint8_t, 4>{p[0], p[1], p[2], p[3]};
    };
    const std::array<std::uint8_t, 4> dark = {0x12, 0x12, 0x12, 255};
    const std::array<std::uint8_t, 4> light = {0xb0, 0xb0, 0xb0, 255};
    EXPECT_EQ(at(12, 2), dark) << "the right edge from the top corner";
    EXPECT_EQ(at(12, 7), dark);
    EXPECT_EQ(at(2, 7), dark) << "the bottom edge to the left corner";
    EXPECT_EQ(at(11, 2), light);
    EXPECT_EQ(at(2, 2), light);
    EXPECT_EQ(at(2, 6), light);
    // Inside: grey at half strength over the transparent canvas.
    const auto inside = at(6, 4);
    EXPECT_NEAR(inside[0], 128, 1);
    EXPECT_NEAR(inside[3], 128, 1);
    EXPECT_EQ(at(13, 4)[3], 0);
    EXPECT_EQ(at(6, 8)[3], 0);
}

// ---------------------------------------------------------------------------
// The data of FISH_REL.BIN and the executable

Bytes cut(const test::AddressImage& image, std::uint32_t end) {
    const Bytes& all = image.image();
    return Bytes(all.begin(), all.begin() + (end - image.base()));
}

TEST(FishingLoad, ReadsEveryTableWhereTheImagesHoldIt) {
    const test::FishingImages images = test::fishing_images();
    const auto data = load(images.overlay.image(), images.exe.build());
    ASSERT_TRUE(data) << data.error().message;
    EXPECT_EQ(*data, test::fishing_data());
    // A few fields by hand, so that a builder and a loader that agree on a
    // wrong layout still fail here.
    EXPECT_EQ(data->spots[1].id, 8);
    EXPECT_EQ(data->spots[0].fish_kinds[2].weight, 30);
    EXPECT_EQ(data->spots[0].fish_kinds[2].points[1], (Point2{-20, 100}));
    EXPECT_EQ(data->texts[21], text::ascii_to_sjis("cm"));
    EXPECT_EQ(data->short_texts[7], text::ascii_to_sjis("7"));
    EXPECT_EQ(data->word_records[6].size_high, 400u);
}

TEST(FishingLoad, EachFailureNamesWhatAndWhere) {
    const test::FishingImages base = test::fishing_images();
    const Bytes exe = base.exe.build();
    const std::uint32_t spot0 = kSpotsAddress;
    struct Case {
        const char* what;
        std::function<void(test::AddressImage&)> edit;
        std::uint32_t end;  // the overlay is cut here
        std::string message;
    };
    const std::uint32_t full = test::kFishRelSize + kOverlayBase;
    const std::vector<Case> cases = {
        {"empty", [](auto&) {}, kOverlayBase, "0x8007e8d8 is past FISH_REL.BIN"},
        {"inside the side line", [](auto&) {}, kSideLineAddress + 10, "0x8007e9f8 is past FISH_REL.BIN"},
        {"inside spot 2", [](auto&) {}, kSpotsAddress + 60, "0x8007eb50 is past FISH_REL.BIN"},
        {"kind headers below", [&](auto& o) { o.put_u32(spot0 + 24, 0x8006fff0); }, full,
         "an address below FISH_REL.BIN"},
        {"kind headers past", [&](auto& o) { o.put_u32(spot0 + 24, 0x8007fff8); }, full,
         "0x8007fff8 is past FISH_REL.BIN"},
        {"a kind's points below",
         [&](auto& o) {
             const std::uint32_t headers = o.at(spot0 + 24) | o.at(spot0 + 25) << 8 | o.at(spot0 + 26) << 16 |
                                           std::uint32_t{o.at(spot0 + 27)} << 24;
             o.put_u32(headers + 16 * 3 + 8, 0x10);
         },
         full, "an address below FISH_REL.BIN"},
        {"a kind's points past",
         [&](auto& o) {
             const std::uint32_t headers = o.at(spot0 + 24) | o.at(spot0 + 25) << 8 | o.at(spot0 + 26) << 16 |
                                           std::uint32_t{o.at(spot0 + 27)} << 24;
             o.put_u32(headers + 8, 0x8007fffc).put_u8(headers + 12, 2);
         },
         full, "0x8007fffc is past FISH_REL.BIN"},
        {"the serpent's points past", [&](auto& o) { o.put_u32(spot0 + 48, 0x8007fff0).put_i32(spot0 + 52, 5); }, full,
         "0x8007fff0 is past FISH_REL.BIN"},
        {"the picture path below", [&](auto& o) { o.put_u32(spot0 + 44, 0x1000); }, full,
         "an address below FISH_REL.BIN"},
        {"the picture path at the end", [&](auto& o) { o.put_u32(spot0 + 44, full); }, full,
         "0x80080000 is past FISH_REL.BIN"},
        {"the picture path unended",
         [&](auto& o) { o.put(full - 3, std::string("ABC")).put_u32(spot0 + 44, full - 3); }, full,
         "an unended string"},
    };
    for (const Case& c : cases) {
        test::AddressImage overlay = base.overlay;
        c.edit(overlay);
        EXPECT_EQ(test::error_of(load(cut(overlay, c.end), exe)), c.message) << c.what;
    }

    const Bytes overlay = base.overlay.image();
    EXPECT_EQ(test::error_of(load(overlay, Bytes(100, 0))), "not a PS-X EXE");
    // A text ending just before the table of texts 20 and 21.
    test::ExeBuilder short_text(test::ExeBuilder::kDefaultTextAddress, kExeTextAddresses[0] - 0x80100000);
    EXPECT_EQ(test::error_of(load(overlay, short_text.build())), "0x8013b9f8 is outside the executable");
    // The text holds the first address, the file ends inside its window.
    test::ExeBuilder short_file(test::ExeBuilder::kDefaultTextAddress, kExeTextAddresses[0] + 4 - 0x80100000);
    EXPECT_EQ(test::error_of(load(overlay, short_file.build())), "0x8013b9f8+8 runs past the executable");
}

TEST(FishingLoad, OddButValidRecordsLoad) {
    test::FishingImages images = test::fishing_images();
    // Spot 8's serpent path: a count of -3 is no points, whatever the address.
    const std::uint32_t spot1 = kSpotsAddress + kSpotRecordSize;
    images.overlay.put_u32(spot1 + 48, 0x10).put_i32(spot1 + 52, -3);
    // Spot 6's picture path with backslashes.
    images.overlay.put_u32(kSpotsAddress + 44, images.overlay.put_pooled(std::string("FISH\\DAT\\POND.TIM")));
    // Text 20 fills its whole window: eight bytes without a zero.
    images.exe.put(kExeTextAddresses[0], std::string("ABCDEFGH"));
    const auto data = load(images.overlay.image(), images.exe.build());
    ASSERT_TRUE(data) << data.error().message;
    EXPECT_TRUE(data->spots[1].points.empty());
    EXPECT_EQ(data->spots[0].picture_path, "FISH/DAT/POND.TIM");
    EXPECT_EQ(data->texts[20], (Bytes{'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'}));
    EXPECT_EQ(data->texts[21], text::ascii_to_sjis("cm")) << "the next window starts with its own string";
}

TEST(FishingData, InWaterAtEachSpot) {
    FishingData d = test::fishing_data();
    struct Case {
        std::int16_t spot;
        Point2 point;
        bool water;
    };
    // Spot 6: the side line x = 300 - 10 i at y = -240 + 80 i. At y = 100 the
    // edge is 260 - 10 * 20 / 80 = 257.5, which the console cuts to 258.
    // Spot 8: the shore y = -100 - i at x = -320 + 42 i; at x = 0 the edge
    // is -107 - 26 / 42, cut to -107.
    const Case cases[] = {
        {6, {428, 5}, true},     {6, {429, 5}, false},   {6, {-900, 5}, true},    {6, {428, 100}, false},
        {6, {258, 100}, true},   {6, {259, 100}, false}, {6, {400, 300}, true},   {6, {429, 300}, false},
        {8, {0, -107}, true},    {8, {0, -108}, false},  {8, {0, 240}, true},     {8, {0, 241}, false},
        {8, {-400, -500}, true}, {8, {400, -500}, true}, {8, {-400, 241}, false}, {7, {0, -107}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(d.in_water(c.spot, c.point, 240), c.water)
            << c.spot << " (" << c.point[0] << ", " << c.point[1] << ")";

    // A vertical last piece of shore takes its first point's y; fewer than
    // two points leave all water.
    d.shore_line = {{-10, 0}, {0, 50}, {0, -50}};
    EXPECT_TRUE(d.in_water(8, {0, 50}, 240));
    EXPECT_FALSE(d.in_water(8, {0, 49}, 240));
    d.shore_line = {{0, 0}};
    d.side_line.clear();
    EXPECT_TRUE(d.in_water(8, {5, -200}, 240));
    EXPECT_TRUE(d.in_water(6, {5, 200}, 240));
}

TEST(FishingData, EntriesOfSpotsWithAndWithoutARecord) {
    const FishingData d = test::fishing_data();
    ASSERT_NE(d.find_entry(8), nullptr);
    EXPECT_EQ(d.find_entry(8)->value, 250);
    EXPECT_EQ(d.find_entry(7), nullptr);

    const FishingState none = build_entry(d, 7);
    EXPECT_TRUE(none.paths.empty());
    EXPECT_EQ(none.fish_cursor, 1u);
    EXPECT_EQ(none.fish.size(), 33u);
    EXPECT_FALSE(none.panel);
    EXPECT_EQ(none.gauge_colour, (std::array<std::uint8_t, 3>{255, 255, 255}));
    EXPECT_EQ(none.rod_state, kRodAway);
    EXPECT_EQ(none.spot, 7);
    const FishingState six = build_entry(d, 6);
    ASSERT_EQ(six.paths.size(), 6u);
    EXPECT_EQ(six.paths[5], d.spots[0].fish_kinds[5]);
}

}  // namespace
}  // namespace kq::fishing
