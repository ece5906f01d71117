// The buff effect in the built program: the battle of MAPHEAD section 49 on
// map 15 with the partner's one move the buff move, whose effect touches
// fighter 1 and raises its stats. The buff's particles rise round fighter 1
// for its build-up, sampling the glow texels the test disc plants (a grey
// whose particles show greenish: the particle colours give more green than
// red and more red than blue); a shot taken before the buff landed and one
// after it ended show none.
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

struct BuffRun : test::TestDiscProgram {
    BuffRun() : TestDiscProgram("buff-run") {}

    // The battle with the buff move, the screenshot after `frames` frames of no input.
    Ran battle(std::uint32_t frames, const fs::path& shot) {
        return run(
            fmt::format("--scene 15 --npcs --call 0:{} --partner-stats 200,100,200,100,100,400 --moves {} "
                        "--walk none:{} --screenshot {}",
                        test::kTestDiscBattleSection, test::kTestDiscBuffMove, frames, quoted(shot)));
    }
};

// A pixel of the particles' colours.
bool particle_colour(const Pixel& p) { return p[1] > p[0] && p[0] > p[2] && p[1] >= 24 && p[1] - p[2] >= 8; }

// The particle-coloured pixels in the box round fighter 1 (it stands about
// (140, 37) to (172, 72) of the picture; its particles rise on a ring round
// its feet).
std::size_t particle_pixels(const test::RgbaPicture& shot) {
    std::size_t n = 0;
    for (std::uint32_t y = 30; y < 90; ++y) {
        for (std::uint32_t x = 110; x < 200; ++x) n += particle_colour(at(shot, x, y)) ? 1 : 0;
    }
    return n;
}

TEST_F(BuffRun, TheBuffsParticlesRiseRoundTheBuffedFighterAfterTheHit) {
    struct Shot {
        std::uint32_t frames;
        bool buffed;     // the trace has the buff's hit
        bool particles;  // the picture shows particles
        const char* when;
    };
    // The move's use comes near frame 712, its hit near 729; the buff runs
    // 66 battle frames from there.
    const Shot shots[] = {{724, false, false, "before the hit"},
                          {750, true, true, "in the build-up"},
                          {770, true, true, "in the build-up"},
                          {900, true, false, "after the buff"}};
    for (const Shot& s : shots) {
        const fs::path path = dir.path() / fmt::format("buff-{}.png", s.frames);
        const Ran ran = battle(s.frames, path);
        ASSERT_EQ(ran.code, 0) << ran.out;
        EXPECT_NE(ran.out.find(fmt::format(") uses N21 (move {}) on fighter 1\n", test::kTestDiscBuffMove)),
                  std::string::npos)
            << ran.out;
        EXPECT_EQ(ran.out.find(fmt::format("fighter 1 takes move {} from fighter 0: Buffed\n",
                                           test::kTestDiscBuffMove)) != std::string::npos,
                  s.buffed)
            << s.when << "\n"
            << ran.out;
        EXPECT_EQ(ran.out.find(": effect slot "), std::string::npos) << "no effect script failed\n" << ran.out;
        const auto shot = test::read_png_rgba(path.string());
        ASSERT_TRUE(shot) << shot.error().message;
        const std::size_t n = particle_pixels(*shot);
        if (s.particles) {
            EXPECT_GE(n, 40u) << s.when;
        } else {
            EXPECT_EQ(n, 0u) << s.when;
        }
    }
}

}  // namespace
}  // namespace kq::main
