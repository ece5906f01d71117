/*
 * Copies the raising constants out of the executable into plain tables, picking single bytes from
 * fixed-size records. The reads run one after another, and the first failing one ends the load
 * with its error, so a caller gets either all the tables or none.
 */
#include "formats/state/needs.hpp"

#include "base/bytes.hpp"

namespace kq::needs {

Result<NeedsTables> load_tables(const exe::PsxExe& exe) {
    NeedsTables out;

    // Whole 28-byte records only; a shorter remainder is dropped.
    KQ_TRY(const exe::View kinds, exe::exe_address_range(exe, kKindTableAddress, kKindTableBytes));
    for (std::size_t at = 0; at + 28 <= kinds.size(); at += 28) {
        const std::uint8_t* p = kinds.data() + at;
        KindRecord r;
        for (std::size_t i = 0; i < 8; ++i) r.hunger_hours[i] = p[i];
        r.energy_cap = p[8];
        r.hunger_threshold = p[9];
        r.energy_burn = p[10];
        // Stored as a little-endian word and kept signed; bytes 11, 14 and 15 of the record are
        // not kept.
        r.poop_level_reset = static_cast<std::int16_t>(bytes::le16(p + 12));
        r.poop_size = p[16];
        r.favourite_food = p[17];
        r.class_byte = p[18];
        r.field_value = p[19];
        r.training_value = p[20];
        r.starting_weight = p[21];
        for (std::size_t i = 0; i < 3; ++i) r.words[i] = bytes::le16(p + 22 + 2 * i);
        out.kinds.records.push_back(r);
    }

    KQ_TRY(const exe::View schedules, exe::exe_address_range(exe, kSleepScheduleAddress, kSleepScheduleBytes));
    // Eight schedules of six bytes use up exactly the 48 bytes requested above.
    for (std::size_t i = 0; i < out.sleep_schedules.size(); ++i) {
        const std::uint8_t* p = schedules.data() + 6 * i;
        out.sleep_schedules[i] = SleepSchedule{p[0], p[1], p[2], p[3], p[4], p[5]};
    }

    KQ_TRY(const exe::View creatures, exe::exe_address_range(exe, kCreatureListAddress, kCreatureListBytes));
    for (std::size_t at = 0; at + 32 <= creatures.size(); at += 32) {
        // Both lists grow together, so one creature index fits either of them.
        out.stages.push_back(creatures[at + 9]);
        out.creature_byte8.push_back(creatures[at + 8]);
    }

    KQ_TRY(out.evolution, evolution::load_tables(exe));
    return out;
}

}  // namespace kq::needs
