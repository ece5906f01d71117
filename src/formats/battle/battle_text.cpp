/*
 * Animates a text built from small tiles and draws it into an RGBA picture. load reads the camera
 * and the tiles' home points, scatter_pieces gives each tile a random start and velocity, and
 * piece_primitives turns the current state into projected quads while moving it on by one frame.
 * Depending on the mode, tiles either slide to their homes behind shrinking trails or tumble
 * outwards until they leave the screen. draw then rasterises a frame's items with texels from
 * video memory. Call piece_primitives once per shown frame, since each call changes the pieces.
 */
#include "formats/battle/battle_text.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/bytes.hpp"
#include "formats/psx/exe.hpp"

namespace kq::battle_text {

namespace {

// Asks for the whole range of n bytes at once, so load can index from the pointer without further
// checks. The pointer refers to the caller's overlay bytes and must not outlive them.
Result<const std::uint8_t*> at(std::span<const std::uint8_t> overlay, std::uint32_t address, std::uint64_t n) {
    const auto range = exe::overlay_address_range({.load_address = kOverlayBase, .bytes = overlay}, address, n);
    if (!range) return invalid_data("0x{:08x} outside BTL_REL.BIN", address);
    return range->data();
}

}  // namespace

Result<BattleText> load(std::span<const std::uint8_t> overlay) {
    BattleText t;
    KQ_TRY(const std::uint8_t* camera, at(overlay, kCameraAddress, 32));
    for (std::size_t i = 0; i < 9; ++i) t.matrix[i] = static_cast<std::int16_t>(bytes::le16(camera + 2 * i));
    // The nine 16-bit matrix entries end at byte 18; the translation starts at 20, on a 4-byte
    // boundary.
    for (std::size_t i = 0; i < 3; ++i) t.translation[i] = static_cast<std::int32_t>(bytes::le32(camera + 20 + 4 * i));
    KQ_TRY(const std::uint8_t* homes, at(overlay, kHomesAddress, 4 * kPieceCount));
    for (std::size_t i = 0; i < kPieceCount; ++i) {
        t.homes[i] = {static_cast<std::int16_t>(bytes::le16(homes + 4 * i)),
                      static_cast<std::int16_t>(bytes::le16(homes + 4 * i + 2))};
    }
    return t;
}

namespace {

constexpr std::uint16_t kClutRow = 488;
constexpr std::int32_t kTrailU = 134;
// The mirrored trail starts at the right end and has a negative width: 158 down to 134 covers the
// same texels as 134 up to 158, reversed.
constexpr std::int32_t kMirroredTrailU = 158;
constexpr std::int32_t kTrailWidth = 24;
constexpr std::int32_t kCellV = 128;

std::int32_t clamp32(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

// A PlayStation palette word holds the row above six bits of x in steps of 16, so the 16 means x =
// 256. Row 488 gives 31248.
std::uint16_t clut_word(std::uint32_t row) { return static_cast<std::uint16_t>(row * 64 + 16); }

struct Vertex {
    double x, y, u, v;
};

// Every pixel whose centre lies inside the triangle (on the canvas), with
// its interpolated texel coordinates.
template <typename Visit>
Status raster_triangle(const dialogue::Canvas& canvas, const Vertex& a, const Vertex& b, const Vertex& c,
                       Visit&& visit) {
    const double det = (b.y - c.y) * (a.x - c.x) + (c.x - b.x) * (a.y - c.y);
    // The determinant is twice the signed area. A triangle without area, such as that of a trail
    // of length 0, draws nothing and would otherwise divide by zero.
    if (std::abs(det) < 1e-9) return {};
    // The box is cut to the canvas before the loops, so corners projected far outside cost no time
    // and visit never gets a pixel off the canvas.
    const double x0 = std::max(0.0, std::floor(std::min({a.x, b.x, c.x})));
    const double y0 = std::max(0.0, std::floor(std::min({a.y, b.y, c.y})));
    const double x1 = std::min<double>(canvas.width - 1, std::ceil(std::max({a.x, b.x, c.x})));
    const double y1 = std::min<double>(canvas.height - 1, std::ceil(std::max({a.y, b.y, c.y})));
    if (x0 > x1 || y0 > y1) return {};
    constexpr double kEdge = -1e-9;
    for (auto py = static_cast<std::int64_t>(y0); py <= static_cast<std::int64_t>(y1); ++py) {
        for (auto px = static_cast<std::int64_t>(x0); px <= static_cast<std::int64_t>(x1); ++px) {
            const double x = static_cast<double>(px) + 0.5;
            const double y = static_cast<double>(py) + 0.5;
            // Dividing by the signed determinant makes the weights positive inside for either
            // winding, so tumbling tiles are drawn from both sides.
            const double l1 = ((b.y - c.y) * (x - c.x) + (c.x - b.x) * (y - c.y)) / det;
            const double l2 = ((c.y - a.y) * (x - c.x) + (a.x - c.x) * (y - c.y)) / det;
            const double l3 = 1.0 - l1 - l2;
            // The small tolerance keeps pixels whose centre lies on an edge. On the diagonal
            // shared by a quad's two triangles, such a pixel is visited twice rather than left as
            // a gap.
            if (l1 < kEdge || l2 < kEdge || l3 < kEdge) continue;
            KQ_CHECK(visit(static_cast<std::uint32_t>(px), static_cast<std::uint32_t>(py),
                           l1 * a.u + l2 * b.u + l3 * c.u, l1 * a.v + l2 * b.v + l3 * c.v));
        }
    }
    return {};
}

std::array<Vertex, 4> on_canvas(const Quad& quad) {
    std::array<Vertex, 4> out{};
    for (std::size_t i = 0; i < 4; ++i) {
        // Added in 64 bits because project can return the extreme 32-bit values, where adding the
        // shift might overflow.
        out[i].x = static_cast<double>(std::int64_t{quad[i].x} + kShiftX);
        out[i].y = static_cast<double>(std::int64_t{quad[i].y} + kShiftY);
    }
    return out;
}

// Keeps a texel inside the half-open range between a and b, given in either order. For 158 and 134
// the result stays within 134 to 157, so rounding at an edge cannot pick up the neighbouring texel
// column.
std::int32_t texel_in(double t, std::int32_t a, std::int32_t b) {
    const std::int32_t lo = std::min(a, b);
    const std::int32_t hi = std::max(a, b) - 1;
    if (hi < lo) return lo;
    return static_cast<std::int32_t>(std::clamp(std::floor(t), static_cast<double>(lo), static_cast<double>(hi)));
}

Quad tile_quad(const BattleText& text, const TextPiece& p) {
    const std::int32_t x = p.x;
    const std::int32_t y = p.y;
    // Corners go top left, top right, bottom left, bottom right, the order in which draw_quad
    // assigns its texture coordinates.
    return project_rect(text, {{{x, y}, {x + 8, y}, {x, y + 12}, {x + 8, y + 12}}});
}

}  // namespace

ScreenPoint project(const BattleText& text, std::int32_t x, std::int32_t y, std::int32_t z) {
    const auto& m = text.matrix;
    const auto row = [&](std::size_t r) {
        // Matrix entries are fixed point with 4096 as 1, hence the shift by 12; the 64-bit terms
        // keep the products from overflowing.
        return (std::int64_t{m[3 * r]} * x + std::int64_t{m[3 * r + 1]} * y + std::int64_t{m[3 * r + 2]} * z) >> 12;
    };
    std::int64_t depth = row(2) + text.translation[2];
    // Points at or behind the eye get depth 1, which avoids dividing by zero and flipping the
    // picture. In the normal case an x of 100 at depth 1024 gives 100 * 512 / 1024 = 50.
    if (depth < 2) depth = 1;
    const std::int64_t sx = (row(0) + text.translation[0]) * 512 / depth;
    const std::int64_t sy = (row(1) + text.translation[1]) * 512 / depth;
    return {clamp32(sx), clamp32(sy)};
}

Quad project_rect(const BattleText& text, const std::array<ScreenPoint, 4>& corners) {
    Quad out{};
    for (std::size_t i = 0; i < 4; ++i) out[i] = project(text, corners[i].x, corners[i].y, 0);
    return out;
}

ScreenPoint project_corner(const BattleText& text, const gte::FixedMatrix& rotation, std::int32_t cx, std::int32_t cy,
                           std::int32_t x, std::int32_t y) {
    // The corner is turned about the tile's own middle and only then moved to its place, so the
    // tile spins instead of circling the origin. Its z is 0, so the third matrix column is not
    // needed.
    const auto turned = [&](std::size_t r) {
        return (std::int64_t{rotation.m[r][0]} * cx + std::int64_t{rotation.m[r][1]} * cy) >> 12;
    };
    return project(text, clamp32(turned(0) + x - 4), clamp32(turned(1) + y - 6), clamp32(turned(2)));
}

TextPieces scatter_pieces(const BattleText& text, battle::RngCell& rng) {
    TextPieces out;
    for (std::size_t k = 0; k < kPieceCount; ++k) {
        TextPiece& p = out.pieces[k];
        p = TextPiece{};
        p.index = static_cast<std::uint8_t>(k);
        p.trail = 24;
        p.kind = static_cast<std::uint8_t>(rng.next() / 10923);
    }
    // A second full pass replaces the running index with a random byte. Merging it with the loop
    // above would change the order of the draws, and with it every kind and index.
    for (TextPiece& p : out.pieces) p.index = static_cast<std::uint8_t>(rng.next());
    for (std::size_t k = 0; k < kPieceCount; ++k) {
        TextPiece& p = out.pieces[k];
        const HomePoint home = text.homes[k];
        rng.next();
        // The direction comes from bit 30 of the raw state just after the draw, not from the value
        // returned.
        const std::int32_t f = (rng.state >> 30) & 1u ? 1 : -1;
        const std::uint32_t r1 = rng.next();
        // The draw picks 0, 32 or 64, and the exclusive or with 0xE0 turns these into -32, -64 or
        // -96 as signed bytes. Multiplied by f, the speed points against the side the tile starts
        // on, so it moves towards the middle.
        p.speed = static_cast<std::int8_t>(static_cast<std::int8_t>((r1 / 10923) * 32 ^ 0xE0) * f);
        const std::int32_t r2 = rng.next();
        const std::int32_t side = k < 51 ? 500 : (k < 101 ? 600 : 700);
        // Tiles start about 500, 600 or 700 units out, varied by -50 to 49, so later groups have
        // farther to travel. With f = 1, tile 0 starts between 450 and 549.
        p.x = static_cast<std::int16_t>((r2 * 100 >> 15) + side * f - 50);
        p.y = home.y;
        const std::int32_t r3 = rng.next();
        // g runs from 8 to 12, so the scatter velocity is 1 to 1.5 times the home position,
        // pointing away from the origin: a home x of 40 gives 40 to 60 per frame.
        const std::int32_t g = ((r3 * 5) >> 15) | 8;
        p.vx = static_cast<std::int16_t>(g * home.x / 8);
        p.vy = static_cast<std::int16_t>(g * home.y / 8);
        p.angle_x = p.angle_y = p.angle_z = 0;
    }
    return out;
}

Frame piece_primitives(TextPieces& pieces, const BattleText& text) {
    Frame frame;
    frame.items.reserve(kPieceCount);
    if (pieces.mode == kScatterMode) {
        std::size_t gone = 0;
        static constexpr std::array<ScreenPoint, 4> kCorners = {{{-4, -6}, {4, -6}, {-4, 6}, {4, 6}}};
        for (TextPiece& p : pieces.pieces) {
            // Zero velocity is the mark of a tile that has left; it yields no item but is still
            // counted.
            if (p.vx == 0 && p.vy == 0) {
                ++gone;
                continue;
            }
            const gte::FixedMatrix rotation = gte::rot_matrix(gte::AngleTriple::of(p.angle_x, p.angle_y, p.angle_z));
            TextItem item;
            for (std::size_t i = 0; i < 4; ++i) {
                item.corners[i] = project_corner(text, rotation, kCorners[i].x, kCorners[i].y, p.x, p.y);
            }
            // Adds a sixteenth of a 4096-unit turn. Wrapping in 16 bits does no harm, because
            // 65536 is a whole number of turns.
            const auto turn = [](std::int16_t& a) { a = static_cast<std::int16_t>(a + 256); };
            if (p.kind == 0) {
                turn(p.angle_x);
                turn(p.angle_y);
            } else if (p.kind == 1) {
                turn(p.angle_y);
                turn(p.angle_z);
            } else {
                turn(p.angle_x);
                turn(p.angle_z);
            }
            item.kind = p.kind;
            const ScreenPoint first = item.corners[0];
            frame.items.push_back(item);
            // Checked after the item is queued, so the tile is still shown in this frame and
            // disappears from the next.
            if (first.x < -180 || first.x > 180 || first.y < -140 || first.y > 140) p.vx = p.vy = 0;
            p.x = static_cast<std::int16_t>(p.x + p.vx);
            p.y = static_cast<std::int16_t>(p.y + p.vy);
        }
        // Tiles stopped in this very call are not counted yet, so done is set one call later, with
        // a frame that has no items.
        if (gone == kPieceCount) pieces.done = true;
        frame.clut = clut_word(kClutRow);
        return frame;
    }

    // Taken before the tiles move, so the call in which the last trail reaches 0 still counts as
    // not landed; the next one drops the trails.
    const bool landed =
        std::all_of(pieces.pieces.begin(), pieces.pieces.end(), [](const TextPiece& p) { return p.trail == 0; });
    std::uint32_t row = kClutRow;
    if (landed) {
        // Once landed, the palette row changes every two frames: counters 0 to 5 give rows 488,
        // 488, 489, 489, 490, 490. The or works as an addition because the low three bits of 488
        // are clear.
        row = kClutRow | ((pieces.counter % 6u) >> 1);
        ++pieces.counter;
        pieces.done = true;
    }
    for (std::size_t k = 0; k < kPieceCount; ++k) {
        TextPiece& p = pieces.pieces[k];
        const std::int32_t hx = text.homes[k].x;
        if (p.x == hx) {
            // The trail shrinks only after the tile is home, from 24 to 0 in six frames.
            p.trail = p.trail >= 4 ? static_cast<std::uint8_t>(p.trail - 4) : 0;
        } else {
            std::int32_t x = std::int32_t{p.x} + p.speed;
            // Stops an overshoot exactly at home: from x 20 at speed -32 with home 0, the sum -12
            // becomes 0. Without this the equality test above could be missed and the trail would
            // never shrink.
            if ((p.speed > 0 && x > hx) || (p.speed < 0 && x < hx)) x = hx;
            p.x = static_cast<std::int16_t>(x);
        }
        TextItem item;
        item.corners = tile_quad(text, p);
        item.kind = p.kind;
        if (!landed) {
            const std::int32_t x = p.x;
            const std::int32_t y = p.y;
            const std::int32_t t = p.trail;
            item.trail = true;
            // The trail lies behind the movement: to the right of a tile going left, and to the
            // left, mirrored, of one going right.
            if (p.speed < 1) {
                item.trail_corners =
                    project_rect(text, {{{x + 8, y}, {x + 8 + t, y}, {x + 8, y + 12}, {x + 8 + t, y + 12}}});
                item.trail_u = kTrailU;
                item.trail_width = kTrailWidth;
            } else {
                item.trail_corners = project_rect(text, {{{x - t, y}, {x, y}, {x - t, y + 12}, {x, y + 12}}});
                item.trail_u = kMirroredTrailU;
                item.trail_width = -kTrailWidth;
            }
        }
        frame.items.push_back(item);
    }
    frame.clut = clut_word(row);
    return frame;
}

Status draw_quad(dialogue::Canvas& canvas, const vram::Vram& vram, const Quad& quad, std::uint16_t clut,
                 std::int32_t u0, std::int32_t v0, std::int32_t u1, std::int32_t v1) {
    std::array<Vertex, 4> q = on_canvas(quad);
    q[0].u = u0, q[0].v = v0;
    q[1].u = u1, q[1].v = v0;
    q[2].u = u0, q[2].v = v1;
    q[3].u = u1, q[3].v = v1;
    const auto plot = [&](std::uint32_t x, std::uint32_t y, double u, double v) -> Status {
        const std::int32_t tu = texel_in(u, u0, u1);
        const std::int32_t tv = texel_in(v, v0, v1);
        KQ_TRY(const std::uint16_t texel,
               vram::sample_texel(vram, kTextPage, clut, static_cast<std::uint32_t>(tu) & 0xffu,
                                  static_cast<std::uint32_t>(tv) & 0xffu));
        // Texel value 0 is transparent on the PlayStation, so the pixel keeps what was drawn
        // before.
        if (texel != 0) canvas.at(x, y) = dialogue::opaque(dialogue::texel_colour(texel));
        return {};
    };
    KQ_CHECK(raster_triangle(canvas, q[0], q[1], q[2], plot));
    KQ_CHECK(raster_triangle(canvas, q[1], q[2], q[3], plot));
    return {};
}

// Clears the area under each tile but not under its trail. The results can be ignored because the
// clearing callback always succeeds.
void cut_out(dialogue::Canvas& canvas, std::span<const TextItem> items) {
    const auto clear = [&](std::uint32_t x, std::uint32_t y, double, double) -> Status {
        canvas.at(x, y) = dialogue::kTransparent;
        return {};
    };
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        const std::array<Vertex, 4> q = on_canvas(it->corners);
        (void)raster_triangle(canvas, q[0], q[1], q[2], clear);
        (void)raster_triangle(canvas, q[1], q[2], q[3], clear);
    }
}

Result<std::vector<std::uint8_t>> draw(const vram::Vram& vram, std::span<const TextItem> items, std::uint16_t clut) {
    dialogue::Canvas canvas(dialogue::kScreenWidth, dialogue::kScreenHeight);
    cut_out(canvas, items);
    // Items are drawn from last to first, so the first one ends up on top. Within an item the
    // trail comes before the tile, which covers it where they meet.
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        if (it->trail) {
            KQ_CHECK(draw_quad(canvas, vram, it->trail_corners, clut, it->trail_u, kCellV,
                               it->trail_u + it->trail_width, kCellV + 8));
        }
        // The kind selects an 8-texel cell: kind 2 starts at u = 144. The cell is 8 texels high
        // and is stretched over the 12 units of the tile.
        const std::int32_t u = 128 + 8 * std::int32_t{it->kind};
        KQ_CHECK(draw_quad(canvas, vram, it->corners, clut, u, kCellV, u + 8, kCellV + 8));
    }
    return dialogue::canvas_to_rgba8(canvas);
}

}  // namespace kq::battle_text
