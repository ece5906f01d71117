#pragma once
// The tournament's fixed tables of the overlay STD_REL.BIN, the cup records
// of a map script and the cup schedule: which cups are held on the next five
// days and which of them the partner may enter.

#include <array>
#include <cstdint>
#include <optional>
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

// ---------------------------------------------------------------------------
// Cup records and the schedule

inline constexpr std::uint16_t kCupSection = 10;
inline constexpr std::uint16_t kExtraSection = 11;
inline constexpr std::size_t kScheduleCups = 23;  // cup ids 0..22
inline constexpr std::size_t kScheduleDays = 30;
inline constexpr std::size_t kCupsADay = 6;
inline constexpr std::size_t kShownDays = 5;
inline constexpr std::uint8_t kNoCup = 0xff;
inline constexpr std::uint8_t kKindsBMark = 0x80;
inline constexpr std::uint8_t kKindsAMark = 0x40;
inline constexpr std::uint32_t kMetKindTrigger = 200;  // trigger 200 + kind: the kind was met

// Trigger n of the script machine's trigger bytes: bit n % 8 of byte n / 8
// (clear past the bytes).
bool trigger_set(std::span<const std::uint8_t> triggers, std::uint32_t n);

// One cup of a map script's section 10.
struct CupRecord {
    Bytes kinds_a;
    Bytes kinds_b;
    std::optional<Bytes> tally_ids;  // the entrant list; none when the cup lists none
    std::uint64_t value = 0;
    std::uint8_t required = 0;
    std::uint8_t threshold = 0;
    std::uint8_t rule = 0;

    bool operator==(const CupRecord&) const = default;
};

// Cup `cup` of `script`, none when the script has no section 10 or is too
// short for the cup's entry, its record or its 5-byte block.
std::optional<CupRecord> read_cup(std::span<const std::uint8_t> script, std::uint8_t cup);

// Cups 0..22 of `script` (none where a cup is missing).
std::vector<std::optional<CupRecord>> read_cups(std::span<const std::uint8_t> script);

// What the cup check reads: the cups by id, the script machine's trigger
// bytes and the byte list of the script's section 11.
struct CupContext {
    std::vector<std::optional<CupRecord>> cups;
    std::span<const std::uint8_t> triggers;
    Bytes extra_ids;
};

// The cups, the triggers and section 11 of `script`.
CupContext cup_context(std::span<const std::uint8_t> script, std::span<const std::uint8_t> triggers);

struct CheckedCup {
    CupRecord record;
    bool open = false;  // the partner may enter

    bool operator==(const CheckedCup&) const = default;
};

// The cup `id` with whether the partner may enter it; none for a cup that is
// not there.
std::optional<CheckedCup> check_cup(const CupContext& context, std::size_t id);

// The open cups of five days from `start` (wrapping at 30, a negative start
// counting back from 30), six bytes a day, 0xff where none. The entries of
// today and tomorrow (only tomorrow after minute 600) carry 0x80 when the
// cup's `kinds_b` holds `partner` and 0x40 when its `kinds_a` does.
std::array<std::uint8_t, kShownDays * kCupsADay> schedule_days(std::span<const std::uint8_t> schedule,
                                                               std::int16_t start, std::int32_t minute,
                                                               std::uint8_t partner, const CupContext& context);

// The counter list's six entries of one day row: 0x00ff for no cup, else the
// cup id with 0x100 when its 4-bit counter is below 9 and the threshold of
// the cup's class (byte 3 of its 4-byte class record; class 4 beyond the
// table; threshold 0 past the list) is at most `value`, and 0x200 when its
// counter is 0. Counters are two a byte, the even id in the low half; ids
// past the bytes or above 65 read 0.
std::array<std::uint16_t, kCupsADay> schedule_row_entries(std::span<const std::uint8_t, kCupsADay> row,
                                                          std::span<const std::uint8_t> class_table,
                                                          std::span<const std::int32_t> thresholds,
                                                          std::span<const std::uint8_t> counters, std::int32_t value);

}  // namespace kq::tournament
