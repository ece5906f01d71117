#pragma once
// The time of day on the field: at 6:00, 16:00 and 20:00 of the game clock
// the map's palette fades from the ending phase's palette to the new one's
// over 25 frames, in five visible steps, and is the new palette on the 26th
// frame. A map with the time-of-day-off flag keeps its palette. Each blended
// palette goes to the map as its pending palette, which the palette system
// shows; the phase is also the index of the map lights' tint.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "engine/world.hpp"

namespace kq::scene_view {

struct MapScene;

inline constexpr std::uint8_t kEvening = 0;
inline constexpr std::uint8_t kNight = 1;
inline constexpr std::uint8_t kDay = 2;
inline constexpr std::uint8_t kTransitionFrames = 25;

// "Evening", "Night", "Day".
std::string_view phase_name(std::uint8_t phase);
// The phase that starts at an hour (Day 6, Evening 16, Night 20), or none.
std::optional<std::uint8_t> phase_at(std::int32_t hour);

// One frame of the time of day on the map at the clock's hour and frame of
// the day (a phase starts on the first frame of its hour). Prints "Time of
// day: {phase} from {hour:02}:00" when a fade starts.
void step_time_of_day(MapScene& map, std::int32_t hour, std::uint32_t frame);

// The system: step_time_of_day on the map with the game clock (nothing
// while the pause holds the scene).
void time_of_day_system(engine::World& world);

}  // namespace kq::scene_view
