/*
 * Reads the menu's tables out of a PlayStation executable image, turns them into layout records,
 * and runs a four-page view of profile, chart, medals and cards on top of them. handle_input moves
 * the view's page, stage and indices from the pad and queues cues; draw then writes the page's
 * text into the view's text layer, step by step, and advances the detail windows. render only
 * reads the view: it builds draw lists that cut pieces out of that text layer by column and row,
 * so the rows used when drawing text and when pushing primitives must stay in agreement. The stage
 * ties them together: a page turn sets kStageBuild, draw ends it with kStageIdle, Cross enters
 * kStageGrid, and from there kStageDetail opens a detail or rewrites a medal's description.
 */
#include "formats/menus/player_view.hpp"

#include <algorithm>

#include "formats/psx/exe_tables.hpp"
#include "formats/text/overlay_draw.hpp"

namespace kq::player_view {

using dialogue::OverlayDrawList;
using dialogue::OverlayPrim;
using dialogue::PixelRect;

namespace {

// The three arrays share one index: set p has kPageCounts[p] boxes of 16 bytes and as many records
// of 8 bytes. Sets 0 and 1 place predecessors, 2 and 3 successors.
constexpr std::uint32_t kPageBoxAddresses[4] = {0x8012c5a0, 0x8012c5e0, 0x8012c630, 0x8012c690};
constexpr std::uint32_t kPageRecordAddresses[4] = {0x8012c704, 0x8012c724, 0x8012c74c, 0x8012c77c};
// The counts fit the addresses exactly: 4 boxes of 16 bytes from 0x8012c5a0 end at 0x8012c5e0,
// where the next set starts. The two larger sets, of 5 and 6, match the 5 predecessor and 6
// successor bytes of a chart detail.
constexpr std::size_t kPageCounts[4] = {4, 5, 6, 5};
constexpr std::uint32_t kChartDetailAddress = 0x801354b0;
constexpr std::uint32_t kKindRecordsAddress = 0x80138b5c;
constexpr std::size_t kKindRecordSize = 32;

}  // namespace

// ---------------------------------------------------------------------------
// Tables

Result<PlayerViewTables> load_tables(std::span<const std::uint8_t> image) {
    KQ_TRY(const exe::PsxExe exe, exe::parse_psx_exe(image));
    PlayerViewTables t;
    KQ_TRY(t.layout_a, exe::read_block<110>(exe, 0x8012c038));
    KQ_TRY(t.layout_b, exe::read_block<88>(exe, 0x8012c0a8));
    KQ_TRY(t.layout_c, exe::read_block<80>(exe, 0x8012c404));

    // Each 8-byte record holds two signed coordinates and three single bytes; the eighth byte is
    // not kept. tamer_view_layout later joins the first two bytes into a texture coordinate and
    // takes the third as a palette choice.
    KQ_TRY(const auto slots, (exe::read_records<62, 8>(exe, 0x8012c100)));
    for (std::size_t i = 0; i < slots.size(); ++i) {
        const auto& r = slots[i];
        t.slots[i] = {bytes::le16s(&r[0]), bytes::le16s(&r[2]), {r[4], r[5], r[6]}};
    }
    // The records are 3 bytes long, a 16-bit word and a byte, so they are unpacked by offset
    // instead of being read as an array of words.
    KQ_TRY(const auto word_bytes, (exe::read_records<12, 3>(exe, 0x8012c6e0)));
    for (std::size_t i = 0; i < word_bytes.size(); ++i) {
        t.word_bytes[i] = {bytes::le16(&word_bytes[i][0]), word_bytes[i][2]};
    }
    KQ_TRY(t.records_6, (exe::read_records<6, 8>(exe, 0x8012c7a4)));
    // The 682 bytes are one 11-byte record for each of the 62 chart entries.
    KQ_TRY(t.chart_details, (exe::read_records<kChartEntries, 11>(exe, kChartDetailAddress)));
    // The creature kind records are 32 bytes long; byte 9 is the kind's stage.
    KQ_TRY(const exe::View kinds, exe::exe_address_range(exe, kKindRecordsAddress, kChartStages * kKindRecordSize));
    // The index is the kind number itself. chart_detail therefore reads chart_stages[s] for entry
    // s, while the chart arrays, which start at the first entry, are read at s - 1.
    for (std::size_t i = 0; i < kChartStages; ++i) t.chart_stages[i] = kinds[kKindRecordSize * i + 9];
    KQ_TRY(const auto records_14, (exe::read_records<14, 10>(exe, 0x8012c2e8)));
    // The tenth byte of each record is dropped; line_record gets the nine that remain.
    for (std::size_t i = 0; i < 14; ++i) {
        for (std::size_t k = 0; k < 9; ++k) t.records_14[i][k] = records_14[i][k];
    }
    KQ_TRY(t.block_66, exe::read_block<66>(exe, 0x8012ba84));
    KQ_TRY(t.four_bytes, exe::read_block<4>(exe, 0x8013b374));
    KQ_TRY(t.texts_15, font::exe_string_table(image, exe, 0x8012c484, 15));
    // Three lines for each of the 15 medals: medal 14 uses strings 42 to 44.
    KQ_TRY(t.descriptions, font::exe_string_table(image, exe, 0x8012c4c0, 45));
    KQ_TRY(t.shorts_a, (exe::read_16s<std::int16_t, 5>(exe, 0x8012ba78)));
    KQ_TRY(t.shorts_b, (exe::read_16s<std::int16_t, 5>(exe, 0x8012bac8)));
    KQ_TRY(t.texts_7, font::exe_string_table(image, exe, 0x8012c468, 7));
    for (std::size_t p = 0; p < 4; ++p) {
        KQ_TRY(const exe::View b, exe::exe_address_range(exe, kPageBoxAddresses[p], 16 * kPageCounts[p]));
        t.page_boxes[p].resize(kPageCounts[p]);
        for (std::size_t r = 0; r < kPageCounts[p]; ++r) {
            // The eight signed values are four x, y points, which push_link_lines joins into a
            // path of three segments.
            for (std::size_t k = 0; k < 8; ++k) t.page_boxes[p][r][k] = bytes::le16s(b.data() + 16 * r + 2 * k);
        }
    }
    for (std::size_t p = 0; p < 4; ++p) {
        KQ_TRY(const exe::View b, exe::exe_address_range(exe, kPageRecordAddresses[p], 8 * kPageCounts[p]));
        t.page_records[p].resize(kPageCounts[p]);
        for (std::size_t r = 0; r < kPageCounts[p]; ++r) {
            // All eight bytes are kept, but link_set uses just the first four, as x and y.
            for (std::size_t k = 0; k < 8; ++k) t.page_records[p][r][k] = b[8 * r + k];
        }
    }
    KQ_TRY(t.texts_5, font::exe_string_table(image, exe, 0x8012c454, 5));
    KQ_TRY(t.texts_11, font::exe_string_table(image, exe, 0x8012c574, 11));
    KQ_TRY(t.text, font::exe_string(image, exe, 0x8012c898));
    return t;
}

namespace {

// Splits the word into its low and high byte for the first two colour channels: word 0x1234 with
// byte 0x56 becomes colour_word(0x34, 0x12, 0x56).
std::uint32_t rgb(std::uint16_t word, std::uint8_t byte) {
    return dialogue::colour_word(static_cast<std::uint8_t>(word), static_cast<std::uint8_t>(word >> 8), byte);
}

// Pairs box i with record i of the same set, giving each link its path and the place of the linked
// creature's picture. The size test keeps a shorter record list from being read past its end.
std::vector<LinkSlot> link_set(const PlayerViewTables& t, std::size_t set) {
    std::vector<LinkSlot> out(t.page_boxes[set].size());
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[i].line = t.page_boxes[set][i];
        if (i < t.page_records[set].size()) {
            const Block<8>& r = t.page_records[set][i];
            out[i].x = bytes::le16s(&r[0]);
            out[i].y = bytes::le16s(&r[2]);
        }
    }
    return out;
}

}  // namespace

// A plain conversion without side effects; render calls it for each frame, so the tables stay the
// single source of the layout.
TamerViewLayout tamer_view_layout(const PlayerViewTables& t) {
    TamerViewLayout l;
    // The loops below use these blocks up completely: 11 panels of 8 bytes are 88, 10 labels of 8
    // are 80, and 11 lines of 10 are 110. A larger loop count needs a larger block in load_tables,
    // or subspan runs past the end.
    const std::span<const std::uint8_t> panels(t.layout_b);
    const std::span<const std::uint8_t> labels(t.layout_c);
    const std::span<const std::uint8_t> lines(t.layout_a);
    for (std::size_t i = 0; i < 11; ++i) {
        l.profile_panels[i] = zendrak_view::rect_record(panels.subspan(8 * i, 8));
        l.profile_lines[i] = zendrak_view::line_record(lines.subspan(10 * i, 10));
    }
    for (std::size_t i = 0; i < 10; ++i) l.profile_labels[i] = zendrak_view::label_record(labels.subspan(8 * i, 8));
    for (std::size_t i = 0; i < 14; ++i) l.medal_lines[i] = zendrak_view::line_record(t.records_14[i]);
    for (std::size_t i = 0; i < kChartEntries; ++i) {
        const PageSlot& s = t.slots[i];
        // The low byte is the horizontal texture coordinate and the high byte the vertical one:
        // bytes 0x40 and 0x80 give 0x8040.
        l.chart[i] = {s.x, s.y, static_cast<std::uint16_t>(s.bytes[0] | s.bytes[1] << 8), s.bytes[2]};
        const Block<11>& d = t.chart_details[i];
        // Bytes 0 to 4 are the predecessors and bytes 5 to 10 the successors, both as creature
        // numbers counted from 1.
        std::copy(d.begin(), d.begin() + 5, l.chart_details[i].from.begin());
        std::copy(d.begin() + 5, d.end(), l.chart_details[i].to.begin());
    }
    for (std::size_t i = 0; i < 5; ++i) {
        // The shorts were read as signed, but palette words are bit patterns, so the cast restores
        // the unsigned value.
        l.chart_cluts[i] = static_cast<std::uint16_t>(t.shorts_a[i]);
        l.detail_cluts[i] = static_cast<std::uint16_t>(t.shorts_b[i]);
    }
    std::copy(t.four_bytes.begin(), t.four_bytes.end(), l.tab_tints.begin());
    std::copy(t.block_66.begin(), t.block_66.end(), l.card_rows.begin());
    l.chart_stages = t.chart_stages;
    // The position inside each pair matters: chart_detail picks element 0 for an even number of
    // links and element 1 for an odd one.
    l.predecessor_sets = {link_set(t, 0), link_set(t, 1)};
    l.successor_sets = {link_set(t, 2), link_set(t, 3)};
    for (std::size_t i = 0; i < 6; ++i) {
        // Two consecutive entries make one colour pair, so successor 2 takes entries 4 and 5. The
        // 12 entries cover the six successor places.
        l.successor_colours[i] = {rgb(t.word_bytes[2 * i].word, t.word_bytes[2 * i].byte),
                                  rgb(t.word_bytes[2 * i + 1].word, t.word_bytes[2 * i + 1].byte)};
        l.detail_panels[i] = zendrak_view::rect_record(t.records_6[i]);
    }
    return l;
}

// ---------------------------------------------------------------------------
// The open view

namespace {

constexpr std::uint8_t kInk = 1;
// Rows 12 to 211 belong to the current page. The tab words that create() writes at row 0 lie above
// this band and the string at row 240 below it, so clearing a page leaves both alone.
constexpr std::size_t kPageTop = 12;
constexpr std::size_t kPageBottom = 212;

using zendrak_view::kCueAccepted;
using zendrak_view::kCueClosing;
using zendrak_view::kCueMoved;
using zendrak_view::kCueOpened;
using zendrak_view::kCueRefused;
using zendrak_view::kPadCross;
using zendrak_view::kPadDown;
using zendrak_view::kPadLeft;
using zendrak_view::kPadRight;
using zendrak_view::kPadTriangle;
using zendrak_view::kPadUp;

void draw_entry(const font::Font& font, font::TextLayer& image, const std::vector<Bytes>& list, std::size_t i,
                std::size_t x, std::size_t y) {
    // An index past the end draws nothing, so callers can ask for an entry of a short table
    // without a check of their own.
    if (i < list.size()) font::draw_string(font, image, list[i], x, y, kInk);
}

void clear_page(font::TextLayer& image) {
    zendrak_view::clear_rect(image, 0, kPageTop, font::kLayerSize, kPageBottom - kPageTop);
}

void open_popup(PopUp& p, std::vector<std::uint8_t>& cues, scene_view::BoxRect from, scene_view::BoxRect to) {
    // The box drives the movement, while the window and the outline start at the same small
    // rectangle. The outline stores corner points, not a size, hence the sums. Overwriting all
    // three also clears a closing flag left from earlier use.
    p.box = {scene_view::kBoxAnimating, from, to, false, 0};
    p.window = {dialogue::kWindowOpening, {from.x, from.y, from.w, from.h}, false, 0};
    p.outline = {true, from.x, from.y, from.x + from.w, from.y + from.h};
    cues.push_back(kCueOpened);
}

// The window shrinks back to where it opened from.
void close_popup(PopUp& p) {
    // Only marks the window; the shrinking happens in later step_popup calls, which finally reset
    // the pop-up. Until then its state is not kWindowClosed, and the input code will not open it
    // again.
    if (p.window.state != dialogue::kWindowClosed) p.box.closing = true;
}

// One frame of a detail window: the outline while it moves, the window
// once it stands open, closed when it has shrunk back.
void step_popup(PopUp& p, std::vector<std::uint8_t>& cues) {
    if (p.window.state == dialogue::kWindowClosed) return;
    // Read before the step so that the whole call works with one direction.
    const bool closing = p.box.closing;
    const auto r = scene_view::step_box_animation(p.box);
    // When the step yields no rectangle, the window keeps its last one.
    if (r) p.window.rect = {r->x, r->y, r->w, r->h};
    p.window.open_frames = p.box.step;
    // The closing cue belongs to step 4 of the way back, not to the key press, which has already
    // queued a cue of its own.
    if (closing && r && p.box.step == 4) cues.push_back(kCueClosing);
    if (!closing && p.box.step >= 5) {
        // From step 5 the real window replaces the outline; draw_popups shows one or the other,
        // never both.
        p.window.state = dialogue::kWindowShown;
        p.outline.enabled = false;
    } else if (closing && p.box.step == 0) {
        // Resets the box, window and outline together. This is what makes the window count as
        // closed and lets it be opened again.
        p = PopUp{};
    } else {
        // A window that starts to shrink leaves kWindowShown here, and the outline follows the
        // rectangle set above.
        p.window.state = dialogue::kWindowOpening;
        const PixelRect& w = p.window.rect;
        p.outline = {true, w.x, w.y, w.x + w.width, w.y + w.height};
    }
}

// Indices past the end count as not set. Mind the two bases: raised is indexed by creature number
// from 1, medals by list position from 0.
bool flag_at(std::span<const bool> flags, std::size_t i) { return i < flags.size() && flags[i]; }

std::int16_t hovered_slot(const PlayerViewTables& tables, std::uint16_t column, std::uint16_t row) {
    // A slot matches when it lies 2 pixels right of the cell at the same height: cell (0, 0) is at
    // (28, 43), so its slot is at (30, 43). The result counts from 0. Cells without a slot are
    // normal and give kNoSlotFound.
    const dialogue::Point cell = chart_cell(column, row);
    for (std::size_t i = 0; i < tables.slots.size(); ++i) {
        if (tables.slots[i].x == cell.x + 2 && tables.slots[i].y == cell.y) return static_cast<std::int16_t>(i);
    }
    return kNoSlotFound;
}

// The last row, not the number of rows: column 2 runs from 0 to 8. Columns 0 and 1 never get here,
// since chart_input moves them in steps of two.
std::uint16_t row_limit(std::uint16_t column) {
    if (column == 2) return 8;
    if (column == 3 || column == 7) return 7;
    return 6;
}

// The middle of the card's 18-pixel box, as a 1 by 1 rectangle for the windows to grow from. Card
// 13 is column 2, row 1, which gives (87, 90).
scene_view::BoxRect card_cell(std::uint8_t i) { return {24 * (i % 11) + 39, 24 * (i / 11) + 66, 1, 1}; }

void chart_input(PlayerView& view, std::uint16_t pad, const PlayerViewTables& tables, const TamerSummary& tamer) {
    // While the detail is open, Triangle is the only key that does anything. The stage returns to
    // the grid at once, although the window is still shrinking.
    if (view.stage == kStageDetail) {
        if (pad & kPadTriangle) {
            close_popup(view.popups[kChartPopUp]);
            view.cues.push_back(kCueAccepted);
            view.stage = kStageGrid;
        }
        return;
    }
    const int left = (pad & kPadLeft) ? 1 : 0;
    const int right = (pad & kPadRight) ? 1 : 0;
    const int up = (pad & kPadUp) ? 1 : 0;
    const int down = (pad & kPadDown) ? 1 : 0;
    // Opposite keys cancel out. The unsigned column is promoted to int before the subtraction, so
    // Left at column 0 gives -1 and is clamped back to 0 instead of wrapping.
    const auto column = static_cast<std::uint16_t>(std::clamp(view.grid_col - left + right, 0, 8));
    int row = view.grid_row;
    if (column >= 2) {
        // The limit is that of the new column, so a sideways move can also change the row: from
        // row 8 of column 2, Right lands on row 7 of column 3.
        row = std::clamp(row + down - up, 0, int{row_limit(column)});
    } else {
        // Columns 0 and 1 use only rows 0, 2, 4 and 6. Clearing the lowest bit snaps an odd row
        // when the cursor comes in from column 2: row 5 becomes 4, while row 8 is first clamped to
        // 6.
        row = std::clamp(row + 2 * (down - up), 0, 6) & ~1;
    }
    if (column != view.grid_col || row != view.grid_row) {
        view.grid_col = column;
        view.grid_row = static_cast<std::uint16_t>(row);
        view.cues.push_back(kCueMoved);
    }
    view.hovered = hovered_slot(tables, view.grid_col, view.grid_row);
    // selected is the creature number, one more than the slot index, and 0 stands for none. It is
    // worked out anew even without a move, because the Cross test below depends on it.
    view.selected = view.hovered >= 0 && view.hovered < static_cast<std::int16_t>(kChartEntries)
                        ? static_cast<std::uint16_t>(view.hovered + 1)
                        : 0;
    if (!(pad & kPadCross)) return;
    // An empty cell and a creature that was not raised are refused alike.
    const bool filled = view.selected != 0 && flag_at(tamer.raised, view.selected);
    if (!filled) {
        view.cues.push_back(kCueRefused);
        return;
    }
    // After Triangle the old window may still be shrinking; Cross is ignored until it has closed,
    // so the running animation is not overwritten.
    if (view.popups[kChartPopUp].window.state != dialogue::kWindowClosed) return;
    const dialogue::Point at = chart_cell(view.grid_col, view.grid_row);
    // The window grows from a 10 by 10 square inside the cell; 19 * row + 51 is the cell's y plus
    // 8.
    open_popup(view.popups[kChartPopUp], view.cues, {at.x + 7, 19 * view.grid_row + 51, 10, 10}, {10, 31, 300, 190});
    view.stage = kStageDetail;
}

void medal_input(PlayerView& view, std::uint16_t pad, const TamerSummary& tamer) {
    const int i = view.list_index;
    int next = i;
    // The medals form 3 rows of 5, and the edges stop the cursor instead of wrapping it. Each test
    // starts from i and overwrites next, so of several keys the last match wins: Left with Down
    // moves down only.
    if ((pad & kPadLeft) && i % 5 != 0) next = i - 1;
    if ((pad & kPadRight) && i % 5 != 4) next = i + 1;
    if ((pad & kPadUp) && i / 5 >= 1) next = i - 5;
    if ((pad & kPadDown) && i / 5 <= 1) next = i + 5;
    if (next == i) return;
    view.list_index = static_cast<std::uint8_t>(next);
    view.cues.push_back(kCueMoved);
    // For a medal that is held, kStageDetail opens no window but makes draw_medals rewrite the
    // description. Starting at step 2 skips the page clearing and the headings, which are already
    // in place.
    if (flag_at(tamer.medals, view.list_index)) {
        view.stage = kStageDetail;
        view.build = 2;
    }
}

void card_input(PlayerView& view, std::uint16_t pad, const TamerSummary& tamer) {
    if (view.stage == kStageDetail) {
        if (pad & kPadTriangle) {
            view.cues.push_back(kCueRefused);
            view.stage = kStageGrid;
            close_popup(view.popups[kCardPopUp]);
            close_popup(view.popups[kCountPopUp]);
        }
        return;
    }
    const int i = view.card_index;
    int next = i;
    // Six rows of 11 cards, again without wrapping and with the last matching key winning. Down
    // works from rows 0 to 4, so the highest index is 65.
    if ((pad & kPadLeft) && i % 11 != 0) next = i - 1;
    if ((pad & kPadRight) && i % 11 != 10) next = i + 1;
    if ((pad & kPadUp) && i / 11 >= 1) next = i - 11;
    if ((pad & kPadDown) && i / 11 <= 4) next = i + 11;
    if (next != i) {
        view.card_index = static_cast<std::uint8_t>(next);
        view.cues.push_back(kCueMoved);
    }
    // The range test comes before the lookup. A card with a count of 0 opens nothing and queues no
    // cue.
    if (!(pad & kPadCross) || view.card_index >= kCards || tamer.cards[view.card_index] == 0) return;
    // Both windows must have finished closing, since both are overwritten below.
    if (view.popups[kCardPopUp].window.state != dialogue::kWindowClosed ||
        view.popups[kCountPopUp].window.state != dialogue::kWindowClosed) {
        return;
    }
    const scene_view::BoxRect from = card_cell(view.card_index);
    open_popup(view.popups[kCardPopUp], view.cues, from, {85, 37, 150, 180});
    // Set by hand instead of through open_popup, which would queue a second opening cue for the
    // same key press. The + 1 corners match the 1 by 1 start rectangle from card_cell.
    view.popups[kCountPopUp].box = {scene_view::kBoxAnimating, from, {234, 189, 54, 24}, false, 0};
    view.popups[kCountPopUp].window = {dialogue::kWindowOpening, {from.x, from.y, from.w, from.h}, false, 0};
    view.popups[kCountPopUp].outline = {true, from.x, from.y, from.x + 1, from.y + 1};
    // Records which card's picture is wanted and drops the old one, so the new window does not
    // show the previous card. draw_popups leaves the picture out while it is empty.
    view.card_request = view.card_index;
    view.card_picture.reset();
    view.stage = kStageDetail;
}

}  // namespace

PlayerView PlayerView::create(const PlayerViewTables& tables, const font::Font& font, scene_view::BoxRect from,
                              scene_view::BoxRect to) {
    PlayerView v;
    v.cues.push_back(kCueOpened);
    v.window = {scene_view::kBoxAnimating, from, to, false, 0};
    v.rect = {from.x, from.y, from.w, from.h};
    // These two strings hold all four tab words side by side: push_tabs cuts them out at columns
    // 0, 56, 112 and 144.
    draw_entry(font, v.image, tables.texts_15, 0, 0, 0);
    draw_entry(font, v.image, tables.texts_15, 1, 112, 0);
    return v;
}

// Input and drawing wait until the main window has passed step 4, and stop again as soon as it is
// closing.
bool PlayerView::busy() const { return window.closing || (window.state != scene_view::kBoxNone && window.step <= 4); }

bool list_contains(std::span<const std::uint8_t> list, std::uint8_t byte) {
    return std::find(list.begin(), list.end(), byte) != list.end();
}

dialogue::Point chart_cell(std::uint16_t column, std::uint16_t row) {
    const std::int32_t c = column;
    std::int32_t x = 0;
    // The three formulas leave wider gaps between groups of columns: column 2 is at 102, column 3
    // at 139, column 6 at 211 and column 7 at 248. The backgrounds in push_chart and the slot
    // positions searched by hovered_slot depend on these values.
    if (c <= 2) {
        x = 37 * c + 28;
    } else if (c <= 6) {
        x = 24 * c + 67;
    } else {
        x = 24 * c + 80;
    }
    return {x, 19 * std::int32_t{row} + 43};
}

// Returns true in one case only: Triangle pressed while the tabs have control, which asks the
// caller to leave the view. Triangle in a grid or a detail steps back one stage and returns false.
bool handle_input(PlayerView& view, std::uint16_t pad, const PlayerViewTables& tables, const TamerSummary& tamer) {
    if (view.busy()) return false;
    if (view.stage == kStageBuild || view.stage == kStageIdle) {
        // The first match wins, with page keys before Triangle and Cross. A page key at the end of
        // the row fails its range test and falls through to the later ones.
        if ((pad & kPadRight) && view.page < kPageCards) {
            ++view.page;
        } else if ((pad & kPadLeft) && view.page > kPageProfile) {
            --view.page;
        } else if (pad & kPadTriangle) {
            view.cues.push_back(kCueRefused);
            return true;
        } else if ((pad & kPadCross) && view.stage == kStageIdle && view.page != kPageProfile) {
            view.stage = kStageGrid;
            view.cues.push_back(kCueAccepted);
            view.grid_col = 0;
            view.grid_row = 0;
            view.list_index = 0;
            view.card_index = 0;
            if (view.page == kPageChart) {
                view.hovered = hovered_slot(tables, 0, 0);
                view.selected = view.hovered < static_cast<std::int16_t>(kChartEntries)
                                    ? static_cast<std::uint16_t>(view.hovered + 1)
                                    : 0;
            }
            return false;
        } else {
            return false;
        }
        // Starting over at step 0 also covers a page turn in the middle of a build: that step
        // clears whatever the last page had written.
        view.stage = kStageBuild;
        view.build = 0;
        view.cues.push_back(kCueMoved);
        return false;
    }
    if (view.stage == kStageGrid && (pad & kPadTriangle)) {
        view.cues.push_back(kCueRefused);
        view.stage = kStageIdle;
        view.hovered = kNotHovered;
        view.selected = 0;
        return false;
    }
    switch (view.page) {
        case kPageChart: chart_input(view, pad, tables, tamer); break;
        case kPageMedals:
            // In kStageDetail the description is still being written, so the pad is ignored until
            // draw_medals returns to the grid. Otherwise the index could change between two of its
            // lines.
            if (view.stage == kStageGrid) medal_input(view, pad, tamer);
            break;
        case kPageCards: card_input(view, pad, tamer); break;
        default: break;
    }
    return false;
}

namespace {

void draw_profile(PlayerView& view, const PlayerViewTables& tables, const SceneTexts& texts, const font::Font& font) {
    font::TextLayer& image = view.image;
    // One step per call spreads the text over six calls. Steps 1 to 3 write strings 2 to 4 at rows
    // 12, 24 and 36.
    switch (view.build) {
        case 0:
            clear_page(image);
            font::draw_string(font, image, tables.text, 0, 240, kInk);
            break;
        case 1:
        case 2:
        case 3: draw_entry(font, image, tables.texts_15, view.build + 1u, 0, 12u * view.build); break;
        case 4:
            font::draw_string(font, image, texts.tamer_name, 0, 48, kInk);
            // Title i goes to row 64 + 12 * i, up to row 184 for the last of the 11. push_profile
            // finds the tamer's title again by the same formula.
            for (std::size_t i = 0; i < 4; ++i) draw_entry(font, image, tables.texts_11, i, 0, 64 + 12 * i);
            break;
        default:
            for (std::size_t i = 4; i < tables.texts_11.size(); ++i)
                draw_entry(font, image, tables.texts_11, i, 0, 64 + 12 * i);
            // render shows the profile's contents only from here on, so a half-written page never
            // appears.
            view.stage = kStageIdle;
            view.build = 0;
            return;
    }
    ++view.build;
}

void draw_chart(PlayerView& view, const PlayerViewTables& tables, const SceneTexts& texts, const font::Font& font) {
    if (view.stage == kStageBuild) {
        clear_page(view.image);
        draw_entry(font, view.image, tables.texts_7, 1, 0, 12);
        draw_entry(font, view.image, tables.texts_7, 2, 0, 24);
        if (tables.texts_7.size() > 6) draw_entry(font, view.image, tables.texts_7, 6, 0, 72);
        font::draw_string(font, view.image, tables.text, 0, 240, kInk);
        view.stage = kStageIdle;
    }
    PopUp& p = view.popups[kChartPopUp];
    // Runs on each draw, not just during a build, because the window has to keep moving in the
    // grid and detail stages.
    step_popup(p, view.cues);
    if (p.window.state == dialogue::kWindowShown) {
        // Clears the strip first, since a shorter name would leave the end of a longer one behind.
        // creature_names is indexed by the creature number directly, without subtracting 1.
        zendrak_view::clear_rect(view.image, 0, 48, 120, 12);
        if (view.selected < texts.creature_names.size()) {
            font::draw_string(font, view.image, texts.creature_names[view.selected], 0, 48, kInk);
        }
    }
}

void draw_medals(PlayerView& view, const PlayerViewTables& tables, const font::Font& font, const TamerSummary& tamer) {
    // Comes before the stage test, so the angle also advances while no text is being written. The
    // cast lets it wrap at 65536.
    if (flag_at(tamer.medals, view.list_index)) view.spin = static_cast<std::uint16_t>(view.spin + 100);
    if (view.stage != kStageBuild && view.stage != kStageDetail) return;
    font::TextLayer& image = view.image;
    switch (view.build) {
        case 0:
            clear_page(image);
            font::draw_string(font, image, tables.text, 0, 240, kInk);
            break;
        case 1:
            draw_entry(font, image, tables.texts_5, 0, 0, 12);
            draw_entry(font, image, tables.texts_5, 1, 0, 72);
            break;
        case 2: zendrak_view::clear_rect(image, 0, 24, 252, 48); break;
        default: {
            const std::size_t line = view.build - 3u;
            draw_entry(font, image, tables.descriptions, std::size_t{view.list_index} * 3 + line, 0, 36 + 12 * line);
            if (line < 2) break;
            view.list_shown = view.list_index;
            // Goes back to where the rewrite began: to the grid after a cursor move, or to the
            // tabs after a page build. The return skips the increment below, which would otherwise
            // leave build at 1.
            view.stage = view.stage == kStageDetail ? kStageGrid : kStageIdle;
            view.build = 0;
            return;
        }
    }
    ++view.build;
}

void draw_cards(PlayerView& view, const PlayerViewTables& tables, const font::Font& font) {
    if (view.stage == kStageBuild) {
        clear_page(view.image);
        font::draw_string(font, view.image, tables.text, 0, 240, kInk);
        draw_entry(font, view.image, tables.texts_5, 2, 0, 12);
        draw_entry(font, view.image, tables.texts_5, 3, 0, 72);
        view.card_index = 0;
        view.stage = kStageIdle;
    }
    // Both windows are stepped in the same call, so they grow and shrink together.
    step_popup(view.popups[kCardPopUp], view.cues);
    step_popup(view.popups[kCountPopUp], view.cues);
    if (view.popups[kCardPopUp].window.state == dialogue::kWindowClosed &&
        view.popups[kCountPopUp].window.state == dialogue::kWindowClosed) {
        // The picture is kept until both windows are closed, then released.
        view.card_picture.reset();
    }
}

}  // namespace

void draw(PlayerView& view, const PlayerViewTables& tables, const SceneTexts& texts, const font::Font& font,
          const TamerSummary& tamer) {
    // While the main window moves, no text is written and no detail window advances.
    if (view.busy()) return;
    switch (view.page) {
        case kPageProfile:
            if (view.stage == kStageBuild) draw_profile(view, tables, texts, font);
            break;
        case kPageChart: draw_chart(view, tables, texts, font); break;
        case kPageMedals: draw_medals(view, tables, font, tamer); break;
        default: draw_cards(view, tables, font); break;
    }
}

// ---------------------------------------------------------------------------
// The frame

namespace {

constexpr std::uint16_t kSheetPage = 24;  // x 512, y 256, 4-bit
constexpr std::uint16_t kCursorClut = 0x7DC7;
constexpr std::uint32_t kWindowFill = 0x40382D;

OverlayPrim::Sprite sprite(std::uint16_t clut, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                           std::uint32_t u, std::uint32_t v, std::uint16_t page = kSheetPage) {
    // Packs u into the low byte and v into the high byte, each cut to 8 bits: u 0 and v 232 give
    // 0xE800.
    return {page, clut, static_cast<std::uint16_t>((u & 0xffu) | (v & 0xffu) << 8), x, y, w, h};
}

OverlayPrim::Text text(std::uint8_t tint, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                       std::size_t column, std::size_t row) {
    return {tint, x, y, w, h, column, row};
}

OverlayPrim::Line line(const LineRecord& r) { return {dialogue::line_colour(r.flag), r.x1, r.y1, r.x2, r.y2}; }

OverlayPrim::Panel panel(const RectRecord& r) { return {r.x, r.y, r.width, r.height}; }

std::uint16_t clut_of(const std::array<std::uint16_t, 5>& cluts, std::uint8_t choice) {
    // A choice above 4 gives palette word 0 instead of reading past the array.
    return choice <= 4 ? cluts[choice] : 0;
}

void push_footer(OverlayDrawList& list, std::int32_t y, std::size_t row, std::size_t first_column) {
    // The row in the text layer is laid out as two 12-pixel cells at columns 0 and 12, then the
    // two captions. push_chart pushes its own footer because its captions sit at other columns.
    list.push(5, text(15, -26, y, 12, 12, 0, row));
    list.push(5, text(0, -14, y, 72, 12, first_column, row));
    list.push(5, text(17, 58, y, 12, 12, 12, row));
    list.push(5, text(0, 70, y, 64, 12, 96, row));
}

// Returns the split index of list 5.
std::size_t push_profile(OverlayDrawList& list, const TamerViewLayout& l, const PlayerViewTables& tables,
                         const TamerSummary& t) {
    for (const LineRecord& r : l.profile_lines) list.push(5, line(r));
    for (std::size_t i = 0; i < l.profile_labels.size(); ++i) {
        const LabelRecord& r = l.profile_labels[i];
        list.push(5, text(i < 7 ? 3 : 0, r.x, r.y + 1, r.width, 12, r.column, r.row));
    }
    list.push(5, text(0, -84, -80, 72, 12, 0, 48));
    list.push(5, OverlayPrim::Number{t.tamer_level, 53, -54, 2});
    // The title is as wide as its text: four pixels a byte, in whole
    // eight-pixel cells.
    const std::size_t title_bytes = t.tamer_level < tables.texts_11.size() ? tables.texts_11[t.tamer_level].size() : 0;
    // A title of 9 bytes is 36 pixels, cut to 32; one of 10 bytes is 40. A level outside the table
    // gives width 0.
    const auto title_width = static_cast<std::int32_t>((4 * title_bytes) & ~std::size_t{7});
    list.push(5, text(0, 40, -37, title_width, 12, 0, 64 + 12 * std::size_t{t.tamer_level}));
    list.push(5, OverlayPrim::Number{t.raised_count, 53, -17, 2});
    list.push(5, OverlayPrim::Number{t.money, 41, 2, 6});
    list.push(5, OverlayPrim::Number{t.hours, 41, 22, 3});
    list.push(5, OverlayPrim::Number{t.minutes, 89, 22, 2});
    struct Badge {
        std::int32_t x;
        std::uint32_t u;
    };
    // The pictures are not in screen order: the third badge takes u 224 and the fourth 208.
    constexpr Badge badges[4] = {{52, 176}, {73, 192}, {94, 224}, {115, 208}};
    for (std::size_t i = 0; i < 4; ++i) {
        if (t.badges[i]) list.push(5, sprite(0x7BC6, badges[i].x, 55, 16, 16, badges[i].u, 160, dialogue::kStatusPage));
    }
    list.push(5, OverlayPrim::Number{t.medal_count, 53, 77, 2});
    // Marks where the panels begin in list 5. render passes it to draw_prim_layers, which fills
    // two canvases, so text and lines must be pushed before this point and panels after it.
    const std::size_t split = list.lists[5].size();
    for (const RectRecord& r : l.profile_panels) list.push(5, panel(r));
    return split;
}

// 4 pixels left of the entry's picture, which centres the 24-pixel cursor on 16 pixels: in column
// 0 the cursor is at -134 and the picture at -130.
std::int32_t chart_cursor_x(std::uint16_t column) { return chart_cell(column, 0).x - 162; }

void push_chart(OverlayDrawList& list, const TamerViewLayout& l, const PlayerView& v, const TamerSummary& t,
                std::uint16_t frame) {
    // Pushes go from the foreground to the background: cursor, pictures, their boxes, then the
    // column panels. Keep new items in that order.
    const bool cursor = v.stage == kStageGrid || v.stage == kStageDetail;
    if (cursor) {
        list.push(5,
                  sprite(kCursorClut, chart_cursor_x(v.grid_col), 19 * std::int32_t{v.grid_row} - 78, 24, 20, 0, 232));
    }
    for (std::size_t n = 1; n <= kChartEntries; ++n) {
        if (!flag_at(t.raised, n)) continue;
        const ChartEntry& e = l.chart[n - 1];
        std::uint16_t texel = e.texel;
        if (cursor && frame % 10 < 5 && n == v.selected) {
            // For 5 of every 10 frames the selected creature uses the picture 16 pixels to the
            // right. The sum is kept in the low byte so that it cannot carry into the vertical
            // coordinate: 0x20F0 becomes 0x2000.
            texel = static_cast<std::uint16_t>(((texel + 16u) & 0xffu) | (texel & 0xff00u));
        }
        // Sprites are placed from the screen centre, hence the - 160 and - 120, while the framed
        // boxes below take screen pixels. An entry at x 30 has its sprite at -130 and its box at
        // 29.
        list.push(5, OverlayPrim::Sprite{kSheetPage, clut_of(l.chart_cluts, e.clut_choice), texel, e.x - 160, e.y - 120,
                                         16, 16});
    }
    // Every entry gets a box, so a creature that was not raised shows as an empty one.
    for (const ChartEntry& e : l.chart) {
        zendrak_view::push_framed_box(list, 5, {e.x - 1, e.y - 1, 18, 18}, 0xBEBEBE, 0x3C3C3C, 0x878787);
    }
    struct Column {
        PixelRect rect;
        std::uint32_t light, dark, fill;
    };
    // The panels lie behind grid columns 0, 1, 2, 3 to 6, and 7 to 8, and must move with
    // chart_cell.
    constexpr Column columns[5] = {{{21, 39, 34, 159}, 0xAAA0C8, 0x5A3C8C, 0x735AA5},
                                   {{58, 39, 34, 159}, 0xA078A5, 0x46144B, 0x5A2D6E},
                                   {{95, 39, 34, 176}, 0xC88250, 0x5F370A, 0x82500F},
                                   {{132, 39, 106, 159}, 0x6EAF5A, 0x285A00, 0x418700},
                                   {{241, 39, 56, 159}, 0x6996D2, 0x1E4178, 0x2D64AF}};
    for (const Column& c : columns) zendrak_view::push_framed_box(list, 5, c.rect, c.light, c.dark, c.fill);
    list.push(5, text(15, -26, 84, 12, 12, 0, 12));
    list.push(5, text(0, -14, 84, 96, 12, 12, 12));
    list.push(5, text(17, 58, 84, 12, 12, 108, 12));
    list.push(5, text(0, 70, 84, 96, 12, 120, 12));
}

void push_medals(OverlayDrawList& list, const TamerViewLayout& l, const PlayerView& v, const TamerSummary& t) {
    const std::int32_t k = v.list_index;
    if (v.stage == kStageGrid || v.stage == kStageDetail) {
        // The cursor goes into list 1, unlike the rest of the page, which is in list 5.
        list.push(1, sprite(kCursorClut, (k % 5) * 38 - 126, (k / 5) * 24 - 61, 24, 24, 0, 208));
    }
    for (const LineRecord& r : l.medal_lines) list.push(5, line(r));
    list.push(5, text(3, -54, -81, 104, 12, 0, 12));
    for (std::int32_t j = 0; j < static_cast<std::int32_t>(kMedalsShown); ++j) {
        const std::int32_t x = 38 * (j % 5);
        const std::int32_t y = 24 * (j / 5) - 61;
        if (!flag_at(t.medals, static_cast<std::size_t>(j))) {
            list.push(5, sprite(kCursorClut, x - 124, y, 15, 24, 240, 200));
        } else if ((v.stage == kStageIdle || v.stage == kStageGrid) && j == k) {
            list.push(5, text(0, -126, 23, 252, 12, 0, 24));
            list.push(5, text(0, -126, 39, 252, 12, 0, 36));
            list.push(5, text(0, -126, 52, 252, 12, 0, 48));
            list.push(5, text(0, -126, 65, 252, 12, 0, 60));
        }
        list.push(5, sprite(kCursorClut, x - 122, y, 15, 24, 240, 176));
    }
    list.push(5, OverlayPrim::Panel{32, 141, 256, 14});
    push_footer(list, 85, 72, 24);
}

void push_cards(OverlayDrawList& list, const TamerViewLayout& l, const PlayerView& v, const TamerSummary& t) {
    const std::int32_t k = v.card_index;
    if (v.stage == kStageGrid || v.stage == kStageDetail) {
        list.push(5, sprite(kCursorClut, (k % 11) * 24 - 132, (k / 11) * 24 - 64, 24, 20, 0, 232));
    }
    for (std::int32_t row = 0; row < 6; ++row) {
        for (std::int32_t column = 0; column < 11; ++column) {
            const auto p = static_cast<std::size_t>(11 * row + column);
            if (t.cards[p] > 0) {
                // In a palette word, adding 64 moves down one line of video memory: row 3 gives
                // 0x7AC7.
                const auto clut = static_cast<std::uint16_t>(0x7A07 + 64u * l.card_rows[p]);
                // The pictures are stored 8 to a row, 32 by 16 apart, unlike the 11 to a row on
                // screen: card 13 is at u 160, v 16.
                list.push(5, sprite(clut, 24 * column - 129, 24 * row - 62, 16, 16, (p % 8) * 32, (p / 8) * 16));
            }
            zendrak_view::push_framed_box(list, 5, {24 * column + 30, 24 * row + 57, 18, 18}, 0xBEBEBE, 0x3C3C3C,
                                          0x696969);
        }
    }
    list.push(5, text(3, -36, -80, 72, 12, 0, 12));
    push_footer(list, 83, 72, 24);
}

// Both 0 and the values from 128 up, such as 0xFF, mean that there is no link.
bool present_link(std::uint8_t c) { return c >= 1 && c <= 127; }

void push_link_lines(OverlayDrawList& list, const LinkSlot& slot, std::uint32_t outer, std::uint32_t inner) {
    // Draws the path three times, one pixel apart, with the inner colour in the middle. Four
    // points make three segments, so one link is nine lines.
    for (const std::int32_t dy : {-1, 0, 1}) {
        const std::uint32_t colour = dy == 0 ? inner : outer;
        for (std::size_t i = 0; i < 3; ++i) {
            list.push(4, OverlayPrim::Line{colour, slot.line[2 * i], slot.line[2 * i + 1] + dy, slot.line[2 * i + 2],
                                           slot.line[2 * i + 3] + dy});
        }
    }
}

// The detail of chart entry s (from 1), into list 4 of its own list.
OverlayDrawList chart_detail(const TamerViewLayout& l, std::uint16_t s, const TamerSummary& t) {
    OverlayDrawList list;
    // Nothing selected, s of 0, gives an empty list and also protects the s - 1 lookups below.
    if (s < 1 || s > kChartEntries) return list;
    const ChartDetail& d = l.chart_details[s - 1u];
    const auto present = [](const auto& links) {
        return static_cast<std::size_t>(std::count_if(links.begin(), links.end(), present_link));
    };
    // The slot layout depends on whether the number of links is even or odd: three predecessors
    // use set 1 with five slots, four use set 0 with four. A link keeps its own index as slot
    // number and is skipped if the set has no such slot.
    const std::vector<LinkSlot>& from_set = l.predecessor_sets[present(d.from) % 2];
    const std::vector<LinkSlot>& to_set = l.successor_sets[present(d.to) % 2];
    for (std::size_t k = 0; k < d.from.size(); ++k) {
        if (present_link(d.from[k]) && k < from_set.size()) push_link_lines(list, from_set[k], 0x0065DB, 0x0794E3);
    }
    for (std::size_t k = 0; k < d.to.size(); ++k) {
        if (present_link(d.to[k]) && k < to_set.size()) {
            push_link_lines(list, to_set[k], l.successor_colours[k].outer, l.successor_colours[k].inner);
        }
    }
    const ChartEntry& e = l.chart[s - 1u];
    list.push(4, OverlayPrim::Sprite{kSheetPage, clut_of(l.detail_cluts, e.clut_choice), e.texel, -8, -20, 16, 16});
    zendrak_view::push_framed_box(list, 4, {151, 99, 18, 18}, 0xBEBEBE, 0x3C3C3C, 0x878787);
    const auto push_links = [&](const auto& links, const std::vector<LinkSlot>& set) {
        for (std::size_t k = 0; k < links.size() && k < set.size(); ++k) {
            const std::uint8_t c = links[k];
            if (!present_link(c)) continue;
            const LinkSlot& slot = set[k];
            // A linked creature that was not raised, or whose number lies beyond the chart, keeps
            // its box but gets no picture.
            if (c <= kChartEntries && flag_at(t.raised, c)) {
                const ChartEntry& linked = l.chart[c - 1u];
                list.push(4, OverlayPrim::Sprite{kSheetPage, clut_of(l.detail_cluts, linked.clut_choice), linked.texel,
                                                 slot.x - 160, slot.y - 120, 16, 16});
            }
            zendrak_view::push_framed_box(list, 4, {slot.x - 1, slot.y - 1, 18, 18}, 0xBEBEBE, 0x3C3C3C, 0x878787);
        }
    };
    push_links(d.from, from_set);
    push_links(d.to, to_set);
    list.push(4, text(3, -25, -79, 48, 12, 0, 24));
    const std::uint32_t stage = s < l.chart_stages.size() ? l.chart_stages[s] : 1;
    if (stage <= 3) {
        // Stages 0 to 3 take the 48-pixel words at columns 0, 48, 96 and 144 of row 24. From stage
        // 4 on the words are at row 72, starting again at column 0, and the mask keeps the column
        // inside 256.
        list.push(4, text(0, -92, 58, 48, 12, stage == 0 ? 0 : (stage - 1) * 48 + 48, 24));
    } else {
        list.push(4, text(0, -92, 58, 48, 12, std::size_t{(stage - 4) * 48} & 255u, 72));
    }
    // Row 48 is the name that draw_chart writes once the window stands open.
    list.push(4, text(0, -128, 77, 160, 12, 0, 48));
    for (const RectRecord& r : l.detail_panels) list.push(4, panel(r));
    return list;
}

void push_tabs(OverlayDrawList& list, const std::array<std::uint8_t, 4>& tints) {
    list.push(5, text(tints[0], -137, -101, 56, 12, 0, 0));
    list.push(5, text(tints[1], -62, -101, 56, 12, 56, 0));
    list.push(5, text(tints[2], 13, -101, 32, 12, 112, 0));
    list.push(5, text(tints[3], 64, -101, 32, 12, 144, 0));
}

Status draw_tab_row(dialogue::Canvas& canvas, const vram::Vram& vram, const std::array<std::uint8_t, 4>& tints) {
    // Neighbouring strips meet in one shared pixel column, for example 5 + 52 reaches one past 56,
    // so the drawing order from right to left decides what is seen there.
    KQ_CHECK(dialogue::draw_tab_strip(canvas, vram, 56, 52, tints[3] == 1));
    KQ_CHECK(dialogue::draw_tab_strip(canvas, vram, 5, 52, tints[2] == 1));
    KQ_CHECK(dialogue::draw_tab_strip(canvas, vram, -70, 76, tints[1] == 1));
    return dialogue::draw_tab_strip(canvas, vram, -145, 76, tints[0] == 1);
}

void draw_outline(dialogue::Canvas& canvas, const dialogue::ResultOutline& o) {
    constexpr std::uint32_t kGrey = 0x808080;
    dialogue::draw_line(canvas, {o.x0, o.y0}, {o.x1, o.y0}, kGrey);
    dialogue::draw_line(canvas, {o.x1, o.y0}, {o.x1, o.y1}, kGrey);
    dialogue::draw_line(canvas, {o.x1, o.y1}, {o.x0, o.y1}, kGrey);
    dialogue::draw_line(canvas, {o.x0, o.y1}, {o.x0, o.y0}, kGrey);
}

bool window_shows(const dialogue::ResultWindow& w, std::uint8_t from_step) {
    return w.state != dialogue::kWindowClosed && !w.hidden &&
           (w.state == dialogue::kWindowShown || w.open_frames >= from_step);
}

void draw_card_picture(dialogue::Canvas& canvas, const Bytes& rgba) {
    const std::size_t row_bytes = 4 * kCardPictureWidth;
    // The height follows from the data size; bytes of an incomplete last row are ignored.
    const std::size_t rows = rgba.size() / row_bytes;
    for (std::size_t r = 0; r < rows; ++r) {
        const std::int64_t y = 36 + static_cast<std::int64_t>(r);
        if (y >= static_cast<std::int64_t>(canvas.height)) break;
        for (std::size_t c = 0; c < kCardPictureWidth; ++c) {
            const std::uint8_t* p = rgba.data() + r * row_bytes + 4 * c;
            // Alpha only decides between drawing and skipping: any value but 0 is drawn fully
            // opaque.
            if (p[3] == 0) continue;
            const std::int64_t x = 85 + static_cast<std::int64_t>(c);
            if (!canvas.contains(x, y)) continue;
            canvas.at(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)) =
                dialogue::opaque(dialogue::colour_word(p[0], p[1], p[2]));
        }
    }
}

Status draw_popups(dialogue::Canvas& canvas, const PlayerView& v, const TamerViewLayout& l, const vram::Vram& vram,
                   const font::Font& font, const std::optional<dialogue::WindowCorners>& corners,
                   const TamerSummary& t) {
    const PopUp& chart = v.popups[kChartPopUp];
    if (chart.outline.enabled) {
        draw_outline(canvas, chart.outline);
    } else if (window_shows(chart.window, 5)) {
        dialogue::draw_window(canvas, chart.window.rect, corners, kWindowFill, false);
        // The detail has its own list, drawn after the page and the window, so it lies on top of
        // both.
        KQ_CHECK(dialogue::draw_prim_list(chart_detail(l, v.selected, t), canvas, vram, font, v.image));
    }
    const PopUp& card = v.popups[kCardPopUp];
    // Also skips the count window, which is opened and closed together with the card window.
    if (card.window.state == dialogue::kWindowClosed) return {};
    if (card.outline.enabled) {
        draw_outline(canvas, card.outline);
    } else if (window_shows(card.window, 5)) {
        dialogue::draw_window(canvas, card.window.rect, corners, kWindowFill, false);
        if (v.card_picture) draw_card_picture(canvas, *v.card_picture);
    }
    const PopUp& count = v.popups[kCountPopUp];
    if (count.outline.enabled) {
        draw_outline(canvas, count.outline);
    } else if (window_shows(count.window, 5)) {
        dialogue::draw_window(canvas, count.window.rect, corners, kWindowFill, false);
        const std::int32_t n = v.card_index < kCards ? t.cards[v.card_index] : 0;
        dialogue::draw_prim_number(canvas, font, v.image, n, 99, 75, 1);
    }
    return {};
}

}  // namespace

Result<Frame> render(const PlayerView& view, const PlayerViewTables& tables, const vram::Vram& vram,
                     const font::Font& font, const std::optional<dialogue::WindowCorners>& corners,
                     const TamerSummary& tamer, std::uint16_t frame) {
    const TamerViewLayout l = tamer_view_layout(tables);
    dialogue::Canvas back(dialogue::kScreenWidth, dialogue::kScreenHeight);
    dialogue::draw_window(back, view.rect, corners, kWindowFill, false);
    OverlayDrawList list;
    // The profile waits for kStageIdle, while the other pages are shown in every stage but
    // kStageBuild. The window and the tabs are drawn regardless.
    const std::uint8_t mode = view.stage;
    std::optional<std::size_t> split;
    switch (view.page) {
        case kPageProfile:
            if (mode == kStageIdle) split = push_profile(list, l, tables, tamer);
            break;
        case kPageChart:
            if (mode != kStageBuild) push_chart(list, l, view, tamer, frame);
            break;
        case kPageMedals:
            if (mode != kStageBuild) push_medals(list, l, view, tamer);
            break;
        default:
            if (mode != kStageBuild) push_cards(list, l, view, tamer);
            break;
    }
    std::array<std::uint8_t, 4> tints = l.tab_tints;
    // The current page's tab gets tint 0 in this copy, so draw_tab_row passes false for its strip.
    // The limit of 3 keeps the index inside the four tints.
    tints[std::min<std::size_t>(view.page, 3)] = 0;
    push_tabs(list, tints);
    KQ_CHECK(draw_tab_row(back, vram, tints));
    // Only the finished profile page has a split and returns two images. It leaves before
    // draw_popups, as the profile page opens no windows of its own.
    if (split) {
        dialogue::Canvas front(dialogue::kScreenWidth, dialogue::kScreenHeight);
        KQ_CHECK(dialogue::draw_prim_layers(list, back, front, vram, font, view.image, 5, *split));
        return Frame{dialogue::canvas_to_rgba8(back), dialogue::canvas_to_rgba8(front)};
    }
    KQ_CHECK(dialogue::draw_prim_list(list, back, vram, font, view.image));
    KQ_CHECK(draw_popups(back, view, l, vram, font, corners, tamer));
    return Frame{dialogue::canvas_to_rgba8(back), std::nullopt};
}

}  // namespace kq::player_view
