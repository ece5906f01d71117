// The intro: the walk back along the trail (newest point first, the ring
// read modulo its 30 points, the start tile once the trail is used up), the
// tamer's stop on his start tile or at the combat area's edge, the
// bystanders leaving the screen or hidden at the bound, and the two stages
// of the title before the fight is built.

#include "game/scene_view/battle_intro.hpp"

#include <gtest/gtest.h>

#include "formats/battle/driver_helpers.hpp"
#include "formats/script/overworld.hpp"
#include "game/main/game_data.hpp"
#include "game/scene_view/battle_driver.hpp"
#include "game/scene_view/battle_fixture.hpp"

namespace kq::scene_view {
namespace {

save::TamerPath trail_of(std::uint64_t count) {
    save::TamerPath trail;
    trail.start = {40, 41};
    // All points are filled whatever the count is, and the first number of a point is its index. A
    // wrong index shows at once in the target tile.
    for (std::size_t i = 0; i < save::kPathPoints; ++i) trail.points[i] = {static_cast<std::int16_t>(i), 7};
    trail.count = count;
    return trail;
}

TEST(BattleIntro, TheWalkRetracesTheTrailThenHeadsForTheStartTile) {
    struct Case {
        const char* name;
        std::uint64_t count;
        std::int64_t walk_index;
        WalkTarget target;
    };
    // The index goes down as the tamer walks back. It is taken modulo 30, so 31 reads point 1, and
    // anything below 0 means that the trail is used up and the start tile is next.
    const std::vector<Case> cases = {
        {"an empty trail walks to the start tile", 0, first_walk_index(trail_of(0)), {{40, 41}, 150, 110, true}},
        {"a trail of five starts at its newest point", 5, first_walk_index(trail_of(5)), {{4, 7}, 155, 115, false}},
        {"the oldest point", 5, 0, {{0, 7}, 155, 115, false}},
        {"index 31 wraps to point 1", 30, 31, {{1, 7}, 155, 115, false}},
        {"below 0 the start tile", 30, -1, {{40, 41}, 150, 110, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(walk_target(trail_of(c.count), c.walk_index), c.target);
    }
    // The first index is the count less one. The count is unsigned, so an empty trail must give a
    // signed -1 and not a huge index.
    EXPECT_EQ(first_walk_index(trail_of(0)), -1);
    EXPECT_EQ(first_walk_index(trail_of(30)), 29);
}

// An intro just begun: the tamer on tile (44, 56), the partner, a bystander
// on key 3 and the opponent on key 2; the title's tiles all in place (a
// default tile has no trail left and no scatter speed), so the title waits
// on nobody.
struct Intro : test::BattleGround {
    // The scene is made with an empty field; the constructor puts the fixture's field into it
    // before the first frame.
    Overworld scene = Overworld::create(MapField{}, std::nullopt);
    engine::Entity tamer, partner, opponent, bystander;
    std::string out;

    Intro() {
        scene.map_field = field;
        // Tile (44, 56) has its centre at x (44 - 50) * 100 + 50 = -550 and z (50 - 56) * 100 - 50
        // = -650.
        tamer = spawn(0, {-550, 0, -650});
        partner = spawn(1, {1350, 0, 750});
        opponent = spawn(2, {1600, 0, 900});
        bystander = spawn(3, {1000, 0, 700});
        // The NPC records start at key 2, so these two belong to the opponent and the bystander.
        // Both need hit points for the fight that is built later.
        for (int j = 0; j < 2; ++j) {
            npc::NpcRecord r;
            r.words[0] = test::kFighterType;
            battle::NpcBattleStats s;
            s.hp = s.max_hp = 50;
            battle::set_npc_battle_stats(r, s);
            map.npc_records.push_back(r);
        }
        // The start tile is the one the tamer stands on. With a walk index of -1 he has arrived in
        // the first frame, and a test that wants him to walk must change it.
        map.tamer_path.start = {44, 56};
        game().partner.kind = test::kFighterType;
        game().partner.hp = game().partner.max_hp = 90;
        SceneBattle b;
        b.fighter_list = {1, 2};
        b.bystander_list = {3};
        b.intro = BattleIntro{};
        scene.battle = std::move(b);
    }

    game_state::GameState& game() { return scene.script_machine.state.game; }
    SceneBattle& battle() { return *scene.battle; }
    // The intro is gone once the fight is built, so a test has to check that it is still there
    // before it calls this.
    BattleIntro& intro() { return *battle().intro; }

    // One driver frame, then one animation step of every actor.
    void frame() {
        // The query is taken anew for each driver frame. The output is captured around the driver
        // alone and added to `out`, which keeps the lines of all frames so far.
        ActorQuery query = actors();
        testing::internal::CaptureStdout();
        const Status s = battle_driver(scene, data, map, query);
        out += testing::internal::GetCapturedStdout();
        EXPECT_TRUE(s) << (s ? "" : s.error().message);
        // The animations advance after the driver, so the driver sees the poses as the frame
        // before left them.
        for (engine::Entity e : {tamer, partner, opponent, bystander}) (void)anim::advance_frame(player(e));
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
};

TEST(BattleIntro, TheTamerOnHisStartTileStopsAtOnceAndTheFightBeginsTwoFramesLater) {
    Intro t;
    // The trail counts as used up, so the target is the start tile, where he already stands.
    t.intro().walk_index = -1;
    t.battle().start_bubbles = {{2, 0, 5}};
    // The bystander ran: it loops its run, which is its follow-up pose.
    ASSERT_TRUE(anim::start_animation(t.player(t.bystander), 36));
    t.puppet(t.bystander).looped_animation = 36;
    // The follow-up pose 36 marks the bystander as running. That is what puts key 3 among the
    // hidden keys later, although the list of those still on the screen is emptied below.
    t.battle().host.follow_up[3] = 36;
    t.intro().offscreen_list = {};
    t.frame();
    EXPECT_EQ(t.out, "Battle: the tamer stops at tile (44, 56) after 0 frames (his start tile)\n");
    // The stop moves the count up to 198, so the mark of 200 is reached in the second frame and
    // the fight is built in the third, at 201.
    EXPECT_EQ(t.intro().intro_frames, 199) << "198, and this frame's count";
    EXPECT_EQ(t.player(t.tamer).animation, 1);
    EXPECT_EQ(t.puppet(t.tamer).looped_animation, std::optional<std::uint8_t>(1));
    // The arguments are the way along z and then along x: 750 + 650 = 1400 and 1350 + 550 = 1900.
    EXPECT_EQ(overworld::heading_of(t.player(t.tamer)), static_cast<std::int16_t>(overworld::heading_to(1400, 1900)))
        << "he faces the partner";
    EXPECT_EQ(t.battle().start_bubbles.size(), 1u) << "the bubbles go from the second intro frame";
    EXPECT_EQ(t.intro().intro_stage, 0);
    EXPECT_TRUE(t.intro().piece_prims);

    t.frame();
    EXPECT_TRUE(t.battle().start_bubbles.empty());
    // This must hold before `intro()` is used again, since the third frame removes the intro.
    ASSERT_TRUE(t.battle().intro);
    EXPECT_EQ(t.intro().intro_stage, 1) << "200 frames, the title in place, nobody left on the screen";
    EXPECT_EQ(t.intro().pieces_ready, 0);
    EXPECT_EQ(t.battle().hide_keys, (std::vector<std::uint8_t>{3})) << "the bystander that ran";
    EXPECT_EQ(t.map.tamer_path.count, 0u) << "the trail is cut";
    EXPECT_FALSE(t.battle().battle);

    t.frame();
    EXPECT_FALSE(t.battle().intro);
    ASSERT_TRUE(t.battle().battle);
    EXPECT_EQ(t.battle().battle->fighters.size(), 2u);
    EXPECT_NE(t.out.find("Battle: intro over after 201 frames; choose a command\n"), std::string::npos) << t.out;
}

TEST(BattleIntro, TheTamerHeadsForHisTargetAndStepsTheTrailBack) {
    struct Case {
        const char* name;
        std::uint64_t count;
        std::int64_t walk_index;
        save::Cell target;
        std::int64_t index_after;
        std::uint64_t count_after;
    };
    const std::vector<Case> cases = {
        {"an empty trail: to the start tile", 0, -1, {50, 50}, -1, 0},
        {"a point elsewhere", 3, 2, {48, 52}, 2, 3},
        {"standing on the point: the next one back", 3, 2, {44, 56}, 1, 2},
        {"index 31 reads point 1", 30, 31, {47, 53}, 31, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Intro t;
        // When a point of the trail is the target, the start tile is set to (10, 10), so heading
        // there by mistake would give another heading.
        t.map.tamer_path.start = c.walk_index < 0 ? c.target : save::Cell{10, 10};
        t.map.tamer_path.count = c.count;
        // Index 31 is written to point 1, where the walk has to look for it. In the case without a
        // trail point 0 is filled too, but the count of 0 keeps it from being read.
        t.map.tamer_path.points[c.walk_index < 0 ? 0 : static_cast<std::size_t>(c.walk_index) % 30] = c.target;
        t.intro().walk_index = c.walk_index;
        t.frame();
        EXPECT_EQ(t.out, "");
        const auto centre = tile_centre(c.target);
        EXPECT_EQ(overworld::heading_of(t.player(t.tamer)),
                  static_cast<std::int16_t>(overworld::heading_to(centre[1] + 650, centre[0] + 550)));
        EXPECT_EQ(t.battle().host.walk_flags[0], 1);
        EXPECT_EQ(t.intro().walk_index, c.index_after);
        // The count falls together with the index, from 3 to 2 on a step back, so the trail is
        // shortened as he walks it. While he is still under way both stay as they are.
        EXPECT_EQ(t.map.tamer_path.count, c.count_after);
    }
}

TEST(BattleIntro, AWalkingTamerStopsAtTheCombatAreasEdge) {
    Intro t;
    // A longer lens: the screen is some 3600 units across. His start tile
    // lies far off to its right; he walks there on his moving pose.
    t.map.camera = map::ViewCamera::look_at({1350, -7000, -4250}, {1350, 0, 750}, 768).value();
    t.map.camera.width = 320;
    t.map.camera.height = 240;
    t.map.tamer_path.start = {99, 50};
    t.intro().walk_index = -1;
    ASSERT_TRUE(anim::start_animation(t.player(t.tamer), 35));
    t.puppet(t.tamer).looped_animation = 35;
    const std::int32_t x0 = root_position(t.player(t.tamer))[0];
    // The loop ends with the first line the driver prints, which is the stop. The bound of 400
    // frames lets the test fail instead of running on.
    for (int i = 0; i < 400 && t.out.empty(); ++i) {
        if (!animation_busy(t.player(t.tamer))) {
            // The walk is started again whenever it runs out, or he would stand still before he
            // reached the edge.
            ASSERT_TRUE(anim::start_animation(t.player(t.tamer), 35));
        }
        t.frame();
    }
    ASSERT_NE(t.out.find(" (the combat area's edge)\n"), std::string::npos) << t.out;
    EXPECT_EQ(t.out.find("Battle: the tamer stops at tile ("), 0u) << t.out;
    // A stop at the edge sets the count forward just as a stop on the start tile does.
    EXPECT_EQ(t.intro().intro_frames, 199);
    EXPECT_EQ(t.player(t.tamer).animation, 1);
    const battle::Position at = root_position(t.player(t.tamer));
    EXPECT_GT(at[0], x0 + 500) << "he walked first";
    // He stopped at the margin: his box's corners still lie inside it.
    const auto foot = centred_screen_point(t.map, {double(at[0] - 50), 0.0, double(at[2] + 50)});
    ASSERT_TRUE(foot);
    EXPECT_LE((*foot)[0], 150);
    // The lower limit shows that he stopped near the right side, where the centred x goes up to
    // 160, and not somewhere in the middle.
    EXPECT_GT((*foot)[0], 100);
}

TEST(BattleIntro, OnlyBystandersStandingOnTheScreenStayInTheList) {
    test::BattleGround g;
    // Three records serve keys 2, 3 and 4, which leaves key 5 without one although it has a place
    // in the table.
    g.map.npc_records.resize(3);
    std::array<ActorSlot, kActorKeys> at{};
    const battle::Position on_screen{1350, 0, 750};
    // All keys get the same place on the screen first. Each key that drops out then does so for
    // its own reason.
    for (std::size_t k = 0; k < kActorKeys; ++k) at[k] = {1, on_screen, test::kFighterType};
    at[3].present = 0;
    at[4].position = {60000, 0, 750};
    // The filter keeps the order and does not remove duplicates: key 2 is listed twice and comes
    // back twice.
    EXPECT_EQ(offscreen_filter({0, 1, 2, 3, 4, 5, 10, 2}, at, g.map, g.data), (std::vector<std::uint8_t>{2, 2}))
        << "0 and 1 are no bystanders, 3 is gone, 4 is off the screen, 5 has no NPC slot, 10 is no actor key";
}

TEST(BattleIntro, ABystanderHeldOnTheScreenIsHiddenAtTheBound) {
    Intro t;
    t.intro().walk_index = -1;
    t.intro().offscreen_list = {3};
    // The title is ready and the tamer has stopped long before this, so the bystander in the list
    // is all that holds the stage back.
    t.frames(599);
    EXPECT_EQ(t.intro().intro_stage, 0) << "the bystander still stands on the screen";
    EXPECT_EQ(t.intro().offscreen_list, (std::vector<std::uint8_t>{3}));
    EXPECT_EQ(t.out.find("bystander"), std::string::npos);
    t.frame();
    EXPECT_NE(t.out.find("Battle: bystander 3 hidden after 600 frames\n"), std::string::npos) << t.out;
    // He is hidden and taken off the list in the same frame, which lets the stage move on at once
    // and the fight be built a frame later.
    EXPECT_EQ(t.battle().hide_keys, (std::vector<std::uint8_t>{3}));
    EXPECT_TRUE(t.intro().offscreen_list.empty());
    EXPECT_EQ(t.intro().intro_stage, 1) << "the intro goes on";
    t.frame();
    EXPECT_TRUE(t.battle().battle);

    // One that runs off the screen leaves the list without a line.
    Intro ran;
    // A second fixture is used because the first one is already in its fight.
    ran.intro().offscreen_list = {3};
    zendrak::place_and_idle(ran.puppet(ran.bystander).model, {90000, 0, 750}, 0);
    // One frame is enough: the list is filtered by place, without waiting for the bound, and his
    // leaving is not reported.
    ran.frame();
    EXPECT_TRUE(ran.intro().offscreen_list.empty());
    EXPECT_EQ(ran.out.find("bystander"), std::string::npos);
}

}  // namespace
}  // namespace kq::scene_view
