// The farewell in the built program on the test disc: the section that asks
// for it runs on map 15, the farewell fades, spins and rises the partner
// away, the field scene ends and the title chain plays the closing movie and
// shows the landing; the rest of the scripted walk goes on in the title
// chain, so the screenshot comes once the landing has faded in.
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

struct FarewellRun : test::TestDiscProgram {
    FarewellRun() : TestDiscProgram("farewell-run") {}
};

TEST_F(FarewellRun, TheFarewellEndsTheFieldAndTheTitleShowsTheLanding) {
    const fs::path shot = dir.path() / "landing.png";
    const Ran ran = run(fmt::format("--scene 15 --call 0:{} --walk none:215 --screenshot {}",
                                    test::kTestDiscFarewellSection, quoted(shot)));
    ASSERT_EQ(ran.code, 0) << ran.out;
    std::size_t from = 0;
    for (const std::string_view line :
         {"Ending: the farewell starts\n", "Ending: the farewell is over; the game loop ends (MAIN_STATE 3)\n",
          "Ending: movie 3, then the landing screen\n", "Screenshot at"}) {
        const std::size_t found = ran.out.find(line, from);
        ASSERT_NE(found, std::string::npos) << line << " after " << from << " in\n" << ran.out;
        from = found + line.size();
    }
    const auto picture = test::read_png_rgba(shot.string());
    ASSERT_TRUE(picture) << picture.error().message;
    // The landing's backdrop, faded in (texel x - 1 under the left sprite,
    // which spans 255 texels over 256 columns; texel for texel on the right).
    const test::RgbaPicture title = test::test_disc_title_picture();
    for (const auto& [x, y] : {std::pair{40u, 30u}, {120u, 100u}, {300u, 200u}}) {
        const std::uint32_t texel = x < 256 ? x - 1 : x;
        const std::size_t i = (std::size_t{y} * title.width + texel) * 4;
        EXPECT_EQ(at(*picture, x, y), (Pixel{title.rgba[i], title.rgba[i + 1], title.rgba[i + 2], 255}))
            << "the landing at " << x << ", " << y;
    }
}

}  // namespace
}  // namespace kq::main
