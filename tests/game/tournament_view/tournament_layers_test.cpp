// The tournament's screen layers on a headless world with hand-made run
// and match records and a synthetic arena picture: each layer is spawned
// with its source, drawn again only when the source changed, replaced when
// duplicated and despawned when its source is gone; the fight-intro panel's
// bars, the clock's digits and marks, the time-up window's outline and
// window, and the wipe's bands where the records put them.

#include "game/tournament_view/tournament_layers.hpp"

#include <gtest/gtest.h>

#include "engine/render.hpp"
#include "engine/schedule.hpp"
#include "game/main/game_data.hpp"
#include "game/scene_view/battle_match.hpp"
#include "game/scene_view/overlay_layer.hpp"
#include "game/test_disc_data.hpp"
#include "game/tournament_view/tournament_run.hpp"
#include "support/picture_probe.hpp"

namespace kq::tournament_view {
namespace {

using test::kClear;
using test::Rgba;
using test::rgba_at;

constexpr std::uint32_t kDigitPageX = 13 * 64;  // the digits' 4-bit page (palette 0x7801)

// The arena picture: the clock digit d's 12 x 15 cell (u 12 d, v 48) and the
// three 8 x 18 marks (u 120, 128, 136) each hold palette entry d + 1 (the
// marks 11..13), the opening banner entry 14, every entry a colour of its
// own.
std::uint16_t entry_colour(std::uint32_t i) { return static_cast<std::uint16_t>(i * 2 | (31 - i) << 10); }

vram::Vram arena_vram() {
    vram::Vram v;
    const vram::ClutWord clut{0x7801};
    for (std::uint32_t i = 1; i <= 14; ++i) v.pixels()[clut.y() * vram::kWidth + clut.x() + i] = entry_colour(i);
    const auto put4 = [&](std::uint32_t u, std::uint32_t row, std::uint32_t index) {
        std::uint16_t& p = v.pixels()[row * vram::kWidth + kDigitPageX + u / 4];
        const std::uint32_t shift = (u & 3u) * 4u;
        p = static_cast<std::uint16_t>((p & ~(0xfu << shift)) | (index << shift));
    };
    for (std::uint32_t row = 48; row < 66; ++row) {
        for (std::uint32_t u = 0; u < 144; ++u) put4(u, row, u < 120 ? u / 12 + 1 : 11 + (u - 120) / 8);
    }
    // The opening second's banner (u 0..143, v 8..31): entry 14.
    for (std::uint32_t row = 8; row < 32; ++row) {
        for (std::uint32_t u = 0; u < 144; ++u) put4(u, row, 14);
    }
    return v;
}

Rgba entry_pixel(std::uint32_t i) { return test::opaque15(entry_colour(i)); }

struct Layers {
    engine::World world;
    std::vector<engine::System> systems;

    Layers() {
        world.insert_resource(scene_view::Overworld::create(scene_view::MapField{}, std::nullopt));
        main::GameData data = test::load_test_disc_data().value();
        data.arena_cache = arena::ArenaCache{};
        world.insert_resource(std::move(data));
        Tournament t;
        t.run = TournamentRun{};
        t.run->title_vram = arena_vram();
        world.insert_resource(std::move(t));
        for (auto s : {bracket_layer_system, fight_intro_layer_system, timeout_layer_system, match_hud_system,
                       result_wipe_system})
            systems.emplace_back(s);
    }
    scene_view::Overworld& scene() { return *world.resource_mut<scene_view::Overworld>(); }
    TournamentRun& run() { return *world.resource_mut<Tournament>()->run; }
    main::GameData& data() { return *world.resource_mut<main::GameData>(); }

    // One frame of the five systems; each must succeed.
    void frame() {
        for (engine::System& s : systems) {
            const Status status = s.run(world);
            ASSERT_TRUE(status) << status.error().message;
        }
    }
    template <typename Marker>
    std::vector<engine::Entity> layers() {
        std::vector<engine::Entity> out;
        for (auto [e] : world.query<engine::Entity, engine::With<Marker>>()) out.push_back(e);
        return out;
    }
    // The image of the one layer of `Marker`; none when there is not one.
    template <typename Marker>
    std::optional<engine::Handle<engine::Image>> handle() {
        const auto found = layers<Marker>();
        if (found.size() != 1) return std::nullopt;
        return world.get<engine::Sprite>(found[0])->image;
    }
    template <typename Marker>
    std::vector<std::uint8_t> picture() {
        const auto h = handle<Marker>();
        if (!h) return {};
        return engine::assets<engine::Image>(world).get(*h)->data;
    }
    // A fight on: the match record with its time counter, the loop frame.
    void fight(std::uint8_t seconds, std::uint32_t loop_frame = 100) {
        scene_view::SceneBattle b;
        b.battle_state = scene_view::BattleState::Idle;
        b.battle = battle::Battle{};
        b.battle->frame = loop_frame;
        b.running = true;
        b.versus = scene_view::Versus{};
        b.versus->time_counter = seconds;
        scene().battle = std::move(b);
    }
    scene_view::Versus& match() { return *scene().battle->versus; }
};

TEST(TournamentLayers, TheFightIntroPanelLivesWithTheEntrance) {
    Layers t;
    t.frame();
    EXPECT_TRUE(t.layers<FightIntroLayer>().empty()) << "no entrance";
    arena::MatchIntro& in = t.run().match_state;
    in.phase = 1;
    in.bars = {0, 50, 10, 10, 10, 10};
    in.targets = {200, 50, 10, 10, 10, 10};
    t.data().tournament_tables.header_shorts = {0, 100, 100, 100, 100, 100};
    t.frame();
    const auto first = t.handle<FightIntroLayer>();
    ASSERT_TRUE(first);
    std::vector<std::uint8_t> p = t.picture<FightIntroLayer>();
    // HP 0 of maximum 0: one pixel wide; MP 50 of 100: 50 pixels.
    EXPECT_EQ(rgba_at(p, 110, 94), (Rgba{80, 200, 80, 255}));
    EXPECT_EQ(rgba_at(p, 111, 94), kClear);
    EXPECT_EQ(rgba_at(p, 159, 110), (Rgba{80, 200, 80, 255}));
    EXPECT_EQ(rgba_at(p, 160, 110), kClear);
    // Nothing changed: no new picture.
    t.frame();
    EXPECT_EQ(t.handle<FightIntroLayer>(), first);
    // The run changes: drawn again.
    t.run().match_state.bars[0] = 200;
    t.frame();
    EXPECT_NE(t.handle<FightIntroLayer>(), first);
    // The entrance is over, or the arena picture is gone: no layer.
    t.run().match_state.phase = 2;
    t.frame();
    EXPECT_TRUE(t.layers<FightIntroLayer>().empty());
    t.run().match_state.phase = 0;
    t.run().title_vram.reset();
    t.frame();
    EXPECT_TRUE(t.layers<FightIntroLayer>().empty());
}

TEST(TournamentLayers, DuplicatedLayersBecomeOne) {
    Layers t;
    t.run().match_state.phase = 0;
    for (int i = 0; i < 2; ++i) {
        auto image = engine::Image::from_rgba8(320, 240, std::vector<std::uint8_t>(320 * 240 * 4, 0)).value();
        t.world.spawn(engine::Sprite{engine::assets<engine::Image>(t.world).add(std::move(image)),
                                     engine::Color::white(), std::nullopt},
                      FightIntroLayer{}, MatchHud{});
    }
    t.fight(30);
    t.frame();
    EXPECT_EQ(t.layers<FightIntroLayer>().size(), 1u);
    EXPECT_EQ(t.layers<MatchHud>().size(), 1u);
}

TEST(TournamentLayers, BattleModesEndShowsNeitherTallyNorBoard) {
    Layers t;
    // A cup's title shows over the arena, and goes with the intro.
    t.frame();
    EXPECT_EQ(t.layers<BracketLayer>().size(), 1u) << "the cup's title";
    t.run().intro.running = 0;
    t.frame();
    EXPECT_TRUE(t.layers<BracketLayer>().empty());
    t.run().title_vram.reset();
    t.run().versus = VersusRun{};
    t.run().versus->data = VersusData{};
    t.run().versus->data->vram = arena_vram();
    t.frame();
    EXPECT_EQ(t.layers<BracketLayer>().size(), 1u) << "the tally";
    t.run().versus->end = VersusEnd::FinalFade;
    t.frame();
    EXPECT_TRUE(t.layers<BracketLayer>().empty());
}

TEST(TournamentLayers, TheClockShowsTheMatchRecordsSeconds) {
    Layers t;
    t.fight(42);
    t.frame();
    const auto first = t.handle<MatchHud>();
    ASSERT_TRUE(first);
    std::vector<std::uint8_t> p = t.picture<MatchHud>();
    // Digit k at (161 - 14 k, 23): 2 then 4; the marks at y 21.
    EXPECT_EQ(rgba_at(p, 161, 23), entry_pixel(3));
    EXPECT_EQ(rgba_at(p, 147, 23), entry_pixel(5));
    EXPECT_EQ(rgba_at(p, 132, 21), entry_pixel(11)) << "the left mark";
    EXPECT_EQ(rgba_at(p, 180, 21), entry_pixel(13)) << "the right mark above 10 seconds";
    EXPECT_EQ(rgba_at(p, 160, 120), kClear) << "no opening banner after the first second";
    {
        Layers opening;
        opening.fight(42, 30);
        opening.frame();
        EXPECT_EQ(rgba_at(opening.picture<MatchHud>(), 160, 120), entry_pixel(14)) << "the opening second";
    }
    // The same three bytes: not drawn again, however the scene changes.
    t.scene().battle->versus->command_cursor = 1;
    t.frame();
    EXPECT_EQ(t.handle<MatchHud>(), first);
    t.match().time_counter = 9;
    t.frame();
    p = t.picture<MatchHud>();
    EXPECT_EQ(rgba_at(p, 161, 23), entry_pixel(10));
    EXPECT_EQ(rgba_at(p, 147, 23), kClear) << "one digit";
    EXPECT_EQ(rgba_at(p, 180, 21), entry_pixel(12)) << "the right mark at 10 seconds or less";
    // A winner holds the clock: despawned; no fight: nothing spawned.
    t.match().winner = 1;
    t.frame();
    EXPECT_TRUE(t.layers<MatchHud>().empty());
    t.scene().battle.reset();
    t.frame();
    EXPECT_TRUE(t.layers<MatchHud>().empty());
}

TEST(TournamentLayers, TheClockWaitsForTheBattlesStartAndTheArena) {
    struct Case {
        const char* name;
        std::int32_t countdown;
        bool arena;
        bool shown;
    };
    for (const Case& c :
         {Case{"shown", 0, true, true}, Case{"start countdown", 5, true, false}, Case{"no arena", 0, false, false}}) {
        SCOPED_TRACE(c.name);
        Layers t;
        t.fight(30);
        t.frame();
        ASSERT_EQ(t.layers<MatchHud>().size(), 1u);
        t.scene().battle->start_countdown = c.countdown;
        if (!c.arena) t.data().arena_cache.reset();
        t.match().time_counter = 29;
        t.frame();
        EXPECT_EQ(t.layers<MatchHud>().size(), c.shown ? 1u : 0u);
    }
}

TEST(TournamentLayers, TheTimeUpWindowOpensOverItsOutline) {
    Layers t;
    t.fight(0);
    t.frame();
    EXPECT_TRUE(t.layers<TimeoutLayer>().empty()) << "no time decision yet";
    t.match().result = scene_view::judge_match(scene_view::match_state(300, 0, false),
                                               scene_view::match_state(150, 0, false), false, (400u << 16) | 500u);
    const auto lit = [](const std::vector<std::uint8_t>& p) {
        std::size_t n = 0;
        for (std::size_t i = 3; i < p.size(); i += 4) n += p[i] != 0;
        return n;
    };
    std::vector<std::size_t> shown;
    for (int i = 0; i < 7; ++i) {
        t.frame();
        shown.push_back(lit(t.picture<TimeoutLayer>()));
    }
    ASSERT_EQ(t.layers<TimeoutLayer>().size(), 1u);
    EXPECT_EQ(t.world.get<TimeoutLayer>(t.layers<TimeoutLayer>()[0])->values, (std::array<std::int32_t, 2>{200, 250}));
    // Three frames of a growing outline, a blank one, then the window.
    for (int i = 0; i < 3; ++i) EXPECT_GT(shown[i], 0u) << i;
    EXPECT_LT(shown[0], shown[2]) << "the outline grows";
    EXPECT_EQ(shown[3], 0u);
    EXPECT_GT(shown[4], shown[2]) << "the window";
    EXPECT_EQ(shown[5], shown[4]);
    t.scene().battle.reset();
    t.frame();
    EXPECT_TRUE(t.layers<TimeoutLayer>().empty());
}

TEST(TournamentLayers, TheWipeClosesInOnceTheMatchIsOver) {
    Layers t;
    t.fight(20);
    t.match().countdown = 15;
    t.frame();
    EXPECT_TRUE(t.layers<ResultWipe>().empty()) << "no winner yet";
    t.match().winner = 0;
    t.match().countdown = 21;
    t.frame();
    EXPECT_TRUE(t.layers<ResultWipe>().empty()) << "above 20";
    t.match().countdown = 15;
    t.frame();
    std::vector<std::uint8_t> p = t.picture<ResultWipe>();
    ASSERT_FALSE(p.empty());
    EXPECT_EQ(rgba_at(p, 39, 100), (Rgba{0, 0, 0, 255}));
    EXPECT_EQ(rgba_at(p, 40, 100), kClear);
    EXPECT_EQ(rgba_at(p, 279, 100), kClear);
    EXPECT_EQ(rgba_at(p, 280, 100), (Rgba{0, 0, 0, 255}));
    t.match().countdown = 0;
    t.frame();
    p = t.picture<ResultWipe>();
    EXPECT_EQ(rgba_at(p, 160, 100), (Rgba{0, 0, 0, 255})) << "met in the middle";
    t.scene().battle.reset();
    t.frame();
    EXPECT_TRUE(t.layers<ResultWipe>().empty());
}

}  // namespace
}  // namespace kq::tournament_view
