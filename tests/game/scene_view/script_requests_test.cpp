// The scripts' requests served on the field of the test disc: a loaded NPC
// gets its model and an unloaded one loses it, a hidden map object is
// hidden, a partner routine nobody plays yet is said and ends its wait, the
// clear-data prompt's answer ends the section's wait on it, and the toilet walk takes the partner to the toilet and
// back before its script goes on.

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

#include "engine/transform.hpp"
#include "game/scene_view/field_app.hpp"
#include "game/scene_view/map_build.hpp"
#include "game/scene_view/map_scene.hpp"
#include "game/scene_view/scene_host.hpp"
#include "game/story/ending_view.hpp"
#include "support/lines_in_order.hpp"
#include "support/test_disc.hpp"

namespace kq::scene_view {
namespace {

std::unique_ptr<test::FieldApp> field_app(std::vector<std::string> args) {
    args.insert(args.begin(), {"--scene", "15"});
    auto built = test::FieldApp::build(std::move(args));
    EXPECT_TRUE(built) << built.error().message;
    return built ? std::move(*built) : nullptr;
}

using test::in_order;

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
                                    "Ending: the clear-data save menu\n"}))
        << app->out;
    // The section waits on the prompt; "no" lets it go on.
    EXPECT_FALSE(m.stopped);
    const std::uint16_t pads[] = {0, 0, 0, 0, 0, 0, 0, 0, pad::kPadDown, 0, 0, pad::kPadCross};
    testing::internal::CaptureStdout();
    for (const std::uint16_t pad : pads) {
        app->scene().pad_pressed = pad;
        ending_view::menu_system(app->app.world());
    }
    app->scene().pad_pressed = 0;
    for (int i = 0; i < 100 && app->scene().story.ending_menu; ++i) ending_view::menu_system(app->app.world());
    app->out += testing::internal::GetCapturedStdout();
    app->frames(8);
    EXPECT_TRUE(in_order(app->out, {"Ending: clear save declined\n", "Item 0x23 lies at tile (52, 45) (slot 0)\n"}))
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

// Whether the partner stands within a tile of ground point (x, z).
bool near(const gte::Vec3& at, std::int32_t x, std::int32_t z) {
    return std::abs(at[0] - x) <= 100 && std::abs(at[2] - z) <= 100;
}

// Section 47's toilet walk on map 15 (toilet 4: approach (-281, 652), seat
// (-176, 1306)): the partner walks to the approach point, on to the seat,
// squats there, walks back, and only then does the script go on.
TEST(ScriptRequests, TheToiletWalkGoesToTheSeatAndBackBeforeTheScriptGoesOn) {
    auto app = field_app({"--call", fmt::format("0:{}", test::kTestDiscToiletSection)});
    ASSERT_TRUE(app);
    Overworld& s = app->scene();
    app->frames(1);
    ASSERT_FALSE(s.script_machine.stopped);
    ASSERT_FALSE(near(app->position(kPartnerSlot), -281, 652)) << "the walk has a way to go";
    // The step the toilet walk is in at each change, and where the partner
    // stood then.
    std::vector<std::pair<std::uint8_t, gte::Vec3>> changes;
    std::uint8_t step = s.toilet_step;
    std::size_t item_at = 0;
    for (int frame = 0; frame < 600 && !s.script_machine.stopped; ++frame) {
        app->frames(1);
        if (s.toilet_step != step) {
            step = s.toilet_step;
            changes.emplace_back(step, app->position(kPartnerSlot));
        }
        if (item_at == 0 && app->out.find("Item 0x24 lies at tile (53, 45)") != std::string::npos) {
            item_at = changes.size();
        }
    }
    EXPECT_TRUE(s.script_machine.stopped) << "the section ran to its end";
    EXPECT_TRUE(in_order(app->out, {"Toilet: the partner goes (-281, 652, -176, 1306)\n", "Toilet: used (",
                                    "Item 0x24 lies at tile (53, 45) (slot 0)\n"}))
        << app->out;
    EXPECT_EQ(app->err, "");
    ASSERT_EQ(changes.size(), 6u);
    EXPECT_EQ(changes[0].first, 0) << "asked for";
    EXPECT_EQ(changes[1].first, 1) << "walking to the approach point";
    EXPECT_FALSE(near(changes[1].second, -281, 652));
    EXPECT_EQ(changes[2].first, 2) << "walking on to the seat";
    EXPECT_TRUE(near(changes[2].second, -281, 652)) << changes[2].second[0] << ", " << changes[2].second[2];
    EXPECT_EQ(changes[3].first, 3) << "squatting";
    EXPECT_TRUE(near(changes[3].second, -176, 1306)) << changes[3].second[0] << ", " << changes[3].second[2];
    EXPECT_EQ(changes[4].first, 4) << "walking back";
    EXPECT_TRUE(near(changes[4].second, -176, 1306));
    EXPECT_EQ(changes[5].first, kNone);
    EXPECT_TRUE(near(changes[5].second, -281, 652)) << changes[5].second[0] << ", " << changes[5].second[2];
    EXPECT_EQ(item_at, changes.size()) << "the script went on once the walk was over";
    EXPECT_FALSE(app->map().script_requests.toilet_walk);
}

// A toilet step that no toilet walk asked for squats where the partner
// stands.
TEST(ScriptRequests, AToiletStepWithoutAWalkSquatsInPlace) {
    auto app = field_app({});
    ASSERT_TRUE(app);
    Overworld& s = app->scene();
    app->frames(1);
    const gte::Vec3 start = app->position(kPartnerSlot);
    s.toilet_step = 0;
    for (int frame = 0; frame < 200 && s.toilet_step != kNone; ++frame) app->frames(1);
    EXPECT_EQ(s.toilet_step, kNone);
    EXPECT_NE(app->out.find("Toilet: used ("), std::string::npos) << app->out;
    EXPECT_EQ(app->position(kPartnerSlot), start);
}

}  // namespace
}  // namespace kq::scene_view
