// The title render system on the test disc's data set: what the screen and
// overlay sprites show for each state, drawn again only when what they show
// changed, and the veil's darkness.
#include <gtest/gtest.h>

#include "engine/render.hpp"
#include "engine/time.hpp"
#include "formats/text/text.hpp"
#include "game/main/title_build.hpp"
#include "game/scene_view/fade.hpp"
#include "game/story/title_view.hpp"
#include "game/test_disc_data.hpp"
#include "support/error_text.hpp"
#include "support/temp_dir.hpp"

namespace kq::title_view {
namespace {

using test::error_of;

// Holds a world with the title's data, run and clock as resources, built on the test disc's data
// set with its save file inside a temporary directory. No schedule runs here: a test sets the
// run's state by hand and then calls render(), so each redraw can be tied to one change.
struct TitleRender : ::testing::Test {
    void SetUp() override {
        const std::vector<std::string> args = {"--save-file", (dir / "slot1.json").string()};
        auto parsed = main::parse_args(args, main::base_paths(dir.path()));
        ASSERT_TRUE(parsed && main::check_options(*parsed));
        auto data = test::load_test_disc_data();
        ASSERT_TRUE(data) << data.error().message;
        auto built = main::build_title_on(*parsed, std::move(*data));
        ASSERT_TRUE(built) << built.error().message;
        world.insert_resource(std::move(built->data));
        world.insert_resource(std::move(built->run));
        world.insert_resource(engine::Time{});
        ASSERT_EQ(error_of(spawn_title_view(world)), "ok");
    }
    // Writes made through this reference do not mark the resource as changed. A redraw seen after
    // one must therefore come from the render system comparing what is shown, not from a change
    // flag.
    TitleRun& run() { return world.resource_mut<TitleRun>().bypass_change_detection(); }
    main::GameData& data() { return world.resource_mut<main::GameData>().bypass_change_detection(); }

    // Finds the sprite by its marker; if several matched, the last would win. With none, the
    // expectation fails and a default handle comes back, so the test still runs on.
    template <typename Marker>
    engine::Handle<engine::Image> image_of() {
        std::optional<engine::Handle<engine::Image>> handle;
        for (auto [sprite] : world.query<const engine::Sprite, engine::With<Marker>>()) handle = sprite.image;
        EXPECT_TRUE(handle);
        return handle.value_or(engine::Handle<engine::Image>{});
    }
    const engine::Image& image(engine::Handle<engine::Image> h) { return *engine::assets<engine::Image>(world).get(h); }
    // The tests compare this number to tell a picture drawn again from one left alone, which equal
    // pixels could not show.
    std::uint64_t version(engine::Handle<engine::Image> h) { return engine::assets<engine::Image>(world).version(h); }
    // The assertion leaves only this helper when it fails; the calling test continues.
    void render() { ASSERT_EQ(error_of(title_render_system(world)), "ok"); }

    // Declared before the world, so it is destroyed after it and the directory outlives everything
    // the world holds.
    test::TempDir dir{"title-render"};
    engine::World world;
};

TEST_F(TitleRender, TheLandingIsDrawnAgainOnlyWhenItsCaptionBlinks) {
    const auto screen = image_of<TitleScreen>();
    auto& landing = std::get<Landing>(run().state);
    landing.timer.prompt_visible = true;
    render();
    EXPECT_EQ(image(screen).data, landing_backdrop(run().vram, true).value());
    const std::uint64_t drawn = version(screen);
    render();
    render();
    EXPECT_EQ(version(screen), drawn) << "nothing changed: nothing drawn";
    landing.timer.prompt_visible = false;
    landing.timer.countdown = 7;  // not drawn: the countdown does not show
    render();
    EXPECT_GT(version(screen), drawn);
    EXPECT_EQ(image(screen).data, landing_backdrop(run().vram, false).value());
    const std::uint64_t hidden = version(screen);
    // Only the countdown moves, 7 to 6, with the caption still hidden, so the version must stay.
    landing.timer.countdown = 6;
    render();
    EXPECT_EQ(version(screen), hidden);
}

TEST_F(TitleRender, TheVeilFollowsTheRun) {
    std::optional<engine::Entity> veil;
    for (auto [e] : world.query<engine::Entity, engine::With<TitleVeil>>()) veil = e;
    ASSERT_TRUE(veil);
    for (const std::uint8_t level : {0, 64, 128, 160}) {
        run().veil = level;
        render();
        // Level 64 gives 0.5 and 128 gives 1.0; 160, the level at the hand-over to the scene,
        // would give 1.25 and is capped at 1.
        EXPECT_FLOAT_EQ(world.get<engine::Sprite>(*veil)->color.a, std::min(level / 128.0f, 1.0f)) << int{level};
        EXPECT_EQ(world.get<engine::Sprite>(*veil)->color.r, 0.0f);
    }
}

TEST_F(TitleRender, TheMenuOverTheBackdrop) {
    ASSERT_EQ(error_of(open_main_menu(run(), data())), "ok");
    auto& menu = std::get<main_menu::MainMenu>(run().state);
    menu.step(run().images.tables, data().font, 0);  // screen 0 entered
    const auto screen = image_of<TitleScreen>();
    render();
    // The expected picture is built in layers: the backdrop first, then the menu drawn into that
    // same buffer.
    auto want = compose_backdrop(run().vram).value();
    ASSERT_EQ(error_of(menu.render_into(run().images.tables, data().font, &want, run().icons)), "ok");
    EXPECT_EQ(image(screen).data, want);
    const std::uint64_t drawn = version(screen);
    render();
    EXPECT_EQ(version(screen), drawn);
    menu.step(run().images.tables, data().font, 0x4000);  // the cursor moves
    render();
    EXPECT_GT(version(screen), drawn);
}

TEST_F(TitleRender, TheTalksWindowAndTheNamingScreenOnTheOverlay) {
    const auto overlay = image_of<TitleOverlay>();
    NewGame game;
    TalkWindow window;
    window.rect = {30, 162, 262, 59};
    window.box.open_frames = 5;
    window.lines = {text::ascii_to_sjis("LINE")};
    game.window = window;
    run().state = game;
    render();
    const engine::Image& shown = image(overlay);
    // Four bytes a pixel in rows of 320, alpha last: (100, 200) reads byte (200 * 320 + 100) * 4 +
    // 3 = 256403.
    const auto alpha = [&](std::uint32_t x, std::uint32_t y) { return shown.data[(std::size_t{y} * 320 + x) * 4 + 3]; };
    EXPECT_EQ(alpha(10, 10), 0) << "clear above the window";
    EXPECT_NE(alpha(100, 200), 0) << "the window";
    EXPECT_EQ(alpha(310, 200), 0) << "clear right of it";
    // The screen behind shows the backdrop for the elder to stand on.
    EXPECT_EQ(image(image_of<TitleScreen>()).data, compose_backdrop(run().vram).value());

    // The talk's window is still set, yet the expected overlay holds the naming screen alone:
    // naming takes precedence.
    std::get<NewGame>(run().state).naming = naming::new_entry(text::ascii_to_sjis("AB"), 0);
    render();
    font::TextLayer layer;
    EXPECT_EQ(image(overlay).data, naming::render(*std::get<NewGame>(run().state).naming, data().naming_tables, layer,
                                                  naming::NamingWindow{{15, 29, 290, 138}, false}, data().font));
    // Without naming tables the frame fails and the picture stays.
    const std::uint64_t drawn = version(overlay);
    data().naming_tables = {};
    // Changes what the naming screen shows, so that a redraw is due; an unchanged screen could be
    // skipped without needing the tables.
    std::get<NewGame>(run().state).naming->count = 1;
    // Called directly because render() asserts success.
    EXPECT_EQ(error_of(title_render_system(world)), "no naming tables");
    EXPECT_EQ(version(overlay), drawn);
}

TEST_F(TitleRender, AMoviesFrame) {
    testing::internal::CaptureStdout();
    auto play = start_movie(data(), 2, BackToLanding{});
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(play);
    run().state = std::move(*play);
    // One tick of the run gives the movie a current picture before anything is rendered.
    ASSERT_EQ(error_of(run_title(world)), "ok");
    world.apply_commands();
    render();
    const engine::Image& shown = image(image_of<TitleScreen>());
    // The screen's image takes on the movie's own size.
    EXPECT_EQ(shown.width, test::kTestDiscMovieWidth);
    EXPECT_EQ(shown.height, test::kTestDiscMovieHeight);
    EXPECT_EQ(shown.data, std::get<MoviePlay>(run().state).picture);
}

}  // namespace
}  // namespace kq::title_view
