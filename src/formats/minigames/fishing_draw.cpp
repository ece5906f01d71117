// The fishing layer and the bait menu, drawn in software.

#include "formats/minigames/fishing_draw.hpp"

#include <algorithm>
#include <cmath>

#include "formats/minigames/fishing_motion.hpp"

namespace kq::fishing {

namespace {

// Paints fishing sprites onto a software canvas and builds two pictures from them, the layer over
// the field and the bait menu. World points pass through the map camera and lose the scroll; the
// corners around a sprite's anchor become a quad, the quad becomes two triangles, and each
// triangle reads its texels from the VRAM and blends them by mode. In the fishing layer the order
// of the steps is the stacking order, since later pixels replace or blend with those already
// there. Both pictures start from a fresh canvas, so nothing carries over between frames.
constexpr std::uint32_t kNeutral = 0x808080;

std::uint32_t colour_of(const std::array<std::uint8_t, 3>& rgb) {
    return dialogue::colour_word(rgb[0], rgb[1], rgb[2]);
}

// Callers compute sprite numbers from ages and frame counters, so a number outside the table gives
// null and they leave that sprite out. The comparison is signed; a negative number must not turn
// into a huge index.
const FishingSprite* sprite_at(const FishingData& data, std::int64_t n) {
    return n >= 0 && n < static_cast<std::int64_t>(data.sprites.size()) ? &data.sprites[static_cast<std::size_t>(n)]
                                                                        : nullptr;
}

Corners moved(Corners c, std::int32_t dx, std::int32_t dy) {
    for (Point2& p : c) p = {gte::wrap32(std::int64_t{p[0]} + dx), gte::wrap32(std::int64_t{p[1]} + dy)};
    return c;
}

// The world point's picture pixel on the screen.
std::optional<Point2> on_screen(const map::MapCamera& camera, std::array<std::uint32_t, 2> scroll, const Vec3& p) {
    // A point that cannot be projected gives no value, and each caller then leaves its drawing
    // out.
    const auto image = map::project_to_image(camera, to_double(p));
    if (!image) return std::nullopt;
    // The scroll is unsigned, so the difference is taken in 64 bits: picture x 100 under a scroll
    // of 160 becomes -60, a point left of the screen, and not a number near four billion.
    return Point2{gte::wrap32(std::int64_t{map::round_to_i32((*image)[0])} - scroll[0]),
                  gte::wrap32(std::int64_t{map::round_to_i32((*image)[1])} - scroll[1])};
}

using Texel = std::array<double, 2>;

Status draw_triangle(dialogue::Canvas& canvas, const vram::Vram& vram, const FishingSprite& sprite,
                     const std::array<Point2, 3>& p, const std::array<Texel, 3>& t, std::uint32_t tint,
                     std::uint8_t mode) {
    const double x0 = p[0][0], y0 = p[0][1], x1 = p[1][0], y1 = p[1][1], x2 = p[2][0], y2 = p[2][1];
    // Twice the signed area. The sign follows the winding of the corners, and since the weights
    // below are divided by it, mirrored and turned quads fill just as upright ones do.
    const double area = (x1 - x0) * (y2 - y0) - (x2 - x0) * (y1 - y0);
    // Corners are whole numbers, so this catches the collapsed triangles, whose zero area would be
    // a divisor below.
    if (std::abs(area) < 0.5) return {};
    const double min_x = std::floor(std::min({x0, x1, x2}));
    const double max_x = std::ceil(std::max({x0, x1, x2}));
    const double min_y = std::floor(std::min({y0, y1, y2}));
    const double max_y = std::ceil(std::max({y0, y1, y2}));
    // An oversized triangle is dropped whole and not clipped. This bounds the work for one
    // triangle, for example when a corner lies close to the eye and projects very far out.
    if (max_x - min_x > 640 || max_y - min_y > 480) return {};
    const double width = canvas.width;
    const double height = canvas.height;
    if (max_x <= 0 || min_x >= width || max_y <= 0 || min_y >= height) return {};
    // Clipping the loop to the canvas here is what keeps every canvas.at below within range.
    const auto left = static_cast<std::int32_t>(std::max(min_x, 0.0));
    const auto right = static_cast<std::int32_t>(std::min(max_x, width));
    const auto top = static_cast<std::int32_t>(std::max(min_y, 0.0));
    const auto bottom = static_cast<std::int32_t>(std::min(max_y, height));
    const std::uint8_t tr = tint & 0xff;
    const std::uint8_t tg = (tint >> 8) & 0xff;
    const std::uint8_t tb = (tint >> 16) & 0xff;
    for (std::int32_t y = top; y < bottom; ++y) {
        for (std::int32_t x = left; x < right; ++x) {
            // Pixels are tested at their centres. With u running from 0 to 16 over 16 pixels,
            // pixel 0 reads u 0.5, cut to texel 0, and pixel 15 reads 15.5, cut to texel 15, so
            // the end texel 16 is not touched.
            const double px = x + 0.5;
            const double py = y + 0.5;
            // Each weight is the share of the triangle lying opposite its corner. The three add up
            // to 1, and a negative one means the centre is outside; a centre exactly on an edge
            // has a zero weight and is drawn.
            const double w0 = ((x1 - px) * (y2 - py) - (x2 - px) * (y1 - py)) / area;
            const double w1 = ((x2 - px) * (y0 - py) - (x0 - px) * (y2 - py)) / area;
            const double w2 = 1.0 - w0 - w1;
            if (w0 < 0 || w1 < 0 || w2 < 0) continue;
            const double u = std::clamp(w0 * t[0][0] + w1 * t[1][0] + w2 * t[2][0], 0.0, 255.0);
            const double v = std::clamp(w0 * t[0][1] + w1 * t[1][1] + w2 * t[2][1], 0.0, 255.0);
            KQ_TRY(const std::uint16_t texel,
                   vram::sample_texel(vram, sprite.tpage, sprite.clut, static_cast<std::uint32_t>(u),
                                      static_cast<std::uint32_t>(v)));
            // All 16 bits are tested, so a black texel with its top bit set, 0x8000, is not clear:
            // in opaque mode it paints black.
            if (texel == 0) continue;
            const std::uint8_t r = dialogue::tint_channel(dialogue::expand5_replicate(texel), tr);
            const std::uint8_t g = dialogue::tint_channel(dialogue::expand5_replicate(texel >> 5), tg);
            const std::uint8_t b = dialogue::tint_channel(dialogue::expand5_replicate(texel >> 10), tb);
            dialogue::Pixel& out = canvas.at(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
            // Taken after the tint, so a darker tint weakens both the added light and the shadow.
            // The tint therefore serves as the strength of those two modes.
            const float brightest = std::max({r, g, b}) / 255.0f;
            if (mode == kBlendLight) {
                // An added light over what lies below: the picture below keeps
                // 1 - a of itself, the texel's colour comes on top.
                const float keep = 1.0f - brightest;
                out = {out.t * keep, out.r * keep + r / 255.0f, out.g * keep + g / 255.0f, out.b * keep + b / 255.0f};
            } else if (mode == kBlendShadow) {
                // The cap keeps the factor from going negative. A brightest channel of 64 leaves
                // about half of the picture below, and 128 or more leaves none of it.
                const float keep = 1.0f - std::min(1.0f, 2.0f * brightest);
                out = {out.t * keep, out.r * keep, out.g * keep, out.b * keep};
            } else {
                out = dialogue::opaque(dialogue::colour_word(r, g, b));
            }
        }
    }
    return {};
}

}  // namespace

Corners sprite_corners(const FishingSprite& sprite, std::int32_t sx, std::int32_t sy) {
    // A sprite may have u1 below u0 to be mirrored. The size is the absolute difference, and the
    // mirroring itself comes from the texel corners in draw_quad.
    const std::int64_t w = std::abs(std::int32_t{sprite.u1} - sprite.u0);
    const std::int64_t h = std::abs(std::int32_t{sprite.v1} - sprite.v0);
    // The product is negated before the shift, and the shift rounds down. With anchor 3, width 6
    // and scale 2048 this gives x0 = -2 and x1 = 1, so the quad is still 3 pixels wide.
    const auto x0 = gte::wrap32((-std::int64_t{sx} * sprite.anchor_x) >> 12);
    const auto y0 = gte::wrap32((-std::int64_t{sy} * sprite.anchor_y) >> 12);
    const auto x1 = gte::wrap32((std::int64_t{sx} * (w - sprite.anchor_x)) >> 12);
    const auto y1 = gte::wrap32((std::int64_t{sy} * (h - sprite.anchor_y)) >> 12);
    return {Point2{x0, y0}, Point2{x1, y0}, Point2{x0, y1}, Point2{x1, y1}};
}

Status draw_quad(dialogue::Canvas& canvas, const vram::Vram& vram, const FishingSprite& sprite, const Corners& c,
                 std::uint32_t tint, std::uint8_t mode) {
    // The texel corners stand in the same order as the screen corners, top-left, top-right,
    // bottom-left, bottom-right. The two must stay in step, or the sprite is twisted.
    const Texel t0{double(sprite.u0), double(sprite.v0)};
    const Texel t1{double(sprite.u1), double(sprite.v0)};
    const Texel t2{double(sprite.u0), double(sprite.v1)};
    const Texel t3{double(sprite.u1), double(sprite.v1)};
    // The triangles share the edge from c[1] to c[2]. Each one stretches its texels linearly
    // without perspective, and an error in the first keeps the second from being drawn.
    KQ_CHECK(draw_triangle(canvas, vram, sprite, {c[0], c[1], c[2]}, {t0, t1, t2}, tint, mode));
    return draw_triangle(canvas, vram, sprite, {c[1], c[3], c[2]}, {t1, t3, t2}, tint, mode);
}

Status draw_sprite_3d(dialogue::Canvas& canvas, const vram::Vram& vram, const FishingSprite& sprite, const Vec3& pos,
                      const Vec3& rotation, std::int32_t scale, std::uint32_t tint, std::uint8_t mode,
                      const map::MapCamera& camera, std::array<std::uint32_t, 2> scroll) {
    const gte::FixedMatrix m = vecmath::rot_matrix_yxz(gte::AngleTriple::of(rotation[0], rotation[1], rotation[2]));
    const Corners local = sprite_corners(sprite, scale, scale);
    Corners screen{};
    for (std::size_t i = 0; i < 4; ++i) {
        // The corners lie around the anchor at the origin, so the turn is about the anchor; the
        // position must be added after it.
        const Vec3 world = add(gte::apply_matrix(m, {local[i][0], local[i][1], 0}), pos);
        const auto p = on_screen(camera, scroll, world);
        // All four corners are projected before anything is drawn, so a sprite is never left half
        // painted. This counts as success and not as an error.
        if (!p) return {};
        screen[i] = *p;
    }
    return draw_quad(canvas, vram, sprite, screen, tint, mode);
}

void draw_scaled_icon(dialogue::Canvas& canvas, const item_box::IconImage& icon, std::int32_t x0, std::int32_t y0,
                      std::int32_t x1, std::int32_t y1) {
    const std::int64_t width = std::int64_t{x1} - x0;
    const std::int64_t height = std::int64_t{y1} - y0;
    if (height < 1 || height > 480 || width < 1 || width > 640) return;
    // The length test guards the indexing below, which reads four bytes for each pixel of the
    // icon's stated size.
    if (icon.width == 0 || icon.height == 0 || icon.rgba.size() < std::size_t{icon.width} * icon.height * 4) return;
    for (std::int64_t j = 0; j < height; ++j) {
        for (std::int64_t i = 0; i < width; ++i) {
            const std::int64_t x = x0 + i;
            const std::int64_t y = y0 + j;
            if (!canvas.contains(x, y)) continue;
            // Nearest pixel, rounded down. As i stays below width, the result stays below
            // icon.width: 15 source pixels over 30 give 14 for i = 29.
            const std::size_t u = static_cast<std::size_t>(i * icon.width / width);
            const std::size_t v = static_cast<std::size_t>(j * icon.height / height);
            const std::uint8_t* p = &icon.rgba[4 * (v * icon.width + u)];
            if (p[3] == 0) continue;
            canvas.at(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)) =
                dialogue::opaque(dialogue::colour_word(p[0], p[1], p[2]));
        }
    }
}

Result<Bytes> draw_picture(const FishingState& state, const FishingData& data, std::int16_t spot,
                           const vram::Vram& vram, const item_box::ItemBoxTables& items, const font::Font& font,
                           const std::optional<dialogue::WindowCorners>& corners, std::int32_t size_factor,
                           const map::MapCamera& camera, std::array<std::uint32_t, 2> scroll) {
    dialogue::Canvas canvas(dialogue::kScreenWidth, dialogue::kScreenHeight);
    // Past the return below, the drawing steps use the record without testing it again.
    const FishingSpot* record = data.find_entry(spot);
    if (!record) return dialogue::canvas_to_rgba8(canvas);
    // A remainder that is never negative for a positive n: -1 over 4 gives 3. Ages are signed, and
    // a plain % could index before the start of a table.
    const auto euclid = [](std::int64_t a, std::int64_t n) { return ((a % n) + n) % n; };

    // Fish shadows.
    const auto draw_fish = [&](const FishSlot& fish, std::int64_t sprite, std::int64_t scale) -> Status {
        const FishingSprite* s = sprite_at(data, sprite);
        if (!s) return {};
        // The fish's alpha becomes a grey tint: 128 gives 30, about a quarter of full brightness.
        // Staying below 256 matters because the multiplication by 0x010101 copies the value into
        // three neighbouring bytes.
        const auto g = static_cast<std::uint32_t>(euclid(std::int64_t{fish.alpha} * 30 / 128, 256));
        // Angles count 4096 to a full turn, so -1024 about x tips the upright sprite flat into the
        // x-z plane, and the fish's own heading then turns it there.
        return draw_sprite_3d(canvas, vram, *s, fish.pos, {-1024, fish.angles[1], 0}, gte::wrap32(scale), g * 0x010101u,
                              kBlendShadow, camera, scroll);
    };
    static constexpr std::int32_t kSmallSwim[] = {33, 34, 33, 35};
    static constexpr std::int32_t kLargeSwim[] = {39, 40, 41, 40, 39, 45, 44, 45};
    static constexpr std::int32_t kSmallFight[] = {34, 36, 34, 35, 37, 35};
    static constexpr std::int32_t kLargeFight[] = {41, 42, 40, 44, 43, 45};
    const auto swimming = [&](const FishSlot& fish) -> Status {
        const bool small = fish.size < 100;
        // The divisor is how many frames a picture lasts, and the modulus must match the table's
        // length. At age 13 a small fish shows entry 3, sprite 35, and a large one entry 4, sprite
        // 39.
        const std::int64_t sprite = small ? kSmallSwim[euclid(fish.age / 4, 4)] : kLargeSwim[euclid(fish.age / 3, 8)];
        const std::int64_t scale =
            std::int64_t{fish.size} * (small ? record->small_fish_scale : record->large_fish_scale);
        return draw_fish(fish, sprite, scale);
    };
    for (const FishSlot& fish : state.fish) {
        if (fish.active && fish.kind != kSerpentKind) KQ_CHECK(swimming(fish));
    }
    const FishSlot& hooked = state.hooked;
    if (hooked.active && hooked.kind != kSerpentKind) {
        if (hooked.phase < 31) {
            KQ_CHECK(swimming(hooked));
        } else {
            const bool small = hooked.size < 100;
            // The fight changes picture on each step of the age. Its scale factors are fixed and
            // do not come from the spot: size 50 gives 17050 and size 100 gives 17000, so both
            // sprite sets end up about equally large at those sizes.
            const std::int64_t k = euclid(hooked.age, 6);
            KQ_CHECK(draw_fish(hooked, small ? kSmallFight[k] : kLargeFight[k],
                               std::int64_t{hooked.size} * (small ? 341 : 170)));
        }
    }

    // Water rings.
    for (const Ripple& ring : state.ripples) {
        if (!ring.active || ring.frame <= 0) continue;
        // Ring frames count from 1. Frame 1 is sprite 0 for a moving ring and sprite 5 for a still
        // one.
        const FishingSprite* s = sprite_at(data, ring.still != 0 ? std::int64_t{ring.frame} + 4 : ring.frame - 1);
        if (!s) continue;
        KQ_CHECK(draw_sprite_3d(canvas, vram, *s, ring.pos, {0, 0, 0},
                                gte::wrap32((std::int64_t{ring.size} * record->sprite_scale) >> 12), kNeutral,
                                kBlendLight, camera, scroll));
    }

    // The marks over the fish.
    for (const Marker& mark : state.markers) {
        if (!mark.active) continue;
        const FishingSprite* s = sprite_at(data, mark.mark);
        const auto at = on_screen(camera, scroll, mark.pos);
        if (!s || !at) continue;
        // Just the position is projected. The scale of 4096 keeps a mark at one pixel per texel
        // however far away the fish is.
        KQ_CHECK(draw_quad(canvas, vram, *s, moved(sprite_corners(*s, 4096, 4096), (*at)[0], (*at)[1]), kNeutral,
                           kBlendOpaque));
    }

    // The lure and the line.
    if (state.rod_out && state.float_sprite > 0 && state.line_shown) {
        // The two rods have separate sets of float sprites: float_sprite 1 to 7 becomes 17 to 23
        // for rod kind 1 and 24 to 30 otherwise. Sprite 0 means no float and is excluded above.
        const std::int64_t n = std::int64_t{state.float_sprite} + (state.rod_kind == 1 ? 16 : 23);
        if (const FishingSprite* s = sprite_at(data, n)) {
            KQ_CHECK(draw_sprite_3d(canvas, vram, *s, state.lure_pos, {0, 0, 0}, record->sprite_scale, kNeutral,
                                    kBlendOpaque, camera, scroll));
        }
    }
    // The line and the gauge segments share this colour, so they change together during a fight.
    const std::uint32_t line_colour = colour_of(state.gauge_colour);
    if (state.line_shown) {
        const auto tip = on_screen(camera, scroll, state.rod_tip);
        const auto lure = on_screen(camera, scroll, state.lure_pos);
        if (tip && lure) dialogue::draw_line(canvas, {(*tip)[0], (*tip)[1]}, {(*lure)[0], (*lure)[1]}, line_colour);
    }

    // The bait at the float.
    if (state.float_pos[1] < 0 && state.float_shown) {
        const map::Vec3d p = to_double(state.float_pos);
        const auto at = on_screen(camera, scroll, state.float_pos);
        const std::int64_t depth = std::llround(camera.to_view_space(p)[2]);
        // A depth below 1 would divide by zero or put the icon behind the eye.
        if (at && depth >= 1 && depth <= 65535) {
            // Half the icon's side, shrinking with distance. A factor of 512, an icon scale of 40
            // and a depth of 1024 give 20, an icon 40 pixels wide. Very distant bait comes to 0,
            // and draw_scaled_icon then paints nothing.
            const std::int64_t b = std::int64_t{size_factor} * record->icon_scale / depth;
            KQ_TRY(const item_box::IconImage icon, item_box::icon_image(state.float_item, 15, 15, items, vram));
            draw_scaled_icon(canvas, icon, gte::wrap32((*at)[0] - b), gte::wrap32((*at)[1] - b),
                             gte::wrap32((*at)[0] + b), gte::wrap32((*at)[1] + b));
        }
    }

    // The reel gauge.
    if (state.gauge_shown && data.sprites.size() >= 33) {
        const FishingSprite& frame = data.sprites[31];
        // The frame is not moved: its own anchor places it relative to the top-left corner of the
        // screen.
        KQ_CHECK(draw_quad(canvas, vram, frame, sprite_corners(frame, 4096, 4096), kNeutral, kBlendOpaque));
        const std::int64_t limit = state.tension_limit;
        std::int64_t segments = 0;
        if (limit > 0) {
            const std::int64_t v = std::clamp<std::int64_t>(state.tension, -limit, limit);
            // Maps -limit..limit onto 0..9 segments, rounded to the nearest. With a limit of 5000,
            // tension -5000 gives 0, 0 gives 5 (4.5 rounded up) and 5000 gives 9.
            segments = ((v + limit) * 9 + limit) / (2 * limit);
        }
        const FishingSprite& segment = data.sprites[32];
        for (std::int32_t j = 0; j < segments; ++j) {
            KQ_CHECK(draw_quad(canvas, vram, segment, moved(sprite_corners(segment, 4096, 4096), 65 + 3 * j, 56),
                               line_colour, kBlendOpaque));
        }
    }

    // The message panel.
    if (state.panel) {
        dialogue::draw_window(canvas, {30, 162, 262, 59}, corners, 0, true);
        font::TextLayer layer;
        for (std::size_t k = 0; k < state.panel->size() && k < 4; ++k) {
            // Each line gets its own 12-pixel strip of the shared layer, and the copy below places
            // the strips 13 pixels apart, at 165, 178, 191 and 204.
            font::draw_string(font, layer, (*state.panel)[k], 0, 12 * k, 1);
            dialogue::blit_text_layer_tinted(
                canvas, font, layer, 0, {35, 165 + 13 * static_cast<std::int32_t>(k), 255, 12}, {0, 12 * k}, false);
        }
    }
    return dialogue::canvas_to_rgba8(canvas);
}

Result<Bytes> draw_bait_menu(const BaitMenu& menu, const item_box::ItemBoxTables& items,
                             const game_state::Inventory& bag, const vram::Vram& vram, const font::Font& font,
                             const std::optional<dialogue::WindowCorners>& corners) {
    dialogue::Canvas canvas(dialogue::kScreenWidth, dialogue::kScreenHeight);
    const dialogue::PixelRect& r = menu.window_rect;
    // Tested before the opening step, so a closing menu shows no outline either.
    if (menu.closing) return dialogue::canvas_to_rgba8(canvas);
    if (menu.anim_step < kBaitWindowOpen) {
        dialogue::draw_outline(canvas, r.x, r.y, gte::wrap32(std::int64_t{r.x} + r.width),
                               gte::wrap32(std::int64_t{r.y} + r.height), kNeutral);
        return dialogue::canvas_to_rgba8(canvas);
    }
    dialogue::draw_window(canvas, r, corners, 0, true);
    if (menu.rows > kBaitRowsShown) item_box::draw_scroll_bar(canvas, r, kBaitRowsShown, menu.rows, menu.top);
    const std::uint32_t tint = font::tint_colour(font, 0);
    for (std::int32_t h = 0; h < kBaitRowsShown; ++h) {
        const std::int64_t list_row = std::int64_t{h} + menu.top;
        for (std::int32_t i = 0; i < 2; ++i) {
            // Two entries to a row, filled from left to right: with top at 3, the first visible
            // row holds entries 6 and 7.
            const std::int64_t entry = 2 * list_row + i;
            if (entry < 0 || entry >= static_cast<std::int64_t>(menu.slots.size())) continue;
            const std::uint8_t slot = menu.slots[static_cast<std::size_t>(entry)];
            if (slot >= game_state::kBagSlots) continue;
            const std::uint8_t type = bag.types[slot];
            // The menu holds slot numbers, while types and amounts are read from the bag at
            // drawing time. A slot that is empty now leaves its cell blank.
            if (type == game_state::kEmptySlot) continue;
            const std::int32_t x = r.x + 144 * i;
            const std::int32_t y = r.y + 18 * h;
            const item_box::ItemRecord* record = item_box::item_record(items, type);
            KQ_CHECK(item_box::draw_icon(canvas, vram, type, record ? record->palette_row : 0, {x + 8, y + 14}));
            // The name layer is a ring of kBaitRowsShown strips, so list row n is read from strip
            // n % kBaitRowsShown. Whatever fills the layer must use the same place. With nine
            // rows, list row 9 reads strip 0 again.
            dialogue::blit_text_layer(
                canvas, font, menu.layer, tint, {x + 27, y + 16, 96, 12},
                {96u * static_cast<std::uint64_t>(i), 12u * static_cast<std::uint64_t>(list_row % kBaitRowsShown)},
                true);
            KQ_CHECK(dialogue::blit_vram_sprite(canvas, vram, 30, 0x7910, {x + 125, y + 20, 8, 8}, 128 | 156 << 8,
                                                kNeutral));
            KQ_CHECK(item_box::draw_amount(canvas, vram, {x + 134, y + 18}, bag.amounts[slot], tint));
        }
    }
    // Column and row are list positions, so the top row is taken off first: column 1, row 5 and
    // top 3 put the bar at 150, 49 within the window. Drawn last, it lies over the icons and
    // names.
    draw_selection_bar(canvas, {r.x + 144 * menu.column + 6, r.y + 18 * (menu.row - menu.top) + 13, 142, 18});
    return dialogue::canvas_to_rgba8(canvas);
}

}  // namespace kq::fishing
