// The evolution in the built program on the test disc: SPROUT, a first-stage
// partner whose evolution timer is at 6 hours, evolves at its first check.
// It walks up to the tamer, the cut-scene runs, and the model swap gives
// BLOOM. A short run is shot while the old creature still stands there, a
// long one after "Evolution: done": the partner's pixels are SPROUT's red,
// then BLOOM's blue.
#include <gtest/gtest.h>

#include "formats/psx/exe.hpp"
#include "game/main/program_run.hpp"
#include "game/main/run_program.hpp"
#include "support/png_reader.hpp"
#include "support/test_disc.hpp"

namespace kq::main {
namespace {

namespace fs = std::filesystem;
using test::at;
using test::Pixel;

struct EvolutionRun : test::TestDiscProgram {
    EvolutionRun() : TestDiscProgram("evolution-run") {}

    // The partner stands behind the tamer (white, x 156..164 of the
    // picture), its figure over x 149..171 and y 34..55.
    void expect_partner(const fs::path& shot, const Pixel& colour) {
        const auto picture = test::read_png_rgba(shot.string());
        ASSERT_TRUE(picture) << picture.error().message;
        for (const auto& [x, y] : {std::pair{151u, 36u}, {168u, 40u}, {150u, 50u}, {170u, 52u}}) {
            EXPECT_EQ(at(*picture, x, y), colour) << shot << " at " << x << ", " << y;
        }
        EXPECT_EQ(at(*picture, 160, 40), (Pixel{255, 255, 255, 255})) << "the tamer in front of the partner";
        EXPECT_EQ(at(*picture, 175, 40), (Pixel{0, 0, 0, 255})) << "beside the partner";
    }
};

TEST_F(EvolutionRun, TheOldCreatureBeforeAndTheNewOneAfterTheCutScene) {
    const std::string evolving = "--scene 15 --partner SPROUT --evo-timer 6 ";
    const fs::path before = dir.path() / "before.png";
    const Ran first = run(evolving + "--walk none:2 --screenshot " + quoted(before));
    ASSERT_EQ(first.code, 0) << first.out;
    EXPECT_NE(first.out.find("Evolution: to type 16, the partner walks up\n"), std::string::npos) << first.out;
    EXPECT_EQ(first.out.find("Evolution: SPROUT -> BLOOM"), std::string::npos) << first.out;
    expect_partner(before, {255, 0, 0, 255});

    const fs::path after = dir.path() / "after.png";
    const Ran ran = run(evolving + "--walk none:700 --screenshot " + quoted(after));
    ASSERT_EQ(ran.code, 0) << ran.out;
    std::size_t from = 0;
    for (const std::string_view line : {"Evolution: to type 16, the partner walks up\n",
                                        "Evolution: SPROUT -> BLOOM (type 16;", "Evolution: done\n", "Screenshot at"}) {
        const std::size_t found = ran.out.find(line, from);
        ASSERT_NE(found, std::string::npos) << line << " after " << from << " in\n" << ran.out;
        from = found + line.size();
    }
    EXPECT_EQ(ran.out.find("Evolution: SPROUT -> BLOOM", ran.out.find("Evolution: SPROUT -> BLOOM") + 1),
              std::string::npos)
        << "one swap";
    expect_partner(after, {0, 0, 255, 255});
}

}  // namespace
}  // namespace kq::main
