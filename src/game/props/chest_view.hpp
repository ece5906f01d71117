#pragma once
// The field's scripted props, kept in step with the map state that field
// scripts write: the treasure chests, the rolling boulder, the two toy boxes
// with their opening lids, the gearbox, the rising pedestal and the dirt set
// (a clump dug up ahead of the partner and a pile that shrinks). Every frame
// each system drops the props whose state moved on, builds the missing ones
// from the data set's models and shows or hides them all by the props'
// visibility rule. Also the phase gate that props, shadows, boss rings and
// the mist share: they hide while the death-and-rebirth sequence is in one
// of its active phases.

#include <array>
#include <cstdint>

#include "base/error.hpp"
#include "engine/app.hpp"
#include "game/props/puppet.hpp"

namespace kq::chest_view {

// True when the phase byte of the death-and-rebirth sequence record is 1..6.
bool phase_active(std::uint8_t phase);

// What each prop's mesh was built with.
struct ChestProp {
    std::uint64_t slot = 0;
    std::int32_t lid = 0;
};
struct BoulderProp {
    std::array<std::int32_t, 3> position{};
    std::int16_t roll = 0;
};
struct ToyBoxProp {
    std::uint64_t box = 0;  // 0 the big box, 1 the small one
    std::int16_t lid = 0;
};
struct GearboxProp {};
struct PedestalProp {
    std::uint32_t key = 0;  // pedestal_key: the rise high, the wobble low
};
inline constexpr std::uint8_t kDugClump = 0;
inline constexpr std::uint8_t kPile = 1;
struct DirtProp {
    std::uint8_t kind = kDugClump;
    std::uint8_t stage = 0;  // the clump's part, or the pile's stage
};

// Where the fixed props stand.
inline constexpr std::array<std::array<std::int32_t, 3>, 2> kToyBoxPlaces = {{{500, -600, 600}, {-400, -400, 600}}};
inline constexpr std::array<std::int32_t, 3> kGearboxPlace = {-100, 0, 1700};
inline constexpr std::array<std::int32_t, 3> kPilePlace = {2037, 0, 849};
// The scene event whose wait the pedestal's rise ends.
inline constexpr std::uint8_t kPedestalEvent = 50;

// The chests of the eight slots (TAKA.TMD: the chest turned by its facing,
// the lid moved by the slot's lid offset), textured from the data set's VRAM.
// A chest prop of a slot past the eight is dropped with a trace line.
struct ChestSystem {
    puppet::TextureCache cache;
    Status operator()(engine::World& world);
};

// The boulder while present (IWA.TMD at its place, rolled about x), textured
// from its own VRAM.
struct BoulderSystem {
    puppet::TextureCache cache;
    Status operator()(engine::World& world);
};

// The toy boxes while present (BIGBOX.TMD and SMABOX.TMD at their places, the
// lid turned about x); while the props show the selected lid opens a step a
// frame.
struct ToyBoxSystem {
    puppet::TextureCache cache;
    Status operator()(engine::World& world);
};

// The gearbox (GAND.TMD) while the map's gearbox byte is set.
struct GearboxSystem {
    puppet::TextureCache cache;
    Status operator()(engine::World& world);
};

// The pedestal (ABOX.TMD at (wobble, 0, rise)) while the map has one; while
// it rises it climbs and wobbles a step a frame, and once at the top it ends
// a script's wait for scene event 50.
struct PedestalSystem {
    puppet::TextureCache cache;
    Status operator()(engine::World& world);
};

// The dug clump (DOSYA.TMD or HAKO.TMD, the dig part) ahead of the partner
// while digging is on, rebuilt every frame as the partner moves; the pile
// (T_YAMA.TMD) at its place, scaled by the data set's pile count from 6 on.
struct DirtSystem {
    puppet::TextureCache clump_cache;
    puppet::TextureCache pile_cache;
    Status operator()(engine::World& world);
};

struct ChestViewPlugin {
    void build(engine::App& app) const;
};

}  // namespace kq::chest_view
