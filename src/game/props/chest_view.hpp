#pragma once
// Scripted props of the field. For now only the phase gate that props,
// shadows, boss rings and the mist share: they hide while the
// death-and-rebirth sequence is in one of its active phases.

#include <cstdint>

namespace kq::chest_view {

// True when the phase byte of the death-and-rebirth sequence record is 1..6.
bool phase_active(std::uint8_t phase);

}  // namespace kq::chest_view
