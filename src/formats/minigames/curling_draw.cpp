/*
 * Turns the state of a curling match into what the screen shows. load_texts copies the strings out
 * of the game's binaries, and render_box later reads them from the match to draw the message
 * window. stone_list and zone_flags report which stones to show and which zones to light, while
 * render_score paints the aiming guide and the score sprites. Both renderers start from a fresh
 * 320 x 240 canvas and return RGBA bytes, so they can be called in either order. The match is
 * taken as const throughout, so animation comes from its own timers and counters.
 */
#include "formats/minigames/curling_draw.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "base/bytes.hpp"
#include "formats/minigames/fishing.hpp"
#include "formats/psx/exe.hpp"
#include "formats/psx/gte.hpp"
#include "formats/text/dialogue.hpp"

namespace kq::curling_draw {

using namespace curling;

namespace {

// ---------------------------------------------------------------------------
// Texts

struct TextSource {
    View overlay;
    // Held by reference, so the parsed executable must outlive this object.
    const exe::PsxExe& exe;

    Result<View> read(std::uint32_t address, std::uint64_t n) const {
        // The base test comes first because the subtraction is unsigned and would wrap for a lower
        // address. A range that is not wholly inside the overlay is looked up in the executable as
        // a whole, never split between the two.
        if (address >= kOverlayBase && bytes::in_range(overlay.size(), address - kOverlayBase, n)) {
            return overlay.subspan(address - kOverlayBase, static_cast<std::size_t>(n));
        }
        return exe::exe_address_range(exe, address, n);
    }
    Result<std::uint32_t> pointer(std::uint32_t address) const {
        KQ_TRY(const View v, read(address, 4));
        return bytes::le32(v.data());
    }
    // Two-byte codes up to a zero that starts a code, at most kTextLimit bytes.
    Result<Bytes> text(std::uint32_t address) const {
        Bytes out;
        // A null pointer stands for an empty text, not an error.
        if (address == 0) return out;
        for (std::uint32_t i = 0; i < kTextLimit; ++i) {
            // Read one byte at a time, so a short text near the end of its image does not fail for
            // want of kTextLimit bytes.
            KQ_TRY(const View v, read(address + i, 1));
            // A zero at an odd offset is the second half of a code and is kept. The bytes 41 00 05
            // 00 00 yield four bytes, and the zero at offset 4 ends the text.
            if (v[0] == 0 && i % 2 == 0) break;
            out.push_back(v[0]);
        }
        return out;
    }
    Result<Bytes> text_at(std::uint32_t pointer_address) const {
        KQ_TRY(const std::uint32_t p, pointer(pointer_address));
        return text(p);
    }
};

// ---------------------------------------------------------------------------
// Pictures

using dialogue::Canvas;

std::uint32_t grey(std::uint32_t level) { return level | level << 8 | level << 16; }

// A sprite of w x h texels from (u, v) of the page with its top-left corner
// at (x, y), clipped to the canvas, each colour channel times tint / 128.
Status sprite(Canvas& canvas, const vram::Vram& vram, std::uint16_t page, std::uint16_t clut, std::int32_t u,
              std::int32_t v, std::int64_t w, std::int64_t h, std::int64_t x, std::int64_t y, std::uint32_t tint) {
    // The clip is taken in sprite coordinates, so the texel lookup stays in step with the canvas.
    // At x = -5 a 16-wide sprite runs i from 5 to 15 and fills columns 0 to 10; a sprite wholly
    // outside gives empty loops.
    const std::int64_t j0 = std::max<std::int64_t>(0, -y);
    const std::int64_t j1 = std::min<std::int64_t>(h, std::int64_t{canvas.height} - y);
    const std::int64_t i0 = std::max<std::int64_t>(0, -x);
    const std::int64_t i1 = std::min<std::int64_t>(w, std::int64_t{canvas.width} - x);
    for (std::int64_t j = j0; j < j1; ++j) {
        for (std::int64_t i = i0; i < i1; ++i) {
            KQ_TRY(const std::uint16_t texel, vram::sample_texel(vram, page, clut, static_cast<std::uint32_t>(u + i),
                                                                 static_cast<std::uint32_t>(v + j)));
            // A texel of 0 is transparent and leaves the canvas as it was.
            if (texel == 0) continue;
            const std::uint32_t c = dialogue::texel_colour(texel);
            canvas.at(static_cast<std::uint32_t>(x + i), static_cast<std::uint32_t>(y + j)) =
                dialogue::opaque(dialogue::colour_word(dialogue::tint_channel(c & 0xff, tint & 0xff),
                                                       dialogue::tint_channel((c >> 8) & 0xff, (tint >> 8) & 0xff),
                                                       dialogue::tint_channel((c >> 16) & 0xff, (tint >> 16) & 0xff)));
        }
    }
    return {};
}

// The arrowhead turned by `angle` (radians, on the screen) about its centre.
Status turned_sprite(Canvas& canvas, const vram::Vram& vram, std::array<std::uint8_t, 2> uv, std::int32_t size,
                     map::Vec2d centre, double angle, std::uint32_t tint) {
    const double half = size / 2.0;
    // Half the diagonal plus a pixel of slack, enough for any angle. Size 25 gives a reach of
    // about 18.7 and a box 38 pixels wide.
    const double reach = half * std::numbers::sqrt2 + 1;
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const auto x0 = static_cast<std::int64_t>(std::floor(centre[0] - reach));
    const auto y0 = static_cast<std::int64_t>(std::floor(centre[1] - reach));
    const auto n = static_cast<std::int64_t>(2 * reach) + 1;
    for (std::int64_t y = std::max<std::int64_t>(y0, 0); y < std::min<std::int64_t>(y0 + n, canvas.height); ++y) {
        for (std::int64_t x = std::max<std::int64_t>(x0, 0); x < std::min<std::int64_t>(x0 + n, canvas.width); ++x) {
            // The loop runs over canvas pixels and looks back into the sprite from each pixel's
            // centre, so the turned picture has no holes.
            const double dx = x + 0.5 - centre[0];
            const double dy = y + 0.5 - centre[1];
            const double tu = c * dx + s * dy + half;  // turned back into the sprite
            const double tv = -s * dx + c * dy + half;
            // Must precede the casts below: it drops negative coordinates, which could not be
            // converted to unsigned, and keeps the lookup inside the sprite.
            if (!(tu >= 0 && tu < size && tv >= 0 && tv < size)) continue;
            KQ_TRY(const std::uint16_t texel,
                   vram::sample_texel(vram, kGuidePage, kGuideClut, uv[0] + static_cast<std::uint32_t>(tu),
                                      uv[1] + static_cast<std::uint32_t>(tv)));
            if (texel == 0) continue;
            const std::uint32_t col = dialogue::texel_colour(texel);
            // All three channels take the low byte of the tint, so callers pass a plain level
            // here, where sprite wants a full colour word.
            canvas.at(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)) =
                dialogue::opaque(dialogue::colour_word(dialogue::tint_channel(col & 0xff, tint & 0xff),
                                                       dialogue::tint_channel((col >> 8) & 0xff, tint & 0xff),
                                                       dialogue::tint_channel((col >> 16) & 0xff, tint & 0xff)));
        }
    }
    return {};
}

// A sheet record with the position to use instead of its own. Positions count from the screen's
// centre; render_score adds (160, 120) when it draws.
struct Placed {
    SheetRecord record;
    std::int32_t x = 0;
    std::int32_t y = 0;
};

Placed at(const SheetRecord& r, std::int32_t x, std::int32_t y) { return {r, x, y}; }
Placed as_stored(const SheetRecord& r) { return {r, r.x, r.y}; }

// Team and slot are clamped, so an index past the end yields the last team or slot instead of
// reading outside the arrays.
const CurlingStone& stone(const CurlingMatch& m, std::uint32_t team, std::uint32_t slot) {
    return m.sides[std::min<std::uint32_t>(team, kSides - 1)].stones[std::min<std::uint32_t>(slot, kSlots - 1)];
}

}  // namespace

// A single failed read fails the whole load. The strings are copied, so the result does not depend
// on the parsed executable, which is local to this call. Set 0 is the one compose_message uses for
// opponent 2, set 1 serves the others.
Result<CurlingTexts> load_texts(View overlay, View executable) {
    KQ_TRY(const exe::PsxExe exe, exe::parse_psx_exe(executable));
    const TextSource src{overlay, exe};
    CurlingTexts t;
    KQ_TRY(t.heading_a, src.text_at(kHeadingAPointer));
    KQ_TRY(t.heading_b, src.text_at(kHeadingBPointer));
    for (std::size_t c = 0; c < 2; ++c) {
        for (std::uint32_t i = 0; i < kLineCount; ++i) {
            // The table holds 32-bit pointers, hence the stride of 4.
            KQ_TRY(Bytes line, src.text_at(kLinePointers[c] + 4 * i));
            t.lines[c].push_back(std::move(line));
        }
        // Ten codes, one for each message number from 0 to 9; compose_message checks that range
        // before indexing.
        KQ_TRY(const View codes, src.read(kLineCodes[c], 10));
        std::copy(codes.begin(), codes.end(), t.codes[c].begin());
        for (std::size_t k = 0; k < 2; ++k) {
            KQ_TRY(t.pair[c][k], src.text_at(kPairPointers[c][k]));
        }
    }
    return t;
}

bool stone_visible(const CurlingMatch& m, std::uint32_t team, std::uint32_t slot) {
    const std::uint32_t s = m.state;
    const std::uint32_t t = static_cast<std::uint32_t>(m.timer) & 0xffff;
    // Team 1 follows its own rule here and skips the timer test: its stones need page 0 and a
    // state of at least kChoose. Passing this branch is not enough, as the range test at the end
    // still applies.
    if (team == 1 && s != curling::kIntro && s < 16) {
        // The timer brings the stones in one by one, 60 counts apart: slot 0 shows from 60, slot 2
        // from 180.
        if (m.page != 0 || s < curling::kChoose) return false;
    } else if (s < curling::kDemoSetup && t < 60 * slot + 60) {
        return false;
    }
    const std::int32_t state = stone(m, team, slot).state;
    return state >= -100 && state <= 100;
}

// Hidden stones are left out, so an entry's place in the list is not its slot number. The order is
// still team 0 before team 1, each by slot.
std::vector<StoneEntry> stone_list(const CurlingMatch& m) {
    std::vector<StoneEntry> out;
    for (std::uint32_t team = 0; team < kSides; ++team) {
        for (std::uint32_t slot = 0; slot < kSlots; ++slot) {
            if (!stone_visible(m, team, slot)) continue;
            const CurlingStone& s = m.sides[team].stones[slot];
            out.push_back({s.model, s.rack_size, s.turn, s.hand_flag, s.state < 0, s.pos});
        }
    }
    return out;
}

std::array<bool, 4> zone_flags(const CurlingMatch& m) {
    std::array<bool, 4> flags{};
    if (m.state == curling::kTally) {
        // A cursor before the start or past the end of the throw order lights nothing.
        if (m.tally_cursor >= 0 && static_cast<std::size_t>(m.tally_cursor) < m.throw_order.size()) {
            // An id packs team and slot as team * kSlots + slot, and is checked against the total
            // before it is split.
            const std::uint64_t id = m.throw_order[static_cast<std::size_t>(m.tally_cursor)];
            if (id < kSides * kSlots) {
                const CurlingStone& s =
                    stone(m, static_cast<std::uint32_t>(id / kSlots), static_cast<std::uint32_t>(id % kSlots));
                // The low four bits name the ring, so zone 20 gives ring 4 and lights flag 3. Ring
                // 0 lights nothing, nor does a stone whose zone has not changed.
                const std::uint32_t ring = s.zone & 15u;
                if (s.zone != s.prev_zone && ring >= 1 && ring <= 4 && s.state <= 100) flags[ring - 1] = true;
            }
        }
    } else if (m.state == curling::kSliding) {
        for (std::uint32_t team = 0; team < 2; ++team) {
            for (const CurlingStone& s : m.sides[team].stones) {
                if (s.state < 1 || s.speed < 1) continue;
                for (std::size_t k = 0; k < 4; ++k) {
                    // A lit zone is passed over, not counted as a hit, so a second stone in it
                    // goes on to be tested against the later zones.
                    if (flags[k]) continue;
                    const auto& z = m.tables.zones[k];
                    // The table stores centres negated, which is why they are added: a centre at z
                    // = -1700 would be held as 1700. The third value is the radius, and a stone
                    // exactly on it is outside.
                    const std::int32_t d = table_distance(m.tables.sqrt_table, std::int64_t{s.pos[0]} + z[0],
                                                          std::int64_t{s.pos[2]} + z[1]);
                    if (d < z[2]) {
                        flags[k] = true;
                        break;
                    }
                }
            }
        }
    }
    return flags;
}

font::TextLayer compose_message(const CurlingTexts& texts, const font::Font& font, std::uint8_t opponent,
                                std::uint8_t message, std::uint8_t reveal) {
    font::TextLayer layer;
    const std::size_t c = opponent == 2 ? 0 : 1;
    const std::size_t first = message > 9 ? 0 : texts.codes[c][message];
    const auto& lines = texts.lines[c];
    // Lines left from the starting one, or 0 if the code points past the end; without the test the
    // unsigned subtraction would wrap.
    const std::size_t n = first < lines.size() ? lines.size() - first : 0;
    for (std::size_t k = 0; k < reveal && k < n; ++k) {
        // Lines sit 13 pixels apart and four fill a 52-pixel page, so k % 4 == 0 picks out the top
        // line of each page.
        font::draw_string(font, layer, lines[first + k], 0, 13 * k + 1, k % 4 == 0 ? 7 : 1);
    }
    if (message == 2 && reveal > 1) font::draw_string(font, layer, texts.pair[c][1], 0, 14, 6);
    if (message == 1 && reveal > 6) font::draw_string(font, layer, texts.pair[c][0], 0, 79, 6);
    return layer;
}

// An empty optional means there is no box to show and is a success; an error means the video
// memory could not be read. An animation rectangle takes priority over the window's state and is
// drawn as a bare outline.
Result<std::optional<Bytes>> render_box(const CurlingMatch& m, const font::Font& font, const vram::Vram& vram) {
    Canvas canvas(320, 240);
    if (m.window_rect) {
        // The animation's rectangle is (x, y, width, height); its outline
        // runs through the four corners.
        const auto& r = *m.window_rect;
        const dialogue::Point tl{r.x, r.y};
        const dialogue::Point tr{r.x + r.w, r.y};
        const dialogue::Point br{r.x + r.w, r.y + r.h};
        const dialogue::Point bl{r.x, r.y + r.h};
        for (const auto& [from, to] : {std::pair{tl, tr}, std::pair{tr, br}, std::pair{br, bl}, std::pair{bl, tl}}) {
            dialogue::draw_line(canvas, from, to, 0x808080);
        }
        return std::optional<Bytes>(dialogue::canvas_to_rgba8(canvas));
    }
    const auto& w = m.window;
    if (w.state == scene_view::kBoxNone || w.closing || (w.state == scene_view::kBoxAnimating && w.step <= 4)) {
        return std::optional<Bytes>{};
    }
    KQ_TRY(const auto corners, vram::read_icons_4x4(vram));
    const dialogue::PixelRect frame{w.to.x, w.to.y, w.to.w, w.to.h};
    dialogue::draw_window(canvas, frame, corners, 0, true);
    const std::uint32_t pen = font::tint_colour(font, 0);
    if (m.state == curling::kRulesQuestion) {
        font::TextLayer layer;
        font::draw_string(font, layer, m.texts.heading_a, 0, 221, 1);
        font::draw_string(font, layer, m.texts.heading_b, 0, 234, 1);
        // Page 3 marks the first answer and page 4 the second, 13 pixels lower. The bar is drawn
        // before the text so that the letters stay on top.
        fishing::draw_selection_bar(canvas, {frame.x + 6, frame.y + 7 + 13 * (m.page - 3), 128, 13});
        // The layer is read from row 220, so the headings at 221 and 234 land 1 and 14 pixels
        // below the top of the target area, the first level with the bar's first position.
        dialogue::blit_text_layer(canvas, font, layer, pen, {frame.x + 6, frame.y + 6, 252, 26}, {0, 220}, false);
    } else if (m.page > 0) {
        const font::TextLayer layer = compose_message(m.texts, font, m.opponent, m.message, m.reveal);
        dialogue::blit_text_layer(canvas, font, layer, pen, {frame.x + 4, frame.y + 2, 252, 52},
                                  {0, 52 * (std::uint64_t{m.page} - 1)}, false);
    }
    return std::optional<Bytes>(dialogue::canvas_to_rgba8(canvas));
}

std::optional<map::Vec2d> ScreenProjection::project(const Vec3& p) const {
    const auto image = map::project_to_image(camera, {double(p[0]), double(p[1]), double(p[2])});
    // No image point means no screen point; callers have to skip it.
    if (!image) return std::nullopt;
    return map::Vec2d{(*image)[0] - static_cast<std::int32_t>(scroll[0]),
                      (*image)[1] - static_cast<std::int32_t>(scroll[1])};
}

std::int32_t fold_x(std::int32_t x) {
    // Mirroring in both walls repeats every 3000.
    const std::int64_t y = ((std::int64_t{x} + 750) % 3000 + 3000) % 3000;
    return static_cast<std::int32_t>(y <= 1500 ? y - 750 : 2250 - y);
}

// The points lie 200 to 3000 units ahead of the stone, along -z turned by the thrower's heading.
// Folding x alone makes the line appear to bounce off the side walls.
std::array<Vec3, 15> guide_points(const CurlingMatch& m) {
    const std::uint32_t side = std::min<std::uint32_t>(m.thrower, 1);
    const CurlingStone& s = stone(m, side, m.slot);
    const gte::FixedMatrix turn = gte::rot_matrix(gte::AngleTriple::of(0, m.stance[side].heading, 0));
    std::array<Vec3, 15> points{};
    for (std::int32_t k = 0; k < 15; ++k) {
        const gte::Vec3 d = gte::apply_matrix(turn, {0, 0, -200 * (k + 1)});
        points[static_cast<std::size_t>(k)] = {fold_x(gte::wrap32(std::int64_t{s.pos[0]} + d[0])),
                                               gte::wrap32(std::int64_t{s.pos[1]} + d[1]),
                                               gte::wrap32(std::int64_t{s.pos[2]} + d[2])};
    }
    return points;
}

Result<Bytes> render_score(const CurlingMatch& m, const vram::Vram& vram, const ScreenProjection& projection) {
    Canvas canvas(320, 240);
    if (m.state == curling::kAim || m.state == curling::kPanToStone) {
        const auto points = guide_points(m);
        std::array<std::optional<map::Vec2d>, 15> screen;
        // All points are projected first because the arrow needs point 13 even when that dot is
        // the gap.
        for (std::size_t k = 0; k < points.size(); ++k) screen[k] = projection.project(points[k]);
        // One dot is left out, moving on a place for every 3 units of swing: 0 to 2 drops dot 0, 3
        // to 5 dot 1. From 45 on none is missing.
        const std::size_t gap = static_cast<std::size_t>(std::max(m.swing, 0) / 3);
        for (std::size_t k = 0; k < points.size(); ++k) {
            if (!screen[k] || k == gap) continue;
            const std::int64_t t = ((191 * std::int64_t(k) / 15 + m.timer) % 256 + 256) % 256;
            // Brightness never falls below 64: t from 0 to 190 gives 64 to 254, and t from 191 to
            // 255 gives 64 to 128. The offset by k makes the pulse travel along the line.
            const std::uint32_t bright = static_cast<std::uint32_t>((t < 191 ? t + 64 : t + 129) % 256);
            const double sx = (*screen[k])[0];
            const double sy = (*screen[k])[1];
            if (k < 14) {
                KQ_CHECK(sprite(canvas, vram, kGuidePage, kGuideClut, kGuideDot[0], kGuideDot[1], 16, 16,
                                static_cast<std::int64_t>(std::lround(sx)) - 8,
                                static_cast<std::int64_t>(std::lround(sy)) - 8, grey(bright)));
            } else {
                double angle = 0;
                // The arrow follows the last stretch as seen on the screen, and stays unturned if
                // point 13 has no projection.
                if (screen[13]) angle = std::atan2(sy - (*screen[13])[1], sx - (*screen[13])[0]);
                KQ_CHECK(turned_sprite(canvas, vram, kGuideArrow, 25, {sx, sy}, angle, bright));
            }
        }
    }

    // The sheet's sprites, pushed front first and drawn from the last.
    const CurlingSheetTables& sheet = m.sheet;
    std::vector<Placed> list;
    if (m.state == curling::kChoose) {
        list.push_back(at(sheet.group_b[1], m.thrower == 0 ? -120 : 100, 30 * m.slot - 45));
    }
    for (std::uint32_t side = 0; side < 2; ++side) {
        const std::int32_t score = m.sides[side].score;
        const std::int32_t x = side == 0 ? -105 : 104;
        // A negative score uses glyph 10 in the tens place, so -3 shows as glyph 10 and 3, while 5
        // shows as 0 and 5.
        const std::size_t tens = score < 0 ? 10 : static_cast<std::size_t>(score / 10 % 10);
        const std::size_t ones = static_cast<std::size_t>(std::abs(score) % 10);
        for (const auto& [glyph, gx] : {std::pair{tens, x - 16}, std::pair{ones, x}}) {
            // A copy, so the digit's texture position does not alter the sheet's own record.
            SheetRecord digit = sheet.group_b[0];
            digit.u = sheet.pairs[glyph][0];
            digit.v = sheet.pairs[glyph][1];
            list.push_back(at(digit, gx, -62));
        }
    }
    if (m.state == curling::kPower) {
        const std::int32_t base = m.thrower == 0 ? -50 : 50;
        for (std::int32_t l = 1; l <= 10; ++l) {
            // One mark for each full 250 of power: 600 lights two, 2500 all ten.
            if (m.power >= 250 * l) list.push_back(at(sheet.group_c[0], base + 3 * (l - 1), sheet.group_c[0].y));
        }
        // Pushed after the marks, so it is drawn before them and lies underneath.
        list.push_back(at(sheet.group_c[1], base, sheet.group_c[1].y));
    }
    // Bit 3 of the counter makes the sprite blink, eight counts off and eight on.
    if (m.state == curling::kIntro && (m.intro_counter & 8)) list.push_back(as_stored(sheet.group_d[0]));
    for (std::size_t i = 0; i < 3; ++i) list.push_back(as_stored(sheet.group_a[i]));
    list.push_back(as_stored(m.opponent == 3 ? sheet.group_d[1] : sheet.group_a[3]));

    // Reversed so that the entries pushed first end up on top. The guide is already on the canvas,
    // so these sprites cover it where they overlap.
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        const SheetRecord& r = it->record;
        KQ_CHECK(sprite(canvas, vram, static_cast<std::uint16_t>(r.page), static_cast<std::uint16_t>(r.clut), r.u, r.v,
                        r.width, r.height, std::int64_t{160} + it->x, std::int64_t{120} + it->y, 0x808080));
    }
    return dialogue::canvas_to_rgba8(canvas);
}

}  // namespace kq::curling_draw
