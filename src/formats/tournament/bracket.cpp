#include "formats/tournament/bracket.hpp"

#include <algorithm>

#include "base/bytes.hpp"
#include "disc/index.hpp"

namespace kq::bracket {

namespace {

template <std::size_t N>
Result<std::array<std::uint8_t, N>> block(std::span<const std::uint8_t> image, std::uint32_t address) {
    KQ_TRY(const auto b, std_rel::range(image, address, N));
    std::array<std::uint8_t, N> out{};
    std::copy(b.begin(), b.end(), out.begin());
    return out;
}

}  // namespace

std::string cup_file_path(std::span<const std::uint8_t> bytes) {
    const auto end = std::find(bytes.begin(), bytes.end(), 0);
    // Invalid bytes become U+FFFD; a backslash is never part of a longer
    // sequence, so it can be turned into a slash afterwards.
    std::string out = disc::lossy_utf8(std::span<const std::uint8_t>(bytes.begin(), end));
    std::replace(out.begin(), out.end(), '\\', '/');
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
