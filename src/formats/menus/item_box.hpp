#pragma once
// The item box, the bag screen of the field and of battles: the bag's slots
// in two columns with a description window below, a cursor over the slots
// and four actions on the slot under it (use, move, sort, throw away). The
// box edits the bag in place; using an item is left to its owner.
//
// Also the item icons (the 16 x 16 cells of the icon sheet on texture page
// 5, 4-bit texels at VRAM x 320, y 0, drawn in the item's own palette),
// which the field's item props show too.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "base/error.hpp"
#include "formats/psx/vram.hpp"
#include "formats/state/game_state.hpp"
#include "formats/text/dialogue.hpp"
#include "formats/text/font.hpp"

namespace kq::item_box {

using Bytes = std::vector<std::uint8_t>;
using dialogue::PixelRect;
using game_state::Inventory;

// ---------------------------------------------------------------------------
// Tables

// Use classes: where an item can be used.
inline constexpr std::uint8_t kUseField = 0;
inline constexpr std::uint8_t kUseBattle = 1;
inline constexpr std::uint8_t kUseBoth = 2;  // any other value: nowhere

// One item record (12 bytes in the game's item table: price i32 at 0, merit
// price i16 at 4, category u16 at 6, use class at 8, discard (the shop's
// sell byte) at 9, palette row at 10).
struct ItemRecord {
    std::uint16_t category = 0;    // the sort category
    std::uint8_t use_class = 0;    // kUseField, kUseBattle, kUseBoth or nowhere
    std::uint8_t discard = 0;      // 1: may be thrown away (and sold)
    std::uint8_t palette_row = 0;  // the icon's palette row
    std::int32_t price = 0;        // in money, at the shops
    std::int16_t merit_price = 0;  // in merit, at the merit counter

    bool operator==(const ItemRecord&) const = default;
};

struct ItemBoxTables {
    std::vector<ItemRecord> items;      // by item type; a type past the end has no record
    std::vector<Bytes> descriptions;    // line k of type t is entry 2 t + k
    std::vector<Bytes> names;           // by item type
    std::array<Bytes, 4> action_words;  // use, move, sort, throw away
    std::array<Bytes, 3> sort_words;
    Bytes confirm_yes;
    Bytes confirm_no;
    Bytes confirm_question;
    std::array<std::array<std::uint8_t, 6>, 3> sort_keys{};  // row m: the categories order m gathers, in turn

    bool operator==(const ItemBoxTables&) const = default;
};

// The record of `type`, or none.
const ItemRecord* item_record(const ItemBoxTables& tables, std::uint8_t type);

// Whether `type` can be used here: in the field an item of class 0 or 2 or
// one without a record, in battle one with a record of class 1 or 2; never
// an empty slot.
bool usable(const ItemBoxTables& tables, std::uint8_t type, bool in_battle);

// Whether `type` may be thrown away: never in battle, from an empty slot or
// without a record; else by the record's discard flag.
bool discardable(const ItemBoxTables& tables, std::uint8_t type, bool in_battle);

// Sorts the usable slots in order `order` (row min(order, 2) of the sort
// keys): for each key in turn the types of that category in ascending order
// (a type without a record counts as category 0), each type once; the
// other items and the empty slots end up behind them. Slots move whole
// (type, amount and display order).
void sort_bag(Inventory& bag, const ItemBoxTables& tables, std::uint8_t order);

// ---------------------------------------------------------------------------
// The box

inline constexpr std::size_t kListWindow = 0;
inline constexpr std::size_t kDescriptionWindow = 1;
inline constexpr std::size_t kActionWindow = 2;
inline constexpr std::size_t kPopupWindow = 3;  // the sort menu or the throw-away question

inline constexpr std::int32_t kWindowShown = 0;  // shown without animation
inline constexpr std::int32_t kWindowAnimated = 1;
inline constexpr std::int32_t kWindowClosed = 2;

struct ItemWindow {
    std::int32_t state = kWindowClosed;
    PixelRect start;   // where the animation starts
    PixelRect target;  // the fully open window
    bool closing = false;
    std::uint8_t step = 0;  // 0..5; an animated window is open at 5

    bool operator==(const ItemWindow&) const = default;
};

// Not closed, not closing, and shown or fully open.
bool settled(const ItemWindow& window);

// What ItemBox::draw leaves for the renderer: the window's rectangle while
// it animates this frame.
struct DrawnRect {
    bool animating = false;
    PixelRect rect;

    bool operator==(const DrawnRect&) const = default;
};

// Where the box opens from: kind 1 grows the list out of the rectangle and
// shrinks it back into it; any other kind shows the list at once.
struct ItemBoxOrigin {
    std::int32_t kind = 0;
    PixelRect rect;

    bool operator==(const ItemBoxOrigin&) const = default;
};

// Cue codes the box queues for its owner.
inline constexpr std::uint8_t kCueOpened = 0;
inline constexpr std::uint8_t kCueClosing = 1;
inline constexpr std::uint8_t kCueMoved = 2;
inline constexpr std::uint8_t kCueMoveCancelled = 3;
inline constexpr std::uint8_t kCueSwapped = 4;

// Phases.
inline constexpr std::uint8_t kPhaseBrowsing = 0;
inline constexpr std::uint8_t kPhaseOpening = 1;
inline constexpr std::uint8_t kPhaseClosing = 2;
inline constexpr std::uint8_t kPhaseActionMenu = 3;
inline constexpr std::uint8_t kPhaseActionClosing = 4;
inline constexpr std::uint8_t kPhaseUse = 5;
inline constexpr std::uint8_t kPhaseMovePending = 6;
inline constexpr std::uint8_t kPhaseThrowAway = 7;
inline constexpr std::uint8_t kPhaseSortMenu = 8;
inline constexpr std::uint8_t kPhaseSortClosing = 9;
inline constexpr std::uint8_t kPhaseSorted = 11;  // 11, 12, 13 for orders 0, 1, 2
inline constexpr std::uint8_t kPhaseQuestion = 14;
inline constexpr std::uint8_t kPhaseQuestionClosing = 15;

// Results of ItemBox::update.
inline constexpr std::uint8_t kResultClosed = 0;
inline constexpr std::uint8_t kResultUse = 1;
inline constexpr std::uint8_t kResultOpen = 2;

struct UpdateResult {
    std::uint8_t result = kResultOpen;
    std::uint8_t item = 255;  // the item to use with kResultUse

    bool operator==(const UpdateResult&) const = default;
};

// Frames of an unchanged held word after which Up and Down (and the menu
// cursors) repeat every frame.
inline constexpr std::int32_t kRepeatFrames = 11;

struct ItemBox {
    std::int64_t entity = 0;         // the owner's: -1 marks an empty place
    font::TextLayer text;            // names, words and the description lines
    std::vector<std::uint8_t> cues;  // drained by the owner each frame
    std::array<DrawnRect, 4> drawn_rects{};
    std::array<ItemWindow, 4> windows{};  // list, description, action menu, pop-up
    ItemBoxOrigin origin;
    std::int32_t repeat = 0;  // frames of an unchanged held word
    bool description_drawn = false;
    std::uint8_t description_slot = 0;  // the slot whose description the text layer holds
    std::int16_t top_row = 0;           // the first visible row
    std::uint16_t last_held = 0;
    bool move_pending = false;
    bool in_battle = false;
    std::uint8_t move_slot = 0;
    std::uint8_t sort_cursor = 0;     // 0..2
    std::uint8_t confirm_cursor = 1;  // 0 yes, 1 no
    std::uint8_t phase = kPhaseOpening;
    std::uint8_t cursor = 0;         // the slot under the cursor
    std::uint8_t action_cursor = 0;  // 0 use, 1 move, 2 sort, 3 throw away

    // One frame of input: Cross and Triangle act on the topmost settled
    // window, the phase runs, then the active cursor moves.
    UpdateResult update(std::uint16_t pressed, std::uint16_t held, Inventory& bag, const ItemBoxTables& tables,
                        const font::Font& font);

    // One frame of the windows' animation, then the description lines of
    // the item under the cursor when the text layer does not hold them yet.
    // Returns the cursor.
    std::uint8_t draw(const Inventory& bag, const ItemBoxTables& tables, const font::Font& font);
};

// A new box over the bag: each used slot's display order becomes its slot
// number and its name (when the type has a record and a name) is drawn at
// (0, 12 (i / 2)) or, for an odd slot, (96, 12 (i / 2)); action word j at
// (192, 12 j). Every window starts closed, the phase is opening.
ItemBox render_names(Inventory& bag, const ItemBoxTables& tables, const font::Font& font,
                     std::span<const Bytes> action_words, ItemBoxOrigin origin);

// ---------------------------------------------------------------------------
// Drawing and the mouse

// The box's frame, window by window (list, description, action menu,
// pop-up): an animating window as the outline of this frame's rectangle, a
// settled one as a message window with its content, as 320 x 240 RGBA8
// bytes. A failed texel read of an icon or a digit is the failure.
Result<Bytes> render(const ItemBox& box, const Inventory& bag, const ItemBoxTables& tables, const font::Font& font,
                     const vram::Vram& vram);

struct BoxPick {
    bool hit = false;
    std::uint8_t value = 0;  // the slot, the action, the sort order or the answer

    bool operator==(const BoxPick&) const = default;
};

// The mouse over the topmost control that is open: the pop-up, else the
// action menu, else the list; only a settled control answers. A hit on
// another entry moves that control's cursor there (cue 2).
BoxPick pick_at_cursor(ItemBox& box, const Inventory& bag, dialogue::Point point);

// The scroll bar at the right edge of the list rectangle: the track, and a
// thumb `visible` / `total` of its length at row `top`. With a total of 0
// only the track is drawn; a thumb never leaves the track.
void draw_scroll_bar(dialogue::Canvas& canvas, PixelRect rect, std::int32_t visible, std::int32_t total,
                     std::int32_t top);

// An amount of at most two digits, the units at x + 6 and the tens at x,
// in the colour word `colour` (0x808080 leaves the digits as they are).
Status draw_amount(dialogue::Canvas& canvas, const vram::Vram& vram, dialogue::Point at, std::uint8_t amount,
                   std::uint32_t colour);

// Little-endian records of nine i16 (18 bytes) and five i32 (20 bytes); a
// shorter slice is an error naming the record.
Result<std::array<std::int16_t, 9>> read_i16x9(std::span<const std::uint8_t> bytes);
Result<std::array<std::int32_t, 5>> read_i32x5(std::span<const std::uint8_t> bytes);

// ---------------------------------------------------------------------------
// Icons

inline constexpr std::uint16_t kIconPage = dialogue::kItemIconPage;
// Palette row p of the icons is the palette word kIconClut + 64 p (VRAM x
// 224, row 488 + p).
inline constexpr std::uint16_t kIconClut = dialogue::kItemIconClut;
inline constexpr std::uint32_t kIconSide = 16;

struct IconImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;  // rows top to bottom
};

// The icon of `item`: its cell (column item & 15, row item >> 4) drawn with
// its palette row (`palette_rows[item]`, the first palette for an item past
// the table) at neutral tint onto a 16 x 16 picture, 15 wide in the sheet's
// last column and 15 high for items 240 and up (texel 0 stays clear), then
// cropped to width x height (each at most 16). Fails with the texel
// reader's error.
Result<IconImage> icon_image(std::uint8_t item, std::uint32_t width, std::uint32_t height,
                             std::span<const std::uint8_t> palette_rows, const vram::Vram& vram);

// The same with the palette row of the item's record (the first palette for
// a type without one).
Result<IconImage> icon_image(std::uint8_t item, std::uint32_t width, std::uint32_t height, const ItemBoxTables& tables,
                             const vram::Vram& vram);

// Draws the icon of `item` in palette row `palette_row` with its top-left
// corner at (x, y).
Status draw_icon(dialogue::Canvas& canvas, const vram::Vram& vram, std::uint8_t item, std::uint8_t palette_row,
                 dialogue::Point at);

}  // namespace kq::item_box
