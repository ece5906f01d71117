#pragma once
// The egg box of the rebirth after an old-age death: a small box opens in
// the middle of the screen, the player moves the cursor over four eggs with
// Left and Right and takes one with Cross, and the box closes again. Also
// the darkening of the partner's palettes while the death scene fades.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "base/bytes.hpp"
#include "base/error.hpp"
#include "formats/psx/vram.hpp"
#include "formats/text/dialogue.hpp"

namespace kq::yova_view {

inline constexpr std::uint16_t kPadRight = 0x2000;
inline constexpr std::uint16_t kPadLeft = 0x8000;
inline constexpr std::uint16_t kPadCross = 0x40;

// Bits of EggBox::step's result: a sound is asked (its number in bits
// 8..15), the pad was taken, the box has closed.
inline constexpr std::uint32_t kEggSound = 1;
inline constexpr std::uint32_t kEggInput = 1u << 16;
inline constexpr std::uint32_t kEggDone = 1u << 24;

// The texture page of the egg and cursor sprites.
inline constexpr std::uint16_t kEggPage = 5;

struct EggBox {
    std::uint32_t state = 0;                             // 0 closed, 1 open, 2 done
    std::array<std::int32_t, 4> rect{152, 112, 16, 16};  // x, y, width, height
    bool closing = false;
    std::uint8_t step = 0;     // animation step 0..4 (5: open)
    std::uint32_t cursor = 0;  // the egg under the cursor, the chosen egg at the end
    bool animating = false;
    std::array<std::int32_t, 4> frame_rect{};  // left, top, right, bottom of the outline drawn this frame
    std::uint32_t last_pad = 0;
    bool finished = false;

    bool operator==(const EggBox&) const = default;

    // A box that starts opening.
    static EggBox open();
    // One frame with the pad word.
    std::uint32_t step_pad(std::uint32_t pad);
    // The box as a 320 x 240 RGBA8 picture; the egg sprites and the cursor
    // come from the VRAM, the window from its corner pieces.
    Result<dialogue::Bytes> render(const vram::Vram& vram, const std::optional<dialogue::WindowCorners>& corners) const;
};

// The outline s quarters of the way from the start rectangle to the open
// box (left, top, right, bottom).
std::array<std::int32_t, 4> egg_box_outline(std::int32_t s);

// The 15-bit colours with each channel scaled by (255 - fade) / 255; bit 15
// is kept, and set on every colour when fade is not 0.
std::vector<std::uint16_t> scaled_palette(std::span<const std::uint16_t> colours, std::uint8_t fade);

}  // namespace kq::yova_view
