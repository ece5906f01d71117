// The partner's death and rebirth in the built program on the test disc.
// Old age: a save whose partner's lifetime is over dies on map 15 (the
// death section asks for routine 3), the iris closes on the partner, the
// scene goes under black to the elder's house (map 218), the partner breaks
// into sixteen shard waves, the house's script opens the egg box and asks
// for the rebirth with the chosen egg. A lost battle on the last life shows
// the lives box and hands over to the death, and the house asks for the
// rebirth with an egg drawn at random; with a life left the lives box sends
// the tamer to the house.
#include <gtest/gtest.h>

#include "formats/state/save_file.hpp"
#include "game/main/program_run.hpp"
#include "game/main/run_program.hpp"
#include "support/lines_in_order.hpp"
#include "support/png_reader.hpp"
#include "support/test_disc.hpp"
#include "support/test_disc_story.hpp"

namespace kq::main {
namespace {

namespace fs = std::filesystem;
using test::at;
using test::in_order;
using test::Pixel;

std::size_t count_of(const std::string& out, std::string_view line) {
    std::size_t n = 0;
    for (std::size_t at = out.find(line); at != std::string::npos; at = out.find(line, at + line.size())) ++n;
    return n;
}

// A 15-bit colour as the screenshot shows it.
Pixel widened(std::uint16_t c) {
    const auto channel = [](int v) { return (v << 3) | (v >> 2); };
    return {channel(c & 31), channel((c >> 5) & 31), channel((c >> 10) & 31), 255};
}

struct DeathRun : test::TestDiscProgram {
    DeathRun() : TestDiscProgram("death-run") {}

    // A first run's save of map 15, the tamer and the partner placed, with
    // the partner's lifetime (0: over).
    void save_partner(const fs::path& path, std::int16_t lifetime) {
        const Ran first = run("--scene 15 --save-file " + quoted(path) + " --walk none:2,save:1,none:2 --smoke 8");
        ASSERT_EQ(first.code, 0) << first.out;
        auto saved = save_file::read_save(path);
        ASSERT_TRUE(saved) << saved.error().message;
        saved->state.game.partner.lifetime = lifetime;
        saved->tamer = {{300, 0, 100}, 0};
        saved->partner = {{300, 0, 300}, 2048};
        ASSERT_TRUE(save_file::write_save(path, *saved));
    }

    test::RgbaPicture shot_of(const fs::path& save, std::string_view walk, const std::string& name) {
        const fs::path shot = dir.path() / name;
        const Ran ran =
            run("--load " + quoted(save) + " --walk " + std::string(walk) + " --smoke 1 --screenshot " + quoted(shot));
        EXPECT_EQ(ran.code, 0) << ran.out << ran.err;
        auto picture = test::read_png_rgba(shot.string());
        EXPECT_TRUE(picture) << picture.error().message << "\n" << ran.out;
        return picture ? std::move(*picture) : test::RgbaPicture{};
    }

    const fs::path old = dir.path() / "saves" / "old.json";
};

// The egg box is open well before the walk's Right (its script waits out
// the dissolve first), and it waits for Cross.
constexpr std::string_view kToTheEggBox = "none:760,right:1,none:20";

TEST_F(DeathRun, OldAgeDiesInTheHouseAndTheChosenEggIsReborn) {
    ASSERT_NO_FATAL_FAILURE(save_partner(old, 0));
    const Ran ran =
        run("--load " + quoted(old) + " --walk " + std::string(kToTheEggBox) + ",cross:1,none:400 --smoke 1");
    ASSERT_EQ(ran.code, 0) << ran.out << ran.err;
    EXPECT_TRUE(in_order(
        ran.out,
        {"Partner: Death at 08:00", "Death: map head section 0x4de\n", "Died of old age (routine 3)\n",
         "Death: YOVA's scene (old age, the iris; Tobrel's house is map 218)\n",
         "Death: to map 218 exit 1 under black (frame 35)\n", "Map HOUSE (218) exit 1", "Death: shard wave 15, ",
         "Death: shard wave 0, ", "Death: the dissolve is over (frame 440)\n", "Egg box: open\n", "Egg box: egg 1\n",
         "Rebirth: YOVA's sequence (routine 4)\n", "Rebirth: VELK -> ", ", egg 1; ", "Rebirth: over (frame "}));
    EXPECT_EQ(count_of(ran.out, "Death: shard wave "), 16u);
    // The sequence's own sounds, bank 19 of the test disc's ESALL.
    EXPECT_TRUE(in_order(ran.out, {"Death: to map 218 exit 1", "Map sounds: ESALL bank 19\n", "Death: shard wave 15"}));
    EXPECT_EQ(ran.err.find("YOVA sounds"), std::string::npos) << ran.err;
    // The partner dies once: a lifetime at 0 does not ask again while the
    // death is asked for or under way.
    EXPECT_EQ(count_of(ran.out, "Died of old age"), 1u) << ran.out;
    EXPECT_EQ(count_of(ran.out, "Death: map head section"), 1u);
    EXPECT_EQ(ran.out.find("Lost a life"), std::string::npos) << "old age is not a lost life";
}

// Cut short, the walk shows the iris: black at the corners, the scene as it
// is without the death near the partner, where it closes.
TEST_F(DeathRun, TheIrisClosesOnThePartner) {
    ASSERT_NO_FATAL_FAILURE(save_partner(old, 0));
    const fs::path alive = dir.path() / "saves" / "alive.json";
    ASSERT_NO_FATAL_FAILURE(save_partner(alive, 360));
    const test::RgbaPicture iris = shot_of(old, "none:20", "iris.png");
    const test::RgbaPicture scene = shot_of(alive, "none:20", "alive.png");
    ASSERT_FALSE(iris.rgba.empty());
    ASSERT_FALSE(scene.rgba.empty());
    // The corners of the map's picture (the test disc's background is black
    // below row 127).
    for (const auto& [x, y] : {std::pair{0u, 0u}, {319u, 0u}, {0u, 120u}, {319u, 120u}, {40u, 30u}, {280u, 30u}}) {
        EXPECT_EQ(at(iris, x, y), (Pixel{0, 0, 0, 255})) << "the iris at " << x << ", " << y;
        EXPECT_NE(at(scene, x, y), at(iris, x, y)) << "the scene at " << x << ", " << y;
    }
    // The partner's screen point (its first bone, on the test disc's map 15
    // at (300, 0, 300)): the iris is open there.
    for (const auto& [x, y] : {std::pair{160u, 75u}, {156u, 72u}, {164u, 78u}}) {
        EXPECT_EQ(at(iris, x, y), at(scene, x, y)) << "the open iris at " << x << ", " << y;
    }
}

// Cut short before Cross, the walk shows the egg box over the black house:
// the four eggs of the test disc's egg sheet in their own colours, the
// cursor's frame round egg 1 (one Right from egg 0).
TEST_F(DeathRun, TheEggBoxShowsTheFourEggsAndTheCursor) {
    ASSERT_NO_FATAL_FAILURE(save_partner(old, 0));
    const test::RgbaPicture box = shot_of(old, kToTheEggBox, "eggs.png");
    ASSERT_FALSE(box.rgba.empty());
    // Egg i is centred at (106 + 36 i, 90) in the box at (76, 50).
    for (std::uint32_t i = 0; i < 4; ++i) {
        const std::uint32_t x = 106 + 36 * i;
        for (const auto& [dx, dy] : {std::pair{0, 0}, {-12, -6}, {12, 6}}) {
            EXPECT_EQ(at(box, x + dx, 90 + dy), widened(test::kTestDiscEggColours[i]))
                << "egg " << i << " at " << x + dx << ", " << 90 + dy;
        }
    }
    const Pixel cursor = widened(test::kTestDiscCursorColour);
    for (const auto& [x, y] : {std::pair{142u - 20u, 90u}, {142u + 19u, 90u}, {142u, 80u}, {142u, 99u}})
        EXPECT_EQ(at(box, x, y), cursor) << "the cursor at " << x << ", " << y;
    EXPECT_NE(at(box, 106 - 20, 90), cursor) << "egg 0 is not under the cursor";
    for (const auto& [x, y] : {std::pair{20u, 20u}, {300u, 20u}})
        EXPECT_EQ(at(box, x, y), (Pixel{0, 0, 0, 255})) << "the house's picture under black at " << x << ", " << y;
}

// A lost battle (the section that fights NPC 0, lost by the command line):
// the script goes on in the death section, which tells a lost life.
TEST_F(DeathRun, ALostBattleShowsTheLivesBoxAndOnTheLastLifeEndsInARebirth) {
    const std::string battle = " --npcs --battle-result lost --call 0:" + std::to_string(test::kTestDiscBattleSection);
    {
        SCOPED_TRACE("a life left");
        const Ran ran = run("--scene 15 --lives 2" + battle + " --walk none:300 --smoke 1");
        ASSERT_EQ(ran.code, 0) << ran.out << ran.err;
        EXPECT_TRUE(
            in_order(ran.out, {"Battle: debug (Lost)", "Lost a life (routine 7): 1 left, Tobrel's house is map 218\n",
                               "Lost a life: to map 218 exit 1\n", "Map HOUSE (218) exit 1"}));
        EXPECT_EQ(ran.out.find("YOVA"), std::string::npos) << ran.out;
        EXPECT_EQ(ran.out.find("Rebirth"), std::string::npos) << ran.out;
    }
    {
        SCOPED_TRACE("the last life");
        const Ran ran = run("--scene 15 --lives 1" + battle + " --walk none:1100 --smoke 1");
        ASSERT_EQ(ran.code, 0) << ran.out << ran.err;
        EXPECT_TRUE(in_order(
            ran.out,
            {"Battle: debug (Lost)", "Lost a life (routine 7): 0 left, Tobrel's house is map 218\n",
             "Lost the last life: YOVA follows\n", "Death: YOVA's scene (the last life; Tobrel's house is map 218)\n",
             "Death: to map 218 exit 1 under black (frame 36)\n", "Map HOUSE (218) exit 1",
             "Death: the dissolve is over (frame 440)\n", "Rebirth: YOVA's sequence (routine 4)\n", "Rebirth: VELK -> ",
             ", egg ", "Rebirth: over (frame "}));
        EXPECT_EQ(count_of(ran.out, "Lost a life (routine"), 1u) << ran.out;
        EXPECT_EQ(ran.out.find("Egg box"), std::string::npos) << "no egg box after a lost life";
        EXPECT_EQ(ran.out.find("Died of old age"), std::string::npos);
    }
}

// In the house, before the waves, the death's camera has closed on the
// partner: it is drawn through the sequence's camera over the darkness,
// which hides the house's picture.
TEST_F(DeathRun, TheSequencesCameraShowsThePartnerOverTheDarkness) {
    ASSERT_NO_FATAL_FAILURE(save_partner(old, 0));
    const test::RgbaPicture shot = shot_of(old, "none:100", "partner.png");
    ASSERT_FALSE(shot.rgba.empty());
    for (const auto& [x, y] : {std::pair{0u, 0u}, {319u, 0u}, {0u, 239u}, {319u, 239u}, {20u, 120u}, {300u, 120u}})
        EXPECT_EQ(at(shot, x, y), (Pixel{0, 0, 0, 255})) << "the darkness at " << x << ", " << y;
    // The partner's figure (the test disc's creature is a cross on each of
    // its three bones, test_disc_velk): the camera's path ends looking at the
    // partner raised by half its kind's height, drawn at the screen's
    // centre, its feet below; nothing lit far from it.
    std::size_t lit = 0;
    std::size_t near_centre = 0;
    for (std::uint32_t y = 0; y < 240; ++y) {
        for (std::uint32_t x = 0; x < 320; ++x) {
            if (at(shot, x, y) == Pixel{0, 0, 0, 255}) continue;
            ++lit;
            EXPECT_TRUE(x >= 120 && x < 220 && y >= 30 && y < 200) << "lit at " << x << ", " << y;
            if (x >= 152 && x < 172 && y >= 112 && y < 132) ++near_centre;
        }
    }
    EXPECT_GT(near_centre, 3u);
    EXPECT_GT(lit, near_centre) << "the partner's other parts";
}

}  // namespace
}  // namespace kq::main
