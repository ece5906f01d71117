// Training on the test disc's gym map 112, stepped as an unattended field
// run: the gym tile's section orders the Hp gym; held Triangle ends the
// exercise at once and the partner's stats end at their values before plus
// the gains the trace line tells; left to run, the partner walks to the
// equipment and the Hp gym's equipment shakes, and no other map object moves.

#include <cstdio>
#include <gtest/gtest.h>
#include <optional>
#include <string>

#include "game/scene_view/field_app.hpp"
#include "game/world/training_scene.hpp"
#include "support/test_disc_training.hpp"

namespace kq::world {
namespace {

using test::FieldApp;

std::vector<std::string> gym_args(const std::string& walk) {
    const auto& at = test::kTestDiscGymTileAt;
    return {"--scene",    std::to_string(test::kTestDiscGymMapId),
            "--tamer-at", std::to_string(at[0]) + "," + std::to_string(at[1]),
            "--walk",     walk};
}

// The six numbers of the first "Training: gains [..]" line.
std::optional<std::array<int, 6>> told_gains(const std::string& out) {
    const auto at = out.find("Training: gains [");
    if (at == std::string::npos) return std::nullopt;
    std::array<int, 6> g{};
    if (std::sscanf(out.c_str() + at, "Training: gains [%d, %d, %d, %d, %d, %d]", &g[0], &g[1], &g[2], &g[3], &g[4],
                    &g[5]) != 6) {
        return std::nullopt;
    }
    return g;
}

// A number printed after `head` in the first line holding it.
std::optional<int> told_number(const std::string& out, const std::string& head) {
    const auto at = out.find(head);
    if (at == std::string::npos) return std::nullopt;
    int n = 0;
    if (std::sscanf(out.c_str() + at + head.size(), "%d", &n) != 1) return std::nullopt;
    return n;
}

// The field run of `walk` on the gym tile until the first training is done.
std::unique_ptr<FieldApp> run_to_done(std::vector<std::string> args) {
    auto built = FieldApp::build(std::move(args));
    EXPECT_TRUE(built) << built.error().message;
    if (!built) return nullptr;
    for (int i = 0; i < 3000 && (*built)->out.find("Training: done\n") == std::string::npos; ++i) (*built)->frames(1);
    return std::move(*built);
}

TEST(GymMap, TheGymTileOrdersATrainingWhoseGainsReachThePartner) {
    auto built = FieldApp::build(gym_args("triangle:4000"));
    ASSERT_TRUE(built) << built.error().message;
    FieldApp& app = **built;
    const game_state::Partner before = app.scene().script_machine.state.game.partner;
    for (int i = 0; i < 3000 && app.out.find("Training: done\n") == std::string::npos; ++i) app.frames(1);
    EXPECT_NE(app.out.find("Script tile 61: script 0\n"), std::string::npos) << app.out;
    EXPECT_NE(app.out.find("Training: Hp at screen 0x70\n"), std::string::npos) << app.out;
    ASSERT_NE(app.out.find("Training: done\n"), std::string::npos) << app.out << app.err;
    const auto gains = told_gains(app.out);
    ASSERT_TRUE(gains) << app.out;
    EXPECT_GT((*gains)[0], 0) << "the Hp gym raises Max HP";
    const game_state::Partner& after = app.scene().script_machine.state.game.partner;
    EXPECT_EQ(after.max_hp, before.max_hp + (*gains)[0]);
    EXPECT_EQ(after.offense, before.offense + (*gains)[2]);
    EXPECT_EQ(app.err.find("kq-game: training"), std::string::npos) << app.err;
}

TEST(GymMap, TheHpGymShakesItsEquipmentAndNothingElse) {
    auto built = FieldApp::build(gym_args("none:2000"));
    ASSERT_TRUE(built) << built.error().message;
    FieldApp& app = **built;
    ASSERT_TRUE(app.map().objects);
    ASSERT_EQ(app.map().objects->placements.size(), test::kTestDiscGymObjects);
    // The Hp gym's equipment: objects 83..98.
    constexpr std::size_t kFirst = 83;
    constexpr std::size_t kLast = 98;
    bool shaken = false;
    bool others_still = true;
    for (int i = 0; i < 1500 && !shaken; ++i) {
        app.frames(1);
        const auto& placements = app.map().objects->placements;
        for (std::size_t k = 0; k < placements.size(); ++k) {
            const auto home = test::test_disc_gym_placement(k);
            const bool moved = placements[k].x != home[0] || placements[k].y != home[1];
            if (k < kFirst || k > kLast) {
                others_still = others_still && !moved;
            } else if (moved) {
                EXPECT_EQ(placements[k].x, home[0]) << k;
                EXPECT_EQ(std::abs(placements[k].y - home[1]), 2) << k;
                shaken = true;
            }
        }
    }
    EXPECT_TRUE(shaken) << app.out << app.err;
    EXPECT_TRUE(others_still);
    EXPECT_NE(app.out.find("Training: Hp at screen 0x70\n"), std::string::npos) << app.out;
}

// A bonus try: one Cross press starts the reels, three stop them one by one,
// and the gains are those of the plain session scaled by the pay, in tenths
// as the plain session's 10; the line's factor is the same in both.
TEST(GymMap, ABonusTryGainsByThePayOfTheSlots) {
    const auto plain = run_to_done(gym_args("triangle:4000"));
    std::vector<std::string> args =
        gym_args("none:300,cross:1,none:100,cross:1,none:30,cross:1,none:30,cross:1,none:3000");
    args.insert(args.end(), {"--pstat", "246=1"});
    const auto bonus = run_to_done(args);
    ASSERT_TRUE(plain && bonus);
    EXPECT_NE(bonus->out.find("Training: Hp at screen 0x70 (Bonus Try)\n"), std::string::npos) << bonus->out;
    const std::size_t stops = bonus->out.find("Training: the slots stop at [");
    const std::size_t pays = bonus->out.find("Training: the slots pay ");
    const std::size_t gains_at = bonus->out.find("Training: gains [");
    ASSERT_NE(stops, std::string::npos) << bonus->out;
    EXPECT_LT(stops, pays);
    EXPECT_LT(pays, gains_at);
    const auto pay = told_number(bonus->out, "Training: the slots pay ");
    const auto plain_gains = told_gains(plain->out);
    const auto bonus_gains = told_gains(bonus->out);
    ASSERT_TRUE(pay && plain_gains && bonus_gains) << plain->out << bonus->out;
    const auto plain_factor = told_number(plain->out, "(multiplier ");
    ASSERT_TRUE(plain_factor);
    EXPECT_EQ(told_number(bonus->out, "(multiplier "), plain_factor) << "the line tells the gain factor in both";
    ASSERT_GT((*plain_gains)[0], 0);
    for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ((*bonus_gains)[i], (*plain_gains)[i] * *pay / 10) << i;
}

}  // namespace
}  // namespace kq::world
