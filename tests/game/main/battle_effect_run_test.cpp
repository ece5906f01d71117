// A battle's move effect in the built program on the test disc: the battle
// of MAPHEAD section 49 on map 15, whose moves touch their targets through
// the hit events of the test disc's move effect. Its draw script fills the
// screen while it lives, so a screenshot taken between the move's use and
// its hit shows the fill colour, and one taken after the battle shows the
// map again. The effect also draws an additive sprite on its target, which
// the shot shows over the fill.
#include <algorithm>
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

struct BattleEffectRun : test::TestDiscProgram {
    BattleEffectRun() : TestDiscProgram("battle-effect-run") {}

    // The battle on map 15, with the screenshot after `frames` frames of no input.
    Ran battle(std::uint32_t frames, const fs::path& shot) {
        return run(
            fmt::format("--scene 15 --npcs --call 0:{} --partner-stats 200,100,200,100,100,400 --moves 0 "
                        "--walk none:{} --screenshot {}",
                        test::kTestDiscBattleSection, frames, quoted(shot)));
    }
};

// The lines in order; the position after the last.
void expect_in_order(const std::string& out, std::initializer_list<std::string_view> lines) {
    std::size_t from = 0;
    for (const std::string_view line : lines) {
        const std::size_t found = out.find(line, from);
        ASSERT_NE(found, std::string::npos) << line << " after " << from << " in\n" << out;
        from = found + line.size();
    }
}

// Probes away from the HUD's gauges and numbers (top left, bottom) and the
// fighters.
constexpr std::array<std::pair<std::uint32_t, std::uint32_t>, 4> kProbes = {
    {{20, 120}, {300, 120}, {160, 30}, {240, 80}}};
// Probes inside the sprite on fighter 1 (it covers about (123, 63) to (147,
// 87) of the picture), away from the fighters that stand in front of it;
// and one just left of it.
constexpr std::array<std::pair<std::uint32_t, std::uint32_t>, 4> kSpriteProbes = {
    {{124, 64}, {124, 80}, {132, 85}, {145, 84}}};
constexpr std::pair<std::uint32_t, std::uint32_t> kBesideSprite = {119, 75};

TEST_F(BattleEffectRun, TheMovesEffectFillsTheScreenWhileItLivesAndTheMapShowsAfter) {
    const fs::path during = dir.path() / "fx.png";
    const Ran ran = battle(724, during);
    ASSERT_EQ(ran.code, 0) << ran.out;
    // The shot falls between the partner's first use of its move and the hit
    // of the move's effect (at the effect's age 10; it ends at age 30): the
    // run ends with the shot, before the hit.
    expect_in_order(ran.out, {"Battle: 2 move effects loaded\n", "Battle: intro over after ",
                              ") uses Bite (move 0) on fighter 1\n", "Screenshot at frame "});
    EXPECT_EQ(ran.out.find(" takes move "), std::string::npos) << ran.out;
    EXPECT_EQ(ran.out.find(": effect slot "), std::string::npos) << "no effect script failed\n" << ran.out;
    const auto shot = test::read_png_rgba(during.string());
    ASSERT_TRUE(shot) << shot.error().message;
    const auto fill = test::kTestDiscEffectFill;
    for (const auto& [x, y] : kProbes) {
        const Pixel p = at(*shot, x, y);
        EXPECT_NEAR(p[0], fill[0], 2) << x << ", " << y;
        EXPECT_NEAR(p[1], fill[1], 2) << x << ", " << y;
        EXPECT_NEAR(p[2], fill[2], 2) << x << ", " << y;
    }

    // The sprite adds its texel (green 31: 8-bit 255) to the fill.
    const std::uint16_t texel = test::kTestDiscEffectSpriteTexel;
    const std::array<int, 3> sprite_texel = {(texel & 31) << 3 | (texel & 31) >> 2,
                                             (texel >> 5 & 31) << 3 | (texel >> 5 & 31) >> 2,
                                             (texel >> 10 & 31) << 3 | (texel >> 10 & 31) >> 2};
    for (const auto& [x, y] : kSpriteProbes) {
        const Pixel p = at(*shot, x, y);
        for (std::size_t c = 0; c < 3; ++c) {
            EXPECT_NEAR(p[c], std::min(fill[c] + sprite_texel[c], 255), 2) << x << ", " << y << " channel " << c;
        }
    }
    const Pixel beside = at(*shot, kBesideSprite.first, kBesideSprite.second);
    EXPECT_NEAR(beside[1], fill[1], 2) << "the fill beside the sprite";

    const fs::path after = dir.path() / "after.png";
    const Ran later = battle(1200, after);
    ASSERT_EQ(later.code, 0) << later.out;
    expect_in_order(later.out, {": fighter 1 takes move 0 from fighter 0: Hit\n", "Battle: over (Won) after ",
                                "Screenshot at frame "});
    const auto map_shot = test::read_png_rgba(after.string());
    ASSERT_TRUE(map_shot) << map_shot.error().message;
    // The same probes on a plain run of the map: the map's picture there.
    const fs::path plain = dir.path() / "plain.png";
    ASSERT_EQ(run(fmt::format("--scene 15 --npcs --walk none:{} --screenshot {}", 1200, quoted(plain))).code, 0);
    const auto plain_shot = test::read_png_rgba(plain.string());
    ASSERT_TRUE(plain_shot) << plain_shot.error().message;
    for (const auto& [x, y] : kProbes) {
        EXPECT_EQ(at(*map_shot, x, y), at(*plain_shot, x, y)) << x << ", " << y;
        EXPECT_NE(at(*map_shot, x, y), (Pixel{fill[0], fill[1], fill[2], 255})) << x << ", " << y;
    }
    for (const auto& [x, y] : kSpriteProbes) {
        EXPECT_LT(at(*map_shot, x, y)[1], 250) << "no sprite after the battle: " << x << ", " << y;
    }
}

}  // namespace
}  // namespace kq::main
