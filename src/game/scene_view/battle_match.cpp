/*
 * Decides an arena match from two packed 64-bit states and packs the verdict into a word as well.
 * match_state builds the states, judge_match unpacks them, and judged_outcome and judged_damage
 * take its word apart. No state is kept here, so a match told to wait is judged again with new
 * states.
 */
#include "game/scene_view/battle_match.hpp"

#include <fmt/format.h>

namespace kq::scene_view {

namespace {

std::int16_t hp_of(std::uint64_t state) { return static_cast<std::int16_t>(state & 0xffff); }
std::int16_t pending_of(std::uint64_t state) { return static_cast<std::int16_t>((state >> 16) & 0xffff); }
bool down_of(std::uint64_t state) { return ((state >> 32) & 1) != 0; }

std::uint64_t outcome_bits(MatchOutcome o) { return static_cast<std::uint64_t>(o); }

}  // namespace

std::string_view match_outcome_name(MatchOutcome outcome) {
    switch (outcome) {
        case MatchOutcome::Lost: return "Lost";
        case MatchOutcome::Won: return "Won";
        case MatchOutcome::Draw: return "Draw";
    }
    return "Draw";
}

// The 16-bit casts stop a negative HP from spreading its sign over the higher fields: -5 is stored
// as 0xFFFB.
std::uint64_t match_state(std::int16_t hp, std::int16_t pending_damage, bool down) {
    return std::uint64_t{static_cast<std::uint16_t>(hp)} |
           (std::uint64_t{static_cast<std::uint16_t>(pending_damage)} << 16) | (std::uint64_t{down ? 1u : 0u} << 32);
}

std::uint64_t judge_match(std::uint64_t fighter0, std::uint64_t fighter1, bool time_left, std::uint32_t starting_hps) {
    // The bare wait bit leaves the outcome bits at 0, which read as Lost, so kMatchWait must be
    // tested before the outcome is used.
    if (pending_of(fighter0) != 0 || pending_of(fighter1) != 0) return kMatchWait;
    const std::int16_t hp0 = hp_of(fighter0);
    const std::int16_t hp1 = hp_of(fighter1);
    if (down_of(fighter0)) {
        if (hp1 > 0) return outcome_bits(MatchOutcome::Lost);
        return outcome_bits(MatchOutcome::Draw) | (down_of(fighter1) ? 0 : kMatchWait);
    }
    // With fighter 0 out of HP too, the win waits: once his down flag is set, the branch above
    // makes it a draw.
    if (down_of(fighter1)) return outcome_bits(MatchOutcome::Won) | (hp0 <= 0 ? kMatchWait : 0);
    if (time_left || hp0 <= 0 || hp1 <= 0) return kMatchWait;
    // Time is up with both standing: the one that took less damage wins.
    const auto d0 = static_cast<std::int16_t>(static_cast<std::int16_t>(starting_hps & 0xffff) - hp0);
    const auto d1 = static_cast<std::int16_t>(static_cast<std::int16_t>(starting_hps >> 16) - hp1);
    // Starting at 300 and 250 with 240 and 200 left, the damage is 60 against 50: Lost.
    const MatchOutcome o = d0 < d1 ? MatchOutcome::Won : d0 == d1 ? MatchOutcome::Draw : MatchOutcome::Lost;
    return outcome_bits(o) | kMatchByTime | (std::uint64_t{static_cast<std::uint16_t>(d0)} << 32) |
           (std::uint64_t{static_cast<std::uint16_t>(d1)} << 48);
}

MatchOutcome judged_outcome(std::uint64_t word) {
    const auto o = static_cast<std::uint8_t>(word & 0xff);
    return o <= 2 ? static_cast<MatchOutcome>(o) : MatchOutcome::Draw;
}

std::optional<DamagePair> judged_damage(std::uint64_t word) {
    // Without the time bit the damage fields were never filled, so their zeros mean nothing.
    if ((word & kMatchByTime) == 0) return std::nullopt;
    return DamagePair{static_cast<std::int16_t>((word >> 32) & 0xffff),
                      static_cast<std::int16_t>((word >> 48) & 0xffff)};
}

std::string damage_suffix(const std::optional<DamagePair>& damage) {
    if (!damage) return {};
    return fmt::format(", damage ({}, {})", damage->fighter0, damage->fighter1);
}

}  // namespace kq::scene_view
