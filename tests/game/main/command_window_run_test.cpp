// The partner's command window in the built program on the test disc: the
// battle of MAPHEAD section 49 on map 15, with the test disc's window
// sprites on texture page 31 (the frame pieces cyan, the cursor red). A walk
// that ends while the window is open shows it slid in to its last step; the
// command sounds reach the audio side as slot 0's effects.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "game/main/program_run.hpp"
#include "game/main/run_program.hpp"
#include "support/lines_in_order.hpp"
#include "support/picture_probe.hpp"
#include "support/png_reader.hpp"
#include "support/test_disc.hpp"
#include "support/test_disc_menu.hpp"

namespace kq::main {
namespace {

namespace fs = std::filesystem;
using test::at;
using test::Pixel;

struct CommandWindowRun : test::TestDiscProgram {
    CommandWindowRun() : TestDiscProgram("command-window-run") {}
};

// A 15-bit colour as the screenshot shows it.
Pixel shown(std::uint16_t c) {
    const test::Rgba p = test::opaque15(c);
    return {p[0], p[1], p[2], p[3]};
}

// Once the intro is over, two Lefts move the cursor from the last entry to
// row 2, and Cross calls its command; the walk ends 30 frames on, the
// window open at step 7 of both its counters.
TEST_F(CommandWindowRun, TheOpenWindowAndItsCursorSitAtTheirLastStep) {
    const fs::path shot = dir.path() / "menu.png";
    const Ran ran =
        run(fmt::format("--scene 15 --npcs --call 0:{} --partner-stats 200,100,1,100,100,400 "
                        "--walk none:700,left:1,none:3,left:1,none:3,cross:1,none:30 --screenshot {}",
                        test::kTestDiscBattleSection, quoted(shot)));
    ASSERT_EQ(ran.code, 0) << ran.out;
    // Left's sound is slot 0's effect 2, Cross's effect 3 (the scene's
    // sound codes 0x200 and 0x300).
    EXPECT_TRUE(test::in_order(ran.out, {"Battle: intro over after ", "Sound: vab 0 value 2 ", "Sound: vab 0 value 2 ",
                                         ": command 0x07 ", "Sound: vab 0 value 3 ", "Screenshot at frame "}));
    EXPECT_EQ(ran.out.find("Battle: over"), std::string::npos) << "the fight goes on\n" << ran.out;
    const auto png = test::read_png_rgba(shot.string());
    ASSERT_TRUE(png) << png.error().message;

    // At step 7 the window's edges are x -100 and y -68 from the screen's
    // centre: its frame from (60, 52), 22 rows high; the test disc's six
    // commands take the first frame pattern, pieces 0, 1 and 3, 11 + 14 + 11
    // pixels wide. The cursor sits at (x edge - 14 row + 157, y edge + 120),
    // (29, 52) for row 2, and is 22 pixels square.
    const Pixel frame = shown(test::kTestDiscMenuFrameColour);
    const Pixel cursor = shown(test::kTestDiscMenuCursorColour);
    struct Probe {
        const char* what;
        std::uint32_t x, y;
        const Pixel* inside;  // the colour there, or none of the two
    };
    const Probe probes[] = {
        {"the frame's top left", 60, 52, &frame},       {"the frame's top right", 95, 52, &frame},
        {"the frame's bottom left", 60, 73, &frame},    {"the frame's bottom right", 95, 73, &frame},
        {"inside the frame", 75, 62, &frame},           {"the cursor's top left", 29, 52, &cursor},
        {"the cursor's bottom right", 50, 73, &cursor}, {"between the cursor and the frame", 55, 62, nullptr},
        {"right of the frame", 96, 62, nullptr},        {"above the frame", 75, 51, nullptr},
        {"below the frame", 75, 74, nullptr},           {"left of the cursor", 28, 62, nullptr},
        {"above the cursor", 40, 51, nullptr},          {"below the cursor", 40, 74, nullptr},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.what);
        const Pixel got = at(*png, p.x, p.y);
        if (p.inside != nullptr) {
            EXPECT_EQ(got, *p.inside) << p.x << ", " << p.y;
        } else {
            EXPECT_NE(got, frame) << p.x << ", " << p.y;
            EXPECT_NE(got, cursor) << p.x << ", " << p.y;
        }
    }
}

}  // namespace
}  // namespace kq::main
