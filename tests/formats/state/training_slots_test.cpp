// The slot machine of a bonus try: its set-up, the box, the reels' motion and
// stops, what each mode lets come up, the scoring and the end.

#include "formats/state/training_slots.hpp"

#include <gtest/gtest.h>

#include "support/psx_rng.hpp"

namespace kq::training_slots {
namespace {

using Line = std::array<std::uint8_t, kReels>;

TEST(SlotStart, BoxAtTheSpotModeAndReelsFromFourDraws) {
    const struct {
        std::uint16_t first_value;
        std::uint8_t mode;
    } cases[] = {{0, 0}, {4, 0}, {5, 1}, {8, 1}, {9, 2}, {19, 2}, {10, 0}};
    for (const auto& c : cases) {
        std::uint32_t rng = test::rng_state_for_value(c.first_value);
        std::uint32_t x = rng;
        std::array<std::uint16_t, 4> v{};
        for (auto& value : v) {
            x = x * 1103515245u + 12345u;
            value = static_cast<std::uint16_t>((x >> 16) & 0x7fff);
        }
        const SlotMachine m = start(3, {100, 50}, rng);
        EXPECT_EQ(m.mode, c.mode) << c.first_value;
        EXPECT_EQ(m.index, (Line{static_cast<std::uint8_t>(v[1] % 13), static_cast<std::uint8_t>(v[2] % 13),
                                 static_cast<std::uint8_t>(v[3] % 13)}));
        EXPECT_EQ(rng, x) << "the generator keeps the fourth state";
        EXPECT_EQ(m.box, (WindowBox{kBoxAnimating, {92, 44, 16, 16}, {78, 33, 164, 90}, false, 0}));
        EXPECT_EQ(m.closing_rect, (Rect{92, 44, 16, 16}));
        EXPECT_EQ(m.payout, -1);
        EXPECT_EQ(m.phase, kIdle);
        EXPECT_EQ(m.lucky_stat, 3);
        EXPECT_EQ(m.arm, -1);
    }
    std::uint32_t rng = 5;
    EXPECT_EQ(start(0, {}, rng).box.from, (Rect{152, 114, 16, 16})) << "no spot: the screen centre";
}

// A machine of `mode` with the reels at `index`, its box open.
struct Machine {
    SlotMachine m;
    std::uint32_t rng = 12345;
    std::vector<std::uint8_t> events;

    Machine(std::uint8_t mode, Line index, std::int16_t lucky = 0) {
        std::uint32_t r = 1;
        m = start(lucky, {}, r);
        m.mode = mode;
        m.index = index;
        for (int i = 0; i < 5; ++i) frame(false);
    }
    void frame(bool pressed) { step(m, pressed, rng, events); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame(false);
    }
    // Starts the reels, presses after the three waits and runs until the
    // line is scored; returns it.
    Line play(int wait1, int wait2, int wait3) {
        frame(true);
        for (const int wait : {wait1, wait2, wait3}) {
            frames(wait);
            frame(true);
        }
        for (int i = 0; i < 200 && m.phase < kScoring; ++i) frame(false);
        EXPECT_EQ(m.phase, kScoring);
        return symbols_on_line(m.index);
    }
};

TEST(SlotReels, MotionHoldAtThirtyOneAndStops) {
    Machine s(0, {5, 5, 5});
    EXPECT_EQ(s.m.phase, kIdle);
    s.frames(3);
    EXPECT_EQ(s.m.phase, kIdle) << "no start without a press or the arm";
    s.m.arm = 0;
    s.frame(false);
    EXPECT_EQ(s.m.phase, 1);
    EXPECT_EQ(s.m.speed, (std::array<std::int16_t, 3>{0x400, 0x400, 0x400}));
    EXPECT_EQ(s.events, (std::vector<std::uint8_t>{kStartEvent}));

    // 16 a frame: 16, then 32 held at 31, then the next symbol.
    s.frame(false);
    EXPECT_EQ(s.m.sub_position[0], 16);
    s.frame(false);
    EXPECT_EQ(s.m.sub_position[0], 31);
    EXPECT_EQ(s.m.index[0], 5);
    s.frame(false);
    EXPECT_EQ(s.m.sub_position[0], 15);
    EXPECT_EQ(s.m.index[0], 4);

    // A press stops reel 1 on its next symbol, flagged the frame before.
    s.events.clear();
    s.frame(true);
    EXPECT_EQ(s.m.phase, 2);
    EXPECT_EQ(s.events, (std::vector<std::uint8_t>{kPressEvent}));
    EXPECT_EQ(s.m.about_to_stop, (Line{1, 0, 0}));
    s.frame(false);
    EXPECT_EQ(s.m.index[0], 3);
    EXPECT_EQ(s.m.speed[0], 0);
    EXPECT_EQ(s.m.sub_position[0], 0);
    EXPECT_EQ(s.m.about_to_stop, (Line{0, 0, 0}));
    EXPECT_EQ(s.events, (std::vector<std::uint8_t>{kPressEvent, kReelStopEvent}));
    s.frames(4);
    EXPECT_EQ(s.m.index[0], 3) << "a stopped reel stays";
    EXPECT_EQ(s.m.index[1], 1) << "the others spin on";
}

TEST(SlotModes, ModeZeroNeverGivesThreeEqualSymbols) {
    int triples = 0;
    int games = 0;
    for (std::uint8_t a = 0; a < 13; ++a)
        for (std::uint8_t b = 0; b < 13; ++b)
            for (std::uint8_t c = 0; c < 13; ++c)
                for (int w1 = 0; w1 < 26; w1 += 1)
                    for (int w3 : {0, 1, 2}) {
                        Machine s(0, {a, b, c});
                        const Line line = s.play(w1, 0, w3);
                        ++games;
                        if (line[0] == line[1] && line[1] == line[2]) ++triples;
                    }
    EXPECT_EQ(triples, 0) << "of " << games;
}

TEST(SlotModes, ModeOneNeverGivesThreeSevensAndCompletesNearPairs) {
    int sevens = 0;
    int triples = 0;
    for (std::uint8_t a = 0; a < 13; ++a)
        for (std::uint8_t b = 0; b < 13; ++b)
            for (std::uint8_t c = 0; c < 13; ++c)
                for (int w1 = 0; w1 < 26; w1 += 3) {
                    Machine s(1, {a, b, c});
                    const Line line = s.play(w1, 0, 0);
                    if (line == Line{7, 7, 7}) ++sevens;
                    if (line[0] == line[1] && line[1] == line[2]) ++triples;
                }
    EXPECT_EQ(sevens, 0);
    EXPECT_GT(triples, 0);

    // Presses on three frames in a row: reel 1 stops on index 8 (a 3), reel
    // 2 on index 4 (a 3) or one further; reel 3 has stepped once when it is
    // pressed and is completed when the 3 at index 7 is one or two steps on.
    const struct {
        Line index;
        Line want;
    } near[] = {
        {{9, 5, 9}, {3, 3, 3}},   // reel 3's next symbol is the 3
        {{9, 5, 10}, {3, 3, 3}},  // one symbol further: one extra step
        {{9, 5, 11}, {3, 3, 1}},  // two further: not completed
        {{9, 6, 9}, {3, 3, 3}},   // reel 2 one further still pairs
        {{9, 7, 9}, {3, 2, 3}},   // reel 2 two further: no pair, no help
    };
    for (const auto& c : near) {
        Machine s(1, c.index);
        // Each press lands on the frame before a reel steps.
        EXPECT_EQ(s.play(0, 0, 0), c.want) << int{c.index[0]} << int{c.index[1]} << int{c.index[2]};
    }
}

TEST(SlotModes, ModeTwoLandsOnSevenFromOneSymbolBefore) {
    // Reel 1's 7 is at index 6. From index 8 the next symbol is 1 and the one
    // after the 7; from 7 the next is the 7; from 9 it is too far.
    const struct {
        Line index;
        std::uint8_t want_first;
    } cases[] = {{{8, 0, 0}, 7}, {{7, 0, 0}, 7}, {{9, 0, 0}, 3}};
    for (const auto& c : cases) {
        Machine s(2, c.index);
        EXPECT_EQ(s.play(0, 0, 0)[0], c.want_first) << int{c.index[0]};
    }
    // Sevens on every reel from one symbol before: 100.
    Machine all(2, {8, 1, 2});
    EXPECT_EQ(all.play(0, 0, 0), (Line{7, 7, 7}));
    all.frame(false);
    EXPECT_EQ(all.m.pending_payout, kSevens);
}

// A machine about to score the line at `index`.
Machine scoring(Line index, std::int16_t lucky) {
    Machine s(0, index, lucky);
    s.m.phase = kScoring;
    s.m.frame = 0;
    return s;
}

TEST(SlotScore, PayoutsAndTheirEvents) {
    const struct {
        Line index;
        std::int16_t lucky;
        std::int16_t pay;
        std::uint8_t event;
    } cases[] = {
        {{6, 12, 0}, 0, kSevens, kSevensEvent},
        {{0, 5, 9}, 0, kLuckyTriple, kTripleEvent},  // 1, 1, 1 at the Hp gym
        {{0, 5, 9}, 2, kTriple, kTripleEvent},
        {{5, 0, 1}, 5, kLuckyTriple, kTripleEvent},  // 6, 6, 6 at the Brains gym
        {{0, 0, 0}, 0, kNoWin, kNoWinEvent},
        {{6, 12, 1}, 0, kNoWin, kNoWinEvent},
    };
    for (const auto& c : cases) {
        Machine s = scoring(c.index, c.lucky);
        s.events.clear();
        s.frame(false);
        EXPECT_EQ(s.m.pending_payout, c.pay);
        EXPECT_EQ(s.events, (std::vector<std::uint8_t>{c.event}));
        EXPECT_EQ(s.m.payout, -1) << "paid only when it closes";
    }
}

TEST(SlotScore, ThirtyFramesOrAPressThenTheBoxCloses) {
    Machine s = scoring({0, 0, 0}, 0);
    s.frame(true);  // a press on the scoring frame does not count
    int frames = 0;
    while (s.m.phase == kScoring && frames < 100) {
        s.frame(false);
        ++frames;
    }
    EXPECT_EQ(frames, 30);
    EXPECT_FALSE(result(s.m));
    s.frame(false);
    EXPECT_TRUE(s.m.box.closing);
    EXPECT_EQ(s.m.payout, kNoWin);
    EXPECT_EQ(s.m.box.from, s.m.closing_rect);
    int closing = 0;
    while (!result(s.m) && closing < 100) {
        s.frame(true);
        ++closing;
    }
    EXPECT_EQ(closing, 5);
    EXPECT_EQ(result(s.m), kNoWin);
    EXPECT_EQ(s.m.drawn, s.m.closing_rect);

    Machine pressed = scoring({0, 0, 0}, 0);
    pressed.frame(false);
    pressed.frame(true);
    EXPECT_EQ(pressed.m.phase, kDone);
    pressed.m.box.state = kBoxNone;
    EXPECT_FALSE(result(pressed.m)) << "a removed machine has no result";
}

}  // namespace
}  // namespace kq::training_slots
