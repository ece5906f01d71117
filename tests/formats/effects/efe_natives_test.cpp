/*
 * Runs small scripts that call the engine's native operations by number and checks what each call
 * leaves behind. A test writes its operands into script memory through an EfeRig, runs the script
 * once, then reads back memory, the instance, the result and accumulator, or the engine's output
 * lists such as primitives and polygons. Seeding has to come before run(), because the natives
 * read their operands through addresses while the script executes. Most scripts come from
 * script(), whose closing 9 in the accumulator tells a script that finished from one that a native
 * stopped.
 */
#include <climits>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

#include "formats/effects/efe_engine.hpp"
#include "formats/psx/vecmath.hpp"
#include "support/efe_builder.hpp"

namespace kq::efe_engine {
namespace {

using test::EfeCode;
using test::EfeRig;

// Three kinds of operand: a literal, an address, and the word stored at an address. Literals and
// offsets are 16 bits wide here, so a full 32-bit value such as INT_MAX or a packed colour has to
// be stored first and passed with word().
EfeCode::Arg imm(std::int16_t v) { return EfeCode::imm(v); }
EfeCode::Arg at(std::int16_t offset) { return EfeCode::at(offset); }
EfeCode::Arg word(std::int16_t offset) { return EfeCode::word_at(offset); }

// The data areas lie 100 bytes apart, so a larger table runs into the next one. The 88 halfwords
// that TiledBackground stores at kB take 176 bytes and end at 1476, beyond kC, which that test
// therefore leaves alone.
constexpr std::uint16_t kA = 1200;  // data used by the scripts
constexpr std::uint16_t kB = 1300;
constexpr std::uint16_t kC = 1400;
constexpr std::uint16_t kD = 1500;
constexpr std::uint16_t kE = 1600;
constexpr std::uint16_t kObj = EfeRig::kObject;

// A script: `body`, then 9 into the accumulator, then the end (so a native
// that stops the script leaves the accumulator alone).
EfeCode script(const std::function<void(EfeCode&)>& body) {
    EfeCode code;
    body(code);
    code.set(9).end();
    return code;
}

// Native 0 searches records of 10 bytes, a 16-bit key followed by parameters, for the kind of the
// source fighter, and stores the address just after the matching key in the instance. With no
// usable kind it looks for the key -1 instead. Any other negative key ends the search and the
// script, with -1 as the result.
TEST(EfeNatives, ParameterRecordsByFighterKind) {
    struct Case {
        const char* name;
        bool with_source;
        std::uint16_t kind;
        std::vector<std::int16_t> remap;
        bool minus_one_entry;
        std::int32_t entry;  // -1: the script stopped at the negative key (entry 3)
    };
    // An entry is the index of the record expected to match. Kind 5 with remap[5] = 7 matches the
    // key 7 in record 1, while remap[5] = -1 leaves kind 5, which matches record 0.
    const Case cases[] = {
        {"no source, a key of -1", false, 0, {}, true, 2},
        {"no source, no key of -1", false, 0, {}, false, -1},
        {"kind 7", true, 7, {}, false, 1},
        {"kind 5 remapped to 7", true, 5, {0, 0, 0, 0, 0, 7}, false, 1},
        {"a negative remap keeps the kind", true, 5, {0, 0, 0, 0, 0, -1}, false, 0},
        {"kind 177 is no kind", true, 177, {}, true, 2},
    };
    for (const Case& c : cases) {
        EfeRig rig(script([](EfeCode& code) { code.call_native(0, {at(kA)}); }));
        // The key -3 closes the table. When record 2 holds 9 rather than -1, a search without a
        // source finds no match and runs into it.
        const std::array<std::int16_t, 4> keys = {5, 7, static_cast<std::int16_t>(c.minus_one_entry ? -1 : 9), -3};
        for (std::uint16_t i = 0; i < 4; ++i) {
            ASSERT_TRUE(rig.engine.store(EfeRig::at(kA + 10 * i), 2, keys[i]).has_value());
            ASSERT_TRUE(rig.engine.store(EfeRig::at(kA + 10 * i + 2), 2, 100 + i).has_value());
        }
        if (c.with_source) {
            rig.instance().source = FighterRef::of(1);
            rig.host.fighters[1] = {true, c.kind, 10};
        }
        rig.host.remap = c.remap;
        // A starting value that the native does not produce in these cases, so a result still at 4
        // afterwards shows that a successful search leaves it alone.
        rig.engine.result = 4;
        ASSERT_TRUE(rig.run().has_value()) << c.name;
        if (c.entry >= 0) {
            EXPECT_EQ(rig.instance().params, EfeRig::at(kA + 10 * c.entry + 2)) << c.name;
            EXPECT_EQ(rig.engine.accumulator, 9) << c.name;
            EXPECT_EQ(rig.engine.result, 4) << c.name;
        } else {
            // Even the failing search stores an address: record 3 starts at kA + 30 and its
            // parameters at kA + 32.
            EXPECT_EQ(rig.instance().params, EfeRig::at(kA + 32)) << c.name;
            EXPECT_EQ(rig.engine.accumulator, 0) << c.name << ": stopped";
            EXPECT_EQ(rig.engine.result, -1) << c.name;
        }
    }
    // The parameters read back through the instance.
    EfeRig rig(script([](EfeCode& code) { code.call_native(0, {at(kA)}); }));
    // Writes 0, -1, -2, -3, -4 from kA on. The next store turns the leading 0 into the key -1,
    // which a rig without a source matches, so the four parameters are the halfwords from kA + 2.
    for (std::uint16_t i = 0; i < 5; ++i) ASSERT_TRUE(rig.engine.store(EfeRig::at(kA + 2 * i), 2, -i).has_value());
    ASSERT_TRUE(rig.engine.store(EfeRig::at(kA), 2, -1).has_value());
    ASSERT_TRUE(rig.run().has_value());
    EXPECT_EQ(*rig.engine.instance_params(0), (std::array<std::int16_t, 4>{-1, -2, -3, -4}));
    // Instance 1 never ran native 0, and reading its parameters gives four zeros rather than an
    // error.
    EXPECT_EQ(*rig.engine.instance_params(1), (std::array<std::int16_t, 4>{})) << "none chosen";
}

// Native 1 takes a frame list, a tag and the index of a UV state. A real list restarts the
// animation, -1 in its place changes just the tag, and an index outside the states stops the
// script with the result -2.
TEST(EfeNatives, UvAnimationStates) {
    const auto rig_with_states = [](std::int16_t list, std::int16_t index) {
        auto rig = std::make_unique<EfeRig>(script([&](EfeCode& code) {
            code.call_native(1, {list < 0 ? imm(-1) : at(list), imm(33), imm(index)});
        }));
        // Two states make 1 the last valid index, so the 2 and -1 tried below are the nearest bad
        // values on either side.
        rig->engine.slots[0]->uv_states.resize(2);
        UvAnimState& u = rig->engine.slots[0]->uv_states[1];
        // Every field gets a different nonzero value, so a field that the native resets, or
        // touches by mistake, shows up in the comparison.
        u = {.tag = 1,
             .frame_count = 4,
             .current_frame = 2,
             .tick = 3,
             .free_counter = 5,
             .modulus = 6,
             .frame_list = 7,
             .u_offset = 8,
             .v_offset = 9,
             .word = 10};
        return rig;
    };
    {
        auto rig = rig_with_states(-1, 1);
        ASSERT_TRUE(rig->run().has_value());
        UvAnimState expected{.tag = 33,
                             .frame_count = 4,
                             .current_frame = 2,
                             .tick = 3,
                             .free_counter = 5,
                             .modulus = 6,
                             .frame_list = 7,
                             .u_offset = 8,
                             .v_offset = 9,
                             .word = 10};
        EXPECT_EQ(rig->engine.slots[0]->uv_states[1], expected) << "A = -1 sets the tag only";
    }
    {
        auto rig = rig_with_states(static_cast<std::int16_t>(kA), 1);
        rig->set_word(kA, 3);
        // The list is a count word followed by one word per frame. The upper halves are filled
        // with 0x1234 to show that only the low halves count: the modulus expected below is 2 + 5
        // + 7 = 14.
        for (std::uint16_t k = 0; k < 3; ++k) rig->set_word(kA + 4 + 4 * k, std::array{2, 5, 7}[k] | 0x12340000);
        ASSERT_TRUE(rig->run().has_value());
        const UvAnimState& u = rig->engine.slots[0]->uv_states[1];
        EXPECT_EQ((std::array{u.tag, u.frame_count, u.current_frame, u.tick, u.free_counter, u.modulus}),
                  (std::array{33, 3, 0, 0, 1, 14}));
        EXPECT_EQ(u.frame_list, EfeRig::at(kA + 4));
        EXPECT_EQ((std::array{u.u_offset, u.v_offset}), (std::array<std::uint8_t, 2>{8, 9}));
        EXPECT_EQ(u.word, 10);
    }
    for (std::int16_t bad : {2, -1}) {
        auto rig = rig_with_states(-1, bad);
        ASSERT_TRUE(rig->run().has_value());
        EXPECT_EQ(rig->engine.result, -2) << bad;
        EXPECT_EQ(rig->engine.accumulator, 0) << bad << ": stopped";
    }
}

// Native 2 installs a draw script and a frame script, in that operand order, and restarts the age.
// Native 26 copies from the parent's data to a local address and native 61 copies the other way;
// both take the size first, then the offset within the parent.
TEST(EfeNatives, InstanceScriptsAndCopies) {
    EfeRig rig(script([](EfeCode& code) {
        code.call_native(2, {at(300), at(200)});
        // Offset 8 is the third of the parent's words, 0x33333333, and a size of 2 takes its low
        // half, hence 0x3333 in kA.
        code.call_native(26, {imm(2), imm(8), at(kA)});
        // The same size of 8 is accepted by native 61 in the next call but makes native 26 copy
        // nothing, so the sizes allowed depend on the direction.
        code.call_native(26, {imm(8), imm(0), at(kB)});
        code.call_native(61, {imm(8), imm(16), at(kC)});
        code.call_native(61, {imm(3), imm(32), at(kC)});
    }));
    rig.set_word(kObj, 55);
    rig.instance().parent_base = EfeRig::at(kD);
    rig.set_vec(kD, {0x11111111, 0x22222222, 0x33333333});
    rig.set_vec(kC, {-1, -2, -3});
    ASSERT_TRUE(rig.run().has_value());
    EXPECT_EQ(rig.word(kObj), 0) << "the age starts again";
    EXPECT_EQ(rig.instance().frame_script, EfeRig::at(200));
    EXPECT_EQ(rig.instance().draw_script, EfeRig::at(300));
    EXPECT_EQ(rig.word(kA), 0x3333) << "two bytes from the parent's word 2";
    EXPECT_EQ(rig.word(kB), 0) << "eight bytes only go to the parent";
    EXPECT_EQ(rig.word(kD + 16), -1);
    EXPECT_EQ(rig.word(kD + 20), -2);
    EXPECT_EQ(rig.word(kD + 32), 0) << "three bytes copy nothing";
}

// Natives 3, 77 and 79 queue a model from the same position, scale and angles. They differ in the
// order of the axis rotations and in whether the model is anchored to the screen.
TEST(EfeNatives, ModelDrawsDifferInRotationOrder) {
    std::vector<ScreenModel> models;
    for (std::uint8_t n : {3, 77, 79}) {
        // Native 3 gets a negative object to test the clamp to 0. The other two share object 6, so
        // that their models can be compared as a whole further down.
        EfeRig rig(script([&](EfeCode& code) { code.call_native(n, {at(kA), imm(n == 3 ? -4 : 6)}); }));
        // Scale factors at object offset 4, with 4096 standing for 1.0: here 1, 2 and 0.5. The
        // angles at offset 16 are nonzero on all three axes, as two rotation orders could
        // otherwise give the same matrix.
        rig.set_vec(kObj + 4, {4096, 8192, 2048});
        rig.set_vec(kObj + 16, {100, 700, -300});
        rig.set_vec(kA, {10, 20, 30});
        rig.engine.current_slot = 0;
        ASSERT_TRUE(rig.run().has_value());
        ASSERT_EQ(rig.engine.screen_models.size(), 1u);
        models.push_back(rig.engine.screen_models[0]);
    }
    const gte::AngleTriple angles = gte::AngleTriple::of(100, 700, -300);
    EXPECT_EQ(models[0].matrix, gte::scale_matrix_rows(gte::rot_matrix(angles), {4096, 8192, 2048}).m);
    EXPECT_EQ(models[1].matrix, gte::scale_matrix_rows(vecmath::rot_matrix_yxz(angles), {4096, 8192, 2048}).m);
    EXPECT_NE(models[0].matrix, models[1].matrix);
    EXPECT_EQ(models[0].object, 0u) << "a negative object is 0";
    EXPECT_EQ(models[0].position, (gte::Vec3{10, 20, 30}));
    EXPECT_EQ(models[0].screen_anchor, 0);
    EXPECT_EQ(models[1].screen_anchor, 0);
    ScreenModel anchored = models[1];
    anchored.screen_anchor = 1;
    EXPECT_EQ(models[2], anchored) << "79 is 77 anchored to the screen";
}

// The stack before native 4: 19 fillers (and `extra` more), then the position
// and colour addresses, k11..k8, h and w: 27 values.
EfeCode sized_quad(int extra) {
    EfeCode code;
    // Native 63 switches on the fixed projection, which gives the quad a known depth without any
    // camera being set up.
    code.native(63);
    for (int i = 0; i < 19 + extra; ++i) code.push(1);
    code.push_address(kA).push_address(kB);
    code.push(11).push(10).push(9).push(8);
    code.push(-7).push(9);  // h, w
    code.native(4).end();
    return code;
}

// Native 4 halves a width and a height into the operands of a world quad and needs stack space for
// the values it adds. With 27 values on the stack it succeeds and leaves the 19 fillers, having
// used up its own eight. With 28 it fails after popping the height and width, which leaves 26.
TEST(EfeNatives, Native4NeedsRoomForItsPushes) {
    EfeRig pass(sized_quad(0));
    pass.set_vec(kB, {0x101, 0x202, 0x303});
    ASSERT_TRUE(pass.run().has_value()) << "27 values before the call";
    ASSERT_EQ(pass.engine.quads.size(), 1u);
    // The last four, 8 to 11, are the values pushed by the script, in ascending order because k11
    // was pushed first. The seven before them are supplied by the native.
    const std::array<std::int32_t, 11> k = {0, 5, 0, 4, -3, 10, -6, 8, 9, 10, 11};
    EXPECT_EQ(pass.engine.quads[0], world_quad(0, k, {0x101, 0x202, 0x303}, {0, 0, 0}));
    EXPECT_EQ(pass.engine.values.size(), 19u);

    EfeRig fail(sized_quad(1));
    EXPECT_EQ(fail.run().error(), EfeError::stack()) << "28 values before the call";
    EXPECT_TRUE(fail.engine.quads.empty());
    EXPECT_EQ(fail.engine.values.size(), 26u) << "its two pops stay popped";

    EfeRig near(sized_quad(0));
    // With the fixed projection a point at z = 0 has depth 2000, so z = -1999 leaves a depth of 1.
    near.set_vec(kA, {0, 0, -1999});
    ASSERT_TRUE(near.run().has_value());
    EXPECT_TRUE(near.engine.quads.empty()) << "a depth below 4 is dropped";
}

// Native 12 blends from the vector at kB to the one at kC by where t lies between t0 and t1, and
// wraps round outside that range instead of clamping.
TEST(EfeNatives, WrappedInterpolation) {
    struct Case {
        std::int16_t t, t1, t0;
        gte::Vec3 r;
    };
    // With a range of 0 to 10, t = 5 is halfway: (50, 50, 0). t = 15 wraps to the same place but
    // lands one unit off on each axis, and that rounding is part of the contract. t = 10 has
    // wrapped completely and gives the start vector, not the end. Equal t0 and t1 give zeros
    // instead of a division by zero.
    const Case cases[] = {
        {5, 10, 0, {50, 50, 0}},   {15, 10, 0, {49, 51, -1}}, {-5, 10, 0, {50, 50, 0}},
        {10, 10, 0, {100, 0, 50}}, {4, 7, 7, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        EfeRig rig(script([&](EfeCode& code) {
            code.call_native(12, {at(kA), imm(c.t), imm(c.t1), imm(c.t0), at(kB), at(kC)});
        }));
        rig.set_vec(kB, {100, 0, 50});
        rig.set_vec(kC, {0, 100, -50});
        ASSERT_TRUE(rig.run().has_value());
        EXPECT_EQ(rig.vec(kA), c.r) << c.t << " " << c.t1 << " " << c.t0;
    }
}

// Native 25 turns a length and an angle into x and z, natives 38 and 39 into a sine and a cosine.
// Their units differ: 128 moves the full length from z to x in native 25, while the other two need
// 1024 for a quarter turn.
TEST(EfeNatives, AnglesAndRanges) {
    EfeRig rig(script([](EfeCode& code) {
        code.call_native(25, {imm(1000), imm(0), at(kA)});
        code.call_native(25, {imm(1000), imm(128), at(kB)});
        code.call_native(38, {at(kC), imm(1000), imm(1024)});
        code.call_native(39, {at(kC + 4), imm(1000), imm(1024)});
        code.call_native(38, {at(kC + 8), imm(1000), imm(-3584)});
    }));
    // A marker in y, because a zero there could not tell an untouched component from one cleared
    // by the native.
    rig.set_word(kA + 4, 77);
    ASSERT_TRUE(rig.run().has_value());
    EXPECT_EQ(rig.vec(kA), (gte::Vec3{0, 77, 1000})) << "z along the angle's sine, y untouched";
    EXPECT_EQ(rig.vec(kB), (gte::Vec3{1000, 0, 0}));
    // The three words are 1000 times the sine of 1024, the cosine of 1024 and the sine of 512, an
    // eighth of a turn: 1000 x 0.7071 is cut to 707.
    EXPECT_EQ(rig.vec(kC), (gte::Vec3{1000, 0, 707})) << "-3584 & 4095 is 512";
}

// Native 40 maps x from the range e1 to e2 onto an output range whose upper end is passed first. x
// is clamped to the input range, and reversed ends are put in order, so x = 2 between 10 and 0
// gives 20, not 80. Equal ends give the lower output.
TEST(EfeNatives, Native40MapsARange) {
    struct Case {
        const char* name;
        std::int16_t x, e1, e2;
        std::int32_t r;
    };
    const Case cases[] = {
        {"inside", 5, 0, 10, 50},  {"below lo", -5, 0, 10, 0}, {"above hi", 20, 0, 10, 100},
        {"e1 > e2", 2, 10, 0, 20}, {"e1 = e2", 2, 3, 3, 0},    {"e1 > e2, above", 30, 10, 0, 100},
    };
    for (const Case& c : cases) {
        EfeRig rig(script([&](EfeCode& code) {
            code.call_native(40, {imm(100), imm(0), imm(c.x), imm(c.e1), imm(c.e2), at(kA)});
        }));
        ASSERT_TRUE(rig.run().has_value());
        EXPECT_EQ(rig.word(kA), c.r) << c.name;
    }
    // The whole 32-bit range does not overflow: 2^31 x (2^31 - 1) / (2^32 - 1).
    EfeRig wide(script([](EfeCode& code) {
        // The operands come from memory since imm() cannot carry 32 bits. Both the width of the
        // input range, 2^32 - 1, and the product need more than 32 bits; the exact quotient is
        // about 1073741823.75 and is truncated.
        code.call_native(40, {word(kB), imm(0), imm(0), word(kC), word(kD), at(kA)});
    }));
    wide.set_word(kB, INT_MAX);
    wide.set_word(kC, INT_MIN);
    wide.set_word(kD, INT_MAX);
    ASSERT_TRUE(wide.run().has_value());
    EXPECT_EQ(wide.word(kA), 1073741823);
}

// Native 41 draws a random number with both bounds included. Equal bounds return at once without
// advancing the host's generator, which matters to whatever draws from the same generator next.
TEST(EfeNatives, RandomBetween) {
    EfeRig same(script([](EfeCode& code) { code.call_native(41, {imm(5), imm(5), at(kA)}); }));
    same.host.pair = {3, 4};
    ASSERT_TRUE(same.run().has_value());
    EXPECT_EQ(same.word(kA), 5);
    EXPECT_EQ(same.host.pair, (std::array<std::uint32_t, 2>{3, 4}));
    for (std::uint32_t seed = 0; seed < 20; ++seed) {
        EfeRig rig(script([](EfeCode& code) { code.call_native(41, {imm(3), imm(7), at(kA)}); }));
        rig.host.pair = {seed, seed + 9};
        ASSERT_TRUE(rig.run().has_value());
        EXPECT_GE(rig.word(kA), 3);
        EXPECT_LE(rig.word(kA), 7);
        EXPECT_NE(rig.host.pair[0], seed);
    }
}

// Natives 48 to 54 combine two vectors component by component and write to the second one: copy,
// add, subtract, multiply, divide, and, shift right. The second vector is the left operand, so
// native 50 gives 10 - 3 = 7. Natives 71 to 73 apply a single number to a vector in place.
TEST(EfeNatives, VectorOperators) {
    struct Case {
        std::uint8_t n;
        gte::Vec3 r;
    };
    const Case cases[] = {
        {48, {3, -8, 5}},
        {49, {13, 12, -35}},
        {50, {7, 28, -45}},
        {51, {30, -160, -200}},
        {52, {3, -2, -8}},
        {53, {10 & 3, 20 & -8, -40 & 5}},
        {54, {10 >> 3, 20 >> 24, -40 >> 5}},
    };
    for (const Case& c : cases) {
        EfeRig rig(script([&](EfeCode& code) { code.call_native(c.n, {at(kA), at(kB)}); }));
        rig.set_vec(kA, {3, -8, 5});
        rig.set_vec(kB, {10, 20, -40});
        ASSERT_TRUE(rig.run().has_value());
        EXPECT_EQ(rig.vec(kB), c.r) << int(c.n);
        EXPECT_EQ(rig.vec(kA), (gte::Vec3{3, -8, 5})) << int(c.n);
    }
    // Native 72 divides, here by 0, and the script carries on: a negative component gives 1 and
    // the others -1, the quotients that the MIPS divide instruction leaves. For native 73, -100 &
    // 6 is 4.
    const Case scalar[] = {{71, {-21, 0, 699}}, {72, {1, -1, -1}}, {73, {7 & 6, 0 & 6, -100 & 6}}};
    for (const Case& c : scalar) {
        EfeRig rig(script([&](EfeCode& code) {
            code.call_native(c.n, {imm(c.n == 72 ? 0 : (c.n == 71 ? -3 : 6)), at(kA)});
        }));
        rig.set_vec(kA, c.n == 71 ? gte::Vec3{7, 0, -233} : (c.n == 72 ? gte::Vec3{-7, 0, 5} : gte::Vec3{7, 0, -100}));
        ASSERT_TRUE(rig.run().has_value());
        EXPECT_EQ(rig.vec(kA), c.r) << int(c.n);
    }
}

// Native 28 sorts sounds by number: -1 is ignored, 5 becomes a plain request, and 32 is registered
// for slot 0 and tracked. Native 19 records the x and z of a point, and native 35 reads the free
// counter of a UV state.
TEST(EfeNatives, SoundsGroundPointsAndCounters) {
    EfeRig rig(script([](EfeCode& code) {
        code.call_native(28, {imm(-1)});
        code.call_native(28, {imm(5)});
        code.call_native(28, {imm(32)});
        code.call_native(19, {at(kA)});
        code.call_native(35, {imm(1), at(kB)});
        code.call_native(35, {imm(2), at(kB + 4)});
        code.native(63);
    }));
    rig.set_vec(kA, {7, 8, 9});
    // A nonzero word in the target, so the 0 expected later proves that native 35 writes a zero
    // for a missing state instead of leaving the target as it was.
    rig.set_word(kB + 4, 66);
    rig.engine.slots[0]->uv_states.resize(2);
    rig.engine.slots[0]->uv_states[1].free_counter = 12;
    ASSERT_TRUE(rig.run().has_value());
    EXPECT_EQ(rig.engine.sound_requests, (std::vector<std::int32_t>{5}));
    EXPECT_EQ(rig.engine.sound_registrations, (std::vector<SoundRegistration>{{0, 32}}));
    EXPECT_EQ(rig.engine.tracked_sounds[0].address, EfeRig::at(kObj)) << "watched through the instance's age word";
    EXPECT_EQ(rig.engine.ground_points, (std::vector<std::array<std::int32_t, 2>>{{7, 9}}));
    EXPECT_EQ(rig.word(kB), 12);
    EXPECT_EQ(rig.word(kB + 4), 0) << "no state 2";
    EXPECT_EQ(rig.engine.fixed_projection, 1);
}

// These natives are checked for the operands they take, since a wrong count would shift the stack
// for the rest of a script. With 1, 2, 3 pushed, a native that takes two leaves 1 on top, one that
// takes one leaves 2, and one that takes none leaves 3.
TEST(EfeNatives, ValuesConsumedByTheQuietNatives) {
    struct Case {
        std::uint8_t n;
        int consumed;
    };
    for (const Case& c : {Case{11, 2}, Case{15, 2}, Case{42, 1}, Case{67, 1}, Case{93, 0}, Case{95, 0}, Case{64, 0}}) {
        EfeRig rig(script([&](EfeCode& code) { code.push(1).push(2).push(3).native(c.n).pop_store(kA); }));
        ASSERT_TRUE(rig.run().has_value()) << int(c.n);
        EXPECT_EQ(rig.word(kA), 3 - c.consumed) << int(c.n);
    }
    // A number without an implementation makes run() fail with that number in the error, instead
    // of being skipped with an unbalanced stack.
    EfeRig rig(script([](EfeCode& code) { code.native(97); }));
    EXPECT_EQ(rig.run().error(), EfeError::unimplemented(97));
    EfeRig other(script([](EfeCode& code) { code.native(255); }));
    EXPECT_EQ(other.run().error(), EfeError::unimplemented(255));
}

// Native 68 draws a box from a colour, half extents and a centre as twelve separate lines. The
// half depth is 0, so the front and back faces fall on the same four screen points and the
// expected corners can be worked out for one face.
TEST(EfeNatives, WireBoxHasTwelveEdges) {
    const auto box = [](std::int32_t z) {
        auto rig = std::make_unique<EfeRig>(script([](EfeCode& code) {
            code.native(63);
            code.call_native(68, {at(kA), at(kB), at(kC)});
        }));
        rig->set_vec(kA, {0x1FF, 2, 3});
        rig->set_vec(kB, {1000, 500, 0});
        rig->set_vec(kC, {0, 0, z});
        // EXPECT rather than ASSERT, because a failing ASSERT returns without a value and this
        // lambda has to return the list.
        EXPECT_TRUE(rig->run().has_value());
        return std::move(rig->engine.primitives);
    };
    const auto lines = box(0);
    ASSERT_EQ(lines.size(), 12u);
    // With the fixed projection at depth 2000 a unit is 0.256 pixels: x 160 -+ 256, y 120 -+ 128.
    using P = std::array<std::int32_t, 2>;
    const std::array<P, 4> face = {P{-96, -8}, P{416, -8}, P{416, 248}, P{-96, 248}};
    // Corners 4 to 7 lie behind 0 to 3, hence the % 4 in the checks. The direction of an edge
    // counts as well, since both end points are compared in order. Edges such as {1, 5} shrink to
    // a single point here but are still drawn.
    const std::array<std::array<int, 2>, 12> edges = {
        {{0, 1}, {1, 2}, {2, 3}, {5, 4}, {4, 7}, {7, 6}, {1, 5}, {5, 6}, {6, 2}, {4, 0}, {0, 3}, {3, 7}}};
    for (std::size_t i = 0; i < 12; ++i) {
        EXPECT_EQ(lines[i].kind, 4);
        EXPECT_EQ(lines[i].colour, (std::array<std::uint8_t, 3>{0xFF, 2, 3}));
        EXPECT_EQ(lines[i].depth, 34);
        EXPECT_EQ(lines[i].points[0], face[edges[i][0] % 4]) << i;
        EXPECT_EQ(lines[i].points[1], face[edges[i][1] % 4]) << i;
    }
    const auto behind = box(-5000);
    ASSERT_EQ(behind.size(), 12u) << "also behind the camera";
    // At z = -5000 the depth would be 2000 - 5000 = -3000. The lines are kept with their first
    // point at (0, 0), unlike the quad of native 4, which is dropped when too near.
    for (const DrawPrimitive& p : behind) EXPECT_EQ(p.points[0], (P{0, 0}));
}

// Native 78 builds a palette of 1 to 16 colours from separate components, and native 80 uploads 16
// colours that are already packed. A count outside that range uploads nothing but still consumes
// the operands, which the 99 underneath proves.
TEST(EfeNatives, PaletteUploads) {
    for (std::int16_t n : {0, 17}) {
        EfeRig rig(script([&](EfeCode& code) {
            code.push(99).call_native(78, {at(kA), imm(n), imm(1), imm(2)}).pop_store(kB);
        }));
        ASSERT_TRUE(rig.run().has_value()) << n;
        EXPECT_TRUE(rig.engine.palettes.empty()) << n;
        EXPECT_EQ(rig.word(kB), 99) << n << ": exactly four values consumed";
    }
    EfeRig rig(script([](EfeCode& code) {
        code.call_native(78, {at(kA), imm(2), imm(-5), imm(6)});
        code.call_native(80, {imm(1), at(kC), imm(8), imm(0)});
    }));
    // Four halfwords per colour: red, green, blue and the top bit. The first colour is 31 with the
    // top bit set, 0x801F; the second packs 1, 2 and 3 into five bits each, 1 + 64 + 3072 = 3137.
    const std::array<std::int16_t, 8> entries = {31, 0, 0, 1, 1, 2, 3, 0};
    for (std::uint16_t i = 0; i < 8; ++i)
        ASSERT_TRUE(rig.engine.store(EfeRig::at(kA + 2 * i), 2, entries[i]).has_value());
    // Seventeen entries because native 80 starts at the second halfword in this call: the 16
    // colours run from 0x101 to 0x110 and 0x100 is not part of them.
    for (std::uint16_t i = 0; i < 17; ++i)
        ASSERT_TRUE(rig.engine.store(EfeRig::at(kC + 2 * i), 2, 0x100 + i).has_value());
    ASSERT_TRUE(rig.run().has_value());
    ASSERT_EQ(rig.engine.palettes.size(), 2u);
    const PaletteUpload& a = rig.engine.palettes[0];
    EXPECT_EQ(a.colours[0], 0x801F);
    EXPECT_EQ(a.colours[1], 1 + 2 * 32 + 3 * 1024);
    EXPECT_EQ(a.colours[2], 0) << "unused entries";
    EXPECT_EQ((std::array{a.count, a.slot}), (std::array<std::uint64_t, 2>{2, 0}));
    EXPECT_EQ((std::array{a.first, a.second}), (std::array{-5, 6}));
    const PaletteUpload& b = rig.engine.palettes[1];
    EXPECT_EQ(b.colours[0], 0x101);
    EXPECT_EQ(b.colours[15], 0x110);
    EXPECT_EQ(b.count, 16u);
    EXPECT_EQ((std::array{b.first, b.second}), (std::array{0, 8}));
}

// Native 87 fills the screen with a colour and native 92 changes its brightness, both over the
// same rectangle. The mode of native 87 carries two settings: 6 is 4 + 2, semi-transparent with
// blend mode 2, while 3 lacks the 4 and is opaque with blend mode 3.
TEST(EfeNatives, ScreenFillAndFlash) {
    EfeRig rig(script([](EfeCode& code) {
        code.call_native(87, {imm(6), at(kA), imm(12)});
        code.call_native(87, {imm(3), at(kA), imm(0)});
        code.call_native(92, {imm(200)});
    }));
    // Components above 255 keep their low byte instead of saturating: 0x180 becomes 0x80.
    rig.set_vec(kA, {0x1FF, 0x180, 7});
    ASSERT_TRUE(rig.run().has_value());
    ASSERT_EQ(rig.engine.primitives.size(), 3u);
    const DrawPrimitive& fill = rig.engine.primitives[0];
    using P = std::array<std::int32_t, 2>;
    const std::array<P, 4> screen = {P{0, 0}, P{320, 0}, P{0, 240}, P{320, 240}};
    EXPECT_EQ(fill.kind, 3);
    EXPECT_EQ(fill.points, screen) << "the whole 320 x 240 screen";
    EXPECT_EQ(fill.colour, (std::array<std::uint8_t, 3>{0xFF, 0x80, 7}));
    EXPECT_EQ((std::array{fill.semi_transparent, fill.blend_mode}), (std::array<std::uint8_t, 2>{1, 2}));
    EXPECT_EQ(fill.depth, 12);
    EXPECT_EQ((std::array{rig.engine.primitives[1].semi_transparent, rig.engine.primitives[1].blend_mode}),
              (std::array<std::uint8_t, 2>{0, 3}));
    EXPECT_EQ(rig.engine.primitives[2].kind, 2);
    EXPECT_EQ(rig.engine.primitives[2].brightness, 200);
    EXPECT_EQ(rig.engine.primitives[2].points, screen);
}

// Native 18 claims a free timed sprite and copies its vectors into it. Only the modes 0, 1, -1, 32
// and -32 start one; others leave the pool alone without stopping the script.
TEST(EfeNatives, TimedSpritesOnlyForTheirModes) {
    for (std::int16_t mode : {0, 1, -1, 32, -32, 2, 4}) {
        EfeRig rig(script([&](EfeCode& code) {
            code.call_native(18, {imm(mode), imm(30), imm(400), imm(300), imm(77), imm(5), at(kA), at(kB), at(kC)});
        }));
        rig.set_vec(kA, {1, 2, 3});
        rig.set_vec(kB, {255, 128, 0});
        rig.set_vec(kC, {0, 0, 0x1FF});
        ASSERT_TRUE(rig.run().has_value());
        const bool started = mode == 0 || mode == 1 || mode == -1 || mode == 32 || mode == -32;
        EXPECT_EQ(rig.engine.timed_sprites[0].in_use, started) << mode;
        if (!started) continue;
        const TimedSprite& t = rig.engine.timed_sprites[0];
        EXPECT_EQ(t.position, (gte::Vec3{1, 2, 3}));
        EXPECT_EQ((std::array{t.size[0], t.size[1], t.texture}), (std::array{400, 300, 77}));
        EXPECT_EQ((std::array<std::int32_t, 3>{t.limit, t.extra, t.mode}), (std::array<std::int32_t, 3>{30, 5, mode}));
        EXPECT_EQ(t.colour_start, (std::array<std::uint8_t, 3>{255, 128, 0}));
        EXPECT_EQ(t.colour_end, (std::array<std::uint8_t, 3>{0, 0, 0xFF}));
    }
    EfeRig full(script([](EfeCode& code) {
        code.call_native(18, {imm(1), imm(30), imm(400), imm(300), imm(77), imm(5), at(kA), at(kB), at(kC)});
    }));
    // With all entries marked as used, their limits must stay at 0. The limit of 30 appearing in
    // one of them would mean that a running sprite had been overwritten.
    for (TimedSprite& t : full.engine.timed_sprites) t.in_use = true;
    ASSERT_TRUE(full.run().has_value());
    for (const TimedSprite& t : full.engine.timed_sprites) EXPECT_EQ(t.limit, 0) << "all twelve in use: nothing";
}

// Native 30 covers the screen with 32-pixel tiles, scrolled by two offsets that wrap at 320 and
// 256. The map is stored 11 entries to a row, 8 x 11 = 88, though the picture repeats after 10
// columns.
TEST(EfeNatives, TiledBackground) {
    EfeRig rig(script([](EfeCode& code) { code.call_native(30, {imm(90), imm(-330), imm(40), at(kA), at(kB)}); }));
    // Each map cell holds its own index, and the table at kB repeats it in the low byte, so a
    // texture coordinate of 20 names the cell that was drawn. The 3 in the high byte comes back as
    // the image.
    for (std::uint16_t i = 0; i < 88; ++i) ASSERT_TRUE(rig.engine.store(EfeRig::at(kA + i), 1, i).has_value());
    for (std::uint16_t i = 0; i < 88; ++i) {
        ASSERT_TRUE(rig.engine.store(EfeRig::at(kB + 2 * i), 2, 0x300 + i).has_value());
    }
    ASSERT_TRUE(rig.run().has_value());
    // 99 is 11 x 9, one column and one row more than the 10 x 8 tiles that 320 x 256 pixels hold,
    // which suits a grid shifted by part of a tile.
    ASSERT_EQ(rig.engine.primitives.size(), 99u);
    // -330 mod 320 = 310: 9 whole tiles and 22 pixels; 40 mod 256: 1 tile and 8 pixels.
    const DrawPrimitive& first = rig.engine.primitives[0];
    EXPECT_EQ(first.kind, 1);
    EXPECT_EQ(first.centred, 1);
    EXPECT_EQ(first.depth, 30);
    EXPECT_EQ(first.colour, (std::array<std::uint8_t, 3>{90, 90, 90}));
    EXPECT_EQ(first.points[0], (std::array<std::int32_t, 2>{22 - 192, 8 - 152}));
    EXPECT_EQ(first.points[3], (std::array<std::int32_t, 2>{22 - 192 + 32, 8 - 152 + 32}));
    EXPECT_EQ(first.uv[0][0], 11 + 9) << "row 1, column 9 of the map: tile 20";
    EXPECT_EQ(first.image, 3);
    const DrawPrimitive& second = rig.engine.primitives[1];
    EXPECT_EQ(second.uv[0][0], 11 + 0) << "the map wraps after ten columns";
    EXPECT_EQ(second.points[0][0], first.points[0][0] + 32);
}

// Native 20 queues an image by number, native 31 a rectangle given in screen coordinates, and
// native 22 a sprite scaled around a projected point. The first call uses image 4096, one past the
// highest valid number, so three primitives come from four calls.
TEST(EfeNatives, ImageSpritesAndScreenRects) {
    EfeRig rig(script([](EfeCode& code) {
        code.native(63);
        code.call_native(20, {at(kA), imm(4096), imm(0), imm(0), imm(0), imm(8), imm(8), imm(0), imm(0), imm(0),
                              imm(4096), imm(4096), imm(0)});
        code.call_native(20, {at(kA), imm(12), imm(2), imm(16), imm(32), imm(8), imm(9), imm(4), imm(5), imm(45),
                              imm(2048), imm(4096), word(kB)});
        code.call_native(31, {imm(4), at(kC), imm(77)});
        code.call_native(22, {at(kA), imm(8192), imm(6), imm(1), imm(0), imm(0), imm(100), imm(50), imm(5)});
    }));
    rig.set_vec(kA, {1000, 500, 0});
    // Packed colours have red in the lowest byte, so this reads as 0x10, 0x20, 0x30.
    rig.set_word(kB, 0x00302010);
    for (std::uint16_t i = 0; i < 4; ++i)
        ASSERT_TRUE(rig.engine.store(EfeRig::at(kC + 2 * i), 2, 10 * (i + 1)).has_value());
    ASSERT_TRUE(rig.engine.store(EfeRig::at(kC + 8), 2, 0x0605).has_value());
    ASSERT_TRUE(rig.run().has_value());
    ASSERT_EQ(rig.engine.primitives.size(), 3u) << "an image above 4095 draws nothing";
    const DrawPrimitive& image = rig.engine.primitives[0];
    EXPECT_EQ(image.kind, 0);
    using P = std::array<std::int32_t, 2>;
    // For this kind the points are not four corners: the projected anchor comes first, followed by
    // three pairs taken unchanged from the operands.
    EXPECT_EQ(image.points, (std::array<P, 4>{P{416, 248}, P{4, 5}, P{8, 9}, P{2048, 4096}}));
    EXPECT_EQ((std::array<std::int32_t, 4>{image.image, image.clut_row, image.angle, image.depth}),
              (std::array<std::int32_t, 4>{12, 2, 45, 2000 / 16}));
    EXPECT_EQ(image.colour, (std::array<std::uint8_t, 3>{0x10, 0x20, 0x30}));
    EXPECT_EQ(image.uv[0], (std::array<std::uint8_t, 2>{16, 32}));

    const DrawPrimitive& rect = rig.engine.primitives[1];
    EXPECT_EQ(rect.kind, 1);
    EXPECT_EQ(rect.points, (std::array<P, 4>{P{10, 20}, P{40, 20}, P{10, 60}, P{40, 60}}));
    // Screen corners are exclusive but texture corners inclusive: a width of 30 ends at x = 10 +
    // 30 and at u = 5 + 29.
    EXPECT_EQ(rect.uv[3], (std::array<std::uint8_t, 2>{5 + 29, 6 + 39}));
    EXPECT_EQ(rect.depth, 77);

    // Twice the size 100 x 50 at 0.256 pixels a unit: 51 x 25 pixels around the point.
    const DrawPrimitive& sprite = rig.engine.primitives[2];
    EXPECT_EQ(sprite.kind, 1);
    EXPECT_EQ(sprite.colour, (std::array<std::uint8_t, 3>{128, 128, 128}));
    // The 51 x 25 pixels are halved with truncation to 25 and 12 on each side of the anchor, so
    // the corners end up 50 x 24 apart.
    EXPECT_EQ(sprite.points[0], (P{416 - 25, 248 - 12}));
    EXPECT_EQ(sprite.points[3], (P{416 + 25, 248 + 12}));
    EXPECT_EQ((std::array{sprite.semi_transparent, sprite.blend_mode}), (std::array<std::uint8_t, 2>{1, 1}));
}

// These natives queue polygons in world coordinates, leaving the projection of their corners for
// later. Native 70 takes four corners, native 65 a rectangle by centre and half extents, and
// natives 82 and 86 a run of points.
TEST(EfeNatives, WorldPolygons) {
    EfeRig rig(script([](EfeCode& code) {
        code.native(63);
        // 70: a square at depth 2000, then one so near that its row is 0.
        code.call_native(70, {imm(0x40), imm(3), imm(0), imm(0), imm(16), imm(16), at(kD), at(kA), at(kA + 12),
                              at(kA + 24), at(kA + 36)});
        code.call_native(70,
                         {imm(0), imm(3), imm(0), imm(0), imm(16), imm(16), at(kD), at(kB), at(kB), at(kB), at(kB)});
        code.call_native(65, {at(kC), imm(100), imm(50), imm(0), imm(1), imm(2), imm(16), imm(8), imm(0x7A4C),
                              imm(0x1C), word(kE), imm(5)});
        code.call_native(82, {imm(3), at(kA), imm(20), imm(9), imm(0), imm(0)});
        code.call_native(86, {imm(1), at(kA), imm(20), imm(9), imm(0), at(kD)});
        code.call_native(86, {imm(4), at(kA), imm(20), imm(9), imm(4), at(kD)});
    }));
    // 0x10000 in z has a low half of 0, so a polygon that kept the full word would fail the corner
    // checks below.
    for (std::uint16_t i = 0; i < 4; ++i) rig.set_vec(kA + 12 * i, {100 * i, -100, 0x10000});
    // z = -1990 leaves a depth of 10 out of 2000, too near for the second native 70 call to queue
    // anything.
    rig.set_vec(kB, {0, 0, -1990});
    rig.set_vec(kD, {10, 20, 30});
    rig.set_word(kE, 0x00332211);
    ASSERT_TRUE(rig.run().has_value());
    const auto& polys = rig.engine.polygons;
    // One polygon from the first native 70 call and one from native 65. The rest fits runs in
    // which n points give n - 1 polygons: 2 from three points, none from a single point and 3 from
    // four.
    ASSERT_EQ(polys.size(), 1u + 1u + 2u + 3u);
    EXPECT_EQ(polys[0].points[0], (gte::Vec3{300, -100, 0})) << "the first popped is the fourth corner; low halves";
    EXPECT_EQ(polys[0].points[3], (gte::Vec3{0, -100, 0}));
    EXPECT_EQ((std::array{polys[0].flags[0], polys[0].flags[1], polys[0].flags[2]}),
              (std::array<std::uint8_t, 3>{1, 2, 0}));
    EXPECT_EQ(polys[0].image, 3);
    EXPECT_EQ(polys[0].colour, (std::array<std::uint8_t, 3>{10, 20, 30}));
    const PolygonItem& rect = polys[1];
    // Nothing is stored at kC, so the centre is the origin and the corners are simply the half
    // extents, 100 and 50, with both signs.
    EXPECT_EQ(rect.points[0], (gte::Vec3{-100, -50, 0}));
    EXPECT_EQ(rect.points[3], (gte::Vec3{100, 50, 0}));
    EXPECT_EQ((std::array{rect.texture, rect.page}), (std::array<std::uint16_t, 2>{0x7A4C, 0x1C}));
    EXPECT_EQ(rect.flags[2], 1) << "an explicit texture";
    EXPECT_EQ(rect.colour, (std::array<std::uint8_t, 3>{0x11, 0x22, 0x33}));
    EXPECT_EQ(rect.uv[3], (std::array<std::uint8_t, 2>{1 + 15, 2 + 7}));
}

}  // namespace
}  // namespace kq::efe_engine
