// The field plays on the test disc: a scripted walk that pushes the tamer
// into a corner, runs it past a block and over a script tile onto map 15's
// exit 9, with the partner following and NPC 1 walking its route, and the
// change to map 20 with its fade.

#include <algorithm>
#include <gtest/gtest.h>
#include <set>

#include "formats/script/collision.hpp"
#include "game/scene_view/field_app.hpp"
#include "game/scene_view/map_change.hpp"

namespace kq::scene_view {
namespace {

constexpr const char* kWalk = "up+right:90,down:10,right:8,down:47,left:70,none:60";

struct Frame {
    gte::Vec3 tamer, partner, npc;
    std::uint8_t partner_cell = 0;
    std::uint8_t npc_leg = 0;
    std::uint32_t ring = 0;  // the partner's waypoints
    std::uint16_t map = 0;
    std::uint8_t fade = 0;
    std::uint8_t change = kMapIdle;
};

std::int64_t distance2(const gte::Vec3& a, const gte::Vec3& b) {
    const std::int64_t dx = a[0] - b[0];
    const std::int64_t dz = a[2] - b[2];
    return dx * dx + dz * dz;
}

class FieldWalk : public ::testing::Test {
protected:
    void SetUp() override {
        auto built = test::FieldApp::build({"--scene", "15", "--npcs", "--walk", kWalk});
        ASSERT_TRUE(built) << built.error().message;
        app = std::move(*built);
        for (int f = 0; f < 300; ++f) {
            app->frames(1);
            Frame frame{app->position(kTamerSlot), app->position(kPartnerSlot), app->position(3)};
            const collision::CellPos cell = collision::trail_cell(frame.partner[0], frame.partner[2]);
            frame.partner_cell = app->scene().map_field.collision[static_cast<std::size_t>(cell.row * 100 + cell.col)];
            frame.npc_leg = app->map().npc_states[1].leg;
            frame.ring = app->scene().follow.count;
            frame.map = app->map().map_id;
            frame.fade = app->app.world().expect_resource<Fade>().level;
            frame.change = app->scene().map_change;
            frames.push_back(frame);
        }
    }

    // The first frame on map 20.
    std::size_t arrival() const {
        for (std::size_t f = 0; f < frames.size(); ++f) {
            if (frames[f].map == test::kTestDiscSecondMapId) return f;
        }
        return frames.size();
    }

    std::unique_ptr<test::FieldApp> app;
    std::vector<Frame> frames;
};

TEST_F(FieldWalk, TheTamerIsHeldAtTheCornerAndReportedStuckOnce) {
    // The first push up and right ends against the corner's wall, and the
    // tamer stays there while the directions are held.
    const gte::Vec3 held = frames[30].tamer;
    EXPECT_GT(held[2], 700) << "at the wall of row 41";
    for (std::size_t f = 30; f < 90; ++f) EXPECT_EQ(frames[f].tamer, held) << f;
    const std::string line = "Stuck: tamer at (" + std::to_string(held[0]) + ", " + std::to_string(held[2]) +
                             ") for 60 ticks with directions held\n";
    EXPECT_NE(app->out.find(line), std::string::npos) << app->out;
    std::size_t stuck = 0;
    for (std::size_t at = app->out.find("Stuck:"); at != std::string::npos; at = app->out.find("Stuck:", at + 1)) {
        ++stuck;
    }
    EXPECT_EQ(stuck, 1u) << app->out;
}

TEST_F(FieldWalk, ThePartnerFollowsAndNeverStandsInAWall) {
    const std::size_t change = arrival();
    ASSERT_LT(change, frames.size());
    for (std::size_t f = 0; f < change; ++f) {
        EXPECT_LT(frames[f].partner_cell, collision::kBlocked)
            << f << " (" << frames[f].partner[0] << ", " << frames[f].partner[2] << ")";
        EXPECT_LT(distance2(frames[f].tamer, frames[f].partner), 450 * 450) << f;
    }
    // It went the tamer's way: round the block at the bottom right, it
    // ended up on the tamer's row far to the left of where it started.
    EXPECT_LT(frames[change - 1].partner[0], 0);
    EXPECT_LT(frames[change - 1].partner[2], -300);
    // Its waypoint ring was used on the way.
    EXPECT_GE(std::ranges::max_element(frames, {}, [](const Frame& f) { return f.ring; })->ring, 2u);
}

TEST_F(FieldWalk, TheNpcWalksItsRouteLegs) {
    const std::size_t change = arrival();
    std::set<std::uint8_t> legs;
    for (std::size_t f = 0; f < change; ++f) {
        legs.insert(frames[f].npc_leg);
        // Between its two waypoints, (-600, 600) and (-200, 600), with the
        // turns it walks.
        EXPECT_GE(frames[f].npc[0], -720) << f;
        EXPECT_LE(frames[f].npc[0], -150) << f;
        EXPECT_GE(frames[f].npc[2], 400) << f;
        EXPECT_LE(frames[f].npc[2], 750) << f;
    }
    EXPECT_TRUE(legs.contains(0) && legs.contains(1)) << "both walking legs";
    EXPECT_LT(std::ranges::min_element(frames, {}, [](const Frame& f) { return f.npc[0]; })->npc[0], -550);
}

TEST_F(FieldWalk, TheExitTakesBothCharactersToTheSecondMapThroughTheFade) {
    const std::size_t change = arrival();
    ASSERT_LT(change, frames.size());
    // The script tile's section ran on every frame that began on the tile,
    // its line was printed once.
    int on_tile = 0;
    for (std::size_t f = 1; f < change; ++f) {
        const collision::CellPos cell = collision::trail_cell(frames[f - 1].tamer[0], frames[f - 1].tamer[2]);
        on_tile += cell.col == 50 && cell.row >= 51 && cell.row <= 53 ? 1 : 0;
    }
    EXPECT_GE(on_tile, 2);
    EXPECT_EQ(app->scene().script_machine.state.pstats[test::kTestDiscTilePstat], on_tile);
    EXPECT_EQ(app->out.find("Script tile 60: script 0\n"), app->out.rfind("Script tile 60: script 0\n"));
    EXPECT_NE(app->out.find("Script tile 60: script 0\n"), std::string::npos);
    EXPECT_NE(app->out.find("Warp 9: to map 20 exit 9\n"), std::string::npos);
    EXPECT_NE(app->out.find("Map TEST2 (20) exit 9, camera eye (300, -1000, -1500) ref (300, 0, 500) f 256\n"),
              std::string::npos)
        << app->out;
    EXPECT_EQ(app->err, "");
    // The fade out: 7 a frame up to 140 on the frame of the load, then 153
    // down to 27 and clear.
    std::vector<int> fade;
    for (std::size_t f = change - 19; f < change + 20; ++f) fade.push_back(frames[f].fade);
    std::vector<int> want;
    for (int n = 1; n <= 20; ++n) want.push_back(7 * n);
    for (int n = 0; n < 19; ++n) want.push_back(153 - 7 * n);
    EXPECT_EQ(fade, want);
    EXPECT_EQ(frames[change + 19].fade, 27);
    EXPECT_EQ(frames[change + 20].fade, 0);
    EXPECT_EQ(frames[change + 20].change, kMapIdle);
    // Exit 9 of map 20 lies at (240, 0, 0) facing 1024: the partner stands
    // 200 further along x, facing back.
    EXPECT_EQ(frames[change].tamer, (gte::Vec3{240, 0, 0}));
    EXPECT_EQ(frames[change].partner, (gte::Vec3{440, 0, 0}));
    EXPECT_EQ(frames.back().tamer, (gte::Vec3{240, 0, 0})) << "no direction held any more";
    // The map's head ran, and the trail notes the change.
    const save::State& state = app->scene().script_machine.state;
    EXPECT_TRUE(vm::trigger(state, test::kTestDiscSecondHeadTrigger));
    EXPECT_EQ(state.game.trail, (game_state::Trail{20, 15, 9, 0}));
    EXPECT_TRUE(app->scene().ready());
}

}  // namespace
}  // namespace kq::scene_view
