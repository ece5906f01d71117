// Fishing in the built program on the test disc: map 6 has a fishing spot;
// Circle opens the game menu with its cursor on the Fish entry, Cross takes
// the rod out (trigger 46: the better rod), the camera comes to the tamer and
// the bait menu opens over the map with the bag's two baits.
#include <gtest/gtest.h>
#include <optional>
#include <string>

#include "formats/psx/exe.hpp"
#include "formats/state/save_file.hpp"
#include "game/main/program_run.hpp"
#include "game/main/run_program.hpp"
#include "support/png_reader.hpp"
#include "support/temp_dir.hpp"
#include "support/test_disc.hpp"
#include "support/test_disc_shop.hpp"

namespace kq::main {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

constexpr std::uint32_t kScale = test::kWindowScale;

using test::at;
using test::Pixel;

// The lines of `out` that `keep` keeps, each as `keep` gives it, one a line.
template <typename Keep>
std::string kept_lines(const std::string& out, Keep keep) {
    std::string kept;
    std::size_t from = 0;
    while (from < out.size()) {
        const std::size_t end = out.find('\n', from);
        if (const std::optional<std::string> line = keep(out.substr(from, end - from))) kept += *line + "\n";
        if (end == std::string::npos) break;
        from = end + 1;
    }
    return kept;
}

struct FishingRun : test::TestDiscProgram {
    FishingRun() : TestDiscProgram("fishing-run") {}
};

TEST_F(FishingRun, TheFishEntryTakesTheRodOutAndTheBaitMenuOpens) {
    const fs::path shot = dir.path() / "bait-menu.png";
    const Ran ran =
        run("--scene 6 --trigger 46 --item 0x26=3 --item 0x27=1 --walk none:2,circle:1,none:6,cross:1,none:30 "
            "--screenshot " +
            quoted(shot));
    ASSERT_EQ(ran.code, 0) << ran.out;
    const std::size_t menu = ran.out.find("Menu: opened at ");
    const std::size_t fish = ran.out.find("Menu: Fish\n");
    const std::size_t rod = ran.out.find("Fishing: the rod out (rod 2)\n");
    const std::size_t bait = ran.out.find("Fishing: rod state 0x3\n");
    EXPECT_NE(menu, std::string::npos) << ran.out;
    EXPECT_LT(menu, fish) << ran.out;
    EXPECT_LT(fish, rod) << ran.out;
    EXPECT_LT(rod, bait) << ran.out;
    EXPECT_EQ(bait, ran.out.rfind("Fishing: rod state ")) << "the menu waits for a bait: " << ran.out;

    const auto picture = test::read_png_rgba(shot.string());
    ASSERT_TRUE(picture) << picture.error().message;
    const test::RgbaPicture& p = *picture;
    // Inside the window at (8, 16) the map is darkened to half: the green
    // block of the background left of the window and below its top.
    const Pixel outside = at(p, 4, 60);
    EXPECT_EQ(outside, (Pixel{0, 255, 0, 255}));
    EXPECT_EQ(at(p, 20, 60), (Pixel{0, 127, 0, 255}));
    // The selection bar on the first bait, 142 x 18 at (14, 29): light top
    // and left edges, dark bottom and right ones, its fill half 0x808080
    // over the darkened map.
    EXPECT_EQ(at(p, 100, 29), (Pixel{0xB0, 0xB0, 0xB0, 255}));
    EXPECT_EQ(at(p, 14, 38), (Pixel{0xB0, 0xB0, 0xB0, 255}));
    EXPECT_EQ(at(p, 156, 38), (Pixel{0x12, 0x12, 0x12, 255}));
    EXPECT_EQ(at(p, 100, 47), (Pixel{0x12, 0x12, 0x12, 255}));
    EXPECT_EQ(at(p, 20, 46), (Pixel{64, 128, 64, 255}));
    // The first bait's icon (the test disc holds item 0x26's) from (16, 31)
    // under the bar's fill (a regression guard of the blend).
    EXPECT_EQ(at(p, 20, 40), (Pixel{64, 192, 192, 255}));
    EXPECT_EQ(at(p, 15, 40), (Pixel{64, 128, 64, 255}));
    // A glyph of the first bait's name from the name layer at (35, 32).
    const Pixel glyph = at(p, 35, 32);
    EXPECT_TRUE(glyph[0] == glyph[1] && glyph[1] == glyph[2] && glyph[0] > 128) << glyph[0];
    // The second bait's icon, the test disc's pure red (0x001f), over its
    // 16 x 16 cell from (160, 30), outside the bar.
    static_assert(test::kTestDiscSecondIconColour == 0x001f);
    for (const auto& [x, y] : {std::pair{160u, 30u}, {175u, 45u}}) {
        EXPECT_EQ(at(p, x, y), (Pixel{255, 0, 0, 255})) << x << ", " << y;
    }
    EXPECT_EQ(at(p, 176, 46), (Pixel{0, 0, 0, 255}));
    // Left of the cell the partner's cross may show, never the icon's red.
    EXPECT_NE(at(p, 159, 30), (Pixel{255, 0, 0, 255}));
    // Each row's multiplication sign, the disc's diagonal cross from
    // (133, 36) and (277, 36): on both diagonals, not beside them. Under the
    // bar it is blended with the bar's fill (the values are a regression
    // guard), on the second row white.
    for (const std::uint32_t x0 : {133u, 277u}) {
        const Pixel ink = at(p, x0, 36);
        EXPECT_EQ(at(p, x0 + 7, 43), ink) << x0;
        EXPECT_EQ(at(p, x0 + 7, 36), ink) << x0;
        EXPECT_EQ(at(p, x0, 43), ink) << x0;
        EXPECT_NE(at(p, x0 + 3, 36), ink) << x0;
    }
    EXPECT_EQ(at(p, 133, 36), (Pixel{192, 192, 192, 255}));
    EXPECT_EQ(at(p, 277, 36), (Pixel{255, 255, 255, 255}));
    // The counts, one digit each at the point's x + 6: the disc's digit d
    // is a bar d + 1 rows high, so the first bait's 3 fills rows 34..37 of
    // x 148..153 and the second bait's 1 rows 34..35 of x 292..297.
    for (const auto& [x, rows] : {std::pair{148u, 4u}, {292u, 2u}}) {
        const Pixel ink = at(p, x, 34);
        EXPECT_EQ(at(p, x + 5, 34 + rows - 1), ink) << x;
        EXPECT_NE(at(p, x + 2, 34 + rows), ink) << x;
        EXPECT_NE(at(p, x - 1, 34), ink) << x;
    }
    EXPECT_EQ(at(p, 148, 34), (Pixel{192, 192, 192, 255}));
    EXPECT_EQ(at(p, 292, 34), (Pixel{255, 255, 255, 255}));
    // The fishing picture under the menu: the school's shadows darken the
    // teal block of the map (a regression guard: where the fish swim follows
    // the new game's fixed seeds).
    EXPECT_EQ(at(p, 40, 66)[1], 0x7f);
    EXPECT_EQ(at(p, 90, 66)[1], 0x61);
}

// Cross on the first bait: the rod is taken out and the line comes back to
// the hand, and the rod waits for the cast. The test disc's tamer has none
// of fishing's animations, so each is told and counts as played.
TEST_F(FishingRun, ChoosingABaitTakesTheRodOutToTheCast) {
    const fs::path shot = dir.path() / "aim.png";
    const Ran ran =
        run("--scene 6 --trigger 46 --item 0x26=3 --walk none:5,circle:1,none:6,cross:1,none:20,cross:1,none:30 "
            "--screenshot " +
            quoted(shot));
    ASSERT_EQ(ran.code, 0) << ran.out;
    const std::string fishing = kept_lines(ran.out, [](const std::string& line) -> std::optional<std::string> {
        if (line.starts_with("Fishing: ") || line.starts_with("kq-game: fishing")) return line;
        return std::nullopt;
    });
    // The test disc's tamer has a pose for every number up to 40, so the
    // rod's tamer animations 0x1b and 0x1c start (no "fishing anim" line).
    EXPECT_EQ(fishing,
              "Fishing: the rod out (rod 2)\n"
              "Fishing: rod state 0x3\n"
              "Fishing: rod state 0x1\n"
              "Fishing: rod state 0xe96\n"
              "Fishing: rod state 0x6\n");
}

// A whole outing: the cast turned toward the school, the strike while the
// fish bites, the reel in two pulls (the fish runs out first, the line holds
// under the full tension for a few frames), the catch panel closed, the rod
// put away, and a quick save. Where the fish swim and when one bites follow
// from a new game's fixed seeds: the walk's counts (24 frames of Right, the
// strike 70 frames after the cast) were found by running it.
TEST_F(FishingRun, AFishIsHookedReeledInCaughtAndSaved) {
    const fs::path save = dir.path() / "saves" / "slot1.json";
    const std::string walk =
        "none:5,circle:1,none:6,cross:1,none:20,cross:1,none:30,"  // menu, Fish, the bait, the rod out
        "right:24,none:2,cross:1,none:3,cross:1,"                  // turn, charge and throw
        "none:70,cross:1,none:15,cross:1,none:5,"                  // the strike and its panel
        "cross:30,none:6,cross:30,none:30,cross:1,none:100,"       // reel in, close the catch panel
        "save:1,none:10";
    const Ran ran =
        run("--scene 6 --trigger 46 --item 0x26=3 --save-file " + quoted(save) + " --walk " + walk + " --smoke 10");
    ASSERT_EQ(ran.code, 0) << ran.out;
    const std::string fishing = kept_lines(ran.out, [](const std::string& line) -> std::optional<std::string> {
        if (line.starts_with("Menu: Fish") || line.starts_with("Fishing: ") || line.starts_with("kq-game: fishing"))
            return line;
        if (line.starts_with("Saved ")) return line.substr(0, line.find(": map"));
        return std::nullopt;
    });
    EXPECT_EQ(fishing,
              "Menu: Fish\n"
              "Fishing: the rod out (rod 2)\n"
              "Fishing: rod state 0x3\n"
              "Fishing: rod state 0x1\n"
              "Fishing: rod state 0xe96\n"
              "Fishing: rod state 0x6\n"
              "Fishing: rod state 0x7\n"
              "Fishing: rod state 0x8\n"
              "Fishing: rod state 0x9\n"
              "Fishing: rod state 0xa\n"
              "Fishing: rod state 0xb\n"
              "Fishing: rod state 0xd\n"
              "Fishing: rod state 0xe\n"
              "Fishing: rod state 0x0\n"
              "Fishing: the rod put away\n"
              "Saved " +
                  save.string() + "\n");

    // The save: one of the three baits eaten, the fish in the bag as its
    // item (its kind + 62), its size the kind's record, one fish caught.
    const auto saved = save_file::read_save(save);
    ASSERT_TRUE(saved) << saved.error().message;
    const auto& game = saved->state.game;
    int baits = 0;
    std::vector<std::uint8_t> others;
    for (std::size_t i = 0; i < game.inventory.usable_slots(); ++i) {
        if (game.inventory.amounts[i] == 0) continue;
        if (game.inventory.types[i] == 0x26)
            baits += game.inventory.amounts[i];
        else
            others.push_back(game.inventory.types[i]);
    }
    EXPECT_EQ(baits, 2);
    ASSERT_EQ(others.size(), 1u);
    const int kind = others[0] - 62;
    ASSERT_GE(kind, 0);
    ASSERT_LT(kind, 6);
    for (std::size_t k = 0; k < game.fish_records.size(); ++k) {
        if (static_cast<int>(k) == kind)
            EXPECT_GT(game.fish_records[k], 0) << k;
        else
            EXPECT_EQ(game.fish_records[k], 0) << k;
    }
    EXPECT_EQ(game.partner.fish_caught, 1);
}

// The strike's panel over the fishing picture, against the same walk
// without the strike: the tension gauge's sprite 31 at the picture's origin,
// its five segments at (65 + 3 j, 56) in the gauge's white (the segment
// sprite's own texels), and the panel window at (30, 162) with text 5's
// glyphs. The colours are regression guards recorded from a run (looked
// at): the test disc's sprite texels and the window frame's colours.
TEST_F(FishingRun, TheStrikesPanelShowsTheGaugeAndItsWindow) {
    const std::string cast =
        "none:5,circle:1,none:6,cross:1,none:20,cross:1,none:30,right:24,none:2,cross:1,none:3,cross:1,";
    const fs::path struck = dir.path() / "strike.png";
    const fs::path waiting = dir.path() / "wait.png";
    const Ran hooked = run("--scene 6 --trigger 46 --item 0x26=3 --walk " + cast +
                           "none:70,cross:1,none:6 --screenshot " + quoted(struck));
    const Ran plain =
        run("--scene 6 --trigger 46 --item 0x26=3 --walk " + cast + "none:77 --screenshot " + quoted(waiting));
    ASSERT_EQ(hooked.code, 0) << hooked.out;
    ASSERT_EQ(plain.code, 0) << plain.out;
    EXPECT_EQ(hooked.out.rfind("Fishing: rod state "), hooked.out.find("Fishing: rod state 0xb\n")) << hooked.out;
    EXPECT_EQ(plain.out.find("Fishing: rod state 0xb\n"), std::string::npos) << plain.out;
    const auto p = test::read_png_rgba(struck.string());
    const auto q = test::read_png_rgba(waiting.string());
    ASSERT_TRUE(p) << p.error().message;
    ASSERT_TRUE(q) << q.error().message;
    const struct {
        const char* what;
        std::uint32_t x, y;
        Pixel colour;
    } probes[] = {
        {"the gauge's sprite 31", 2, 2, {0, 8, 132, 255}},
        {"the first segment", 65, 56, {15, 15, 255, 255}},
        {"the last segment", 77, 56, {15, 15, 255, 255}},
        {"the window's left frame", 31, 170, {74, 159, 197, 255}},
        {"the window's inner frame line", 32, 180, {144, 217, 250, 255}},
        {"a glyph of text 5", 46, 168, {255, 255, 255, 255}},
    };
    for (const auto& probe : probes) {
        SCOPED_TRACE(probe.what);
        EXPECT_EQ(at(*p, probe.x, probe.y), probe.colour);
        EXPECT_NE(at(*q, probe.x, probe.y), probe.colour) << "without the strike";
    }
}

}  // namespace
}  // namespace kq::main
