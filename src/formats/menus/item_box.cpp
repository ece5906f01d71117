/*
 * Runs a bag's item menu as a small state machine over four windows: list, description, action
 * menu and popup. render_names starts it by drawing the item names into a text layer and noting in
 * the bag which cell holds each name. In each frame ItemBox::update turns buttons into phase,
 * cursor and window changes, then ItemBox::draw advances the window animations by one step and
 * refreshes the description text. The update code waits on settled and closed windows, so nothing
 * moves on unless draw is called too. The free function render turns the resulting state into a
 * picture without changing it, and pick_at_cursor lets a pointer move the same cursors.
 */
#include "formats/menus/item_box.hpp"

#include <algorithm>

#include "base/bytes.hpp"
#include "formats/psx/pad.hpp"

namespace kq::item_box {

namespace {

using game_state::kEmptySlot;

using pad::kPadCross;
using pad::kPadDown;
using pad::kPadLeft;
using pad::kPadRight;
using pad::kPadTriangle;
using pad::kPadUp;

// Strings go into the text layer with this one value; the visible colour is chosen at blit time
// through the tint.
constexpr std::uint8_t kTextColour = 1;
// The description owns rows 180 to 203 of the text layer, two lines of 12. The other texts share
// the layer: names from column 0 and 96 at the top, menu words from column 192. Moving one region
// means moving the matching source points in the free function render.
constexpr std::size_t kDescriptionRow = 180;
constexpr std::size_t kDescriptionRows = 24;
constexpr std::size_t kDescriptionWidth = 252;

// A type without a record counts as category 0, so it is sorted together with the items of that
// category.
std::uint16_t category_of(const ItemBoxTables& tables, std::uint8_t type) {
    const ItemRecord* record = item_record(tables, type);
    return record ? record->category : 0;
}

// The names entry travels with the item because it tells which cell of the text layer holds the
// name. That way a swap needs no text to be drawn again. Equal indices change nothing.
void swap_slots(Inventory& bag, std::size_t a, std::size_t b) {
    std::swap(bag.types[a], bag.types[b]);
    std::swap(bag.amounts[a], bag.amounts[b]);
    std::swap(bag.names[a], bag.names[b]);
}

bool is_closed(const ItemWindow& w) { return w.state == kWindowClosed; }

// The window is not settled yet after this: draw has to take step from 0 to 5 first, and until
// then the window takes no input.
void open_window(ItemWindow& w, PixelRect start, PixelRect target) {
    w.state = kWindowAnimated;
    w.start = start;
    w.target = target;
    w.closing = false;
    w.step = 0;
}

// Starts closing a settled window; true once it is closed.
bool close_when_settled(ItemWindow& w) {
    // Meant to be called again in each update. A window that is still growing is left alone until
    // it settles, one that is already shrinking is just waited for, and one that was never opened
    // counts as closed at once.
    if (settled(w)) w.closing = true;
    return is_closed(w);
}

// Step 0 gives `from` and step 4 gives exactly `to`; from 8 to 304, step 1 gives 8 + 296 / 4 = 82.
// The product is formed in 64 bits so that far-apart coordinates cannot overflow.
std::int32_t between(std::int32_t from, std::int32_t to, std::int32_t step) {
    return static_cast<std::int32_t>(from + (std::int64_t{to} - from) * step / 4);
}

PixelRect between(const PixelRect& a, const PixelRect& b, std::int32_t step) {
    return {between(a.x, b.x, step), between(a.y, b.y, step), between(a.width, b.width, step),
            between(a.height, b.height, step)};
}

void draw_text(const font::Font& font, font::TextLayer& layer, std::span<const std::uint8_t> text, std::size_t x,
               std::size_t y) {
    font::draw_string(font, layer, text, x, y, kTextColour);
}

// An index past the end gives an empty span, so a text table shorter than the range of item types
// is not read out of bounds.
std::span<const std::uint8_t> entry(const std::vector<Bytes>& list, std::size_t index) {
    return index < list.size() ? std::span<const std::uint8_t>(list[index]) : std::span<const std::uint8_t>();
}

// The three phases from kPhaseSorted on also carry the chosen sort order as their offset, 0 to 2.
bool in_sorted_phase(std::uint8_t phase) { return phase >= kPhaseSorted && phase <= kPhaseSorted + 2; }

}  // namespace

// The pointer leads into tables.items and holds only as long as that container is unchanged. Types
// past its end give null, and the callers differ in how they treat that.
const ItemRecord* item_record(const ItemBoxTables& tables, std::uint8_t type) {
    return type < tables.items.size() ? &tables.items[type] : nullptr;
}

// An item without a record is usable in the field but not in battle. An empty slot is usable
// nowhere.
bool usable(const ItemBoxTables& tables, std::uint8_t type, bool in_battle) {
    if (type == kEmptySlot) return false;
    const ItemRecord* record = item_record(tables, type);
    if (in_battle) return record && (record->use_class == kUseBattle || record->use_class == kUseBoth);
    return !record || record->use_class == kUseField || record->use_class == kUseBoth;
}

// Unlike in usable, a missing record means no here, so an unknown item cannot be thrown away.
bool discardable(const ItemBoxTables& tables, std::uint8_t type, bool in_battle) {
    if (type == kEmptySlot || in_battle) return false;
    const ItemRecord* record = item_record(tables, type);
    return record && record->discard == 1;
}

// Builds the wanted row of types first, then swaps slots until the bag matches it. Empty slots and
// items whose category is not among the keys end up behind the listed ones. With 3 and 7 in one
// category, the bag [7, empty, 3] is listed as [3, 7]; slot 0 swaps with slot 2, then slot 1 with
// slot 2, giving [3, 7, empty]. An order above 2 is treated as 2.
void sort_bag(Inventory& bag, const ItemBoxTables& tables, std::uint8_t order) {
    const std::size_t n = bag.usable_slots();
    const auto& keys = tables.sort_keys[std::min<std::size_t>(order, 2)];
    std::vector<std::uint8_t> listed;
    for (std::size_t k = 0; k < keys.size(); ++k) {
        // A key named twice in the row gathers its items once: listing a type
        // twice would drag it past the items behind it.
        if (std::find(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(k), keys[k]) !=
            keys.begin() + static_cast<std::ptrdiff_t>(k))
            continue;
        std::vector<std::uint8_t> group;
        for (std::size_t i = 0; i < n; ++i) {
            if (bag.types[i] != kEmptySlot && category_of(tables, bag.types[i]) == keys[k])
                group.push_back(bag.types[i]);
        }
        // Inside a category the items go by ascending type number, so the result does not depend
        // on where they lay before.
        std::sort(group.begin(), group.end());
        listed.insert(listed.end(), group.begin(), group.end());
    }
    for (std::size_t d = 0; d < listed.size() && d < n; ++d) {
        if (bag.types[d] == listed[d]) continue;
        // Slots before d already hold their listed types. As long as a type fills one slot only,
        // the match therefore lies behind d and no finished slot is disturbed.
        for (std::size_t i = 0; i < n; ++i) {
            if (bag.types[i] != listed[d]) continue;
            swap_slots(bag, d, i);
            break;
        }
    }
}

// Settled means fully open and ready for input. A kWindowShown window is so at once, an animated
// one after five draws, and a closing one never, which keeps a shrinking window from reacting to
// buttons.
bool settled(const ItemWindow& w) {
    return w.state != kWindowClosed && !w.closing && (w.state == kWindowShown || w.step >= 5);
}

// Lays the names out in cells of 96 x 12, two to a row: slot 5 goes to (96, 24). Besides returning
// a new box this writes to the bag, and render depends on those values.
ItemBox render_names(Inventory& bag, const ItemBoxTables& tables, const font::Font& font,
                     std::span<const Bytes> action_words, ItemBoxOrigin origin) {
    ItemBox box;
    box.origin = origin;
    const std::size_t n = bag.usable_slots();
    for (std::size_t i = 0; i < n; ++i) {
        if (bag.types[i] == kEmptySlot) continue;
        // Set even when the item has no name to draw, so that render then copies this slot's own
        // blank cell and not the name of another item.
        bag.names[i] = static_cast<std::uint8_t>(i);
        const std::span<const std::uint8_t> name = entry(tables.names, bag.types[i]);
        if (!item_record(tables, bag.types[i]) || name.empty()) continue;
        draw_text(font, box.text, name, i % 2 == 0 ? 0 : 96, 12 * (i / 2));
    }
    // Four words fill rows 0 to 47 of the column at 192; a fifth would lie where update later
    // draws the sort words.
    for (std::size_t j = 0; j < action_words.size() && j < 4; ++j)
        draw_text(font, box.text, action_words[j], 192, 12 * j);
    return box;
}

// Works in a fixed order: Cross, Triangle, the step of the current phase, then cursor movement. A
// phase set by a button therefore takes effect in the same call. `pressed` holds the buttons that
// act once, `held` feeds the auto-repeat, and the result is filled only in the call in which the
// box has finished closing.
UpdateResult ItemBox::update(std::uint16_t pressed, std::uint16_t held, Inventory& bag, const ItemBoxTables& tables,
                             const font::Font& font) {
    const std::uint16_t previous = last_held;
    last_held = held;
    ItemWindow& list = windows[kListWindow];
    ItemWindow& description = windows[kDescriptionWindow];
    ItemWindow& action = windows[kActionWindow];
    ItemWindow& popup = windows[kPopupWindow];
    const std::size_t n = bag.usable_slots();
    // Has to come before the slot is read below, since the cursor indexes the bag's arrays
    // directly.
    if (cursor >= game_state::kBagSlots) cursor = 0;
    // Read before the buttons act. A sort or a swap further down can change the slot, which is why
    // those places look at bag.types[cursor] again.
    const std::uint8_t type = bag.types[cursor];
    const bool odd = cursor % 2 != 0;
    const std::int32_t row = cursor / 2 - top_row;

    // The 16 x 16 box at the cursor slot that the description shrinks into.
    const auto cursor_box = [&]() {
        // With the list at (8, 16) and nothing scrolled, cursor 3 is the right column of row 1: x
        // = 8 + 10 + 144 = 162 and y = 16 + 8 + 18 = 42.
        return PixelRect{list.target.x + 10 + (odd ? 144 : 0), list.target.y + 8 + 18 * row, 16, 16};
    };
    // Closes the description, then the list (back into the origin when it
    // grew out of it); true once the list is closed.
    const auto close_list = [&]() {
        if (settled(description)) {
            // The start is set anew because the cursor may have moved since the description
            // opened, and draw shrinks a window towards its start.
            description.start = cursor_box();
            description.closing = true;
        }
        if (is_closed(description) && settled(list)) {
            // Only an animated window shrinks in steps. For other origins the list stays
            // kWindowShown, and draw closes it in a single call.
            if (origin.kind == 1) {
                list.state = kWindowAnimated;
                list.start = origin.rect;
            }
            list.closing = true;
        }
        return is_closed(list);
    };

    // The question is drawn over the description's second line in the text
    // layer: once it starts to close, the description is drawn again.
    const auto close_question = [&]() {
        if (settled(popup)) {
            popup.closing = true;
            description_drawn = false;
        }
        return is_closed(popup);
    };

    // Cross goes to the innermost open control: the popup, then the action menu, then the list.
    // The choice is made by window state as well as phase, because a window may still be moving
    // when the phase has already changed.
    if (pressed & kPadCross) {
        if (settled(popup)) {
            if (action_cursor == 2) {
                if (sort_cursor != phase - kPhaseSorted) {
                    sort_bag(bag, tables, sort_cursor);
                    // The slot under the cursor may hold another item now.
                    description_drawn = false;
                    // Storing the order in the phase also starts the way back: the default branch
                    // of the switch below closes the popup and then the action menu.
                    phase = static_cast<std::uint8_t>(kPhaseSorted + sort_cursor);
                }
            } else {
                // Answer 0 is yes and 1 is no. Declining closes just the question, and the action
                // menu stays open.
                phase = confirm_cursor == 0 ? kPhaseThrowAway : kPhaseQuestionClosing;
            }
        } else if (settled(action) && is_closed(popup) && !in_sorted_phase(phase)) {
            // After a dismissed popup the phase still reads kPhaseSortClosing or
            // kPhaseQuestionClosing, yet the menu works again since its window is settled. The
            // sorted phases are kept out because there the menu is about to close by itself.
            switch (action_cursor) {
                case 0:
                    if (usable(tables, type, in_battle)) phase = kPhaseUse;
                    break;
                case 1:
                    // Only the source slot is remembered here. The phase closes the menu, the user
                    // picks a second slot in the list, and the next Cross there performs the swap.
                    move_slot = cursor;
                    move_pending = true;
                    phase = kPhaseMovePending;
                    break;
                case 2: phase = kPhaseSortMenu; break;
                default:
                    if (discardable(tables, type, in_battle)) phase = kPhaseQuestion;
                    break;
            }
        } else if (is_closed(action) && phase != kPhaseUse && !in_sorted_phase(phase)) {
            if (is_closed(list)) {
                phase = kPhaseOpening;
            } else if (phase == kPhaseMovePending) {
                // A remembered slot outside the bag is replaced by the cursor itself, which makes
                // the swap harmless.
                swap_slots(bag, cursor, move_slot < game_state::kBagSlots ? move_slot : cursor);
                cues.push_back(kCueSwapped);
                move_pending = false;
                phase = kPhaseBrowsing;
                // The cursor has not moved, so draw would take the old description for current
                // unless it is told otherwise.
                if (bag.types[cursor] != kEmptySlot) description_drawn = false;
            } else if (phase < kPhaseUse && settled(description)) {
                phase = kPhaseActionMenu;
            }
        }
    }

    // Triangle goes back one level: popup, action menu, pending move, and last the whole box.
    if (pressed & kPadTriangle) {
        if (settled(popup)) {
            phase = action_cursor == 2 ? kPhaseSortClosing : kPhaseQuestionClosing;
        } else if (!is_closed(action)) {
            // A press while the menu is still growing or shrinking is dropped here; without this
            // branch it would fall through and close the box underneath.
            if (settled(action)) phase = kPhaseActionClosing;
        } else if (move_pending) {
            cues.push_back(kCueMoveCancelled);
            move_pending = false;
            phase = kPhaseBrowsing;
        } else if (settled(description)) {
            phase = kPhaseClosing;
        }
    }

    UpdateResult result;
    // A phase is usually entered once and then runs in many calls. The is_closed tests before each
    // opening keep a window from being opened again while the phase lasts.
    switch (phase) {
        case kPhaseOpening:
            if (is_closed(list)) {
                top_row = 0;
                cursor = 0;
                // A kWindowShown list is settled immediately, so the description can begin to open
                // in this same call; an animated one makes it wait.
                list.state = origin.kind == 1 ? kWindowAnimated : kWindowShown;
                list.start = origin.rect;
                // The height is 18 per row plus 20: five rows give 110 and nine rows give 182.
                list.target = {8, 16, 304, bag.size == 10 ? 110 : 182};
                list.closing = false;
                list.step = 0;
                cues.push_back(kCueOpened);
            }
            // The phase stays kPhaseOpening while the user browses, so both tests are needed: the
            // first waits for the list, the second makes the description open once.
            if (settled(list) && is_closed(description)) {
                description_drawn = false;
                open_window(description, {list.target.x + 8, list.target.y + 14, 16, 16}, {8, 185, 304, 40});
                cues.push_back(kCueOpened);
            }
            break;
        case kPhaseClosing:
            if (close_list()) {
                phase = kPhaseBrowsing;
                // Reported in this one call only, because the phase has already left
                // kPhaseClosing.
                result.result = kResultClosed;
            }
            break;
        case kPhaseActionMenu:
            if (settled(description) && settled(list) && is_closed(action)) {
                const std::int32_t x = list.target.x + 10 + (odd ? 144 : 0);
                // The menu is 84 high and opens below the cursor's row for rows 0 to 4, above it
                // from row 5 on. With the list at y 16, row 5 gives 16 + 90 - 76 = 30, so the menu
                // ends at 114, where that row's icon begins.
                const std::int32_t y = list.target.y + 18 * row + (row < 5 ? 24 : -76);
                open_window(action, {x - 3, list.target.y + 18 * row + 7, 138, 18}, {x, y, 58, 84});
                action_cursor = 0;
                cues.push_back(kCueOpened);
            }
            break;
        case kPhaseActionClosing:
        // kPhaseMovePending lasts beyond the closing of the menu, until Cross swaps or Triangle
        // cancels; the repeated call then does nothing.
        case kPhaseMovePending: close_when_settled(action); break;
        case kPhaseUse:
            // The short circuit sets the order: the action menu has to be gone before close_list
            // starts on the description and the list. The bag is not changed here; the item type
            // is handed to the caller.
            if (close_when_settled(action) && close_list()) {
                phase = kPhaseBrowsing;
                result = {kResultUse, bag.types[cursor]};
            }
            break;
        case kPhaseThrowAway:
            if (close_question() && close_when_settled(action)) {
                phase = kPhaseBrowsing;
                // The whole amount in the slot goes at once, and only after the question and the
                // menu have closed, so the item remains listed until then.
                if (type != kEmptySlot) bag.remove_item(type, bag.amounts[cursor]);
            }
            break;
        case kPhaseSortMenu:
            if (settled(action) && is_closed(popup)) {
                // The words go below the four action words, at rows 48, 60 and 72, where render
                // fetches them for the popup.
                for (std::size_t j = 0; j < tables.sort_words.size(); ++j)
                    draw_text(font, text, tables.sort_words[j], 192, 48 + 12 * j);
                sort_cursor = 0;
                open_window(popup, {action.target.x + 9, action.target.y + 42, 40, 16},
                            {action.target.x + 58, action.target.y, 72, 66});
                cues.push_back(kCueOpened);
            }
            break;
        case kPhaseSortClosing: close_when_settled(popup); break;
        case kPhaseQuestionClosing: close_question(); break;
        case kPhaseQuestion:
            if (settled(action) && is_closed(popup)) {
                // Both answers are fetched by render as 36-wide cells from column 192, so yes at
                // 197 stands 5 pixels in from its cell's edge.
                draw_text(font, text, tables.confirm_yes, 197, 84);
                draw_text(font, text, tables.confirm_no, 192, 96);
                draw_text(font, text, tables.confirm_question, 0, 192);
                // The question starts on no, so pressing Cross twice in a row does not discard the
                // item.
                confirm_cursor = 1;
                open_window(popup, {action.target.x + 9, action.target.y + 60, 40, 16}, {96, 82, 128, 53});
                cues.push_back(kCueOpened);
            }
            break;
        default:
            // Closes the popup first and the menu second over several calls; browsing resumes when
            // both are gone.
            if (in_sorted_phase(phase) && close_when_settled(popup) && close_when_settled(action))
                phase = kPhaseBrowsing;
            break;
    }

    // The cursor of the one control that takes input.
    repeat = held == previous ? std::min(repeat + 1, kRepeatFrames) : 0;
    // True on the press itself and then, once the count is full, in every further call while the
    // button is held.
    const auto toward = [&](std::uint16_t bit) { return (pressed & bit) || ((held & bit) && repeat >= kRepeatFrames); };
    // Stops at 0 and at `last` without wrapping, and stays silent when nothing moves.
    const auto step_cursor = [&](std::uint8_t& value, std::uint8_t last) {
        if (toward(kPadUp) && value > 0) {
            --value;
            cues.push_back(kCueMoved);
        }
        if (toward(kPadDown) && value < last) {
            ++value;
            cues.push_back(kCueMoved);
        }
    };
    // These tests run after the switch, so a window that began to close in this call no longer
    // takes movement.
    if (settled(popup)) {
        if (action_cursor == 2) {
            step_cursor(sort_cursor, 2);
        } else {
            if (toward(kPadLeft) && confirm_cursor == 1) {
                confirm_cursor = 0;
                cues.push_back(kCueMoved);
            }
            if (toward(kPadRight) && confirm_cursor == 0) {
                confirm_cursor = 1;
                cues.push_back(kCueMoved);
            }
        }
    } else if (settled(action) && is_closed(popup)) {
        step_cursor(action_cursor, 3);
    } else if (settled(list) && settled(description) && is_closed(action)) {
        const auto slots = static_cast<std::int32_t>(n);
        std::int32_t c = cursor;
        const auto move = [&](std::int32_t by) {
            c += by;
            cues.push_back(kCueMoved);
        };
        // The list has two columns, so a row is two slots. With 20 slots, Down takes 17 to 19 but
        // leaves 18 where it is.
        if (toward(kPadUp) && c >= 2) move(-2);
        if (toward(kPadDown) && c < slots - 2) move(2);
        // Left and Right react to fresh presses only, with no repeat. The parity tests keep the
        // cursor in its row, and c + 1 < slots keeps it off a missing last slot when the count is
        // odd.
        if ((pressed & kPadLeft) && c % 2 == 1) move(-1);
        if ((pressed & kPadRight) && c % 2 == 0 && c + 1 < slots) move(1);
        cursor = static_cast<std::uint8_t>(c);
        // Slots 2 * top_row to 2 * top_row + 17 are visible. With top_row 0, moving from 17 to 19
        // passes the limit and scrolls by one row, which is enough for one step of the cursor.
        if (c / 2 < top_row)
            --top_row;
        else if (c > 2 * top_row + 17)
            ++top_row;
    }
    return result;
}

// Produces no picture itself: it sets the outlines that render shows, steps the windows and
// updates the text layer. One call per frame sets the pace of the animation.
std::uint8_t ItemBox::draw(const Inventory& bag, const ItemBoxTables& tables, const font::Font& font) {
    for (std::size_t i = 0; i < windows.size(); ++i) {
        ItemWindow& w = windows[i];
        DrawnRect& drawn = drawn_rects[i];
        drawn.animating = false;
        if (w.state == kWindowAnimated && !w.closing && w.step < 5) {
            // Steps 0 to 4 are outlined, from the start rectangle to the full target; the
            // increment after the last one makes the window settled.
            drawn = {true, between(w.start, w.target, w.step)};
            ++w.step;
        } else if (w.state == kWindowAnimated && w.closing) {
            if (w.step > 0) {
                // Shrinking from step 5 outlines 4, 3, 2, 1 and 0. The cap at 5 makes the first
                // shrinking outline the full target.
                w.step = static_cast<std::uint8_t>(std::min<std::uint8_t>(w.step, 5) - 1);
                drawn = {true, between(w.start, w.target, w.step)};
                if (w.step == 4) cues.push_back(kCueClosing);
            }
            // The window becomes closed in the same call that sets its last outline, so update can
            // go on in the next frame.
            if (w.step == 0) w.state = kWindowClosed;
        } else if (w.state == kWindowShown && w.closing) {
            w.state = kWindowClosed;
        }
    }
    if (cursor >= game_state::kBagSlots) return cursor;
    const std::uint8_t type = bag.types[cursor];
    // The text is redrawn only when the slot changed or description_drawn was cleared. For an
    // empty slot the old text stays in the layer, and render leaves it out.
    if (settled(windows[kDescriptionWindow]) && type != kEmptySlot &&
        !(description_drawn && description_slot == cursor)) {
        // Clears both lines first, or the end of a longer text, or the throw-away question on the
        // second line, would show behind the new one.
        for (std::size_t y = kDescriptionRow; y < kDescriptionRow + kDescriptionRows; ++y) {
            std::fill_n(text.bytes.begin() + static_cast<std::ptrdiff_t>(y * font::kLayerSize), kDescriptionWidth, 0);
        }
        // Each type has two consecutive entries, one per line: type 7 uses 14 and 15.
        draw_text(font, text, entry(tables.descriptions, 2 * std::size_t{type}), 0, kDescriptionRow);
        draw_text(font, text, entry(tables.descriptions, 2 * std::size_t{type} + 1), 0, kDescriptionRow + 12);
        description_drawn = true;
        description_slot = cursor;
    }
    return cursor;
}

// ---------------------------------------------------------------------------
// Drawing and the mouse

namespace {

constexpr std::uint32_t kMenuFill = 0x40382D;
constexpr std::uint32_t kMoveMark = 0x5D4AF1;
constexpr std::uint64_t kTintAmount = 0;
constexpr std::uint64_t kTintEnabled = 9;
constexpr std::uint64_t kTintDisabled = 10;

// The tint follows the use class: class 2 gives 7, and the special class 255 gives 8. An item
// without a record looks like one of class 0.
std::uint64_t name_tint(const ItemBoxTables& tables, std::uint8_t type) {
    const ItemRecord* record = item_record(tables, type);
    if (!record) return 5;
    return record->use_class == 255 ? 8 : 5 + std::uint64_t{record->use_class};
}

// A cursor bar: grey blended over what lies below, dark along its right and
// bottom edges and light along its left and top edges.
void draw_bar(dialogue::Canvas& canvas, PixelRect r) {
    dialogue::fill_rect(canvas, r, 0x808080, true);
    const std::int32_t right = r.x + r.width - 1;
    const std::int32_t bottom = r.y + r.height - 1;
    dialogue::draw_line(canvas, {right, r.y}, {right, bottom}, 0x121212);
    dialogue::draw_line(canvas, {r.x, bottom}, {right, bottom}, 0x121212);
    dialogue::draw_line(canvas, {r.x, r.y}, {r.x, bottom}, 0xB0B0B0);
    dialogue::draw_line(canvas, {r.x, r.y}, {right, r.y}, 0xB0B0B0);
}

void blit_words(dialogue::Canvas& canvas, const font::Font& font, const font::TextLayer& layer, std::uint64_t tint,
                PixelRect dest, dialogue::LayerPoint source) {
    dialogue::blit_text_layer_tinted(canvas, font, layer, tint, dest, source, false);
}

// The upper limit is excluded. The limits are 64 bits wide so that adding an offset to a window
// position cannot overflow.
bool in_band(std::int32_t v, std::int64_t from, std::int64_t to) { return v >= from && v < to; }

// The band of 18 pixels (16 of them live) under y for `count` entries from
// y0 + 6, or none.
std::optional<std::uint8_t> menu_band(std::int32_t y, std::int32_t y0, std::uint8_t count) {
    // With y0 = 30 the first entry takes 36 to 51 and the second 54 to 69; 52 and 53 belong to
    // neither.
    for (std::uint8_t j = 0; j < count; ++j) {
        const std::int64_t top = std::int64_t{y0} + 6 + 18 * j;
        if (in_band(y, top, top + 16)) return j;
    }
    return std::nullopt;
}

// Resting on the entry already chosen still counts as a hit but adds no cue, so a pointer that
// stays put makes no stream of them.
BoxPick take(ItemBox& box, std::uint8_t& cursor, std::uint8_t value) {
    if (cursor != value) {
        cursor = value;
        box.cues.push_back(kCueMoved);
    }
    return {true, value};
}

}  // namespace

Result<Bytes> render(const ItemBox& box, const Inventory& bag, const ItemBoxTables& tables, const font::Font& font,
                     const vram::Vram& vram) {
    dialogue::Canvas canvas(dialogue::kScreenWidth, dialogue::kScreenHeight);
    const std::uint8_t cursor = box.cursor < game_state::kBagSlots ? box.cursor : 0;
    const std::uint8_t type = bag.types[cursor];
    const std::int32_t top_row = std::max<std::int32_t>(box.top_row, 0);
    // The windows are painted in index order, so a later one covers those before it.
    for (std::size_t i = 0; i < box.windows.size(); ++i) {
        const ItemWindow& w = box.windows[i];
        const DrawnRect& drawn = box.drawn_rects[i];
        // Has to be tested before settled: the last outline of a shrinking window is shown when
        // its state is already closed.
        if (drawn.animating) {
            const PixelRect& r = drawn.rect;
            dialogue::draw_outline(canvas, r.x, r.y, r.x + r.width - 1, r.y + r.height - 1);
            continue;
        }
        if (!settled(w)) continue;
        const bool list_or_description = i == kListWindow || i == kDescriptionWindow;
        dialogue::draw_window(canvas, w.target, std::nullopt, list_or_description ? 0 : kMenuFill, list_or_description);
        const std::int32_t x = w.target.x;
        const std::int32_t y = w.target.y;
        switch (i) {
            case kListWindow: {
                if (bag.size >= 11) draw_scroll_bar(canvas, w.target, 9, bag.size == 20 ? 10 : 15, box.top_row);
                const std::int32_t shown = bag.size == 10 ? 10 : 18;
                const std::int32_t first = 2 * top_row;
                for (std::int32_t k = 0; k < shown; ++k) {
                    const std::int32_t slot = first + k;
                    // Ends the list at the bag's size as well as at the end of the arrays, since
                    // the last visible rows may reach past either.
                    if (slot >= static_cast<std::int32_t>(game_state::kBagSlots) || slot >= bag.size) break;
                    const std::uint8_t t = bag.types[static_cast<std::size_t>(slot)];
                    if (t == kEmptySlot) continue;
                    const bool right = k % 2 != 0;
                    const std::int32_t dy = 18 * (k / 2);
                    const ItemRecord* record = item_record(tables, t);
                    KQ_CHECK(draw_icon(canvas, vram, t, record ? record->palette_row : 0,
                                       {x + (right ? 154 : 10), y + 8 + dy}));
                    // The name is fetched by its cell and not by its slot. After a sort, slot 0
                    // may hold order 7, whose name still lies at (96, 36).
                    const std::uint8_t order = bag.names[static_cast<std::size_t>(slot)];
                    blit_words(canvas, font, box.text, name_tint(tables, t),
                               {x + (right ? 173 : 29), y + 10 + dy, 96, 12},
                               {order % 2 != 0 ? 96u : 0u, 12u * (order / 2u)});
                    KQ_CHECK(draw_amount(canvas, vram, {x + (right ? 275 : 131), y + 12 + dy},
                                         bag.amounts[static_cast<std::size_t>(slot)],
                                         font::tint_colour(font, kTintAmount)));
                }
                const auto slot_corner = [&](std::int32_t slot) {
                    return dialogue::Point{x + (slot % 2 != 0 ? 151 : 7), y + 7 + 18 * (slot / 2 - box.top_row)};
                };
                const std::int32_t marked_row = box.move_slot / 2;
                // The mark for a pending move is left out when its row has scrolled out of the
                // nine visible ones.
                if (box.move_pending && marked_row >= box.top_row && marked_row < box.top_row + 9) {
                    const dialogue::Point p = slot_corner(box.move_slot);
                    dialogue::draw_outline(canvas, p.x, p.y, p.x + 138, p.y + 18, kMoveMark);
                }
                const dialogue::Point p = slot_corner(cursor);
                // The bar lies one pixel inside the slot's frame, so the move mark stays visible
                // when the cursor is on the marked slot.
                draw_bar(canvas, {p.x + 1, p.y + 1, 137, 17});
                break;
            }
            case kDescriptionWindow:
                if (type != kEmptySlot)
                    blit_words(canvas, font, box.text, kTintEnabled, {x + 26, y + 8, 252, 24}, {0, 180});
                break;
            case kActionWindow:
                for (std::int32_t j = 0; j < 4; ++j) {
                    bool enabled = true;
                    // These are the same tests that update makes on Cross, so the entries shown as
                    // disabled are the ones that do nothing.
                    if (j == 0) enabled = usable(tables, type, box.in_battle);
                    if (j == 3) enabled = discardable(tables, type, box.in_battle);
                    blit_words(canvas, font, box.text, enabled ? kTintEnabled : kTintDisabled,
                               {x + 12, y + 8 + 18 * j, 36, 12}, {192, 12u * static_cast<std::uint32_t>(j)});
                }
                draw_bar(canvas, {x + 10, y + 7 + 18 * box.action_cursor, 39, 15});
                break;
            default:
                // One window serves as sort menu and as question, told apart by action_cursor.
                // That works because neither update nor pick_at_cursor changes action_cursor while
                // the popup is open.
                if (box.action_cursor == 2) {
                    for (std::int32_t j = 0; j < 3; ++j) {
                        blit_words(canvas, font, box.text, kTintEnabled, {x + 12, y + 8 + 18 * j, 48, 12},
                                   {192, 48u + 12u * static_cast<std::uint32_t>(j)});
                    }
                    draw_bar(canvas, {x + 10, y + 7 + 18 * box.sort_cursor, 53, 15});
                } else {
                    // These are screen coordinates, matching the question window that update opens
                    // at (96, 82) plus a margin of (12, 8). Moving that window means changing this
                    // too.
                    blit_words(canvas, font, box.text, kTintEnabled, {108, 90, 108, 12}, {0, 192});
                    for (std::int32_t j = 0; j < 2; ++j) {
                        blit_words(canvas, font, box.text, kTintEnabled, {x + 23 + 52 * j, y + 32, 36, 12},
                                   {192, 84u + 12u * static_cast<std::uint32_t>(j)});
                    }
                    draw_bar(canvas, {x + 19 + 53 * box.confirm_cursor, y + 31, 41, 15});
                }
                break;
        }
    }
    return dialogue::canvas_to_rgba8(canvas);
}

// Looks for the innermost open window, as the buttons do, and only moves its cursor; acting on the
// choice is left to the caller. A window that is still animating takes the pointer without a hit,
// so nothing beneath it can be picked.
BoxPick pick_at_cursor(ItemBox& box, const Inventory& bag, dialogue::Point point) {
    const ItemWindow& popup = box.windows[kPopupWindow];
    const ItemWindow& action = box.windows[kActionWindow];
    if (!is_closed(popup)) {
        if (!settled(popup)) return {};
        const std::int32_t x = popup.target.x;
        const std::int32_t y = popup.target.y;
        if (box.action_cursor == 2) {
            if (!in_band(point.x, std::int64_t{x} + 9, std::int64_t{x} + 63)) return {};
            const auto band = menu_band(point.y, y, 3);
            return band ? take(box, box.sort_cursor, *band) : BoxPick{};
        }
        if (!in_band(point.y, std::int64_t{y} + 30, std::int64_t{y} + 46)) return {};
        if (in_band(point.x, std::int64_t{x} + 18, std::int64_t{x} + 60)) return take(box, box.confirm_cursor, 0);
        if (in_band(point.x, std::int64_t{x} + 71, std::int64_t{x} + 113)) return take(box, box.confirm_cursor, 1);
        return {};
    }
    if (!is_closed(action)) {
        if (!settled(action)) return {};
        if (!in_band(point.x, std::int64_t{action.target.x} + 9, std::int64_t{action.target.x} + 49)) return {};
        const auto band = menu_band(point.y, action.target.y, 4);
        return band ? take(box, box.action_cursor, *band) : BoxPick{};
    }
    const ItemWindow& list = box.windows[kListWindow];
    if (!settled(list) || !settled(box.windows[kDescriptionWindow])) return {};
    const std::int64_t rows = bag.size == 10 ? 5 : 9;
    const std::int64_t top = std::int64_t{list.target.y} + 8;
    if (point.y < top || point.y >= top + 18 * rows) return {};
    // The range test above keeps the difference from going negative, so the division rounds down.
    // With the list at y 16, top is 24 and y 65 gives 41 / 18 = row 2.
    const std::int64_t row = (point.y - top) / 18;
    std::int64_t column = -1;
    // The columns are 140 wide and start 144 apart; the 4 pixels between them hit nothing.
    for (const std::int64_t c : {0, 1}) {
        const std::int64_t left = std::int64_t{list.target.x} + (c == 0 ? 10 : 154);
        if (in_band(point.x, left, left + 140)) column = c;
    }
    if (column < 0) return {};
    const std::int64_t slot = 2 * (row + std::max<std::int64_t>(box.top_row, 0)) + column;
    // In a bag with fewer slots than rows on screen the lower rows are blank and cannot be picked.
    if (slot >= static_cast<std::int64_t>(bag.usable_slots())) return {};
    return take(box, box.cursor, static_cast<std::uint8_t>(slot));
}

// The thumb's length is the visible share of the track and its place follows `top`. For a rect at
// y 16 of height 182 with 9 of 10 rows visible, room is 157 and the length 141. Top 0 puts the
// thumb at y 31 and top 1 at 47, so it stays one pixel inside the track at both ends.
void draw_scroll_bar(dialogue::Canvas& canvas, PixelRect rect, std::int32_t visible, std::int32_t total,
                     std::int32_t top) {
    const std::int64_t right = std::int64_t{rect.x} + rect.width;
    const std::int64_t h = rect.height;
    const PixelRect track{static_cast<std::int32_t>(right - 12), rect.y + 14, 6, static_cast<std::int32_t>(h - 24)};
    dialogue::fill_rect(canvas, track, 0x5C4B35, false);
    dialogue::draw_edges(canvas, track, 0x020202, 0x6987A0);
    // Leaves an empty track and keeps the division by total below from dividing by zero.
    if (total <= 0) return;
    const std::int64_t room = h - 25;
    const std::int64_t length = std::min(std::int64_t{visible} * room / total, room);
    // When everything fits, total - visible is 0 or less; the floor of 1 avoids that divisor, and
    // the full-length thumb has no way to travel.
    const std::int64_t divisor = std::max<std::int64_t>(std::int64_t{total} - visible, 1);
    const std::int64_t thumb_top = rect.y + std::int64_t{top} * (h - length - 25) / divisor;
    const PixelRect thumb{static_cast<std::int32_t>(right - 11), static_cast<std::int32_t>(thumb_top + 15), 4,
                          static_cast<std::int32_t>(length - 1)};
    dialogue::fill_rect(canvas, thumb, 0x80705B, false);
    dialogue::draw_edges(canvas, thumb, 0x6987A0, 0x020202);
}

// Units are drawn first at x + 6 and tens at x, so single digits line up with the units of larger
// amounts. Only two digits are shown: 123 appears as 23, and 0 as a single 0.
Status draw_amount(dialogue::Canvas& canvas, const vram::Vram& vram, dialogue::Point at, std::uint8_t amount,
                   std::uint32_t colour) {
    const std::uint8_t digits[2] = {static_cast<std::uint8_t>(amount % 10),
                                    static_cast<std::uint8_t>(amount / 10 % 10)};
    const std::size_t count = amount < 10 ? 1 : 2;
    for (std::size_t k = 0; k < count; ++k) {
        // The digits lie side by side, 6 pixels each, from u 137: a 7 starts at 179. The row, 156,
        // goes into the high byte of the same value.
        const auto u = static_cast<std::uint16_t>((137u + 6u * digits[k]) & 0xffu);
        KQ_CHECK(dialogue::blit_vram_sprite(canvas, vram, 30, 30992,
                                            {at.x + 6 - 6 * static_cast<std::int32_t>(k), at.y, 6, 10},
                                            static_cast<std::uint16_t>(u | 156u << 8), colour));
    }
    return {};
}

Result<std::array<std::int16_t, 9>> read_i16x9(std::span<const std::uint8_t> bytes) {
    // Too short a record is refused before any read; bytes after the first 18 are ignored.
    if (bytes.size() < 18) return invalid_data("a record of nine i16 needs 18 bytes, got {}", bytes.size());
    std::array<std::int16_t, 9> out{};
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = bytes::le16s(bytes.data() + 2 * i);
    return out;
}

Result<std::array<std::int32_t, 5>> read_i32x5(std::span<const std::uint8_t> bytes) {
    // Same rule as for the nine i16: at least 20 bytes, and the rest is not looked at.
    if (bytes.size() < 20) return invalid_data("a record of five i32 needs 20 bytes, got {}", bytes.size());
    std::array<std::int32_t, 5> out{};
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = bytes::le32s(bytes.data() + 4 * i);
    return out;
}

// ---------------------------------------------------------------------------
// Icons

Status draw_icon(dialogue::Canvas& canvas, const vram::Vram& vram, std::uint8_t item, std::uint8_t palette_row,
                 dialogue::Point at) {
    return dialogue::draw_item_icon(canvas, vram, item, palette_row, at);
}

namespace {

// Draws the icon on a full kIconSide square and copies out its top left part. The size asked for
// crops and never scales: larger values are cut to kIconSide, and a width or height of 0 gives an
// image without pixels.
Result<IconImage> icon_in_row(std::uint8_t item, std::uint32_t width, std::uint32_t height, std::uint8_t row,
                              const vram::Vram& vram) {
    dialogue::Canvas canvas(kIconSide, kIconSide);
    KQ_CHECK(draw_icon(canvas, vram, item, row, {0, 0}));
    const std::vector<std::uint8_t> full = dialogue::canvas_to_rgba8(canvas);
    IconImage icon;
    icon.width = std::min(width, kIconSide);
    icon.height = std::min(height, kIconSide);
    icon.rgba.reserve(std::size_t{icon.width} * icon.height * 4);
    for (std::uint32_t y = 0; y < icon.height; ++y) {
        // A row of the full picture is kIconSide * 4 bytes, whatever width is kept, so the start
        // goes by the full side and the length by the cropped one.
        const auto start = full.begin() + static_cast<std::ptrdiff_t>(y * kIconSide * 4);
        icon.rgba.insert(icon.rgba.end(), start, start + static_cast<std::ptrdiff_t>(icon.width * 4));
    }
    return icon;
}

}  // namespace

Result<IconImage> icon_image(std::uint8_t item, std::uint32_t width, std::uint32_t height,
                             std::span<const std::uint8_t> palette_rows, const vram::Vram& vram) {
    // An item past the end of the list uses palette row 0, as an item without a record does in the
    // other overload and in the list.
    return icon_in_row(item, width, height, item < palette_rows.size() ? palette_rows[item] : 0, vram);
}

Result<IconImage> icon_image(std::uint8_t item, std::uint32_t width, std::uint32_t height, const ItemBoxTables& tables,
                             const vram::Vram& vram) {
    const ItemRecord* record = item_record(tables, item);
    return icon_in_row(item, width, height, record ? record->palette_row : 0, vram);
}

}  // namespace kq::item_box
