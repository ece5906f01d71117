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
#include "support/golden_image.hpp"
#include "support/lines_in_order.hpp"
#include "support/test_disc_cup.hpp"

namespace kq::main {
namespace {

namespace fs = std::filesystem;

// The cup is over well before this walk tick (about 2,960 frames for three
// fights with their entrances and bracket screens and the champion scene).
constexpr std::uint32_t kAfterTheCup = 3100;

struct CupRun : test::TestDiscProgram {
    CupRun() : TestDiscProgram("cup-run") {}

    const fs::path save = dir.path() / "saves" / "cup.json";

    // The cup entered on map 15 by the partner RUBY with `stats`, both
    // entrants met; `rest` follows.
    Ran cup(std::string_view stats, const std::string& rest) {
        return run(
            fmt::format("--scene 15 --npcs --partner {} --trigger {} --trigger {} --partner-stats {} --moves 0 "
                        "--call 0:{} {}",
                        test::kTestDiscRubyName, 200 + test::kTestDiscJadeType, 200 + test::kTestDiscOpalType, stats,
                        test::kTestDiscCupSection, rest));
    }
    // The cup with a save once it is over.
    Ran cup(std::string_view stats) {
        return cup(stats,
                   fmt::format("--save-file {} --walk none:{},save:1,none:10 --smoke 2", quoted(save), kAfterTheCup));
    }
    // A strong partner's cup shot at walk tick `tick`.
    test::RgbaPicture shot_at(std::uint32_t tick, const std::string& name, std::string& out) {
        const fs::path shot = dir.path() / (name + ".png");
        const Ran ran = cup(kStrong, fmt::format("--walk none:{} --smoke 1 --screenshot {}", tick, quoted(shot)));
        EXPECT_EQ(ran.code, 0) << ran.out << ran.err;
        out = ran.out;
        auto picture = test::read_png_rgba(shot.string());
        EXPECT_TRUE(picture) << picture.error().message << "\n" << ran.out;
        return picture ? std::move(*picture) : test::RgbaPicture{};
    }
    static constexpr std::string_view kStrong = "999,500,999,999,999,999";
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
    const Ran ran = cup(kStrong);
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

// The 15-bit colour as the picture shows it.
test::Pixel widened(std::uint16_t c) {
    const auto channel = [](int v) { return (v << 3) | (v >> 2); };
    return {channel(c & 31), channel((c >> 5) & 31), channel((c >> 10) & 31), 255};
}

// The creature's colour (0x00bbggrr) as the picture shows it.
test::Pixel figure_colour(std::uint32_t c) {
    return {static_cast<int>(c & 0xff), static_cast<int>((c >> 8) & 0xff), static_cast<int>((c >> 16) & 0xff), 255};
}

// The walk ticks of the shots on the run's deterministic clock (regression
// guards of this run): the first bracket screen shows from tick 122 to 181,
// the partner's stat bars from 203 to 234, match 1 begins at 286 and the
// champion scene's rise runs from 2840 to 2920.
constexpr std::uint32_t kBracketShown = 150;
constexpr std::uint32_t kPartnersBars = 225;
constexpr std::uint32_t kFightStarted = 291;  // 5 frames after "match 1 begins"
constexpr std::uint32_t kChampionRising = 2860;

TEST_F(CupRun, TheBracketScreenShowsTheBoardAndThePartnersName) {
    std::string out;
    const test::RgbaPicture shot = shot_at(kBracketShown, "bracket", out);
    ASSERT_GT(shot.width, 0u);
    // The draw puts the partner in lane 1 (the test disc's lanes are 32
    // apart from x -120, the names from 18 below row 0, one 8 x 8 glyph a
    // row); the bracket screen is on, the entrances not yet.
    ASSERT_NE(out.find("(the partner at 1)"), std::string::npos) << out;
    EXPECT_EQ(out.find("Tournament: the partner's intro over"), std::string::npos) << out;
    EXPECT_EQ(test::at(shot, 4, 4), (test::Pixel{0x20, 0x20, 0x20, 255})) << "the board's fill";
    // The board's texels fill (32, 24, 255 x 135): its checker of 16 x 16
    // squares from v 120.
    EXPECT_EQ(test::at(shot, 40, 30), widened(test::kTestDiscBoardColourB));
    EXPECT_EQ(test::at(shot, 56, 30), widened(test::kTestDiscBoardColourA));
    EXPECT_EQ(test::at(shot, 280, 150), widened(test::kTestDiscBoardColourA));
    EXPECT_EQ(test::at(shot, 290, 100), (test::Pixel{0x20, 0x20, 0x20, 255})) << "right of the board";
    // Lane 1's name "N17" down from (76, 138): its third glyph is the 7's
    // own colour; lane 0's third glyph (of "N19") is not.
    EXPECT_EQ(test::at(shot, 79, 141), widened(test::kTestDiscGlyphColour));
    EXPECT_EQ(test::at(shot, 79, 157), widened(test::kTestDiscSevenColour));
    EXPECT_EQ(test::at(shot, 47, 157), widened(test::kTestDiscGlyphColour));
    EXPECT_EQ(test::at(shot, 79, 165), (test::Pixel{0x20, 0x20, 0x20, 255})) << "below the name";
}

TEST_F(CupRun, TheEntranceAndTheFightsStart) {
    std::string out;
    const test::RgbaPicture bars = shot_at(kPartnersBars, "bars", out);
    ASSERT_GT(bars.width, 0u);
    EXPECT_EQ(out.find("Tournament: the partner's intro over"), std::string::npos) << out;
    // The HP bar's first pixel, and the bars' green beside and below it.
    for (const auto& [x, y] : {std::pair{110u, 94u}, {150u, 94u}, {110u, 126u}}) {
        EXPECT_EQ(test::at(bars, x, y), (test::Pixel{80, 200, 80, 255})) << x << ", " << y;
    }

    const test::RgbaPicture fight = shot_at(kFightStarted, "fight", out);
    ASSERT_GT(fight.width, 0u);
    EXPECT_TRUE(test::in_order(out, {"Tournament: the partner's intro over\n",
                                     "Tournament: the opponent's intro over\n", "Tournament: match 1 begins\n"}));
    // Round 1's opponent OPAL on the left and the partner RUBY on the right,
    // where the camera puts the fighters 500 off the centre.
    ASSERT_NE(out.find("Tournament: round 1 against type 0x13"), std::string::npos) << out;
    for (const auto& [x, y] : {std::pair{72u, 180u}, {72u, 190u}}) {
        EXPECT_EQ(test::at(fight, x, y), figure_colour(test::kTestDiscOpalColour)) << x << ", " << y;
    }
    for (const auto& [x, y] : {std::pair{246u, 180u}, {246u, 195u}}) {
        EXPECT_EQ(test::at(fight, x, y), figure_colour(test::kTestDiscRubyColour)) << x << ", " << y;
    }
}

TEST_F(CupRun, TheChampionRisesOnTheStage) {
    std::string out;
    const test::RgbaPicture shot = shot_at(kChampionRising, "champion", out);
    ASSERT_GT(shot.width, 0u);
    EXPECT_TRUE(test::in_order(
        out, {"Tournament: bracket screen done (match 8 on the board)\n", "Tournament: the champion scene\n"}));
    EXPECT_EQ(out.find("Tournament: the champion scene is over"), std::string::npos) << out;
    // A regression guard recorded from the program and looked at: the
    // bottom middle of the picture, where the partner rises.
    test::RgbaPicture part{128, 48, std::vector<std::uint8_t>(128 * 48 * 4)};
    for (std::uint32_t y = 0; y < part.height; ++y) {
        for (std::uint32_t x = 0; x < part.width; ++x) {
            const test::Pixel p = test::at(shot, 96 + x, 192 + y);
            for (std::size_t k = 0; k < 4; ++k)
                part.rgba[(std::size_t{y} * part.width + x) * 4 + k] = static_cast<std::uint8_t>(p[k]);
        }
    }
    EXPECT_TRUE(test::matches_golden("cup_champion_rising", part));
}

}  // namespace
}  // namespace kq::main
