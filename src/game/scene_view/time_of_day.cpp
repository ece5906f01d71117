/*
 * Watches the game clock for the hours at which a phase begins and then fades the map's palette
 * over the following calls. The whole progress lives in the map's TimeOfDay record, so
 * step_time_of_day must be called once a frame, and a frozen scene simply pauses a fade.
 */
#include "game/scene_view/time_of_day.hpp"

#include <algorithm>
#include <fmt/format.h>

#include "formats/state/time_of_day.hpp"
#include "game/scene_view/map_scene.hpp"
#include "game/scene_view/overworld.hpp"
#include "game/scene_view/trace.hpp"

namespace kq::scene_view {

namespace {

constexpr std::uint32_t kFramesPerHour = 1200;

// The palette a phase's fade ends on: Evening 1, Night 2, Day 0.
std::uint8_t target_palette(std::uint8_t phase) { return phase == kEvening ? 1 : phase == kNight ? 2 : 0; }

// The blended palette is the fade's, and the palette system's to show.
void hand_over(MapScene& map, std::vector<std::uint16_t> palette) {
    // Filled before the move below empties `palette`. Fewer than 256 colours leave the rest 0,
    // more are cut.
    std::array<std::uint16_t, 256> pending{};
    std::copy_n(palette.begin(), std::min(palette.size(), pending.size()), pending.begin());
    map.pending_palette = pending;
    map.time_of_day.blended = std::move(palette);
}

}  // namespace

std::string_view phase_name(std::uint8_t phase) {
    switch (phase) {
        case kEvening: return "Evening";
        case kNight: return "Night";
        default: return "Day";
    }
}

std::optional<std::uint8_t> phase_at(std::int32_t hour) {
    if (hour == 6) return kDay;
    if (hour == 16) return kEvening;
    if (hour == 20) return kNight;
    return std::nullopt;
}

void step_time_of_day(MapScene& map, std::int32_t hour, std::uint32_t frame) {
    TimeOfDay& t = map.time_of_day;
    if (t.transition == kNone) {
        // The clock and the map flag are asked only while no fade runs; one under way goes on to
        // its end. Hour 6 begins at frame 7200, a multiple of 1200.
        if (frame % kFramesPerHour != 0 || (map.flags() & kNoTimeOfDay) != 0) return;
        const auto phase = phase_at(hour);
        if (!phase || *phase == t.phase) return;
        print_out(fmt::format("Time of day: {} from {:02}:00\n", phase_name(*phase), hour));
        t.phase = *phase;
        t.transition = *phase;
        t.step = 0;
    }
    // A phase's own number is the palette it starts from: Evening fades 0 to 1, Night 1 to 2, Day
    // 2 to 0.
    const std::size_t from = t.transition;
    const std::size_t to = target_palette(t.transition);
    // A map without both palettes drops the fade, but `phase` has already moved on, so it is not
    // started again.
    if (from >= map.palettes.size() || to >= map.palettes.size()) {
        t.transition = kNone;
        return;
    }
    const std::span<const std::uint16_t> source = map.palettes[from];
    const std::span<const std::uint16_t> target = map.palettes[to];
    if (t.step == kTransitionFrames) {
        hand_over(map, std::vector<std::uint16_t>(target.begin(), target.end()));
        t.last_phase = t.transition;
        t.transition = kNone;
        return;
    }
    // Steps 0, 5, 10, 15 and 20 blend with 6, 5, 4, 3 and 2; the steps between keep the last
    // blend.
    if (t.step % 5 == 0) hand_over(map, time_of_day::fade_colour(source, target, 6 - t.step / 5));
    t.step += 1;
}

void time_of_day_system(engine::World& world) {
    const auto scene = world.resource<Overworld>();
    auto map = world.resource_mut<MapScene>();
    if (!scene || !map || scene->frozen) return;
    const game_state::Clock& clock = scene->script_machine.state.game.clock;
    step_time_of_day(*map, clock.hour, clock.frame);
}

}  // namespace kq::scene_view
