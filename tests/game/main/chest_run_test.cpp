// A chest on map 15 in the built program: the test disc's MAPHEAD section 71
// places it before the tamer, a walk up to its front and Cross open it, and
// the screenshot shows the chest model with the test disc's texels and the
// message window with the chest's item.
#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <tuple>
#include <vector>

#include "game/main/program_run.hpp"
#include "game/main/run_program.hpp"
#include "support/lines_in_order.hpp"
#include "support/picture_probe.hpp"
#include "support/test_disc_chest.hpp"

namespace kq::main {
namespace {

namespace fs = std::filesystem;
using test::at;
using test::Pixel;

// Where a colour shows in the 320 x 240 picture: its pixel count and the
// rows it takes.
struct Spread {
    int count = 0;
    std::uint32_t top = 240;
    std::uint32_t bottom = 0;
};

Spread spread_of(const test::RgbaPicture& p, test::Rgba colour) {
    const Pixel want{colour[0], colour[1], colour[2], colour[3]};
    Spread s;
    for (std::uint32_t y = 0; y < 240; ++y) {
        for (std::uint32_t x = 0; x < 320; ++x) {
            if (at(p, x, y) != want) continue;
            ++s.count;
            s.top = std::min(s.top, y);
            s.bottom = std::max(s.bottom, y);
        }
    }
    return s;
}

struct ChestRun : test::TestDiscProgram {
    ChestRun() : TestDiscProgram("chest-run") {}

    // The section is called once the map is idle; the tamer starts two tiles
    // short of the chest's front tile and walks up to it. The partner's high
    // poop level keeps its mood bubble from covering the chest.
    static std::string chest(const std::string& walk) {
        return "--scene 15 --call 0:" + std::to_string(test::kTestDiscChestSection) +
               " --tamer-at 50,100 --poop-level 100 --walk " + walk;
    }
    test::RgbaPicture shot(const std::string& args, const std::string& name, Ran& ran) {
        const fs::path file = dir.path() / name;
        ran = run(args + " --smoke 70 --screenshot " + quoted(file));
        EXPECT_EQ(ran.code, 0) << ran.out;
        auto picture = test::read_png_rgba(file.string());
        EXPECT_TRUE(picture) << (picture ? "" : picture.error().message);
        return picture ? *picture : test::RgbaPicture{};
    }
};

TEST_F(ChestRun, CrossBeforeThePlacedChestOpensItsLidAndShowsItsItem) {
    Ran closed_ran, open_ran;
    const test::RgbaPicture closed = shot(chest("none:10,up:20,none:41"), "closed.png", closed_ran);
    const test::RgbaPicture open = shot(chest("none:10,up:20,cross:1,none:40"), "open.png", open_ran);
    ASSERT_GT(closed.width, 0u);
    ASSERT_GT(open.width, 0u);

    const std::string placed = "Chest 0x26 at (50, 750) turned 0, trigger 702 (slot 0)\n";
    EXPECT_TRUE(test::in_order(open_ran.out,
                               {"Debug call: script 0 section 71\n", placed, "Chest: slot 0 opened by the tamer\n"}));
    EXPECT_NE(closed_ran.out.find(placed), std::string::npos) << closed_ran.out;
    EXPECT_EQ(closed_ran.out.find("Chest: slot"), std::string::npos) << "no Cross, the chest stays shut";

    // The body's and the lid's texels (TAKA.TMD's two objects) show in both
    // pictures; the opened lid has moved down the screen, towards the tamer.
    const test::Rgba body = test::opaque15(test::kTestDiscChestBodyColour);
    const test::Rgba lid = test::opaque15(test::kTestDiscChestLidColour);
    const Spread body_shut = spread_of(closed, body), lid_shut = spread_of(closed, lid);
    const Spread body_open = spread_of(open, body), lid_open = spread_of(open, lid);
    EXPECT_GT(body_shut.count, 100);
    EXPECT_GT(lid_shut.count, 60);
    EXPECT_GT(body_open.count, 100);
    EXPECT_GT(lid_open.count, 60);
    EXPECT_LE(lid_shut.top, body_shut.top) << "the shut lid lies on top";
    EXPECT_GT(lid_open.top, lid_shut.top + 3);
    EXPECT_GT(lid_open.bottom, lid_shut.bottom + 3);
    EXPECT_LT(lid_open.bottom, 162u) << "above the message window";

    // The message window (x 30, y 162, 262 x 59) in its frame colours, the
    // same as a script's text box (a regression guard recorded from a run),
    // with the item's name in white on its first line; the shut chest's run
    // shows no window there.
    for (const auto& [x, y, want] : std::vector<std::tuple<std::uint32_t, std::uint32_t, Pixel>>{
             {160, 163, {144, 217, 250, 255}},  // the top of the frame
             {160, 219, {144, 217, 250, 255}},  // its bottom
             {31, 190, {74, 159, 197, 255}},    // its left side
             {290, 190, {74, 159, 197, 255}},   // its right side
         }) {
        EXPECT_EQ(at(open, x, y), want) << "(" << x << ", " << y << ")";
        EXPECT_NE(at(closed, x, y), want) << "(" << x << ", " << y << ")";
    }
    int name = 0;
    for (std::uint32_t y = 164; y < 178; ++y) {
        for (std::uint32_t x = 33; x < 120; ++x) name += at(open, x, y) == Pixel{255, 255, 255, 255} ? 1 : 0;
    }
    EXPECT_GT(name, 20);
    // Round the window and the chest the map's test picture shows.
    EXPECT_EQ(at(open, 10, 30), (Pixel{0, 255, 0, 255}));
    EXPECT_EQ(at(open, 280, 100), (Pixel{132, 66, 33, 255}));
}

TEST_F(ChestRun, HoldingCrossTakesTheItemIntoTheBag) {
    const Ran ran = run(chest("none:10,up:20,cross:1,none:30,cross:20,none:30") + " --smoke 120");
    EXPECT_EQ(ran.code, 0) << ran.out;
    EXPECT_TRUE(test::in_order(ran.out, {"Chest 0x26 at (50, 750) turned 0, trigger 702 (slot 0)\n",
                                         "Chest: slot 0 opened by the tamer\n", "Chest: took 0x26 (1 in the bag)\n"}));
}

// With its trigger set the section places the chest open: its lid is where
// Cross leaves it, the window opens with the empty-chest texts (no item
// name) and holding Cross takes nothing.
TEST_F(ChestRun, AChestWhoseTriggerIsSetIsPlacedOpenAndGivesNothing) {
    const std::string trigger = " --trigger " + std::to_string(test::kTestDiscChestTrigger);
    Ran closed_ran, open_ran, empty_ran;
    const test::RgbaPicture closed = shot(chest("none:10,up:20,none:41"), "closed.png", closed_ran);
    const test::RgbaPicture open = shot(chest("none:10,up:20,cross:1,none:40"), "open.png", open_ran);
    const test::RgbaPicture empty = shot(chest("none:10,up:20,cross:1,none:40") + trigger, "empty.png", empty_ran);
    ASSERT_GT(closed.width, 0u);
    ASSERT_GT(open.width, 0u);
    ASSERT_GT(empty.width, 0u);
    EXPECT_TRUE(test::in_order(empty_ran.out, {"Chest 0x26 at (50, 750) turned 0, trigger 702, opened (slot 0)\n",
                                               "Chest: slot 0 opened by the tamer\n"}));
    const test::Rgba lid = test::opaque15(test::kTestDiscChestLidColour);
    const Spread lid_shut = spread_of(closed, lid), lid_open = spread_of(open, lid), lid_empty = spread_of(empty, lid);
    EXPECT_GT(lid_empty.count, 60);
    EXPECT_EQ(lid_empty.top, lid_open.top);
    EXPECT_EQ(lid_empty.bottom, lid_open.bottom);
    EXPECT_GT(lid_empty.top, lid_shut.top + 3);
    EXPECT_EQ(at(empty, 160, 163), (Pixel{144, 217, 250, 255})) << "the window's top";
    int name = 0;
    for (std::uint32_t y = 164; y < 178; ++y) {
        for (std::uint32_t x = 33; x < 120; ++x) name += at(empty, x, y) == Pixel{255, 255, 255, 255} ? 1 : 0;
    }
    EXPECT_EQ(name, 0) << "no item's name in the empty chest's window";

    const Ran held = run(chest("none:10,up:20,cross:1,none:30,cross:20,none:30") + trigger + " --smoke 120");
    EXPECT_EQ(held.code, 0) << held.out;
    EXPECT_NE(held.out.find("Chest: slot 0 opened by the tamer\n"), std::string::npos) << held.out;
    EXPECT_EQ(held.out.find("Chest: took"), std::string::npos) << held.out;
}

}  // namespace
}  // namespace kq::main
