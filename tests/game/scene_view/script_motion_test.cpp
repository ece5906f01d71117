// Scripted motion on the test disc's map 15: map-object movers, walks of the
// tamer, and the requests served while no script runs.

#include "game/scene_view/script_motion.hpp"

#include <gtest/gtest.h>

#include "formats/script/map_camera.hpp"
#include "game/scene_view/field_app.hpp"
#include "support/script_builder.hpp"

namespace kq::scene_view {
namespace {

// The number is above 255, so the script bytes carry it low byte first: 711 is 2 * 256 + 199,
// written as 199, 2.
constexpr std::uint16_t kDoneTrigger = 711;

// Low byte first, as the script operands are laid out. The cast to unsigned makes the shift work
// on the plain bit pattern: -30 is 0xFFE2 and gives 0xE2, 0xFF.
test::Bytes le16(std::int16_t v) {
    return {static_cast<std::uint8_t>(v & 0xff), static_cast<std::uint8_t>(static_cast<std::uint16_t>(v) >> 8)};
}

// MAPHEAD with the field's sections and section 41: `code`, then a wait for
// entity `wait`, then trigger 711.
test::DiscBuilder disc_with(const test::Bytes& code, std::uint8_t wait) {
    // The trigger instruction comes straight after the wait, so the trigger becomes set only once
    // the wait has ended. That makes it the tests' sign that the script went on.
    test::ScriptBuilder script;
    test::add_field_sections(script);
    script.section(41).raw(code).raw({74, wait}).raw({28, 0, kDoneTrigger & 0xff, kDoneTrigger >> 8}).end_section();
    test::DiscBuilder disc = test::test_disc_builder();
    // The standard disc already has this file, so it is taken out before the new one is added
    // under the same path.
    disc.remove_file("/SCN/MAPHEAD0.SCN");
    disc.add_file("/SCN/MAPHEAD0.SCN", script.build());
    return disc;
}

// Two 10 x 6 objects at (0, 0).
map::MapObjects two_objects() {
    // Both placements start out equal, so a changed position shows which object was moved. The
    // size of 10 x 6 matters to the centring test, which takes off half of each.
    map::MapObjects objects;
    objects.images = {map::ObjectImage{.width = 10, .height = 6}};
    for (int i = 0; i < 2; ++i) objects.placements.push_back(map::ObjectPlacement{.frames = {0, -1}, .x = 0, .y = 0});
    return objects;
}

// Returns null when the build fails, so callers must assert on the result before using it. The
// check is an EXPECT because GoogleTest's ASSERT macros can't be used in a function that returns a
// value.
std::unique_ptr<test::FieldApp> app_of(std::vector<std::string> args, const test::DiscBuilder& disc) {
    auto built = test::FieldApp::build(std::move(args), disc);
    EXPECT_TRUE(built) << built.error().message;
    return built ? std::move(*built) : nullptr;
}

bool done(test::FieldApp& app) { return vm::trigger(app.scene().script_machine.state, kDoneTrigger); }

TEST(ScriptMotion, MoveObjectToInOneStepOrNoneArrivesOnTheFirstFrame) {
    // A step count of 0 has to behave like 1 and arrive at once.
    for (const std::uint8_t steps : {1, 0}) {
        test::Bytes move = {113, 0, 1, 0, steps, 0};  // MOVE_OBJECT_TO slot 0, object 1
        for (const std::uint8_t b : le16(40)) move.push_back(b);
        for (const std::uint8_t b : le16(-30)) move.push_back(b);
        auto app = app_of({"--scene", "15", "--call", "0:41"}, disc_with(move, 203));
        ASSERT_TRUE(app);
        app->map().objects = two_objects();
        app->frames(2);  // the call starts; the move is asked for and made
        const map::ObjectPlacement& moved = app->map().objects->placements[1];
        EXPECT_EQ((std::array<std::int16_t, 2>{moved.x, moved.y}), (std::array<std::int16_t, 2>{40, -30})) << steps;
        app->frames(2);
        // The whole output is compared, so a move announced or finished twice would fail as well.
        EXPECT_EQ(app->out, "Debug call: script 0 section 41\nObject move 0: object 1 to (40, -30) in " +
                                std::to_string(steps) + "\nObject move 0: there\n");
        EXPECT_TRUE(done(*app)) << "the wait for object 203 ended";
        EXPECT_FALSE(app->map().movers[0].moving);
    }
}

TEST(ScriptMotion, AWalkToTheTamersOwnTileEndsAtOnce) {
    test::Bytes walk = {78, vm::kTamer};  // ENTITY_WALK_TO the tamer's own tile
    // The target (340, 540) lies on the same 100-unit tile as the tamer's place (300, 500). He is
    // therefore not moved onto the exact target, as the final position check shows.
    for (const std::int16_t v : {std::int16_t{340}, std::int16_t{540}})
        for (const std::uint8_t b : le16(v)) walk.push_back(b);
    walk.push_back(0);  // speed 0: the walk animation 2
    walk.push_back(0);
    auto app = app_of({"--scene", "15", "--call", "0:41"}, disc_with(walk, vm::kTamer));
    ASSERT_TRUE(app);
    app->frames(2);
    EXPECT_TRUE(app->map().motions.empty());
    EXPECT_EQ(app->actor(kTamerSlot)->animation, 0) << "standing again";
    app->frames(1);
    EXPECT_TRUE(done(*app));
    EXPECT_EQ(app->position(kTamerSlot), (gte::Vec3{300, 0, 500}));
}

TEST(ScriptMotion, AWalkToAnotherTileEndsOnIt) {
    test::Bytes walk = {78, vm::kTamer};
    for (const std::int16_t v : {std::int16_t{350}, std::int16_t{-150}})
        for (const std::uint8_t b : le16(v)) walk.push_back(b);
    walk.push_back(1);  // speed 1: the run 3
    walk.push_back(0);
    auto app = app_of({"--scene", "15", "--call", "0:41"}, disc_with(walk, vm::kTamer));
    ASSERT_TRUE(app);
    app->frames(3);
    EXPECT_EQ(app->actor(kTamerSlot)->animation, 3);
    // Runs until the script goes on, with 60 frames as the limit so that a walk that never ends
    // fails the test instead of hanging it.
    for (int i = 0; i < 60 && !done(*app); ++i) app->frames(1);
    ASSERT_TRUE(done(*app));
    const gte::Vec3 at = app->position(kTamerSlot);
    // Integer division turns the position into a tile: the target (350, -150) is tile 3, 1. Any x
    // from 300 to 399 and z from -199 to -100 passes, so the exact stopping point is left open.
    EXPECT_EQ(at[0] / 100, 3);
    EXPECT_EQ(at[2] / -100, 1);
}

TEST(ScriptMotion, WithTheThreadStoppedRequestsAreServedAndMoversWait) {
    auto app = app_of({"--scene", "15", "--npcs"}, test::test_disc_builder());
    ASSERT_TRUE(app);
    app->frames(1);
    // No section is called, so the machine is stopped; everything below depends on that.
    ASSERT_TRUE(app->scene().script_machine.stopped);
    MapScene& map = app->map();
    map.objects = two_objects();
    // One request of each kind, plus one for an empty slot. Kind 0 sets an animation, kind 2 holds
    // slot 4's current one, and kind 1 gives the partner a scripted pose.
    map.animation_requests = {{kTamerSlot, 0, 1}, {4, 2, 0}, {kPartnerSlot, 1, 0}, {9, 0, 1}};
    map.bone_attachments = {{kTamerSlot, 0, 0}};
    // With a single frame left this mover would arrive in the next frame if it were served, so an
    // object still at 0 shows that it waits.
    map.movers[0] = {.moving = true, .x = 40, .z = 30, .object = 1, .frames = 1};
    // Where the tamer's bone shows on the background, before this frame's step.
    const anim::AnimPlayer* tamer = app->actor(kTamerSlot);
    ASSERT_TRUE(tamer);
    const model::Vec3d bone = *zendrak::bone_position(find_actors(app->app.world()).puppets[0]->model, 0);
    const map::Vec2d at = *map::project_to_image(map.camera, bone);
    app->frames(1);
    EXPECT_EQ(app->actor(kTamerSlot)->animation, 1);
    EXPECT_EQ(app->actor(4)->animation, 0);
    EXPECT_TRUE(app->map().poses[4].animation_hold);
    EXPECT_TRUE(app->map().poses[kPartnerSlot].scripted_pose);
    EXPECT_TRUE(app->map().animation_requests.empty()) << "taken whole, the one for an empty slot dropped";
    const map::ObjectPlacement& centred = app->map().objects->placements[0];
    // The projected point is cut to a whole number first and then moved by half the object's size:
    // 100.7 would give 100 - 5 = 95.
    EXPECT_EQ(centred.x, static_cast<std::int16_t>(static_cast<std::int32_t>(at[0]) - 5));
    EXPECT_EQ(centred.y, static_cast<std::int16_t>(static_cast<std::int32_t>(at[1]) - 3));
    EXPECT_TRUE(app->map().bone_attachments.empty());
    // The mover waits for a running script.
    EXPECT_TRUE(app->map().movers[0].moving);
    EXPECT_EQ(app->map().objects->placements[1].x, 0);
}

}  // namespace
}  // namespace kq::scene_view
