#pragma once
// The creature status view: the partner's status on page 0 and its moves on
// page 1, where the learned moves stand in a grid and up to three are set as
// the partner's battle moves. The module holds the view's tables (read once
// from the boot executable), the open view with its input step and its
// staged redraw of the text image, the draw-list routines that place its
// pictures, and the renderer of its 320 x 240 frame.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "base/error.hpp"
#include "formats/battle/moves.hpp"
#include "formats/psx/pad.hpp"
#include "formats/psx/vram.hpp"
#include "formats/state/game_state.hpp"
#include "formats/text/box_animation.hpp"
#include "formats/text/dialogue.hpp"
#include "formats/text/font.hpp"
#include "formats/text/overlay_draw.hpp"

namespace kq::zendrak_view {

using Bytes = std::vector<std::uint8_t>;
template <std::size_t N>
using Block = std::array<std::uint8_t, N>;

// ---------------------------------------------------------------------------
// Tables

struct ZendrakViewTables {
    Block<56> layout{};                        // 0x8012c374
    Block<168> block_168{};                    // 0x8012bf90
    Block<21> byte_fields{};                   // 0x8012b984
    std::array<Block<8>, 13> values_13{};      // 0x8012bf28
    std::array<Block<10>, 6> records_6{};      // 0x8012bbb0
    Block<104> record_104{};                   // 0x8012be28
    std::array<Block<10>, 12> records_12{};    // 0x8012bc28
    std::array<Block<8>, 4> values_4{};        // 0x8012bca0
    std::array<Block<10>, 18> records_18_a{};  // 0x8012bcc0
    std::array<Block<10>, 18> records_18_b{};  // 0x8012bd74
    std::array<Block<8>, 12> records_12x8{};   // 0x8012be90
    std::array<Block<8>, 7> values_7{};        // 0x8012bef0
    Block<2> two_bytes{};                      // 0x8013b370
    std::array<std::int32_t, 6> words_i32{};   // 0x8012b99c
    std::vector<Bytes> page_texts;             // 8, table at 0x8012c3bc
    std::vector<Bytes> texts_6;                // 6, table at 0x8012c880
    Bytes text;                                // 0x8012c898
    std::vector<Bytes> texts_10;               // 10, table at 0x8012c3dc
    std::array<std::uint32_t, 6> words_a{};    // 0x8012adbc
    std::array<std::uint32_t, 6> words_b{};    // 0x8012ad9c

    bool operator==(const ZendrakViewTables&) const = default;
};

// Checks the executable's header, then reads the tables in the order of the
// fields above; the first failing read ends the load with its message.
Result<ZendrakViewTables> load_tables(std::span<const std::uint8_t> exe_bytes);

// The records the drawing reads out of the stored blocks; both status views
// use these shapes.

// A VRAM picture: 8 bytes, x i16, y i16 (centre-relative), width, height,
// and the texel word stored less 0x8000.
struct SpriteRecord {
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::uint8_t width = 0;
    std::uint8_t height = 0;
    std::uint16_t texel = 0;  // the stored word plus 0x8000, wrapping

    bool operator==(const SpriteRecord&) const = default;
};
// A text block: x i16, y i16 (centre-relative), width, then the layer column
// and row it is copied from.
struct LabelRecord {
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::uint8_t width = 0;
    std::uint8_t column = 0;
    std::uint8_t row = 0;

    bool operator==(const LabelRecord&) const = default;
};
// A line: two centre-relative points (i16 each) and a flag byte (0 dark).
struct LineRecord {
    std::int16_t x1 = 0;
    std::int16_t y1 = 0;
    std::int16_t x2 = 0;
    std::int16_t y2 = 0;
    std::uint8_t flag = 0;

    bool operator==(const LineRecord&) const = default;
};
// A rectangle in canvas coordinates: x, y, width, height (i16 each).
struct RectRecord {
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::int16_t width = 0;
    std::int16_t height = 0;

    bool operator==(const RectRecord&) const = default;
};

SpriteRecord sprite_record(std::span<const std::uint8_t> bytes);
LabelRecord label_record(std::span<const std::uint8_t> bytes);
LineRecord line_record(std::span<const std::uint8_t> bytes);
RectRecord rect_record(std::span<const std::uint8_t> bytes);
// A line from two packed points (x in the low, y in the high 16 bits);
// these lines carry no flag and are dark.
LineRecord packed_line(std::uint32_t from, std::uint32_t to);

// What the renderer reads of the tables, by name.
struct CreatureViewLayout {
    std::array<std::uint8_t, 2> tab_tints{};  // the inactive tint index of tab 0 and tab 1
    std::array<RectRecord, 13> status_panels{};
    std::array<LabelRecord, 7> status_labels{};
    std::array<SpriteRecord, 21> status_sprites{};
    std::array<std::uint8_t, 21> status_sprite_rows{};  // a CLUT row for each status sprite
    std::array<std::int32_t, 6> condition_masks{};
    std::array<SpriteRecord, 13> move_sprites{};
    std::array<SpriteRecord, 4> grid_frames{};
    std::array<LineRecord, 6> status_lines{};
    std::array<LineRecord, 3> move_list_lines{};
    std::array<LineRecord, 3> summary_lines{};  // sub-mode 1
    std::array<LineRecord, 12> grid_lines{};
    std::array<std::array<LineRecord, 18>, 2> detail_lines{};
    std::array<LabelRecord, 6> legend_labels{};
    std::array<SpriteRecord, 7> legend_sprites{};

    bool operator==(const CreatureViewLayout&) const = default;
};

CreatureViewLayout creature_view_layout(const ZendrakViewTables& tables);

// ---------------------------------------------------------------------------
// The partner as the view shows it

// One of the partner's move slots.
struct MoveSlot {
    std::uint8_t move = 0;   // the move id
    std::int16_t power = 0;  // of the move's entry
    std::uint8_t cost = 0;   // in units of 3 MP
    std::uint8_t range = 0;  // byte 7 of the move's entry (0: no mark)
    std::uint8_t kind = 0;   // the move's kind (0: no icon)
    Bytes name;

    bool operator==(const MoveSlot&) const = default;
};

inline constexpr std::uint8_t kNoType = 0xFF;

// The partner's display record (built by the world from the game state and
// the data set).
struct PartnerInfo {
    Bytes name;
    Bytes kind_name;
    std::array<std::optional<MoveSlot>, 4> moves;  // the first three are the battle moves
    std::uint64_t learned = 0;                     // bit n: move n is learned
    std::array<std::uint8_t, 16> learnable{};      // the 16 move ids the kind can learn
    std::uint32_t condition = 0;
    std::array<std::uint8_t, 3> highlighted{0xFF, 0xFF, 0xFF};  // above 57: none
    std::int16_t hp = 0;
    std::int16_t max_hp = 0;
    std::int16_t mp = 0;
    std::int16_t max_mp = 0;
    std::int16_t offense = 0;
    std::int16_t defense = 0;
    std::int16_t speed = 0;
    std::int16_t brains = 0;
    std::int16_t weight = 0;
    std::int16_t age = 0;
    std::int16_t happiness = 0;
    std::int16_t discipline = 0;
    std::int16_t virus = 0;
    std::uint8_t stage = 0;
    std::uint8_t attribute = 0;
    std::array<std::uint8_t, 3> types{kNoType, kNoType, kNoType};
    std::uint8_t lives = 0;

    bool operator==(const PartnerInfo&) const = default;
};

// ---------------------------------------------------------------------------
// The open view

inline constexpr std::uint8_t kPageStatus = 0;
inline constexpr std::uint8_t kPageMoves = 1;

// Stages of page 1 (page 0 is built in stage 0 and shown in stage 1).
inline constexpr std::uint8_t kStageBuild = 0;
inline constexpr std::uint8_t kStageIdle = 1;
inline constexpr std::uint8_t kStageSlideOut = 2;  // into the grid: out ..
inline constexpr std::uint8_t kStageSlideIn = 3;   // .. and back in
inline constexpr std::uint8_t kStageLeaveOut = 4;  // out of the grid: out ..
inline constexpr std::uint8_t kStageLeaveIn = 5;   // .. and back in
inline constexpr std::uint8_t kStageGrid = 6;
inline constexpr std::uint8_t kStageList = 7;  // the move list being drawn
inline constexpr std::uint8_t kStageListShown = 8;
inline constexpr std::uint8_t kStageRebuildGrid = 9;  // page 1 built again, then the grid

inline constexpr std::int32_t kScrollRest = 190;  // the panel's left edge at rest
inline constexpr std::int32_t kScrollStep = 39;
inline constexpr std::int32_t kGridX = 115;  // the first cell's cursor position
inline constexpr std::int32_t kGridY = 111;
inline constexpr std::int32_t kCellWidth = 18;
inline constexpr std::int32_t kCellHeight = 15;

inline constexpr std::uint8_t kCueOpened = 0;
inline constexpr std::uint8_t kCueClosing = 1;
inline constexpr std::uint8_t kCueMoved = 2;
inline constexpr std::uint8_t kCueAccepted = 3;
inline constexpr std::uint8_t kCueRefused = 4;

using pad::kPadCross;
using pad::kPadDown;
using pad::kPadLeft;
using pad::kPadRight;
using pad::kPadSquare;
using pad::kPadTriangle;
using pad::kPadUp;

constexpr std::int32_t pack_cursor(std::int32_t x, std::int32_t y) {
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(x) & 0xffffu) | (static_cast<std::uint32_t>(y) << 16));
}
constexpr std::int32_t cursor_x(std::int32_t c) {
    return static_cast<std::int16_t>(static_cast<std::uint32_t>(c) & 0xffffu);
}
constexpr std::int32_t cursor_y(std::int32_t c) {
    return static_cast<std::int16_t>(static_cast<std::uint32_t>(c) >> 16);
}

struct ZendrakView {
    std::vector<std::uint8_t> cues;  // cue codes for the scene
    // The text image. Rows 24..223 are the page area; the tab labels in rows
    // 0..23 stay, and the digit strip lies at row 240.
    font::TextLayer image;
    scene_view::WindowBox window;  // the window animation with its closing flag and step
    dialogue::PixelRect rect;      // the window as the scene draws it this frame
    std::uint8_t page = kPageStatus;
    std::uint8_t stage = kStageBuild;
    std::uint8_t build = 0;
    std::int32_t scroll_x = kScrollRest;
    std::int32_t grid_cursor = pack_cursor(kGridX, kGridY);
    bool shown = false;
    std::uint8_t shown_move = 0;

    // A view opening from `from` to `to`, its cue 0 queued, the tab labels
    // (entries 0 and 1 of the first page's texts) drawn at (0, 0) and (56, 0).
    static ZendrakView create(const ZendrakViewTables& tables, const font::Font& font, scene_view::BoxRect from,
                              scene_view::BoxRect to);

    // Closing, or the window still opening (step 4 or less).
    bool busy() const;
};

// The move under a grid cursor: row r = (y - 111) / 15 (rows past 6 count
// as 6) picks the group g from 0, 5, 1, 4, 2, 3, 6, and the move is
// 8 g + (x - 115) / 18, plus 1 in group 6.
std::uint32_t grid_move(std::int32_t cursor);

// Whether a battle slot code stands for a move the move table holds.
bool usable_slot(const moves::MoveTable& table, std::uint8_t kind, std::uint8_t code);

// One input step; 1 when the view asks to close, else 0. Setting a battle
// move writes the partner's move slots and the name into the image.
std::uint8_t handle_input(ZendrakView& view, std::uint16_t pad, const font::Font& font, game_state::Partner& partner,
                          const moves::MoveTable& table);

// One build step of the text image (nothing while the view is busy). The
// partner's name and kind name and its move slots' names are drawn from
// `partner`, the grid's move names from `move_names`.
void redraw(ZendrakView& view, const ZendrakViewTables& tables, const font::Font& font, const PartnerInfo& partner,
            std::span<const Bytes> move_names);

// Zeroes the rectangle of the image that lies inside it.
void clear_rect(font::TextLayer& image, std::size_t x, std::size_t y, std::size_t w, std::size_t h);

// The decimal digits of max(0, value) at positions from .. to - 1, the least
// significant first (digit i = value / 10^i mod 10).
std::vector<std::int32_t> collect_words(std::int32_t value, std::uint32_t from, std::uint32_t to);

// ---------------------------------------------------------------------------
// Draw-list routines (a list number above 5 is refused: false)

// A text record of tint `tint` at the centre-relative rectangle, copied from
// (column, row) of the layer.
bool push_kind1_item(dialogue::OverlayDrawList& list, std::size_t row, std::uint8_t tint, dialogue::PixelRect rect,
                     std::size_t column, std::size_t layer_row);
// A sunken panel at the rectangle (canvas coordinates).
bool push_kind3_item(dialogue::OverlayDrawList& list, std::size_t row, dialogue::PixelRect rect);
// A framed box (canvas coordinates) with one colour for both edges.
bool push_kind5_item(dialogue::OverlayDrawList& list, std::size_t row, std::uint32_t line_colour,
                     std::uint32_t fill_colour, dialogue::PixelRect rect);
// A framed box: the left and top edges in the light colour, the bottom and
// right edges in the dark one, then an opaque fill of the rectangle, which
// lies under the lines when the list is drawn.
bool push_framed_box(dialogue::OverlayDrawList& list, std::size_t row, dialogue::PixelRect rect, std::uint32_t light,
                     std::uint32_t dark, std::uint32_t fill);

// ---------------------------------------------------------------------------
// The frame

// One image, or a back and a front image on the shown status page.
struct Frame {
    Bytes back;
    std::optional<Bytes> front;
};

// Composes the view's 320 x 240 frame; the error text of a failed VRAM read.
Result<Frame> render(const ZendrakView& view, const ZendrakViewTables& tables, const vram::Vram& vram,
                     const font::Font& font, const std::optional<dialogue::WindowCorners>& corners,
                     const PartnerInfo& partner, const moves::MoveTable& table, std::uint16_t frame);

}  // namespace kq::zendrak_view
