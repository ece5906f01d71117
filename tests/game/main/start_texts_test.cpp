/*
 * Checks that the three start texts are read from fixed addresses at fixed lengths, and that an
 * executable too short for them gives an error naming the text's address.
 */
#include "game/main/start_texts.hpp"

#include <gtest/gtest.h>

#include "support/exe_builder.hpp"

namespace kq::main {
namespace {

TEST(StartTexts, ThreeTextsKeptWholeWithTheirZeroBytes) {
    test::ExeBuilder b;
    // The explicit length keeps the bytes after the embedded zero, where a plain literal would
    // end.
    b.put(0x8012a1d8, std::string("AB\0CDEFGHIJK", 12));  // the 12th byte is not read
    b.put(0x8012a1e4, std::string(57, 'x'));
    b.put(0x8012a220, std::string("tail"));
    const auto t = read_start_texts(b.build());
    ASSERT_TRUE(t) << t.error().message;
    EXPECT_EQ((*t)[0], (std::vector<std::uint8_t>{'A', 'B', 0, 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J'}));
    EXPECT_EQ((*t)[1], std::vector<std::uint8_t>(57, 'x'));
    ASSERT_EQ((*t)[2].size(), 33u);
    EXPECT_EQ((*t)[2][3], 'l');
    EXPECT_EQ((*t)[2][4], 0);
}

TEST(StartTexts, TheFirstTextOutsideTheExecutableFails) {
    EXPECT_EQ(read_start_texts(test::ExeBuilder(0x80100000, 0x2a1e4).build()).error().message,
              "0x8012a1e4 is outside the executable");
    // The third text starts inside, but only 16 of its 33 bytes fit before 0x8012a230, hence the
    // other message.
    EXPECT_EQ(read_start_texts(test::ExeBuilder(0x80100000, 0x2a230).build()).error().message,
              "0x8012a220+33 runs past the executable");
}

}  // namespace
}  // namespace kq::main
