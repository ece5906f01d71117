#pragma once
// The colour step with which the field fades its palette toward the colours
// of another time of day.

#include <cstdint>
#include <span>
#include <vector>

namespace kq::time_of_day {

// One step of the fade of 15-bit colours toward their targets with `n` steps
// still to go: each 5-bit channel x becomes x - (x - y) / n (truncating), y
// being the target's channel; bit 15 of each colour is kept. Colours without
// a target (a shorter target list) stay as they are. A step count of 0 is
// taken as 1 (the last step).
std::vector<std::uint16_t> fade_colour(std::span<const std::uint16_t> colours, std::span<const std::uint16_t> targets,
                                       int n);

}  // namespace kq::time_of_day
