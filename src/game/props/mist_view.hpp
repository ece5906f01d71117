#pragma once
// The mist over the mist maps: one quad just in front of the map camera that
// covers the background view, showing the two drifting layers of the mist
// picture. The fade-in of its palette (scene event 37) ends the script's
// wait for it.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "base/error.hpp"
#include "engine/world.hpp"
#include "formats/effects/mist_layers.hpp"

namespace kq::mist_view {

struct MistLayer {};

// The quad's depth in front of the camera.
inline constexpr double kMistDepth = 80.0;
// The scene event whose wait the fade-in ends.
inline constexpr std::uint8_t kMistEvent = 37;
// The Overworld status bits the mist reads: bit 5 of the first clears maps
// 163 and 220, bit 4 of the second settles the palette at once.
inline constexpr std::uint8_t kMistClearedBit = 0x20;
inline constexpr std::uint8_t kMistSettledBit = 0x10;

// The picture as RGBA8: each 5-bit channel widened to 8 bits, opaque where
// anything was added and fully transparent where nothing was.
std::vector<std::uint8_t> mist_rgba(const mist::MistPicture& picture);

// Every frame: the fade-in steps (ending a script's wait 5/37 on the frame
// it settles); while the props show, the map has mist and mist_shown holds
// for its status bit, the layers follow the scroll's change since the last
// frame and drift every second frame, and the quad shows their new
// picture; otherwise the quad goes. A mesh the engine refuses ends the frame
// with its error.
struct MistSystem {
    std::optional<std::array<std::int32_t, 2>> scroll;  // the scroll offset of the last frame
    std::int32_t frames = 0;
    Status operator()(engine::World& world);
};

}  // namespace kq::mist_view
