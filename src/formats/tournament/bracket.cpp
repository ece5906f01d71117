#include "formats/tournament/bracket.hpp"

#include <algorithm>

#include "base/bytes.hpp"

namespace kq::bracket {

namespace {

template <std::size_t N>
Result<std::array<std::uint8_t, N>> block(std::span<const std::uint8_t> image, std::uint32_t address) {
    KQ_TRY(const auto b, std_rel::range(image, address, N));
    std::array<std::uint8_t, N> out{};
    std::copy(b.begin(), b.end(), out.begin());
    return out;
}

// The length of the valid UTF-8 sequence at the start of `s`, or 0.
std::size_t utf8_sequence(std::span<const std::uint8_t> s) {
    const std::uint8_t b = s[0];
    std::size_t n = 0;
    std::uint32_t min = 0;
    std::uint32_t cp = 0;
    if (b < 0x80) return 1;
    if ((b & 0xe0) == 0xc0) { n = 2; min = 0x80; cp = b & 0x1f; }
    else if ((b & 0xf0) == 0xe0) { n = 3; min = 0x800; cp = b & 0x0f; }
    else if ((b & 0xf8) == 0xf0) { n = 4; min = 0x10000; cp = b & 0x07; }
    else return 0;
    if (s.size() < n) return 0;
    for (std::size_t i = 1; i < n; ++i) {
        if ((s[i] & 0xc0) != 0x80) return 0;
        cp = cp << 6 | (s[i] & 0x3f);
    }
    if (cp < min || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return 0;
    return n;
}

}  // namespace

std::string cup_file_path(std::span<const std::uint8_t> bytes) {
    const auto end = std::find(bytes.begin(), bytes.end(), 0);
    const std::span<const std::uint8_t> s(bytes.begin(), end);
    std::string out;
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t n = utf8_sequence(s.subspan(i));
        if (n == 0) {
            out += "\xef\xbf\xbd";
            ++i;
            continue;
        }
        for (std::size_t k = 0; k < n; ++k) out += s[i + k] == '\\' ? '/' : static_cast<char>(s[i + k]);
        i += n;
    }
    return out;
}

Result<BracketTables> load_tables(std::span<const std::uint8_t> image) {
    BracketTables t;
    KQ_TRY(const auto words, std_rel::range(image, kLaneWordsAddress, 16));
    for (std::size_t i = 0; i < 8; ++i) t.lane_words[i] = bytes::le16(words.data() + 2 * i);
    KQ_TRY(const auto lanes, std_rel::range(image, kLanesAddress, 8 * 24));
    for (std::size_t l = 0; l < 8; ++l) {
        for (std::size_t k = 0; k < 12; ++k) t.lanes[l][k] = bytes::le16(lanes.data() + 24 * l + 2 * k);
    }
    KQ_TRY(const auto files, std_rel::range(image, kCupFilesAddress, 4 * kCupCount));
    for (std::size_t c = 0; c < kCupCount; ++c) {
        KQ_TRY(const auto text, std_rel::range(image, bytes::le32(files.data() + 4 * c), kCupFileLimit));
        t.cup_files.push_back(cup_file_path(text));
    }
    KQ_TRY(t.block_24, block<24>(image, kBlock24Address));
    KQ_TRY(t.block_112_a, block<112>(image, kBlock112AAddress));
    KQ_TRY(t.block_112_b, block<112>(image, kBlock112BAddress));
    KQ_TRY(t.block_16, block<16>(image, kBlock16Address));
    return t;
}

}  // namespace kq::bracket
