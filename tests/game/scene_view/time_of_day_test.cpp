// The map palette's fades at 6:00, 16:00 and 20:00.

#include "game/scene_view/time_of_day.hpp"

#include <gtest/gtest.h>

#include "game/scene_view/map_scene.hpp"

namespace kq::scene_view {
namespace {

constexpr std::uint32_t kHour = 1200;  // frames of the clock's hour

// Palettes of one colour each: palette p is red 0, 10 and 30 (day, evening,
// night), colour 1 of each keeps a semi-transparency bit of its own.
MapScene map_with(std::size_t palettes, std::uint8_t phase) {
    MapScene map;
    const std::array<std::uint16_t, 3> reds = {0, 10, 30};
    for (std::size_t p = 0; p < palettes; ++p) {
        std::array<std::uint16_t, 256> palette{};
        palette.fill(reds[p]);
        palette[1] = static_cast<std::uint16_t>(reds[p] | (p == 2 ? 0x8000 : 0));
        map.palettes.push_back(palette);
    }
    map.time_of_day.phase = phase;
    map.time_of_day.last_phase = phase;
    return map;
}

// The blended colour 0 after each frame (-1 while none is set), with the
// lines printed.
std::vector<int> run(MapScene& map, std::int32_t hour, int frames, std::string* out = nullptr) {
    std::vector<int> reds;
    testing::internal::CaptureStdout();
    for (int f = 0; f < frames; ++f) {
        step_time_of_day(map, hour, static_cast<std::uint32_t>(hour) * kHour);
        reds.push_back(map.time_of_day.blended ? (*map.time_of_day.blended)[0] : -1);
    }
    const std::string printed = testing::internal::GetCapturedStdout();
    if (out) *out = printed;
    return reds;
}

TEST(TimeOfDay, SixFromNightFadesInFiveStepsAndIsDayOnTheTwentySixthFrame) {
    MapScene map = map_with(3, kNight);
    std::string out;
    const std::vector<int> reds = run(map, 6, 27, &out);
    EXPECT_EQ(out, "Time of day: Day from 06:00\n");
    // From the night's 30 to the day's 0: 30 - 30 / w with w = 6, 5, 4, 3, 2,
    // held for five frames each; the day's palette on frame 26.
    std::vector<int> want;
    for (const int red : {25, 24, 23, 20, 15}) want.insert(want.end(), 5, red);
    want.push_back(0);
    want.push_back(0);
    EXPECT_EQ(reds, want);
    EXPECT_EQ(map.time_of_day.phase, kDay);
    EXPECT_EQ(map.time_of_day.last_phase, kDay);
    EXPECT_EQ(map.time_of_day.transition, 255);
    // Bit 15 comes from the fading colour until the end, then the target's.
    EXPECT_EQ((*map.time_of_day.blended)[1], 0);
    // Each blended palette is handed to the palette system.
    ASSERT_TRUE(map.pending_palette);
    EXPECT_EQ((*map.pending_palette)[0], 0);
    EXPECT_EQ((*map.pending_palette)[200], 0);
}

TEST(TimeOfDay, TheSemiTransparencyBitFollowsTheSource) {
    MapScene map = map_with(3, kNight);
    run(map, 6, 1);
    EXPECT_EQ((*map.time_of_day.blended)[1], 0x8000 | 25);
    EXPECT_EQ((*map.pending_palette)[1], 0x8000 | 25);
}

TEST(TimeOfDay, OnlyTheFirstFrameOfTheHourAndAChangedPhaseStartAFade) {
    MapScene map = map_with(3, kNight);
    testing::internal::CaptureStdout();
    step_time_of_day(map, 6, 6 * kHour + 1);  // 6:00, one frame in
    step_time_of_day(map, 7, 7 * kHour);      // 7:00 starts no phase
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_FALSE(map.time_of_day.blended);
    MapScene day = map_with(3, kDay);
    EXPECT_EQ(run(day, 6, 2), (std::vector<int>{-1, -1}));
}

TEST(TimeOfDay, TheTimeOffFlagStopsIt) {
    for (const std::int32_t hour : {6, 16, 20}) {
        MapScene map = map_with(3, hour == 6 ? kNight : kDay);
        map.entry.sound_bank = kNoTimeOfDay;
        std::string out;
        EXPECT_EQ(run(map, hour, 3, &out), (std::vector<int>{-1, -1, -1})) << hour;
        EXPECT_EQ(out, "") << hour;
    }
}

TEST(TimeOfDay, TwoPalettesFadeOnlyToEvening) {
    MapScene evening = map_with(2, kDay);
    std::string out;
    const std::vector<int> reds = run(evening, 16, 26, &out);
    EXPECT_EQ(out, "Time of day: Evening from 16:00\n");
    EXPECT_EQ(reds.front(), 0 - (0 - 10) / 6);
    EXPECT_EQ(reds.back(), 10);
    for (const std::int32_t hour : {20, 6}) {
        MapScene map = map_with(2, hour == 20 ? kEvening : kNight);
        EXPECT_EQ(run(map, hour, 3), (std::vector<int>{-1, -1, -1})) << hour;
        EXPECT_EQ(map.time_of_day.transition, 255) << "cancelled";
    }
    MapScene one = map_with(1, kDay);
    EXPECT_EQ(run(one, 16, 2), (std::vector<int>{-1, -1}));
}

}  // namespace
}  // namespace kq::scene_view
