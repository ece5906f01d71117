// The rod's state machine driven by pad words on the recording host: a
// whole outing from the rod out to the catch, the message panel, the
// strike, the catch into a full bag, the size texts and the cast's speed.

#include "formats/minigames/fishing_rod.hpp"

#include <gtest/gtest.h>
#include <set>

#include "formats/text/text.hpp"
#include "support/fishing_builder.hpp"
#include "support/recording_fishing_host.hpp"

namespace kq::fishing {
namespace {

constexpr std::uint16_t kLeft = 0x8000;
constexpr std::uint16_t kCross = 0x40;
constexpr std::uint16_t kCircle = 0x20;
constexpr std::uint16_t kTriangle = 0x10;
constexpr std::int16_t kSpot = 8;
constexpr std::uint8_t kBait = 0x26;

// An outing at spot 8 of the sample data: the tamer on the shore at
// (0, 0, 1300) facing the water (heading 0 casts toward -z), the grip bone
// holding the rod up and forward, the bag holding three of bait 0x26, no
// fish spawning on their own.
struct Outing {
    test::RecordingFishingHost host;
    FishingState state;
    std::uint16_t last = 0;
    int frames = 0;
    std::vector<std::pair<std::int16_t, std::int16_t>> changes;  // (before, after) of each changed frame

    Outing() {
        FishingData data = test::fishing_data();
        for (std::size_t k = 0; k < 6; ++k) data.byte_table[k] = 100;  // bait 0x26 always bites
        state = build_entry(data, kSpot);
        state.data = std::move(data);
        state.spawn_delay = 1'000'000;
        host.position = {0, 0, 1300};
        host.bones[kHandBone] = {{0, -100, 1250}, {}};
        host.bones[kGripBone] = {{0, -100, 1240}, {1707, 0, 0}};
        host.game_state.inventory.types[0] = kBait;
        host.game_state.inventory.amounts[0] = 3;
        host.game_state.custom_rng = {12345, 67890};
    }

    FrameOutcome frame(std::uint16_t held) {
        const std::uint16_t pressed = held & ~last;
        const std::int16_t before = state.rod_state;
        const FrameOutcome outcome = update(state, host, pressed, held);
        if (state.rod_state != before) changes.emplace_back(before, state.rod_state);
        host.next_frame();
        last = held;
        ++frames;
        return outcome;
    }
    // Frames with `held` until `done` or `limit` frames.
    template <typename Done>
    bool until(Done done, std::uint16_t held = 0, int limit = 400) {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            frame(held);
        }
        return done();
    }
    bool until_state(std::int16_t s, std::uint16_t held = 0, int limit = 400) {
        return until([&] { return state.rod_state == s; }, held, limit);
    }
};

TEST(FishingRod, AWholeOutingFromTheRodOutToTheCatch) {
    Outing o;
    o.host.anim_lengths = {{27, 5}, {29, 8}, {30, 6}};
    rod_out(o.state, 1);
    EXPECT_EQ(o.state.rod_state, kRodToBait);

    // The camera comes back to the tamer, then the bait menu opens and
    // grows for five frames before it takes the pads.
    ASSERT_TRUE(o.until_state(kRodBaitMenu));
    o.frame(0);
    ASSERT_TRUE(o.state.bait_menu);
    EXPECT_TRUE(o.state.bait_menu->anchor) << "the tamer's bone 1 is in view";
    for (int i = 0; i < 5; ++i) o.frame(0);
    o.frame(kCross);
    ASSERT_TRUE(o.state.bait_menu->is_closing());
    EXPECT_TRUE(o.until_state(kRodTakeOut));
    EXPECT_EQ(o.state.bait_item, kBait);
    EXPECT_EQ(o.state.bait_slot, 0);
    EXPECT_EQ(o.host.anims.back(), 27u);

    // The take-out animation ends: the line comes back to the hand and the
    // camera settles on the lure.
    ASSERT_TRUE(o.until_state(kRodAim));
    EXPECT_EQ(o.state.line_shown, 1);
    EXPECT_EQ(o.state.cast_phase, 1u);

    // Cross starts the charge, Cross on the next frame throws at once.
    o.frame(kCross);
    EXPECT_EQ(o.state.rod_state, kRodCharge);
    o.frame(0);
    o.frame(kCross);
    EXPECT_EQ(o.state.rod_state, kRodFlight);
    EXPECT_EQ(o.state.charge, 5 + 1);
    ASSERT_TRUE(o.until_state(kRodWait));
    EXPECT_EQ(o.state.lure_pos[1], 0);
    EXPECT_NE(std::find(o.host.sound_list.begin(), o.host.sound_list.end(), SoundRequest{8, 2}),
              o.host.sound_list.end())
        << "the lure lands in the water";

    // A resting fish of kind 0 (size 40) beside the lure bites.
    FishSlot& fish = o.state.fish[4];
    fish = FishSlot{.size = 40,
                    .alpha = 128,
                    .pos = {o.state.lure_pos[0] + 120, 0, o.state.lure_pos[2]},
                    .stay = 5000,
                    .wait = 5000,
                    .phase = 10,
                    .kind = 0,
                    .active = 1};
    o.state.fish_count = 1;
    ASSERT_TRUE(o.until_state(kRodNibble));
    EXPECT_EQ(o.state.hooked.size, 40);
    EXPECT_FALSE(fish.active) << "it left the school for the hook";
    ASSERT_TRUE(o.until([&] { return o.state.hooked.phase == 20; }));
    EXPECT_EQ(o.state.bait_eaten, 1);
    EXPECT_EQ(o.host.game_state.inventory.amounts[0], 2) << "the fish ate one bait";

    // The strike while it nibbles hooks it.
    o.frame(kCross);
    ASSERT_EQ(o.state.rod_state, kRodFight);
    EXPECT_EQ(o.state.gauge_shown, 1);
    EXPECT_EQ(o.state.tension_limit, 5000);
    ASSERT_TRUE(o.state.panel);
    EXPECT_EQ((*o.state.panel)[0], text::ascii_to_sjis("T5"));
    // The panel holds the rod until it is closed (Cross from its 10th frame).
    for (int i = 0; i < 9; ++i) o.frame(i % 2 ? kCross : 0);
    o.frame(0);
    o.frame(kCross);
    ASSERT_FALSE(o.state.panel);

    // A tired fish does not pull: reeling with the grip swinging back and
    // forth brings it in before the line is taut.
    o.state.stamina = 0;
    bool back = false;
    ASSERT_TRUE(o.until(
        [&] {
            back = !back;
            o.host.bones[kGripBone].position[2] = back ? 1300 : 1240;
            return o.state.rod_state != kRodFight;
        },
        kCross, 300));
    EXPECT_EQ(o.state.rod_state, kRodLand);
    EXPECT_LT(o.state.tension, o.state.tension_limit);
    EXPECT_EQ(o.state.bait_item, 62) << "kind 0's item";

    // The catch comes to the hand and shows its panel.
    ASSERT_TRUE(o.until([&] { return o.state.panel.has_value(); }));
    EXPECT_EQ(o.state.rod_state, kRodPutAway);
    EXPECT_EQ(*o.state.panel, (std::vector<Bytes>{text::ascii_to_sjis("Bait62"), text::ascii_to_sjis("T1640cm"),
                                                  text::ascii_to_sjis("T17")}));
    EXPECT_EQ(o.host.game_state.fish_records[0], 40);
    EXPECT_EQ(o.host.game_state.partner.fish_caught, 1);
    EXPECT_EQ(o.host.game_state.inventory.types[1], 62);
    EXPECT_EQ(o.host.game_state.inventory.amounts[1], 1);
    for (int i = 0; i < 12; ++i) o.frame(0);
    o.host.game_state.clock.running = false;
    ASSERT_TRUE(o.until([&] { return o.state.rod_state == kRodAway; }, kCross));
    EXPECT_TRUE(o.host.game_state.clock.running);

    const std::vector<std::string> expected = {
        "Fishing: rod state 0x3",   "Fishing: rod state 0x1", "Fishing: rod state 0xe96", "Fishing: rod state 0x6",
        "Fishing: rod state 0x7",   "Fishing: rod state 0x8", "Fishing: rod state 0x9",   "Fishing: rod state 0xa",
        "Fishing: rod state 0xb",   "Fishing: rod state 0xd", "Fishing: rod state 0xe",   "Fishing: rod state 0x0",
        "Fishing: the rod put away"};
    EXPECT_EQ(o.host.lines, expected);
    EXPECT_EQ(o.changes.size(), 12u) << "one line for each frame whose state changed";
}

// The panel over a rod at aim: Cross only from the panel's 10th frame,
// Triangle at once, and the closing frame's pads reach nothing else.
TEST(FishingRod, TheMessagePanelTakesThePadsUntilItCloses) {
    {
        FishingState state;
        std::vector<SoundRequest> sounds;
        const std::vector<Bytes> lines = {{1}, {2}, {3}, {4}, {5}};
        show_message(state, lines, 5, {1, 2, 3});
        ASSERT_TRUE(state.panel);
        EXPECT_EQ(state.panel->size(), 4u) << "at most four lines";
        for (int frame = 1; frame <= 9; ++frame) EXPECT_FALSE(step_message(state, kCross, sounds)) << frame;
        EXPECT_TRUE(sounds.empty());
        EXPECT_TRUE(step_message(state, kCross, sounds));
        EXPECT_FALSE(state.panel);
        EXPECT_EQ(sounds, (std::vector<SoundRequest>{{0, 3}}));
        show_message(state, lines, 2, {});
        EXPECT_TRUE(step_message(state, kTriangle, sounds)) << "Triangle closes on the first frame";
        EXPECT_FALSE(step_message(state, kTriangle, sounds)) << "nothing to close";
    }
    Outing o;
    o.state.rod_out = 1;
    o.state.rod_state = kRodAim;
    show_message(o.state, std::vector<Bytes>{{1}}, 1, {});
    for (int i = 0; i < 9; ++i) o.frame(0);
    o.frame(kCross);
    EXPECT_FALSE(o.state.panel);
    EXPECT_EQ(o.state.rod_state, kRodAim) << "the Cross that closed the panel does not cast";
    o.frame(0);
    o.frame(kCross);
    EXPECT_EQ(o.state.rod_state, kRodCharge);
}

TEST(FishingRod, WithoutBaitTheRodIsPutAway) {
    Outing o;
    o.host.game_state.inventory.types[0] = 0x05;  // not a bait
    rod_out(o.state, 2);
    ASSERT_TRUE(o.until_state(kRodAway));
    EXPECT_EQ(o.host.lines_starting("Fishing: no food for bait").size(), 1u);
    EXPECT_EQ(o.host.lines.back(), "Fishing: the rod put away");
    EXPECT_FALSE(o.state.rod_out);
    EXPECT_EQ(o.host.anims.back(), 0u);

    // The bait eaten and none left in the bag: the line comes back and the
    // rod goes away instead of to the bait menu.
    Outing eaten;
    eaten.state.rod_out = 1;
    eaten.state.bait_eaten = 1;
    eaten.host.game_state.inventory.types[0] = 255;
    return_line(eaten.state, eaten.host);
    EXPECT_EQ(eaten.state.rod_state, kRodPutAway);
    eaten.host.game_state.inventory.types[0] = kBait;
    return_line(eaten.state, eaten.host);
    EXPECT_EQ(eaten.state.rod_state, kRodToBait);
}

// A fish on the hook, nibbling, with the rod in the nibble state.
void nibbling(Outing& o, std::int32_t phase_frames, std::int16_t phase, bool bait_eaten) {
    o.state.rod_out = 1;
    o.state.rod_state = kRodNibble;
    o.state.lure_pos = {0, 0, -300};
    o.state.hooked = {.size = 40,
                      .alpha = 128,
                      .pos = {0, 0, -300},
                      .phase_frames = phase_frames,
                      .phase = phase,
                      .kind = 0,
                      .active = 1};
    o.state.patience = 30;
    o.state.bite_time = 25;
    o.state.bait_eaten = bait_eaten ? 1 : 0;
}

TEST(FishingRod, AStrikeAtTheWrongMomentLosesTheFish) {
    struct Case {
        std::int32_t frames;
        std::int16_t phase;
        bool eaten;
        std::int16_t state;
        const char* first_line;
    };
    // Half of a patience of 30 is 15.
    const Case cases[] = {
        {14, 20, true, kRodFight, "T5"},
        {15, 20, true, kRodWait, "T1"},
        {3, 10, false, kRodWait, "T3"},
        {3, 40, true, kRodWait, "T1"},
    };
    for (const Case& c : cases) {
        Outing o;
        nibbling(o, c.frames, c.phase, c.eaten);
        o.frame(kCross);
        EXPECT_EQ(o.state.rod_state, c.state) << c.frames << " " << c.phase;
        ASSERT_TRUE(o.state.panel);
        EXPECT_EQ((*o.state.panel)[0], text::ascii_to_sjis(c.first_line));
        if (c.state == kRodWait) {
            EXPECT_EQ(o.state.hook_fled, 1);
            EXPECT_EQ(o.state.hooked.phase, 90);
            EXPECT_EQ((*o.state.panel)[1], text::ascii_to_sjis(c.eaten ? "T2" : "T4"));
        }
    }
    // Triangle lets it go without a word.
    Outing o;
    nibbling(o, 3, 20, true);
    o.frame(kTriangle);
    EXPECT_EQ(o.state.rod_state, kRodWait);
    EXPECT_FALSE(o.state.panel);
    EXPECT_EQ(o.state.hook_fled, 1);
}

TEST(FishingRod, SizeTexts) {
    const FishingData data = test::fishing_data();
    const auto t = [](const char* s) { return text::ascii_to_sjis(s); };
    EXPECT_EQ(size_text(data, 99), t("T1699cm"));
    EXPECT_EQ(size_text(data, 100), t("1T1500cm"));
    EXPECT_EQ(size_text(data, 199), t("1T1599cm"));
    EXPECT_EQ(size_text(data, 200), t("T132m00T14"));
    EXPECT_EQ(size_text(data, 7), t("T1607cm"));
}

TEST(FishingRod, ACatchIntoAFullBagStillCounts) {
    Outing o;
    for (std::size_t i = 0; i < 30; ++i) {
        o.host.game_state.inventory.types[i] = static_cast<std::uint8_t>(i + 1);
        o.host.game_state.inventory.amounts[i] = 1;
    }
    o.host.game_state.fish_records[3] = 120;
    o.state.rod_out = 1;
    o.state.rod_state = kRodLand;
    o.state.bait_item = 3 + 62;
    o.state.hooked = {.size = 150, .kind = 3};
    // The float is already at the hand and the camera on the lure.
    o.state.float_pos = {28, -7, 1252};
    o.state.lure_pos = o.state.float_pos;
    o.frame(0);
    while (o.host.follow_camera(32, o.state.lure_pos, 40, 30)) {}
    ASSERT_TRUE(o.until([&] { return o.state.panel.has_value(); }));
    EXPECT_EQ(o.state.panel->size(), 4u);
    EXPECT_EQ(o.state.panel->back(), text::ascii_to_sjis("T18"));
    EXPECT_EQ((*o.state.panel)[1], text::ascii_to_sjis("1T1550cm"));
    EXPECT_EQ(o.host.game_state.fish_records[3], 150);
    EXPECT_EQ(o.host.game_state.partner.fish_caught, 1);
    EXPECT_EQ(o.host.game_state.inventory.count_of(65), 0) << "no room for it";
    EXPECT_EQ(o.state.rod_state, kRodPutAway);
}

TEST(FishingRod, TheCastsSpeedGrowsWithTheCharge) {
    struct Case {
        std::uint8_t rod;
        std::int32_t frames;  // in the charge state
        std::int32_t speed;
    };
    const Case cases[] = {{1, 0, 125}, {2, 0, 175}, {1, 15, 200}, {2, 15, 400}, {1, 40, 200}, {2, 7, 280}};
    for (const Case& c : cases) {
        Outing o;
        o.state.rod_kind = c.rod;
        o.state.state_frames = c.frames;
        release_cast(o.state, o.host);
        // Heading 0 throws toward -z.
        EXPECT_EQ(o.state.lure_vel, (Vec3{0, 0, -c.speed})) << int{c.rod} << " " << c.frames;
        EXPECT_EQ(o.state.rod_state, kRodFlight);
        EXPECT_EQ(o.state.lure_pos, o.state.rod_tip);
    }
    // Circle throws at full strength on the first frame.
    Outing o;
    o.state.rod_out = 1;
    o.state.rod_kind = 2;
    o.state.rod_state = kRodCharge;
    o.state.state_frames = 0;
    o.frame(kCircle);
    EXPECT_EQ(o.state.charge, 25);
    EXPECT_EQ(o.host.sound_list, (std::vector<SoundRequest>{{8, 0}}));
}

TEST(FishingRod, ALineTautTooLongBreaks) {
    Outing o;
    o.state.rod_out = 1;
    o.state.rod_state = kRodFight;
    o.state.rod_kind = 1;
    o.state.tension_limit = 5000;
    o.state.tension = 5000;
    o.state.gauge_shown = 1;
    o.state.line_shown = 1;
    o.state.lure_pos = {0, 0, -300};
    o.state.hooked = {.size = 40, .pos = {0, 0, -300}, .phase = 50, .kind = 0, .active = 1};
    o.state.stamina = o.state.stamina_max = 190;
    o.state.bite_time = 1000;
    // 14 frames at the top hold, the 15th breaks the line.
    for (int i = 0; i < 14; ++i) {
        o.frame(kCross);
        ASSERT_EQ(o.state.rod_state, kRodFight) << i;
    }
    o.frame(kCross);
    EXPECT_EQ(o.state.rod_state, kRodLineBroke);
    EXPECT_EQ(o.state.line_shown, 0);
    EXPECT_EQ(o.state.gauge_shown, 0);
    EXPECT_EQ(o.state.hook_fled, 1);
    // On its 11th frame the state tells it and the rod goes away.
    for (int i = 0; i < 10; ++i) o.frame(0);
    EXPECT_FALSE(o.state.panel);
    o.frame(0);
    ASSERT_TRUE(o.state.panel);
    EXPECT_EQ(*o.state.panel,
              (std::vector<Bytes>{text::ascii_to_sjis("T19"), text::ascii_to_sjis("T11"), text::ascii_to_sjis("T12")}));
    EXPECT_EQ(o.state.rod_state, kRodPutAway);
}

TEST(FishingRod, AMissingAnimationIsTold) {
    Outing o;
    o.host.missing = {28};
    return_line(o.state, o.host);
    EXPECT_EQ(o.host.lines, (std::vector<std::string>{"kq-game: fishing anim 0x1c"}));
    EXPECT_EQ(o.state.rod_state, kRodReelBack) << "the rod goes on without it";
}

TEST(FishingHost, TheCameraFollowsAPointOutsideItsMargins) {
    test::RecordingFishingHost host;
    host.scroll_offset = {160, 120};  // the world origin at the screen's centre
    EXPECT_FALSE(host.follow_camera(16, {0, 0, 0}, 40, 30)) << "already centred";
    // (600, 0, 0) shows 127 pixels right of the centre: the wanted centre is
    // 87 to the right, 16 a frame.
    EXPECT_TRUE(host.follow_camera(16, {600, 0, 0}, 40, 30));
    EXPECT_EQ(host.scroll_offset, (std::array<std::uint32_t, 2>{176, 120}));
    int frames = 1;
    while (host.follow_camera(16, {600, 0, 0}, 40, 30)) ++frames;
    EXPECT_EQ(host.scroll_offset, (std::array<std::uint32_t, 2>{247, 120}));
    EXPECT_EQ(frames, 6);
    // Step 0 jumps; no margins centre the point; the picture's edge holds.
    EXPECT_TRUE(host.follow_camera(0, {0, 0, 0}, 0, 0));
    EXPECT_EQ(host.scroll_offset, (std::array<std::uint32_t, 2>{160, 120}));
    EXPECT_TRUE(host.follow_camera(0, {0, 0, -800}, 0, 0));
    EXPECT_EQ(host.scroll_offset, (std::array<std::uint32_t, 2>{160, 240})) << "y at most 480 - 240";
    EXPECT_FALSE(host.follow_camera(16, {0, -2000, -2000}, 0, 0)) << "behind the eye";

    host.held = kLeft | 0x1000;
    host.scroll_by_pad();
    EXPECT_EQ(host.scroll_offset, (std::array<std::uint32_t, 2>{155, 235}));
    host.scroll_offset = {2, 238};
    host.held = kLeft | 0x4000;
    host.scroll_by_pad();
    EXPECT_EQ(host.scroll_offset, (std::array<std::uint32_t, 2>{0, 240}));
}

TEST(FishingHost, RandomBetweenEitherOrder) {
    test::RecordingFishingHost host;
    EXPECT_EQ(host.random_between(7, 7), 7);
    const game_state::CustomRandom start = host.game_state.custom_rng;
    EXPECT_EQ(host.game_state.custom_rng, start) << "equal bounds draw nothing";
    std::set<std::int32_t> seen;
    for (int i = 0; i < 200; ++i) {
        const std::int32_t v = i % 2 ? host.random_between(-2, 2) : host.random_between(2, -2);
        EXPECT_GE(v, -2);
        EXPECT_LE(v, 2);
        seen.insert(v);
    }
    EXPECT_EQ(seen.size(), 5u);
    host.random_between(INT32_MIN, INT32_MAX);  // a span of 2^32 draws without a division by 0
}

TEST(FishingHost, TheBaitMenuOpensAtTheTamersBone) {
    test::RecordingFishingHost host;
    host.game_state.inventory.types[4] = kBait;
    host.scroll_offset = {100, 50};
    host.bones[kMenuBone] = {{0, 0, 0}, {}};  // the picture's centre, (320, 240)
    FishingState state;
    host.open_bait_menu(state);
    ASSERT_TRUE(state.bait_menu);
    EXPECT_EQ(state.bait_menu->anchor, (dialogue::PixelRect{215, 185, 10, 10}));
    EXPECT_EQ(state.bait_menu->slots, (std::vector<std::uint8_t>{4}));
    host.bones[kMenuBone] = {{0, -3000, -3000}, {}};
    host.open_bait_menu(state);
    ASSERT_TRUE(state.bait_menu);
    EXPECT_FALSE(state.bait_menu->anchor) << "behind the eye: no anchor";
    EXPECT_EQ(state.bait_menu->anim_step, kBaitWindowOpen);
    host.game_state.inventory.types[4] = 255;
    host.open_bait_menu(state);
    EXPECT_FALSE(state.bait_menu);
    EXPECT_EQ(host.lines, (std::vector<std::string>{"Fishing: no food for bait"}));
}

TEST(FishingRod, TheRodBendsWithTheLineUnderTension) {
    test::RecordingFishingHost host;
    host.bones[kGripBone] = {{0, 0, 0}, {}};
    FishingState state;
    state.lure_pos = {0, 0, 5000};  // straight along the rod
    pose_rod(state, host);
    EXPECT_EQ(state.rod_tip, (Vec3{0, 0, 252 + 185 + 101 + 75}));
    EXPECT_EQ(state.rod_joints[2].t, (Vec3{0, 0, 437}));
    const Vec3 straight = state.rod_tip;
    pose_rod(state, host);
    EXPECT_EQ(state.rod_tip_prev, straight);

    // A lure below the rod pulls the tip down, more with a taut line.
    state.lure_pos = {0, 3000, 600};
    pose_rod(state, host);
    const Vec3 slack = state.rod_tip;
    EXPECT_GT(slack[1], 0);
    state.gauge_shown = 1;
    state.tension_limit = 5000;
    state.tension = 5000;
    pose_rod(state, host);
    EXPECT_GT(state.rod_tip[1], slack[1]);
    EXPECT_LT(state.rod_tip[2], slack[2]);
    state.tension = -5000;
    pose_rod(state, host);
    EXPECT_EQ(state.rod_tip, straight) << "a slack line leaves the rod straight";
}

}  // namespace
}  // namespace kq::fishing
