// The title chain run frame by frame on an engine world with the test disc's
// data set and scripted pad words: the landing's timeouts, the movies, the
// main menu's Continue and deletion, the new-game talk with its namings and
// the hand-overs to the field scene.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "engine/render.hpp"
#include "engine/time.hpp"
#include "formats/psx/vram.hpp"
#include "formats/state/save_file.hpp"
#include "formats/text/text.hpp"
#include "game/main/title_build.hpp"
#include "game/scene_view/fade.hpp"
#include "game/scene_view/map_scene.hpp"
#include "game/story/title_view.hpp"
#include "game/story/title_world.hpp"
#include "game/test_disc_data.hpp"
#include "support/error_text.hpp"
#include "support/str_builder.hpp"
#include "support/temp_dir.hpp"
#include "support/test_disc_first_map.hpp"

namespace kq::title_view {
namespace {

namespace fs = std::filesystem;
using test::error_of;

constexpr std::uint16_t kStart = 0x800;
constexpr std::uint16_t kCross = 0x40;

// The frame on which the landing reports its timeout: the countdown of 600
// starts the darkening on frame 600, which then counts 40 frames.
constexpr int kTimeoutFrame = 639;

// The sound values of a test-disc movie: its tone in whole audio sectors.
std::uint64_t movie_samples() {
    const auto tone = test::test_tone(37800, 2, 0.2);
    const std::uint64_t per_sector = test::kXaSamplesPerSector;
    return (tone.size() + per_sector - 1) / per_sector * per_sector;
}

struct Chain : TitleWorld {
    Chain() : TitleWorld("title-chain") {}
};

struct TitleChain : ::testing::Test, Chain {};

// A save on map 15 at exit 2, day 3, 14:05, of the test disc's partner.
save::Save map15_save(std::uint8_t main_state = 0) {
    save::Save s;
    s.tamer_name = text::ascii_to_sjis("ROY");
    s.partner_name = text::ascii_to_sjis("KIP");
    s.state.game.partner.kind = test::kTestDiscCreatureType;
    s.state.game.trail = {15, 15, 2, 0};
    s.state.game.clock.day = 3;
    s.state.game.clock.hour = 14;
    s.state.game.clock.minute = 5;
    s.main_state = main_state;
    return s;
}

TEST_F(TitleChain, WithoutMoviesTheTimeoutRestartsTheLanding) {
    build({"--no-movies"});
    frames(kTimeoutFrame - 1);
    EXPECT_EQ(take_out(), "");
    ASSERT_TRUE(std::holds_alternative<Landing>(run().state));
    const std::uint16_t blink = std::get<Landing>(run().state).timer.blink_phase;
    frames(1);
    EXPECT_EQ(take_out(), "Landing: timeout -> movie 0 (skipped), landing again\n");
    // A fresh 600-frame countdown with a fresh 41-step fade; the caption's
    // blink goes on where it was.
    title::LandingTimer fresh = title::new_landing_timer(600);
    fresh.blink_phase = blink;
    EXPECT_EQ(std::get<Landing>(run().state).timer, fresh);
    EXPECT_EQ(std::get<Landing>(run().state).timer.fade, title::FadeRamp::brightening());
    frames(kTimeoutFrame);
    EXPECT_EQ(take_out(), "Landing: timeout -> movie 0 (skipped), landing again\n");
    EXPECT_TRUE(errors.empty());
}

TEST_F(TitleChain, WithMoviesTheTimeoutPlaysMovieZeroAndTheLandingReturns) {
    build();
    frames(kTimeoutFrame);
    EXPECT_EQ(take_out(), fmt::format("Landing: timeout -> movie 0, then the landing again\n"
                                      "Movie 0: 40 frames, {} audio samples at 37800 Hz\n",
                                      movie_samples()));
    ASSERT_TRUE(std::holds_alternative<MoviePlay>(run().state));
    EXPECT_TRUE(std::holds_alternative<BackToLanding>(std::get<MoviePlay>(run().state).next));
    // The last frame completes on the movie's sector 43: it shows on tick 15
    // (45 / 150 s), and the movie ends there.
    frames(14);
    EXPECT_EQ(take_out(), "");
    frames(1);
    EXPECT_EQ(take_out(), "Movie 0: ended at frame 40 after 15 ticks\n");
    ASSERT_TRUE(std::holds_alternative<Landing>(run().state));
    EXPECT_EQ(std::get<Landing>(run().state).timer.countdown, 600);
    EXPECT_TRUE(errors.empty());
}

TEST_F(TitleChain, StartEndsMoviesZeroToTwoOnItsFrameButNeverMovieThree) {
    build();
    for (std::size_t m = 0; m < 3; ++m) {
        SCOPED_TRACE(m);
        testing::internal::CaptureStdout();
        auto play = start_movie(data(), m, BackToLanding{});
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  fmt::format("Movie {}: 40 frames, {} audio samples at 37800 Hz\n", m, movie_samples()));
        ASSERT_TRUE(play) << play.error().message;
        run().state = std::move(*play);
        walk({{kStart, 1}});
        frames(1);
        // Tick 1 shows the second frame (completed on sector 2, below 3).
        EXPECT_EQ(take_out(), fmt::format("Movie {}: ended at frame 2 after 1 ticks\n", m));
        EXPECT_TRUE(std::holds_alternative<Landing>(run().state));
    }
    // Movie 3 is the ending's: the chain afresh plays it first.
    testing::internal::CaptureStdout();
    ASSERT_EQ(error_of(return_to_landing(world, true)), "ok");
    EXPECT_EQ(
        testing::internal::GetCapturedStdout(),
        fmt::format("Ending: movie 3, then the landing screen\nMovie 3: 40 frames, {} audio samples at 37800 Hz\n",
                    movie_samples()));
    ASSERT_TRUE(std::holds_alternative<MoviePlay>(run().state));
    walk({{kStart, 100}});
    frames(14);
    EXPECT_EQ(take_out(), "");
    frames(1);
    EXPECT_EQ(take_out(), "Movie 3: ended at frame 40 after 15 ticks\n");
    EXPECT_TRUE(errors.empty());

    testing::internal::CaptureStdout();
    ASSERT_EQ(error_of(return_to_landing(world, false)), "ok");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Ending: movie 3 (skipped), the landing screen\n");
    EXPECT_TRUE(std::holds_alternative<Landing>(run().state));
}

TEST_F(TitleChain, AMovieShowsTheFrameOfItsTicks) {
    build();
    testing::internal::CaptureStdout();
    auto play = start_movie(data(), 1, BackToLanding{});
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(play);
    const std::vector<std::uint32_t> starts = play->movie.start_times;
    run().state = std::move(*play);
    for (std::uint32_t tick = 1; tick <= 10; ++tick) {
        frames(1);
        const MoviePlay& p = std::get<MoviePlay>(run().state);
        ASSERT_EQ(p.ticks, tick);
        // The last frame whose sector lies below three times the ticks.
        std::optional<std::size_t> want;
        for (std::size_t f = 0; f < starts.size(); ++f) {
            if (starts[f] < 3 * tick) want = f;
        }
        EXPECT_EQ(p.current, want) << tick;
    }
    const MoviePlay& p = std::get<MoviePlay>(run().state);
    ASSERT_EQ(p.picture_width, test::kTestDiscMovieWidth);
    ASSERT_EQ(p.picture.size(), std::size_t{test::kTestDiscMovieWidth} * test::kTestDiscMovieHeight * 4);
    // Movie 1 is green (40, 200, 40), give or take the coding.
    const std::size_t middle = (std::size_t{24} * test::kTestDiscMovieWidth + 32) * 4;
    EXPECT_NEAR(p.picture[middle], 40, 3);
    EXPECT_NEAR(p.picture[middle + 1], 200, 3);
    EXPECT_NEAR(p.picture[middle + 2], 40, 3);
}

TEST_F(TitleChain, MovieFourIsRefusedBeforeTheDiscIsAsked) {
    build();
    // With no file listed, a lookup would fail with its own message.
    data().index = disc::DiscIndex{};
    EXPECT_EQ(error_of(load_movie(data(), 4)), "no movie 4");
    EXPECT_EQ(error_of(load_movie(data(), 0)), "disc file /MOVIE/OP1.STR not found");
}

TEST_F(TitleChain, PadWords) {
    build();
    TitleRun& r = run();
    // Without a walk the live word; an empty walk gives 0 every frame.
    r.walk.reset();
    EXPECT_EQ(take_pad_word(r, 0x0840, false), 0x0840);
    r.walk = scene_view::WalkQueue{};
    EXPECT_EQ(take_pad_word(r, 0xffff, false), 0);
    EXPECT_EQ(r.pad, 0);
    // Entries count their frames (0 and 1 give one); presses are new bits.
    r.walk = scene_view::WalkQueue{{0x1000, 2}, {0x1040, 0}, {0x0040, 1}};
    EXPECT_EQ(take_pad_word(r, 0, false), 0x1000);
    EXPECT_EQ(take_pad_word(r, 0, false), 0);
    EXPECT_EQ(take_pad_word(r, 0, false), 0x0040);
    EXPECT_EQ(take_pad_word(r, 0, false), 0) << "Cross still held";
    EXPECT_EQ(r.pad, 0x0040);
    EXPECT_TRUE(r.walk->empty());

    // Cross held: only the naming screen repeats it, on the odd counts from
    // the 18th frame (19, 21, ...); elsewhere it stays held.
    r.walk.reset();
    r.hold = 0;
    r.pad = 0;
    std::vector<int> naming_presses, other_presses;
    for (int frame = 1; frame <= 24; ++frame) {
        if (take_pad_word(r, kCross, true) & kCross) naming_presses.push_back(frame);
    }
    r.hold = 0;
    r.pad = 0;
    for (int frame = 1; frame <= 24; ++frame) {
        if (take_pad_word(r, kCross, false) & kCross) other_presses.push_back(frame);
    }
    EXPECT_EQ(naming_presses, (std::vector<int>{1, 19, 21, 23}));
    EXPECT_EQ(other_presses, (std::vector<int>{1}));
    EXPECT_EQ(take_pad_word(r, 0, true), 0);
    EXPECT_EQ(r.hold, 0u) << "letting go starts the count again";
}

// The walk of the main menu to Continue on slot 0: Down to Continue, Cross,
// Cross on the first slot.
std::vector<scene_view::WalkEntry> continue_walk() {
    return {{0, 2}, {0x4000, 1}, {0, 1}, {kCross, 1}, {0, 2}, {kCross, 1}, {0, 8}};
}

TEST(TitleChainContinue, TheClearSavePlaysMovieTwoOnlyWithMovies) {
    for (const bool movies : {true, false}) {
        SCOPED_TRACE(movies);
        Chain chain;
        chain.write_save(0, map15_save(2));
        chain.build(movies ? std::vector<std::string>{} : std::vector<std::string>{"--no-movies"});
        ASSERT_TRUE(chain.run().slots[0]);
        ASSERT_EQ(error_of(open_main_menu(chain.run(), chain.data())), "ok");
        chain.walk(continue_walk());
        chain.frames(12);
        if (movies) {
            EXPECT_EQ(chain.take_out(), fmt::format("Continue: the clear save -> movie 2\n"
                                                    "Movie 2: 40 frames, {} audio samples at 37800 Hz\n",
                                                    movie_samples()));
            ASSERT_TRUE(std::holds_alternative<MoviePlay>(chain.run().state));
            const MoviePlay& play = std::get<MoviePlay>(chain.run().state);
            EXPECT_EQ(play.number, 2);
            ASSERT_TRUE(std::holds_alternative<ContinueSave>(play.next));
            EXPECT_EQ(std::get<ContinueSave>(play.next).save.main_state, 2);
        } else {
            EXPECT_EQ(chain.take_out(), "Map sounds: ESALL bank 0\nContinue: ROY (map 15), day 3 14:05\n");
            EXPECT_TRUE(std::holds_alternative<Started>(chain.run().state));
        }
        EXPECT_FALSE(chain.run().slots[0]) << "the save is taken out of its slot";
        EXPECT_TRUE(chain.errors.empty());
    }
}

TEST_F(TitleChain, ContinueHandsOverToTheSavesMap) {
    write_save(3, map15_save());
    build({"--no-movies"});
    ASSERT_EQ(error_of(open_main_menu(run(), data())), "ok");
    // Down to Continue, Cross, three rows down to slot 3, Cross.
    walk({{0, 2},
          {0x4000, 1},
          {0, 1},
          {kCross, 1},
          {0, 2},
          {0x4000, 1},
          {0, 1},
          {0x4000, 1},
          {0, 1},
          {0x4000, 1},
          {0, 1},
          {kCross, 1},
          {0, 6},
          {0x1000, 7}});
    frames(20);
    EXPECT_EQ(take_out(), "Map sounds: ESALL bank 0\nContinue: ROY (map 15), day 3 14:05\n");
    EXPECT_TRUE(errors.empty()) << errors.front();
    ASSERT_TRUE(std::holds_alternative<Started>(run().state));
    EXPECT_EQ(run().veil, 160);
    const auto scene = world.resource<scene_view::Overworld>();
    ASSERT_TRUE(scene);
    EXPECT_EQ(scene->script_machine.state.game.trail, (game_state::Trail{15, 15, 2, 0}));
    EXPECT_TRUE(scene->script_machine.state.game.clock.running);
    // The rest of the walk is the scene's, in field frames from now on.
    ASSERT_TRUE(scene->walk_queue);
    ASSERT_FALSE(scene->walk_queue->empty());
    EXPECT_EQ(scene->walk_queue->back(), (scene_view::WalkEntry{0x1000, 7}));
    EXPECT_EQ(world.resource<scene_view::MapScene>()->map_id, 15);
    EXPECT_EQ(world.resource<scene_view::Fade>()->level, 160);
    EXPECT_TRUE(world.has_resource<scene_view::FadeIn>());
    EXPECT_EQ(world.resource<engine::Time>()->fixed.step, engine::Duration{60'000'000});
    const auto slot = world.resource<scene_view::SaveSlot>();
    EXPECT_TRUE(slot->cached);
    EXPECT_EQ(slot->slot, 3u) << "the scene's later saves go to the continued slot";
    EXPECT_EQ(data().tamer_name, text::ascii_to_sjis("ROY"));
}

TEST_F(TitleChain, AnEmptySlotAtContinueFallsThroughToTheNewGame) {
    build();
    ASSERT_EQ(error_of(open_main_menu(run(), data())), "ok");
    auto& menu = std::get<main_menu::MainMenu>(run().state);
    // A menu that closed on Continue of slot 4, which holds no save.
    menu.mode = main_menu::kModeField;
    menu.chosen_slots[2] = 4;
    menu.screen = menu.next_screen = main_menu::kScreenClosed;
    frames(1);
    EXPECT_EQ(take_out(), "Main menu: MAIN_STATE 1 -> new game scene\n");
    ASSERT_TRUE(std::holds_alternative<NewGame>(run().state));
    const NewGame& game = std::get<NewGame>(run().state);
    ASSERT_TRUE(game.elder);
    world.apply_commands();
    EXPECT_TRUE(world.has<Tobrel>(*game.elder));
    EXPECT_TRUE(world.has<TitleEntity>(*game.elder));
    EXPECT_TRUE(errors.empty());
}

TEST_F(TitleChain, DeletingASaveKeepsItsFileAndEmptiesItsSlot) {
    write_save(0, map15_save());
    build();
    ASSERT_EQ(error_of(open_main_menu(run(), data())), "ok");
    // Down twice to Delete, Cross, Cross on slot 0, Up to "yes" and Cross.
    walk({{0, 2},
          {0x4000, 1},
          {0, 1},
          {0x4000, 1},
          {0, 1},
          {kCross, 1},
          {0, 2},
          {kCross, 1},
          {0, 2},
          {0x1000, 1},
          {0, 1},
          {kCross, 1},
          {0, 2}});
    frames(20);
    const std::string printed = take_out();
    EXPECT_TRUE(printed.starts_with("Main menu: block 1 deleted (" + save_path().string() + " kept as ")) << printed;
    EXPECT_FALSE(fs::exists(save_path()));
    EXPECT_FALSE(run().slots[0]);
    const auto& menu = std::get<main_menu::MainMenu>(run().state);
    EXPECT_FALSE(menu.slot_info[0]) << "the slot screen no longer shows it";
}

// The walk from the landing to the game start with every answer yes: Start
// once the landing has faded in, New game, each line of the talk closed with
// Cross once it has been open for a while (a Cross on the window's first
// open frame is taken for one held from before), and both namings: clear
// the name, type "A", go to End and take it.
std::vector<scene_view::WalkEntry> new_game_walk(std::vector<scene_view::WalkEntry> tail = {}) {
    std::vector<scene_view::WalkEntry> w = {{0, 45}, {kStart, 1}, {0, 60}, {kCross, 1}, {0, 10}};
    const auto lines = [&](int n) {
        for (int i = 0; i < n; ++i) w.insert(w.end(), {{0, 8}, {kCross, 1}});
    };
    const auto naming = [&] {
        w.insert(w.end(), {{0, 3}, {0x80, 1}, {0, 1}, {kCross, 1}, {0, 1}, {kStart, 1}, {0, 1}, {kCross, 1}});
    };
    lines(8);
    naming();
    lines(3);
    naming();
    lines(4);
    w.insert(w.end(), tail.begin(), tail.end());
    return w;
}

const char* const kTalkLines =
    "text: LINE 10\n"
    "text: LINE 11\n"
    "text: ASK 12 / YES / NO\n"
    "text: LINE 13\n"
    "text: LINE 14\n"
    "text: ASK 15 / YES / NO\n"
    "New game: pstat 0xFE = 0\n"
    "text: LINE 19\n"
    "text: LINE 1A\n"
    "New game: naming the tamer\n"
    "New game: named A\n"
    "text: TAMER A\n"
    "text: ASK 1C / YES / NO\n"
    "text: LINE 1D\n"
    "New game: naming the partner\n"
    "New game: named A\n"
    "text: PARTNER A\n"
    "text: ASK 1C / YES / NO\n"
    "text: LINE 1F\n"
    "text: LINE 20\n"
    "New game: tamer A, partner A, partner choice 0 -> movie 1, Pellaston\n";
// The first map's head section places its two NPCs.
constexpr const char* kFirstMapHead = "script: NPC slot 0 = type 1\nscript: NPC slot 2 = type 1\n";

TEST_F(TitleChain, ANewGameFromTheLandingToTheFirstMap) {
    build({"--no-movies"});
    // The frame after the last Cross ends the talk and hands over.
    walk(new_game_walk({{0, 1}, {0x2000, 4}}));
    frames(600);
    EXPECT_EQ(take_out(), std::string("Landing: Start -> main menu\n"
                                      "Main menu: MAIN_STATE 0 -> new game scene\n") +
                              kTalkLines + "Map sounds: ESALL bank 0\n" + kFirstMapHead +
                              "Game start: A (map 204) with partner type 1\n");
    ASSERT_TRUE(errors.empty()) << errors.front();
    ASSERT_TRUE(std::holds_alternative<Started>(run().state));
    const auto scene = world.resource<scene_view::Overworld>();
    ASSERT_TRUE(scene);
    const save::State& state = scene->script_machine.state;
    EXPECT_EQ(state.pstats[0xFE], 0);
    EXPECT_EQ(state.game.trail, (game_state::Trail{204, 204, 9, 9}));
    EXPECT_TRUE(vm::trigger(state, test::kTestDiscFirstMapTrigger)) << "the first map's head script ran";
    // The new game's set-up section opened the bag and gave the money, as a
    // scene run's new game has them; the first map's welcome filled the bag.
    EXPECT_TRUE(vm::trigger(state, test::kTestDiscNewGameTrigger)) << "the new game's set-up ran";
    EXPECT_EQ(state.game.money, test::kTestDiscNewGameMoney);
    EXPECT_EQ(state.game.inventory.size, test::kTestDiscNewGameBag);
    EXPECT_EQ(state.game.inventory.count_of(test::kTestDiscNewGameFood), test::kTestDiscNewGameFoodCount);
    EXPECT_EQ(state.game.partner.max_hp, test::kTestDiscFirstPartnerStats.max_hp);
    EXPECT_EQ(world.resource<scene_view::MapScene>()->map_id, 204);
    EXPECT_EQ(data().tamer_name, text::ascii_to_sjis("A"));
    EXPECT_EQ(data().partner_name, text::ascii_to_sjis("A"));
    ASSERT_TRUE(scene->walk_queue);
    EXPECT_EQ(*scene->walk_queue, (scene_view::WalkQueue{{0x2000, 4}}));
    EXPECT_EQ(world.resource<scene_view::Fade>()->level, 160);
    ASSERT_TRUE(world.has_resource<scene_view::FadeIn>());
    EXPECT_EQ(world.resource<scene_view::FadeIn>()->ramp, title::FadeRamp::brightening());
    EXPECT_EQ(world.resource<engine::Time>()->fixed.step, engine::Duration{60'000'000});
    std::size_t title_entities = 0;
    for ([[maybe_unused]] auto [e] : world.query<engine::Entity, engine::With<TitleEntity>>()) ++title_entities;
    EXPECT_EQ(title_entities, 0u) << "the elder is gone with the title";
}

TEST_F(TitleChain, WithMoviesTheNewGamePlaysMovieOneFirst) {
    build();
    walk(new_game_walk());
    frames(600);
    const std::string printed = take_out();
    const std::string movie = fmt::format(
        "Movie 1: 40 frames, {} audio samples at 37800 Hz\n"
        "Movie 1: ended at frame 40 after 15 ticks\n",
        movie_samples());
    EXPECT_TRUE(printed.ends_with(std::string(kTalkLines) + movie + "Map sounds: ESALL bank 0\n" + kFirstMapHead +
                                  "Game start: A (map 204) with partner type 1\n"))
        << printed;
    EXPECT_TRUE(std::holds_alternative<Started>(run().state));
}

TEST_F(TitleChain, ALongNameOpensTheNamingWithTheCursorAtFive) {
    build();
    NewGame game;
    game.talk.step = 20;
    game.talk.tamer_name = text::ascii_to_sjis("ABCDEFG");
    run().state = std::move(game);
    frames(1);
    EXPECT_EQ(take_out(), "New game: naming the tamer\n");
    const NewGame& now = std::get<NewGame>(run().state);
    ASSERT_TRUE(now.naming);
    EXPECT_EQ(now.naming->count, 5u);
    EXPECT_EQ(now.naming->name, text::ascii_to_sjis("ABCDEFG"));
    EXPECT_EQ(now.naming->mode, 0);
}

TEST_F(TitleChain, ANoToTheNameNamesTheSamePersonAgain) {
    build({"--no-movies"});
    std::vector<scene_view::WalkEntry> w = {{0, 45}, {kStart, 1}, {0, 60}, {kCross, 1}, {0, 10}};
    for (int i = 0; i < 8; ++i) w.insert(w.end(), {{0, 8}, {kCross, 1}});
    // Name the tamer "A", then answer the confirmation no (Down, Cross).
    w.insert(w.end(), {{0, 3}, {0x80, 1}, {0, 1}, {kCross, 1}, {0, 1}, {kStart, 1}, {0, 1}, {kCross, 1}});
    w.insert(w.end(), {{0, 8}, {kCross, 1}, {0, 8}, {0x4000, 1}, {0, 1}, {kCross, 1}, {0, 4}});
    walk(w);
    frames(400);
    const std::string printed = take_out();
    EXPECT_TRUE(
        printed.ends_with("New game: naming the tamer\nNew game: named A\ntext: TAMER A\n"
                          "text: ASK 1C / YES / NO\nNew game: naming the tamer\n"))
        << printed;
    const NewGame& game = std::get<NewGame>(run().state);
    ASSERT_TRUE(game.naming);
    EXPECT_EQ(game.naming->mode, 0);
    EXPECT_EQ(game.naming->name, text::ascii_to_sjis("A")) << "the name given before";
}

}  // namespace
}  // namespace kq::title_view
