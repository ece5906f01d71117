// Fishing in the built program on the test disc: map 6 has a fishing spot;
// Circle opens the game menu with its cursor on the Fish entry, Cross takes
// the rod out (trigger 46: the better rod), the camera comes to the tamer and
// the bait menu opens over the map with the bag's two baits.
#include <gtest/gtest.h>

#include "formats/psx/exe.hpp"
#include "game/main/program_run.hpp"
#include "game/main/run_program.hpp"
#include "support/png_reader.hpp"
#include "support/temp_dir.hpp"
#include "support/test_disc.hpp"

namespace kq::main {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

constexpr std::uint32_t kScale = test::kWindowScale;

using test::at;
using test::Pixel;

struct FishingRun : test::TestDiscProgram {
    FishingRun() : TestDiscProgram("fishing-run") {}
};

TEST_F(FishingRun, TheFishEntryTakesTheRodOutAndTheBaitMenuOpens) {
    const fs::path shot = dir.path() / "bait-menu.png";
    const Ran ran =
        run("--scene 6 --trigger 46 --item 0x26=3 --item 0x27=1 --walk none:2,circle:1,none:6,cross:1,none:30 "
            "--screenshot " +
            quoted(shot));
    ASSERT_EQ(ran.code, 0) << ran.out;
    const std::size_t menu = ran.out.find("Menu: opened at ");
    const std::size_t fish = ran.out.find("Menu: Fish\n");
    const std::size_t rod = ran.out.find("Fishing: the rod out (rod 2)\n");
    const std::size_t bait = ran.out.find("Fishing: rod state 0x3\n");
    EXPECT_NE(menu, std::string::npos) << ran.out;
    EXPECT_LT(menu, fish) << ran.out;
    EXPECT_LT(fish, rod) << ran.out;
    EXPECT_LT(rod, bait) << ran.out;
    EXPECT_EQ(bait, ran.out.rfind("Fishing: rod state ")) << "the menu waits for a bait: " << ran.out;

    const auto picture = test::read_png_rgba(shot.string());
    ASSERT_TRUE(picture) << picture.error().message;
    const test::RgbaPicture& p = *picture;
    // Inside the window at (8, 16) the map is darkened to half: the green
    // block of the background left of the window and below its top.
    const Pixel outside = at(p, 4, 60);
    EXPECT_EQ(outside, (Pixel{0, 255, 0, 255}));
    EXPECT_EQ(at(p, 20, 60), (Pixel{0, 127, 0, 255}));
    // The selection bar on the first bait, 142 x 18 at (14, 29): light top
    // and left edges, dark bottom and right ones, its fill half 0x808080
    // over the darkened map.
    EXPECT_EQ(at(p, 100, 29), (Pixel{0xB0, 0xB0, 0xB0, 255}));
    EXPECT_EQ(at(p, 14, 38), (Pixel{0xB0, 0xB0, 0xB0, 255}));
    EXPECT_EQ(at(p, 156, 38), (Pixel{0x12, 0x12, 0x12, 255}));
    EXPECT_EQ(at(p, 100, 47), (Pixel{0x12, 0x12, 0x12, 255}));
    EXPECT_EQ(at(p, 20, 46), (Pixel{64, 128, 64, 255}));
    // The first bait's icon (the test disc holds item 0x26's) from (16, 31)
    // under the bar's fill (a regression guard of the blend).
    EXPECT_EQ(at(p, 20, 40), (Pixel{64, 192, 192, 255}));
    EXPECT_EQ(at(p, 15, 40), (Pixel{64, 128, 64, 255}));
    // A glyph of the first bait's name from the name layer at (35, 32).
    const Pixel glyph = at(p, 35, 32);
    EXPECT_TRUE(glyph[0] == glyph[1] && glyph[1] == glyph[2] && glyph[0] > 128) << glyph[0];
    // The fishing picture under the menu: the school's shadows darken the
    // teal block of the map (a regression guard: where the fish swim follows
    // the new game's fixed seeds).
    EXPECT_EQ(at(p, 40, 66)[1], 0x7f);
    EXPECT_EQ(at(p, 90, 66)[1], 0x61);
}

// Cross on the first bait: the rod is taken out and the line comes back to
// the hand, and the rod waits for the cast. The test disc's tamer has none
// of fishing's animations, so each is told and counts as played.
TEST_F(FishingRun, ChoosingABaitTakesTheRodOutToTheCast) {
    const fs::path shot = dir.path() / "aim.png";
    const Ran ran =
        run("--scene 6 --trigger 46 --item 0x26=3 --walk none:5,circle:1,none:6,cross:1,none:20,cross:1,none:30 "
            "--screenshot " +
            quoted(shot));
    ASSERT_EQ(ran.code, 0) << ran.out;
    std::string fishing;
    std::size_t from = 0;
    while (from < ran.out.size()) {
        const std::size_t end = ran.out.find('\n', from);
        const std::string line = ran.out.substr(from, end - from);
        if (line.starts_with("Fishing: ") || line.starts_with("kq-game: fishing")) fishing += line + "\n";
        if (end == std::string::npos) break;
        from = end + 1;
    }
    // The test disc's tamer has a pose for every number up to 40, so the
    // rod's tamer animations 0x1b and 0x1c start (no "fishing anim" line).
    EXPECT_EQ(fishing,
              "Fishing: the rod out (rod 2)\n"
              "Fishing: rod state 0x3\n"
              "Fishing: rod state 0x1\n"
              "Fishing: rod state 0xe96\n"
              "Fishing: rod state 0x6\n");
}

}  // namespace
}  // namespace kq::main
