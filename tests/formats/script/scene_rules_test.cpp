// The field scene's small rules: the HUD's clock record, the dialogue
// owner's comparison and the off-screen test.
#include "formats/script/scene_rules.hpp"

#include <gtest/gtest.h>

namespace kq::scene_view {
namespace {

// The expected values pin three rules: the hour is folded into 0 to 23, the mode comes from bits 2
// and 3 of the fifth argument, and the blink follows the last argument's remainder by ten. The
// other arguments pass through unchanged, so -3 must keep its sign and 0xdeadbeef all 32 bits.
TEST(HudClock, FoldsTheHourAndBlinksForHalfOfEachTenFrames) {
    const HudClock c = hud_clock(7, -3, 25, 59, 0b1110, 0xdeadbeef, 14);
    EXPECT_EQ(c.value, 7);
    EXPECT_EQ(c.second_value, -3);
    EXPECT_EQ(c.hour, 1);
    EXPECT_EQ(c.minute, 59);
    EXPECT_EQ(c.mode, 3) << "bits 2-3 of 0b1110";
    EXPECT_EQ(c.partner_value, 0xdeadbeefu);
    EXPECT_TRUE(c.blink) << "14 mod 10 = 4";
    struct Case {
        std::int32_t hour;
        std::int32_t folded;
    };
    // The -1 row shows that a bare remainder is not enough: in C++ -1 % 24 is -1, while the record
    // must hold 23. 47 folds to 47 - 24 = 23.
    for (const Case k : {Case{0, 0}, Case{23, 23}, Case{24, 0}, Case{47, 23}, Case{-1, 23}}) {
        EXPECT_EQ(hud_clock(0, 0, k.hour, 0, 0, 0, 0).hour, k.folded) << k.hour;
    }
    // The blink is on for remainders 0 to 4 and off for 5 to 9, so 1003 (remainder 3) is on and
    // 1005 (remainder 5) is off.
    const std::pair<std::uint32_t, bool> blinks[] = {{0, true},  {4, true},   {5, false},  {9, false},   {10, true},
                                                     {14, true}, {15, false}, {19, false}, {1003, true}, {1005, false}};
    for (const auto& [counter, blink] : blinks) EXPECT_EQ(hud_clock(0, 0, 0, 0, 0, 0, counter).blink, blink) << counter;
    EXPECT_EQ(hud_clock(0, 0, 0, 0, 0b0011, 0, 0).mode, 0) << "bits 0-1 are not the mode";
}

// For these five kinds two speakers that differ in byte and values still count as the same. Kind 2
// adds the byte, and kinds 6 to 8 need the byte and all four values to match.
TEST(SameSpeaker, KindsTwoAndSixToEightCompareTheirFields) {
    const Speaker base{2, 9, {1, 2, 3, 4}};
    const auto with = [](Speaker s, std::uint8_t kind, std::uint8_t byte, std::array<std::uint16_t, 4> v) {
        s.kind = kind;
        s.byte = byte;
        s.values = v;
        return s;
    };
    for (const std::uint8_t kind :
         {std::uint8_t{0}, std::uint8_t{1}, std::uint8_t{3}, std::uint8_t{5}, std::uint8_t{9}}) {
        EXPECT_TRUE(same_speaker(with(base, kind, 1, {1, 1, 1, 1}), with(base, kind, 2, {2, 2, 2, 2})))
            << int{kind} << ": by kind alone";
    }
    EXPECT_TRUE(same_speaker(with(base, 2, 9, {1, 1, 1, 1}), with(base, 2, 9, {2, 2, 2, 2}))) << "kind 2: the byte";
    // Both value arrays are zero here, so only the byte, 9 against 8, can make the result false.
    EXPECT_FALSE(same_speaker(with(base, 2, 9, {}), with(base, 2, 8, {})));
    for (const std::uint8_t kind : {std::uint8_t{6}, std::uint8_t{7}, std::uint8_t{8}}) {
        EXPECT_TRUE(same_speaker(with(base, kind, 9, {1, 2, 3, 4}), with(base, kind, 9, {1, 2, 3, 4})));
        EXPECT_FALSE(same_speaker(with(base, kind, 9, {1, 2, 3, 4}), with(base, kind, 9, {1, 2, 3, 5}))) << int{kind};
        EXPECT_FALSE(same_speaker(with(base, kind, 9, {1, 2, 3, 4}), with(base, kind, 8, {1, 2, 3, 4}))) << int{kind};
    }
    EXPECT_FALSE(same_speaker(with(base, 2, 9, {}), with(base, 3, 9, {}))) << "kinds differ";
}

TEST(OffScreen, TheBoxAroundTheScreenCentre) {
    // A 320 x 240 background seen from the origin along +z, focal 100.
    map::ViewCamera camera = map::ViewCamera::look_at({0, 0, 0}, {0, 0, 1000}, 100).value();
    camera.width = 320;
    camera.height = 240;
    // At depth 100 a world unit is a pixel.
    const auto at = [](double x, double y) { return map::Vec3d{x, y, 100}; };
    struct Case {
        map::Vec3d point;
        std::array<std::int32_t, 2> offset;
        std::int32_t width, height;
        bool off;
    };
    // The box reaches half its size to either side of the centre, edges included: with width 320 a
    // point at 160 is on screen and one at 161 is off. The offset is taken from the projected
    // point, so 161 with offset 10 counts as 151 and is inside, while 0 with offset 130 lies 130
    // away, beyond the half height of 120. A point at the camera's depth or behind it is off
    // whatever the box.
    const Case cases[] = {
        {at(0, 0), {0, 0}, 320, 240, false},    {at(160, 0), {0, 0}, 320, 240, false},
        {at(161, 0), {0, 0}, 320, 240, true},   {at(0, -120), {0, 0}, 320, 240, false},
        {at(0, -121), {0, 0}, 320, 240, true},  {at(101, 0), {0, 0}, 200, 160, true},
        {at(100, 80), {0, 0}, 200, 160, false}, {at(161, 0), {10, 0}, 320, 240, false},
        {at(0, 0), {0, 130}, 320, 240, true},   {{0, 0, -50}, {0, 0}, 320, 240, true},
        {{0, 0, 0}, {0, 0}, 320, 240, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(is_off_screen(camera, c.point, c.offset, c.width, c.height), c.off)
            << c.point[0] << ", " << c.point[1] << ", " << c.point[2] << " offset " << c.offset[0] << ", "
            << c.offset[1] << " box " << c.width;
    }
}

}  // namespace
}  // namespace kq::scene_view
