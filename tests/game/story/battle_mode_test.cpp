// Battle Mode run frame by frame on an engine world with the test disc's data
// set: two saves picked in the main menu, the battle-count and arena menus,
// both players' creature select (player 2 through the second pad), the
// hand-over to the arena's map with the request for the tournament run, the
// run's over flag back to the main menu, and a scene that never saves; then
// a whole series of three battles in the program's own systems.
#include <algorithm>
#include <fmt/format.h>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <regex>
#include <set>

#include "engine/app.hpp"
#include "engine/input.hpp"
#include "engine/time.hpp"
#include "formats/psx/anim.hpp"
#include "formats/state/save_file.hpp"
#include "formats/text/text.hpp"
#include "formats/tournament/vs_tally.hpp"
#include "game/main/title_build.hpp"
#include "game/props/puppet.hpp"
#include "game/scene_view/camera_sync.hpp"
#include "game/scene_view/fade.hpp"
#include "game/scene_view/map_scene.hpp"
#include "game/scene_view/pads.hpp"
#include "game/scene_view/save_writer.hpp"
#include "game/scene_view/script_requests.hpp"
#include "game/story/title_view.hpp"
#include "game/story/title_world.hpp"
#include "game/test_disc_data.hpp"
#include "game/tournament_view/tournament_layers.hpp"
#include "game/tournament_view/tournament_run.hpp"
#include "support/error_text.hpp"
#include "support/lines_in_order.hpp"
#include "support/temp_dir.hpp"
#include "support/test_disc.hpp"
#include "support/test_disc_versus.hpp"

namespace kq::title_view {
namespace {

namespace fs = std::filesystem;
using test::error_of;

constexpr std::uint16_t kCross = 0x40;
constexpr std::uint16_t kDown = 0x4000;
constexpr std::uint16_t kRight = 0x2000;
constexpr std::uint16_t kTriangle = 0x10;
constexpr std::uint16_t kSquare = 0x80;
constexpr std::uint16_t kCircle = 0x20;
constexpr std::uint16_t kStart = 0x800;
constexpr std::uint16_t kSave = 0x400;  // F5

struct Versus : ::testing::Test, TitleWorld {
    Versus() : TitleWorld("battle-mode") {}

    void SetUp() override {
        write_save(0, test::test_disc_versus_save("ROY", {1, 2, 3}));
        write_save(1, test::test_disc_versus_save("UMA", {4, 5, 6}));
    }

    void build() {
        TitleWorld::build({"--no-movies"});
        world.insert_resource(scene_view::Pads{});
        ASSERT_EQ(error_of(open_main_menu(run(), data_set())), "ok");
    }

    // Frames of the chain, player 2's pad word on each (0 past the list).
    void frames(int n, std::vector<std::uint16_t> pad2 = {}) {
        TitleWorld::frames(
            n,
            [&](int i) {
                const std::uint16_t word =
                    static_cast<std::size_t>(i) < pad2.size() ? pad2[static_cast<std::size_t>(i)] : 0;
                world.resource_mut<scene_view::Pads>()->gamepads = std::uint32_t{word} << 16;
            },
            battle_mode_over_system);
    }

    main::GameData& data_set() { return data(); }
    std::string file_text(unsigned slot) const {
        std::ifstream in(save::numbered_json_path(save_path(), slot), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

// Battle Mode in the main menu, slot 1 for player 1, slot 2 for player 2.
std::vector<scene_view::WalkEntry> to_battle_mode() {
    return {{0, 2}, {kDown, 1},  {0, 1}, {kDown, 1}, {0, 1}, {kDown, 1},  {0, 1}, {kCross, 1},
            {0, 3}, {kCross, 1}, {0, 3}, {kDown, 1}, {0, 1}, {kCross, 1}, {0, 6}};
}

// Then 3 battles, arena 0 and player 1's three picks, confirmed.
std::vector<scene_view::WalkEntry> to_the_select() {
    auto w = to_battle_mode();
    for (const scene_view::WalkEntry e : std::vector<scene_view::WalkEntry>{{0, 8},
                                                                            {kRight, 1},
                                                                            {0, 1},
                                                                            {kCross, 1},
                                                                            {0, 14},
                                                                            {kCross, 1},
                                                                            {0, 8},
                                                                            {kTriangle, 1},
                                                                            {0, 1},
                                                                            {kSquare, 1},
                                                                            {0, 1},
                                                                            {kCircle, 1},
                                                                            {0, 1},
                                                                            {kStart, 1}})
        w.push_back(e);
    return w;
}

std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

int walk_frames(const std::vector<scene_view::WalkEntry>& w) {
    int n = 0;
    for (const auto& e : w) n += static_cast<int>(e.ticks);
    return n;
}

TEST_F(Versus, BothPlayersPickAndTheSceneGetsTheRequest) {
    build();
    const std::string first_save = file_text(0);
    const std::string second_save = file_text(1);
    const auto w = to_the_select();
    walk(w);
    frames(walk_frames(w) + 2);
    ASSERT_TRUE(errors.empty()) << errors.front();
    ASSERT_TRUE(std::holds_alternative<BattleMode>(run().state)) << out << err << run().state.index();
    const BattleMode& mode = std::get<BattleMode>(run().state);
    ASSERT_TRUE(mode.select);
    EXPECT_EQ(mode.select->team_size, 3);
    EXPECT_EQ(vs_zendrak::team(*mode.select, 0), (Bytes{0, 2, 3}));
    EXPECT_EQ(mode.select->cursors[0].state, vs_zendrak::kConfirmed);
    EXPECT_EQ(mode.select->cursors[1].state, vs_zendrak::kChoosing);
    // Player 2 picks through the second pad: its last pick first.
    frames(10, {kCircle, 0, kTriangle, 0, kSquare, 0, kStart, 0});
    ASSERT_TRUE(errors.empty()) << errors.front();
    ASSERT_TRUE(std::holds_alternative<Started>(run().state));
    EXPECT_TRUE(test::in_order(take_out(),
                               {"Battle Mode: 3 and 3 Zendrak read; the VS overlay starts", "Battle Mode: 3 battles",
                                "Battle Mode: arena 0; the Zendrak select", "Continue: ROY (map 208), day 3 14:05"}));
    const auto scene = world.resource<scene_view::Overworld>();
    ASSERT_TRUE(scene);
    EXPECT_TRUE(scene->battle_mode);
    ASSERT_TRUE(scene->battle_mode_request);
    EXPECT_EQ(scene->battle_mode_request->arena, 0);
    ASSERT_TRUE(scene->battle_mode_request->fighters);
    const auto& lists = *scene->battle_mode_request->fighters;
    ASSERT_EQ(lists[0].size(), 3u);
    ASSERT_EQ(lists[1].size(), 3u);
    EXPECT_EQ(lists[0][0].kind, 1);
    EXPECT_EQ(lists[0][1].kind, 2);
    EXPECT_EQ(lists[0][2].kind, 3);
    EXPECT_EQ(lists[1][0].kind, 6);
    EXPECT_EQ(lists[1][1].kind, 4);
    EXPECT_EQ(lists[1][2].kind, 5);
    EXPECT_EQ(lists[0][1].hp, 200);
    EXPECT_EQ(lists[0][1].mp, 100);
    EXPECT_EQ(lists[0][1].further, 15);
    EXPECT_EQ(lists[0][1].commands, (std::array<std::uint8_t, 3>{46, 47, 255}));
    EXPECT_EQ(world.resource<scene_view::MapScene>()->map_id, test::kTestDiscVersusMapId);
    // The slots and the save files stay as they were.
    EXPECT_TRUE(run().slots[0]);
    EXPECT_TRUE(run().slots[1]);
    EXPECT_FALSE(world.resource<scene_view::SaveSlot>()->cached);
    EXPECT_EQ(file_text(0), first_save);
    EXPECT_EQ(file_text(1), second_save);
    // The select's cues went to the sound requests.
    EXPECT_FALSE(data_set().sound_requests.empty());

    // A save asked for in the scene (F5, or a script's request) writes
    // nothing.
    {
        auto s = world.resource_mut<scene_view::Overworld>();
        s->save_request = 1;
        scene_view::SaveSlot slot{.cached = false, .slot = 0, .base = save_path()};
        scene_view::SaveParts parts;
        parts.places = scene_view::ScenePlaces{};
        const auto written = scene_view::write_scene_save(*s, parts, &slot);
        ASSERT_TRUE(written) << written.error().message;
        EXPECT_FALSE(*written);
        EXPECT_EQ(s->save_request, 0);
    }
    EXPECT_FALSE(fs::exists(save::numbered_json_path(save_path(), 2)));
    EXPECT_EQ(file_text(0), first_save);

    // The run's over flag: the scene goes and the main menu opens afresh.
    world.resource_mut<scene_view::Overworld>()->battle_mode_over = 1;
    frames(1);
    ASSERT_TRUE(errors.empty()) << errors.front();
    EXPECT_FALSE(world.has_resource<scene_view::Overworld>());
    EXPECT_FALSE(world.has_resource<scene_view::MapScene>());
    ASSERT_TRUE(world.has_resource<TitleRun>());
    EXPECT_TRUE(std::holds_alternative<main_menu::MainMenu>(run().state));
    EXPECT_EQ(take_out(), "Battle Mode: back to the main menu\n");
    EXPECT_EQ(file_text(0), first_save);
    EXPECT_EQ(file_text(1), second_save);
}

TEST_F(Versus, AMissingOverlayReopensTheMainMenu) {
    build();
    auto& entries = data_set().index.entries;
    const auto before = entries.size();
    std::erase_if(entries, [](const disc::DiscEntry& e) { return e.path.find("VS_REL") != std::string::npos; });
    ASSERT_EQ(entries.size() + 1, before);
    data_set().index.by_key.clear();
    const auto w = to_battle_mode();
    walk(w);
    frames(walk_frames(w));
    ASSERT_TRUE(errors.empty()) << errors.front();
    EXPECT_TRUE(std::holds_alternative<main_menu::MainMenu>(run().state));
    EXPECT_EQ(take_out(), "Battle Mode: 3 and 3 Zendrak read; the VS overlay starts\n");
    EXPECT_EQ(err, "kq-game: Battle Mode: disc file /VS_REL.BIN not found\n");
    EXPECT_FALSE(run().save);
}

// One battle played to the main menu: the title hands both teams over, the
// tournament run plays the series on the arena's map (a stand-in battle
// ends the fight won at once; the scene's actors put on as it asks), and
// its over flag brings the main menu back.
TEST_F(Versus, OneBattleFromTheSelectToTheMainMenu) {
    write_save(0, test::test_disc_versus_save("ROY", {1, 7, 1}));
    write_save(1, test::test_disc_versus_save("UMA", {1, 7, 1}));
    build();
    world.insert_resource(tournament_view::Tournament{});
    world.insert_resource(scene_view::Fade{});
    // Battle Mode, 1 battle, arena 0, player 1's first creature, Start.
    auto w = to_battle_mode();
    for (const scene_view::WalkEntry e : std::vector<scene_view::WalkEntry>{
             {0, 8}, {kCross, 1}, {0, 14}, {kCross, 1}, {0, 8}, {kTriangle, 1}, {0, 1}, {kStart, 1}})
        w.push_back(e);
    walk(w);
    frames(walk_frames(w) + 2);
    ASSERT_TRUE(errors.empty()) << errors.front();
    ASSERT_TRUE(std::holds_alternative<BattleMode>(run().state)) << out << err;
    // Player 2's first creature, Start.
    frames(4, {kTriangle, 0, kStart, 0});
    ASSERT_TRUE(errors.empty()) << errors.front();
    ASSERT_TRUE(std::holds_alternative<Started>(run().state)) << out << err;

    std::size_t fights = 0;
    bool camera_followed = false;  // the scene's 3D camera follows the arena's while it shows
    testing::internal::CaptureStdout();
    for (int i = 0; i < 2000 && world.has_resource<scene_view::Overworld>(); ++i) {
        if (const Status s = tournament_view::tournament_system(world); !s) errors.push_back(s.error().message);
        if (const auto t = world.resource<tournament_view::Tournament>(); t && t->run && t->run->arena) {
            const auto flag = world.resource<scene_view::SceneCameraFlag>();
            camera_followed = camera_followed || (flag && flag->on == 1);
        }
        if (const Status s = scene_view::script_request_system(world); !s) errors.push_back(s.error().message);
        world.apply_commands();
        // The actors' animations play on, as the scene's animation system
        // plays them: the entrances walk the fighters in.
        for (auto row : world.query<engine::Entity, engine::Mut<puppet::Puppet>>())
            (void)anim::advance_frame(std::get<1>(row)->model.player);
        if (auto scene = world.resource_mut<scene_view::Overworld>(); scene && scene->battle) {
            scene->battle.reset();
            scene->match_outcome = rounds::kWon;
            ++fights;
        }
        if (const Status s = battle_mode_over_system(world); !s) errors.push_back(s.error().message);
        world.apply_commands();
    }
    out += testing::internal::GetCapturedStdout();
    ASSERT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(fights, 1u);
    // The versus data and the arena are all on the disc.
    EXPECT_EQ(out.find("kq-game: "), std::string::npos) << out;
    EXPECT_TRUE(test::in_order(
        take_out(),
        {"Battle Mode: 1 battles\n", "Continue: ROY (map 208)", "Battle Mode: 1 battles in arena 0\n",
         "Tournament: arena 0\n", "Battle Mode: battle 1 of 1: type 0x01 (HP 100) against type 0x01 (HP 100)",
         "Tournament: the partner's intro over\n", "Tournament: the opponent's intro over\n",
         "Tournament: match 1 begins\n", "Battle Mode: battle 1 ended Won; wins [1, 0], losses [0, 1]\n",
         "Battle Mode: the final scene (1 to 0)\n", "Battle Mode: over in arena 0 ([Won])\n",
         "Battle Mode: back to the main menu\n"}));
    EXPECT_FALSE(world.has_resource<scene_view::Overworld>());
    EXPECT_TRUE(camera_followed);
    // The next frame of the run's system lets the torn-down scene's run and
    // camera flag go: a new Battle Mode starts afresh.
    ASSERT_TRUE(tournament_view::tournament_system(world));
    EXPECT_FALSE(world.resource<tournament_view::Tournament>()->run);
    EXPECT_FALSE(world.has_resource<scene_view::SceneCameraFlag>());
    ASSERT_TRUE(world.has_resource<TitleRun>());
    EXPECT_TRUE(std::holds_alternative<main_menu::MainMenu>(run().state));
}

// Battle Mode in the whole program's systems (a headless app with the title
// and the scene's plugins, as the built program runs them): both players pick
// their teams (player 1 through the walk, player 2 through the second pad),
// three battles are fought to their knock-out or time, both players
// commanding through the walk (with a walk queue both see the scripted word
// in the fights), the tally after the last battle, and the main menu again;
// F5 in the Battle Mode scene writes nothing.
struct VersusMatches : ::testing::Test {
    test::TempDir dir{"battle-mode-matches"};
    engine::App app;
    std::string out;
    std::string err;

    fs::path save_path() const { return dir / "slot1.json"; }
    std::string file_text(unsigned slot) const {
        std::ifstream in(save::numbered_json_path(save_path(), slot), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    void build(std::vector<scene_view::WalkEntry> walk) {
        const std::vector<std::string> args{"--no-movies", "--save-file", save_path().string()};
        auto parsed = main::parse_args(args, main::base_paths(dir.path()));
        ASSERT_TRUE(parsed) << parsed.error().message;
        ASSERT_TRUE(main::check_options(*parsed));
        auto data = test::load_test_disc_data();
        ASSERT_TRUE(data) << data.error().message;
        testing::internal::CaptureStdout();
        auto built = main::build_title_on(*parsed, std::move(*data));
        out += testing::internal::GetCapturedStdout();
        ASSERT_TRUE(built) << built.error().message;
        ASSERT_EQ(error_of(open_main_menu(built->run, built->data)), "ok");
        built->run.walk = scene_view::WalkQueue(walk.begin(), walk.end());
        app.add_plugin(engine::InputPlugin{});
        app.insert_resource(scene_view::Pads{});
        main::insert_title(app, std::move(*built), *parsed);
        app.set_time_mode(engine::TimeMode::Deterministic);
    }

    // One frame with player 2's pad word.
    void frame(std::uint16_t pad2 = 0) {
        app.world().resource_mut<scene_view::Pads>()->gamepads = std::uint32_t{pad2} << 16;
        app.update();
    }
    TitleRun* run() {
        auto r = app.world().resource_mut<TitleRun>();
        return r ? &r.bypass_change_detection() : nullptr;
    }
};

TEST_F(VersusMatches, ThreeBattlesFromTheSelectToTheTallyAndTheMainMenu) {
    ASSERT_TRUE(
        save_file::write_save(save::numbered_json_path(save_path(), 0), test::test_disc_versus_save("ROY", {1, 7, 1})));
    ASSERT_TRUE(
        save_file::write_save(save::numbered_json_path(save_path(), 1), test::test_disc_versus_save("UMA", {1, 7, 1})));
    const std::string first_save = file_text(0);
    const std::string second_save = file_text(1);

    // Player 1 picks three and waits for player 2; in the scene F5, and all
    // through the fights Cross on the command windows' last entries.
    auto w = to_the_select();
    const int select_frames = walk_frames(w);
    w.push_back({0, 100});
    w.push_back({kSave, 1});
    for (int i = 0; i < 600; ++i) {
        w.push_back({0, 30});
        w.push_back({kCross, 1});
    }
    build(w);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    for (int i = 0; i < select_frames + 2; ++i) frame();
    const bool selecting = run() && std::holds_alternative<BattleMode>(run()->state);
    // Player 2 picks through the second pad: its last pick first.
    for (const std::uint16_t word : std::vector<std::uint16_t>{kCircle, 0, kTriangle, 0, kSquare, 0, kStart, 0})
        frame(word);

    bool in_scene = false;
    bool f5_seen = false;
    std::size_t fight_frames = 0;
    std::size_t one_player_frames = 0;
    std::set<std::uint8_t> player2_current;  // player 2's current commands seen in the fights
    std::optional<rounds::BattleTally> tally;
    std::vector<std::uint8_t> results;
    std::vector<std::uint8_t> tally_picture;  // the tally layer's last picture after the last battle
    int frames = 0;
    for (; frames < 30000; ++frames) {
        frame();
        const auto scene = app.world().resource<scene_view::Overworld>();
        if (scene) {
            in_scene = true;
            f5_seen |= (scene->pad_pressed & kSave) != 0;
            if (scene->battle && scene->battle->battle) {
                const battle::Battle& fight = *scene->battle->battle;
                ++fight_frames;
                if (!fight.two_player || fight.player2_command_state != 1) ++one_player_frames;
                player2_current.insert(fight.player2_command);
            }
        }
        if (const auto t = app.world().resource<tournament_view::Tournament>(); t && t->run && t->run->versus) {
            tally = t->run->versus->tally;
            results = t->run->versus->results;
            if (results.size() == 3) {
                for (auto [e] : app.world().query<engine::Entity, engine::With<tournament_view::BracketLayer>>()) {
                    const auto* sprite = app.world().get<engine::Sprite>(e);
                    if (const auto* image =
                            sprite ? engine::assets<engine::Image>(app.world()).get(sprite->image) : nullptr)
                        tally_picture = image->data;
                }
            }
        }
        if (in_scene && !scene && run() && std::holds_alternative<main_menu::MainMenu>(run()->state)) break;
    }
    out += testing::internal::GetCapturedStdout();
    err += testing::internal::GetCapturedStderr();
    ASSERT_TRUE(selecting);
    ASSERT_LT(frames, 30000) << out << err;
    EXPECT_EQ(out.find("kq-game: "), std::string::npos) << out;
    EXPECT_EQ(err, "");

    // The lines after the select, in order.
    std::vector<std::string> lines{"Continue: ROY (map 208)", "Battle Mode: 3 battles in arena 0\n"};
    for (int k = 1; k <= 3; ++k) {
        lines.push_back(fmt::format("Battle Mode: battle {} of 3: ", k));
        lines.push_back("Battle Mode: player 2 chooses command ");
        lines.push_back("Tournament: match over (");
        lines.push_back(fmt::format("Battle Mode: battle {} ended ", k));
    }
    for (const char* line :
         {"Battle Mode: the final scene (", "Battle Mode: over in arena 0 ([", "Battle Mode: back to the main menu\n"})
        lines.push_back(line);
    EXPECT_TRUE(test::in_order(out, lines)) << out;
    EXPECT_EQ(count_of(out, "Tournament: match over ("), 3u);
    EXPECT_EQ(count_of(out, "Battle Mode: the final scene ("), 1u);

    // Both players command every fight frame; player 2's chosen commands
    // became fighter 1's current ones.
    EXPECT_GT(fight_frames, 0u);
    EXPECT_EQ(one_player_frames, 0u);
    std::set<std::uint8_t> chosen;
    const std::regex choice("Battle Mode: player 2 chooses command (\\d+)\n");
    for (std::sregex_iterator m(out.begin(), out.end(), choice), e; m != e; ++m)
        chosen.insert(static_cast<std::uint8_t>(std::stoi((*m)[1])));
    ASSERT_FALSE(chosen.empty());
    for (const std::uint8_t code : chosen) EXPECT_TRUE(player2_current.contains(code)) << int{code};

    // The tally after the last battle: the printed results' marks in their
    // rows (player 1's wins, player 2's wins, player 1's losses, player 2's
    // losses).
    std::smatch over;
    ASSERT_TRUE(std::regex_search(out, over, std::regex("over in arena 0 \\(\\[([A-Za-z, ]+)\\]\\)\n")));
    std::vector<std::string> printed;
    const std::string list = over[1];
    const std::regex name("[A-Za-z]+");
    for (std::sregex_iterator m(list.begin(), list.end(), name), e; m != e; ++m) printed.push_back(m->str());
    ASSERT_EQ(printed.size(), 3u) << list;
    ASSERT_TRUE(tally);
    EXPECT_EQ(results.size(), 3u);
    EXPECT_EQ(tally->shown, 1);
    const std::map<std::string, std::array<bool, 4>> marks_of{{"Won", {true, false, false, true}},
                                                              {"Lost", {false, true, true, false}},
                                                              {"Draw", {false, false, true, true}}};
    for (std::size_t k = 0; k < printed.size(); ++k) {
        ASSERT_TRUE(marks_of.contains(printed[k])) << printed[k];
        for (std::size_t row = 0; row < 4; ++row)
            EXPECT_EQ(tally->marks[row][k] != 0, marks_of.at(printed[k])[row]) << "battle " << k << " row " << row;
    }
    for (std::size_t row = 0; row < 4; ++row) EXPECT_EQ(tally->marks[row][3], 0) << row;
    // On the tally's layer: player 1's mark in each battle's row, the same
    // mark for the same kind of result (a win, or a loss or draw), another
    // for the other, on neither the plate nor the panel.
    ASSERT_EQ(tally_picture.size(), std::size_t{320 * 240 * 4});
    const auto mark_of = [&](std::size_t player, std::size_t k) {
        const std::size_t at = 4 * ((std::size_t{vs_tally::kRowY} + 8 + vs_tally::kRowStep * k) * 320 +
                                    static_cast<std::size_t>(vs_tally::kMarkX[player]) + 8);
        return std::array<std::uint8_t, 3>{tally_picture[at], tally_picture[at + 1], tally_picture[at + 2]};
    };
    const auto mark = [&](std::size_t k) { return mark_of(0, k); };
    const auto rgb = [](std::uint32_t c) {
        return std::array<std::uint8_t, 3>{std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c)};
    };
    for (std::size_t k = 0; k < printed.size(); ++k) {
        EXPECT_NE(mark(k), rgb(vs_tally::kPlateColour)) << k;
        EXPECT_NE(mark(k), rgb(vs_tally::kLeftPanel)) << k;
        for (std::size_t j = 0; j < k; ++j)
            EXPECT_EQ(mark(k) == mark(j), (printed[k] == "Won") == (printed[j] == "Won")) << j << " and " << k;
    }
    // Player 2's marks in its own column: after a draw the same mark as
    // player 1's (neither won), after a win or a loss the other one.
    for (std::size_t k = 0; k < printed.size(); ++k) {
        EXPECT_NE(mark_of(1, k), rgb(vs_tally::kPlateColour)) << k;
        EXPECT_NE(mark_of(1, k), rgb(vs_tally::kRightPanel)) << k;
        EXPECT_EQ(mark_of(1, k) == mark(k), printed[k] == "Draw") << "battle " << k << ": " << printed[k];
    }

    // F5 reached the scene and wrote nothing; the main menu is back.
    EXPECT_TRUE(f5_seen);
    EXPECT_EQ(file_text(0), first_save);
    EXPECT_EQ(file_text(1), second_save);
    EXPECT_FALSE(fs::exists(save::numbered_json_path(save_path(), 2)));
    EXPECT_FALSE(app.world().has_resource<scene_view::MapScene>());
}

}  // namespace
}  // namespace kq::title_view
