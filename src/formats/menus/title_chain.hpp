#pragma once
// The title chain's rules that need no engine: the sprites cut from the
// title's VRAM into its 320 x 240 backdrops, the new-game talk with the
// village elder as a step machine of display commands, which frame of a
// movie shows after so many ticks, and the Battle Mode helpers that turn
// the two players' roster rows into fighter lists. The engine side is
// game/story/title_view.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.hpp"
#include "formats/psx/vram.hpp"
#include "formats/state/game_state.hpp"
#include "formats/state/partner.hpp"

namespace kq::title_view {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint32_t kScreenWidth = 320;
inline constexpr std::uint32_t kScreenHeight = 240;
inline constexpr std::size_t kScreenBytes = std::size_t{kScreenWidth} * kScreenHeight * 4;

// ---------------------------------------------------------------------------
// Backdrops

// One sprite of the title screens, cut from an 8-bit texture page of VRAM.
struct VramSprite {
    std::int32_t x = 0;  // top-left corner relative to the screen centre
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t u_start = 0;
    std::int32_t v_start = 0;
    std::int32_t u_span = 0;  // the texture extent the whole width covers
    std::int32_t v_span = 0;
    std::uint16_t clut_x = 0;
    std::uint16_t clut_y = 0;
    std::uint16_t page_x = 0;  // VRAM x of the 8-bit texture page
    std::uint16_t red = 128;   // brightness, 128 = 1.0
    std::uint16_t green = 128;
    std::uint16_t blue = 128;

    bool operator==(const VramSprite&) const = default;
};

// The backdrop's two sprites, in drawing order: the right-hand 64 columns
// from page 896, then the left 256 from page 768.
inline constexpr std::array<VramSprite, 2> kBackdropSprites = {{
    {96, -120, 64, 240, 0, 0, 64, 240, 0, 480, 896, 128, 128, 128},
    {-160, -120, 256, 240, 0, 0, 255, 240, 0, 480, 768, 128, 128, 128},
}};
// The landing caption: rows 240..249 of page 768, shown in green only.
inline constexpr VramSprite kCaptionSprite = {-58, 50, 115, 10, 0, 240, 115, 10, 0, 480, 768, 0, 128, 0};

// Draws the sprite onto a 320 x 240 RGBA8 image: target pixel (x + j + 160,
// y + i + 120) from texel (u_start + u_span j / width, v_start + v_span i /
// height); rows and columns off the screen are skipped; texel 0 leaves the
// pixel as it was; each widened channel times its brightness, / 128, caps at
// 255. Fails on an image of another size or a texel read failure.
Status blit_vram_sprite(const VramSprite& sprite, const vram::Vram& vram, std::span<std::uint8_t> image);

// The backdrop: opaque black with the two backdrop sprites.
Result<Bytes> compose_backdrop(const vram::Vram& vram);
// The landing screen: the backdrop, with the caption on top when `caption`.
Result<Bytes> landing_backdrop(const vram::Vram& vram, bool caption);

// ---------------------------------------------------------------------------
// The new-game talk

// MAPHEAD section 0x4D6 holds the talk's text lines.
inline constexpr std::uint16_t kTalkSection = 0x4D6;
// The name both names start as: three full-width question marks.
inline constexpr std::uint16_t kUnsetNameCode = 0x8148;

// What the talk asks the title chain to show.
inline constexpr std::uint8_t kTalkOpenWindow = 0;  // a fresh window at the elder's head
inline constexpr std::uint8_t kTalkLine = 1;        // text line `argument`
inline constexpr std::uint8_t kTalkQuestion = 2;    // text line `argument` with a yes/no choice
inline constexpr std::uint8_t kTalkCloseWindow = 3;
inline constexpr std::uint8_t kTalkNaming = 4;    // the naming screen: 0 the tamer, 1 the partner
inline constexpr std::uint8_t kTalkSetPstat = 5;  // script pstat 0xFE = argument

struct TalkCommand {
    std::uint8_t kind = 0;
    std::uint8_t argument = 0;

    bool operator==(const TalkCommand&) const = default;
};

inline constexpr std::uint8_t kTalkWaiting = 1;  // `step` while a window or the naming screen is busy

struct NewGameTalk {
    Bytes tamer_name;  // two-byte codes, high byte first
    Bytes partner_name;
    Bytes entered;  // the name the naming screen gave last, stored by step 21
    std::uint8_t choice_made = 0;
    std::uint8_t choice = 0;
    std::uint8_t step = 0;
    std::uint8_t after = 0;  // while waiting: the step that follows
    bool naming_partner = false;
    bool over = false;

    bool operator==(const NewGameTalk&) const = default;
};

struct TalkStep {
    std::vector<TalkCommand> commands;
    bool over = false;  // the talk has ended with this step

    bool operator==(const TalkStep&) const = default;
};

// One step of the talk, called once a frame while it does not wait (a
// waiting or finished talk gives nothing). A step that shows a line or the
// naming screen leaves the talk waiting for the step it names.
TalkStep step_new_game_talk(NewGameTalk& talk);

// Ends the wait: the talk goes on at the step it named, plus the chosen
// answer (0 yes, 1 no) after a question.
void resume_new_game_talk(NewGameTalk& talk, std::uint8_t answer);

// ---------------------------------------------------------------------------
// Movies

inline constexpr std::size_t kMovieCount = 4;
// "/MOVIE/OP1.STR", "/MOVIE/OP2.STR", "/MOVIE/ED2.STR", "/MOVIE/EDR.STR".
std::optional<std::string_view> movie_path(std::size_t index);
// The STR frame number at which each movie stops: 3610, 3260, 2654, 3447.
std::uint32_t movie_frame_limit(std::size_t index);

// Frame start times run in 1/150 s, three to a 50 Hz tick: the last frame
// whose start time lies below ticks x 3 (the start times sorted), none
// before the first.
std::optional<std::size_t> frame_at(std::span<const std::uint32_t> start_times, std::uint32_t ticks);

// ---------------------------------------------------------------------------
// Battle Mode

using Roster = std::vector<game_state::BattleRecord>;
inline constexpr std::size_t kRosterRow = 5;

struct FighterPair {
    std::uint8_t entry = 0;
    std::uint8_t kind = 0;  // the roster entry's kind, 0 past the roster

    bool operator==(const FighterPair&) const = default;
};

// The chosen rows of both players, each 5 bytes, of which the first `used`
// (at most 5, shared by both) count.
struct FighterRows {
    std::array<std::array<std::uint8_t, kRosterRow>, 2> rows{};
    std::size_t used = 0;
};

// Player `player`'s row as (entry, kind) pairs; "a roster row of {} entries
// is longer than 5" for a used length over 5.
Result<std::vector<FighterPair>> fighter_pairs(const FighterRows& rows,
                                               std::span<const game_state::BattleRecord> roster, std::size_t player);
// Both players' fighters as full roster entries; an entry past its roster
// gives none.
Result<std::array<Roster, 2>> fighter_lists(const FighterRows& rows, const std::array<Roster, 2>& rosters);
// A fighter's three move names: none for 255; code 60 of kind 60 is move
// name 112; codes 46..61 go through the kind's technique row (column code -
// 46) when the kind has one, else none; a name past the list is empty.
std::array<std::optional<Bytes>, 3> fighter_move_names(const game_state::BattleRecord& entry,
                                                       const partner::Techniques& techniques,
                                                       std::span<const Bytes> move_names);

}  // namespace kq::title_view
