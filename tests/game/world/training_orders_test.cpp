// Training orders on a recording host: which orders start a session, the
// upgrade counter, the trace lines of a session from the gym line to
// "Training: done", the gains reaching the partner through the result
// window, the slot session's lines, the Brains gym's message and moves, the
// released script and the session's removal after the window has closed.
// The kind tables come from the care records and the evolution stages.

#include "game/world/training_orders.hpp"

#include <gtest/gtest.h>

#include "support/recording_training_host.hpp"

namespace kq::world {
namespace {

using test::RecordingTrainingHost;

// The lookup runs through the partner's kind: kind 2 picks records[2] and stages[2], so the stats
// come out as attribute 4 (training_value) and level 2. The 9 in field_value is a decoy; a table
// that read the wrong byte would give attribute 9 instead of 4.
TEST(TrainingKindTables, TheFormulasReadTheCareRecordsAttributeCapAndTheStage) {
    needs::NeedsTables needs;
    needs.kinds.records.resize(3);
    needs.kinds.records[2].training_value = 4;
    needs.kinds.records[2].energy_cap = 70;
    needs.kinds.records[2].field_value = 9;  // byte 19: not the attribute
    needs.stages = {0, 1, 2};
    const training::KindTables tables = training_kind_tables(needs);

    save::State state;
    state.game.partner.kind = 2;
    const training::TrainingStats stats = training::make_stats(state, tables);
    EXPECT_EQ(stats.attribute, 4);
    EXPECT_EQ(stats.level, 2);
    EXPECT_EQ(tables.kind_byte(2, training::kEnergyCapByte), 70);

    // Both lists have three entries, so an index of 5 has to give zeros rather than a read past
    // the end. Later tests lean on this: a kind without a stage counts as a low level.
    state.game.partner.kind = 5;  // beyond both lists
    const training::TrainingStats beyond = training::make_stats(state, tables);
    EXPECT_EQ(beyond.attribute, 0);
    EXPECT_EQ(beyond.level, 0);
}

// A kind record with class slots 1 (moves 43, 44, ...), none and none.
class OneClass final : public partner::Techniques {
public:
    std::optional<partner::TechniqueRecord> record(std::uint8_t) const override {
        partner::TechniqueRecord r{};
        r.bytes[training::kClassSlotByte] = 1;
        r.bytes[training::kClassSlotByte + 1] = training::kEmptyClassSlot;
        r.bytes[training::kClassSlotByte + 2] = training::kEmptyClassSlot;
        // Entry i holds move 40 + i, so index 3 gives 43 and index 4 gives 44, the two moves that
        // the Brains rise test works with.
        for (std::size_t i = 0; i < partner::kTechniquesPerKind; ++i) r.bytes[i] = static_cast<std::uint8_t>(40 + i);
        return r;
    }
    std::uint16_t cost(std::uint8_t) const override { return 0; }
};

// The fixture owns the things a TrainingFrame is built from, and frame() gathers them anew for
// each order and each step. A test can therefore change held, pressed, map or marker between steps
// and the next step sees it, while results are read back from state, script, window and sounds.
struct Orders : ::testing::Test {
    save::State state;
    training::KindTables kinds;
    font::Font font;
    training::TrainingTexts texts;
    OneClass techniques;
    std::vector<std::vector<std::uint8_t>> names = std::vector<std::vector<std::uint8_t>>(64);
    scene_view::ResultTemplate labels;
    std::vector<std::uint16_t> sounds;
    std::vector<audio::KeptSound> kept;
    std::vector<std::uint64_t> stops;
    vm::ScriptMachine script;
    std::optional<scene_view::MessageWindow> window;
    test::TrainingScene scene;
    // The host is built from scene, and members are initialised in the order of their declaration,
    // so scene has to stay declared above it.
    RecordingTrainingHost host{scene};
    TrainingRun run;
    // 112 is 0x70, the screen number that the expected gym lines print.
    std::uint16_t map = 112;
    std::uint16_t held = 0;
    std::uint16_t pressed = 0;
    std::optional<scene_view::BoxRect> marker = scene_view::BoxRect{150, 100, 10, 10};

    void SetUp() override {
        state.game.partner.kind = 1;
        state.game.partner.max_hp = 500;
        state.game.partner.offense = 100;
        state.game.partner.brains = 50;
        // The partner is kind 1 and the tables are indexed by kind, so both lists need at least
        // two entries. Level 3 is not low enough to move the upgrade counter.
        kinds.kinds.resize(2);
        kinds.levels = {3, 3};
        for (auto& t : texts.texts) t = {0x30, 0x31};
        // Move 44 is the one the Brains rise test expects to be learned, and it alone gets a name
        // that is not empty.
        names[44] = {0x30};
    }
    TrainingFrame frame() {
        return TrainingFrame{state, kinds,   font,   texts,  techniques, names, labels, map,   0,
                             held,  pressed, marker, sounds, kept,       stops, script, window};
    }
    // Takes the order; the lines printed.
    std::string order(std::uint8_t gym, std::uint8_t bonus, bool* began = nullptr) {
        scene_view::TrainingOrder o{1, gym, bonus};
        TrainingFrame f = frame();
        testing::internal::CaptureStdout();
        const bool b = take_order(run, o, f);
        if (began) *began = b;
        // This runs for refused orders too: take_order has to clear the order whether or not a
        // session begins, or it would still be pending at the next look.
        EXPECT_EQ(o.order, 0) << "the order is taken";
        return testing::internal::GetCapturedStdout();
    }
    // Steps until the session is removed (at most `limit` steps), pressing
    // `press` every fifth step; the lines printed.
    std::string until_removed(std::uint16_t press = 0, int limit = 6000) {
        testing::internal::CaptureStdout();
        // The limit turns a session that never ends into failed checks in the caller instead of a
        // test that hangs.
        for (int i = 0; i < limit && run.running(); ++i) {
            // A press lasts one step with four empty steps between, at i = 4, 9, 14 and so on, so
            // each one counts as a new press. It must be set before frame() is built below.
            pressed = (i % 5 == 4) ? press : 0;
            TrainingFrame f = frame();
            step_run(run, f, host);
        }
        return testing::internal::GetCapturedStdout();
    }
};

TEST_F(Orders, DroppedAndRefusedOrdersStartNothing) {
    // Gym numbers run from 0 to 5, so 6 is the first one out of range. On the special maps the
    // refusal depends on map and gym together: map 99 refuses gym 1 here, yet the next test starts
    // gym 0 on the same map.
    const struct {
        const char* what;
        std::uint16_t map;
        std::uint8_t gym;
    } cases[] = {
        {"gym 6", 112, 6},
        {"gym 255", 112, 255},
        {"a special place without a set-up", 99, 1},
        {"another special place without a set-up", 165, 0},
    };
    for (const auto& c : cases) {
        map = c.map;
        // began starts as true, so the false checked below has to come from take_order's answer.
        bool began = true;
        EXPECT_EQ(order(c.gym, 0, &began), "") << c.what;
        EXPECT_FALSE(began) << c.what;
        EXPECT_FALSE(run.running()) << c.what;
    }
    // A refused order leaves a running session alone.
    map = 112;
    // Gym 0 is started first and the bad order comes on top of it. The session must keep running
    // with gym 0, which shows that the order is checked before the run is touched.
    order(0, 0);
    ASSERT_TRUE(run.running());
    order(6, 0);
    EXPECT_TRUE(run.running());
    EXPECT_EQ(run.session.gym, 0);
}

TEST_F(Orders, TheGymLineAndTheUpgradeCounterOfALowLevel) {
    // Levels 0 and 2 count and level 3 does not. In the fourth row the list has one entry, so the
    // 9 is never looked up for kind 1 and the missing level counts as low. The last row has a low
    // level but no count, since a special place leaves the counter alone. A bonus of 2 is an
    // ordinary session: only 1 gives the suffix and the slots.
    const struct {
        std::uint8_t level_list_size;
        std::uint8_t level;
        std::uint16_t map;
        std::uint8_t gym;
        std::uint8_t bonus;
        const char* line;
        bool counts;
    } cases[] = {
        {2, 2, 112, 0, 0, "Training: Hp at screen 0x70\n", true},
        {2, 3, 112, 1, 1, "Training: Offense at screen 0x70 (Bonus Try)\n", false},
        {2, 0, 112, 5, 2, "Training: Brains at screen 0x70\n", true},
        {1, 9, 112, 3, 0, "Training: Defense at screen 0x70\n", true},  // the kind lies past the list
        {2, 1, 99, 0, 0, "Training: Hp at screen 0x63\n", false},       // a special place
    };
    for (const auto& c : cases) {
        kinds.levels.assign(c.level_list_size, c.level);
        map = c.map;
        // The cases share one partner, so without this reset an earlier row's count would show up
        // in a later one. The run is not reset: each accepted order replaces the session before
        // it.
        state.game.partner.upgrade_counters = {};
        EXPECT_EQ(order(c.gym, c.bonus), c.line);
        // Counters are indexed by stat and not by gym number, so the gym goes through kGymStat
        // first.
        const std::size_t stat = training::kGymStat[c.gym];
        EXPECT_EQ(state.game.partner.upgrade_counters[stat], c.counts ? 1 : 0) << c.line;
        EXPECT_EQ(run.session.slot, c.bonus == 1) << c.line;
        EXPECT_EQ(run.session.session_kind, c.map == 112 ? training::kGymSession : training::kSpecialPlaceSession);
    }
}

TEST_F(Orders, ASessionHandsItsGainsToThePartnerThroughTheWindowAndReleasesTheScript) {
    script.wait = vm::WaitState::HostRoutine;
    // The wait argument names the routine the script is waiting for. The session's end releases
    // the script because this matches; the next test changes just this value and expects no
    // release.
    script.wait_arg = scene_view::kTrainingRoutine;
    state.game.clock.hour = 10;
    order(0, 0);
    // The expected gains must be worked out before the first step, because make_stats reads the
    // partner that the session is about to raise. An ordinary session uses a multiplier of 10,
    // where a slot session uses its payout.
    const training::TrainingGains want =
        training::session_gains(training::TrainingKind::Hp, training::make_stats(state, kinds), 10);
    const game_state::Partner before = state.game.partner;
    held = training::kEndPadBit;  // the exercise ends at once
    const std::string lines = until_removed();
    // The search text stops after the opening of the multiplier, so this test pins the six gains
    // and leaves the printed factor to the slot session's test.
    EXPECT_NE(lines.find(fmt::format("Training: gains [{}, {}, {}, {}, {}, {}] (multiplier ", want.gains[0],
                                     want.gains[1], want.gains[2], want.gains[3], want.gains[4], want.gains[5])),
              std::string::npos)
        << lines;
    EXPECT_NE(lines.find("Training: done\n"), std::string::npos) << lines;
    EXPECT_FALSE(run.running());
    const game_state::Partner& p = state.game.partner;
    EXPECT_EQ(p.max_hp, before.max_hp + want.gains[training::kHp]);
    EXPECT_EQ(p.offense, before.offense + want.gains[training::kOffense]);
    EXPECT_EQ(p.defense, before.defense + want.gains[training::kDefense]);
    EXPECT_GT(want.gains[training::kHp], 0) << "the Hp gym raises Max HP";
    EXPECT_EQ(script.wait, vm::WaitState::Running) << "the calling script runs on";
    EXPECT_EQ(state.game.clock.hour, 11) << "the session takes an hour";
    EXPECT_FALSE(sounds.empty()) << "the window's counted points are heard";
}

TEST_F(Orders, AnotherWaitingScriptIsNotReleased) {
    script.wait = vm::WaitState::HostRoutine;
    script.wait_arg = scene_view::kNamingRoutine;
    order(2, 0);
    held = training::kEndPadBit;
    until_removed();
    EXPECT_EQ(script.wait, vm::WaitState::HostRoutine);
}

TEST_F(Orders, TheSessionStaysUntilTheWindowHasClosed) {
    order(0, 0);
    held = training::kEndPadBit;
    testing::internal::CaptureStdout();
    bool done_seen = false;
    // The steps are written out here instead of calling until_removed, because the check has to
    // look at the run on the very step where done first turns true. At that moment the result
    // window must still exist; both it and the session are gone after the loop.
    for (int i = 0; i < 6000 && run.running(); ++i) {
        TrainingFrame f = frame();
        step_run(run, f, host);
        if (run.session.done && !done_seen) {
            done_seen = true;
            ASSERT_TRUE(run.results.has_value());
            EXPECT_TRUE(run.running()) << "the window is still closing";
        }
    }
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(done_seen);
    EXPECT_FALSE(run.running());
    EXPECT_FALSE(run.results.has_value());
}

TEST_F(Orders, ASlotSessionTellsTheStopsAndThePayAndItsGainsLineTheTypeZeroFactor) {
    order(0, 1);
    const training::TrainingStats stats = training::make_stats(state, kinds);
    // No end bit is held, so the repeated press is the only input and the session has to reach its
    // end through the slots.
    const std::string lines = until_removed(0x40);
    ASSERT_TRUE(scene.slots.has_value());
    const auto line = training_slots::symbols_on_line(scene.slots->index);
    EXPECT_NE(lines.find(fmt::format("Training: the slots stop at [{}, {}, {}]\n", line[0], line[1], line[2])),
              std::string::npos)
        << lines;
    const std::int16_t pay = scene.slots->payout;
    EXPECT_NE(lines.find(fmt::format("Training: the slots pay {}\n", pay)), std::string::npos) << lines;
    // The payout takes the place of the ordinary 10 as the multiplier. The stats were read before
    // the run for the same reason as in the gains test: the partner has changed by now.
    const training::TrainingGains want = training::session_gains(training::TrainingKind::Hp, stats, pay);
    EXPECT_NE(lines.find(fmt::format("Training: gains [{}, {}, {}, {}, {}, {}] (multiplier {}), tiredness +{}\n",
                                     want.gains[0], want.gains[1], want.gains[2], want.gains[3], want.gains[4],
                                     want.gains[5], training::gain_factor(stats, 0, 0), want.tiredness)),
              std::string::npos)
        << lines;
    // The gains follow the payout while the printed multiplier is gain_factor for type 0. If the
    // two happened to be equal, the check above could not tell which one the line shows, so they
    // are required to differ.
    EXPECT_NE(training::gain_factor(stats, 0, 0), static_cast<std::uint32_t>(pay)) << "the line shows the factor";
}

TEST_F(Orders, ABrainsMilestoneOpensTheTallWindow) {
    order(5, 0);
    const training::TrainingGains g =
        training::session_gains(training::TrainingKind::Brains, training::make_stats(state, kinds), 10);
    // Without a gain the partner could not pass the milestone, and the rest of the test would
    // prove nothing.
    ASSERT_GT(g.gains[training::kBrains], 0);
    // Brains starts below 100 by half the gain, rounded up, so the rise must reach 100. With a
    // gain of 5 it starts at 97 and ends at 102; with a gain of 1 it goes from 99 to 100.
    state.game.partner.brains = static_cast<std::int16_t>(100 - (g.gains[training::kBrains] + 1) / 2);
    held = training::kEndPadBit;
    const std::string lines = until_removed();
    EXPECT_NE(lines.find("Training: new orders\n"), std::string::npos) << lines;
    ASSERT_TRUE(window.has_value());
    EXPECT_EQ(window->rect, (scene_view::BoxRect{72, 138, 176, 48}));
    ASSERT_TRUE(window->marker.has_value()) << "the window points at the partner once done";
    // The point is the corner of the fixture's marker box, {150, 100, 10, 10}.
    EXPECT_EQ(*window->marker, (std::array<std::int32_t, 2>{150, 100}));
}

TEST_F(Orders, ABrainsRiseTeachesAMoveWithItsPartnerAndOpensTheShortWindow) {
    order(5, 0);
    const training::TrainingGains g =
        training::session_gains(training::TrainingKind::Brains, training::make_stats(state, kinds), 10);
    ASSERT_GT(g.gains[training::kBrains], 0);
    // 43 is known: the first class's next move is 44, at 25 %.
    const std::int16_t brains = static_cast<std::int16_t>(150 - (g.gains[training::kBrains] + 1) / 2);
    bool learned = false;
    // One draw at 25 % would often miss, so seeds from 1 to 199 are tried until one teaches the
    // move. The seeds are fixed, so the outcome is the same on each run.
    for (std::uint32_t seed = 1; seed < 200 && !learned; ++seed) {
        // A round that taught nothing still leaves a raised partner and perhaps a window behind.
        // Run, window, known moves and Brains all go back to their start, so a success belongs to
        // the current seed alone.
        run = {};
        window.reset();
        // Known moves are bits in two 32-bit words. Move 43 is bit 43 - 32 = 11 of the second
        // word; 44 and 48, checked below, are bits 12 and 16 of the same word.
        state.game.partner.learned = {0, std::uint32_t{1} << (43 - 32)};
        // The value lies under 150 by half the gain, so the rise passes 150: with a gain of 5, 147
        // becomes 152.
        state.game.partner.brains = brains;
        order(5, 0);
        scene.rng = seed;
        held = training::kEndPadBit;
        const std::string lines = until_removed();
        // 0x2c is 44, the move expected after 43.
        learned = lines.find("Training: learned move 0x2c\n") != std::string::npos;
        if (learned) {
            EXPECT_NE(state.game.partner.learned[1] & (1u << (48 - 32)), 0u) << "48 comes with 44";
            EXPECT_NE(state.game.partner.learned[1] & (1u << (44 - 32)), 0u);
            ASSERT_TRUE(window.has_value());
            // The window is 35 high here against 48 in the milestone test, with the same corner
            // and width, so the height tells the two messages apart.
            EXPECT_EQ(window->rect, (scene_view::BoxRect{72, 138, 176, 35}));
        }
    }
    EXPECT_TRUE(learned) << "some draw teaches move 44";
}

}  // namespace
}  // namespace kq::world
