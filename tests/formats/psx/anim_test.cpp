// The animation interpreter: the offset table, starts, channel motion,
// loops, events, root motion and the failures of malformed streams.
#include "formats/psx/anim.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "base/bytes.hpp"
#include "support/error_text.hpp"
#include "support/mmd_builder.hpp"

namespace kq::anim {
namespace {

using test::Animation;
using test::AnimSectionParts;
using test::Bytes;
using test::error_of;
using test::KeyEntry;
using test::Words;

constexpr std::size_t kBones = 4;

// A player of kBones bones over one animation with this stream.
AnimPlayer player_with(Words stream, std::uint16_t frame_count = 100, std::vector<test::BoneRecord> records = {}) {
    records.resize(kBones - 1);
    const Bytes section = test::build_anim_section(AnimSectionParts{
        .animations = {Animation{.frame_count = frame_count, .records = records, .stream = std::move(stream)}}});
    AnimPlayer player(section, std::vector<BonePose>(kBones), TextureOrigin{512, 256});
    EXPECT_EQ(start_animation(player, 0).value(), true);
    return player;
}

std::vector<AnimEvent> step(AnimPlayer& player) {
    auto events = advance_frame(player);
    EXPECT_TRUE(events) << events.error().message;
    return events ? *events : std::vector<AnimEvent>{};
}

std::int32_t channel_value(const BonePose& pose, std::uint8_t channel) {
    if (channel < 3) return pose.scale[channel];
    if (channel < 6) return pose.rotation.angle(channel - 3);
    return pose.translation[channel - 6];
}

TEST(AnimTable, OffsetTableChecks) {
    auto words = [](std::vector<std::uint32_t> table, std::size_t extra) {
        Bytes b;
        for (auto w : table) bytes::put_le32(b, w);
        b.resize(b.size() + extra, 0);
        return b;
    };
    const struct {
        const char* what;
        Bytes section;
        std::string result;
    } cases[] = {
        {"empty section", {}, "0"},
        {"first 8, second 0", words({8, 0}, 8), "2"},
        {"two slots used", words({12, 0, 14}, 8), "3"},
        {"every slot empty", words({0, 0, 0}, 0), "3"},
        {"odd offset", words({7, 0}, 8), "animation 0 offset 0x7 is invalid"},
        {"points into the table", words({8, 4}, 8), "animation 1 offset 0x4 is invalid"},
        {"past the section", words({16}, 4), "animation 0 offset 0x10 is invalid"},
        {"a partial word", Bytes(6, 0), "truncated animation table"},
        {"a partial word after the table", words({0}, 2), "truncated animation table"},
    };
    for (const auto& c : cases) {
        const auto count = check_animation_table(c.section);
        EXPECT_EQ(count ? std::to_string(*count) : count.error().message, c.result) << c.what;
    }
}

TEST(AnimStart, SlotsAndTheTable) {
    const Bytes section = test::build_anim_section(AnimSectionParts{
        .animations = {Animation{.records = std::vector<test::BoneRecord>(kBones - 1), .stream = test::stream_end()},
                       std::nullopt}});
    AnimPlayer player(section, std::vector<BonePose>(kBones), {});
    EXPECT_EQ(animation_count(player).value(), 2u);
    EXPECT_EQ(player.state, kStateIdle);
    EXPECT_EQ(start_animation(player, 1).value(), false);
    EXPECT_EQ(player.state, kStateIdle);
    EXPECT_EQ(error_of(start_animation(player, 2)), "animation 2 outside the 2-entry table");
    // Only the low eight bits name the animation.
    EXPECT_EQ(start_animation(player, 0x100).value(), true);
    EXPECT_EQ(player.animation, 0);
    EXPECT_EQ(error_of(start_animation(player, 0x102)), "animation 2 outside the 2-entry table");
}

// The first keyframe replaces bones 1 to n - 1 (with scales when the header
// says so) and leaves the root; the root's accumulators follow its position;
// channel velocities and steps stop, their timing stays.
TEST(AnimStart, FirstKeyframe) {
    const std::vector<test::BoneRecord> records = {
        {.scale = {100, 200, 300}, .rotation = {-1, 2, -3}, .translation = {-400, 500, -600}},
        {.scale = {4096, 8192, -4096}, .rotation = {7, 8, 9}, .translation = {10, 11, 12}},
        {.rotation = {-32768, 32767, 0}, .translation = {-32768, 0, 32767}},
    };
    for (bool scaled : {false, true}) {
        const Bytes section = test::build_anim_section(AnimSectionParts{
            .animations = {
                Animation{.scaled = scaled, .frame_count = 9, .records = records, .stream = test::stream_end()}}});
        std::vector<BonePose> poses(kBones);
        poses[0] = BonePose{.scale = {1, 2, 3}, .translation = {-3, 4, 5}, .rotation = gte::AngleTriple::of(1, 2, 3)};
        AnimPlayer player(section, poses, {});
        player.channels[2][4] = ChannelState{.period = 3, .step = 1, .velocity = 5, .countdown = 2, .extra = -1};
        ASSERT_EQ(start_animation(player, 0).value(), true);
        EXPECT_EQ(player.poses[0], poses[0]);
        for (std::size_t b = 1; b < kBones; ++b) {
            const test::BoneRecord& r = records[b - 1];
            const gte::Vec3 scale =
                scaled ? gte::Vec3{r.scale[0], r.scale[1], r.scale[2]} : gte::Vec3{4096, 4096, 4096};
            EXPECT_EQ(player.poses[b].scale, scale) << b;
            EXPECT_EQ(player.poses[b].rotation, gte::AngleTriple::of(r.rotation[0], r.rotation[1], r.rotation[2])) << b;
            EXPECT_EQ(player.poses[b].translation, (gte::Vec3{r.translation[0], r.translation[1], r.translation[2]}))
                << b;
        }
        EXPECT_EQ(player.root_accum, (std::array<std::int32_t, 3>{-3 << 15, 4 << 15, 5 << 15}));
        EXPECT_EQ(player.channels[2][4],
                  (ChannelState{.period = 3, .step = 0, .velocity = 0, .countdown = 2, .extra = -1}));
        EXPECT_EQ(player.pc, 4 + 2 + (scaled ? 18u : 12u) * 3);
        EXPECT_EQ(player.frame, 1);
        EXPECT_EQ(player.next_frame, 1);
        EXPECT_EQ(player.frame_count, 9);
        EXPECT_EQ(player.state, kStatePlaying);
    }
}

TEST(AnimStart, TruncatedFirstKeyframeChangesNothing) {
    Bytes section = test::build_anim_section(AnimSectionParts{
        .animations = {Animation{.records = std::vector<test::BoneRecord>(kBones - 1), .stream = {}}}});
    section.resize(section.size() - 2);
    AnimPlayer player(section, std::vector<BonePose>(kBones), {});
    player.poses[3].translation = {1, 2, 3};
    const AnimPlayer before = player;
    // The header at 4, three records of 12 bytes from 6: the last halfword at 40.
    EXPECT_EQ(error_of(start_animation(player, 0)), "animation data ends before 0x28");
    EXPECT_EQ(player.poses, before.poses);
    EXPECT_EQ(player.state, kStateIdle);
}

// A channel moves by its velocity each frame and by one more (in the
// remainder's sign) whenever its countdown runs out, so D over T ticks moves
// exactly D in T frames.
TEST(AnimChannels, VelocityAndStep) {
    const struct {
        const char* what;
        std::uint8_t bone, channel;
        std::int16_t ticks, delta;
        std::vector<std::int32_t> increments;
        ChannelState state;
    } cases[] = {
        {"rotation y, 10 over 3",
         3,
         4,
         3,
         10,
         {3, 3, 4, 3, 3, 4},
         {.period = 3, .step = 1, .velocity = 3, .countdown = 3, .extra = 1}},
        {"-10 over 4",
         3,
         4,
         4,
         -10,
         {-2, -3, -2, -3},
         {.period = 4, .step = 2, .velocity = -2, .countdown = 4, .extra = -1}},
        {"translation x, even split",
         1,
         6,
         5,
         20,
         {4, 4, 4, 4, 4},
         {.period = 0, .step = 0, .velocity = 4, .countdown = 0, .extra = 0}},
        {"scale z, less than a tick's worth",
         2,
         2,
         4,
         1,
         {0, 0, 0, 1, 0, 0, 0, 1},
         {.period = 4, .step = 1, .velocity = 0, .countdown = 4, .extra = 1}},
        {"rotation x wraps",
         1,
         3,
         1,
         32767,
         {32767, 32767},
         {.period = 0, .step = 0, .velocity = 32767, .countdown = 0, .extra = 0}},
    };
    for (const auto& c : cases) {
        AnimPlayer player = player_with(
            test::join({test::keyframe(1, {KeyEntry{c.bone, c.ticks, {{c.channel, c.delta}}}}), test::stream_end()}));
        step(player);  // frame 1: the keyframe sets the channel after this frame's motion
        EXPECT_EQ(player.channels[c.bone][c.channel], c.state) << c.what;
        std::int32_t previous = channel_value(player.poses[c.bone], c.channel);
        for (std::size_t f = 0; f < c.increments.size(); ++f) {
            step(player);
            const std::int32_t now = channel_value(player.poses[c.bone], c.channel);
            std::int32_t moved = now - previous;
            if (c.channel >= 3 && c.channel < 6) moved = static_cast<std::int16_t>(moved);
            EXPECT_EQ(moved, c.increments[f]) << c.what << " frame " << f;
            previous = now;
        }
    }
}

// Channels a keyframe does not name keep moving; an entry of zero ticks
// without channels is passed over; bad entries fail.
TEST(AnimChannels, KeyframeEntries) {
    AnimPlayer player = player_with(test::join({
        test::keyframe(1, {KeyEntry{1, 2, {{6, 4}, {8, -4}}}}),
        test::keyframe(3, {KeyEntry{1, 0, {}}, KeyEntry{1, 1, {{8, 6}}}}),
        test::stream_end(),
    }));
    step(player);
    step(player);  // frame 2: x +2, z -2
    step(player);  // frame 3: x +2, z -2, then z's velocity becomes 6
    step(player);  // frame 4: x +2, z +6
    EXPECT_EQ(player.poses[1].translation, (gte::Vec3{6, 0, 2}));

    const struct {
        const char* what;
        KeyEntry entry;
        const char* message;
    } failures[] = {
        {"zero ticks with a channel", KeyEntry{1, 0, {{0, 1}}}, "keyframe spans zero ticks"},
        {"bone beyond the skeleton", KeyEntry{4, 1, {{0, 1}}}, "keyframe names bone 4 of 4"},
        {"bone 63", KeyEntry{63, 0, {}}, "keyframe names bone 63 of 4"},
    };
    for (const auto& f : failures) {
        AnimPlayer bad = player_with(test::join({test::keyframe(1, {f.entry}), test::stream_end()}));
        EXPECT_EQ(error_of(advance_frame(bad)), f.message) << f.what;
    }
    // A delta past the end of the section.
    Words cut = test::keyframe(1, {KeyEntry{1, 1, {{0, 1}, {1, 1}}}});
    cut.pop_back();
    AnimPlayer truncated = player_with(cut);
    EXPECT_EQ(error_of(advance_frame(truncated)).rfind("animation data ends before 0x", 0), 0u);
}

// The cues met in each of `frames` steps, as their second byte.
std::vector<std::string> cue_trace(AnimPlayer& player, int frames) {
    std::vector<std::string> out;
    for (int f = 0; f < frames; ++f) {
        std::string line;
        for (const AnimEvent& e : step(player)) line += std::to_string(e.values[1]);
        out.push_back(line);
    }
    return out;
}

// A loop of count n runs its body n times and goes on after its end; count
// 255 (or 0, which wraps) loops until released, then leaves at its end.
TEST(AnimLoops, CountsAndRelease) {
    // Body: cue 1 at frame 1, cue 2 at frame 2; loop end at frame 3 back to
    // frame 1; cue 9 at frame 4 after the loop.
    auto stream = [](std::uint8_t count) {
        return test::join({test::loop_start(count), test::cue(1, 1), test::cue(2, 2), test::loop_end(3, 1),
                           test::cue(4, 9), test::stream_end()});
    };
    AnimPlayer twice = player_with(stream(2));
    EXPECT_EQ(cue_trace(twice, 6), (std::vector<std::string>{"1", "2", "1", "2", "", "9"}));

    for (std::uint8_t count : {std::uint8_t{255}, std::uint8_t{0}}) {
        AnimPlayer forever = player_with(stream(count));
        const auto trace = cue_trace(forever, 39);
        for (std::size_t f = 0; f < trace.size(); ++f) EXPECT_EQ(trace[f], f % 2 ? "2" : "1") << int(count) << " " << f;
        EXPECT_EQ(forever.loop_count, kLoopForever);
        release_loop(forever);
        EXPECT_EQ(forever.loop_count, 1);
        // The pass under way ends, and the loop end lets it go.
        EXPECT_EQ(cue_trace(forever, 4), (std::vector<std::string>{"2", "", "9", ""})) << int(count);
    }

    AnimPlayer idle(Bytes{}, std::vector<BonePose>(1), {});
    idle.loop_count = kLoopForever;
    release_loop(idle);
    EXPECT_EQ(idle.loop_count, kLoopForever);
}

// A loop that jumps back to its own frame forever is stopped by the guard;
// the cursor goes back to where the step began, the motion of that step stays.
TEST(AnimLoops, InstructionGuard) {
    AnimPlayer player = player_with(test::join({test::keyframe(1, {KeyEntry{1, 1, {{6, 3}}}}), test::loop_start(255),
                                                test::loop_end(2, 2), test::stream_end()}));
    step(player);
    const std::uint32_t pc = player.pc;
    for (int attempt = 1; attempt <= 2; ++attempt) {
        EXPECT_EQ(error_of(advance_frame(player)), "animation 0 does not advance at frame 2");
        EXPECT_EQ(player.pc, pc);
        EXPECT_EQ(player.frame, 2);
        EXPECT_EQ(player.state, kStatePlaying);
        EXPECT_EQ(player.poses[1].translation[0], 3 * attempt);
    }
}

TEST(AnimStream, UnknownInstructionAndEnd) {
    Words stream = test::join({test::cue(1, 0), {0x5002, 0}});
    AnimPlayer player = player_with(stream);
    step(player);
    EXPECT_EQ(error_of(advance_frame(player)), "animation 0: unknown instruction 0x5000 at 0x2e");
    EXPECT_EQ(player.frame, 2);

    // A stream without a word after its last instruction.
    AnimPlayer open = player_with(test::cue(1, 0));
    EXPECT_EQ(error_of(advance_frame(open)), "animation data ends before 0x" + fmt::format("{:x}", open.pc + 4));
    EXPECT_EQ(open.pc, open.loop_start);
}

// The frame counter runs to the frame count; then the player has ended and
// neither moves nor reports anything, like an idle one.
TEST(AnimStream, EndedAndIdlePlayersStandStill) {
    AnimPlayer player = player_with(test::join({test::keyframe(1, {KeyEntry{2, 1, {{7, 5}}}}), test::stream_end()}), 3);
    for (int f = 0; f < 3; ++f) step(player);
    EXPECT_EQ(player.state, kStateEnded);
    EXPECT_EQ(player.frame, 3);
    const auto poses = player.poses;
    EXPECT_TRUE(step(player).empty());
    EXPECT_EQ(player.poses, poses);

    AnimPlayer idle(Bytes{}, {}, {});
    EXPECT_EQ(idle.bone_count(), 1u);
    EXPECT_TRUE(step(idle).empty());
    EXPECT_EQ(idle.frame, 0);
}

TEST(AnimEvents, VramCopyAndCue) {
    AnimPlayer player =
        player_with(test::join({test::vram_copy(1, 0x1020, 0x0804, 0x3040), test::cue(1, 0xab01), test::stream_end()}));
    const auto events = step(player);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0], (AnimEvent{kEventVramCopy, {0x10 + 512, 0x20 + 256, 8, 4, 0x30 + 512, 0x40 + 256}}));
    EXPECT_EQ(events[1], (AnimEvent{kEventCue, {0xab, 0x01, 0, 0, 0, 0}}));
}

// The root's translation channels carry it through the world, turned and
// scaled by its own pose, unless root motion is off or a clamp bit holds the
// axis; animations 35 and 36 ignore the x channel.
TEST(AnimRoot, Motion) {
    const struct {
        const char* what;
        std::uint8_t animation = 0;
        std::int16_t dx = 0, dz = 0;
        std::int16_t heading = 0;
        std::int32_t scale = 4096;
        std::uint8_t motion = 1, clamp = 0;
        gte::Vec3 moved;
    } cases[] = {
        {.what = "plain", .dx = -5, .dz = 7, .moved = {-5, 0, 7}},
        {.what = "turned a quarter", .dz = 4, .heading = 1024, .moved = {4, 0, 0}},
        {.what = "scaled by 1.5", .dx = 4, .scale = 6144, .moved = {6, 0, 0}},
        {.what = "motion off", .dx = 4, .dz = 4, .motion = 0, .moved = {0, 0, 0}},
        {.what = "0x10 holds -x", .dx = -5, .dz = 7, .clamp = kClampXMin, .moved = {0, 0, 7}},
        {.what = "0x10 lets +x", .dx = 5, .clamp = kClampXMin, .moved = {5, 0, 0}},
        {.what = "0x40 holds +x", .dx = 5, .dz = -1, .clamp = kClampXMax, .moved = {0, 0, -1}},
        {.what = "0x08 holds -z", .dx = 1, .dz = -7, .clamp = kClampZMin, .moved = {1, 0, 0}},
        {.what = "0x20 holds +z", .dz = 7, .clamp = kClampZMax, .moved = {0, 0, 0}},
        {.what = "animation 35", .animation = 35, .dx = 5, .dz = 2, .moved = {0, 0, 2}},
        {.what = "animation 36", .animation = 36, .dx = 5, .dz = 2, .moved = {0, 0, 2}},
        {.what = "animation 37", .animation = 37, .dx = 5, .dz = 2, .moved = {5, 0, 2}},
    };
    for (const auto& c : cases) {
        AnimSectionParts parts;
        parts.animations.resize(c.animation + 1u);
        parts.animations[c.animation] = Animation{
            .frame_count = 50,
            .records = std::vector<test::BoneRecord>(kBones - 1),
            .stream = test::join({test::keyframe(1, {KeyEntry{0, 1, {{6, c.dx}, {8, c.dz}}}}), test::stream_end()})};
        AnimPlayer player(test::build_anim_section(parts), std::vector<BonePose>(kBones), {});
        player.poses[0].scale = {c.scale, c.scale, c.scale};
        player.poses[0].rotation = gte::AngleTriple::of(0, c.heading, 0);
        set_root_position(player, {100, 20, -30});
        ASSERT_TRUE(start_animation(player, c.animation).value()) << c.what;
        player.root_motion = c.motion;
        player.root_clamp = c.clamp;
        step(player);
        EXPECT_EQ(player.poses[0].translation, (gte::Vec3{100, 20, -30})) << c.what;
        for (int f = 1; f <= 3; ++f) {
            step(player);
            const gte::Vec3 expected = {100 + f * c.moved[0], 20, -30 + f * c.moved[2]};
            EXPECT_EQ(player.poses[0].translation, expected) << c.what << " frame " << f;
            EXPECT_EQ(player.root_accum[0], expected[0] * 32768) << c.what;
        }
    }
}

// The prediction is where the next step puts the root, including the extra
// unit when the countdown runs out.
TEST(AnimRoot, PredictionMatchesTheStep) {
    AnimPlayer player = player_with(test::join({test::keyframe(1, {KeyEntry{0, 3, {{8, 10}}}}), test::stream_end()}));
    player.poses[0].rotation = gte::AngleTriple::of(0, 1024, 0);
    set_root_position(player, {7, 0, 9});
    step(player);
    for (int f = 0; f < 9; ++f) {
        const gte::Vec3 predicted = root_motion(player);
        step(player);
        EXPECT_EQ(predicted, (gte::Vec3{player.poses[0].translation[0], 0, player.poses[0].translation[2]})) << f;
    }
    EXPECT_EQ(player.poses[0].translation, (gte::Vec3{7 + 30, 0, 9}));
}

}  // namespace
}  // namespace kq::anim
