/*
 * Runs hand-assembled scripts through the interpreter and checks the machine state they leave:
 * accumulator, value stack, call frames, result word and slot memory. Most cases build a script
 * whose offsets are noted beside it, install it in slot 0, seed its data words and run it from the
 * segment's start. Jumps and calls use those offsets, so changing the length of an instruction
 * means recounting the ones after it. Errors are compared as whole values, including the address
 * or opcode they report.
 */
#include <climits>
#include <gtest/gtest.h>

#include "formats/effects/efe_engine.hpp"
#include "support/efe_builder.hpp"
#include "support/psx_rng.hpp"

namespace kq::efe_engine {
namespace {

using test::CellHost;
using test::EfeBlock;
using test::EfeCode;

// Start of slot 0's segment. Each further slot lies 0x10000 higher.
constexpr std::uint32_t kSeg = 0x10000000;
// The data begins at 256, clear of the scripts, so seeding a word does not overwrite code.
constexpr std::int16_t kV = 256;  // data words used by the scripts
constexpr std::int16_t kX = 260;
constexpr std::int16_t kC = 264;

// The instance count becomes the number of instance records in the slot. Scripts that neither
// spawn nor return to an instance can do with 0.
EfeEngine engine_for(const EfeCode& code, std::uint32_t instances = 0) {
    EfeBlock block = EfeBlock::with_code(code, 512);
    block.header.sub_effect_count = instances;
    return test::engine_with(block);
}

// A new host for each run, so no random state carries over from one run to the next. The value
// returned on success is the engine's result word.
EfeResult<std::int32_t> run(EfeEngine& engine, std::uint32_t start = kSeg) {
    CellHost host;
    return engine.run_script(start, host);
}

TEST(EfeInterpreter, StartZeroRunsNothing) {
    EfeCode code;
    code.set(5).end();
    EfeEngine engine = engine_for(code);
    // Start address 0 still resets the accumulator, the value stack and the calls, but leaves the
    // result word as it was.
    engine.result = 42;
    engine.values = {1, 2};
    EXPECT_EQ(*run(engine, 0), 42);
    EXPECT_EQ(engine.accumulator, 0);
    EXPECT_TRUE(engine.values.empty());
    EXPECT_EQ(engine.calls, (std::vector<CallFrame>{CallFrame{}}));
}

TEST(EfeInterpreter, EveryEndEncodingStops) {
    for (std::uint8_t opcode : {5, 6, 8}) {
        EfeCode code;
        // The second load must not run: an accumulator of 9 would mean that the opcode did not
        // stop the script.
        code.set(7).end(opcode).set(9).end();
        EfeEngine engine = engine_for(code);
        ASSERT_TRUE(run(engine).has_value()) << int(opcode);
        EXPECT_EQ(engine.accumulator, 7) << int(opcode);
        EXPECT_EQ(engine.pc, 0u);
    }
}

// Counts the word at kC down from `start` by one per loop: 2 (start + 1) + 2
// instructions in all.
EfeEngine countdown(std::int32_t start) {
    EfeCode code;
    code.set(-1);              // 0
    code.apply(1, kC, 4);      // 6: C += -1
    // Jumps to the addition and not to the load before it, so each loop costs two instructions.
    // From start 0 the word goes to -1 in one loop: load, add, branch, end, four in all.
    code.branch(4, kC, 4, 6);  // 12: C > -1: loop
    code.end();                // 22
    EfeEngine engine = engine_for(code);
    EXPECT_TRUE(engine.store(kSeg + kC, 4, start).has_value());
    return engine;
}

TEST(EfeInterpreter, StepLimitIsExactlyOneMillion) {
    // 2 x (499,998 + 1) + 2 = 1,000,000, so the end instruction itself still fits within the
    // limit.
    EfeEngine exact = countdown(499'998);  // 1,000,000 instructions, the last one the end
    const auto done = run(exact);
    ASSERT_TRUE(done.has_value()) << describe(done.error());
    EXPECT_EQ(*exact.load(kSeg + kC, 4), -1);

    EfeEngine over = countdown(499'999);  // two more
    EXPECT_EQ(run(over).error(), EfeError::decode("script does not stop"));
    // The 1,000,000th instruction was the 500,000th subtraction; memory stays written.
    EXPECT_EQ(*over.load(kSeg + kC, 4), -1);

    EfeCode forever;
    // Jumps to itself; the step limit is all that ends it.
    forever.jump(0);
    EfeEngine endless = engine_for(forever);
    EXPECT_EQ(run(endless).error(), EfeError::decode("script does not stop"));
}

TEST(EfeInterpreter, Operators) {
    struct Case {
        std::uint8_t operation;
        std::int32_t v, x;
        std::uint8_t width;
        std::int32_t stored;
    };
    // Operators 0 to 7 are set, add, subtract, multiply, divide, remainder, shift left and shift
    // right, with the memory word on the left. Overflow wraps. Dividing by 0 gives -1, or 1 for a
    // negative word, and the remainder by 0 is the word itself. Shifts use the count modulo 32, so
    // 33 shifts by 1 and 3 becomes 6. The right shift keeps the sign.
    const Case cases[] = {
        {0, 5, -9, 4, -9},
        {1, INT_MAX, 1, 4, INT_MIN},
        {2, INT_MIN, 1, 4, INT_MAX},
        {3, 0x10000, 0x10001, 4, 0x10000},
        {3, -3, 7, 4, -21},
        {4, 5, 0, 4, -1},
        {4, 0, 0, 4, -1},
        {4, -5, 0, 4, 1},
        {4, -7, 2, 4, -3},
        {4, INT_MIN, -1, 4, INT_MIN},
        {5, 17, 0, 4, 17},
        {5, 17, -1, 4, 0},
        {5, -7, 2, 4, -1},
        {5, 7, -2, 4, 1},
        {6, 3, 33, 4, 6},
        {6, 1, 31, 4, INT_MIN},
        {7, -16, 2, 4, -4},
        {7, INT_MIN, 63, 4, -1},
        {1, 100, 100, 1, -56},     // one byte: 200 wraps
        {1, 32767, 1, 2, -32768},  // two bytes
    };
    for (const Case& c : cases) {
        EfeCode code;
        code.load(kX, 4).apply(c.operation, kV, c.width).end();
        EfeEngine engine = engine_for(code);
        // Fills the whole word first, so that bytes beyond the operand's width keep a known
        // pattern for the check below.
        ASSERT_TRUE(engine.store(kSeg + kV, 4, 0x55555555).has_value());
        ASSERT_TRUE(engine.store(kSeg + kV, c.width, c.v).has_value());
        ASSERT_TRUE(engine.store(kSeg + kX, 4, c.x).has_value());
        const auto done = run(engine);
        ASSERT_TRUE(done.has_value()) << int(c.operation) << describe(done.error());
        EXPECT_EQ(*engine.load(kSeg + kV, c.width), c.stored) << int(c.operation) << " " << c.v << " " << c.x;
        EXPECT_EQ(engine.accumulator, c.x);  // the accumulator is unchanged
        if (c.width < 4) {
            // Only `width` bytes are written.
            EXPECT_EQ(*engine.load(kSeg + kV + c.width, 1), 0x55);
        }
    }
    EfeCode bad;
    // 8 is the first number after the last operator. It fails when it is run, not when the effect
    // is installed.
    bad.set(1).apply(8, kV, 4).end();
    EfeEngine engine = engine_for(bad);
    EXPECT_EQ(run(engine).error(), EfeError::decode("operator 8"));
}

TEST(EfeInterpreter, Comparisons) {
    struct Case {
        std::uint8_t comparison;
        std::int32_t v, x;
        bool taken;
    };
    // Comparisons 0 to 5 are equal, not equal, less, at most, greater and at least, read as "word
    // against accumulator". The pair INT_MIN and INT_MAX guards against comparing by subtraction:
    // the difference wraps to 1 and would look positive.
    const Case cases[] = {
        {0, 3, 3, true},  {0, 3, 4, false},   {1, 3, 4, true},   {1, 3, 3, false},
        {2, -1, 0, true}, {2, 0, 0, false},   {3, 0, 0, true},   {3, 1, 0, false},
        {4, 1, -1, true}, {4, -1, -1, false}, {5, -1, -1, true}, {5, INT_MIN, INT_MAX, false},
    };
    for (const Case& c : cases) {
        EfeCode code;
        code.load(kX, 4);                      // 0
        // A taken branch lands on the load of 20. One not taken falls through to the load of 10
        // and stops at the end behind it.
        code.branch(c.comparison, kV, 4, 24);  // 6
        code.set(10).end();                    // 16, 22
        code.set(20).end();                    // 24
        EfeEngine engine = engine_for(code);
        ASSERT_TRUE(engine.store(kSeg + kV, 4, c.v).has_value());
        ASSERT_TRUE(engine.store(kSeg + kX, 4, c.x).has_value());
        ASSERT_TRUE(run(engine).has_value());
        EXPECT_EQ(engine.accumulator, c.taken ? 20 : 10) << int(c.comparison) << " " << c.v << " " << c.x;
    }
    EfeCode bad;
    bad.branch(6, kV, 4, 0).end();
    EfeEngine engine = engine_for(bad);
    EXPECT_EQ(run(engine).error(), EfeError::decode("comparison 6"));
}

TEST(EfeInterpreter, LoadsChooseTheirBase) {
    // Base-relative and segment-relative operands, the indexed load and the
    // pushed addresses, all in slot 2.
    EfeBlock block = EfeBlock::with_code(EfeCode()
                                             .load(4, 2, false)
                                             .push(0)
                                             .pop_store(kX)
                                             .indexed(kV, 2, 8, 1, false)
                                             .push_address(-2, false)
                                             .push_address(16, true)
                                             .push_load(0, 1, false)
                                             .end(),
                                         512);
    EfeEngine engine = EfeEngine::create(test::synthetic_sine_table());
    ASSERT_TRUE(engine.install_effect(2, block.record()).has_value());
    engine.current_slot = 2;
    const std::uint32_t seg = 0x10020000;
    // The base lies 300 into the segment, so an operand that picks the wrong base reads a
    // different word.
    engine.base = seg + 300;
    ASSERT_TRUE(engine.store(seg + 300, 1, -3).has_value());         // byte at base + 0
    ASSERT_TRUE(engine.store(seg + 304, 2, -1234).has_value());      // base + 4
    ASSERT_TRUE(engine.store(seg + 308, 1, 1).has_value());          // index at base + 8
    ASSERT_TRUE(engine.store(seg + kV + 2, 2, 0x7777).has_value());  // element 1 of the array
    ASSERT_TRUE(engine.store(seg + kX, 4, 99).has_value());
    ASSERT_TRUE(run(engine, seg).has_value());
    EXPECT_EQ(*engine.load(seg + kX, 4), 0);  // popped 0 into the segment word
    // The index byte at base + 8 holds 1 and elements are two bytes wide, so the load reads the
    // half-word at kV + 1 x 2.
    EXPECT_EQ(engine.accumulator, 0x7777);
    // Pushed addresses are complete, slot included: base - 2 is segment + 298, while 16 counts
    // from the segment. The last value is a single byte, extended with its sign to -3.
    EXPECT_EQ(engine.values, (std::vector<std::int32_t>{static_cast<std::int32_t>(seg + 298),
                                                        static_cast<std::int32_t>(seg + 16), -3}));
}

TEST(EfeInterpreter, ValueStackLimits) {
    EfeCode push33;
    for (int i = 0; i < 33; ++i) push33.push(static_cast<std::int16_t>(i));
    push33.end();
    EfeEngine engine = engine_for(push33);
    EXPECT_EQ(run(engine).error(), EfeError::stack());
    // The stack holds 32 values. The 33rd push fails and leaves the earlier ones in place.
    EXPECT_EQ(engine.values.size(), 32u);

    EfeCode pop_empty;
    pop_empty.pop_store(kV).end();
    EfeEngine empty = engine_for(pop_empty);
    EXPECT_EQ(run(empty).error(), EfeError::stack());
}

// Functions f0..f(n-1) each call the next; f(n) returns.
EfeCode call_chain(int n) {
    EfeCode code;
    // A call takes six bytes and a return two, so function i starts at 8 x i.
    for (int i = 0; i < n; ++i) code.call(static_cast<std::uint16_t>(8 * (i + 1))).ret();
    code.ret();
    return code;
}

TEST(EfeInterpreter, CallDepth) {
    // The run itself starts with one frame on the stack, so 15 nested calls fill it and a 16th has
    // no room. The return of the outermost function pops that first frame, which leaves the stack
    // empty and the program counter at 0.
    EfeEngine fifteen = engine_for(call_chain(15));
    ASSERT_TRUE(run(fifteen).has_value());
    EXPECT_EQ(fifteen.pc, 0u);
    EXPECT_TRUE(fifteen.calls.empty());

    EfeEngine sixteen = engine_for(call_chain(16));
    EXPECT_EQ(run(sixteen).error(), EfeError::stack());
    EXPECT_EQ(sixteen.calls.size(), kCallStackDepth);

    // A call frame keeps the caller's instance; the return restores it and its base.
    EfeCode sub;
    sub.call(14).set(3).end().ret();  // 0: call 14; 6: set; 12: end; 14: ret
    EfeEngine engine = engine_for(sub, 2);
    engine.slots[0]->instances[1].base = kSeg + 400;
    engine.current_instance = 1;
    // Deliberately not the base of instance 1, so the check below shows that the return reloads it
    // from the instance.
    engine.base = 0;
    ASSERT_TRUE(run(engine).has_value());
    EXPECT_EQ(engine.accumulator, 3);
    EXPECT_EQ(engine.base, kSeg + 400);
}

TEST(EfeInterpreter, RandomNumbers) {
    EfeCode code;
    code.random().end();
    EfeEngine engine = engine_for(code);
    CellHost host;
    host.cell = test::rng_state_for_value(0x1234);
    // The host is made here and not by run(), because its random cell has to be set before and
    // read after the script.
    ASSERT_TRUE(engine.run_script(kSeg, host).has_value());
    EXPECT_EQ(engine.accumulator, 0x1234);
    // One draw moves the cell on by exactly one step, computed modulo 2^32.
    EXPECT_EQ(host.cell, test::rng_state_for_value(0x1234) * 1103515245u + 12345u);
}

// The natives below stand for the three ways a call can go: it works and the script continues, it
// stops the script by clearing the program counter, or it fails and its error becomes the error of
// the run.
EfeStatus push_77(EfeEngine& engine, std::uint8_t, EfeHost&) {
    engine.result = 5;
    return engine.push(77);
}
EfeStatus stop(EfeEngine& engine, std::uint8_t, EfeHost&) {
    engine.pc = 0;
    return {};
}
EfeStatus fail(EfeEngine&, std::uint8_t, EfeHost&) { return std::unexpected(EfeError::bad_address(1)); }

TEST(EfeInterpreter, NativeCalls) {
    // The braces set all entries to null. An entry without a function, such as 200, is reported as
    // not implemented.
    NativeTable table{};
    table[3] = push_77;
    table[0xA1] = stop;
    table[4] = fail;
    struct Case {
        std::vector<std::uint8_t> natives;
        std::optional<EfeError> error;
        std::int32_t accumulator;
    };
    const Case cases[] = {
        {{3, 3}, std::nullopt, 9},
        {{0xA1, 3}, std::nullopt, 0},  // the native stopped the script
        {{4}, EfeError::bad_address(1), 0},
        {{200}, EfeError::unimplemented(200), 0},
    };
    for (const Case& c : cases) {
        EfeCode code;
        for (std::uint8_t n : c.natives) code.native(n);
        code.set(9).end();
        EfeEngine engine = engine_for(code);
        // The engine keeps a pointer to the table, so the table has to live as long as the runs
        // that use it.
        engine.natives = &table;
        const auto got = run(engine);
        if (c.error) {
            EXPECT_EQ(got.error(), *c.error);
        } else {
            ASSERT_TRUE(got.has_value());
            EXPECT_EQ(engine.accumulator, c.accumulator);
        }
    }
    // Without a table of its own the engine answers with its built-in natives,
    // which end at 96.
    EfeCode code;
    code.native(97).end();
    EfeEngine engine = engine_for(code);
    EXPECT_EQ(run(engine).error(), EfeError::unimplemented(97));
    EXPECT_EQ(describe(EfeError::unimplemented(0x40)), "native 64 is not implemented");
}

TEST(EfeInterpreter, UnrunnableProgramCounters) {
    EfeCode code;
    code.end();
    EfeBlock block = EfeBlock::with_code(code, 64);
    block.put_u16(40, 0x00CD);  // a bad opcode in the data
    block.put_u16(60, 0x0000);  // an immediate load cut by the segment's end
    EfeEngine engine = test::engine_with(block);
    EXPECT_EQ(run(engine, 0x10010000).error(), EfeError::bad_address(0x10010000));  // free slot
    // An instruction begins with a two-byte word, so the last single byte of the segment cannot
    // start one.
    EXPECT_EQ(run(engine, kSeg + 63).error(), EfeError::bad_address(kSeg + 63));    // one byte left
    EXPECT_EQ(run(engine, kSeg + 64).error(), EfeError::bad_address(kSeg + 64));
    EXPECT_EQ(run(engine, 0x10100000).error(), EfeError::bad_address(0x10100000));
    EXPECT_EQ(run(engine, kSeg + 40).error(), EfeError::decode("EFE opcode 0xcd"));
    // An immediate load is six bytes long, but four are left from offset 60 to the end at 64.
    EXPECT_EQ(run(engine, kSeg + 60).error(), EfeError::decode("EFE instruction runs past the code"));

    // A jump target is an offset in the current slot, never another slot.
    EfeCode back;
    back.jump(0);
    EfeBlock far = EfeBlock::with_code(back, 64);
    EfeEngine two = EfeEngine::create(test::synthetic_sine_table());
    ASSERT_TRUE(two.install_effect(0, far.record()).has_value());
    ASSERT_TRUE(two.install_effect(1, far.record()).has_value());
    // The target is read as unsigned: 0x10010000 + 0xFFFE stays within slot 1's range. Read as -2
    // it would point into slot 0.
    ASSERT_TRUE(two.store(0x10010002, 2, -2).has_value());  // the target becomes 0xFFFE
    two.current_slot = 1;
    EXPECT_EQ(run(two, 0x10010000).error(), EfeError::bad_address(0x1001FFFE));
}

TEST(EfeInterpreter, ScriptsRunWhatTheyWrite) {
    EfeCode code;
    code.set(5);           // 0: acc = 5, also the word of an end instruction
    code.apply(0, 14, 2);  // 6: the half-word at 14 := 5
    code.set(99);          // 12: its opcode word becomes 0x0005 (end)
    code.end();
    EfeEngine engine = engine_for(code);
    ASSERT_TRUE(run(engine).has_value());
    // An accumulator of 99 would mean that the script had been decoded before it ran. Instructions
    // are read from slot memory one at a time, so a store changes what runs next.
    EXPECT_EQ(engine.accumulator, 5);
}

TEST(EfeInterpreter, FinishedInstanceStops) {
    EfeCode code;
    code.set(-1).apply(0, 0, 4, false).end();  // -1 into the age word at the base
    for (bool fails : {false, true}) {
        EfeEngine engine = engine_for(code, 2);
        Instance& i = engine.slots[0]->instances[1];
        i.frame_script = kSeg;
        i.base = kSeg + 300;
        engine.current_instance = 1;
        // In the failing case the base lies beyond the 512-byte segment. The store is refused, and
        // the instance must then keep its frame script.
        engine.base = fails ? kSeg + 0x1000 : i.base;
        const auto got = run(engine);
        EXPECT_EQ(got.has_value(), !fails);
        EXPECT_EQ(i.frame_script, fails ? kSeg : 0u);
    }
    EfeCode keep;
    // The same store with 7 instead of -1: writing the age word does not by itself finish an
    // instance.
    keep.set(7).apply(0, 0, 4, false).end();
    EfeEngine engine = engine_for(keep, 1);
    engine.slots[0]->instances[0] = {.frame_script = kSeg, .base = kSeg + 300};
    engine.base = kSeg + 300;
    ASSERT_TRUE(run(engine).has_value());
    EXPECT_EQ(engine.slots[0]->instances[0].frame_script, kSeg);
}

// main: call the spawner, set 1, end. spawner (at 14): spawn over the table at
// 400 (stride 8, count n), then as the new instance: 42 into base + 4, return.
EfeEngine spawner(std::int16_t count, std::uint32_t instances, std::int16_t table = 400) {
    EfeCode code;
    code.call(14).set(1).end();          // 0, 6, 12
    code.spawn(count, table, 8);         // 14
    code.set(42).apply(0, 4, 4, false);  // 26, 32
    code.ret();                          // 38
    EfeEngine engine = engine_for(code, instances);
    // Marks all eight entries as taken; a case then frees the ones it needs. The table is always
    // filled at 400, even if the script is pointed elsewhere.
    for (std::uint32_t e = 0; e < 8; ++e) EXPECT_TRUE(engine.store(kSeg + 400 + 8 * e, 4, 5).has_value());
    return engine;
}

TEST(EfeInterpreter, SpawnTakesTheFreeEntryAndInstance) {
    for (bool with_base : {true, false}) {
        EfeEngine engine = spawner(6, 3);
        // Two entries are free, to show that the first one is taken.
        ASSERT_TRUE(engine.store(kSeg + 400 + 8 * 3, 4, -1).has_value());
        ASSERT_TRUE(engine.store(kSeg + 400 + 8 * 4, 4, -1).has_value());
        auto& instances = engine.slots[0]->instances;
        // A frame script other than 0 marks instance 0 as running, so the spawn has to take
        // instance 1.
        instances[0] = {.state = {1, 2, 3, 4, 5, 6, 7, 8}, .frame_script = kSeg, .base = with_base ? kSeg + 300 : 0};
        engine.default_instance = {9, 9, 9, 9, 9, 9, 9, 9};
        engine.base = instances[0].base;
        const std::uint32_t entry = kSeg + 400 + 24;
        ASSERT_TRUE(run(engine).has_value());
        EXPECT_EQ(engine.result, 3);
        EXPECT_EQ(instances[1].base, entry);
        EXPECT_EQ(instances[1].parent_base, instances[0].base);
        // A spawner with a base hands its state on to the new instance. One whose base is 0 has
        // none to give, so the engine's default state is used.
        EXPECT_EQ(instances[1].state, with_base ? instances[0].state : engine.default_instance);
        EXPECT_EQ(instances[1].frame_script, 0u);   // a native sets it
        // The 42 was stored relative to the base, so finding it here shows that the rest of the
        // function ran as the new instance.
        EXPECT_EQ(*engine.load(entry + 4, 4), 42);  // the new instance's base
        EXPECT_EQ(engine.parent_base, instances[0].base);
        // The return restored the spawner.
        EXPECT_EQ(engine.current_instance, 0u);
        EXPECT_EQ(engine.base, instances[0].base);
        EXPECT_EQ(engine.accumulator, 1);
    }
}

TEST(EfeInterpreter, SpawnWithoutRoomReturns) {
    struct Case {
        const char* name;
        std::int16_t count;
        std::int32_t free_at;  // -1: no free entry
        std::uint32_t instances;
        std::int32_t result_before, result_after;
    };
    // A free entry is noted in the result even when no instance is free, but only if the result
    // was still -1: 2 in one case, while an earlier 7 stays.
    const Case cases[] = {
        {"no free entry", 8, -1, 3, -1, -1},  {"the free entry beyond the count", 3, 3, 3, -1, -1},
        {"count 0", 0, 0, 3, -1, -1},         {"count -1", -1, 0, 3, -1, -1},
        {"no free instance", 8, 2, 1, -1, 2}, {"result already set", 8, 2, 1, 7, 7},
    };
    for (const Case& c : cases) {
        EfeEngine engine = spawner(c.count, c.instances);
        if (c.free_at >= 0) {
            ASSERT_TRUE(engine.store(kSeg + 400 + 8 * c.free_at, 4, -1).has_value());
        }
        auto& instances = engine.slots[0]->instances;
        for (Instance& i : instances) i.frame_script = kSeg;
        if (c.instances == 3) instances[2].frame_script = 0;  // room, when an entry is free
        engine.result = c.result_before;
        ASSERT_TRUE(run(engine).has_value()) << c.name;
        EXPECT_EQ(engine.result, c.result_after) << c.name;
        EXPECT_EQ(engine.accumulator, 1) << c.name;  // returned to the caller
        // The store of 42 stands behind the spawn in the same function. Its absence shows that a
        // failed spawn returns to the caller at once.
        for (std::uint32_t e = 0; e < 8; ++e) EXPECT_NE(*engine.load(kSeg + 400 + 8 * e + 4, 4), 42) << c.name;
    }
    // An entry that cannot be read fails with its address.
    EfeEngine engine = spawner(8, 1, 496);
    // Entries 0 and 1 lie at 496 and 504 and can be read; entry 2 would start at 512, the first
    // address after the segment.
    EXPECT_EQ(run(engine).error(), EfeError::bad_address(kSeg + 512));
}

}  // namespace
}  // namespace kq::efe_engine
