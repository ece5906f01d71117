#pragma once
// The eight-entrant bracket of a cup: its fixed layout of the overlay
// STD_REL.BIN, the progress of a bracket screen (the winners' marks moving
// up the board) and its pictures.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "formats/psx/vram.hpp"
#include "formats/text/dialogue.hpp"
#include "formats/tournament/std_rel.hpp"

namespace kq::rounds {
struct BracketDraw;
}

namespace kq::bracket {

inline constexpr std::uint32_t kOverlayBase = std_rel::kLoadAddress;
inline constexpr std::uint32_t kLaneWordsAddress = 0x80083d04;
inline constexpr std::uint32_t kLanesAddress = 0x80083e10;
inline constexpr std::uint32_t kCupFilesAddress = 0x80083abc;
inline constexpr std::uint32_t kBlock24Address = 0x80083cec;
inline constexpr std::uint32_t kBlock112AAddress = 0x80083d14;
inline constexpr std::uint32_t kBlock112BAddress = 0x80083d84;
inline constexpr std::uint32_t kBlock16Address = 0x80083df4;
inline constexpr std::size_t kCupCount = 23;
inline constexpr std::size_t kCupFileLimit = 32;

struct BracketTables {
    std::array<std::uint16_t, 8> lane_words{};
    std::array<std::array<std::uint16_t, 12>, 8> lanes{};  // byte 23 of a record is the lane's colour
    std::vector<std::string> cup_files;                    // 23 disc paths, by cup
    std::array<std::uint8_t, 24> block_24{};
    std::array<std::uint8_t, 112> block_112_a{};
    std::array<std::uint8_t, 112> block_112_b{};
    std::array<std::uint8_t, 16> block_16{};

    bool operator==(const BracketTables&) const = default;
};

// The bytes up to the first zero (all of them when none) as UTF-8 text, each
// invalid byte replaced by U+FFFD, with every "\" turned into "/".
std::string cup_file_path(std::span<const std::uint8_t> bytes);

// Reads the lane words, the lanes, the cup file table and its texts and the
// four blocks of the whole STD_REL.BIN, in that order; the first read past
// the file's end fails with "0x{:08x}+{} is past STD_REL.BIN" (32 for a text).
Result<BracketTables> load_tables(std::span<const std::uint8_t> image);

// ---------------------------------------------------------------------------
// Progress of a bracket screen

// A winner's mark moving up its lane.
struct Mark {
    std::int64_t active = 0;
    std::int64_t lane = 0;
    std::int16_t y = 0;
    std::int32_t x = 0;
    std::int16_t colour = 0;
    std::int16_t target = 0;  // the y it settles at

    bool operator==(const Mark&) const = default;
};

// A mark's move of this frame; `flag` 1 draws it two cells high.
struct MarkMove {
    std::uint8_t slot = 0;
    std::uint8_t lane = 0;
    std::int16_t y = 0;
    std::int32_t x = 0;
    std::int16_t colour = 0;
    std::uint8_t flag = 0;

    bool operator==(const MarkMove&) const = default;
};

struct LaneState {
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::uint8_t step = 0;  // the blink's toggles
    std::uint8_t kind = 0;  // the portrait's frame
    std::uint8_t blink = 0;
    std::uint8_t phase = 0;  // 0 waiting, 1 counting, 2 its mark walks, 3 settled
    std::uint8_t timer = 0;
    std::uint8_t count = 0;
    std::uint8_t flag = 0;
    std::uint8_t lit = 0;

    bool operator==(const LaneState&) const = default;
};

// Matches on the board: 1..4 the first-round pairs, 5 and 6 the halves, 7
// the final.
inline constexpr std::int16_t kFinalMatch = 7;
// Frames a match's lanes wait before they count; the count at which the
// winner's mark starts (cue 5); blinking ends after so many toggles, a
// toggle every so many frames.
inline constexpr std::uint8_t kLaneWait = 40;
inline constexpr std::uint8_t kMarkCount = 4;
inline constexpr std::uint8_t kBlinkToggles = 15;
inline constexpr std::uint8_t kBlinkPeriod = 10;
inline constexpr std::uint8_t kCueMark = 5;
// A mark settles within so many units of its target.
inline constexpr std::int32_t kSettleUp = 9;
inline constexpr std::int32_t kSettleDown = 17;
// The screen is done so many frames after its last mark settled, or after
// it started when it animates no match.
inline constexpr std::uint16_t kDoneAfterMarks = 40;
inline constexpr std::uint16_t kDoneWithoutMarks = 60;

struct BracketProgress {
    std::array<Mark, 8> marks{};
    std::vector<MarkMove> moves;
    std::vector<std::uint8_t> arrived;
    std::array<LaneState, 8> lanes{};
    std::int16_t top_x = 0;
    std::int16_t top_y = 0;
    std::uint8_t lit = 0;
    std::uint8_t cup = 0;
    // The draw: the entrants by slot, the winners of the pairs and halves,
    // the partner's slot.
    std::array<std::uint8_t, 8> entrants{};
    std::array<std::uint8_t, 4> pair_winners{};
    std::array<std::uint8_t, 2> half_winners{};
    std::uint8_t partner_slot = 0;
    std::int16_t round = 1;       // the match on the board
    std::int16_t last_round = 0;  // the last match this screen animates
    std::int16_t steps = 0;       // frames of the screen
    std::uint16_t quiet = 0;      // frames since the last mark settled
    std::uint16_t fade = 0;       // the board's fade word, 0..128
    std::uint8_t done = 0;

    bool operator==(const BracketProgress&) const = default;
};

// A bracket screen after `wins` won matches of the partner (0..3): the
// matches settled before it stand settled (their winners lit at the level
// they reached), the ones settled since the last screen are animated (none
// at the first screen, the four first-round pairs after the first win, the
// halves after the second, the final after the third).
BracketProgress start(const BracketTables& tables, const rounds::BracketDraw& draw, std::uint8_t wins = 0);

// The lanes of match m (1..7) and its winner's lane.
struct MatchLanes {
    std::uint8_t a = 0;
    std::uint8_t b = 0;
    std::uint8_t winner = 0;
    std::uint8_t level = 1;  // the row the winner rises to: 1, 2 or 3
};
MatchLanes match_lanes(const BracketProgress& progress, std::int16_t match);

// One frame: the lanes' blinking and arrival flashes, the marks' walk (1
// unit a frame up to match 4, 3 from match 5), the current match's lanes
// (40 frames waiting, then the count whose 4th frame queues cue 5 and
// starts the winner's mark); `done` by the rule above.
void step(BracketProgress& progress, const BracketTables& tables, std::vector<std::uint8_t>& cues);

// ---------------------------------------------------------------------------
// Pictures

inline constexpr std::uint8_t kBlendOpaque = 0;
inline constexpr std::uint8_t kBlendAdd = 1;
inline constexpr std::uint8_t kBlendSubtract = 2;
inline constexpr std::uint32_t kBoardFill = 0x202020;

// One quad at (x, y) relative to the screen centre, w x h, from the source
// word (u, v, source width, source height from the low byte up), each
// channel widened from 5 bits and multiplied by the tint's (0xBBGGRR, 128
// unchanged) / 128, capped at 255; texel 0 skipped; blend 0 opaque, 1 and 2
// add and subtract texels with their top bit set (others opaque); flipped
// reads the columns right to left. Pixels off the canvas are skipped.
Status draw_quad(dialogue::Canvas& canvas, const vram::Vram& vram, std::uint16_t page, std::uint16_t clut,
                 std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::uint32_t source,
                 std::uint32_t tint, std::uint8_t blend, bool flip);

// The board with the entrants' names, faded by `fade` (0..128).
Status draw_board(dialogue::Canvas& canvas, const BracketTables& tables,
                  const std::vector<std::vector<std::uint8_t>>& names, const vram::Vram& vram,
                  const std::array<std::uint8_t, 8>& entrants, std::uint16_t fade);

// The bracket screen: the board, the portraits, the moving marks and the
// arrival flashes, as 320 x 240 RGBA8.
Result<std::vector<std::uint8_t>> render(const BracketProgress& progress, const BracketTables& tables,
                                         const vram::Vram& vram, const std::vector<std::vector<std::uint8_t>>& names);

// The cup's title over the board: its fade word and two tint bytes.
struct TitleScreen {
    std::uint16_t fade = 0;
    std::uint8_t a = 0;  // how dark the board grows
    std::uint8_t b = 0;  // the title's brightness

    bool operator==(const TitleScreen&) const = default;
};
Result<std::vector<std::uint8_t>> render_title(const TitleScreen& screen, const BracketTables& tables,
                                               const vram::Vram& vram,
                                               const std::vector<std::vector<std::uint8_t>>& names,
                                               const std::array<std::uint8_t, 8>& entrants, bool odd);

}  // namespace kq::bracket
