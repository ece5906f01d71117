/*
 * Runs a three-reel slot machine one frame at a time: start makes it, step must then be called
 * once a frame, and result stays empty until the box has closed. While the box moves, step only
 * animates it; in between, phase leads from idle through spin, which turns the reels and takes the
 * stop presses, to score and then to closing. The mode drawn at the start lets prepare_stop bend
 * where a reel stops, but the payout is read from the final indices.
 */
#include "formats/state/training_slots.hpp"

#include <algorithm>

#include "formats/state/game_state.hpp"

namespace kq::training_slots {

namespace {

// A draw of 0..9 picks the mode: five in ten give 0, four give 1 and one gives 2.
constexpr std::array<std::uint8_t, 10> kModeTable = {0, 0, 0, 0, 0, 1, 1, 1, 1, 2};
constexpr std::int16_t kSpinSpeed = 0x400;

std::uint8_t symbol(std::size_t reel, std::int32_t index) {
    return kStrips[reel][static_cast<std::size_t>(((index % 13) + 13) % 13)];
}
// The symbol the reel shows after its next step, and after the one after.
std::uint8_t next_symbol(const SlotMachine& m, std::size_t reel) { return symbol(reel, m.index[reel] + 12); }
std::uint8_t after_next_symbol(const SlotMachine& m, std::size_t reel) { return symbol(reel, m.index[reel] + 11); }

// One or two extra steps past the press: one generator step, two when bit
// 16 of the new state is set.
std::int8_t dodge(std::uint32_t& rng) {
    rng = rng * 1103515245u + 12345u;
    return (rng & 0x10000u) != 0 ? 2 : 1;
}

// Settles where the reel `i` pressed this frame will stop, by the mode.
void prepare_stop(SlotMachine& m, std::size_t i, std::uint32_t& rng) {
    // Runs after this frame's move, so a reel without extra steps stops on `next` and one with a
    // single extra step on `after`. The targets tell later presses what the earlier reels will
    // show.
    auto& t = m.target;
    auto& extra = m.extra_steps;
    const std::uint8_t next = next_symbol(m, i);
    const std::uint8_t after = after_next_symbol(m, i);
    switch (m.mode) {
        case 0:
            if (i < 2) {
                t[i] = next;
            } else if (t[0] == t[1] && next == t[0]) {
                // Mode 0 breaks every triple. Any three neighbouring symbols of the third strip
                // differ, so one or two more steps must miss: a 7 due at index 0 gives way to the
                // 1 at index 12 or the 2 at index 11.
                extra[2] = dodge(rng);
            }
            break;
        case 1:
            if (i == 0) {
                t[0] = symbol(0, m.index[0] + (m.sub_position[0] == 0 ? 1 : 0) + 12);
            } else if (i == 1) {
                // A first 7 gets no help on the second reel, and the third reel dodges a third 7,
                // so mode 1 can pay a triple but not three 7s.
                if (t[0] == kSeven) {
                    t[1] = symbol(1, m.index[1] + (m.sub_position[1] == 0 ? 1 : 0) + 12);
                } else if (next == t[0]) {
                    t[1] = next;
                } else if (after == t[0]) {
                    t[1] = after;
                    extra[1] = 1;
                } else {
                    t[1] = kNoTarget2;
                }
            } else if (t[0] == t[1]) {
                if (t[0] == kSeven) {
                    if (next == kSeven) extra[2] = dodge(rng);
                } else if (next == t[0]) {
                    t[2] = next;
                } else if (after == t[0]) {
                    t[2] = after;
                    extra[2] = 1;
                } else {
                    t[2] = kNoTarget2;
                }
            }
            break;
        default: {
            const std::array<std::uint8_t, kReels> none = {kNoTarget1, kNoTarget2, kNoTarget3};
            // Only a run of 7s from the first reel on is helped, by one step at most. Another
            // triple can still come up by the timing of the presses.
            const bool sevens_before =
                i == 0 || (i == 1 && t[0] == kSeven) || (i == 2 && t[0] == kSeven && t[1] == kSeven);
            if (!sevens_before) {
                t[i] = none[i];
            } else if (next == kSeven) {
                t[i] = kSeven;
            } else if (after == kSeven) {
                t[i] = kSeven;
                extra[i] = 1;
            } else {
                t[i] = none[i];
            }
            break;
        }
    }
}

void spin(SlotMachine& m, bool pressed, std::uint32_t& rng, std::vector<std::uint8_t>& events) {
    const std::size_t c = static_cast<std::size_t>(m.phase - 1);  // the reel the next press stops
    for (std::size_t i = 0; i < kReels; ++i) {
        m.about_to_stop[i] = 0;
        std::int32_t p = m.sub_position[i] + (m.speed[i] >> 6);
        // At kSpinSpeed a reel moves 16 a frame. A sum of exactly 32 is held at 31, so from 0 it
        // goes 16, 31, then 47 - 32 = 15 with the index one lower, then 31, 15 and so on.
        if (p == 32) p = 31;
        if (p > 31) {
            p -= 32;
            m.index[i] = static_cast<std::uint8_t>((m.index[i] + 12) % 13);
            // Only a reel pressed in an earlier frame can stop, and only as a new symbol arrives,
            // so it comes to rest at sub-position 0.
            if (i < c) {
                if (m.extra_steps[i] <= 0) {
                    p = 0;
                    m.speed[i] = 0;
                    events.push_back(kReelStopEvent);
                } else {
                    --m.extra_steps[i];
                }
            }
        }
        m.sub_position[i] = static_cast<std::int16_t>(p);
        const bool pressed_now = i == c && pressed;
        if (pressed_now) prepare_stop(m, i, rng);
        // Tells whether the reel will stop in the next frame. It must follow prepare_stop, which
        // may just have added extra steps. The bound is 32, not 31, because a sum of 32 does not
        // yet change the symbol.
        const bool passes = m.sub_position[i] + (m.speed[i] >> 6) > 32;
        if (passes && m.extra_steps[i] <= 0 && (i < c || pressed_now)) m.about_to_stop[i] = 1;
    }
    if (pressed && m.phase < kAllPressed) {
        ++m.phase;
        events.push_back(kPressEvent);
    }
    // The third reel can stop only in phase kAllPressed, so this leads to kScoring, where frame 0
    // triggers the scoring.
    if (std::all_of(m.speed.begin(), m.speed.end(), [](std::int16_t s) { return s == 0; })) {
        m.frame = 0;
        ++m.phase;
    }
}

void score(SlotMachine& m, std::vector<std::uint8_t>& events) {
    const auto line = symbols_on_line(m.index);
    if (line[0] == kSeven && line[1] == kSeven && line[2] == kSeven) {
        m.pending_payout = kSevens;
        events.push_back(kSevensEvent);
    } else if (line[0] == line[1] && line[1] == line[2]) {
        // Symbols 1..6 match stats 0..5: with lucky_stat 2, three 3s pay 40 and three 4s pay 20.
        m.pending_payout = line[0] - 1 == m.lucky_stat ? kLuckyTriple : kTriple;
        events.push_back(kTripleEvent);
    } else {
        m.pending_payout = kNoWin;
        events.push_back(kNoWinEvent);
    }
}

}  // namespace

SlotMachine start(std::int16_t stat, ScreenPoint spot, std::uint32_t& rng) {
    SlotMachine m;
    const Rect small{spot.x - 8, spot.y - 6, 16, 16};
    m.box = {kBoxAnimating, small, {78, 33, 164, 90}, false, 0};
    m.closing_rect = small;
    m.lucky_stat = stat;
    m.mode = kModeTable[game_state::psx_rand(rng) % 10];
    for (std::size_t i = 0; i < kReels; ++i) m.index[i] = static_cast<std::uint8_t>(game_state::psx_rand(rng) % 13);
    return m;
}

void step(SlotMachine& m, bool pressed, std::uint32_t& rng, std::vector<std::uint8_t>& events) {
    if (m.box.closing || (m.box.state == kBoxAnimating && m.box.step <= 4)) {
        m.drawn = scene_view::step_box_animation(m.box);
        return;
    }
    switch (m.phase) {
        case kIdle:
            if (pressed || m.arm >= 0) {
                m.phase = 1;
                m.speed.fill(kSpinSpeed);
                m.extra_steps.fill(0);
                events.push_back(kStartEvent);
            }
            break;
        case 1:
        case 2:
        case 3:
        case kAllPressed: spin(m, pressed, rng, events); break;
        case kScoring:
            // Frame 0 scores once and ignores a press; after that a press or frame 30 ends the
            // wait.
            if (m.frame == 0) {
                score(m, events);
            } else if (pressed || m.frame >= 30) {
                m.phase = kDone;
            }
            ++m.frame;
            break;
        case kDone:
            m.box.state = kBoxAnimating;
            m.box.from = m.closing_rect;
            m.box.closing = true;
            m.payout = m.pending_payout;
            break;
        default: break;
    }
}

std::array<std::uint8_t, kReels> symbols_on_line(const std::array<std::uint8_t, kReels>& index) {
    return {symbol(0, index[0]), symbol(1, index[1]), symbol(2, index[2])};
}

std::optional<std::int16_t> result(const SlotMachine& m) {
    const bool finished =
        m.box.state != kBoxNone && m.payout >= 0 && m.box.closing && (m.box.state != kBoxAnimating || m.box.step == 0);
    if (!finished) return std::nullopt;
    return m.payout;
}

}  // namespace kq::training_slots
