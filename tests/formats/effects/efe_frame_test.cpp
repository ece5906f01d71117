/*
 * Drives the effect engine frame by frame, first with small scripts assembled in memory, then with
 * the effects built into the engine. For a script effect, start_effect puts the record in a slot
 * and runs its init script; the instances this spawns keep an age word in slot memory that both
 * the engine and the scripts write. From then on tick moves the state forward and
 * collect_primitives rebuilds the draw lists. The built-in cases mostly write pool entries or call
 * the engine's claim functions directly, then count ticks up to the frame on which an entry ends.
 */
#include <algorithm>
#include <gtest/gtest.h>

#include "formats/effects/efe_engine.hpp"
#include "support/efe_builder.hpp"

namespace kq::efe_engine {
namespace {

using test::CellHost;
using test::EfeBlock;
using test::EfeCode;
using test::RecordingEfeHost;
using Arg = EfeCode::Arg;

// Offsets inside the effect's segment, code first and data after it. They are fixed by hand, so a
// script that grows past the next offset is caught by pad_to.
constexpr std::uint16_t kSub = 100;
constexpr std::uint16_t kFrame = 200;
constexpr std::uint16_t kKill = 260;
constexpr std::uint16_t kDraw = 300;
constexpr std::uint16_t kTable = 1024;  // four entries of 32 bytes
constexpr std::uint16_t kCount = 1500;
constexpr std::uint16_t kColour = 1600;

// Fills up to the offset with end instructions, so a script that runs into the gap stops there. An
// end takes two bytes, so the offset has to be even to be met exactly. The assertion returns from
// this helper alone, which is why it is void; the caller carries on after a failure.
void pad_to(EfeCode& code, std::uint16_t offset) {
    ASSERT_LE(code.here(), offset);
    while (code.here() < offset) code.end();
}

// An effect whose init script spawns one instance: its frame script counts
// the frames in kCount and finishes the instance at age 3; its draw script
// fills the screen in (10, 20, 30).
EfeBlock counting_effect() {
    EfeCode code;
    // The spawn sits in a called function because a spawn makes the new instance current and the
    // return restores the caller.
    code.call(kSub).end();
    pad_to(code, kSub);
    code.spawn(4, kTable, 32);
    // Native 2 gives the new instance its draw and frame scripts, so it has to run between the
    // spawn and the return, while that instance is current.
    code.call_native(2, {EfeCode::at(kDraw), EfeCode::at(kFrame)});
    code.ret();
    pad_to(code, kFrame);
    code.set(1).apply(1, kCount, 4);
    // Comparison 5 is "at least", with the memory word on the left: once the age at the instance's
    // base is 3 or more, the script jumps to kKill. The count above is already stored by then, so
    // the last frame is counted too.
    code.set(3).branch(5, 0, 4, kKill, false);
    code.end();
    pad_to(code, kKill);
    // Storing -1 in the age word through the instance's own base is what finishes an instance, and
    // it also marks the table entry as free.
    code.set(-1).apply(0, 0, 4, false).end();
    pad_to(code, kDraw);
    code.call_native(87, {EfeCode::imm(0), EfeCode::at(kColour), EfeCode::imm(5)});
    code.end();
    EfeBlock block = EfeBlock::with_code(code, 2048);
    // Room for four instances, so the init script can be run again while the first instance still
    // lives.
    block.header.sub_effect_count = 4;
    // A first word of -1 marks a table entry as free; without it the spawn would find no entry.
    for (std::uint16_t i = 0; i < 4; ++i) block.put_u32(kTable + 32 * i, 0xFFFFFFFF);
    block.put_u32(kColour, 10).put_u32(kColour + 4, 20).put_u32(kColour + 8, 30);
    return block;
}

EfeEngine fresh() { return EfeEngine::create(test::synthetic_sine_table()); }

// Address of an offset in a slot's segment. Slot 0 begins at 0x10000000 and the slots lie 0x10000
// apart, so slot 3, offset 400 is 0x10030190.
std::uint32_t at(std::uint32_t slot, std::uint16_t offset) { return vm_address(slot, offset); }

TEST(EfeFrame, StartEffectTakesTheFirstFreeSlot) {
    EfeEngine engine = fresh();
    CellHost host;
    const efe::EfeRecord record = counting_effect().record();
    for (std::uint32_t s = 0; s < kSlotCount; ++s) EXPECT_EQ(engine.start_effect(record, host), StartResult(s));
    // Copies of the slot memories, not references, so that a write by the refused start below
    // would show up as a difference.
    const std::vector<Bytes> before = [&] {
        std::vector<Bytes> m;
        for (const auto& slot : engine.slots) m.push_back(slot->memory);
        return m;
    }();
    const std::uint32_t slot_before = engine.current_slot;
    const std::uint32_t cell_before = host.cell;
    // With all slots taken the start reports -1 and has no side effects: it must neither run the
    // init script nor draw from the host's random cell.
    EXPECT_EQ(engine.start_effect(record, host), StartResult(std::unexpected(-1)));
    for (std::uint32_t s = 0; s < kSlotCount; ++s) EXPECT_EQ(engine.slots[s]->memory, before[s]);
    EXPECT_EQ(engine.current_slot, slot_before);
    EXPECT_EQ(host.cell, cell_before);
}

TEST(EfeFrame, InitScriptResults) {
    // A successful start returns the slot number, not the script's result word. Both a result of
    // -2 and a run that stops with an error come back as -2.
    struct Case {
        const char* name;
        EfeCode code;
        StartResult result;
    };
    EfeCode plain;
    plain.end();
    EfeCode miss;  // native 1 on a UV state the record does not have: result word -2
    miss.call_native(1, {EfeCode::imm(-1), EfeCode::imm(0), EfeCode::imm(5)}).end();
    EfeCode broken;  // native 2 with nothing to pop
    broken.native(2).end();
    const Case cases[] = {
        {"result left at -1", plain, StartResult(0u)},
        {"result -2", miss, StartResult(std::unexpected(-2))},
        {"failing run", broken, StartResult(std::unexpected(-2))},
    };
    for (const Case& c : cases) {
        EfeEngine engine = fresh();
        CellHost host;
        EXPECT_EQ(engine.start_effect(EfeBlock::with_code(c.code).record(), host), c.result) << c.name;
        EXPECT_EQ(engine.slot_occupied(0), c.result.has_value()) << c.name << ": a failed start frees its slot";
    }
    EfeEngine engine = fresh();
    CellHost host;
    EXPECT_EQ(engine.start_effect(counting_effect().record(), host), StartResult(0u));
    // The result word holds the table entry that the spawn took, which happens to equal the slot
    // number here.
    EXPECT_EQ(engine.result, 0) << "the spawn's entry";
    // Slot 0 is taken, so this start uses slot 1 and gives it back when the script fails. The next
    // start can therefore get slot 1.
    EXPECT_EQ(engine.start_effect(EfeBlock::with_code(broken).record(), host), StartResult(std::unexpected(-2)));
    EXPECT_EQ(engine.start_effect(EfeBlock::with_code(plain).record(), host), StartResult(1u)) << "slot 1 again";
}

TEST(EfeFrame, TickRunsFrameScriptsAndTheDrawingPassDrawScripts) {
    EfeEngine engine = fresh();
    CellHost host;
    ASSERT_EQ(engine.start_effect(counting_effect().record(), host), StartResult(0u));
    // A reference into the slot, so the checks below see each change the ticks make.
    const Instance& inst = engine.slots[0]->instances[0];
    EXPECT_EQ(inst.frame_script, at(0, kFrame));
    EXPECT_EQ(inst.draw_script, at(0, kDraw));
    EXPECT_EQ(inst.base, at(0, kTable));
    // The age is not a field of the instance but the first word of its table entry, read through
    // the engine's memory.
    const auto age = [&] { return *engine.load(at(0, kTable), 4); };
    const auto count = [&] { return *engine.load(at(0, kCount), 4); };
    EXPECT_EQ(age(), 0);

    EXPECT_TRUE(engine.tick(host, false).empty());
    EXPECT_EQ(age(), 0) << "a tick without advance ages nothing";
    EXPECT_EQ(count(), 0);
    EXPECT_EQ(engine.primitives.size(), 1u) << "but runs the draw script";

    // One primitive, not two: the one left by the tick above is dropped before the draw script
    // runs again.
    EXPECT_TRUE(engine.collect_primitives(host).empty());
    ASSERT_EQ(engine.primitives.size(), 1u) << "the drawing pass starts from empty lists";
    EXPECT_EQ(engine.primitives[0].kind, 3);
    EXPECT_EQ(engine.primitives[0].colour, (std::array<std::uint8_t, 3>{10, 20, 30}));

    // The age goes up before the frame script runs. Tick 1 sees age 1 and tick 2 age 2; tick 3
    // sees age 3, stores count 3 and then branches to the part that writes -1.
    for (int frame = 1; frame <= 3; ++frame) {
        EXPECT_TRUE(engine.tick(host, true).empty());
        EXPECT_EQ(count(), frame);
    }
    EXPECT_EQ(age(), -1) << "the frame script finished the instance at age 3";
    // Address 0 means "no script", which is how the engine knows that the instance is free.
    EXPECT_EQ(inst.frame_script, 0u);
    EXPECT_TRUE(engine.slot_occupied(0)) << "its slot stays taken";
    (void)engine.tick(host, true);
    // A fourth tick leaves the count at 3, since a finished instance has no frame script to run.
    EXPECT_EQ(count(), 3);
    (void)engine.collect_primitives(host);
    EXPECT_TRUE(engine.primitives.empty());
}

TEST(EfeFrame, UvAnimationsStepOnlyWhenAdvancing) {
    EfeCode code;
    code.end();
    EfeBlock block = EfeBlock::with_code(code, 512);
    // A one-object model: the object count is the third word of the model block.
    block.header.tmd = {100, 140};
    block.header.tim = {140, 140};
    // The model block begins at 100 and words have four bytes, so its third word lies at 108. The
    // count of 1 makes the start create one UV state.
    block.put_u32(108, 1);
    EfeEngine engine = fresh();
    CellHost host;
    ASSERT_TRUE(engine.start_effect(block.record(), host).has_value());
    // at() throws if the start created no state, where plain indexing would read past the end.
    UvAnimState& u = engine.slots[0]->uv_states.at(0);
    u.frame_count = 2;
    u.frame_list = at(0, 200);
    // A copy to compare with, since u itself refers to the engine's live state.
    const UvAnimState before = u;
    (void)engine.tick(host, false);
    EXPECT_EQ(u, before);
    (void)engine.tick(host, true);
    EXPECT_EQ(u.free_counter, 1);
}

TEST(EfeFrame, FailuresAreListedAndTheTickGoesOn) {
    EfeCode code;
    code.native(2).end();                           // 0: fails, nothing to pop
    code.set(1).apply(1, 400, 4).native(63).end();  // 4: counts, sets the fixed projection
    code.end();                                     // 20
    EfeBlock block = EfeBlock::with_code(code, 512);
    block.header.sub_effect_count = 2;
    EfeEngine engine = fresh();
    CellHost host;
    // Installing directly allows the slot to be chosen. Slots 0 and 3 leave a gap, so the tick has
    // to pass over free slots.
    ASSERT_TRUE(engine.install_effect(0, block.record()).has_value());
    ASSERT_TRUE(engine.install_effect(3, block.record()).has_value());
    for (std::uint32_t s : {0u, 3u}) {
        auto& instances = engine.slots[s]->instances;
        // Entry 0 in each slot runs the failing script and entry 1 the counting one, so the count
        // is reached only if the tick goes on after a failure.
        instances[0] = {.frame_script = at(s, 0), .draw_script = at(s, 20), .base = at(s, 300)};
        instances[1] = {.frame_script = at(s, 4), .draw_script = at(s, 20), .base = at(s, 304)};
    }
    const auto failures = engine.tick(host, true);
    ASSERT_EQ(failures.size(), 2u);
    // A failure names the slot, the instance and the error, and the list follows the order in
    // which the instances ran.
    EXPECT_EQ(failures[0], (EfeFailure{0, 0, EfeError::stack()}));
    EXPECT_EQ(failures[1], (EfeFailure{3, 0, EfeError::stack()}));
    EXPECT_EQ(*engine.load(at(0, 400), 4), 1);
    EXPECT_EQ(*engine.load(at(3, 400), 4), 1);
    EXPECT_EQ(*engine.load(at(3, 304), 4), 1) << "every running instance ages";
    // Entry 1 of slot 3 runs last and its script sets the flag, so nothing clears it again within
    // this tick.
    EXPECT_EQ(engine.fixed_projection, 1);
    // The flag is cleared before each instance: with the setting instance first, the last one leaves it 0.
    std::swap(engine.slots[3]->instances[0], engine.slots[3]->instances[1]);
    (void)engine.tick(host, true);
    EXPECT_EQ(engine.fixed_projection, 0);
}

TEST(EfeFrame, UsesOfAnEffectBindTheirFighters) {
    EfeEngine engine = fresh();
    CellHost host;
    ASSERT_EQ(engine.start_effect(counting_effect().record(), host), StartResult(0u));
    // Values other than the defaults, so that the reset by the init run can be seen.
    engine.target_cursor = 7;
    engine.found_fighter = 4;
    const auto run = engine.run_init_script(0, FighterRef::of(2), FighterRef::of(1), host);
    ASSERT_TRUE(run.has_value());
    // Entry 0 still holds the first instance's age, which is 0 and not -1, so the spawn moves on
    // to the next entry.
    EXPECT_EQ(*run, 1) << "the spawn took entry 1";
    const auto& instances = engine.slots[0]->instances;
    EXPECT_EQ(instances[0].source, FighterRef::none()) << "the start bound nobody";
    EXPECT_EQ(instances[1].source, FighterRef::of(2));
    EXPECT_EQ(instances[1].target, FighterRef::of(1));
    EXPECT_EQ(instances[1].base, at(0, kTable + 32));
    EXPECT_EQ(engine.target_cursor, 0);
    EXPECT_EQ(engine.found_fighter, -1);
    EXPECT_FALSE(engine.run_init_script(5, FighterRef::none(), FighterRef::none(), host).has_value()) << "free slot";
}

TEST(EfeFrame, LoadEffectWord) {
    EfeCode code;
    code.end();
    EfeEngine engine = test::engine_with(EfeBlock::with_code(code, 512));
    ASSERT_TRUE(engine.store(at(0, 100), 4, 0x12345678).has_value());
    ASSERT_TRUE(engine.store(at(0, 108), 4, -3).has_value());
    // The three numbers are byte offsets from the address, one for each coordinate: 100 + 0 holds
    // 0x12345678, whose low half is 0x5678; 108 holds -3; 100 + 4000 lies outside the 512 bytes
    // and gives 0 instead of an error.
    EXPECT_EQ(load_effect_word(engine, {0, 8, 4000}, at(0, 100)), (Point16{0x5678, -3, 0}))
        << "low halves; 0 past the segment";
}

// --- built-in effects

std::optional<MapView> test_map() {
    // The camera looks at the origin, so a point there is drawn at the screen centre. Negative y
    // is up.
    auto camera = map::ViewCamera::look_at({0, -1000, -3000}, {0, 0, 0}, 300);
    EXPECT_TRUE(camera.has_value());
    camera->width = 320;
    camera->height = 240;
    return MapView{*camera, {0, 0}};
}

// Counts the entries in use in any of the engine's pools. The cast to int keeps comparisons with
// plain numbers free of signed and unsigned mixing.
int in_use(const auto& family) {
    return static_cast<int>(std::count_if(family.begin(), family.end(), [](const auto& e) { return e.in_use; }));
}

TEST(EfeBuiltins, HitSparksLiveFortyFrames) {
    EfeEngine engine = fresh();
    RecordingEfeHost host;
    host.place(1, {0, 0, 0});
    for (int i = 0; i < 4; ++i) EXPECT_EQ(engine.hit_spark(1, 2), i);
    EXPECT_EQ(engine.hit_spark(1, 2), -1) << "four emitters at a time";
    (void)engine.tick(host, true);
    EXPECT_EQ(in_use(engine.spark_emitters), 0) << "each emitter ends with its spark";
    EXPECT_EQ(in_use(engine.sparks), 4);
    // The offset is random, so the check is on its range of 100 values, -50 to 49.
    for (const Spark& s : engine.sparks) {
        if (!s.in_use) continue;
        EXPECT_GE(s.offset[0], -50);
        EXPECT_LE(s.offset[0], 49);
    }
    // The limit of four applies to emitters and not to sparks: the emitters ended in the tick
    // above, so index 0 is free although four sparks are still shown.
    EXPECT_EQ(engine.hit_spark(1, 2), 0) << "a fifth hit still shows a spark";
    (void)engine.tick(host, true);
    EXPECT_EQ(in_use(engine.sparks), 5);
    // Two ticks have run, so this loop brings the total to kSparkFrames. The first four sparks end
    // on that tick; the fifth began one tick later and ends one tick later.
    for (int frame = 2; frame < kSparkFrames; ++frame) (void)engine.tick(host, true);
    EXPECT_EQ(in_use(engine.sparks), 1) << "the first four end after 40 frames";
    (void)engine.tick(host, true);
    EXPECT_EQ(in_use(engine.sparks), 0);
}

TEST(EfeBuiltins, TrailsPuffsAurasAndTimedSprites) {
    EfeEngine engine = fresh();
    CellHost host;
    engine.trail_emitters[0] = {true, 0, 0, 12, {5, 6, 7}};
    int frames = 0;
    int puffs_started = 0;
    // The bound of 100 keeps the loop finite if the emitter does not end.
    while (engine.trail_emitters[0].in_use && frames < 100) {
        const int before = in_use(engine.puffs);
        (void)engine.tick(host, true);
        ++frames;
        // Counts ticks on which the number of puffs rises. This works because a puff lives for 16
        // frames and the starts are 6 counts apart, so no end hides a start.
        if (in_use(engine.puffs) > before) ++puffs_started;
    }
    EXPECT_EQ(puffs_started, 2) << "every 6th count up to the limit";
    EXPECT_EQ(frames, 12 + 7 + 5);

    // A new engine, so that puffs left over from the trail are not counted.
    engine = fresh();
    engine.puffs[3] = {true, 0, {1, 2, 3}};
    for (int f = 1; f < kPuffFrames; ++f) (void)engine.tick(host, true);
    EXPECT_TRUE(engine.puffs[3].in_use);
    (void)engine.tick(host, true);
    EXPECT_FALSE(engine.puffs[3].in_use) << "16 frames";

    EXPECT_EQ(engine.claim_aura(1), 0);
    EXPECT_EQ(engine.claim_aura(2), 1);
    EXPECT_EQ(engine.claim_aura(3), -1);
    engine.release_aura(0);
    // Two auras fit at a time; the released place is handed out again before any new one.
    EXPECT_EQ(engine.claim_aura(3), 0);
    // Both remaining auras were claimed with no tick in between, so they end on the same tick.
    for (int f = 1; f < kAuraFrames; ++f) (void)engine.tick(host, true);
    EXPECT_EQ(in_use(engine.single_timers), 2);
    (void)engine.tick(host, true);
    EXPECT_EQ(in_use(engine.single_timers), 0);

    engine.timed_sprites[0] = TimedSprite{.in_use = true, .limit = 3};
    for (int f = 0; f < 2; ++f) (void)engine.tick(host, true);
    EXPECT_TRUE(engine.timed_sprites[0].in_use);
    (void)engine.tick(host, true);
    EXPECT_FALSE(engine.timed_sprites[0].in_use);
}

TEST(EfeBuiltins, FallingDropsHitOtherFighters) {
    RecordingEfeHost host;
    host.kinds = {KindSize{200, 200}};
    host.place(1, {0, 0, 0});
    host.place(2, {1000, 0, 0});
    // Fighter 2 stands right below this drop and fighter 1, its actor, 1000 away. The drop falls
    // 10 a frame from y -150.
    const FallingDrop drop{true, 1, 0, {1000, -150, 0}, {0, 10, 0}};

    EfeEngine engine = fresh();
    engine.falling_drops[0] = drop;
    (void)engine.tick(host, true);
    ASSERT_EQ(engine.hit_events.size(), 1u);
    // The drop moves before it is tested, so the event holds y -150 + 10 = -140.
    EXPECT_EQ(engine.hit_events[0], (HitEvent{2, 1, 377, 0, 1000, -140, 0}));
    EXPECT_FALSE(engine.falling_drops[0].in_use) << "a drop ends on its hit";
    EXPECT_EQ(host.calls, (std::vector<std::string>{"set_hit_flag 2"}));

    // A fighter already hit is passed by; the drop ends after 57 frames.
    engine.falling_drops[0] = drop;
    // The host still holds the hit flag of fighter 2 from the first drop, so this one falls
    // through and ends by its frame count.
    for (int f = 1; f < kDropFrames; ++f) (void)engine.tick(host, true);
    EXPECT_TRUE(engine.falling_drops[0].in_use);
    (void)engine.tick(host, true);
    EXPECT_FALSE(engine.falling_drops[0].in_use);
    EXPECT_EQ(engine.hit_events.size(), 1u);

    // With 16 events held the hit is refused and the drop keeps falling.
    host.hits = {};
    // Fills the event list to its limit with empty events.
    engine.hit_events.assign(kHitEventLimit, HitEvent{});
    engine.falling_drops[0] = drop;
    (void)engine.tick(host, true);
    EXPECT_EQ(engine.hit_events.size(), kHitEventLimit);
    EXPECT_TRUE(engine.falling_drops[0].in_use);
    // The flag must stay clear when the event is refused; otherwise the fighter would count as hit
    // and the drop would pass it by once there is room again.
    EXPECT_FALSE(host.hits[2]);
    engine.hit_events.clear();
    (void)engine.tick(host, true);
    EXPECT_EQ(engine.hit_events.size(), 1u);

    // Its own actor is never hit.
    engine = fresh();
    engine.falling_drops[0] = drop;
    // The fighter under the drop is now its actor, and the other one stands too far away to be
    // hit.
    engine.falling_drops[0].actor = 2;
    host.hits = {};
    (void)engine.tick(host, true);
    EXPECT_TRUE(engine.hit_events.empty());
}

TEST(EfeBuiltins, BurstsFollowTheirObject) {
    EfeCode code;
    code.end();
    EfeEngine engine = test::engine_with(EfeBlock::with_code(code, 512));
    CellHost host;
    host.map = test_map();
    Burst& b = engine.bursts[0];
    b.in_use = true;
    // The burst watches this word of slot memory as the age of its object and ends when it turns
    // to -1.
    b.address = at(0, 100);
    b.countdown = 5;
    b.start_length = 640;
    b.start_speed = 64;
    b.deceleration = 0;
    b.colour = {1, 2, 3};
    b.mode = 1;
    (void)engine.tick(host, true);
    // A deceleration of 0 keeps the speed at 64, so the first move takes the ray from 640 to 576.
    EXPECT_EQ(b.rays[0].length, 640 - 64) << "one ray restarts a frame and moves at once";
    EXPECT_EQ(b.rays[1].length, 0);
    (void)engine.tick(host, true);
    EXPECT_EQ(b.rays[1].length, 640 - 64);
    (void)engine.collect_primitives(host);
    ASSERT_EQ(engine.items.size(), 2u);
    EXPECT_EQ(engine.items[0].type, 0) << "an odd mode draws lines";
    EXPECT_EQ(engine.items[0].colour, (std::array<std::uint8_t, 3>{1, 2, 3}));

    // Two ticks of a countdown of 5 have passed, so the end seen here comes from the object and
    // not from the countdown.
    ASSERT_TRUE(engine.store(at(0, 100), 4, -1).has_value());
    (void)engine.tick(host, true);
    EXPECT_FALSE(b.in_use) << "the object finished";

    engine.bursts[1] = Burst{.in_use = true, .address = at(0, 100), .countdown = 2};
    // The word has to be put back first, or the second burst would end at once with its finished
    // object.
    ASSERT_TRUE(engine.store(at(0, 100), 4, 0).has_value());
    (void)engine.tick(host, true);
    EXPECT_TRUE(engine.bursts[1].in_use);
    (void)engine.tick(host, true);
    EXPECT_FALSE(engine.bursts[1].in_use) << "the countdown ran out";
}

TEST(EfeBuiltins, ParticlesPickObjectsOfTheirActor) {
    EfeEngine engine = fresh();
    RecordingEfeHost host;
    host.place(1, {0, 0, 0});
    host.actors[1]->object_count = 5;
    host.map = test_map();
    engine.particles[0] = {true, 1, 0, 8, 0};
    (void)engine.tick(host, true);
    // The object is picked at random among 1 to 4 of the actor's five; object 0 is left out.
    EXPECT_GE(engine.particles[0].object, 1);
    EXPECT_LE(engine.particles[0].object, 4);
    EXPECT_LE(engine.particles[0].frame, 8u);
    EXPECT_EQ(engine.particles[0].count, 7);
    (void)engine.collect_primitives(host);
    ASSERT_EQ(engine.items.size(), 1u);
    EXPECT_EQ(engine.items[0].type, 2);
    // The first tick took the count from 8 to 7 and these seven take it to 0. The particle is
    // still in use at 0; the tick that finds it there ends it.
    for (int f = 0; f < 7; ++f) (void)engine.tick(host, true);
    EXPECT_TRUE(engine.particles[0].in_use);
    (void)engine.tick(host, true);
    EXPECT_FALSE(engine.particles[0].in_use) << "ends once its count is below 1";
}

TEST(EfeBuiltins, AuraSparkleIsARingEntry) {
    EfeEngine engine = fresh();
    RecordingEfeHost host;
    host.kinds = {KindSize{100, 400}};
    host.place(1, {300, 0, 700});
    host.map = test_map();
    // A known value, so that a change by the claim can be seen.
    host.cell = 99;
    const std::int32_t i = engine.aura_sparkle(1, host);
    ASSERT_EQ(i, 0);
    EXPECT_NE(host.cell, 99u) << "a kind-2 claim draws from the random cell";
    EXPECT_EQ(engine.ring_pool[0].value, 1u);
    // The sparkle sits at half the owner's height: 400 / 2 = 200 above the root, which is y -200.
    EXPECT_EQ(engine.ring_pool[0].position, (gte::Vec3{300, -200, 700}));
    (void)engine.collect_primitives(host);
    EXPECT_FALSE(engine.items.empty()) << "its pulsing shape";
    int particles_seen = 0;
    for (int f = 0; f < 30 && engine.ring_pool[0].in_use == 1; ++f) {
        (void)engine.tick(host, true);
        // Keeps the peak, because particles end while the entry is still running.
        particles_seen = std::max(particles_seen, in_use(engine.particles));
    }
    EXPECT_EQ(engine.ring_pool[0].in_use, 0u) << "it ends and can be claimed again";
    EXPECT_EQ(particles_seen, 12 + 8);
    EXPECT_EQ(engine.particles[0].actor, 1u) << "on the owner's objects";

    // A status mark the battle claims stays until the battle releases it.
    EXPECT_EQ(engine.claim_slot(2, 77, 0, host), 0u);
    // Well beyond the 30 ticks within which the sparkle had to end, so this entry has no end of
    // its own.
    for (int f = 0; f < 100; ++f) (void)engine.tick(host, true);
    EXPECT_EQ(engine.ring_pool[0].in_use, 1u);
    // A release counts only if its last argument is the value the entry was claimed with, here 77.
    engine.release_slot(2, 0, 78);
    EXPECT_EQ(engine.ring_pool[0].in_use, 1u) << "someone else's entry";
    engine.release_slot(2, 0, 77);
    EXPECT_EQ(engine.ring_pool[0].in_use, 0u);
}

TEST(EfeBuiltins, DrawingPassModelItems) {
    EfeEngine engine = fresh();
    RecordingEfeHost host;
    host.place(1, {1000, 0, 0});
    engine.spinners[0] = {true, 1, 0, 0};
    engine.puffs[0] = {true, 2, {5, 6, 7}};
    (void)engine.tick(host, true);
    // Both angles began at 0, so these are the steps of a single tick.
    EXPECT_EQ(engine.spinners[0].arm_angle, 7);
    EXPECT_EQ(engine.spinners[0].spin_angle, 91);
    (void)engine.collect_primitives(host);
    ASSERT_EQ(engine.model_items.size(), 4u) << "three arms, then the puff";
    EXPECT_EQ(engine.model_items[3].position, (gte::Vec3{5, 6, 7}));
    // Arms 170 steps of 512 apart around the actor.
    for (std::size_t k = 0; k < 3; ++k) {
        const gte::Vec3& p = engine.model_items[k].position;
        const std::int64_t dx = p[0] - 1000;
        const std::int64_t dz = p[2];
        // The arms lie 200 from the actor. On the squared distance of 40000 a tolerance of 800
        // allows about 2 units of radius for rounding in the fixed-point sines.
        EXPECT_NEAR(static_cast<double>(dx * dx + dz * dz), 200.0 * 200.0, 800.0) << k;
    }
}

TEST(EfeBuiltins, PoolSpritesOfTheField) {
    EfeEngine engine = fresh();
    CellHost host;
    ASSERT_EQ(engine.claim_slot(2, 1, 0, host), 0u);
    RingEntry& e = engine.ring_pool[0];
    e.lifetime = 20;
    e.point_size = 500;
    e.counter = 2;
    // The colour is split: the low byte of the word is red, its high byte green, and the separate
    // byte blue.
    e.colour_word = 0x2010;
    e.colour_byte = 0x30;
    engine.particles[0] = {true, 0, 3, 9, 1};

    emit_pool_sprites(engine, std::nullopt);
    EXPECT_TRUE(engine.sprites.empty()) << "nothing without a map";
    EXPECT_TRUE(engine.items.empty());

    emit_pool_sprites(engine, test_map());
    ASSERT_EQ(engine.sprites.size(), 2u) << "shape 0's two points on the second frame";
    EXPECT_EQ(engine.sprites[0].colour, (std::array<std::uint8_t, 3>{0x10, 0x20, 0x30}));
    EXPECT_EQ(engine.sprites[0].blend, 64);
    EXPECT_EQ(engine.sprites[0].kind, 1);
    EXPECT_EQ(engine.sprites[0].x, 0) << "the origin is the screen centre";
    const auto dots =
        std::count_if(engine.items.begin(), engine.items.end(), [](const EfeItem& i) { return i.type == 1; });
    EXPECT_EQ(dots, 25) << "shape 0 has 25 vertices";
    ASSERT_EQ(engine.items.back().type, 2);
    // Compares the cell alone, so the position and the last argument passed here do not matter.
    EXPECT_EQ(engine.items.back().cell, particle_item(3, 9, {}, 0).cell);
}

}  // namespace
}  // namespace kq::efe_engine
