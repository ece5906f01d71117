/*
 * Advances battle and training windows one frame per call and prepares them for drawing. A result
 * window is built once with its labels already in the text layer; update_result_window then runs
 * its stages, counts gains and money, types the text and steps the boxes, and fill_result_box
 * turns the state into what the drawing takes. The stages and the counting share the boxes'
 * settled state, so a box that settles late in one frame is acted on in the next. The message box,
 * the slot points and the burst trail stand apart from this flow.
 */
#include "formats/battle/result_window.hpp"

#include <algorithm>

namespace kq::scene_view {

namespace {

std::array<std::int32_t, 4> corners_of(const BoxRect& r) { return {r.x, r.y, r.x + r.w, r.y + r.h}; }

// Text bytes up to the first 0 byte.
std::span<const std::uint8_t> up_to_zero(std::span<const std::uint8_t> text) {
    const auto zero = std::find(text.begin(), text.end(), std::uint8_t{0});
    return text.first(static_cast<std::size_t>(zero - text.begin()));
}

void draw_text(const font::Font& font, font::TextLayer& layer, std::span<const std::uint8_t> text, std::size_t x,
               std::size_t y) {
    (void)font::draw_string(font, layer, up_to_zero(text), x, y, 1);
}

// The text ends at its length or at a character '0' (not a 0 byte). The length is tested first, so
// the index is never past the end.
bool typed_at_end(const dialogue::TypedText& t) { return t.position >= t.text.size() || t.text[t.position] == '0'; }

bool confirmed(std::int16_t button, std::uint16_t bits) {
    // The bit need not match the button: code 16 with only bit 0x40 set also confirms.
    return (button == 16 || button == 64) && (bits & 0x50u) != 0;
}

// A stat with its cap: 9999 for max HP and max MP, 999 for the other four.
std::int16_t add_point(std::int16_t stat, std::size_t index) {
    return static_cast<std::int16_t>(std::min<std::int32_t>(stat + 1, index < 2 ? 9999 : 999));
}

// Steps a box; a closing box that shows nothing more is finished.
void step_and_finish(BoxAnimation& box) {
    // A box closed at step 5 draws steps 4, 3, 2, 1 and 0, and becomes finished on the sixth call.
    // An idle box told to close finishes at once.
    if (!box.step_box() && box.closing != 0) box.state = kBoxFinished;
}

void run_stages(ResultWindow& w, const font::Font& font) {
    // Each break leaves only the switch, so several stages can pass in one frame; a return is what
    // makes a stage wait for the next one.
    for (;;) {
        switch (w.stage) {
            case 0:
                if (!(w.boxes[0].settled() && w.boxes[1].settled())) return;
                w.stage = w.typed.text.empty() ? 2 : 1;
                w.sub = 0;
                break;
            case 1:
                // Two frames step the text all at once and wait; the third frame moves on.
                if (w.sub < 2) {
                    dialogue::step_typed_text(w.typed, font, w.layer, true);
                    ++w.sub;
                    return;
                }
                w.stage = 2;
                break;
            case 2: {
                const bool gains = std::any_of(w.gains.begin(), w.gains.end(), [](std::int16_t g) { return g != 0; });
                // The money box may not open while the owner holds the window, a gain is left or
                // the delay runs. A negative gain also blocks, as the point counting skips it and
                // only the fast path clears it.
                if (w.hold != 0 || gains || w.delay != 0) return;
                const BoxAnimation& message = w.boxes[1];
                BoxAnimation& money = w.boxes[2];
                const bool finished = message.state == kBoxFinished;
                // The money box grows from the same start as the message box. If that one is
                // finished, the money box stays idle, which counts as settled, so stage 3 passes
                // without an animation.
                money.state = finished ? kBoxIdle : message.state;
                money.start = finished ? BoxRect{} : message.start;
                money.end = {72, 107, 176, 31};
                money.closing = 0;
                money.step = 0;
                w.stage = 3;
                break;
            }
            case 3:
                if (!w.boxes[2].settled()) return;
                w.stage = 4;
                break;
            case 4:
                if (w.money_gain != 0) return;
                // A confirm during the stats keeps fast set, so the money is added at once too;
                // the flag is dropped only here, when no money is left.
                w.fast = 0;
                w.stage = 5;
                break;
            case 5:
                if (w.typed.wait != 0 || !typed_at_end(w.typed)) return;
                for (BoxAnimation& b : w.boxes) {
                    if (b.state != kBoxFinished) b.closing = 1;
                }
                w.stage = 6;
                break;
            default: return;
        }
    }
}

}  // namespace

bool BoxAnimation::step_box() {
    // A fully open box reports nothing shown, because the steps here draw only the moving outline;
    // fill_result_box takes its final rectangle from end.
    if (state != kBoxOpen || (closing == 0 && step >= 5)) {
        shown = 0;
        return false;
    }
    std::int32_t k = 0;
    if (closing != 0) {
        if (step == 0) {
            shown = 0;
            return false;
        }
        // Counting down before drawing lets a box that is closed halfway shrink from where it is:
        // closed at step 3, it next draws step 2.
        step = static_cast<std::uint8_t>(std::min<std::uint8_t>(step, 5) - 1);
        k = step;
    } else {
        k = step;
        step = static_cast<std::uint8_t>(step + 1);
    }
    const auto from = corners_of(start);
    const auto to = corners_of(end);
    // Each edge moves by itself. For a left edge going from 150 to 28, k = 1 gives 150 + (-122) *
    // 1 / 4 = 120, as the division drops the half.
    for (std::size_t i = 0; i < 4; ++i) corners[i] = from[i] + (to[i] - from[i]) * k / 4;
    shown = 1;
    return true;
}

// An idle box is settled too, since the step is tested only for an open one. A finished box never
// is.
bool BoxAnimation::settled() const { return state != kBoxFinished && closing == 0 && !(state == kBoxOpen && step < 5); }

ResultWindow new_result_window(const ResultTemplate& text, const font::Font& font, const ResultGains& gains,
                               const StatVector& stats, dialogue::TypedText typed, std::int32_t box1_state,
                               const BoxRect& box1, std::int32_t box2_state, const BoxRect& box2) {
    ResultWindow w;
    for (std::size_t i = 0; i < text.lines.size(); ++i) draw_text(font, w.layer, text.lines[i], 0, 12 * i);
    draw_text(font, w.layer, text.money_label, 0, 84);
    draw_text(font, w.layer, text.digits, 0, 240);
    draw_text(font, w.layer, text.value_label, 0, 72);
    draw_text(font, w.layer, text.unit, 156, 240);
    // This and typed_row must be read before typed is moved into the window.
    const bool has_text = !typed.text.empty();
    w.boxes[0] = BoxAnimation{.state = box1_state, .start = box1, .end = {72, 42, 176, 96}};
    w.boxes[1] = BoxAnimation{.state = box2_state, .start = box2, .end = {72, 138, 176, has_text ? 66 : 31}};
    // Finished means not settled, which keeps the money from counting until stage 2 opens this
    // box.
    w.boxes[2] = BoxAnimation{.state = kBoxFinished};
    w.typed_row = typed.pen_y;
    w.typed = std::move(typed);
    w.stats = stats;
    w.gains = gains.gains;
    // Kept apart from the gains, which count down to 0, so that the highlight stays on a row after
    // its gain has run out.
    for (std::size_t i = 0; i < w.gains.size(); ++i) w.shown[i] = w.gains[i] != 0 ? 1 : 0;
    w.money_gain = gains.money;
    return w;
}

ResultWindow new_idle_result_window(const ResultTemplate& text, const font::Font& font, const StatVector& gains,
                                    const StatVector& stats, std::int32_t box1_state, const BoxRect& box1) {
    dialogue::TypedText typed;
    typed.pen_x = 96;
    typed.pen_y = 96;
    ResultWindow w = new_result_window(text, font, ResultGains{gains, 0}, stats, std::move(typed), box1_state, box1,
                                       kBoxIdle, BoxRect{});
    w.boxes[0].end = {66, 42, 188, 96};
    w.boxes[1].state = kBoxFinished;
    w.boxes[2].state = kBoxFinished;
    // Stage 0 would wait forever here, as it needs the second box settled and that box is
    // finished.
    w.stage = 2;
    w.hold = 1;
    return w;
}

bool update_result_window(ResultWindow& w, const font::Font& font, std::int16_t button, std::uint16_t bits,
                          std::int32_t& money) {
    const bool confirm = confirmed(button, bits);
    run_stages(w, font);

    // The stats at once.
    if (w.boxes[0].settled()) {
        // The delay runs only while the stats box is settled. The frame that brings it to 0
        // already counts the first point below.
        if (w.delay > 0) --w.delay;
        if (confirm) w.fast = 1;
        if (w.fast != 0) {
            w.stats = add_stats_capped(w.stats, w.gains);
            // Clearing the gains leaves the point counting nothing to do, so a fast finish never
            // sets report.
            w.gains = {};
            w.delay = 0;
        }
    }

    // The money, or else the typed text.
    if (w.boxes[1].settled() && w.boxes[2].settled() && w.money_gain != 0) {
        if (confirm) w.fast = 1;
        if (w.fast != 0) {
            // The sum is taken in 64 bits so that it cannot overflow before the cap: 999990 plus a
            // gain of 50 gives 999999, and the rest is lost.
            money = static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{money} + w.money_gain, 999999));
            w.money_gain = 0;
            w.cues.push_back(kCueMoneyDone);
        } else {
            w.cues.push_back(kCuePoint);
            --w.money_gain;
            money = std::min(money + 1, 999999);
            if (w.money_gain == 0) w.cues.push_back(kCueMoneyDone);
        }
    } else if (w.money_gain == 0 && !w.typed.text.empty()) {
        if (w.typed.wait > 0) {
            --w.typed.wait;
            w.all_at_once = false;
        } else {
            dialogue::step_typed_text(w.typed, font, w.layer, w.all_at_once);
        }
        if (confirm) {
            // Confirm has two uses: in the middle of the text it shows the rest at once, and
            // during a wait or at the end it cuts the wait short.
            if (w.typed.wait == 0 && !typed_at_end(w.typed)) {
                w.all_at_once = true;
            } else {
                w.typed.wait = 0;
            }
        }
    }

    // Cleared on every call, so the caller has to look at report between two updates.
    w.report = 0;

    step_and_finish(w.boxes[0]);
    if (w.boxes[0].settled() && w.delay == 0) {
        // One point a frame, for the first gain above 0. Gains of {2, 0, 1, 0, 0, 0} count stat 0
        // twice, with a report on the second, and then stat 2.
        for (std::size_t i = 0; i < w.gains.size(); ++i) {
            if (w.gains[i] <= 0) continue;
            w.stats[i] = add_point(w.stats[i], i);
            --w.gains[i];
            w.cues.push_back(kCuePoint);
            if (w.gains[i] == 0) {
                w.report = 1;
                w.report_stat = static_cast<std::int64_t>(i);
            }
            break;
        }
    }
    step_and_finish(w.boxes[1]);
    step_and_finish(w.boxes[2]);
    // This turns true while the boxes may still be shrinking; fighters_all_done also waits for
    // them to finish.
    return w.stage == 6;
}

bool fighters_all_done(const ResultWindow& w) {
    return w.stage == 6 &&
           std::all_of(w.boxes.begin(), w.boxes.end(), [](const BoxAnimation& b) { return b.state == kBoxFinished; });
}

void mark_slots_ready(ResultWindow& w) {
    for (BoxAnimation& b : w.boxes) {
        // Closing unsettles the stats box, which stops its counting, so gains still left are not
        // added. Finished boxes are passed over.
        if (b.settled()) b.closing = 1;
    }
    w.stage = 6;
}

bool slots_clear(const ResultWindow& w) {
    return std::all_of(w.gains.begin(), w.gains.end(), [](std::int16_t g) { return g == 0; });
}

void fill_result_box(const ResultWindow& w, dialogue::ResultBox& box) {
    box.layer = w.layer;
    for (std::size_t i = 0; i < w.boxes.size(); ++i) {
        const BoxAnimation& b = w.boxes[i];
        const auto& c = b.corners;
        const dialogue::PixelRect rect{c[0], c[1], c[2] - c[0], c[3] - c[1]};
        dialogue::ResultWindow& window = box.windows[i];
        dialogue::ResultOutline& outline = box.outlines[i];
        window = {};
        outline = {};
        // This case must come first: a settled open box has shown at 0 and would otherwise be
        // taken as closed.
        if (b.state == kBoxOpen && b.settled()) {
            window.state = dialogue::kWindowShown;
            window.rect = {b.end.x, b.end.y, b.end.w, b.end.h};
        } else if (b.state != kBoxOpen || b.shown == 0) {
            window.state = dialogue::kWindowClosed;
        } else {
            window.state = dialogue::kWindowOpening;
            window.rect = rect;
            window.open_frames = b.step;
            outline = {true, c[0], c[1], c[2], c[3]};
        }
    }
    box.stats = w.stats;
    box.gains = w.gains;
    for (std::size_t i = 0; i < w.shown.size(); ++i) box.highlight[i] = w.shown[i] != 0;
    box.counting = false;
    box.counting_row = 0;
    // The same test as the counting in update_result_window, so the marked row is the one whose
    // point is counted next.
    if (w.boxes[0].settled() && w.delay == 0) {
        for (std::size_t i = 0; i < w.gains.size(); ++i) {
            if (w.gains[i] > 0) {
                box.counting = true;
                box.counting_row = i;
                break;
            }
        }
    }
    box.note.reset();
    box.note_row = w.typed_row;
    if (!w.typed.text.empty()) {
        box.note = w.typed.text;
        // The row of the last line: two lines starting at row 96 give 108. The test keeps the
        // unsigned subtraction from wrapping when there are no lines.
        box.note_row = w.typed_row + 12u * (w.typed.lines_total > 1 ? w.typed.lines_total - 1u : 0u);
    }
    box.value = w.money_gain;
    box.three_digit_gains =
        std::any_of(w.gains.begin(), w.gains.end(), [](std::int16_t g) { return g >= 100 || g <= -100; });
}

std::int32_t centred_line_x(std::span<const std::uint8_t> text) {
    const auto n = static_cast<std::int32_t>(up_to_zero(text).size());
    // Five bytes start at (120 - 30) >> 1 = 45; from 20 bytes on, the line starts at 0.
    return std::max(0, (120 - 6 * n) >> 1);
}

BattleMessageBox new_message_box(const font::Font& font, const MessageTexts& texts, const std::optional<Bytes>& centred,
                                 const Bytes& last, std::int32_t value) {
    BattleMessageBox m;
    draw_text(font, m.layer, texts.first, 6, 0);
    draw_text(font, m.layer, texts.second, 0, 12);
    if (centred) {
        const std::array<std::pair<const Bytes*, std::size_t>, 2> lines{{{&*centred, 24}, {&last, 36}}};
        for (const auto& [line, y] : lines) {
            if (line->empty()) continue;
            draw_text(font, m.layer, *line, static_cast<std::size_t>(centred_line_x(*line)), y);
        }
    }
    // Both rectangles have their centre at (160, 120), so the box grows evenly to all sides.
    m.box = BoxAnimation{.state = kBoxOpen, .start = {150, 110, 20, 20}, .end = {28, 93, 264, 54}};
    m.value = value;
    return m;
}

std::vector<SlotPoint> flagged_slot_points(const std::array<FlaggedSlot, 3>& slots, std::size_t begin,
                                           std::size_t end) {
    std::vector<SlotPoint> out;
    for (std::size_t i = begin; i < end && i < slots.size(); ++i) {
        // The code follows the slot's own index, not its place in the result: slot 2 alone gives
        // 0x50B.
        if (slots[i].flag != 0) out.push_back({slots[i].value, 0x30B + 0x100 * static_cast<std::int32_t>(i)});
    }
    return out;
}

namespace {

// From a third of the target to the target over frames 0..14.
std::int32_t ease_in(std::int32_t target, std::int32_t frame) {
    // For a target of 300, frame 0 gives 100, frame 7 gives 200, and frame 14 and later give 300.
    const std::int32_t from = target / 3;
    return from + (target - from) * std::min(frame, 14) / 14;
}

// From the target toward `share` tenths of it over `frames` frames.
std::int32_t ease_out(std::int32_t target, std::int32_t share, std::int32_t frame, std::int32_t frames) {
    const std::int32_t to = target * share / 10;
    // Frame 0 gives the target itself, so the fade joins the hold without a jump. With target 300,
    // share 1 and 12 frames, frame 6 gives 300 - 270 * 6 / 12 = 165.
    return target - (target - to) * frame / frames;
}

}  // namespace

void step_burst_trail(BurstTrail& t, const gte::Vec3& first, const gte::Vec3& second,
                      std::span<const std::array<std::int16_t, 4>> table) {
    t.toggle = !t.toggle;
    t.points = {first, second};
    if (t.state == 1) {
        const std::int32_t a = t.frame;
        // The counter is not rewound here, so a restart needs frame set back as well as state;
        // otherwise the next call ends the part again.
        if (a >= 67) {
            t.state = 0;
        } else {
            for (std::size_t k = 0; k < 2; ++k) {
                const std::int32_t target = t.targets[k];
                // Rises over frames 0..14, holds to 54 and fades over 55..66. The fade's last step
                // is 11 of 12, so a target of 300 stops at 53, short of its tenth.
                t.values[k] = a <= 14 ? ease_in(target, a) : a <= 54 ? target : ease_out(target, 1, a - 55, 12);
            }
            t.height += 50;
            if (a <= 58) {
                // The eight entries form a ring: frame 8 overwrites the entry of frame 0, whose
                // life reached 0 one frame earlier. A table shorter than eight leaves the other
                // entries unrenewed.
                const std::size_t e = static_cast<std::size_t>(a & 7);
                if (e < table.size()) {
                    const auto& o = table[e];
                    const std::int32_t s = t.scale;
                    TrailEntry& entry = t.entries[e];
                    entry.points[0] = {first[0] + s * o[0] / 200, first[1], first[2] + s * o[1] / 200};
                    entry.points[1] = {first[0] + s * o[2] / 200, first[1], first[2] + s * o[3] / 200};
                    entry.points[2] = entry.points[0];
                    entry.points[3] = entry.points[1];
                    entry.life = 8;
                }
            }
            // A new entry is moved in its first frame too. Its two point pairs start together and
            // part by 63 a frame. Life is not stopped at 0.
            for (TrailEntry& entry : t.entries) {
                --entry.life;
                entry.points[0][1] += 100;
                entry.points[1][1] += 100;
                entry.points[2][1] += 37;
                entry.points[3][1] += 37;
            }
            ++t.frame;
        }
    }
    if (t.second) {
        const std::int32_t b = t.second_frame;
        if (b >= 65) {
            t.second = false;
            return;
        }
        // The value, quad and fall change in frames 0..56; up to frame 64 they stand still and
        // only the counter runs.
        if (b < 57) {
            const std::int32_t target = t.second_target;
            t.second_value = b <= 14 ? ease_in(target, b) : b <= 44 ? target : ease_out(target, 7, b - 45, 12);
            static constexpr std::array<std::int16_t, 4> kOffsets{52, 0, -20, 72};
            // The offsets add up on the stored quad, so its starting values must be set before a
            // run: over 57 frames the first one grows by 2964.
            for (std::size_t k = 0; k < 4; ++k) t.quad[k] = static_cast<std::int16_t>(t.quad[k] + kOffsets[k]);
            t.fall = static_cast<std::int16_t>(t.fall - 40);
        }
        ++t.second_frame;
    }
}

}  // namespace kq::scene_view
