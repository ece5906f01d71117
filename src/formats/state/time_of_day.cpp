/*
 * Moves each colour channel one step toward its target, in a copy of the input.
 */
#include "formats/state/time_of_day.hpp"

namespace kq::time_of_day {

std::vector<std::uint16_t> fade_colour(std::span<const std::uint16_t> colours, std::span<const std::uint16_t> targets,
                                       int n) {
    if (n == 0) n = 1;
    std::vector<std::uint16_t> out(colours.begin(), colours.end());
    for (std::size_t i = 0; i < out.size() && i < targets.size(); ++i) {
        const int c = colours[i], t = targets[i];
        int result = c & 0x8000;
        for (const int shift : {0, 5, 10}) {
            const int x = (c >> shift) & 31, y = (t >> shift) & 31;
            // With x 10, y 20 and n 4 the quotient truncates to -2 and gives 12; with n 1 the
            // result is y itself.
            result |= ((x - (x - y) / n) & 31) << shift;
        }
        out[i] = static_cast<std::uint16_t>(result);
    }
    return out;
}

}  // namespace kq::time_of_day
