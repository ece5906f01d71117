#include "formats/effects/buff_fx.hpp"

#include <gtest/gtest.h>

#include "support/exe_builder.hpp"

namespace kq::buff_fx {
namespace {

TEST(BuffTable, EntriesAreColumnsOfTheThreeRows) {
    test::ExeBuilder b;
    for (std::uint32_t i = 0; i < 12; ++i) b.put_u8(kTableAddress + i, static_cast<std::uint8_t>(10 * i));
    const auto t = load_table(b.build());
    ASSERT_TRUE(t) << t.error().message;
    EXPECT_EQ(t->entries[0], (std::array<std::uint8_t, 3>{0, 40, 80}));
    EXPECT_EQ(t->entries[3], (std::array<std::uint8_t, 3>{30, 70, 110}));
}

TEST(BuffTable, Failures) {
    EXPECT_EQ(load_table(test::ExeBuilder(0x80100000, 0x3b804).build()).error().message,
              "0x8013b804 is outside the executable");
    EXPECT_EQ(load_table(test::ExeBuilder(0x80100000, 0x3b80a).build()).error().message,
              "0x8013b804+12 runs past the executable");
}

}  // namespace
}  // namespace kq::buff_fx
