/*
 * Converts between the game's two-byte character codes and ordinary numbers or text.
 * number_to_sjis and ascii_to_sjis build their codes through push_code, which fixes the byte
 * order, while plain_list goes the other way through append_plain and plain_81 to give a readable
 * line. remove_all works on the raw bytes and edits the texts in place. No state is kept between
 * calls.
 */
#include "formats/text/text.hpp"

#include <algorithm>

namespace kq::text {

void push_code(Bytes& out, std::uint16_t code) {
    out.push_back(static_cast<std::uint8_t>(code >> 8));
    out.push_back(static_cast<std::uint8_t>(code & 0xff));
}

// Takes the digits from the highest place down, dividing by a power of ten and keeping the
// remainder. For 105 in 4 digits the thousands place gives a space, then come 1, 0 and 5: once
// `seen` is set, inner zeros are written as digits.
Bytes number_to_sjis(std::int32_t value, std::uint8_t digits, bool drop_leading_zeros) {
    Bytes out;
    if (digits == 0) return out;
    std::int64_t rest = value;
    bool seen = false;
    for (int position = digits - 1; position >= 1; --position) {
        std::int64_t power = 1;
        for (int k = 0; k < position; ++k) power *= 10;
        const std::int64_t q = rest / power;
        rest %= power;
        if (q != 0) seen = true;
        if (seen) {
            push_code(out, static_cast<std::uint16_t>(kDigitZero + q));
        } else if (!drop_leading_zeros) {
            push_code(out, kSpace);
        }
    }
    // The last digit stands outside the loop, so the value 0 still gives one digit.
    push_code(out, static_cast<std::uint16_t>(kDigitZero + rest));
    return out;
}

Bytes ascii_to_sjis(std::string_view text) {
    Bytes out;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c & 0xc0) == 0x80) continue;  // a continuation byte of the character before
        std::uint16_t code = kSpace;
        if (c >= 'A' && c <= 'Z') {
            code = static_cast<std::uint16_t>(0x8260 + (c - 'A'));
        } else if (c >= 'a' && c <= 'z') {
            code = static_cast<std::uint16_t>(0x8281 + (c - 'a'));
        } else if (c >= '0' && c <= '9') {
            code = static_cast<std::uint16_t>(kDigitZero + (c - '0'));
        } else if (c == '.') {
            code = kFullStop;
        } else if (c == '?') {
            code = kQuestionMark;
        }
        push_code(out, code);
    }
    return out;
}

namespace {

constexpr std::string_view kMiddleDot = "\xc2\xb7";

std::string_view plain_81(std::uint8_t low) {
    switch (low) {
        case 0x40: return " ";
        case 0x41:
        case 0x43: return ",";
        case 0x42:
        case 0x44: return ".";
        case 0x46: return ":";
        case 0x47: return ";";
        case 0x48: return "?";
        case 0x49: return "!";
        case 0x5B:
        case 0x5D:
        case 0x7C: return "-";
        case 0x5E: return "/";
        case 0x65:
        case 0x66: return "'";
        case 0x67:
        case 0x68: return "\"";
        case 0x69: return "(";
        case 0x6A: return ")";
        case 0x7B: return "+";
        case 0x81: return "=";
        case 0x93: return "%";
        case 0x95: return "&";
        default: return kMiddleDot;
    }
}

void append_plain(std::string& out, std::span<const std::uint8_t> t) {
    std::size_t i = 0;
    while (i + 2 <= t.size()) {
        const std::uint8_t a = t[i];
        const std::uint8_t b = t[i + 1];
        if (a == 0 || a == 13) return;
        // A code that opens with 3 is four bytes long; its two extra bytes must not be read as a
        // character.
        if (a == 3) {
            i += 4;
            continue;
        }
        // Stepping on comes before the branches, since the `continue` below would otherwise meet
        // the same code for ever.
        i += 2;
        if (a == 15) {
            out += ' ';
        } else if (a == 1 || a == 2 || a == 12 || a == 14) {
            continue;
        } else if (a == 0x81) {
            out += plain_81(b);
        } else if (a == 0x82 && b >= 0x4F && b <= 0x58) {
            out += static_cast<char>('0' + (b - 0x4F));
        } else if (a == 0x82 && b >= 0x60 && b <= 0x79) {
            // 82 62 gives 'A' + 2, the letter C, which undoes ascii_to_sjis.
            out += static_cast<char>('A' + (b - 0x60));
        } else if (a == 0x82 && b >= 0x81 && b <= 0x9A) {
            out += static_cast<char>('a' + (b - 0x81));
        } else {
            out += kMiddleDot;
        }
    }
}

}  // namespace

std::string plain_list(std::span<const Bytes> texts) {
    std::string out;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i > 0) out += " / ";
        append_plain(out, texts[i]);
    }
    return out;
}

void remove_all(std::vector<Bytes>& texts, std::span<const std::uint8_t> pattern) {
    // std::search finds an empty pattern at the start of a text, and erasing nothing would keep
    // the loop below running without end.
    if (pattern.empty()) return;
    for (Bytes& t : texts) {
        for (;;) {
            // The search starts at the front each time: taking AB out of AABB leaves AB, which the
            // next pass finds.
            const auto at = std::search(t.begin(), t.end(), pattern.begin(), pattern.end());
            if (at == t.end()) break;
            t.erase(at, at + static_cast<std::ptrdiff_t>(pattern.size()));
        }
    }
}

}  // namespace kq::text
