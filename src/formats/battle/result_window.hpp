#pragma once
// The windows a battle and a training result show: the result window that
// counts stat gains and money up, the battle loop's message box, the box
// animation they share, the points of flagged slots and the burst trail
// record. Text is drawn into 256 x 256 text layers; the result window is
// handed to the result box drawing as a `dialogue::ResultBox`.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "formats/battle/driver_helpers.hpp"
#include "formats/psx/gte.hpp"
#include "formats/text/box_animation.hpp"
#include "formats/text/dialogue.hpp"
#include "formats/text/font.hpp"

namespace kq::scene_view {

// ---- The box animation

inline constexpr std::int32_t kBoxIdle = 0;
inline constexpr std::int32_t kBoxOpen = 1;  // open, or opening
inline constexpr std::int32_t kBoxFinished = 2;

// One window box growing from its start rectangle to its end rectangle in
// four steps and shrinking back when it closes.
struct BoxAnimation {
    std::int32_t state = kBoxIdle;
    BoxRect start;
    BoxRect end;
    std::uint8_t closing = 0;
    std::uint8_t step = 0;  // 0..5
    std::int32_t shown = 0;
    std::array<std::int32_t, 4> corners{};  // left, top, right, bottom

    // One frame: nothing shown (false) unless the box is open and not past
    // its last opening step, or closing above step 0. An opening box draws
    // step k = its step before the call and counts up; a closing one counts
    // down first (from at most 5) and draws the new step. The corners lie
    // at k / 4 of the way, rounded toward zero.
    bool step_box();
    // Open (state 1), and neither closing nor still opening.
    bool settled() const;

    bool operator==(const BoxAnimation&) const = default;
};

// ---- The result window

// The texts of a result window's layer: the six stat labels (rows 0..60), the
// money label (row 84), the digit strip (row 240), the value label (row 72)
// and the unit (x 156, row 240).
struct ResultTemplate {
    std::vector<Bytes> lines;
    Bytes money_label;
    Bytes digits;
    Bytes value_label;
    Bytes unit;
};

// What a result window counts up.
struct ResultGains {
    StatVector gains{};
    std::uint16_t money = 0;
};

inline constexpr std::uint8_t kCuePoint = 22;      // one point counted
inline constexpr std::uint8_t kCueMoneyDone = 23;  // the money has been counted

struct ResultWindow {
    std::int64_t report = 0;       // 1 in the frame a stat's gain ran out
    std::int64_t report_stat = 0;  // that stat, 0..5
    dialogue::TypedText typed;
    bool all_at_once = false;
    std::size_t typed_row = 0;  // the layer row the typed text starts at
    font::TextLayer layer;
    std::vector<std::uint8_t> cues;       // kCuePoint, kCueMoneyDone; the caller plays and empties it
    std::array<BoxAnimation, 3> boxes{};  // stats, message, money
    StatVector stats{};
    StatVector gains{};
    std::array<std::uint8_t, 6> shown{};  // the gains that were not zero at the start
    std::uint8_t stage = 0;               // 6: done
    std::uint8_t sub = 0;
    std::uint16_t delay = 100;
    std::uint16_t money_gain = 0;
    std::uint8_t fast = 0;
    std::uint8_t hold = 0;

    bool operator==(const ResultWindow&) const = default;
};

// The window: the template drawn into its layer (colour 1), box 1 from
// `box1` to (72, 42, 176, 96), box 2 from `box2` to (72, 138, 176, 66) with a
// typed text and (72, 138, 176, 31) without, box 3 finished; the stats, the
// gains with their shown flags, the money gain, a delay of 100.
ResultWindow new_result_window(const ResultTemplate& text, const font::Font& font, const ResultGains& gains,
                               const StatVector& stats, dialogue::TypedText typed, std::int32_t box1_state,
                               const BoxRect& box1, std::int32_t box2_state, const BoxRect& box2);
// A window of gains alone (no money, an empty text at (96, 96)): box 1 ends
// at (66, 42, 188, 96), boxes 2 and 3 are finished, the stages begin at 2 and
// the hold flag keeps it there until its owner clears it.
ResultWindow new_idle_result_window(const ResultTemplate& text, const font::Font& font, const StatVector& gains,
                                    const StatVector& stats, std::int32_t box1_state, const BoxRect& box1);

// One frame: the stages, then the stats (at once with the fast flag), the
// money (into `money`, capped at 999999) or the typed text, the boxes and one
// counted point. Confirm is a button code of 16 or 64 with bit 0x40 or 0x10.
// True once the stage is 6.
bool update_result_window(ResultWindow& window, const font::Font& font, std::int16_t button, std::uint16_t bits,
                          std::int32_t& money);

// All three boxes finished and the stage 6.
bool fighters_all_done(const ResultWindow& window);
// Every settled box closes; the stage becomes 6.
void mark_slots_ready(ResultWindow& window);
// All six gains are zero.
bool slots_clear(const ResultWindow& window);

// The window as the result box drawing takes it: a settled box is a shown
// window at its corners, an animating one an outline, a finished or hidden
// one nothing; the stats, the gains, the shown flags as highlights, the
// counted row, the money gain as the value and the typed text's two lines
// as the note.
void fill_result_box(const ResultWindow& window, dialogue::ResultBox& box);

// ---- The battle loop's message box

struct MessageTexts {
    Bytes first;
    Bytes second;
};

struct BattleMessageBox {
    font::TextLayer layer;
    BoxAnimation box;
    std::int32_t value = 0;

    bool operator==(const BattleMessageBox&) const = default;
};

// The texts in colour 1: the first from x 6 at row 0, the second from x 0
// at row 12; `centred` and then `last` centred at rows 24 and 36 (x =
// max(0, (120 - 6 n) >> 1), n the bytes before the first 0 byte), nothing
// of the two without `centred`, an empty one skipped. The box opens from a
// 20 x 20 square on the screen centre to (28, 93, 264, 54).
BattleMessageBox new_message_box(const font::Font& font, const MessageTexts& texts, const std::optional<Bytes>& centred,
                                 const Bytes& last, std::int32_t value);
// Where a centred message line starts.
std::int32_t centred_line_x(std::span<const std::uint8_t> text);

// ---- Points of flagged slots

struct FlaggedSlot {
    std::uint8_t flag = 0;
    std::int16_t value = 0;
};
struct SlotPoint {
    std::int32_t value = 0;
    std::int32_t code = 0;  // 0x30B + 0x100 i

    bool operator==(const SlotPoint&) const = default;
};
// For each index of [begin, end) (within the three) whose flag is set.
std::vector<SlotPoint> flagged_slot_points(const std::array<FlaggedSlot, 3>& slots, std::size_t begin, std::size_t end);

// ---- The burst trail

struct TrailEntry {
    std::array<gte::Vec3, 4> points{};
    std::int32_t life = 0;

    bool operator==(const TrailEntry&) const = default;
};

struct BurstTrail {
    std::int32_t state = 0;  // 1 while the first part runs
    bool toggle = false;
    std::array<gte::Vec3, 2> points{};
    std::array<TrailEntry, 8> entries{};
    std::array<std::int32_t, 2> targets{};
    std::array<std::int32_t, 2> values{};
    std::int32_t height = 0;
    std::int32_t scale = 0;
    std::int32_t frame = 0;
    // The second part: a quad whose value eases in and out.
    bool second = false;
    std::int32_t second_frame = 0;
    std::int32_t second_target = 0;
    std::int32_t second_value = 0;
    std::array<std::int16_t, 4> quad{};
    std::int16_t fall = 0;

    bool operator==(const BurstTrail&) const = default;
};

// One frame of the trail with its two points and its table of (e0, e1, e2,
// e3) offsets.
void step_burst_trail(BurstTrail& trail, const gte::Vec3& first, const gte::Vec3& second,
                      std::span<const std::array<std::int16_t, 4>> table);

}  // namespace kq::scene_view
