#pragma once
// The battle's big caption: the home points of its 155 tiles and its camera,
// read from the battle overlay BTL_REL.BIN; the tiles' two animations (they
// slide in to spell the caption, later fly apart tumbling) and their drawing
// from the emulated VRAM.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "base/error.hpp"
#include "formats/battle/battle.hpp"
#include "formats/psx/gte.hpp"
#include "formats/psx/vram.hpp"
#include "formats/text/dialogue.hpp"

namespace kq::battle_text {

inline constexpr std::uint32_t kOverlayBase = 0x80052ae0;
inline constexpr std::uint32_t kCameraAddress = 0x8007b6fc;  // 32 bytes
inline constexpr std::uint32_t kHomesAddress = 0x8007b71c;   // 155 records of 4 bytes
inline constexpr std::size_t kPieceCount = 155;

struct HomePoint {
    std::int16_t x = 0;
    std::int16_t y = 0;

    bool operator==(const HomePoint&) const = default;
};

struct BattleText {
    std::array<HomePoint, kPieceCount> homes{};
    std::array<std::int32_t, 9> matrix{};       // 4.12 fixed point, row by row
    std::array<std::int32_t, 3> translation{};  // tx, ty, tz

    bool operator==(const BattleText&) const = default;
};

// Reads the camera, then the home table, of the whole battle overlay; an
// overlay too short for either fails with "0x{:08x} outside BTL_REL.BIN".
Result<BattleText> load(std::span<const std::uint8_t> overlay);

// ---------------------------------------------------------------------------
// The tiles and their animation

struct TextPiece {
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::int16_t vx = 0;  // scatter velocity; 0 and 0 once the tile has left the screen
    std::int16_t vy = 0;
    std::int16_t angle_x = 0;  // tumble, 4096 a turn
    std::int16_t angle_y = 0;
    std::int16_t angle_z = 0;
    std::int8_t speed = 0;  // sliding in, pixels a frame
    std::uint8_t index = 0;
    std::uint8_t trail = 0;  // the speed trail's length, 24 at the start
    std::uint8_t kind = 0;   // 0..2: the texel cell and the tumble axes

    bool operator==(const TextPiece&) const = default;
};

inline constexpr std::uint32_t kScatterMode = 1;

struct TextPieces {
    std::array<TextPiece, kPieceCount> pieces{};
    std::uint32_t mode = 0;  // kScatterMode: fly apart; anything else: slide in
    bool done = false;
    std::uint8_t counter = 0;  // the colour cycle once every tile has landed

    bool operator==(const TextPieces&) const = default;
};

struct ScreenPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;

    bool operator==(const ScreenPoint&) const = default;
};

// Corners in the order top-left, top-right, bottom-left, bottom-right.
using Quad = std::array<ScreenPoint, 4>;

// One frame's drawing of one tile, with its trail.
struct TextItem {
    bool trail = false;
    Quad trail_corners{};
    std::int32_t trail_u = 0;
    std::int32_t trail_width = 0;  // negative: the strip mirrored
    Quad corners{};
    std::uint8_t kind = 0;

    bool operator==(const TextItem&) const = default;
};

struct Frame {
    std::vector<TextItem> items;
    std::uint16_t clut = 0;
};

// A camera-space point on the screen (relative to its centre), at a
// projection distance of 512; a depth below 2 counts as 1.
ScreenPoint project(const BattleText& text, std::int32_t x, std::int32_t y, std::int32_t z);
// The four corners (x, y) at depth 0.
Quad project_rect(const BattleText& text, const std::array<ScreenPoint, 4>& corners);
// The tile's corner (cx, cy, 0) turned by `rotation` (4.12 rows), moved by
// (x - 4, y - 6, 0) and projected.
ScreenPoint project_corner(const BattleText& text, const gte::FixedMatrix& rotation, std::int32_t cx, std::int32_t cy,
                           std::int32_t x, std::int32_t y);

// The 155 tiles ready to slide in from both sides, each on its home row
// with a speed, a kind and a scatter velocity drawn from `rng`.
TextPieces scatter_pieces(const BattleText& text, battle::RngCell& rng);

// One frame of the animation of `pieces`: the tiles' draw items and the
// palette word; sets the done flag once every tile has landed (sliding in)
// or left the screen (flying apart).
Frame piece_primitives(TextPieces& pieces, const BattleText& text);

// ---------------------------------------------------------------------------
// Drawing

// The page of the tiles' texels (VRAM (896, 256)); to be checked on a real
// disc.
inline constexpr std::uint16_t kTextPage = 30;
// Corners are shifted by this much onto the canvas.
inline constexpr std::int32_t kShiftX = 162;
inline constexpr std::int32_t kShiftY = 122;

// Maps the texel rectangle (u0, v0)-(u1, v1) onto the quad's two triangles
// (0, 1, 2) and (1, 2, 3), corners already on the canvas, sampling page
// kTextPage through `clut`; texel 0 is transparent. Triangles of (near) no
// area are skipped.
Status draw_quad(dialogue::Canvas& canvas, const vram::Vram& vram, const Quad& quad, std::uint16_t clut,
                 std::int32_t u0, std::int32_t v0, std::int32_t u1, std::int32_t v1);

// Clears every pixel under the items' tiles to transparent, last item first.
void cut_out(dialogue::Canvas& canvas, std::span<const TextItem> items);

// The frame's caption: the cut-out pass, then every item last first, its
// trail and its tile.
Result<std::vector<std::uint8_t>> draw(const vram::Vram& vram, std::span<const TextItem> items, std::uint16_t clut);

}  // namespace kq::battle_text
