/*
 * Gives a running battle its random rolls, the lookups from a fighter to its moves, the checks on
 * its fighter indices and the fixed tables copied out of the executable. Both scaled rolls go
 * through RngCell::next, so each advances the cell by one step and the order of rolls decides
 * their results. A move lookup goes from creature type and move code to a move id and then to the
 * entry, falling back to kNoMove or an empty entry.
 */
#include "formats/battle/battle.hpp"

#include <algorithm>

#include "formats/psx/exe.hpp"
#include "formats/state/game_state.hpp"

namespace kq::battle {

std::uint16_t RngCell::next() { return game_state::psx_rand(state); }

// The product is formed in 64 bits so that a large n cannot overflow. With n = 3 the top roll
// 32767 gives 98301 >> 15 = 2, so a positive n is never reached; n = 0 gives 0 but still uses up a
// step.
std::int32_t RngCell::below(std::int32_t n) { return static_cast<std::int32_t>((std::int64_t{n} * next()) >> 15); }

std::int32_t RngCell::percent() { return (std::int32_t{next()} * 100) >> 15; }

std::string_view outcome_name(BattleOutcome outcome) {
    switch (outcome) {
        case BattleOutcome::Lost: return "Lost";
        case BattleOutcome::Fled: return "Fled";
        case BattleOutcome::Won: return "Won";
        case BattleOutcome::Draw: return "Draw";
        case BattleOutcome::None: return "None";
    }
    return "None";
}

const moves::TypeRow* Battle::type_row(const Fighter& fighter) const {
    if (!tables || fighter.creature_type >= tables->type_moves.size()) return nullptr;
    return &tables->type_moves[fighter.creature_type];
}

std::uint8_t Battle::move_id(const Fighter& fighter, std::uint8_t code) const {
    // creature_type has 16 bits, so it is bounded before the narrowing below; otherwise type 256
    // would be looked up as type 0.
    if (code == kEmptySlot || !tables || fighter.creature_type > 0xff) return moves::kNoMove;
    return moves::move_for_code(*tables, static_cast<std::uint8_t>(fighter.creature_type), code);
}

moves::MoveEntry Battle::move(const Fighter& fighter, std::uint8_t code) const {
    if (!tables) return {};
    return moves::get(*tables, move_id(fighter, code));
}

std::uint8_t Battle::opponent(std::uint8_t fighter) const {
    // Flipping the low bit swaps 0 and 1, which names a listed fighter because check_indices
    // demands exactly two in versus.
    if (versus) return static_cast<std::uint8_t>(fighter ^ 1);
    return fighter < fighters.size() ? fighters[fighter].target : kNoTarget;
}

std::vector<std::uint8_t> living_fighters(const Battle& battle, std::uint8_t fighter) {
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i < battle.fighters.size() && i <= 0xff; ++i) {
        if (i != fighter && alive(battle.fighters[i])) out.push_back(static_cast<std::uint8_t>(i));
    }
    return out;
}

Status check_indices(const Battle& battle) {
    const std::size_t n = battle.fighters.size();
    if (n == 0) return invalid_data("Battle: the fighter list is empty");
    // At most 255 fighters keeps the highest index at 254 and leaves 255 free to mean kNoTarget.
    if (n > 0xff) return invalid_data("Battle: {} fighters is more than the fighter index can name", n);
    if ((battle.versus || battle.two_player) && n != 2) {
        return invalid_data("Battle: a versus battle needs two fighters, not {}", n);
    }
    if (battle.finisher_fighter && *battle.finisher_fighter >= n) {
        return invalid_data("Battle: finisher fighter index {} is past the fighter list of {}",
                            *battle.finisher_fighter, n);
    }
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t t = battle.fighters[i].target;
        if (t != kNoTarget && t >= n) {
            return invalid_data("Battle: fighter {} targets index {}, past the fighter list of {}", i, t, n);
        }
    }
    return {};
}

Result<BattleTables> load_tables(std::span<const std::uint8_t> exe_bytes) {
    KQ_TRY(const exe::PsxExe exe, exe::parse_psx_exe(exe_bytes));
    BattleTables out;
    KQ_TRY(const exe::View a, exe::exe_address_range(exe, 0x80135968, out.table_12.size()));
    std::copy(a.begin(), a.end(), out.table_12.begin());
    KQ_TRY(const exe::View sets, exe::exe_address_range(exe, 0x8013b70c, out.command_sets.size()));
    std::copy(sets.begin(), sets.end(), out.command_sets.begin());
    KQ_TRY(const exe::View records,
           exe::exe_address_range(exe, moves::kTypeRecordsAddress, moves::kTypeCount * moves::kTypeRecordSize));
    for (std::size_t t = 0; t < moves::kTypeCount; ++t) out.type_bytes[t] = records[t * moves::kTypeRecordSize + 8];
    KQ_TRY(const exe::View b, exe::exe_address_range(exe, 0x80135974, out.table_18.size()));
    std::copy(b.begin(), b.end(), out.table_18.begin());
    return out;
}

}  // namespace kq::battle
