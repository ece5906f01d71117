/*
 * Reads the menu's tables out of an executable image, runs an open menu on them and paints it.
 * create sets the locks, cursor and title; after that the pad and mouse steps change the cursor,
 * and window_anim_step moves the step counter that holds both of them back while the window grows.
 * What happens is reported through the menu's cue list and the return values, while draw only
 * reads the menu. The plain list at the end stands apart and shares no state with it.
 */
#include "formats/menus/game_menu.hpp"

#include <algorithm>

#include "base/bytes.hpp"
#include "formats/psx/exe.hpp"
#include "formats/psx/pad.hpp"

namespace kq::game_menu {

Result<GameMenuTables> load_tables(std::span<const std::uint8_t> exe_bytes) {
    KQ_TRY(const exe::PsxExe exe, exe::parse_psx_exe(exe_bytes));
    GameMenuTables out;

    KQ_TRY(const exe::View icons, exe::exe_address_range(exe, kIconsAddress, 8 * 12));
    for (std::size_t i = 0; i < 8; ++i) {
        // A 12-byte record holds the position in bytes 0 to 3; bytes 4 and 5 are skipped, and only
        // bit 0 of byte 6 decides the lock.
        const std::uint8_t* r = icons.data() + 12 * i;
        out.icons[i] = {.x = bytes::le16s(r),
                        .y = bytes::le16s(r + 2),
                        .palette_row = r[7],
                        .width = r[8],
                        .height = r[9],
                        .u = r[10],
                        .v = r[11],
                        .locked = (r[6] & 1) != 0};
    }
    KQ_TRY(const exe::View labels, exe::exe_address_range(exe, kLabelsAddress, 8 * 8));
    for (std::size_t i = 0; i < 8; ++i) {
        const std::uint8_t* r = labels.data() + 8 * i;
        out.labels[i] = {
            .x = bytes::le16s(r), .y = bytes::le16s(r + 2), .width = r[4], .height = r[5], .u = r[6], .v = r[7]};
    }
    KQ_TRY(const exe::View lines, exe::exe_address_range(exe, kLinesAddress, 3 * 10));
    for (std::size_t i = 0; i < 3; ++i) {
        const std::uint8_t* r = lines.data() + 10 * i;
        out.lines[i] = {.x0 = bytes::le16s(r),
                        .y0 = bytes::le16s(r + 2),
                        .x1 = bytes::le16s(r + 4),
                        .y1 = bytes::le16s(r + 6),
                        .bright = r[8] != 0};
    }
    KQ_TRY(const exe::View pointer, exe::exe_address_range(exe, kPointerAddress, 64));
    for (std::size_t i = 0; i < 8; ++i) {
        // The pieces are stored by field, not by record: piece 2 takes its left edge from byte 2,
        // its right edge from byte 10 and its height from byte 58. The offsets are signed, so a
        // byte of 0xFF means -1.
        out.pointer[i] = {.left = pointer[i],
                          .right = pointer[8 + i],
                          .top = pointer[16 + i],
                          .bottom = pointer[24 + i],
                          .dx = static_cast<std::int8_t>(pointer[32 + i]),
                          .dy = static_cast<std::int8_t>(pointer[40 + i]),
                          .width = pointer[48 + i],
                          .height = pointer[56 + i]};
    }
    KQ_TRY(const exe::View title, exe::exe_address_range(exe, kTitleAddress, kTitleLength));
    // Without a zero byte the search ends at title.end() and all 17 bytes are kept.
    out.title.assign(title.begin(), std::find(title.begin(), title.end(), 0));
    return out;
}

// ---------------------------------------------------------------------------
// The open menu

namespace {

using pad::kPadCross;
using pad::kPadDown;
using pad::kPadLeft;
using pad::kPadRight;
using pad::kPadTriangle;
using pad::kPadUp;

constexpr std::uint16_t kIconClut = 0x7C10;
constexpr std::uint16_t kLabelClut = 0x7F50;
constexpr std::uint16_t kSpriteClut = 0x7F10;  // digits and pointer
constexpr std::uint16_t kMenuPage = 0x1E;      // 4-bit texels at VRAM (896, 256)
// create draws the title into the text layer at this row and draw copies it from there, so both
// must use the same value.
constexpr std::size_t kTitleRow = 232;

// The rows of the eight-entry menu lie 40 pixels lower.
std::int32_t row_offset(const GameMenu& menu) { return menu.count == 8 ? 40 : 0; }

// The right and bottom edges are outside, so neighbouring rectangles never share a point and an
// empty one holds none.
bool inside(std::int32_t px, std::int32_t py, std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h) {
    return px >= x && px < x + w && py >= y && py < y + h;
}

// Step 0 gives `from` and step 4 gives `to`. The division drops the fraction towards zero: from
// 100 to 94 the steps run 100, 99, 97, 96, 94. The difference is taken in 64 bits because two far
// apart 32-bit values could overflow it.
std::int32_t between(std::int32_t from, std::int32_t to, std::int32_t step) {
    return static_cast<std::int32_t>(from + (std::int64_t{to} - from) * step / 4);
}

// floor(a / b) for b > 0.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    // C++ division cuts towards zero, so a negative quotient with a remainder must go down by one:
    // -1 / 8 is 0 here and becomes -1.
    const std::int64_t q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}

struct DigitSprite {
    std::uint8_t u, v, width;
};
constexpr DigitSprite kDigitSprites[10] = {
    {120, 244, 8}, {97, 232, 7}, {104, 232, 8}, {112, 232, 8}, {120, 232, 8},
    {80, 244, 8},  {88, 244, 8}, {96, 244, 8},  {104, 244, 8}, {112, 244, 8},
};

// The digits of `value` with the last one at x `right`, 9 pixels apart.
void draw_digits(dialogue::Canvas& canvas, const vram::Vram& vram, std::uint32_t value, std::uint32_t max_digits,
                 std::int32_t right) {
    const std::vector<std::uint8_t> digits = decimal_digits(value, max_digits);
    for (std::size_t i = 0; i < digits.size(); ++i) {
        const DigitSprite& d = kDigitSprites[digits[i]];
        // Digits arrive units first, so drawing runs leftwards: 123 with `right` 116 puts 3 at
        // 116, 2 at 107 and 1 at 98.
        blit_vram_region(canvas, vram, {right - 9 * static_cast<std::int32_t>(i), 46, d.width, 12},
                         {d.u, d.v, d.u + d.width, d.v + 12}, kSpriteClut, false);
    }
}

}  // namespace

GameMenu GameMenu::create(const GameMenuTables& tables, const font::Font& font, std::uint8_t fishing,
                          bool sleep_enabled, std::optional<dialogue::PixelRect> start) {
    GameMenu menu;
    menu.cues.push_back(kCueOpened);
    font::draw_string(font, menu.text, tables.title, 0, kTitleRow, 1);
    // Only entries 0 to 5 take their lock from the tables; the two entries after them are set from
    // the arguments below.
    for (std::size_t k = 0; k < 6; ++k) menu.locked[k] = tables.icons[k].locked;
    menu.locked[kSleepEntry] = !sleep_enabled;
    menu.locked[kFishingEntry] = fishing == 1;
    menu.count = fishing == 0 ? 7 : 8;
    menu.cursor = fishing == 0 ? 1 : kFishingEntry;
    // Without a start rectangle there is no animation, so animating is false and the menu takes
    // input at once although its step is still 0.
    if (start) menu.anim = MenuAnimation{*start, fishing == 0 ? kWindowSeven : kWindowEight};
    return menu;
}

std::uint8_t GameMenu::handle_input(std::uint16_t pad, bool sleep_enabled) {
    if (closing || animating(*this)) return kResultNone;
    // This only ever unlocks: a later call with false leaves the entry as it was.
    if (sleep_enabled) locked[kSleepEntry] = false;
    const std::int32_t n = count;
    const std::int32_t c = cursor;
    // The distance of a full vertical wrap: 6 for seven entries, 9 for eight. The directions are
    // tested in the order up, down, left, right, so one pad word makes at most one move.
    const std::int32_t rows = 3 * ((n + 1) / 3);
    std::int32_t next = c;
    if (pad & kPadUp) {
        const std::int32_t a = c < 4 ? rows : 0;
        // Up from the top row goes to the last row if the column has an entry there, else one row
        // higher. With eight entries, 1 goes to 7, but 2 would reach 8 and goes to 5 instead.
        next = c + a - 3 < n ? c + a - 3 : c + a - 6;
    } else if (pad & kPadDown) {
        const std::int32_t a = c + 3 < n ? 0 : rows;
        next = c + 3 - a;
        // With eight entries the last row holds just entry 7, so wrapping down from 5 gives -1 and
        // from 6 gives 0; adding one row brings them to 2 and 3.
        if (next <= 0) next += 3;
    } else if (pad & kPadLeft) {
        next = (c < 2 ? n : c) - 1;
    } else if (pad & kPadRight) {
        next = c + 1 < n ? c + 1 : 1;
    }
    if (next != c) {
        cursor = static_cast<std::uint8_t>(next);
        cues.push_back(kCueMoved);
    }
    // The move above has already taken effect, so a word with both a direction and Cross acts on
    // the new entry. Cross returns in either case, which puts it before Triangle.
    if (pad & kPadCross) {
        if (locked[cursor & 7u]) {
            cues.push_back(kCueRefused);
            return kResultNone;
        }
        cues.push_back(kCueAccepted);
        return static_cast<std::uint8_t>(cursor - 1);
    }
    if (pad & kPadTriangle) {
        cues.push_back(kCueRefused);
        return kResultCancelled;
    }
    return kResultNone;
}

bool animating(const GameMenu& menu) { return menu.anim.has_value() && menu.step < 5; }

MenuPick pick_at_cursor(GameMenu& menu, const GameMenuTables& tables, std::int32_t x, std::int32_t y) {
    if (menu.closing || animating(menu) || menu.count < 2) return {};
    const std::int32_t dy = row_offset(menu);
    for (std::uint8_t k = 1; k < menu.count && k < 8; ++k) {
        const MenuIcon& icon = tables.icons[k];
        const MenuLabel& label = tables.labels[k];
        // The offsets 94 and dy are the ones draw uses for the same pictures; change them
        // together, or the mouse will hit beside what is shown.
        if (!inside(x, y, icon.x + 94, icon.y + dy, icon.width, icon.height) &&
            !inside(x, y, label.x + 94, label.y + dy, label.width, label.height))
            continue;
        if (menu.cursor != k) {
            menu.cursor = k;
            menu.cues.push_back(kCueMoved);
        }
        // A locked entry is also reported as hit, since the lock is not tested here; a caller that
        // acts on the hit has to look at it.
        return {true, k};
    }
    return {};
}

std::optional<WindowEdges> window_anim_step(GameMenu& menu) {
    if (!menu.anim || (!menu.closing && menu.step >= 5)) return std::nullopt;
    std::int32_t s = 0;
    if (!menu.closing) {
        // The step is used before it rises, so five opening calls give 0 to 4 and leave the step
        // at 5, which lets input through.
        s = menu.step;
        ++menu.step;
    } else {
        if (menu.step == 0) return std::nullopt;
        // Closing lowers the step before using it, so a menu closed halfway shrinks from where it
        // stood: step 3 continues with 2, 1, 0. After a full opening the first value is 4, and no
        // other start reaches it, which is why the cue hangs on 4.
        menu.step = static_cast<std::uint8_t>(std::min<std::uint8_t>(menu.step, 5) - 1);
        s = menu.step;
        if (s == 4) menu.cues.push_back(kCueClosing);
    }
    const dialogue::PixelRect& a = menu.anim->start;
    const dialogue::PixelRect& b = menu.anim->target;
    // The edges move, not the size. From an empty rectangle at (160, 120) to the seven-entry
    // window, step 2 gives left 127, top 80, right 193 and bottom 135.
    return WindowEdges{between(a.x, b.x, s), between(a.y, b.y, s), between(a.x + a.width, b.x + b.width, s),
                       between(a.y + a.height, b.y + b.height, s)};
}

std::vector<std::uint8_t> decimal_digits(std::uint32_t value, std::uint32_t max_digits) {
    std::vector<std::uint8_t> digits;
    // Ten digits hold the largest 32-bit value, so a greater limit adds nothing. The value 1234
    // with a limit of 3 gives 4, 3, 2, dropping the thousands.
    for (std::uint32_t i = 0; i < max_digits && i < 10; ++i) {
        digits.push_back(static_cast<std::uint8_t>(value % 10));
        value /= 10;
    }
    while (digits.size() > 1 && digits.back() == 0) digits.pop_back();
    // Reached when max_digits is 0, as the trimming above stops at one digit.
    if (digits.empty()) digits.push_back(0);
    return digits;
}

void blit_vram_region(dialogue::Canvas& canvas, const vram::Vram& vram, dialogue::PixelRect dest, TexelEdges source,
                      std::uint16_t clut, bool dimmed) {
    if (dest.width <= 0 || dest.height <= 0) return;
    const std::int64_t left = source[0];
    const std::int64_t top = source[1];
    const std::int64_t across = std::int64_t{source[2]} - left;
    const std::int64_t down = std::int64_t{source[3]} - top;
    const std::int64_t w = dest.width;
    const std::int64_t h = dest.height;
    const float scale = dimmed ? 50.0f / 128.0f : 1.0f;
    for (std::int64_t i = 0; i < h; ++i) {
        const std::int64_t y = std::int64_t{dest.y} + i;
        if (y < 0 || y >= canvas.height) continue;
        // Takes the source row under the centre of destination row i; at equal sizes this is
        // simply top + i. Rounding down also keeps a reversed source right: with edges 8 and 0
        // over 8 pixels, the first sample is 7 and the last 0.
        const auto row = static_cast<std::uint32_t>((top + floor_div(down * (2 * i + 1), 2 * h)) & 0xff);
        for (std::int64_t j = 0; j < w; ++j) {
            const std::int64_t x = std::int64_t{dest.x} + j;
            if (x < 0 || x >= canvas.width) continue;
            const auto column = static_cast<std::uint32_t>((left + floor_div(across * (2 * j + 1), 2 * w)) & 0xff);
            const auto texel = vram::sample_texel(vram, kMenuPage, clut, column, row);
            // A texel that can't be read is skipped like a clear one, so a bad read leaves a gap
            // and does not fail the drawing.
            if (!texel || *texel == 0) continue;
            const auto channel = [&](std::uint32_t shift) {
                return static_cast<float>(dialogue::expand5_replicate(*texel >> shift)) * scale / 255.0f;
            };
            canvas.at(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)) =
                dialogue::Pixel{0.0f, channel(0), channel(5), channel(10)};
        }
    }
}

Result<dialogue::Bytes> draw(const GameMenu& menu, const GameMenuTables& tables, const vram::Vram& vram,
                             const font::Font& font, const std::optional<dialogue::WindowCorners>& corners,
                             std::int32_t day, std::uint8_t year, std::uint16_t frame) {
    dialogue::Canvas canvas(dialogue::kScreenWidth, dialogue::kScreenHeight);
    dialogue::draw_window(canvas, menu.count == 8 ? kWindowEight : kWindowSeven, corners, kWindowFill, false);
    const std::int32_t dy = row_offset(menu);
    // Frames 0 to 4 of each ten show the icon under the cursor from 20 texels further right; its
    // label does not change.
    const bool blink_on = frame % 10 < 5;
    for (std::uint8_t k = 1; k < menu.count && k < 8; ++k) {
        const MenuIcon& icon = tables.icons[k];
        const bool dimmed = menu.locked[k];
        const std::int32_t u = icon.u + (k == menu.cursor && blink_on ? 20 : 0);
        // A v below 64 makes the top negative, which the blit wraps: v 60 gives -4, read as row
        // 252.
        const std::int32_t top = icon.v - 64;
        // The low six bits of a CLUT value are its column, so adding 64 moves one palette row down
        // in VRAM.
        blit_vram_region(canvas, vram, {icon.x + 94, icon.y + dy, icon.width, icon.height},
                         {u, top, u + icon.width, top + icon.height},
                         static_cast<std::uint16_t>(kIconClut + 64 * icon.palette_row), dimmed);
        const MenuLabel& label = tables.labels[k];
        const std::int32_t label_top = label.v - 65;
        blit_vram_region(canvas, vram, {label.x + 94, label.y + dy, label.width, label.height},
                         {label.u, label_top, label.u + label.width, label_top + label.height}, kLabelClut, dimmed);
    }
    // The title's layer is cut into two pieces 32 pixels wide, the second placed at 184 so that a
    // gap of 25 pixels parts them.
    for (std::uint64_t piece = 0; piece < 2; ++piece) {
        dialogue::blit_text_layer_tinted(canvas, font, menu.text, 3, {piece == 0 ? 127 : 184, 47, 32, 12},
                                         {32 * piece, kTitleRow}, true);
    }
    for (std::size_t i = 0; i < 2; ++i) {
        const MenuLine& l = tables.lines[i];
        dialogue::draw_line(canvas, {l.x0 + 160, l.y0 + 120}, {l.x1 + 160, l.y1 + 120},
                            l.bright ? 0xFAD990u : 0x020202u);
    }
    // The year is widened before the addition, so 255 shows as 256 and doesn't wrap to 0.
    draw_digits(canvas, vram, std::uint32_t{year} + 1, 3, 116);
    draw_digits(canvas, vram, static_cast<std::uint32_t>(std::max(day, 0)) + 1, 2, 173);
    const MenuIcon& at = tables.icons[menu.cursor & 7u];
    // Painted last so that the pointer lies over icons and text. Its origin is four pixels left of
    // the current icon and three above it.
    for (const PointerPiece& p : tables.pointer) {
        blit_vram_region(canvas, vram, {at.x + 90 + p.dx, at.y + dy - 3 + p.dy, p.width, p.height},
                         {p.left, p.top, p.right, p.bottom}, kSpriteClut, false);
    }
    return dialogue::canvas_to_rgba8(canvas);
}

RowPick pick_list_row(PlainList& list, dialogue::PixelRect rect, std::uint32_t rows, dialogue::Point point) {
    if (point.x < rect.x || std::int64_t{point.x} >= std::int64_t{rect.x} + rect.width) return {2, 0};
    for (std::uint32_t n = 0; n < rows; ++n) {
        // Only the row count bounds the list downwards, as the rectangle's height is not read.
        // With rect.y 50 and first 0, row 2 covers y 80 to 92.
        const std::int64_t top = std::int64_t{rect.y} + 4 + 13 * (std::int64_t{list.first} + n);
        if (point.y < top || point.y >= top + 13) continue;
        // Compared before the assignment, since afterwards the two would be equal. A miss leaves
        // the current row alone.
        const bool changed = list.current != n;
        list.current = n;
        return {static_cast<std::uint8_t>(changed ? 1 : 0), n};
    }
    return {2, 0};
}

}  // namespace kq::game_menu
