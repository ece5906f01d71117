#pragma once
// The two pictures of the field's closing sequences: the iris mask, black
// with a round hole that closes on a point of the view, and the lives box,
// a row of life icons with the one being lost blinking.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "base/error.hpp"
#include "formats/psx/vram.hpp"
#include "formats/story/lives_box.hpp"
#include "formats/text/dialogue.hpp"

namespace kq::murd_view {

inline constexpr std::uint32_t kWidth = 320;
inline constexpr std::uint32_t kHeight = 240;
inline constexpr std::uint16_t kIrisPage = 221;
inline constexpr std::uint16_t kIrisClut = 31168;

// The iris mask, 320 x 240 RGBA8 black with an alpha channel: centre
// (cx, cy) in view pixels, e the half-size of the open square, f the radius
// of the round hole, g the inset of the square. The base alpha and the
// hole's 64 x 64 falloff come from the VRAM.
Result<dialogue::Bytes> iris_mask(const vram::Vram& vram, std::int32_t cx, std::int32_t cy, std::int32_t e,
                                  std::int32_t f, std::int32_t g);

// The source picture of the box: 112 x 24 RGBA texels, the box's 64 x 24
// frame and the two 24 x 24 icons (alive, lost).
struct LifeSource {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::span<const std::uint8_t> rgba;
};

// The box as drawn this frame, read from the lives box: the outline while
// it slides, else its frame and max(n + 1, 3) icons once it is out.
struct LivesPicture {
    bool outline_only = false;
    std::array<std::int32_t, 4> corners{};  // left, top, right, bottom
    bool hidden = true;
    bool begun = false;
    std::uint32_t lives = 0;
    std::int32_t blink = 0;
    std::optional<std::vector<std::uint8_t>> text;  // the box has no text of its own
    std::array<std::int32_t, 2> text_at{75, 80};
};
LivesPicture lives_picture(const scene_view::LivesBox& box);

// The 320 x 240 picture as a canvas; fails when the source is smaller than 112 x 24.
Result<dialogue::Canvas> lives_box_canvas(const LivesPicture& picture, const LifeSource& source);

}  // namespace kq::murd_view
