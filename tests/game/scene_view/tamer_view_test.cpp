// The tamer view's record of the tamer, and the spinning medal of its medals
// page on an engine world holding the scene state and the test disc's data
// set (with a one-triangle medal model textured from the medal's area).

#include "game/scene_view/tamer_view.hpp"

#include <gtest/gtest.h>

#include "engine/transform.hpp"
#include "formats/script/vm.hpp"
#include "formats/text/text.hpp"
#include "game/main/game_data.hpp"
#include "game/scene_view/overworld.hpp"
#include "game/test_disc_data.hpp"
#include "support/tmd_builder.hpp"

namespace kq::scene_view {
namespace {

using engine::Entity;

// Loads a new data set on each call, so a test may set the tamer's name, write to VRAM or add a
// model without another test seeing it.
main::GameData test_data() {
    auto loaded = test::load_test_disc_data();
    EXPECT_TRUE(loaded) << loaded.error().message;
    return std::move(*loaded);
}

TEST(TamerRecord, FlagsFromTheirTriggersAndCardsFromHalfBytes) {
    const main::GameData data = test_data();
    save::State state;
    state.game.tamer_level = 7;
    state.game.raised_count = 12;
    state.game.money = 54321;
    state.game.clock.play_hours = 999;
    state.game.clock.play_minutes = 59;
    // Each group of flags reads consecutive triggers: badges from 45, raised from 512, medals from
    // 364. The triggers set here include both ends of each range, so 575 must give raised[63] and
    // 370 medals[6].
    for (const std::uint32_t t : {45u, 48u, 512u, 517u, 575u, 364u, 370u, 382u}) vm::set_trigger(state, t, true);
    // These lie just outside the three ranges (45 to 48, 512 to 575, 364 to 382). A range read one
    // trigger too early or too late would turn on a wrong flag below.
    for (const std::uint32_t t : {44u, 49u, 511u, 576u, 363u, 383u}) vm::set_trigger(state, t, true);
    // A byte holds two cards, the low half first: 0x21 in byte 0 gives 1 of card 0 and 2 of card
    // 1, and 0xF0 in byte 32 gives none of card 64 and 15 of card 65.
    state.cards[0] = 0x21;
    state.cards[32] = 0xF0;
    const player_view::TamerSummary t = tamer_record(state, data);
    EXPECT_EQ(t.name, data.font.creature_names[0]) << "no name given: the default";
    EXPECT_EQ(t.tamer_level, 7);
    EXPECT_EQ(t.raised_count, 12);
    EXPECT_EQ(t.money, 54321);
    EXPECT_EQ(t.hours, 999);
    EXPECT_EQ(t.minutes, 59);
    EXPECT_EQ(t.badges, (std::array<bool, 4>{true, false, false, true}));
    for (std::size_t k = 0; k < t.raised.size(); ++k) EXPECT_EQ(t.raised[k], k == 0 || k == 5 || k == 63) << k;
    for (std::size_t m = 0; m < t.medals.size(); ++m) EXPECT_EQ(t.medals[m], m == 0 || m == 6 || m == 18) << m;
    EXPECT_EQ(t.medal_count, 3);
    EXPECT_EQ(t.cards[0], 1);
    EXPECT_EQ(t.cards[1], 2);
    EXPECT_EQ(t.cards[64], 0);
    EXPECT_EQ(t.cards[65], 15);
    for (std::size_t c = 2; c < 64; ++c) EXPECT_EQ(t.cards[c], 0) << c;

    main::GameData named = test_data();
    named.tamer_name = text::ascii_to_sjis("Ryo");
    EXPECT_EQ(tamer_record(state, named).name, text::ascii_to_sjis("Ryo"));
}

// One textured triangle on the 4-bit page at (512, 256) over the medal's
// texture area (texels 0..23, rows 176..207), with palette 0x7800.
model::TmdModel medal_model() {
    // Each uv packs u in the low byte and v in the high one, so 23 | 176 << 8 is texel 23 of row
    // 176. Page word 24 is 8 + 16: 8 times 64 words gives x 512, and the bit worth 16 moves y to
    // 256.
    test::TmdParts parts;
    parts.objects.push_back(test::TmdObjectParts{
        .vertices = {{-100, -100, 0}, {100, -100, 0}, {-100, 100, 0}},
        .normals = {{0, 0, -4096}},
        .packets = {test::packet(test::TmdPolygon{.mode = 0x24,
                                                  .uvs = {0 | 176 << 8, 23 | 176 << 8, 0 | 207 << 8},
                                                  .clut = 0x7800,
                                                  .tpage = 24,
                                                  .vertices = {0, 1, 2},
                                                  .normals = {0}})}});
    auto model = model::parse_tmd(test::build_tmd(parts));
    EXPECT_TRUE(model) << model.error().message;
    return *model;
}

// The world starts with each condition for the medal met, so a test breaks one, runs frame() and
// looks at what is left. The system's input is two resources, the data set and the Overworld; its
// results are found through the WindowMedal and MedalCamera components.
struct MedalWorld : ::testing::Test {
    engine::World world;

    void SetUp() override {
        main::GameData data = test_data();
        data.medal_model = medal_model();
        // The eye comes first, then the target: from (0, -100, -1000) to the origin. The camera is
        // expected at a hundredth of that size with y and z negated, so at (0, 1, 10).
        data.medal_view_points = std::array<std::int32_t, 6>{0, -100, -1000, 0, 0, 0};
        // Palette 0x7800: index k is colour k; each medal picture's words
        // hold the nibble (medal % 15) + 1 everywhere.
        const vram::ClutWord palette(0x7800);
        for (std::uint16_t k = 0; k < 16; ++k) data.vram.pixels()[palette.y() * vram::kWidth + palette.x() + k] = k;
        for (std::uint8_t b = 0; b < 15; ++b) {
            const vram::Position at = medal_picture(b);
            // Runs from 1 to 15, so no picture uses index 0 and no two are alike. Medal 9 gets
            // nibble 10, and the word below repeats it for its four texels: 0xAAAA.
            const std::uint16_t nibble = static_cast<std::uint16_t>(b % 15 + 1);
            const std::uint16_t word = static_cast<std::uint16_t>(nibble | nibble << 4 | nibble << 8 | nibble << 12);
            for (std::uint16_t y = 0; y < 32; ++y) {
                // Six words of four texels make the 24 texels of the model's texture area, and the
                // 32 rows match its rows 176 to 207.
                for (std::uint16_t x = 0; x < 6; ++x) data.vram.pixels()[(at.y + y) * vram::kWidth + at.x + x] = word;
            }
        }
        world.insert_resource(std::move(data));
        Overworld scene = Overworld::create(MapField{}, std::nullopt);
        for (const std::uint32_t m : {0u, 3u, 9u}) vm::set_trigger(scene.script_machine.state, 364 + m, true);
        player_view::PlayerView v;
        v.window = {kBoxAnimating, {}, {8, 8, 304, 224}, false, 5};
        v.page = player_view::kPageMedals;
        v.stage = player_view::kStageGrid;
        v.list_index = 9;
        scene.player_view = v;
        world.insert_resource(std::move(scene));
    }

    // Looks the resource up on each call and dereferences the optional, so it must not be called
    // once a test has reset player_view.
    player_view::PlayerView& view() { return *world.resource_mut<Overworld>()->player_view; }

    // The commands are applied before the test looks, so entities the system spawns or despawns
    // through them already show in the queries.
    void frame() {
        medal_model_system(world);
        world.apply_commands();
    }

    // Gives entity ids by value, so a test can keep one across frames and tell a turned medal
    // (same id) from a rebuilt one (new id).
    std::vector<Entity> medals() {
        std::vector<Entity> out;
        for (auto [e, m] : world.query<Entity, const WindowMedal>()) {
            (void)m;
            out.push_back(e);
        }
        return out;
    }
    std::vector<Entity> cameras() {
        std::vector<Entity> out;
        for (auto [e, c] : world.query<Entity, const MedalCamera>()) {
            (void)c;
            out.push_back(e);
        }
        return out;
    }
    const engine::Mesh& first_mesh() {
        const WindowMedal* m = world.get<WindowMedal>(medals().at(0));
        return *engine::assets<engine::Mesh>(world).get(m->parts.at(0).mesh);
    }
    const engine::Image& first_page() {
        const WindowMedal* m = world.get<WindowMedal>(medals().at(0));
        return *engine::assets<engine::Image>(world).get(*m->parts.at(0).image);
    }
};

TEST_F(MedalWorld, SpawnsOnTheFirstFrameItsConditionsHold) {
    view().window.step = 4;  // still opening
    frame();
    EXPECT_TRUE(medals().empty());
    view().window.step = 5;
    // The window is fully open now and the cursor is on an owned medal, so the stage alone holds
    // the medal back.
    view().stage = player_view::kStageBuild;
    frame();
    EXPECT_TRUE(medals().empty()) << "no cursor yet";
    view().stage = player_view::kStageIdle;
    frame();
    ASSERT_EQ(medals().size(), 1u);
    ASSERT_EQ(cameras().size(), 1u);
    const Entity medal = medals()[0];
    EXPECT_EQ(world.get<WindowMedal>(medal)->medal, 9);
    EXPECT_TRUE(world.has<SceneEntity>(medal));
    const Entity camera = cameras()[0];
    EXPECT_TRUE(world.has<SceneEntity>(camera));
    const engine::Camera* c = world.get<engine::Camera>(camera);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->clear.mode, engine::ClearColorConfig::Mode::None);
    const auto& p = std::get<engine::Perspective>(world.get<engine::Projection>(camera)->kind);
    EXPECT_FLOAT_EQ(p.fov_y, 0.23331088f);
    EXPECT_FLOAT_EQ(p.aspect, 1.0f);
    EXPECT_FLOAT_EQ(p.near, 0.1f);
    EXPECT_FLOAT_EQ(p.far, 1000.0f);
    const engine::Transform* t = world.get<engine::Transform>(camera);
    EXPECT_EQ(t->translation, glm::vec3(0.0f, 1.0f, 10.0f));
    // It looks from the eye toward the target: along -z here, slightly down.
    const glm::vec3 forward = t->rotation * glm::vec3(0, 0, -1);
    const glm::vec3 wanted = glm::normalize(glm::vec3(0.0f, -1.0f, -10.0f));
    // Two unit vectors whose dot product is 1 point the same way; the camera's roll about that
    // line is not checked.
    EXPECT_NEAR(glm::dot(forward, wanted), 1.0f, 1e-5f);
    EXPECT_EQ(world.get<engine::RenderLayers>(camera)->bits(), engine::RenderLayers::layer(kMedalLayer).bits());
}

TEST_F(MedalWorld, MedalNineTakesItsPictureFrom518And464) {
    // Pictures are six words wide: medal 8 lies 8 x 6 = 48 words right of medal 0, at 566, and
    // medal 9 begins a new row at 518.
    EXPECT_EQ(medal_picture(9).x, 518);
    EXPECT_EQ(medal_picture(9).y, 464);
    EXPECT_EQ(medal_picture(0).x, 518);
    EXPECT_EQ(medal_picture(8).x, 566);
    EXPECT_EQ(medal_picture(14).y, 464);
    // A word of the medal's texture area: row 176 of the page at (512, 256) is VRAM row 432, and
    // texel 5, at four to a word, is in word 513. The same texel is read from the page image
    // below.
    const std::uint16_t kept = world.resource<main::GameData>()->vram.pixel(513, 432);
    frame();
    ASSERT_EQ(medals().size(), 1u);
    // The page image shows medal 9's nibble (10) at the texture area, through
    // the palette: colour 10 = red 10.
    const engine::Image& page = first_page();
    ASSERT_EQ(page.width, 256u);
    const std::size_t i = 4 * (176 * 256 + 5);
    // The five-bit red widens to eight bits by repeating its top bits at the bottom: 10 becomes 80
    // | 2 = 82.
    EXPECT_EQ(page.data[i], (10 << 3) | (10 >> 2));
    // The data set's VRAM itself is not changed.
    const main::GameData& data = *world.resource<main::GameData>();
    EXPECT_EQ(data.vram.pixel(513, 432), kept);
}

TEST_F(MedalWorld, TurnsInPlaceAndGoesWithTheCursorOrThePage) {
    frame();
    ASSERT_EQ(medals().size(), 1u);
    const Entity medal = medals()[0];
    const Entity camera = cameras()[0];
    // A copy, not a reference: the turn may rewrite this very asset, and the mesh would then be
    // compared with itself.
    const engine::Mesh before = first_mesh();
    const std::size_t mesh_count = engine::assets<engine::Mesh>(world).size();
    view().spin = 1024;  // a quarter turn
    frame();
    ASSERT_EQ(medals().size(), 1u);
    EXPECT_EQ(medals()[0], medal) << "the same entity";
    EXPECT_EQ(cameras()[0], camera);
    EXPECT_EQ(engine::assets<engine::Mesh>(world).size(), mesh_count) << "no new mesh";
    const engine::Mesh& after = first_mesh();
    ASSERT_EQ(after.positions.size(), before.positions.size());
    EXPECT_NE(after.positions, before.positions);
    // A quarter turn about y takes the x extent into z.
    EXPECT_NEAR(after.positions[0].x, 0.0f, 0.02f);

    // To another owned medal: built anew.
    view().list_index = 3;
    frame();
    ASSERT_EQ(medals().size(), 1u);
    EXPECT_NE(medals()[0], medal);
    EXPECT_EQ(world.get<WindowMedal>(medals()[0])->medal, 3);
    EXPECT_EQ(cameras().size(), 1u);

    // To an unowned one: gone in the same frame, the assets too.
    view().list_index = 4;
    frame();
    EXPECT_TRUE(medals().empty());
    EXPECT_TRUE(cameras().empty());
    // One fewer than with a medal on show, although two were built by now: the first one's mesh
    // was released when the cursor moved on.
    EXPECT_EQ(engine::assets<engine::Mesh>(world).size(), mesh_count - 1);

    // Back on an owned medal, then off the medals page.
    view().list_index = 0;
    frame();
    ASSERT_EQ(medals().size(), 1u);
    view().page = player_view::kPageCards;
    frame();
    EXPECT_TRUE(medals().empty());
    EXPECT_TRUE(cameras().empty());

    // And when the view closes.
    view().page = player_view::kPageMedals;
    frame();
    ASSERT_EQ(medals().size(), 1u);
    // With the view gone there is no page or cursor to read, yet both entities must still be
    // removed.
    world.resource_mut<Overworld>()->player_view.reset();
    frame();
    EXPECT_TRUE(medals().empty());
    EXPECT_TRUE(cameras().empty());
}

TEST_F(MedalWorld, NothingWithoutTheViewPointsAndALostCameraRebuilds) {
    world.resource_mut<main::GameData>()->medal_view_points.reset();
    frame();
    EXPECT_TRUE(medals().empty());
    world.resource_mut<main::GameData>()->medal_view_points = std::array<std::int32_t, 6>{};
    frame();
    ASSERT_EQ(medals().size(), 1u);
    const Entity medal = medals()[0];
    // Medal and camera are built as a pair: losing the camera gives a new medal as well, not a new
    // camera for the old one.
    world.despawn(cameras().at(0));
    frame();
    ASSERT_EQ(medals().size(), 1u);
    EXPECT_NE(medals()[0], medal);
    EXPECT_EQ(cameras().size(), 1u);
}

}  // namespace
}  // namespace kq::scene_view
