// Fishing on a headless scene: the spot's set-up from a small disc (once a
// spot, dropped elsewhere, a failure told once), the rod out by the
// triggers with the float's picture moved for the better rod, what the game
// menu offers, fishing frames taking the field's pads from the rod out to
// the rod put away, and the three views (the two overlay layers and the rod
// and serpent prop) appearing, changing and going with the state.
#include "game/minigames/fishing_view.hpp"

#include <gtest/gtest.h>

#include "disc/index.hpp"
#include "engine/render.hpp"
#include "engine/transform.hpp"
#include "formats/psx/vram.hpp"
#include "formats/script/vm.hpp"
#include "game/main/game_data.hpp"
#include "game/scene_view/map_build.hpp"
#include "game/scene_view/map_scene.hpp"
#include "game/scene_view/overworld.hpp"
#include "game/scene_view/scene_picture.hpp"
#include "support/disc_builder.hpp"
#include "support/fishing_builder.hpp"
#include "support/font_builder.hpp"
#include "support/math_tables_builder.hpp"
#include "support/recording_fishing_host.hpp"
#include "support/tim_builder.hpp"
#include "support/tmd_builder.hpp"

namespace kq::fishing_view {
namespace {

using scene_view::MapScene;
using Bytes = std::vector<std::uint8_t>;
using scene_view::Overworld;

constexpr std::uint16_t kCross = 0x40;
constexpr std::uint16_t kTriangle = 0x10;
constexpr std::uint8_t kBait = 0x26;
// The spot's picture: one 16-bit image at (600, 300), 4 x 2 pixels.
constexpr std::uint16_t kPictureColour = 0x1234;

// A model of `objects` objects, each one flat-coloured triangle.
Bytes model_file(std::size_t objects) {
    test::TmdParts parts;
    for (std::size_t i = 0; i < objects; ++i) {
        test::TmdObjectParts object{.vertices = {{0, 0, 0}, {100, 0, 0}, {0, -100, 0}}};
        object.packets.push_back(
            test::packet(test::TmdPolygon{.mode = 0x20, .flag = 1, .colours = {0x404040}, .vertices = {0, 1, 2}}));
        parts.objects.push_back(std::move(object));
    }
    return test::build_tmd(parts);
}

// The files fishing reads: FISH_REL.BIN and the boot executable with the
// sample data, both spots' pictures and the two models.
test::DiscBuilder fishing_disc() {
    const test::FishingImages images = test::fishing_images();
    test::DiscBuilder disc;
    disc.add_file("/FISH_REL.BIN", images.overlay.image());
    disc.add_file("/ZEVA_481.37", images.exe.build());
    const Bytes picture = test::build_tim(test::tim16(600, 300, 4, 2, std::vector<std::uint16_t>(8, kPictureColour)));
    disc.add_file("/FISH/SPOT6.TIM", picture);
    disc.add_file("/FISH/SPOT8.TIM", picture);
    disc.add_file("/ETCDAT/SAO.TMD", model_file(4));
    disc.add_file("/ETCDAT/SEA.TMD", model_file(5));
    return disc;
}

main::GameData fishing_game_data(const test::DiscBuilder& disc) {
    disc::DiscImage image = test::open_bytes(disc.build().image).value();
    disc::DiscIndex index = disc::build_index(image).value();
    main::GameData data{.image = std::move(image), .index = std::move(index)};
    data.math_tables = test::synthetic_math_tables();
    data.font = test::synthetic_font();
    data.item_box_tables = test::fishing_item_tables();
    return data;
}

// A scene on map 6 without a tamer: the sample camera over a 640 x 480
// picture, three baits in the bag.
struct FishingScene {
    engine::World world;

    explicit FishingScene(const test::DiscBuilder& disc = fishing_disc(), std::uint16_t map_id = 6) {
        world.insert_resource(fishing_game_data(disc));
        MapScene map;
        map.map_id = map_id;
        map.camera = test::fishing_camera();
        world.insert_resource(std::move(map));
        Overworld scene = Overworld::create(scene_view::MapField{}, std::nullopt);
        scene.script_machine.state.game.inventory.types[0] = kBait;
        scene.script_machine.state.game.inventory.amounts[0] = 3;
        world.insert_resource(std::move(scene));
    }
    Overworld& scene() { return *world.resource_mut<Overworld>(); }
    main::GameData& data() { return *world.resource_mut<main::GameData>(); }
    fishing::FishingState& state() { return *scene().fishing; }

    // One field frame of fishing with the pads held (pressed from the last
    // frame's word).
    bool frame(std::uint16_t held) {
        Overworld& s = scene();
        s.pad_pressed = held & ~s.pad_held;
        s.pad_held = held;
        return field_step(world);
    }
    template <typename Marker>
    std::vector<engine::Entity> marked() {
        std::vector<engine::Entity> out;
        for (auto [e] : world.query<engine::Entity, engine::With<Marker>>()) out.push_back(e);
        return out;
    }
    // The three views, the rod model's as the scheduler runs it (it sees
    // what changed since its last run).
    void views() {
        ASSERT_TRUE(bait_menu_layer(world));
        ASSERT_TRUE(rod_layer(world));
        const engine::Tick tick = world.begin_run(rod_run);
        const Status built = rod_model(world);
        world.end_run();
        rod_run = tick;
        ASSERT_TRUE(built) << built.error().message;
        world.apply_commands();
    }
    RodModelSystem rod_model;
    engine::Tick rod_run = 0;
};

TEST(FishingSetUp, BuildsTheSpotsRecordOnceAndDropsItOffTheSpots) {
    FishingScene s;
    ASSERT_TRUE(scene_view::fishing_step(s.scene(), 6, s.data()));
    ASSERT_TRUE(s.scene().fishing);
    fishing::FishingState& state = s.state();
    EXPECT_EQ(state.spot, 6);
    EXPECT_EQ(state.data, test::fishing_data());
    EXPECT_EQ(state.paths.size(), test::fishing_data().spots[0].fish_kinds.size());
    ASSERT_TRUE(state.picture);
    EXPECT_EQ(state.picture->pixel(603, 301), kPictureColour) << "the spot's picture is in the copy";
    EXPECT_EQ(s.data().vram.pixel(603, 301), 0) << "and not in the data set's VRAM";
    ASSERT_TRUE(state.rod_model && state.serpent_model);
    EXPECT_EQ(state.rod_model->objects.size(), 4u);
    EXPECT_EQ(state.serpent_model->objects.size(), 5u);
    EXPECT_FALSE(state.bait_menu);

    // The same spot again keeps the record as it is.
    state.frame = 77;
    ASSERT_TRUE(scene_view::fishing_step(s.scene(), 6, s.data()));
    EXPECT_EQ(s.state().frame, 77);
    // Another spot builds its own; a map without one drops it.
    ASSERT_TRUE(scene_view::fishing_step(s.scene(), 8, s.data()));
    EXPECT_EQ(s.state().spot, 8);
    EXPECT_EQ(s.state().frame, 0);
    ASSERT_TRUE(scene_view::fishing_step(s.scene(), 0, s.data()));
    EXPECT_FALSE(s.scene().fishing);
}

TEST(FishingSetUp, AMissingFileLeavesNoRecord) {
    for (const std::string path :
         {"/FISH_REL.BIN", "/ZEVA_481.37", "/FISH/SPOT6.TIM", "/ETCDAT/SAO.TMD", "/ETCDAT/SEA.TMD"}) {
        SCOPED_TRACE(path);
        test::DiscBuilder disc = fishing_disc();
        disc.remove_file(path);
        FishingScene s(disc);
        const Status made = scene_view::fishing_step(s.scene(), 6, s.data());
        ASSERT_FALSE(made);
        EXPECT_NE(made.error().message.find(path.substr(path.rfind('/') + 1)), std::string::npos)
            << made.error().message;
        EXPECT_FALSE(s.scene().fishing);
    }
}

TEST(FishingSetUp, AFailedSetUpIsToldOnceAndTheFieldGoesOn) {
    test::DiscBuilder disc = fishing_disc();
    disc.remove_file("/FISH_REL.BIN");
    FishingScene s(disc);
    testing::internal::CaptureStderr();
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(s.frame(kCross)) << "the frame stays the field's";
    const std::string told = testing::internal::GetCapturedStderr();
    EXPECT_EQ(told.find("kq-game: fishing: "), 0u) << told;
    EXPECT_EQ(told.find("kq-game: fishing: ", 1), std::string::npos) << "once, not every frame: " << told;
    EXPECT_FALSE(s.scene().fishing);
}

TEST(RodOut, TheTriggersChooseTheRodAndTheBetterRodsFloat) {
    struct Case {
        std::optional<std::uint32_t> trigger;
        std::uint8_t rod;
    };
    for (const Case c : {Case{46, 2}, Case{45, 1}, Case{std::nullopt, 2}}) {
        SCOPED_TRACE(c.rod);
        FishingScene s;
        if (c.trigger) vm::set_trigger(s.scene().script_machine.state, *c.trigger, true);
        ASSERT_TRUE(scene_view::fishing_step(s.scene(), 6, s.data()));
        // The better rod's float at (448, 484), the first rod's at (448, 476).
        vram::Vram& copy = *s.state().picture;
        copy.pixels()[(484 + 7) * vram::kWidth + 448 + 27] = 0x7001;
        copy.pixels()[(476 + 7) * vram::kWidth + 448 + 27] = 0x0111;
        s.state().bait_menu = fishing::BaitMenu{};

        testing::internal::CaptureStdout();
        ASSERT_TRUE(scene_view::take_rod_out(s.scene()));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), fmt::format("Fishing: the rod out (rod {})\n", c.rod));
        EXPECT_EQ(s.state().rod_kind, c.rod);
        EXPECT_EQ(s.state().rod_out, 1);
        EXPECT_FALSE(s.state().bait_menu);
        EXPECT_EQ(s.state().picture->pixel(448 + 27, 476 + 7), c.rod == 2 ? 0x7001 : 0x0111);
    }
    FishingScene none;
    testing::internal::CaptureStdout();
    EXPECT_TRUE(scene_view::take_rod_out(none.scene()));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "no record, nothing to take out";
}

TEST(FishingMenuMode, NoFishingABlockedEntryOrFishing) {
    FishingScene s;
    EXPECT_EQ(scene_view::fishing_menu_mode(s.scene(), s.data()), 0) << "no record";
    ASSERT_TRUE(scene_view::fishing_step(s.scene(), 6, s.data()));
    EXPECT_EQ(scene_view::fishing_menu_mode(s.scene(), s.data()), 2);
    s.scene().evolution_step = 0;
    EXPECT_EQ(scene_view::fishing_menu_mode(s.scene(), s.data()), 1) << "the partner evolves";
    s.scene().evolution_step = scene_view::kNone;
    s.scene().death_scene = 3;
    EXPECT_EQ(scene_view::fishing_menu_mode(s.scene(), s.data()), 1) << "the partner's death runs";
    s.scene().death_scene = -1;
    s.scene().script_machine.state.game.inventory.types[0] = 0x01;  // no bait
    EXPECT_EQ(scene_view::fishing_menu_mode(s.scene(), s.data()), 1);
}

TEST(FishingFrame, TheRodTakesTheFieldsPadsUntilItIsPutAway) {
    FishingScene s;
    EXPECT_FALSE(s.frame(0)) << "the set-up alone leaves the frame to the field";
    ASSERT_TRUE(s.scene().fishing);
    ASSERT_TRUE(scene_view::take_rod_out(s.scene()));

    // The camera comes to the tamer and the bait menu opens: its window
    // grows, then the pads move its cursor with sound 2 of bank slot 0.
    testing::internal::CaptureStdout();
    for (int i = 0; i < 40 && s.state().rod_state != fishing::kRodBaitMenu; ++i) ASSERT_TRUE(s.frame(0));
    ASSERT_EQ(s.state().rod_state, fishing::kRodBaitMenu);
    for (int i = 0; i < 8; ++i) ASSERT_TRUE(s.frame(0));
    ASSERT_TRUE(s.state().bait_menu);
    s.views();
    EXPECT_EQ(s.marked<BaitMenuLayer>().size(), 1u);
    EXPECT_EQ(s.marked<RodLayer>().size(), 1u);
    s.scene().sound_queue.clear();
    ASSERT_TRUE(s.frame(0x2000));  // Right
    EXPECT_EQ(s.scene().sound_queue, (std::vector<scene_view::SoundRequest>{{0, 2}}));

    // Triangle leaves the menu: the rod is put away on the frame the menu
    // has closed; that frame is still fishing's, the next is the field's.
    ASSERT_TRUE(s.frame(kTriangle));
    bool away = false;
    for (int i = 0; i < 200 && !away; ++i) {
        ASSERT_TRUE(s.frame(0));
        away = s.state().rod_state == fishing::kRodAway;
    }
    ASSERT_TRUE(away);
    EXPECT_FALSE(s.frame(0));
    const std::string trace = testing::internal::GetCapturedStdout();
    EXPECT_NE(trace.find("Fishing: rod state 0x3\n"), std::string::npos) << trace;
    EXPECT_NE(trace.find("Fishing: rod state 0x0\nFishing: the rod put away\n"), std::string::npos) << trace;
    EXPECT_TRUE(s.scene().script_machine.state.game.clock.running);
    EXPECT_EQ(s.scene().script_machine.state.game.inventory.amounts[0], 3) << "no bait used";

    s.views();
    EXPECT_TRUE(s.marked<BaitMenuLayer>().empty());
    EXPECT_EQ(s.marked<RodLayer>().size(), 1u) << "the school still shows";
}

TEST(FishingFrame, ASerpentsCatchRaisesTheMapHeadEvent) {
    FishingScene s;
    ASSERT_FALSE(s.frame(0));
    ASSERT_TRUE(scene_view::take_rod_out(s.scene()));
    s.state().serpent_landed = 1;
    s.state().hooked = fishing::FishSlot{.kind = fishing::kSerpentKind, .active = 1};
    testing::internal::CaptureStdout();
    EXPECT_TRUE(s.frame(0));
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Fishing: Wavrusk caught\n"), std::string::npos);
    EXPECT_EQ(s.scene().pending_wavrusk, 1);
    EXPECT_EQ(s.state().finished, 1);
}

TEST(FishingViews, LayersFollowTheRecord) {
    FishingScene s;
    s.views();
    EXPECT_TRUE(s.marked<BaitMenuLayer>().empty()) << "no fishing";
    EXPECT_TRUE(s.marked<RodLayer>().empty());

    ASSERT_TRUE(scene_view::fishing_step(s.scene(), 6, s.data()));
    s.state().bait_menu = fishing::BaitMenu::open(s.scene().script_machine.state.game.inventory,
                                                  s.data().item_box_tables, s.data().font, std::nullopt);
    ASSERT_TRUE(s.state().bait_menu);
    s.views();
    const auto menus = s.marked<BaitMenuLayer>();
    const auto pictures = s.marked<RodLayer>();
    ASSERT_EQ(menus.size(), 1u);
    ASSERT_EQ(pictures.size(), 1u);
    const auto* menu_at = s.world.get<engine::Transform>(menus[0]);
    const auto* picture_at = s.world.get<engine::Transform>(pictures[0]);
    ASSERT_TRUE(menu_at && picture_at);
    EXPECT_FLOAT_EQ(menu_at->translation.z, -0.85f);
    EXPECT_FLOAT_EQ(picture_at->translation.z, -0.9f);
    const auto* layers = s.world.get<engine::RenderLayers>(menus[0]);
    ASSERT_TRUE(layers);
    EXPECT_EQ(*layers, engine::RenderLayers::layer(scene_view::kOverlayLayer));

    // The next frame swaps the image on the same entity.
    const auto image = s.world.get<engine::Sprite>(menus[0])->image;
    s.views();
    ASSERT_EQ(s.marked<BaitMenuLayer>(), menus);
    EXPECT_NE(s.world.get<engine::Sprite>(menus[0])->image, image);

    // A finished outing takes the picture away at once; the bait menu
    // follows its own record.
    s.state().finished = 1;
    s.views();
    EXPECT_TRUE(s.marked<RodLayer>().empty());
    EXPECT_EQ(s.marked<BaitMenuLayer>().size(), 1u);
    s.state().bait_menu.reset();
    s.views();
    EXPECT_TRUE(s.marked<BaitMenuLayer>().empty());

    // Without its picture the layer is not drawn.
    s.state().finished = 0;
    s.state().picture.reset();
    s.views();
    EXPECT_TRUE(s.marked<RodLayer>().empty());
}

TEST(FishingViews, TheRodAndTheSerpentAreOnePropRebuiltOnAChange) {
    FishingScene s;
    ASSERT_TRUE(scene_view::fishing_step(s.scene(), 6, s.data()));
    s.views();
    EXPECT_TRUE(s.marked<RodModel>().empty()) << "the rod is away";

    ASSERT_TRUE(scene_view::take_rod_out(s.scene()));
    s.state().hand_float = 1;
    for (std::size_t k = 0; k < 5; ++k) s.state().rod_joints[k] = gte::FixedMatrix::identity();
    s.views();
    const auto rods = s.marked<RodModel>();
    ASSERT_EQ(rods.size(), 1u);
    EXPECT_EQ(s.world.children_of(rods[0]).size(), 1u) << "one material group: four flat triangles";

    // Unchanged, the prop stays; changed, it is made anew.
    s.views();
    EXPECT_EQ(s.marked<RodModel>(), rods);
    s.state().fish[2] = fishing::FishSlot{.kind = fishing::kSerpentKind, .active = 1};
    s.views();
    const auto with_serpent = s.marked<RodModel>();
    ASSERT_EQ(with_serpent.size(), 1u);
    EXPECT_NE(with_serpent, rods);

    // The serpent alone, and nothing once fishing has gone.
    s.state().hand_float = 0;
    s.views();
    EXPECT_EQ(s.marked<RodModel>().size(), 1u);
    s.scene().fishing.reset();
    s.views();
    EXPECT_TRUE(s.marked<RodModel>().empty());
}

}  // namespace
}  // namespace kq::fishing_view
