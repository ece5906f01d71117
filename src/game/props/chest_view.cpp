#include "game/props/chest_view.hpp"

#include "formats/props/prop_visibility.hpp"

namespace kq::chest_view {

bool phase_active(std::uint8_t phase) { return props::sequence_phase_active(phase); }

}  // namespace kq::chest_view
