#pragma once
// The arena match inside the battle frame: the judgement of each fight
// frame (the knock-out slide, the time-up decision, a match whose outcome
// was known beforehand shown under its banner) and the match's end, then
// the match-over sequence with the winner's cheer until the partner is
// restored and the battle closed with the match's outcome. The banner's
// names come from `kind_name_bytes` (battle_results.hpp).
//
// Trace lines (standard output):
//   "Tournament: time up at loop frame {}: {}, damage {}"
//   "Tournament: match ends at loop frame {}, count {}: {}{}"
//   "Tournament: a match of {} fighters is a draw at loop frame {}"
//   "Tournament: match over ({}) after {} loop frames; HP {} MP {}"

#include <cstdint>
#include <span>
#include <vector>

#include "base/error.hpp"
#include "formats/battle/battle.hpp"
#include "formats/battle/battle_hits.hpp"
#include "game/scene_view/battle_host.hpp"
#include "game/scene_view/battle_match.hpp"
#include "game/scene_view/battle_results.hpp"
#include "game/scene_view/overworld.hpp"

namespace kq::main {
struct GameData;
}

namespace kq::scene_view {

// The animations of the match: the cheer and the fall.
inline constexpr std::uint16_t kCheerAnimation = 42;
inline constexpr std::uint16_t kFallAnimation = battle::kPoseFall;
inline constexpr std::uint16_t kCrossButton = 0x40;

// Countdowns of the match-over sequence by outcome, and the frames a known
// outcome is shown before its match ends.
inline constexpr std::uint16_t kLostCountdown = 140;
inline constexpr std::uint16_t kWonCountdown = 120;
inline constexpr std::uint16_t kDrawCountdown = 20;
inline constexpr std::uint16_t kBannerAfter = 60;
inline constexpr std::uint16_t kKnownOutcomeFrames = 120;

// Fighter `index`'s HP | pending damage << 16 | down << 32, down while its
// actor's fall (animation 43) has played out (state 0). A fighter past the
// list gives 0.
std::uint64_t fighter_match_state(std::span<const battle::Fighter> fighters, battle::SceneBattleHost& host,
                                  std::size_t index);

// Whether fighter 0 or 1 is in the middle of its fall.
bool any_fighter_down(battle::SceneBattleHost& host);

// What the judgement leaves for the rest of the fight frame.
enum class MatchFrame : std::uint8_t {
    Fight,  // the fight goes on: the tick runs
    Hold,   // the frame ends without a tick (time up, a known outcome shown)
    Ended,  // the match ended this frame
};

// The judgement of one fight frame of an arena match (the battle frame's
// host and ports of this frame). A match of fewer than two fighters ends
// at once as a draw.
Result<MatchFrame> judge_arena_match(Overworld& scene, SceneBattle& b, const main::GameData& data,
                                     SceneBattleHost& host, battle_hits::Ports& ports);

// The match time: a step of the time counter every 20 battle frames while
// neither fighter falls.
void count_match_time(SceneBattle& b, SceneBattleHost& host);

// One frame of a decided match: the draw banner, the winner's cheer and the
// countdown; at its end the partner's stats come back, HP and MP gain a
// fifth of their maxima and `match_outcome` is set: true, and the caller
// closes the battle.
bool match_over(Overworld& scene, SceneBattle& b, SceneBattleHost& host);

// The banner's closing run once its match has ended (at the frame's start);
// it goes once it has slid out.
void step_arena_banner(Versus& v);

}  // namespace kq::scene_view
