// The school of fish on the recording host: which kind spawns, the fright
// at a ring, the bait that draws a fish, the bite's chance and marks, the
// swim points, the rings, the tension of the line, the pull of a hooked
// fish, and the sea serpent's hours, path, catch and segments.

#include <gtest/gtest.h>

#include "formats/minigames/fishing_rod.hpp"
#include "support/fishing_builder.hpp"
#include "support/recording_fishing_host.hpp"

namespace kq::fishing {
namespace {

constexpr std::int16_t kSpot = 8;

struct School {
    test::RecordingFishingHost host;
    FishingData data = test::fishing_data();
    FishingState state = build_entry(data, kSpot);

    School() {
        host.position = {0, 0, 1300};
        host.game_state.custom_rng = {777, 999};
        host.game_state.clock.hour = 12;  // no serpent
    }
    void step() {
        step_school(state, host, data, kSpot);
        ++host.frame;
    }
    // Plants a fish of `kind` at `pos` in slot `slot`.
    FishSlot& plant(std::size_t slot, std::uint8_t kind, const Vec3& pos, std::int16_t phase = 10) {
        FishSlot& f = state.fish[slot];
        f = {.size = 40,
             .alpha = 128,
             .pos = pos,
             .stay = 5000,
             .wait = 5000,
             .phase = phase,
             .kind = kind,
             .active = 1};
        ++state.fish_count;
        return f;
    }
};

std::array<int, 6> kinds_of(const FishingState& state) {
    std::array<int, 6> counts{};
    for (const FishSlot& f : state.fish) {
        if (f.active && f.kind < 6) ++counts[f.kind];
    }
    return counts;
}

TEST(FishingSchool, TheKindFurthestBelowItsWeightSpawns) {
    School s;
    s.step();
    EXPECT_EQ(kinds_of(s.state), (std::array<int, 6>{0, 0, 0, 0, 0, 1})) << "an empty school starts with kind 5";
    EXPECT_EQ(s.state.fish_cursor, 1u);
    EXPECT_EQ(s.state.fish[1].kind, 5);
    EXPECT_EQ(s.state.fish_count, 1u);
    // One fish a frame; weights 10, 20, ..., 60 share 21 fish as 1 : 2 : ... : 6.
    for (int i = 1; i < 21; ++i) s.step();
    EXPECT_EQ(kinds_of(s.state), (std::array<int, 6>{1, 2, 3, 4, 5, 6}));

    // Equal weights: the later kind wins a tie.
    School tie;
    for (FishKind& k : tie.state.paths) k.weight = 10;
    for (int i = 0; i < 3; ++i) tie.step();
    EXPECT_EQ(kinds_of(tie.state), (std::array<int, 6>{0, 0, 0, 1, 1, 1}));
    // Kind 0's share is capped at 10001: with no weight it is never below.
    School none;
    none.state.paths[0].weight = 0;
    for (int i = 0; i < 12; ++i) none.step();
    EXPECT_GT(kinds_of(none.state)[0], 0) << "a kind without weight counts as -1 (the console's division by 0)";
}

TEST(FishingSchool, FishAreBornOnTheWaterAndTheSchoolStopsAt32) {
    School s;
    for (int i = 0; i < 40; ++i) {
        const std::uint64_t cursor = s.state.fish_cursor;
        s.step();
        if (s.state.fish_cursor == cursor) continue;
        // The newborn, after one stroke of 30: on the plane, by the water.
        const FishSlot& f = s.state.fish[s.state.fish_cursor];
        EXPECT_EQ(f.pos[1], 0);
        EXPECT_GE(f.stay, 599);
        EXPECT_LE(f.stay, 1199);
        const auto view = s.host.project_lure(f.pos);
        ASSERT_TRUE(view);
        EXPECT_GE((*view)[1], -120) << "below the shore, give or take the stroke";
    }
    EXPECT_EQ(s.state.fish_count, 32u);
}

TEST(FishingSchool, PickSwimPoint) {
    School s;
    auto& paths = s.state.paths;
    // Points beyond the picture are written back clamped.
    paths[2].points[0] = {-900, 1000};
    const auto p = pick_swim_point(paths, 2, s.host.game_state.custom_rng, s.host.camera, s.data, kSpot);
    ASSERT_TRUE(p);
    EXPECT_EQ(paths[2].points[0], (Point2{-320, 240}));
    EXPECT_EQ((*p)[1], 0);
    // Too few points, no such kind, or a swim area on the land.
    paths[3].points.pop_back();
    EXPECT_FALSE(pick_swim_point(paths, 3, s.host.game_state.custom_rng, s.host.camera, s.data, kSpot));
    EXPECT_FALSE(pick_swim_point(paths, 9, s.host.game_state.custom_rng, s.host.camera, s.data, kSpot));
    paths[4].points = {{0, -200}, {10, -200}, {20, -210}};
    const game_state::CustomRandom before = s.host.game_state.custom_rng;
    EXPECT_FALSE(pick_swim_point(paths, 4, s.host.game_state.custom_rng, s.host.camera, s.data, kSpot));
    EXPECT_NE(s.host.game_state.custom_rng, before) << "it drew, and gave up";
}

TEST(FishingSchool, ARingScaresTheFishWithinTheLureRadius) {
    struct Case {
        std::int32_t radius;
        std::int32_t away;  // the fish's distance from the ring in x
        bool scared;
    };
    // A cast's landing (radius 100) and a catch (radius 1); the ring lies
    // within 1 of where it was spawned.
    const Case cases[] = {{100, 60, true}, {100, 98, true}, {100, 140, false}, {1, 0, true}, {1, 30, false}};
    for (const Case& c : cases) {
        School s;
        s.state.spawn_delay = 1000;
        spawn_ripple(s.state, s.host.game_state.custom_rng, {0, 0, -300}, 100);
        s.state.lure_radius = c.radius;
        const Vec3 ring = s.state.ripples[*s.state.last_ripple].pos;
        FishSlot& fish = s.plant(5, 0, {ring[0] + c.away, 0, ring[2]});
        s.step();
        EXPECT_EQ(fish.phase == 30, c.scared) << c.radius << " " << c.away;
        if (c.scared) {
            EXPECT_EQ(s.state.spawn_delay, 30);
        }
    }
}

TEST(FishingSchool, BaitChancesAndMarks) {
    struct Case {
        std::uint8_t bait;
        std::uint8_t chance;  // in the table for kind 2
        std::int32_t mark;
        bool bites;
    };
    const Case cases[] = {{38, 100, 47, true}, {70, 0, 48, false}, {0x10, 100, 48, false}, {71, 100, 48, false}};
    for (const Case& c : cases) {
        School s;
        s.state.rod_state = kRodWait;
        s.state.bait_item = c.bait;
        s.state.lure_pos = {0, 0, -300};
        std::fill(s.data.byte_table.begin(), s.data.byte_table.end(), 0);
        if (c.bait >= 38 && c.bait <= 70) s.data.byte_table[(c.bait - 38) * 6 + 2] = c.chance;
        if (c.bait > 70) s.data.byte_table.back() = 100;
        s.plant(3, 2, {150, 0, -300});
        s.host.frame = 40;
        EXPECT_EQ(try_bite(s.state, s.host, s.data), c.bites) << int{c.bait};
        if (c.bites) {
            EXPECT_EQ(s.state.rod_state, kRodNibble);
            EXPECT_EQ(s.state.hooked.kind, 2);
            EXPECT_EQ(s.state.stamina, 190);
            EXPECT_EQ(s.state.stamina_max, 290);
            EXPECT_EQ(s.state.patience, 30);
            EXPECT_GE(s.state.bite_time, 20);
            EXPECT_LE(s.state.bite_time, 40);
            EXPECT_FALSE(s.state.fish[3].active);
            for (const Marker& m : s.state.markers) EXPECT_FALSE(m.active) << "a bite clears the marks";
        } else {
            EXPECT_EQ(s.state.markers[0].mark, c.mark);
            EXPECT_TRUE(s.state.markers[0].active);
        }
    }
    // Only on every 20th frame, and not beyond 200.
    School s;
    s.state.bait_item = 38;
    s.data.byte_table.assign(198, 100);
    s.plant(3, 2, {150, 0, 0});
    s.host.frame = 41;
    EXPECT_FALSE(try_bite(s.state, s.host, s.data));
    s.state.fish[3].pos = {201, 0, 0};
    s.host.frame = 60;
    EXPECT_FALSE(try_bite(s.state, s.host, s.data));
    EXPECT_FALSE(s.state.markers[0].active);
}

TEST(FishingSchool, AKindWhoseRecordNamesTheBaitSwimsToTheLure) {
    School s;
    s.state.spawn_delay = 1000;
    s.state.bait_item = 0x10;  // outside the table's rows, yet kind 1's bait
    s.data.word_records[1].bait = 0x10;
    s.state.lure_pos = {0, 0, -300};
    FishSlot& follower = s.plant(4, 1, {400, 0, -300});
    FishSlot& other = s.plant(5, 2, {-400, 0, -300});
    s.step();
    EXPECT_EQ(follower.phase, 20);
    EXPECT_EQ(follower.swim, 40) << "min(distance / 8, size, 50)";
    EXPECT_LT(std::abs(follower.angles[1] + 1024), 8) << "toward -x";
    EXPECT_EQ(other.phase, 10);
}

TEST(FishingSchool, RingsShowFiveFramesTwiceAndEnd) {
    FishingState state;
    game_state::CustomRandom rng{1, 2};
    spawn_ripple(state, rng, {100, -50, 100}, 300);
    ASSERT_EQ(state.ripple_count, 1u);
    const Ripple& ring = state.ripples[0];
    EXPECT_EQ(ring.pos[1], 0);
    EXPECT_LE(std::abs(ring.pos[0] - 100), 1);
    EXPECT_EQ(state.lure_radius, 700);
    std::vector<std::int32_t> frames;
    for (int i = 0; i < 11; ++i) {
        age_ripples(state);
        frames.push_back(ring.active ? ring.frame : 0);
    }
    EXPECT_EQ(frames, (std::vector<std::int32_t>{1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 0}));
    EXPECT_EQ(state.ripple_count, 0u);
    EXPECT_FALSE(state.last_ripple);
    // Sixteen at most.
    for (int i = 0; i < 20; ++i) spawn_ripple(state, rng, {}, 1);
    EXPECT_EQ(state.ripple_count, 16u);
}

TEST(FishingSchool, ReelTension) {
    struct Case {
        bool reeling;
        bool pulling;
        std::int32_t size;
        std::int32_t change;
    };
    // Small fish (below 50), then (s * a - b) / 250 + c at 100 and 300.
    const Case cases[] = {
        {true, true, 40, 166},  {true, false, 40, 71},   {false, true, 40, 41},  {false, false, 40, -166},
        {true, true, 100, 233}, {true, false, 100, 82},  {false, true, 100, 49}, {false, false, 300, -166},
        {true, true, 300, 500}, {true, false, 300, 125}, {false, true, 300, 83}, {true, true, 900, 500},
        {true, true, -5, 166},
    };
    for (const Case& c : cases) {
        FishingState state;
        state.tension_limit = 5000;
        EXPECT_EQ(reel_tension(state, c.reeling, c.pulling, c.size), kTensionGoesOn);
        EXPECT_EQ(state.tension, c.change) << c.reeling << c.pulling << " " << c.size;
    }
    FishingState slack;
    slack.tension_limit = 5000;
    slack.tension = -4900;
    EXPECT_EQ(reel_tension(slack, false, false, 40), kFishGotAway);
    EXPECT_EQ(slack.tension, -5000);
    // At the top: a small fish breaks the line on the 15th frame, a fish of
    // 113 on the 10th, one of 300 on the 5th.
    for (const auto& [size, held] : {std::pair{40, 14}, std::pair{113, 9}, std::pair{300, 4}}) {
        FishingState taut;
        taut.tension_limit = 5000;
        taut.tension = 5000;
        int frames = 0;
        while (reel_tension(taut, true, true, size) == kTensionGoesOn && frames < 100) ++frames;
        EXPECT_EQ(frames, held) << size;
    }
    FishingState white;
    white.tension_limit = 5000;
    reel_tension(white, false, false, 40);
    EXPECT_EQ(white.gauge_colour, (std::array<std::uint8_t, 3>{255, 255, 255})) << "slack is white";
}

// A hooked fish resting on the line with the rod in the fight.
void on_the_hook(School& s, std::int32_t stamina) {
    s.state.rod_state = kRodFight;
    s.state.lure_pos = {0, 0, -300};
    s.state.hooked = {.size = 40, .alpha = 128, .pos = {0, 0, -300}, .phase = 40, .kind = 0, .active = 1};
    s.state.stamina = stamina;
    s.state.stamina_max = 290;
    s.state.spawn_delay = 1000;
    s.state.reel_frames = -1;  // released: the stamina test comes every frame
}

TEST(FishingSchool, AHookedFishPullsByItsStamina) {
    // The pull's chance is stamina / stamina_max.
    for (const auto& [stamina, least, most] :
         {std::tuple{290, 98, 100}, std::tuple{145, 35, 65}, std::tuple{0, 0, 0}}) {
        int pulls = 0;
        for (int trial = 0; trial < 100; ++trial) {
            School s;
            s.host.game_state.custom_rng = {static_cast<std::uint32_t>(trial * 7919), 31};
            on_the_hook(s, stamina);
            step_hooked_fish(s.state, s.host, s.data, kSpot, 0);
            if (s.state.hooked.phase == 50) ++pulls;
        }
        EXPECT_GE(pulls, least) << stamina;
        EXPECT_LE(pulls, most) << stamina;
    }
    // Pulling, it drags the lure and spends its stamina on even frames.
    School s;
    on_the_hook(s, 290);
    s.state.hooked.phase = 50;
    s.state.hooked.swim = 30;
    s.state.bite_time = 50;
    s.state.hooked.angles = {0, 1024, 0};  // toward +x
    step_hooked_fish(s.state, s.host, s.data, kSpot, 0);
    EXPECT_EQ(s.state.stamina, 289);
    EXPECT_EQ(s.state.lure_pos, (Vec3{30, 0, -300}));
    EXPECT_EQ(s.state.hooked.pos, s.state.lure_pos);
    EXPECT_EQ(s.state.lure_radius, 700);
    // Outside the fight a pulling fish lets go.
    s.state.rod_state = kRodNibble;
    step_hooked_fish(s.state, s.host, s.data, kSpot, 0);
    EXPECT_EQ(s.state.hooked.phase, 90);
}

TEST(FishingSchool, TheSerpentComesOnlyAtItsHours) {
    for (const auto& [spot, hour, comes] :
         {std::tuple{6, 6, true}, std::tuple{6, 18, true}, std::tuple{6, 7, false}, std::tuple{7, 12, false}}) {
        School s;
        s.state = build_entry(s.data, static_cast<std::int16_t>(spot));
        s.state.spawn_delay = 0;
        s.host.game_state.clock.hour = static_cast<std::int16_t>(hour);
        step_school(s.state, s.host, s.data, static_cast<std::int16_t>(spot));
        EXPECT_EQ(serpent_present(s.state), comes) << spot << " " << hour;
        if (comes) {
            const auto serpent = std::find_if(s.state.fish.begin(), s.state.fish.end(),
                                              [](const FishSlot& f) { return f.active && f.kind == 6; });
            EXPECT_GE(serpent->size, 300);
            EXPECT_LE(serpent->size, 400);
            EXPECT_GE(serpent->phase, 1) << "on its way to the path's second point";
        }
    }
}

TEST(FishingSchool, TheSerpentsCatchEndsTheOuting) {
    School s;
    s.state = build_entry(s.data, 6);
    s.state.data = s.data;
    s.state.rod_out = 1;
    s.state.rod_state = kRodSerpentHooked;
    s.state.hooked = {.size = 350, .alpha = 128, .pos = {30, 0, -20}, .phase = 100, .kind = 6, .active = 1};
    s.state.spawn_delay = 1000;
    s.host.position = {0, 0, 0};
    s.host.scroll_offset = {160, 120};  // the camera already on the tamer
    FrameOutcome outcome;
    for (int i = 0; i < 10 && !outcome.serpent_caught; ++i) outcome = update(s.state, s.host, 0, 0);
    EXPECT_TRUE(outcome.serpent_caught);
    EXPECT_FALSE(outcome.put_away);
    EXPECT_EQ(s.state.finished, 1);
    EXPECT_EQ(s.state.rod_state, kRodAway);
    EXPECT_FALSE(s.state.hooked.active);
    EXPECT_EQ(s.host.lines, (std::vector<std::string>{"Fishing: rod state 0x0", "Fishing: Wavrusk caught"}));
    EXPECT_EQ(s.host.anims.back(), 0u);
}

TEST(FishingSchool, SerpentSegmentsFollowTheTrail) {
    FishingData data = test::fishing_data();
    FishingState state;
    EXPECT_TRUE(serpent_segments(state, data).empty());
    state.fish[2] = {.pos = {100, 0, 200}, .kind = 6, .active = 1};
    // The trail points the serpent along +z (yaw 0 turned by 2048 makes the
    // -60 offsets run along +z).
    const auto segments = serpent_segments(state, data);
    ASSERT_EQ(segments.size(), 5u);
    for (std::uint32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(segments[i].object, i);
        EXPECT_EQ(segments[i].pose.t, (Vec3{100, 0, 200 + 60 * static_cast<std::int32_t>(i)})) << i;
    }
    // A hooked serpent has its own five; positions saturate at 16 bits.
    state.hooked = {.pos = {0, 0, 32700}, .kind = 6, .active = 1};
    const auto both = serpent_segments(state, data);
    ASSERT_EQ(both.size(), 10u);
    EXPECT_EQ(both[5].pose.t[2], 32700);
    EXPECT_EQ(both[6].pose.t[2], 32760);
    EXPECT_EQ(both[7].pose.t[2], 32767);
    EXPECT_EQ(both[9].pose.t[2], 32767);
    push_trail(state, {1, 2, 3});
    push_trail(state, {4, 5, 6});
    EXPECT_EQ(state.serpent_trail[0], (Vec3{4, 5, 6}));
    EXPECT_EQ(state.serpent_trail[1], (Vec3{1, 2, 3}));
}

}  // namespace
}  // namespace kq::fishing
