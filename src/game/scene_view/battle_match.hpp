#pragma once
// The judgement of an arena match between fighters 0 and 1, from each
// fighter's match state, whether time is left and the HPs they started with.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kq::scene_view {

// A match's result, from the partner's side.
enum class MatchOutcome : std::uint8_t { Lost = 0, Won = 1, Draw = 2 };
std::string_view match_outcome_name(MatchOutcome outcome);

// A fighter's match state: HP (bits 0-15), pending damage (bits 16-31) and
// the down flag (bit 32).
std::uint64_t match_state(std::int16_t hp, std::int16_t pending_damage, bool down);

// The judgement's word: bits 0-7 the outcome, bit 16 when time decided it
// by the damage taken, bit 17 while nothing may be decided yet, bits 32-47
// the damage fighter 0 has taken and bits 48-63 fighter 1's.
inline constexpr std::uint64_t kMatchByTime = std::uint64_t{1} << 16;
inline constexpr std::uint64_t kMatchWait = std::uint64_t{1} << 17;

// `starting_hps` holds fighter 1's starting HP in its high half and fighter
// 0's in its low half; `time_left` is set while the time counter is above 0.
std::uint64_t judge_match(std::uint64_t fighter0, std::uint64_t fighter1, bool time_left, std::uint32_t starting_hps);

// The outcome and the damage pair of a judgement's word.
MatchOutcome judged_outcome(std::uint64_t word);
// {damage taken by fighter 0, by fighter 1}, present when time decided.
struct DamagePair {
    std::int16_t fighter0;
    std::int16_t fighter1;
};
std::optional<DamagePair> judged_damage(std::uint64_t word);

// ", damage (fighter 0's, fighter 1's)" for a match decided by time, else empty.
std::string damage_suffix(const std::optional<DamagePair>& damage);

}  // namespace kq::scene_view
