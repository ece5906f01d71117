/*
 * Computes hit damage in integer arithmetic and keeps the learned moves as a 64-bit set split over
 * two words. damage reads the fighters and move tables from the Battle and changes nothing but the
 * random generator. learn_move and knows_move share one bit layout, so a change to it must be made
 * in both.
 */
#include "formats/battle/combat.hpp"

#include <algorithm>

#include "base/bytes.hpp"
#include "formats/psx/exe.hpp"

namespace kq::combat {

Result<std::array<std::uint32_t, 3>> load_table(std::span<const std::uint8_t> exe_bytes) {
    KQ_TRY(const exe::PsxExe exe, exe::parse_psx_exe(exe_bytes));
    KQ_TRY(const exe::View v, exe::exe_address_range(exe, kWeightsAddress, 12));
    return std::array<std::uint32_t, 3>{bytes::le32(v.data()), bytes::le32(v.data() + 4), bytes::le32(v.data() + 8)};
}

Result<std::int32_t> damage(const battle::Battle& battle, std::uint8_t attacker, std::uint8_t defender,
                            std::uint8_t move_id, battle::RngCell& rng) {
    const std::size_t n = battle.fighters.size();
    if (attacker >= n || defender >= n) {
        return invalid_data("Battle: damage between fighters {} and {} of a list of {}", attacker, defender, n);
    }
    const battle::Fighter& a = battle.fighters[attacker];
    const battle::Fighter& d = battle.fighters[defender];
    std::array<std::uint8_t, 3> attributes{0xff, 0xff, 0xff};
    // A defender without a type row keeps 0xff for all three attributes. Without move tables the
    // factor is 30, which the division by 30 cancels.
    if (const moves::TypeRow* row = battle.type_row(d)) attributes = {(*row)[18], (*row)[19], (*row)[20]};
    const moves::MoveEntry m = battle.tables ? moves::get(*battle.tables, move_id) : moves::MoveEntry{};
    const std::int64_t c = battle.tables ? moves::specialty_factor(*battle.tables, move_id, attributes) : 30;
    const std::int64_t p = m.power;
    std::int64_t out = 0;
    if (moves::is_finisher(move_id)) {
        out = c * (p + a.offense) / 30;
        if (attacker != 0) {
            // This draw comes before the spread's draw; swapping them would change the results for
            // a given seed.
            const std::int64_t r = (std::int64_t{rng.next()} * 101) >> 15;
            out = out * (100 + r) / 100;
        } else if (battle.finisher_power > 40) {
            out = std::int64_t{battle.finisher_power} * out / 40;
        }
    } else {
        // Move 45 faces only 30 percent of the defense. The clamp keeps the power between 0 and
        // double: power 50, offense 200 and defense 100 give h 100 and 50 + 10 = 60.
        const std::int64_t def = move_id == 45 ? std::int64_t{d.defense} * 3 / 10 : d.defense;
        const std::int64_t h = std::clamp<std::int64_t>(a.offense - def, -500, 500);
        out = c * (p + p * h / 500) / 30;
    }
    const std::int64_t r = (std::int64_t{rng.next()} * 21) >> 15;
    out = out * (90 + r) / 100;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(out, 1, battle::kDamageCap));
}

Status learn_move(LearnedSet& learned, std::uint8_t id) {
    if (id >= 64) return invalid_data("Battle: move {} cannot be learnt (learned moves are below 64)", id);
    // Joined into 64 bits so that one shift reaches ids 32 to 63; id 45 ends up as bit 13 of word
    // 1.
    std::uint64_t set = std::uint64_t{learned[0]} | (std::uint64_t{learned[1]} << 32);
    set |= std::uint64_t{1} << id;
    if (id == 44 || id == 48) set |= (std::uint64_t{1} << 44) | (std::uint64_t{1} << 48);
    if (id == 55 || id == 57) set |= (std::uint64_t{1} << 55) | (std::uint64_t{1} << 57);
    learned = {static_cast<std::uint32_t>(set), static_cast<std::uint32_t>(set >> 32)};
    return {};
}

bool knows_move(const LearnedSet& learned, std::uint8_t id) {
    return id < 64 && ((learned[id / 32] >> (id % 32)) & 1) != 0;
}

}  // namespace kq::combat
