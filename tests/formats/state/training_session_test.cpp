// Training sessions on a recording host: the set-ups of the six gyms and the
// special places, the stage machines from the first frame to the end, the
// training clock with and without the slot machine, the equipment's motion,
// sparks and bursts.

#include <algorithm>
#include <gtest/gtest.h>

#include "formats/state/training.hpp"
#include "support/psx_rng.hpp"
#include "support/recording_training_host.hpp"

namespace kq::training {
namespace {

using test::RecordingTrainingHost;
using test::TrainingScene;

// A session on a recording host, stepped frame by frame as the scene does:
// the host's output is fresh each frame, the slot machine steps after the
// session.
struct Session {
    // Declared before the host, which is built from it: members are initialised in declaration
    // order, so swapping the two would hand the host an unbuilt scene.
    TrainingScene scene;
    RecordingTrainingHost host{scene};
    TrainingSession session;
    int frames = 0;
    std::optional<int> result_frame;
    // 255 stands for no result, as the gyms are numbered from 0 to 5.
    std::uint8_t result_gym = 255;
    std::int16_t multiplier = 0;
    int results = 0;
    std::optional<int> done_frame;
    std::vector<std::uint8_t> slot_events;
    // While set, the slot machine gets a press on every fifth frame, so one flag can start the
    // reels and stop all three.
    bool press_slots = false;

    explicit Session(TrainingSession s) : session(s) {}

    // The three outputs are reset first, so a result or an end is seen just in the frame that
    // delivers it. Anything found after the step is copied into the session's own fields, which
    // keep it for the test. Frame numbers therefore start at 1.
    void frame() {
        host.result_gym = 255;
        host.multiplier = 0;
        host.done = false;
        session_step(session, host);
        ++frames;
        // Looked up after the session step, so a machine created in this frame also takes its
        // first step in it. A payout made here is not visible to the session before the next
        // frame.
        if (scene.slots) {
            training_slots::step(*scene.slots, press_slots && frames % 5 == 0, scene.rng, slot_events);
        }
        if (host.result_gym != 255) {
            // Counts every hand-over, because a second one would overwrite the fields below and
            // otherwise go unnoticed.
            ++results;
            result_frame = frames;
            result_gym = host.result_gym;
            multiplier = host.multiplier;
        }
        if (host.done) done_frame = frames;
    }
    // Steps until `until` holds, at most `limit` frames; true when it held.
    template <typename Until>
    bool run(Until until, int limit = 5000) {
        // The condition is tested before each frame, so one that already holds steps nothing. The
        // extra test after the loop covers a condition met by the very last frame.
        for (int i = 0; i < limit; ++i) {
            if (until()) return true;
            frame();
        }
        return until();
    }
    // Returns at once if the session is already in this stage. To wait for a later visit, run to
    // another stage in between.
    bool to_stage(std::uint8_t stage) {
        return run([&] { return session.stage == stage; });
    }
    bool to_end() {
        return run([&] { return session.done; });
    }
};

TEST(GymSetup, PointsAndEquipmentOfTheSixGyms) {
    const struct {
        GroundXZ a, b;
        PropRange props;
    } want[] = {
        {{1420, -1744}, {0, 0}, {83, 16}},   {{-982, -2580}, {-303, -2586}, {100, 8}},
        {{45, -388}, {0, 0}, {0, 0}},        {{-827, -1634}, {-619, -1538}, {71, 13}},
        {{684, 2152}, {656, 750}, {164, 8}}, {{-1249, 1011}, {-1452, 1563}, {0, 0}},
    };
    // The row number is the gym number, so the rows must stay in the order of TrainingKind. A gym
    // with a single point leaves point_b at {0, 0}.
    for (std::uint8_t g = 0; g < kGymCount; ++g) {
        const TrainingSession s = gym_setup(static_cast<TrainingKind>(g), 7);
        EXPECT_EQ(s.session_kind, kGymSession);
        EXPECT_EQ(s.gym, g);
        EXPECT_EQ(s.partner_kind, 7);
        EXPECT_EQ(s.stage, 0);
        EXPECT_EQ(s.point_a, want[g].a) << int{g};
        EXPECT_EQ(s.point_b, want[g].b) << int{g};
        EXPECT_EQ(s.props, want[g].props) << int{g};
    }
}

TEST(GymSetup, SpecialPlacesAndTheMapValue) {
    // The map value shows up in the set-up as a burst height with its sign turned: 300 gives the y
    // of -300 in both rows of gym 3. The burst heights of gym 1 are fixed at -200.
    const std::int16_t v = 300;
    const struct {
        std::uint8_t gym;
        std::uint16_t map;
        std::int16_t bonus_kind;
        std::vector<WorldPoint> bursts;
        GroundXZ a, b;
        PropRange props;
        std::array<PropRange, 2> ranges;
    } cases[] = {
        {0, 99, 3, {}, {0, -150}, {0, 0}, {0, 2}, {{{15, 17}, {}}}},
        {0, 107, 1, {}, {360, 737}, {0, 0}, {10, 2}, {}},
        {1,
         107,
         1,
         {{-1600, -200, 0}, {-1600, -200, 100}, {-1600, -200, -100}},
         {-1414, -89},
         {0, 0},
         {12, 3},
         {{{12, 3}, {15, 1}}}},
        {2, 108, 1, {}, {882, 965}, {247, 550}, {}, {{{56, 3}, {}}}},
        {3, 99, 3, {{1598, -300, -959}}, {1598, -959}, {0, 0}, {14, 1}, {{{14, 1}, {33, 1}}}},
        {3,
         108,
         1,
         {{-966, -300, 1016}, {-950, -300, 1000}, {-930, -300, 980}},
         {-966, 1016},
         {0, 0},
         {},
         {{{4, 3}, {7, 49}}}},
        {4, 165, 8, {}, {1784, 466}, {997, 118}, {}, {}},
    };
    for (const auto& c : cases) {
        const TrainingSession s = gym_setup_for_kind(c.gym, 3, c.map, v);
        const std::string where = std::to_string(c.gym) + " at " + std::to_string(c.map);
        EXPECT_EQ(s.session_kind, kSpecialPlaceSession) << where;
        EXPECT_EQ(s.bonus_kind, c.bonus_kind) << where;
        // Must stop the test on a mismatch, since the loop below indexes burst_points by the
        // expected size.
        ASSERT_EQ(s.burst_count, c.bursts.size()) << where;
        for (std::size_t i = 0; i < c.bursts.size(); ++i) EXPECT_EQ(s.burst_points[i], c.bursts[i]) << where;
        EXPECT_EQ(s.point_a, c.a) << where;
        EXPECT_EQ(s.point_b, c.b) << where;
        EXPECT_EQ(s.props, c.props) << where;
        EXPECT_EQ(s.prop_ranges, c.ranges) << where;
    }
    // Neither number is enough alone: maps 108, 99 and 107 have places, but not for these gyms. 6
    // is also one past the last gym number.
    for (const auto& [gym, map] : {std::pair{0, 108}, {5, 99}, {4, 112}, {1, 99}, {6, 107}}) {
        const TrainingSession none =
            gym_setup_for_kind(static_cast<std::uint8_t>(gym), 3, static_cast<std::uint16_t>(map), v);
        EXPECT_EQ(none.session_kind, kNoSession) << gym << " at " << map;
        Session r(none);
        r.frame();
        EXPECT_TRUE(r.host.calls.empty()) << "a pair without a place starts nothing";
    }
}

TEST(GymSetup, MapSpotsAndTrainingAnimations) {
    // The last number of a spot is its id. Ids do not follow list order, as map 112 shows with 0,
    // 2, 3, 1, 4, 5, so a spot has to be found by its id and not by its position.
    EXPECT_EQ(map_spots(99), (std::vector<MapSpot>{{1513, 0, 91, 2}, {0, 0, 1000, 0}}));
    EXPECT_EQ(map_spots(165), (std::vector<MapSpot>{{1434, 0, -283, 1}}));
    const auto gym = map_spots(112);
    ASSERT_EQ(gym.size(), 6u);
    std::vector<std::int16_t> ids;
    for (const MapSpot& s : gym) ids.push_back(s.id);
    EXPECT_EQ(ids, (std::vector<std::int16_t>{0, 2, 3, 1, 4, 5}));
    EXPECT_EQ(gym[5], (MapSpot{-1779, 0, 2084, 5}));
    EXPECT_TRUE(map_spots(100).empty());

    // Each pair is an animation and the length of its cycle in frames; the Offense gym shows both
    // at work. Kinds 66, 67 and 255 get the same {46, 10} as kind 1, while kind 0 gets no
    // animation at all.
    const struct {
        std::uint8_t kind;
        TrainingAnimation want;
    } cases[] = {{0, {0, 0}},    {1, {46, 10}}, {3, {51, 12}},  {4, {46, 20}},  {5, {53, 20}},  {9, {53, 13}},
                 {12, {49, 10}}, {13, {46, 8}}, {14, {46, 10}}, {66, {46, 10}}, {67, {46, 10}}, {255, {46, 10}}};
    for (const auto& c : cases) EXPECT_EQ(training_animation(c.kind), c.want) << int{c.kind};
}

// Every session reaches its result once and then its end.
TEST(TrainingSessionRun, EveryGymAndPlaceHandsOverItsResultAndEnds) {
    std::vector<TrainingSession> sessions;
    for (std::uint8_t g = 0; g < kGymCount; ++g) sessions.push_back(gym_setup(static_cast<TrainingKind>(g), 3));
    for (const auto& [g, map] : {std::pair{0, 99}, {0, 107}, {1, 107}, {2, 108}, {3, 99}, {3, 108}, {4, 165}}) {
        sessions.push_back(gym_setup_for_kind(static_cast<std::uint8_t>(g), 3, static_cast<std::uint16_t>(map), 120));
    }
    for (const TrainingSession& s : sessions) {
        const std::string what =
            std::to_string(s.gym) +
            (s.session_kind == kSpecialPlaceSession ? " at " + std::to_string(s.map) : std::string(" gym"));
        Session r(s);
        // The number of walk_to calls the host takes before it reports arrival.
        r.host.walk_frames = 3;
        ASSERT_TRUE(r.to_end()) << what;
        EXPECT_EQ(r.results, 1) << what;
        EXPECT_EQ(r.result_gym, s.gym) << what;
        EXPECT_EQ(r.multiplier, kPlainMultiplier) << what;
        // Strictly more than the clock's length, because the walk to the equipment comes before
        // the clock and adds its own frames.
        EXPECT_GT(*r.result_frame, kSessionFrames) << what << ": the clock runs its 1200 frames";
        EXPECT_LT(*r.result_frame, *r.done_frame) << what;
        // Stage and clock are back at their starting values after the end, so the done flag alone
        // tells a finished session from a new one. The extra frame below shows that it does not
        // start over.
        EXPECT_EQ(r.session.stage, 0);
        EXPECT_EQ(r.session.frames, 0);
        const auto flags = r.host.calls_starting("set_actor_flag");
        EXPECT_EQ(flags, (std::vector<std::string>{"set_actor_flag 0 on", "set_actor_flag 1 on"})) << what;
        EXPECT_EQ(r.host.calls_starting("look_at partner").size(), 1u) << what;
        // The Mp gym hides its equipment instead of putting it back.
        if (s.session_kind == kSpecialPlaceSession || s.gym != 4) {
            EXPECT_EQ(r.host.equipment, (std::array<std::int16_t, 2>{0, 0})) << what << ": the equipment is back";
        }
        // Nothing happens once done.
        const std::size_t calls = r.host.calls.size();
        r.frame();
        EXPECT_EQ(r.host.calls.size(), calls) << what;
    }
}

TEST(TrainingSessionRun, TheHpGymFrameByFrame) {
    Session r(gym_setup(TrainingKind::Hp, 3));
    r.host.walk_frames = 2;
    r.frame();
    EXPECT_EQ(r.host.calls,
              (std::vector<std::string>{"play_animation 1 4", "look_at 1420 -1744", "queue_sound 0x0908"}));
    r.host.calls.clear();
    // Two frames because walk_frames is 2. The second walk_to reports arrival, and the pose, the
    // heading and the sound follow in that same frame.
    r.frame();
    r.frame();
    EXPECT_EQ(r.host.calls,
              (std::vector<std::string>{"walk_to 1 1420 -1744", "walk_to 1 1420 -1744", "play_animation 1 27",
                                        "set_heading 1 2560", "queue_sound 0x0008"}));
    EXPECT_EQ(r.session.stage, 2);
    // The shake: +2 and -2 on odd and even frames, a sound every 10 frames.
    std::vector<std::int16_t> shake;
    for (int i = 0; i < 4; ++i) {
        r.frame();
        shake.push_back(r.host.equipment[1]);
    }
    EXPECT_EQ(shake, (std::vector<std::int16_t>{2, -2, 2, -2}));
    // Frame 120 is even and would give -2, but the jolt replaces the shake with -8.
    ASSERT_TRUE(r.run([&] { return r.session.frames == 120; }));
    EXPECT_EQ(r.host.equipment[1], -8) << "a jolt every 120 frames";
    // One sound on arrival at the equipment, then one on each of the frames 10, 20 and so on up to
    // 120, which makes 12.
    EXPECT_EQ(std::count(r.host.sounds.begin(), r.host.sounds.end(), 0x0008), 1 + 12);
    EXPECT_GT(std::count_if(r.scene.sparks.begin(), r.scene.sparks.end(), [](const SparkRecord& s) { return s[0]; }),
              0);
    // Ending: the closing pose and sound; sparks cleared once back at the post.
    ASSERT_TRUE(r.run([&] { return r.result_frame.has_value(); }));
    EXPECT_EQ(r.host.calls_starting("play_animation 1 18").size(), 1u);
    EXPECT_EQ(r.host.sounds.back(), 0x0a08);
    // The session has already handed over its result here; what it waits for in stage 3 is the
    // host saying that the display is finished.
    r.host.results_shown = false;
    for (int i = 0; i < 50; ++i) r.frame();
    EXPECT_EQ(r.session.stage, 3) << "the result display holds the session";
    r.host.results_shown = true;
    ASSERT_TRUE(r.to_end());
    EXPECT_TRUE(
        std::all_of(r.scene.sparks.begin(), r.scene.sparks.end(), [](const SparkRecord& s) { return s[0] == 0; }));
}

// Hp must end on the very next frame. The other gyms in the list are given up to 30 frames, and
// Offense is not in the list.
TEST(TrainingSessionRun, HoldingTheEndBitEndsOnTheNextFrame) {
    for (const TrainingKind gym :
         {TrainingKind::Hp, TrainingKind::Speed, TrainingKind::Defense, TrainingKind::Mp, TrainingKind::Brains}) {
        Session r(gym_setup(gym, 3));
        ASSERT_TRUE(r.run([&] { return r.session.frames == 30; }));
        const int held_at = r.frames;
        r.host.held_pad = kEndPadBit;
        ASSERT_TRUE(r.run([&] { return r.result_frame.has_value(); }, 60));
        EXPECT_LE(*r.result_frame, held_at + 30) << debug_text(gym);
        if (gym == TrainingKind::Hp) {
            EXPECT_EQ(*r.result_frame, held_at + 1);
        }
        EXPECT_EQ(r.multiplier, kPlainMultiplier);
        // Released before running on, so the way from the result to the end is tested without the
        // button.
        r.host.held_pad = 0;
        EXPECT_TRUE(r.to_end()) << debug_text(gym);
    }
}

TEST(TrainingSessionRun, ASlotSessionEndsOnlyWithThePayout) {
    const struct {
        TrainingKind gym;
        // An armed machine starts its reels without a press: arm is 0 and the phase has left idle.
        // In the other gyms arm stays -1 and the reels wait for the player.
        bool armed;
    } cases[] = {{TrainingKind::Hp, false},     {TrainingKind::Offense, true}, {TrainingKind::Speed, true},
                 {TrainingKind::Defense, true}, {TrainingKind::Mp, false},     {TrainingKind::Brains, false}};
    for (const auto& c : cases) {
        TrainingSession s = gym_setup(c.gym, 3);
        s.slot = true;
        Session r(s);
        r.host.held_pad = kEndPadBit;  // not an end in a bonus try
        // The condition is never true, so this simply runs 1500 frames. That is longer than the
        // 1200 of the clock, which shows that the clock running out does not end a slot session.
        r.run([] { return false; }, 1500);
        EXPECT_FALSE(r.result_frame) << debug_text(c.gym) << ": no result without the slots";
        ASSERT_TRUE(r.scene.slots) << debug_text(c.gym);
        EXPECT_EQ(r.host.calls_starting("start_slots"),
                  (std::vector<std::string>{"start_slots " + std::to_string(gym_stat(c.gym))}));
        EXPECT_EQ(r.scene.slots->lucky_stat, gym_stat(c.gym));
        EXPECT_EQ(r.scene.slots->arm, c.armed ? 0 : -1) << debug_text(c.gym);
        EXPECT_EQ(r.scene.slots->phase != training_slots::kIdle, c.armed) << debug_text(c.gym);
        // The presses start a machine that is still idle and then stop its reels one by one. The
        // payout of the closed machine becomes the multiplier in place of the plain one.
        r.press_slots = true;
        ASSERT_TRUE(r.run([&] { return r.result_frame.has_value(); }, 2000)) << debug_text(c.gym);
        const auto pay = training_slots::result(*r.scene.slots);
        ASSERT_TRUE(pay);
        EXPECT_EQ(r.multiplier, *pay) << debug_text(c.gym);
        EXPECT_EQ(r.results, 1);
        r.host.held_pad = 0;
        EXPECT_TRUE(r.to_end()) << debug_text(c.gym);
    }
}

TEST(Bursts, TheFirstFreeOfFourAndTheFifthDropped) {
    BurstPool pool;
    std::uint32_t rng = 99;
    // The loop number goes into x, so the check below can tell which burst landed in which entry.
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(start_burst(pool, {static_cast<std::int16_t>(i), 0, 0}, rng));
    const std::uint32_t before = rng;
    EXPECT_FALSE(start_burst(pool, {9, 9, 9}, rng));
    EXPECT_EQ(rng, before) << "a dropped burst draws nothing";
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(pool[i].state, kBurstLive);
        EXPECT_EQ(pool[i].point[0], static_cast<std::int16_t>(i));
        EXPECT_LT(pool[i].kind, 3);
        EXPECT_LT(pool[i].colour, 7);
    }
    // Frees an entry in the middle: the next burst must take entry 2, so the search starts from
    // the front and does not go on from the last entry used.
    pool[2].state = kBurstFree;
    EXPECT_TRUE(start_burst(pool, {7, 7, 7}, rng));
    EXPECT_EQ(pool[2].point, (WorldPoint{7, 7, 7}));

    // Three bursts on the bag with one entry free: the first starts.
    Session r(gym_setup(TrainingKind::Offense, 3));
    // The strike asks for three bursts at point_b. With a single free entry the first takes it and
    // the other two are dropped, yet the strike still goes ahead and plays its sound.
    for (std::size_t i = 0; i < 3; ++i) r.scene.pool[i].state = kBurstLive;
    ASSERT_TRUE(r.to_stage(3));
    EXPECT_EQ(
        r.host.calls_starting("burst"),
        (std::vector<std::string>{"burst -303 0 -2586", "burst -303 0 -2586 dropped", "burst -303 0 -2586 dropped"}));
    EXPECT_EQ(r.host.sounds.back(), 0x0508);
}

TEST(TrainingSessionRun, OffenseCycleByKindAndTheSwing) {
    // The animation and cycle are the pair that training_animation gives for the kind. Stage 2
    // lasts exactly one cycle before the strike, so kind 13 hits after 8 frames and kind 3 after
    // 12.
    const struct {
        std::uint8_t kind;
        std::uint16_t animation;
        int cycle;
    } cases[] = {{3, 51, 12}, {13, 46, 8}, {40, 46, 10}, {67, 46, 10}, {200, 46, 10}};
    for (const auto& c : cases) {
        Session r(gym_setup(TrainingKind::Offense, c.kind));
        ASSERT_TRUE(r.to_stage(2));
        EXPECT_EQ(r.host.calls_starting("play_animation 1").back(), "play_animation 1 " + std::to_string(c.animation))
            << int{c.kind};
        const int start = r.frames;
        ASSERT_TRUE(r.to_stage(3));
        EXPECT_EQ(r.frames - start, c.cycle) << int{c.kind};
    }
    Session r(gym_setup(TrainingKind::Offense, 3));
    ASSERT_TRUE(r.to_stage(3));
    std::vector<std::array<std::int16_t, 2>> swing;
    for (int i = 0; i < 8; ++i) {
        r.frame();
        swing.push_back(r.host.equipment);
    }
    // The first value swings out to -12 in steps of 4 and back, while the second moves the other
    // way at half the size. A smaller rebound of -4 and 1 follows before the bag rests.
    const std::vector<std::array<std::int16_t, 2>> want = {{-4, 2}, {-8, 4}, {-12, 6}, {-8, 4},
                                                           {-4, 2}, {0, 0},  {-4, 1},  {0, 0}};
    EXPECT_EQ(swing, want);
    ASSERT_TRUE(r.to_stage(2));
    // Stage 2 took 12 frames before the strike, yet the clock reads 40 here, so that wind-up is
    // not part of the count.
    EXPECT_EQ(r.session.frames, 40) << "forty swing frames, then the kind's animation again";
}

TEST(TrainingSessionRun, DefenseLiftsAndTheRaisedPartner) {
    Session r(gym_setup(TrainingKind::Defense, 3));
    ASSERT_TRUE(r.to_stage(2));
    std::vector<std::int16_t> heights;
    // The limit of 500 frames makes a session that never reaches stage 10 fail the comparison
    // instead of looping for ever.
    while (r.session.stage != 10 && r.frames < 500) {
        r.frame();
        // Equal heights in a row are stored once, so the list shows the path of the bar and not
        // how long it is held.
        if (heights.empty() || heights.back() != r.host.equipment[1]) heights.push_back(r.host.equipment[1]);
    }
    std::vector<std::int16_t> want = {50, 100, 50, 90, 60, 80, 90, 80, 70, 75, 80, 85, 90};
    // The bar sinks from 90 by 4 a frame: 86, 82 and so on down to 2. The next step would be -2,
    // so it stops at 0, which is added by hand.
    for (std::int16_t v = 86; v > 0; v = static_cast<std::int16_t>(v - 4)) want.push_back(v);
    want.push_back(0);
    EXPECT_EQ(heights, want);
    // The partner is lifted to y -100 above point A; up is negative here, while the height of the
    // bar counts upward as a positive number.
    EXPECT_EQ(r.host.calls_starting("set_partner_position"),
              (std::vector<std::string>{"set_partner_position -827 -100 -1634"}));
    EXPECT_EQ(r.host.calls_starting("burst").size(), 3u);
    EXPECT_EQ(std::count(r.host.sounds.begin(), r.host.sounds.end(), 0x0408), 1);
    // Back at A it lifts again until the clock ends.
    ASSERT_TRUE(r.to_stage(2));
    // The heading is set on each arrival at A, so two calls mean that the whole round has been
    // walked once and begun again.
    EXPECT_EQ(r.host.calls_starting("set_heading 1 1024").size(), 2u);
}

TEST(TrainingSessionRun, SpeedPartnerPutBackAndMpEquipment) {
    Session speed(gym_setup(TrainingKind::Speed, 3));
    // A partner that is off the screen is put back at x -3000 on the line of point A, z -388. This
    // has happened exactly twice by the time the clock reads 121.
    speed.host.on_screen = false;
    ASSERT_TRUE(speed.run([&] { return speed.session.frames == 121; }));
    EXPECT_EQ(speed.host.calls_starting("set_partner_position"),
              (std::vector<std::string>{"set_partner_position -3000 0 -388", "set_partner_position -3000 0 -388"}));

    Session mp(gym_setup(TrainingKind::Mp, 3));
    ASSERT_TRUE(mp.to_stage(3));
    // This gym visits point_b first and point_a second, the reverse of what the names suggest.
    EXPECT_EQ(mp.host.calls_starting("walk_to"), (std::vector<std::string>{"walk_to 1 656 750", "walk_to 1 684 2152"}));
    EXPECT_EQ(mp.host.equipment, (std::array<std::int16_t, 2>{0, 120})) << "the partner's screen y - 20";
    ASSERT_TRUE(mp.run([&] { return mp.result_frame.has_value(); }));
    // The props are hidden at the end, which is why the run over all sessions leaves this gym out
    // of its equipment check.
    EXPECT_EQ(mp.host.calls_starting("show_props"), (std::vector<std::string>{"show_props 164 8 off"}));
    EXPECT_EQ(mp.host.calls_starting("play_animation 1").back(), "play_animation 1 2");
}

TEST(TrainingSessionRun, SpecialPlaceStages) {
    {
        Session r(gym_setup_for_kind(0, 3, 99, 0));
        r.frame();
        EXPECT_TRUE(r.host.sounds.empty()) << "no start sound at (0, 99)";
        // Arrival comes on the first walk_to here, so the second frame already sets the heading.
        r.frame();
        EXPECT_EQ(r.host.calls_starting("set_heading"), (std::vector<std::string>{"set_heading 1 1024"}));
    }
    {
        Session r(gym_setup_for_kind(0, 3, 107, 0));
        ASSERT_TRUE(r.to_stage(2));
        EXPECT_EQ(r.host.sounds.front(), 0x0908);
        EXPECT_EQ(r.host.calls_starting("set_heading"), (std::vector<std::string>{"set_heading 1 2200"}));
    }
    {
        Session r(gym_setup_for_kind(1, 3, 107, 0));
        ASSERT_TRUE(r.to_stage(3));
        EXPECT_EQ(r.host.calls_starting("burst"),
                  (std::vector<std::string>{"burst -1600 -200 0", "burst -1600 -200 100", "burst -1600 -200 -100"}));
        // These are the two prop_ranges of the set-up: the first is hidden and the second shown in
        // its place when the burst goes off.
        EXPECT_EQ(r.host.calls_starting("show_props"),
                  (std::vector<std::string>{"show_props 12 3 off", "show_props 15 1 on"}));
        EXPECT_EQ(r.host.sounds.back(), 0x0f08);
    }
    {
        Session r(gym_setup_for_kind(2, 3, 108, 0));
        ASSERT_TRUE(r.to_stage(2));
        // This sound is a request that stays on while the training lasts. The end has to take it
        // back, or it would go on after the session.
        EXPECT_TRUE(r.host.sound_request);
        EXPECT_EQ(r.host.calls_starting("show_props"), (std::vector<std::string>{"show_props 56 3 off"}));
        ASSERT_TRUE(r.to_end());
        EXPECT_FALSE(r.host.sound_request);
    }
    {
        Session r(gym_setup_for_kind(3, 3, 99, 100));
        ASSERT_TRUE(r.to_stage(3));
        EXPECT_EQ(r.host.equipment, (std::array<std::int16_t, 2>{0, 100})) << "the bar up to the map value";
        // The set-up puts the burst at the negated map value, so a bar raised to 100 and a burst
        // at y -100 meet at the same height.
        EXPECT_EQ(r.host.calls_starting("burst"), (std::vector<std::string>{"burst 1598 -100 -959"}));
        EXPECT_EQ(r.host.sounds.back(), 0x1008);
    }
    {
        Session r(gym_setup_for_kind(3, 3, 108, 0));
        ASSERT_TRUE(r.to_stage(3));
        EXPECT_TRUE(r.host.sounds.empty());
        // No sound was played before stage 3, so both counted sounds belong to these eight frames,
        // one for every four.
        for (int i = 0; i < 8; ++i) r.frame();
        EXPECT_EQ(std::count(r.host.sounds.begin(), r.host.sounds.end(), 0x0408), 2) << "bursts every 4 frames";
    }
}

TEST(Sparks, PlacedEveryFramesScatteredAndDroppedWhenFull) {
    TrainingScene scene;
    RecordingTrainingHost host(scene);
    // Percents 7 and 40; at 30 frames of every 15, s = 15 * 30 / 120 = 3.
    scene.rng = test::rng_state_for_value(static_cast<std::uint16_t>((7 * 32768 + 99) / 100));
    emit_sparks(host, 31, 15, 1360, -1540, 100, 2);
    EXPECT_EQ(scene.sparks[0][0], 0) << "not a multiple of every";
    emit_sparks(host, 30, 15, 1360, -1540, 100, 1);
    // The same percent is taken off both coordinates: x is 1360 + 3 - 7 = 1356 and z is -1540 + 3
    // - 7 = -1544.
    EXPECT_EQ(scene.sparks[0], (SparkRecord{1, 1360 + 3 - 7, -1540 + 3 - 7, 0, 0, 0, 0, 0}));
    // The next ones: 50 lower and `spread` further each; s counts frames up to 1200.
    emit_sparks(host, 2400, 20, 0, 0, 50, 3);
    // Starts at 1 because slot 0 is still in use. Here s is 20 * 1200 / 120 = 200, where an
    // uncapped 2400 would give 400. Each further spark moves x up by 50 and z down by 50, so p is
    // worked back from x and must then also explain z.
    for (std::size_t i = 1; i <= 3; ++i) {
        const std::int32_t p = 200 - scene.sparks[i][1] + 50 * static_cast<std::int32_t>(i - 1);
        EXPECT_GE(p, 0);
        EXPECT_LT(p, 100);
        EXPECT_EQ(scene.sparks[i][2], 200 - p - 50 * static_cast<std::int32_t>(i - 1));
    }
    // Any first halfword other than 0 marks a slot as taken, not just the 1 that emit_sparks
    // writes.
    for (auto& s : scene.sparks) s[0] = 5;
    const auto full = scene.sparks;
    // Frame 0 is a multiple of 15, so the full list is the one thing that keeps these four sparks
    // out.
    emit_sparks(host, 0, 15, 0, 0, 0, 4);
    EXPECT_EQ(scene.sparks, full) << "no free slot: nothing placed";
    clear_sparks(scene.sparks);
    for (const SparkRecord& s : scene.sparks) EXPECT_EQ(s[0], 0);
    EXPECT_EQ(scene.sparks[0][1], full[0][1]) << "only the first halfword is cleared";
}

}  // namespace
}  // namespace kq::training
