#pragma once
// The rules of a cup's rounds: the entrant pool, the draw of the eight-entrant
// bracket and the matches the partner does not fight, each round's opponent
// rolled from the cup's level, the partner's fight values and command list,
// the tournament's result in the game state, and the Battle Mode tally.
// Random numbers come from the game's generator (`GameState.rng`), one step a
// value, in the order given here.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "formats/battle/moves.hpp"
#include "formats/psx/vram.hpp"
#include "formats/state/game_state.hpp"
#include "formats/state/save.hpp"
#include "formats/tournament/arena.hpp"
#include "formats/tournament/bracket.hpp"
#include "formats/tournament/tournament.hpp"

namespace kq::rounds {

using Bytes = std::vector<std::uint8_t>;

// The result of one match, seen from the partner (or player 1).
inline constexpr std::uint8_t kLost = 0;
inline constexpr std::uint8_t kWon = 1;
inline constexpr std::uint8_t kDraw = 2;
inline constexpr std::uint8_t kNoResult = 0xff;

// "Lost", "Won", "Draw", or "none".
const char* result_name(std::uint8_t result);

// The cup's last cup number of two rounds; every other cup has three.
inline constexpr std::uint8_t kShortCup = 5;
inline constexpr std::uint8_t kTournamentCup = 22;  // takes its entrants as listed
inline constexpr std::size_t kPoolKinds = 112;      // kinds 0..111 make the pool of a cup without a list

// The kinds of the cup's pool: without an entrant list, every kind 0..111
// that was met (trigger 200 + kind); with one, cup 22 takes it as it
// stands, every other cup the listed kinds that were met.
Bytes entrant_pool(const std::optional<Bytes>& entrants, std::uint8_t cup, std::span<const std::uint8_t> triggers);

// The cup's bracket.
struct BracketDraw {
    std::array<std::uint8_t, 4> pair_winners{};  // slots of the winners of (0,1), (2,3), (4,5), (6,7)
    std::array<std::uint8_t, 2> half_winners{};  // slots of the winners of 0..3 and 4..7
    std::uint8_t partner_slot = 0;
    std::array<std::uint8_t, 8> entrants{};   // kinds by slot
    std::array<std::uint8_t, 3> opponents{};  // kinds of the partner's rounds 1, 2, 3

    bool operator==(const BracketDraw&) const = default;
};

// The kinds' stage class in the win table: stage - 3, kept in 0..`cap`; 0
// for a kind past the table.
std::uint8_t win_class(std::span<const moves::TypeRow> kinds, std::uint8_t kind, std::uint8_t cap);

// Draws seven opponents from `pool` (taking the partner's own kind out of a
// pool of eight or more; a smaller pool gives its kinds in order and then
// draws from them; an empty pool gives kind 0), seats the partner, shuffles,
// and plays the first round and the other half's second round by the win
// table (percent, row by the first entrant's class 0..3, column by the
// second's 0..2).
BracketDraw draw_bracket(std::span<const std::uint8_t> pool, std::uint8_t partner_kind,
                         std::span<const moves::TypeRow> kinds, std::span<const tournament::Triplet, 4> win_table,
                         std::uint32_t& rng);

// "Tournament: cup {} (list {}), bracket {} (the partner at {}), opponents
// {}": the cup, the pool it was drawn from, the eight entrants' kinds, the
// partner's slot and its three opponents, lists as "[a, b]".
std::string draw_line(std::uint8_t cup, std::span<const std::uint8_t> pool, const BracketDraw& draw);

// The cup's title: every TIM of its title file (the bracket tables' path of
// the cup) uploaded into a copy of the arena's VRAM. Fails with "no title
// for cup {}", "no arena" without the arena's VRAM, or the read's or the
// upload's own message.
Result<vram::Vram> cup_title(const bracket::BracketTables& tables, const vram::Vram* arena_vram,
                             const arena::ReadFile& read, std::uint8_t cup);

// The cup's level: its head word, 100 for a cup beyond them.
std::uint16_t cup_level(const tournament::TournamentTables& tables, std::uint8_t cup);

// A round's opponent.
struct Opponent {
    std::uint8_t kind = 0;
    std::int16_t hp = 0;
    std::int16_t mp = 0;
    std::int16_t offense = 0;
    std::int16_t defense = 0;
    std::int16_t speed = 0;
    std::int16_t brains = 0;
    std::array<std::uint8_t, 3> moves{255, 255, 255};  // command moves 46 + technique position, 255 none
    std::uint8_t finisher = 255;

    bool operator==(const Opponent&) const = default;
};

// The opponent of round `round` (0..2): the draw's kind, its four stats
// rolled around the cup level and HP and MP around ten times it (stage 5
// two and a half times, stage 4 twice as strong), capped at 999 and 9999;
// three command moves drawn from the techniques it has MP for; its first
// finishing technique. Fails with "no round {}" and "no type {}".
Result<Opponent> round_opponent(const BracketDraw& draw, std::uint8_t round, std::uint16_t level,
                                const moves::MoveTable& table, std::uint32_t& rng);

// 46 + the first technique position (0..15) of a move list holding a
// finisher (58..112); 255 when none.
std::uint8_t kind_finisher(std::span<const std::uint8_t> moves);

// "Tournament: round {} against type 0x{:02x}: HP {} MP {} off {} def {}
// speed {} brains {}, moves [a, b, c, finisher]" for round index `round`.
std::string round_line(std::uint8_t round, const Opponent& o);

// 46 + the last technique position (15 down to 0) of `kind` holding a move
// in 58..254; 255 when none or the kind is past the table.
std::uint8_t strongest_technique(std::span<const moves::TypeRow> kinds, std::uint8_t kind);

// ---------------------------------------------------------------------------
// The fight set-up

// A fighter's level from its brains: brains / 100 + 1 below 400, 4 up to
// 599, then 5.
std::int16_t fight_level(std::int16_t brains);

// The partner's battle commands from its brains and its three command
// moves: 11, then 2; 4, 2; 5, 4, 2; 6, 5, 4, 2 or 6, 5 by the brains step of
// `steps` (7 above 499: 6, 5 and 10, 9, 8 for the set third, second and
// first move), then 3.
Bytes partner_commands(std::int16_t brains, std::array<std::uint8_t, 3> command_moves,
                       std::span<const std::uint8_t, 5> steps);

// A stat of a partner that fights weakened: x + trunc(floor(-26215 x / 65536) / 2).
std::int16_t lowered_stat(std::int16_t x);

// Lowers the partner's offense, defense, speed and brains when its condition
// has bit 0x20 or 0x40; true when it did.
bool lower_weakened(game_state::Partner& partner);

// ---------------------------------------------------------------------------
// The result

// The rounds a cup's winner has won: 2 for cup 5, else 3.
std::uint8_t rounds_to_win(std::uint8_t cup);

// Records the cup in the game state: a won cup (all its rounds won) raises
// `tournaments_won` and sets trigger cup + 15, any other `tournaments_lost`;
// `tournament_wins` grows by `won`; trigger 37 is cleared and pstat 255 is
// `won`. The counters keep to their caps.
void record_result(save::State& state, std::uint8_t cup, std::uint8_t won);

// ---------------------------------------------------------------------------
// The cup intro

// The cup title shown before the first bracket screen, and its three fade
// values.
struct CupIntro {
    std::uint16_t running = 1;
    std::uint8_t frame = 0;  // 0..120
    std::int16_t title_y = 128;
    std::uint8_t title_a = 128;
    std::uint8_t title_b = 128;

    bool operator==(const CupIntro&) const = default;
};

// One frame: the title holds still for 100 frames, then the three values
// fall by 8 a frame (`title_a` not below 8, the others not below 0) until
// the intro ends at frame 120.
void step_intro(CupIntro& intro);

// ---------------------------------------------------------------------------
// The Battle Mode tally

struct BattleTally {
    std::int32_t frame = 0;
    std::int32_t ramp = 0;
    std::array<std::uint8_t, 2> wins{};    // player 1, player 2
    std::array<std::uint8_t, 2> losses{};  // player 1, player 2
    std::uint8_t battles = 0;
    std::uint8_t state = 0;  // 0..5
    std::uint8_t rows_shown = 0;
    // Four rows of five marks: player 1 win, player 2 win, player 1 loss,
    // player 2 loss; battle k marks index min(k, 4).
    std::array<std::array<std::uint8_t, 5>, 4> marks{};
    std::uint8_t shown = 0;

    bool operator==(const BattleTally&) const = default;
};

BattleTally new_tally(std::uint8_t battles);

// Enters the result of battle k (0-based).
void enter_result(BattleTally& tally, std::size_t battle, std::uint8_t result);

// One frame: the ramp up (10 frames), the hold (20, then shown), the ramp
// down, a pause (10), one more row, and after the last row 80 frames to the
// shown flag.
void step_tally(BattleTally& tally);

}  // namespace kq::rounds
