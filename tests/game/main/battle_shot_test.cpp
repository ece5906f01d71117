// Screenshots of the test disc's field battle in the built program: MAPHEAD
// section 49 on map 15, won by a strong partner, whose result window opens
// once the fight is decided, and the two fighters during the fight. The test disc's program plants the result
// box's window colours (kTestDiscResultWindowColours): the stat and value
// windows blend their first colour over the picture, the money window is
// filled with the second.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "game/main/program_run.hpp"
#include "game/main/run_program.hpp"
#include "support/png_reader.hpp"
#include "support/test_disc.hpp"

namespace kq::main {
namespace {

namespace fs = std::filesystem;
using test::at;
using test::Pixel;

struct BattleShot : test::TestDiscProgram {
    BattleShot() : TestDiscProgram("battle-shot") {}

    // The battle with a screenshot after `frames` frames of no input.
    Ran battle(std::uint32_t frames, const fs::path& shot, std::string_view partner = "") {
        return run(
            fmt::format("--scene 15 --npcs --call 0:{} --partner-stats 200,100,200,100,100,400 --moves 0 "
                        "{}--walk none:{} --screenshot {}",
                        test::kTestDiscBattleSection, partner, frames, quoted(shot)));
    }
};

std::size_t count_of(const std::string& text, std::string_view part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

// The map's ground is black below row 128 and between columns 96 and 224:
// the windows' probes lie there, a few pixels inside their frames.
constexpr Pixel kGround{0, 0, 0, 255};
// The first window colour (0, 64, 255) blended half over black.
constexpr Pixel kBlendedWindow{0, 32, 128, 255};

void expect_near(const Pixel& got, const Pixel& want, const std::string& where) {
    for (std::size_t c = 0; c < 4; ++c) EXPECT_NEAR(got[c], want[c], 1) << where << " channel " << c;
}

// The frames of the shots follow the run's deterministic clock: the window
// opens with the results, waits its 100 frames, counts the gains (none in
// this run) and then the 10 bits a frame each (regression guards of this
// run).
constexpr std::uint32_t kWindowOpen = 1000;
constexpr std::uint32_t kMoneyCounting = 1050;

TEST_F(BattleShot, TheWonBattlesResultWindowShowsItsBoxesAndThenItsMoney) {
    const fs::path open = dir.path() / "open.png";
    const Ran first = battle(kWindowOpen, open);
    ASSERT_EQ(first.code, 0) << first.out;
    ASSERT_NE(first.out.find("Battle: results: gains [0, 0, 0, 0, 0, 0], 10 bits, "), std::string::npos) << first.out;
    EXPECT_EQ(first.out.find("Sound: vab 8 value 22 "), std::string::npos) << "nothing counted yet\n" << first.out;
    const auto shot = test::read_png_rgba(open.string());
    ASSERT_TRUE(shot) << shot.error().message;
    // The stat window at (72, 42, 176, 96) and the value window below it at
    // (72, 138, 176, 31), blended; the ground around them.
    for (const auto& [x, y] : {std::pair{110u, 50u}, {200u, 100u}, {100u, 120u}, {240u, 132u}}) {
        expect_near(at(*shot, x, y), kBlendedWindow, fmt::format("stat window ({}, {})", x, y));
    }
    for (const auto& [x, y] : {std::pair{100u, 150u}, {200u, 163u}}) {
        expect_near(at(*shot, x, y), kBlendedWindow, fmt::format("value window ({}, {})", x, y));
    }
    for (const auto& [x, y] : {std::pair{110u, 40u}, {69u, 132u}, {251u, 132u}, {110u, 172u}}) {
        EXPECT_EQ(at(*shot, x, y), kGround) << "outside the windows (" << x << ", " << y << ")";
    }

    const fs::path counting = dir.path() / "money.png";
    const Ran second = battle(kMoneyCounting, counting);
    ASSERT_EQ(second.code, 0) << second.out;
    const std::size_t points = count_of(second.out, "Sound: vab 8 value 22 ");
    EXPECT_GT(points, 1u) << "bits counted\n" << second.out;
    EXPECT_EQ(second.out.find("Sound: vab 8 value 23 "), std::string::npos) << "the bits still count\n" << second.out;
    const auto money = test::read_png_rgba(counting.string());
    ASSERT_TRUE(money) << money.error().message;
    // The money window at (72, 107, 176, 31), opaque over the stat window.
    const auto fill = test::kTestDiscResultWindowColours[1];
    for (const auto& [x, y] : {std::pair{100u, 120u}, {240u, 125u}, {160u, 112u}}) {
        EXPECT_EQ(at(*money, x, y), (Pixel{fill[0], fill[1], fill[2], 255}))
            << "money window (" << x << ", " << y << ")";
    }
    expect_near(at(*money, 110, 50), kBlendedWindow, "the stat window above it");
    expect_near(at(*money, 100, 150), kBlendedWindow, "the value window below it");
}

// The fight with the red SPROUT as the partner against NPC 0, a VELK (the
// greys of its texture), between the partner's first use of its move and
// its hit, while the move's effect fills the screen behind the fighters: both
// stand by the tamer, the opponent in front of the partner (the frame is a
// regression guard of this run).
TEST_F(BattleShot, TheFightShowsBothFighters) {
    const fs::path shot_path = dir.path() / "fight.png";
    const Ran ran = battle(730, shot_path, "--partner SPROUT ");
    ASSERT_EQ(ran.code, 0) << ran.out;
    ASSERT_NE(ran.out.find(") uses Bite (move 0) on fighter 1\n"), std::string::npos) << ran.out;
    const auto shot = test::read_png_rgba(shot_path.string());
    ASSERT_TRUE(shot) << shot.error().message;
    EXPECT_EQ(at(*shot, 148, 50), (Pixel{148, 148, 148, 255})) << "the opponent";
    EXPECT_EQ(at(*shot, 155, 40), (Pixel{255, 0, 0, 255})) << "the partner";
    std::size_t grey = 0, red = 0;
    for (std::uint32_t y = 30; y < 75; ++y) {
        for (std::uint32_t x = 130; x < 170; ++x) {
            const Pixel p = at(*shot, x, y);
            grey += p[0] == p[1] && p[1] == p[2] && p[0] >= 40 && p[0] <= 250;
            red += p == Pixel{255, 0, 0, 255};
        }
    }
    EXPECT_GT(grey, 150u) << "the opponent's figure";
    EXPECT_GT(red, 40u) << "the partner's figure";
    const auto fill = test::kTestDiscEffectFill;
    EXPECT_EQ(at(*shot, 100, 150), (Pixel{fill[0], fill[1], fill[2], 255})) << "the effect behind them";
}

}  // namespace
}  // namespace kq::main
