// The scripts' requests served on the field of the test disc: a loaded NPC
// gets its model and an unloaded one loses it, a hidden map object is
// hidden, a partner routine and a scene event nobody plays yet are said and
// end their waits, and the toilet walk starts the partner's toilet step.

#include <gtest/gtest.h>
#include <string>

#include "engine/transform.hpp"
#include "game/scene_view/field_app.hpp"
#include "game/scene_view/map_build.hpp"
#include "game/scene_view/map_scene.hpp"
#include "game/scene_view/scene_host.hpp"
#include "support/test_disc.hpp"

namespace kq::scene_view {
namespace {

std::unique_ptr<test::FieldApp> field_app(std::vector<std::string> args) {
    args.insert(args.begin(), {"--scene", "15"});
    auto built = test::FieldApp::build(std::move(args));
    EXPECT_TRUE(built) << built.error().message;
    return built ? std::move(*built) : nullptr;
}

bool in_order(const std::string& text, std::initializer_list<std::string> lines) {
    std::size_t at = 0;
    for (const std::string& line : lines) {
        at = text.find(line, at);
        if (at == std::string::npos) return false;
        at += line.size();
    }
    return true;
}

// Whether every quad of map object `object` is hidden (false without quads).
bool object_hidden(engine::World& world, std::size_t object) {
    bool any = false;
    bool hidden = true;
    for (auto [quad, visibility] : world.query<const MapObjectQuad, engine::Maybe<const engine::Visibility>>()) {
        if (quad.object != object) continue;
        any = true;
        hidden = hidden && visibility && *visibility == engine::Visibility::Hidden;
    }
    return any && hidden;
}

TEST(ScriptRequests, TheSectionsRequestsAreServedAndItsWaitsEnd) {
    auto app = field_app({"--call", fmt::format("0:{}", test::kTestDiscRequestSection)});
    ASSERT_TRUE(app);
    EXPECT_FALSE(app->actor(kFirstNpcSlot)) << "no NPC before the section";
    app->frames(8);
    const vm::ScriptMachine& m = app->scene().script_machine;
    EXPECT_TRUE(in_order(app->out, {"script: NPC slot 0 = type 1\n",
                                    "Partner routine: event 0 on map 15; the partner's routines are not built yet\n",
                                    "Scene event 29 on map 15; no scene system plays it yet\n",
                                    "Item 0x23 lies at tile (52, 45) (slot 0)\n"}))
        << app->out;
    EXPECT_TRUE(m.stopped) << "the section ran to its end";
    EXPECT_EQ(app->err, "");
    ASSERT_TRUE(app->actor(kFirstNpcSlot)) << "NPC slot 0 has its model";
    EXPECT_EQ(app->position(kFirstNpcSlot), (gte::Vec3{100, 0, 300}));
    EXPECT_TRUE(object_hidden(app->app.world(), 1));
    EXPECT_FALSE(object_hidden(app->app.world(), 0));

    // Unloaded, the NPC leaves the scene.
    SceneHost host(script_table(*app->app.world().resource_mut<main::GameData>()), app->map(),
                   &*app->app.world().resource_mut<main::GameData>());
    host.unload_actor(21);
    app->frames(2);
    EXPECT_FALSE(app->actor(kFirstNpcSlot));
    EXPECT_FALSE(app->map().npc_slots[0].loaded());
}

// A partner routine's report is what ends WAIT_FOR_ENTITY 201: without a
// request the wait goes on.
TEST(ScriptRequests, APartnerRoutinesReportEndsTheEntityWait) {
    auto app = field_app({});
    ASSERT_TRUE(app);
    vm::ScriptMachine& m = app->scene().script_machine;
    m.stopped = false;
    m.wait = vm::WaitState::Routine;
    m.routine_done = false;
    app->frames(3);
    EXPECT_EQ(m.wait, vm::WaitState::Routine) << "nothing reported";
    app->map().script_requests.partner_routine = PartnerRoutine{false, 4};
    app->frames(1);
    EXPECT_TRUE(m.routine_done);
    EXPECT_NE(app->out.find("Partner routine: routine 4 on map 15;"), std::string::npos) << app->out;
    m.stopped = true;  // no section to go on in
}

// The toilet walk starts the partner's toilet step with the seat as its
// target, and the script waiting for the walk goes on once the step is over.
TEST(ScriptRequests, TheToiletWalkStartsTheToiletStep) {
    auto app = field_app({});
    ASSERT_TRUE(app);
    Overworld& s = app->scene();
    app->map().script_requests.toilet = scene::ToiletRecord{-196, -1831, -392, -976};
    s.script_machine.routine_done = false;
    app->frames(1);
    EXPECT_NE(app->out.find("Toilet: the partner goes (-196, -1831, -392, -976)\n"), std::string::npos) << app->out;
    EXPECT_NE(s.toilet_step, kNone);
    EXPECT_EQ(s.toilet_target.position, (std::array<std::int32_t, 4>{-392, 0, -976, 0}));
    EXPECT_FALSE(s.script_machine.routine_done);
    s.toilet_step = kNone;  // the toilet step is over
    app->frames(1);
    EXPECT_TRUE(s.script_machine.routine_done);
}

}  // namespace
}  // namespace kq::scene_view
