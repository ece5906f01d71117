#include "game/main/launch.hpp"

#include <cmath>
#include <cstdio>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <tuple>

#include "formats/audio/music.hpp"
#include "formats/audio/vab.hpp"
#include "formats/psx/anim.hpp"
#include "formats/psx/exe.hpp"
#include "formats/psx/tim.hpp"
#include "formats/state/save_file.hpp"
#include "game/main/config.hpp"
#include "game/main/entry.hpp"
#include "game/main/run_program.hpp"
#include "game/world/map_entry.hpp"
#include "support/exe_builder.hpp"
#include "support/golden_image.hpp"
#include "support/lines_in_order.hpp"
#include "support/map_builder.hpp"
#include "support/picture_probe.hpp"
#include "support/png_reader.hpp"
#include "support/seq_builder.hpp"
#include "support/shop_sprites.hpp"
#include "support/synth_fixtures.hpp"
#include "support/temp_dir.hpp"
#include "support/test_disc.hpp"
#include "support/test_disc_battle.hpp"
#include "support/test_disc_shop.hpp"
#include "support/tim_builder.hpp"

namespace kq::main {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::TempDir;

// Writes the built disc and a configuration naming it into the folder,
// parses the arguments and opens the disc as the program would.
OpenedDisc open_built_disc(TempDir& dir, test::DiscBuilder& builder, const std::vector<std::string>& args,
                           LaunchOptions& options) {
    const fs::path disc = dir.write("disc.bin", builder.build().image);
    options = parse_args(args, base_paths(dir.path())).value();
    EXPECT_TRUE(check_options(options));
    options.config_path = dir.write("kq.local.toml", config_line(disc));
    platform_dialogs::NullDialogs none;
    return open_disc(options, none).value();
}

// ---------------------------------------------------------------------------
// The TIM viewer's picture and caption, in the process.

struct TimViewer : ::testing::Test {
    TempDir dir{"tim-view"};
    // Two palettes of one 4-bit picture, then a 16-bit picture, then bytes
    // that are no TIM.
    std::vector<std::uint16_t> clut = [] {
        std::vector<std::uint16_t> c(32);
        for (std::size_t i = 0; i < c.size(); ++i) c[i] = static_cast<std::uint16_t>(0x8000 | (i * 0x0421));
        return c;
    }();
    std::vector<std::uint8_t> indices = {0, 1, 2, 3, 4, 5, 6, 7};
    std::vector<std::uint16_t> colours = {0x001f, 0x03e0, 0x7c00, 0x7fff, 0x0001, 0x0020};

    OpenedDisc open(const std::vector<std::string>& args) {
        test::DiscBuilder builder;
        test::install_boot_exe(builder, test::ExeBuilder().build());
        builder.add_file("/PICS/TWO.TIM",
                         test::concat({test::build_tim(test::tim4(0, 0, 4, 2, indices, 0, 480, clut)),
                                       test::build_tim(test::tim16(0, 0, 3, 2, colours)), Bytes(10, 0xee)}));
        return open_built_disc(dir, builder, args, options);
    }
    LaunchOptions options;
};

TEST_F(TimViewer, ShowsTheChosenBlockInTheChosenPalette) {
    const auto colour = [](std::uint16_t c) { return tim::color_to_rgba(c); };
    const struct {
        std::vector<std::string> args;
        std::string caption;
        std::uint32_t width, height;
        std::array<std::uint8_t, 4> first, last;
    } cases[] = {
        {{"--tim", "/pics/two.tim", "--hidden"},
         "/pics/two.tim block 0 / palette 0 (10 trailing bytes)",
         4,
         2,
         colour(clut[0]),
         colour(clut[7])},
        {{"--tim", "/PICS/TWO.TIM", "--palette", "1", "--hidden"},
         "/PICS/TWO.TIM block 0 / palette 1 (10 trailing bytes)",
         4,
         2,
         colour(clut[16]),
         colour(clut[23])},
        {{"--tim", "/PICS/TWO.TIM", "--block", "1", "--smoke", "1"},
         "/PICS/TWO.TIM block 1 / palette 0 (10 trailing bytes)",
         3,
         2,
         colour(colours[0]),
         colour(colours[5])},
    };
    for (const auto& c : cases) {
        OpenedDisc disc = open(c.args);
        const auto view = build_tim_view(options, disc);
        ASSERT_TRUE(view) << view.error().message;
        EXPECT_EQ(view->caption, c.caption);
        ASSERT_EQ(view->image.width, c.width);
        ASSERT_EQ(view->image.height, c.height);
        ASSERT_EQ(view->image.rgba.size(), std::size_t{c.width} * c.height * 4);
        EXPECT_TRUE(std::equal(c.first.begin(), c.first.end(), view->image.rgba.begin())) << c.caption;
        EXPECT_TRUE(std::equal(c.last.begin(), c.last.end(), view->image.rgba.end() - 4)) << c.caption;
    }
}

TEST_F(TimViewer, ABlockOrPaletteBeyondTheFileFails) {
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--tim", "/PICS/TWO.TIM", "--block", "2", "--hidden"}, "TIM block index out of range"},
        {{"--tim", "/PICS/TWO.TIM", "--block", "99999999999", "--hidden"}, "TIM block index out of range"},
        {{"--tim", "/PICS/ONE.TIM", "--hidden"}, "disc file /PICS/ONE.TIM not found"},
    };
    for (const auto& [args, message] : cases) {
        OpenedDisc disc = open(args);
        const auto view = build_tim_view(options, disc);
        ASSERT_FALSE(view);
        EXPECT_EQ(view.error().message, message);
    }
    // A palette the block does not have: the converter's own message.
    OpenedDisc disc = open({"--tim", "/PICS/TWO.TIM", "--palette", "2", "--hidden"});
    const auto view = build_tim_view(options, disc);
    ASSERT_FALSE(view);
    EXPECT_EQ(view.error().message, "palette index out of range");
}

// ---------------------------------------------------------------------------
// The map viewer's picture and caption, in the process.

struct MapViewer : ::testing::Test {
    TempDir dir{"map-view"};
    // A 1 x 2 grid whose second cell is empty; palette p gives index i the
    // colour 0x100 p + i.
    Bytes map = [] {
        test::MapParts parts;
        parts.setup.grid_width = 1;
        parts.setup.grid_height = 2;
        parts.setup.grid = {3, 0xffffffff};
        return test::build_map(parts);
    }();
    Bytes tfs = [] {
        std::vector<test::TfsPalette> palettes(2);
        for (std::uint16_t p = 0; p < 2; ++p) {
            for (std::uint16_t i = 0; i < 256; ++i) palettes[p][i] = static_cast<std::uint16_t>(0x100 * p + i);
        }
        return test::build_tfs(palettes, {test::tfs_cell([](auto x, auto y) { return (x + y) % 200; })});
    }();

    OpenedDisc open(const std::vector<std::string>& args) {
        test::ExeBuilder exe;
        test::put_map_table(exe, {test::map_row(0, "GOOD"), test::map_row(1, "NOTFS"), test::map_row(2, "BAD")});
        test::DiscBuilder builder;
        test::install_boot_exe(builder, exe.build());
        builder.add_file("/MAP/MAP1/GOOD.MAP", map);
        builder.add_file("/MAP/MAP1/GOOD.TFS", tfs);
        builder.add_file("/MAP/MAP1/NOTFS.MAP", map);
        builder.add_file("/MAP/MAP1/BAD.MAP", map);
        builder.add_file("/MAP/MAP1/BAD.TFS", Bytes(tfs.begin(), tfs.end() - 1));
        return open_built_disc(dir, builder, args, options);
    }
    LaunchOptions options;
};

TEST_F(MapViewer, ShowsTheBackgroundInTheChosenPalette) {
    const struct {
        std::vector<std::string> args;
        std::string caption;
        std::uint16_t first, last_used;  // pixel (0, 0) and (127, 127)
    } cases[] = {
        {{"--map", "/MAP/MAP1/GOOD.MAP", "--hidden"}, "/MAP/MAP1/GOOD.MAP static background / palette 0", 0, 254 % 200},
        {{"--map", "/MAP/MAP1/GOOD.MAP", "--palette", "1", "--hidden"},
         "/MAP/MAP1/GOOD.MAP static background / palette 1",
         0x100,
         0x100 + 254 % 200},
        {{"--map-id", "0", "--palette", "1", "--hidden"},
         "/MAP/MAP1/GOOD.MAP static background / palette 1",
         0x100,
         0x100 + 254 % 200},
    };
    for (const auto& c : cases) {
        OpenedDisc disc = open(c.args);
        const auto view = build_map_view(options, disc);
        ASSERT_TRUE(view) << view.error().message;
        EXPECT_EQ(view->caption, c.caption);
        ASSERT_EQ(view->image.width, 128u);
        ASSERT_EQ(view->image.height, 256u);
        ASSERT_EQ(view->image.rgba.size(), 128u * 256 * 4);
        const auto at = [&](std::uint32_t x, std::uint32_t y) {
            const auto p = view->image.rgba.begin() + (std::ptrdiff_t{y} * 128 + x) * 4;
            return std::array<std::uint8_t, 4>{p[0], p[1], p[2], p[3]};
        };
        EXPECT_EQ(at(0, 0), tim::color_to_rgba(c.first)) << c.caption;
        EXPECT_EQ(at(127, 127), tim::color_to_rgba(c.last_used)) << c.caption;
        // The empty cell is transparent.
        EXPECT_EQ(at(5, 200), (std::array<std::uint8_t, 4>{0, 0, 0, 0})) << c.caption;
    }
}

TEST_F(MapViewer, Refusals) {
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--map", "/MAP/MAP1/NOTFS.MAP", "--hidden"}, "disc file /MAP/MAP1/NOTFS.TFS not found"},
        {{"--map", "/MAP/MAP1/BAD.MAP", "--hidden"}, "TFS size 17419 differs from grid/palettes size 17420"},
        {{"--map", "/MAP/MAP1/GOOD.MAP", "--palette", "2", "--hidden"}, "TFS palette index out of range"},
        {{"--map", "/MAP/MAP1/GOOD.MAP", "--palette", "99999999999", "--hidden"}, "TFS palette index out of range"},
        {{"--map", "/MAP/MAP1/GOOD.TFS", "--hidden"}, "--map requires an ISO .MAP path"},
        {{"--map", "/MAP/MAP1/NONE.MAP", "--hidden"}, "disc file /MAP/MAP1/NONE.MAP not found"},
        {{"--map-id", "1", "--hidden"}, "map ID 1 names NOTFS, but its .MAP/.TFS pair is absent from this disc"},
        {{"--map-id", "3", "--hidden"}, "map ID 3 is unassigned in the table"},
        {{"--map-id", "255", "--hidden"}, "map ID 255 outside the 255-entry table"},
    };
    for (const auto& [args, message] : cases) {
        OpenedDisc disc = open(args);
        const auto view = build_map_view(options, disc);
        ASSERT_FALSE(view) << args[1];
        EXPECT_EQ(view.error().message, message);
    }
}

TEST(CaptionLine, TitleCaptionAndTheEscapeHint) {
    EXPECT_EQ(caption_line("/ETCNA/TITLE256.TIM block 0 / palette 0 (0 trailing bytes)"),
              "Zendrak World on the kq engine • /ETCNA/TITLE256.TIM block 0 / palette 0 (0 trailing bytes) • Esc: "
              "exit\n");
}

// ---------------------------------------------------------------------------
// The built program on the synthetic test disc, as a player runs it. Its boot
// executable holds its tables at the European addresses, so the shipped
// program, which builds in no digest by default, recognises it by them.

struct TestDiscRun : ::testing::Test {
    TempDir dir{"test-disc"};
    fs::path config;
    // The line of a run whose executable was recognised by its tables.
    const std::string matched = "kq-game: boot executable SHA-1 " + exe::sha1_hex(test::test_disc_boot_exe()).value() +
                                " matched by its tables; no digest is built in\n";

    void SetUp() override {
        if (!std::string_view(KQ_BUILT_IN_EXE_SHA1).empty()) {
            GTEST_SKIP() << "kq-game was built with the digest " << KQ_BUILT_IN_EXE_SHA1
                         << " and accepts no other executable";
        }
        dir.write("test-disc.bin", test::build_test_disc());
        config = dir.write("kq.test.toml", std::string_view("disc_image = \"test-disc.bin\"\n"));
    }
    Ran run(const std::string& args, const fs::path& program = KQ_GAME_EXE) {
        return run_program(program, "--config " + quoted(config) + " " + args, dir.path(), "offscreen");
    }
};

const std::string kTitleCaption =
    "Zendrak World on the kq engine • /ETCNA/TITLE256.TIM block 0 / palette 0 (0 trailing bytes) • Esc: exit\n";

TEST_F(TestDiscRun, ASmokeRunOfTheTimViewerEndsWell) {
    const Ran ran = run("--tim /ETCNA/TITLE256.TIM --smoke 3");
    EXPECT_EQ(ran.code, 0);
    EXPECT_EQ(ran.out, matched + kTitleCaption);
    // The test build knows the test disc's digest: nothing to report.
    const Ran by_digest = run("--tim /ETCNA/TITLE256.TIM --smoke 3", KQ_GAME_TESTDISC_EXE);
    EXPECT_EQ(by_digest.code, 0);
    EXPECT_EQ(by_digest.out, kTitleCaption);
    // A shown window changes nothing for a smoke run.
    const Ran shown = run("--tim /ETCNA/TITLE256.TIM --smoke 3 --show");
    EXPECT_EQ(shown.code, 0);
    EXPECT_EQ(shown.out, matched + kTitleCaption);
}

TEST_F(TestDiscRun, StartUpFailuresOfTheViewers) {
    const std::pair<std::string, std::string> cases[] = {
        {"--map /FOO.map --smoke 3", "kq-game: --map requires an ISO .MAP path\n"},
        {"--map /FOO.MAP --smoke 3", "kq-game: invalid MAP setup offset\n"},
        {"--map /MAP/TEST.MAP --palette 2 --smoke 3", "kq-game: TFS palette index out of range\n"},
        {"--map-id 16 --smoke 3", "kq-game: map ID 16 is unassigned in the table\n"},
        {"--tim /ETCNA/TITLE256.TIM --block 1 --smoke 3", "kq-game: TIM block index out of range\n"},
        {"--tim /ETCNA/NONE.TIM --hidden", "kq-game: disc file /ETCNA/NONE.TIM not found\n"},
        {"--tim /ETCNA/TITLE256.TIM --smoke 3 --record " + quoted(dir / "no" / "run.raw"),
         kTitleCaption + "kq-game: " + (dir / "no" / "run.raw").string() + ": No such file or directory\n"},
    };
    for (const auto& [args, out] : cases) {
        const Ran ran = run(args);
        EXPECT_EQ(ran.code, 1) << args;
        EXPECT_EQ(ran.out, matched + out) << args;
    }
}

TEST_F(TestDiscRun, AScreenshotOfNothingDrawnGivesUp) {
    const Ran ran = run("--tim /KQTEST/CLEAR.TIM --screenshot " + quoted(dir / "clear.png"));
    EXPECT_EQ(ran.code, 1);
    EXPECT_EQ(ran.out,
              matched +
                  "Zendrak World on the kq engine • /KQTEST/CLEAR.TIM block 0 / palette 0 (0 trailing bytes) • "
                  "Esc: exit\n"
                  "kq-game: no rendered screenshot after 600 frames\n"
                  "kq-game: viewer exited with error 1\n");
    EXPECT_FALSE(fs::exists(dir / "clear.png"));
}

// The window is 960 x 720; the 320 x 240 title picture is shown at twice its
// size in the middle, so its pixel (x, y) covers the window's pixels
// (160 + 2x .. 161 + 2x, 120 + 2y .. 121 + 2y).
constexpr std::uint32_t kWindowWidth = 960;
constexpr std::uint32_t kWindowHeight = 720;

using Pixel = std::array<int, 4>;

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

std::string show(const Pixel& p) { return fmt::format("({}, {}, {}, {})", p[0], p[1], p[2], p[3]); }

// Compares the window's frame with the title picture at chosen points: block
// centres, both sides of block edges and the corners, the caption rows below
// the blocks (where a transparent texel shows the clear colour), and the
// background around the picture.
void expect_title_picture(const std::vector<std::uint8_t>& frame) {
    ASSERT_EQ(frame.size(), std::size_t{kWindowWidth} * kWindowHeight * 4);
    const test::RgbaPicture title = test::test_disc_title_picture();
    // The clear colour sRGB (0.035, 0.04, 0.055).
    const Pixel clear = {9, 10, 14, 255};
    const std::uint32_t left = (kWindowWidth - 2 * title.width) / 2;
    const std::uint32_t top = (kWindowHeight - 2 * title.height) / 2;
    const std::pair<std::uint32_t, std::uint32_t> points[] = {
        {0, 0},     {40, 30}, {79, 0},  {80, 0},    {79, 59},   {80, 60}, {200, 100}, {160, 120}, {239, 179},
        {240, 180}, {319, 0}, {0, 239}, {319, 239}, {300, 200}, {8, 244}, {7, 244},   {100, 250}, {319, 255},
    };
    for (const auto& [tx, ty] : points) {
        Pixel want = pixel(title.rgba, title.width, tx, ty);
        if (want[3] == 0) want = clear;
        for (std::uint32_t d = 0; d < 4; ++d) {
            const std::uint32_t wx = left + 2 * tx + d % 2;
            const std::uint32_t wy = top + 2 * ty + d / 2;
            const Pixel got = pixel(frame, kWindowWidth, wx, wy);
            EXPECT_TRUE(near(got, want)) << "picture (" << tx << ", " << ty << ") at window (" << wx << ", " << wy
                                         << "): " << show(got) << " instead of " << show(want);
        }
    }
    EXPECT_TRUE(test::test_disc_caption_texel(8, 244));
    EXPECT_FALSE(test::test_disc_caption_texel(7, 244));
    for (const auto& [wx, wy] : std::vector<std::pair<std::uint32_t, std::uint32_t>>{
             {0, 0}, {159, 300}, {800, 300}, {480, top - 1}, {480, top + 2 * title.height}, {959, 719}}) {
        const Pixel got = pixel(frame, kWindowWidth, wx, wy);
        EXPECT_TRUE(near(got, clear)) << "window (" << wx << ", " << wy << "): " << show(got);
    }
}

TEST_F(TestDiscRun, AScreenshotShowsTheTitlePictureAtTwiceItsSize) {
    const fs::path shot = dir / "title.png";
    const Ran ran = run("--tim /ETCNA/TITLE256.TIM --screenshot " + quoted(shot));
    EXPECT_EQ(ran.code, 0);
    EXPECT_EQ(ran.out, matched + kTitleCaption + "Screenshot at frame 30 -> " + shot.string() + "\n");
    const auto png = test::read_png_rgba(shot.string());
    ASSERT_TRUE(png) << png.error().message;
    ASSERT_EQ(png->width, kWindowWidth);
    ASSERT_EQ(png->height, kWindowHeight);
    expect_title_picture(png->rgba);

    // With a smoke count the screenshot waits for that many frames instead.
    const Ran early = run("--tim /ETCNA/TITLE256.TIM --smoke 4 --screenshot " + quoted(dir / "early.png"));
    EXPECT_EQ(early.code, 0);
    EXPECT_EQ(early.out, matched + kTitleCaption + "Screenshot at frame 4 -> " + (dir / "early.png").string() + "\n");
}

// The 384 x 128 map background is shown at twice its size in the middle:
// its pixel (x, y) covers the window's pixels (96 + 2x .., 232 + 2y ..).
void expect_map_picture(const std::vector<std::uint8_t>& frame, std::uint32_t palette) {
    ASSERT_EQ(frame.size(), std::size_t{kWindowWidth} * kWindowHeight * 4);
    const test::RgbaPicture map = test::test_disc_map_picture(palette);
    const Pixel clear = {9, 10, 14, 255};
    const std::pair<std::uint32_t, std::uint32_t> points[] = {
        {0, 0},    {63, 63},   {64, 0},  {0, 64},   {127, 127}, {128, 0},
        {200, 64}, {255, 127}, {256, 0}, {319, 63}, {320, 64},  {383, 127},
    };
    for (const auto& [mx, my] : points) {
        Pixel want = pixel(map.rgba, map.width, mx, my);
        if (want[3] == 0) want = clear;  // the empty cell shows the clear colour
        for (std::uint32_t d = 0; d < 4; ++d) {
            const std::uint32_t wx = 96 + 2 * mx + d % 2;
            const std::uint32_t wy = 232 + 2 * my + d / 2;
            const Pixel got = pixel(frame, kWindowWidth, wx, wy);
            EXPECT_TRUE(near(got, want)) << "map (" << mx << ", " << my << ") at window (" << wx << ", " << wy
                                         << "): " << show(got) << " instead of " << show(want);
        }
    }
    for (const auto& [wx, wy] :
         std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0, 0}, {95, 300}, {864, 300}, {480, 231}, {480, 488}}) {
        const Pixel got = pixel(frame, kWindowWidth, wx, wy);
        EXPECT_TRUE(near(got, clear)) << "window (" << wx << ", " << wy << "): " << show(got);
    }
}

TEST_F(TestDiscRun, AScreenshotShowsTheMapBackground) {
    const struct {
        std::string args;
        std::string out;  // before the screenshot line
        std::uint32_t palette;
    } cases[] = {
        {"--map /MAP/TEST.MAP",
         "Zendrak World on the kq engine • /MAP/TEST.MAP static background / palette 0 • Esc: exit\n", 0},
        {"--map-id 15 --palette 1",
         "Map ID 15 -> /MAP/MAP2/TEST.MAP\n"
         "Zendrak World on the kq engine • /MAP/MAP2/TEST.MAP static background / palette 1 • Esc: exit\n",
         1},
    };
    for (const auto& c : cases) {
        const fs::path shot = dir / "map.png";
        const Ran ran = run(c.args + " --screenshot " + quoted(shot));
        EXPECT_EQ(ran.code, 0) << c.args;
        // The line of the recognised executable comes once, before the map table is read.
        EXPECT_EQ(ran.out, matched + c.out + "Screenshot at frame 30 -> " + shot.string() + "\n");
        const auto png = test::read_png_rgba(shot.string());
        ASSERT_TRUE(png) << png.error().message;
        SCOPED_TRACE(c.args);
        expect_map_picture(png->rgba, c.palette);
        fs::remove(shot);
    }
}

TEST_F(TestDiscRun, ARecordingHoldsEveryFrameAtItsOffset) {
    const fs::path raw = dir / "run.raw";
    const Ran ran = run("--tim /ETCNA/TITLE256.TIM --smoke 3 --record " + quoted(raw));
    EXPECT_EQ(ran.code, 0);
    EXPECT_EQ(ran.out, matched + kTitleCaption);
    const std::string bytes = test::read_text(raw);
    const std::size_t frame = std::size_t{kWindowWidth} * kWindowHeight * 4;
    ASSERT_EQ(bytes.size(), 3 * frame);
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(fmt::format("frame {}", i));
        expect_title_picture(std::vector<std::uint8_t>(bytes.begin() + static_cast<long>(i * frame),
                                                       bytes.begin() + static_cast<long>((i + 1) * frame)));
    }
}

TEST_F(TestDiscRun, ARecordedRunWritesItsSound) {
    const Ran ran = run("--tim /ETCNA/TITLE256.TIM --smoke 30 --record " + quoted(dir / "run.raw"));
    EXPECT_EQ(ran.code, 0);
    // Thirty 50 Hz frames are ten steps of the viewer's 50/3 Hz fixed step,
    // each a 2646-frame share of stereo 16-bit sound.
    const std::string pcm = test::read_text(dir / "run.pcm");
    EXPECT_EQ(pcm.size(), 10u * 2646u * 4u);
    // The picture viewer asks for no music and no effect: all of it is silence.
    EXPECT_EQ(std::count(pcm.begin(), pcm.end(), '\0'), static_cast<std::ptrdiff_t>(pcm.size()));
}

// ---------------------------------------------------------------------------
// The field scene on map 15 of the test disc.

const std::string kSceneCaption =
    "Zendrak World on the kq engine • TEST (map 15) exit {} • boy + VELK at warp spawn • camera eye (300, -1000, "
    "-1500) ref (300, 0, 500) f 256 • 320×240 • arrows/WASD walk • Esc: exit\n";

std::string scene_caption(int exit) {
    std::string caption = kSceneCaption;
    caption.replace(caption.find("{}"), 2, std::to_string(exit));
    return caption;
}

// The song of the test disc's map 15 as its own player renders it, in the
// audio side's blocks of 1024 frames: at least `frames` stereo frames.
std::vector<std::int16_t> render_test_disc_song(std::size_t frames) {
    const test::Bytes fa_all = test::build_fa_all({test::test_disc_music_font()});
    auto font = music::music_font(fa_all, 1);
    EXPECT_TRUE(font) << font.error().message;
    auto vab = vab::parse_vab(font->vh, font->vb);
    EXPECT_TRUE(vab) << vab.error().message;
    auto song = music::parse_seq(test::test_disc_song());
    EXPECT_TRUE(song) << song.error().message;
    music::MusicPlayer player = music::new_music_player(
        std::move(*song), std::make_shared<const vab::SoundBank>(vab::decode_bank(std::move(*vab))), true);
    std::vector<std::int16_t> pcm(2 * ((frames + music::kBlockFrames - 1) / music::kBlockFrames) * music::kBlockFrames);
    for (std::size_t at = 0; at < pcm.size(); at += 2 * music::kBlockFrames)
        music::render_stereo(player, std::span(pcm).subspan(at, 2 * music::kBlockFrames));
    return pcm;
}

std::vector<std::int16_t> read_pcm(const fs::path& path) {
    const std::string bytes = test::read_text(path);
    std::vector<std::int16_t> pcm(bytes.size() / 2);
    for (std::size_t i = 0; i < pcm.size(); ++i) {
        pcm[i] = static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[2 * i]) |
                                           (static_cast<std::uint8_t>(bytes[2 * i + 1]) << 8));
    }
    return pcm;
}

// Map 15's head script asks for music font 1 (SET_BGM 1 at 8:00 is track 0).
// A recorded run captures it from the first fixed step on, sample for sample
// as the song's own player renders it; a run without sound says so.
TEST_F(TestDiscRun, AFieldSceneRecordsTheMapsMusic) {
    const Ran ran = run("--scene 15 --hour 8 --smoke 4 --record " + quoted(dir / "out.raw"), KQ_GAME_TESTDISC_EXE);
    EXPECT_EQ(ran.code, 0);
    EXPECT_NE(ran.out.find(scene_caption(0) + "Music: font 1 track 0\n"), std::string::npos) << ran.out;
    const std::vector<std::int16_t> pcm = read_pcm(dir / "out.pcm");
    ASSERT_GE(pcm.size(), 2u * 2646u);
    ASSERT_EQ(pcm.size() % (2 * 2646), 0u) << "whole fixed steps";
    std::vector<std::int16_t> render = render_test_disc_song(pcm.size() / 2);
    render.resize(pcm.size());
    EXPECT_EQ(pcm, render);
    EXPECT_GT(std::count_if(pcm.begin(), pcm.end(), [](std::int16_t s) { return s != 0; }), 2646) << "it sounds";

    const Ran muted = run("--scene 15 --hour 8 --smoke 4", KQ_GAME_TESTDISC_EXE);
    EXPECT_EQ(muted.code, 0);
    EXPECT_NE(muted.out.find(scene_caption(0) + "Music: font 1 track 0 (muted)\n"), std::string::npos) << muted.out;
}

// Effects of the test disc's SS and SL banks (slots 0 and 1) on one fresh
// synthesiser, each triggered at its frame (a 1024-frame block boundary),
// rendered in 1024-frame blocks: at least `frames` stereo frames.
struct TimedEffect {
    std::size_t frame;
    std::uint8_t slot;
    std::uint8_t code;
};
std::vector<std::int16_t> render_fixed_bank_effects(const std::vector<TimedEffect>& effects, std::size_t frames) {
    music::EffectsSynth synth = music::new_effects_synth();
    for (const std::uint8_t slot : {0, 1})
        synth.banks[slot] = test::shared_bank(test::effect_bank(test::kTestDiscFixedBankMarks[slot]));
    std::vector<std::int16_t> pcm(2 * ((frames + music::kBlockFrames - 1) / music::kBlockFrames) * music::kBlockFrames);
    for (std::size_t at = 0; at < pcm.size(); at += 2 * music::kBlockFrames) {
        for (const TimedEffect& e : effects) {
            if (2 * e.frame == at) {
                EXPECT_NE(music::trigger_effect(synth, e.slot, e.code), 0u);
            }
        }
        music::mix_stereo_i16(synth, std::span(pcm).subspan(at, 2 * music::kBlockFrames));
    }
    return pcm;
}

// The song plus the effects, each sum clamped to 16 bits, as long as `pcm`.
std::vector<std::int16_t> song_and_effects(const std::vector<std::int16_t>& pcm,
                                           const std::vector<TimedEffect>& effects) {
    std::vector<std::int16_t> song = render_test_disc_song(pcm.size() / 2);
    const std::vector<std::int16_t> sound = render_fixed_bank_effects(effects, pcm.size() / 2);
    song.resize(pcm.size());
    for (std::size_t i = 0; i < song.size(); ++i)
        song[i] = static_cast<std::int16_t>(std::clamp(song[i] + sound[i], -32768, 32767));
    return song;
}

// The recorded sound of a run is the song and the effects mixed. The fifth
// field frame (fixed step 5) reads the walk's Start; the pause toggle, which
// runs before the field frame, sees it in step 6 and asks for sound 3 of
// bank 0, and the effects system takes that in step 7. Up to the first
// 1024-frame block boundary at or after 2646 x 6 = 15876 (block 16, frame
// 16384) the recording is the song alone; from there on it is the song plus
// the effect as a fresh synthesiser renders it, each sum clamped to 16 bits.
TEST_F(TestDiscRun, ARecordedRunMixesAnEffectFromTheBlockOfItsStep) {
    const Ran ran =
        run("--scene 15 --hour 8 --walk none:4,start:1,none:1 --smoke 3 --record " + quoted(dir / "out.raw"),
            KQ_GAME_TESTDISC_EXE);
    EXPECT_EQ(ran.code, 0);
    EXPECT_NE(ran.out.find("Music: font 1 track 0\nPause\nSound: vab 0 value 3 voices 0x400\n"), std::string::npos)
        << ran.out;
    const std::vector<std::int16_t> pcm = read_pcm(dir / "out.pcm");
    constexpr std::size_t kStart = 16384;
    ASSERT_GE(pcm.size(), 2 * (kStart + music::kBlockFrames));
    std::vector<std::int16_t> song = render_test_disc_song(pcm.size() / 2);
    song.resize(pcm.size());

    const auto first_difference = std::mismatch(pcm.begin(), pcm.end(), song.begin()).first - pcm.begin();
    EXPECT_GE(first_difference, static_cast<std::ptrdiff_t>(2 * kStart)) << "the effect sounds before its block";
    EXPECT_LT(first_difference, static_cast<std::ptrdiff_t>(2 * (kStart + music::kBlockFrames)))
        << "the effect is silent in its first block";
    EXPECT_EQ(pcm, song_and_effects(pcm, {{kStart, 0, 3}}));
}

// MAPHEAD section 240 plays effect 2 of bank 0, waits three field frames and
// plays effect 5 of bank 1. The debug call starts it once the map is idle and
// its thread runs in fixed step 2, so the effects system takes the first
// sound in step 3 and, after the three frames' delay, the second in step 6.
// An effect taken in step k starts at the first 1024-frame block boundary at
// or after 2646 x (k - 1): blocks 6 (frame 6144) and 13 (frame 13312).
TEST_F(TestDiscRun, ACalledSectionsTwoSoundsStartAtTheBlocksOfTheirSteps) {
    const Ran ran = run("--scene 15 --hour 8 --call 0:" + std::to_string(test::kTestDiscSoundSection) +
                            " --smoke 30 --record " + quoted(dir / "out.raw"),
                        KQ_GAME_TESTDISC_EXE);
    EXPECT_EQ(ran.code, 0);
    EXPECT_NE(ran.out.find("Debug call: script 0 section 240\n"
                           "Sound: vab 0 value 2 voices 0x400\n"
                           "Sound: vab 1 value 5 voices 0x800\n"),
              std::string::npos)
        << ran.out;
    const auto block_of_step = [](std::size_t step) {
        const std::size_t sample = 2646 * (step - 1);
        return (sample + music::kBlockFrames - 1) / music::kBlockFrames * music::kBlockFrames;
    };
    static_assert(test::kTestDiscSoundDelay == 3);
    const std::size_t first = block_of_step(3);
    const std::size_t second = block_of_step(3 + test::kTestDiscSoundDelay);
    ASSERT_EQ(first, 6144u);
    ASSERT_EQ(second, 13312u);

    const std::vector<std::int16_t> pcm = read_pcm(dir / "out.pcm");
    ASSERT_GE(pcm.size(), 2 * (second + music::kBlockFrames));
    const auto differs_from = [&pcm](const std::vector<std::int16_t>& render) {
        return std::mismatch(pcm.begin(), pcm.end(), render.begin()).first - pcm.begin();
    };
    const std::vector<test::TestDiscSound> sounds(std::begin(test::kTestDiscSounds), std::end(test::kTestDiscSounds));
    // The song alone up to the first sound's block, which it sounds in.
    std::vector<std::int16_t> song = render_test_disc_song(pcm.size() / 2);
    song.resize(pcm.size());
    EXPECT_GE(differs_from(song), static_cast<std::ptrdiff_t>(2 * first)) << "the first sound is early";
    EXPECT_LT(differs_from(song), static_cast<std::ptrdiff_t>(2 * (first + music::kBlockFrames)))
        << "the first sound is late";
    // The song and the first sound up to the second sound's block.
    const std::vector<std::int16_t> one = song_and_effects(pcm, {{first, sounds[0].slot, sounds[0].code}});
    EXPECT_GE(differs_from(one), static_cast<std::ptrdiff_t>(2 * second)) << "the second sound is early";
    EXPECT_LT(differs_from(one), static_cast<std::ptrdiff_t>(2 * (second + music::kBlockFrames)))
        << "the second sound is late";
    // And all of it is the song and the two sounds.
    EXPECT_EQ(pcm, song_and_effects(
                       pcm, {{first, sounds[0].slot, sounds[0].code}, {second, sounds[1].slot, sounds[1].code}}));
}

// A click walks the tamer: at exit 0 he stands on the background's point
// (192, 64) and the entry scroll is (32, 0), so a click on picture pixel
// (130, 80) walks him toward (162, 80). He stops within 5 pixels of it, the
// distance the stop line gives; the screenshot waits for the stop, and shows
// the map scrolled right with the walk (the colour blocks of the background's
// top row move by the walk's length, about 29 pixels).
TEST_F(TestDiscRun, AClickWalksTheTamerAndTheScreenshotComesAfterTheStop) {
    const fs::path shot = dir / "walked.png";
    const fs::path plain = dir / "plain.png";
    const Ran ran = run("--scene 15 --mouse 5:at/130/80,6:left --screenshot " + quoted(shot), KQ_GAME_TESTDISC_EXE);
    const Ran bare = run("--scene 15 --screenshot " + quoted(plain), KQ_GAME_TESTDISC_EXE);
    ASSERT_EQ(ran.code, 0);
    ASSERT_EQ(bare.code, 0);
    const std::size_t walking =
        ran.out.find("Mouse: tick 6: Left\nMouse: walking from [192.0, 64.0] to [162.0, 80.0]\n");
    const std::size_t stopped = ran.out.find("Mouse: stopped at [");
    const std::size_t screenshot = ran.out.find("Screenshot at frame");
    ASSERT_NE(walking, std::string::npos) << ran.out;
    ASSERT_NE(stopped, std::string::npos) << ran.out;
    EXPECT_LT(walking, stopped);
    EXPECT_LT(stopped, screenshot);
    EXPECT_EQ(ran.out.find("Mouse: stopped"), ran.out.rfind("Mouse: stopped")) << "one stop";
    double x = 0, y = 0, d = 0;
    ASSERT_EQ(std::sscanf(ran.out.c_str() + stopped, "Mouse: stopped at [%lf, %lf], %lf short", &x, &y, &d), 3);
    EXPECT_LT(d, 5.0);
    EXPECT_NEAR(std::hypot(x - 162.0, y - 80.0), d, 0.1) << "d is the distance to the click";
    EXPECT_LT(x, 192.0 - 20.0) << "he walked left";

    const auto png = test::read_png_rgba(shot.string());
    const auto map = test::read_png_rgba(plain.string());
    ASSERT_TRUE(png) << png.error().message;
    ASSERT_TRUE(map) << map.error().message;
    const auto at = [](const test::RgbaPicture& p, std::uint32_t px, std::uint32_t py) {
        return pixel(p.rgba, kWindowWidth, 3 * px + 1, 3 * py + 1);
    };
    // Three of the top row's colour blocks (green, blue, magenta): each shown
    // about 30 pixels further right after the walk, where another block was.
    for (const auto& [before, after] :
         std::vector<std::pair<std::uint32_t, std::uint32_t>>{{10, 40}, {90, 120}, {270, 300}}) {
        EXPECT_NE(at(*map, before, 30), at(*map, after, 30)) << before << " and " << after << " differ unwalked";
        EXPECT_EQ(at(*png, after, 30), at(*map, before, 30)) << before << " -> " << after;
    }
}

// The shopkeeper of map 15 (NPC 3, type 153, test_disc.hpp) stands left of
// exit 0. The walk goes left into him and talks with Cross; Cross closes his
// line 0, takes "BUY" and the list's first item (0x26, in stock by trigger
// 0x1A6); Up raises the quantity to 2 and Cross buys; Cross closes the
// thanks, Down twice and Cross take "BYE", Cross closes the goodbye, and the
// walk saves. The test disc's tables price item t at 10 t, and the partner
// PAL gets no discount, so the two cost 760. Each press lasts one field
// frame (three 50 Hz frames).
TEST_F(TestDiscRun, TheTamerBuysTwoItemsFromTheShopkeeperAndSaves) {
    const fs::path save = dir / "saves" / "slot1.json";
    const std::string scene = "--scene 15 --npcs --partner PAL --trigger 0x1A6 --money 1000 --save-file " +
                              quoted(save) + " --walk left:60,left+cross:1,none:30,cross:3,none:15,cross:3,none:30";
    const std::string buy =
        ",cross:3,none:9,up:3,none:9,cross:3,none:15,cross:3,none:15,down:3,none:6,down:3,none:6,cross:3,none:15,"
        "cross:3,none:15,save:3,none:30";
    const Ran ran = run(scene + buy + " --smoke 3", KQ_GAME_TESTDISC_EXE);
    EXPECT_EQ(ran.code, 0);
    constexpr std::int32_t kPrice = 10 * 0x26;
    const std::vector<std::string> lines = {
        "NPC 3: 153 at (-100, 0, 500), script 24, AI 0\n",
        "Talk: NPC script 24 (script 0)\n",
        "text: N153 / SHOP 0\n",
        "text: Tamer / SHOP? / BUY / SELL / BYE\n",
        "text: N153 / SHOP A\n",
        "script: shop: Buy 2 x item 0x26, money now " + std::to_string(1000 - 2 * kPrice) + "\n",
        "text: N153 / SHOP 4\n",
        "Saved " + save.string() + ": map 15",
    };
    std::size_t at = 0;
    for (const std::string& line : lines) {
        const std::size_t found = ran.out.find(line, at);
        EXPECT_NE(found, std::string::npos) << line << " after " << at << " in\n" << ran.out;
        if (found != std::string::npos) at = found + line.size();
    }
    EXPECT_EQ(ran.out.find("shop:"), ran.out.rfind("shop:")) << "one purchase";
    const auto saved = save_file::read_save(save);
    ASSERT_TRUE(saved) << saved.error().message;
    EXPECT_EQ(saved->state.game.money, 1000 - 2 * kPrice);
    int held = 0;
    for (std::size_t i = 0; i < saved->state.game.inventory.types.size(); ++i) {
        if (saved->state.game.inventory.types[i] == 0x26) held += saved->state.game.inventory.amounts[i];
    }
    EXPECT_EQ(held, 2);

    // The same walk cut at the open list, and the scene without the talk.
    const fs::path shot = dir / "list.png";
    const fs::path plain = dir / "plain.png";
    const Ran listed = run(scene + " --screenshot " + quoted(shot), KQ_GAME_TESTDISC_EXE);
    const Ran bare = run("--scene 15 --npcs --partner PAL --walk left:60,none:90 --screenshot " + quoted(plain),
                         KQ_GAME_TESTDISC_EXE);
    ASSERT_EQ(listed.code, 0);
    ASSERT_EQ(bare.code, 0);
    EXPECT_EQ(listed.out.find("shop:"), std::string::npos);
    const auto png = test::read_png_rgba(shot.string());
    const auto map = test::read_png_rgba(plain.string());
    ASSERT_TRUE(png) << png.error().message;
    ASSERT_TRUE(map) << map.error().message;
    const auto pic = [](const test::RgbaPicture& p, std::uint32_t x, std::uint32_t y) {
        return pixel(p.rgba, kWindowWidth, 3 * x + 1, 3 * y + 1);
    };
    // The list's window (105, 22, 190 x 129): its dark outline, its frame
    // in the colours of the message box's (a regression guard), and round
    // it the scene as it is.
    const Pixel outline = {2, 2, 2, 255};
    const Pixel across = {144, 217, 250, 255};
    const Pixel down = {74, 159, 197, 255};
    for (const auto& [x, y, want, outside] :
         std::vector<std::tuple<std::uint32_t, std::uint32_t, Pixel, std::pair<std::uint32_t, std::uint32_t>>>{
             {105, 80, outline, {104, 80}},
             {294, 80, outline, {295, 80}},
             {200, 22, outline, {200, 21}},
             {200, 150, outline, {200, 151}},
             {106, 80, down, {104, 80}},
             {293, 80, down, {295, 80}},
             {200, 23, across, {200, 21}},
             {200, 149, across, {200, 151}},
         }) {
        EXPECT_EQ(pic(*png, x, y), want) << "(" << x << ", " << y << "): " << show(pic(*png, x, y));
        EXPECT_NE(pic(*map, x, y), want) << "(" << x << ", " << y << ")";
        EXPECT_EQ(pic(*png, outside.first, outside.second), pic(*map, outside.first, outside.second))
            << "(" << outside.first << ", " << outside.second << ")";
    }
    // The cursor bar's bevel from (110, 39), over the scene's blue.
    EXPECT_EQ(pic(*png, 110, 39), (Pixel{176, 176, 176, 255})) << show(pic(*png, 110, 39));
    EXPECT_EQ(pic(*map, 110, 39), (Pixel{0, 0, 255, 255}));
    // The window's fill darkens the scene under it to half, just left of the
    // first header sprite.
    const Pixel under = pic(*map, 112, 27);
    EXPECT_TRUE(near(pic(*png, 112, 27), Pixel{under[0] / 2, under[1] / 2, under[2] / 2, 255}))
        << show(pic(*png, 112, 27)) << " over " << show(under);
    // The buy list's two header sprites from (113, 27) and (233, 27), 20 x 7,
    // in the colours of their palette indices 1 and 2, and the first row's
    // icon (item 0x26), 16 x 16 from (113, 40) (test_disc_shop.hpp).
    const auto opaque = [](std::uint16_t c) {
        const test::Rgba o = test::opaque15(c);
        return Pixel{o[0], o[1], o[2], o[3]};
    };
    using Probe = std::tuple<std::uint32_t, std::uint32_t, std::uint16_t>;
    const std::uint16_t first = test::kShopHeaderColours[1];
    const std::uint16_t second = test::kShopHeaderColours[2];
    const std::uint16_t icon = test::kTestDiscIconColour;
    for (const auto& [x, y, colour] : std::vector<Probe>{{113, 27, first},
                                                         {132, 33, first},
                                                         {233, 27, second},
                                                         {252, 33, second},
                                                         {113, 40, icon},
                                                         {128, 55, icon}}) {
        EXPECT_EQ(pic(*png, x, y), opaque(colour)) << "(" << x << ", " << y << "): " << show(pic(*png, x, y));
    }
    // Just outside each of them.
    for (const auto& [x, y, colour] : std::vector<Probe>{{133, 27, first},
                                                         {113, 34, first},
                                                         {232, 27, second},
                                                         {112, 40, icon},
                                                         {129, 40, icon},
                                                         {113, 56, icon}}) {
        EXPECT_NE(pic(*png, x, y), opaque(colour)) << "(" << x << ", " << y << ")";
    }
    // The highlighted row's name and price in white ink (item 0x26 at 380).
    int ink = 0, plain_ink = 0;
    for (std::uint32_t y = 40; y < 56; ++y) {
        for (std::uint32_t x = 113; x < 290; ++x) {
            ink += pic(*png, x, y) == Pixel{255, 255, 255, 255} ? 1 : 0;
            plain_ink += pic(*map, x, y) == Pixel{255, 255, 255, 255} ? 1 : 0;
        }
    }
    EXPECT_GT(ink, plain_ink + 40) << "the white tamer stands behind the row";
}

TEST_F(TestDiscRun, AFieldSceneWalksItsScriptAndEnds) {
    const Ran ran = run("--scene 15 --npcs --walk up:30,none:10 --smoke 5", KQ_GAME_TESTDISC_EXE);
    EXPECT_EQ(ran.code, 0);
    EXPECT_EQ(ran.out,
              "NPC 0: 1 at (100, 0, 300), script 21, AI 0\n"
              "NPC 1: 2 at (-200, 0, 600), script 22, AI 1\n"
              "NPC 2: 1 at (500, 0, 200), script 23, AI 2\n"
              "NPC 3: 153 at (-100, 0, 500), script 24, AI 0\n"
              "Map sounds: ESALL bank 0\n"
              "Partner: HP 0/0, MP 0/0, offense 0, defense 0, speed 0, brains 0\n" +
                  scene_caption(0) + "Music: font 1 track 0 (muted)\n");
}

// Start pauses the scene: the pause screen lies over it at the window's scale
// (3), the scene darkened to half around a window at (134, 106) with the
// caption of the boot executable.
TEST_F(TestDiscRun, StartPausesTheFieldScene) {
    const fs::path shot = dir / "paused.png";
    const Ran ran = run("--scene 15 --walk none:10,start:1,none:40 --screenshot " + quoted(shot));
    EXPECT_EQ(ran.code, 0);
    EXPECT_EQ(ran.out, matched +
                           "Map sounds: ESALL bank 0\n"
                           "Partner: HP 0/0, MP 0/0, offense 0, defense 0, speed 0, brains 0\n" +
                           scene_caption(0) + "Music: font 1 track 0 (muted)\n" +
                           "Pause\nSound: vab 0 value 3 voices 0x400 (muted)\nScreenshot at frame 30 -> " +
                           shot.string() + "\n");
    const auto paused = test::read_png_rgba(shot.string());
    ASSERT_TRUE(paused) << paused.error().message;
    ASSERT_EQ(paused->width, kWindowWidth);
    ASSERT_EQ(paused->height, kWindowHeight);

    // The same scene without the Start press, as its last recorded frame.
    const fs::path raw = dir / "running.raw";
    const Ran running = run("--scene 15 --walk none:1 --smoke 1 --record " + quoted(raw));
    ASSERT_EQ(running.code, 0);
    const std::string frames = test::read_text(raw);
    const std::size_t size = std::size_t{kWindowWidth} * kWindowHeight * 4;
    ASSERT_GE(frames.size(), size);
    const std::vector<std::uint8_t> scene(frames.end() - static_cast<std::ptrdiff_t>(size), frames.end());

    // Around the window the scene is darkened to half.
    for (const auto& [x, y] : std::vector<std::pair<std::uint32_t, std::uint32_t>>{
             {0, 0}, {959, 719}, {401, 360}, {480, 317}, {558, 360}, {480, 390}, {100, 600}}) {
        const Pixel under = pixel(scene, kWindowWidth, x, y);
        const Pixel got = pixel(paused->rgba, kWindowWidth, x, y);
        const Pixel half = {under[0] / 2, under[1] / 2, under[2] / 2, 255};
        EXPECT_TRUE(near(got, half)) << "(" << x << ", " << y << "): " << show(got) << " over " << show(under);
    }
    // The window's fill and its dark outer line, each screen pixel three
    // window pixels wide.
    for (const auto& [x, y] :
         std::vector<std::pair<std::uint32_t, std::uint32_t>>{{450, 375}, {452, 377}, {414, 327}}) {
        EXPECT_TRUE(near(pixel(paused->rgba, kWindowWidth, x, y), Pixel{0x2D, 0x38, 0x40, 255})) << x << ", " << y;
    }
    EXPECT_TRUE(near(pixel(paused->rgba, kWindowWidth, 403, 331), Pixel{2, 2, 2, 255}));
    // The whole window with its caption's glyph pixels is the pause screen's
    // (its golden picture) at three times its size.
    const auto golden = test::read_png_rgba(test::golden_path("pause_screen"));
    ASSERT_TRUE(golden) << golden.error().message;
    int glyph = 0;
    for (std::uint32_t y = 106; y < 130; ++y) {
        for (std::uint32_t x = 134; x < 186; ++x) {
            const Pixel want = pixel(golden->rgba, 320, x, y);
            if (want[3] != 255) continue;
            glyph += want == Pixel{255, 255, 255, 255};
            for (std::uint32_t d = 0; d < 9; ++d) {
                const Pixel got = pixel(paused->rgba, kWindowWidth, 3 * x + d % 3, 3 * y + d / 3);
                EXPECT_TRUE(near(got, want)) << "(" << x << ", " << y << "): " << show(got) << " for " << show(want);
            }
        }
    }
    EXPECT_GT(glyph, 20) << "the caption's ink";
}

// The walk of FieldWalk (tests/game/scene_view/field_walk_test.cpp): into the
// corner up and right of exit 0, round the block, over the script tile and
// onto exit 9, which leads to map 20; the shot is taken once the fade-in is
// over.
TEST_F(TestDiscRun, TheTamerWalksIntoAWallThenOntoTheExitToTheSecondMap) {
    const fs::path shot = dir / "after.png";
    const Ran ran =
        run("--scene 15 --npcs --walk up+right:90,down:10,right:8,down:47,left:70 --screenshot " + quoted(shot),
            KQ_GAME_TESTDISC_EXE);
    EXPECT_EQ(ran.code, 0);
    EXPECT_EQ(ran.out,
              "NPC 0: 1 at (100, 0, 300), script 21, AI 0\n"
              "NPC 1: 2 at (-200, 0, 600), script 22, AI 1\n"
              "NPC 2: 1 at (500, 0, 200), script 23, AI 2\n"
              "NPC 3: 153 at (-100, 0, 500), script 24, AI 0\n"
              "Map sounds: ESALL bank 0\n"
              "Partner: HP 0/0, MP 0/0, offense 0, defense 0, speed 0, brains 0\n" +
                  scene_caption(0) + "Music: font 1 track 0 (muted)\n" +
                  "Stuck: tamer at (589, 775) for 60 ticks with directions held\n"
                  "Script tile 60: script 0\n"
                  "Warp 9: to map 20 exit 9\n"
                  "Map TEST2 (20) exit 9, camera eye (300, -1000, -1500) ref (300, 0, 500) f 256\n"
                  "Screenshot at frame 30 -> " +
                  shot.string() + "\n");
    const auto png = test::read_png_rgba(shot.string());
    ASSERT_TRUE(png) << png.error().message;
    ASSERT_EQ(png->width, kWindowWidth);
    // The second map's one colour, unveiled, where no figure stands.
    const auto rgba = tim::color_to_rgba(test::kTestDiscSecondMapColour);
    const Pixel second = {rgba[0], rgba[1], rgba[2], 255};
    for (const auto& [x, y] : std::vector<std::pair<std::uint32_t, std::uint32_t>>{
             {5, 5}, {314, 5}, {5, 234}, {314, 234}, {40, 120}, {280, 200}}) {
        EXPECT_TRUE(near(pixel(png->rgba, kWindowWidth, 3 * x + 1, 3 * y + 1), second))
            << "(" << x << ", " << y << "): " << show(pixel(png->rgba, kWindowWidth, 3 * x + 1, 3 * y + 1));
    }
}

// The called section of the test disc's MAPHEAD (followed frame by frame in
// tests/game/scene_view/script_scene_test.cpp): its text shows in the
// default box, Cross lets the partner walk, an item is placed and the battle
// waits; with a battle outcome the section runs to its end.
TEST_F(TestDiscRun, ACalledSectionShowsItsTextInTheDefaultBox) {
    const fs::path shot = dir / "text.png";
    const fs::path plain = dir / "plain.png";
    const std::string call = "--scene 15 --call 0:" + std::to_string(test::kTestDiscCallSection) + " ";
    const Ran ran = run(call + "--screenshot " + quoted(shot), KQ_GAME_TESTDISC_EXE);
    const Ran bare = run("--scene 15 --screenshot " + quoted(plain), KQ_GAME_TESTDISC_EXE);
    EXPECT_EQ(ran.code, 0);
    EXPECT_EQ(bare.code, 0);
    EXPECT_NE(ran.out.find("Debug call: script 0 section " + std::to_string(test::kTestDiscCallSection) +
                           "\ntext: Tamer / Hello\n"),
              std::string::npos)
        << ran.out;
    const auto png = test::read_png_rgba(shot.string());
    const auto map = test::read_png_rgba(plain.string());
    ASSERT_TRUE(png) << png.error().message;
    ASSERT_TRUE(map) << map.error().message;
    ASSERT_EQ(png->width, kWindowWidth);
    ASSERT_EQ(map->width, kWindowWidth);
    // Inside the box (x 30, y 162, 262 x 59) its frame and its two lines
    // differ from the map without it (the colours of this picture: a
    // regression guard); round it the two pictures agree.
    const auto at = [](const test::RgbaPicture& p, std::uint32_t x, std::uint32_t y) {
        return pixel(p.rgba, kWindowWidth, 3 * x + 1, 3 * y + 1);
    };
    for (const auto& [x, y, want] : std::vector<std::tuple<std::uint32_t, std::uint32_t, Pixel>>{
             {160, 163, {144, 217, 250, 255}},  // the top of the frame
             {160, 219, {144, 217, 250, 255}},  // its bottom
             {31, 190, {74, 159, 197, 255}},    // its left side
             {290, 190, {74, 159, 197, 255}},   // its right side
         }) {
        EXPECT_TRUE(near(at(*png, x, y), want)) << "(" << x << ", " << y << "): " << show(at(*png, x, y));
        EXPECT_FALSE(near(at(*map, x, y), want)) << "(" << x << ", " << y << ")";
    }
    // The speaker's name line in its colour above the text in white.
    int name = 0, text = 0;
    for (std::uint32_t y = 164; y < 192; ++y) {
        for (std::uint32_t x = 33; x < 120; ++x) {
            name += at(*png, x, y) == Pixel{255, 0, 255, 255} && y < 178 ? 1 : 0;
            text += at(*png, x, y) == Pixel{255, 255, 255, 255} && y >= 178 ? 1 : 0;
        }
    }
    EXPECT_GT(name, 40);
    EXPECT_GT(text, 40);
    for (const auto& [x, y] : std::vector<std::pair<std::uint32_t, std::uint32_t>>{
             {20, 170}, {300, 170}, {160, 150}, {160, 230}, {5, 230}, {314, 225}}) {
        EXPECT_EQ(at(*png, x, y), at(*map, x, y)) << "(" << x << ", " << y << ")";
    }
}

TEST_F(TestDiscRun, ACalledSectionGoesOnWithCrossUpToItsBattle) {
    const std::string call = "--scene 15 --call 0:" + std::to_string(test::kTestDiscCallSection) +
                             " --walk none:12,cross:1,none:100 --smoke 10";
    const Ran ran = run(call, KQ_GAME_TESTDISC_EXE);
    EXPECT_EQ(ran.code, 0);
    const std::size_t item = ran.out.find("Item 0x21 lies at tile (50, 45) (slot 0)\n");
    EXPECT_NE(ran.out.find("text: Tamer / Hello\n"), std::string::npos) << ran.out;
    EXPECT_LT(ran.out.find("text: Tamer / Hello\n"), item) << ran.out;
    // No NPC is on the map; the battle is set up all the same.
    const std::size_t setup = ran.out.find("Battle: setup on map 15: fighters [1, 255], ");
    EXPECT_LT(item, setup) << ran.out;
    EXPECT_NE(setup, std::string::npos) << ran.out;
    EXPECT_EQ(setup, ran.out.rfind("Battle: setup"));
    EXPECT_EQ(ran.out.find("Item 0x22"), std::string::npos);

    const Ran won = run(call + " --hour 5 --battle-result won", KQ_GAME_TESTDISC_EXE);
    EXPECT_EQ(won.code, 0);
    const std::size_t battle = won.out.find(
        "Battle: debug (Won) -> 05:20, happiness 52, discipline 50, tiredness 5, "
        "AfterBattle { daytime: 0, skip_daytime: 0 }\n");
    EXPECT_LT(won.out.find("Item 0x21 lies at tile (50, 45) (slot 0)\n"), battle) << won.out;
    EXPECT_NE(battle, std::string::npos) << won.out;
    EXPECT_LT(battle, won.out.find("Item 0x22 lies at tile (51, 45) (slot 1)\n")) << won.out;
    EXPECT_EQ(won.out.find("Battle: setup"), std::string::npos) << "the command line's outcome needs no fight";
}

// A called section names NPC 0 as its opponent and starts the battle; a
// strong partner wins it, and the section goes on after it to its end.
TEST_F(TestDiscRun, ACalledBattleIsFoughtOnTheFieldAndWon) {
    const Ran ran = run("--scene 15 --npcs --call 0:" + std::to_string(test::kTestDiscBattleSection) +
                            " --partner-stats 200,100,200,100,100,400 --moves 0 --smoke 3500",
                        KQ_GAME_TESTDISC_EXE);
    EXPECT_EQ(ran.code, 0) << ran.out;
    std::size_t at = 0;
    for (const std::string& line : {
             std::string("Battle: setup on map 15: fighters [1, 2], running [3, 4, 5], off the map [], "),
             // The battle's music: VELK's class gives font 30, which the
             // test disc's music archive does not hold.
             std::string("kq-game: music font 30 track 2: "),
             std::string("Map sounds: SB\n"),
             // The tamer stands on his start tile; two bystanders keep to
             // the screen until the intro's bound, the third runs off.
             std::string("Battle: the tamer stops at tile (53, 44) after 0 frames (his start tile)\n"),
             std::string("Battle: bystander 3 hidden after 600 frames\n"),
             std::string("Battle: bystander 5 hidden after 600 frames\n"),
             std::string("Battle: intro over after "),
             std::string(" frames; choose a command\n"),
             std::string(") uses Bite (move 0) on fighter "),
             std::string(" takes move 0 from fighter "),
             std::string(": fighter 1 faints\n"),
             std::string("Map sounds: ESALL bank 0\n"),
             std::string("Music: none\n"),  // the decided battle is silent
             // The results, counted up in their window: the opponent's 10
             // bits a point a frame, then the money's cue.
             // The gains are drawn from the game's random state, which the
             // battle's start advances too (a regression guard of this run).
             std::string("Battle: results: gains [0, 0, 0, 0, 0, 0], 10 bits, "),
             std::string("Sound: vab 8 value 22 "),
             std::string("Sound: vab 8 value 23 "),
             std::string("Battle: over (Won) after "),
             std::string("Music: font 1 track 0"),  // and the map's music comes back
             std::string("Battle: fought (Won) -> "),
             std::string("Item 0x23 lies at tile (52, 45) (slot 0)\n"),
         }) {
        const std::size_t next = ran.out.find(line, at);
        ASSERT_NE(next, std::string::npos) << "missing after " << at << ": " << line << "\n" << ran.out;
        at = next + line.size();
    }
    EXPECT_EQ(ran.out.find("fighter 0 faints"), std::string::npos) << ran.out;
}

// The same battle's HUD in the built program (the test disc plants the
// panel's gauge frames in magenta, its digits in yellow and the callouts'
// value bar in grey): early in the fight the partner's panel has slid in to
// its end place, its two gauge frames at x 206 .. 309 on rows 20 .. 27 and
// 32 .. 39, and the opponent just hit has its callout, the leader and rule
// in the callout green and the value bar tinted by its length (green 255,
// blue 128 on the grey texel).
TEST_F(TestDiscRun, ACalledBattleShowsThePartnersPanelAndTheOpponentsCallout) {
    const fs::path shot = dir / "hud.png";
    const Ran ran = run("--scene 15 --npcs --call 0:" + std::to_string(test::kTestDiscBattleSection) +
                            " --partner-stats 200,100,200,100,100,400 --moves 0 --walk none:250,select:1,none:400"
                            " --smoke 310 --screenshot " +
                            quoted(shot),
                        KQ_GAME_TESTDISC_EXE);
    ASSERT_EQ(ran.code, 0) << ran.out;
    ASSERT_NE(ran.out.find(" takes move 0 from fighter 0: Hit\n"), std::string::npos) << ran.out;
    EXPECT_EQ(ran.out.find("faints"), std::string::npos) << "the opponent still stands" << ran.out;
    const auto png = test::read_png_rgba(shot.string());
    ASSERT_TRUE(png) << png.error().message;
    const auto at = [&](std::uint32_t x, std::uint32_t y) {
        return pixel(png->rgba, kWindowWidth, 3 * x + 1, 3 * y + 1);
    };
    const Pixel frame{255, 0, 255, 255};
    for (const std::uint32_t y : {20u, 27u, 32u, 39u}) {
        EXPECT_EQ(at(207, y), frame) << "gauge frame row " << y;
    }
    EXPECT_NE(at(207, 30), frame) << "between the rows (the map, or a callout over it)";
    EXPECT_NE(at(205, 35), frame) << "left of the frame";
    EXPECT_EQ(at(290, 34), (Pixel{255, 255, 0, 255})) << "a digit of the lower row";
    std::size_t bar = 0, rule = 0;
    for (std::uint32_t y = 0; y < 240; ++y) {
        for (std::uint32_t x = 0; x < 320; ++x) {
            const Pixel p = at(x, y);
            bar += p[1] == 255 && p[2] == 132 && p[0] >= 132;
            rule += p == Pixel{10, 180, 10, 255};
        }
    }
    EXPECT_GT(bar, 10u) << "the value bar";
    EXPECT_GE(rule, 54u) << "the leader and the rule";
}

// The player's side of the same battle: once the intro is over, two Lefts
// and Cross call a command (the cursor wraps past the last to flee, then
// to 2), Circle opens the item box, two Crosses use the test disc's battle
// item, which the tamer throws and which lands, and Right and Cross take
// the flee command: 20 frames on the screen fades out, and the fight closes
// as fled. A partner of offense 1 keeps the fight going meanwhile.
TEST_F(TestDiscRun, TheTamerCommandsThrowsAnItemAndFlees) {
    const std::string walk =
        "none:700,left:1,none:3,left:1,none:3,cross:1,none:40,circle:1,none:40,cross:1,none:30,cross:1,"
        "none:150,right:1,none:3,cross:1,none:300";
    const Ran ran = run("--scene 15 --npcs --call 0:" + std::to_string(test::kTestDiscBattleSection) + " --item " +
                            fmt::format("0x{:x}", test::kTestDiscBattleItem) +
                            "=1 --partner-stats 200,100,1,100,100,400 --walk " + walk + " --smoke 1400",
                        KQ_GAME_TESTDISC_EXE);
    EXPECT_EQ(ran.code, 0) << ran.out;
    EXPECT_TRUE(test::in_order(ran.out, {
                                            "Battle: intro over after ",
                                            ": command 0x07 ",
                                            "Battle: the item box\n",
                                            fmt::format("Battle: throws item 0x{:02x}\n", test::kTestDiscBattleItem),
                                            fmt::format(": item 0x{:02x} lands: ", test::kTestDiscBattleItem),
                                            ": command 0x01 ",
                                            "Battle: fleeing, the screen fades out\n",
                                            "Battle: over (Fled) after ",
                                        }));
    EXPECT_EQ(ran.out.find("Battle: over (Won)"), std::string::npos) << ran.out;
}

// The scene's requests of MAPHEAD section 46 in the built program: NPC slot
// 0 is loaded, the partner event is said and ends its wait, scene event 53
// opens the clear-data save prompt, whose "no" ends the section's wait on
// it, and the section runs on to its item.
TEST_F(TestDiscRun, ACalledSectionsRequestsReachTheSceneAndItsWaitsEnd) {
    const std::string call = "--scene 15 --call 0:" + std::to_string(test::kTestDiscRequestSection) +
                             " --walk none:20,down:1,none:3,cross:1,none:30 --smoke 40";
    const Ran ran = run(call, KQ_GAME_TESTDISC_EXE);
    EXPECT_EQ(ran.code, 0);
    std::size_t at = 0;
    for (const std::string line : {
             "script: NPC slot 0 = type 1\n",
             "Partner routine: event 0 on map 15; the partner's routines are not built yet\n",
             "Ending: the clear-data save menu\n",
             "Ending: clear save declined\n",
             "Item 0x23 lies at tile (52, 45) (slot 0)\n",
         }) {
        const std::size_t found = ran.out.find(line, at);
        EXPECT_NE(found, std::string::npos) << line << ran.out;
        if (found != std::string::npos) at = found + line.size();
    }
}

// MAPHEAD section 47's toilet walk in the built program: the partner goes to
// map 15's toilet, uses it, and only then does the section place its item.
TEST_F(TestDiscRun, ACalledToiletWalkEndsBeforeItsSectionGoesOn) {
    const std::string call = "--scene 15 --call 0:" + std::to_string(test::kTestDiscToiletSection) + " --smoke 600";
    const Ran ran = run(call, KQ_GAME_TESTDISC_EXE);
    EXPECT_EQ(ran.code, 0);
    std::size_t at = 0;
    for (const std::string line : {
             "Toilet: the partner goes (-281, 652, -176, 1306)\n",
             "Toilet: used (",
             "Item 0x24 lies at tile (53, 45) (slot 0)\n",
         }) {
        const std::size_t found = ran.out.find(line, at);
        EXPECT_NE(found, std::string::npos) << line << ran.out;
        if (found != std::string::npos) at = found + line.size();
    }
}

TEST_F(TestDiscRun, AFieldSceneContinuesASave) {
    save::Save save;
    save.state.game.partner.kind = test::kTestDiscCreatureType;
    save.state.game.partner.hp = 33;
    save.state.game.partner.max_hp = 40;
    // A partner that lives: the needs run from the first field frame.
    save.state.game.partner.lifetime = 360;
    save.state.game.trail = {15, 15, 2, 0};
    save.tamer = {{300, 0, 100}, 0};
    save.partner = {{300, 0, 300}, 2048};
    ASSERT_TRUE(save_file::write_save(dir / "saves" / "slot1.json", save));
    const Ran ran = run("--load " + quoted(dir / "saves" / "slot1.json") + " --npcs --smoke 3", KQ_GAME_TESTDISC_EXE);
    EXPECT_EQ(ran.code, 0);
    EXPECT_EQ(ran.out,
              "NPC 0: 1 at (100, 0, 300), script 21, AI 0\n"
              "NPC 1: 2 at (-200, 0, 600), script 22, AI 1\n"
              "NPC 2: 1 at (500, 0, 200), script 23, AI 2\n"
              "NPC 3: 153 at (-100, 0, 500), script 24, AI 0\n"
              "Map sounds: ESALL bank 0\n"
              "Partner: HP 33/40, MP 0/0, offense 0, defense 0, speed 0, brains 0\n" +
                  scene_caption(2) + "Music: font 1 track 0 (muted)\n" +
                  "Partner: Hungry at 08:00 (condition 0x0c, happiness 0, discipline 0)\n");
}

// The field scene's picture is 320 x 240, shown at three times its size:
// picture pixel (x, y) covers window pixels (3x .. 3x + 2, 3y .. 3y + 2).
// On map 15 at exit 0 the tamer stands on the reference point, the
// background's centre pixel (192, 64), so the entry scroll is (32, 0); the
// partner PAL stands 200 units behind it. The map's objects lie one between
// the two (over the partner's left side), one far behind both (around the
// tamer's feet); see test_disc.hpp.
TEST_F(TestDiscRun, TheFieldScenesPictureSortsTheFiguresAgainstTheMapObjects) {
    const fs::path shot = dir / "scene.png";
    const Ran ran = run("--scene 15 --partner PAL --screenshot " + quoted(shot));
    EXPECT_EQ(ran.code, 0);
    std::string caption = kSceneCaption;
    caption.replace(caption.find("{}"), 2, "0");
    caption.replace(caption.find("VELK"), 4, "PAL");
    EXPECT_EQ(ran.out, matched +
                           "Map sounds: ESALL bank 0\n"
                           "Partner: HP 0/0, MP 0/0, offense 0, defense 0, speed 0, brains 0\n" +
                           caption + "Music: font 1 track 0 (muted)\n" + "Screenshot at frame 30 -> " + shot.string() +
                           "\n");
    const auto png = test::read_png_rgba(shot.string());
    ASSERT_TRUE(png) << png.error().message;
    ASSERT_EQ(png->width, kWindowWidth);
    ASSERT_EQ(png->height, kWindowHeight);

    const test::RgbaPicture map = test::test_disc_map_picture(0);
    const auto background = [&](std::uint32_t x, std::uint32_t y) {
        Pixel p = pixel(map.rgba, map.width, x + 32, y);
        if (p[3] == 0) p = {0, 0, 0, 255};  // no cell: black
        return p;
    };
    const Pixel in_front = {255, 132, 0, 255};                  // object 0: 0x021f widened
    const Pixel behind = pixel(map.rgba, map.width, 266, 100);  // object 1: the map palette's index 7
    const Pixel tamer = {255, 255, 255, 255};
    // PAL turns to face the tamer, toward the camera: its left half on the left.
    const Pixel partner_left = {255, 255, 0, 255};
    const Pixel partner_right = {0, 255, 255, 255};
    const struct {
        const char* what;
        std::uint32_t x, y;
        Pixel want;
    } probes[] = {
        {"background, left of the block edge at pixel 64", 30, 10, background(30, 10)},
        {"background, right of it", 34, 10, background(34, 10)},
        {"background, the right cell", 300, 100, background(300, 100)},
        {"background, the empty middle cell", 120, 60, background(120, 60)},
        {"below the background", 160, 200, {0, 0, 0, 255}},
        {"the partner above the object in front", 151, 36, partner_left},
        {"the object in front hides the partner", 152, 44, in_front},
        {"the object in front beside the partner", 145, 44, in_front},
        {"the partner beside the object in front", 167, 44, partner_right},
        {"the tamer in front of the partner", 160, 45, tamer},
        {"the tamer in front of the object behind", 160, 61, tamer},
        {"the object behind, left of the tamer", 152, 66, behind},
        {"the object behind, right of the tamer", 168, 66, behind},
        {"the object behind, below the tamer's feet", 160, 70, behind},
    };
    for (const auto& p : probes) {
        for (std::uint32_t d = 0; d < 9; ++d) {
            const std::uint32_t wx = 3 * p.x + d % 3;
            const std::uint32_t wy = 3 * p.y + d / 3;
            const Pixel got = pixel(png->rgba, kWindowWidth, wx, wy);
            EXPECT_TRUE(near(got, p.want)) << p.what << ": picture (" << p.x << ", " << p.y << ") at window (" << wx
                                           << ", " << wy << "): " << show(got) << " instead of " << show(p.want);
        }
    }
}

// F5 (the walk's save word) saves the field scene while no script runs;
// the save reads back as JSON, and a run continued from it shows the same
// scene and saves the same state but for the clock and the play time.
TEST_F(TestDiscRun, TheFieldSceneSavesAndContinuesTheSave) {
    const fs::path first = dir / "saves" / "slot1.json";
    const std::string head = matched +
                             "Map sounds: ESALL bank 0\n"
                             "Partner: HP 0/0, MP 0/0, offense 0, defense 0, speed 0, brains 0\n" +
                             scene_caption(0) + "Music: font 1 track 0 (muted)\n";
    const Ran ran = run("--scene 15 --save-file " + quoted(first) +
                        " --money 1234 --item 0x26=3 --hour 9 --walk none:5,save:1,none:5 --smoke 40");
    EXPECT_EQ(ran.code, 0);
    auto saved = save_file::read_save(first);
    ASSERT_TRUE(saved) << saved.error().message;
    const game_state::Clock& clock = saved->state.game.clock;
    EXPECT_EQ(ran.out, head + fmt::format("Saved {}: map 15, day {} {:02}:{:02}\n", first.string(), clock.day,
                                          clock.hour, clock.minute));
    EXPECT_EQ(clock.hour, 9);
    EXPECT_EQ(saved->state.game.money, 1234);
    EXPECT_EQ(saved->state.game.inventory.count_of(0x26), 3);
    EXPECT_EQ(saved->state.game.trail.screen, 15);
    EXPECT_EQ(saved->main_state, 1);
    EXPECT_FALSE(fs::exists(dir / "saves" / "slot1.json.bak"));

    // Python's json module reads it, its keys in their order.
    const Ran keys =
        main::run_shell("python3 -c 'import json, sys; print(list(json.load(open(sys.argv[1]))))' " + quoted(first));
    EXPECT_EQ(keys.code, 0);
    EXPECT_EQ(keys.out,
              "['version', 'tamer_name', 'partner_name', 'tamer', 'partner', 'state', 'tamer_path', 'main_state']\n");

    // Continued, with a quick save of its own elsewhere.
    const fs::path second = dir / "again" / "slot1.json";
    const Ran again =
        run("--load " + quoted(first) + " --save-file " + quoted(second) + " --walk none:5,save:1,none:5 --smoke 40");
    EXPECT_EQ(again.code, 0);
    auto resaved = save_file::read_save(second);
    ASSERT_TRUE(resaved) << resaved.error().message;
    const game_state::Clock& later = resaved->state.game.clock;
    EXPECT_EQ(again.out, head + fmt::format("Saved {}: map 15, day {} {:02}:{:02}\n", second.string(), later.day,
                                            later.hour, later.minute));
    save::State expected = saved->state;
    expected.game.clock = later;
    // The partner's needs ran on: its record, the triggers they keep and the
    // random state they draw on follow them.
    expected.game.partner = resaved->state.game.partner;
    expected.triggers = resaved->state.triggers;
    expected.game.rng = resaved->state.game.rng;
    expected.game.tamer_level = resaved->state.game.tamer_level;
    EXPECT_EQ(resaved->state, expected);
}

TEST_F(TestDiscRun, StartUpFailuresOfTheFieldScene) {
    const std::pair<std::string, std::string> cases[] = {
        {"--scene 15 --walk up:60,left --smoke 1",
         "Map sounds: ESALL bank 0\nkq-game: walk step left is not PAD:TICKS\n"},
        {"--scene 15 --tamer-at 100 --smoke 1", "kq-game: --tamer-at expects X,Z\n"},
        {"--scene 15 --exit 10 --smoke 1", "kq-game: exit must be 0..9\n"},
        {"--scene 15 --moves 5 --smoke 1",
         "Map sounds: ESALL bank 0\nkq-game: the partner cannot learn move 5; its moves are 0, 21\n"},
    };
    for (const auto& [args, out] : cases) {
        const Ran ran = run(args, KQ_GAME_TESTDISC_EXE);
        EXPECT_EQ(ran.code, 1) << args;
        EXPECT_EQ(ran.out, out) << args;
    }
}

// ---------------------------------------------------------------------------
// The model viewer.

TEST(ModelSlot, TypeZeroIsTheTamerUnlessTold) {
    const struct {
        std::uint16_t type;
        std::optional<std::string> slot;
        std::optional<zendrak::TexturePlacement> placement;
    } cases[] = {
        {0, std::nullopt, world::kTamerPlacement},
        {2, std::nullopt, world::kPartnerPlacement},
        {0, "partner", world::kPartnerPlacement},
        {179, "tamer", world::kTamerPlacement},
        {2, "other", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto placement = model_slot(c.type, c.slot);
        ASSERT_EQ(placement.has_value(), c.placement.has_value()) << c.type;
        if (placement) {
            EXPECT_EQ(placement->bits, c.placement->bits) << c.type;
        } else {
            EXPECT_EQ(placement.error().message, "unknown slot other");
        }
    }
}

struct ModelViewer : ::testing::Test {
    TempDir dir{"model-view"};
    LaunchOptions options;

    Result<ModelView> view(const std::vector<std::string>& args) {
        test::DiscBuilder builder = test::test_disc_builder();
        OpenedDisc disc = open_built_disc(dir, builder, args, options);
        return build_model_view(options, disc);
    }
};

// The caption, the animation handed over and whether the turntable spins.
TEST_F(ModelViewer, CaptionAnimationAndSpin) {
    const struct {
        std::vector<std::string> args;
        std::string caption;
        bool animate;
        std::uint8_t animation;
        bool spin;
    } cases[] = {
        {{"--model", "VIEWER", "--hidden"},
         "/CHDAT/MMD0/VIEWER.MMD • animation 0 (Up/Down) at 50/3 Hz • 1 bones • 2 triangles • unlit",
         true,
         0,
         false},
        {{"--model", "1", "--anim", "none", "--hidden"},
         "/CHDAT/MMD0/VELK.MMD • rest pose • 3 bones • 12 triangles • unlit",
         false,
         0,
         false},
        {{"--model", "viewer", "--anim", "1", "--smoke", "3", "--show"},
         "/CHDAT/MMD0/VIEWER.MMD • animation 1 (Up/Down) at 50/3 Hz • 1 bones • 2 triangles • unlit",
         true,
         1,
         true},
    };
    for (const auto& c : cases) {
        const auto v = view(c.args);
        ASSERT_TRUE(v) << v.error().message;
        EXPECT_EQ(v->caption, c.caption);
        EXPECT_EQ(v->pending.animate, c.animate) << c.caption;
        EXPECT_EQ(v->pending.animation, c.animation) << c.caption;
        EXPECT_EQ(v->pending.spin, c.spin) << c.caption;
        EXPECT_EQ(v->pending.model.player.state, c.animate ? anim::kStatePlaying : anim::kStateIdle) << c.caption;
    }
}

// The slot places the texture; --ticks steps the animation before it is
// shown (animation 1 turns the root about y from its first frame on).
TEST_F(ModelViewer, SlotAndTicks) {
    const auto partner = view({"--model", "VIEWER", "--hidden"});
    ASSERT_TRUE(partner) << partner.error().message;
    EXPECT_EQ(partner->pending.model.objects.objects[0].primitives[0].words[0] >> 16, 0x7a01u);
    const auto tamer = view({"--model", "VIEWER", "--slot", "tamer", "--anim", "1", "--ticks", "15", "--hidden"});
    ASSERT_TRUE(tamer) << tamer.error().message;
    EXPECT_EQ(tamer->pending.model.objects.objects[0].primitives[0].words[0] >> 16, 0x7a00u);
    EXPECT_EQ(tamer->pending.model.player.frame, 16);
    EXPECT_NE(tamer->pending.model.player.poses[0].rotation.y(), 0);
    const auto unstepped = view({"--model", "VIEWER", "--anim", "1", "--hidden"});
    ASSERT_TRUE(unstepped) << unstepped.error().message;
    EXPECT_EQ(unstepped->pending.model.player.frame, 1);
    EXPECT_EQ(unstepped->pending.model.player.poses[0].rotation.y(), 0);
}

TEST_F(ModelViewer, Refusals) {
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--model", "VIEWER", "--slot", "other", "--hidden"}, "unknown slot other"},
        {{"--model", "NOBODY", "--hidden"}, "no zendrak type NOBODY (0..180 or a file name)"},
        {{"--model", "VIEWER", "--anim", "2", "--hidden"}, "animation 2 is an empty slot"},
        {{"--model", "VIEWER", "--anim", "9", "--hidden"}, "animation 9 outside the 3-entry table"},
        {{"--model", "T9", "--hidden"}, "disc file /CHDAT/MMD0/T9.MMD not found"},
    };
    for (const auto& [args, message] : cases) {
        const auto v = view(args);
        ASSERT_FALSE(v) << args[1];
        EXPECT_EQ(v.error().message, message);
    }
}

// The built program shows the square's four colours where the model must
// cover the window, facing the camera, and the clear colour around it.
TEST_F(TestDiscRun, TheModelViewerShowsTheCreature) {
    const std::string caption =
        "Zendrak World on the kq engine • /CHDAT/MMD0/VIEWER.MMD • animation 0 (Up/Down) at 50/3 Hz • 1 bones • 2 "
        "triangles • unlit • Esc: exit\n";
    const fs::path shot = dir / "model.png";
    const Ran ran = run("--model VIEWER --screenshot " + quoted(shot));
    EXPECT_EQ(ran.code, 0);
    EXPECT_EQ(ran.out, matched + caption + "Screenshot at frame 30 -> " + shot.string() + "\n");
    const auto png = test::read_png_rgba(shot.string());
    ASSERT_TRUE(png) << png.error().message;
    ASSERT_EQ(png->width, kWindowWidth);
    ASSERT_EQ(png->height, kWindowHeight);
    const auto colour = [](std::uint16_t c) {
        const auto rgba = tim::color_to_rgba(c);
        return Pixel{rgba[0], rgba[1], rgba[2], 255};
    };
    const Pixel clear = {9, 10, 14, 255};
    const std::pair<std::pair<std::uint32_t, std::uint32_t>, Pixel> probes[] = {
        {{380, 260}, colour(test::kTestDiscViewerColours[0])},
        {{580, 260}, colour(test::kTestDiscViewerColours[1])},
        {{380, 460}, colour(test::kTestDiscViewerColours[2])},
        {{580, 460}, colour(test::kTestDiscViewerColours[3])},
        {{470, 350}, colour(test::kTestDiscViewerColours[0])},
        {{490, 370}, colour(test::kTestDiscViewerColours[3])},
        {{0, 0}, clear},
        {{959, 0}, clear},
        {{0, 719}, clear},
        {{959, 719}, clear},
        {{480, 40}, clear},
        {{480, 680}, clear},
        {{100, 360}, clear},
        {{860, 360}, clear},
    };
    for (const auto& [at, want] : probes) {
        const Pixel got = pixel(png->rgba, kWindowWidth, at.first, at.second);
        EXPECT_TRUE(near(got, want)) << "window (" << at.first << ", " << at.second << "): " << show(got)
                                     << " instead of " << show(want);
    }
}

TEST_F(TestDiscRun, ModelViewerRunsAndRefusals) {
    const Ran rest = run("--model VIEWER --anim none --smoke 3");
    EXPECT_EQ(rest.code, 0);
    EXPECT_EQ(rest.out, matched +
                            "Zendrak World on the kq engine • /CHDAT/MMD0/VIEWER.MMD • rest pose • 1 bones • 2 "
                            "triangles • unlit • Esc: exit\n");
    const std::pair<std::string, std::string> refusals[] = {
        {"--model VIEWER --slot other --smoke 3", "kq-game: unknown slot other\n"},
        {"--model NOBODY --smoke 3", "kq-game: no zendrak type NOBODY (0..180 or a file name)\n"},
    };
    for (const auto& [args, out] : refusals) {
        const Ran ran = run(args);
        EXPECT_EQ(ran.code, 1) << args;
        EXPECT_EQ(ran.out, matched + out) << args;
    }
}

TEST_F(TestDiscRun, TheGameMenusFoodIsHeldOutAndEaten) {
    // Circle opens the menu, Cross takes the item entry, then Cross on the
    // box's first slot and on "use"; the partner comes, the tamer holds the
    // food out and the partner eats it.
    const Ran ran =
        run("--scene 15 --item 0x26=1 --walk circle:1,none:6,cross:1,none:12,cross:1,none:6,cross:1,none:6,"
            "cross:1,none:150 --smoke 600",
            KQ_GAME_TESTDISC_EXE);
    EXPECT_EQ(ran.code, 0) << ran.out;
    std::size_t at = 0;
    for (const std::string_view line : {"Menu: opened at ", "Menu: Item\n", "Items: use 0x26\n",
                                        "Feed: item 0x26 held out\n", "Feed: ate 0x26 (energy ", "Item 0x26: HP "}) {
        const std::size_t found = ran.out.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << " after " << at << " in\n" << ran.out;
        at = found + line.size();
    }
}

}  // namespace
}  // namespace kq::main
