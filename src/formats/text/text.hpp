#pragma once
// Small conversions of the game's two-byte character codes: numbers, ASCII,
// plain text for trace lines, and pattern removal.
//
// Character codes are two bytes, high byte first: 0x8140 is the full-width
// space, 0x824F..0x8258 the digits, 0x8260..0x8279 the capitals and
// 0x8281..0x829A the small letters.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kq::text {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint16_t kSpace = 0x8140;
inline constexpr std::uint16_t kQuestionMark = 0x8148;
inline constexpr std::uint16_t kFullStop = 0x8144;
inline constexpr std::uint16_t kDigitZero = 0x824F;

// Appends a code high byte first.
void push_code(Bytes& out, std::uint16_t code);

// `value` in `digits` full-width digits. Leading zeros become full-width
// spaces, or are left out with drop_leading_zeros; the last digit is always
// written. The value must fit in the digits.
Bytes number_to_sjis(std::int32_t value, std::uint8_t digits, bool drop_leading_zeros);

// Each character of the UTF-8 text as a code: letters, digits, '.' and '?'
// map to their full-width forms, anything else to the full-width space.
Bytes ascii_to_sjis(std::string_view text);

// The texts as one UTF-8 line, joined by " / ", for trace lines; characters
// without a plain form become a middle dot.
std::string plain_list(std::span<const Bytes> texts);

// Removes every occurrence of `pattern` from each text, again and again, so
// occurrences formed by a removal go too. An empty pattern changes nothing.
void remove_all(std::vector<Bytes>& texts, std::span<const std::uint8_t> pattern);

}  // namespace kq::text
