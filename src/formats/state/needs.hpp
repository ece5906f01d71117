#pragma once
// The per-creature constants of the raising simulation, read from the boot
// executable at start-up: the kind records (hunger hours, energy, poop, food,
// schedule class, weight), the eight sleep schedules, the stage of every
// creature, and the evolution tables. Every care operation reads them.

#include <array>
#include <cstdint>
#include <vector>

#include "base/error.hpp"
#include "formats/psx/exe.hpp"
#include "formats/state/evolution.hpp"

namespace kq::needs {

inline constexpr std::uint32_t kKindTableAddress = 0x80129a2c;
inline constexpr std::uint32_t kKindTableBytes = 1848;  // 66 records of 28 bytes
inline constexpr std::uint32_t kSleepScheduleAddress = 0x8012a164;
inline constexpr std::uint32_t kSleepScheduleBytes = 48;  // 8 schedules of 6 bytes
inline constexpr std::uint32_t kCreatureListAddress = 0x80138b5c;
inline constexpr std::uint32_t kCreatureListBytes = 5760;  // 180 records of 32 bytes

inline constexpr std::uint8_t kNoHour = 0xFF;

constexpr std::array<std::uint8_t, 8> no_hours() {
    std::array<std::uint8_t, 8> a{};
    a.fill(kNoHour);
    return a;
}

// The care constants of one kind (the kept fields of its 28-byte record).
struct KindRecord {
    std::array<std::uint8_t, 8> hunger_hours = no_hours();  // ascending; 0xFF = unused slot
    std::uint8_t energy_cap = 0;                            // food never lifts `energy` above it
    std::uint8_t hunger_threshold = 0;  // the energy at which a meal ends hunger; a fresh partner's energy
    std::uint8_t energy_burn = 0;       // energy lost every game hour
    std::int16_t poop_level_reset = 0;  // `poop_level` after every poop and for a fresh kind
    std::uint8_t poop_size = 0;         // size of the pile and base of the weight loss
    std::uint8_t favourite_food = 0;    // an item code
    std::uint8_t class_byte = 0;        // selects the sleep schedule (above 7: none)
    std::uint8_t field_value = 0;       // byte 19, read by the field systems
    std::uint8_t training_value = 0;    // byte 20, read by training
    std::uint8_t starting_weight = 0;
    std::array<std::uint16_t, 3> words{};  // bytes 22..27

    // Bytes 9 and 10 as the one little-endian word the record stores them in.
    std::uint16_t threshold_word() const { return static_cast<std::uint16_t>(hunger_threshold | (energy_burn << 8)); }

    bool operator==(const KindRecord&) const = default;
};

struct KindTable {
    std::vector<KindRecord> records;  // by kind

    // The record of `kind`; a kind beyond the table reads as zeros with all
    // hunger hours unused.
    KindRecord get(std::uint8_t kind) const { return kind < records.size() ? records[kind] : KindRecord{}; }

    bool operator==(const KindTable&) const = default;
};

struct SleepSchedule {
    std::uint8_t sleepy_hour = 0;
    std::uint8_t sleepy_minute = 0;
    std::uint8_t wakeup_hour = 0;
    std::uint8_t wakeup_minute = 0;
    std::uint8_t hours_awake = 0;
    std::uint8_t hours_asleep = 0;

    bool operator==(const SleepSchedule&) const = default;
};

struct NeedsTables {
    KindTable kinds;
    std::vector<std::uint8_t> stages;          // byte 9 of each creature record: 1, 2 young .. 5 highest
    std::vector<std::uint8_t> creature_byte8;  // byte 8 of each creature record, for the field systems
    evolution::EvolutionTables evolution;
    std::array<SleepSchedule, 8> sleep_schedules{};

    // The stage of a creature; 0 beyond the list.
    std::uint8_t stage(std::uint8_t kind) const { return kind < stages.size() ? stages[kind] : 0; }

    bool operator==(const NeedsTables&) const = default;
};

// Reads the kind table, the sleep schedules, the creature list and the
// evolution tables, in that order; fails with the executable's address
// messages ("0x{:08x} is outside the executable", "0x{:08x}+{} runs past the
// executable").
Result<NeedsTables> load_tables(const exe::PsxExe& exe);

}  // namespace kq::needs
