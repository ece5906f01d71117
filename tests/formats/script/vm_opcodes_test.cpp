// The opcodes of control flow and game values, run on the recording host.

#include <algorithm>
#include <gtest/gtest.h>
#include <set>

#include "base/bytes.hpp"
#include "formats/script/script.hpp"
#include "formats/script/vm.hpp"
#include "support/recording_host.hpp"
#include "support/script_builder.hpp"

namespace kq::vm {
namespace {

using test::Bytes;
using test::RecordingHost;
using test::ScriptBuilder;
using namespace kq::script;

// None of the tests that use it feed their input through this index (they use 7, 9, 247, 248 and
// 254), so a result can't be confused with an input. It starts at 0 in a fresh State, which tells
// "neither branch ran" apart from the 1 and 2 the branches write.
constexpr std::uint8_t kResult = 100;  // the pstat the branches of a test write

// The script under test goes second in the list, behind a small filler entry, because started()
// starts script 1. Tests that don't care about MAPHEAD get one built without sections, so a
// routine that looks up a section there fails.
RecordingHost host_with(ScriptBuilder& dg1, Bytes maphead = ScriptBuilder().build()) {
    return RecordingHost(std::move(maphead), {Bytes{0, 0, 0xff, 0xff}, dg1.build()});
}

// The state goes in before start_section, and the machine is returned before any frame has run. A
// test can therefore still set fields such as map_id or points. The check is an EXPECT because a
// gtest ASSERT can't be used in a function that returns a value.
ScriptMachine started(RecordingHost& host, State state = {}) {
    ScriptMachine m;
    m.state = std::move(state);
    start_section(m, host, 1, 1, 0);
    EXPECT_FALSE(m.stopped);
    return m;
}

// Runs frames until the thread stops (at most 10).
void run_to_end(RecordingHost& host, ScriptMachine& m) {
    // The bound keeps a script that never ends, or waits for something the test doesn't supply,
    // from hanging the test run. Such a script leaves the loop with stopped still false and fails
    // the check below.
    for (int i = 0; i < 10 && !m.stopped; ++i) {
        const auto frame = run_frame(host, m);
        // A failed ASSERT leaves just this helper; the calling test goes on with its own checks on
        // a half-run machine.
        ASSERT_TRUE(frame) << frame.error().message;
    }
    EXPECT_TRUE(m.stopped);
}

// The 16-bit operand is stored low byte first: 300 is 0x012c and becomes 2c 01. The cast of w2
// drops the high byte, which the shift then supplies.
Bytes op_b_w(std::uint8_t op, std::uint8_t b1, std::uint16_t w2) {
    return {op, b1, static_cast<std::uint8_t>(w2), static_cast<std::uint8_t>(w2 >> 8)};
}

// Six bytes in all, with the 32-bit operand low byte first. The cast to unsigned keeps the bit
// pattern of a negative amount, so -100 is stored as 9c ff ff ff.
Bytes op_d(std::uint8_t op, std::uint8_t b1, std::int32_t d2) {
    Bytes out{op, b1};
    bytes::put_le32(out, static_cast<std::uint32_t>(d2));
    return out;
}

// One instruction section: the given code, then END_SECTION.
ScriptMachine run_code(const Bytes& code, State state = {}, RecordingHost* used = nullptr) {
    // Everything is built afresh on each call, so runs don't influence each other; a test that
    // wants to go on from a result must pass the returned state back in.
    ScriptBuilder b;
    b.section(1).raw(code).end_section();
    auto host = host_with(b);
    auto m = started(host, std::move(state));
    run_to_end(host, m);
    // The host is copied out after the run, so the caller sees the calls and logs it recorded.
    if (used) *used = host;
    return m;
}

// ---- IF ----

// A condition with a byte operand pair (kind byte c, then x and u).
Bytes cond(std::uint8_t c, std::uint8_t x, std::uint8_t u) { return {c, 0, x, u}; }
// A trigger condition has the same four-byte layout as op_b_w. The kind byte also carries flags:
// 0x40 joins the condition to the value so far with OR, 0x80 with AND, neither replaces that
// value, and bit 0x01 on a trigger test negates it.
Bytes cond_trigger(std::uint8_t c, std::uint16_t t) { return op_b_w(c, 0, t); }
// Six bytes: here the comparison code has a byte of its own, followed by the 16-bit operand it
// compares with.
Bytes cond_value(std::uint8_t c, std::uint8_t x, std::uint8_t code, std::uint16_t w4) {
    return {c, 0, x, code, static_cast<std::uint8_t>(w4), static_cast<std::uint8_t>(w4 >> 8)};
}
// Eight bytes, because money needs a 32-bit operand. It is signed, which lets a case ask whether
// 1500 is greater than -1.
Bytes cond_money(std::uint8_t code, std::int32_t amount) {
    Bytes out{0x25, 0, 0, code};
    bytes::put_le32(out, static_cast<std::uint32_t>(amount));
    return out;
}

// All cases share one prepared state and differ in their condition bytes. The script turns the
// outcome into a number: 1 if the jump was taken, 2 if execution went past the IF.
TEST(IfOpcode, ConditionsCombineAndJump) {
    State base;
    // Trigger 300 is the true operand of the combining cases, and 301, left unset, is the false
    // one.
    set_trigger(base, 300, true);
    base.pstats[7] = 40;
    base.game.partner.offense = 500;
    // A negative value shows signedness: -5 < 0 holds when read as signed. Brains below is the
    // opposite case, where -1 reads as 65535 and so is greater than 0.
    base.game.partner.happiness = -5;
    base.game.partner.brains = -1;
    // 0x24 has bits 0x20 and 0x04 set, so the mask 0x04 hits and 0x01 misses. The last byte of the
    // condition says what is wanted: 0 for present, 1 for absent.
    base.game.partner.condition = 0x24;
    base.game.money = 1500;
    set_card_count(base, 3, 2);
    // Learning move 48 is what makes the test for move 44 true, while 45 stays unlearned. The
    // cases ask about those two and not about 48 itself.
    learn_move(base, 48);
    base.game.inventory.size = 4;
    // Item 10 is left out on purpose, to have an absent item to count. The ASSERT ends the test if
    // the bag refuses item 9, since the count cases would then mean nothing.
    ASSERT_TRUE(base.game.inventory.add_item(9, 3));

    // The value so far starts out false, which explains the one-condition rows: false OR true is
    // true, false AND true is false. For pstats the comparison code sits in the low three bits of
    // the kind, so 0x0a is 0x08 + 2, "greater or equal". Codes 6 and 7 match no comparison and
    // answer false.
    struct Case {
        const char* what;
        // The kinds that read false still take part in combining. 0x68 is 0x28 with the OR flag,
        // so true OR false stays true; 0xb0 is 0x30 with the AND flag, so true AND false becomes
        // false.
        std::vector<Bytes> conditions;  // a jump-if-true to "yes" follows them
        bool taken;
    } cases[] = {
        {"pstat true, then trigger false with AND", {cond(0x08, 7, 40), cond_trigger(0x80, 301)}, false},
        {"OR on a true first condition", {cond_trigger(0x40, 300)}, true},
        {"AND on a true first condition stays false", {cond_trigger(0x80, 300)}, false},
        {"OR rescues a false condition", {cond_trigger(0x00, 301), cond_trigger(0x40, 300)}, true},
        {"a plain condition replaces the value", {cond_trigger(0x00, 300), cond_trigger(0x00, 301)}, false},
        {"negated trigger", {cond_trigger(0x01, 300)}, false},
        {"negated trigger beyond 799 reads false", {cond_trigger(0x01, 800)}, true},
        {"pstat greater or equal", {cond(0x0a, 7, 40)}, true},
        {"pstat greater", {cond(0x0c, 7, 40)}, false},
        {"pstat less", {cond(0x0d, 7, 41)}, true},
        {"pstat code 6 is false", {cond(0x0e, 7, 40)}, false},
        {"pstat code 7 is false", {cond(0x0f, 7, 0)}, false},
        {"game value offense", {cond_value(0x20, 0, 0, 500)}, true},
        {"happiness compares signed", {cond_value(0x20, 9, 5, 0)}, true},
        {"brains compare unsigned", {cond_value(0x20, 3, 4, 0)}, true},
        {"unknown game value reads 0", {cond_value(0x20, 30, 0, 0)}, true},
        {"game value with code 6", {cond_value(0x20, 0, 6, 500)}, false},
        {"card count", {cond_value(0x21, 3, 0, 2)}, true},
        {"card beyond 65 counts 0", {cond_value(0x21, 66, 0, 0)}, true},
        {"learned move", {cond(0x22, 44, 0)}, true},
        {"learned move, not learned wanted", {cond(0x22, 44, 1)}, false},
        {"move not learned", {cond(0x22, 45, 0)}, false},
        {"condition bit", {cond(0x23, 0x04, 0)}, true},
        {"condition bit absent wanted", {cond(0x23, 0x01, 1)}, true},
        {"item count", {cond_value(0x24, 9, 2, 3)}, true},
        {"item count of an absent item", {cond_value(0x24, 10, 4, 0)}, false},
        {"money at least", {cond_money(2, 1500)}, true},
        {"money is signed", {cond_money(4, -1)}, true},
        {"money code 7", {cond_money(7, 0)}, false},
        {"cards/moves tests read false", {Bytes{0x26, 0}}, false},
        {"kinds 0x28 and above read false", {cond_trigger(0x00, 300), Bytes{0x68, 0}}, true},
        {"kind 0x30 with AND", {cond_trigger(0x00, 300), Bytes{0xb0, 0}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptBuilder b;
        b.section(1).raw({IF, 0});
        for (const auto& part : c.conditions) b.raw(part);
        // The jump entry sits inside the condition list and acts on the value the conditions have
        // left. The second IF closes the list; without it the SET_PSTAT that follows would be read
        // as a further condition.
        b.raw({0x10, 0}).address_of("yes").raw({IF, 0});
        // Both branches need their own END_SECTION, or the fall-through branch would run on into
        // "yes" and overwrite its 2 with 1.
        b.raw({SET_PSTAT, 0, kResult, 2}).end_section();
        b.label("yes").raw({SET_PSTAT, 0, kResult, 1}).end_section();
        auto host = host_with(b);
        // base is copied into the machine, so what one case does to its state can't leak into the
        // next.
        auto m = started(host, base);
        run_to_end(host, m);
        EXPECT_EQ(m.state.pstats[kResult], c.taken ? 1 : 2);
    }
}

// Game values compare as unsigned 16-bit numbers, except happiness (9),
// the one signed value: its operand is read as signed too, so negative
// thresholds work. Each row: the value, the code, the operand, the answer.
TEST(IfOpcode, SignedGameValuesCompareWithASignedOperand) {
    // Gives the two's complement bits of a negative threshold as the script stores them: -50
    // becomes 0xffce, or 65486 if read as unsigned.
    const auto neg = [](std::int16_t v) { return static_cast<std::uint16_t>(v); };
    struct Case {
        std::uint8_t index;
        std::int16_t value;
        std::uint8_t code;  // 0 ==, 1 !=, 2 >=, 3 <=, 4 >, 5 <
        std::uint16_t w4;
        bool taken;
    } cases[] = {
        {9, -50, 0, neg(-50), true},    // -50 == -50
        {9, -50, 1, neg(-50), false},   // -50 != -50
        {9, -50, 2, neg(-60), true},    // -50 >= -60
        {9, -50, 3, neg(-60), false},   // -50 <= -60
        {9, -50, 4, neg(-60), true},    // -50 > -60
        {9, -50, 5, neg(-40), true},    // -50 < -40
        {9, 10, 5, neg(-20), false},    // 10 < -20
        {9, 10, 4, neg(-20), true},     // 10 > -20
        {9, -100, 3, neg(-100), true},  // the floor
        {9, 0, 2, neg(-1), true},       // 0 >= -1
        {9, -1, 0, 0xffff, true},       // 0xffff is -1
        // The other values stay unsigned: 0xffff is 65535 for them.
        {0, 500, 2, 0xffff, false},  // offense 500 >= 65535
        {3, -1, 0, 0xffff, true},    // brains stored as -1 reads as 65535
        {3, -1, 4, neg(-20), true},  // 65535 > 65516
    };
    for (const auto& c : cases) {
        // The byte-sized fields are cast to int because a stream would print them as characters.
        // std::hex comes last, so that it affects the operand alone.
        SCOPED_TRACE(testing::Message() << "value " << int(c.index) << " = " << c.value << ", code " << int(c.code)
                                        << ", operand 0x" << std::hex << c.w4);
        State s;
        // Just the field named by the row gets the value and the other two stay 0. A lookup of the
        // wrong field would compare 0, and -50 == -50, for instance, would come out false.
        s.game.partner.happiness = c.index == 9 ? c.value : 0;
        s.game.partner.offense = c.index == 0 ? c.value : 0;
        s.game.partner.brains = c.index == 3 ? c.value : 0;
        ScriptBuilder b;
        b.section(1).raw({IF, 0}).raw(cond_value(0x20, c.index, c.code, c.w4)).raw({0x10, 0}).address_of("yes");
        b.raw({IF, 0}).raw({SET_PSTAT, 0, kResult, 2}).end_section();
        b.label("yes").raw({SET_PSTAT, 0, kResult, 1}).end_section();
        auto host = host_with(b);
        auto m = started(host, s);
        run_to_end(host, m);
        EXPECT_EQ(m.state.pstats[kResult], c.taken ? 1 : 2);
    }
}

// The two jump kinds are run against both outcomes of one condition. An untaken jump must carry on
// behind the closing IF, which is where the 2 is written.
TEST(IfOpcode, JumpKindsAndTheEndOfTheList) {
    struct Case {
        const char* what;
        bool trigger_set;
        std::uint8_t jump_kind;
        int lands;  // 1 at "target", 2 after the IF
    } cases[] = {
        {"jump if true, true", true, 0x10, 1},
        {"jump if true, false", false, 0x10, 2},
        {"jump if false, false", false, 0x18, 1},
        {"jump if false, true", true, 0x18, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptBuilder b;
        // Kind 0x10 jumps on true and 0x18 on false. The address operand follows the two-byte jump
        // entry directly.
        b.section(1).raw({IF, 0}).raw(cond_trigger(0x00, 5)).raw({c.jump_kind, 0}).address_of("target");
        b.raw({IF, 0});
        b.raw({SET_PSTAT, 0, kResult, 2}).end_section();
        b.label("target").raw({SET_PSTAT, 0, kResult, 1}).end_section();
        State s;
        // The flag is passed through, so this call clears trigger 5 in the false cases instead of
        // setting it.
        set_trigger(s, 5, c.trigger_set);
        auto host = host_with(b);
        auto m = started(host, s);
        run_to_end(host, m);
        EXPECT_EQ(m.state.pstats[kResult], c.lands);
    }
}

// ---- SWITCH ----

TEST(SwitchOpcode, PicksTheTargetOfThePstat) {
    // The pstat is a zero-based index into the target list, and a value past the end takes the
    // last target: 200 with three targets lands at t3, 255 with one target at t1. With no targets
    // there is no last one, so execution falls through.
    struct Case {
        std::uint8_t value;
        std::uint16_t targets;
        int lands;  // 0: fell through
    } cases[] = {{0, 3, 1}, {1, 3, 2}, {2, 3, 3}, {200, 3, 3}, {255, 1, 1}, {0, 0, 0}, {200, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt::format("value {} targets {}", c.value, c.targets));
        ScriptBuilder b;
        // The number of targets is a 16-bit word, followed by that many addresses. The code after
        // the table is where a SWITCH without targets goes on.
        b.section(1).raw({SWITCH, 9}).u16(c.targets);
        for (std::uint16_t t = 0; t < c.targets; ++t) b.address_of(fmt::format("t{}", t + 1));
        b.raw({SET_PSTAT, 0, kResult, 0}).end_section();
        // All three labels are built whatever the number of targets, so a jump to one that the
        // table doesn't list would show up as a wrong number.
        for (int t = 1; t <= 3; ++t)
            b.label(fmt::format("t{}", t)).raw({SET_PSTAT, 0, kResult, static_cast<std::uint8_t>(t)}).end_section();
        State s;
        s.pstats[9] = c.value;
        // The start value of 99 proves that something was written. With a start value of 0, a
        // fall-through would look the same as a script that wrote nothing.
        s.pstats[kResult] = 99;
        auto host = host_with(b);
        auto m = started(host, s);
        run_to_end(host, m);
        EXPECT_EQ(m.state.pstats[kResult], c.lands);
    }
}

// ---- Triggers, pstats and the bag ----

TEST(ValueOpcodes, TriggersAndPstats) {
    // Arithmetic on a pstat stops at the ends of a byte and doesn't wrap: 250 + 10 gives 255, and
    // 5 - 10 gives 0. COPY_PSTAT names its source first and its destination second.
    struct Case {
        const char* what;
        Bytes code;
        std::uint8_t pstat;
        std::uint8_t before;
        std::uint8_t after;
    } cases[] = {
        {"set", {SET_PSTAT, 0, 20, 77}, 20, 5, 77},
        {"add saturates", {ADD_TO_PSTAT, 0, 20, 10}, 20, 250, 255},
        {"add", {ADD_TO_PSTAT, 0, 20, 10}, 20, 240, 250},
        {"reduce saturates", {REDUCE_PSTAT, 0, 20, 10}, 20, 5, 0},
        {"reduce", {REDUCE_PSTAT, 0, 20, 10}, 20, 15, 5},
        {"copy", {COPY_PSTAT, 0, 21, 20}, 20, 0, 42},  // pstat 21 holds 42
        {"partner kind", {STORE_ZENDRAK_TYPE, 20}, 20, 0, 17},
        {"map id", {STORE_MAP_ID, 20}, 20, 0, 0x34},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptBuilder b;
        b.section(1).raw(c.code).end_section();
        auto host = host_with(b);
        State s;
        s.pstats[c.pstat] = c.before;
        s.pstats[21] = 42;
        s.game.partner.kind = 17;
        auto m = started(host, s);
        // The map id has to be set after started(), which creates the machine. A pstat holds one
        // byte, so storing 0x1234 leaves 0x34.
        m.map_id = 0x1234;
        run_to_end(host, m);
        EXPECT_EQ(m.state.pstats[c.pstat], c.after);
    }

    // Trigger 0x320 = 800 and 0xffff lie beyond the bits: nothing changes.
    State s;
    set_trigger(s, 9, true);
    // 799 is the last valid trigger. Having it set would expose a write to 800 that was clamped to
    // the last bit, or an unset of 0xffff that was.
    set_trigger(s, 799, true);
    const auto m = run_code(
        {SET_TRIGGER, 0, 10, 0, UNSET_TRIGGER, 0, 9, 0, SET_TRIGGER, 0, 0x20, 0x03, UNSET_TRIGGER, 0, 0xff, 0xff}, s);
    // run_code worked on a copy, so s can now be turned into the expected result: 10 set, 9
    // cleared. Comparing the whole array also catches stray bits elsewhere.
    set_trigger(s, 10, true);
    set_trigger(s, 9, false);
    EXPECT_EQ(m.state.triggers, s.triggers);
}

TEST(ValueOpcodes, StoreRandomStaysWithinItsMaximum) {
    // The edges of the operand: 0 allows a single result, 1 is the smallest real choice, and 255
    // makes maximum + 1 = 256, which no longer fits in a byte.
    for (std::uint8_t maximum : {0, 1, 255}) {
        SCOPED_TRACE(int{maximum});
        std::set<int> seen;
        State s;
        // A fixed seed makes the whole sequence repeatable, so the checks on the smallest and
        // largest value seen can't fail by chance.
        s.game.rng = 0x1234567;
        for (int i = 0; i < 3000; ++i) {
            ScriptBuilder b;
            b.section(1).raw({STORE_RANDOM, 0, 30, maximum}).end_section();
            auto host = host_with(b);
            auto m = started(host, s);
            run_to_end(host, m);
            // The draw is predicted on a copy of the generator state. psx_rand advances x, so
            // comparing it with the machine's state afterwards shows that the opcode drew exactly
            // once.
            std::uint32_t x = s.game.rng;
            const std::uint32_t draw = game_state::psx_rand(x);
            EXPECT_EQ(m.state.game.rng, x);
            // The draw is scaled to the range instead of taken modulo. With maximum 1, a draw of
            // 16383 gives 32766 >> 15 = 0 and 16384 gives 32768 >> 15 = 1; with maximum 255, a
            // draw of 32767 gives 255.
            EXPECT_EQ(m.state.pstats[30], ((maximum + 1u) * draw) >> 15);
            seen.insert(m.state.pstats[30]);
            // Carrying the state over continues one random sequence; starting from the seed each
            // time would repeat the same draw 3000 times.
            s = m.state;
        }
        // A std::set is sorted, so its first and last elements are the smallest and largest
        // results. Both ends must have been reached, not merely respected.
        EXPECT_EQ(*seen.begin(), 0);
        EXPECT_EQ(*seen.rbegin(), maximum);
        if (maximum == 1) {
            EXPECT_EQ(seen.size(), 2u);
        }
    }
}

// STORE_DATE writes year, day, hour and minute to four pstats in a row with a byte-sized index, so
// from 254 on they land in 254, 255, 0 and 1.
TEST(ValueOpcodes, StoreDateAndCreatureValues) {
    State s;
    s.game.clock.year = 3;
    s.game.clock.day = 29;
    s.game.clock.hour = 23;
    s.game.clock.minute = 59;
    // STORE_ZENDRAK_VALUE takes its index from a pstat. Index 2 finds the 12 in the host's four
    // bytes, while index 9 lies beyond them, so 0 is stored and a line is logged.
    s.pstats[40] = 2;
    s.pstats[41] = 9;
    ScriptBuilder b;
    // The date wraps from pstat 254 to pstat 1.
    b.section(1).raw({STORE_DATE, 254}).raw({STORE_ZENDRAK_VALUE, 0, 40, 50}).raw({STORE_ZENDRAK_VALUE, 0, 41, 51});
    // The copy has to run before END_SECTION, since afterwards the hour stored in pstat 0 could no
    // longer be seen.
    b.raw({COPY_PSTAT, 0, 0, 60}).end_section();  // pstat 0 is put back when the thread ends
    auto host = host_with(b);
    host.creature_bytes = {10, 11, 12, 13};
    auto m = started(host, s);
    run_to_end(host, m);
    EXPECT_EQ(m.state.pstats[254], 3);
    EXPECT_EQ(m.state.pstats[255], 29);
    EXPECT_EQ(m.state.pstats[60], 23);
    EXPECT_EQ(m.state.pstats[1], 59);
    EXPECT_EQ(m.state.pstats[50], 12);
    EXPECT_EQ(m.state.pstats[51], 0);
    // The + 6 is the distance to the second STORE_ZENDRAK_VALUE: two bytes of STORE_DATE and four
    // of the first STORE_ZENDRAK_VALUE. The list holds one line, so the lookup that succeeded
    // logged nothing.
    EXPECT_EQ(host.logs, std::vector<std::string>{fmt::format("STORE_ZENDRAK_VALUE at 0x{:x}: no Zendrak table",
                                                              b.offset_of("\x01section 0") + 6)});
}

TEST(ValueOpcodes, BagMoneyMeritAndCards) {
    // Each row checks money and merit together, so an opcode that touched the wrong one would
    // fail. The limits are 999999 and 9999: 998000 + 5000 would be 1003000 and is cut to 999999.
    struct Case {
        const char* what;
        Bytes code;
        std::int32_t money_before, money_after;
        std::int16_t merit_before, merit_after;
    } money_cases[] = {
        {"add money", op_d(ADD_MONEY, 0, 300), 1000, 1300, 0, 0},
        {"add money caps", op_d(ADD_MONEY, 0, 5000), 998000, 999999, 0, 0},
        {"reduce money", op_d(REDUCE_MONEY, 0, 300), 1000, 700, 0, 0},
        {"reduce money stops at 0", op_d(REDUCE_MONEY, 0, 3000), 1000, 0, 0, 0},
        {"set merit", op_b_w(SET_MERIT, 0, 1234), 0, 0, 7, 1234},
        {"set merit caps", op_b_w(SET_MERIT, 0, 12000), 0, 0, 7, 9999},
        {"add merit caps", op_b_w(ADD_MERIT, 0, 20), 0, 0, 9990, 9999},
        {"reduce merit", op_b_w(REDUCE_MERIT, 0, 10), 0, 0, 25, 15},
        {"reduce merit stops at 0", op_b_w(REDUCE_MERIT, 0, 10), 0, 0, 5, 0},
    };
    for (const auto& c : money_cases) {
        SCOPED_TRACE(c.what);
        State s;
        s.game.money = c.money_before;
        s.game.merit = c.merit_before;
        const auto m = run_code(c.code, s);
        EXPECT_EQ(m.state.game.money, c.money_after);
        EXPECT_EQ(m.state.game.merit, c.merit_after);
    }

    struct CardCase {
        const char* what;
        std::uint8_t op, card, before, after;
    } card_cases[] = {
        {"give", GIVE_CARD, 4, 0, 1},
        {"give to an odd card", GIVE_CARD, 5, 3, 4},
        {"give at 9 stays 9", GIVE_CARD, 4, 9, 9},
        {"take", TAKE_CARD, 65, 2, 1},
        {"take at 0 stays 0", TAKE_CARD, 65, 0, 0},
    };
    for (const auto& c : card_cases) {
        SCOPED_TRACE(c.what);
        State s;
        set_card_count(s, c.card, c.before);
        // Two card counts share a byte, and flipping the lowest bit of the number finds the
        // partner: 4 and 5, or 65 and 64. The partner's 7 must survive, including when a count
        // stops at 0 or 9.
        set_card_count(s, c.card ^ 1, 7);  // the card sharing the byte
        const auto m = run_code({c.op, c.card}, s);
        EXPECT_EQ(card_count(m.state, c.card), c.after);
        EXPECT_EQ(card_count(m.state, c.card ^ 1), 7);
    }
    State s;
    // 0x99 puts a 9 in both halves of every byte, so a take that strayed into the array would show
    // as a lower count. Card 65 is the last valid one; 66 and 200 must change nothing.
    s.cards.fill(0x99);
    EXPECT_EQ(run_code({GIVE_CARD, 66, TAKE_CARD, 66, TAKE_CARD, 200}, s).state.cards, s.cards);

    // The bag: trigger 0 tells whether the bag took the item.
    State bag;
    // The trigger starts out set, so the first run proves that a successful GIVE_ITEM clears it.
    // The second run shows the bag of size 2 refusing a third kind of item and setting it again.
    set_trigger(bag, 0, true);
    auto m = run_code({SET_INVENTORY_SIZE, 2, GIVE_ITEM, 0, 7, 3, GIVE_ITEM, 0, 8, 1}, bag);
    EXPECT_FALSE(trigger(m.state, 0));
    EXPECT_EQ(m.state.game.inventory.count_of(7), 3);
    // This run starts from the same empty bag and not from the previous result, so item 7 ends at
    // 3 - 2 = 1. The REMOVE_ITEM after the refusal leaves trigger 0 set.
    m = run_code(
        {SET_INVENTORY_SIZE, 2, GIVE_ITEM, 0, 7, 3, GIVE_ITEM, 0, 8, 1, GIVE_ITEM, 0, 9, 1, REMOVE_ITEM, 0, 7, 2}, bag);
    EXPECT_TRUE(trigger(m.state, 0));
    EXPECT_EQ(m.state.game.inventory.count_of(9), 0);
    EXPECT_EQ(m.state.game.inventory.count_of(7), 1);
    EXPECT_EQ(m.state.game.inventory.size, 2);
}

// ---- Partner and dates ----

TEST(PartnerOpcodes, StatsMovesAndConditions) {
    State s;
    // This is the value offense is expected to stop at: 990 + 50 would be 1040. HP in contrast
    // stops at the partner's own max_hp, and happiness at -100, since -80 - 30 would be -110.
    s.game.exe_word_table[0] = 999;
    s.game.partner.offense = 990;
    s.game.partner.max_hp = 1000;
    s.game.partner.hp = 990;
    s.game.partner.happiness = -80;
    s.game.partner.condition = 0x1ff;
    const auto m = run_code(
        {ADD_STAT, 0, 50,         0,  ADD_STAT,   6,  50,         0,  REDUCE_STAT,      9,   30, 0, SET_STAT, 10,
         44,       0, LEARN_MOVE, 48, LEARN_MOVE, 57, LEARN_MOVE, 64, REMOVE_CONDITION, 0x0f},
        s);
    const auto& p = m.state.game.partner;
    EXPECT_EQ(p.offense, 999);
    EXPECT_EQ(p.hp, 1000);
    EXPECT_EQ(p.happiness, -100);
    EXPECT_EQ(p.discipline, 44);
    // Three moves are taught but four bits are expected: 44 and 55 come along with 48 and 57, and
    // move 64 leaves no trace. The 1ull is needed because these shifts go beyond 31 bits.
    EXPECT_EQ(learned_set(m.state), (1ull << 44) | (1ull << 48) | (1ull << 55) | (1ull << 57));
    // REMOVE_CONDITION clears the bits of its mask and keeps the rest: 0x1ff without 0x0f is
    // 0x1f0.
    EXPECT_EQ(p.condition, 0x1f0u);
}

// The percentage is taken of the maximum HP and not of what is left: 50 % of 1000 takes 800 down
// to 300. Damage never kills, so 900 against 300 HP leaves 1, but a partner already at 0 isn't
// raised to 1.
TEST(PartnerOpcodes, DealDamage) {
    struct Case {
        const char* what;
        std::uint8_t percent;
        std::int16_t max_hp, hp, after;
        std::int32_t printed;
    } cases[] = {
        {"100 % leaves 1 HP", 100, 1000, 1000, 1, 999}, {"half of max HP", 50, 1000, 800, 300, 500},
        {"more than is left", 90, 1000, 300, 1, 299},   {"0 %", 0, 1000, 300, 300, 0},
        {"no HP stays at 0", 100, 1000, 0, 0, 0},       {"1 HP stays at 1", 100, 1000, 1, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        State s;
        // The operand of DEAL_DAMAGE is the number of a pstat, and the percentage is read from
        // there.
        s.pstats[60] = c.percent;
        s.game.partner.max_hp = c.max_hp;
        s.game.partner.hp = c.hp;
        testing::internal::CaptureStdout();
        const auto m = run_code({DEAL_DAMAGE, 60}, s);
        // The capture is ended before the checks, so that their own failure messages aren't
        // swallowed.
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(m.state.game.partner.hp, c.after);
        // The printed amount is the HP really lost: 299 in the "more than is left" case, although
        // 90 % would have been 900.
        EXPECT_EQ(out, fmt::format("Partner: scripted damage {} (the number is not drawn)\n", c.printed));
    }
}

TEST(DateOpcodes, AddAndTakeMinutes) {
    struct Date {
        std::uint8_t year, day, hour, minute;
        // The defaulted comparison covers all four fields, so one check compares a whole date.
        bool operator==(const Date&) const = default;
    };
    // A year has 30 days numbered from 0, so 31 minutes before 00:30 on the first day of year 2 is
    // 23:59 on day 29 of year 1. Results are held between 0/0 00:00 and 254/29 23:59, and a start
    // date already past the latest is pulled back even when 0 minutes are added.
    struct Case {
        const char* what;
        std::uint8_t op;
        std::int32_t minutes;
        Date before, after;
    } cases[] = {
        {"take 10 from 00:05", 57, 10, {0, 0, 0, 5}, {0, 0, 0, 0}},
        {"take to exactly 1 minute", 57, 4, {0, 0, 0, 5}, {0, 0, 0, 1}},
        {"take across a year", 57, 31, {2, 0, 0, 30}, {1, 29, 23, 59}},
        {"add 60 to 23:30 of the last day", 56, 60, {3, 29, 23, 30}, {4, 0, 0, 30}},
        {"add a day", 56, 1440, {0, 5, 12, 0}, {0, 6, 12, 0}},
        {"add past the latest date", 56, 1000000, {250, 0, 0, 0}, {254, 29, 23, 59}},
        {"the latest date itself", 56, 0, {254, 29, 23, 59}, {254, 29, 23, 59}},
        {"a pstat date past the latest", 56, 0, {255, 0, 0, 0}, {254, 29, 23, 59}},
        {"add a negative amount below 0", 56, -100, {0, 0, 0, 5}, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        State s;
        // The operand 70 names the first of four consecutive pstats, and the result is written
        // back to the same four.
        s.pstats[70] = c.before.year;
        s.pstats[71] = c.before.day;
        s.pstats[72] = c.before.hour;
        s.pstats[73] = c.before.minute;
        const auto m = run_code(op_d(c.op, 70, c.minutes), s);
        const auto& p = m.state.pstats;
        EXPECT_EQ((Date{p[70], p[71], p[72], p[73]}), c.after);
    }
}

TEST(DateOpcodes, CompareDate) {
    // The date in the pstats stands on the left of the comparison. Both sides are compared as
    // total time, not field by field: 200 days are longer than 1 year, 2 days and some hours, so
    // "greater" is false although year 1 is above year 0.
    struct Case {
        std::uint8_t code;
        std::array<std::uint8_t, 4> operand;
        bool result;
    } cases[] = {
        {0, {1, 2, 3, 4}, true},     {1, {1, 2, 3, 4}, false},   {2, {1, 2, 3, 4}, true},
        {4, {1, 2, 3, 4}, false},    {4, {1, 2, 3, 3}, true},    {5, {1, 2, 4, 0}, true},
        {3, {0, 29, 23, 59}, false}, {4, {0, 200, 0, 0}, false},  // an operand day of 200 counts in full
        {6, {1, 2, 3, 4}, false},    {7, {0, 0, 0, 0}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(
            fmt::format("code {} operand {} {} {} {}", c.code, c.operand[0], c.operand[1], c.operand[2], c.operand[3]));
        State s;
        s.pstats[80] = 1;
        s.pstats[81] = 2;
        s.pstats[82] = 3;
        s.pstats[83] = 4;
        // The trigger starts as the opposite of the expected answer, so the opcode must really
        // write it, both when setting and when clearing.
        set_trigger(s, 500, !c.result);
        const auto& d = c.operand;
        // 0xf4, 0x01 is trigger 500, low byte first. It is followed by the comparison code and the
        // four bytes of the date.
        const auto m = run_code({COMPARE_DATE, 80, 0xf4, 0x01, c.code, d[0], d[1], d[2], d[3], 0}, s);
        EXPECT_EQ(trigger(m.state, 500), c.result);
    }
}

// From day 0, 08:00 to day 1, 10:30 is 26 and a half hours. The lifetime is charged for whole
// hours, so it drops by 26.
TEST(DateOpcodes, AdvanceToDateAt) {
    State s;
    s.pstats[90] = 0;
    s.pstats[91] = 1;
    s.pstats[92] = 10;
    s.pstats[93] = 30;
    s.game.clock.day = 0;
    s.game.clock.hour = 8;
    s.game.partner.lifetime = 100;
    const auto m = run_code({ADVANCE_TO_DATE_AT, 90}, s);
    const auto& clock = m.state.game.clock;
    EXPECT_EQ(clock.day, 1);
    EXPECT_EQ(clock.hour, 10);
    EXPECT_EQ(clock.minute, 30);
    // The frame counter follows the time of day at 20 frames a minute and 1200 an hour, which
    // gives 12600 for 10:30. A clock changed without it would disagree with itself.
    EXPECT_EQ(clock.frame, 10 * 1200 + 30 * 20);
    EXPECT_EQ(m.state.game.partner.lifetime, 100 - 26);  // 26 whole hours
    EXPECT_EQ(m.state.pstats[28], 1);                    // the day changed
}

// ---- CALL_ROUTINE ----

TEST(CallRoutine, NumberValueAndKeeperSections) {
    State s;
    s.pstats[243] = 1;
    s.pstats[244] = 2;
    ScriptBuilder b;
    b.section(1).raw({CALL_ROUTINE, 30, CALL_ROUTINE, 31, CALL_ROUTINE, 31});
    // Both pstats are zeroed before routine 56, so the values checked below can only come from
    // points.
    b.raw({SET_PSTAT, 0, 243, 0, SET_PSTAT, 0, 244, 0, CALL_ROUTINE, 56}).end_section();
    auto host = host_with(b);
    auto m = started(host, s);
    m.points = 7;
    run_to_end(host, m);
    // Pstats 243 and 244 are the high and low byte of a number: 1 * 256 + 2 = 258, and twice that
    // is 516. The 7 from before is gone. Split again, 516 is 2 * 256 + 4, hence the 2 and 4 below.
    EXPECT_EQ(m.points, 516u);
    EXPECT_EQ(m.state.pstats[243], 2);
    EXPECT_EQ(m.state.pstats[244], 4);

    // The section depends on the type the host reports for the NPC in pstat 254. An unlisted type
    // such as 99 and an NPC without a type both fall back to 1220, while id 255 gets 1230 without
    // the host being asked.
    struct Case {
        std::uint8_t id;
        std::optional<std::uint8_t> type;
        std::int16_t section;
    } cases[] = {{255, std::nullopt, 1230}, {12, 153, 1221}, {12, 128, 1229},
                 {12, 170, 1227},           {12, 99, 1220},  {12, std::nullopt, 1220}};
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt::format("id {} type {}", c.id, c.type.value_or(0)));
        ScriptBuilder k;
        // The delay holds the thread after the routine, so the keeper fields are read while the
        // section is still running.
        k.section(1).raw({SET_PSTAT, 0, 254, c.id, CALL_ROUTINE, 15}).delay(5).end_section();
        auto h = host_with(k);
        if (c.type) h.npc_types[c.id] = *c.type;
        auto t = started(h);
        ASSERT_TRUE(run_frame(h, t));
        EXPECT_EQ(t.keeper_section, c.section);
        EXPECT_EQ(t.keeper_section_set, 1);
        EXPECT_EQ(h.calls_starting("npc_type").size(), c.id == 255 ? 0u : 1u);
    }
    ScriptBuilder k;
    k.section(1).raw({CALL_ROUTINE, 15, CALL_ROUTINE, 16}).delay(5).end_section();
    auto h = host_with(k);
    auto t = started(h);
    ASSERT_TRUE(run_frame(h, t));
    // Routine 16 clears the flag but leaves the number, so code that reads keeper_section must
    // look at keeper_section_set first.
    EXPECT_EQ(t.keeper_section_set, 0);
    EXPECT_EQ(t.keeper_section, 1220);  // pstat 254 = 0 names no NPC
}

TEST(CallRoutine, StateRoutines) {
    State s;
    // Routines 12 and 13 take the item number from pstat 254: 12 removes one piece of item 6, and
    // 13 removes all of them while item 7 keeps its 5.
    s.pstats[254] = 6;
    s.game.inventory.size = 3;
    ASSERT_TRUE(s.game.inventory.add_item(6, 5));
    ASSERT_TRUE(s.game.inventory.add_item(7, 5));
    auto m = run_code({CALL_ROUTINE, 12, CALL_ROUTINE, 33, CALL_ROUTINE, 25, CALL_ROUTINE, 35, CALL_ROUTINE, 39}, s);
    EXPECT_EQ(m.state.game.inventory.count_of(6), 4);
    for (std::uint32_t t : {37u, 38u, 39u}) EXPECT_TRUE(trigger(m.state, t)) << t;
    EXPECT_EQ(m.state.pstats[2], 33);
    EXPECT_EQ(m.state.pstats[3], 22);
    EXPECT_EQ(m.state.pstats[0], 6);  // the thread's end puts back the mode routine 25 chose
    // s wasn't changed by the first run, so routine 13 starts again from five pieces.
    m = run_code({CALL_ROUTINE, 13}, s);
    EXPECT_EQ(m.state.game.inventory.count_of(6), 0);
    EXPECT_EQ(m.state.game.inventory.count_of(7), 5);
}

TEST(CallRoutine, HostRoutinesEventsAndYields) {
    struct Case {
        const char* what;
        std::uint8_t routine;
        // These decide how far an unknown routine gets. The host is offered it first; if it
        // declines, it is asked to start a scene event; if that fails too, the call is logged and
        // the script simply continues.
        std::set<std::uint8_t> handled, events;
        std::vector<std::string> calls;  // the routine's host calls
        bool ends_frame;
        WaitState wait;
    } cases[] = {
        {"19 goes to the host and ends the frame", 19, {}, {}, {"call_routine 19"}, true, WaitState::Running},
        {"20 likewise", 20, {20}, {}, {"call_routine 20"}, true, WaitState::Running},
        {"21 adds a journey", 21, {}, {}, {"add_journey 4 5"}, true, WaitState::Running},
        {"55 stops an animation", 55, {}, {}, {"stop_actor_animation 9"}, true, WaitState::Running},
        {"handled by the host", 45, {45}, {}, {"call_routine 45"}, false, WaitState::Running},
        {"a scene event", 29, {}, {29}, {"call_routine 29", "start_scene_event 29"}, true, WaitState::HostRoutine},
        {"nobody",
         200,
         {},
         {},
         {"call_routine 200", "start_scene_event 200", "log: CALL_ROUTINE 0xc8 at script 1 0x8 not modelled"},
         false,
         WaitState::Running},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptBuilder b;
        // The SET_PSTAT behind the call is a probe: it runs within the first frame unless the
        // routine ended that frame.
        b.section(1).raw({CALL_ROUTINE, c.routine}).raw({SET_PSTAT, 0, kResult, 1}).end_section();
        auto host = host_with(b);
        host.host_routines = c.handled;
        host.scene_events = c.events;
        State s;
        // Routine 21 reads the two ends of the journey from pstats 247 and 248, and routine 55 the
        // actor from 254.
        s.pstats[247] = 4;
        s.pstats[248] = 5;
        s.pstats[254] = 9;
        auto m = started(host, s);
        // Starting the section already records host calls; they are dropped so that the list holds
        // the calls of the frame alone.
        host.calls.clear();
        // Exactly one frame is run. Running to the end would let the probe execute in a later
        // frame and hide the yield.
        ASSERT_TRUE(run_frame(host, m));
        std::vector<std::string> calls;
        for (const auto& call : host.calls)
            if (!call.starts_with("mirror_text_values") && !call.starts_with("clear_dialogue")) calls.push_back(call);
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(m.state.pstats[kResult], c.ends_frame ? 0 : 1);
        EXPECT_EQ(m.wait, c.wait);
        if (c.wait == WaitState::HostRoutine) {
            // The machine keeps the routine's number while it waits, which identifies the event it
            // is waiting for.
            EXPECT_EQ(m.wait_arg, c.routine);
        }
    }
}

TEST(CallRoutine, DiscardChooserAndCountersWait) {
    State s;
    set_trigger(s, 3, true);
    s.pstats[254] = 0x21;
    ScriptBuilder b;
    b.section(1).raw({CALL_ROUTINE, 0}).end_section();
    auto host = host_with(b);
    auto m = started(host, s);
    ASSERT_TRUE(run_frame(host, m));
    EXPECT_EQ(m.wait, WaitState::Discard);
    // This must be an ASSERT, because the next lines dereference the optional.
    ASSERT_TRUE(m.discard);
    EXPECT_TRUE(m.discard->cancel);
    EXPECT_EQ(m.discard->item, 0x21);

    // A tournament registration that stands opens no schedule counter.
    State registered;
    set_trigger(registered, 37, true);
    RecordingHost used;
    // run_code also checks that the thread ends, so trigger 37 must let routine 18 return without
    // leaving the machine in a wait.
    run_code({CALL_ROUTINE, 18}, registered, &used);
    EXPECT_TRUE(used.logs.empty());
}

TEST(CallRoutine, MedalCheckShowsTheMedalText) {
    // MAPHEAD section 1243: line t's word at offset + 4t + 2.
    ScriptBuilder head;
    head.section(1243).u16(0).u16(0x40).u16(0).u16(0x50).u16(0).u16(0x60);
    const Bytes maphead = head.build();
    const std::uint16_t section_at = head.offset_of("\x01section 0");
    ASSERT_EQ(*bytes::u16_at(maphead, section_at + 4 * 1 + 2), 0x50);

    ScriptBuilder b;
    b.section(1).raw({CALL_ROUTINE, 22}).end_section();
    State s;
    // All five triggers from 21 to 25 are set to earn medal 1. Trigger 365 then records that it
    // was given, which is what the second run below relies on.
    for (std::uint32_t t = 21; t <= 25; ++t) set_trigger(s, t, true);
    auto host = host_with(b, maphead);
    auto m = started(host, s);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(run_frame(host, m));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "script: Medal: 1 (medal 0x1)\n");
    EXPECT_TRUE(trigger(m.state, 365));
    EXPECT_EQ(m.wait, WaitState::Medals);
    EXPECT_EQ(m.speaker, kNobody);
    EXPECT_EQ(host.calls_starting("show_text"), std::vector<std::string>{"show_text 0 0x52 255"});

    // Given already: nothing is shown and the section goes on.
    auto again = host_with(b, maphead);
    // Starting from the state after the award carries trigger 365 over. With no medal text to wait
    // for, the thread can run to its end.
    auto m2 = started(again, m.state);
    run_to_end(again, m2);
    EXPECT_TRUE(again.calls_starting("show_text").empty());

    // The host of the set-up scripts prints nothing.
    auto quiet = host_with(b, maphead);
    auto m4 = started(quiet, s);
    testing::internal::CaptureStdout();
    // run_frame_alt takes the scripts and not the host. The award itself must not differ: the same
    // wait and the same trigger.
    const auto alt = run_frame_alt(m4, quiet.scripts(), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    ASSERT_TRUE(alt);
    EXPECT_EQ(alt->wait, WaitState::Medals);
    EXPECT_TRUE(trigger(m4.state, 365));

    // A MAPHEAD without the section fails the frame.
    auto bare = host_with(b);
    auto m3 = started(bare, s);
    // The section is looked up when the medal is due, so starting the script still works and the
    // error arrives with the frame. 0x4db is 1243.
    const auto frame = run_frame(bare, m3);
    ASSERT_FALSE(frame);
    EXPECT_EQ(frame.error().message, "MAPHEAD has no section 0x4db");
}

// ---- Doors ----

TEST(DoorOpcode, MovesOnlyTheDoorsOfTheMap) {
    // The last byte is a signed direction, so 0xFF arrives as -1. With two doors, 1 and 0 are
    // valid and 2 is one past the end; with none, all three calls are dropped without a log line.
    ScriptBuilder b;
    b.section(1).raw({ROTATE_3D_OBJECT, 1, 0, 0xFF}).raw({ROTATE_3D_OBJECT, 2, 0, 1}).raw({ROTATE_3D_OBJECT, 0, 0, 1});
    b.end_section();
    for (const std::size_t doors : {std::size_t{0}, std::size_t{2}}) {
        auto host = host_with(b);
        host.doors = doors;
        auto m = started(host);
        run_to_end(host, m);
        const std::vector<std::string> want =
            doors == 0 ? std::vector<std::string>{} : std::vector<std::string>{"rotate_door 1 -1", "rotate_door 0 1"};
        EXPECT_EQ(host.calls_starting("rotate_door"), want) << doors;
        EXPECT_TRUE(host.logs.empty());  // carried out, not logged as not modelled
    }
}

// ---- A small quest ----

TEST(Scripts, AQuestRunsToItsEnd) {
    // Unless the quest is done (trigger 200): pay 300, get two of item 5,
    // mark the quest done, and say so in pstat 120.
    ScriptBuilder b;
    b.section(1);
    b.raw({IF, 0}).raw(cond_trigger(0x00, 200)).raw({0x10, 0}).address_of("done").raw({IF, 0});
    // Code 5 is "less than", so exactly 300 is enough to pay. The poor branch has to be taken
    // before REDUCE_MONEY, which would otherwise stop at 0 and hand out the items anyway.
    b.raw({IF, 0}).raw(cond_money(5, 300)).raw({0x10, 0}).address_of("poor").raw({IF, 0});
    b.raw(op_d(REDUCE_MONEY, 0, 300));
    b.raw({GIVE_ITEM, 0, 5, 2});
    b.raw({SET_TRIGGER, 0, 200, 0});
    b.raw({SET_PSTAT, 0, 120, 1});
    b.raw({CALL_ROUTINE, 0x77});
    b.end_section();
    // The code ahead of this label ends its section, so "poor" and "done" are reached through
    // their jumps alone.
    b.label("poor").raw({SET_PSTAT, 0, 120, 2}).end_section();
    b.label("done").raw({SET_PSTAT, 0, 120, 3}).end_section();

    State s;
    s.game.money = 1000;
    s.game.inventory.size = 4;
    auto host = host_with(b);
    host.host_routines = {0x77};
    auto m = started(host, s);
    ASSERT_TRUE(run_frame(host, m));
    EXPECT_TRUE(m.stopped);
    // The complete list of calls, starting with the one made by start_section. The text values are
    // mirrored before the script pays, hence 1000 and not 700; 119 is 0x77.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"clear_script_requests", "mirror_text_values 1000 0 0",
                                                    "call_routine 119", "clear_dialogue"}));
    EXPECT_EQ(m.state.game.money, 700);
    EXPECT_EQ(m.state.game.inventory.count_of(5), 2);
    EXPECT_TRUE(trigger(m.state, 200));
    // A cleared trigger 0 means that the bag accepted the items.
    EXPECT_FALSE(trigger(m.state, 0));
    EXPECT_EQ(m.state.pstats[120], 1);

    // The second time the quest is done.
    start_section(m, host, 1, 1, 0);
    // The machine still holds the state of the first run, so trigger 200 sends it to "done" and
    // the 300 isn't charged twice.
    ASSERT_TRUE(run_frame(host, m));
    EXPECT_EQ(m.state.game.money, 700);
    EXPECT_EQ(m.state.pstats[120], 3);

    // Too poor.
    State poor;
    // One below the price, the closest amount that must still be refused.
    poor.game.money = 299;
    auto h2 = host_with(b);
    auto m2 = started(h2, poor);
    run_to_end(h2, m2);
    EXPECT_EQ(m2.state.pstats[120], 2);
    EXPECT_EQ(m2.state.game.money, 299);
}

}  // namespace
}  // namespace kq::vm
