#pragma once
// The tournament's fixed tables of the overlay STD_REL.BIN.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "base/error.hpp"
#include "formats/tournament/std_rel.hpp"

namespace kq::tournament {

using Bytes = std::vector<std::uint8_t>;

// STD_REL.BIN is the memory image loaded at this address.
inline constexpr std::uint32_t kOverlayBase = std_rel::kLoadAddress;
inline constexpr std::uint32_t kHeadWordsAddress = 0x8008384c;
inline constexpr std::uint32_t kTripletsAAddress = 0x80083e04;
inline constexpr std::uint32_t kLabelShortAddress = 0x80083ed0;
inline constexpr std::uint32_t kLabelLongAddress = 0x80083edc;
inline constexpr std::uint32_t kHeaderShortsAddress = 0x80083bdc;
inline constexpr std::uint32_t kTripletsBAddress = 0x80083be8;
inline constexpr std::uint32_t kRingBaseAddress = 0x80084318;
inline constexpr std::uint32_t kRingExtraAddress = 0x80084348;
inline constexpr std::uint32_t kRingHeightsAddress = 0x80084364;
inline constexpr std::uint32_t kChampionCameraYAddress = 0x80084308;
inline constexpr std::uint32_t kBlock88Address = 0x80083c94;
inline constexpr std::uint32_t kCamerasAddress = 0x80083c08;
inline constexpr std::size_t kRingSteps = 21;

using Triplet = std::array<std::uint8_t, 3>;

// The arena ring: two lists as stored and five computed from the heights.
struct Ring {
    std::array<std::uint16_t, 24> ring_base{};
    std::array<std::uint16_t, 14> ring_extra{};
    std::array<std::uint16_t, kRingSteps> ring_angle{};  // 4096 a turn
    std::array<std::uint16_t, kRingSteps> ring_tilt{};
    std::array<std::uint16_t, kRingSteps> ring_low{};
    std::array<std::uint16_t, kRingSteps> ring_high{};
    std::array<std::uint16_t, kRingSteps> ring_height{};

    bool operator==(const Ring&) const = default;
};

struct Cameras {
    std::array<std::array<std::int16_t, 8>, 6> camera_rows{};
    std::array<std::int16_t, 6> camera_tail{};
    std::array<std::array<std::int16_t, 3>, 5> camera_points{};

    bool operator==(const Cameras&) const = default;
};

struct TournamentTables {
    std::array<std::uint16_t, 24> head_words{};
    std::array<Triplet, 4> triplets_a{};
    Bytes label_short;  // up to the first zero byte, at most 9 bytes
    Bytes label_long;   // up to the first zero byte, at most 13 bytes
    std::array<std::int16_t, 6> header_shorts{};
    std::array<Triplet, 10> triplets_b{};
    Ring ring;
    std::array<std::uint16_t, 8> champion_camera_y{};
    std::array<std::uint8_t, 88> block_88{};
    Cameras cameras;

    bool operator==(const TournamentTables&) const = default;
};

// The ring lists from the two stored lists and the 18 heights.
Ring make_ring(std::span<const std::uint16_t, 24> base, std::span<const std::uint16_t, 14> extra,
               std::span<const std::uint16_t, 18> heights);

// Reads the tables of the whole STD_REL.BIN in the order of the fields above
// and stops at the first one past the file's end: "0x{:08x}+{} is past
// STD_REL.BIN" for the tables read by address, "0x80084364 is past
// STD_REL.BIN" for the ring, "STD_CHAMPION_CAMERA_Y is past STD_REL.BIN",
// "STD_D_8007A41C is past STD_REL.BIN" and "the camera tables are past
// STD_REL.BIN".
Result<TournamentTables> load_tables(std::span<const std::uint8_t> image);

}  // namespace kq::tournament
