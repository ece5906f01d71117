// The built program's Battle Mode on the synthetic test disc: two saves in
// the save folder, the main menu's Battle Mode with slots 1 and 2, three
// battles in arena 0 and player 1's three picks; the run ends at the select
// waiting for player 2 (the in-process test plays on from there). The window
// shows the 320 x 240 picture three times its size.
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

#include "formats/state/save_file.hpp"
#include "game/main/run_program.hpp"
#include "support/golden_image.hpp"
#include "support/lines_in_order.hpp"
#include "support/png_reader.hpp"
#include "support/temp_dir.hpp"
#include "support/test_disc.hpp"
#include "support/test_disc_versus.hpp"

namespace kq::main {
namespace {

namespace fs = std::filesystem;

std::string file_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The 320 x 240 picture of a 960 x 720 screenshot (every third pixel).
test::RgbaPicture picture_of(const test::RgbaPicture& shot) {
    test::RgbaPicture p{320, 240, std::vector<std::uint8_t>(320 * 240 * 4)};
    if (shot.width != 960 || shot.height != 720) return p;
    for (std::uint32_t y = 0; y < 240; ++y)
        for (std::uint32_t x = 0; x < 320; ++x)
            for (std::uint32_t k = 0; k < 4; ++k)
                p.rgba[(std::size_t{y} * 320 + x) * 4 + k] = shot.rgba[(std::size_t{3 * y} * 960 + 3 * x) * 4 + k];
    return p;
}

// The landing until the menu, Battle Mode (the fourth choice), slot 1 for
// player 1 and slot 2 for player 2; Right to 3 battles, arena 0; Triangle,
// Square and Circle (entries 0, 2 and 3 of player 1's roster), Start.
const std::string kWalk =
    "none:45,start:1,none:60,down:1,none:1,down:1,none:1,down:1,none:1,cross:1,none:3,cross:1,none:3,down:1,none:1,"
    "cross:1,none:6,none:8,right:1,none:1,cross:1,none:14,cross:1,none:8,triangle:1,none:1,square:1,none:1,"
    "circle:1,none:1,start:1,none:20";

struct BattleModeRun : ::testing::Test {
    test::TempDir dir{"battle-mode-run"};
    fs::path config;

    void SetUp() override {
        if (!std::string_view(KQ_BUILT_IN_EXE_SHA1).empty())
            GTEST_SKIP() << "kq-game was built with the digest " << KQ_BUILT_IN_EXE_SHA1;
        dir.write("test-disc.bin", test::build_test_disc());
        config = dir.write("kq.test.toml", std::string_view("disc_image = \"test-disc.bin\"\n"));
    }
    fs::path slot(unsigned n) const { return dir / "saves" / ("slot" + std::to_string(n) + ".json"); }
};

TEST_F(BattleModeRun, BothSavesPickedAndPlayerOnesTeamChosen) {
    ASSERT_TRUE(save_file::write_save(slot(1), test::test_disc_versus_save("ROY", {1, 2, 3})));
    ASSERT_TRUE(save_file::write_save(slot(2), test::test_disc_versus_save("UMA", {4, 5, 6})));
    const std::string first = file_text(slot(1));
    const std::string second = file_text(slot(2));
    const fs::path shot = dir / "select.png";
    const Ran ran = run_program(KQ_GAME_EXE,
                                "--config " + quoted(config) + " --save-file " + quoted(slot(1)) +
                                    " --no-movies --smoke 30 --walk " + kWalk + " --screenshot " + quoted(shot),
                                dir.path(), "offscreen");
    ASSERT_EQ(ran.code, 0) << ran.out;
    EXPECT_TRUE(test::in_order(ran.out, {"Battle Mode: 3 and 3 Zendrak read; the VS overlay starts\n",
                                         "Battle Mode: 3 battles\n", "Battle Mode: arena 0; the Zendrak select\n"}));
    EXPECT_EQ(ran.out.find("Continue:"), std::string::npos) << "player 2 has not picked";
    EXPECT_EQ(file_text(slot(1)), first);
    EXPECT_EQ(file_text(slot(2)), second);
    auto png = test::read_png_rgba(shot.string());
    ASSERT_TRUE(png) << png.error().message;
    // A regression guard recorded from the program and looked at: both
    // panels, player 1's three portraits in its team slots and its
    // complete team's line, player 2's grid with its cursor row lit.
    EXPECT_TRUE(test::matches_golden("battle_mode_select", picture_of(*png)));
}

}  // namespace
}  // namespace kq::main
