// Training arithmetic: the texts of the training overlay, the gain factor,
// the gains of gym and special-place sessions, Brains rises and the moves
// they teach, the two messages and the hour after a session.

#include "formats/state/training.hpp"

#include <gtest/gtest.h>
#include <tuple>

#include "formats/text/text.hpp"
#include "support/care_builder.hpp"
#include "support/exe_builder.hpp"
#include "support/font_builder.hpp"
#include "support/psx_rng.hpp"

namespace kq::training {
namespace {

using Gains = std::array<std::int16_t, 6>;

// ---- Texts ----

TEST(TrainingTexts, ReadByAddressToZeroOrEndOfFile) {
    // The file ends right after text 6's first two bytes, unterminated.
    const std::uint32_t size = kTextAddresses[6] + 2 - kTrnRelBase;
    // Subtracting the base turns an address into a file offset, so the image ends with the two
    // bytes that "AB" fills. Nothing behind them can stop the read except the end of the file.
    test::AddressImage trn(kTrnRelBase, size);
    // The terminator is built as a counted string. Appending the literal "\0" would add nothing,
    // because a C string ends at its first zero.
    for (std::size_t i = 0; i < 6; ++i) trn.put(kTextAddresses[i], "T" + std::to_string(i) + std::string(1, '\0'));
    // This replaces "T2" with one two-byte character. The length 3 keeps the zero in the string,
    // which a plain conversion from the literal would drop.
    trn.put(kTextAddresses[2], std::string("\x82\x60\0", 3));
    trn.put(kTextAddresses[6], "AB");
    const auto texts = load_tables(trn.image());
    ASSERT_TRUE(texts) << texts.error().message;
    EXPECT_EQ(texts->texts[0], (Bytes{'T', '0'}));
    EXPECT_EQ(texts->texts[2], (Bytes{0x82, 0x60}));
    EXPECT_EQ(texts->texts[5], (Bytes{'T', '5'}));
    EXPECT_EQ(texts->texts[6], (Bytes{'A', 'B'}));

    // A text that starts exactly at the end of the file is empty.
    const Bytes cut(trn.image().begin(), trn.image().end() - 2);
    // Without "AB" the file size equals the offset of text 6. That start is still accepted and
    // gives an empty text; the next test takes one byte more away and gets an error.
    const auto at_end = load_tables(cut);
    ASSERT_TRUE(at_end) << at_end.error().message;
    EXPECT_TRUE(at_end->texts[6].empty());
    EXPECT_EQ(at_end->texts[5], (Bytes{'T', '5'}));
}

// The error names the address in memory, not the offset in the file. A start equal to the file
// size is allowed, so the first case has to be one byte shorter than the offset of text 6 to fail.
TEST(TrainingTexts, AnAddressPastTheFileFails) {
    const struct {
        std::uint32_t size;
        const char* message;
    } cases[] = {
        {kTextAddresses[6] - kTrnRelBase - 1, "0x80090350 is outside TRN_REL.BIN"},
        {kTextAddresses[3] - kTrnRelBase, "0x800902a8 is outside TRN_REL.BIN"},
        {0, "0x80090254 is outside TRN_REL.BIN"},
    };
    for (const auto& c : cases) {
        // The filler holds no zero, and a text without a terminator may run to the end of the
        // file. So the expected failure comes from a start address, not from an unterminated text.
        const Bytes file(c.size, 'x');
        const auto texts = load_tables(file);
        ASSERT_FALSE(texts) << c.size;
        EXPECT_EQ(texts.error().message, c.message);
    }
}

// ---- Snapshot ----

TEST(TrainingStatsSnapshot, TriggersBagKindBytesAndLevel) {
    save::State st;
    // Triggers are packed eight to a byte. Number 219 lies in byte 27 at bit 3, since 27 * 8 + 3 =
    // 219. It sets the first flag of the expected snapshot and leaves the second one false.
    st.triggers[219 >> 3] |= 1 << (219 & 7);
    game_state::Partner& p = st.game.partner;
    p.kind = 2;
    p.upgrade_counters = {1, 2, 3, 4, 5, 6};
    p.train_boost_flag = 0x14;
    p.train_boost_value = 150;
    p.tiredness = 40;
    // The size bounds the search for the item: with 3, slots 0 to 2 are looked at.
    st.game.inventory.size = 3;
    st.game.inventory.types[1] = kTrainingItem;
    st.game.inventory.amounts[1] = 2;
    st.game.inventory.types[2] = kTrainingItem;  // only the first slot counts
    KindTables tables;
    // Three entries make kind 2 the last valid index. Its attribute comes from its own record and
    // its level from the parallel list `levels`, here 3 and 4.
    tables.kinds.resize(3);
    tables.kinds[2][kAttributeByte] = 3;
    tables.levels = {1, 1, 4};
    const TrainingStats s = make_stats(st, tables);
    EXPECT_EQ(s, (TrainingStats{true, false, {1, 2, 3, 4, 5, 6}, 0x14, 150, 40, true, 3, 4}));

    // An empty first slot of item 33 hides a full one further on; a kind
    // beyond the tables reads zeros; slots past `size` are not looked at.
    st.game.inventory.amounts[1] = 0;
    st.game.inventory.amounts[2] = 5;
    p.kind = 9;
    const TrainingStats t = make_stats(st, tables);
    EXPECT_FALSE(t.has_item_33);
    EXPECT_EQ(t.attribute, 0);
    EXPECT_EQ(t.level, 0);
    st.game.inventory.types[1] = 0;
    // Slot 1 no longer holds the item, so slot 2 with its five pieces would be the first match.
    // Size 2 ends the search at slot 1, which makes the size the reason for the false result and
    // not an empty slot.
    st.game.inventory.size = 2;
    EXPECT_FALSE(make_stats(st, tables).has_item_33);
}

// ---- Gain factor ----

TrainingStats stats_at(std::uint8_t level, std::uint8_t attribute = 0) {
    // The other fields keep their defaults, so a case sees just what it sets itself. Attribute 0
    // has no effect on the factor: level 3 gives 10 for type 0, the same as with the matching
    // attribute 1.
    TrainingStats s;
    s.level = level;
    s.attribute = attribute;
    return s;
}

// The factor counts in tenths, with 10 as the neutral value. The Hp gym shows it below: 80 points
// at level 3 with factor 10 become 96 at level 5 with factor 12, and its side gain of 2 stays 2
// because 2.4 is cut down.
TEST(GainFactor, LevelAffinityBoostsAndTheTrainingItem) {
    // The stats are taken by value and returned changed. The shared base `l3` therefore stays as
    // it is, and one row cannot influence the next.
    const auto with = [](TrainingStats s, auto change) {
        change(s);
        return s;
    };
    const TrainingStats l3 = stats_at(3);
    // Two separate boosts that both serve type 0: the flag, and the type's own upgrade counter at
    // its threshold of 10. Each alone lifts 10 to 12, and together they give 14.
    const TrainingStats both = with(l3, [](TrainingStats& s) {
        s.boost_a = true;
        s.upgrade_counters[0] = 10;
    });
    const struct {
        const char* what;
        TrainingStats stats;
        // The type selects the boost flag, the upgrade counter and the affinity to the attribute.
        // At level 3 a match keeps 10, while type 0 moves to 11 with attribute 3 and to 8 with
        // attribute 4. Type 7 gives the same 11 with attribute 1 as type 2 does.
        std::uint8_t type;
        // A nonzero value leaves out the flag and the upgrade counter together: the stats that
        // give 14 fall back to 10. The level still counts, as the 10 is the value of level 3.
        std::int16_t plain;
        std::uint32_t want;
    } cases[] = {
        {"level 0 has the factor 12", stats_at(0), 0, 0, 12},
        {"level 5 has the factor 12", stats_at(5), 0, 0, 12},
        {"level 1", stats_at(1), 0, 0, 9},
        {"level 2", stats_at(2), 0, 0, 9},
        {"level 3", l3, 0, 0, 10},
        {"level 4", stats_at(4), 0, 0, 11},
        {"type 0, attribute 1 matches", stats_at(3, 1), 0, 0, 10},
        {"type 3, attribute 2", stats_at(3, 2), 3, 0, 9},
        {"type 0, attribute 3", stats_at(3, 3), 0, 0, 11},
        {"type 0, attribute 4", stats_at(3, 4), 0, 0, 8},
        {"type 1, attribute 3 matches", stats_at(3, 3), 1, 0, 10},
        {"type 5, attribute 1", stats_at(3, 1), 5, 0, 9},
        {"type 1, attribute 2", stats_at(3, 2), 1, 0, 11},
        {"type 2, attribute 2 matches", stats_at(3, 2), 2, 0, 10},
        {"type 4, attribute 3", stats_at(3, 3), 4, 0, 9},
        {"type 2, attribute 1", stats_at(3, 1), 2, 0, 11},
        {"type 7 as the Speed type", stats_at(3, 1), 7, 0, 11},
        {"boost A on type 0", with(l3, [](TrainingStats& s) { s.boost_a = true; }), 0, 0, 12},
        {"boost B does not serve type 0", with(l3, [](TrainingStats& s) { s.boost_b = true; }), 0, 0, 10},
        {"boost B on type 5", with(l3, [](TrainingStats& s) { s.boost_b = true; }), 5, 0, 12},
        {"upgrade counter 10", with(l3, [](TrainingStats& s) { s.upgrade_counters[0] = 10; }), 0, 0, 12},
        {"upgrade counter 9", with(l3, [](TrainingStats& s) { s.upgrade_counters[0] = 9; }), 0, 0, 10},
        {"the two boosts multiply", both, 0, 0, 14},
        {"plain leaves out the boosts", both, 0, 1, 10},
        {"types above 5 take no boost", with(both, [](TrainingStats& s) { s.boost_b = true; }), 6, 0, 10},
        {"the training item", with(l3, [](TrainingStats& s) { s.has_item_33 = true; }), 0, 0, 11},
        {"the training item with both boosts", with(both, [](TrainingStats& s) { s.has_item_33 = true; }), 0, 0, 15},
    };
    for (const auto& c : cases) EXPECT_EQ(gain_factor(c.stats, c.type, c.plain), c.want) << c.what;
}

// ---- Session gains ----

TEST(SessionGains, SlotsBoostsTirednessAndCaps) {
    // The flag is a bit set that says which gain the boost reaches. In these rows 0x10 acts on Hp,
    // 0x04 on Speed and 0x08 on Brains. Other gains of the same session keep their plain value,
    // such as the 20 beside the boosted Hp.
    const auto boosted = [](std::uint16_t flag, std::int16_t value) {
        TrainingStats s = stats_at(3);
        s.train_boost_flag = flag;
        s.train_boost_value = value;
        return s;
    };
    // At tiredness 100 each gain the gym would give becomes 1, while the slots it does not train
    // stay 0. Neither the multiplier 100 nor 40 changes that.
    TrainingStats worn = stats_at(3);
    worn.tiredness = 100;
    const struct {
        const char* what;
        TrainingKind gym;
        TrainingStats stats;
        // The gain grows in proportion to the multiplier: the Hp gym gives 80 at 10 and 800 at
        // 100.
        std::int32_t multiplier;
        // The slots are Hp, Mp, Offense, Defense, Speed, Brains. The cut at 999 depends on the gym
        // as well as on the slot: Brains stops at 999 in its own gym but reaches 4000 as the side
        // gain of the Defense gym.
        Gains want;
    } cases[] = {
        {"Hp gym", TrainingKind::Hp, stats_at(3), 10, {80, 0, 2, 0, 0, 0}},
        {"Hp gym at pay 100", TrainingKind::Hp, stats_at(3), 100, {800, 0, 20, 0, 0, 0}},
        {"Hp gym at level 5", TrainingKind::Hp, stats_at(5), 10, {96, 0, 2, 0, 0, 0}},
        {"a boosted Hp gain is cut to 999", TrainingKind::Hp, boosted(0x10, 200), 100, {999, 0, 20, 0, 0, 0}},
        {"an Offense session's Speed gain stays above 999",
         TrainingKind::Offense,
         boosted(0x04, 1000),
         100,
         {0, 0, 80, 0, 2000, 0}},
        {"Speed gym at pay 5", TrainingKind::Speed, stats_at(3), 5, {5, 0, 0, 0, 4, 0}},
        {"Defense gym: Brains is not capped", TrainingKind::Defense, boosted(0x08, 2000), 100, {0, 0, 0, 80, 0, 4000}},
        {"Mp gym", TrainingKind::Mp, stats_at(3), 10, {0, 80, 0, 2, 0, 0}},
        {"Brains gym: Brains is capped", TrainingKind::Brains, boosted(0x08, 2000), 100, {0, 10 * 10, 0, 0, 0, 999}},
        {"tiredness 100 gives 1 whatever the pay", TrainingKind::Hp, worn, 100, {1, 0, 1, 0, 0, 0}},
        {"tiredness 100 in the Brains gym", TrainingKind::Brains, worn, 40, {0, 1, 0, 0, 0, 1}},
    };
    for (const auto& c : cases) EXPECT_EQ(session_gains(c.gym, c.stats, c.multiplier).gains, c.want) << c.what;

    // Indexed by gym number, which runs Hp, Offense, Speed, Defense, Mp, Brains. This is not the
    // order of the gain slots: gym 1 fills slot 2 and gym 4 fills slot 1, so the two numbers must
    // not be mixed.
    const std::uint16_t tiredness[] = {10, 9, 8, 9, 7, 6};
    for (std::uint8_t g = 0; g < kGymCount; ++g) {
        const TrainingGains gains = session_gains(static_cast<TrainingKind>(g), stats_at(3), 10);
        EXPECT_EQ(gains.tiredness, tiredness[g]) << int{g};
        EXPECT_EQ(gains.energy_cost, 1);
        EXPECT_EQ(gains.happiness_cost, 1);
    }
}

// The special places use a table of their own, keyed by gym and bonus kind. They share the
// tiredness of the gym with the same number, but their other two costs depend on the bonus kind
// and exceed those of an ordinary session.
TEST(BonusGains, PlacesKindsAndCosts) {
    const auto with = [](TrainingStats s, auto change) {
        change(s);
        return s;
    };
    const TrainingStats l3 = stats_at(3);
    const TrainingStats worn = with(l3, [](TrainingStats& s) { s.tiredness = 100; });
    const struct {
        const char* what;
        // A plain number and not the enumeration, so that the same function can also be asked for
        // gyms that have no special place.
        std::uint8_t gym;
        // The bonus kind decides whether there is a second gain. Kind 1 raises one slot, and when
        // worn out its missing second gain stays 0. Kind 3 at the Hp place adds Defense, so there
        // both gains fall to 1.
        std::int16_t bonus_kind;
        TrainingStats stats;
        std::int32_t multiplier;
        TrainingGains want;
    } cases[] = {
        {"Hp place, kind 1", 0, 1, l3, 10, {{120, 0, 0, 0, 0, 0}, 10, 2, 1}},
        {"Hp place, kind 3 also raises Defense", 0, 3, l3, 10, {{120, 0, 0, 2, 0, 0}, 10, 2, 2}},
        {"kind 3 worn out: both 1", 0, 3, worn, 100, {{1, 0, 0, 1, 0, 0}, 10, 2, 2}},
        {"kind 1 worn out: the secondary stays 0", 0, 1, worn, 100, {{1, 0, 0, 0, 0, 0}, 10, 2, 1}},
        {"Mp place, kind 8, capped", 4, 8, l3, 100, {{0, 999, 0, 0, 0, 0}, 7, 1, 4}},
        {"Offense place, kind 1", 1, 1, l3, 20, {{0, 0, 24, 0, 0, 0}, 9, 2, 1}},
        {"Speed place with the boost",
         2,
         1,
         with(l3,
              [](TrainingStats& s) {
                  // Bit 0x04 serves Speed here just as in the gyms. The expected numbers fit a
                  // value counted in tenths: 12 * 150 / 10 = 180, against 13 for the same place
                  // with only the training item.
                  s.train_boost_flag = 0x04;
                  s.train_boost_value = 150;
              }),
         10,
         {{0, 0, 0, 0, 180, 0}, 8, 2, 1}},
        {"Speed place with the training item",
         2,
         1,
         with(l3, [](TrainingStats& s) { s.has_item_33 = true; }),
         10,
         {{0, 0, 0, 0, 13, 0}, 8, 2, 1}},
        {"Defense place, kind 3, attribute 2", 3, 3, stats_at(3, 2), 10, {{0, 0, 0, 10, 1, 0}, 9, 2, 2}},
        {"a combination without a row gives nothing", 1, 8, l3, 100, {}},
        {"a boost is no boost of the gain factor",
         0,
         1,
         with(l3, [](TrainingStats& s) { s.boost_a = true; }),
         10,
         {{120, 0, 0, 0, 0, 0}, 10, 2, 1}},
    };
    for (const auto& c : cases) {
        // The flag that lifts `gain_factor` from 10 to 12 changes nothing here: the Hp place gives
        // 120 with it and without it. Level, attribute and the training item still count.
        const auto gains = bonus_gains(c.gym, c.bonus_kind, c.stats, c.multiplier);
        ASSERT_TRUE(gains) << c.what;
        EXPECT_EQ(gains->gains, c.want.gains) << c.what;
        EXPECT_EQ(gains->tiredness, c.want.tiredness) << c.what;
        EXPECT_EQ(gains->energy_cost, c.want.energy_cost) << c.what;
        EXPECT_EQ(gains->happiness_cost, c.want.happiness_cost) << c.what;
    }
    // Gyms 5 and 6 have no special place and return no value. That differs from a known gym with
    // an unused kind, such as gym 1 with kind 8, which succeeds with a default result.
    EXPECT_FALSE(bonus_gains(5, 1, l3, 10));
    EXPECT_FALSE(bonus_gains(6, 1, l3, 10));
}

// ---- Brains rises ----

TEST(ClassifyRise, MilestonesMoveChancesAndNothing) {
    // A mark counts when the old value lies below it and the sum reaches it: 99 + 1 is a
    // milestone, 100 + 0 is not. The hundreds up to 500 are milestones. The fifties between them
    // and higher marks such as 800 and 900 give a move chance, while 600 + 40 passes no mark.
    const struct {
        std::int16_t before;
        // At the top the sum alone decides. Any rise ending on 999 is a move chance, even 999 + 0,
        // where nothing rose, while 960 + 38 = 998 gives nothing.
        std::int16_t gain;
        std::uint8_t want;
    } cases[] = {
        {99, 1, kMilestone},    {95, 10, kMilestone},   {199, 50, kMilestone}, {450, 60, kMilestone},
        {149, 1, kMoveChance},  {140, 11, kMoveChance}, {799, 1, kMoveChance}, {899, 5, kMoveChance},
        {960, 39, kMoveChance}, {940, 10, kMoveChance}, {990, 9, kMoveChance}, {960, 38, kNothing},
        {150, 5, kNothing},     {950, 5, kNothing},     {0, 0, kNothing},      {100, 0, kNothing},
        {600, 40, kNothing},    {999, 0, kMoveChance},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(classify_rise(c.before, c.gain), c.want) << c.before << " + " << c.gain;
    }
}

// The state whose next percent draw is `p`.
std::uint32_t percent_state(std::uint32_t p) {
    // A draw of 15 bits becomes a percentage by value * 100 / 32768, cut down. The inverse has to
    // round up: for 15 percent it gives 4916, which maps to 15, whereas 4915 would map to 14 and
    // land on the wrong side of a chance.
    return test::rng_state_for_value(static_cast<std::uint16_t>((p * 32768 + 99) / 100));
}

// One step of the random generator, computed here apart from the code under test. Unsigned
// arithmetic wraps at 32 bits, which the sequence relies on. Comparing states with it counts the
// draws a function has used.
std::uint32_t stepped(std::uint32_t x) { return x * 1103515245u + 12345u; }

TEST(PickMoveToLearn, CandidatesChancesAndTheDraw) {
    // Kind 1: classes 0 and 2; it knows 2, 5, 4 of class 0 and 12 of class 2.
    // Kind 2: an unknown class (7), then class 2. Kind 3: class 1 without any
    // of its moves, then class 0. Kind 4: all three slots empty.
    test::TableTechniques moves;
    // The ids are the moves the kind knows, and `c` fills its three class slots, with 255 for an
    // empty one. Positions in the case names count within the class and not within this list: kind
    // 2 names move 9 second, yet its row calls it position 3.
    const auto put = [&](std::uint8_t kind, std::initializer_list<std::uint8_t> ids, std::array<std::uint8_t, 3> c) {
        partner::TechniqueRecord r;
        std::fill_n(r.bytes.begin(), partner::kTechniquesPerKind, std::uint8_t{255});  // no move 0
        std::size_t i = 0;
        for (std::uint8_t id : ids) r.bytes[i++] = id;
        for (std::size_t g = 0; g < 3; ++g) r.bytes[kClassSlotByte + g] = c[g];
        moves.records[kind] = r;
    };
    put(1, {2, 5, 4, 12}, {0, 2, 255});
    put(2, {12, 9}, {7, 2, 255});
    put(3, {2, 5}, {1, 255, 0});
    put(4, {2, 5}, {255, 255, 255});
    put(5, {2, 5, 4, 12}, {255, 0, 2});
    // Learned moves are a 64-bit set with bit m for move m. The 1 is widened before the shift,
    // because shifting a plain int would be undefined for the higher move numbers.
    const auto bit = [](std::uint8_t m) { return std::uint64_t{1} << m; };
    const struct {
        const char* what;
        std::uint8_t kind;
        std::uint64_t learned;
        // The forced draw. It teaches when it is strictly below the chance, so the rows sit on
        // either side of that edge, for example 14 and 15 against a chance of 15.
        std::uint32_t percent;
        // The second field names the best candidate even when the draw fails, as in {false, 12}.
        // That lets a failed row still prove which move was chosen. Move 0 with false means there
        // was no candidate.
        MovePick want;
    } cases[] = {
        {"class 2 at slot 1 (15 %) beats move 2's 0 %", 1, 0, 14, {true, 12}},
        {"a draw equal to the chance fails", 1, 0, 15, {false, 12}},
        {"move 2 learned: 5 at position 1 (25 %) beats 15 %", 1, bit(2), 24, {true, 5}},
        {"moves the record lacks are passed over", 1, bit(2) | bit(5), 19, {true, 4}},
        {"nothing left to learn", 1, bit(2) | bit(5) | bit(4) | bit(12), 0, {false, 0}},
        {"an unknown class gives way to the next slot", 2, 0, 12, {true, 12}},
        {"slot 1, position 3", 2, bit(12), 8, {true, 9}},
        {"a class without a known move gives way to slot 2", 3, 0, 9, {true, 2}},
        {"empty slots never teach", 4, 0, 0, {false, 0}},
        {"an empty first slot is passed over", 5, bit(2), 12, {true, 5}},
        {"a later slot with a smaller chance does not replace", 5, bit(2), 13, {false, 5}},
        {"a first slot without a candidate is replaced", 5, bit(2) | bit(5) | bit(4), 9, {true, 12}},
    };
    for (const auto& c : cases) {
        std::uint32_t rng = percent_state(c.percent);
        // The state is kept because the call advances it in place. The draw is also spent when
        // nothing can be taught, as with kind 4, so the random sequence moves on by one step for
        // each kind that has a record.
        const std::uint32_t before = rng;
        EXPECT_EQ(pick_move_to_learn(c.kind, c.learned, moves, rng), c.want) << c.what;
        EXPECT_EQ(rng, stepped(before)) << c.what << ": one draw";
    }
    std::uint32_t rng = 77;
    EXPECT_EQ(pick_move_to_learn(9, 0, moves, rng), (MovePick{}));
    EXPECT_EQ(rng, 77u) << "a kind without a record draws nothing";
}

// ---- Messages ----

TrainingTexts sample_texts() {
    // Each text gets a word of its own, so a mixed-up index shows as different pixels. 0, 1, 2 and
    // 4 serve as headlines, 3 is the extra line, 5 closes a milestone message and 6 follows the
    // name of a learned move.
    TrainingTexts t;
    const char* words[] = {"Hundred", "Twohundred", "Higher", "Extra", "Fivehundred", "Closing", "learned"};
    for (std::size_t i = 0; i < 7; ++i) t.texts[i] = text::ascii_to_sjis(words[i]);
    return t;
}

TEST(MilestoneRewards, HeadlineExtraLineAndClosing) {
    const font::Font f = test::synthetic_font();
    const TrainingTexts texts = sample_texts();
    const struct {
        std::int16_t before;
        std::int16_t gain;
        // The highest mark passed picks the headline. 150 + 400 = 550 passes 200, 300, 400 and 500
        // but shows only text 4. The marks 300 and 400 share text 2.
        std::size_t headline;
        // The extra line belongs to passing 300: 290 + 15 and 150 + 400 do so, while 380 + 30
        // starts above it and goes without.
        bool extra;
    } cases[] = {
        {95, 10, 0, false},  {199, 1, 1, false},  {290, 15, 2, true},
        {380, 30, 2, false}, {480, 40, 4, false}, {150, 400, 4, true},
    };
    for (const auto& c : cases) {
        const auto layer = milestone_rewards(f, texts, c.before, c.gain);
        ASSERT_TRUE(layer) << c.before;
        font::TextLayer want;
        // The expected layer is drawn with the same font routine. The comparison therefore checks
        // the choice of texts, their places and the last argument, not the shape of the glyphs.
        font::draw_string(f, want, texts.texts[c.headline], 0, 0, 7);
        if (c.extra) font::draw_string(f, want, texts.texts[3], 0, 12, 7);
        // Lines are 12 rows apart. The closing line moves from row 12 to row 24 when the extra
        // line takes its place.
        font::draw_string(f, want, texts.texts[5], 0, c.extra ? 24 : 12, 1);
        EXPECT_EQ(*layer, want) << c.before << " + " << c.gain;
    }
    // 140 + 11 passes only 150, a move chance, and 100 + 0 passes nothing. Without a milestone
    // there is no layer at all, rather than an empty one.
    EXPECT_FALSE(milestone_rewards(f, texts, 140, 11));
    EXPECT_FALSE(milestone_rewards(f, texts, 100, 0));
}

TEST(LayoutResultText, NameLineAndThreePieces) {
    const font::Font f = test::synthetic_font();
    const TrainingTexts texts = sample_texts();
    const struct {
        Bytes name;
        // Width of the name on screen: 12 for each whole two-byte character, so the four letters
        // of "Bite" take 48 and the three bytes of the second name take 12.
        std::int32_t w;
    } cases[] = {
        {text::ascii_to_sjis("Bite"), 48},
        {Bytes{0x82, 0x60, 0x82}, 12},  // a lone last byte is no whole character
        {Bytes{}, 0},
    };
    for (const auto& c : cases) {
        const ResultText out = layout_result_text(f, texts, c.name);
        font::TextLayer want;
        font::draw_string(f, want, c.name, 0, 0, 1);
        font::draw_string(f, want, texts.texts[6], 0, 12, 1);
        EXPECT_EQ(out.layer, want);
        const std::array<std::array<std::int64_t, 7>, 3> pieces = {{
            {82, 144, c.w, 12, 0, 0, 3},
            {82 + c.w, 144, 12, 12, 0, 12, 0},
            {82, 156, 48, 12, 12, 12, 0},
        }};
        for (std::size_t i = 0; i < 3; ++i) {
            const dialogue::TextBoxEntry& p = out.pieces[i];
            // Widening to 64 bits lets one array hold the members of the rectangle, the source and
            // the tint, so a single comparison prints all seven on failure.
            const std::array<std::int64_t, 7> got = {p.rect.x,
                                                     p.rect.y,
                                                     p.rect.width,
                                                     p.rect.height,
                                                     static_cast<std::int64_t>(p.source.x),
                                                     static_cast<std::int64_t>(p.source.y),
                                                     static_cast<std::int64_t>(p.tint_index)};
            EXPECT_EQ(got, pieces[i]) << "piece " << i << " of a name of " << c.name.size() << " bytes";
        }
    }
}

// ---- The hour after a session ----

constexpr std::uint8_t kKind = 5;

// A partner in the middle of its ranges with no condition set, so an hour changes it without
// meeting a limit. Tests alter single fields before `run`.
struct Hour {
    save::State st;
    KindTables tables;

    Hour() {
        // The list ends exactly at `kKind`. Shrinking it by one entry, as a later test does, turns
        // the same kind into one without need bytes.
        st.game.kind_energy_bytes.assign(kKind + 1, {90, 30, 2});  // cap, threshold T, burn E
        tables.kinds.resize(kKind + 1);
        // This cap differs on purpose from the 90 above: the clamp test expects energy 200 to end
        // at 80, which shows that the limit is read from the kind table.
        tables.kinds[kKind][kEnergyCapByte] = 80;
        game_state::Partner& p = st.game.partner;
        p.kind = kKind;
        p.tiredness = 20;
        p.energy = 50;
        p.happiness = 50;
        p.discipline = 50;
        p.food_level = 500;
        p.poop_level = 300;
        p.pooping_timer = 2000;
        p.starvation_timer = 100;
        p.lifetime = 100;
        p.evo_timer = 5;
        p.weight = 20;
        st.game.clock.day = 4;
        st.game.clock.year = 2;
        st.game.rng = 1234;
    }
    game_state::Partner& p() { return st.game.partner; }
    // The frame and the hour are those before the session. By default it gives no stat gains, adds
    // 10 tiredness and costs 1 energy and 1 happiness.
    void run(std::int16_t frame, std::int16_t hour, bool special = false, TrainingGains gains = {{}, 10, 1, 1}) {
        after_session(st, tables, frame, hour, gains, special);
    }
};

TEST(AfterSession, AnOrdinaryHour) {
    Hour h;
    // An hour is 1200 frames. The 100 frames already spent in hour 10 are carried into hour 11 and
    // not rounded away.
    h.run(10 * 1200 + 100, 10);
    const game_state::Partner& p = h.p();
    EXPECT_EQ(h.st.game.clock.frame, 11 * 1200 + 100);
    EXPECT_EQ(h.st.game.clock.hour, 11);
    EXPECT_EQ(h.st.game.clock.day, 4);
    EXPECT_EQ(p.tiredness, 30);
    // The session's cost of 1 and the kind's hourly burn of 2 are both taken: 50 becomes 47.
    EXPECT_EQ(p.energy, 50 - 1 - 2);
    EXPECT_EQ(p.happiness, 49);
    EXPECT_EQ(p.discipline, 50);
    EXPECT_EQ(p.food_level, 440);
    EXPECT_EQ(p.poop_level, 294);
    // These two timers stand still while their condition bits are clear. The tests below set
    // `kNeedsPoop` and `kHungry`, which takes them from 2000 to 800 and from 100 to -20.
    EXPECT_EQ(p.pooping_timer, 2000);
    EXPECT_EQ(p.starvation_timer, 100);
    EXPECT_EQ(p.evo_timer, 6);
    EXPECT_EQ(p.lifetime, 99);
    EXPECT_EQ(p.age, 0);
    // An hour within the day draws no random number. Only the change of day needs the generator in
    // these tests.
    EXPECT_EQ(h.st.game.rng, 1234u);
}

TEST(AfterSession, ConditionBitsMoodAndSpecialPlaces) {
    struct Want {
        std::int16_t happiness, discipline, lifetime, food_level, starvation_timer, care_mistakes;
    };
    const struct {
        const char* what;
        std::int16_t tiredness, happiness, energy;
        std::uint32_t condition;
        // The hour before the session. The extra loss of 2 lifetime appears for 11 and not for 12,
        // which fits a test of the new hour: 11 + 1 = 12 is a multiple of four.
        std::int16_t hour;
        bool special;
        bool known_kind;
        // While hungry, food stays at 500 and the starvation timer runs instead, by 120 or by 12
        // at a special place. A care mistake needs that timer to run out and the energy to be
        // below T. Energy 31 less the session's cost of 1 is exactly 30, which is not below T, so
        // that row counts none.
        Want want;
    } cases[] = {
        {"worn out: 3 less happiness and discipline", 65, 50, 50, 0, 10, false, true, {46, 47, 99, 440, 100, 0}},
        {"unhappy at a fourth hour", 20, 1, 50, 0, 11, false, true, {0, 50, 97, 440, 100, 0}},
        {"unhappy at another hour", 20, 1, 50, 0, 12, false, true, {0, 50, 99, 440, 100, 0}},
        {"happy at a fourth hour", 20, 81, 50, 0, 11, false, true, {80, 50, 99, 440, 100, 0}},
        {"special place: 61 food", 20, 50, 50, 0, 10, true, true, {49, 50, 99, 439, 100, 0}},
        {"hungry and starving below T", 20, 50, 20, partner::kHungry, 10, false, true, {49, 50, 99, 500, -20, 1}},
        {"hungry at T", 20, 50, 31, partner::kHungry, 10, false, true, {49, 50, 99, 500, -20, 0}},
        {"hungry at a special place", 20, 50, 20, partner::kHungry, 10, true, true, {49, 50, 99, 500, 88, 0}},
        {"hungry, kind without need bytes", 20, 50, 0, partner::kHungry, 10, false, false, {49, 50, 99, 500, -20, 1}},
    };
    for (const auto& c : cases) {
        Hour h;
        h.p().tiredness = c.tiredness;
        h.p().happiness = c.happiness;
        h.p().energy = c.energy;
        h.p().condition = c.condition;
        // Only the need bytes disappear. The kind table still has its entry, so the energy cap
        // remains known.
        if (!c.known_kind) h.st.game.kind_energy_bytes.resize(kKind);
        h.run(static_cast<std::int16_t>(c.hour * 1200), c.hour, c.special);
        const game_state::Partner& p = h.p();
        const Want got{p.happiness, p.discipline, p.lifetime, p.food_level, p.starvation_timer, p.care_mistakes};
        // `Want` defines no comparison, so both sides are packed into tuples, which compare member
        // by member.
        EXPECT_EQ(std::make_tuple(got.happiness, got.discipline, got.lifetime, got.food_level, got.starvation_timer,
                                  got.care_mistakes),
                  std::make_tuple(c.want.happiness, c.want.discipline, c.want.lifetime, c.want.food_level,
                                  c.want.starvation_timer, c.want.care_mistakes))
            << c.what;
    }
}

TEST(AfterSession, TimersOfSleepPoopInjuryAndSickness) {
    Hour h;
    // The four conditions drive separate counters, so one hour can check them together.
    h.p().condition = partner::kSleepy | partner::kNeedsPoop | partner::kInjured | partner::kSick;
    h.run(0, 3);
    const game_state::Partner& p = h.p();
    EXPECT_EQ(p.sickness_counter, 1);
    EXPECT_EQ(p.missed_sleep_hours, 1);
    // While the need is pending the level is frozen at 300, where an ordinary hour takes 6 off.
    // The timer pays the hour in frames instead: 2000 - 1200 = 800.
    EXPECT_EQ(p.poop_level, 300);
    EXPECT_EQ(p.pooping_timer, 800);
    EXPECT_EQ(p.injury_timer, 1);
    EXPECT_EQ(p.sickness_timer, 1);
}

TEST(AfterSession, Clamps) {
    const struct {
        const char* what;
        std::int16_t happiness, discipline, tiredness, energy, weight;
        std::uint8_t kind;
        // The ranges are -100 to 100 for happiness, 0 to 100 for discipline and tiredness, 0 to
        // the kind's cap for energy and 1 to 99 for weight.
        std::array<std::int16_t, 5> want;  // happiness, discipline, tiredness, energy, weight
    } cases[] = {
        {"upper limits", 120, 150, 130, 200, 150, kKind, {100, 100, 100, 80, 99}},
        {"lower limits", -120, -5, -30, 1, 0, kKind, {-100, 0, 0, 0, 1}},
        {"a kind beyond the kind table has the cap 0", 0, 50, 20, 60, 20, kKind + 1, {-1, 50, 20, 0, 20}},
    };
    for (const auto& c : cases) {
        Hour h;
        game_state::Partner& p = h.p();
        p.happiness = c.happiness;
        p.discipline = c.discipline;
        p.tiredness = c.tiredness;
        p.energy = c.energy;
        p.weight = c.weight;
        p.kind = c.kind;
        // The session adds no tiredness, so 20 comes back as 20 in the last row. The other inputs
        // lie far enough outside that the hour's own deductions cannot bring them into range
        // before the clamp.
        h.run(1200, 1, false, {{}, 0, 1, 1});
        EXPECT_EQ((std::array<std::int16_t, 5>{p.happiness, p.discipline, p.tiredness, p.energy, p.weight}), c.want)
            << c.what;
    }
}

TEST(AfterSession, TheDayAndTheYearRoll) {
    const struct {
        std::int16_t day;
        std::uint8_t year;
        std::int16_t want_day;
        // Days run from 0 to 29 and years from 0 to 99, and both start again at 0. A year passes
        // only when day 29 ends.
        std::uint8_t want_year;
    } cases[] = {{4, 2, 5, 2}, {28, 2, 29, 2}, {29, 2, 0, 3}, {29, 99, 0, 0}};
    for (const auto& c : cases) {
        Hour h;
        h.st.game.clock.day = c.day;
        h.st.game.clock.year = c.year;
        // The three counters at 28 to 30 rise once a day and stop at 255: 254 goes up, 255 must
        // not wrap to 0, and the untouched third one goes from 0 to 1.
        h.st.pstats[28] = 254;
        h.st.pstats[29] = 255;
        // The change of day clears the top bit, so 0x85 becomes 0x05. The value 255 is exempt,
        // which the end of this test checks.
        h.st.pstats[2] = 0x85;
        // The first daily draw gives 4 and is drawn again.
        const std::uint32_t first = test::rng_state_before(3u << 25);
        // One step from this state leads to 3 << 25. Shifting that down by 25 and adding 1 gives
        // 4, a value the daily bytes refuse.
        h.st.game.rng = first;
        h.run(23 * 1200 + 50, 23);
        const game_state::Clock& clock = h.st.game.clock;
        EXPECT_EQ(clock.hour, 0);
        EXPECT_EQ(clock.frame, 50);
        EXPECT_EQ(clock.day, c.want_day) << c.day;
        EXPECT_EQ(clock.year, c.want_year) << int{c.year};
        EXPECT_EQ(h.p().age, 1);
        EXPECT_EQ(h.st.pstats[28], 255);
        EXPECT_EQ(h.st.pstats[29], 255);
        EXPECT_EQ(h.st.pstats[30], 1);
        EXPECT_EQ(h.st.pstats[2], 0x05);
        // Seven draws at least: the redrawn first byte and five more.
        std::uint32_t x = stepped(stepped(first));
        // Two steps on, because the first one produced the refused 4. Six bits plus 1 give the
        // range 1 to 64.
        EXPECT_EQ(h.st.daily[0], ((x >> 25) & 0x3f) + 1);
        for (std::uint8_t d : h.st.daily) {
            EXPECT_NE(d, 4);
            EXPECT_GE(d, 1);
            EXPECT_LE(d, 64);
        }
    }
    Hour late;
    late.st.pstats[2] = 255;
    late.run(23 * 1200, 23);
    EXPECT_EQ(late.st.pstats[2], 255);
}

}  // namespace
}  // namespace kq::training
