#pragma once
// The title main menu and every save-slot screen in the manner of a 15-block
// memory card (continue, delete, save, the two players' picks of the battle
// mode, the field's save prompt and the prompts of the ending): the texts and
// layout tables read once from the boot executable, the screen state machine
// driven by the pad word, and its drawing. The menu never touches a file: its
// owner reads the results once it has closed and loads, writes or deletes.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "base/error.hpp"
#include "formats/menus/title.hpp"
#include "formats/psx/pad.hpp"
#include "formats/state/game_state.hpp"
#include "formats/text/dialogue.hpp"
#include "formats/text/font.hpp"

namespace kq::main_menu {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint32_t kCursorListsAddress = 0x80137840;  // 22 records of 16 bytes
inline constexpr std::uint32_t kScreenListsAddress = 0x801379a0;  // 72 signed bytes
inline constexpr std::uint32_t kTintsAddress = 0x801377c0;        // 4 records of 4 bytes
inline constexpr std::uint32_t kMenuTextsTable = 0x801379f0;      // 4 pointers
inline constexpr std::uint32_t kScreenTitlesTable = 0x80137a00;   // 8 pointers
inline constexpr std::uint32_t kConfirmText = 0x801371b0;
inline constexpr std::uint32_t kFieldPromptTexts[2] = {0x80137290, 0x8013729c};
inline constexpr std::uint32_t kEndingPromptTexts[2] = {0x801375fc, 0x80137620};
inline constexpr std::uint32_t kClearTexts[24] = {
    0x8013740c, 0x8013b61c, 0x8013b624, 0x8013b62c, 0x8013b634, 0x8013b63c, 0x8013b644, 0x8013b64c,
    0x8013b654, 0x80137418, 0x80137454, 0x80137750, 0x80137494, 0x801374bc, 0x801374ec, 0x80137514,
    0x80137548, 0x8013b65c, 0x8013b660, 0x80137630, 0x80137658, 0x8013766c, 0x80137694, 0x801376bc,
};
inline constexpr std::uint32_t kNumberLabelsAddress = 0x801377e0;  // 16 records of 6 bytes
inline constexpr std::size_t kCursorListCount = 22;

// The eight texts of `load_exe_texts`: two texts, then a table of six.
inline constexpr std::uint32_t kExeTextAddresses[2] = {0x8013b81c, 0x8013b824};
inline constexpr std::uint32_t kExeTextTable = 0x8012c880;

// One menu list: its cursor box and scroll state.
struct CursorList {
    std::int16_t row_height = 0;
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::int16_t width = 0;
    std::int16_t height = 0;
    std::uint8_t cursor = 0;
    std::uint8_t count = 0;
    std::uint8_t default_cursor = 0;
    std::uint8_t scroll = 0;
    std::uint8_t max_scroll = 0;

    bool operator==(const CursorList&) const = default;
};

using Tint = std::array<std::uint8_t, 3>;  // R, G, B

// The glyph codes of a number's tens and units digit (0 = none).
struct NumberLabel {
    std::uint16_t tens = 0;
    std::uint16_t units = 0;

    bool operator==(const NumberLabel&) const = default;
};

struct MainMenuTables {
    std::array<CursorList, kCursorListCount> cursor_lists{};
    std::array<std::int8_t, 72> screen_lists{};  // list number by screen code; negative: none
    std::array<Tint, 4> tints{};
    std::vector<Bytes> menu_texts;     // 4
    std::vector<Bytes> screen_titles;  // 8
    Bytes confirm_text;
    std::vector<Bytes> field_prompt_texts;   // 2
    std::vector<Bytes> ending_prompt_texts;  // 2
    std::vector<Bytes> clear_texts;          // 24; entry 22 "for battle.", entry 23 empty
    std::array<NumberLabel, 16> number_labels{};

    bool operator==(const MainMenuTables&) const = default;
};

// The records of one table as a list; the first failed record ends the
// gathering and its error is the result.
template <typename T>
Result<std::vector<T>> collect_records(std::span<const Result<T>> results) {
    std::vector<T> out;
    out.reserve(results.size());
    for (const Result<T>& r : results) {
        if (!r) return std::unexpected(r.error());
        out.push_back(*r);
    }
    return out;
}

// R, G, B of each 4-byte record (the caller passes at least 16 bytes).
std::array<Tint, 4> read_tints(std::span<const std::uint8_t> bytes16);

// Checks the executable's header, then reads the tables in the order of the
// fields above; a table or text outside the executable fails with the
// reader's message.
Result<MainMenuTables> load_tables(std::span<const std::uint8_t> exe_bytes);

// The texts at 0x8013b81c and 0x8013b824, then the six texts of the pointer
// table at 0x8012c880: eight texts.
Result<std::vector<Bytes>> load_exe_texts(std::span<const std::uint8_t> exe_bytes);

// `digits` glyph codes of `value`, the highest digit first: a zero before
// the first other digit is the blank glyph (the tens code of label 0), every
// other digit the units code of the label of that digit; the last digit is
// always written.
Bytes format_number(const MainMenuTables& tables, std::int64_t value, std::uint32_t digits);

// The texts joined end to end.
Bytes concat_texts(std::span<const Bytes> parts);

// ---------------------------------------------------------------------------
// The menu

inline constexpr std::size_t kSlots = 15;

// Pad bits the screens read.
using pad::kPadCircle;
using pad::kPadCross;
using pad::kPadDown;
using pad::kPadLeft;
using pad::kPadRight;
using pad::kPadSquare;
using pad::kPadStart;
using pad::kPadTriangle;
using pad::kPadUp;

// Sound cues the menu queues.
inline constexpr std::uint8_t kCueMoved = 2;
inline constexpr std::uint8_t kCueConfirm = 3;
inline constexpr std::uint8_t kCueCancel = 4;

// Screen codes.
inline constexpr std::int16_t kScreenClosed = -1;
inline constexpr std::int16_t kScreenNotEntered = -2;
inline constexpr std::int16_t kScreenMain = 0;
inline constexpr std::int16_t kScreenClosing = 9;
inline constexpr std::int16_t kScreenSlots = 23;
inline constexpr std::int16_t kScreenConfirm = 24;
inline constexpr std::int16_t kScreenFieldSave = 40;
inline constexpr std::int16_t kScreenBattlePicked = 56;
inline constexpr std::int16_t kScreenClearQuestion = 60;
inline constexpr std::int16_t kScreenClearEntries = 61;
inline constexpr std::int16_t kScreenClearConfirm = 62;
inline constexpr std::int16_t kScreenEndingSave = 69;
inline constexpr std::int16_t kScreenClearMessage = 70;

// What the slot list is for.
inline constexpr std::uint8_t kPurposeContinue = 1;
inline constexpr std::uint8_t kPurposeDelete = 2;
inline constexpr std::uint8_t kPurposeSave = 3;
inline constexpr std::uint8_t kPurposeBattle = 5;

// The menu's mode, and as a result: 1 after a slot was chosen to continue.
inline constexpr std::uint8_t kModeTitle = 0;
inline constexpr std::uint8_t kModeField = 1;
inline constexpr std::uint8_t kModeEnding = 2;

// The two lines of a save's slot.
struct SlotText {
    Bytes first;
    Bytes second;

    bool operator==(const SlotText&) const = default;
};

// What the ending hands to its save screens: whether they open with the
// message (screen 70) rather than the question (60), the names of the stored
// blocks shown ten at a time on screen 61 (absent: an empty block), and the
// text set into the message.
struct ClearRecord {
    bool message_first = false;
    std::vector<std::optional<Bytes>> entries;
    Bytes message;

    bool operator==(const ClearRecord&) const = default;
};

// A battle-mode roster: the save's battle records; a record counts as an
// entry when its kind byte is not zero.
using Roster = std::vector<game_state::BattleRecord>;

struct MainMenu {
    std::optional<std::uint8_t> save_request;    // slot to write the current game into
    std::optional<std::uint8_t> delete_request;  // slot whose file is to be deleted
    std::array<CursorList, kCursorListCount> cursor_lists{};
    font::TextLayer image;           // the current screen's texts
    std::vector<std::uint8_t> cues;  // drained by the owner each frame
    std::array<std::optional<Roster>, kSlots> slot_rosters;
    std::array<Roster, 2> chosen_rosters;
    std::array<std::optional<SlotText>, kSlots> slot_info;  // absent: an empty slot
    std::array<Bytes, kSlots> slot_dates;                   // "Year {} Day {}" in game text
    std::optional<ClearRecord> clear_record;
    std::int64_t chosen_entry = 0;  // the entry picked on screen 61
    std::uint8_t player = 0;        // whose save the battle mode picks
    // The battle-mode picks of players 1 and 2, then the slot of the current
    // operation.
    std::array<std::uint8_t, 3> chosen_slots{};
    std::uint32_t frame_count = 0;  // frames since the screen was entered
    std::int32_t scroll_anim = 0;   // the slot list's scroll in tenths of a row
    bool fade_active = false;
    std::uint8_t fade_level = 0;
    std::int16_t screen = kScreenClosed;
    std::int16_t next_screen = kScreenMain;
    title::FadeRamp fade;
    std::int16_t return_screen = 0;  // where Triangle on the slot list goes
    bool closing = false;            // the fade to black after closing runs
    bool loaded = false;             // a save or load choice was made
    bool cleared = false;            // screen 62 was confirmed
    bool battle_ready = false;       // both battle-mode saves were picked
    std::uint8_t mode = kModeTitle;
    std::uint8_t purpose = 0;

    // The title's menu: everything empty, the slot lists all empty, screen 0
    // entered on the first step, the ramp brightening.
    static MainMenu create(const std::array<CursorList, kCursorListCount>& cursor_lists);
    // The ending's save prompt (screen 69).
    static MainMenu new_ending_prompt(const std::array<CursorList, kCursorListCount>& cursor_lists);
    // The save prompt opened from the field (screen 40).
    static MainMenu new_field_save(const std::array<CursorList, kCursorListCount>& cursor_lists);
    // The ending's clear-data screens: the message (70) or the question (60).
    static MainMenu new_clear_save(const std::array<CursorList, kCursorListCount>& cursor_lists, ClearRecord record);

    std::uint8_t selected_slot() const { return chosen_slots[2]; }

    // One input step with the frame's newly pressed pad bits.
    void step(const MainMenuTables& tables, const font::Font& font, std::uint16_t pads);
    // One step; true once the menu has closed.
    bool update(const MainMenuTables& tables, const font::Font& font, std::uint16_t pads);

    struct FadeResult {
        bool finished = false;  // closed, or the ramp to black has run 40 frames
        bool closed = false;

        bool operator==(const FadeResult&) const = default;
    };
    // The title's frame: the step (none once closing), one ramp step, and the
    // ramp to black once the menu has closed.
    FadeResult update_with_fade(const MainMenuTables& tables, const font::Font& font, std::uint16_t pads);

    // Draws slot `slot` into its band of the text layer (nothing for a slot
    // outside 0..14).
    void draw_slot_row(const MainMenuTables& tables, const font::Font& font, std::int64_t slot);
    // Draws the ten clear-data entries from the entry list's scroll.
    void draw_entry_page(const MainMenuTables& tables, const font::Font& font);

    // A new 320 x 240 RGBA8 image with the current screen drawn on it.
    Bytes render(const MainMenuTables& tables, const font::Font& font,
                 const std::optional<dialogue::WindowCorners>& corners = std::nullopt) const;
    // The current screen drawn over the backdrop (320 x 240 RGBA8); without a
    // backdrop, or with one of another size, an error and nothing drawn.
    Status render_into(const MainMenuTables& tables, const font::Font& font, Bytes* backdrop,
                       const std::optional<dialogue::WindowCorners>& corners = std::nullopt) const;
    // Draws the current screen's windows, texts and cursor box onto a 320 x
    // 240 RGBA8 image; nothing for a closed screen or one without a list.
    void draw(std::span<std::uint8_t> image, const MainMenuTables& tables, const font::Font& font,
              const std::optional<dialogue::WindowCorners>& corners) const;

    bool operator==(const MainMenu&) const = default;
};

// The list number of a screen: its byte of the screen-to-list table when
// that names one of the 22 lists; none for a negative code, one beyond the
// table, or a byte naming no list.
std::optional<std::size_t> screen_list(const MainMenuTables& tables, std::int16_t screen);

// Whether `slot` can be chosen for the menu's current purpose.
bool slot_selectable(const MainMenu& menu, std::int64_t slot);

struct Pick {
    std::uint8_t code = 0;  // 1 a row hit, 0 none, 2 not a list
    std::uint8_t row = 0;

    bool operator==(const Pick&) const = default;
};

// The mouse at screen pixel `point`: code 2 without a screen list or with a
// list of fewer than 2 rows; 0 when no row of the cursor box is hit; 1 and
// the row, which becomes the cursor (cue 2 when it moved).
Pick pick_at_cursor(MainMenu& menu, const MainMenuTables& tables, dialogue::Point point);

// A rectangle of the menu's text layer copied onto the image, its colour
// indices through the font's palette and tint `palette` of the tables.
struct MenuPiece {
    std::int32_t src_x = 0;
    std::int32_t src_y = 0;
    std::int32_t dst_x = 0;
    std::int32_t dst_y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint8_t palette = 0;  // 0..3; 1 dims what cannot be chosen
};

// A bevelled window with its pieces of text.
struct MenuWindow {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<MenuPiece> pieces;
};

// Draws the window on a 320 x 240 RGBA8 image: the blue gradient body (only
// when the window is at least 7 wide and high), the border, the corner
// pieces' non-zero texels when given, and the pieces; pixels outside the
// image are skipped.
void draw_menu_window(std::span<std::uint8_t> image, const MenuWindow& window, const MainMenuTables& tables,
                      const font::Font& font, const font::TextLayer& layer,
                      const std::optional<dialogue::WindowCorners>& corners);

// A DDA line from `from` to `to` (both ends) on a 320 x 240 RGBA8 image in
// the colour (R, G, B), opaque; pixels outside the image are skipped.
void draw_line_rgba(std::span<std::uint8_t> image, dialogue::Point from, dialogue::Point to, Tint colour);

}  // namespace kq::main_menu
