/*
 * Runs a small box for choosing an egg, and shades palettes. A box from open starts at step 0;
 * step_pad, called once a frame, widens the outline, reads the pad once the box stands open, and
 * after Cross walks the outline back until it returns kEggDone. render only reads what the last
 * step_pad left: the outline while animating is set, else the window with eggs and cursor.
 * scaled_palette does not depend on the box.
 */
#include "formats/story/egg_box.hpp"

#include <algorithm>

namespace kq::yova_view {
namespace {

constexpr std::array<std::int32_t, 4> kStart{152, 112, 16, 16};
constexpr std::array<std::int32_t, 4> kOpen{76, 50, 168, 80};
constexpr std::array<std::uint32_t, 4> kEggColumn{0, 2, 3, 1};  // the sprite of each egg in the sheet
constexpr std::uint16_t kEggClut = 31496;
constexpr std::uint16_t kCursorClut = 31752;

std::uint32_t sound(std::uint8_t number) { return kEggSound | std::uint32_t{number} << 8; }

}  // namespace

std::array<std::int32_t, 4> egg_box_outline(std::int32_t s) {
    const std::array<std::int32_t, 4> from{kStart[0], kStart[1], kStart[0] + kStart[2], kStart[1] + kStart[3]};
    const std::array<std::int32_t, 4> to{kOpen[0], kOpen[1], kOpen[0] + kOpen[2], kOpen[1] + kOpen[3]};
    std::array<std::int32_t, 4> out{};
    // At s = 1 the corners are 133, 97, 187 and 128; the division cuts toward zero, so the top
    // moves by 15, not 15.5.
    for (std::size_t i = 0; i < 4; ++i) out[i] = from[i] + (to[i] - from[i]) * s / 4;
    return out;
}

EggBox EggBox::open() {
    EggBox box;
    box.state = 1;
    box.rect = kStart;
    box.step = 0;
    box.cursor = 0;
    return box;
}

std::uint32_t EggBox::step_pad(std::uint32_t pad) {
    const std::uint32_t edges = pad & ~last_pad;
    // Kept up in the opening and closing calls too, so a button held since the box was opening
    // gives no edge once input is read.
    last_pad = pad;
    if (closing) {
        // closing stays set and step stays 0, so any later call returns kEggDone again.
        if (step == 0) {
            finished = true;
            animating = false;
            return kEggDone;
        }
        step = static_cast<std::uint8_t>(std::min(step - 1, 4));
        animating = true;
        frame_rect = egg_box_outline(step);
        return 0;
    }
    if (state != 1) return 0;
    // Five calls show steps 0..4 and ignore the pad; step 5 lets the sixth read it.
    if (step <= 4) {
        frame_rect = egg_box_outline(step);
        animating = true;
        step = static_cast<std::uint8_t>(step + 1);
        return 0;
    }
    animating = false;
    rect = kOpen;
    // One button counts per frame: Right goes before Left, and Left before Cross. A cursor move
    // returns 0x10201, sound 2 with kEggInput.
    if (edges & kPadRight) {
        cursor = (cursor + 1) % 4;
        return sound(2) | kEggInput;
    }
    if (edges & kPadLeft) {
        cursor = (cursor + 3) % 4;
        return sound(2) | kEggInput;
    }
    if (edges & kPadCross) {
        closing = true;
        step = 4;
        animating = true;
        frame_rect = egg_box_outline(4);
        return sound(3) | kEggInput;
    }
    return 0;
}

Result<dialogue::Bytes> EggBox::render(const vram::Vram& vram,
                                       const std::optional<dialogue::WindowCorners>& corners) const {
    dialogue::Canvas canvas(320, 240);
    if (animating) {
        dialogue::draw_outline(canvas, frame_rect[0], frame_rect[1], frame_rect[2], frame_rect[3]);
    } else if (state == 1 && !closing && step > 4) {
        dialogue::draw_window(canvas, {rect[0], rect[1], rect[2], rect[3]}, corners, 0, true);
        const std::int32_t cx = rect[0] + rect[2] / 2;
        const std::int32_t cy = rect[1] + rect[3] / 2;
        for (std::uint32_t i = 0; i < 4; ++i) {
            // With the box open cx is 160, so the eggs are centred at 106, 142, 178 and 214.
            const std::int32_t x = cx + 36 * static_cast<std::int32_t>(i) - 54;
            const auto u = static_cast<std::uint16_t>(96 + 32 * kEggColumn[i]);
            // Adding 64 to a palette id moves one VRAM row down, so each egg has a row of its own.
            KQ_CHECK(dialogue::blit_vram_sprite(canvas, vram, kEggPage, static_cast<std::uint16_t>(kEggClut + 64 * i),
                                                {x - 16, cy - 8, 32, 16}, u, 0x808080));
        }
        const std::int32_t x = cx + 36 * static_cast<std::int32_t>(cursor) - 54;
        KQ_CHECK(dialogue::blit_vram_sprite(canvas, vram, kEggPage, kCursorClut, {x - 20, cy - 10, 40, 20},
                                            static_cast<std::uint16_t>(96 | 32 << 8), 0x808080));
    }
    return dialogue::canvas_to_rgba8(canvas);
}

std::vector<std::uint16_t> scaled_palette(std::span<const std::uint16_t> colours, std::uint8_t fade) {
    std::vector<std::uint16_t> out;
    out.reserve(colours.size());
    const std::uint32_t keep = 255u - fade;
    for (const std::uint16_t c : colours) {
        std::uint32_t v = c & 0x8000u;
        for (const std::uint32_t shift : {0u, 5u, 10u}) v |= (((c >> shift) & 31u) * keep / 255u) << shift;
        // The PlayStation does not draw a texel of 0x0000; with bit 15 set, a colour darkened to
        // black is still drawn.
        if (fade != 0) v |= 0x8000u;
        out.push_back(static_cast<std::uint16_t>(v));
    }
    return out;
}

}  // namespace kq::yova_view
