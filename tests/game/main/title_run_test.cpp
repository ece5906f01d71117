// The built program's default mode, the title chain, on the synthetic test
// disc, as a player runs it: from the landing screen through the main menu,
// the new-game talk and both namings into the first map; Continue of a save;
// the landing's timeouts with and without the opening movie. Screenshots are
// checked by pixel probes against the test disc's pictures: the window is
// 960 x 720 and shows the 320 x 240 picture at three times its size, so
// picture pixel (x, y) covers window pixels (3x .. 3x + 2, 3y .. 3y + 2).
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "formats/psx/exe.hpp"
#include "formats/state/save_file.hpp"
#include "formats/text/text.hpp"
#include "game/main/run_program.hpp"
#include "game/main/title_walk.hpp"
#include "support/lines_in_order.hpp"
#include "support/png_reader.hpp"
#include "support/temp_dir.hpp"
#include "support/test_disc.hpp"

namespace kq::main {
namespace {

namespace fs = std::filesystem;
using Pixel = std::array<int, 4>;

constexpr std::uint32_t kWindowWidth = 960;
constexpr std::uint32_t kWindowHeight = 720;

Pixel pixel(const std::vector<std::uint8_t>& rgba, std::uint32_t width, std::uint32_t x, std::uint32_t y) {
    const std::size_t at = (std::size_t{y} * width + x) * 4;
    return {rgba[at], rgba[at + 1], rgba[at + 2], rgba[at + 3]};
}

bool near(const Pixel& a, const Pixel& b) {
    for (int i = 0; i < 3; ++i) {
        if (std::abs(a[i] - b[i]) > 1) return false;
    }
    return true;
}

std::string show(const Pixel& p) { return fmt::format("({}, {}, {})", p[0], p[1], p[2]); }

struct Probe {
    const char* what;
    std::uint32_t x, y;  // a picture pixel
    Pixel want;
};

void expect_probes(const test::RgbaPicture& png, std::span<const Probe> probes) {
    ASSERT_EQ(png.width, kWindowWidth);
    ASSERT_EQ(png.height, kWindowHeight);
    for (const Probe& p : probes) {
        for (std::uint32_t d = 0; d < 9; ++d) {
            const Pixel got = pixel(png.rgba, kWindowWidth, 3 * p.x + d % 3, 3 * p.y + d / 3);
            EXPECT_TRUE(near(got, p.want))
                << p.what << ": picture (" << p.x << ", " << p.y << ") " << show(got) << " instead of " << show(p.want);
        }
    }
}

// The landing's picture at a screen pixel of its backdrop: the left sprite
// spans 255 texels over 256 columns, the right one is texel for texel.
Pixel backdrop(std::uint32_t x, std::uint32_t y) {
    static const test::RgbaPicture title = test::test_disc_title_picture();
    const std::uint32_t texel = x == 0 ? 0 : x < 256 ? x - 1 : x;
    Pixel p = pixel(title.rgba, title.width, texel, y);
    p[3] = 255;
    return p;
}

using test::in_order;
using test::kNewGame;
using test::kToTheMenu;
using test::kToTheTamersNaming;

struct TitleRun : ::testing::Test {
    test::TempDir dir{"title-run"};
    fs::path config;

    void SetUp() override {
        if (!std::string_view(KQ_BUILT_IN_EXE_SHA1).empty()) {
            GTEST_SKIP() << "kq-game was built with the digest " << KQ_BUILT_IN_EXE_SHA1
                         << " and accepts no other executable";
        }
        dir.write("test-disc.bin", test::build_test_disc());
        config = dir.write("kq.test.toml", std::string_view("disc_image = \"test-disc.bin\"\n"));
    }
    Ran run(const std::string& args) {
        return run_program(
            KQ_GAME_EXE,
            "--config " + quoted(config) + " --save-file " + quoted(dir / "saves" / "slot1.json") + " " + args,
            dir.path(), "offscreen");
    }
    test::RgbaPicture shot(const std::string& args, const std::string& name, Ran* ran = nullptr) {
        const fs::path path = dir / name;
        const Ran done = run(args + " --screenshot " + quoted(path));
        EXPECT_EQ(done.code, 0) << done.out;
        if (ran) *ran = done;
        auto png = test::read_png_rgba(path.string());
        EXPECT_TRUE(png) << png.error().message;
        return png ? std::move(*png) : test::RgbaPicture{};
    }
};

const std::string kCaption =
    "Zendrak World on the kq engine • /ETCNA/TITLE256.TIM boot chain to the game start • Enter: Start, Z/Space: "
    "Cross, X: Triangle, C: Circle, V: Square • Esc: exit\n";

TEST_F(TitleRun, ANewGameFromTheLandingToTheFirstMap) {
    Ran ran;
    const test::RgbaPicture first = shot("--no-movies --smoke 150 --walk " + kNewGame + ",none:2", "first.png", &ran);
    EXPECT_TRUE(
        in_order(ran.out, {kCaption, "Landing: Start -> main menu\n", "Main menu: MAIN_STATE 0 -> new game scene\n",
                           "text: LINE 10\n", "text: ASK 12 / YES / NO\n", "New game: pstat 0xFE = 0\n",
                           "text: LINE 1A\n", "New game: naming the tamer\n", "New game: named A\n", "text: TAMER A\n",
                           "New game: naming the partner\n", "New game: named A\n", "text: PARTNER A\n",
                           "text: LINE 20\n", "New game: tamer A, partner A, partner choice 0 -> movie 1, Pellaston\n",
                           "Game start: A (map 204) with partner type 1\n", "Screenshot at frame 150 -> "}));

    // The same map entered as a scene, for the figures' places.
    Ran scene;
    const test::RgbaPicture entered = shot("--scene 204 --exit 9 --smoke 30", "scene.png", &scene);
    // Map 204's background is map 15's in its second palette; faded in, the
    // first map shows as the scene of map 204 at exit 9 does.
    const test::RgbaPicture map = test::test_disc_map_picture(1);
    std::vector<Probe> probes;
    for (const auto& [x, y] : std::vector<std::pair<std::uint32_t, std::uint32_t>>{
             {10, 10}, {60, 100}, {200, 20}, {300, 110}, {30, 200}, {310, 230}}) {
        probes.push_back({"the first map", x, y, pixel(entered.rgba, kWindowWidth, 3 * x + 1, 3 * y + 1)});
    }
    expect_probes(first, probes);
    // And its background is in the second palette's colours.
    const Pixel in_picture = pixel(first.rgba, kWindowWidth, 31, 31);
    bool found = false;
    for (std::uint32_t y = 0; y < map.height && !found; ++y) {
        for (std::uint32_t x = 0; x < map.width && !found; ++x)
            found = near(pixel(map.rgba, map.width, x, y), in_picture);
    }
    EXPECT_TRUE(found) << show(in_picture) << " is no colour of map 204's background";
}

TEST_F(TitleRun, TheLandingWithItsCaptionTheMenuAndTheNamingScreen) {
    // The landing: faded in on frame 41, its caption on from frame 60 (the
    // blink's phases 0..29 of each 60 frames).
    Ran ran;
    const test::RgbaPicture landing = shot("--smoke 70", "landing.png", &ran);
    EXPECT_TRUE(in_order(ran.out, {kCaption, "Screenshot at frame 70 -> " + (dir / "landing.png").string() + "\n"}));
    ASSERT_TRUE(test::test_disc_caption_texel(8, 244));
    ASSERT_FALSE(test::test_disc_caption_texel(7, 244));
    const Probe at_landing[] = {
        {"a block", 40, 30, backdrop(40, 30)},
        {"the right sprite's block", 300, 200, backdrop(300, 200)},
        {"the seam of the two sprites", 255, 100, backdrop(255, 100)},
        {"the caption, green only", 110, 174, {0, 255, 0, 255}},
        {"between the caption's letters", 109, 174, backdrop(109, 174)},
    };
    expect_probes(landing, at_landing);

    // The main menu over the backdrop: its window where the backdrop was.
    const test::RgbaPicture menu = shot("--walk " + kToTheMenu, "menu.png", &ran);
    EXPECT_TRUE(in_order(ran.out, {"Landing: Start -> main menu\n"}));
    const Probe at_menu[] = {
        {"the backdrop beside the window", 40, 30, backdrop(40, 30)},
        {"the backdrop below it", 160, 200, backdrop(160, 200)},
    };
    expect_probes(menu, at_menu);
    const Pixel body = pixel(menu.rgba, kWindowWidth, 3 * 200, 3 * 95);
    EXPECT_GT(body[2], body[0]) << "the window's blue body: " << show(body);
    EXPECT_FALSE(near(body, backdrop(200, 95)));

    // The naming screen: black, window A in its fill colour.
    const test::RgbaPicture naming = shot("--walk " + kToTheTamersNaming + ",none:10", "naming.png", &ran);
    EXPECT_TRUE(in_order(ran.out, {"New game: naming the tamer\n"}));
    const Probe at_naming[] = {
        {"outside the window", 5, 5, {0, 0, 0, 255}},
        {"outside the window, below it", 160, 235, {0, 0, 0, 255}},
        {"window A's fill, right", 292, 120, {0x2D, 0x38, 0x40, 255}},
        {"window A's fill, left", 20, 150, {0x2D, 0x38, 0x40, 255}},
    };
    expect_probes(naming, at_naming);
}

TEST_F(TitleRun, ContinueOfASaveAndTheSameSaveLoaded) {
    save::Save save;
    save.tamer_name = text::ascii_to_sjis("ROY");
    save.state.game.partner.kind = test::kTestDiscCreatureType;
    save.state.game.trail = {15, 15, 2, 0};
    save.state.game.clock.day = 3;
    save.state.game.clock.hour = 14;
    save.state.game.clock.minute = 5;
    save.tamer = {{300, 0, 100}, 0};
    save.partner = {{300, 0, 300}, 2048};
    ASSERT_TRUE(save_file::write_save(dir / "saves" / "slot1.json", save));

    Ran ran;
    const test::RgbaPicture continued =
        shot("--no-movies --smoke 150 --walk " + kToTheMenu + ",down:1,none:1,cross:1,none:2,cross:1,none:8",
             "cont.png", &ran);
    EXPECT_TRUE(in_order(ran.out, {"Landing: Start -> main menu\n", "Continue: ROY (map 15), day 3 14:05\n"}));
    EXPECT_EQ(ran.out.find("new game scene"), std::string::npos);

    // --load of the same save continues on its map: the same picture.
    Ran loaded;
    const test::RgbaPicture load =
        shot("--load " + quoted(dir / "saves" / "slot1.json") + " --smoke 150", "load.png", &loaded);
    EXPECT_NE(loaded.out.find("TEST (map 15) exit 2"), std::string::npos) << loaded.out;
    std::vector<Probe> probes;
    for (const auto& [x, y] : std::vector<std::pair<std::uint32_t, std::uint32_t>>{
             {10, 10}, {60, 100}, {200, 20}, {300, 110}, {30, 200}, {310, 230}}) {
        probes.push_back({"map 15 as --load shows it", x, y, pixel(load.rgba, kWindowWidth, 3 * x + 1, 3 * y + 1)});
    }
    expect_probes(continued, probes);
}

// A game continued from the title has the field scene's systems of a scene
// run: the partner's care tells its needs (the saved partner is hungry).
TEST_F(TitleRun, AContinuedGameRunsThePartnersCare) {
    save::Save save;
    save.tamer_name = text::ascii_to_sjis("ROY");
    save.state.game.partner.kind = test::kTestDiscCreatureType;
    save.state.game.trail = {15, 15, 2, 0};
    save.state.game.clock.hour = 9;
    save.state.game.partner.lifetime = 500;  // a partner with its life before it
    save.state.game.partner.max_hp = save.state.game.partner.hp = 100;
    save.state.game.partner.energy = 50;
    save.tamer = {{300, 0, 100}, 0};
    save.partner = {{300, 0, 300}, 2048};
    ASSERT_TRUE(save_file::write_save(dir / "saves" / "slot1.json", save));
    const Ran ran =
        run("--no-movies --smoke 20 --walk " + kToTheMenu + ",down:1,none:1,cross:1,none:2,cross:1,none:20");
    EXPECT_EQ(ran.code, 0) << ran.out;
    EXPECT_TRUE(in_order(ran.out, {"Continue: ROY (map 15), day 0 09:00\n", "Partner: Hungry at 09:00"}));
}

TEST_F(TitleRun, ARecordedTitleRunKeepsRealTime) {
    // The title chain steps at 50 Hz: each of the 30 frames adds 44,100 / 50
    // = 882 stereo 16-bit sample frames to the capture.
    const Ran ran = run("--smoke 30 --record " + quoted(dir / "run.raw"));
    EXPECT_EQ(ran.code, 0) << ran.out;
    EXPECT_EQ(test::read_text(dir / "run.pcm").size(), 30u * 882u * 4u);
}

TEST_F(TitleRun, TheLandingsTimeoutsWithAndWithoutTheOpeningMovie) {
    const Ran skipped = run("--no-movies --smoke 1300");
    EXPECT_EQ(skipped.code, 0);
    const std::string line = "Landing: timeout -> movie 0 (skipped), landing again\n";
    const std::size_t first = skipped.out.find(line);
    ASSERT_NE(first, std::string::npos) << skipped.out;
    EXPECT_NE(skipped.out.find(line, first + line.size()), std::string::npos) << "a second timeout:\n" << skipped.out;

    // With the movie: Start held from its first tick ends it on that tick,
    // and the landing comes back (it times out on frame 639).
    const Ran movie = run("--walk none:638,start:30 --smoke 60");
    EXPECT_EQ(movie.code, 0);
    EXPECT_TRUE(in_order(movie.out, {"Landing: timeout -> movie 0, then the landing again\n",
                                     // Four sound sectors of 4032 values.
                                     "Movie 0: 40 frames, 16128 audio samples at 37800 Hz\n",
                                     "Movie 0: ended at frame 2 after 1 ticks\n"}));
    EXPECT_EQ(movie.out.find("Landing: Start"), std::string::npos) << "Start during the landing's fade-in is ignored";
}

}  // namespace
}  // namespace kq::main
