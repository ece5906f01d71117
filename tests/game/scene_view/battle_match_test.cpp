// The arena match's judgement: knock-outs, draws that wait for both falls,
// pending damage holding the judgement back, and time up by damage taken.

#include "game/scene_view/battle_match.hpp"

#include <gtest/gtest.h>

namespace kq::scene_view {
namespace {

// Each row runs judge_match once and compares the whole 64-bit word, so a stray flag or damage bit
// fails a row even when its outcome is right. Outcomes are seen from fighter 0, the partner: 0
// lost, 1 won, 2 draw. A waiting word can already carry a provisional outcome, as in 1 |
// kMatchWait.
TEST(JudgeMatch, OutcomesAndWaits) {
    constexpr std::uint32_t kStart500And400 = (400u << 16) | 500u;  // fighter 1 400, fighter 0 500
    struct Case {
        const char* what;
        std::int16_t hp0, pending0;
        bool down0;
        std::int16_t hp1, pending1;
        bool down1;
        bool time_left;
        std::uint32_t start;
        // Beside the outcome and the two flags, a time decision holds fighter 0's damage from bit
        // 32 and fighter 1's from bit 48. The ull suffix is needed because shifting a 32-bit value
        // that far is undefined.
        std::uint64_t word;
    } cases[] = {
        {"both standing, time left", 300, 0, false, 200, 0, false, true, kStart500And400, kMatchWait},
        {"partner down, opponent standing", 0, 0, true, 50, 0, false, true, kStart500And400, 0},
        {"opponent down, partner standing", 80, 0, false, 0, 0, true, true, kStart500And400, 1},
        {"opponent down, partner at HP 0 still standing", 0, 0, false, 0, 0, true, true, kStart500And400,
         1 | kMatchWait},
        {"both down in one frame", 0, 0, true, 0, 0, true, true, kStart500And400, 2},
        {"partner down, opponent at HP 0 not yet down", 0, 0, true, 0, 0, false, true, kStart500And400, 2 | kMatchWait},
        {"partner at HP 0, nobody down yet", 0, 0, false, 10, 0, false, false, kStart500And400, kMatchWait},
        {"pending damage on the partner at time 0", 300, 5, false, 200, 0, false, false, kStart500And400, kMatchWait},
        {"pending damage on the opponent at time 0 even when down", 300, 0, true, 200, 9, false, false, kStart500And400,
         kMatchWait},
        // Time up: damage taken 500-300 = 200 against 400-150 = 250.
        {"time up, the partner took less", 300, 0, false, 150, 0, false, false, kStart500And400,
         1 | kMatchByTime | (200ull << 32) | (250ull << 48)},
        {"time up, the partner took more", 250, 0, false, 350, 0, false, false, kStart500And400,
         0 | kMatchByTime | (250ull << 32) | (50ull << 48)},
        {"time up, equal damage", 400, 0, false, 300, 0, false, false, kStart500And400,
         2 | kMatchByTime | (100ull << 32) | (100ull << 48)},
        {"time up, no hits and equal HPs", 320, 0, false, 320, 0, false, false, (320u << 16) | 320u, 2 | kMatchByTime},
    };
    for (const Case& c : cases) {
        const std::uint64_t word = judge_match(match_state(c.hp0, c.pending0, c.down0),
                                               match_state(c.hp1, c.pending1, c.down1), c.time_left, c.start);
        EXPECT_EQ(word, c.word) << c.what << ": 0x" << std::hex << word;
    }
}

TEST(JudgeMatch, DamageSuffixOnlyForATimeDecision) {
    // Damage is starting HP less present HP: 500 - 300 = 200 for the partner and 400 - 150 = 250
    // for the opponent, so the partner took less and wins.
    const std::uint64_t by_time =
        judge_match(match_state(300, 0, false), match_state(150, 0, false), false, (400u << 16) | 500u);
    EXPECT_EQ(judged_outcome(by_time), MatchOutcome::Won);
    EXPECT_EQ(damage_suffix(judged_damage(by_time)), ", damage (200, 250)");
    // Both fighters have lost HP here too, 500 and 370, but a knock-out decides the match, so the
    // word carries no damage and the suffix is empty.
    const std::uint64_t knock_out =
        judge_match(match_state(0, 0, true), match_state(30, 0, false), true, (400u << 16) | 500u);
    EXPECT_EQ(judged_outcome(knock_out), MatchOutcome::Lost);
    EXPECT_EQ(damage_suffix(judged_damage(knock_out)), "");
    EXPECT_EQ(match_outcome_name(MatchOutcome::Draw), "Draw");
}

}  // namespace
}  // namespace kq::scene_view
