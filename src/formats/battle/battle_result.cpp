#include "formats/battle/battle_result.hpp"

#include <algorithm>

#include "formats/psx/exe.hpp"

namespace kq::battle_result {

Result<ResultTables> load_tables(std::span<const std::uint8_t> exe_bytes) {
    KQ_TRY(const exe::PsxExe exe, exe::parse_psx_exe(exe_bytes));
    ResultTables out;
    KQ_TRY(const exe::View factors, exe::exe_address_range(exe, kOpponentFactorsAddress, out.opponent_factors.size()));
    std::copy(factors.begin(), factors.end(), out.opponent_factors.begin());
    KQ_TRY(const exe::View chances, exe::exe_address_range(exe, kLearnChancesAddress, 3 * kLearnableMoves));
    for (std::size_t i = 0; i < kLearnableMoves; ++i) {
        for (std::size_t k = 0; k < 3; ++k) out.learn_chances[i][k] = chances[3 * i + k];
    }
    return out;
}

}  // namespace kq::battle_result
