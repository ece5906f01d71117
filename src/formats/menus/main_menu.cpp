/*
 * Loads the menu's cursor lists, tints and texts from a PS-X EXE image, runs the menu as a state
 * machine over screen codes, and draws it as 320x240 RGBA. MainMenu::step enters the screen named
 * by next_screen, which resets that screen's cursor list and redraws its texts into the text
 * layer; then it handles the pad word, and handlers only name the next screen. Drawing is a
 * separate, read-only pass: screen_list maps the screen to a list kind, windows_of gives the
 * kind's windows, and their pieces copy rectangles out of the text layer. The coordinates used
 * when writing the layer and those in the pieces must therefore agree.
 */
#include "formats/menus/main_menu.hpp"

#include <algorithm>
#include <fmt/format.h>

#include "base/bytes.hpp"
#include "formats/psx/exe.hpp"
#include "formats/text/font.hpp"
#include "formats/text/text.hpp"

namespace kq::main_menu {

namespace {

// Reads the strings in address order and stops at the first failure, so a failed result is the
// last one handed to collect_records. On success text i belongs to address i, which the fixed text
// indices further down rely on.
Result<std::vector<Bytes>> texts_at(std::span<const std::uint8_t> image, const exe::PsxExe& exe,
                                    std::span<const std::uint32_t> addresses) {
    std::vector<Result<Bytes>> results;
    results.reserve(addresses.size());
    for (const std::uint32_t a : addresses) {
        results.push_back(font::exe_string(image, exe, a));
        if (!results.back()) break;
    }
    return collect_records<Bytes>(results);
}

}  // namespace

// Takes 4 bytes per tint and uses the first three; the fourth is skipped. The caller must pass at
// least 16 bytes, since nothing is checked here.
std::array<Tint, 4> read_tints(std::span<const std::uint8_t> b) {
    std::array<Tint, 4> out{};
    for (std::size_t i = 0; i < 4; ++i) out[i] = {b[4 * i], b[4 * i + 1], b[4 * i + 2]};
    return out;
}

// Any range or string that cannot be read ends the load with that error, so a caller gets complete
// tables or none. The order of the texts matters: the drawing code picks them by index.
Result<MainMenuTables> load_tables(std::span<const std::uint8_t> image) {
    KQ_TRY(const exe::PsxExe exe, exe::parse_psx_exe(image));
    MainMenuTables t;

    KQ_TRY(const exe::View lists, exe::exe_address_range(exe, kCursorListsAddress, 16 * kCursorListCount));
    for (std::size_t i = 0; i < kCursorListCount; ++i) {
        const std::uint8_t* r = lists.data() + 16 * i;
        // A list record is 16 bytes: five single bytes at 0 to 4, then five signed little-endian
        // halfwords from 6 to 15. Byte 5 is not read.
        t.cursor_lists[i] = {.row_height = bytes::le16s(r + 6),
                             .x = bytes::le16s(r + 8),
                             .y = bytes::le16s(r + 10),
                             .width = bytes::le16s(r + 12),
                             .height = bytes::le16s(r + 14),
                             .cursor = r[0],
                             .count = r[1],
                             .default_cursor = r[2],
                             .scroll = r[3],
                             .max_scroll = r[4]};
    }
    KQ_TRY(const exe::View screens, exe::exe_address_range(exe, kScreenListsAddress, t.screen_lists.size()));
    // The cast to a signed byte matters: a stored 255 becomes -1, which screen_list takes as a
    // screen without a list.
    for (std::size_t i = 0; i < t.screen_lists.size(); ++i) t.screen_lists[i] = static_cast<std::int8_t>(screens[i]);
    KQ_TRY(const exe::View tints, exe::exe_address_range(exe, kTintsAddress, 16));
    t.tints = read_tints(tints);

    KQ_TRY(t.menu_texts, font::exe_string_table(image, exe, kMenuTextsTable, 4));
    KQ_TRY(t.screen_titles, font::exe_string_table(image, exe, kScreenTitlesTable, 8));
    KQ_TRY(t.confirm_text, font::exe_string(image, exe, kConfirmText));
    KQ_TRY(t.field_prompt_texts, texts_at(image, exe, kFieldPromptTexts));
    KQ_TRY(t.ending_prompt_texts, texts_at(image, exe, kEndingPromptTexts));
    KQ_TRY(t.clear_texts, texts_at(image, exe, kClearTexts));
    // Entries 22 and 23 are replaced after loading. The clear question draws entries 19 to 23, so
    // these are its fourth and fifth lines, the fifth left blank. kClearTexts must keep at least
    // 24 addresses for these two writes.
    t.clear_texts[22] = text::ascii_to_sjis("for battle.");
    t.clear_texts[23].clear();

    // Sixteen records of 6 bytes, each with two character codes read big-endian, unlike the
    // little-endian cursor lists; the last two bytes of a record are skipped.
    KQ_TRY(const exe::View labels, exe::exe_address_range(exe, kNumberLabelsAddress, 16 * 6));
    for (std::size_t i = 0; i < 16; ++i) {
        const std::uint8_t* r = labels.data() + 6 * i;
        t.number_labels[i] = {bytes::be16(r), bytes::be16(r + 2)};
    }
    return t;
}

// The result holds the texts of the address list first and the six of the string table behind
// them, so adding an address shifts the index of every table text.
Result<std::vector<Bytes>> load_exe_texts(std::span<const std::uint8_t> image) {
    KQ_TRY(const exe::PsxExe exe, exe::parse_psx_exe(image));
    KQ_TRY(std::vector<Bytes> out, texts_at(image, exe, kExeTextAddresses));
    KQ_TRY(const std::vector<Bytes> table, font::exe_string_table(image, exe, kExeTextTable, 6));
    out.insert(out.end(), table.begin(), table.end());
    return out;
}

}  // namespace kq::main_menu

// ---------------------------------------------------------------------------
// Texts

namespace kq::main_menu {

// Writes exactly `digits` characters, highest place first. Leading zeros take the `tens` code of
// label 0 and everything from the first nonzero digit on takes `units` codes, so 7 in two places
// is the tens code of 0, then the units code of 7. Higher places that do not fit are dropped: 123
// in two places gives 23.
Bytes format_number(const MainMenuTables& tables, std::int64_t value, std::uint32_t digits) {
    Bytes out;
    bool seen = false;
    for (std::uint32_t k = digits; k-- > 0;) {
        std::int64_t digit = 0;
        // 10^18 is the largest power of ten an int64 holds. Higher places stay 0 and the power is
        // not computed, which would overflow.
        if (k <= 18) {
            std::int64_t power = 1;
            for (std::uint32_t i = 0; i < k; ++i) power *= 10;
            digit = (value / power) % 10;
            // The remainder of a negative value is negative in C++; adding 10 keeps the label
            // index in 0 to 9. For -3 the last digit becomes 7.
            if (digit < 0) digit += 10;
        }
        if (digit != 0) seen = true;
        // The test k > 0 keeps the last place out of the leading-zero rule, so a value of 0 still
        // shows one units digit.
        const std::uint16_t code = (!seen && k > 0) ? tables.number_labels[0].tens
                                                    : tables.number_labels[static_cast<std::size_t>(digit)].units;
        text::push_code(out, code);
    }
    return out;
}

Bytes concat_texts(std::span<const Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// ---------------------------------------------------------------------------
// The menu's state machine

namespace {

constexpr std::uint8_t kTextColour = 1;
// Passed to font::draw_string for entries the clear record does not have, so they stand out on a
// page that is otherwise copied with a single tint.
constexpr std::uint8_t kAbsentEntryColour = 9;
// Ten rows of 12 fill layer rows 12 to 131, between the title at row 0 and the line at row 132. A
// larger count would run into that line.
constexpr std::size_t kEntryRows = 10;

// Gives an empty span for an index past the end, so a short table draws nothing instead of
// failing. The span points into `texts` and must not outlive it.
std::span<const std::uint8_t> text_of(const std::vector<Bytes>& texts, std::size_t i) {
    if (i >= texts.size()) return {};
    return texts[i];
}

// Clearing the lowest set bit leaves 0 only when a single bit was set. Two buttons in the same
// frame therefore count as no input, which also lets the handlers switch on the whole word.
bool one_bit(std::uint16_t pads) { return pads != 0 && (pads & (pads - 1)) == 0; }

// None also covers a cursor move: list_input has by then changed the list itself, and its caller
// has nothing left to decide.
enum class ListResult { None, Cancel, Confirm };

// The list of a screen for its input, `fallback` when the table names none.
std::size_t step_list(const MainMenuTables& tables, std::int16_t screen, std::size_t fallback) {
    // Callers index cursor_lists with the result unchecked, so a fallback must be below
    // kCursorListCount.
    return screen_list(tables, screen).value_or(fallback);
}

// Moves the cursor within the visible rows first and scrolls only once it stands at the edge: with
// 10 rows, cursor 9 and scroll 3, Down gives scroll 4 and leaves the cursor at 9, as long as
// max_scroll allows. Nothing wraps around. A move that changes nothing queues no cue, while Cancel
// and Confirm queue theirs even if the caller then ignores the result. An empty list refuses moves
// but still answers Cancel and Confirm.
ListResult list_input(std::vector<std::uint8_t>& cues, CursorList& list, std::uint16_t pads) {
    if (!one_bit(pads)) return ListResult::None;
    switch (pads) {
        case kPadTriangle: cues.push_back(kCueCancel); return ListResult::Cancel;
        case kPadCross: cues.push_back(kCueConfirm); return ListResult::Confirm;
        case kPadUp:
            if (list.count == 0) return ListResult::None;
            if (list.cursor > 0) {
                --list.cursor;
            } else if (list.scroll > 0) {
                --list.scroll;
            } else {
                return ListResult::None;
            }
            cues.push_back(kCueMoved);
            return ListResult::None;
        case kPadDown:
            if (list.count == 0) return ListResult::None;
            if (list.cursor + 1 < list.count) {
                ++list.cursor;
            } else if (list.scroll < list.max_scroll) {
                ++list.scroll;
            } else {
                return ListResult::None;
            }
            cues.push_back(kCueMoved);
            return ListResult::None;
        default: return ListResult::None;
    }
}

bool any_slot(const MainMenu& m) {
    return std::any_of(m.slot_info.begin(), m.slot_info.end(), [](const auto& s) { return s.has_value(); });
}

Bytes purpose_title(const MainMenu& m) {
    switch (m.purpose) {
        case kPurposeContinue: return text::ascii_to_sjis("Continue Game");
        case kPurposeDelete: return text::ascii_to_sjis("Delete Game");
        case kPurposeSave: return text::ascii_to_sjis("Save Game");
        case kPurposeBattle: return text::ascii_to_sjis(m.player == 0 ? "Player 1 save" : "Player 2 save");
        default: return {};
    }
}

// Clears whole layer rows, one byte per texel. The end is clamped to the layer, and a start at or
// past it clears nothing.
void clear_rows(font::TextLayer& layer, std::size_t top, std::size_t rows) {
    const std::size_t end = std::min(top + rows, font::kLayerSize);
    if (top >= end) return;
    std::fill(layer.bytes.begin() + static_cast<std::ptrdiff_t>(top * font::kLayerSize),
              layer.bytes.begin() + static_cast<std::ptrdiff_t>(end * font::kLayerSize), 0);
}

// The slot's number, lines and date with its band's top at `y`.
void draw_slot_lines(MainMenu& m, const MainMenuTables& tables, const font::Font& font, std::size_t slot,
                     std::size_t y) {
    // Bands are reused by slots seven apart, so the previous slot's lines must go first; an empty
    // slot would otherwise keep showing them.
    clear_rows(m.image, y, 24);
    font::draw_string(font, m.image, format_number(tables, static_cast<std::int64_t>(slot) + 1, 2), 0, y, kTextColour);
    // An empty slot gets its number only. The return also comes before the date, so a date left
    // over from a deleted save is not drawn.
    if (!m.slot_info[slot]) return;
    font::draw_string(font, m.image, m.slot_info[slot]->first, 24, y, kTextColour);
    font::draw_string(font, m.image, m.slot_dates[slot], 80, y, kTextColour);
    font::draw_string(font, m.image, m.slot_info[slot]->second, 24, y + 12, kTextColour);
}

Bytes owned(std::span<const std::uint8_t> text) { return Bytes(text.begin(), text.end()); }

// Writes each text at the layer position the matching case of windows_of copies from; moving one
// means changing the other. It depends on m.screen, the purpose, the player and the list's scroll,
// so enter sets or resets the screen and scroll before calling it.
void draw_screen_texts(MainMenu& m, const MainMenuTables& tables, const font::Font& font) {
    const auto draw = [&](std::span<const std::uint8_t> text, std::size_t x, std::size_t y,
                          std::uint8_t colour = kTextColour) { font::draw_string(font, m.image, text, x, y, colour); };
    const std::span<const std::uint8_t> clear_title = text_of(tables.screen_titles, 6);
    switch (m.screen) {
        case kScreenMain:
            for (std::size_t i = 0; i < 4; ++i) draw(text_of(tables.menu_texts, i), 0, 12 * i);
            break;
        case kScreenSlots:
            draw(purpose_title(m), 0, 0);
            // Drawn once at row 12 and shared: every empty slot's window copies this same word.
            draw(text::ascii_to_sjis("Empty"), 0, 12);
            // The layer has seven bands of 24 rows, from row 24 to row 191. The list shows five
            // slots at rest and six while sliding, so slots 0 to 6 cover the start and the first
            // scroll.
            for (std::int64_t s = 0; s < 7; ++s) m.draw_slot_row(tables, font, s);
            break;
        case kScreenConfirm: {
            draw(purpose_title(m), 0, 0);
            // Always placed at row 24, whichever band the slot used in the list, because the
            // confirm windows copy from fixed rows. It comes before the question, which starts
            // right below the band at row 48.
            if (m.selected_slot() < kSlots) draw_slot_lines(m, tables, font, m.selected_slot(), 24);
            const char* verb = m.purpose == kPurposeSave ? "Overwrite" : "Delete";
            draw(text::ascii_to_sjis(fmt::format("{} save {} ?", verb, unsigned{m.selected_slot()} + 1)), 0, 48);
            draw(tables.confirm_text, 0, 240);
            break;
        }
        case kScreenFieldSave:
            draw(text_of(tables.field_prompt_texts, 0), 0, 0);
            draw(text_of(tables.field_prompt_texts, 1), 0, 12);
            break;
        case kScreenClearQuestion:
            draw(clear_title, 0, 0);
            for (std::size_t i = 0; i < 5; ++i) draw(text_of(tables.clear_texts, 19 + i), 0, 12 + 12 * i);
            draw(text_of(tables.clear_texts, 0), 0, 120);
            // One string holds both answers side by side. The windows cut it at x 208 into pieces
            // of 24 and 32 texels and stack them as two cursor rows.
            draw(tables.confirm_text, 184, 120);
            break;
        case kScreenClearEntries:
            draw(clear_title, 0, 0);
            m.draw_entry_page(tables, font);
            draw(text_of(tables.clear_texts, 10), 0, 132);
            break;
        case kScreenClearConfirm:
            draw(clear_title, 0, 0);
            // The first of the five lines, at row 24, holds the question in its first 112 texels
            // and the two answers at x 112 and 136; the other four lines make the block copied
            // from row 36.
            for (std::size_t i = 0; i < 5; ++i) draw(text_of(tables.clear_texts, 12 + i), 0, 24 + 12 * i);
            break;
        case kScreenEndingSave:
            draw(text_of(tables.ending_prompt_texts, 0), 0, 0);
            draw(text_of(tables.ending_prompt_texts, 1), 0, 12);
            break;
        case kScreenClearMessage: {
            // The message is joined between two fixed texts before drawing so that it flows on as
            // one string. Without a clear record it is simply empty.
            const Bytes parts[] = {owned(text_of(tables.clear_texts, 17)),
                                   m.clear_record ? m.clear_record->message : Bytes{},
                                   owned(text_of(tables.clear_texts, 18))};
            draw(concat_texts(parts), 0, 0);
            break;
        }
        default: break;
    }
}

// Makes `code` the current screen, with its list back at the default cursor and scroll 0. A screen
// without a list changes only the code and the frame count; the old layer stays, but nothing is
// drawn from it because draw also needs a list.
void enter(MainMenu& m, const MainMenuTables& tables, const font::Font& font, std::int16_t code) {
    m.frame_count = 0;
    m.screen = code;
    const std::optional<std::size_t> k = screen_list(tables, code);
    if (!k) return;
    CursorList& list = m.cursor_lists[*k];
    list.cursor = list.default_cursor;
    list.scroll = 0;
    m.scroll_anim = 0;
    m.image = {};
    draw_screen_texts(m, tables, font);
}

// Cancel has no effect here beyond its cue. Entry 0 leaves the mode as it is; entries 1 and 2 do
// nothing while no slot holds a save, matching the dimmed tint windows_of gives them.
void step_main(MainMenu& m, const MainMenuTables& tables, std::uint16_t pads) {
    CursorList& list = m.cursor_lists[step_list(tables, kScreenMain, 0)];
    if (list_input(m.cues, list, pads) != ListResult::Confirm) return;
    switch (list.cursor) {
        case 0: m.next_screen = kScreenClosing; break;
        case 1:
        case 2:
            if (!any_slot(m)) break;
            m.purpose = list.cursor == 1 ? kPurposeContinue : kPurposeDelete;
            m.return_screen = kScreenMain;
            m.next_screen = kScreenSlots;
            break;
        case 3:
            // The battle choice starts over with the first player; step_slots then runs once for
            // each of the two players.
            m.player = 0;
            m.chosen_slots[2] = 0;
            m.purpose = kPurposeBattle;
            m.return_screen = kScreenMain;
            m.next_screen = kScreenSlots;
            break;
        default: break;
    }
}

// Does its own input instead of using list_input because each scroll must also draw a slot into
// the layer. The layer keeps the slots from scroll - 1 to scroll + 5, so both the row sliding out
// and the one sliding in are there during the animation.
void step_slots(MainMenu& m, const MainMenuTables& tables, const font::Font& font, std::uint16_t pads) {
    if (!one_bit(pads)) return;
    CursorList& list = m.cursor_lists[step_list(tables, kScreenSlots, 7)];
    switch (pads) {
        case kPadTriangle:
            m.cues.push_back(kCueCancel);
            if (m.purpose == kPurposeBattle && m.player == 1) {
                m.player = 0;
                // Called directly because the screen code does not change: step enters a screen
                // only when next_screen differs from screen, and without this the title and cursor
                // would stay the second player's.
                enter(m, tables, font, kScreenSlots);
            } else {
                m.next_screen = m.return_screen;
            }
            return;
        case kPadCross: {
            m.cues.push_back(kCueConfirm);
            const std::int64_t slot = std::int64_t{list.scroll} + list.cursor;
            // The confirm cue is already queued, so a refused slot is heard but changes nothing.
            if (!slot_selectable(m, slot)) return;
            const auto s = static_cast<std::uint8_t>(slot);
            m.chosen_slots[2] = s;
            switch (m.purpose) {
                case kPurposeContinue:
                    m.mode = kModeField;
                    m.next_screen = kScreenClosing;
                    break;
                case kPurposeDelete: m.next_screen = kScreenConfirm; break;
                case kPurposeSave:
                    // Only a slot with a save asks before overwriting. An empty one is requested
                    // at once and the menu closes.
                    if (m.slot_info[s]) {
                        m.next_screen = kScreenConfirm;
                    } else {
                        m.loaded = true;
                        m.save_request = s;
                        m.next_screen = kScreenClosing;
                    }
                    break;
                case kPurposeBattle:
                    m.chosen_slots[m.player] = s;
                    // slot_selectable has already required a roster here, so the empty fallback is
                    // not reached.
                    m.chosen_rosters[m.player] = m.slot_rosters[s].value_or(Roster{});
                    if (m.player == 0) {
                        m.player = 1;
                        enter(m, tables, font, kScreenSlots);
                    } else {
                        m.next_screen = kScreenBattlePicked;
                    }
                    break;
                default: break;
            }
            return;
        }
        case kPadUp:
            if (list.count == 0) return;
            if (list.cursor > 0) {
                --list.cursor;
            } else if (list.scroll > 0) {
                const std::int64_t old = list.scroll;
                --list.scroll;
                // Going from `old` to old - 1 makes old - 2 the slot just above the list. It takes
                // over the band of old + 5, which is no longer needed. For old = 1 the slot is -1
                // and draw_slot_row ignores it.
                m.draw_slot_row(tables, font, old - 2);
            } else {
                return;
            }
            m.cues.push_back(kCueMoved);
            return;
        case kPadDown:
            if (list.count == 0) return;
            if (list.cursor + 1 < list.count) {
                // The limit is a fixed 10, not the list's max_scroll: the last step goes from 9 to
                // 10.
                ++list.cursor;
            } else if (list.scroll <= 9) {
                const std::int64_t old = list.scroll;
                ++list.scroll;
                // The new slot lands in the band of the one seven before it. From scroll 3 to 4,
                // slot 9 is drawn over slot 2 at layer row 72.
                m.draw_slot_row(tables, font, old + 6);
            } else {
                return;
            }
            m.cues.push_back(kCueMoved);
            return;
        default: return;
    }
}

// Entry 0 carries the action out; any other entry and Triangle go back to the slots. A save only
// records its request and closes the menu, while a deletion also empties the menu's own copy of
// the slot so that the list shows it at once.
void step_confirm(MainMenu& m, const MainMenuTables& tables, std::uint16_t pads) {
    CursorList& list = m.cursor_lists[step_list(tables, kScreenConfirm, 8)];
    const ListResult r = list_input(m.cues, list, pads);
    if (r == ListResult::Cancel || (r == ListResult::Confirm && list.cursor != 0)) {
        m.next_screen = kScreenSlots;
        return;
    }
    if (r != ListResult::Confirm) return;
    const std::uint8_t slot = m.selected_slot();
    if (m.purpose == kPurposeSave) {
        m.loaded = true;
        m.save_request = slot;
        m.next_screen = kScreenClosing;
        return;
    }
    if (slot < kSlots) {
        m.slot_info[slot].reset();
        m.slot_rosters[slot].reset();
    }
    m.delete_request = slot;
    // Must follow the resets above: deleting the last save makes any_slot false and leads to the
    // main screen, since no slot would be left to choose.
    m.next_screen = any_slot(m) ? kScreenSlots : kScreenMain;
}

}  // namespace

// Checks both the screen code and the stored list number, so a result can index cursor_lists
// directly. Negative codes and negative list numbers both mean no list.
std::optional<std::size_t> screen_list(const MainMenuTables& tables, std::int16_t screen) {
    if (screen < 0 || static_cast<std::size_t>(screen) >= tables.screen_lists.size()) return std::nullopt;
    const std::int8_t k = tables.screen_lists[static_cast<std::size_t>(screen)];
    if (k < 0 || static_cast<std::size_t>(k) >= kCursorListCount) return std::nullopt;
    return static_cast<std::size_t>(k);
}

// Saving accepts any slot in range, empty ones included. A battle needs a roster with at least one
// record whose zendrak is not 0, and every other purpose needs the slot's info. Used both for
// input and for the dimmed tint of the rows, which keeps the two in step.
bool slot_selectable(const MainMenu& m, std::int64_t slot) {
    if (slot < 0 || slot >= static_cast<std::int64_t>(kSlots)) return false;
    const auto s = static_cast<std::size_t>(slot);
    switch (m.purpose) {
        case kPurposeSave: return true;
        case kPurposeBattle:
            return m.slot_rosters[s] && std::any_of(m.slot_rosters[s]->begin(), m.slot_rosters[s]->end(),
                                                    [](const game_state::BattleRecord& r) { return r.zendrak != 0; });
        default: return m.slot_info[s].has_value();
    }
}

MainMenu MainMenu::create(const std::array<CursorList, kCursorListCount>& cursor_lists) {
    MainMenu m;
    m.cursor_lists = cursor_lists;
    m.fade = title::FadeRamp::brightening(0);
    return m;
}

MainMenu MainMenu::new_ending_prompt(const std::array<CursorList, kCursorListCount>& cursor_lists) {
    MainMenu m = create(cursor_lists);
    // A screen code different from next_screen makes the first step enter the prompt, which resets
    // its list and draws its texts. The other two prompt constructors rely on the same.
    m.screen = kScreenNotEntered;
    m.next_screen = kScreenEndingSave;
    m.mode = kModeEnding;
    return m;
}

MainMenu MainMenu::new_field_save(const std::array<CursorList, kCursorListCount>& cursor_lists) {
    MainMenu m = create(cursor_lists);
    m.screen = kScreenNotEntered;
    m.next_screen = kScreenFieldSave;
    m.mode = kModeField;
    return m;
}

MainMenu MainMenu::new_clear_save(const std::array<CursorList, kCursorListCount>& cursor_lists, ClearRecord record) {
    MainMenu m = create(cursor_lists);
    m.screen = kScreenNotEntered;
    // Reads the record before it is moved from below; the order of these lines matters.
    m.next_screen = record.message_first ? kScreenClearMessage : kScreenClearQuestion;
    m.mode = kModeField;
    m.clear_record = std::move(record);
    return m;
}

// Slot s goes to band s % 7, the rule slot_list_windows uses to find it again: slot 9 is at 24 +
// 24 * 2 = 72. Slots out of range are ignored, so callers may ask for the neighbour of the first
// or last one.
void MainMenu::draw_slot_row(const MainMenuTables& tables, const font::Font& font, std::int64_t slot) {
    if (slot < 0 || slot >= static_cast<std::int64_t>(kSlots)) return;
    const auto s = static_cast<std::size_t>(slot);
    draw_slot_lines(*this, tables, font, s, 24 + 24 * (s % 7));
}

// Redraws all ten rows from the current scroll and leaves the title and the bottom line alone.
// Entries that are missing, or past the end of the record, get the placeholder text 11 in the
// other colour.
void MainMenu::draw_entry_page(const MainMenuTables& tables, const font::Font& font) {
    const CursorList& list = cursor_lists[step_list(tables, kScreenClearEntries, 15)];
    clear_rows(image, 12, 12 * kEntryRows);
    for (std::size_t i = 0; i < kEntryRows; ++i) {
        const std::size_t e = std::size_t{list.scroll} + i;
        const std::size_t y = 12 + 12 * i;
        if (clear_record && e < clear_record->entries.size() && clear_record->entries[e]) {
            font::draw_string(font, image, *clear_record->entries[e], 0, y, kTextColour);
        } else {
            font::draw_string(font, image, text_of(tables.clear_texts, 11), 0, y, kAbsentEntryColour);
        }
    }
}

// One frame: a pending change of screen is carried out first, then the same pad word already acts
// on the new screen. frame_count is therefore 1 in the step that enters a screen.
void MainMenu::step(const MainMenuTables& tables, const font::Font& font, std::uint16_t pads) {
    if (next_screen != screen) enter(*this, tables, font, next_screen);
    ++frame_count;
    switch (screen) {
        case kScreenMain: step_main(*this, tables, pads); break;
        case kScreenClosing:
            // The third step on this screen asks for kScreenClosed and the fourth enters it, so
            // update first returns true four calls after the one that chose to close.
            if (frame_count > 2) next_screen = kScreenClosed;
            break;
        case kScreenSlots: step_slots(*this, tables, font, pads); break;
        case kScreenConfirm: step_confirm(*this, tables, pads); break;
        case kScreenFieldSave: {
            CursorList& list = cursor_lists[step_list(tables, screen, 11)];
            if (list_input(cues, list, pads) != ListResult::Confirm) break;
            // Here entry 0 declines and goes to the title, while any other entry saves. The ending
            // prompt has it the other way round, with entry 0 saving.
            if (list.cursor != 0) {
                purpose = kPurposeSave;
                return_screen = kScreenFieldSave;
                next_screen = kScreenSlots;
            } else {
                mode = kModeTitle;
                next_screen = kScreenClosing;
            }
            break;
        }
        case kScreenBattlePicked:
            if (frame_count > 2) {
                // Raised on the third step after the second player's choice; the menu itself then
                // goes back to the main screen instead of closing.
                battle_ready = true;
                next_screen = kScreenMain;
            }
            break;
        case kScreenClearQuestion: {
            CursorList& list = cursor_lists[step_list(tables, screen, 14)];
            const ListResult r = list_input(cues, list, pads);
            if (r == ListResult::Confirm && list.cursor == 0) {
                next_screen = kScreenClearEntries;
            } else if (r != ListResult::None) {
                next_screen = kScreenEndingSave;
            }
            break;
        }
        case kScreenClearEntries: {
            CursorList& list = cursor_lists[step_list(tables, screen, 15)];
            const std::uint8_t old_scroll = list.scroll;
            const ListResult r = list_input(cues, list, pads);
            // The layer holds one page only, so a scroll needs a redraw; a plain cursor move does
            // not.
            if (list.scroll != old_scroll) draw_entry_page(tables, font);
            if (r == ListResult::Confirm) {
                // Index into the whole record, not the page: row 3 at scroll 4 is entry 7.
                chosen_entry = std::int64_t{list.scroll} + list.cursor;
                next_screen = kScreenClearConfirm;
            } else if (r == ListResult::Cancel) {
                next_screen = kScreenClearQuestion;
            }
            break;
        }
        case kScreenClearConfirm: {
            CursorList& list = cursor_lists[step_list(tables, screen, 16)];
            const ListResult r = list_input(cues, list, pads);
            if (r == ListResult::Confirm && list.cursor == 0) {
                loaded = true;
                cleared = true;
                next_screen = kScreenClosing;
            } else if (r == ListResult::Confirm) {
                // Declining returns to the entries, while Triangle goes one screen further back,
                // to the question.
                next_screen = kScreenClearEntries;
            } else if (r == ListResult::Cancel) {
                next_screen = kScreenClearQuestion;
            }
            break;
        }
        case kScreenEndingSave: {
            CursorList& list = cursor_lists[step_list(tables, screen, 18)];
            if (list_input(cues, list, pads) != ListResult::Confirm) break;
            if (list.cursor != 0) {
                next_screen = kScreenClosing;
            } else {
                purpose = kPurposeSave;
                return_screen = kScreenEndingSave;
                next_screen = kScreenSlots;
            }
            break;
        }
        case kScreenClearMessage:
            // Tested without list_input, as there is nothing to choose; a word with any other bit
            // set does not match.
            if (pads == kPadTriangle || pads == kPadCross) {
                cues.push_back(kCueConfirm);
                next_screen = kScreenEndingSave;
            }
            break;
        default: break;
    }
    // The slot list slides in tenths of a row, 2 per step, so one row takes five steps: scroll 0
    // to 1 gives 2, 4, 6, 8, 10. The min and max stop it exactly on the target. It runs after the
    // input, so a scroll starts moving in the same frame.
    if (screen_list(tables, screen) == std::optional<std::size_t>(7)) {
        const std::int32_t target = std::int32_t{cursor_lists[7].scroll} * 10;
        if (scroll_anim < target) {
            scroll_anim = std::min(scroll_anim + 2, target);
        } else if (scroll_anim > target) {
            scroll_anim = std::max(scroll_anim - 2, target);
        }
    }
}

// Use either this or update_with_fade in a frame, not both, since each runs a step.
bool MainMenu::update(const MainMenuTables& tables, const font::Font& font, std::uint16_t pads) {
    step(tables, font, pads);
    return screen == kScreenClosed;
}

// Runs the menu and its fade together. Once the closed screen is reached and in_counter is 0, it
// starts darkening and sets `closing`, which stops further steps and keeps darken from being
// called again. The fade goes on with each later call. Both returned flags are already true in the
// frame the screen closes, before the darkening has run.
MainMenu::FadeResult MainMenu::update_with_fade(const MainMenuTables& tables, const font::Font& font,
                                                std::uint16_t pads) {
    if (!closing) step(tables, font, pads);
    const title::FadeStep r = title::step_fade(fade, 0);
    fade_active = r.active;
    fade_level = r.level;
    if (screen == kScreenClosed && fade.in_counter == 0 && !closing) {
        fade.darken();
        closing = true;
    }
    return {fade.in_counter >= 40 || screen == kScreenClosed, screen == kScreenClosed};
}

// Returns 2 when there is nothing to pick (no list, or fewer than two entries), 0 for a miss and 1
// with the row for a hit. The row is the visible one, without the scroll, like the cursor. Rows
// can overlap and the upper one wins: with y 55, row height 12 and height 12, row 0 covers 53 to
// 66 and row 1 starts at 65, so 65 picks row 0.
Pick pick_at_cursor(MainMenu& menu, const MainMenuTables& tables, dialogue::Point point) {
    const std::optional<std::size_t> k = screen_list(tables, menu.screen);
    if (!k) return {2, 0};
    CursorList& list = menu.cursor_lists[*k];
    if (list.count < 2) return {2, 0};
    if (point.x < list.x - 1 || point.x >= list.x + list.width) return {0, 0};
    for (std::uint8_t v = 0; v < list.count; ++v) {
        const std::int32_t top = list.y + v * list.row_height - 2;
        const std::int32_t bottom = list.y + v * list.row_height + list.height;
        if (point.y < top || point.y >= bottom) continue;
        // Resting the mouse on the same row queues no further cues.
        if (list.cursor != v) {
            list.cursor = v;
            menu.cues.push_back(kCueMoved);
        }
        return {1, v};
    }
    return {0, 0};
}

// ---------------------------------------------------------------------------
// Drawing

namespace {

constexpr std::int64_t kWidth = 320;
constexpr std::int64_t kHeight = 240;
constexpr std::size_t kImageBytes = 320 * 240 * 4;

constexpr Tint kBorderDark{2, 2, 2};
constexpr Tint kBorderLight{144, 216, 250};
constexpr Tint kBorderMiddle{74, 159, 197};
constexpr Tint kCursorColour{0, 160, 160};

// Clips to the 320x240 picture but does not look at the span's size; the public drawing functions
// check that first.
void put(std::span<std::uint8_t> image, std::int64_t x, std::int64_t y, Tint c) {
    if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) return;
    std::uint8_t* p = image.data() + static_cast<std::size_t>((y * kWidth + x) * 4);
    p[0] = c[0];
    p[1] = c[1];
    p[2] = c[2];
    p[3] = 255;
}

using Piece = MenuPiece;
using Window = MenuWindow;

// Fills the inside of the 3-pixel border with a blue that darkens downwards and to the right. It
// runs from 112 to no less than 112 - 63 - 31 = 18, so it fits a byte. In a 212x22 window, row 8
// and column 103 give 112 - 32 - 16 = 64.
void draw_body(std::span<std::uint8_t> image, const Window& w) {
    // Below 7 no inside is left, and the divisions by iw and ih could be by zero.
    if (w.width < 7 || w.height < 7) return;
    const std::int64_t iw = w.width - 6;
    const std::int64_t ih = w.height - 6;
    for (std::int64_t m = 0; m < ih; ++m) {
        for (std::int64_t i = 0; i < iw; ++i) {
            const std::int64_t blue = 112 - m * 64 / ih - i * 32 / iw;
            put(image, std::int64_t{w.x} + 3 + i, std::int64_t{w.y} + 3 + m, {0, 0, static_cast<std::uint8_t>(blue)});
        }
    }
}

// Three lines on each side, leaving the corners open for draw_corners. The line ends are inclusive
// and reach a pixel or two into the right and bottom corner blocks, so the corners have to be
// drawn afterwards.
void draw_border(std::span<std::uint8_t> image, const Window& w) {
    const std::int32_t x = w.x;
    const std::int32_t y = w.y;
    const std::int32_t right = w.x + w.width;
    const std::int32_t bottom = w.y + w.height;
    const std::pair<std::int32_t, Tint> rows[] = {{y, kBorderDark},      {bottom - 3, kBorderDark},
                                                  {y + 1, kBorderLight}, {bottom - 2, kBorderLight},
                                                  {y + 2, kBorderDark},  {bottom - 1, kBorderDark}};
    for (const auto& [row, colour] : rows) draw_line_rgba(image, {x + 4, row}, {right - 4, row}, colour);
    const std::pair<std::int32_t, Tint> columns[] = {{x, kBorderDark},       {right - 1, kBorderDark},
                                                     {x + 1, kBorderMiddle}, {right - 2, kBorderMiddle},
                                                     {x + 2, kBorderLight},  {right - 3, kBorderLight}};
    for (const auto& [column, colour] : columns) draw_line_rgba(image, {column, y + 4}, {column, bottom - 3}, colour);
}

// The 64 texels are four 4x4 blocks, top left, top right, bottom left, bottom right, each row by
// row. Texel 37 is block 2, k = 5: column 1, row 1 of the bottom left corner. A texel of 0 leaves
// the pixel below as it is.
void draw_corners(std::span<std::uint8_t> image, const Window& w, const dialogue::WindowCorners& corners) {
    const dialogue::Point origins[4] = {
        {w.x, w.y}, {w.x + w.width - 4, w.y}, {w.x, w.y + w.height - 4}, {w.x + w.width - 4, w.y + w.height - 4}};
    for (std::size_t block = 0; block < 4; ++block) {
        for (std::size_t k = 0; k < 16; ++k) {
            const std::uint16_t texel = corners[block * 16 + k];
            if (texel == 0) continue;
            const std::uint32_t c = dialogue::texel_colour(texel);
            put(image, std::int64_t{origins[block].x} + static_cast<std::int64_t>(k & 3),
                std::int64_t{origins[block].y} + static_cast<std::int64_t>(k >> 2),
                {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8), static_cast<std::uint8_t>(c >> 16)});
        }
    }
}

// Copies a rectangle of the text layer to the picture through the font's palette and one of the
// four tints. Index 0 is transparent, so the window's gradient shows between the letters. Parts
// outside the layer are skipped, and the palette number wraps instead of reading past the tints.
void draw_piece(std::span<std::uint8_t> image, const Piece& p, const MainMenuTables& tables, const font::Font& font,
                const font::TextLayer& layer) {
    const Tint& tint = tables.tints[p.palette % tables.tints.size()];
    for (std::int64_t j = 0; j < p.height; ++j) {
        const std::int64_t ly = std::int64_t{p.src_y} + j;
        if (ly < 0 || ly >= static_cast<std::int64_t>(font::kLayerSize)) continue;
        for (std::int64_t i = 0; i < p.width; ++i) {
            const std::int64_t lx = std::int64_t{p.src_x} + i;
            if (lx < 0 || lx >= static_cast<std::int64_t>(font::kLayerSize)) continue;
            const std::uint8_t index = layer.at(static_cast<std::size_t>(lx), static_cast<std::size_t>(ly));
            if (index == 0) continue;
            // A 15-bit colour word: red in the low five bits, green from bit 5, blue from bit 10.
            const std::uint16_t c = font.clut[index & 15u];
            put(image, std::int64_t{p.dst_x} + i, std::int64_t{p.dst_y} + j,
                {dialogue::tint_channel(dialogue::expand5_divide(c), tint[0]),
                 dialogue::tint_channel(dialogue::expand5_divide(c >> 5u), tint[1]),
                 dialogue::tint_channel(dialogue::expand5_divide(c >> 10u), tint[2])});
        }
    }
}

// The windows of list kind 7: the title, then the slot rows; the row sliding
// in at the bottom shares its place with the row above it and is drawn first,
// under it.
std::vector<Window> slot_list_windows(const MainMenu& m) {
    std::vector<Window> out;
    out.push_back({48, 19, 212, 22, {{0, 0, 58, 24, 192, 12, 0}}});
    const std::int32_t anim = std::max(m.scroll_anim, 0);
    const std::int32_t rest = anim % 10;
    // Turns the tenths of a row into pixels of a 36-pixel row, plus one while moving: a rest of 4
    // gives 14 + 1 = 15.
    const std::int32_t offset = rest * 36 / 10 + (rest != 0 ? 1 : 0);
    // Going from the bottom up puts each upper row over the one below it, which the overlaps at
    // both ends of the list need.
    for (std::int32_t t = 5; t >= 0; --t) {
        const std::int32_t slot = anim / 10 + t;
        if (slot >= static_cast<std::int32_t>(kSlots)) continue;
        // The clamp holds the rows between 41 and 185. At rest the sixth row would be at 221, is
        // held at 185 and lies hidden under the fifth; while sliding, the top row stays at 41 and
        // the second moves up beneath it.
        const std::int32_t y = std::clamp(41 + 36 * t - offset, 41, 185);
        const std::int32_t band = (slot % 7) * 24 + 24;
        const auto palette = static_cast<std::uint8_t>(slot_selectable(m, slot) ? 0 : 1);
        Window w{48, y, 224, 36, {{0, band, 58, y + 5, 24, 12, palette}}};
        if (m.slot_info[static_cast<std::size_t>(slot)]) {
            w.pieces.push_back({24, band, 88, y + 5, 48, 12, palette});
            w.pieces.push_back({80, band, 144, y + 5, 124, 12, palette});
            w.pieces.push_back({24, band + 12, 88, y + 19, 160, 12, palette});
        } else {
            w.pieces.push_back({0, 12, 88, y + 5, 120, 12, palette});
        }
        out.push_back(std::move(w));
    }
    return out;
}

// The windows of a list kind. The sizes of the question window of kind 8,
// the windows of kinds 15 and 16 frame their pieces with the margins of the
// other windows (10 left and right, 5 above and below); kinds without a
// layout (19 among them) draw nothing.
std::vector<Window> windows_of(const MainMenu& m, std::size_t kind) {
    const Window clear_title{60, 28, 128, 22, {{0, 0, 70, 33, 108, 12, 0}}};
    switch (kind) {
        case 0: {
            // The dimmed piece is 24 texels high and so covers both entries that need a save, 1
            // and 2.
            const auto dim = static_cast<std::uint8_t>(any_slot(m) ? 0 : 1);
            return {{84,
                     50,
                     152,
                     58,
                     {{0, 0, 94, 55, 132, 12, 0}, {0, 12, 94, 67, 132, 24, dim}, {0, 36, 94, 91, 132, 12, 0}}}};
        }
        case 7: return slot_list_windows(m);
        case 8:
            // The second window has the layout of a filled row in the slot list, but reads the
            // fixed band at row 24 that the confirm screen draws.
            return {{48, 19, 212, 22, {{0, 0, 58, 24, 192, 12, 0}}},
                    {48,
                     41,
                     224,
                     36,
                     {{0, 24, 58, 46, 24, 12, 0},
                      {24, 24, 88, 46, 48, 12, 0},
                      {80, 24, 144, 46, 124, 12, 0},
                      {24, 36, 88, 60, 160, 12, 0}}},
                    {48, 77, 56, 34, {{0, 240, 58, 82, 24, 12, 0}, {24, 240, 58, 94, 32, 12, 0}}},
                    {40, 111, 240, 22, {{0, 48, 50, 116, 220, 12, 0}}}};
        // Two pieces, although the texts touch in the layer, because the rows are 16 pixels apart
        // on screen and only 12 in the layer.
        case 11: return {{86, 101, 148, 38, {{0, 0, 96, 106, 132, 12, 0}, {0, 12, 96, 122, 132, 12, 0}}}};
        case 14:
            return {clear_title,
                    {41, 50, 220, 118, {{0, 12, 51, 55, 200, 108, 0}}},
                    {60,
                     168,
                     188,
                     22,
                     {{0, 120, 70, 173, 184, 12, 0}, {184, 120, 70, 195, 24, 12, 0}, {208, 120, 70, 207, 32, 12, 0}}}};
        case 15:
            return {clear_title,
                    {46, 50, 236, 130, {{0, 12, 52, 55, 224, 120, 0}}},
                    {60, 180, 164, 22, {{0, 132, 70, 185, 144, 12, 0}}}};
        case 16:
            return {clear_title,
                    {60, 50, 132, 22, {{0, 24, 70, 55, 112, 12, 0}}},
                    {60, 84, 56, 34, {{112, 24, 70, 89, 24, 12, 0}, {136, 24, 70, 101, 36, 12, 0}}},
                    {60, 120, 212, 58, {{0, 36, 70, 125, 192, 48, 2}}}};
        case 18:
            return {{60, 50, 188, 32, {{0, 0, 70, 60, 136, 12, 0}}},
                    {60, 82, 56, 34, {{0, 12, 70, 87, 24, 12, 0}, {24, 12, 70, 99, 32, 12, 0}}}};
        default: return {};
    }
}

}  // namespace

// Steps along the longer axis and includes both ends; the other coordinate is truncated. From (0,
// 0) to (4, 2) the y values are 0, 0, 1, 1, 2. An image smaller than a full picture is left
// untouched.
void draw_line_rgba(std::span<std::uint8_t> image, dialogue::Point from, dialogue::Point to, Tint colour) {
    if (image.size() < kImageBytes) return;
    const std::int64_t dx = std::int64_t{to.x} - from.x;
    const std::int64_t dy = std::int64_t{to.y} - from.y;
    const std::int64_t n = std::max(dx < 0 ? -dx : dx, dy < 0 ? -dy : dy);
    // A line of one point would otherwise divide by zero.
    if (n == 0) {
        put(image, from.x, from.y, colour);
        return;
    }
    for (std::int64_t i = 0; i <= n; ++i) put(image, from.x + i * dx / n, from.y + i * dy / n, colour);
}

// The order counts: the corners cover the ends of the border lines, and the pieces come last so
// that nothing hides the text. Without corner texels the corners simply stay open.
void draw_menu_window(std::span<std::uint8_t> image, const MenuWindow& window, const MainMenuTables& tables,
                      const font::Font& font, const font::TextLayer& layer,
                      const std::optional<dialogue::WindowCorners>& corners) {
    if (image.size() < kImageBytes) return;
    draw_body(image, window);
    draw_border(image, window);
    if (corners) draw_corners(image, window, *corners);
    for (const Piece& p : window.pieces) draw_piece(image, p, tables, font, layer);
}

// Leaves `out` as it is when the buffer is too small, the screen has no list or the kind has no
// layout. The menu is not changed, so it can be drawn any number of times per step.
void MainMenu::draw(std::span<std::uint8_t> out, const MainMenuTables& tables, const font::Font& font,
                    const std::optional<dialogue::WindowCorners>& corners) const {
    if (out.size() < kImageBytes) return;
    const std::optional<std::size_t> kind = screen_list(tables, screen);
    if (!kind) return;
    const std::vector<Window> windows = windows_of(*this, *kind);
    if (windows.empty()) return;
    for (const Window& w : windows) draw_menu_window(out, w, tables, font, image, corners);
    const CursorList& list = cursor_lists[*kind];
    // The cursor frame uses the same edges as the hit test in pick_at_cursor; change both
    // together. It is drawn after all windows and takes the visible row, without the scroll.
    const std::int32_t left = list.x - 1;
    const std::int32_t right = list.x + list.width;
    const std::int32_t top = list.y + list.row_height * list.cursor - 2;
    const std::int32_t bottom = list.y + list.row_height * list.cursor + list.height;
    draw_line_rgba(out, {left, top}, {left, bottom}, kCursorColour);
    draw_line_rgba(out, {right, top}, {right, bottom}, kCursorColour);
    draw_line_rgba(out, {left, top}, {right, top}, kCursorColour);
    draw_line_rgba(out, {left, bottom}, {right, bottom}, kCursorColour);
}

Bytes MainMenu::render(const MainMenuTables& tables, const font::Font& font,
                       const std::optional<dialogue::WindowCorners>& corners) const {
    // Starts from zero bytes, so pixels the menu does not cover keep alpha 0.
    Bytes out(kImageBytes, 0);
    draw(out, tables, font, corners);
    return out;
}

// Draws over the caller's picture and keeps what lies outside the windows. It demands the exact
// size and reports an error, where draw would silently do nothing for a small buffer and accept a
// larger one.
Status MainMenu::render_into(const MainMenuTables& tables, const font::Font& font, Bytes* backdrop,
                             const std::optional<dialogue::WindowCorners>& corners) const {
    if (backdrop == nullptr) return invalid_data("main menu: no backdrop to draw on");
    if (backdrop->size() != kImageBytes) {
        return invalid_data("main menu: a backdrop of {} bytes is not a 320x240 RGBA image", backdrop->size());
    }
    draw(*backdrop, tables, font, corners);
    return {};
}

}  // namespace kq::main_menu
