// The NPC system on the test disc's map 15: NPCs that bump into the tamer
// with their auto-talk set, an unloaded slot and an NPC a script holds.

#include "game/scene_view/npcs.hpp"

#include <gtest/gtest.h>

#include "game/scene_view/field_app.hpp"

namespace kq::scene_view {
namespace {

constexpr std::size_t kLeft = 2;   // NPC 0, script 21
constexpr std::size_t kRight = 4;  // NPC 2, script 23

anim::AnimPlayer& player(test::FieldApp& app, std::size_t slot) {
    return find_actors(app.app.world()).puppets[slot]->model.player;
}

// The tamer at the origin and NPCs 0 and 2 (both of type 1) walking into it
// from either side, both of the behaviour that only walks, with their
// auto-talk set; NPC 1 stands far away.
std::unique_ptr<test::FieldApp> two_talkers() {
    auto built = test::FieldApp::build({"--scene", "15", "--npcs"});
    EXPECT_TRUE(built) << built.error().message;
    if (!built) return nullptr;
    auto app = std::move(*built);
    app->frames(1);
    MapScene& map = app->map();
    map.npc_records[2].words[1] = 0;  // NPC 2 does not face the tamer
    for (const std::size_t slot : {kLeft, kRight}) map.npc_slots[slot - 2].talk |= 1u << 24;
    anim::set_root_position(player(*app, kTamerSlot), {0, 0, 0});
    anim::set_root_position(player(*app, 3), {-600, 0, -600});
    const struct {
        std::size_t slot;
        std::int32_t x;
        std::int32_t heading;
    } walkers[] = {{kLeft, -125, 3072}, {kRight, 125, 1024}};
    for (const auto& w : walkers) {
        anim::AnimPlayer& p = player(*app, w.slot);
        EXPECT_TRUE(*anim::start_animation(p, 4));  // type 1, the partner's creature: its walk
        EXPECT_TRUE(anim::advance_frame(p));        // the walk's speed is set
        anim::set_root_position(p, {w.x, 0, 0});
        overworld::set_heading(p, w.heading);
    }
    return app;
}

std::string npc_frame(test::FieldApp& app) {
    testing::internal::CaptureStdout();
    EXPECT_TRUE(npc_system(app.app.world()));
    return testing::internal::GetCapturedStdout();
}

TEST(Npcs, OfTwoTalkersInOneFrameTheLaterStarts) {
    auto app = two_talkers();
    ASSERT_TRUE(app);
    EXPECT_EQ(npc_frame(*app), "Autotalk: NPC script 23 (script 0)\n");
    EXPECT_EQ(app->scene().talk_slot, kRight);
    EXPECT_EQ(app->scene().script_machine.section, 23);
    // Both were stopped by the tamer.
    for (const std::size_t slot : {kLeft, kRight})
        EXPECT_EQ(app->map().npc_states[slot - 2].last_step, overworld::StepResult::entity(0)) << slot;
}

TEST(Npcs, AnUnloadedSlotNeitherMovesNorTalks) {
    auto app = two_talkers();
    ASSERT_TRUE(app);
    app->map().npc_slots[kRight - 2].talk &= ~1u;
    const npc::NpcState before = app->map().npc_states[kRight - 2];
    EXPECT_EQ(npc_frame(*app), "Autotalk: NPC script 21 (script 0)\n");
    EXPECT_EQ(app->map().npc_states[kRight - 2], before);
}

TEST(Npcs, AnNpcAScriptHoldsIsUpdatedAsHeld) {
    auto app = two_talkers();
    ASSERT_TRUE(app);
    app->map().motions[kRight] = MotionRecord{};
    const npc::NpcState before = app->map().npc_states[kRight - 2];
    EXPECT_EQ(npc_frame(*app), "Autotalk: NPC script 21 (script 0)\n");
    EXPECT_EQ(app->map().npc_states[kRight - 2], before) << "held: its own ways wait";
    // Off the field, or with a script running, nobody talks.
    app = two_talkers();
    app->scene().script_machine.stopped = false;
    EXPECT_EQ(npc_frame(*app), "");
    EXPECT_EQ(app->map().npc_states[kRight - 2].last_step, overworld::StepResult::entity(0))
        << "still bumps, but asks nothing";
}

TEST(Npcs, ThePauseHoldsThem) {
    auto app = two_talkers();
    ASSERT_TRUE(app);
    app->scene().frozen = true;
    const auto states = app->map().npc_states;
    EXPECT_EQ(npc_frame(*app), "");
    EXPECT_EQ(app->map().npc_states, states);
}

}  // namespace
}  // namespace kq::scene_view
