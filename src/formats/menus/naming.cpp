/*
 * Loads the naming screen's tables from PlayStation overlay and executable bytes, turns pad words
 * and mouse points into changes of a NameEntry, and paints the entry as an image. load_tables
 * comes first, since input and drawing both index the tables it fills. handle_input lets one
 * button a frame act; the press helpers then edit the name or move the cursor, mostly through
 * move_to, and queue cues on the entry. They rely on the name holding at least 2 * count bytes.
 * render leaves the entry as it is, rebuilds the text layer and blits pieces of it onto a canvas.
 */
#include "formats/menus/naming.hpp"

#include <algorithm>

#include "base/bytes.hpp"
#include "formats/psx/exe.hpp"

namespace kq::naming {

namespace {

// A read of n bytes at `address` of the shop overlay, its failure told in the
// shop's own words.
template <typename T>
Result<T> shop_read(Result<T> value, std::uint32_t address, std::uint64_t n) {
    // The caller has already tried the read; only a failure gets past this line, to have its
    // message replaced.
    if (value) return value;
    if (address < kOverlayBase) return invalid_data("0x{:08x} is before the shop overlay", address);
    return invalid_data("0x{:08x}+{} is past the shop overlay", address, n);
}

Result<std::uint16_t> shop_u16(const exe::Overlay& shop, std::uint32_t address) {
    return shop_read(exe::read_u16(shop, address), address, 2);
}

Result<std::uint32_t> shop_u32(const exe::Overlay& shop, std::uint32_t address) {
    return shop_read(exe::read_u32(shop, address), address, 4);
}

Result<Bytes> read_string(const exe::Overlay& shop, std::uint32_t address) {
    if (address < kOverlayBase) return invalid_data("0x{:08x} is before the shop overlay", address);
    if (!exe::overlay_address_range(shop, address, 1)) return invalid_data("unterminated overlay string");
    // Both checks above must come first: an address below the base would wrap the unsigned
    // subtraction, and one past the end would start the search outside the span.
    const auto begin = shop.bytes.begin() + static_cast<std::ptrdiff_t>(address - kOverlayBase);
    const auto end = std::find(begin, shop.bytes.end(), 0);
    if (end == shop.bytes.end()) return invalid_data("unterminated overlay string");
    // The closing zero is left out, so a row of five two-byte codes comes back as 10 bytes.
    return Bytes(begin, end);
}

// Fills `out` with consecutive halfwords; its length sets how many are read, and the first failure
// ends the run.
Status read_u16s(const exe::Overlay& shop, std::uint32_t address, std::span<std::uint16_t> out) {
    for (std::size_t i = 0; i < out.size(); ++i) {
        KQ_TRY(out[i], shop_u16(shop, address + static_cast<std::uint32_t>(2 * i)));
    }
    return {};
}

}  // namespace

Result<NamingTables> load_tables(std::span<const std::uint8_t> overlay, std::span<const std::uint8_t> exe_bytes) {
    const exe::Overlay shop{.load_address = kOverlayBase, .bytes = overlay};
    NamingTables t;
    for (std::size_t i = 0; i < t.button_places.size(); ++i) {
        std::array<std::uint16_t, 3> v{};
        // A place is three halfwords, 6 bytes, so place 3 starts 18 bytes in, at 0x80088636.
        KQ_CHECK(read_u16s(shop, kButtonPlacesAddress + static_cast<std::uint32_t>(6 * i), v));
        t.button_places[i] = {v[0], v[1], v[2]};
    }
    KQ_CHECK(read_u16s(shop, kButtonMovesAddress, t.button_moves));
    // Rows 0 to 2 end at 0x8008865a but row 3 starts at 0x8008865c, so the two-byte gap takes two
    // reads into one array.
    KQ_CHECK(read_u16s(shop, kRowExitsLowAddress, std::span(t.row_exits).first(3)));
    KQ_CHECK(read_u16s(shop, kRowExitsHighAddress, std::span(t.row_exits).subspan(3)));

    KQ_TRY(const exe::PsxExe exe, exe::parse_psx_exe(exe_bytes));
    KQ_TRY(const exe::View frames, exe::exe_address_range(exe, kCursorFramesAddress, 80));
    // The 80 bytes taken above are 5 records of 16, so the last one, r = 4, copies bytes 64 to 79.
    for (std::size_t r = 0; r < t.cursor_frames.size(); ++r) {
        std::copy_n(frames.begin() + static_cast<std::ptrdiff_t>(16 * r), 16, t.cursor_frames[r].begin());
    }

    for (std::size_t g = 0; g < 2; ++g) {
        // Two pointers lead to a row: the table entry (the first at 0x8008861c) gives an array of
        // nine addresses, and each of those gives a zero-ended string.
        KQ_TRY(const std::uint32_t rows, shop_u32(shop, kGridPointerTable + static_cast<std::uint32_t>(4 * (4 + g))));
        for (std::size_t r = 0; r < kGridRows; ++r) {
            KQ_TRY(const std::uint32_t row, shop_u32(shop, rows + static_cast<std::uint32_t>(4 * r)));
            KQ_TRY(Bytes text, read_string(shop, row));
            // Row lengths are not checked here, which is why press_cross and render test a row's
            // size before taking a code from it.
            t.grids[g].push_back(std::move(text));
        }
    }
    for (std::size_t i = 0; i < t.prompts.size(); ++i) {
        KQ_TRY(t.prompts[i], read_string(shop, kPromptAddresses[i]));
    }
    return t;
}

// ---------------------------------------------------------------------------
// The entry

namespace {

constexpr std::uint16_t kCross = 0x40;
constexpr std::uint16_t kSquare = 0x80;
constexpr std::uint16_t kCircle = 0x20;
constexpr std::uint16_t kTriangle = 0x10;
constexpr std::uint16_t kStart = 0x800;
constexpr std::uint16_t kUp = 0x1000;
constexpr std::uint16_t kRight = 0x2000;
constexpr std::uint16_t kDown = 0x4000;
constexpr std::uint16_t kLeft = 0x8000;
constexpr std::uint16_t kSpaceCode = 0x8140;
constexpr std::uint16_t kGridCells = 45;

bool is_button(std::uint16_t cursor) { return (cursor & kButton) != 0; }

struct Cell {
    std::uint16_t grid;
    std::uint16_t row;
    std::uint16_t column;
};

// Splits a grid cursor into its parts: 67 is grid 1 with 22 left over, so row 4, column 2. The
// caller must have ruled out buttons and values from 90 up, or the row would run past the tables.
Cell cell_of(std::uint16_t cursor) {
    const std::uint16_t grid = cursor >= kGridCells ? 1 : 0;
    const auto local = static_cast<std::uint16_t>(cursor - grid * kGridCells);
    return {grid, static_cast<std::uint16_t>(local / 5), static_cast<std::uint16_t>(local % 5)};
}

// The inverse of cell_of: grid 1, row 4, column 2 gives 45 + 20 + 2 = 67.
std::uint16_t cursor_of(std::uint16_t grid, std::uint16_t row, std::uint16_t column) {
    return static_cast<std::uint16_t>(grid * kGridCells + row * 5 + column);
}

// Deletes the character before the input position; false with an empty name.
bool erase(NameEntry& e) {
    if (e.name.empty()) return false;
    if (e.count > 0) {
        if (e.name.size() > 2 * std::size_t{e.count}) e.name.resize(2 * std::size_t{e.count});
        --e.count;
    } else {
        // The name can still hold bytes at position 0; clearing them makes the next call return
        // false, and so queue no cue.
        e.name.clear();
    }
    return true;
}

// Takes a wide signed target so that sums and differences arrive unwrapped: a table value of
// 0xffff plus 49 is rejected here instead of landing on cell 48. A rejected move queues no cue.
void move_to(NameEntry& e, std::int64_t target) {
    if (target < 0 || target > 0xffff || !valid_cursor(static_cast<std::uint16_t>(target))) return;
    e.cursor = static_cast<std::uint16_t>(target);
    e.cues.push_back(kCueMoved);
}

std::optional<Bytes> press_cross(NameEntry& e, const NamingTables& tables) {
    if (is_button(e.cursor)) {
        // Back and End are the buttons that act on Cross; on another button the press falls
        // through to the plain return.
        if (e.cursor == kBack) {
            if (erase(e)) e.cues.push_back(kCueChanged);
        } else if (e.cursor == kEnd) {
            if (e.name.empty()) {
                e.cues.push_back(kCueRefused);
                return std::nullopt;
            }
            // Drops trailing spaces but stops at one character, so the result is not empty: a
            // letter and two spaces shrink from 6 bytes to 4, then 2.
            while (e.name.size() >= 4 && bytes::be16(e.name.data() + e.name.size() - 2) == kSpaceCode) {
                e.name.resize(e.name.size() - 2);
            }
            e.cues.push_back(kCueChanged);
            return e.name;
        }
        return std::nullopt;
    }
    if (!valid_cursor(e.cursor)) return std::nullopt;
    const Cell c = cell_of(e.cursor);
    const std::vector<Bytes>& grid = tables.grids[c.grid];
    // A short or absent row makes the cell dead: column 4 needs at least 10 bytes in its row.
    if (c.row >= grid.size() || grid[c.row].size() < 2 * std::size_t{c.column} + 2) return std::nullopt;
    const std::uint8_t* code = grid[c.row].data() + 2 * c.column;
    // A name may not begin with a space, so the press is refused before anything is cut or added.
    if (bytes::be16(code) == kSpaceCode && e.count == 0) {
        e.cues.push_back(kCueRefused);
        return std::nullopt;
    }
    // Whatever lies at or after the input position gives way to the new code. At position 5 a
    // 12-byte name is cut to 10 and grows back to 12, so the sixth character is replaced and the
    // name stays at six.
    if (e.name.size() > 2 * std::size_t{e.count}) e.name.resize(2 * std::size_t{e.count});
    e.name.insert(e.name.end(), code, code + 2);
    if (e.count < kMaxCount) {
        ++e.count;
    } else {
        // The position stays at 5 after the sixth character, and the cursor jumps to End, ready to
        // finish.
        e.cursor = kEnd;
    }
    e.cues.push_back(kCueChanged);
    return std::nullopt;
}

void press_left(NameEntry& e, const NamingTables& tables) {
    if (is_button(e.cursor)) {
        const std::size_t k = e.cursor & 0x7fffu;
        // 49 is one grid (45) plus four columns, so Left enters at the far right of the row that
        // Right enters at the far left: a table value of 20 gives 69, grid 1, row 4, column 4.
        if (k < kButtons) move_to(e, std::int64_t{tables.button_moves[k]} + 49);
        return;
    }
    if (!valid_cursor(e.cursor)) return;
    const Cell c = cell_of(e.cursor);
    if (c.column > 0) {
        move_to(e, e.cursor - 1);
    } else if (c.grid == 0) {
        // The outer left edge of grid 0 and the outer right edge of grid 1 share this table, so a
        // row leads to the same place from either side.
        move_to(e, tables.row_exits[c.row]);
    } else {
        // Crosses the gap between the grids in the same row: 50 goes to 9, and press_right takes 9
        // back to 50.
        move_to(e, cursor_of(0, c.row, 4));
    }
}

void press_right(NameEntry& e, const NamingTables& tables) {
    if (is_button(e.cursor)) {
        const std::size_t k = e.cursor & 0x7fffu;
        if (k < kButtons) move_to(e, tables.button_moves[k]);
        return;
    }
    if (!valid_cursor(e.cursor)) return;
    const Cell c = cell_of(e.cursor);
    if (c.column < 4) {
        move_to(e, e.cursor + 1);
    } else if (c.grid == 0) {
        move_to(e, cursor_of(1, c.row, 0));
    } else {
        move_to(e, tables.row_exits[c.row]);
    }
}

void press_vertical(NameEntry& e, bool up) {
    if (is_button(e.cursor)) {
        if (up) {
            // Back and End form a loop of two. From other buttons the step is plain, and move_to
            // drops one that leaves the range: 0x8000 - 1 is 0x7fff, no cell, and 0x8005 + 1 is no
            // button.
            move_to(e, e.cursor == kBack ? std::int64_t{kEnd} : std::int64_t{e.cursor} - 1);
        } else {
            move_to(e, e.cursor == kEnd ? std::int64_t{kBack} : std::int64_t{e.cursor} + 1);
        }
        return;
    }
    if (!valid_cursor(e.cursor)) return;
    const Cell c = cell_of(e.cursor);
    const auto last = static_cast<std::uint16_t>(kGridRows - 1);
    // Rows wrap within their grid and column: Up from 48 (grid 1, row 0, column 3) goes to row 8,
    // cursor 88.
    const std::uint16_t row = up ? (c.row == 0 ? last : static_cast<std::uint16_t>(c.row - 1))
                                 : (c.row == last ? 0 : static_cast<std::uint16_t>(c.row + 1));
    move_to(e, cursor_of(c.grid, row, c.column));
}

}  // namespace

// The bound that keeps table lookups in range: 89 and 0x8005 pass, 90 and 0x8006 do not.
bool valid_cursor(std::uint16_t cursor) {
    if (is_button(cursor)) return (cursor & 0x7fffu) < kButtons;
    return cursor < 2 * kGridCells;
}

NameEntry new_entry(std::span<const std::uint8_t> name, std::uint8_t mode) {
    NameEntry e;
    e.name.assign(name.begin(), name.end());
    // A longer name is kept whole while the position is capped, so six characters (12 bytes) start
    // at position 5, on the sixth. An odd last byte does not count.
    e.count = static_cast<std::uint32_t>(std::min<std::size_t>(name.size() / 2, kMaxCount));
    e.mode = mode;
    return e;
}

std::optional<Bytes> handle_input(NameEntry& e, const NamingTables& tables, NamingPads& pads) {
    if (e.armed == 0) {
        // A Cross still held when the entry starts would type at once, so all input waits for its
        // release. The latch then stays set, and that same frame's other presses already count.
        if ((pads.held & kCross) != 0) return std::nullopt;
        e.armed = 1;
    }
    const auto pressed = [&](std::uint16_t bit) {
        if ((pads.pressed & bit) == 0) return false;
        // Taking a press uses up its re-arm bit, which naming_view::take_pads sets again once the
        // button is up. Buttons further down the chain are not asked, so theirs stay untouched.
        pads.rearm = static_cast<std::uint16_t>(pads.rearm & ~bit);
        return true;
    };
    if (pressed(kSquare)) {
        e.name.clear();
        e.count = 0;
        e.cues.push_back(kCueChanged);
    } else if (pressed(kCross)) {
        return press_cross(e, tables);
    } else if (pressed(kCircle)) {
        // Moves the cursor to Back without erasing; a Cross press there does that.
        e.cursor = kBack;
        e.cues.push_back(kCueMoved);
    } else if (pressed(kTriangle)) {
        if (erase(e)) e.cues.push_back(kCueChanged);
    } else if (pressed(kStart)) {
        e.cursor = kEnd;
        e.cues.push_back(kCueMoved);
    } else if (pressed(kLeft)) {
        press_left(e, tables);
    } else if (pressed(kRight)) {
        press_right(e, tables);
    } else if (pressed(kUp)) {
        press_vertical(e, true);
    } else if (pressed(kDown)) {
        press_vertical(e, false);
    }
    return std::nullopt;
}

// ---------------------------------------------------------------------------
// Drawing

namespace {

constexpr std::uint32_t kGrey = 0x808080;
constexpr std::uint8_t kInk = 1;
constexpr std::size_t kLayerName = 12;
constexpr std::size_t kLayerLabels = 24;
constexpr std::size_t kLayerGrids = 36;
constexpr std::size_t kLabelWidth = 64;
constexpr std::size_t kNameCells = 6;

// Where a grid character lies in the layer: the 18 rows three to a line of
// 12 pixel rows, 40 pixels a row.
dialogue::LayerPoint layer_cell(std::size_t grid, std::size_t row, std::size_t column) {
    // Numbers the rows of both grids 0 to 17: grid 1, row 2 is r = 11, third on its line, so it
    // starts at x = 80, y = 36 + 36 = 72.
    const std::size_t r = grid * kGridRows + row;
    return {(r % 3) * 40 + 8 * column, kLayerGrids + 12 * (r / 3)};
}

void outline(dialogue::Canvas& canvas, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
             std::uint32_t colour) {
    if (w < 1 || h < 1) return;
    dialogue::draw_line(canvas, {x, y}, {x + w - 1, y}, colour);
    dialogue::draw_line(canvas, {x, y + h - 1}, {x + w - 1, y + h - 1}, colour);
    dialogue::draw_line(canvas, {x, y}, {x, y + h - 1}, colour);
    dialogue::draw_line(canvas, {x + w - 1, y}, {x + w - 1, y + h - 1}, colour);
}

}  // namespace

dialogue::Bytes render(const NameEntry& entry, const NamingTables& tables, font::TextLayer& layer, NamingWindow window,
                       const font::Font& font) {
    dialogue::Canvas canvas(dialogue::kScreenWidth, dialogue::kScreenHeight);
    dialogue::fill_rect(canvas, {0, 0, 320, 240}, 0x000000, false);
    const dialogue::PixelRect& w = window.rect;
    if (window.plain) {
        outline(canvas, w.x, w.y, w.width, w.height, kGrey);
    } else {
        dialogue::draw_window(canvas, w, std::nullopt, 0x40382D, false);
    }

    // The texts in the layer: the prompt, the name one character a cell, the
    // labels, then the grids.
    layer = {};
    font::draw_string(font, layer, entry.mode == 0 ? tables.prompts[0] : tables.prompts[1], 0, 0, kInk);
    // Glyphs lie 16 pixels apart in the layer but 14 apart on screen. The size test skips an odd
    // last byte.
    for (std::size_t i = 0; i < kNameCells && 2 * i + 1 < entry.name.size(); ++i) {
        font::draw_glyph(font, layer, bytes::be16(entry.name.data() + 2 * i), 16 * i, kLayerName, kInk);
    }
    font::draw_string(font, layer, tables.prompts[2], 0, kLayerLabels, kInk);
    font::draw_string(font, layer, tables.prompts[3], 128, kLayerLabels, kInk);
    for (std::size_t g = 0; g < 2; ++g) {
        for (std::size_t r = 0; r < kGridRows && r < tables.grids[g].size(); ++r) {
            const Bytes& row = tables.grids[g][r];
            for (std::size_t c = 0; c < 5 && 2 * c + 1 < row.size(); ++c) {
                const dialogue::LayerPoint p = layer_cell(g, r, c);
                font::draw_glyph(font, layer, bytes::be16(row.data() + 2 * c), p.x, p.y, kInk);
            }
        }
    }

    // Places are relative to the window; the grid cells below bypass this helper because
    // cell_place has already added the window's corner.
    const auto blit = [&](dialogue::LayerPoint source, std::int32_t x, std::int32_t y, std::int32_t width) {
        dialogue::blit_text_layer(canvas, font, layer, kGrey, {w.x + x, w.y + y, width, 12}, source, false);
    };
    blit({0, 0}, kPromptX, kPromptY, 240);
    // Runs over all six cells whatever the name's length; the layer was cleared above, so unused
    // ones copy blanks over their underline.
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(kNameCells); ++i) {
        blit({16 * static_cast<std::uint64_t>(i), kLayerName}, kNameX + kNamePitch * i, kNameY, 12);
        const std::int32_t x = w.x + kNameX + kNamePitch * i;
        dialogue::draw_line(canvas, {x, w.y + kUnderlineY}, {x + 9, w.y + kUnderlineY}, kGrey);
    }
    // Starts one pixel left of the underline and ends one past it: at count 5 it begins 59 + 70 =
    // 129 pixels into the window.
    const std::int32_t mark = w.x + kNameX - 1 + kNamePitch * static_cast<std::int32_t>(std::min(entry.count, 5u));
    dialogue::draw_line(canvas, {mark, w.y + kUnderlineY + 1}, {mark + 11, w.y + kUnderlineY + 1}, 0xFFFFFF);
    dialogue::draw_line(canvas, {mark, w.y + kUnderlineY + 2}, {mark + 11, w.y + kUnderlineY + 2}, 0xFFFFFF);

    const auto cell_place = [&](std::size_t g, std::size_t r, std::size_t c) {
        return dialogue::Point{w.x + 74 + 112 * static_cast<std::int32_t>(g) + 18 * static_cast<std::int32_t>(c),
                               w.y + kGridTop + 2 + 14 * static_cast<std::int32_t>(r)};
    };
    for (std::size_t g = 0; g < 2; ++g) {
        for (std::size_t r = 0; r < kGridRows; ++r) {
            for (std::size_t c = 0; c < 5; ++c) {
                const dialogue::Point p = cell_place(g, r, c);
                dialogue::blit_text_layer(canvas, font, layer, kGrey, {p.x, p.y, 8, 12}, layer_cell(g, r, c), false);
            }
        }
    }
    const ButtonPlace& back = tables.button_places[kBack & 0x7fffu];
    const ButtonPlace& end = tables.button_places[kEnd & 0x7fffu];
    blit({0, kLayerLabels}, back.x, back.y, kLabelWidth);
    blit({128, kLayerLabels}, end.x, end.y, kLabelWidth);

    // The cursor frame: around a grid cell, or shaped for a button by the
    // fifth frame record (its first two values, width and height; a button's
    // third value plus 8 by 20 when they are 0).
    if (is_button(entry.cursor) && valid_cursor(entry.cursor)) {
        const ButtonPlace& b = tables.button_places[entry.cursor & 0x7fffu];
        const auto& record = tables.cursor_frames[4];
        std::int32_t fw = bytes::le16(record.data());
        std::int32_t fh = bytes::le16(record.data() + 2);
        // An empty or oversized record falls back to the label's own width with 4 pixels on either
        // side: a third value of 40 gives 48 by 20.
        if (fw == 0 || fh == 0 || fw > 320 || fh > 240) {
            fw = b.third + 8;
            fh = 20;
        }
        outline(canvas, w.x + b.x - 4, w.y + b.y - 4, fw, fh, 0xFFFFFF);
    } else if (valid_cursor(entry.cursor)) {
        const Cell c = cell_of(entry.cursor);
        const dialogue::Point p = cell_place(c.grid, c.row, c.column);
        // Leaves 3 pixels left and right of the 8 by 12 cell, 2 above and 1 below. A cursor that
        // names no place gets no frame.
        outline(canvas, p.x - 3, p.y - 2, 14, 15, 0xFFFFFF);
    }
    return dialogue::canvas_to_rgba8(canvas);
}

std::optional<std::uint16_t> pick_at_cursor(NameEntry& entry, const NamingTables& tables, dialogue::Point origin,
                                            dialogue::Point point) {
    std::optional<std::uint16_t> hit;
    // Widened to 64 bits so that adding the origin and label offsets cannot overflow.
    const std::int64_t x = point.x;
    const std::int64_t y = point.y;
    const std::int64_t top = std::int64_t{origin.y} + 2;
    for (const std::int64_t grid : {0, 1}) {
        const std::int64_t left = std::int64_t{origin.x} + (grid == 0 ? 74 : 186);
        if (x < left || x >= left + 5 * 18 || y < top || y >= top + 9 * 14) continue;
        // The range test above keeps both differences non-negative, so the divisions round down to
        // a cell: 40 right and 30 down in grid 1 is 45 + 2 * 5 + 2 = 57.
        hit = static_cast<std::uint16_t>(grid * 45 + (y - top) / 14 * 5 + (x - left) / 18);
    }
    // Runs after the grids and without a break, which is what lets a label override a cell and a
    // later label an earlier one.
    for (std::size_t k = 0; k < kMouseLabels; ++k) {
        const ButtonPlace& label = tables.button_places[k];
        const std::int64_t lx = std::int64_t{label.x} + origin.x - 4;
        const std::int64_t ly = std::int64_t{label.y} + origin.y - 4;
        if (x >= lx && x < lx + label.third + 8 && y >= ly && y < ly + 20)
            hit = static_cast<std::uint16_t>(kButton + k);
    }
    // A miss keeps last_pick, so leaving a place and coming back to it queues no second cue.
    if (!hit) return std::nullopt;
    // Set on every hit, even a repeated one, so a resting mouse pulls the cursor back after a pad
    // move whenever this is called.
    entry.cursor = *hit;
    if (entry.last_pick != hit) {
        entry.last_pick = hit;
        entry.cues.push_back(kCueMoved);
    }
    return hit;
}

}  // namespace kq::naming
