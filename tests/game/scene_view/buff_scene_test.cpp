// The buff effect on the battle field: a buff's run from its arming to its
// end, the fighter it follows, the burst's colour, the battle frame that
// arms the buffed fighter, and the model and screen systems that draw the
// running buffs with the engine's lists.
#include "game/scene_view/buff_scene.hpp"

#include <algorithm>
#include <gtest/gtest.h>

#include "engine/app.hpp"
#include "engine/render.hpp"
#include "formats/battle/battle_hits.hpp"
#include "game/scene_view/battle_scene.hpp"
#include "game/scene_view/effect_models.hpp"
#include "game/scene_view/effect_screen.hpp"
#include "game/scene_view/map_build.hpp"
#include "game/scene_view/map_scene.hpp"
#include "game/scene_view/overworld.hpp"
#include "support/efe_builder.hpp"
#include "support/tmd_builder.hpp"

namespace kq::scene_view {
namespace {

using buff_fx::BuffState;
using engine::Entity;

// The sizes divide cleanly: a height of 160 gives a rise of exactly 20 a frame, so the position
// checks below need no rounding.
constexpr BuffSize kSize{60, 160};
constexpr std::array<std::uint8_t, 3> kBurst = {90, 180, 60};

// The particle polygons and the burst's wedges come back in one list from particle_items, so the
// first corner's texture coordinate is what tells them apart here.
bool is_burst(const efe_engine::PolygonItem& p) { return p.uv[0] == std::array<std::uint8_t, 2>{0x30, 0xa8}; }

struct Drawn {
    std::size_t rings = 0;      // model items: the ring and the layers
    std::size_t particles = 0;  // particle polygons
    std::size_t wedges = 0;     // burst polygons
};

// Reads the state without stepping it, so a test may count the same frame as often as it likes.
Drawn drawn(const BuffState& s) {
    Drawn d;
    d.rings = buff_fx::ring_items(s).size();
    for (const efe_engine::PolygonItem& p : buff_fx::particle_items(s, burst_offsets())) {
        (is_burst(p) ? d.wedges : d.particles) += 1;
    }
    return d;
}

TEST(BuffScene, ARunFromItsArmingToItsEnd) {
    BuffState s;
    const battle::Position at{100, 0, 300};
    EXPECT_EQ(drawn(s).rings + drawn(s).particles + drawn(s).wedges, 0u) << "never armed";
    arm_buff(s, at, kSize, kBurst);
    // By frame: the ring with its five layers through the build-up, then the
    // ring alone while the burst's eight wedges spread; nothing once over.
    struct Step {
        std::int32_t frame;
        std::size_t rings, wedges;
        bool active;
    };
    // The rows sit on both sides of each change: 56 is the last frame of the build-up and 57 the
    // first of the burst, 65 the last active frame and 66 the first idle one. Frame 80 checks that
    // steps after the end do not start the buff again.
    const Step steps[] = {{0, 6, 0, true},  {1, 6, 0, true},   {56, 6, 0, true}, {57, 1, 8, true},
                          {65, 1, 8, true}, {66, 0, 0, false}, {80, 0, 0, false}};
    std::int32_t frame = 0;
    for (const Step& step : steps) {
        // One state runs through all the rows, so the frames must ascend. Row 0 takes no step and
        // sees the buff just as arming left it.
        while (frame < step.frame) {
            step_buff(s, at);
            ++frame;
        }
        const Drawn d = drawn(s);
        EXPECT_EQ(d.rings, step.rings) << "frame " << frame;
        EXPECT_EQ(d.wedges, step.wedges) << "frame " << frame;
        EXPECT_EQ(s.active != 0, step.active) << "frame " << frame;
        // The state's own counter is compared only while the buff is active; its value after the
        // end is left open.
        if (frame <= 65) {
            EXPECT_EQ(s.frame, frame);
        }
    }
}

TEST(BuffScene, ParticlesRiseFromTheFeetAndFadeOneLifeAFrame) {
    BuffState s;
    const battle::Position at{100, -20, 300};
    arm_buff(s, at, kSize, kBurst);
    EXPECT_EQ(drawn(s).particles, 0u) << "every particle waits for its turn";
    step_buff(s, at);
    auto polygons = buff_fx::particle_items(s, burst_offsets());
    ASSERT_EQ(polygons.size(), 1u) << "one particle born at frame 1";
    const efe_engine::PolygonItem born = polygons[0];
    EXPECT_EQ(born.colour, (std::array<std::uint8_t, 3>{200, 255, 180})) << "at its brightest";
    // An upright quad three times as wide as high about the feet, on the
    // creature's ring (radius 60 round the fighter).
    const std::int32_t mid_x = (born.points[0][0] + born.points[2][0]) / 2;
    // Corners 0 and 2 differ across the quad and corners 0 and 1 differ down it, so each pair
    // gives the middle on its own axis.
    const std::int32_t mid_y = (born.points[0][1] + born.points[1][1]) / 2;
    EXPECT_EQ(mid_y, at[1]);
    EXPECT_EQ(born.points[0][2], born.points[3][2]);
    // The distance is taken in the ground plane, x and z only. The slack of 1.5 allows for corners
    // held as whole numbers.
    const double off = std::hypot(mid_x - at[0], born.points[0][2] - at[2]);
    EXPECT_NEAR(off, kSize.radius, 1.5);
    EXPECT_EQ(born.points[0][0] - born.points[2][0], 3 * (born.points[1][1] - born.points[0][1]));

    step_buff(s, at);
    polygons = buff_fx::particle_items(s, burst_offsets());
    ASSERT_EQ(polygons.size(), 2u);
    // The order of the list is not relied on. Two particles of different ages have different
    // colours, so the one that does not match the newborn is the older.
    const auto older =
        std::find_if(polygons.begin(), polygons.end(), [&](const auto& p) { return p.colour != born.colour; });
    ASSERT_NE(older, polygons.end());
    // The colour scales with the life left out of 8 and drops the fraction: 200 * 7 / 8 = 175, 255
    // * 7 / 8 = 223.1 gives 223, and 180 * 7 / 8 = 157.5 gives 157.
    EXPECT_EQ(older->colour, (std::array<std::uint8_t, 3>{175, 223, 157})) << "life 7";
    // Up is towards smaller y, so a rise of 160 / 8 = 20 is subtracted.
    EXPECT_EQ(older->points[0][1], born.points[0][1] - kSize.height / 8) << "it rose an eighth of the height";
    EXPECT_EQ(older->points[0][0], born.points[0][0]);

    // Two steps are already done, so the first pass here reaches frame 3. One particle is born a
    // frame and each lives 8 frames, so the count climbs to 8 and then holds, a birth making up
    // for each death.
    for (int frame = 3; frame <= 56; ++frame) {
        step_buff(s, at);
        EXPECT_EQ(drawn(s).particles, std::min(frame, 8)) << "frame " << frame << ": each born as it runs out";
    }
    // Eight more steps reach frame 64, enough for the youngest particle to use up its life. The
    // buff itself is still active then, so the zero comes from the particles running out and not
    // from the buff's end.
    for (int k = 56; k < 64; ++k) step_buff(s, at);
    EXPECT_EQ(drawn(s).particles, 0u) << "none born after the build-up";
}

TEST(BuffScene, TheBuffFollowsItsFighter) {
    BuffState s;
    arm_buff(s, {100, 0, 300}, kSize, kBurst);
    for (int k = 0; k < 3; ++k) step_buff(s, {100, 0, 300});
    // A copy taken before the move, so that each particle can be compared with itself one step
    // earlier.
    const BuffState before = s;
    // The fighter moves by (50, -10, -20) in this one step, a different amount on each axis, so a
    // mixed-up axis would show.
    step_buff(s, {150, -10, 280});
    EXPECT_EQ((std::array{s.x, s.y, s.z}), (std::array{150, -10, 280}));
    const auto ring = buff_fx::ring_items(s).front();
    EXPECT_EQ(ring.position, (gte::Vec3{150, -10, 280})) << "the ring on the fighter";
    // A particle alive in both frames moved by the step and rose.
    for (std::size_t k = 0; k < s.particles.size(); ++k) {
        // A particle with life 1 runs out in this step and one with life 0 was not alive before
        // it, so neither has two positions to compare.
        if (before.particles[k].life < 2) continue;
        EXPECT_EQ(s.particles[k].points[0][0], before.particles[k].points[0][0] + 50) << k;
        // The fighter's own move and the usual rise add up: -10 - 20 = -30.
        EXPECT_EQ(s.particles[k].points[0][1], before.particles[k].points[0][1] - 10 - kSize.height / 8) << k;
        EXPECT_EQ(s.particles[k].points[0][2], before.particles[k].points[0][2] - 20) << k;
    }
}

TEST(BuffScene, TheBurstTakesTheTableEntryOfTheStatRaisedMost) {
    buff_fx::BuffTable table;
    table.entries = {{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}}};
    struct Case {
        std::array<std::int32_t, 3> raises;
        std::array<std::uint8_t, 3> colour;
    };
    // The first three rows have one clear highest raise, which picks the entry of the same index.
    // A tie for the highest, or no raise at all, picks the fourth entry.
    const Case cases[] = {{{9, 2, 3}, {1, 2, 3}},
                          {{1, 4, 3}, {4, 5, 6}},
                          {{0, 0, 7}, {7, 8, 9}},
                          {{5, 1, 5}, {10, 11, 12}},
                          {{0, 0, 0}, {10, 11, 12}}};
    for (const Case& c : cases) {
        // Three raises share one word, ten bits each from the lowest up: {1, 4, 3} becomes 1 +
        // 4096 + 3145728 = 3149825.
        const std::int32_t packed = c.raises[0] | c.raises[1] << 10 | c.raises[2] << 20;
        EXPECT_EQ(burst_colour(table, burst_entry(packed)), c.colour) << c.raises[0] << c.raises[1] << c.raises[2];
    }
}

battle::Battle two_fighters() {
    battle::Battle fight;
    fight.fighters.resize(2);
    fight.fighters[0].position = {0, 0, 500};
    fight.fighters[1].position = {200, 0, 700};
    fight.fighters[1].creature_type = 1;
    return fight;
}

TEST(BuffScene, TheBattleFrameArmsTheBuffedFighter) {
    // Only type 1 gets sizes, and only fighter 1 is of that type, so the ring radius checked below
    // must come through the fighter's creature type.
    std::vector<zendrak::CreatureType> types(2);
    types[1].radius = 40;
    types[1].second_size = 120;
    buff_fx::BuffTable table;
    table.entries = {{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}}};
    SceneBattle b;
    b.battle = two_fighters();
    buff_frame(b, types, table, 0);
    ASSERT_EQ(b.buffs.size(), 2u) << "one state a fighter";
    EXPECT_TRUE(buff_ring_items(b).empty());

    // A landed hit and a buff on fighter 1 (its defense raised most).
    b.battle->blocked_hits.push_back({1, 0, battle_hits::kLandedHit, 12, 0});
    // The raises are 2, 6 and 1, so the second is highest and the burst takes the entry {4, 5, 6}.
    b.battle->blocked_hits.push_back({1, 0, battle_hits::kBuffHit, 2 | 6 << 10 | 1 << 20, 21});
    buff_frame(b, types, table, 0);
    EXPECT_EQ(b.buffs[0].active, 0);
    ASSERT_EQ(b.buffs[1].active, 1);
    // Arming and stepping do not fall in the same call: the new buff is still at frame 0.
    EXPECT_EQ(b.buffs[1].frame, 0);
    EXPECT_EQ((std::array{b.buffs[1].x, b.buffs[1].z}), (std::array{200, 700}));
    EXPECT_EQ(b.buffs[1].ring_radius, 40 * 15) << "the creature's radius sets the ring up";
    // The state keeps the colour in two pieces, the first two bytes here and the third in
    // burst_third.
    EXPECT_EQ(b.buffs[1].burst_colour, (std::array<std::uint8_t, 2>{4, 5}));
    EXPECT_EQ(b.buffs[1].burst_third, 6);
    EXPECT_EQ(buff_ring_items(b).size(), 6u);

    // Later frames step it; hit records before `first_hit` arm nothing again.
    buff_frame(b, types, table, 2);
    EXPECT_EQ(b.buffs[1].frame, 1);
    // A fighter count that no longer matches the states replaces them all, so the running buff is
    // dropped as well.
    b.battle->fighters.resize(3);
    buff_frame(b, types, table, 2);
    EXPECT_EQ(b.buffs.size(), 3u);
    EXPECT_TRUE(buff_ring_items(b).empty()) << "new fighters, new states";
}

// The scene the output systems run in: a map, the scene with a battle whose
// effect engine runs, fighter 1 buffed.
struct BuffDrawScene {
    engine::App app;
    BuffDrawScene() {
        MapScene map;
        map.camera = map::ViewCamera::look_at({300, -1000, -1500}, {300, 0, 500}, 256).value();
        map.camera.width = 320;
        map.camera.height = 240;
        app.insert_resource(std::move(map));
        app.insert_resource(Overworld::create({}, std::nullopt));
        app.add_plugin(EffectModelPlugin{});
        app.add_plugin(EffectScreenPlugin{});
        Overworld& scene = *app.world().resource_mut<Overworld>();
        scene.battle.emplace();
        scene.battle->effects = efe_engine::EfeEngine::create(test::synthetic_sine_table());
        scene.battle->effect_images.emplace();
        scene.battle->buffs.resize(2);
        // Only the second state is armed, at the point the camera looks at, so that its polygons
        // fall in view.
        arm_buff(scene.battle->buffs[1], {300, 0, 500}, kSize, kBurst);
    }
    Overworld& scene() { return *app.world().resource_mut<Overworld>(); }
    // Draws only: nothing in this scene steps the buffs, so the test steps them by hand between
    // frames.
    void frame() { app.update_by(std::chrono::milliseconds(20)); }
    template <typename Marker>
    std::size_t count() {
        std::size_t n = 0;
        for (auto [e] : app.world().query<Entity, engine::With<Marker>>()) {
            // An entity counts only if it carries the SceneEntity component besides the marker.
            if (app.world().get<SceneEntity>(e)) ++n;
        }
        return n;
    }
};

// Model slot 3: six objects of one textured triangle each.
model::TmdModel ring_model() {
    test::TmdParts parts;
    // One object for the ring and one for each of its five layers, so that no ring item lacks its
    // geometry.
    for (int k = 0; k < 6; ++k) {
        test::TmdObjectParts object{.vertices = {{-100, 0, 0}, {100, 0, 0}, {0, 0, 100}}, .normals = {{0, -4096, 0}}};
        object.packets.push_back(test::packet(test::TmdPolygon{
            .mode = 0x24, .uvs = {0, 8, 8 << 8}, .clut = 0x7a08, .tpage = 25, .vertices = {0, 1, 2}, .normals = {0}}));
        parts.objects.push_back(object);
    }
    auto model = model::parse_tmd(test::build_tmd(parts));
    EXPECT_TRUE(model) << model.error().message;
    return *model;
}

TEST(BuffScene, TheModelAndScreenSystemsDrawTheRunningBuffsAfterTheEnginesLists) {
    BuffDrawScene s;
    s.frame();
    EXPECT_EQ(s.count<EffectModel>(), 0u) << "model slot 3 empty: the ring is skipped";
    EXPECT_EQ(s.count<EffectScreen>(), 0u) << "frame 0: no particle yet";

    s.scene().battle->effect_images->models[3] = ring_model();
    efe_engine::ModelItem engine_item;
    engine_item.model_slot = 3;
    engine_item.object = 2;
    // The identity matrix in fixed point, where 4096 stands for 1.
    engine_item.matrix = {{{4096, 0, 0}, {0, 4096, 0}, {0, 0, 4096}}};
    s.scene().effect_lists.model_items = {engine_item};
    step_buff(s.scene().battle->buffs[1], {300, 0, 500});
    s.frame();
    EXPECT_EQ(s.count<EffectModel>(), 7u) << "the engine's item, then the ring and its five layers";
    EXPECT_EQ(s.count<EffectScreen>(), 1u) << "the particle born at frame 1: one material";

    // Particles of two lives are two materials (their colours differ).
    step_buff(s.scene().battle->buffs[1], {300, 0, 500});
    s.frame();
    // The lives are now 8 and 7, with colours {200, 255, 180} and {175, 223, 157}, so the two
    // particles cannot share a material.
    EXPECT_EQ(s.count<EffectScreen>(), 2u);

    // The buff states and the engine's item list stay filled, so only the absent engine can
    // account for the empty scene.
    s.scene().battle->effects.reset();
    s.frame();
    EXPECT_EQ(s.count<EffectModel>() + s.count<EffectScreen>(), 0u) << "no effect engine: no buff drawn";
}

}  // namespace
}  // namespace kq::scene_view
