// Sleep's save screen in the built program on the test disc. A first run
// saves slot 0 (game.json); its partner, made sleepy, is continued with the
// same save folder: Select sends it to sleep, and after the night the save
// screen asks over the dark scene. Down and Cross answer "save", two Downs on
// the slot list move from slot 0 to slot 2, and Cross saves there:
// game3.json, not the first free slot 1 (game2.json).
#include <gtest/gtest.h>

#include "formats/psx/exe.hpp"
#include "formats/state/partner.hpp"
#include "formats/state/save_file.hpp"
#include "game/main/program_run.hpp"
#include "game/main/run_program.hpp"
#include "support/temp_dir.hpp"
#include "support/test_disc.hpp"

namespace kq::main {
namespace {

namespace fs = std::filesystem;
using test::at;
using test::Pixel;
using test::TempDir;

struct SleepSaveRun : test::TestDiscProgram {
    SleepSaveRun() : TestDiscProgram("sleep-save-run") {}

    // Slot 0 (game.json) holding a sleepy partner.
    void save_sleepy() {
        const Ran first = run("--scene 15 --save-file " + quoted(base) + " --walk none:2,save:1,none:2 --smoke 8");
        ASSERT_EQ(first.code, 0) << first.out;
        auto saved = save_file::read_save(base);
        ASSERT_TRUE(saved) << saved.error().message;
        game_state::Partner& p = saved->state.game.partner;
        p.condition = partner::kSleepy;
        p.wakeup_hour = 7;
        p.hours_asleep_default = 10;
        p.hours_awake_default = 14;
        ASSERT_TRUE(save_file::write_save(base, *saved));
    }

    const fs::path base = dir.path() / "saves" / "game.json";
};

// The night is over well before frame 200; the answers then reach the open
// save screen.
constexpr std::string_view kToTheSlotList = "select:1,none:200,down:1,none:2,cross:1,none:2,down:1,none:2,down:1";

TEST_F(SleepSaveRun, TheSaveScreenAfterTheNightWritesTheSlotTheWalkPicks) {
    ASSERT_NO_FATAL_FAILURE(save_sleepy());
    const Ran ran = run("--load " + quoted(base) + " --save-file " + quoted(base) + " --walk " +
                        std::string(kToTheSlotList) + ",none:2,cross:1,none:60 --smoke 320");
    EXPECT_EQ(ran.code, 0) << ran.out;
    const fs::path picked = dir.path() / "saves" / "game3.json";
    std::size_t at = 0;
    for (const std::string& line :
         {std::string("Sleep: chosen at 08:00\n"), std::string("Sleep: 08:00 -> day 1 07:00 ("),
          "Saved " + picked.string() + ": map 15, day 1 07:00\n"}) {
        const std::size_t found = ran.out.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << " after " << at << " in\n" << ran.out;
        at = found + line.size();
    }
    EXPECT_FALSE(fs::exists(dir.path() / "saves" / "game2.json")) << "the first free slot was not picked";
    const auto written = save_file::read_save(picked);
    ASSERT_TRUE(written) << written.error().message;
    const game_state::Clock& clock = written->state.game.clock;
    EXPECT_EQ(clock.day, 1);
    EXPECT_EQ(clock.hour, 7);
    EXPECT_EQ(written->state.game.partner.condition & partner::kSleepy, 0u) << "the night ends the sleepiness";
    // Slot 0 keeps the save that was continued.
    const auto kept = save_file::read_save(base);
    ASSERT_TRUE(kept) << kept.error().message;
    EXPECT_EQ(kept->state.game.clock.day, 0);
}

// The same walk cut on the slot list: the save screen shows over the night's
// black, its cursor on the third row (slot 2), where the two Downs took it.
TEST_F(SleepSaveRun, TheSaveScreenShowsOverTheNight) {
    ASSERT_NO_FATAL_FAILURE(save_sleepy());
    const fs::path shot = dir.path() / "slots.png";
    const Ran ran = run("--load " + quoted(base) + " --save-file " + quoted(base) + " --walk " +
                        std::string(kToTheSlotList) + ",none:30 --smoke 225 --screenshot " + quoted(shot));
    ASSERT_EQ(ran.code, 0) << ran.out;
    EXPECT_EQ(ran.out.find("Saved "), std::string::npos) << "nothing saved yet: " << ran.out;
    const auto picture = test::read_png_rgba(shot.string());
    ASSERT_TRUE(picture) << picture.error().message;
    const test::RgbaPicture& p = *picture;
    // The cursor box round the third row, 210 x 33 from (55, 114); none on
    // the first two rows.
    const Pixel cursor{0, 160, 160, 255};
    for (const auto& [x, y] :
         std::vector<std::pair<std::uint32_t, std::uint32_t>>{{160, 114}, {160, 146}, {55, 130}, {264, 130}}) {
        EXPECT_EQ(at(p, x, y), cursor) << "(" << x << ", " << y << ")";
    }
    EXPECT_NE(at(p, 55, 58), cursor);
    EXPECT_NE(at(p, 55, 94), cursor);
    // The slot window's frame at its left edge (dark outline, then the two
    // lighter lines; a regression guard of the menu's colours) and the
    // scene's black beside it.
    EXPECT_EQ(at(p, 48, 130), (Pixel{2, 2, 2, 255}));
    EXPECT_EQ(at(p, 49, 130), (Pixel{74, 159, 197, 255}));
    EXPECT_EQ(at(p, 50, 130), (Pixel{144, 216, 250, 255}));
    EXPECT_EQ(at(p, 20, 130), (Pixel{0, 0, 0, 255}));
}

}  // namespace
}  // namespace kq::main
