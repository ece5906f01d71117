// The scene's rig: the map's lights under the time of day's tint (or at full
// strength on a map without time of day), the fixed map rig, the two battle
// rigs; the resource changed only when the rig does; the scene's lit meshes
// recoloured when it changes.
#include "game/scene_view/scene_lights.hpp"

#include <gtest/gtest.h>

#include "engine/app.hpp"
#include "engine/render.hpp"
#include "formats/script/scene_helpers.hpp"
#include "game/props/puppet.hpp"
#include "game/scene_view/map_scene.hpp"
#include "game/scene_view/overworld.hpp"

namespace kq::scene_view {
namespace {

using lights::LightRig;
using lights::LightSource;

// The last three fields are red, green and blue. All three differ here, so a tint applied to the
// wrong channel shows up: the evening case turns 200, 100, 50 into 200, 70, 35. The values also
// scale to whole numbers at seven tenths and at a half, so no case depends on rounding.
constexpr LightSource kFromAbove{0, 100, 0, 200, 100, 50};
constexpr LightSource kFromTheSide{100, 0, 0, 40, 40, 40};

// The third light stays default, and so do the fixed-rig and battle fields; a test that needs
// those sets them on the returned copy.
RigInputs map_inputs(std::uint8_t time_of_day, std::uint8_t flags = 0) {
    RigInputs in;
    in.lights = {kFromAbove, kFromTheSide, LightSource{}};
    in.time_of_day = time_of_day;
    in.map_flags = flags;
    return in;
}

LightSource coloured(LightSource light, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    light.r = r;
    light.g = g;
    light.b = b;
    return light;
}

TEST(SceneRig, TheMapsLightsUnderTheTimeOfDay) {
    // Each row gives the two lights as they should be after the tint. The expected rig is then
    // built from them by light_rig, so a failure points at the choice of tint and not at the
    // building of the matrices. Index 7 is 0b111, whose two low bits give 3, hence the same black
    // lights as index 3.
    const struct {
        const char* what;
        std::uint8_t index;
        std::uint8_t flags;
        LightSource above, side;
    } cases[] = {
        {"evening: red kept, green and blue at seven tenths", 0, 0, coloured(kFromAbove, 200, 70, 35),
         coloured(kFromTheSide, 40, 28, 28)},
        {"night: half", 1, 0, coloured(kFromAbove, 100, 50, 25), coloured(kFromTheSide, 20, 20, 20)},
        {"day: full", 2, 0, kFromAbove, kFromTheSide},
        {"index 3: the lights off", 3, 0, coloured(kFromAbove, 0, 0, 0), coloured(kFromTheSide, 0, 0, 0)},
        {"only the two low bits count", 7, 0, coloured(kFromAbove, 0, 0, 0), coloured(kFromTheSide, 0, 0, 0)},
        {"index 3 on a map without time of day: full", 3, kNoTimeOfDay, kFromAbove, kFromTheSide},
        {"evening on a map without time of day: full", 0, kNoTimeOfDay, kFromAbove, kFromTheSide},
    };
    for (const auto& c : cases) {
        const LightRig rig = scene_rig(map_inputs(c.index, c.flags));
        // The ambient level is 2048 in every row, because the time of day scales the lights and
        // leaves the ambient alone.
        EXPECT_EQ(rig, lights::light_rig(c.above, c.side, LightSource{}, 2048)) << c.what;
    }
    const LightRig dark = scene_rig(map_inputs(3));
    for (const auto& row : dark.colour_matrix) EXPECT_EQ(row, (std::array<std::int32_t, 3>{0, 0, 0}));
    EXPECT_EQ(dark.back_colour, (std::array<std::int32_t, 3>{2048, 2048, 2048})) << "only the ambient remains";
}

TEST(SceneRig, TheFixedMapRigAndTheBattleRigs) {
    // Index 3 would turn the map's lights off, so a match with the fixed rig can't come from the
    // time-of-day path.
    RigInputs fixed = map_inputs(3);
    fixed.fixed_rig = true;
    EXPECT_EQ(scene_rig(fixed), lights::fixed_map_rig()) << "whatever the time of day";

    // The two battle rigs share their first two lights and the ambient of 1024. They differ in the
    // third light, which the second rig leaves empty.
    const LightRig a = lights::light_rig({1000, 1000, 1000, 255, 255, 255}, {-1000, 1000, -1000, 160, 160, 160},
                                         {-20, 20, 200, 96, 96, 96}, 1024);
    const LightRig b =
        lights::light_rig({1000, 1000, 1000, 255, 255, 255}, {-1000, 1000, -1000, 160, 160, 160}, {}, 1024);
    // Only -1 selects the first rig. The -2 row shows that the choice tests for that exact value
    // and not for a negative number.
    const struct {
        std::int32_t field;
        const LightRig& rig;
    } battles[] = {{-1, a}, {0, b}, {1, b}, {-2, b}};
    for (const auto& c : battles) {
        RigInputs in = fixed;  // a battle wins over the map's rig
        in.battle = c.field;
        EXPECT_EQ(scene_rig(in), c.rig) << c.field;
    }
    EXPECT_EQ(a.back_colour, (std::array<std::int32_t, 3>{1024, 1024, 1024}));
}

// The light system in an app: the rig resource's change marks over frames.
struct LitScene {
    // The recording system captures this, so a LitScene must stay where it was built and not be
    // copied or moved.
    engine::App app;
    std::vector<bool> changed;

    LitScene() {
        MapScene map;
        map.lights.lights = {kFromAbove, kFromTheSide, LightSource{}};
        map.time_of_day.phase = 2;
        app.insert_resource(std::move(map));
        app.insert_resource(Overworld::create(MapField{}, std::nullopt));
        app.add_system(engine::Update, light_system);
        // The recorder is added after light_system, as the expected marks count a change in the
        // same frame that makes it. The rig resource isn't inserted here, so the null check
        // records false as long as there is none.
        app.add_system(engine::Update, [this](engine::World& w) {
            const auto rig = w.resource<LightRig>();
            changed.push_back(rig && rig.is_changed());
        });
    }
    void frame() { app.update_by(std::chrono::milliseconds(20)); }
};

TEST(LightSystem, EqualInputsChangeTheResourceOnce) {
    LitScene s;
    s.frame();
    s.frame();
    s.frame();
    EXPECT_EQ(s.changed, (std::vector<bool>{true, false, false}));
    EXPECT_EQ(s.app.world().expect_resource<LightRig>(), scene_rig(map_inputs(2)));
    // Phase 1 halves the lights, so the rig really differs and is marked once; the frame after it
    // is quiet again.
    s.app.world().resource_mut<MapScene>()->time_of_day.phase = 1;
    s.frame();
    s.frame();
    EXPECT_EQ(s.changed, (std::vector<bool>{true, false, false, true, false}));
    // A battle that runs takes its rig; one that does not leaves the map's.
    s.app.world().resource_mut<Overworld>()->battle = SceneBattle{.running = false, .rig = -1};
    s.frame();
    s.app.world().resource_mut<Overworld>()->battle->running = true;
    s.frame();
    // The sixth mark is false although the battle already asks for rig -1, because it isn't
    // running. Setting running alone gives the seventh mark.
    EXPECT_EQ(s.changed, (std::vector<bool>{true, false, false, true, false, false, true}));
    EXPECT_EQ(s.app.world().expect_resource<LightRig>(), battle_rig_a());
}

TEST(RelightSystem, LitMeshesFollowTheRigWhenItChanges) {
    engine::App app;
    // The mesh starts with positions only. The colours read below are there because relight_system
    // has written them.
    engine::Mesh mesh;
    mesh.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const auto handle = engine::assets<engine::Mesh>(app.world()).add(mesh);
    puppet::LightingVertices lit;
    lit.normals.assign(3, glm::vec3(0, 1, 0));  // up, toward the light shining down
    lit.colours.assign(3, puppet::Rgb8{128, 128, 128});
    lit.textured = true;
    app.world().spawn(engine::Mesh3d{handle}, std::move(lit));
    // With an ambient of 0 the vertex colour comes from this one light alone, which lets the later
    // comparison speak for the light.
    const LightRig white = lights::light_rig({0, 100, 0, 255, 255, 255}, {}, {}, 0);
    app.insert_resource(white);
    app.add_system(engine::Update, relight_system);
    app.update_by(std::chrono::milliseconds(20));
    // Looks the mesh up again on each call and returns the colour by value, so the first reading
    // survives the later recolouring.
    const auto colour = [&] { return engine::assets<engine::Mesh>(app.world()).get(handle)->colors.at(0); };
    const glm::vec4 first = colour();
    // The version also catches a rewrite with identical colours, which comparing the colours would
    // miss.
    const auto version = engine::assets<engine::Mesh>(app.world()).version(handle);
    app.update_by(std::chrono::milliseconds(20));
    EXPECT_EQ(engine::assets<engine::Mesh>(app.world()).version(handle), version) << "the same rig: left alone";
    *app.world().resource_mut<LightRig>() = lights::light_rig({0, 100, 0, 64, 64, 64}, {}, {}, 0);
    app.update_by(std::chrono::milliseconds(20));
    const glm::vec4 dimmer = colour();
    // The light drops from 255 to 64, so the colour must fall but stay above zero: dimmed, not
    // blanked.
    EXPECT_LT(dimmer.r, first.r);
    EXPECT_GT(dimmer.r, 0.0f);
}

}  // namespace
}  // namespace kq::scene_view
