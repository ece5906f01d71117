// The mood bubble in the built program on the test disc: a partner that has
// to go (poop level 0) asks for its bubble on idle frames, and the balloon
// (the test disc's sprite record 11 and its texels) shows over it; a partner
// with a high poop level shows none. The balloon's place is a regression
// guard recorded from a run (looked at): the partner stands with the tamer
// at the warp spawn, and the balloon floats just above them.
#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

#include "game/main/program_run.hpp"
#include "game/main/run_program.hpp"
#include "support/picture_probe.hpp"
#include "support/test_disc_bubble.hpp"

namespace kq::main {
namespace {

namespace fs = std::filesystem;
using test::at;
using test::Pixel;

struct BubbleRun : test::TestDiscProgram {
    BubbleRun() : TestDiscProgram("bubble-run") {}

    // Frame 250 falls in the bubble's still middle (its timer between 10
    // and 49), some 60 clock steps after the first idle one.
    test::RgbaPicture shot(int poop_level, const std::string& name) {
        const fs::path file = dir.path() / name;
        const Ran ran =
            run("--scene 15 --poop-level " + std::to_string(poop_level) + " --smoke 250 --screenshot " + quoted(file));
        EXPECT_EQ(ran.code, 0) << ran.out;
        auto picture = test::read_png_rgba(file.string());
        EXPECT_TRUE(picture) << (picture ? "" : picture.error().message);
        return picture ? *picture : test::RgbaPicture{};
    }
};

Pixel pixel_of(std::uint16_t colour) {
    const test::Rgba c = test::opaque15(colour);
    return {c[0], c[1], c[2], c[3]};
}

TEST_F(BubbleRun, APartnerInNeedShowsItsBalloonAboveItsHead) {
    const test::RgbaPicture bubble = shot(0, "bubble.png");
    const test::RgbaPicture none = shot(100, "none.png");
    ASSERT_GT(bubble.width, 0u);
    ASSERT_GT(none.width, 0u);
    const Pixel fill = pixel_of(test::kTestDiscBalloonColour);
    const Pixel edge = pixel_of(test::kTestDiscBalloonEdgeColour);
    const Pixel black{0, 0, 0, 255};
    // The balloon from (150, 13) to (169, 32): its fill inside, its red ring
    // at the top, the bottom and both sides; its transparent corners and the
    // rows under it show the map's black, then the figures below.
    for (const auto& [x, y] : std::vector<std::pair<std::uint32_t, std::uint32_t>>{{160, 22}, {155, 18}, {164, 28}}) {
        EXPECT_EQ(at(bubble, x, y), fill) << "(" << x << ", " << y << ")";
        EXPECT_EQ(at(none, x, y), black) << "(" << x << ", " << y << ")";
    }
    for (const auto& [x, y] :
         std::vector<std::pair<std::uint32_t, std::uint32_t>>{{160, 13}, {160, 32}, {150, 22}, {169, 22}}) {
        EXPECT_EQ(at(bubble, x, y), edge) << "(" << x << ", " << y << ")";
        // The partner's cross reaches up to the ring's bottom row.
        EXPECT_NE(at(none, x, y), edge) << "(" << x << ", " << y << ")";
    }
    EXPECT_EQ(at(bubble, 151, 13), black) << "a corner of the sprite: texel 0";
    // Under the balloon's bottom row the partner's cross, not the balloon.
    for (const std::uint32_t y : {33u, 35u}) {
        EXPECT_NE(at(bubble, 160, y), edge) << "under the balloon, row " << y;
        EXPECT_NE(at(bubble, 160, y), fill) << "under the balloon, row " << y;
    }
    EXPECT_EQ(at(bubble, 160, 45), (Pixel{255, 255, 255, 255})) << "the figures under it";
    EXPECT_EQ(at(none, 160, 45), (Pixel{255, 255, 255, 255}));
    // Nowhere else does the balloon's fill show.
    int fills = 0;
    for (std::uint32_t y = 0; y < 240; ++y) {
        for (std::uint32_t x = 0; x < 320; ++x) {
            const bool inside = x >= 150 && x <= 169 && y >= 13 && y <= 32;
            if (at(bubble, x, y) == fill) fills += inside ? 1 : 1000;
            if (at(none, x, y) == fill) fills += 1000;
        }
    }
    EXPECT_GT(fills, 200);
    EXPECT_LT(fills, 1000);
}

}  // namespace
}  // namespace kq::main
