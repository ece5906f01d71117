/*
 * Runs short effect scripts against a fake host and checks what the object natives, called by
 * number, do to script memory, engine state and fighters. A typical case builds a script through
 * `field`, binds source and target on the instance, seeds input words, runs the rig, then reads
 * back words, hit events or recorded host calls. Bindings and inputs must be in place before
 * `run()`, because the script executes there in one go. Script memory is the shared ground:
 * natives take addresses into it as operands and leave their answers there.
 */
#include <fmt/format.h>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <set>

#include "formats/effects/efe_engine.hpp"
#include "formats/psx/vecmath.hpp"
#include "formats/script/overworld.hpp"
#include "support/efe_builder.hpp"
#include "support/math_tables_builder.hpp"

namespace kq::efe_engine {
namespace {

using test::EfeCode;
using test::EfeRig;

// Operands come in two forms: `imm` hands a native the number itself, `at` hands it a place in
// script memory to read from or write to. Mixing them up changes the meaning, since `imm(1200)` is
// the value 1200 while `at(1200)` names the word stored there.
EfeCode::Arg imm(std::int16_t v) { return EfeCode::imm(v); }
EfeCode::Arg at(std::int16_t offset) { return EfeCode::at(offset); }

// The scratch areas lie 100 bytes apart so that one native's output can't run into another's
// input. A vector takes 12 bytes, and the largest block used here, ten 8-byte wobble records from
// `kA`, ends at 1280, still below `kB`.
constexpr std::uint16_t kA = 1200;
constexpr std::uint16_t kB = 1300;
constexpr std::uint16_t kC = 1400;
constexpr std::uint16_t kF = 1500;  // a flag word
constexpr std::uint16_t kLink = 1600;
constexpr std::uint16_t kParams = 1700;
constexpr std::uint16_t kObj = EfeRig::kObject;
// Position and rotation are three 4-byte words each, so position fills offsets 4 to 15 and
// rotation starts at 16. A linked object is read with the same layout, which is why the test of
// native 5 fills `kLink + 4` onwards.
constexpr std::uint16_t kPos = kObj + 4;
constexpr std::uint16_t kRot = kObj + 16;

// A rig running `body`; fighters 1..4 stand on a line 1000 apart (kind 0:
// radius 100, height 200), the tamer at the origin.
std::unique_ptr<EfeRig> field(const std::function<void(EfeCode&)>& body) {
    // The end marker is appended here, so a body lists only the calls it needs, and an empty body
    // still gives a rig that tests can drive by hand.
    EfeCode code;
    body(code);
    code.end();
    auto rig = std::make_unique<EfeRig>(code);
    // The index in this list is a fighter's kind. Kind 1 is narrow and tall (40, 600), so a size
    // read from the wrong fighter or the wrong kind shows up at once.
    rig->host.kinds = {KindSize{100, 200}, KindSize{40, 600}};
    rig->host.place(0, {0, 0, 0});
    for (std::uint32_t k = 1; k <= 4; ++k) rig->host.place(k, {static_cast<std::int32_t>(k) * 1000, 0, 0});
    rig->engine.math = test::synthetic_math_tables();
    return rig;
}

// Both references are overwritten on each call, so passing `std::nullopt` clears a side instead of
// keeping its earlier value. Index 0 is the tamer, which is a present reference and not the same
// as none.
void bind_fighters(EfeRig& rig, std::optional<std::uint8_t> source, std::optional<std::uint8_t> target) {
    rig.instance().source = source ? FighterRef::of(*source) : FighterRef::none();
    rig.instance().target = target ? FighterRef::of(*target) : FighterRef::none();
}

TEST(EfeObjectNatives, PlacingTheObjectOnFighters) {
    // 8: at the target's bone, 100 ahead along its heading.
    for (const auto& [heading, expected] :
         {std::pair<std::int16_t, gte::Vec3>{0, {2000, 0, -100}}, {1024, {1900, 0, 0}}}) {
        auto rig = field([](EfeCode& c) { c.call_native(8, {imm(100), imm(0)}); });
        // Headings count 4096 to a full turn. Heading 0 looks along -z, so 100 ahead of (2000, 0,
        // 0) is z -100; a quarter turn, 1024, looks along -x and gives x 1900.
        rig->host.place(2, {2000, 0, 0}, 0, 50, heading);
        bind_fighters(*rig, 1, 2);
        ASSERT_TRUE(rig->run().has_value());
        EXPECT_EQ(rig->vec(kPos), expected) << heading;
        EXPECT_EQ(rig->vec(kRot), (gte::Vec3{0, heading, 0}));
    }
    // 32: the same at the source with 25; nothing without the fighter.
    auto rig = field([](EfeCode& c) { c.call_native(32, {imm(0)}).call_native(14, {at(kA)}); });
    bind_fighters(*rig, 3, std::nullopt);
    // The nines are there to be overwritten: without a target, native 14 has to write zeros, not
    // leave its output as it was. Native 8 below does the opposite and keeps the object's old
    // position.
    rig->set_vec(kA, {9, 9, 9});
    ASSERT_TRUE(rig->run().has_value());
    EXPECT_EQ(rig->vec(kPos), (gte::Vec3{3000, 0, -25}));
    EXPECT_EQ(rig->vec(kA), (gte::Vec3{0, 0, 0})) << "14 without a target";
    auto none = field([](EfeCode& c) { c.call_native(8, {imm(100), imm(0)}); });
    none->set_vec(kPos, {5, 6, 7});
    ASSERT_TRUE(none->run().has_value());
    EXPECT_EQ(none->vec(kPos), (gte::Vec3{5, 6, 7}));

    // 29 and 69 at the source's bone p0, offset by (p1, p2, p3).
    for (std::uint8_t n : {29, 69}) {
        auto r = field([&](EfeCode& c) { c.native(n); });
        bind_fighters(*r, 2, std::nullopt);
        r->host.place(2, {2000, 0, 0}, 0, 50, 1024);
        r->instance().params = EfeRig::at(kParams);
        for (std::uint16_t i = 0; i < 4; ++i) {
            // The parameters are 16-bit words: bone 0, then the offset (0, -50, 300). The offset
            // turns with the actor's heading, so y stays -50 while the 300 along z swings round in
            // the ground plane.
            ASSERT_TRUE(r->engine.store(EfeRig::at(kParams + 2 * i), 2, std::array{0, 0, -50, 300}[i]).has_value());
        }
        ASSERT_TRUE(r->run().has_value());
        const gte::Vec3 p = r->vec(kPos);
        EXPECT_EQ(p[1], -50) << int(n);
        // Only the horizontal distance is checked, with a tolerance of 2 for the rounding of the
        // table-based rotation. The direction of the swing is left open.
        EXPECT_NEAR(std::hypot(p[0] - 2000.0, p[2]), 300.0, 2.0) << int(n) << ": turned with the actor";
        EXPECT_EQ(r->vec(kRot)[1], 1024) << int(n);
    }

    // 5 copies the linked object's position and rotation.
    auto linked = field([](EfeCode& c) { c.native(5); });
    linked->instance().parent_base = EfeRig::at(kLink);
    // Six consecutive words cover position and rotation together, and the values 10 to 15 tell
    // each component apart, so a swapped or shifted copy would fail.
    for (std::uint16_t i = 0; i < 6; ++i) linked->set_word(kLink + 4 + 4 * i, 10 + i);
    ASSERT_TRUE(linked->run().has_value());
    EXPECT_EQ(linked->vec(kPos), (gte::Vec3{10, 11, 12}));
    EXPECT_EQ(linked->vec(kRot), (gte::Vec3{13, 14, 15}));
}

TEST(EfeObjectNatives, Native10BasePoints) {
    struct Case {
        const char* name;
        bool linked;
        bool source;
        std::int16_t spread;
        gte::Vec3 base;
    };
    // The rows give the order of precedence: the linked object wins even when a source is bound,
    // then comes the source's bone, and with neither the point falls back to the origin. A spread
    // of 0 or less adds nothing to the base.
    const Case cases[] = {
        {"linked, spread 0", true, true, 0, {7, 8, 9}},
        {"linked, negative spread", true, false, -5, {7, 8, 9}},
        {"the source's bone", false, true, 0, {3000, 0, 0}},
        {"the origin", false, false, 0, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        auto rig = field([&](EfeCode& code) { code.call_native(10, {imm(c.spread), at(kA)}); });
        if (c.linked) rig->instance().parent_base = EfeRig::at(kLink);
        rig->set_vec(kLink + 4, {7, 8, 9});
        if (c.source) bind_fighters(*rig, 3, std::nullopt);
        // The random state is compared before and after because a draw that is thrown away would
        // still shift each later random result of the effect.
        const std::uint32_t cell = rig->host.cell;
        ASSERT_TRUE(rig->run().has_value()) << c.name;
        EXPECT_EQ(rig->vec(kA), c.base) << c.name;
        EXPECT_EQ(rig->host.cell, cell) << c.name << ": no draws";
    }
    // With neither link nor source the base is the origin, so the output is the bare random
    // offset. Spread 20 gives the half-open range -10 to 9 on each axis.
    auto spread = field([](EfeCode& code) { code.call_native(10, {imm(20), at(kA)}); });
    ASSERT_TRUE(spread->run().has_value());
    for (std::int32_t v : spread->vec(kA)) {
        EXPECT_GE(v, -10);
        EXPECT_LT(v, 10);
    }
}

TEST(EfeObjectNatives, HitsOfTheTarget) {
    // 9 hits the target once.
    auto rig = field([](EfeCode& c) { c.native(9).native(9); });
    bind_fighters(*rig, 2, 1);  // an enemy's effect on the partner
    rig->set_vec(kPos, {100, -200, 300});
    // The instance number ends up in the recorded event, so it is set explicitly here. In the
    // expected event the target, 1, comes first and the source, 2, second; the last three numbers
    // are the object's position.
    rig->engine.current_instance = 0;
    ASSERT_TRUE(rig->run().has_value());
    ASSERT_EQ(rig->engine.hit_events.size(), 1u);
    EXPECT_EQ(rig->engine.hit_events[0], (HitEvent{1, 2, 0, 0, 100, -200, 300}));
    EXPECT_EQ(rig->host.calls, (std::vector<std::string>{"set_hit_flag 1"}));

    // The tamer as source counts as none; a full list leaves the target unhit.
    auto tamer = field([](EfeCode& c) { c.native(9); });
    // Index 0 is outside the range 1 to 9 that counts as a fighter, so the event carries 10 in
    // place of the tamer.
    bind_fighters(*tamer, 0, 3);
    ASSERT_TRUE(tamer->run().has_value());
    ASSERT_EQ(tamer->engine.hit_events.size(), 1u);
    EXPECT_EQ(tamer->engine.hit_events[0].source, 10u);
    auto full = field([](EfeCode& c) { c.native(9); });
    bind_fighters(*full, 2, 3);
    // The list is filled to its limit before the run. Native 9 must then skip the hit flag too: a
    // fighter flagged without an event would count as hit although no hit was ever recorded.
    full->engine.hit_events.assign(kHitEventLimit, HitEvent{});
    ASSERT_TRUE(full->run().has_value());
    EXPECT_FALSE(full->host.hits[3]);

    // 96: whether the target can still be hit.
    for (const auto& [target, hit, open] :
         {std::tuple{std::optional<std::uint8_t>{3}, false, 1}, std::tuple{std::optional<std::uint8_t>{3}, true, 0},
          std::tuple{std::optional<std::uint8_t>{12}, true, 1}, std::tuple{std::optional<std::uint8_t>{}, false, 0}}) {
        // Target 3 is open until its flag is set. Target 12 stays open even while flag 3 is set,
        // as it has no flag among the placed fighters, and no target at all answers 0.
        auto r = field([](EfeCode& c) { c.call_native(96, {at(kA)}); });
        bind_fighters(*r, 2, target);
        r->host.hits[3] = hit;
        ASSERT_TRUE(r->run().has_value());
        EXPECT_EQ(r->word(kA), open);
    }
}

TEST(EfeObjectNatives, SweepsHitOnceOrSeveralTimes) {
    // 90: every fighter within reach in one call, the source left out.
    auto circle = field([](EfeCode& c) { c.call_native(90, {at(kF), imm(1500)}); });
    bind_fighters(*circle, 2, std::nullopt);
    // The circle is centred on fighter 2, the source, which would be the nearest hit if it were
    // not left out. Fighters 1 and 3 are 1000 away, and 1000^2 is below 100^2 + 1500^2 =
    // 2,260,000; fighter 4 gives 4,000,000.
    circle->set_vec(kPos, {2000, 0, 0});
    ASSERT_TRUE(circle->run().has_value());
    EXPECT_EQ(circle->word(kF), 1);
    std::set<std::uint64_t> hit;
    for (const HitEvent& e : circle->engine.hit_events) hit.insert(e.target);
    EXPECT_EQ(hit, (std::set<std::uint64_t>{1, 3})) << "1000 away: 100^2 + 1500^2 reaches; 4 at 2000 does not";
    EXPECT_EQ(circle->engine.hit_events[0].y, -100) << "half the height";

    // 91 and 6: the first new fighter in the box, once.
    for (std::uint8_t n : {91, 6}) {
        // Both natives search the same box but get their operands differently: 91 takes an event
        // instance number, the flag and the box size, while 6 finds two addresses pushed
        // beforehand, size first, and its event shows instance 0.
        auto box = field([&](EfeCode& c) {
            if (n == 91) {
                c.call_native(91, {imm(5), at(kF), at(kA)});
            } else {
                c.push_address(kA).push_address(kF).native(6);
            }
        });
        bind_fighters(*box, 1, std::nullopt);
        box->set_vec(kA, {1500, 100, 100});
        // Fighters 2 and 3 are both 500 from the centre, well inside the 1500 reach. With 2
        // already flagged the search moves on to 3 and stops there, so exactly one event is
        // expected.
        box->set_vec(kPos, {2500, -100, 0});
        box->host.hits[2] = true;
        ASSERT_TRUE(box->run().has_value());
        ASSERT_EQ(box->engine.hit_events.size(), 1u) << int(n);
        EXPECT_EQ(box->engine.hit_events[0].target, 3u) << int(n) << ": 2 was hit already";
        EXPECT_EQ(box->engine.hit_events[0].instance, n == 91 ? 5u : 0u) << int(n);
        EXPECT_EQ(box->word(kF), 1);
    }

    // 89: along the ground from the object to the source, once.
    auto line = field([](EfeCode& c) { c.call_native(89, {imm(0), at(kF), at(kA)}); });
    bind_fighters(*line, 4, std::nullopt);
    // The line runs from x 0 to the source at x 4000 and passes fighters 1, 2 and 3. The walk goes
    // in index order and ends at the first match, so one event for fighter 1 is the whole result.
    line->set_vec(kPos, {0, -100, 0});
    ASSERT_TRUE(line->run().has_value());
    ASSERT_EQ(line->engine.hit_events.size(), 1u);
    EXPECT_EQ(line->engine.hit_events[0].target, 1u);
    EXPECT_EQ(line->engine.found_fighter, 1);
    // Too high above the fighters: y below -(height + word 1 of C).
    auto high = field([](EfeCode& c) { c.call_native(89, {imm(0), at(kF), at(kA)}); });
    bind_fighters(*high, 4, std::nullopt);
    high->set_vec(kPos, {0, -300, 0});
    ASSERT_TRUE(high->run().has_value());
    EXPECT_TRUE(high->engine.hit_events.empty());
    EXPECT_EQ(high->engine.found_fighter, 10) << "the search walked past 9";
    EXPECT_EQ(high->word(kF), 0);
}

TEST(EfeObjectNatives, BoxSearchModes) {
    struct Case {
        std::int16_t mode;
        bool first_hit;
        std::int32_t found;
        std::int32_t flag;
    };
    // The box around x 1500 holds fighters 1 and 2. Mode 0 passes over a fighter already hit, so
    // it finds 2, or 1 when nobody is hit. Mode 1 ignores the hit flag. Mode 2 also finds 1 when
    // it is already hit, but leaves the result flag at 0.
    for (const Case& c : {Case{0, true, 2, 1}, Case{1, true, 1, 1}, Case{2, true, 1, 0}, Case{0, false, 1, 1}}) {
        auto rig = field([&](EfeCode& code) { code.call_native(44, {at(kA), imm(c.mode), at(kF)}); });
        rig->set_vec(kA, {1500, 100, 100});
        rig->set_vec(kPos, {1500, -100, 0});
        rig->host.hits[1] = c.first_hit;
        ASSERT_TRUE(rig->run().has_value());
        EXPECT_EQ(rig->engine.found_fighter, c.found) << c.mode;
        EXPECT_EQ(rig->word(kF), c.flag) << c.mode;
        // Native 44 only searches. It leaves its find in `found_fighter` for a later call and
        // records no hit, in any mode.
        EXPECT_TRUE(rig->engine.hit_events.empty());
    }
    auto rig = field([](EfeCode& code) { code.call_native(44, {at(kA), imm(1), at(kF)}).native(46); });
    rig->set_vec(kA, {10, 10, 10});
    rig->set_vec(kPos, {3000, -100, 0});
    ASSERT_TRUE(rig->run().has_value());
    EXPECT_EQ(rig->instance().target, FighterRef::of(3)) << "46 takes the found fighter";
    auto missing = field([](EfeCode& code) { code.call_native(44, {at(kA), imm(1), at(kF)}).native(46); });
    missing->set_vec(kPos, {-9000, 0, 0});
    // A target is bound first to show that 46 replaces it: after a failed search `found_fighter`
    // is -1, and the instance ends up with no target instead of keeping fighter 2.
    bind_fighters(*missing, 1, 2);
    ASSERT_TRUE(missing->run().has_value());
    EXPECT_EQ(missing->engine.found_fighter, -1);
    EXPECT_EQ(missing->instance().target, FighterRef::none());
}

TEST(EfeObjectNatives, TargetPicking) {
    // 17 walks the cursor to the next fighter that can be targeted on screen.
    auto rig = field(
        [](EfeCode& c) { c.call_native(17, {at(kA)}).call_native(17, {at(kA + 4)}).call_native(17, {at(kA + 8)}); });
    // Fighter 1 is the source, 2 is off screen and 5 has no hit points, so three calls answer 3, 4
    // and -1. The failed third call moves neither the target nor the cursor, and both stay at 4.
    bind_fighters(*rig, 1, std::nullopt);
    rig->host.on_screen[2] = false;
    rig->host.place(5, {5000, 0, 0}, 0, 0);  // no hit points left
    ASSERT_TRUE(rig->run().has_value());
    EXPECT_EQ(rig->vec(kA), (gte::Vec3{3, 4, -1}));
    EXPECT_EQ(rig->instance().target, FighterRef::of(4));
    EXPECT_EQ(rig->engine.target_cursor, 4);

    auto at_nine = field([](EfeCode& c) { c.call_native(17, {at(kA)}); });
    bind_fighters(*at_nine, 1, 2);
    at_nine->engine.target_cursor = 9;
    ASSERT_TRUE(at_nine->run().has_value());
    EXPECT_EQ(at_nine->word(kA), -1);
    EXPECT_EQ(at_nine->instance().target, FighterRef::of(2)) << "left alone";

    // 75 picks at random among the fighters that can be targeted.
    std::set<std::uint8_t> picked;
    for (std::uint32_t seed = 0; seed < 40; ++seed) {
        auto r = field([](EfeCode& c) { c.call_native(75, {imm(0)}); });
        bind_fighters(*r, 1, std::nullopt);
        r->host.fighters[3].hp = 0;
        // Each round starts the random state somewhere else, so 40 rounds reach each allowed
        // fighter. Comparing the whole set checks both sides: 2 and 4 do turn up, while the source
        // and fighter 3, at 0 hit points, never do.
        r->host.cell = seed * 7919;
        ASSERT_TRUE(r->run().has_value());
        ASSERT_TRUE(r->instance().target.present);
        picked.insert(r->instance().target.index);
    }
    EXPECT_EQ(picked, (std::set<std::uint8_t>{2, 4}));

    auto alone = field([](EfeCode& c) { c.call_native(75, {imm(0)}); });
    // With the other fighters gone only the source remains. Argument 0 rules it out, which ends
    // the script with an error, whereas argument 1 below accepts it.
    for (std::uint32_t k = 2; k <= 4; ++k) alone->host.actors[k].reset();
    bind_fighters(*alone, 1, std::nullopt);
    EXPECT_EQ(alone->run().error(), EfeError::decode("no entity to target"));
    auto self = field([](EfeCode& c) { c.call_native(75, {imm(1)}); });
    for (std::uint32_t k = 2; k <= 4; ++k) self->host.actors[k].reset();
    bind_fighters(*self, 1, std::nullopt);
    ASSERT_TRUE(self->run().has_value()) << "n 1 may pick the source";
    EXPECT_EQ(self->instance().target, FighterRef::of(1));
}

TEST(EfeObjectNatives, AveragePosition) {
    auto none = field([](EfeCode& c) { c.native(55); });
    for (std::uint32_t k = 1; k <= 4; ++k) none->host.actors[k].reset();
    none->set_vec(kRot, {1, 2, 3});
    ASSERT_TRUE(none->run().has_value());
    EXPECT_EQ(none->vec(kPos), (gte::Vec3{-1, -1, -1})) << "0 / 0 by the console's rule";
    EXPECT_EQ(none->vec(kRot), (gte::Vec3{0, 0, 0}));

    auto some = field([](EfeCode& c) { c.native(55); });
    bind_fighters(*some, 4, std::nullopt);
    // Fighter 2 is hidden and fighter 4 is the source, so neither counts. The mean of (1000, 0, 0)
    // and (3000, -90, 30) is (2000, -45, 15).
    some->host.actors[2]->hidden = true;
    some->host.place(3, {3000, -90, 30});
    ASSERT_TRUE(some->run().has_value());
    EXPECT_EQ(some->vec(kPos), (gte::Vec3{2000, -45, 15})) << "fighters 1 and 3";
}

TEST(EfeObjectNatives, SteeringSpeedRule) {
    struct Case {
        const char* name;
        std::int16_t turn;
        std::int16_t speed;
        std::int32_t next;
    };
    // Turn 0 never turns: a gentle turn speeds up by 130 %, up to the maximum 120.
    // Turn 100 toward a point far to the side is a hard turn: 82 %, not below 90.
    const Case cases[] = {
        {"gentle", 0, 80, 104},
        {"gentle, capped", 0, 100, 120},
        {"hard", 100, 200, 164},
        {"hard, floored", 100, 100, 90},
    };
    for (const Case& c : cases) {
        auto rig = field([&](EfeCode& code) {
            code.call_native(36, {imm(c.turn), at(kA), imm(0), imm(120), imm(90), at(kB)});
        });
        // The speed word is both input and output. Worked through: 80 x 1.3 = 104; 100 x 1.3 =
        // 130, cut to 120; 200 x 0.82 = 164; 100 x 0.82 = 82, raised to 90.
        rig->set_word(kA, c.speed);
        rig->set_vec(kB, {5000, 0, 0});
        ASSERT_TRUE(rig->run().has_value()) << c.name;
        EXPECT_EQ(rig->word(kA), c.next) << c.name;
        const gte::Vec3 p = rig->vec(kPos);
        EXPECT_NEAR(std::hypot(p[0], p[1], p[2]), c.next, 2.0) << c.name << ": one eighth of 8 x speed";
        const std::int32_t turned = rig->vec(kRot)[1];
        // The point lies a quarter turn to the side, far more than 100 units, so the turn is used
        // up in full: the heading changes by exactly the given limit, in either direction.
        EXPECT_EQ(std::abs(turned), c.turn) << c.name;
    }
    // steer_toward itself, with the speed word somewhere the segment does not reach.
    auto rig = field([](EfeCode&) {});
    // Nothing is run here, so the base address and slot are filled in by hand before the direct
    // call. The unreachable speed address must come back as an error value.
    rig->engine.base = EfeRig::at(kObj);
    rig->engine.current_slot = 0;
    EXPECT_EQ(steer_toward(rig->engine, 10, 0x10009000, 100, 0, {0, 0, 0}).error(), EfeError::bad_address(0x10009000));
}

TEST(EfeObjectNatives, SizesBurstsAndParticles) {
    auto rig = field([](EfeCode& c) {
        c.call_native(23, {at(kA)}).call_native(37, {at(kB)});
        c.call_native(16, {imm(12), at(kC), imm(1600), imm(3)});
        c.call_native(27, {imm(9)});
    });
    bind_fighters(*rig, 1, 2);
    // Source and target get different kinds, so 23 (target, 40 by 600) and 37 (source, 100 by 200)
    // can't be confused. The radius is written to both x and z, with the height between them.
    rig->host.fighters[2].kind = 1;
    rig->host.actors[1]->object_count = 1;
    // 0x1FF doesn't fit a byte. The burst keeps the low eight bits, 0xFF, which the colour check
    // below relies on.
    rig->set_vec(kC, {0x1FF, 2, 3});
    ASSERT_TRUE(rig->run().has_value());
    EXPECT_EQ(rig->vec(kA), (gte::Vec3{40, 600, 40}));
    EXPECT_EQ(rig->vec(kB), (gte::Vec3{100, 200, 100}));
    const Burst& b = rig->engine.bursts[0];
    EXPECT_TRUE(b.in_use);
    EXPECT_EQ(b.address, EfeRig::at(kObj));
    EXPECT_EQ((std::array<std::int32_t, 4>{b.countdown, b.start_length, b.start_speed, b.deceleration}),
              (std::array<std::int32_t, 4>{12, static_cast<std::int16_t>(1600 * 16), 200 * 16, 10 * 16}));
    EXPECT_EQ(b.colour, (std::array<std::uint8_t, 3>{0xFF, 2, 3}));
    EXPECT_EQ(b.mode, 3);
    const Particle& p = rig->engine.particles[0];
    EXPECT_TRUE(p.in_use);
    EXPECT_EQ(
        (std::array<std::int32_t, 3>{static_cast<std::int32_t>(p.actor), p.count, static_cast<std::int32_t>(p.frame)}),
        (std::array<std::int32_t, 3>{1, 9, 0}));
    EXPECT_GE(p.object, 1) << "one object: 1 + the raw random value";

    auto none = field([](EfeCode& c) { c.call_native(23, {at(kA)}).call_native(27, {imm(9)}); });
    none->set_vec(kA, {1, 1, 1});
    ASSERT_TRUE(none->run().has_value());
    EXPECT_EQ(none->vec(kA), (gte::Vec3{0, 0, 0}));
    EXPECT_FALSE(none->engine.particles[0].in_use) << "27 needs a source";

    auto busy = field([](EfeCode& c) { c.call_native(16, {imm(12), at(kC), imm(1600), imm(3)}); });
    // Each slot is marked with countdown 77, so a new burst written over a running one would show
    // as 12.
    for (Burst& x : busy->engine.bursts) x = Burst{.in_use = true, .countdown = 77};
    ASSERT_TRUE(busy->run().has_value()) << "four bursts in use: nothing, and no failure";
    for (const Burst& x : busy->engine.bursts) EXPECT_EQ(x.countdown, 77);
}

TEST(EfeObjectNatives, ProjectionAndCamera) {
    auto rig = field([](EfeCode& c) {
        c.native(63);
        // The three outputs are passed in reverse, depth first, so that reading from `kA` gives x,
        // y, depth. Native 63 lets 21 project without a map; after 64 the same call depends on the
        // map and writes zeros when there is none.
        c.call_native(21, {at(kA + 8), at(kA + 4), at(kA), at(kB)});
        c.native(64);
        c.call_native(21, {at(kC + 8), at(kC + 4), at(kC), at(kB)});
        c.call_native(81, {at(kF)});
    });
    rig->set_vec(kB, {1000, 500, 0});
    ASSERT_TRUE(rig->run().has_value());
    EXPECT_EQ(rig->vec(kA), (gte::Vec3{416, 248, 125}));
    EXPECT_EQ(rig->vec(kC), (gte::Vec3{0, 0, 0})) << "no map";
    EXPECT_EQ(rig->word(kF), 0);

    auto mapped = field([](EfeCode& c) {
        c.call_native(21, {at(kA + 8), at(kA + 4), at(kA), at(kB)});
        c.call_native(94, {at(kF)});
        c.call_native(76, {at(kC)});
        c.call_native(56, {at(kLink), at(kLink + 12), imm(0)});
    });
    auto camera = map::ViewCamera::look_at({0, 0, -2000}, {0, 0, 0}, 300.7);
    ASSERT_TRUE(camera.has_value());
    camera->width = 320;
    camera->height = 240;
    // The origin projects to the screen centre (160, 120). Taking off the scroll (10, -20) gives
    // (150, 140), and the depth of 2000 is reported in sixteenths, 125. The 300.7 passed to the
    // camera is read back as 300, with the fraction dropped.
    mapped->host.map = MapView{*camera, {10, -20}};
    mapped->set_vec(kB, {0, 0, 0});
    ASSERT_TRUE(mapped->run().has_value());
    EXPECT_EQ(mapped->vec(kA), (gte::Vec3{150, 140, 2000 / 16})) << "minus the scroll";
    EXPECT_EQ(mapped->word(kF), 300);
    EXPECT_EQ(mapped->vec(kLink + 12), (gte::Vec3{0, 0, 2000})) << "no target: the camera";
}

TEST(EfeObjectNatives, AnglesAndRotations) {
    auto rig = field([](EfeCode& c) {
        c.call_native(7, {at(kA), at(kB)});
        c.call_native(33, {at(kC)});
        c.call_native(47, {at(kLink), at(kF)});
        c.call_native(57, {at(kParams), at(kB)});
    });
    rig->set_vec(kA, {100, 0, 0});
    // 1024 is a quarter turn about y, which carries the x axis onto z. Natives 7 and 57 both read
    // this rotation, so the first must leave it intact for the second. The checks take absolute
    // values and so accept either direction.
    rig->set_vec(kB, {0, 1024, 0});
    rig->set_vec(kC, {0, 0, 500});
    rig->set_vec(kLink, {300, 400, 0});
    rig->set_vec(kParams, {100, 0, 0});
    ASSERT_TRUE(rig->run().has_value());
    EXPECT_EQ(std::abs(rig->vec(kA)[2]), 100) << "a quarter turn about y";
    EXPECT_EQ(rig->vec(kA)[0], 0);
    // 1024 - 2048 is -1024, and the mask brings it into the range 0 to 4095 as 3072. Stored
    // headings stay unsigned in this way.
    EXPECT_EQ(rig->vec(kRot)[1], (1024 - 2048) & 4095) << "facing +z";
    EXPECT_EQ(rig->word(kF), 500);
    EXPECT_EQ(std::abs(rig->vec(kParams)[2]), 100);

    // 88 turns the source toward the target.
    auto turn = field([](EfeCode& c) { c.native(88); });
    bind_fighters(*turn, 1, 3);
    ASSERT_TRUE(turn->run().has_value());
    const std::int32_t toward = overworld::heading_between({3000, 0, 0}, {1000, 0, 0});  // about 3072, +x
    // The turn goes through the host and not through the object's own rotation, so the recorded
    // call is what gets checked. Without a target there must be no call at all.
    EXPECT_EQ(turn->host.calls, (std::vector<std::string>{fmt::format("set_actor_heading 1 {}", toward)}));
    auto alone = field([](EfeCode& c) { c.native(88); });
    bind_fighters(*alone, 1, std::nullopt);
    ASSERT_TRUE(alone->run().has_value());
    EXPECT_TRUE(alone->host.calls.empty());
}

TEST(EfeObjectNatives, WobbleRecords) {
    auto rig = field([](EfeCode& c) { c.call_native(83, {at(kA)}).call_native(84, {at(kA)}); });
    // Native 83 fills ten records of four 16-bit values, and 84 then advances them one step. This
    // word decides which records get a new w in that step: k = 1 gives 10 and k = 6 gives 50,
    // while the others, such as 2 + 16 = 18, miss.
    rig->set_word(kObj, 2);  // (2 + 8k) is a multiple of 10 for k = 1 and 6
    ASSERT_TRUE(rig->run().has_value());
    for (std::uint16_t k = 0; k < 10; ++k) {
        const auto x = *rig->engine.load(EfeRig::at(kA + 8 * k), 2);
        const auto y = *rig->engine.load(EfeRig::at(kA + 8 * k + 2), 2);
        const auto z = *rig->engine.load(EfeRig::at(kA + 8 * k + 4), 2);
        const auto w = *rig->engine.load(EfeRig::at(kA + 8 * k + 6), 2);
        EXPECT_EQ(x, -1800 + 400 * k);
        EXPECT_GE(y, -150);
        EXPECT_LE(y, 150);
        EXPECT_GE(z, -30);
        EXPECT_LE(z, 30);
        // Records 1 and 6 have drawn a new w after z moved, so z and w need not agree and only the
        // range of w can be checked. In the others z started at 0 and took one step of w, so the
        // two are equal.
        if (k == 1 || k == 6) {
            EXPECT_GE(w, -15) << k;
            EXPECT_LE(w, 15) << k;
        } else {
            EXPECT_EQ(z, w) << k << ": z moved by its w from 0";
        }
    }
}

TEST(EfeObjectNatives, NumbersOutsideTheList) {
    for (std::uint8_t n : {0, 48, 87, 97, 200}) {
        auto rig = field([](EfeCode&) {});
        // The native is called directly, with no script around it. A number that isn't handled has
        // to return an error naming that number, not pass silently as a call that did nothing.
        EXPECT_EQ(rig->engine.call_object_native(n, rig->host).error(), EfeError::unimplemented(n)) << int(n);
    }
}

}  // namespace
}  // namespace kq::efe_engine
