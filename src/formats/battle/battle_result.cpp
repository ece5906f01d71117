/*
 * Works out the rewards of a won battle from the partner's stats, the opponents' stats and types,
 * and one random state. load_tables copies two byte tables out of the executable, and stat_gains
 * uses them to roll stat growth, item drops, the flag bit and a learnt move, then tests the Brains
 * milestones on the grown value. Every roll advances the same generator, so the order of the steps
 * and the number of draws in each decide all later results.
 */
#include "formats/battle/battle_result.hpp"

#include <algorithm>

#include "formats/psx/exe.hpp"
#include "formats/state/game_state.hpp"

namespace kq::battle_result {

Result<ResultTables> load_tables(std::span<const std::uint8_t> exe_bytes) {
    KQ_TRY(const exe::PsxExe exe, exe::parse_psx_exe(exe_bytes));
    ResultTables out;
    KQ_TRY(const exe::View factors, exe::exe_address_range(exe, kOpponentFactorsAddress, out.opponent_factors.size()));
    std::copy(factors.begin(), factors.end(), out.opponent_factors.begin());
    KQ_TRY(const exe::View chances, exe::exe_address_range(exe, kLearnChancesAddress, 3 * kLearnableMoves));
    for (std::size_t i = 0; i < kLearnableMoves; ++i) {
        // The chances lie flat, three bytes to a move: move 2 takes bytes 6, 7 and 8.
        for (std::size_t k = 0; k < 3; ++k) out.learn_chances[i][k] = chances[3 * i + k];
    }
    return out;
}

namespace {

std::int32_t value(std::uint32_t& rng) { return game_state::psx_rand(rng); }

// One step of the generator: true when (value x 100) >> 15 < p.
bool roll_under(std::uint32_t& rng, std::int64_t p) { return ((std::int64_t{value(rng)} * 100) >> 15) < p; }

}  // namespace

Result<GainResult> stat_gains(const GainInput& input, const moves::MoveTable& moves, const ResultTables& tables,
                              GainPartner& partner, std::uint32_t& rng) {
    if (input.stats.empty()) return invalid_data("Battle: stat gains without the partner's stats");
    GainResult out;
    out.opponent_sum = input.opponent_sum;
    const Stats& own = input.stats.front();
    const std::size_t opponents = input.stats.size() - 1;
    const std::int64_t span = input.span_max < 2 ? 1 : input.span_max;
    const std::int64_t lost = std::int64_t{input.span_start} - input.span_end;

    for (std::size_t s = 0; s < 6; ++s) {
        const std::int64_t p = own[s];
        const std::int64_t base = p == 0 ? 10 : 10 * p;
        std::int64_t gain = 0;
        if (opponents == 0) {
            if (p >= 1) {
                // The value is thrown away, but the draw must stay: without it every later roll
                // would use a different number. A stat of 0 draws nothing and gains (10 - 1) / 10
                // = 0.
                value(rng);
            } else {
                gain = (base - 1) / base;
            }
        } else {
            // There is at least one opponent here, so the index cannot fall below 0; more than
            // four share the last factor.
            const std::int64_t f = tables.opponent_factors[std::min<std::size_t>(opponents, 4) - 1];
            const std::int64_t v = 100 * f;
            std::int64_t u = input.stats[1][s];
            for (std::size_t k = 2; k < input.stats.size(); ++k) u = std::max<std::int64_t>(u, input.stats[k][s]);
            // Against a weaker best opponent the gain is a chance of 1 point: with stat 50,
            // opponent 40 and factor 5 it is 40 * 500 / 500 = 40 percent. Otherwise the gain is
            // factor * u / base rounded up, without a roll: opponent 120 gives 1099 / 500 = 2.
            if (u < p) {
                gain = roll_under(rng, u * v / base) ? 1 : 0;
            } else {
                gain = (base + f * u - 1) / base;
            }
        }
        out.gains[s] = static_cast<std::int16_t>(gain);
    }

    const std::int64_t second[6] = {
        lost * 100 / span,
        10 * std::int64_t{input.tally_a},
        10 * std::int64_t{input.tally_a},
        10 * std::int64_t{input.tally_b},
        10 * std::int64_t{input.tally_c} + lost * 50 / span,
        5 * std::int64_t{input.tally_a} + 5 * std::int64_t{input.tally_b},
    };
    for (std::size_t s = 0; s < 6; ++s) {
        // Only a stat that gained nothing draws here, so the number of draws depends on the first
        // pass. A chance of 0 or less fails, yet still uses up a draw.
        if (out.gains[s] == 0 && roll_under(rng, second[s])) out.gains[s] = 1;
    }

    for (std::size_t i = 0; i < 3 && i < opponents; ++i) {
        if (partner.drop_block == 0x8f) continue;
        const std::uint16_t type = i < input.opponent_types.size() ? input.opponent_types[i] : 0xffff;
        std::uint8_t item = 0, chance = 0;
        if (type < moves.type_moves.size()) {
            item = moves.type_moves[type][21];
            chance = moves.type_moves[type][22];
        }
        // An unknown type still rolls, with chance 0, which keeps the sequence in step. The item
        // is stored even when the drop fails, so readers must test the flag first.
        out.drops[i] = {roll_under(rng, chance), item};
    }

    if (input.bonus_roll && (partner.flags & 0x20) == 0 &&
        roll_under(rng, std::int64_t{partner.flag_value} - std::int64_t{input.span_end} * 100 / span)) {
        partner.flags |= 0x20;
        out.flag_roll = 1;
    }

    if (input.partner_type < moves.type_moves.size()) {
        const moves::TypeRow& row = moves.type_moves[input.partner_type];
        std::vector<std::uint8_t> candidates;
        for (std::size_t k = 0; k < input.seen_moves.size() && k < 12; ++k) {
            const std::uint8_t m = input.seen_moves[k];
            if (m == 0xff) break;
            if (m >= 64 || combat::knows_move(partner.learned, m)) continue;
            const std::uint8_t specialty = moves::get(moves, m).specialty;
            std::size_t match = 3;
            for (std::size_t j = 0; j < 3 && match == 3; ++j) {
                if (row[18 + j] == specialty) match = j;
            }
            if (match == 3) continue;
            // The move must also be among the first 16 bytes of the type's row; a matching
            // specialty alone is not enough.
            if (std::find(row.begin(), row.begin() + 16, m) == row.begin() + 16) continue;
            const std::int64_t chance = m < kLearnableMoves ? tables.learn_chances[m][match] : 0;
            if (roll_under(rng, chance)) candidates.push_back(m);
        }
        if (!candidates.empty()) {
            // Scales the draw to an index below the count: 16384 with three candidates gives 49152
            // >> 15 = 1. A move seen twice may be listed twice, since the learned set changes only
            // after the loop.
            const auto index = static_cast<std::size_t>((std::int64_t{value(rng)} * candidates.size()) >> 15);
            out.learned_move = candidates[index];
            out.learned = true;
            KQ_CHECK(combat::learn_move(partner.learned, out.learned_move));
        }
    }

    const std::int32_t p = own[kBrains];
    const std::int32_t c = static_cast<std::int16_t>(p + out.gains[kBrains]);
    static constexpr std::int16_t kHundreds[] = {500, 400, 300, 200, 100};
    // Marks run downwards so that the highest one reached wins. Brains going from 298 to 301 gives
    // mark 300, crossed; from 301 to 303 the mark is still 300 but not crossed.
    for (const std::int16_t mark : kHundreds) {
        if (c >= mark) {
            out.hundred_mark = mark;
            out.hundred_crossed = p < mark;
            break;
        }
    }
    static constexpr std::pair<std::int16_t, std::uint8_t> kTops[] = {{999, 20}, {900, 15}, {800, 10}, {700, 5}};
    for (const auto& [mark, bonus] : kTops) {
        if (c >= mark) {
            out.top_bonus = bonus;
            out.top_crossed = p < mark;
            break;
        }
    }
    return out;
}

}  // namespace kq::battle_result
