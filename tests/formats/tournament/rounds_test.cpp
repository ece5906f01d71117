/*
 * Checks a tournament from the draw to the recorded result, plus the tally of the battle mode.
 * entrant_pool gives the kinds from which draw_bracket seats seven entrants beside the partner and
 * settles the opponents of three rounds; round_opponent then rolls the stats and moves for one
 * round. Those two draw from a random state passed by reference, so the number and order of the
 * values matter, and several tests compare it with a copy stepped a known number of times.
 * record_result writes the outcome to the save state, while the intro and the tally are small
 * state machines stepped once a frame.
 */
#include "formats/tournament/rounds.hpp"

#include <algorithm>
#include <gtest/gtest.h>
#include <set>

#include "formats/battle/field_setup.hpp"
#include "formats/script/vm.hpp"
#include "support/psx_rng.hpp"
#include "support/tim_builder.hpp"

namespace kq::rounds {
namespace {

// Trigger n is bit n % 8 of byte n / 8: 203 sets bit 3 of byte 25. The 100 bytes hold triggers 0
// to 799, and a larger number would write past them.
std::array<std::uint8_t, 100> triggers_with(std::initializer_list<std::uint32_t> set) {
    std::array<std::uint8_t, 100> t{};
    for (const std::uint32_t n : set) t[n / 8] = static_cast<std::uint8_t>(t[n / 8] | 1u << (n % 8));
    return t;
}

// Kinds 0..29, every technique empty, each at stage `stage`.
std::vector<moves::TypeRow> kinds_at(std::uint8_t stage) {
    moves::TypeRow row{};
    row.fill(255);
    // Column 17 is the stage that win_class and round_opponent go by; 255 in a technique column
    // means none.
    row[17] = stage;
    return std::vector<moves::TypeRow>(30, row);
}

// Chances of 50 everywhere.
constexpr std::array<tournament::Triplet, 4> kEven = {
    tournament::Triplet{50, 50, 50}, {50, 50, 50}, {50, 50, 50}, {50, 50, 50}};

// The random state after a known number of values. Comparing it with the state a call leaves
// behind shows how many values the call drew, which its results alone would not.
std::uint32_t stepped(std::uint32_t rng, int values) {
    for (int i = 0; i < values; ++i) game_state::psx_rand(rng);
    return rng;
}

TEST(TournamentPool, ByListAndMetKinds) {
    // Trigger 200 + k marks kind k as met; 112 is set to show that the pool stops at 111.
    const auto t = triggers_with({200 + 3, 200 + 50, 200 + 111, 200 + 112, 200 + 7});
    EXPECT_EQ(entrant_pool(std::nullopt, 0, t), (Bytes{3, 7, 50, 111})) << "without a list: met kinds 0..111";
    EXPECT_EQ(entrant_pool(Bytes{9, 7, 3, 4}, 22, t), (Bytes{9, 7, 3, 4})) << "cup 22 as listed";
    // The list's order is kept, so 7 comes before 3, whereas the pool without a list runs upward
    // by kind.
    EXPECT_EQ(entrant_pool(Bytes{9, 7, 3, 4}, 21, t), (Bytes{7, 3})) << "the met kinds of the list";
    // An empty list is not the same as no list: it gives an empty pool instead of opening it to
    // the met kinds.
    EXPECT_EQ(entrant_pool(Bytes{}, 4, t), Bytes{});
}

void expect_seated(const BracketDraw& d, std::uint8_t partner) {
    EXPECT_LT(d.partner_slot, 8);
    EXPECT_EQ(d.entrants[d.partner_slot], partner);
}

// The seven entrants besides the partner, in slot order. That order depends on the seed, so tests
// with mixed kinds sort the result or put it in a set.
Bytes others(const BracketDraw& d) {
    Bytes out;
    for (std::size_t s = 0; s < 8; ++s) {
        if (s != d.partner_slot) out.push_back(d.entrants[s]);
    }
    return out;
}

TEST(TournamentDraw, PoolsOfEightThreeAndNone) {
    const auto kinds = kinds_at(3);
    for (std::uint32_t seed : {1u, 77u, 123456u, 0xdeadbeefu}) {
        // Eight kinds with the partner's (kind 9): the other seven, each once.
        const Bytes eight = {1, 9, 2, 3, 4, 5, 6, 7};
        std::uint32_t rng = seed;
        const BracketDraw d = draw_bracket(eight, 9, kinds, kEven, rng);
        expect_seated(d, 9);
        Bytes rest = others(d);
        std::sort(rest.begin(), rest.end());
        EXPECT_EQ(rest, (Bytes{1, 2, 3, 4, 5, 6, 7})) << seed;
        // 20 values in all. Only one half is drawn, because in the partner's own half the recorded
        // winner is simply the opponent of round 2.
        EXPECT_EQ(rng, stepped(seed, 7 + 1 + 7 + 4 + 1)) << "picks, seat, shuffle, four pairs, one half";

        // Three kinds: all three are there, nothing else.
        rng = seed;
        const BracketDraw t = draw_bracket(Bytes{11, 12, 13}, 9, kinds, kEven, rng);
        expect_seated(t, 9);
        const Bytes r3 = others(t);
        EXPECT_EQ(std::set<std::uint8_t>(r3.begin(), r3.end()), (std::set<std::uint8_t>{11, 12, 13})) << seed;
        // Three kinds leave four of the seven places to fill, so there are 4 picks instead of 7,
        // and 17 values are drawn rather than 20.
        EXPECT_EQ(rng, stepped(seed, 4 + 1 + 7 + 4 + 1));

        // No kinds: seven of kind 0, the same number of values drawn as a full pool.
        rng = seed;
        const BracketDraw e = draw_bracket(Bytes{}, 9, kinds, kEven, rng);
        expect_seated(e, 9);
        EXPECT_EQ(others(e), Bytes(7, 0)) << seed;
        EXPECT_EQ(rng, stepped(seed, 7 + 1 + 7 + 4 + 1));
    }
}

TEST(TournamentDraw, KindsStandingInForOthers) {
    const auto kinds = kinds_at(3);
    std::uint32_t rng = 5;
    // 63 is the only kind listed three times and 48 the only result found three times, so 63
    // becomes 48. 64 and 65 become 42 and 54, and the sort hides which is which.
    const BracketDraw d = draw_bracket(Bytes{63, 64, 65, 63, 64, 65, 63}, 1, kinds, kEven, rng);
    Bytes rest = others(d);
    std::sort(rest.begin(), rest.end());
    EXPECT_EQ(rest, (Bytes{42, 42, 48, 48, 48, 54, 54}));
}

TEST(TournamentDraw, ThePartnersPath) {
    const auto kinds = kinds_at(3);
    const Bytes pool = {20, 21, 22, 23, 24, 25, 26, 27};
    int found = 0;
    // The seat is random, so seeds are tried until slot 5 has come up five times; the count at the
    // end proves that the checks really ran.
    for (std::uint32_t seed = 1; seed < 400 && found < 5; ++seed) {
        std::uint32_t rng = seed;
        const BracketDraw d = draw_bracket(pool, 1, kinds, kEven, rng);
        if (d.partner_slot != 5) continue;
        ++found;
        // Slots 2p and 2p + 1 form pair p, so slot 5 meets slot 4 in pair 2 and then the winner of
        // pair 3.
        EXPECT_EQ(d.opponents[0], d.entrants[4]) << "round 1: slot 4";
        EXPECT_TRUE(d.pair_winners[3] == 6 || d.pair_winners[3] == 7);
        // pair_winners and half_winners hold slots while opponents holds kinds, hence the lookup
        // through entrants.
        EXPECT_EQ(d.opponents[1], d.entrants[d.pair_winners[3]]) << "round 2: the winner of (6, 7)";
        EXPECT_EQ(d.half_winners[1], d.pair_winners[3]);
        EXPECT_TRUE(d.half_winners[0] == d.pair_winners[0] || d.half_winners[0] == d.pair_winners[1]);
        EXPECT_EQ(d.opponents[2], d.entrants[d.half_winners[0]]) << "round 3: the upper half's winner";
        for (std::size_t p = 0; p < 4; ++p) EXPECT_EQ(d.pair_winners[p] / 2, p);
    }
    EXPECT_EQ(found, 5);
}

TEST(TournamentDraw, TheWinTableDecidesThePairs) {
    auto kinds = kinds_at(3);
    kinds[12][17] = 5;  // class 2
    // Only a class-2 first entrant beats a class-0 second one.
    const std::array<tournament::Triplet, 4> table = {tournament::Triplet{0, 0, 0}, {0, 0, 0}, {100, 0, 0}, {0, 0, 0}};
    for (std::uint32_t seed : {3u, 99u, 4242u}) {
        std::uint32_t rng = seed;
        const BracketDraw d = draw_bracket(Bytes{12, 12, 12, 11, 11, 11, 11}, 11, kinds, table, rng);
        for (std::uint8_t p = 0; p < 4; ++p) {
            // Table rows go by the first entrant's class and columns by the second's. Chances of 0
            // and 100 leave nothing to luck: 12 beats 11 from the first slot, but 12 against 12
            // reads column 2, a 0, and the second entrant wins.
            const bool first_wins = d.entrants[2 * p] == 12 && d.entrants[2 * p + 1] != 12;
            EXPECT_EQ(d.pair_winners[p], first_wins ? 2 * p : 2 * p + 1) << seed << " pair " << int{p};
        }
    }

    // The class is the stage less 3, held between 0 and the cap: stage 4 gives 1, and stage 9
    // gives 3 or 2 depending on the cap. The caps 3 and 2 match the four rows and three columns of
    // the win table.
    struct Case {
        std::uint8_t stage, cap, cls;
    } cases[] = {{0, 3, 0}, {3, 3, 0}, {4, 3, 1}, {6, 3, 3}, {9, 3, 3}, {9, 2, 2}, {5, 2, 2}};
    for (const Case& c : cases) {
        kinds[0][17] = c.stage;
        EXPECT_EQ(win_class(kinds, 0, c.cap), c.cls) << int{c.stage} << " cap " << int{c.cap};
    }
    EXPECT_EQ(win_class(kinds, 30, 3), 0) << "a kind past the table";
}

// A move table of 30 kinds and 122 moves, all free.
moves::MoveTable move_table(std::uint8_t stage) {
    moves::MoveTable t;
    t.moves.resize(moves::kMoveCount);
    t.type_moves = kinds_at(stage);
    return t;
}

// Puts the same kind in all three rounds, so the round passed on does not change who is met.
BracketDraw facing(std::uint8_t kind) {
    BracketDraw d;
    d.opponents = {kind, kind, kind};
    return d;
}

// A random value of 0 gives 130 % of the level and 32767 gives 70 %. Stage 4 then doubles it and
// stage 5 multiplies it by 2.5, as in 100 x 1.3 x 2.5 = 325, while stage 1 behaves like stage 3.
// offense takes the first value drawn, so setting that one value is enough to fix it.
TEST(TournamentRound, StatsRolledAroundTheCupLevel) {
    struct Case {
        std::uint8_t stage;
        std::uint16_t first_value;
        std::int16_t offense;
    } cases[] = {
        {3, 0, 130}, {3, 32767, 70}, {4, 0, 260}, {4, 32767, 140}, {5, 0, 325}, {5, 32767, 175}, {1, 0, 130},
    };
    for (const Case& c : cases) {
        const moves::MoveTable t = move_table(c.stage);
        std::uint32_t rng = test::rng_state_for_value(c.first_value);
        const auto o = round_opponent(facing(4), 0, 100, t, rng);
        ASSERT_TRUE(o) << o.error().message;
        EXPECT_EQ(o->offense, c.offense) << "stage " << int{c.stage} << " value " << c.first_value;
    }
}

TEST(TournamentRound, StageFiveIsTwoAndAHalfTimesStageThree) {
    const moves::MoveTable three = move_table(3);
    const moves::MoveTable five = move_table(5);
    for (std::uint32_t seed : {1u, 2u, 1000u, 0x12345678u}) {
        std::uint32_t a = seed;
        std::uint32_t b = seed;
        const auto o3 = round_opponent(facing(4), 1, 80, three, a);
        const auto o5 = round_opponent(facing(4), 1, 80, five, b);
        ASSERT_TRUE(o3 && o5);
        const std::array<std::int16_t, 6> s3 = {o3->offense, o3->defense, o3->speed, o3->brains, o3->hp, o3->mp};
        const std::array<std::int16_t, 6> s5 = {o5->offense, o5->defense, o5->speed, o5->brains, o5->hp, o5->mp};
        for (std::size_t i = 0; i < 6; ++i) {
            // Equal seeds give equal rolls, so the two opponents differ only by the factor. It has
            // to be applied to the roll already cut to a whole number: 57 gives 57 x 25 / 10 =
            // 142.
            EXPECT_EQ(s5[i], s3[i] * 25 / 10) << seed << " stat " << i;
            // HP and MP are rolled around ten times the level, here between 560 and 1040.
            const std::int16_t base = i < 4 ? 80 : 800;
            EXPECT_GE(s3[i], base * 7 / 10);
            EXPECT_LE(s3[i], base * 13 / 10);
        }
    }
    // The caps: 999 for the four stats, 9999 for HP and MP.
    std::uint32_t rng = 7;
    // Level 2000 passes the caps at any roll: the lowest stat is 2000 x 0.7 x 2.5 = 3500 and the
    // lowest HP 35000. The latter does not fit in a signed 16-bit value, so the cap has to come
    // before the narrowing.
    const auto big = round_opponent(facing(4), 2, 2000, five, rng);
    ASSERT_TRUE(big);
    EXPECT_EQ(big->offense, 999);
    EXPECT_EQ(big->brains, 999);
    EXPECT_EQ(big->hp, 9999);
    EXPECT_EQ(big->mp, 9999);
}

TEST(TournamentRound, MovesByMpCost) {
    moves::MoveTable t = move_table(3);
    moves::TypeRow& row = t.type_moves[6];
    row[0] = 10;   // costs 20 x 3 = 60: always affordable at level 100 (MP / 10 >= 70)
    // MP is at most 1300 at level 100, which puts MP / 10 at 130 or less, below the 150 needed.
    row[1] = 11;   // costs 50 x 3 = 150: never
    row[2] = 60;   // a finisher: never a command move
    row[3] = 12;   // free
    row[4] = 70;   // the second finisher
    row[15] = 13;  // position 15 is not a command move
    t.moves[10].mp_cost = 20;
    t.moves[11].mp_cost = 50;
    std::set<std::uint8_t> seen;
    for (std::uint32_t seed = 1; seed < 40; ++seed) {
        std::uint32_t rng = seed;
        const auto o = round_opponent(facing(6), 0, 100, t, rng);
        ASSERT_TRUE(o);
        EXPECT_EQ(o->moves[2], 255) << "two moves to draw from";
        const std::set<std::uint8_t> got = {o->moves[0], o->moves[1]};
        // Moves are reported as 46 + position in the row, not by the number stored there, so
        // positions 0 and 3 give 46 and 49.
        EXPECT_EQ(got, (std::set<std::uint8_t>{46, 49})) << "positions 0 and 3";
        EXPECT_EQ(o->finisher, 48) << "the first finisher, position 2";
        seen.insert(o->moves[0]);
    }
    EXPECT_EQ(seen.size(), 2u) << "the list is shuffled";

    moves::MoveTable bare = move_table(3);
    std::uint32_t rng = 1;
    const auto none = round_opponent(facing(6), 0, 100, bare, rng);
    ASSERT_TRUE(none);
    EXPECT_EQ(none->moves, (std::array<std::uint8_t, 3>{255, 255, 255}));
    EXPECT_EQ(none->finisher, 255);
}

TEST(TournamentRound, AnotherValueAfterTheSecondList) {
    // A move of kind 4 joins the second list, whose shuffle draws once and
    // then one value more; without one only the first list's draw is taken.
    moves::MoveTable t = move_table(3);
    t.type_moves[6][0] = 10;
    std::uint32_t plain = 1;
    ASSERT_TRUE(round_opponent(facing(6), 0, 100, t, plain));
    // Six values go to the stats and one to the shuffle, so even a list with a single move draws.
    EXPECT_EQ(plain, stepped(1, 6 + 1));
    t.moves[10].kind = 4;
    std::uint32_t second = 1;
    ASSERT_TRUE(round_opponent(facing(6), 0, 100, t, second));
    EXPECT_EQ(second, stepped(1, 6 + 1 + 1 + 1));
    // The kind goes back to 0 so that only the move number 45 can put the move on the second list.
    t.moves[10].kind = 0;
    t.type_moves[6][0] = 45;
    std::uint32_t move45 = 1;
    ASSERT_TRUE(round_opponent(facing(6), 0, 100, t, move45));
    EXPECT_EQ(move45, stepped(1, 6 + 1 + 1 + 1));
}

TEST(TournamentRound, Failures) {
    const moves::MoveTable t = move_table(3);
    std::uint32_t rng = 1;
    // Rounds run from 0 to 2 and the table holds kinds 0 to 29. Both are checked before the first
    // roll, which leaves the random state unchanged on an error.
    const auto no_round = round_opponent(facing(4), 3, 100, t, rng);
    ASSERT_FALSE(no_round);
    EXPECT_EQ(no_round.error().message, "no round 3");
    const auto no_type = round_opponent(facing(30), 0, 100, t, rng);
    ASSERT_FALSE(no_type);
    EXPECT_EQ(no_type.error().message, "no type 30");
    EXPECT_EQ(rng, 1u) << "a failed set-up draws nothing";
}

// The printed round is the index plus one, and the finisher follows the three moves as a fourth
// entry in the same brackets. An empty move is printed as 255.
TEST(TournamentRound, TheRoundLine) {
    Opponent o;
    o.kind = 10;
    o.hp = 1234;
    o.mp = 567;
    o.offense = 89;
    o.defense = 90;
    o.speed = 91;
    o.brains = 92;
    o.moves = {46, 50, 255};
    o.finisher = 58;
    EXPECT_EQ(round_line(1, o),
              "Tournament: round 2 against type 0x0a: HP 1234 MP 567 off 89 def 90 speed 91 brains 92, "
              "moves [46, 50, 255, 58]");
}

TEST(TournamentDraw, TheDrawLine) {
    BracketDraw d;
    d.entrants = {1, 2, 3, 4, 5, 6, 7, 8};
    d.partner_slot = 5;
    d.opponents = {5, 8, 2};
    EXPECT_EQ(draw_line(3, Bytes{10, 11}, d),
              "Tournament: cup 3 (list [10, 11]), bracket [1, 2, 3, 4, 5, 6, 7, 8] (the partner at 5), opponents "
              "[5, 8, 2]");
    EXPECT_EQ(draw_line(0, Bytes{}, BracketDraw{}),
              "Tournament: cup 0 (list []), bracket [0, 0, 0, 0, 0, 0, 0, 0] (the partner at 0), opponents [0, 0, 0]");
}

TEST(TournamentTitle, TheCupsImagesOverTheArena) {
    bracket::BracketTables tables;
    tables.cup_files = {"/STDDAT/CUP0.TIM", "/STDDAT/CUP1.TIM"};
    vram::Vram ground;
    // Index 3 is pixel (3, 0), outside the 2 x 1 image loaded at (10, 2), so it shows whether the
    // arena's picture is kept around the title.
    ground.pixels()[3] = 0x1234;
    int reads = 0;
    const arena::ReadFile read = [&](const std::string& path) -> Result<Bytes> {
        ++reads;
        if (path != "/STDDAT/CUP1.TIM") return not_found("no file {}", path);
        return test::build_tim(test::tim16(10, 2, 2, 1, {0x7fff, 0x0001}));
    };
    const auto title = cup_title(tables, &ground, read, 1);
    ASSERT_TRUE(title) << title.error().message;
    EXPECT_EQ(title->pixel(10, 2), 0x7fff);
    EXPECT_EQ(title->pixel(11, 2), 0x0001);
    EXPECT_EQ(title->pixel(3, 0), 0x1234) << "over a copy of the arena's VRAM";
    EXPECT_EQ(ground.pixel(10, 2), 0) << "the arena's own VRAM stays";

    struct Case {
        const char* what;
        const vram::Vram* vram;
        std::uint8_t cup;
        const char* message;
    } cases[] = {
        {"a cup past the paths", &ground, 2, "no title for cup 2"},
        {"no arena", nullptr, 1, "no arena"},
        {"a missing file", &ground, 0, "no file /STDDAT/CUP0.TIM"},
    };
    for (const Case& c : cases) {
        const auto t = cup_title(tables, c.vram, read, c.cup);
        ASSERT_FALSE(t) << c.what;
        EXPECT_EQ(t.error().message, c.message) << c.what;
    }
    // One read for the title that works and one for the missing file: a bad cup number and a
    // missing arena fail before anything is read.
    EXPECT_EQ(reads, 2);
}

TEST(TournamentRound, CupLevels) {
    tournament::TournamentTables t;
    t.head_words[0] = 40;
    t.head_words[23] = 900;
    EXPECT_EQ(cup_level(t, 0), 40);
    EXPECT_EQ(cup_level(t, 23), 900);
    // Cup 23 takes the last level read from the table; cup 24 falls back to 100.
    EXPECT_EQ(cup_level(t, 24), 100);
}

TEST(TournamentRound, StrongestTechnique) {
    auto kinds = kinds_at(3);
    // The highest number within 58 to 254 wins, and the answer is its position plus 46: 254 at
    // position 9 beats 58 at position 3 and gives 55. Position 15 counts here, although
    // round_opponent does not take it as a command move.
    kinds[1][3] = 58;
    kinds[1][9] = 254;
    kinds[1][12] = 57;
    kinds[2][0] = 100;
    kinds[3][15] = 112;
    EXPECT_EQ(strongest_technique(kinds, 1), 46 + 9);
    EXPECT_EQ(strongest_technique(kinds, 2), 46);
    EXPECT_EQ(strongest_technique(kinds, 3), 46 + 15);
    EXPECT_EQ(strongest_technique(kinds, 4), 255) << "no technique in 58..254";
    EXPECT_EQ(strongest_technique(kinds, 30), 255) << "past the table";
}

TEST(TournamentFight, LevelsAndCommandsByBrains) {
    const std::array<std::uint8_t, 5> steps = {2, 3, 4, 5, 6};
    const std::array<std::uint8_t, 3> all = {1, 2, 3};
    // The list begins with 11 and ends with 3, and brains decides what stands between. At 400 that
    // is 6, 5, 4, 2; at 500 the 4 and 2 give way to 10, 9 and 8 for the first, second and third
    // move, and a move of 255 drops its own entry. The layout depends on the length alone: 4
    // entries give 1, 5 give 2, 7 give 3, and 2, 3 or 6 give 0.
    struct Case {
        std::int16_t brains;
        std::int16_t level;
        std::array<std::uint8_t, 3> moves;
        Bytes commands;
        std::uint64_t layout;
    } cases[] = {
        {99, 1, all, {11, 3}, 0},
        {-150, 0, all, {11, 3}, 0},  // index 0 below -99; no level
        {150, 2, all, {11, 2, 3}, 0},
        {250, 3, all, {11, 4, 2, 3}, 1},
        {399, 4, all, {11, 5, 4, 2, 3}, 2},
        {400, 4, all, {11, 6, 5, 4, 2, 3}, 0},
        {500, 4, all, {11, 6, 5, 10, 9, 8, 3}, 3},
        {500, 4, {1, 255, 3}, {11, 6, 5, 10, 8, 3}, 0},
        {600, 5, {255, 255, 255}, {11, 6, 5, 3}, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(partner_commands(c.brains, c.moves, steps), c.commands) << c.brains;
        EXPECT_EQ(battle::command_layout(c.commands.size()), c.layout) << c.brains;
        if (c.brains >= 0) {
            EXPECT_EQ(fight_level(c.brains), c.level) << c.brains;
        }
    }
    // The level rises by one per hundred up to 4, which then lasts through 599; 600 gives 5.
    EXPECT_EQ(fight_level(399), 4);
    EXPECT_EQ(fight_level(599), 4);
    // A step outside 2..6 gives 6, 5 alone.
    const std::array<std::uint8_t, 5> odd = {8, 0, 0, 0, 0};
    EXPECT_EQ(partner_commands(0, all, odd), (Bytes{11, 6, 5, 3}));
}

// A lowered stat is 8/10 rounded down, so 3 gives 2 and 999 gives 799, except that 1 stays 1 where
// rounding would give 0.
TEST(TournamentFight, WeakenedPartnerStats) {
    struct Case {
        std::int16_t x, lowered;
    } cases[] = {{100, 80}, {50, 40}, {10, 8}, {5, 4}, {3, 2}, {1, 1}, {0, 0}, {999, 799}};
    for (const Case& c : cases) EXPECT_EQ(lowered_stat(c.x), c.lowered) << c.x;

    // Either of 0x20 and 0x40 causes the lowering and 0x10 does not. max_hp stays at 100 in both
    // cases, and the return value tells whether the stats were lowered.
    for (const std::uint32_t condition : {0x20u, 0x40u, 0x10u}) {
        game_state::Partner p;
        p.condition = condition;
        p.offense = 100;
        p.defense = 50;
        p.speed = 10;
        p.brains = 5;
        p.max_hp = 100;
        const bool weak = condition != 0x10;
        EXPECT_EQ(lower_weakened(p), weak);
        EXPECT_EQ((std::array<std::int16_t, 5>{p.offense, p.defense, p.speed, p.brains, p.max_hp}),
                  weak ? (std::array<std::int16_t, 5>{80, 40, 8, 4, 100})
                       : (std::array<std::int16_t, 5>{100, 50, 10, 5, 100}));
    }
}

TEST(TournamentResult, RecordedInTheState) {
    struct Case {
        std::uint8_t cup, won;
        bool cup_won;
    } cases[] = {{0, 3, true}, {0, 2, false}, {0, 0, false}, {5, 2, true}, {5, 1, false}, {21, 3, true}};
    for (const Case& c : cases) {
        save::State s;
        // The word table holds the caps of the counters; 999 keeps them out of the way here.
        s.game.exe_word_table.fill(999);
        s.game.tournaments_won = 4;
        s.game.tournaments_lost = 6;
        s.game.tournament_wins = 10;
        // Trigger 37 starts set so that its clearing can be seen. The cups' own triggers, cup +
        // 15, reach only 36 for cup 21 and do not overlap it.
        vm::set_trigger(s, 37, true);
        record_result(s, c.cup, c.won);
        EXPECT_EQ(s.game.tournaments_won, c.cup_won ? 5 : 4) << int{c.cup} << " " << int{c.won};
        EXPECT_EQ(s.game.tournaments_lost, c.cup_won ? 6 : 7);
        // The rounds won are added even when the cup is lost: two rounds of cup 0 take the count
        // from 10 to 12.
        EXPECT_EQ(s.game.tournament_wins, 10 + c.won);
        EXPECT_EQ(vm::trigger(s, c.cup + 15u), c.cup_won);
        EXPECT_FALSE(vm::trigger(s, 37));
        EXPECT_EQ(s.pstats[255], c.won);
    }
    EXPECT_EQ(rounds_to_win(5), 2);
    EXPECT_EQ(rounds_to_win(4), 3);

    // At their caps the counters stay.
    save::State s;
    s.game.exe_word_table.fill(0);
    // Word 17 caps tournaments_won and word 18 tournament_wins, so 50 stays 50 and 11 + 3 is cut
    // to 12.
    s.game.exe_word_table[17] = 50;
    s.game.exe_word_table[18] = 12;
    s.game.tournaments_won = 50;
    s.game.tournament_wins = 11;
    record_result(s, 1, 3);
    EXPECT_EQ(s.game.tournaments_won, 50);
    EXPECT_EQ(s.game.tournament_wins, 12);
}

TEST(TournamentIntro, HoldsAHundredFramesAndEndsAtTheHundredAndTwentieth) {
    CupIntro intro;
    for (int i = 0; i < 100; ++i) step_intro(intro);
    EXPECT_EQ(intro, (CupIntro{1, 100, 128, 128, 128}));
    // From frame 101 the three values fall by 8 a step. 128 reaches 0 after 16 steps, and a stops
    // one step earlier at 8, so the values have settled before frame 120 ends the intro.
    step_intro(intro);
    EXPECT_EQ(intro, (CupIntro{1, 101, 120, 120, 120}));
    for (int i = 0; i < 18; ++i) step_intro(intro);
    EXPECT_EQ(intro, (CupIntro{1, 119, 0, 8, 0})) << "y and b stop at 0, a at 8";
    step_intro(intro);
    EXPECT_EQ(intro, (CupIntro{0, 120, 0, 8, 0}));
    step_intro(intro);
    EXPECT_EQ(intro, (CupIntro{0, 120, 0, 8, 0})) << "an ended intro stays";
}

TEST(BattleModeTally, ResultsMarkTheRows) {
    // A result is entered for both sides at once: kWon marks rows 0 and 3, kLost rows 1 and 2, and
    // kDraw rows 2 and 3. A draw is thus a loss for both and a win for neither, so two won, one
    // lost and one drawn give losses of 2 and 3.
    BattleTally t = new_tally(6);
    EXPECT_EQ(t.battles, 6);
    enter_result(t, 0, kWon);
    enter_result(t, 1, kLost);
    enter_result(t, 2, kDraw);
    enter_result(t, 5, kWon);  // past the fifth column: the last one
    EXPECT_EQ(t.wins, (std::array<std::uint8_t, 2>{2, 1}));
    EXPECT_EQ(t.losses, (std::array<std::uint8_t, 2>{2, 3}));
    EXPECT_EQ(t.marks[0], (std::array<std::uint8_t, 5>{1, 0, 0, 0, 1}));
    EXPECT_EQ(t.marks[1], (std::array<std::uint8_t, 5>{0, 1, 0, 0, 0}));
    EXPECT_EQ(t.marks[2], (std::array<std::uint8_t, 5>{0, 1, 1, 0, 0}));
    EXPECT_EQ(t.marks[3], (std::array<std::uint8_t, 5>{1, 0, 1, 0, 1}));
}

TEST(BattleModeTally, StatesFrameByFrame) {
    // States 0 to 4 last 10, 20, 10, 10 and 1 frames, 51 for one battle, and shown is set on
    // entering state 2. With two battles the second pass ends at frame 102, where state 5 follows
    // instead of state 0.
    BattleTally t = new_tally(2);
    // (frames stepped so far, state after them, shown flag)
    struct Mark {
        int frame;
        std::uint8_t state;
        std::uint8_t shown;
    } marks[] = {
        {9, 0, 0},  {10, 1, 0}, {29, 1, 0}, {30, 2, 1}, {39, 2, 1}, {40, 3, 1},  {49, 3, 1},
        {50, 4, 1}, {51, 0, 1}, {61, 1, 1}, {81, 2, 1}, {91, 3, 1}, {101, 4, 1}, {102, 5, 1},
    };
    int frame = 0;
    for (const Mark& m : marks) {
        // frame carries over from one mark to the next, so the marks must stand in rising order.
        while (frame < m.frame) {
            step_tally(t);
            ++frame;
        }
        EXPECT_EQ(t.state, m.state) << "frame " << m.frame;
        EXPECT_EQ(t.shown, m.shown) << "frame " << m.frame;
    }
    EXPECT_EQ(t.rows_shown, 2);
    // State 5 counts on from the pause's 10 and sets the flag at 80.
    t.shown = 0;
    // shown was still 1 from the rows and is cleared to catch the next time it is set: 10 + 69 =
    // 79 leaves it at 0, and one more frame reaches 80.
    for (int i = 0; i < 69; ++i) step_tally(t);
    EXPECT_EQ(t.shown, 0);
    step_tally(t);
    EXPECT_EQ(t.shown, 1);
    EXPECT_EQ(t.state, 5);
}

}  // namespace
}  // namespace kq::rounds
