#pragma once
// The battle sound bank of a creature type: a 14336-byte section of
// VBALL.VHB, chosen by the battle section table, decoded into one of the bank
// slots 4..7. The scene view calls this whenever the partner's or an enemy's
// type changes; the voice-bank loader calls it for slot 4. It lives on this
// floor, in the scene view's namespace, so that the voice-bank loader below
// the scene view can reach it.

#include <cstdint>

#include "base/error.hpp"
#include "formats/audio/vab.hpp"

namespace kq::scene_view {

inline constexpr std::uint64_t kBattleSectionSize = 14336;

// Does nothing for a slot outside 4..7. Otherwise loads the type's VBALL
// section into the slot; on a failure nothing is stored.
Status load_type_sound_bank(vab::SoundData& data, std::uint8_t slot, std::uint8_t type);

}  // namespace kq::scene_view
