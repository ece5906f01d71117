/*
 * Runs a bubble as a small state machine: request starts or hides it, tick advances it through
 * animate, and render draws the state that tick left behind. The timer set to 0 by request drives
 * size, height and symbol, while hold and last_kind outlive the bubble and decide when another may
 * start. render picks sprites by kind, frame and timer and passes them to draw_sprite from back to
 * front. It does not look at shown, so the caller has to. frame_rise is separate and works on its
 * own record, which carries state from one call to the next.
 */
#include "formats/script/mood_bubble.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "formats/psx/vecmath.hpp"

namespace kq::bubble {

namespace {

// The kind a condition asks for, in the order of precedence; a kind equal
// to the last one shown is passed over.
std::optional<std::uint8_t> wanted_kind(std::uint32_t condition, std::uint8_t last) {
    // Table order is precedence. With bits 0x03 and last kind 3, the first rule is passed over and
    // kind 4 is chosen; with 0x01 alone nothing is.
    struct Rule {
        std::uint32_t bit;
        std::uint8_t kind;
    };
    static constexpr std::array<Rule, 6> kRules{{{0x01, 3}, {0x02, 4}, {0x04, 0}, {0x08, 1}, {0x20, 6}, {0x40, 2}}};
    for (const Rule& rule : kRules) {
        if ((condition & rule.bit) != 0 && last != rule.kind) return rule.kind;
    }
    return std::nullopt;
}

// One quarter wave serves a full turn of 512 steps by mirroring and negation. Phases 128 and 384
// both read entry 128, so the table needs 129 entries; an index outside it reads as 0.
std::int32_t sine(const BubbleAssets& assets, std::int32_t p) {
    auto at = [&](std::int32_t i) -> std::int32_t {
        return i >= 0 && static_cast<std::size_t>(i) < assets.sine.size() ? assets.sine[static_cast<std::size_t>(i)]
                                                                          : 0;
    };
    if (p < 128) return at(p);
    if (p < 256) return at(256 - p);
    if (p < 384) return -at(p - 256);
    return -at(512 - p);
}

const std::vector<FrameEntry>* frame_list(const BubbleAssets& assets, std::uint8_t kind) {
    return kind < assets.frame_lists.size() ? &assets.frame_lists[kind] : nullptr;
}

template <typename T, std::size_t N>
std::optional<T> cycle(const std::array<T, N>& table, std::int32_t index) {
    // The timers may run past the end of a table; callers then use the same coordinates that table
    // value 0 would give.
    if (index < 0 || static_cast<std::size_t>(index) >= N) return std::nullopt;
    return table[static_cast<std::size_t>(index)];
}

// The second modulo keeps a negative t in range: -1 with n = 19 gives 18, where % alone would give
// -1.
std::int32_t positive_mod(std::int32_t t, std::int32_t n) { return ((t % n) + n) % n; }

// Texture coordinates wrap at 256, so 16 * 0 - 48 becomes 208.
std::uint8_t byte(std::int32_t v) { return static_cast<std::uint8_t>(v & 0xff); }

// The sprites of a frame's symbol at timer t, in drawing order reversed
// (the first is drawn last).
std::vector<SpriteRecord> symbol_sprites(const BubbleAssets& assets, std::int16_t symbol, std::int32_t t) {
    const auto& s = assets.sprites;
    std::vector<SpriteRecord> out;
    switch (symbol) {
        case 1: {
            SpriteRecord sprite = s[0];
            const std::int32_t i = positive_mod(t, 19);
            // A larger anchor lifts the sprite, so it hops by 3 texels at steps 4, 9 and 14 of the
            // 19.
            sprite.anchor_y = static_cast<std::int16_t>((i + 1) % 5 == 0 ? 29 : 26);
            const auto a = cycle(assets.cycle_a, i);
            sprite.u = a ? byte(16 * *a - 112) : 144;
            sprite.v = a ? (*a == 3 ? 176 : 128) : 128;
            out.push_back(sprite);
            break;
        }
        case 2: {
            SpriteRecord sprite = s[1];
            const auto b = cycle(assets.cycle_b, positive_mod(t, 13));
            sprite.u = b ? byte(16 * *b - 48) : 208;
            out.push_back(sprite);
            break;
        }
        case 3: {
            SpriteRecord sprite = s[2];
            // The OR leaves two columns, not a running one: t 0 to 14 gives 224, 15 to 29 gives
            // 240, 30 to 44 gives 224 again.
            sprite.u = byte(0xE0 | (16 * (t / 15)));
            out.push_back(sprite);
            break;
        }
        // Symbols 4 to 8 build up and take away the same three sprites, one at a time.
        case 4: out = {s[3]}; break;
        case 5: out = {s[3], s[4]}; break;
        case 6: out = {s[3], s[4], s[5]}; break;
        case 7: out = {s[4], s[5]}; break;
        case 8: out = {s[5]}; break;
        case 9: {
            SpriteRecord sprite = s[6];
            const std::int32_t i = positive_mod(t, 13);
            sprite.u = byte(assets.wobble_u[static_cast<std::size_t>(i)] - 64);
            sprite.anchor_y = static_cast<std::int16_t>(assets.wobble_y[static_cast<std::size_t>(i)] + 23);
            out.push_back(sprite);
            break;
        }
        case 10: {
            SpriteRecord sprite = s[7];
            sprite.v = (t / 20) % 2 != 0 ? 160 : 144;
            out.push_back(sprite);
            break;
        }
        case 11: {
            SpriteRecord sprite = s[8];
            const auto c = cycle(assets.cycle_c, positive_mod(t, 20));
            sprite.u = c ? byte(16 * *c - 48) : 208;
            out.push_back(sprite);
            break;
        }
        case 12: {
            SpriteRecord sprite = s[9];
            const auto d = cycle(assets.cycle_d, positive_mod(t, 19));
            if (d) {
                sprite.u = byte(16 * *d - 128);
                sprite.height = *d != 0 ? 16 : 8;
                sprite.v = *d != 0 ? 176 : 184;
            } else {
                sprite.u = 128;
                sprite.height = 8;
                sprite.v = 184;
            }
            // The anchor follows the height, 26 for 16 rows and 18 for 8, so the bottom edge stays
            // 10 texels above the anchor point while the top changes.
            sprite.anchor_y = static_cast<std::int16_t>(sprite.height + 10);
            out.push_back(sprite);
            break;
        }
        default: break;
    }
    return out;
}

// A double made a pixel index within [0, limit].
std::int32_t pixel_bound(double v, std::int32_t limit) {
    // Written as a negation so that NaN also gives 0 instead of reaching the cast.
    if (!(v > 0)) return 0;
    if (v >= limit) return limit;
    return static_cast<std::int32_t>(v);
}

}  // namespace

// Meant to be called steadily, since hold counts calls, not time. It starts at 0, so even the
// first bubble waits for 50 counting calls.
void MoodBubble::request(std::uint32_t condition, std::uint8_t height) {
    const std::optional<std::uint8_t> kind_wanted = wanted_kind(condition, last_kind);
    // Bit 0x10 has no rule, so this alone hides the bubble at once, whatever the hold. It leaves
    // hold and last_kind untouched, so the wait does not advance meanwhile.
    if (condition == kHideBits && !kind_wanted) {
        shown = false;
        return;
    }
    if (!kind_wanted || *kind_wanted == last_kind || hold < kHoldFrames) {
        // The counter stops at its top instead of wrapping round into a
        // new hold after nine minutes without a bubble.
        if (hold < std::numeric_limits<std::int16_t>::max()) ++hold;
        // Once hold reaches 60 the last kind is forgotten, and the next call may start the same
        // kind again.
        if (hold > kForgetFrames) last_kind = kNoKind;
        return;
    }
    shown = true;
    kind = *kind_wanted;
    frame = 0;
    scale = 0;
    timer = 0;
    frame_timer = 0;
    base_y = static_cast<std::int16_t>(20 - height);
    y = base_y;
    last_kind = kind;
    // The starting call counts as the first, so 49 more calls must pass before a different kind
    // can replace this one.
    hold = 1;
}

void MoodBubble::tick(const BubbleAssets& assets) {
    if (shown && !animate(*this, assets)) shown = false;
}

bool animate(MoodBubble& bubble, const BubbleAssets& assets) {
    const std::int32_t a = bubble.timer;
    if (a > kLastFrame) return false;
    if (a <= 9) {
        // Grows from 0 towards 24576, or 6.0: step 5 gives 12288. The rise term falls from 65 to 6
        // meanwhile, taking y from base_y to 59 above it.
        bubble.scale = static_cast<std::uint16_t>(std::max(a, 0) * 24576 / 10);
        const std::int32_t rise = (650 - 65 * a) / 10;
        bubble.y = static_cast<std::int16_t>(bubble.base_y + rise - 65);
    } else if (a <= 49) {
        bubble.scale = 0x6000;
        // Twenty frames make about one turn. The mask matters at a = 20, where 512 survives the
        // modulo and must become 0, as sine expects less than 512.
        const std::int32_t p = ((a * 512 / 20) % 513) & 511;
        bubble.y = static_cast<std::int16_t>(bubble.base_y + ((3 * sine(assets, p)) >> 10) - 65);
    } else {
        // The single last step jumps to 15.0 in scale and 230 units up.
        bubble.y = static_cast<std::int16_t>(bubble.base_y - 230);
        bubble.scale = 0xF000;
    }
    if (const auto* list = frame_list(assets, bubble.kind); list && !list->empty()) {
        // The index is held within the list, so a frame left beyond its end reads the last entry.
        const std::size_t index = std::min<std::size_t>(bubble.frame, list->size() - 1);
        const FrameEntry& entry = (*list)[index];
        if (bubble.frame_timer >= entry.duration) {
            bubble.frame_timer = 0;
            // step is relative to the current entry and the result is clamped, so a step past the
            // end stays on the last entry.
            const auto next = static_cast<std::int64_t>(index) + entry.step;
            bubble.frame = static_cast<std::uint8_t>(std::clamp<std::int64_t>(next, 0, std::ssize(*list) - 1));
        }
    }
    // Also runs after a reset, so a new entry begins at 1 and an entry of duration 5 lasts five
    // calls.
    ++bubble.frame_timer;
    ++bubble.timer;
    return true;
}

Status draw_sprite(std::span<std::uint8_t> picture, const SpriteRecord& sprite, double x, double y, double factor,
                   const vram::Vram& vram) {
    if (picture.size() < std::size_t{4} * kImageWidth * kImageHeight) {
        return invalid_data("bubble picture is smaller than 320 x 240");
    }
    const double k = factor;
    // A scale of 0, as on a bubble's first step, is a normal case and succeeds without drawing.
    if (!(k > 0) || !std::isfinite(k) || !std::isfinite(x) || !std::isfinite(y)) return {};
    // Bounds are rounded outwards and the centre tests below trim them. For y 100, factor 1.5,
    // anchor 26 and height 16 the rows are 61 to 84.
    const std::int32_t row0 = pixel_bound(std::floor(y - k * sprite.anchor_y), kImageHeight);
    const std::int32_t row1 = pixel_bound(std::ceil((sprite.height - sprite.anchor_y) * k + y), kImageHeight);
    const std::int32_t col0 = pixel_bound(std::floor(x - k * sprite.anchor_x), kImageWidth);
    const std::int32_t col1 = pixel_bound(std::ceil((sprite.width - sprite.anchor_x) * k + x), kImageWidth);
    const vram::TexturePage page(static_cast<std::uint16_t>(sprite.texture_page));
    const vram::ClutWord clut(sprite.clut);
    for (std::int32_t row = row0; row < row1; ++row) {
        // Maps the pixel's centre back to a texel: in that example row 61 gives 0.33 and row 84
        // gives 15.67, so texel rows 0 and 15.
        const double v_offset = (row + 0.5 - y) / k + sprite.anchor_y;
        if (v_offset < 0 || v_offset >= sprite.height) continue;
        for (std::int32_t col = col0; col < col1; ++col) {
            const double u_offset = (col + 0.5 - x) / k + sprite.anchor_x;
            if (u_offset < 0 || u_offset >= sprite.width) continue;
            // An error here leaves the pixels already written in the caller's picture.
            KQ_TRY(const std::uint16_t texel,
                   vram::sample_texel(vram, page, clut, sprite.u + static_cast<std::uint32_t>(u_offset),
                                      sprite.v + static_cast<std::uint32_t>(v_offset)));
            if (texel == 0) continue;
            std::uint8_t* out = picture.data() + 4 * (static_cast<std::size_t>(row) * kImageWidth + col);
            out[0] = static_cast<std::uint8_t>(((texel & 31) << 3) | ((texel & 31) >> 2));
            out[1] = static_cast<std::uint8_t>((((texel >> 5) & 31) << 3) | (((texel >> 5) & 31) >> 2));
            out[2] = static_cast<std::uint8_t>((((texel >> 10) & 31) << 3) | (((texel >> 10) & 31) >> 2));
            // Needs both the texel's bit 15 and the sprite's flag. The value is stored, not
            // blended with what lies beneath.
            out[3] = (texel & 0x8000) != 0 && sprite.semi_transparent != 0 ? 128 : 255;
        }
    }
    return {};
}

Result<Picture> render(const BubbleAssets& assets, const MoodBubble& bubble, const Placement& placement,
                       const vram::Vram& vram) {
    Picture picture(std::size_t{4} * kImageWidth * kImageHeight, 0);
    double scale = bubble.scale;
    double depth = placement.depth;
    double y = placement.y;
    if (placement.on_screen) {
        const double f = std::floor(depth / 16);
        // Closer than 16 units there is nothing to push back: such a depth
        // is below the nearest one drawn.
        if (!(f > 0)) return picture;
        // Moves the bubble 20 steps of 16 units nearer, but never nearer than step 36. Depth 1600
        // becomes 1280; depth 480 becomes 576, which passes the 512 test below.
        const double g = std::max(f - 20, 36.0);
        const double near = bubble.timer < kSymbolFrames ? 32 : 8;
        const double h = near * (scale * placement.focal / depth) / 4096;
        // Keeps room above the anchor for 32 texels, or 8 at the end: at scale 24576, focal 512
        // and depth 1024, y is at least 96.
        y = std::max(y, h);
        // Scaling by g / f offsets the changed depth, so the size on screen stays nearly the same.
        scale = scale * g / f;
        depth = 16 * g;
    }
    if (!(depth > 512) || !(depth < 65536)) return picture;

    std::vector<SpriteRecord> list;
    // tick has already advanced the timer, so the last animation step, 50, is drawn with timer 51
    // and gets sprite 10 alone.
    if (bubble.timer < kSymbolFrames) {
        if (const auto* frames = frame_list(assets, bubble.kind); frames && bubble.frame < frames->size()) {
            list = symbol_sprites(assets, (*frames)[bubble.frame].symbol, bubble.timer);
        }
        list.push_back(assets.sprites[11]);
    } else {
        list.push_back(assets.sprites[10]);
    }
    const double factor = scale * placement.focal / depth / 4096;
    const double at_x = std::round(placement.x);
    const double at_y = std::round(y);
    // Drawn from the end, so the balloon pushed last goes down first and the symbol's first sprite
    // ends on top.
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        KQ_CHECK(draw_sprite(picture, *it, at_x, at_y, factor, vram));
    return picture;
}

// Call it once a frame with c rising: the first half interpolates from fixed starts, but the
// second moves point and r on from their last values, so repeated or skipped calls change the
// path.
void frame_rise(RiseRecord& record, const RiseGoal& goal, std::int32_t a, std::int32_t b, std::int32_t c) {
    if (c < a || c > b) return;
    const std::int64_t m = (std::int64_t{a} + b) / 2;
    const std::int64_t e = record.height;
    const std::array<std::int64_t, 3> raised{goal.position[0], goal.position[1] - e / 2, goal.position[2]};
    auto moved = [](std::int64_t from, std::int64_t to, std::int64_t n, std::int64_t d) {
        return static_cast<std::int32_t>(from + (to - from) * n / d);
    };
    auto as_vec = [](const std::array<std::int64_t, 3>& v) {
        return gte::Vec3{static_cast<std::int32_t>(v[0]), static_cast<std::int32_t>(v[1]),
                         static_cast<std::int32_t>(v[2])};
    };
    if (c <= m) {
        // A window of one or two frames, such as [10, 11], has its middle at a; this avoids
        // dividing by zero.
        if (a == m) {
            record.u = 0;
            record.w = 0;
            record.position = {0, 0, 0};
            return;
        }
        const std::int64_t n = c - a;
        const std::int64_t d = m - a;
        // Measured from the fixed start, so frame 5 of [0, 20] is exactly halfway and the middle
        // frame lands on the goal.
        for (std::size_t i = 0; i < 3; ++i) record.position[i] = moved(record.start[i], raised[i], n, d);
        record.u = moved(record.x0, 160, n, d);
        record.w = moved(record.y0, 120, n, d);
        return;
    }
    record.position = as_vec(raised);
    record.u = 160;
    if (b == m) {
        record.w = 0;
        record.point = {0, 0, 0};
        record.r = 0;
        return;
    }
    const std::int64_t n = c - m;
    const std::int64_t d = b - m;
    const gte::FixedMatrix turn = vecmath::rot_matrix_zyx(gte::AngleTriple::of(0, goal.heading + 1592, 0));
    const std::int64_t distance = 5 * e + 1200;
    std::array<std::int64_t, 3> target{};
    // Matrix entries are fixed point with 4096 as 1.0, hence the shift; 64-bit products keep large
    // distances from overflowing.
    for (std::size_t i = 0; i < 3; ++i) target[i] = raised[i] + ((distance * turn.m[i][2]) >> 12);
    target[1] -= 2 * e + 400;
    // Starting from the last value speeds up the approach: in [0, 20], r goes from 0 to 100 at c =
    // 11 and 280 at c = 12. At c = b the fraction is 1, so the target is met exactly.
    for (std::size_t i = 0; i < 3; ++i) record.point[i] = moved(record.point[i], target[i], n, d);
    record.r = moved(record.r, 1000, n, d);
    // Starts from 120 anew, so it stays linear; a height of 150 ends at 135, and for heights of 0
    // or more the shift is at most 20.
    record.w = moved(120, 120 + (e / 10) % 21, n, d);
}

}  // namespace kq::bubble
