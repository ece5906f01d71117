// Training in the built program on the test disc's gym map 112: the gym
// tile's section orders the Hp gym. Held Triangle ends the exercise at once;
// the run tells the gym, the gains with the gain factor and the end.
#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "game/main/program_run.hpp"
#include "support/test_disc_training.hpp"

namespace kq::main {
namespace {

struct TrainingRun : test::TestDiscProgram {
    TrainingRun() : TestDiscProgram("training-run") {}

    // A run standing on the gym tile.
    Ran on_gym_tile(const std::string& args) {
        const auto& at = test::kTestDiscGymTileAt;
        return run("--scene " + std::to_string(test::kTestDiscGymMapId) + " --tamer-at " + std::to_string(at[0]) + "," +
                   std::to_string(at[1]) + " " + args);
    }
};

TEST_F(TrainingRun, TheGymTileTrainsHpAndTellsTheGainsAndTheEnd) {
    const Ran ran = on_gym_tile("--walk triangle:900 --smoke 900");
    ASSERT_EQ(ran.code, 0) << ran.out;
    const std::size_t gym = ran.out.find("Training: Hp at screen 0x70\n");
    ASSERT_NE(gym, std::string::npos) << ran.out;
    const std::size_t gains = ran.out.find("Training: gains [", gym);
    ASSERT_NE(gains, std::string::npos) << ran.out;
    const std::size_t line_end = ran.out.find('\n', gains);
    const std::string line = ran.out.substr(gains, line_end - gains);
    // The line tells the gym's gain factor (a positive number) and the tiredness.
    int factor = 0;
    int tiredness = 0;
    const std::size_t told = line.find("] (multiplier ");
    ASSERT_NE(told, std::string::npos) << line;
    ASSERT_EQ(std::sscanf(line.c_str() + told, "] (multiplier %d), tiredness +%d", &factor, &tiredness), 2) << line;
    EXPECT_GT(factor, 0) << line;
    EXPECT_GT(tiredness, 0) << line;
    EXPECT_NE(ran.out.find("Training: done\n", gains), std::string::npos) << ran.out;
}

// A bonus try: the gym line ends in " (Bonus Try)"; once a Cross press has
// started the reels, a screenshot while they turn shows the test disc's
// symbol colours in the three reel columns.
TEST_F(TrainingRun, ABonusTryShowsTheTurningReels) {
    const std::filesystem::path shot = dir.path() / "reels.png";
    const Ran ran = on_gym_tile("--pstat 246=1 --walk none:300,cross:1,none:40 --screenshot " + quoted(shot));
    ASSERT_EQ(ran.code, 0) << ran.out;
    ASSERT_NE(ran.out.find("Training: Hp at screen 0x70 (Bonus Try)\n"), std::string::npos) << ran.out;
    EXPECT_EQ(ran.out.find("Training: the slots stop at"), std::string::npos) << "still turning: " << ran.out;
    const auto picture = test::read_png_rgba(shot.string());
    ASSERT_TRUE(picture) << picture.error().message;
    std::vector<test::Pixel> symbols;
    for (const std::uint16_t c : test::kTestDiscSymbolColours) {
        const auto widen = [](int v) { return (v << 3) | (v >> 2); };
        symbols.push_back({widen(c & 31), widen((c >> 5) & 31), widen((c >> 10) & 31), 255});
    }
    // Reel i's column from x = 103 + 41 i, 32 wide; row 78 lies on the line
    // symbol or, as the reel turns, on the symbol above it.
    for (std::uint32_t i = 0; i < 3; ++i) {
        const test::Pixel p = test::at(*picture, 103 + 41 * i + 16, 78);
        EXPECT_NE(std::find(symbols.begin(), symbols.end(), p), symbols.end())
            << "reel " << i << ": " << p[0] << ", " << p[1] << ", " << p[2];
    }
}

// Three more presses stop the reels one by one: the stops and the pay are
// told before the gains.
TEST_F(TrainingRun, ThreeMorePressesStopTheReelsAndTellThePay) {
    const Ran ran = on_gym_tile(
        "--pstat 246=1 --walk none:300,cross:1,none:100,cross:1,none:30,cross:1,none:30,cross:1,none:800 --smoke 10");
    ASSERT_EQ(ran.code, 0) << ran.out;
    const std::size_t stops = ran.out.find("Training: the slots stop at [");
    const std::size_t pays = ran.out.find("Training: the slots pay ");
    const std::size_t gains = ran.out.find("Training: gains [");
    const std::size_t done = ran.out.find("Training: done\n");
    ASSERT_NE(stops, std::string::npos) << ran.out;
    ASSERT_NE(pays, std::string::npos) << ran.out;
    ASSERT_NE(done, std::string::npos) << ran.out;
    EXPECT_LT(stops, pays);
    EXPECT_LT(pays, gains);
    EXPECT_LT(gains, done);
    int a = 0, b = 0, c = 0;
    ASSERT_EQ(std::sscanf(ran.out.c_str() + stops, "Training: the slots stop at [%d, %d, %d]", &a, &b, &c), 3);
    for (const int symbol : {a, b, c}) {
        EXPECT_GE(symbol, 1);
        EXPECT_LE(symbol, 7);
    }
}

}  // namespace
}  // namespace kq::main
