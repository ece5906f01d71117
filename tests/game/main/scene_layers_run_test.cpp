// The field's HUD and status screens in the built program on the test disc.
// The test disc's HUD sprites are one colour each (test_disc_field_hud.hpp):
// the gauge panel's frame cyan, the dial red, its needle yellow. The status
// screens show their texts in the test font's glyphs (white outlines); the
// glyph places are regression guards recorded from a run (looked at). The
// test disc's section 57 asks for a white fade.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <vector>

#include "game/main/program_run.hpp"
#include "game/main/run_program.hpp"

namespace kq::main {
namespace {

namespace fs = std::filesystem;
using test::at;
using test::Pixel;

constexpr Pixel kCyan{0, 255, 255, 255};
constexpr Pixel kRed{255, 0, 0, 255};
constexpr Pixel kYellow{255, 255, 0, 255};
constexpr Pixel kWhite{255, 255, 255, 255};
constexpr Pixel kBlack{0, 0, 0, 255};

struct SceneLayersRun : test::TestDiscProgram {
    SceneLayersRun() : TestDiscProgram("scene-layers-run") {}
};

TEST_F(SceneLayersRun, TheHudShowsThePanelAndTheClocksNeedleTurns) {
    const test::RgbaPicture early = shot("--scene 15 --walk none:40 --smoke 30", "early.png");
    const test::RgbaPicture later = shot("--scene 15 --walk none:340 --smoke 330", "later.png");
    ASSERT_GT(early.width, 0u);
    ASSERT_GT(later.width, 0u);
    for (const test::RgbaPicture* p : {&early, &later}) {
        // The panel at its home place (-135, 75): its frame twice, at rows
        // 97 and 85 below the centre; the dial's base at x 75 from it.
        EXPECT_EQ(at(*p, 30, 220), kCyan);
        EXPECT_EQ(at(*p, 95, 208), kCyan);
        EXPECT_EQ(at(*p, 105, 220), kBlack) << "right of the 75-texel frame";
        EXPECT_EQ(at(*p, 240, 35), kRed);
        EXPECT_EQ(at(*p, 280, 70), kRed);
    }
    // The needle turns about (258, 54) with the minutes: upright at first,
    // pointing down to the right some twenty game minutes later.
    EXPECT_EQ(at(early, 259, 44), kYellow);
    EXPECT_EQ(at(early, 262, 60), kRed);
    EXPECT_EQ(at(later, 259, 44), kRed);
    EXPECT_EQ(at(later, 262, 60), kYellow);
}

TEST_F(SceneLayersRun, TheScriptsWhiteFadeWhitensTheSceneAndFadesOut) {
    // Section 57 asks for a white fade of 100 frames at the first field
    // frame; the veil's whiteness falls with the frames left.
    std::vector<test::RgbaPicture> shots;
    for (const int frame : {20, 40, 200}) {
        shots.push_back(shot(fmt::format("--scene 15 --call 0:57 --walk none:{} --smoke {}", frame + 10, frame),
                             fmt::format("white{}.png", frame)));
        ASSERT_GT(shots.back().width, 0u);
    }
    const Pixel early = at(shots[0], 160, 200);  // the map's black lower half
    const Pixel later = at(shots[1], 160, 200);
    EXPECT_EQ(early[0], early[1]);
    EXPECT_EQ(early[1], early[2]);
    EXPECT_GT(early[0], 150) << "most of the way to white";
    EXPECT_EQ(later[0], later[2]);
    EXPECT_LT(later[0], early[0]);
    EXPECT_GT(later[0], 60);
    EXPECT_EQ(at(shots[2], 160, 200), kBlack) << "the fade is over";
    // The green quarter whitens in its red and blue and keeps its green.
    const Pixel green = at(shots[0], 20, 30);
    EXPECT_EQ(green[1], 255);
    EXPECT_EQ(green[0], early[0]);
    EXPECT_EQ(at(shots[2], 20, 30), (Pixel{0, 255, 0, 255}));
}

TEST_F(SceneLayersRun, TheGameMenuOpensTheCreatureViewAndThenTheTamerView) {
    const test::RgbaPicture creature =
        shot("--scene 15 --walk circle:1,none:6,right:1,none:6,cross:1,none:80 --smoke 80", "creature.png");
    ASSERT_GT(creature.width, 0u);
    // Then Triangle closes the creature view, back on the menu's second
    // entry, and the third one opens the tamer view.
    const fs::path file = dir.path() / "tamer.png";
    const Ran ran =
        run("--scene 15 --walk "
            "circle:1,none:6,right:1,none:6,cross:1,none:40,triangle:1,none:30,right:1,none:6,cross:1,none:80 "
            "--smoke 80 --screenshot " +
            quoted(file));
    ASSERT_EQ(ran.code, 0) << ran.out;
    const std::size_t opened = ran.out.find("Menu: Zendrak\n");
    const std::size_t back = ran.out.find("Zendrak: back to the menu\n");
    const std::size_t player = ran.out.find("Menu: Player\n");
    ASSERT_NE(player, std::string::npos) << ran.out;
    EXPECT_LT(opened, back);
    EXPECT_LT(back, player);
    const auto tamer = test::read_png_rgba(file.string());
    ASSERT_TRUE(tamer) << tamer.error().message;

    // The creature view's first text (its tab label's glyph from x 51, rows
    // 54..63) over the map's blue quarter; the tamer view's from (221, 66).
    EXPECT_EQ(at(creature, 51, 58), kWhite);
    EXPECT_EQ(at(creature, 53, 58), (Pixel{0, 0, 255, 255})) << "inside the glyph's outline";
    EXPECT_NE(at(creature, 221, 70), kWhite);
    EXPECT_EQ(at(*tamer, 221, 70), kWhite);
    EXPECT_NE(at(*tamer, 51, 58), kWhite) << "the creature view has gone";
    // While a screen is open the clock stands and the HUD's panel is in.
    EXPECT_EQ(at(creature, 30, 220), kBlack);
    EXPECT_EQ(at(*tamer, 30, 220), kBlack);
}

}  // namespace
}  // namespace kq::main
