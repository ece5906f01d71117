#include "formats/battle/battle_text.hpp"

#include <gtest/gtest.h>

#include "support/exe_builder.hpp"

namespace kq::battle_text {
namespace {

using test::AddressImage;
using test::Bytes;

TEST(BattleText, ReadsTheCameraAndTheHomePoints) {
    AddressImage o(kOverlayBase, 179124);
    o.put_i16(kCameraAddress, 4096).put_i16(kCameraAddress + 16, -4096).put_u16(kCameraAddress + 18, 0xffff);
    o.put_i32(kCameraAddress + 20, -100).put_i32(kCameraAddress + 28, 7000);
    o.put_i16(kHomesAddress, -12).put_i16(kHomesAddress + 2, 34);
    o.put_i16(kHomesAddress + 4 * 154, 300).put_i16(kHomesAddress + 4 * 154 + 2, -5);
    const auto t = load(o.image());
    ASSERT_TRUE(t) << t.error().message;
    EXPECT_EQ(t->matrix[0], 4096);
    EXPECT_EQ(t->matrix[8], -4096);  // sign-extended; the padding is not read
    EXPECT_EQ(t->translation, (std::array<std::int32_t, 3>{-100, 0, 7000}));
    EXPECT_EQ(t->homes[0], (HomePoint{-12, 34}));
    EXPECT_EQ(t->homes[154], (HomePoint{300, -5}));
}

TEST(BattleText, ShortOverlays) {
    const std::uint32_t camera = kCameraAddress - kOverlayBase;
    const std::uint32_t homes = kHomesAddress - kOverlayBase;
    struct Case {
        std::size_t size;
        const char* message;
    } cases[] = {
        {0, "0x8007b6fc outside BTL_REL.BIN"},
        {camera + 31, "0x8007b6fc outside BTL_REL.BIN"},
        {homes + 619, "0x8007b71c outside BTL_REL.BIN"},
    };
    for (const Case& c : cases) {
        const auto t = load(Bytes(c.size, 0));
        ASSERT_FALSE(t) << c.size;
        EXPECT_EQ(t.error().message, c.message) << c.size;
    }
    EXPECT_TRUE(load(Bytes(homes + 620, 0)));
}

}  // namespace
}  // namespace kq::battle_text
