#pragma once
// The training scene's side on screen: the actors the training session
// turns and walks, the slot machine's picture on its overlay layer and the
// bursts drawn as flat squares on theirs.

#include <cstdint>
#include <optional>

#include "base/error.hpp"
#include "engine/world.hpp"
#include "game/scene_view/actors.hpp"

namespace kq::training_view {

// The puppet of the scene's actor `wanted` (0 the tamer, 1 the partner) among
// the actors of the frame; none when the slot is empty.
puppet::Puppet* visit_layers(const scene_view::Actors& actors, std::size_t wanted);

// Turns `actor` toward `target` along the ground (the heading from the
// actor to the target); nothing when either is missing.
void face_equipment(const scene_view::Actors& actors, std::size_t actor, std::size_t target);

// The layer of the slot machine's picture and the layer of the bursts.
struct SlotsLayer {};
struct BurstLayer {};
inline constexpr float kSlotsDepth = -0.7f;
inline constexpr float kBurstDepth = -0.6f;

}  // namespace kq::training_view
