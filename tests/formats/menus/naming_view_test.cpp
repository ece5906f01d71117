// The naming screen a field script opens: its pad words with release and
// repeat, its two windows, and a fresh opening.
#include "formats/menus/naming_view.hpp"

#include <gtest/gtest.h>

#include "formats/text/text.hpp"

namespace kq::naming_view {
namespace {

constexpr std::uint16_t kCross = 0x40;
constexpr std::uint16_t kSquare = 0x80;
constexpr std::uint16_t kLeft = 0x8000;

// The frames (from 1) on which `button` counts as pressed while it is held
// for `frames` frames, after one frame with nothing held.
std::vector<int> presses(std::uint16_t button, int frames) {
    NamingState state;
    open(state, {}, 0);
    take_pads(state, 0);
    std::vector<int> out;
    for (int frame = 1; frame <= frames; ++frame) {
        take_pads(state, button);
        if (state.pressed & button) out.push_back(frame);
    }
    return out;
}

TEST(NamingViewPads, HeldButtonsRepeatOnTheSeventhFrameAndEverySecondAfter) {
    EXPECT_EQ(presses(kCross, 14), (std::vector<int>{1, 7, 9, 11, 13}));
    EXPECT_EQ(presses(kLeft, 10), (std::vector<int>{1, 7, 9}));
    EXPECT_EQ(presses(kSquare, 10), (std::vector<int>{1})) << "Square does not repeat";
}

TEST(NamingViewPads, AButtonHeldWhenTheScreenOpensCountsOnlyAfterItsRelease) {
    NamingState state;
    open(state, {}, 0);
    take_pads(state, kSquare);
    EXPECT_EQ(state.pressed, 0);
    take_pads(state, kSquare);
    EXPECT_EQ(state.pressed, 0);
    take_pads(state, 0);
    take_pads(state, kSquare);
    EXPECT_EQ(state.pressed, kSquare);
    // Letting go of every repeating button starts the count again.
    NamingState held;
    open(held, {}, 0);
    take_pads(held, 0);
    for (int i = 0; i < 6; ++i) take_pads(held, kCross);
    take_pads(held, 0);
    EXPECT_EQ(held.repeat_count, 0);
}

TEST(NamingViewWindows, InputWaitsWhileTheyOpenAndClose) {
    NamingState state;
    open(state, {}, 1);
    EXPECT_EQ(state.partner, 1);
    EXPECT_TRUE(input_waits(state));
    for (int step = 1; step <= 4; ++step) {
        step_windows(state);
        EXPECT_TRUE(input_waits(state)) << step;
    }
    step_windows(state);
    EXPECT_FALSE(input_waits(state));
    EXPECT_EQ(state.windows[0].shown, kWindowA);
    EXPECT_EQ(state.windows[1].shown, kWindowB);
    EXPECT_FALSE(windows_closed(state));

    finish(state);
    EXPECT_TRUE(state.finished);
    EXPECT_EQ(state.repeat_mask, 0);
    EXPECT_TRUE(input_waits(state));
    for (int step = 1; step <= 4; ++step) {
        step_windows(state);
        EXPECT_FALSE(windows_closed(state)) << step;
    }
    step_windows(state);
    EXPECT_TRUE(windows_closed(state));
    EXPECT_EQ(state.windows[0].shown, (scene_view::BoxRect{25, 39, 0, 0})) << "back at the opening point";
}

TEST(NamingViewOpen, AFreshEntryFromTheName) {
    NamingState state;
    open(state, text::ascii_to_sjis("AB"), 0);
    state.entry->name.clear();
    finish(state);
    // A second request opens afresh from the name it is given.
    open(state, text::ascii_to_sjis("LONGNAME"), 1);
    ASSERT_TRUE(state.entry);
    EXPECT_EQ(state.entry->name, text::ascii_to_sjis("LONGNAME"));
    EXPECT_EQ(state.entry->count, 5u) << "a long name opens with the cursor at 5";
    EXPECT_EQ(state.entry->mode, 1);
    EXPECT_FALSE(state.finished);
    EXPECT_EQ(state.repeat_mask, kRepeatButtons);
}

}  // namespace
}  // namespace kq::naming_view
