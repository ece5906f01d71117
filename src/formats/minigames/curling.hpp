#pragma once
// Curling on the field: the numbers and texts of a match, read from the
// curling overlay /KAR_REL.BIN (a memory image loaded at 0x80053800) and the
// boot executable, the table square root the stones measure distances with,
// the stone record, and the random layout of the racks and obstacles.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/error.hpp"

namespace kq::curling {

using Bytes = std::vector<std::uint8_t>;
using View = std::span<const std::uint8_t>;

inline constexpr std::uint32_t kOverlayBase = 0x80053800;
inline constexpr std::string_view kOverlayPath = "/KAR_REL.BIN";
inline constexpr std::string_view kRingModelPath = "/ETCDAT/KARRING.TMD";

// Where the tables lie.
inline constexpr std::uint32_t kSqrtTableAddress = 0x8011d460;    // executable, 192 x i16
inline constexpr std::uint32_t kWeightsAddress = 0x8013ba30;      // executable, 4 x i16
inline constexpr std::uint32_t kRingPointsAddress = 0x8013ba74;   // executable, 4 x u8
inline constexpr std::uint32_t kFixedModelsAddress = 0x8013ba7c;  // executable, u16 then u8
inline constexpr std::uint32_t kZonesAddress = 0x8005da58;        // overlay, 4 x (3 x i16)
inline constexpr std::uint32_t kPreferencesAddress = 0x8005da38;  // overlay, 2 x (4 x i32)
inline constexpr std::uint32_t kModelBasesAddress = 0x8005d088;   // overlay, 3 x i32
inline constexpr std::uint32_t kKindsAddress = 0x8005d094;        // overlay, 10 x u8
inline constexpr std::uint32_t kObstacleXAddress = 0x8005d0a0;    // overlay, 3 x i32

// The texts: pointers in the executable and the overlay.
inline constexpr std::uint32_t kHeadingAPointer = 0x8013ba48;
inline constexpr std::uint32_t kHeadingBPointer = 0x8013ba4c;
inline constexpr std::array<std::uint32_t, 2> kLinePointers = {0x8005d7b4, 0x8005d938};  // 61 each
inline constexpr std::array<std::uint32_t, 2> kLineCodes = {0x8005d910, 0x8005da2c};     // 10 bytes each
inline constexpr std::array<std::array<std::uint32_t, 2>, 2> kPairPointers = {
    {{0x8013ba64, 0x8013ba68}, {0x8013ba6c, 0x8013ba70}}};
inline constexpr std::uint32_t kLineCount = 61;
inline constexpr std::uint32_t kTextLimit = 256;  // a text without an end is cut here

// The sheet's sprite records (20 bytes of which the first 16 are kept) and
// the digit cells.
inline constexpr std::array<std::uint32_t, 4> kBoardRecords = {0x8005db14, 0x8005db28, 0x8005db3c, 0x8005db50};
inline constexpr std::array<std::uint32_t, 2> kDigitRecords = {0x8005daec, 0x8005db00};
inline constexpr std::array<std::uint32_t, 2> kGaugeRecords = {0x8005da98, 0x8005daac};
inline constexpr std::array<std::uint32_t, 2> kBlinkRecords = {0x8005db78, 0x8005db8c};
inline constexpr std::uint32_t kDigitCellsAddress = 0x8005dac0;  // 11 x (i16, i16)

struct CurlingTables {
    std::array<std::int16_t, 192> sqrt_table{};  // the table square root's curve
    std::array<std::int16_t, 4> weights{};       // by kind & 3
    // The four rings of the house: x offset, z offset, radius.
    std::array<std::array<std::int16_t, 3>, 4> zones{};
    std::array<std::array<std::int32_t, 4>, 2> preferences{};  // the opponent's lists of kinds
    // First model number of the tamer's stones, the opponent's and the obstacles'.
    std::array<std::int32_t, 3> model_bases{};
    std::array<std::uint8_t, 10> kinds{};  // a stone's kind is kinds[draw % 10]
    std::array<std::int32_t, 3> obstacle_x{};
    std::array<std::uint8_t, 4> flags4{};  // the points of rings 1..4
    // The model a kind-3 stone takes when it sticks: the low byte of `limit`
    // for the tamer's, the high byte for the opponent's, `limit_byte` for
    // the obstacles.
    std::uint16_t limit = 0;
    std::uint8_t limit_byte = 0;

    bool operator==(const CurlingTables&) const = default;
};

// Texts in the game's two-byte character codes.
struct CurlingTexts {
    Bytes heading_a;  // the two choices of the rules question
    Bytes heading_b;
    // Two sets of message lines: set 0 for the sharper opponent (entity 2),
    // set 1 for the others; `codes[c][m]` is the first line of message m.
    std::array<std::vector<Bytes>, 2> lines;
    std::array<std::array<Bytes, 2>, 2> pair;  // the words laid over lines of messages 1 and 2
    std::array<std::array<std::uint8_t, 10>, 2> codes{};

    bool operator==(const CurlingTexts&) const = default;
};

// A sprite of the sheet's display: x, y (from the screen centre), width,
// height, texel u, v, palette word and texture-page word.
struct SheetRecord {
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::int16_t width = 0;
    std::int16_t height = 0;
    std::int16_t u = 0;
    std::int16_t v = 0;
    std::int16_t clut = 0;
    std::int16_t page = 0;

    bool operator==(const SheetRecord&) const = default;
};

struct CurlingSheetTables {
    std::array<SheetRecord, 4> group_a{};  // the four board pieces
    std::array<SheetRecord, 2> group_b{};  // the score digit and the stone pointer
    std::array<SheetRecord, 2> group_c{};  // the power gauge's cell and frame
    std::array<SheetRecord, 2> group_d{};  // the intro blink and entity 3's board piece
    // The texel corners (u, v) of the digits 0..9 and of the minus glyph (10).
    std::array<std::array<std::int16_t, 2>, 11> pairs{};

    bool operator==(const CurlingSheetTables&) const = default;
};

// The tables of the executable and the overlay. Fails with the executable's
// messages ("not a PS-X EXE", "0x{:08x} is outside the executable",
// "0x{:08x}+{} runs past the executable") or "0x{:08x} is past KAR_REL.BIN".
Result<CurlingTables> load_tables(View overlay, View executable);

// The sheet's sprite records and digit cells of the overlay, or
// "0x{:08x} is past KAR_REL.BIN".
Result<CurlingSheetTables> load_sheet_tables(View overlay);

// The table square root of n with its curve: 0 for 0; else n is brought into
// 64..255 by an even shift and the curve entry is shifted back by half as
// much. `scaled` keeps the result at 4096 times the root.
std::int64_t table_root_scaled(std::span<const std::int16_t> curve, std::uint32_t n);
std::int32_t table_root(std::span<const std::int16_t> curve, std::uint32_t n);
// The table length of (dx, dz): the root of dx * dx + dz * dz, the sum held
// at 2^32 - 1 when it would not fit in 32 bits.
std::int32_t table_distance(std::span<const std::int16_t> curve, std::int64_t dx, std::int64_t dz);

// ---------------------------------------------------------------------------
// Stones

// A stone's states.
inline constexpr std::int32_t kOutOfPlay = -101;
inline constexpr std::int32_t kInRack = -1;
inline constexpr std::int32_t kInHand = 0;
inline constexpr std::int32_t kInPlay = 1;
inline constexpr std::int32_t kFixed = 2;
inline constexpr std::int32_t kShaking = 3;
inline constexpr std::int32_t kBlink = 100;  // added while a stone blinks in the tally

inline constexpr std::uint32_t kSides = 3;  // the tamer, the opponent, the obstacles
inline constexpr std::uint32_t kSlots = 5;
inline constexpr std::int16_t kRackSize = 150;

using Vec3 = std::array<std::int32_t, 3>;

struct CurlingStone {
    std::int32_t state = 0;
    std::int32_t heading = 0;  // 4096 a turn, 0 along +x, 1024 along +z
    Vec3 prev{};
    std::int32_t model = 0;
    Vec3 pos{};  // the ice is the x-z plane; the house lies at negative z
    std::int16_t weight = 0;
    std::int16_t speed = 0;
    std::int16_t rack_size = 0;  // 150 in the rack, 0 once in the hand
    std::int16_t turn = 0;       // the turn it is drawn with
    std::int16_t hand_flag = 0;
    std::uint8_t kind = 0;
    std::uint8_t zone = 0;  // 1..4 for the tamer's rings, 17..20 for the opponent's, 0 outside
    std::uint8_t prev_zone = 0;

    bool operator==(const CurlingStone&) const = default;
};

struct CurlingSide {
    std::array<CurlingStone, kSlots> stones{};
    std::int16_t power_limit = 0;
    std::uint16_t target_slot = 0;  // the demonstration's slot (tamer), the chosen slot (opponent)
    std::int8_t score = 0;
    std::int8_t thrown = 0;  // slots no longer in the rack

    bool operator==(const CurlingSide&) const = default;
};

// The racks and obstacles of a new match.
struct CurlingLayout {
    std::array<CurlingSide, kSides> sides{};
    std::uint8_t opponent = 2;  // the opponent's scene entity

    bool operator==(const CurlingLayout&) const = default;
};

// One step of the PlayStation generator on `rng`: (x >> 16) & 0x7fff.
std::uint16_t draw(std::uint32_t& rng);

// A team stone of side 0 or 1 in its rack at slot i: x -700 or 700,
// y -80 + 170 i, z 0, its kind's model and weight.
CurlingStone rack_stone(const CurlingTables& tables, std::uint32_t side, std::uint32_t slot, std::uint8_t kind);

// The layout by the generator: the number of obstacles placed (0..2), then
// the kinds of the tamer's five stones, the opponent's five and the five
// obstacles, with the places of the placed obstacles; 19, 21 or 23 draws.
// The opponent's entity is pstat 0x7A + 2.
CurlingLayout random_layout(const CurlingTables& tables, std::uint8_t pstat_7a, std::uint32_t& rng);

// The number of obstacles in play (state 1).
std::uint32_t obstacle_count(const CurlingLayout& layout);

// "Curling: against entity {} with {} obstacles, the player's stones [k0, k1, k2, k3, k4]"
std::string setup_line(const CurlingLayout& layout);

}  // namespace kq::curling
