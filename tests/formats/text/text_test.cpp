/*
 * Checks the conversions of numbers and ASCII to Shift-JIS bytes, the way back to a plain string,
 * and the removal of a byte pattern from a set of texts. The tests share no state, and most walk a
 * table of inputs with exact expected bytes.
 */
#include "formats/text/text.hpp"

#include <gtest/gtest.h>

namespace kq {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Digit d is written as 0x824f + d, so 7 gives 0x8256. With `drop` false a leading zero becomes
// the full-width space 0x8140, with `drop` true it is left out. The last digit is written even for
// the value 0, and a width of 0 gives no bytes.
TEST(NumberToSjis, DigitsAndLeadingZeros) {
    struct Case {
        std::int32_t value;
        std::uint8_t digits;
        bool drop;
        Bytes want;
    };
    const Case cases[] = {
        {7, 3, true, {0x82, 0x56}},
        {7, 3, false, {0x81, 0x40, 0x81, 0x40, 0x82, 0x56}},
        {0, 3, true, {0x82, 0x4f}},
        {0, 3, false, {0x81, 0x40, 0x81, 0x40, 0x82, 0x4f}},
        {1234, 6, false, {0x81, 0x40, 0x81, 0x40, 0x82, 0x50, 0x82, 0x51, 0x82, 0x52, 0x82, 0x53}},
        {105, 3, true, {0x82, 0x50, 0x82, 0x4f, 0x82, 0x54}},  // zeros after the first digit are written
        {9, 1, false, {0x82, 0x58}},
        {999, 3, true, {0x82, 0x58, 0x82, 0x58, 0x82, 0x58}},
        {5, 0, true, {}},
    };
    for (const Case& c : cases) {
        // The braces turn the 8-bit count into an int, because a stream would print a uint8_t as a
        // character.
        EXPECT_EQ(text::number_to_sjis(c.value, c.digits, c.drop), c.want) << c.value << " " << int{c.digits};
    }
}

TEST(AsciiToSjis, CharactersToCodes) {
    EXPECT_EQ(text::ascii_to_sjis("Az9.?"), (Bytes{0x82, 0x60, 0x82, 0x9a, 0x82, 0x58, 0x81, 0x44, 0x81, 0x48}));
    // Anything else, a multi-byte character included, is one full-width space.
    EXPECT_EQ(text::ascii_to_sjis("a-\xc3\xa9!"), (Bytes{0x82, 0x81, 0x81, 0x40, 0x81, 0x40, 0x81, 0x40}));
    EXPECT_EQ(text::ascii_to_sjis(""), Bytes{});
}

TEST(PlainList, JoinsTextsAsPlainCharacters) {
    const std::vector<Bytes> hi_yo = {text::ascii_to_sjis("Hi"), text::ascii_to_sjis("Yo")};
    EXPECT_EQ(text::plain_list(hi_yo), "Hi / Yo");

    struct Case {
        Bytes text;
        std::string want;
    };
    // Control codes take their argument bytes with them: {1, 5} is skipped as a pair, so the 5 is
    // not read as the start of a character.
    const Case cases[] = {
        {{0x82, 0x4f, 0x82, 0x58, 0x82, 0x79, 0x82, 0x9a}, "09Zz"},
        {{1, 5, 0x82, 0x60, 2, 0, 12, 0, 14, 0, 15, 0, 0x82, 0x61}, "A B"},  // controls skipped, 15 a space
        {{3, 1, 2, 3, 0x82, 0x60}, "A"},                                     // 3 skips four bytes
        {{0x82, 0x60, 13, 1, 0x82, 0x61}, "A"},                              // 13 ends the text
        {{0x82, 0x60, 0, 0, 0x82, 0x61}, "A"},
        {{0x82, 0x60, 0x82}, "A"},  // a lone last byte is dropped
        {{0x81, 0x40, 0x81, 0x41, 0x81, 0x43, 0x81, 0x42, 0x81, 0x44, 0x81, 0x46, 0x81, 0x47, 0x81, 0x48, 0x81, 0x49},
         " ,,..:;?!"},
        {{0x81, 0x5b, 0x81, 0x5d, 0x81, 0x7c, 0x81, 0x5e, 0x81, 0x65, 0x81, 0x66, 0x81, 0x67,
          0x81, 0x68, 0x81, 0x69, 0x81, 0x6a, 0x81, 0x7b, 0x81, 0x81, 0x81, 0x93, 0x81, 0x95},
         "---/''\"\"()+=%&"},
        {{0x81, 0x45, 0x82, 0x59, 0x83, 0x41}, "\xc2\xb7\xc2\xb7\xc2\xb7"},  // no plain form: a middle dot
    };
    for (const Case& c : cases) EXPECT_EQ(text::plain_list(std::vector<Bytes>{c.text}), c.want) << c.want;
    EXPECT_EQ(text::plain_list(std::vector<Bytes>{}), "");
    // The separator stands between texts even when both are empty, so two empty texts differ from
    // an empty list.
    EXPECT_EQ(text::plain_list(std::vector<Bytes>{{}, {}}), " / ");
}

TEST(RemoveAll, RemovesUntilNoneIsLeft) {
    struct Case {
        Bytes text, pattern, want;
    };
    const Case cases[] = {
        {{1, 2, 3, 1, 2}, {1, 2}, {3}}, {{1, 1, 2, 2}, {1, 2}, {}},  // a removal forms a new occurrence
        {{4, 5}, {1, 2}, {4, 5}},       {{1}, {1, 2}, {1}},
        {{1, 2}, {}, {1, 2}},  // an empty pattern changes nothing
    };
    for (const Case& c : cases) {
        // Two copies of the same text show that the removal reaches more than the first element of
        // the list.
        std::vector<Bytes> texts = {c.text, c.text};
        text::remove_all(texts, c.pattern);
        EXPECT_EQ(texts, (std::vector<Bytes>{c.want, c.want}));
    }
}

}  // namespace
}  // namespace kq
