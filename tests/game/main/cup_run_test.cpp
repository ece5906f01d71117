// The test disc's cup in the built program: MAPHEAD section 52 on map 15
// enters cup 1 (its two entrants met), the run draws the bracket, puts
// arena 0 in place of the field and plays the partner's three rounds as
// real fights; the field script goes on after the cup (it sets a trigger),
// and a save after it holds the cup's record. A strong partner wins all
// three matches and the champion scene; a weak one is out in the first
// match. The frame counts follow the run's deterministic clock.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "formats/script/vm.hpp"
#include "formats/state/save_file.hpp"
#include "game/main/program_run.hpp"
#include "game/main/run_program.hpp"
#include "support/lines_in_order.hpp"
#include "support/test_disc_cup.hpp"

namespace kq::main {
namespace {

namespace fs = std::filesystem;

// The cup is over well before this walk tick (about 3,500 frames for three
// fights with their bracket screens and the champion scene).
constexpr std::uint32_t kAfterTheCup = 3600;

struct CupRun : test::TestDiscProgram {
    CupRun() : TestDiscProgram("cup-run") {}

    const fs::path save = dir.path() / "saves" / "cup.json";

    // The cup entered on map 15 by the partner RUBY with `stats`, both
    // entrants met; a save once it is over.
    Ran cup(std::string_view stats) {
        return run(
            fmt::format("--scene 15 --npcs --partner {} --trigger {} --trigger {} --partner-stats {} --moves 0 "
                        "--call 0:{} --save-file {} --walk none:{},save:1,none:10 --smoke 2",
                        test::kTestDiscRubyName, 200 + test::kTestDiscJadeType, 200 + test::kTestDiscOpalType, stats,
                        test::kTestDiscCupSection, quoted(save), kAfterTheCup));
    }
};

// The part of `out` from `from` to `to` (both included); empty when either
// is missing.
std::string between(const std::string& out, std::string_view from, std::string_view to) {
    const std::size_t a = out.find(from);
    const std::size_t b = a == std::string::npos ? a : out.find(to, a);
    if (b == std::string::npos) return {};
    return out.substr(a, b + to.size() - a);
}

TEST_F(CupRun, AStrongPartnerWinsTheCup) {
    const Ran ran = cup("999,500,999,999,999,999");
    ASSERT_EQ(ran.code, 0) << ran.out << ran.err;
    const std::vector<std::string> round = {"Tournament: match {} begins\n", "Tournament: the win scene\n",
                                            "Tournament: match over (Won) after "};
    std::vector<std::string> lines = {"Debug call: script 0 section 52\n",
                                      "Tournament: cup 1 (list [18, 19]), bracket [", "Tournament: arena 0\n",
                                      "Tournament: bracket screen done (match 1 on the board)\n"};
    const std::array<int, 3> boards = {5, 7, 8};
    for (int m = 1; m <= 3; ++m) {
        lines.push_back(fmt::format("Tournament: round {} against type 0x", m));
        for (const std::string& line : round) lines.push_back(fmt::format(fmt::runtime(line), m));
        lines.push_back(fmt::format("Tournament: bracket screen done (match {} on the board)\n", boards[m - 1]));
    }
    for (const char* line : {"Tournament: the champion scene\n", "Tournament: the champion scene is over\n",
                             "Tournament: over, 3 rounds won\n", "Saved "}) {
        lines.push_back(line);
    }
    EXPECT_TRUE(test::in_order(ran.out, lines));
    EXPECT_EQ(ran.out.find("Tournament: match 4 begins"), std::string::npos) << ran.out;
    EXPECT_EQ(ran.out.find("kq-game: tournament"), std::string::npos) << ran.out;
    EXPECT_EQ(ran.err.find("kq-game:"), std::string::npos) << ran.err;
    // The cup holds the field, the care and the clock: no care event and
    // no hour struck between its start and its end.
    const std::string during = between(ran.out, "Tournament: cup 1", "Tournament: over,");
    ASSERT_FALSE(during.empty()) << ran.out;
    EXPECT_EQ(during.find("Partner: "), std::string::npos) << during;
    EXPECT_EQ(during.find("Clock: "), std::string::npos) << during;

    const auto saved = save_file::read_save(save);
    ASSERT_TRUE(saved) << saved.error().message << "\n" << ran.out;
    const save::State& state = saved->state;
    EXPECT_EQ(state.pstats[255], 3) << "the rounds won";
    EXPECT_EQ(state.game.tournaments_won, 1);
    EXPECT_EQ(state.game.tournament_wins, 3);
    EXPECT_EQ(state.game.tournaments_lost, 0);
    EXPECT_TRUE(vm::trigger(state, test::kTestDiscCup + 15u)) << "the cup's own trigger";
    EXPECT_TRUE(vm::trigger(state, test::kTestDiscCupDoneTrigger)) << "the script went on after the cup";
    EXPECT_EQ(state.game.trail.screen, 15) << "back on the field's map";
}

TEST_F(CupRun, AWeakPartnerIsOutInTheFirstMatch) {
    const Ran ran = cup("1,1,1,1,1,1");
    ASSERT_EQ(ran.code, 0) << ran.out << ran.err;
    EXPECT_TRUE(test::in_order(ran.out, {"Tournament: round 1 against type 0x", "Tournament: match 1 begins\n",
                                         "Tournament: over, 0 rounds won\n", "Saved "}));
    EXPECT_EQ(ran.out.find("Tournament: match 2 begins"), std::string::npos) << ran.out;
    EXPECT_EQ(ran.out.find("Tournament: the champion scene"), std::string::npos) << ran.out;
    const auto saved = save_file::read_save(save);
    ASSERT_TRUE(saved) << saved.error().message << "\n" << ran.out;
    const save::State& state = saved->state;
    EXPECT_EQ(state.pstats[255], 0);
    EXPECT_EQ(state.game.tournaments_won, 0);
    EXPECT_EQ(state.game.tournaments_lost, 1);
    EXPECT_FALSE(vm::trigger(state, test::kTestDiscCup + 15u));
    EXPECT_TRUE(vm::trigger(state, test::kTestDiscCupDoneTrigger));
}

}  // namespace
}  // namespace kq::main
