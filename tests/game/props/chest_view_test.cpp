// The field's scripted props: the phase gate, and the six prop systems kept
// in step with the map state on an engine world with small models of the
// test's own (two objects of one triangle each).
#include "game/props/chest_view.hpp"

#include <gtest/gtest.h>

#include "engine/render.hpp"
#include "engine/transform.hpp"
#include "formats/props/prop_visibility.hpp"
#include "formats/script/prop_rules.hpp"
#include "game/main/game_data.hpp"
#include "game/props/field_inputs.hpp"
#include "game/scene_view/map_build.hpp"
#include "game/scene_view/map_scene.hpp"
#include "game/scene_view/overworld.hpp"
#include "game/test_disc_data.hpp"
#include "support/mmd_builder.hpp"
#include "support/tmd_builder.hpp"

namespace kq::chest_view {
namespace {

using engine::Entity;
using scene_view::MapScene;
using scene_view::Overworld;

// Both edges of the range are tested from each side: 0 and 7 lie just outside it, 1 and 6 just
// inside, and 255 is the top of the byte.
TEST(PhaseActive, PhasesOneToSix) {
    const std::pair<std::uint8_t, bool> cases[] = {{0, false}, {1, true},  {3, true},
                                                   {6, true},  {7, false}, {255, false}};
    // The cast makes a failure print the phase as a number; a uint8_t would be streamed as a
    // character.
    for (const auto& [phase, active] : cases) EXPECT_EQ(phase_active(phase), active) << int(phase);
}

// Object 0 a triangle with a corner at its origin and one 150 along x;
// object 1 the same 10 higher (y -10), so the lid's corners tell its pose.
model::TmdModel two_part_model() {
    test::TmdParts parts;
    // Game y points down, so the second object's y of -10 lies above the first.
    for (const std::int16_t y : {std::int16_t{0}, std::int16_t{-10}}) {
        test::TmdObjectParts object{.vertices = {{0, y, 0}, {150, y, 0}, {0, y, 150}}};
        object.packets.push_back(
            test::packet(test::TmdPolygon{.mode = 0x20, .flag = 1, .colours = {0xff00ff}, .vertices = {0, 1, 2}}));
        parts.objects.push_back(std::move(object));
    }
    return model::parse_tmd(test::build_tmd(parts)).value();
}

// The world the system tests run on. The app's schedule is not used: each test owns its systems
// and steps them through run(), changing the map, scene or data between frames to see what the
// props do.
struct PropScene {
    engine::App app;
    PropScene() {
        // The test disc supplies a complete data set; the models set below replace its own, so
        // that the corner checks rest on known numbers.
        main::GameData data = test::load_test_disc_data().value();
        const model::TmdModel m = two_part_model();
        data.taka_model = m;
        data.iwa_model.model = m;
        data.box_models = {m, m};
        data.gand_model = m;
        data.abox_model = m;
        data.listed_models = {m, m, m};
        // The data is moved into the world, so later changes to it have to go through data().
        app.insert_resource(std::move(data));
        app.insert_resource(MapScene{});
        app.insert_resource(Overworld::create({}, std::nullopt));
    }
    engine::World& world() { return app.world(); }
    MapScene& map() { return *world().resource_mut<MapScene>(); }
    Overworld& scene() { return *world().resource_mut<Overworld>(); }
    main::GameData& data() { return *world().resource_mut<main::GameData>(); }

    // Steps one system by whole frames. The system comes by reference, so whatever it keeps from
    // frame to frame survives between calls. A failed ASSERT here leaves this helper but not the
    // test that called it.
    template <typename System>
    void run(System& system, int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            ASSERT_TRUE(system(world()));
            // Spawns and despawns queued by the system take effect here, so the next frame and the
            // test's own queries see them.
            world().apply_commands();
        }
    }
    // Returns copies, so a test can hold a frame's list and compare it with later ones, even after
    // those entities are gone.
    template <typename Prop>
    std::vector<std::pair<Entity, Prop>> props() {
        std::vector<std::pair<Entity, Prop>> out;
        for (auto [e, p] : world().query<Entity, const Prop>()) out.emplace_back(e, p);
        return out;
    }
    // The prop's triangle corners in game units (x, y, z), sorted.
    std::vector<std::array<int, 3>> corners(Entity root) {
        std::vector<std::array<int, 3>> out;
        // Reads the mesh children directly under the root and applies no transform: the expected
        // corners hold because the prop's place and pose are already in the mesh positions.
        for (auto [parent, mesh] : world().query<const engine::Parent, const engine::Mesh3d>()) {
            if (parent.entity != root) continue;
            for (const glm::vec3& p : engine::assets<engine::Mesh>(world()).get(mesh.mesh)->positions) {
                // Engine units are game units / 100 with y and z turned round, so an engine z of
                // -5.0 reads as 500. Rounding lets the tests compare whole numbers exactly.
                out.push_back(
                    {int(std::lround(p.x * 100)), int(std::lround(-p.y * 100)), int(std::lround(-p.z * 100))});
            }
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    // The entity must be alive and carry a Visibility, since the result is dereferenced unchecked.
    engine::Visibility visibility(Entity e) { return *world().get<engine::Visibility>(e); }
};

bool has_corner(const std::vector<std::array<int, 3>>& corners, std::array<int, 3> p) {
    return std::find(corners.begin(), corners.end(), p) != corners.end();
}

// State 0 marks the slot as taken. The lid keeps the value the slot already had.
void place_chest(MapScene& map, std::size_t slot, std::int32_t x, std::int32_t z) {
    map.chests[slot].state = 0;
    map.chests[slot].x = x;
    map.chests[slot].z = z;
}

TEST(ChestSystem, OneChestAPlacedSlotRebuiltWhenItsLidMovesAndNoneForEmptySlots) {
    PropScene s;
    ChestSystem chests;
    s.run(chests);
    EXPECT_TRUE(s.props<ChestProp>().empty()) << "eight empty slots";

    place_chest(s.map(), 1, 1000, 500);
    place_chest(s.map(), 6, -300, 200);
    s.run(chests);
    auto shown = s.props<ChestProp>();
    ASSERT_EQ(shown.size(), 2u);
    // Keyed by slot because the query's order is not relied on; a size of two also proves that the
    // two props name different slots.
    std::map<std::uint64_t, Entity> by_slot;
    for (const auto& [e, p] : shown) by_slot[p.slot] = e;
    ASSERT_EQ(by_slot.size(), 2u);
    ASSERT_TRUE(by_slot.contains(1) && by_slot.contains(6));
    // The chest at its slot's place, the lid on it.
    auto c = s.corners(by_slot[1]);
    // Slot 1 stands at (1000, 500), so the corner 150 along x lands at x 1150: at y 0 for the
    // chest, at y -10 for the lid.
    EXPECT_TRUE(has_corner(c, {1150, 0, 500}));
    EXPECT_TRUE(has_corner(c, {1150, -10, 500}));

    // Frames that change nothing keep the entities.
    s.run(chests, 3);
    EXPECT_EQ(s.props<ChestProp>().size(), 2u);
    for (const auto& [e, p] : s.props<ChestProp>()) EXPECT_EQ(by_slot[p.slot], e);

    // Opening slot 6 builds it again with the lid moved back along z.
    s.map().chests[6].lid = -160;
    s.map().chests[6].state = 1;
    s.run(chests);
    shown = s.props<ChestProp>();
    ASSERT_EQ(shown.size(), 2u);
    for (const auto& [e, p] : shown) {
        // A change to slot 6 must leave slot 1's entity in place; a system that rebuilt every
        // chest would fail here.
        if (p.slot == 1) {
            EXPECT_EQ(e, by_slot[1]);
        }
        if (p.slot != 6) continue;
        EXPECT_NE(e, by_slot[6]);
        EXPECT_EQ(p.lid, -160);
        c = s.corners(e);
        EXPECT_TRUE(has_corner(c, {-150, 0, 200}));
        EXPECT_TRUE(has_corner(c, {-150, -10, 40}));
    }

    for (scene::ChestSlot& slot : s.map().chests) slot.state = scene::kChestFree;
    s.run(chests);
    EXPECT_TRUE(s.props<ChestProp>().empty());

    // A chest model without its lid object builds nothing (and fails nothing).
    const model::TmdModel whole = s.data().taka_model;
    // Dropping object 1 leaves the chest without its lid. run() also asserts that the system still
    // reports success.
    s.data().taka_model.objects.resize(1);
    place_chest(s.map(), 2, 0, 0);
    s.run(chests);
    EXPECT_TRUE(s.props<ChestProp>().empty());
    // Slot 2 is still taken, so the chest appears on the first frame with a whole model: a build
    // that came to nothing is tried again.
    s.data().taka_model = whole;
    s.run(chests);
    EXPECT_EQ(s.props<ChestProp>().size(), 1u);
    // Frees the last slot, so that the stray prop below is the one chest prop left.
    s.map().chests[2].state = scene::kChestFree;
    s.run(chests);

    // A prop that names a slot past the eight is dropped, never looked up.
    const Entity stray = s.world().spawn(ChestProp{8, 0});
    testing::internal::CaptureStderr();
    s.run(chests);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("chest prop of slot 8"), std::string::npos);
    EXPECT_FALSE(s.world().alive(stray));
}

TEST(BoulderSystem, FollowsTheBouldersPlaceAndRollAndGoesWithIt) {
    PropScene s;
    BoulderSystem boulders;
    s.run(boulders);
    EXPECT_TRUE(s.props<BoulderProp>().empty());
    s.map().boulder = scene::new_boulder();
    // Two frames with an unchanged boulder must give one prop, not one for each frame.
    s.run(boulders, 2);
    auto shown = s.props<BoulderProp>();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].second.position, s.map().boulder.position);
    const Entity first = shown[0].first;
    // Place and roll change together, and the single prop found afterwards must be a new entity:
    // the old one has gone rather than staying beside it.
    s.map().boulder.position[2] += 50;
    s.map().boulder.roll = 10;
    s.run(boulders);
    shown = s.props<BoulderProp>();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].first, first);
    EXPECT_EQ(shown[0].second.roll, 10);
    s.map().boulder.present = false;
    s.run(boulders);
    EXPECT_TRUE(s.props<BoulderProp>().empty());
}

TEST(ToyBoxSystem, TheSelectedLidOpensToAQuarterTurnOnlyWhileThePropsShow) {
    PropScene s;
    ToyBoxSystem boxes;
    // The selector counts from 1: 2 moves lids[1], and 1, used further down, moves lids[0].
    s.map().toy_boxes = ToyBoxes{1, {0, 0}, 2};
    // The lid turns by -100 a frame, so ten frames reach -1000. The eleventh ends at kLidOpen, and
    // further frames leave it there.
    s.run(boxes, 10);
    EXPECT_EQ(s.map().toy_boxes.lids, (std::array<std::int16_t, 2>{0, -1000}));
    s.run(boxes);
    EXPECT_EQ(s.map().toy_boxes.lids[1], kLidOpen);
    s.run(boxes, 3);
    EXPECT_EQ(s.map().toy_boxes.lids[1], kLidOpen);
    auto shown = s.props<ToyBoxProp>();
    ASSERT_EQ(shown.size(), 2u);
    for (const auto& [e, p] : shown) EXPECT_EQ(p.lid, s.map().toy_boxes.lids[p.box]) << p.box;

    // Hidden props: box 0's lid does not move and both boxes hide.
    s.map().toy_boxes.selector = 1;
    // Hiding keeps both entities and holds the lid still, unlike clearing present, which removes
    // the props.
    s.scene().props_hidden = 1;
    s.run(boxes, 5);
    EXPECT_EQ(s.map().toy_boxes.lids[0], 0);
    shown = s.props<ToyBoxProp>();
    ASSERT_EQ(shown.size(), 2u);
    for (const auto& [e, p] : shown) EXPECT_EQ(s.visibility(e), engine::Visibility::Hidden);
    s.scene().props_hidden = 0;
    s.run(boxes);
    // One step after five hidden frames: the lid goes on from 0 and does not make up the frames it
    // missed.
    EXPECT_EQ(s.map().toy_boxes.lids[0], -100);

    s.map().toy_boxes.present = 0;
    s.run(boxes);
    EXPECT_TRUE(s.props<ToyBoxProp>().empty());
}

TEST(PedestalSystem, RisesFrom1500To2000InFiftyWobblingFramesAndEndsTheScriptsWait) {
    PropScene s;
    PedestalSystem pedestals;
    s.map().pedestal = Pedestal{};
    // The flag drives the rise, and the system clears it on reaching the top.
    s.map().pedestal_rising = 1;
    vm::ScriptMachine& m = s.scene().script_machine;
    // Puts the script in the wait that the pedestal has to end, so the loop can check that it
    // holds through every frame before the last.
    m.wait = vm::WaitState::HostRoutine;
    m.wait_arg = kPedestalEvent;
    std::vector<std::int16_t> wobbles;
    Entity last{};
    // At 10 a frame, 49 frames go from 1500 to 1990, one step short of the top.
    for (int i = 1; i <= 49; ++i) {
        s.run(pedestals);
        wobbles.push_back(s.map().pedestal->wobble);
        ASSERT_EQ(s.map().pedestal->rise, 1500 + 10 * i);
        ASSERT_EQ(s.scene().script_machine.wait, vm::WaitState::HostRoutine) << i;
        const auto shown = s.props<PedestalProp>();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_NE(shown[0].first, last) << "a new mesh every step of the rise";
        last = shown[0].first;
    }
    EXPECT_EQ(std::vector<std::int16_t>(wobbles.begin(), wobbles.begin() + 4),
              (std::vector<std::int16_t>{-5, 5, -5, 5}));
    // The fiftieth frame must do everything at once: reach the top, clear the rising flag and set
    // the script running.
    s.run(pedestals);
    EXPECT_EQ(s.map().pedestal->rise, kPedestalTop);
    EXPECT_EQ(s.map().pedestal_rising, 0);
    EXPECT_EQ(s.scene().script_machine.wait, vm::WaitState::Running);
    // At the top it stays as it is.
    last = s.props<PedestalProp>()[0].first;
    s.run(pedestals, 2);
    EXPECT_EQ(s.props<PedestalProp>()[0].first, last);
    const auto c = s.corners(last);
    // The corner at the model's origin shows the pose directly: the wobble shifts it along x and
    // the rise along z.
    EXPECT_TRUE(has_corner(c, {s.map().pedestal->wobble, 0, 2000}));

    // The pedestal is an optional; emptying it is what removes the prop.
    s.map().pedestal.reset();
    s.run(pedestals);
    EXPECT_TRUE(s.props<PedestalProp>().empty());
}

TEST(GearboxSystem, ShownWhileItsByteIsSet) {
    PropScene s;
    GearboxSystem gearboxes;
    s.run(gearboxes);
    EXPECT_TRUE(s.props<GearboxProp>().empty());
    s.map().gearbox = 1;
    s.run(gearboxes, 3);
    const auto shown = s.props<GearboxProp>();
    ASSERT_EQ(shown.size(), 1u);
    // The gearbox has a fixed place, x -100 and z 1700, so the corner 150 along x lies at x 50.
    EXPECT_TRUE(has_corner(s.corners(shown[0].first), {-100 + 150, 0, 1700}));
    s.map().gearbox = 0;
    s.run(gearboxes);
    EXPECT_TRUE(s.props<GearboxProp>().empty());
}

TEST(DirtSystem, ThePileByItsStageAndTheClumpAheadOfThePartner) {
    PropScene s;
    DirtSystem dirt;
    s.map().dirt.pile_shown = 1;
    // The pile needs enough dirt as well as its shown flag: 6 gives a pile, while 5, tried below
    // with the flag still set, gives none.
    s.data().dirt_piles = 6;
    s.run(dirt);
    auto shown = s.props<DirtProp>();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].second.kind, kPile);
    EXPECT_EQ(shown[0].second.stage, 6);
    // Scale 6 / 15: the corner 150 along x lies 60 from the pile's place.
    EXPECT_TRUE(has_corner(s.corners(shown[0].first), {2037 + 60, 0, 849}));
    const Entity pile = shown[0].first;
    s.run(dirt);
    ASSERT_EQ(s.props<DirtProp>().size(), 1u);
    EXPECT_EQ(s.props<DirtProp>()[0].first, pile);
    s.data().dirt_piles = 5;
    s.run(dirt);
    EXPECT_TRUE(s.props<DirtProp>().empty());

    // Digging with no partner model places no clump; with the partner at
    // (300, 0, 500) facing 0 the clump lies ahead of it.
    s.map().dirt = Dirt{1, 1, 0};
    s.run(dirt);
    EXPECT_TRUE(s.props<DirtProp>().empty());
    auto model = test::load_creature(test::test_creature(2, "NPC2"), zendrak::TexturePlacement::of(0x15, 0x7a00, 0, 0));
    ASSERT_TRUE(model) << model.error().message;
    ASSERT_TRUE(zendrak::place_and_idle(*model, {300, 0, 500}, 0));
    ASSERT_TRUE(scene_view::spawn_scene_model(s.world(), scene_view::kPartnerSlot, std::move(*model), 0, 2));
    // The partner must be in the world before the dirt system runs, because the clump is placed
    // from its model.
    s.world().apply_commands();
    s.run(dirt);
    shown = s.props<DirtProp>();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].second.kind, kDugClump);
    EXPECT_EQ(shown[0].second.stage, 1);
    const Entity clump = shown[0].first;
    s.run(dirt);
    ASSERT_EQ(s.props<DirtProp>().size(), 1u);
    // Unlike the pile, the clump is replaced on each frame, even when the partner has not moved.
    EXPECT_NE(s.props<DirtProp>()[0].first, clump) << "built again where the partner now is";
    s.map().dirt.dig_part = kNoDigPart;
    s.run(dirt);
    EXPECT_TRUE(s.props<DirtProp>().empty());
}

TEST(PropSystems, AnActivePhaseOfTheRebirthHidesEveryProp) {
    PropScene s;
    ChestSystem chests;
    BoulderSystem boulders;
    ToyBoxSystem boxes;
    GearboxSystem gearboxes;
    PedestalSystem pedestals;
    DirtSystem dirt;
    // Each of the six systems gets something to show, so that none passes merely by having no
    // prop.
    place_chest(s.map(), 0, 0, 0);
    s.map().boulder = scene::new_boulder();
    s.map().toy_boxes = ToyBoxes{1, {0, 0}, 0};
    s.map().gearbox = 1;
    s.map().pedestal = Pedestal{};
    s.map().dirt.pile_shown = 1;
    s.data().dirt_piles = 9;
    // Runs one frame of every system, then checks the visibility of each scene entity.
    const auto all = [&](engine::Visibility want, const char* what) {
        s.run(chests);
        s.run(boulders);
        s.run(boxes);
        s.run(gearboxes);
        s.run(pedestals);
        s.run(dirt);
        std::size_t n = 0;
        for (auto [e, v] : s.world().query<Entity, const engine::Visibility>()) {
            // Entities with a Visibility but no SceneEntity are passed over, so the count covers
            // the props themselves.
            if (!s.world().get<scene_view::SceneEntity>(e)) continue;
            EXPECT_EQ(v, want) << what;
            ++n;
        }
        // The count also proves that an active phase hides the props without removing them, and
        // that the loop did not pass over an empty world.
        EXPECT_EQ(n, 7u) << what;  // a chest, the boulder, two boxes, the gearbox, the pedestal, the pile
    };
    all(engine::Visibility::Inherited, "no sequence");
    // The two ends of the active range; each insert replaces the gate set before it.
    for (const std::uint8_t phase : {1, 6}) {
        s.app.insert_resource(props::PhaseGate{phase});
        all(engine::Visibility::Hidden, "an active phase");
    }
    // The first phase past the range brings the props back, so the hiding does not outlast the
    // active phases.
    s.app.insert_resource(props::PhaseGate{std::uint8_t{7}});
    all(engine::Visibility::Inherited, "phase 7");
}

}  // namespace
}  // namespace kq::chest_view
