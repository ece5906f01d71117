// The result window's frames (the stats counted a point a frame after the
// delay, the money, the stages and the confirm button), the box animation
// it shares with the battle loop's message box, the message box's lines,
// the result box it is shown as, the flagged slot points and the burst
// trail.

#include "formats/battle/result_window.hpp"

#include <gtest/gtest.h>

#include "support/font_builder.hpp"

namespace kq::scene_view {
namespace {

using Corners = std::array<std::int32_t, 4>;

// The rounding applies to the offset, not to the corner: at k = 1 the left edge moves by -122 / 4
// = -30, giving 120, where rounding 119.5 itself would give 119. Start and end are x, y, width and
// height, while the corners are two points.
TEST(WindowAnimation, OpensFromItsStartSquareInFiveCallsAndClosesBack) {
    BoxAnimation box{.state = kBoxOpen, .start = {150, 110, 20, 20}, .end = {28, 94, 264, 54}};
    // k / 4 of the way from (150, 110, 170, 130) to (28, 94, 292, 148), toward zero.
    const std::vector<Corners> opening{
        {150, 110, 170, 130}, {120, 106, 200, 134}, {89, 102, 231, 139}, {59, 98, 261, 143}, {28, 94, 292, 148}};
    for (const Corners& c : opening) {
        EXPECT_TRUE(box.step_box());
        EXPECT_EQ(box.corners, c);
        EXPECT_EQ(box.shown, 1);
        // Comparing addresses picks out the last element of the list, so the box must be unsettled
        // for the first four calls and settled on the fifth.
        EXPECT_EQ(box.settled(), &c == &opening.back()) << "settled once the fifth call has drawn the end";
    }
    EXPECT_FALSE(box.step_box()) << "the sixth call";
    EXPECT_EQ(box.shown, 0);
    EXPECT_FALSE(box.step_box());
    // Closing replays the same five positions backwards, starting with the full box again, and
    // leaves step at 0.
    box.closing = 1;
    for (auto it = opening.rbegin(); it != opening.rend(); ++it) {
        EXPECT_TRUE(box.step_box());
        EXPECT_EQ(box.corners, *it);
    }
    EXPECT_EQ(box.step, 0);
    EXPECT_FALSE(box.step_box());
    EXPECT_FALSE(box.settled()) << "a closing box is not settled";
}

// step_box leaves both kinds of box alone, step included, so settled() is what tells them apart: a
// wait for a settled box passes at once on an idle one but not on a finished one.
TEST(WindowAnimation, IdleAndFinishedBoxesShowNothing) {
    for (const std::int32_t state : {kBoxIdle, kBoxFinished}) {
        BoxAnimation box{.state = state, .start = {0, 0, 8, 8}, .end = {0, 0, 80, 80}};
        EXPECT_FALSE(box.step_box());
        EXPECT_EQ(box.step, 0);
        EXPECT_EQ(box.settled(), state == kBoxIdle) << "an idle box counts as settled, a finished one not";
    }
}

// Whether a row of the layer from x0 on holds ink before x1.
bool ink(const font::TextLayer& layer, std::size_t row, std::size_t x0, std::size_t x1) {
    // Twelve pixel rows are one line of text, so the rows passed in are 0, 12, 24 and 36. The
    // range of x excludes x1.
    for (std::size_t y = row; y < row + 12; ++y) {
        for (std::size_t x = x0; x < x1; ++x) {
            if (layer.at(x, y) != 0) return true;
        }
    }
    return false;
}

// "A" "B" ... as the synthetic font's codes.
Bytes letters(std::size_t n) {
    // A letter takes two bytes, so letters(n) is 2 * n bytes long, which matters to the centring.
    // The second byte starts over after 26 letters.
    Bytes out;
    for (std::size_t i = 0; i < n; ++i) {
        out.push_back(0x82);
        out.push_back(static_cast<std::uint8_t>(0x60 + i % 26));
    }
    return out;
}

TEST(BattleMessageBox, LinesAndTheirCentredStarts) {
    // A byte counts as 6 pixels in a width of 120: 20 bytes fill it and start at 0, and 4 bytes
    // start at (120 - 24) / 2 = 48. Counting stops at a 0 byte, and 30 bytes would give -30, which
    // is raised to 0.
    EXPECT_EQ(centred_line_x(Bytes(20, 0x82)), 0) << "(120 - 120) >> 1";
    EXPECT_EQ(centred_line_x(Bytes(4, 0x82)), 48);
    EXPECT_EQ(centred_line_x(Bytes{0x82, 0x60, 0, 0x82, 0x61, 0x82, 0x62}), 54) << "two bytes before the 0";
    EXPECT_EQ(centred_line_x(Bytes(30, 0x82)), 0) << "never below 0";

    const font::Font font = test::synthetic_font();
    // The four texts have lengths that start them at different x, so the empty strip to the left
    // of a line proves its start: five letters are ten bytes and begin at (120 - 60) / 2 = 30.
    const BattleMessageBox m = new_message_box(font, {letters(2), letters(3)}, letters(2), letters(5), 42);
    EXPECT_TRUE(ink(m.layer, 0, 6, 40));
    EXPECT_FALSE(ink(m.layer, 0, 0, 6)) << "the first text starts at x 6";
    EXPECT_TRUE(ink(m.layer, 12, 0, 6)) << "the second at x 0";
    EXPECT_FALSE(ink(m.layer, 24, 0, 48)) << "four bytes centred at 48";
    EXPECT_TRUE(ink(m.layer, 24, 48, 60));
    EXPECT_FALSE(ink(m.layer, 36, 0, 30)) << "ten bytes at 30";
    EXPECT_TRUE(ink(m.layer, 36, 30, 40));
    EXPECT_EQ(m.box.state, kBoxOpen);
    EXPECT_EQ(m.box.start, (BoxRect{150, 110, 20, 20}));
    EXPECT_EQ(m.box.end, (BoxRect{28, 93, 264, 54}));
    EXPECT_EQ(m.value, 42);

    // An absent centred text and an empty one differ: the absent one suppresses the last line as
    // well, while the empty one only leaves its own row blank. The last line's four letters then
    // start at (120 - 48) / 2 = 36.
    const BattleMessageBox without = new_message_box(font, {letters(1), {}}, std::nullopt, letters(4), 0);
    EXPECT_FALSE(ink(without.layer, 24, 0, 256));
    EXPECT_FALSE(ink(without.layer, 36, 0, 256)) << "without the centred text the last is not drawn";
    const BattleMessageBox empty = new_message_box(font, {}, Bytes{}, letters(4), 0);
    EXPECT_FALSE(ink(empty.layer, 24, 0, 256));
    EXPECT_FALSE(ink(empty.layer, 36, 0, 36));
    EXPECT_TRUE(ink(empty.layer, 36, 36, 48)) << "an empty centred text is skipped, the last still drawn";
}

// Six lines, one for each stat, and the two labels. No further text is set, which lets the later
// stages run through without waiting for any.
ResultTemplate result_text() {
    ResultTemplate t;
    for (int i = 0; i < 6; ++i) t.lines.push_back(letters(2));
    t.money_label = letters(1);
    t.value_label = letters(1);
    return t;
}

// What the window held on a frame that changed the stats. The report is copied at once because it
// is gone again a frame later.
struct Counted {
    int frame;
    StatVector stats;
    std::int64_t report;
    std::int64_t report_stat;
};

// Gains of 3 and 1 on the first and last stats make four points, taken one stat after the other in
// order. The report comes up only with the point that empties a gain: not on the first point, but
// on the third for stat 0 and on the fourth for stat 5.
TEST(ResultWindow, GainsCountAPointAFrameAfterTheDelay) {
    const font::Font font = test::synthetic_font();
    const StatVector stats{500, 300, 100, 100, 100, 200};
    ResultWindow w = new_result_window(result_text(), font, {{3, 0, 0, 0, 0, 1}, 0}, stats, {}, kBoxOpen,
                                       {150, 110, 20, 20}, kBoxFinished, {});
    // These flags mark the stats that gain something, read here before any counting has used the
    // gains up.
    EXPECT_EQ(w.shown, (std::array<std::uint8_t, 6>{1, 0, 0, 0, 0, 1}));
    EXPECT_EQ(w.delay, 100);
    std::vector<Counted> counted;
    std::int32_t money = 0;
    for (int frame = 1; frame <= 120; ++frame) {
        const std::size_t cues = w.cues.size();
        const StatVector before = w.stats;
        update_result_window(w, font, 0, 0, money);
        // Only frames that change a stat are recorded, and such a frame must add exactly one cue.
        if (w.stats != before) {
            counted.push_back({frame, w.stats, w.report, w.report_stat});
            EXPECT_EQ(w.cues.size(), cues + 1);
            EXPECT_EQ(w.cues.back(), kCuePoint);
        }
    }
    // The box opens in five frames, the delay takes a hundred more.
    ASSERT_EQ(counted.size(), 4u);
    EXPECT_EQ(counted[0].frame, 105);
    EXPECT_EQ(counted[0].stats, (StatVector{501, 300, 100, 100, 100, 200}));
    EXPECT_EQ(counted[0].report, 0);
    EXPECT_EQ(counted[1].frame, 106);
    EXPECT_EQ(counted[2].frame, 107);
    EXPECT_EQ(counted[2].stats[0], 503);
    EXPECT_EQ((std::pair{counted[2].report, counted[2].report_stat}), (std::pair<std::int64_t, std::int64_t>{1, 0}));
    EXPECT_EQ(counted[3].frame, 108);
    EXPECT_EQ(counted[3].stats[5], 201);
    EXPECT_EQ((std::pair{counted[3].report, counted[3].report_stat}), (std::pair<std::int64_t, std::int64_t>{1, 5}));
    EXPECT_TRUE(slots_clear(w));
    EXPECT_EQ(w.report, 0) << "the report lasts one frame";
}

// At the cap a point is still used up without raising the stat. In 107 frames three points are
// counted: 9998 goes to 9999, the second is lost, and the third takes stat 2 from 980 to 981,
// leaving 29 of its 30.
TEST(ResultWindow, CountedPointsStopAtTheCapsAndConfirmAddsTheRestAtOnce) {
    const font::Font font = test::synthetic_font();
    ResultWindow w = new_result_window(result_text(), font, {{2, 0, 30, 0, 0, 0}, 0}, {9998, 0, 980, 0, 0, 0}, {},
                                       kBoxOpen, {}, kBoxFinished, {});
    std::int32_t money = 0;
    for (int frame = 0; frame < 107; ++frame) update_result_window(w, font, 0, 0, money);
    EXPECT_EQ(w.stats[0], 9999) << "two points counted, the second stopped at 9999";
    EXPECT_EQ(w.gains[0], 0);
    EXPECT_EQ(w.gains[2], 29);
    // Confirm adds the whole rest in one call, under the same cap: 981 + 29 would be 1010 and
    // stops at 999.
    update_result_window(w, font, 64, 0x40, money);
    EXPECT_EQ(w.fast, 1);
    EXPECT_EQ(w.stats[2], 999);
    EXPECT_TRUE(slots_clear(w));
    update_result_window(w, font, 16, 0x01, money);  // bits without Cross or Triangle
    update_result_window(w, font, 32, 0x40, money);  // another button
    EXPECT_EQ(w.stats[2], 999);
}

// A window at its money stage: boxes 2 and 3 open.
ResultWindow money_window(const font::Font& font, std::uint16_t gain) {
    // With no stat gains the window runs straight on to the money. The limit of 300 frames keeps a
    // window that gets stuck from hanging the test, and the stage check then fails instead.
    ResultWindow w = new_result_window(result_text(), font, {{}, gain}, {}, {}, kBoxOpen, {}, kBoxOpen, {});
    // Units counted on the way to stage 4 go into this local total and are dropped, so callers
    // must work from the money_gain that is left and not from the gain they passed.
    std::int32_t money = 0;
    for (int i = 0; i < 300 && w.stage < 4; ++i) update_result_window(w, font, 0, 0, money);
    EXPECT_EQ(w.stage, 4);
    return w;
}

// The amount left is read after the helper has run, and the cues are cleared so that only the
// counting below is measured.
TEST(ResultWindow, MoneyIsCountedAUnitAFrameAndCappedAt999999) {
    const font::Font font = test::synthetic_font();
    ResultWindow w = money_window(font, 50);
    const std::uint16_t left = w.money_gain;
    EXPECT_LT(left, 50) << "counting began once box 3 stood";
    std::int32_t money = 999990;
    w.cues.clear();
    while (w.money_gain != 0) update_result_window(w, font, 0, 0, money);
    // Nine units reach the cap from 999990. The expected cues follow the gain, one for each unit
    // left plus the closing one, and not the money really added.
    EXPECT_EQ(money, 999999);
    EXPECT_EQ(w.cues.size(), left + 1u);
    EXPECT_EQ(w.cues.back(), kCueMoneyDone);
    EXPECT_EQ(std::count(w.cues.begin(), w.cues.end(), kCuePoint), left);

    ResultWindow fast = money_window(font, 500);
    const std::int32_t rest = fast.money_gain;
    std::int32_t total = 100;
    fast.cues.clear();
    // The confirmed rest makes no point cues, only the closing one.
    update_result_window(fast, font, 16, 0x10, total);
    EXPECT_EQ(total, 100 + rest) << "confirm adds the rest at once";
    EXPECT_EQ(fast.money_gain, 0);
    EXPECT_EQ(fast.cues, (std::vector<std::uint8_t>{kCueMoneyDone}));
}

// The update returns true once the stages are through, and the frame limit ends the loop if that
// does not happen. All three boxes are then told to close, but they still have to shrink.
TEST(ResultWindow, StagesCloseEveryBoxWhenAllIsCounted) {
    const font::Font font = test::synthetic_font();
    ResultWindow w =
        new_result_window(result_text(), font, {{1, 0, 0, 0, 0, 0}, 2}, {}, {}, kBoxOpen, {}, kBoxOpen, {});
    std::int32_t money = 0;
    int frames = 0;
    while (!update_result_window(w, font, 0, 0, money) && frames < 400) ++frames;
    EXPECT_EQ(w.stage, 6);
    EXPECT_EQ(money, 2);
    for (const BoxAnimation& b : w.boxes) EXPECT_EQ(b.closing, 1);
    EXPECT_FALSE(fighters_all_done(w));
    // Closing takes five steps, so ten more frames are enough for the boxes to vanish. Until then
    // fighters_all_done is false, even though the counting is over.
    for (int i = 0; i < 10; ++i) update_result_window(w, font, 0, 0, money);
    EXPECT_TRUE(fighters_all_done(w)) << "the boxes shrank away";
}

// This window has nothing to count and waits at stage 2 for as long as hold is set, however many
// frames pass. Its second and third boxes begin as finished ones.
TEST(ResultWindow, AnIdleWindowHoldsUntilItsOwnerLetsGo) {
    const font::Font font = test::synthetic_font();
    ResultWindow w = new_idle_result_window(result_text(), font, {}, {1, 2, 3, 4, 5, 6}, kBoxOpen, {0, 0, 10, 10});
    EXPECT_EQ(w.boxes[0].end, (BoxRect{66, 42, 188, 96}));
    EXPECT_EQ(w.boxes[1].state, kBoxFinished);
    EXPECT_EQ(w.boxes[2].state, kBoxFinished);
    EXPECT_EQ(w.typed_row, 96u);
    std::int32_t money = 0;
    for (int i = 0; i < 200; ++i) update_result_window(w, font, 0, 0, money);
    EXPECT_EQ(w.stage, 2) << "held";
    // Releasing the hold is the owner's job; the next update alone then carries the window from
    // stage 2 to 6.
    w.hold = 0;
    update_result_window(w, font, 0, 0, money);
    // Box 3 took box 2's finished state as idle, stood at once, and with no
    // money and no text the stages ran to their end in the same frame.
    EXPECT_EQ(w.stage, 6);
    EXPECT_EQ(w.boxes[2].start, BoxRect{});
    EXPECT_EQ(w.boxes[2].end, (BoxRect{72, 107, 176, 31}));
    EXPECT_EQ(w.boxes[0].closing, 1);

    ResultWindow marked = new_idle_result_window(result_text(), font, {}, {}, kBoxOpen, {});
    // Five frames let the first box open fully before it is told to close.
    for (int i = 0; i < 5; ++i) update_result_window(marked, font, 0, 0, money);
    // Goes straight to stage 6 although hold was not released, so an owner can end the window
    // without waiting for the stages.
    mark_slots_ready(marked);
    EXPECT_EQ(marked.stage, 6);
    EXPECT_EQ(marked.boxes[0].closing, 1);
    EXPECT_EQ(marked.boxes[1].closing, 0) << "a finished box is not marked";
}

// The same window is converted at three moments: half open, standing but still delayed, and
// counting. fill_result_box writes into one box again and again, so it has to switch off the
// outline that the first call enabled.
TEST(ResultWindow, IsShownAsTheResultBox) {
    const font::Font font = test::synthetic_font();
    ResultWindow w = new_result_window(result_text(), font, {{0, 5, 0, 0, 0, 0}, 77}, {10, 20, 30, 40, 50, 60}, {},
                                       kBoxOpen, {100, 100, 8, 8}, kBoxIdle, {});
    dialogue::ResultBox box;
    std::int32_t money = 0;
    update_result_window(w, font, 0, 0, money);
    update_result_window(w, font, 0, 0, money);
    fill_result_box(w, box);
    EXPECT_TRUE(box.outlines[0].enabled) << "an opening box is an outline";
    EXPECT_EQ((Corners{box.outlines[0].x0, box.outlines[0].y0, box.outlines[0].x1, box.outlines[0].y1}),
              w.boxes[0].corners);
    EXPECT_EQ(box.windows[1].state, dialogue::kWindowClosed) << "an idle box shows nothing";
    EXPECT_EQ(box.windows[2].state, dialogue::kWindowClosed);
    // Two frames have already run, so three more make the five that opening takes, and the outline
    // gives way to a full window.
    for (int i = 0; i < 3; ++i) update_result_window(w, font, 0, 0, money);
    fill_result_box(w, box);
    EXPECT_FALSE(box.outlines[0].enabled);
    EXPECT_EQ(box.windows[0].state, dialogue::kWindowShown);
    EXPECT_EQ(box.windows[0].rect, (dialogue::PixelRect{72, 42, 176, 96}));
    EXPECT_EQ(box.stats, w.stats);
    EXPECT_EQ(box.gains, (StatVector{0, 5, 0, 0, 0, 0}));
    // The highlight follows the stats that gain something: only the second has a gain, 5.
    EXPECT_EQ(box.highlight, (std::array<bool, 6>{false, true, false, false, false, false}));
    EXPECT_EQ(box.value, 77);
    EXPECT_FALSE(box.counting) << "still in its delay";
    EXPECT_FALSE(box.note);
    EXPECT_EQ(box.layer, w.layer);
    // Setting the delay to 0 by hand stands in for a hundred frames. No update runs, so the gain
    // is still whole and the counting row is the first stat with one, index 1.
    w.delay = 0;
    fill_result_box(w, box);
    EXPECT_TRUE(box.counting);
    EXPECT_EQ(box.counting_row, 1u);
}

// The code's high byte is the slot's index plus 3 and its low byte is 0x0B: slot 0 gives 0x30B and
// slot 2 gives 0x50B. The index is that of the whole array, not of the range. The end is
// exclusive: from 1 to 2 reads only the unflagged slot 1.
TEST(FlaggedSlotPoints, TheFlaggedEntriesOfTheRange) {
    const std::array<FlaggedSlot, 3> slots{FlaggedSlot{1, -4}, FlaggedSlot{0, 9}, FlaggedSlot{1, 300}};
    EXPECT_EQ(flagged_slot_points(slots, 0, 3), (std::vector<SlotPoint>{{-4, 0x30B}, {300, 0x50B}}));
    EXPECT_EQ(flagged_slot_points(slots, 1, 2), (std::vector<SlotPoint>{}));
    EXPECT_EQ(flagged_slot_points(slots, 2, 2), (std::vector<SlotPoint>{})) << "an empty range";
}

// The state stays at 1 through 67 calls, frames 0 to 66, and the call after them sets it to 0
// without advancing the frame. The second value has its own flag and ends earlier.
TEST(BurstTrail, TheFirstPartRunsSixtySevenFramesAndTheSecondSixtyFive) {
    BurstTrail t;
    t.state = 1;
    t.targets = {300, 90};
    t.scale = 200;
    t.second = true;
    t.second_target = 100;
    const std::array<std::int16_t, 4> table[] = {{10, 20, -10, -20}, {0, 0, 0, 0}};
    const gte::Vec3 a{1000, -50, 2000};
    step_burst_trail(t, a, {0, 0, 0}, table);
    // The division drops the remainder, so the second target of 100 gives 33. By the thirtieth
    // call the values stand at their full targets.
    EXPECT_EQ(t.values, (std::array<std::int32_t, 2>{100, 30})) << "a third of the targets at frame 0";
    // The table row's first two numbers are added to x and z: 1000 + 10 and 2000 + 20. Points 0
    // and 2 share that place and differ only in y.
    EXPECT_EQ(t.entries[0].points[0], (gte::Vec3{1010, 50, 2020})) << "set from the point and the table, moved down";
    EXPECT_EQ(t.entries[0].points[2], (gte::Vec3{1010, -13, 2020}));
    EXPECT_EQ(t.entries[0].life, 7);
    EXPECT_EQ(t.height, 50);
    EXPECT_EQ(t.second_value, 33);
    EXPECT_TRUE(t.toggle);
    for (int i = 1; i < 30; ++i) step_burst_trail(t, a, {0, 0, 0}, table);
    EXPECT_EQ(t.values, (std::array<std::int32_t, 2>{300, 90}));
    EXPECT_EQ(t.second_value, 100);
    // Brings the total to 67 calls, the last that leave the state at 1, so the next call shows the
    // exact frame on which the trail stops.
    for (int i = 30; i < 67; ++i) step_burst_trail(t, a, {0, 0, 0}, table);
    EXPECT_EQ(t.state, 1);
    EXPECT_FALSE(t.second) << "cleared at frame 65";
    step_burst_trail(t, a, {0, 0, 0}, table);
    EXPECT_EQ(t.state, 0);
    EXPECT_EQ(t.frame, 67);
}

}  // namespace
}  // namespace kq::scene_view
