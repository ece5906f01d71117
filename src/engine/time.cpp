/*
 * Converts a rate in Hz to a step clamped between 1 and 1e18 ns.
 */
#include "engine/time.hpp"

#include <cmath>

namespace kq::engine {

Duration step_for_hz(double hz) {
    // The negated comparison also catches NaN.
    if (!(hz > 0.0) || !std::isfinite(hz)) return Duration{0};
    const double ns = std::round(1e9 / hz);
    if (ns < 1.0) return Duration{1};
    if (ns > 1e18) return Duration{1'000'000'000'000'000'000};
    return Duration{static_cast<std::int64_t>(ns)};
}

}  // namespace kq::engine
