#pragma once
// The screen side of a training session: the symbols under the slot
// machine's line packed into one word, the slot image (the window's outline
// while it opens or closes, else its frame and the three reels) and the
// burst pool's life on screen (the bursts age, are freed after their life
// and are handed to the training effect engine's ring entries, which it
// turns into sprites and dots).

#include <array>
#include <cstdint>
#include <vector>

#include "base/error.hpp"
#include "formats/effects/efe_engine.hpp"
#include "formats/psx/vram.hpp"
#include "formats/state/training.hpp"
#include "formats/state/training_slots.hpp"

namespace kq::training_view {

// The symbols of the reels `reels[j]` at the stops `stops[j]`: the first in
// bits 0..7, the second in bits 8..15, the third in bits 16..23. A stop
// above 12 or a reel above 2 reads symbol 0.
std::uint32_t slot_kinds(const std::array<std::uint8_t, 3>& stops,
                         const std::array<std::uint8_t, 3>& reels = {0, 1, 2});

// The three symbols of a packed word, first first.
constexpr std::array<std::uint8_t, 3> unpack_kinds(std::uint32_t word) {
    return {static_cast<std::uint8_t>(word), static_cast<std::uint8_t>(word >> 8),
            static_cast<std::uint8_t>(word >> 16)};
}

}  // namespace kq::training_view

namespace kq::training_slots {

// Where the slot machine's images lie in the VRAM (one 4-bit page and one
// palette; to be confirmed on a real disc): the frame, 164 x 90, at (0, 0)
// of the page, and the symbol sheet, 32 x 32 a symbol, at u = 192 with
// symbol kind k at row (k - 1) x 32.
inline constexpr std::uint16_t kSlotPage = 28;             // x 768, y 256, 4-bit
inline constexpr std::uint16_t kSlotClut = 489 << 6 | 48;  // x 768, y 489
inline constexpr std::int32_t kFrameWidth = 164;
inline constexpr std::int32_t kFrameHeight = 90;
inline constexpr std::uint16_t kFrameSource = 0;  // u 0, v 0
inline constexpr std::uint8_t kSymbolSheetU = 192;
inline constexpr std::int32_t kSymbolSize = 32;

// The slot image's size and where the reels lie on it: reel i at x = 103 +
// 41 i; the symbol on the line at y = kLineY; symbols are shown only on the
// rows kReelTop..kReelBottom - 1 of the window.
inline constexpr std::int32_t kImageWidth = 320;
inline constexpr std::int32_t kImageHeight = 240;
inline constexpr std::int32_t kFirstReelX = 103;
inline constexpr std::int32_t kReelStep = 41;
inline constexpr std::int32_t kLineY = 62;
inline constexpr std::int32_t kReelTop = 39;
inline constexpr std::int32_t kReelBottom = 117;
inline constexpr std::uint32_t kOutlineColour = 0x808080;

// Whether the window stands open: still, or opened past its last step.
bool window_shown(const SlotMachine& machine);

// The slot image, 320 x 240 RGBA8, transparent where nothing is drawn: the
// outline of the box's rectangle in 0x808080 while the box opens or closes;
// else, while the window stands open, the frame sprite at the box and for
// each reel the four symbols (index + 11 + k) mod 13, k = 0..3, 32 rows
// apart, the third on the line, moved down by the reel's sub-position (a
// turning reel moves by its speed / 64 a frame); nothing otherwise.
Result<std::vector<std::uint8_t>> render(const SlotMachine& machine, const vram::Vram& vram);

}  // namespace kq::training_slots

namespace kq::training {

// One frame of the burst pool: a live burst ages by one and is freed once
// its age reaches its kind's life (19, 22 or 14 frames).
void update_effect_slots(BurstPool& pool);

// The burst pool as the effect engine's four ring entries: a live burst is
// an entry in use at its point with its age as the counter, its kind as the
// shape, its life as the pulse and its colour; a free one is not in use.
void bursts_to_rings(const BurstPool& pool, efe_engine::EfeEngine& engine);

}  // namespace kq::training
