#pragma once
// The two-player Battle Mode's creature select: the fixed versus data of the
// overlay VS_REL.BIN, both players' rosters and their team picks by pad
// words, and the picture of the select (with the battle-count and arena
// menus that come before it).

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "base/error.hpp"
#include "formats/battle/moves.hpp"
#include "formats/menus/title.hpp"
#include "formats/menus/vs_select.hpp"
#include "formats/psx/vram.hpp"
#include "formats/state/game_state.hpp"
#include "formats/text/font.hpp"

namespace kq::vs_zendrak {

using Bytes = std::vector<std::uint8_t>;

// VS_REL.BIN is a memory image loaded at kLoadAddress.
inline constexpr std::uint32_t kLoadAddress = 0x80052ae0;

// The n bytes at `address`; "0x{address} is past VS_REL.BIN" when they do
// not lie wholly in the file.
Result<std::span<const std::uint8_t>> overlay_range(std::span<const std::uint8_t> file, std::uint32_t address,
                                                    std::uint64_t n);
// The bytes from `address` up to the first zero byte or the file's end;
// "string past VS_REL.BIN" when the start lies outside the file.
Result<Bytes> overlay_text(std::span<const std::uint8_t> file, std::uint32_t address);

inline constexpr std::uint32_t kLayoutShortsAddress = 0x80082e30;
inline constexpr std::uint32_t kLayoutBytesAddress = 0x80082e3c;
inline constexpr std::uint32_t kRowsAAddress = 0x80082e64;
inline constexpr std::uint32_t kRowsBAddress = 0x80082ef4;
inline constexpr std::uint32_t kByteTableAddress = 0x80082dec;
inline constexpr std::uint32_t kTitleTextAddress = 0x80082e48;
inline constexpr std::uint32_t kWordsAAddress = 0x80083148;
inline constexpr std::uint32_t kWordsBAddress = 0x800832f8;
inline constexpr std::uint32_t kTextAAddress = 0x80082dc0;
inline constexpr std::uint32_t kTextBAddress = 0x80082dd8;
inline constexpr std::uint32_t kBattleParamsAddress = 0x80082f24;
inline constexpr std::size_t kBattleParamsSize = 128;
// The table of the players' command names (pointers, as the battle's).
inline constexpr std::uint32_t kCommandNamesAddress = 0x8008370c;

struct VsRecord12 {
    std::uint16_t a = 0;
    std::uint16_t b = 0;
    std::array<std::uint8_t, 7> c{};

    bool operator==(const VsRecord12&) const = default;
};

struct VsZendrakTables {
    std::array<std::int32_t, 6> layout_shorts{};
    std::array<std::int32_t, 12> layout_bytes{};
    std::array<VsRecord12, 12> rows_a{};
    std::array<VsRecord12, 4> rows_b{};
    std::array<std::uint8_t, 68> byte_table{};  // the select's portrait frame of each kind
    Bytes title_text;                           // the select's caption
    std::array<std::uint16_t, 216> words_a{};
    std::array<std::uint16_t, 216> words_b{};
    Bytes text_a;  // shown while a player's team is complete
    Bytes text_b;  // shown once a player has confirmed

    bool operator==(const VsZendrakTables&) const = default;
};

// Reads the tables in the order of their fields; the first read past the
// file's end fails.
Result<VsZendrakTables> load_tables(std::span<const std::uint8_t> image);

// The 128 bytes of battle parameters as they are stored.
struct VsBattleParams {
    std::array<std::uint8_t, kBattleParamsSize> bytes{};

    bool operator==(const VsBattleParams&) const = default;
};
Result<VsBattleParams> read_battle_params(std::span<const std::uint8_t> image);

// Pad bits of the select.
inline constexpr std::uint32_t kPadUp = 0x1000;
inline constexpr std::uint32_t kPadRight = 0x2000;
inline constexpr std::uint32_t kPadDown = 0x4000;
inline constexpr std::uint32_t kPadLeft = 0x8000;
inline constexpr std::uint32_t kPadTriangle = 0x0010;
inline constexpr std::uint32_t kPadCircle = 0x0020;
inline constexpr std::uint32_t kPadCross = 0x0040;
inline constexpr std::uint32_t kPadSquare = 0x0080;
inline constexpr std::uint32_t kPadL1 = 0x0004;
inline constexpr std::uint32_t kPadR1 = 0x0008;
inline constexpr std::uint32_t kPadStart = 0x0800;
inline constexpr std::uint32_t kPadUndo = 0xf0f0;  // a direction or a face button

// Cue codes.
inline constexpr std::uint8_t kCueSlot = 2;
inline constexpr std::uint8_t kCuePick = 3;
inline constexpr std::uint8_t kCueUndo = 4;
inline constexpr std::uint8_t kCueTaken = 11;

inline constexpr std::uint8_t kNoCreature = 0xff;
inline constexpr std::size_t kTeamSlots = 5;
inline constexpr std::int32_t kPageHeight = 24;
inline constexpr std::int32_t kLastPage = 5;
inline constexpr std::int32_t kScrollStep = 4;
inline constexpr std::uint16_t kSelectFadeSteps = 11;

// Select states of a player and of the whole select.
inline constexpr std::uint8_t kChoosing = 0;
inline constexpr std::uint8_t kChosen = 1;
inline constexpr std::uint8_t kConfirmed = 2;
inline constexpr std::uint8_t kSelectDone = 3;

struct VsCursor {
    Bytes roster;  // the players' selectable creatures, as entry indices
    std::int32_t scroll = 0;
    std::int32_t scroll_dir = 1;
    std::int32_t page = 0;  // 0..5
    std::uint32_t blink = 0;
    std::uint8_t confirmed = 0;
    std::uint8_t chosen = 0;
    std::uint8_t state = kChoosing;
    std::uint8_t row = 0;
    std::uint8_t rows = 0;
    std::uint8_t blink_bit = 0;
    std::uint16_t cursor_flash = 0;
    std::uint8_t team_mask = 0;
    std::uint8_t slot = 0;
    std::uint8_t last_slot = 0;

    bool operator==(const VsCursor&) const = default;
};

struct VsSelect {
    std::array<VsCursor, 2> cursors;
    std::vector<std::uint8_t> cues;
    std::uint8_t flag = 0;
    std::array<std::uint8_t, 2 * kTeamSlots> teams{};  // player p's slots at 5 p .. 5 p + 4
    std::uint8_t state = 0;                            // kSelectDone once both have confirmed
    title::FadeRamp fade;
    bool fade_active = false;
    std::uint8_t fade_level = 0;
    std::uint8_t team_size = 1;  // 1, 3 or 5

    bool operator==(const VsSelect&) const = default;
};

// Both rosters (the saves' battle records; a record of kind 0 is empty) and
// a team size of 1 to 5; fading in from black over 11 steps.
VsSelect build_rosters(std::span<const game_state::BattleRecord> first,
                       std::span<const game_state::BattleRecord> second, std::uint8_t team_size);

// Player p's team: the entry indices of its first `team_size` slots.
Bytes team(const VsSelect& select, std::size_t player);

// One frame of both players' picks: player 1's pad bits in the low 16 bits
// of `pad`, player 2's in the high 16. Nothing once done; the select is done
// once both players have confirmed their teams.
void select_step(VsSelect& select, std::uint32_t pad);

// A creature's 16 x 16 portrait: frame F of the 4-bit page 14 (sixteen to a
// row) in the palette at the start of row 480; the empty frame a dark fill.
vs_select::SpriteCmd portrait_cmd(std::uint8_t frame, std::int32_t x, std::int32_t y);
vs_select::SpriteCmd empty_portrait_cmd(std::int32_t x, std::int32_t y);
inline constexpr std::uint32_t kEmptyPortrait = 0x202020;  // 0xRRGGBB

// A Battle Mode fighter as the tournament run sets a battle up from it.
struct VersusFighter {
    std::array<std::uint8_t, 16> moves{};  // the kind's technique ids, 255 none
    std::uint16_t hp = 0;
    std::uint16_t mp = 0;
    std::int16_t offense = 0;
    std::int16_t defense = 0;
    std::int16_t speed = 0;
    std::int16_t brains = 0;
    std::int16_t further = 0;  // the discipline
    std::uint8_t kind = 0;
    std::array<std::uint8_t, 3> commands{};  // command moves, 255 none

    bool operator==(const VersusFighter&) const = default;
};

// The fighter of a save's battle record: its HP and MP (none below 0), the
// four stats, the discipline as the further value, the kind and the three
// command moves as they are stored; its move list the first sixteen bytes
// of the kind's technique row (all 255 without a row). A save keeps no other
// fighter values, so this is the whole of the record.
VersusFighter versus_fighter(const game_state::BattleRecord& record, const moves::TypeRow* kind_row);

// What the select screen shows: the menus while they are open, else the
// select.
struct SelectScreen {
    const vs_select::VsMenu* menu = nullptr;
    const VsSelect* select = nullptr;
    std::array<std::span<const game_state::BattleRecord>, 2> rosters;
};

// The screen on a fresh 320 x 240 canvas as RGBA8: each player's panel side
// by side with the roster grid (its cursor row lit), the team slots with
// the chosen creatures' portraits and names, and the line of a complete or
// confirmed team; or the choice window of the open menu. A texel the VRAM
// cannot give is returned as the error.
Result<Bytes> render(const SelectScreen& screen, const VsZendrakTables& tables, const font::Font& font,
                     const vram::Vram& vram);

}  // namespace kq::vs_zendrak
