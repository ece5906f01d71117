#pragma once
// Training at a gym: the texts of the training overlay, the snapshot of the
// partner that the gain formulas read, the gain factor, the gains of a
// normal and of a special-place session, what a Brains rise brings (a
// milestone message or a move to learn) and the hour that passes with every
// session. Pure computation on the game state and the fixed data; random
// draws step the state's `rng` with the PlayStation generator.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "formats/state/partner.hpp"
#include "formats/state/save.hpp"
#include "formats/text/dialogue.hpp"
#include "formats/text/font.hpp"

namespace kq::training {

using Bytes = std::vector<std::uint8_t>;

// The six gyms.
enum class TrainingKind : std::uint8_t { Hp = 0, Offense = 1, Speed = 2, Defense = 3, Mp = 4, Brains = 5 };
inline constexpr std::size_t kGymCount = 6;

// "Hp", "Offense", "Speed", "Defense", "Mp", "Brains": how trace lines name a gym.
std::string_view debug_text(TrainingKind gym);

// Stat indices of gains and of `upgrade_counters`.
inline constexpr std::size_t kHp = 0;
inline constexpr std::size_t kMp = 1;
inline constexpr std::size_t kOffense = 2;
inline constexpr std::size_t kDefense = 3;
inline constexpr std::size_t kSpeed = 4;
inline constexpr std::size_t kBrains = 5;

// The stat each gym raises, by gym number.
inline constexpr std::array<std::uint8_t, kGymCount> kGymStat = {0, 2, 4, 3, 1, 5};
constexpr std::uint8_t gym_stat(TrainingKind gym) { return kGymStat[static_cast<std::size_t>(gym)]; }

// TRN_REL.BIN is a raw memory image loaded at this address.
inline constexpr std::uint32_t kTrnRelBase = 0x80088800;
inline constexpr std::array<std::uint32_t, 7> kTextAddresses = {
    0x80090254, 0x80090264, 0x80090278, 0x8009028c, 0x800902a8, 0x800902c4, 0x80090350,
};

// The seven texts, in the game's 2-byte encoding: 0 the headline for
// crossing 100, 1 for 200, 2 for 300 or 400, 3 the extra line at 300, 4 the
// headline for 500, 5 the closing line of every milestone, 6 the line after
// a learned move's name.
struct TrainingTexts {
    std::array<Bytes, 7> texts;

    bool operator==(const TrainingTexts&) const = default;
};

// Reads the seven texts from the bytes of /TRN_REL.BIN. Each runs from its
// address to the first zero byte or the end of the file (one that starts at
// the end is empty). Fails with "0x{:08x} is outside TRN_REL.BIN".
Result<TrainingTexts> load_tables(std::span<const std::uint8_t> trn_rel);

// The per-kind tables of the fixed data set that training reads.
inline constexpr std::size_t kKindEntryBytes = 26;
struct KindTables {
    std::vector<std::array<std::uint8_t, kKindEntryBytes>> kinds;  // the creature-kind table
    std::vector<std::uint8_t> levels;                              // one level byte a kind

    // Byte `index` of the kind's entry; 0 beyond the table.
    std::uint8_t kind_byte(std::uint8_t kind, std::size_t index) const;
    // The kind's level byte; 0 beyond the list.
    std::uint8_t level(std::uint8_t kind) const;
};

// The snapshot of the partner that every gain formula reads.
struct TrainingStats {
    bool boost_a = false;  // trigger 219
    bool boost_b = false;  // trigger 251
    std::array<std::int16_t, 6> upgrade_counters{};
    std::uint16_t train_boost_flag = 0;
    std::int16_t train_boost_value = 0;
    std::int16_t tiredness = 0;
    bool has_item_33 = false;  // the first bag slot of item 33 holds some
    std::uint8_t attribute = 0;  // byte 23 of the kind's entry
    std::uint8_t level = 0;

    bool operator==(const TrainingStats&) const = default;
};

inline constexpr std::size_t kBoostTriggerA = 219;
inline constexpr std::size_t kBoostTriggerB = 251;
inline constexpr std::uint8_t kTrainingItem = 33;
inline constexpr std::size_t kAttributeByte = 23;
inline constexpr std::size_t kEnergyCapByte = 16;

// The snapshot of the state's partner.
TrainingStats make_stats(const save::State& state, const KindTables& tables);

// What a session gives: six gains in stat order, the tiredness added and the
// energy and happiness taken.
struct TrainingGains {
    std::array<std::int16_t, 6> gains{};
    std::uint16_t tiredness = 0;
    std::uint16_t energy_cost = 0;
    std::uint16_t happiness_cost = 0;

    bool operator==(const TrainingGains&) const = default;
};

// The multiplier of an ordinary session (a bonus try uses the slot payout).
inline constexpr std::int32_t kPlainMultiplier = 10;

// The gain factor of factor type 0..5 (types above 5 take no boost); with
// `plain` non-zero the boosts are left out.
std::uint32_t gain_factor(const TrainingStats& stats, std::uint8_t type, std::int16_t plain);

// The gains of a session at a gym, `multiplier` in tenths.
TrainingGains session_gains(TrainingKind gym, const TrainingStats& stats, std::int32_t multiplier);

// The gains of a special-place session at gym 0..4 with its bonus kind
// (1, 3 or 8); none for gym 5 and above.
std::optional<TrainingGains> bonus_gains(std::uint8_t gym, std::int16_t bonus_kind, const TrainingStats& stats,
                                         std::int32_t multiplier);

// What a Brains rise from `before` by `gain` brings.
inline constexpr std::uint8_t kMoveChance = 0;
inline constexpr std::uint8_t kMilestone = 1;
inline constexpr std::uint8_t kNothing = 2;
std::uint8_t classify_rise(std::int16_t before, std::int16_t gain);

// The move classes in the order they are offered, and the learning chance in
// percent by position in the class row and by class slot.
inline constexpr std::size_t kMoveClasses = 7;
inline constexpr std::array<std::array<std::uint8_t, 8>, kMoveClasses> kClassMoves = {{
    {2, 5, 0, 4, 3, 1, 6, 7},
    {43, 44, 42, 46, 45, 41, 40, 47},
    {12, 10, 13, 9, 11, 14, 8, 15},
    {37, 38, 32, 35, 34, 36, 39, 33},
    {23, 19, 20, 21, 18, 16, 17, 22},
    {24, 26, 31, 27, 30, 28, 25, 29},
    {55, 49, 50, 53, 54, 51, 52, 56},
}};
inline constexpr std::array<std::array<std::uint8_t, 3>, 8> kLearnChance = {{
    {0, 15, 10}, {25, 13, 8}, {22, 11, 7}, {20, 9, 5}, {18, 8, 2}, {15, 7, 0}, {12, 6, 0}, {10, 5, 0},
}};
inline constexpr std::size_t kClassSlotByte = 18;  // bytes 18..20 of the kind's move record
inline constexpr std::uint8_t kEmptyClassSlot = 255;

struct MovePick {
    bool learned = false;
    std::uint8_t move = 0;

    bool operator==(const MovePick&) const = default;
};

// Chooses the move a Brains rise may teach the kind from its move record and
// draws once from `rng` (none drawn for a kind without a record).
MovePick pick_move_to_learn(std::uint8_t kind, std::uint64_t learned, const partner::Techniques& records,
                            std::uint32_t& rng);

// The milestone message for the highest hundred mark (100..500) that the
// rise crosses; none when it crosses none.
std::optional<font::TextLayer> milestone_rewards(const font::Font& font, const TrainingTexts& texts,
                                                 std::int16_t before, std::int16_t gain);

// The learned-move message: the name and text 6 in a layer, and the three
// pieces to copy from it onto the screen.
struct ResultText {
    font::TextLayer layer;
    std::array<dialogue::TextBoxEntry, 3> pieces{};
};
ResultText layout_result_text(const font::Font& font, const TrainingTexts& texts,
                              std::span<const std::uint8_t> move_name);

// The game hour that a session takes and what it does to the partner. The
// clock is set from the session's start (`start_frame`, `start_hour`); the
// day wraps after day 29 as the clock's does.
void after_session(save::State& state, const KindTables& tables, std::int16_t start_frame, std::int16_t start_hour,
                   const TrainingGains& gains, bool special_place);

}  // namespace kq::training
