/*
 * Checks the effect engine piece by piece, without running a whole script. Most of its state sits
 * in slots, and a script address is 0x10000000 plus the slot number shifted left by 16 plus a byte
 * offset into that slot's memory. The checked load and store decide which addresses are valid, and
 * the vector, copy, instance, UV animation and sound tests all depend on them. Tests set up slots,
 * instances or call frames directly, call one method and then read back the fields. The direction
 * table and the kind-2 pool claims depend instead on the exact sequence of psx_rand.
 */
#include "formats/effects/efe_engine.hpp"

#include <cmath>
#include <gtest/gtest.h>

#include "formats/state/game_state.hpp"
#include "support/efe_builder.hpp"
#include "support/exe_builder.hpp"

namespace kq::efe_engine {
namespace {

using test::CellHost;
using test::EfeBlock;
using test::EfeCode;

// The script holds nothing but its end, so tests can use the block as plain memory of a chosen
// size.
EfeBlock data_block(std::size_t size = 64) {
    EfeCode code;
    code.end();
    return EfeBlock::with_code(code, size);
}

// Slots 0 and 15 hold 64 bytes each: FF 00 80 at offsets 8..10 of slot 0.
EfeEngine two_slot_engine() {
    EfeBlock block = data_block();
    block.data[8] = 0xFF;
    block.data[9] = 0x00;
    block.data[10] = 0x80;
    block.put_u32(60, 0x12345678);
    // One block goes into the first and the last valid slot, so the same bytes can be read through
    // both ends of the address range; the slots between stay free and serve as unmapped addresses.
    EfeEngine engine = test::engine_with(block, 0);
    EXPECT_TRUE(engine.install_effect(15, block.record()).has_value());
    return engine;
}

TEST(EfeEngine, CreateGivesAFreshEngine) {
    const EfeEngine engine = EfeEngine::create(test::synthetic_sine_table(), {1, 2}, {3});
    for (std::uint32_t s = 0; s < kSlotCount; ++s) EXPECT_FALSE(engine.slot_occupied(s));
    EXPECT_EQ(engine.result, -1);
    EXPECT_EQ(engine.accumulator, 0);
    EXPECT_EQ(engine.pc, 0u);
    EXPECT_EQ(engine.base, 0u);
    EXPECT_TRUE(engine.values.empty());
    EXPECT_TRUE(engine.calls.empty());
    EXPECT_EQ(engine.default_instance, (std::array<std::int32_t, 8>{}));
    EXPECT_EQ(engine.first_table, (Bytes{1, 2}));
    EXPECT_EQ(engine.second_table, (Bytes{3}));
    // The table takes no input and its generator starts from a fixed seed, so a second call must
    // give identical entries.
    EXPECT_EQ(engine.directions, direction_table());
}

// Entries worked out by hand from the generator (seed 0): the four draws
// give the angles x = (r1 & 127) * 64 + 6144, z = (r2 & 127) * 64 + 61440,
// y = (r3 & 127) * 64 - 4096 and the length (r4 % 150) * 16 + 4000; the
// entry is the length along the third column of Rz * Ry * Rx, here in
// floating point, so the fixed-point table lies within a few units of it.
TEST(EfeEngine, DirectionTableEntriesFollowTheGenerator) {
    // Entry 0 traced: 21468 & 127 = 92 gives z = 92 * 64 + 61440 = 67328, 9988 & 127 = 4 gives y =
    // 4 * 64 - 4096 = -3840, and 22117 % 150 = 67 gives the length 67 * 16 + 4000 = 5072. The
    // second draw sets z and the third y, so swapping them changes the table. A full turn is 4096
    // units.
    struct Case {
        std::size_t entry;
        std::array<std::int32_t, 4> draws;  // r1..r4, for the reader
        std::int32_t x, y, z, length;       // from the draws
        std::array<double, 3> vector;       // the length along the column
    } cases[] = {
        {0, {0, 21468, 9988, 22117}, 6144, -3840, 67328, 5072, {1793.2, -742.8, -4685.9}},
        {1, {3498, 16927, 16045, 19741}, 8832, -1216, 63424, 5456, {3331.4, 4230.3, -879.9}},
        {49, {9258, 25004, 4970, 27817}, 8832, 2688, 64256, 5072, {-2999.6, 3778.5, -1565.5}},
    };
    const auto table = direction_table();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(table[c.entry][k], c.vector[k], 8.0) << "component " << k;
    }
    // Every entry is a unit column times a length of 4000..6384.
    for (const gte::Vec3& v : table) {
        // The limits are a little wider than 4000..6384 because fixed-point rounding makes the
        // columns slightly longer or shorter than one.
        const double length = std::sqrt(double(v[0]) * v[0] + double(v[1]) * v[1] + double(v[2]) * v[2]);
        EXPECT_GE(length, 3990.0);
        EXPECT_LE(length, 6400.0);
    }
    // The draws themselves, one after the other from seed 0.
    std::uint32_t state = 0;
    // psx_rand advances the state it is given, so the draws must be taken in order from one
    // variable. They match the draws listed for entry 0.
    std::vector<std::int32_t> first;
    for (int k = 0; k < 4; ++k) first.push_back(game_state::psx_rand(state));
    EXPECT_EQ(first, (std::vector<std::int32_t>{0, 21468, 9988, 22117}));
}

TEST(EfeEngine, InstallSizesInstancesAndUvStates) {
    EfeBlock block = data_block(128);
    block.header.sub_effect_count = 3;
    // The model range is sized for exactly two objects: a 12-byte header and 28 bytes for each
    // object entry. The object count is the word at offset 8 of that header, and the image range
    // after it is left empty.
    block.header.tmd = {4, 4 + 12 + 2 * 28};
    block.header.tim = block.header.tmd;
    block.header.tim.start = block.header.tmd.end;
    block.header.tim.end = block.header.tmd.end;
    block.put_u32(4 + 8, 2);  // two TMD objects
    EfeEngine engine = EfeEngine::create(test::synthetic_sine_table());
    ASSERT_TRUE(engine.install_effect(3, block.record()).has_value());
    ASSERT_TRUE(engine.slot_occupied(3));
    EXPECT_EQ(engine.slots[3]->instances.size(), 3u);
    EXPECT_EQ(engine.slots[3]->uv_states.size(), 2u);
    EXPECT_EQ(engine.slots[3]->memory.size(), 128u);
    EXPECT_EQ(engine.slots[3]->header, block.header.words());
    // An occupied slot is not overwritten and slot 16 is past the last one; both calls fail.
    EXPECT_FALSE(engine.install_effect(3, block.record()).has_value());
    EXPECT_FALSE(engine.install_effect(16, block.record()).has_value());

    // Counts no record could use are refused before anything is allocated.
    EfeBlock many = block;
    many.header.sub_effect_count = 0x7FFFFFFF;
    EXPECT_EQ(engine.install_effect(4, many.record()).error().message, "EFE sub-effect count 2147483647 is too large");
    EfeBlock objects = block;
    // Three entries would need 12 + 3 * 28 = 96 bytes, more than the 68-byte model range, although
    // the 128-byte block itself has room.
    objects.put_u32(4 + 8, 3);
    EXPECT_EQ(engine.install_effect(4, objects.record()).error().message, "EFE model object count 3 is too large");
    EXPECT_FALSE(engine.slot_occupied(4));
}

TEST(EfeEngine, CheckedLoadsAndStores) {
    EfeEngine engine = two_slot_engine();
    struct Case {
        std::uint32_t address;
        std::uint32_t width;
        std::optional<std::int32_t> value;
    };
    // Offsets run from 0 to 0x3F and an access must fit whole: two bytes at 0x3E pass, two at 0x3F
    // do not. Alignment is not required, and narrow loads sign-extend, so the bytes 00 80 at
    // offset 9 read as -32768. Slots 1 and 14 are free and 0x10100000 would be slot 16, so those
    // addresses fail as well.
    const Case cases[] = {
        {0x10000008, 1, -1},           {0x10000009, 2, -32768},       {0x1000003C, 4, 0x12345678},
        {0x100F0008, 1, -1},           {0x100F003C, 4, 0x12345678},   {0x1000003D, 4, std::nullopt},
        {0x1000003E, 2, 0x1234},       {0x1000003F, 2, std::nullopt}, {0x1000003F, 1, 0x12},
        {0x10000040, 1, std::nullopt}, {0x10100000, 1, std::nullopt}, {0x0FFFFFFF, 1, std::nullopt},
        {0x10010000, 1, std::nullopt}, {0x100E0000, 4, std::nullopt},
    };
    // A value that loads is stored back unchanged, so the cases do not disturb each other's bytes.
    for (const Case& c : cases) {
        const auto got = engine.load(c.address, c.width);
        if (c.value) {
            ASSERT_TRUE(got.has_value()) << std::hex << c.address;
            EXPECT_EQ(*got, *c.value) << std::hex << c.address;
        } else {
            ASSERT_FALSE(got.has_value()) << std::hex << c.address;
            EXPECT_EQ(got.error(), EfeError::bad_address(c.address));
        }
        // Stores pass and fail exactly where loads do.
        EXPECT_EQ(engine.store(c.address, c.width, got.value_or(0)).has_value(), c.value.has_value())
            << std::hex << c.address;
    }
    // A store writes the low bytes little-endian.
    ASSERT_TRUE(engine.store(0x10000020, 2, 0x7654321).has_value());
    EXPECT_EQ(engine.slots[0]->memory[0x20], 0x21);
    EXPECT_EQ(engine.slots[0]->memory[0x21], 0x43);
    EXPECT_EQ(engine.slots[0]->memory[0x22], 0x00);
    // The wider load shows that the upper half of the word was not touched and that 0x7654321 was
    // cut to 0x4321.
    EXPECT_EQ(*engine.load(0x10000020, 4), 0x4321);
}

TEST(EfeEngine, VectorsAndCopies) {
    EfeEngine engine = two_slot_engine();
    ASSERT_TRUE(engine.store_vector(0x10000010, {1, -2, 3}).has_value());
    EXPECT_EQ(*engine.load_vector(0x10000010), (gte::Vec3{1, -2, 3}));
    // The failing word is named; words before it stay written.
    EXPECT_EQ(engine.load_vector(0x10000038).error(), EfeError::bad_address(0x10000040));
    EXPECT_EQ(engine.store_vector(0x10000038, {7, 8, 9}).error(), EfeError::bad_address(0x10000040));
    // Words are stored one at a time with no rollback: 7 and 8 land in the last two words of the
    // slot before the third fails at offset 0x40.
    EXPECT_EQ(*engine.load(0x10000038, 4), 7);
    EXPECT_EQ(*engine.load(0x1000003C, 4), 8);

    // Sizes 1, 2 and 4 copy that many bytes, 12 copies the whole vector, and 8 copies two words
    // only when the flag is set. Other sizes copy nothing and still succeed.
    struct Case {
        std::uint32_t size;
        bool flag;
        std::array<std::int32_t, 3> destination;  // after copying {1, -2, 3} onto {0, 0, 0}
    };
    const Case cases[] = {
        {1, false, {1, 0, 0}}, {2, false, {1, 0, 0}},   {4, false, {1, 0, 0}}, {8, false, {0, 0, 0}},
        {8, true, {1, -2, 0}}, {12, false, {1, -2, 3}}, {3, true, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        // The destination is cleared for each case, otherwise words left by an earlier, larger
        // copy would hide a copy that did too little.
        ASSERT_TRUE(engine.store_vector(0x10000000, {0, 0, 0}).has_value());
        ASSERT_TRUE(engine.copy(0x10000010, 0x10000000, c.size, c.flag).has_value()) << c.size;
        EXPECT_EQ(*engine.load_vector(0x10000000), c.destination) << c.size << " " << c.flag;
    }
    ASSERT_TRUE(engine.store(0x10000010, 4, -1).has_value());
    ASSERT_TRUE(engine.copy(0x10000010, 0x10000000, 1, false).has_value());
    EXPECT_EQ(*engine.load(0x10000000, 4), 0xFF);  // one byte only
    // Failures name the side that failed.
    EXPECT_EQ(engine.copy(0x10010000, 0x10000000, 4, false).error(), EfeError::bad_address(0x10010000));
    EXPECT_EQ(engine.copy(0x10000000, 0x10010000, 4, false).error(), EfeError::bad_address(0x10010000));
    // The source is readable here, so the error names the third destination word, not the start of
    // the copy.
    EXPECT_EQ(engine.copy(0x10000000, 0x10000038, 12, false).error(), EfeError::bad_address(0x10000040));
    EXPECT_TRUE(engine.copy(0x10010000, 0x10010000, 5, true).has_value());  // unknown sizes do nothing
}

TEST(EfeEngine, ValueStackAndReturn) {
    EfeEngine engine = two_slot_engine();
    // The stack holds 32 values. The next push fails without disturbing the top, so the pop after
    // it still returns 31.
    for (int i = 0; i < 32; ++i) ASSERT_TRUE(engine.push(i).has_value());
    EXPECT_EQ(engine.push(32).error(), EfeError::stack());
    EXPECT_EQ(*engine.pop(), 31);
    engine.values.clear();
    EXPECT_EQ(engine.pop().error(), EfeError::stack());

    // Only the bottom entry: the script stops.
    engine.calls = {CallFrame{}};
    engine.pc = 0x10000010;
    engine.return_from_call();
    EXPECT_EQ(engine.pc, 0u);
    engine.pc = 0x10000010;
    engine.return_from_call();  // empty stack
    EXPECT_EQ(engine.pc, 0u);

    // A call frame restores the program counter, the instance and its base.
    engine.slots[0]->instances.resize(3);
    engine.slots[0]->instances[2].base = 0x10000030;
    // Frames give an instance index, and its base is looked up in the current slot, so this has to
    // be set before returning.
    engine.current_slot = 0;
    // The last element is the top of the stack, so the frame for instance 7 returns first and the
    // one for instance 2 second. The bottom entry is not a place to return to; reaching it stops
    // the script.
    engine.calls = {CallFrame{}, CallFrame{1, 2, 0x10000006}, CallFrame{1, 7, 0x10000002}};
    engine.return_from_call();
    EXPECT_EQ(engine.pc, 0x10000002u);
    EXPECT_EQ(engine.current_instance, 7u);
    EXPECT_EQ(engine.base, 0u);  // no instance 7
    engine.return_from_call();
    EXPECT_EQ(engine.pc, 0x10000006u);
    EXPECT_EQ(engine.current_instance, 2u);
    EXPECT_EQ(engine.base, 0x10000030u);
}

TEST(EfeEngine, KillInstance) {
    EfeEngine engine = two_slot_engine();
    auto& instances = engine.slots[0]->instances;
    instances.resize(2);
    // Killing an instance clears its frame script and writes -1 to the word at its base. The
    // second base is one byte past the 64-byte slot, so that write cannot succeed.
    instances[0] = {.frame_script = 0x10000000, .base = 0x10000020};
    instances[1] = {.frame_script = 0x10000000, .base = 0x10000040};  // no room at the base
    const auto before = instances;

    // Four calls that must change nothing: an index far out of range, a free slot, a slot number
    // past the last, and an index equal to the instance count.
    engine.kill_instance(0, 0xFFFFFFFF);
    engine.kill_instance(1, 0);
    engine.kill_instance(16, 0);
    engine.kill_instance(0, 2);
    EXPECT_EQ(instances, before);
    EXPECT_EQ(*engine.load(0x10000020, 4), 0);

    engine.kill_instance(0, 0);
    EXPECT_EQ(instances[0].frame_script, 0u);
    EXPECT_EQ(*engine.load(0x10000020, 4), -1);
    engine.kill_instance(0, 1);
    // The failed write at the base does not keep the instance alive; its script is cleared all the
    // same.
    EXPECT_EQ(instances[1].frame_script, 0u);
}

TEST(EfeEngine, UvAnimationStep) {
    EfeEngine engine = two_slot_engine();
    // Frames at offset 16: durations 0, du 1/2/3, dv 10/20/30.
    for (std::uint32_t f = 0; f < 3; ++f) {
        ASSERT_TRUE(engine.store(0x10000010 + 4 * f, 2, 0).has_value());
        ASSERT_TRUE(engine.store(0x10000012 + 4 * f, 1, static_cast<std::int32_t>(f + 1)).has_value());
        ASSERT_TRUE(engine.store(0x10000013 + 4 * f, 1, static_cast<std::int32_t>(10 * (f + 1))).has_value());
    }
    auto& states = engine.slots[0]->uv_states;
    states.resize(3);
    // u_offset starts near the top of its byte so that the sums wrap: 250 goes to 252, 255, 0 and
    // then 2.
    states[0] = {.frame_count = 3, .modulus = 2, .frame_list = 0x10000010, .u_offset = 250};
    states[1] = {.frame_count = 0, .frame_list = 0x10000010};                 // inactive
    states[2] = {.frame_count = 2, .modulus = -1, .frame_list = 0x10010000};  // unreadable
    // A step moves to the next frame before adding that frame's du and dv. The first step
    // therefore uses frame 1, with du 2 and dv 20, and frame 0 is first added on the third step.
    const std::int32_t frames[] = {1, 2, 0, 1};
    std::uint8_t u = 250, v = 0;
    for (int step = 0; step < 4; ++step) {
        engine.step_uv_animations(0);
        const std::int32_t f = frames[step];
        u = static_cast<std::uint8_t>(u + f + 1);
        v = static_cast<std::uint8_t>(v + 10 * (f + 1));
        EXPECT_EQ(states[0].current_frame, f) << step;
        EXPECT_EQ(states[0].tick, 0);
        EXPECT_EQ(states[0].u_offset, u) << step;
        EXPECT_EQ(states[0].v_offset, v) << step;
        // The free counter is reduced by the modulus, here 2, so it alternates 1, 0, 1, 0
        // independently of the three-frame cycle.
        EXPECT_EQ(states[0].free_counter, (step + 1) % 2);
    }
    EXPECT_EQ(states[1], (UvAnimState{.frame_list = 0x10000010}));
    EXPECT_EQ(states[2].current_frame, 0);  // 1, 0, 1, 0 with nothing readable
    // The frame still advances when its entry cannot be read, but there is no du or dv to add.
    EXPECT_EQ(states[2].u_offset, 0);
    EXPECT_EQ(states[2].free_counter, 0);

    // A duration of 2 holds each frame for two steps.
    ASSERT_TRUE(engine.store(0x10000010, 2, 2).has_value());
    // Assigning a whole new state also resets the frame, tick and offsets left by the four steps
    // above.
    states[0] = {.frame_count = 3, .frame_list = 0x10000010};
    engine.step_uv_animations(0);
    EXPECT_EQ(states[0].current_frame, 0);
    EXPECT_EQ(states[0].tick, 1);
    engine.step_uv_animations(0);
    EXPECT_EQ(states[0].current_frame, 1);
    // With no modulus set the free counter simply goes up by one per step, including the step that
    // held the frame.
    EXPECT_EQ(states[0].free_counter, 2);
    engine.step_uv_animations(5);  // free slot: nothing
}

TEST(EfeEngine, TrackedSounds) {
    EfeEngine engine = two_slot_engine();
    // Ten entries fill the pool. A registration records the entry index and the sound number, so
    // sound 109 appears with index 9, while the entry keeps the address to be polled.
    for (std::uint32_t i = 0; i < 10; ++i) engine.register_tracked_sound(100 + i, 0x10000000 + 4 * i);
    ASSERT_EQ(engine.sound_registrations.size(), 10u);
    EXPECT_EQ(engine.sound_registrations[9], (SoundRegistration{9, 109}));
    engine.register_tracked_sound(200, 0x10000000);  // an eleventh is dropped
    EXPECT_EQ(engine.sound_registrations.size(), 10u);
    EXPECT_TRUE(engine.sounds_finished.empty());

    // A sound counts as finished when the word at its address is negative. Entry 2 watches offset
    // 8, hence -5 ends it, while the positive 5 leaves entry 3 running.
    ASSERT_TRUE(engine.store(0x10000008, 4, -5).has_value());  // entry 2
    ASSERT_TRUE(engine.store(0x1000000C, 4, 5).has_value());   // entry 3 stays
    engine.tracked_sounds[4].address = 0x10010000;             // unreadable: stays
    engine.poll_tracked_sounds();
    EXPECT_EQ(engine.sounds_finished, (std::vector<std::uint32_t>{2}));
    EXPECT_FALSE(engine.tracked_sounds[2].active);
    EXPECT_TRUE(engine.tracked_sounds[4].active);
    engine.poll_tracked_sounds();  // inactive entries are not polled again
    EXPECT_EQ(engine.sounds_finished.size(), 1u);
    // The finished entry is free again and is reused, so the new sound gets index 2 and not a new
    // one at the end.
    engine.register_tracked_sound(300, 0x10000020);
    EXPECT_EQ(engine.sound_registrations.back(), (SoundRegistration{2, 300}));
}

TEST(EfeEngine, SineAndCosineQuadrants) {
    // Table value 1000 + i reveals which index was read, and having no zero in it makes the sign
    // visible even where a real sine would be 0.
    std::vector<std::int16_t> t(129);
    for (std::size_t i = 0; i < t.size(); ++i) t[i] = static_cast<std::int16_t>(1000 + i);
    const EfeEngine engine = EfeEngine::create(t);
    struct Case {
        std::int32_t angle, sine, cosine;
    };
    // The table covers a quarter of a 512-step turn, with both ends included. Angle 300 is 44 past
    // the half turn, so the sine is -t[44] = -1044; the cosine is the sine 128 steps on, at 428,
    // which mirrors to -t[512 - 428] = -1084. Negative and large angles wrap first: -1 acts as 511
    // and 1088 as 64.
    const Case cases[] = {
        {0, 1000, 1128},    {1, 1001, 1127},     {127, 1127, 1001},   {128, 1128, -1000},      {129, 1127, -1001},
        {255, 1001, -1127}, {256, -1000, -1128}, {300, -1044, -1084}, {384, -1128, 1000},      {511, -1001, 1127},
        {512, 1000, 1128},  {-1, -1001, 1127},   {-128, -1128, 1000}, {1024 + 64, 1064, 1064},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(engine.sin512(c.angle), c.sine) << c.angle;
        EXPECT_EQ(engine.cos512(c.angle), c.cosine) << c.angle;
    }
    // A short table gives 0 beyond its end.
    const EfeEngine short_table = EfeEngine::create(std::vector<std::int16_t>(100, 7));
    EXPECT_EQ(short_table.sin512(99), 7);
    EXPECT_EQ(short_table.sin512(100), 0);
    // The cosine of 0 reads index 128, which a table of 100 entries does not have.
    EXPECT_EQ(short_table.cos512(0), 0);
}

TEST(EfeEngine, LoadSineTable) {
    test::ExeBuilder builder;
    // The values start below zero so that the check at index 0 also proves the entries are read as
    // signed.
    for (std::uint32_t i = 0; i < 129; ++i)
        builder.put_i16(kSineTableAddress + 2 * i, static_cast<std::int16_t>(i * 32 - 100));
    const Bytes file = builder.build();
    const auto exe = exe::parse_psx_exe(file);
    ASSERT_TRUE(exe.has_value());
    const auto table = load_sine_table(*exe);
    ASSERT_TRUE(table.has_value()) << table.error().message;
    ASSERT_EQ(table->size(), 129u);
    EXPECT_EQ((*table)[0], -100);
    EXPECT_EQ((*table)[128], 128 * 32 - 100);

    // This image begins above the table, so the start address itself is refused.
    const Bytes above = test::ExeBuilder(0x80130000, 0x1000).build();
    EXPECT_EQ(load_sine_table(*exe::parse_psx_exe(above)).error().message, "0x80128728 is outside the executable");
    // This image ends at 0x80128800, which leaves 216 bytes from the table's start where 129
    // values of two bytes need 258.
    const Bytes short_exe = test::ExeBuilder(0x80128000, 0x800).build();
    EXPECT_EQ(load_sine_table(*exe::parse_psx_exe(short_exe)).error().message,
              "0x80128728+258 runs past the executable");
}

TEST(EfeEngine, PoolClaims) {
    EfeEngine engine = EfeEngine::create(test::synthetic_sine_table());
    CellHost host;
    host.cell = 1234;
    // Claims take the lowest free entry, so the five status entries fill in order, and the sixth
    // claim is refused. The host cell is the random generator's state, which kind 3 must leave
    // alone.
    for (std::uint32_t i = 0; i < 5; ++i) EXPECT_EQ(engine.claim_slot(3, 40 + i, 0x18001, host), i);
    EXPECT_EQ(engine.claim_slot(3, 9, 0, host), kNoEntry);
    EXPECT_EQ(engine.status_pool[4].value, 44u);
    EXPECT_EQ(engine.status_pool[4].parameter, -32767);  // the low 16 bits, sign-extended
    EXPECT_EQ(host.cell, 1234u);

    // A kind-2 claim steps the generator three times.
    std::uint32_t expected = 1234;
    // These draws run on a separate copy of the state, in the same order as the claim, to predict
    // both the stored values and the final cell.
    const std::uint32_t r1 = game_state::psx_rand(expected);
    const std::uint32_t r2 = game_state::psx_rand(expected);
    const std::uint32_t r3 = game_state::psx_rand(expected);
    EXPECT_EQ(engine.claim_slot(2, 77, 0, host), 0u);
    EXPECT_EQ(host.cell, expected);
    // Three steps of a linear generator fold into one multiplication and one addition modulo 2^32,
    // which checks the step count without calling psx_rand.
    EXPECT_EQ(host.cell, 1234u * 0x807DBCB5u + 2802067423u);
    // Each draw has at most 15 bits, so the first fills the low half and the second the high half
    // without overlap.
    EXPECT_EQ(engine.ring_pool[0].random_word, r1 | r2 << 16);
    EXPECT_EQ(engine.ring_pool[0].random_value, r3);
    EXPECT_EQ(engine.ring_pool[0].value, 77u);
    // Three more claims fill the four-entry ring pool. They step the generator too, so the cell is
    // saved only afterwards.
    for (std::uint32_t i = 1; i < 4; ++i) EXPECT_EQ(engine.claim_slot(2, 0, 0, host), i);
    const std::uint32_t full = host.cell;
    EXPECT_EQ(engine.claim_slot(2, 0, 0, host), kNoEntry);
    EXPECT_EQ(host.cell, full);  // a full pool does not step it

    // Marking entry 1 by hand leaves a gap to step over: the claims return 0 and then 2.
    engine.mark_pool[1].in_use = 1;
    EXPECT_EQ(engine.claim_slot(1, 5, 0, host), 0u);
    EXPECT_EQ(engine.claim_slot(1, 6, 0, host), 2u);  // entry 1 is taken
    EXPECT_EQ(engine.mark_pool[2].value, 6u);
    // Kinds 0 and 4 belong to no pool and give the same result as a full one. Neither they nor the
    // kind-1 claims above move the generator.
    EXPECT_EQ(engine.claim_slot(0, 0, 0, host), kNoEntry);
    EXPECT_EQ(engine.claim_slot(4, 0, 0, host), kNoEntry);
    EXPECT_EQ(host.cell, full);
}

}  // namespace
}  // namespace kq::efe_engine
