/*
 * Reads the fixed tables of a two-page creature view out of a PSX executable, keeps the view's
 * state and draws its frames. The raw blocks are cut into typed sprite, label, line and rectangle
 * records, and render does this anew for every frame. handle_input turns pad bits into changes of
 * page, stage and grid cursor, and redraw then carries the current stage forward by one small step
 * per call. Both leave the state alone while the window is busy. Text is first written into the
 * shared layer view.image at fixed rows, and render copies rectangles out of that layer, so the
 * rows and columns used in the build functions and in the drawing functions have to agree.
 */
#include "formats/menus/zendrak_view.hpp"

#include <algorithm>

#include "formats/psx/exe_tables.hpp"

namespace kq::zendrak_view {

using dialogue::OverlayDrawList;
using dialogue::OverlayPrim;
using dialogue::PixelRect;

// ---------------------------------------------------------------------------
// Tables

Result<ZendrakViewTables> load_tables(std::span<const std::uint8_t> image) {
    KQ_TRY(const exe::PsxExe exe, exe::parse_psx_exe(image));
    ZendrakViewTables t;
    // Some blocks are read whole and split later by records_from: 56 bytes are 7 records of 8, 168
    // bytes are 21, and 104 bytes are 13. A change to a size here needs the matching count in
    // creature_view_layout.
    KQ_TRY(t.layout, exe::read_block<56>(exe, 0x8012c374));
    KQ_TRY(t.block_168, exe::read_block<168>(exe, 0x8012bf90));
    KQ_TRY(t.byte_fields, exe::read_block<21>(exe, 0x8012b984));
    // The extra parentheses keep the comma between the template arguments from splitting the macro
    // argument in two. The calls with a single template argument do not need them.
    KQ_TRY(t.values_13, (exe::read_records<13, 8>(exe, 0x8012bf28)));
    KQ_TRY(t.records_6, (exe::read_records<6, 10>(exe, 0x8012bbb0)));
    KQ_TRY(t.record_104, exe::read_block<104>(exe, 0x8012be28));
    KQ_TRY(t.records_12, (exe::read_records<12, 10>(exe, 0x8012bc28)));
    KQ_TRY(t.values_4, (exe::read_records<4, 8>(exe, 0x8012bca0)));
    KQ_TRY(t.records_18_a, (exe::read_records<18, 10>(exe, 0x8012bcc0)));
    KQ_TRY(t.records_18_b, (exe::read_records<18, 10>(exe, 0x8012bd74)));
    KQ_TRY(t.records_12x8, (exe::read_records<12, 8>(exe, 0x8012be90)));
    KQ_TRY(t.values_7, (exe::read_records<7, 8>(exe, 0x8012bef0)));
    KQ_TRY(t.two_bytes, exe::read_block<2>(exe, 0x8013b370));
    KQ_TRY(t.words_i32, (exe::read_32s<std::int32_t, 6>(exe, 0x8012b99c)));
    KQ_TRY(t.page_texts, font::exe_string_table(image, exe, 0x8012c3bc, 8));
    KQ_TRY(t.texts_6, font::exe_string_table(image, exe, 0x8012c880, 6));
    KQ_TRY(t.text, font::exe_string(image, exe, 0x8012c898));
    KQ_TRY(t.texts_10, font::exe_string_table(image, exe, 0x8012c3dc, 10));
    // Six words are three lines of two packed end points, which packed_line unpacks.
    KQ_TRY(t.words_a, (exe::read_32s<std::uint32_t, 6>(exe, 0x8012adbc)));
    KQ_TRY(t.words_b, (exe::read_32s<std::uint32_t, 6>(exe, 0x8012ad9c)));
    return t;
}

// Needs 8 bytes. The texel word holds u in the low byte and v in the high byte, so adding 0x8000
// moves v by 128 and leaves u alone. A stored 0x0C30 becomes 0x8C30, which is u 48, v 140. The
// cast drops any carry out of 16 bits.
SpriteRecord sprite_record(std::span<const std::uint8_t> b) {
    return {bytes::le16s(&b[0]), bytes::le16s(&b[2]), b[4], b[5],
            static_cast<std::uint16_t>(bytes::le16(&b[6]) + 0x8000u)};
}

// Uses the first seven bytes, so the eighth byte of a stored record is ignored.
LabelRecord label_record(std::span<const std::uint8_t> b) {
    return {bytes::le16s(&b[0]), bytes::le16s(&b[2]), b[4], b[5], b[6]};
}

// Uses nine bytes of a ten-byte record. The last one is the flag that record_line later turns into
// a colour.
LineRecord line_record(std::span<const std::uint8_t> b) {
    return {bytes::le16s(&b[0]), bytes::le16s(&b[2]), bytes::le16s(&b[4]), bytes::le16s(&b[6]), b[8]};
}

RectRecord rect_record(std::span<const std::uint8_t> b) {
    return {bytes::le16s(&b[0]), bytes::le16s(&b[2]), bytes::le16s(&b[4]), bytes::le16s(&b[6])};
}

// The low half of a word is the first coordinate and the high half the second, both signed. For
// example 0xFFF6000A gives 10 and -10. These words carry no flag, so it is set to 0.
LineRecord packed_line(std::uint32_t from, std::uint32_t to) {
    return {static_cast<std::int16_t>(from & 0xffffu), static_cast<std::int16_t>(from >> 16),
            static_cast<std::int16_t>(to & 0xffffu), static_cast<std::int16_t>(to >> 16), 0};
}

namespace {

// Cuts one contiguous block into N records. The block must hold at least N * Stride bytes, because
// subspan does not check its range.
template <typename R, std::size_t N, std::size_t Stride, typename Read>
std::array<R, N> records_from(std::span<const std::uint8_t> bytes, Read read) {
    std::array<R, N> out{};
    for (std::size_t i = 0; i < N; ++i) out[i] = read(bytes.subspan(i * Stride, Stride));
    return out;
}

// The counterpart of records_from for data that was already split when it was read. N and S are
// deduced from the argument, but S must still cover the bytes that the reader touches: 7 for
// labels, 8 for sprites and rectangles, 9 for lines.
template <typename R, std::size_t N, std::size_t S, typename Read>
std::array<R, N> records_of(const std::array<Block<S>, N>& blocks, Read read) {
    std::array<R, N> out{};
    for (std::size_t i = 0; i < N; ++i) out[i] = read(std::span<const std::uint8_t>(blocks[i]));
    return out;
}

}  // namespace

// Gives the raw blocks their meaning. It depends on nothing but the tables, so calling it again
// yields the same layout.
CreatureViewLayout creature_view_layout(const ZendrakViewTables& t) {
    CreatureViewLayout l;
    l.tab_tints = {t.two_bytes[0], t.two_bytes[1]};
    l.status_panels = records_of<RectRecord>(t.values_13, rect_record);
    l.status_labels = records_of<LabelRecord>(t.values_7, label_record);
    l.status_sprites = records_from<SpriteRecord, 21, 8>(t.block_168, sprite_record);
    // One palette row per status sprite, at the same index. draw_status_front adds 64 times this
    // value to the base palette.
    std::copy(t.byte_fields.begin(), t.byte_fields.end(), l.status_sprite_rows.begin());
    l.condition_masks = t.words_i32;
    l.move_sprites = records_from<SpriteRecord, 13, 8>(t.record_104, sprite_record);
    l.grid_frames = records_of<SpriteRecord>(t.values_4, sprite_record);
    l.status_lines = records_of<LineRecord>(t.records_6, line_record);
    for (std::size_t i = 0; i < 3; ++i) {
        l.move_list_lines[i] = packed_line(t.words_a[2 * i], t.words_a[2 * i + 1]);
        l.summary_lines[i] = packed_line(t.words_b[2 * i], t.words_b[2 * i + 1]);
    }
    l.grid_lines = records_of<LineRecord>(t.records_12, line_record);
    // Index 0 outlines the detail box on the left of the grid page and index 1 the box on the
    // right. push_grid picks one by the cursor position.
    l.detail_lines[0] = records_of<LineRecord>(t.records_18_a, line_record);
    l.detail_lines[1] = records_of<LineRecord>(t.records_18_b, line_record);
    // Twelve 8-byte records: the legend labels take two each.
    for (std::size_t i = 0; i < 6; ++i) l.legend_labels[i] = label_record(t.records_12x8[2 * i]);
    l.legend_sprites = records_from<SpriteRecord, 7, 8>(t.layout, sprite_record);
    return l;
}

// ---------------------------------------------------------------------------
// The open view

namespace {

constexpr std::uint8_t kInk = 1;
// A page rebuild clears layer rows 24 up to, but not including, 224. The tab captions at row 0 and
// the text at row 240 lie outside this band, so clearing a page leaves them in place.
constexpr std::size_t kPageTop = 24;
constexpr std::size_t kPageBottom = 224;
// Maps a grid row, counted from the top, to a group of eight move ids: row 1 shows group 5, ids 40
// to 47. kGroupY in move_cell is the inverse for groups 0 to 5, so the two must be changed
// together.
constexpr std::array<std::uint32_t, 7> kRowGroups = {0, 5, 1, 4, 2, 3, 6};

void draw_text(const font::Font& font, font::TextLayer& image, std::span<const std::uint8_t> text, std::size_t x,
               std::size_t y) {
    font::draw_string(font, image, text, x, y, kInk);
}

// Entry `i` of a text list, when the list has it.
void draw_entry(const font::Font& font, font::TextLayer& image, const std::vector<Bytes>& list, std::size_t i,
                std::size_t x, std::size_t y) {
    // A list that is too short leaves the place blank instead of reading past its end.
    if (i < list.size()) draw_text(font, image, list[i], x, y);
}

void clear_page(font::TextLayer& image) { clear_rect(image, 0, kPageTop, font::kLayerSize, kPageBottom - kPageTop); }

// The range test comes first because shifting a 64-bit value by 64 or more is undefined.
bool learned_bit(std::uint64_t learned, std::uint32_t move) { return move < 64 && ((learned >> move) & 1u) != 0; }

// Moves 0 to 31 are in the first word and 32 to 63 in the second. The second word is widened
// before the shift, since a 32-bit value cannot be shifted by 32.
std::uint64_t learned_of(const game_state::Partner& p) {
    return std::uint64_t{p.learned[0]} | (std::uint64_t{p.learned[1]} << 32);
}

// Whether a slot's move stands for the move of a grid cell (44 with 48 and
// 55 with 57 share their cells).
bool same_cell_move(std::uint32_t cell_move, std::uint8_t id) {
    // The test is one-sided: cell 44 accepts id 48, but cell 48 would not accept 44. That is
    // enough for cells from grid_move, which yields neither 48 nor 57.
    return id == cell_move || (cell_move == 44 && id == 48) || (cell_move == 55 && id == 57);
}

}  // namespace

// Starts the window at `from`, with step 0 of its animation, so the view is busy at first. The two
// tab captions are written into the layer here and not again by the page builds. draw_tabs takes
// them from columns 0 and 56 of row 0.
ZendrakView ZendrakView::create(const ZendrakViewTables& tables, const font::Font& font, scene_view::BoxRect from,
                                scene_view::BoxRect to) {
    ZendrakView v;
    v.cues.push_back(kCueOpened);
    v.window = {scene_view::kBoxAnimating, from, to, false, 0};
    v.rect = {from.x, from.y, from.w, from.h};
    draw_entry(font, v.image, tables.page_texts, 0, 0, 0);
    draw_entry(font, v.image, tables.page_texts, 1, 56, 0);
    return v;
}

// A box with an active state counts as settled from step 5 on. Until then, and during closing,
// handle_input returns 0 and redraw does nothing.
bool ZendrakView::busy() const { return window.closing || (window.state != scene_view::kBoxNone && window.step <= 4); }

// Turns the cursor position into the move id of its cell. One row down and two columns right is
// row 1, group 5, so the id is 8 * 5 + 2 = 42. The row is capped at 6, but the column is not
// capped here and relies on the clamp in move_grid_cursor.
std::uint32_t grid_move(std::int32_t cursor) {
    const std::int32_t dy = std::max(cursor_y(cursor) - kGridY, 0);
    const std::int32_t dx = std::max(cursor_x(cursor) - kGridX, 0);
    const std::uint32_t row = std::min<std::uint32_t>(static_cast<std::uint32_t>(dy / kCellHeight), 6);
    const std::uint32_t g = kRowGroups[row];
    // The bottom row starts at 49 instead of 48, because 48 shares the cell of 44. Its eight
    // columns are therefore 49 to 56.
    return 8 * g + static_cast<std::uint32_t>(dx / kCellWidth) + (g == 6 ? 1 : 0);
}

// A slot holds a code, not a move id. The code has to lead to an id for this kind, and that id has
// to lie inside the move table.
bool usable_slot(const moves::MoveTable& table, std::uint8_t kind, std::uint8_t code) {
    const std::uint8_t id = moves::move_for_code(table, kind, code);
    return id != moves::kNoMove && id < table.moves.size();
}

namespace {

// Direction bits are added up, so two of them give a diagonal step and opposite ones cancel out.
void move_grid_cursor(ZendrakView& view, std::uint16_t pad) {
    if ((pad & (kPadLeft | kPadRight | kPadUp | kPadDown)) == 0) return;
    const std::int32_t x = cursor_x(view.grid_cursor);
    const std::int32_t y = cursor_y(view.grid_cursor);
    std::int32_t nx = x;
    std::int32_t ny = y;
    if (pad & kPadLeft) nx -= kCellWidth;
    if (pad & kPadRight) nx += kCellWidth;
    if (pad & kPadUp) ny -= kCellHeight;
    if (pad & kPadDown) ny += kCellHeight;
    // Keeps the cursor on the grid of eight columns and seven rows. grid_move needs this limit on
    // x, or a column past 7 would run into the next group of ids.
    nx = std::clamp(nx, kGridX, kGridX + 7 * kCellWidth);
    ny = std::clamp(ny, kGridY, kGridY + 6 * kCellHeight);
    // Pushing against an edge changes nothing and therefore gives no cue.
    if (nx == x && ny == y) return;
    view.grid_cursor = pack_cursor(nx, ny);
    view.cues.push_back(kCueMoved);
}

// Works as a toggle on the first three slots. A move that is already in a slot is taken out;
// otherwise it is put into the first empty slot, provided it is learned and found in the row for
// the partner's kind. The fourth slot is not touched.
void choose_cell(ZendrakView& view, const font::Font& font, game_state::Partner& partner,
                 const moves::MoveTable& table) {
    const std::uint32_t m = grid_move(view.grid_cursor);
    for (std::size_t i = 0; i < 3; ++i) {
        const std::uint8_t id = moves::move_for_code(table, partner.kind, partner.moves[i]);
        if (id != moves::kNoMove && same_cell_move(m, id)) {
            // The name stays in the text layer. push_move_list draws a slot's text only if that
            // slot has a move, so the leftover is not drawn for an empty slot.
            partner.moves[i] = moves::kNoMove;
            view.cues.push_back(kCueAccepted);
            return;
        }
    }
    // A kind outside the table gives no row, and the choice then ends in the refused cue below.
    const moves::TypeRow* row = partner.kind < table.type_moves.size() ? &table.type_moves[partner.kind] : nullptr;
    std::optional<std::size_t> place;
    if (m <= 63 && learned_bit(learned_of(partner), m) && row != nullptr) {
        for (std::size_t p = 0; p < 16; ++p) {
            if (same_cell_move(m, (*row)[p])) {
                place = p;
                break;
            }
        }
    }
    std::optional<std::size_t> slot;
    // Without a place in the row there is nothing to store, so the search for an empty slot is
    // skipped.
    for (std::size_t i = 0; i < 3 && place; ++i) {
        if (partner.moves[i] == moves::kNoMove) {
            slot = i;
            break;
        }
    }
    if (!place || !slot) {
        view.cues.push_back(kCueRefused);
        return;
    }
    // The slot stores the position in the kind's row, offset by 46, and not the move id. Place 3
    // becomes code 49, and move_for_code is given the kind together with the code to get back to
    // an id.
    const auto code = static_cast<std::uint8_t>(46 + *place);
    partner.moves[*slot] = code;
    // Slots 0 to 2 have layer rows 24, 36 and 48, the same as in draw_slot_name. Clearing first
    // keeps the end of a longer old name from showing behind a shorter new one.
    const std::size_t y = kPageTop + 12 * *slot;
    clear_rect(view.image, 0, y, 132, 12);
    draw_text(font, view.image, moves::name(table, moves::move_for_code(table, partner.kind, code)), 0, y);
    view.cues.push_back(kCueAccepted);
}

}  // namespace

// Returns 1 when Triangle is pressed on a fully built page and 0 otherwise. The window is not
// closed here, so acting on the 1 is left to the caller. The tests are ordered: a page change wins
// over Triangle, and Triangle wins over Cross.
std::uint8_t handle_input(ZendrakView& view, std::uint16_t pad, const font::Font& font, game_state::Partner& partner,
                          const moves::MoveTable& table) {
    if (view.busy()) return 0;
    const bool built = view.stage == kStageIdle;
    // The page can change only after its text is complete. Resetting `build` makes redraw start
    // the new page at its first step, which clears the old text.
    if (view.page == kPageStatus && built && (pad & kPadRight)) {
        view.page = kPageMoves;
        view.stage = kStageBuild;
        view.build = 0;
        view.cues.push_back(kCueMoved);
        return 0;
    }
    if (view.page == kPageMoves && built && (pad & kPadLeft)) {
        view.page = kPageStatus;
        view.stage = kStageBuild;
        view.build = 0;
        view.cues.push_back(kCueMoved);
        return 0;
    }
    // On the status page Triangle gives the cue even during the build, but the result stays 0. On
    // the move page it is handled here only in the idle stage, so that the grid and the list can
    // give it their own meaning below.
    if ((pad & kPadTriangle) && (view.page == kPageStatus || built)) {
        view.cues.push_back(kCueRefused);
        return built ? 1 : 0;
    }
    if (view.page != kPageMoves) return 0;
    if (built && (pad & kPadCross)) {
        view.stage = kStageSlideOut;
        view.cues.push_back(kCueAccepted);
        return 0;
    }
    if (view.stage == kStageGrid) {
        // The cursor moves before the buttons are looked at, so a direction and Cross in the same
        // call act on the new cell.
        move_grid_cursor(view, pad);
        if (pad & kPadSquare) {
            view.stage = kStageList;
            view.build = 0;
        } else if (pad & kPadTriangle) {
            // The grid can be left only if one of the first three slots holds a usable move. With
            // none, Triangle has no effect and gives no cue.
            const bool any = std::any_of(partner.moves.begin(), partner.moves.begin() + 3,
                                         [&](std::uint8_t code) { return usable_slot(table, partner.kind, code); });
            if (any) {
                view.cues.push_back(kCueRefused);
                view.stage = kStageLeaveOut;
            }
        } else if (pad & kPadCross) {
            choose_cell(view, font, partner, table);
        }
        return 0;
    }
    if (view.stage == kStageListShown && (pad & kPadTriangle)) {
        // The list has replaced the page text in the layer, so the move page must be built again
        // before the grid can be shown. build_move_page returns to the grid from this stage.
        view.stage = kStageRebuildGrid;
        view.build = 0;
        view.cues.push_back(kCueRefused);
    }
    return 0;
}

namespace {

// Spreads the text of the status page over four calls, with `build` as the step counter. The last
// step sets the idle stage, and from then on render draws the front image of this page.
void build_status_page(ZendrakView& view, const ZendrakViewTables& tables, const font::Font& font,
                       const PartnerInfo& partner) {
    font::TextLayer& image = view.image;
    switch (view.build) {
        case 0:
            clear_page(image);
            // Row 240 lies below the cleared band, so this text is simply written again on each
            // build.
            draw_text(font, image, tables.text, 0, 240);
            if (tables.page_texts.size() >= 4) {
                draw_text(font, image, tables.page_texts[2], 0, 36);
                draw_text(font, image, tables.page_texts[3], 40, 36);
            }
            break;
        case 1:
            draw_text(font, image, partner.name, 0, 72);
            draw_text(font, image, partner.kind_name, 0, 60);
            break;
        case 2: draw_entry(font, image, tables.texts_10, 1, 0, 48); break;
        default:
            draw_entry(font, image, tables.texts_10, 2, 0, 24);
            view.stage = kStageIdle;
            view.build = 0;
            return;
    }
    ++view.build;
}

// Slots 0 to 3 go to rows 24, 36, 48 and 60. An empty slot draws nothing, and its row is blank
// because the page was cleared in the first step.
void draw_slot_name(const font::Font& font, font::TextLayer& image, const PartnerInfo& partner, std::size_t slot) {
    if (partner.moves[slot]) draw_text(font, image, partner.moves[slot]->name, 0, kPageTop + 12 * slot);
}

// Spreads the text of the move page over six calls. It serves both the first build and the return
// from the list, and the stage it was entered with decides where it ends.
void build_move_page(ZendrakView& view, const ZendrakViewTables& tables, const font::Font& font,
                     const PartnerInfo& partner) {
    font::TextLayer& image = view.image;
    const auto& texts = tables.texts_6;
    switch (view.build) {
        case 0:
            clear_page(image);
            draw_text(font, image, tables.text, 0, 240);
            draw_slot_name(font, image, partner, 0);
            break;
        case 1:
            draw_entry(font, image, texts, 0, 0, 72);
            draw_slot_name(font, image, partner, 1);
            break;
        case 2:
            draw_entry(font, image, texts, 1, 112, 108);
            draw_slot_name(font, image, partner, 2);
            break;
        case 3:
            draw_slot_name(font, image, partner, 3);
            draw_entry(font, image, texts, 2, 0, 108);
            break;
        case 4: draw_entry(font, image, texts, 3, 0, 84); break;
        default:
            draw_entry(font, image, texts, 4, 0, 96);
            draw_entry(font, image, texts, 5, 0, 120);
            view.grid_cursor = pack_cursor(kGridX, kGridY);
            // The page clear also wiped the move name at row 132, so redraw has to write it again
            // even if the cursor is on the same cell as before.
            view.shown = false;
            view.stage = view.stage == kStageRebuildGrid ? kStageGrid : kStageIdle;
            view.build = 0;
            return;
    }
    ++view.build;
}

// Moves the page out and back in. The outward half tests the position before the step: 113 goes
// on, 112 ends it. The inward half tests the position after the step: 189 goes on, 190 ends it.
void slide(ZendrakView& view) {
    if (view.stage == kStageSlideOut || view.stage == kStageLeaveOut) {
        const std::int32_t before = view.scroll_x;
        view.scroll_x -= kScrollStep;
        // Steps from an outward stage to its inward one, so each of the two outward values must be
        // followed directly by its partner in the numbering.
        if (before < 113) ++view.stage;
    } else {
        view.scroll_x += kScrollStep;
        if (view.scroll_x > 189) view.stage = view.stage == kStageSlideIn ? kStageGrid : kStageIdle;
    }
}

}  // namespace

// Does one step of the current stage per call, which makes the call rate the speed of the builds
// and slides. On the status page there is work only during the build stage.
void redraw(ZendrakView& view, const ZendrakViewTables& tables, const font::Font& font, const PartnerInfo& partner,
            std::span<const Bytes> move_names) {
    if (view.busy()) return;
    if (view.page == kPageStatus) {
        if (view.stage == kStageBuild) build_status_page(view, tables, font, partner);
        return;
    }
    switch (view.stage) {
        case kStageBuild:
        case kStageRebuildGrid: build_move_page(view, tables, font, partner); return;
        case kStageSlideOut:
        case kStageSlideIn:
        case kStageLeaveOut:
        case kStageLeaveIn: slide(view); return;
        case kStageGrid: {
            const std::uint32_t m = grid_move(view.grid_cursor);
            // On a cell that is not learned the old name stays in the layer. push_grid makes the
            // same test before it draws the name, so the stale text is not shown.
            if (m > 63 || !learned_bit(partner.learned, m)) return;
            // The name is drawn again only when the cursor has reached another cell or the page
            // was rebuilt.
            if (view.shown && view.shown_move == m) return;
            // This is the 160 by 12 area that push_grid reads for the detail box.
            clear_rect(view.image, 0, 132, 160, 12);
            if (m < move_names.size()) draw_text(font, view.image, move_names[m], 0, 132);
            view.shown = true;
            view.shown_move = static_cast<std::uint8_t>(m);
            return;
        }
        case kStageList:
            // The list is built in eight calls: step 0 clears the page and puts entry 1 at row 24,
            // and step 7 puts entry 8 at row 108.
            if (view.build == 0) clear_page(view.image);
            draw_entry(font, view.image, tables.texts_10, std::size_t{view.build} + 1, 0, kPageTop + 12u * view.build);
            if (view.build >= 7) {
                view.stage = kStageListShown;
                view.build = 0;
            } else {
                ++view.build;
            }
            return;
        default: return;
    }
}

// Clips the rectangle to the square layer, which holds one byte per pixel. The size is limited to
// the space that remains before it is added to the corner, so a very large width or height cannot
// overflow. A corner outside the layer clears nothing.
void clear_rect(font::TextLayer& image, std::size_t x, std::size_t y, std::size_t w, std::size_t h) {
    if (x >= font::kLayerSize || y >= font::kLayerSize) return;
    const std::size_t x1 = x + std::min(w, font::kLayerSize - x);
    const std::size_t y1 = y + std::min(h, font::kLayerSize - y);
    for (std::size_t r = y; r < y1; ++r) {
        std::fill(image.bytes.begin() + static_cast<std::ptrdiff_t>(r * font::kLayerSize + x),
                  image.bytes.begin() + static_cast<std::ptrdiff_t>(r * font::kLayerSize + x1), std::uint8_t{0});
    }
}

// Returns the decimal digits of `value` at positions from `from` up to, but not including, `to`,
// lowest first. For 1234 with positions 1 to 4 the result is 3, 2, 1. An empty or reversed range
// gives an empty list.
std::vector<std::int32_t> collect_words(std::int32_t value, std::uint32_t from, std::uint32_t to) {
    std::vector<std::int32_t> out;
    if (to <= from) return out;
    // The cap limits just the first allocation. A longer range still gets all its digits, as the
    // vector grows.
    out.reserve(std::min<std::uint32_t>(to - from, 64));
    // A negative value is treated as 0, so its digits are all 0.
    const std::uint64_t v = static_cast<std::uint64_t>(std::max(value, 0));
    for (std::uint32_t i = from; i < to; ++i) {
        // Ten is past the digits of any i32; every further digit is 0.
        if (i >= 10) {
            out.push_back(0);
            continue;
        }
        std::uint64_t p = 1;
        for (std::uint32_t k = 0; k < i; ++k) p *= 10;
        out.push_back(static_cast<std::int32_t>(v / p % 10));
    }
    return out;
}

// ---------------------------------------------------------------------------
// Draw-list routines

namespace {

// The lowest byte is the first component: 0x40382D gives 0x2D, 0x38, 0x40.
std::array<std::uint8_t, 3> rgb_of(std::uint32_t c) {
    return {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8), static_cast<std::uint8_t>(c >> 16)};
}

}  // namespace

// The rectangle is passed on unchanged and so has to be relative to the screen centre already,
// unlike the one given to push_framed_box.
bool push_kind1_item(OverlayDrawList& list, std::size_t row, std::uint8_t tint, PixelRect rect, std::size_t column,
                     std::size_t layer_row) {
    return list.push(row, OverlayPrim::Text{tint, rect.x, rect.y, rect.width, rect.height, column, layer_row});
}

bool push_kind3_item(OverlayDrawList& list, std::size_t row, PixelRect rect) {
    return list.push(row, OverlayPrim::Panel{rect.x, rect.y, rect.width, rect.height});
}

// A framed box with one colour for all four edges. Its rectangle is measured from the top left
// corner of the screen.
bool push_kind5_item(OverlayDrawList& list, std::size_t row, std::uint32_t line_colour, std::uint32_t fill_colour,
                     PixelRect rect) {
    return push_framed_box(list, row, rect, line_colour, line_colour, fill_colour);
}

// Moves the rectangle from a top left origin to the centred one of the draw list: x 160, y 120
// becomes 0, 0. The left and top edges take `light`, the bottom and right ones `dark`. A list runs
// from front to back, so the edges are pushed before the fill.
bool push_framed_box(OverlayDrawList& list, std::size_t row, PixelRect rect, std::uint32_t light, std::uint32_t dark,
                     std::uint32_t fill) {
    // The row is tested once here because the results of the five pushes below are not looked at.
    if (row >= dialogue::kDrawLists) return false;
    const std::int32_t x = rect.x - 160;
    const std::int32_t y = rect.y - 120;
    const std::int32_t right = x + rect.width;
    const std::int32_t bottom = y + rect.height;
    list.push(row, OverlayPrim::Line{light, x, bottom, x, y});
    list.push(row, OverlayPrim::Line{light, x, y, right, y});
    list.push(row, OverlayPrim::Line{dark, x, bottom, right, bottom});
    list.push(row, OverlayPrim::Line{dark, right, bottom, right, y});
    list.push(row, OverlayPrim::Fill{rgb_of(fill), 0, x, y, rect.width, rect.height});
    return true;
}

// ---------------------------------------------------------------------------
// The frame

namespace {

constexpr std::uint16_t kGaugePage = 24;  // x 512, y 256, 4-bit
constexpr std::uint16_t kPanelClut = 0x7B06;
constexpr std::uint16_t kIconClut = 0x7A06;
constexpr std::uint32_t kWindowFill = 0x40382D;

// Bundles what direct drawing needs. It holds references, so it must not outlive them. These calls
// paint the canvas at once, so a later one lies over an earlier one, the reverse of the order in a
// draw list.
struct Draw {
    dialogue::Canvas& canvas;
    const vram::Vram& vram;
    const font::Font& font;
    const font::TextLayer& layer;

    Status sprite(std::uint16_t page, std::uint16_t clut, std::int32_t x, std::int32_t y, std::int32_t w,
                  std::int32_t h, std::uint32_t u, std::uint32_t v) const {
        return dialogue::draw_sprite_piece(canvas, vram, page, clut, x, y, w, h,
                                           static_cast<std::uint16_t>((u & 0xffu) | (v & 0xffu) << 8), false);
    }
    void text(std::uint8_t tint, PixelRect rect, std::size_t column, std::size_t row, bool shadow) const {
        dialogue::blit_text_item(layer, canvas, font, tint, rect, column, row, shadow);
    }
};

// Types outside 2 to 5 share the plain icon palette, among them type 0, which push_grid uses for a
// move missing from its table.
std::uint16_t type_clut(std::uint32_t type) {
    if (type >= 2 && type <= 4) return 0x7A46;
    if (type == 5) return 0x7A86;
    return kIconClut;
}

OverlayPrim::Sprite sprite_prim(std::uint16_t clut, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                                std::uint32_t u, std::uint32_t v, std::uint16_t page = dialogue::kStatusPage) {
    return {page, clut, static_cast<std::uint16_t>((u & 0xffu) | (v & 0xffu) << 8), x, y, w, h};
}

// The texel of a record is already packed, so it is used as it stands instead of being built from
// u and v.
OverlayPrim::Sprite record_sprite(const SpriteRecord& r, std::uint16_t clut) {
    return {dialogue::kStatusPage, clut, r.texel, r.x, r.y, r.width, r.height};
}

OverlayPrim::Line record_line(const LineRecord& r) { return {dialogue::line_colour(r.flag), r.x1, r.y1, r.x2, r.y2}; }

OverlayPrim::Text text_prim(std::uint8_t tint, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                            std::size_t column, std::size_t row) {
    return {tint, x, y, w, h, column, row};
}

// The bobbing height of the condition icons.
std::int32_t bob(std::uint16_t frame) {
    // A cycle of 16 frames. The icon rests at y 10 for six frames, from c = 13 over the wrap to c
    // = 2, and rises to y 1 in the middle: frame 24 gives c = 8 and so 1.
    const std::uint32_t c = frame & 15u;
    if (c < 3) return 10;
    if (c < 5) return 8;
    if (c < 7) return 5;
    if (c < 9) return 1;
    if (c < 11) return 5;
    if (c < 13) return 8;
    return 10;
}

// Both sprite gauges are 50 pixels wide and have two layers. The lower half of the range fills the
// first layer, and the upper half draws a second one over the full first. The two small icons
// switch at the same thresholds as their gauges.
Status draw_gauges(const Draw& d, const PartnerInfo& p) {
    dialogue::fill_rect(d.canvas, {76, 202, 3 * std::int32_t{p.virus}, 6}, 0x3CC8C8, false);
    const std::int32_t a = p.discipline;
    // Discipline 30 draws one bar of 30 pixels, while 70 draws the full 50 with 20 pixels of the
    // second bar on top.
    if (a < 50) {
        KQ_CHECK(d.sprite(kGaugePage, 0x7D47, -84, 68, a, 6, 74, 240));
    } else {
        KQ_CHECK(d.sprite(kGaugePage, 0x7D47, -84, 68, 50, 6, 74, 240));
        KQ_CHECK(d.sprite(kGaugePage, 0x7D87, -84, 68, a - 50, 6, 24, 240));
    }
    KQ_CHECK(d.sprite(kGaugePage, 0x7C86, -138, 64, 11, 11, a < 50 ? 33 : 22, 244));
    const std::int32_t b = p.happiness;
    // Happiness has its middle at 0 and takes two points per pixel: -40 gives (-40 + 100) / 2 = 30
    // pixels of the first bar, and 60 gives the full first bar with 30 pixels of the second.
    if (b < 0) {
        KQ_CHECK(d.sprite(kGaugePage, 0x7D47, -84, 53, (b + 100) / 2, 6, 74, 240));
    } else {
        KQ_CHECK(d.sprite(kGaugePage, 0x7D47, -84, 53, 50, 6, 74, 240));
        KQ_CHECK(d.sprite(kGaugePage, 0x7D87, -84, 53, b / 2, 6, 24, 240));
    }
    return d.sprite(kGaugePage, 0x7C86, -138, 49, 11, 11, b < 0 ? 11 : 0, 244);
}

Status draw_conditions(const Draw& d, const PartnerInfo& p, const CreatureViewLayout& l, std::uint16_t frame) {
    const std::int32_t y = bob(frame);
    // This condition is tested by a fixed bit and has its own place to the right of the six that
    // use the mask table.
    if (p.condition & 8u) KQ_CHECK(d.sprite(dialogue::kStatusPage, kIconClut, -48, y, 12, 12, 96, 200));
    struct Icon {
        std::int32_t x;
        std::uint32_t u;
        std::uint16_t clut;
    };
    // From the sixth mask to the first.
    constexpr Icon icons[6] = {{-63, 108, 0x7A46}, {-78, 96, 0x7A86},  {-93, 84, 0x7A06},
                               {-108, 72, 0x7A06}, {-123, 60, 0x7A06}, {-138, 48, 0x7A86}};
    for (std::size_t k = 0; k < 6; ++k) {
        // The icons are listed from right to left, so icon 0 at x -63 goes with mask 5. Places are
        // fixed, and a condition that is not set leaves a gap.
        const auto mask = static_cast<std::uint32_t>(l.condition_masks[5 - k]);
        if ((mask & p.condition) == 0) continue;
        KQ_CHECK(d.sprite(dialogue::kStatusPage, icons[k].clut, icons[k].x, y, 12, 12, icons[k].u, 140));
    }
    const std::int32_t hearts[3] = {-56, -70, -84};
    for (std::size_t i = 0; i < 3; ++i) {
        KQ_CHECK(d.sprite(dialogue::kStatusPage, 0x7B86, hearts[i], 34, 12, 11, 244, 140));
        // The empty heart is painted first and the full one over it. The hearts fill from the
        // left: with two lives the ones at -84 and -70 are full, and the one at -56 needs three.
        if (p.lives >= 3 - i) KQ_CHECK(d.sprite(dialogue::kStatusPage, 0x7B86, hearts[i], 34, 12, 11, 232, 140));
    }
    return {};
}

Status draw_kind_line(const Draw& d, const PartnerInfo& p, std::uint16_t frame) {
    // The first five stage names lie side by side in layer row 24, 48 pixels apart, so stage 2
    // starts at column 96. Stage 5 is taken from row 48 instead, and a higher value draws nothing.
    if (p.stage == 5) {
        d.text(0, {97, -51, 48, 12}, 200, 48, false);
    } else if (p.stage < 5) {
        d.text(0, {97, -51, 48, 12}, 48u * p.stage, 24, false);
    }
    // Attributes count from 1, so 1 maps to u 0. The test for 0 also keeps the subtraction from
    // wrapping.
    if (p.attribute != 0) {
        KQ_CHECK(d.sprite(dialogue::kStatusPage, kIconClut, 83, -51, 12, 12, 12u * p.attribute - 12u, 128));
    }
    for (std::size_t i = 0; i < 3; ++i) {
        const std::uint8_t type = p.types[i];
        if (type == kNoType) continue;
        // Each type has two pictures 12 pixels apart, which alternate every five frames. Type 1
        // switches between u 60 and u 72.
        const std::uint32_t u = 24u * type + (frame % 10 < 5 ? 36u : 48u);
        KQ_CHECK(d.sprite(dialogue::kStatusPage, type_clut(type), 41 + 12 * static_cast<std::int32_t>(i), -51, 12, 12,
                          u, 128));
    }
    return {};
}

// Draws the bars and numbers directly on the canvas. Bar rectangles are measured from the top left
// corner of the screen, the numbers and texts from its centre.
void draw_stats(const Draw& d, const PartnerInfo& p) {
    const auto bar = [&](std::int32_t y, std::int64_t value, std::int64_t scale, std::int64_t top) {
        // Scales a value to pixels and rounds down: 500 of 999 on a scale of 50 gives 25. There is
        // no upper limit, so a value above `top` makes a longer bar. The upper two bars show the
        // maxima of HP and MP, not the current values.
        dialogue::fill_rect(d.canvas, {196, y, static_cast<std::int32_t>(value * scale / top), 2}, 0xC8C832, false);
    };
    bar(207, p.brains, 50, 999);
    bar(192, p.speed, 50, 999);
    bar(177, p.defense, 50, 999);
    bar(162, p.offense, 50, 999);
    bar(147, p.max_mp, 100, 9999);
    bar(132, p.max_hp, 100, 9999);
    const auto number = [&](std::int32_t value, std::int32_t x, std::int32_t y, std::size_t digits) {
        dialogue::draw_prim_number(d.canvas, d.font, d.layer, value, x, y, digits);
    };
    number(p.brains, 39, 78, 4);
    number(p.speed, 39, 63, 4);
    number(p.defense, 39, 48, 4);
    number(p.offense, 39, 32, 4);
    number(p.mp, 43, 18, 4);
    number(p.max_mp, 103, 18, 4);
    number(p.hp, 43, 3, 4);
    number(p.max_hp, 103, 3, 4);
    number(p.weight, -34, -34, 2);
    number(p.age, -105, -34, 2);
    d.text(0, {83, 19, 8, 12}, 80, 48, false);
    d.text(0, {83, 4, 8, 12}, 80, 48, false);
    // Four pixels per byte of the name, rounded down to a multiple of 8: 10 bytes give 40 pixels,
    // and 11 bytes give 40 as well.
    const auto name_width = static_cast<std::int32_t>((4 * p.name.size()) & ~std::size_t{7});
    d.text(0, {-109, -51, name_width, 12}, 0, 72, false);
    d.text(0, {-109, -66, 72, 12}, 0, 60, false);
}

// Paints the status page over several layers, with gauges and values first and the table graphics
// after them. The text it copies must already be in the layer, which is why render calls it only
// in the idle stage.
Status draw_status_front(const Draw& d, const PartnerInfo& p, const CreatureViewLayout& l, std::uint16_t frame) {
    KQ_CHECK(draw_gauges(d, p));
    KQ_CHECK(draw_conditions(d, p, l, frame));
    KQ_CHECK(draw_kind_line(d, p, frame));
    draw_stats(d, p);
    // The records are walked from last to first, so that the first record is painted last and ends
    // up on top. The labels and lines below follow the same rule.
    for (std::size_t i = l.status_sprites.size(); i-- > 0;) {
        const SpriteRecord& s = l.status_sprites[i];
        // A palette number 64 higher lies one line lower in video memory, so the stored row picks
        // the palette: row 2 gives 0x7A06 + 128 = 0x7A86.
        const auto clut = static_cast<std::uint16_t>(kIconClut + 64u * l.status_sprite_rows[i]);
        KQ_CHECK(dialogue::draw_sprite_piece(d.canvas, d.vram, dialogue::kStatusPage, clut, s.x, s.y, s.width, s.height,
                                             s.texel, false));
    }
    for (std::size_t i = l.status_labels.size(); i-- > 0;) {
        const LabelRecord& r = l.status_labels[i];
        d.text(3, {r.x, r.y + 1, r.width, 12}, r.column, r.row, true);
    }
    for (std::size_t i = l.status_lines.size(); i-- > 0;) {
        const LineRecord& r = l.status_lines[i];
        // The records are relative to the screen centre, while this call takes canvas coordinates.
        dialogue::draw_line(d.canvas, {r.x1 + 160, r.y1 + 120}, {r.x2 + 160, r.y2 + 120},
                            dialogue::line_colour(r.flag));
    }
    return {};
}

// Pushes the values that belong to one move slot. The text and the numbers have separate heights,
// since the callers place the numbers one pixel higher.
void push_slot_row(OverlayDrawList& list, const MoveSlot& m, std::int32_t text_y, std::int32_t number_y,
                   bool with_cost) {
    list.push(5, OverlayPrim::Number{m.power, 28, number_y, 3});
    if (with_cost) list.push(5, OverlayPrim::Number{3 * std::int32_t{m.cost}, 69, number_y, 3});
    // The range captions are 16 pixels wide in row 108: range 1 starts at column 44. The mask
    // wraps a large range around within 256 columns.
    if (m.range != 0) list.push(5, text_prim(0, 99, text_y, 16, 12, (16u * m.range + 28u) & 255u, 108));
    if (m.kind != 0) list.push(5, sprite_prim(kIconClut, 125, number_y, 12, 12, 12u * m.kind - 12u, 140));
}

// Pushes the three chosen moves and, in mode 1 only, the lower part with the fourth slot and two
// help lines. In the grid stage push_grid covers that lower area instead.
void push_move_list(OverlayDrawList& list, const CreatureViewLayout& l, const PartnerInfo& p, std::uint8_t mode) {
    for (const SpriteRecord& s : l.move_sprites) list.push(5, record_sprite(s, kPanelClut));
    list.push(5, text_prim(3, -142, -87, 56, 12, 0, 72));
    for (std::size_t i = 0; i < 3; ++i) {
        if (!p.moves[i]) continue;
        const auto k = static_cast<std::int32_t>(i + 1);
        // Slots are 15 pixels apart on the screen but 12 in the layer: slot 0 goes to y -66 from
        // row 24, slot 2 to y -36 from row 48. The layer rows must match draw_slot_name.
        list.push(5, text_prim(0, -142, 15 * k - 81, 160, 12, 0, 12 + 12 * (i + 1)));
        push_slot_row(list, *p.moves[i], 15 * k - 81, 15 * k - 82, true);
    }
    for (const LineRecord& r : l.move_list_lines) list.push(3, record_line(r));
    if (mode != 1) return;
    list.push(5, text_prim(3, -142, -15, 48, 12, 56, 72));
    for (std::size_t i = 0; i < 3; ++i) {
        // Works on a copy of the first three heading sprites and moves them down for the lower
        // part. The layout itself stays as it is.
        OverlayPrim::Sprite s = record_sprite(l.move_sprites[i], kPanelClut);
        s.y = -9;
        list.push(5, s);
    }
    list.push(5, sprite_prim(kPanelClut, 117, 4, 4, 4, 120, 140));
    for (const LineRecord& r : l.summary_lines) list.push(5, record_line(r));
    if (p.moves[3]) {
        list.push(5, text_prim(3, -142, -15, 48, 12, 56, 72));
        list.push(5, text_prim(0, -142, 1, 160, 12, 0, 60));
        push_slot_row(list, *p.moves[3], 1, 0, false);
    }
    // One line of layer text is drawn in two parts so that its first 12 pixels can have another
    // tint. The parts meet without a gap: -130 + 12 = -118.
    list.push(5, text_prim(15, -130, 25, 12, 12, 0, 84));
    list.push(5, text_prim(0, -118, 25, 168, 12, 12, 84));
    list.push(5, text_prim(17, -130, 39, 12, 12, 0, 96));
    list.push(5, text_prim(0, -118, 39, 132, 12, 12, 96));
}

OverlayPrim::Fill fill_prim(std::uint32_t colour, std::uint8_t mode, std::int32_t x, std::int32_t y, std::int32_t w,
                            std::int32_t h) {
    return {rgb_of(colour), mode, x, y, w, h};
}

// Pushes the help page that explains the marks of the grid. Its text comes from the rows written
// during the list stage, so it is shown only after that stage has ended.
void push_legend(OverlayDrawList& list, const CreatureViewLayout& l) {
    list.push(5, OverlayPrim::Line{0x020202, -146, -4, 146, -4});
    list.push(5, OverlayPrim::Line{0xFAD990, -147, -3, 147, -3});
    list.push(5, OverlayPrim::Line{0x020202, -146, -2, 146, -2});
    list.push(5, text_prim(3, -142, -82, 224, 12, 0, 48));
    for (const LabelRecord& r : l.legend_labels) list.push(5, text_prim(0, r.x, r.y + 1, r.width, 12, r.column, r.row));
    list.push(5, sprite_prim(kIconClut, -144, -65, 12, 12, 180, 140));
    list.push(5, sprite_prim(kIconClut, -144, -34, 12, 12, 180, 140));
    list.push(5, text_prim(0, -126, -65, 248, 12, 0, 24));
    list.push(5, text_prim(0, -126, -34, 56, 12, 0, 36));
    list.push(5, text_prim(15, -70, -34, 12, 12, 56, 36));
    list.push(5, text_prim(0, -58, -34, 120, 12, 68, 36));
    for (std::size_t i = 0; i < l.legend_sprites.size(); ++i) {
        // The sprite at index 2 is left out, square included. Index 5 uses another palette than
        // the rest.
        if (i == 2) continue;
        const SpriteRecord& s = l.legend_sprites[i];
        list.push(5, record_sprite(s, i == 5 ? 0x7A46 : kIconClut));
        dialogue::push_cursor_square(list, 2, s.x, s.y);
    }
    struct Sample {
        std::int32_t x, y;
        std::uint32_t colour;
        std::uint8_t mode;
    };
    // These swatches repeat the colours and blend modes that push_grid uses for highlighted cells,
    // cell backgrounds and moves that cannot be learned. A change on one side must be made on the
    // other too.
    constexpr Sample samples[5] = {{74, -34, 0x2800C8, 1},
                                   {-144, 2, 0x2800C8, 1},
                                   {-144, 34, 0x6E604E, 0},
                                   {-144, 50, 0x686868, 3},
                                   {-144, 66, 0x686868, 3}};
    for (const Sample& s : samples) {
        list.push(4, fill_prim(s.colour, s.mode, s.x, s.y, 12, 12));
        dialogue::push_cursor_square(list, 4, s.x, s.y);
    }
}

// The two fields have different units: `column` is an index from 0 to 7, while `y` is already a
// pixel position. Users compute x as 18 * column - 42.
struct Cell {
    std::int32_t column = 0;
    std::int32_t y = 0;
};

// The grid cell of move m (48 and 57 share the cells of 44 and 55).
std::optional<Cell> move_cell(std::uint32_t m) {
    if (m == 48) return Cell{4, 8};
    if (m == 57) return Cell{6, 83};
    // The top of each group of eight ids, in pixels. Group 1 is shown in grid row 2, so it gets 15
    // * 2 - 7 = 23.
    constexpr std::int32_t kGroupY[6] = {-7, 23, 53, 68, 38, 8};
    if (m < 48) return Cell{static_cast<std::int32_t>(m & 7u), kGroupY[m / 8]};
    // Subtracting 1 makes up for the missing 48, so 49 lands in column 0 and 56 in column 7.
    if (m >= 49 && m <= 56) return Cell{static_cast<std::int32_t>((m - 1) & 7u), 83};
    return std::nullopt;
}

// Two moves that share a cell count as one: either id in the list is enough for both.
bool learnable(const PartnerInfo& p, std::uint32_t m) {
    const auto in = [&](std::uint32_t id) {
        return std::find(p.learnable.begin(), p.learnable.end(), id) != p.learnable.end();
    };
    if (m == 44 || m == 48) return in(44) || in(48);
    if (m == 55 || m == 57) return in(55) || in(57);
    return in(m);
}

// Pushes the whole grid page: row and column marks, the cursor, the detail box for the cell under
// the cursor, and the cells. `cursor` is in screen coordinates, so 160 and 120 are taken off to
// place its frame.
void push_grid(OverlayDrawList& list, const CreatureViewLayout& l, const PartnerInfo& p, const moves::MoveTable& table,
               std::int32_t cursor, std::uint16_t frame) {
    const std::int32_t cx = cursor_x(cursor);
    const std::int32_t cy = cursor_y(cursor);
    list.push(5, text_prim(3, -142, -15, 56, 12, 104, 72));
    for (const LineRecord& r : l.grid_lines) list.push(5, record_line(r));
    for (const SpriteRecord& s : l.grid_frames) list.push(5, record_sprite(s, kPanelClut));
    list.push(5, text_prim(0, -135, 32, 48, 12, 56, 0));
    list.push(5, text_prim(0, -129, 46, 32, 12, 0, 108));
    list.push(5, text_prim(16, -118, 76, 12, 12, 32, 108));
    list.push(5, sprite_prim(kPanelClut, -116, 60, 10, 10, 128, 140));
    for (std::int32_t i = 0; i < 7; ++i) {
        list.push(5, sprite_prim(kPanelClut, -67, 15 * i - 8, 20, 10, 20u * static_cast<std::uint32_t>(i), 152));
        list.push(5, sprite_prim(kPanelClut, 100, 15 * i - 8, 20, 10, 20u * static_cast<std::uint32_t>(i), 152));
    }
    for (std::int32_t i = 0; i < 8; ++i) {
        list.push(5, sprite_prim(kPanelClut, -38 + 18 * i, -15, 4, 5, 148u + 4u * static_cast<std::uint32_t>(i), 140));
    }
    list.push(5, sprite_prim(kPanelClut, cx - 160, cy - 120, 18, 16, 192, 140));

    // List 4 from the front to the back: the detail box, then the marks on
    // the cells, then the cells themselves.
    const bool right = cx < 169;
    for (const LineRecord& r : l.detail_lines[right ? 1 : 0]) list.push(4, record_line(r));
    const auto side = [&](std::int32_t on_right, std::int32_t on_left) { return right ? on_right : on_left; };
    list.push(4, sprite_prim(kPanelClut, side(-28, -145), 1, 4, 4, 120, 144));
    list.push(4, sprite_prim(kPanelClut, side(141, 24), 1, 4, 4, 124, 144));
    list.push(4, sprite_prim(kPanelClut, side(58, -145), 92, 4, 4, 120, 148));
    list.push(4, sprite_prim(kPanelClut, side(141, -62), 92, 4, 4, 124, 148));
    list.push(4, sprite_prim(kPanelClut, side(-28, 24), 21, 4, 4, right ? 120 : 124, 148));
    list.push(4, fill_prim(0x803232, 0, side(-26, -143), 3, 168, 19));
    list.push(4, fill_prim(0x803232, 0, side(60, -143), 24, 87, 69));

    list.push(3, sprite_prim(kPanelClut, side(-23, -140), -2, 37, 7, 17, 176));
    const std::int32_t lx = side(63, -140);
    list.push(3, sprite_prim(kPanelClut, lx, 29, 23, 7, 92, 162));
    list.push(3, sprite_prim(kPanelClut, lx, 46, 11, 7, 116, 162));
    list.push(3, sprite_prim(kPanelClut, lx, 63, 19, 7, 76, 169));
    list.push(3, sprite_prim(kPanelClut, lx, 80, 16, 7, 0, 176));
    for (const std::int32_t y : {27, 44, 61, 78})
        list.push(3, sprite_prim(kPanelClut, side(90, -113), y, 10, 10, 138, 140));
    const std::uint32_t under = grid_move(cursor);
    if (under <= 63 && learned_bit(p.learned, under)) {
        const bool known = under < table.moves.size();
        // A learned id beyond the table shows the values of a default entry instead of reading
        // outside it.
        const moves::MoveEntry e = known ? table.moves[under] : moves::MoveEntry{};
        const std::int32_t vx = side(103, -100);
        list.push(3, text_prim(0, side(-21, -138), 9, 160, 12, 0, 132));
        list.push(3, OverlayPrim::Number{e.power, vx, 27, 3});
        list.push(3, OverlayPrim::Number{3 * std::int32_t{e.mp_cost}, vx, 44, 3});
        // Kinds count from 1 in captions 32 pixels wide, so kind 3 starts at column 64. The mask
        // also brings kind 0 back into the layer, to column 224.
        list.push(3, text_prim(0, vx, 62, 32, 12, (32u * e.kind - 32u) & 255u, 120));
        // Effect 1 starts at column 112, where build_move_page writes its second text in row 108.
        // Effect 0 has no caption.
        if (e.status_effect != 0) list.push(3, text_prim(0, vx, 79, 32, 12, (32u * e.status_effect + 80u) & 255u, 108));
    }

    const std::uint32_t s = frame % 20 < 10 ? 36 : 48;
    // Leaving out 48 and stopping at 56 visits each of the 56 cells once. move_cell has an answer
    // for all of these ids, so its result can be used without a test.
    for (std::uint32_t m = 0; m <= 56; ++m) {
        if (m == 48) continue;
        if (!learned_bit(p.learned, m)) continue;
        const Cell c = *move_cell(m);
        const std::uint32_t type = m < table.moves.size() ? table.moves[m].specialty : 0;
        // The height comes from the specialty of the move and not from the cell. The two agree as
        // long as the moves in a grid row have the row number as their specialty.
        list.push(4, sprite_prim(type_clut(type), 18 * c.column - 42, 15 * static_cast<std::int32_t>(type) - 7, 12, 12,
                                 24u * type + s, 128));
    }
    for (const std::uint8_t h : p.highlighted) {
        if (h > 57) continue;
        // Here 48 and 57 may occur, and move_cell puts their marks on the cells of 44 and 55.
        if (const auto c = move_cell(h)) list.push(4, fill_prim(0x2800C8, 1, 18 * c->column - 42, c->y, 12, 12));
    }
    for (std::uint32_t m = 0; m <= 56; ++m) {
        if (m == 48 || learnable(p, m)) continue;
        const Cell c = *move_cell(m);
        list.push(4, fill_prim(0x686868, 3, 18 * c.column - 42, c.y, 12, 12));
    }
    // The backgrounds are pushed last and so lie behind the icons, highlights and shading above.
    for (std::int32_t r = 0; r < 7; ++r) {
        for (std::int32_t i = 0; i < 8; ++i) {
            list.push(4, fill_prim(0x6E604E, 0, 18 * i - 42, 15 * r - 7, 12, 12));
            dialogue::push_cursor_square(list, 4, 18 * i - 42, 15 * r - 7);
        }
    }
}

// Only the tab of the current page takes its tint from the table, and a tint of 1 also sets the
// flag of its strip. Strips are placed from the screen centre and captions from the top left
// corner: 97 - 160 = -63, which is 7 pixels inside the strip at -70.
Status draw_tabs(dialogue::Canvas& canvas, const vram::Vram& vram, const font::Font& font, const font::TextLayer& layer,
                 const CreatureViewLayout& l, std::uint8_t page) {
    KQ_CHECK(dialogue::draw_tab_strip(canvas, vram, -70, 64, page == kPageStatus && l.tab_tints[1] == 1));
    const std::uint8_t t0 = page == kPageMoves ? l.tab_tints[0] : 0;
    KQ_CHECK(dialogue::draw_tab_strip(canvas, vram, -145, 76, t0 == 1));
    const std::uint8_t t1 = page == kPageStatus ? l.tab_tints[1] : 0;
    dialogue::blit_text_layer_tinted(canvas, font, layer, t1, {97, 19, 48, 12}, {56, 0}, true);
    dialogue::blit_text_layer_tinted(canvas, font, layer, t0, {22, 19, 56, 12}, {0, 0}, true);
    return {};
}

}  // namespace

// Draws the current state without changing it. The back image holds the window, the tabs and the
// page content. A separate front image is returned only for a fully built status page, so callers
// must expect it to be absent.
Result<Frame> render(const ZendrakView& view, const ZendrakViewTables& tables, const vram::Vram& vram,
                     const font::Font& font, const std::optional<dialogue::WindowCorners>& corners,
                     const PartnerInfo& partner, const moves::MoveTable& table, std::uint16_t frame) {
    const CreatureViewLayout l = creature_view_layout(tables);
    dialogue::Canvas back(dialogue::kScreenWidth, dialogue::kScreenHeight);
    dialogue::draw_window(back, view.rect, corners, kWindowFill, false);
    KQ_CHECK(draw_tabs(back, vram, font, view.image, l, view.page));

    // While the status page is still being built, this branch is skipped and the empty list below
    // leaves just the window and its tabs.
    if (view.page == kPageStatus && view.stage == kStageIdle) {
        OverlayDrawList panels;
        for (const RectRecord& r : l.status_panels) push_kind3_item(panels, 5, {r.x, r.y, r.width, r.height});
        KQ_CHECK(dialogue::draw_prim_list(panels, back, vram, font, view.image));
        dialogue::Canvas front(dialogue::kScreenWidth, dialogue::kScreenHeight);
        KQ_CHECK(draw_status_front({front, vram, font, view.image}, partner, l, frame));
        return Frame{dialogue::canvas_to_rgba8(back), dialogue::canvas_to_rgba8(front)};
    }

    OverlayDrawList list;
    if (view.page == kPageMoves) {
        const std::uint8_t mode = view.stage;
        // The test uses the numeric order of the stages, and push_move_list treats mode 1
        // specially. Renumbering the stages would change what is drawn here.
        if (mode >= 1 && mode <= 6) push_move_list(list, l, partner, mode);
        if (mode == kStageGrid) push_grid(list, l, partner, table, view.grid_cursor, frame);
        if (mode == kStageListShown) push_legend(list, l);
    }
    KQ_CHECK(dialogue::draw_prim_list(list, back, vram, font, view.image));
    return Frame{dialogue::canvas_to_rgba8(back), std::nullopt};
}

}  // namespace kq::zendrak_view
