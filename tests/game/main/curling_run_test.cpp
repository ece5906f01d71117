// Curling in the built program on the test disc: on the rink (map 30) the
// called section raises the match with CALL_ZENDRAK_ROUTINE 1 and waits for
// it; the match is played on Cross alone against the NPC at the opponent's
// stance, and the section's branch on pstat 0x79 tells the result it read.
#include <cstdio>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

#include "formats/script/map_camera.hpp"
#include "game/main/program_run.hpp"
#include "game/main/run_program.hpp"
#include "support/png_reader.hpp"
#include "support/temp_dir.hpp"
#include "support/test_disc.hpp"
#include "support/test_disc_curling.hpp"

namespace kq::main {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

constexpr std::uint32_t kScale = test::kWindowScale;

using test::at;
using test::Pixel;

// The first pixel of the picture's rows y0..y1 that `matches`, if any.
template <typename Match>
std::optional<std::array<std::uint32_t, 2>> find_pixel(const test::RgbaPicture& p, std::uint32_t y0, std::uint32_t y1,
                                                       Match matches) {
    for (std::uint32_t y = y0; y <= y1; ++y) {
        for (std::uint32_t x = 0; x < p.width / kScale; ++x) {
            if (matches(at(p, x, y))) return std::array<std::uint32_t, 2>{x, y};
        }
    }
    return std::nullopt;
}

constexpr Pixel kIce = {214, 214, 247, 255};  // the rink's colour widened

// The lines of `out` that start with `prefix`.
std::vector<std::string> lines_from(const std::string& out, std::string_view prefix) {
    std::vector<std::string> lines;
    std::size_t from = 0;
    while (from < out.size()) {
        const std::size_t end = out.find('\n', from);
        std::string line = out.substr(from, end == std::string::npos ? std::string::npos : end - from);
        if (line.starts_with(prefix)) lines.push_back(std::move(line));
        if (end == std::string::npos) break;
        from = end + 1;
    }
    return lines;
}

// Cross for one field frame in every ten, `tens` times.
std::string cross_every_tenth(int tens) {
    std::string walk;
    for (int i = 0; i < tens; ++i) walk += std::string(i == 0 ? "" : ",") + "none:9,cross:1";
    return walk;
}

struct CurlingRun : ::testing::Test {
    TempDir dir{"curling-run"};
    fs::path config;

    void SetUp() override {
        if (!std::string_view(KQ_BUILT_IN_EXE_SHA1).empty()) GTEST_SKIP() << "kq-game accepts one executable only";
        dir.write("test-disc.bin", test::build_test_disc());
        config = dir.write("kq.test.toml", std::string_view("disc_image = \"test-disc.bin\"\n"));
    }
    Ran run(const std::string& args) {
        const std::string rink =
            "--scene " + std::to_string(test::kTestDiscRinkMapId) +
            " --npcs --tamer-at -400,1400 --call 0:" + std::to_string(test::kTestDiscCurlingSection) + " ";
        return run_program(KQ_GAME_TESTDISC_EXE, "--config " + quoted(config) + " " + rink + args, dir.path(),
                           "offscreen");
    }
};

TEST_F(CurlingRun, AMatchOnCrossAloneEndsInTheScriptsBranch) {
    const Ran ran = run("--walk " + cross_every_tenth(330) + " --smoke 10");
    ASSERT_EQ(ran.code, 0) << ran.out;
    const std::vector<std::string> setup = lines_from(ran.out, "Curling: against ");
    ASSERT_EQ(setup.size(), 1u) << ran.out;
    EXPECT_EQ(setup[0].rfind("Curling: against entity 2 with ", 0), 0u) << setup[0];
    const std::vector<std::string> states = lines_from(ran.out, "Curling: state ");
    ASSERT_FALSE(states.empty()) << ran.out;
    EXPECT_NE(ran.out.find(", thrown 5/5, "), std::string::npos) << states.back();
    const std::vector<std::string> finish = lines_from(ran.out, "Curling: finished with pstat 0x79 = ");
    ASSERT_EQ(finish.size(), 1u) << states.back();
    ASSERT_EQ(finish[0].size(), 46u) << finish[0];
    EXPECT_EQ(finish[0].substr(37), " (played)") << finish[0];
    const int value = finish[0][36] - '0';
    ASSERT_GE(value, 0);
    ASSERT_LE(value, 2);

    // The value is the last score line's: a tie or less loses, 10 points
    // or more is perfect, else won.
    const std::string& last = states.back();
    const std::size_t score = last.find(", score ");
    ASSERT_NE(score, std::string::npos) << last;
    int tamer = 0;
    int opponent = 0;
    ASSERT_EQ(std::sscanf(last.c_str() + score, ", score %d : %d", &tamer, &opponent), 2) << last;
    EXPECT_EQ(value, tamer <= opponent ? 0 : (tamer >= 10 ? 2 : 1)) << last;

    // Then the section's branch on what it read.
    const std::string branch = fmt::format("script: CALL_ROUTINE 0x{:02x} at script 0 ", 0x40 + value);
    const std::size_t at = ran.out.find(branch);
    ASSERT_NE(at, std::string::npos) << ran.out.substr(ran.out.size() - std::min<std::size_t>(ran.out.size(), 600));
    EXPECT_GT(at, ran.out.find(finish[0]));
    EXPECT_NE(ran.out.find(" not modelled\n", at), std::string::npos);
}

TEST_F(CurlingRun, TheResultOptionEndsTheMatchAtItsNextStep) {
    const Ran ran = run("--curling-result won --smoke 10");
    ASSERT_EQ(ran.code, 0) << ran.out;
    const std::size_t setup = ran.out.find("Curling: against entity 2 with ");
    ASSERT_NE(setup, std::string::npos) << ran.out;
    // The set-up's frame steps the match once: that step ends it, before it
    // has changed state.
    const std::size_t finish = ran.out.find("\nCurling: finished with pstat 0x79 = 1 (--curling-result)\n", setup);
    ASSERT_NE(finish, std::string::npos) << ran.out;
    EXPECT_EQ(ran.out.find('\n', setup), finish) << "the next line: " << ran.out;
    EXPECT_EQ(ran.out.find("Curling: state "), std::string::npos) << ran.out;
    EXPECT_NE(ran.out.find("script: CALL_ROUTINE 0x41 at script 0 ", finish), std::string::npos) << ran.out;
}

// Cut short, the picture of the rules question: the window over the ice,
// its selection bar on the first answer (the house bar's light top and
// left edges and dark bottom and right ones), and the two answers' first
// glyphs; both scores 0 in digit 0's colour.
TEST_F(CurlingRun, TheRulesQuestionShowsItsWindowBarAndAnswers) {
    const fs::path shot = dir.path() / "rules.png";
    const Ran ran = run("--walk none:100 --screenshot " + quoted(shot));
    ASSERT_EQ(ran.code, 0) << ran.out;
    ASSERT_NE(ran.out.find("Curling: state 1, "), std::string::npos) << ran.out;
    ASSERT_EQ(ran.out.find("Curling: state 3, "), std::string::npos) << "still the question: " << ran.out;
    const auto picture = test::read_png_rgba(shot.string());
    ASSERT_TRUE(picture) << picture.error().message;
    const test::RgbaPicture& p = *picture;
    EXPECT_EQ(at(p, 5, 5), kIce);
    // The window from (30, 162), 262 x 59; the bar 128 x 13 at (36, 169).
    const Pixel window = at(p, 200, 200);
    EXPECT_NE(window, kIce);
    EXPECT_LT(window[0], kIce[0]) << "the window's fill darkens the ice";
    EXPECT_EQ(at(p, 100, 169), (Pixel{0xB0, 0xB0, 0xB0, 255}));
    EXPECT_EQ(at(p, 100, 182), (Pixel{0x12, 0x12, 0x12, 255}));
    EXPECT_EQ(at(p, 164, 175), (Pixel{0x12, 0x12, 0x12, 255}));
    const Pixel bar = at(p, 100, 175);
    EXPECT_NE(bar, window);
    EXPECT_GT(bar[0], window[0]) << "the bar lightens the window";
    // "Play" on the bar, "Watch" below it: white glyph pixels in column 36.
    EXPECT_EQ(at(p, 36, 170), (Pixel{255, 255, 255, 255}));
    EXPECT_EQ(at(p, 37, 170), bar);
    EXPECT_EQ(at(p, 36, 183), (Pixel{255, 255, 255, 255}));
    EXPECT_EQ(at(p, 37, 183), window);
    // The score digits: tens and ones of each side, 8 x 12 from (39, 58),
    // (55, 58), (248, 58) and (264, 58).
    for (const std::uint32_t x : {39u, 55u, 248u, 264u}) EXPECT_EQ(at(p, x + 4, 64), (Pixel{255, 0, 0, 255})) << x;
    // The racks are not up yet.
    EXPECT_EQ(at(p, 20, 111), kIce);
}

// Cut short while aiming the first stone: the tamer's rack without its
// first stone, which is in the tamer's hand at the tamer's place; the
// opponent's full rack; the guide's dots and its arrowhead in the sheet's
// colours; the obstacle on the ice; both scores 0.
TEST_F(CurlingRun, AimingShowsTheStonesTheGuideAndTheScores) {
    const fs::path shot = dir.path() / "aim.png";
    const Ran ran = run("--walk none:100,cross:1,none:300,cross:1,none:30 --screenshot " + quoted(shot));
    ASSERT_EQ(ran.code, 0) << ran.out;
    ASSERT_NE(ran.out.find("Curling: state 6, thrower 0, stone 0, thrown 0/0, score 0 : 0\n"), std::string::npos)
        << ran.out;
    ASSERT_EQ(ran.out.find("Curling: state 8, "), std::string::npos) << "still aiming: " << ran.out;
    const std::size_t obstacles = ran.out.find(" with 1 obstacles, ");
    ASSERT_NE(obstacles, std::string::npos) << "the new game's random state places one: " << ran.out;
    const auto picture = test::read_png_rgba(shot.string());
    ASSERT_TRUE(picture) << picture.error().message;
    const test::RgbaPicture& p = *picture;
    const Pixel red{255, 0, 0, 255};
    const Pixel blue{0, 0, 255, 255};
    // The racks: slot i's stone beside the pointer's row, 136 pixels either
    // side of the middle.
    EXPECT_EQ(at(p, 20, 78), kIce) << "the first stone is in the hand";
    EXPECT_EQ(at(p, 300, 78), blue);
    for (std::uint32_t i = 1; i < 5; ++i) {
        EXPECT_EQ(at(p, 20, 78 + 30 * i), red) << i;
        EXPECT_EQ(at(p, 300, 78 + 30 * i), blue) << i;
    }
    // The stone in the hand: the test figure's hand is its root, the
    // tamer's place; the scroll is at its end (64, 16), for that place lies
    // right of and below the background's middle.
    const map::MapCamera camera = map::ViewCamera::look_at({0, -2600, 3600}, {0, 0, 0}, 400).value();
    map::MapCamera rink = camera;
    rink.width = 384;
    rink.height = 256;
    const auto hand = map::project_to_image(rink, {-400, -30, 1400});
    ASSERT_TRUE(hand);
    EXPECT_EQ(at(p, static_cast<std::uint32_t>((*hand)[0] - 64), static_cast<std::uint32_t>((*hand)[1] - 16)), red);
    // The guide runs up from the hand: its dots yellow (their brightness
    // varies), its arrowhead cyan, and the obstacle green, all on the ice
    // above the racks' first row.
    EXPECT_TRUE(find_pixel(p, 90, 180, [](const Pixel& c) { return c[0] == c[1] && c[0] > 100 && c[2] == 0; }));
    EXPECT_TRUE(find_pixel(p, 20, 70, [](const Pixel& c) { return c[0] == 0 && c[1] > 200 && c[2] > 200; }));
    EXPECT_TRUE(find_pixel(p, 20, 70, [](const Pixel& c) { return c == Pixel{0, 255, 0, 255}; }));
    for (const std::uint32_t x : {39u, 55u, 248u, 264u}) EXPECT_EQ(at(p, x + 4, 64), red) << x;
}

}  // namespace
}  // namespace kq::main
