/*
 * Drives the NPC update one frame at a time against hand-built records, an empty collision grid
 * and a tamer kept in collider slot 0, then reads back the state, heading and animation. Routes
 * are tested first, then the triggers and the reactions that interrupt a route, and last the step
 * itself and the conditions that suppress it. NpcState carries everything from frame to frame, so
 * the number and order of frame() calls is part of what each test checks. The model's animations
 * stand still, so tests put the NPC at its destination by hand instead of waiting for it to walk
 * there.
 */
#include <gtest/gtest.h>
#include <utility>
#include <vector>

#include "formats/script/collision.hpp"
#include "formats/script/npc.hpp"
#include "support/mmd_builder.hpp"

namespace kq::npc {
namespace {

using overworld::ColliderSlot;
using overworld::Mover;
using overworld::StepResult;
using overworld::StepWorld;

// An NPC model whose five animations stand still.
Mover npc_model(std::int32_t x, std::int32_t z) {
    // Built on the first call and reused, so every model starts from the same section.
    static const test::Bytes section = [] {
        const test::Animation still{.frame_count = 1, .records = {}, .stream = test::stream_end()};
        return test::build_anim_section({.animations = {still, still, still, still, still}});
    }();
    Mover m(section, {model::BonePose{}}, {});
    anim::set_root_position(m, {x, 0, z});
    return m;
}

// Fills only the words these tests depend on: 1 is the kind, 2 to 4 the home position, 8 the
// range, 33 the waypoint count and 34 to 41 the eight leg actions. A leg and its waypoint share
// one index.
NpcRecord record_of(std::int16_t kind, std::vector<Waypoint> waypoints, std::array<std::uint16_t, 8> legs,
                    std::int16_t range = 100, std::array<std::int16_t, 3> home = {0, 0, 0}) {
    NpcRecord r;
    r.words[1] = kind;
    r.words[2] = home[0];
    r.words[3] = home[1];
    r.words[4] = home[2];
    r.words[8] = range;
    // The count must be taken before the waypoints are moved into the record below.
    r.words[33] = static_cast<std::int16_t>(waypoints.size());
    for (std::size_t i = 0; i < 8; ++i) r.words[34 + i] = static_cast<std::int16_t>(legs[i]);
    r.waypoints = std::move(waypoints);
    return r;
}

// The default tamer spot is outside every box used here, yet near() accepts it for an NPC at the
// origin, so a test of a kind that reacts to nearness has to place the tamer itself.
struct Field {
    std::vector<std::uint8_t> grid = std::vector<std::uint8_t>(collision::kCells, 0);
    std::vector<ColliderSlot> slots = std::vector<ColliderSlot>(10);
    Field() { tamer(5000, 5000); }
    // Overwrites the whole slot, so it also makes a tamer active again after its flags were
    // cleared.
    void tamer(std::int32_t x, std::int32_t z) { slots[0] = {overworld::kColliderActive, x, 0, z, 20}; }
    StepWorld world() const { return {grid, slots}; }
};

// One unpaused frame; bump sets both bump flags together, so tests that need them apart call
// update() directly.
bool frame(NpcState& s, const NpcRecord& r, Mover& m, const Field& f, bool bump = false) {
    return update(s, r, m, 3, 20, bump, f.world(), false, bump);
}

TEST(NpcRoute, WalksWaitsRunsAndLoops) {
    for (const std::int16_t wait : {0, 1}) {
        // For a wait leg the waypoint's first number is a frame count, not an x coordinate.
        const NpcRecord r = record_of(0, {{500, 0, 0}, {wait, 0, 0}, {-500, 0, 300}},
                                      {kLegWalk, kLegWait, kLegRun, kLegLoop, 0, 0, 0, 0});
        Field f;
        Mover m = npc_model(0, 0);
        NpcState s;
        frame(s, r, m, f);  // the walk starts
        EXPECT_EQ(s.leg, 0);
        EXPECT_EQ(s.target, (std::array<std::int32_t, 3>{500, 0, 0}));
        EXPECT_EQ(m.animation, kAnimWalk);
        EXPECT_EQ(s.leg_started, 1);
        // Headings run 4096 to the turn. From 0 to 3071 is 3071 units upward but only 1025
        // downward, so the turn is negative.
        frame(s, r, m, f);  // on the way: turns toward the target by 113 (from 0 toward 3071)
        EXPECT_EQ(s.leg, 0);
        EXPECT_EQ(overworld::heading_of(m), -113);
        anim::set_root_position(m, {520, 0, -30});  // inside the target's cell
        frame(s, r, m, f);
        EXPECT_EQ(s.leg, 1);
        // Arriving only advances the leg and clears this flag; the next frame starts the new leg,
        // so the two take separate frames.
        EXPECT_EQ(s.leg_started, 0);
        frame(s, r, m, f);  // the wait starts
        EXPECT_EQ(m.animation, kAnimStand);
        EXPECT_EQ(s.leg, 1);
        frame(s, r, m, f);  // and ends on the next frame, for 0 and 1 alike
        EXPECT_EQ(s.leg, 2) << wait;
        frame(s, r, m, f);
        EXPECT_EQ(m.animation, kAnimRun);
        anim::set_root_position(m, {-500, 0, 300});
        frame(s, r, m, f);
        EXPECT_EQ(s.leg, 3);
        frame(s, r, m, f);  // leg 3 goes back to leg 0
        EXPECT_EQ(s.leg, 0);
        frame(s, r, m, f);
        EXPECT_EQ(s.target, (std::array<std::int32_t, 3>{500, 0, 0}));
    }
}

TEST(NpcRoute, LegsPastTheWaypointsAndStandingLegs) {
    // One waypoint: legs 1..7 lie past it; wait, walk and run move on, 0xFFFF
    // goes back, any other action stands.
    const NpcRecord r = record_of(0, {{3, 0, 0}}, {kLegWait, kLegWalk, kLegRun, kLegWait, kLegLoop, 0, 0, 0});
    Field f;
    Mover m = npc_model(0, 0);
    NpcState s;
    std::vector<int> legs;
    for (int i = 0; i < 10; ++i) {
        frame(s, r, m, f);
        legs.push_back(s.leg);
    }
    // Leg 0 waits 3 frames; legs 1..3 pass at once; leg 4 goes back.
    EXPECT_EQ(legs, (std::vector<int>{0, 0, 0, 1, 2, 3, 4, 0, 0, 0}));

    // Action 7 is neither a wait, a walk, a run nor a loop, so the route stays put. The reaction
    // tests use it to keep the route out of their results.
    const NpcRecord stand = record_of(0, {{3, 0, 0}}, {7, 0, 0, 0, 0, 0, 0, 0});
    NpcState t;
    for (int i = 0; i < 5; ++i) frame(t, stand, m, f);
    EXPECT_EQ(t.leg, 0);
    EXPECT_EQ(t.leg_started, 0);

    // Leg 7 wraps to leg 0.
    NpcState last;
    // A record has eight legs, so the index after 7 has to be 0 again.
    last.leg = 7;
    frame(last, stand, m, f);
    EXPECT_EQ(last.leg, 0);
}

TEST(NpcRoute, FacingExactlyAwayFromTheTargetDoesNotTurn) {
    const NpcRecord r = record_of(0, {{0, 0, 1000}}, {kLegWalk, 0, 0, 0, 0, 0, 0, 0});
    Field f;
    Mover m = npc_model(0, 0);  // heading 0 faces -z; the target lies at +z
    NpcState s;
    // The target is 2048 units away on either side, so neither way is shorter and the heading
    // stays.
    for (int i = 0; i < 5; ++i) frame(s, r, m, f);
    EXPECT_EQ(overworld::heading_of(m), 0);
    EXPECT_EQ(s.leg, 0);
}

TEST(NpcReactions, TheTriggers) {
    const NpcRecord r = record_of(6, {}, {}, 100, {200, 0, -300});
    struct Case {
        std::int32_t tx, tz;
        bool boxed, near;
    };
    // The NPC stands at (0, 0); the box is 100..300 x -400..-200, strict.
    const Case cases[] = {
        {200, -300, true, true},      {101, -399, true, true},    {100, -300, false, true},
        {300, -300, false, true},     {-1800, 0, false, true},    {-3599, 0, false, true},
        {-3600, 0, false, false},     {5000, 5000, false, true},  // far to +x/+z: the sum of differences is negative
        {-5000, -5000, false, false}, {-3000, 3000, false, true},
    };
    const Mover m = npc_model(0, 0);
    for (const Case& c : cases) {
        EXPECT_EQ(in_box(r, {c.tx, 0, c.tz}), c.boxed) << c.tx << "," << c.tz;
        EXPECT_EQ(near(r, m, {c.tx, 0, c.tz}), c.near) << c.tx << "," << c.tz;
    }
}

TEST(NpcReactions, FaceTheTamerWhileInTheBox) {
    for (const std::int16_t kind : {2, 11}) {
        const NpcRecord r = record_of(kind, {{0, 0, 0}}, {7, 0, 0, 0, 0, 0, 0, 0}, 100, {0, 0, 0});
        Field f;
        f.tamer(50, 0);  // in the box, to the +x side
        Mover m = npc_model(0, 0);
        NpcState s;
        // Set by hand so that the check at the end can show that leaving the box clears it, which
        // makes the interrupted leg start afresh.
        s.leg_started = 1;
        frame(s, r, m, f);
        EXPECT_EQ(s.phase, 1);
        EXPECT_EQ(m.animation, kAnimStand);
        frame(s, r, m, f);
        EXPECT_EQ(overworld::heading_of(m), -113);  // toward 3071 the short way
        f.tamer(500, 0);
        frame(s, r, m, f);
        EXPECT_EQ(s.phase, 0);
        EXPECT_EQ(s.leg_started, 0);
    }
}

TEST(NpcReactions, RushAtTheTamersSpotAndWalkHome) {
    const NpcRecord r = record_of(12, {}, {7, 0, 0, 0, 0, 0, 0, 0}, 400, {0, 0, 0});
    Field f;
    f.tamer(300, -200);
    Mover m = npc_model(0, 0);
    NpcState s;
    frame(s, r, m, f);
    EXPECT_EQ(s.phase, 1);
    EXPECT_EQ(s.target, (std::array<std::int32_t, 3>{300, 0, -200}));
    EXPECT_EQ(m.animation, kAnimWalk);
    // Still inside the box of 400, so only the stored target can explain where the run ends.
    f.tamer(-300, 300);  // the rush goes where the tamer was
    frame(s, r, m, f);
    EXPECT_EQ(s.phase, 2);
    EXPECT_EQ(m.animation, kAnimRun);
    frame(s, r, m, f);
    EXPECT_EQ(s.phase, 2);
    anim::set_root_position(m, {310, 0, -210});
    frame(s, r, m, f);
    EXPECT_EQ(s.phase, 3);
    EXPECT_EQ(m.animation, kAnimStand);
    // The arrival frame is not counted: 39 frames leave the phase at 3 and one more ends the
    // pause.
    for (int i = 0; i < 39; ++i) frame(s, r, m, f);
    EXPECT_EQ(s.phase, 3);
    frame(s, r, m, f);  // the 40th frame
    EXPECT_EQ(s.phase, 4);
    EXPECT_EQ(s.target, (std::array<std::int32_t, 3>{0, 0, 0}));
    EXPECT_EQ(m.animation, kAnimWalk);
    anim::set_root_position(m, {20, 0, -20});
    frame(s, r, m, f);
    EXPECT_EQ(s.phase, 0);
    EXPECT_EQ(m.animation, kAnimStand);

    // A step blocked by the tamer (entity 0) ends the run too; one blocked by
    // another entity does not.
    for (const auto& [entity, phase] : {std::pair<std::size_t, int>{0, 3}, {4, 2}}) {
        NpcState blocked;
        blocked.phase = 2;
        // Far from the model, so arrival cannot end the run and only last_step decides the phase.
        blocked.target = {3000, 0, 0};
        blocked.last_step = StepResult::entity(entity);
        rush(blocked, r, m, {0, 0, 0});
        EXPECT_EQ(blocked.phase, phase) << entity;
    }
}

TEST(NpcReactions, ChaseWhileNearThenRestAtHome) {
    const NpcRecord r = record_of(7, {}, {7, 0, 0, 0, 0, 0, 0, 0}, 100, {0, 0, 0});
    Field f;
    // 1000 - 1000 = 0 is below 3600, while the spot is well outside the box of 100; nearness alone
    // starts this chase.
    f.tamer(-1000, 1000);  // near: the sums are equal
    Mover m = npc_model(0, 0);
    NpcState s;
    frame(s, r, m, f);
    EXPECT_EQ(s.phase, 1);
    EXPECT_EQ(m.animation, kAnimRun);
    const std::int16_t before = overworld::heading_of(m);
    frame(s, r, m, f);
    EXPECT_NE(overworld::heading_of(m), before);  // turning toward the tamer
    // The sum is now 10000, so the chase is given up and the NPC heads home.
    f.tamer(-5000, -5000);
    frame(s, r, m, f);
    EXPECT_EQ(s.phase, 2);
    anim::set_root_position(m, {5, 0, -5});  // home
    frame(s, r, m, f);
    EXPECT_EQ(s.phase, 3);
    EXPECT_EQ(m.animation, kAnimStand);
    // The rest at home lasts 80 frames, twice the pause after a rush.
    for (int i = 0; i < 79; ++i) frame(s, r, m, f);
    EXPECT_EQ(s.phase, 3);
    frame(s, r, m, f);
    EXPECT_EQ(s.phase, 0);

    // Kind 15 walks; kind 8 chases while the tamer is in its box.
    for (const auto& [kind, animation] : {std::pair<std::int16_t, std::uint8_t>{15, kAnimWalk}, {8, kAnimWalk}}) {
        const NpcRecord k = record_of(kind, {}, {7, 0, 0, 0, 0, 0, 0, 0}, 100, {0, 0, 0});
        Field g;
        // Inside the box and near as well, so the one spot triggers either kind.
        g.tamer(50, 50);
        Mover n = npc_model(0, 0);
        NpcState t;
        frame(t, k, n, g);
        EXPECT_EQ(t.phase, 1) << kind;
        EXPECT_EQ(n.animation, animation) << kind;
    }
    // Kind 10 has no reaction, even with the tamer on the NPC's own spot.
    const NpcRecord none = record_of(10, {}, {7, 0, 0, 0, 0, 0, 0, 0}, 100, {0, 0, 0});
    NpcState idle;
    Field g;
    g.tamer(0, 0);
    Mover n = npc_model(0, 0);
    frame(idle, none, n, g);
    EXPECT_EQ(idle.phase, 0);
}

TEST(NpcStep, BumpsIntoTheTamerOnlyWithBothFlags) {
    const NpcRecord r = record_of(0, {}, {7, 0, 0, 0, 0, 0, 0, 0});
    Field f;
    f.tamer(0, 0);
    for (const auto& [enabled, allowed] : {std::pair{true, true}, {true, false}, {false, true}}) {
        Mover m = npc_model(45, 0);  // facing -x toward the tamer
        overworld::set_heading(m, 1024);
        ASSERT_TRUE(anim::start_animation(m, kAnimWalk));
        // The still animation brings no movement, so this velocity makes the step that meets the
        // tamer.
        m.channels[0][8].velocity = -10;
        NpcState s;
        const bool bump = update(s, r, m, 3, 20, enabled, f.world(), false, allowed);
        EXPECT_EQ(bump, enabled && allowed);
        // The collision is recorded whatever the flags say; they only decide whether update()
        // reports a bump.
        EXPECT_EQ(s.last_step, StepResult::entity(0));
    }
}

TEST(NpcStep, PausedStoppedOrWithoutATamerDoesNothing) {
    // Kind 2 with the tamer in its box would react at once, so an untouched state shows that
    // update() returned early.
    const NpcRecord r = record_of(2, {{500, 0, 0}}, {kLegWalk, 0, 0, 0, 0, 0, 0, 0});
    Field f;
    f.tamer(0, 0);
    Mover m = npc_model(0, 0);
    NpcState s;
    EXPECT_FALSE(update(s, r, m, 3, 20, true, f.world(), true, true));
    EXPECT_EQ(s, NpcState{});

    f.slots[0].flags = 0;
    EXPECT_FALSE(frame(s, r, m, f));
    EXPECT_EQ(s, NpcState{});
    EXPECT_FALSE(update(s, r, m, 3, 20, true, {f.grid, {}}, false, true));
    EXPECT_EQ(s, NpcState{});

    // Starting from a run makes the effect of stopped visible: the NPC is put back to standing,
    // and the tamer in the box does not change the phase.
    ASSERT_TRUE(anim::start_animation(m, kAnimRun));
    s.stopped = 1;
    f.tamer(0, 0);
    EXPECT_FALSE(frame(s, r, m, f));
    EXPECT_EQ(m.animation, kAnimStand);
    EXPECT_EQ(s.phase, 0);
}

}  // namespace
}  // namespace kq::npc
