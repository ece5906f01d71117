// The field's screens in the built program on the test disc: the walk ends
// on the open screen, and the screenshot shows its window over the map. The
// frame colours are regression guards recorded from a run (looked at); the
// fills are the menu's window colour and half the map's test picture. The
// sleep menu's run is SleepSaveRun.TheSaveScreenShowsOverTheNight.
#include <gtest/gtest.h>

#include "game/main/program_run.hpp"
#include "game/main/run_program.hpp"

namespace kq::main {
namespace {

namespace fs = std::filesystem;
using test::at;
using test::Pixel;

struct OverlayRun : test::TestDiscProgram {
    OverlayRun() : TestDiscProgram("overlay-run") {}
};

TEST_F(OverlayRun, CircleOpensTheGameMenuOverTheMap) {
    const test::RgbaPicture p = shot("--scene 15 --walk circle:1,none:40 --smoke 30", "menu.png");
    ASSERT_GT(p.width, 0u);
    // The window at (94, 40, 132 x 110): its fill 0x40382D inside, the dark
    // outline and the two lighter lines of its left edge (the save screen's
    // frame colours), the dark top row; the map's test picture beside it.
    EXPECT_EQ(at(p, 160, 95), (Pixel{0x2D, 0x38, 0x40, 255}));
    EXPECT_EQ(at(p, 100, 60), (Pixel{0x2D, 0x38, 0x40, 255}));
    EXPECT_EQ(at(p, 94, 95), (Pixel{2, 2, 2, 255}));
    EXPECT_EQ(at(p, 95, 95), (Pixel{74, 159, 197, 255}));
    EXPECT_EQ(at(p, 96, 95), (Pixel{144, 217, 250, 255}));
    EXPECT_EQ(at(p, 160, 40), (Pixel{2, 2, 2, 255}));
    EXPECT_EQ(at(p, 20, 30), (Pixel{0, 255, 0, 255})) << "the map's green quarter left of the window";
    EXPECT_EQ(at(p, 250, 100), (Pixel{132, 66, 33, 255})) << "the map's brown quarter right of it";
}

TEST_F(OverlayRun, TheMenusFirstEntryOpensTheItemBox) {
    const test::RgbaPicture p =
        shot("--scene 15 --item 0x26=3 --walk circle:1,none:6,cross:1,none:40 --smoke 40", "items.png");
    ASSERT_GT(p.width, 0u);
    // The list window from x 12 halves the map under it (the yellow and the
    // blue quarters), a dark outline at x 11 and a light top line at y 17;
    // left of the window the map's yellow shows whole.
    EXPECT_EQ(at(p, 12, 100), (Pixel{127, 127, 0, 255}));
    EXPECT_EQ(at(p, 50, 50), (Pixel{0, 0, 127, 255}));
    EXPECT_EQ(at(p, 11, 100), (Pixel{2, 2, 2, 255}));
    EXPECT_EQ(at(p, 50, 17), (Pixel{144, 217, 250, 255}));
    EXPECT_EQ(at(p, 5, 100), (Pixel{255, 255, 0, 255}));
    // The description window's light top line at y 186.
    EXPECT_EQ(at(p, 150, 186), (Pixel{144, 217, 250, 255}));
}

}  // namespace
}  // namespace kq::main
