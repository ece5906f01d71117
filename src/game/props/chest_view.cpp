#include "game/props/chest_view.hpp"

namespace kq::chest_view {

bool phase_active(std::uint8_t phase) { return phase >= 1 && phase <= 6; }

}  // namespace kq::chest_view
