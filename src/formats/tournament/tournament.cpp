#include "formats/tournament/tournament.hpp"

#include <algorithm>
#include <optional>

#include "base/bytes.hpp"

namespace kq::tournament {

namespace {

// The bytes at `address`, or nothing when they do not lie wholly in the file.
std::optional<std::span<const std::uint8_t>> at(std::span<const std::uint8_t> image, std::uint32_t address,
                                                std::uint64_t n) {
    const auto b = std_rel::range(image, address, n);
    if (!b) return std::nullopt;
    return *b;
}

template <typename T, std::size_t N>
std::array<T, N> values16(std::span<const std::uint8_t> b) {
    std::array<T, N> out{};
    for (std::size_t i = 0; i < N; ++i) out[i] = static_cast<T>(bytes::le16(b.data() + 2 * i));
    return out;
}

template <std::size_t N>
std::array<Triplet, N> triplets(std::span<const std::uint8_t> b) {
    std::array<Triplet, N> out{};
    for (std::size_t i = 0; i < N; ++i) out[i] = {b[3 * i], b[3 * i + 1], b[3 * i + 2]};
    return out;
}

Bytes label(std::span<const std::uint8_t> b) { return Bytes(b.begin(), std::find(b.begin(), b.end(), 0)); }

}  // namespace

Ring make_ring(std::span<const std::uint16_t, 24> base, std::span<const std::uint16_t, 14> extra,
               std::span<const std::uint16_t, 18> heights) {
    Ring r;
    std::copy(base.begin(), base.end(), r.ring_base.begin());
    std::copy(extra.begin(), extra.end(), r.ring_extra.begin());
    for (std::uint32_t i = 20; i <= 40; ++i) {
        const std::size_t k = i - 20;
        const std::uint16_t h = i <= 36 ? heights[36 - i] : heights[i - 36];
        r.ring_angle[k] = static_cast<std::uint16_t>((i * 8192 / 40) & 0xfff);
        r.ring_tilt[k] = static_cast<std::uint16_t>((i * 2048 / 40) ^ 0x800);
        r.ring_low[k] = static_cast<std::uint16_t>(h - 230);
        r.ring_high[k] = static_cast<std::uint16_t>(280 - h);
        r.ring_height[k] = h;
    }
    return r;
}

Result<TournamentTables> load_tables(std::span<const std::uint8_t> image) {
    TournamentTables t;
    KQ_TRY(const auto head, std_rel::range(image, kHeadWordsAddress, 48));
    t.head_words = values16<std::uint16_t, 24>(head);
    KQ_TRY(const auto ta, std_rel::range(image, kTripletsAAddress, 12));
    t.triplets_a = triplets<4>(ta);
    KQ_TRY(const auto ls, std_rel::range(image, kLabelShortAddress, 9));
    t.label_short = label(ls);
    KQ_TRY(const auto ll, std_rel::range(image, kLabelLongAddress, 13));
    t.label_long = label(ll);
    KQ_TRY(const auto hs, std_rel::range(image, kHeaderShortsAddress, 12));
    t.header_shorts = values16<std::int16_t, 6>(hs);
    KQ_TRY(const auto tb, std_rel::range(image, kTripletsBAddress, 30));
    t.triplets_b = triplets<10>(tb);

    const auto base = at(image, kRingBaseAddress, 48);
    const auto extra = at(image, kRingExtraAddress, 28);
    const auto heights = at(image, kRingHeightsAddress, 36);
    if (!base || !extra || !heights) return invalid_data("0x{:08x} is past STD_REL.BIN", kRingHeightsAddress);
    t.ring = make_ring(values16<std::uint16_t, 24>(*base), values16<std::uint16_t, 14>(*extra),
                       values16<std::uint16_t, 18>(*heights));

    const auto camera_y = at(image, kChampionCameraYAddress, 16);
    if (!camera_y) return invalid_data("STD_CHAMPION_CAMERA_Y is past STD_REL.BIN");
    t.champion_camera_y = values16<std::uint16_t, 8>(*camera_y);
    const auto block = at(image, kBlock88Address, 88);
    if (!block) return invalid_data("STD_D_8007A41C is past STD_REL.BIN");
    std::copy(block->begin(), block->end(), t.block_88.begin());

    const auto rows = at(image, kCamerasAddress, 108);
    const auto points = at(image, kCamerasAddress + 108, 30);
    if (!rows || !points) return invalid_data("the camera tables are past STD_REL.BIN");
    const auto row_values = values16<std::int16_t, 54>(*rows);
    for (std::size_t r = 0; r < 6; ++r) {
        for (std::size_t c = 0; c < 8; ++c) t.cameras.camera_rows[r][c] = row_values[8 * r + c];
    }
    for (std::size_t i = 0; i < 6; ++i) t.cameras.camera_tail[i] = row_values[48 + i];
    const auto point_values = values16<std::int16_t, 15>(*points);
    for (std::size_t p = 0; p < 5; ++p) {
        for (std::size_t c = 0; c < 3; ++c) t.cameras.camera_points[p][c] = point_values[3 * p + c];
    }
    return t;
}

}  // namespace kq::tournament
