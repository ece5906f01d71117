#pragma once
// The mood bubble's life over the partner's head: the request rule that picks
// a kind from the partner's condition bits and keeps a bubble up for a
// while, the 51-frame animation (grow and rise, bob, fly off), and the
// software drawing of the bubble into a 320 x 240 RGBA8 picture from the
// emulated VRAM. Also the two-half framing path a story scene moves its
// camera along.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "base/error.hpp"
#include "formats/psx/gte.hpp"
#include "formats/psx/vram.hpp"
#include "formats/script/bubble.hpp"

namespace kq::bubble {

inline constexpr std::uint8_t kNoKind = 255;
inline constexpr std::int32_t kImageWidth = 320;
inline constexpr std::int32_t kImageHeight = 240;
// The bits that hide the bubble when they are all the partner shows.
inline constexpr std::uint32_t kHideBits = 0x10;
// A new kind waits until this many frames have passed since the last start;
// past the second the last kind may start again.
inline constexpr std::int16_t kHoldFrames = 50;
inline constexpr std::int16_t kForgetFrames = 59;
inline constexpr std::int16_t kLastFrame = 50;  // the frame the bubble flies off

struct MoodBubble {
    bool shown = false;
    std::uint8_t kind = 0;         // 0..7
    std::uint8_t frame = 0;        // index into the kind's frame list
    std::uint16_t scale = 0;       // 4096 = 1.0
    std::int16_t timer = 0;        // frames since the bubble started
    std::int16_t frame_timer = 0;  // frames on the current list entry
    std::int16_t base_y = 0;
    std::int16_t y = 0;  // world units above the anchor point (negative is up)
    std::int16_t hold = 0;
    std::uint8_t last_kind = kNoKind;

    // One request with the partner's condition bits and its kind's height:
    // starts the kind the bits ask for once the hold is over, hides the
    // bubble on exactly kHideBits, otherwise counts the hold on.
    void request(std::uint32_t condition, std::uint8_t height);
    // One frame of a shown bubble; it hides once its animation is over.
    void tick(const BubbleAssets& assets);

    bool operator==(const MoodBubble&) const = default;
};

// One animation step: scale and y for the timer, then the frame list moves
// on. False once the timer is past kLastFrame (nothing changes then).
bool animate(MoodBubble& bubble, const BubbleAssets& assets);

// Where the bubble shows: the anchor's screen point, its view depth and the
// camera's focal length; on_screen when the point lies within 320 x 240.
struct Placement {
    double x = 0;
    double y = 0;
    double depth = 0;
    double focal = 0;
    bool on_screen = false;

    bool operator==(const Placement&) const = default;
};

// A 320 x 240 RGBA8 picture, rows top to bottom.
using Picture = std::vector<std::uint8_t>;

// The timer below which the bubble's symbol shows over the balloon.
inline constexpr std::int16_t kSymbolFrames = 51;

// The bubble drawn at its placement: the balloon, and while the timer is
// below 51 the symbol of the current frame over it (a bubble close to the
// camera is pushed back first). An empty picture at a depth of 512 or less
// or of 65536 or more. A VRAM sample that fails ends the drawing with its
// error.
Result<Picture> render(const BubbleAssets& assets, const MoodBubble& bubble, const Placement& placement,
                       const vram::Vram& vram);

// Draws one sprite at (x, y) (its anchor there), `factor` screen pixels a
// texel, sampled from VRAM through its texture page and CLUT; texel 0 is
// left out, the others overwrite the picture. Nothing for a factor of 0 or
// less. A picture smaller than 320 x 240 x 4 bytes is refused.
Status draw_sprite(std::span<std::uint8_t> picture, const SpriteRecord& sprite, double x, double y, double factor,
                   const vram::Vram& vram);

// The framing path's record: the height e of the figure, the screen start
// (x0, y0), the point P, the start position S and the value r it starts
// from; the path writes the screen point (u, w), P, the position Q and r.
struct RiseRecord {
    std::int32_t height = 0;
    std::int32_t x0 = 0;
    std::int32_t y0 = 0;
    gte::Vec3 point{};  // P
    gte::Vec3 start{};  // S
    std::int32_t r = 0;
    std::int32_t u = 0;
    std::int32_t w = 0;
    gte::Vec3 position{};  // Q

    bool operator==(const RiseRecord&) const = default;
};

struct RiseGoal {
    gte::Vec3 position{};  // G
    std::int16_t heading = 0;
};

// Frame c of the window [a, b]: the first half moves Q from S to the goal
// (raised by half the height) and the screen point to the centre; the
// second half holds Q there and moves P toward a point behind and above the
// goal at a distance of 5e + 1200, r toward 1000 and w down a little.
// Nothing happens outside the window. Divisions truncate.
void frame_rise(RiseRecord& record, const RiseGoal& goal, std::int32_t a, std::int32_t b, std::int32_t c);

}  // namespace kq::bubble
