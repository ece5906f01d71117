// The field's evolution check: the hours of each stage class, the scoring of
// candidates against their requirement records, the closest candidate by the
// partner's stats, the late forms and the fallback to the virus kind.

#include "formats/state/evolution_check.hpp"

#include <gtest/gtest.h>

#include "formats/state/partner.hpp"
#include "support/care_builder.hpp"
#include "support/psx_rng.hpp"

namespace kq::scene_view {
namespace {

using test::requirement;

// Requirement words hold HP and MP in tenths, so 150 and 200 here compare as 15 and 20, beside 15,
// 16, 13 and 15 for the other four stats. That makes MP the single best stat. The score tables
// below are built on these exact values, so changing one here shifts expected results in several
// tests.
save::State partner_of(std::uint8_t kind, std::int16_t hours) {
    save::State st;
    game_state::Partner& p = st.game.partner;
    p.kind = kind;
    p.evo_timer = hours;
    p.max_hp = 150;
    p.max_mp = 200;
    p.offense = 15;
    p.defense = 16;
    p.speed = 13;
    p.brains = 15;
    p.weight = 15;
    p.discipline = 60;
    p.happiness = 40;
    return st;
}

// Six hours is a minimum for this class, not an exact moment: kind 15 still changes at 9. Kind 1
// at 5 hours shows the lower edge.
TEST(ChooseBestCandidate, YoungestClassChangesAfterSixHours) {
    needs::NeedsTables tables = test::care_line_tables();
    // Puts kind 60 into the youngest class although it has no form to change into. This separates
    // the two effects of the check: no choice comes back, yet the timer is reset.
    tables.stages[60] = 1;
    struct Case {
        std::uint8_t kind;
        std::int16_t hours;
        bool allowed;
        EvolutionChoice want;
        // Tells apart the two ways of getting no choice. A check that is too early or not allowed
        // leaves the timer alone (5 stays 5, 6 stays 6), while one that runs for the youngest
        // class sets it to 0.
        std::int16_t hours_after;
    } cases[] = {
        {1, 6, true, {true, 2}, 0}, {15, 9, true, {true, 16}, 0}, {43, 6, true, {true, 44}, 0},
        {1, 5, true, {}, 5},        {60, 6, true, {}, 0},     // other kinds still start their timer anew
        {1, 6, false, {}, 6},       {8, 999, true, {}, 999},  // stage 5 never changes here
        {70, 999, true, {}, 999},                             // beyond the stage list
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int{c.kind} << " at " << c.hours);
        save::State st = partner_of(c.kind, c.hours);
        EXPECT_EQ(choose_best_candidate(st, tables, c.allowed, 0), c.want);
        EXPECT_EQ(st.game.partner.evo_timer, c.hours_after);
    }
}

// The first row fails every test on purpose: 15 is below 99 for HP, 0 care mistakes are below 1,
// and weight 15 is 15 away from 30. The stage 4 rows after it mostly change one thing from that
// base, so a wrong score points at one rule. Keep the failing words when adding a row.
TEST(ScoreCandidate, OnePointForEachTest) {
    needs::NeedsTables tables = test::care_line_tables();
    auto& req = tables.evolution.requirements;
    // Candidate 5 (stage 4) reads its stat words as minima.
    struct Case {
        const char* what;
        test::RequirementWords words;
        // The candidate's stage decides how its stat words are read, so the same words can score
        // differently for 5 and for 3.
        std::uint8_t candidate;
        // Care mistakes, weight and stats can give a point each, and the bonus tests add one more,
        // which makes 4 the score of the "all four" row. Happiness and discipline met together
        // still add 1, not 2.
        std::int32_t score;
    } cases[] = {
        {"nothing met", {.source_kind = 9, .max_hp = 99, .care_mistakes = 1, .weight = 30}, 5, 0},
        {"care mistakes at least the limit", {.max_hp = 99, .care_mistakes = 0, .weight = 30}, 5, 1},
        {"care mistakes at most the limit", {.max_hp = 99, .care_mistakes = 0, .weight = 30, .flags = 0x10}, 5, 1},
        {"care mistakes above the maximum", {.max_hp = 99, .care_mistakes = -1, .weight = 30, .flags = 0x10}, 5, 0},
        {"weight 5 away", {.max_hp = 99, .care_mistakes = 1, .weight = 20}, 5, 1},
        {"weight 6 away", {.max_hp = 99, .care_mistakes = 1, .weight = 9}, 5, 0},
        {"every stat at its minimum",
         {.max_hp = 15,
          .max_mp = 20,
          .offense = 15,
          .defense = 16,
          .speed = 13,
          .brains = 15,
          .care_mistakes = 1,
          .weight = 30},
         5,
         1},
        {"one stat short",
         {.max_hp = 15,
          .max_mp = 20,
          .offense = 15,
          .defense = 16,
          .speed = 14,
          .brains = 15,
          .care_mistakes = 1,
          .weight = 30},
         5,
         0},
        {"happiness", {.max_hp = 99, .care_mistakes = 1, .weight = 30, .happiness = 40}, 5, 1},
        {"discipline", {.max_hp = 99, .care_mistakes = 1, .weight = 30, .discipline = 60}, 5, 1},
        {"the source kind", {.source_kind = 2, .max_hp = 99, .care_mistakes = 1, .weight = 30}, 5, 1},
        {"battles at least", {.max_hp = 99, .care_mistakes = 1, .weight = 30, .battles = 3}, 5, 1},
        {"battles below the minimum", {.max_hp = 99, .care_mistakes = 1, .weight = 30, .battles = 4}, 5, 0},
        {"battles at most", {.max_hp = 99, .care_mistakes = 1, .weight = 30, .battles = 3, .flags = 1}, 5, 1},
        {"battles above the maximum", {.max_hp = 99, .care_mistakes = 1, .weight = 30, .battles = 2, .flags = 1}, 5, 0},
        {"learned techniques", {.max_hp = 99, .care_mistakes = 1, .weight = 30, .techniques = 3}, 5, 1},
        {"too few techniques", {.max_hp = 99, .care_mistakes = 1, .weight = 30, .techniques = 4}, 5, 0},
        {"two bonus tests give one point",
         {.max_hp = 99, .care_mistakes = 1, .weight = 30, .discipline = 0, .happiness = 0},
         5,
         1},
        {"all four", {.care_mistakes = 0, .weight = 15, .happiness = 0}, 5, 4},
        // Candidate 3 is stage 3: its stat words mark the partner's best stat.
        {"marker on the best stat (max MP / 10)", {.max_mp = 1, .care_mistakes = 1, .weight = 30}, 3, 1},
        {"marker on another stat", {.max_hp = 1, .max_mp = 0, .care_mistakes = 1, .weight = 30}, 3, 0},
        // No record beyond the list: zeros, so care mistakes >= 0 and every minimum of 0 hold.
        {"no record", {}, 65, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Candidate 65 lies past the end of the list, and writing its record would be out of
        // bounds. Skipping the write is also what lets that row test the missing record. The other
        // rows replace the whole record, so nothing is left over from the row before.
        if (c.candidate < req.size()) req[c.candidate] = requirement(c.words);
        save::State st = partner_of(2, 30);
        game_state::Partner& p = st.game.partner;
        p.care_mistakes = 0;
        // Three sits on the limit from both sides: it meets a minimum of 3 and a maximum of 3, and
        // fails a minimum of 4 and a maximum of 2.
        p.battles = 3;
        // Techniques are counted as set bits over both words: 0x5 has two and 0x100 has one, so
        // the count is 3.
        p.learned = {0x5, 0x100};
        // Passing no best candidate keeps the tie rule out of these scores.
        EXPECT_EQ(score_candidate(st, tables, c.candidate, kNoCandidate).score, c.score);
    }
}

TEST(ScoreCandidate, TiesFavourKindsNotRaisedYetAndReportTheLimitsHighByte) {
    needs::NeedsTables tables = test::care_line_tables();
    // Worth four points to the base partner. Flag 0x10 turns the care word into a maximum, and 0
    // mistakes are within 0x0300. That word is also chosen for its high byte, 3, which the test
    // expects back.
    tables.evolution.requirements[4] =
        requirement({.max_mp = 1, .care_mistakes = 0x0300, .weight = 15, .happiness = 0, .flags = 0x10});
    struct Case {
        bool candidate_raised, best_raised;
        std::uint8_t best;
        // Starting from 4 points, an unraised candidate against a raised best gains one (5), and a
        // raised candidate against an unraised best drops to 0. When both or neither were raised,
        // the 4 stands.
        std::int32_t score;
    } cases[] = {
        {false, false, 3, 4},           {true, true, 3, 4}, {false, true, 3, 5}, {true, false, 3, 0},
        {true, false, kNoCandidate, 4},  // no best: no tie rule
    };
    for (const Case& c : cases) {
        save::State st = partner_of(2, 30);
        if (c.candidate_raised) partner::set_trigger(st, partner::kRaisedTriggerBase + 4);
        if (c.best_raised) partner::set_trigger(st, partner::kRaisedTriggerBase + 3);
        const CandidateScore got = score_candidate(st, tables, 4, c.best);
        EXPECT_EQ(got.score, c.score);
        // The high byte is reported whatever the tie rule did, even when the score has dropped to
        // 0.
        EXPECT_EQ(got.care_limit_high, 3);
    }
}

TEST(ChooseBestCandidate, ChildClassTakesTheBestScoreAfterADay) {
    const needs::NeedsTables tables = test::care_line_tables();
    // Well raised: few care mistakes, weight 15, discipline 60 -> 3.
    save::State st = partner_of(2, 24);
    EXPECT_EQ(choose_best_candidate(st, tables, true, 0), (EvolutionChoice{true, 3}));
    st = partner_of(2, 23);
    // One hour short of the day, the same well raised partner gets no choice.
    EXPECT_EQ(choose_best_candidate(st, tables, true, 0), EvolutionChoice{});
    // Poorly raised: many care mistakes and light -> 4.
    st = partner_of(2, 24);
    st.game.partner.care_mistakes = 6;
    st.game.partner.weight = 9;
    EXPECT_EQ(choose_best_candidate(st, tables, true, 0), (EvolutionChoice{true, 4}));
    // Neither scores above 2.
    st = partner_of(2, 24);
    st.game.partner.care_mistakes = 6;
    st.game.partner.weight = 30;
    // HP now counts as 90 against 20 for MP, so the best stat moves from MP to HP.
    st.game.partner.max_hp = 900;
    EXPECT_EQ(choose_best_candidate(st, tables, true, 0), EvolutionChoice{});
}

TEST(ClosestCandidate, HighestAverageOverTheRequiredStats) {
    needs::NeedsTables tables = test::care_line_tables();
    auto& req = tables.evolution.requirements;
    // Both candidates score 3 (care mistakes, weight, happiness); their stat
    // words choose which of the partner's stats are averaged.
    req[5] = requirement({.max_hp = -1,
                          .max_mp = -1,
                          .offense = 0,
                          .defense = -1,
                          .speed = -1,
                          .brains = -1,
                          .weight = 15,
                          .happiness = 0});
    // A word of 0 still selects its stat, while -1 leaves it out. Candidate 7 is thus judged on
    // max HP / 10 alone and candidate 5 on offense alone.
    req[7] = requirement({.max_hp = 0,
                          .max_mp = -1,
                          .offense = -1,
                          .defense = -1,
                          .speed = -1,
                          .brains = -1,
                          .weight = 15,
                          .happiness = 0});
    // The order matters, because the tie case expects the entry that comes first. The 255 entries
    // fill the unused places.
    const std::array<std::uint8_t, kCandidates> both = {5, 7, 255, 255, 255, 255};
    struct Case {
        std::int16_t offense, max_hp;
        EvolutionChoice want;
    } cases[] = {
        {30, 200, {true, 5}},  // 30 against 20
        {30, 400, {true, 7}},  // 30 against 40
        {30, 300, {true, 5}},  // a tie keeps the earlier candidate
    };
    for (const Case& c : cases) {
        save::State st = partner_of(3, 72);
        st.game.partner.offense = c.offense;
        st.game.partner.max_hp = c.max_hp;
        EXPECT_EQ(closest_candidate(st, tables, both, 3, false), c.want);
    }
    // A candidate with every stat word -1 averages over nothing: 0.
    req[5].words = {0, -1, -1, -1, -1, -1, -1, 0, 15, -1, 0, -1, -1};
    // The base stats are back, so candidate 7 averages 150 / 10 = 15 and beats the 0 of candidate
    // 5, although 5 comes first.
    save::State st = partner_of(3, 72);
    EXPECT_EQ(closest_candidate(st, tables, both, 3, false), (EvolutionChoice{true, 7}));
}

TEST(ChooseBestCandidate, StageThreeFallsBackAfterNinetyFiveHours) {
    needs::NeedsTables tables = test::care_line_tables();
    save::State st = partner_of(3, 72);
    st.game.partner.care_mistakes = 9;  // fails requirement 5's maximum of 3
    // Every regular candidate has to stay unfit here, or an ordinary choice would come back and
    // the fallback would not be reached.
    st.game.partner.weight = 60;
    st.game.partner.discipline = 0;
    EXPECT_EQ(choose_best_candidate(st, tables, true, 0), EvolutionChoice{});
    st.game.partner.evo_timer = 95;
    EXPECT_EQ(choose_best_candidate(st, tables, true, 0), EvolutionChoice{});
    // The limit is strict: 95 hours still give nothing, and 96 is the first value that brings the
    // fallback.
    st.game.partner.evo_timer = 96;
    EXPECT_EQ(choose_best_candidate(st, tables, true, 0), (EvolutionChoice{true, kFallbackForm}));
    // The adult class has no fallback.
    st.game.partner.kind = 5;
    st.game.partner.evo_timer = 200;
    EXPECT_EQ(choose_best_candidate(st, tables, true, 0), EvolutionChoice{});
}

TEST(ChooseBestCandidate, LateFormsAtExactlyThreeHundredSixtyHours) {
    const needs::NeedsTables tables = test::care_line_tables();
    struct Case {
        std::uint32_t word;  // the generator's next state
        bool story;
        std::int16_t hours;
        // A failed attempt at 360 hours differs from no attempt: found is false in both, but the
        // failed one carries kNoLateForm instead of the default kind.
        EvolutionChoice want;
    } cases[] = {
        {0x00000000, false, 360, {true, kLateForm}},
        {0x40000000, true, 360, {true, kStoryForm}},
        {0x40000000, false, 360, {false, kNoLateForm}},
        {0x00000000, true, 361, {}},  // only at exactly 360 hours
    };
    for (const Case& c : cases) {
        save::State st = partner_of(5, c.hours);
        st.game.partner.care_mistakes = 9;  // no candidate fits
        st.game.skavit_trigger = c.story;
        // Steps the generator back once so that its next step lands on the wanted word. This holds
        // as long as the late form's draw is the first one the check makes.
        st.game.rng = test::rng_state_before(c.word);
        EXPECT_EQ(choose_best_candidate(st, tables, true, 0), c.want);
        // The attempt at 360 hours uses up the story trigger whether or not a form is found. At
        // 361 hours it stays set.
        EXPECT_EQ(st.game.skavit_trigger, c.hours == 360 ? false : c.story);
    }
}

// The tally takes effect from 16; 15 does nothing. It comes before the class rules: kind 2 at 24
// hours would otherwise become 3, and kind 8 would not change at all.
TEST(ChooseBestCandidate, HighCareTallyTurnsIntoTheVirusKind) {
    const needs::NeedsTables tables = test::care_line_tables();
    struct Case {
        std::uint8_t kind;
        std::int16_t tally;
        bool allowed;
        EvolutionChoice want;
    } cases[] = {
        {2, 16, true, {true, partner::kVirusKind}},   // whatever the class would choose
        {5, 20, false, {true, partner::kVirusKind}},  // also when the check is not allowed
        {8, 16, true, {true, partner::kVirusKind}},  {2, 15, false, {}}, {partner::kVirusKind, 30, true, {}},
    };
    for (const Case& c : cases) {
        save::State st = partner_of(c.kind, 24);
        st.game.partner.virus = c.tally;
        EXPECT_EQ(choose_best_candidate(st, tables, c.allowed, 0), c.want);
        const game_state::Partner& p = st.game.partner;
        if (c.want.found) {
            EXPECT_EQ(p.virus, 0);
            // The six stats are saved unscaled, HP and MP as 150 and 200, in the order max HP, max
            // MP, offense, defense, speed, brains.
            EXPECT_EQ(p.glim_backup, (std::array<std::int16_t, 6>{150, 200, 15, 16, 13, 15}));
        } else {
            // Without a change the tally is kept, also for a partner that already is the virus
            // kind and stands at 30.
            EXPECT_EQ(p.virus, c.tally);
        }
    }
}

}  // namespace
}  // namespace kq::scene_view
