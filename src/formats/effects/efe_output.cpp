#include "formats/effects/efe_output.hpp"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "base/bytes.hpp"

namespace kq::efe_engine {

namespace {

template <std::size_t N>
struct Writer {
    std::array<std::uint8_t, N> out{};
    void u8(std::size_t at, std::uint8_t v) { out[at] = v; }
    void u16(std::size_t at, std::uint16_t v) { bytes::store_le16(out.data() + at, v); }
    void i16(std::size_t at, std::int32_t v) { u16(at, static_cast<std::uint16_t>(v)); }
    void u32(std::size_t at, std::uint32_t v) { bytes::store_le32(out.data() + at, v); }
    void i32(std::size_t at, std::int32_t v) { u32(at, static_cast<std::uint32_t>(v)); }
    void u64(std::size_t at, std::uint64_t v) {
        u32(at, static_cast<std::uint32_t>(v));
        u32(at + 4, static_cast<std::uint32_t>(v >> 32));
    }
    void matrix(std::size_t at, const std::array<gte::Vec3, 3>& m) {
        for (std::size_t r = 0; r < 3; ++r) {
            for (std::size_t c = 0; c < 3; ++c) i32(at + 12 * r + 4 * c, m[r][c]);
        }
    }
    void vec(std::size_t at, const gte::Vec3& v) {
        for (std::size_t i = 0; i < 3; ++i) i32(at + 4 * i, v[i]);
    }
};

// The remainder of a by b with the sign of a, in 64 bits (b = 0 gives a).
std::int64_t rem64(std::int64_t a, std::int64_t b) { return b == 0 ? a : a % b; }

}  // namespace

std::array<std::uint8_t, 72> ScreenModel::bytes() const {
    Writer<72> w;
    w.u64(0, slot);
    w.u64(8, object);
    w.matrix(16, matrix);
    w.vec(52, position);
    w.u8(64, screen_anchor);
    return w.out;
}

WorldQuad world_quad(std::uint32_t slot, const std::array<std::int32_t, 11>& k, const gte::Vec3& colour,
                     const gte::Vec3& position) {
    const auto kk = [&](int n) { return k[static_cast<std::size_t>(n - 1)]; };
    Writer<56> w;
    w.u64(0, slot);
    w.i16(8, kk(11));
    w.i16(10, kk(10));
    w.i32(12, kk(3));
    w.u32(16, static_cast<std::uint32_t>(kk(2)) << 28);
    w.i16(22, position[0]);
    w.i16(24, position[1]);
    w.i16(26, position[2]);
    w.i16(28, kk(7));
    w.i16(30, kk(6));
    w.i16(32, kk(5));
    w.i16(34, kk(4));
    w.i16(36, kk(1));
    w.u8(40, static_cast<std::uint8_t>(kk(9)));
    w.u8(41, static_cast<std::uint8_t>(kk(8)));
    for (std::size_t i = 0; i < 3; ++i) w.u8(42 + i, static_cast<std::uint8_t>(colour[i]));
    return w.out;
}

std::uint32_t push_quad_primitive(std::vector<WorldQuad>& quads, std::int16_t p1, std::int16_t p2, std::uint64_t w3,
                                  std::uint64_t w4, std::int16_t p5, std::int16_t p6, std::uint16_t p7,
                                  std::int16_t p8) {
    Writer<56> w;
    w.u16(8, p7);
    w.u16(10, p7);
    w.u16(18, 0x5000);
    w.i16(20, p8);
    w.u32(22, static_cast<std::uint32_t>(w3));
    w.u16(26, static_cast<std::uint16_t>(w3 >> 32));
    w.u16(28, static_cast<std::uint16_t>(w4));
    w.u16(30, static_cast<std::uint16_t>(w4 >> 32));
    w.i16(32, p5);
    w.i16(34, p6);
    w.u32(36, 0x10000);
    w.i16(40, p1);
    w.i16(42, p2);
    w.u16(44, static_cast<std::uint16_t>(w4 >> 16));
    w.u16(46, 0x8080);
    w.u8(48, 0x80);
    quads.push_back(w.out);
    return static_cast<std::uint32_t>(w4 >> 32);
}

std::array<std::uint8_t, 64> DrawPrimitive::bytes() const {
    Writer<64> w;
    w.u8(0, kind);
    for (std::size_t i = 0; i < 3; ++i) w.u8(1 + i, colour[i]);
    w.u8(4, semi_transparent);
    w.u8(5, blend_mode);
    w.u8(6, centred);
    w.u8(7, brightness);
    for (std::size_t i = 0; i < 4; ++i) {
        w.i32(8 + 8 * i, points[i][0]);
        w.i32(12 + 8 * i, points[i][1]);
    }
    w.i32(40, depth);
    w.u16(44, image);
    w.i16(46, clut_row);
    for (std::size_t i = 0; i < 4; ++i) {
        w.u8(48 + 2 * i, uv[i][0]);
        w.u8(49 + 2 * i, uv[i][1]);
    }
    w.i32(56, angle);
    return w.out;
}

std::array<std::uint8_t, 96> PolygonItem::bytes() const {
    Writer<96> w;
    for (std::size_t i = 0; i < 4; ++i) w.vec(12 * i, points[i]);
    for (std::size_t i = 0; i < 4; ++i) {
        w.u8(56 + 2 * i, uv[i][0]);
        w.u8(57 + 2 * i, uv[i][1]);
    }
    for (std::size_t i = 0; i < 8; ++i) w.u8(64 + i, flags[i]);
    w.u16(72, texture);
    w.u8(74, colour[0]);
    w.u8(75, colour[1]);
    w.u8(76, colour[2]);
    w.u16(78, page);
    w.i16(80, image);
    w.u8(82, slot);
    return w.out;
}

std::array<std::uint8_t, 64> ModelItem::bytes() const {
    Writer<64> w;
    w.i32(0, object);
    w.matrix(8, matrix);
    w.vec(44, position);
    w.u8(56, model_slot);
    return w.out;
}

std::array<std::uint8_t, 32> EfeSprite::bytes() const {
    Writer<32> w;
    w.i32(0, x);
    w.i32(4, y);
    w.i32(8, width);
    w.i32(12, height);
    w.i32(16, depth);
    w.i32(20, texture);
    w.u16(24, extra);
    w.u8(26, blend);
    for (std::size_t i = 0; i < 3; ++i) w.u8(27 + i, colour[i]);
    w.u8(30, kind);
    return w.out;
}

std::array<std::uint8_t, 20> EfeItem::bytes() const {
    Writer<20> w;
    w.u8(0, type);
    if (type == 2) {
        w.i16(2, screen[0]);
        w.i16(4, screen[1]);
        w.i16(6, depth);
        for (std::size_t i = 0; i < 4; ++i) w.u8(8 + i, cell[i]);
        w.i32(12, sizes[0]);
        w.i32(16, sizes[1]);
        return w.out;
    }
    for (std::size_t i = 0; i < 3; ++i) w.u8(1 + i, colour[i]);
    for (std::size_t i = 0; i < 3; ++i) w.i16(4 + 2 * i, first[i]);
    if (type == 0) {
        w.i16(10, second[0]);
        w.i16(12, second[1]);
        w.i16(14, second[2]);
    } else {
        w.i32(12, size);
    }
    return w.out;
}

const std::array<ParticleLook, 9> kParticleLooks = {{
    {{120, 80}, 128, 128, 15, 15},
    {{120, 80}, 192, 128, 15, 15},
    {{200, 80}, 128, 144, 31, 7},
    {{200, 150}, 128, 128, 15, 15},
    {{200, 150}, 192, 128, 15, 15},
    {{250, 100}, 128, 144, 31, 7},
    {{100, 100}, 128, 128, 15, 15},
    {{100, 100}, 192, 128, 15, 15},
    {{200, 100}, 128, 144, 31, 7},
}};

EfeItem particle_item(std::uint32_t frame, std::int32_t count, std::array<std::int16_t, 2> screen, std::int16_t depth) {
    const ParticleLook& look = kParticleLooks[frame < kParticleLooks.size() ? frame : 0];
    EfeItem item;
    item.type = 2;
    item.screen = screen;
    item.depth = depth;
    const auto step = static_cast<std::uint32_t>(count & 3) * (look.width + 1u);
    item.cell = {static_cast<std::uint8_t>(look.u + step), look.v, look.width, look.height};
    item.sizes = look.sizes;
    return item;
}

std::int32_t sine512(std::span<const std::int16_t> t, std::int32_t angle) {
    const std::uint32_t index = static_cast<std::uint32_t>(angle) & 511;
    const auto at = [&](std::uint32_t i) -> std::int32_t { return i < t.size() ? t[i] : 0; };
    if (index < 128) return at(index);
    if (index < 256) return at(256 - index);
    if (index < 384) return -at(index - 256);
    return -at(512 - index);
}

EfeSprite project_sprite(const SpriteSource& sprite, const CameraPoint& point, std::int32_t scale,
                         std::span<const std::int16_t> sine) {
    EfeSprite out;
    out.x = point.x;
    out.y = point.y;
    out.depth = point.depth;
    out.texture = sprite.texture;
    out.extra = sprite.extra;
    const std::int64_t mode = std::abs(std::int64_t{sprite.mode});
    out.blend = mode % 4 == 0 ? 64 : 0;
    out.kind = mode == 32 ? 0 : 1;

    if (sprite.life != 0) {
        const std::int64_t life = sprite.life;
        const std::int64_t shade_index = std::clamp<std::int64_t>(128 - 108 * std::int64_t{sprite.age} / life, 0, 128);
        const std::int64_t brightness = shade_index < static_cast<std::int64_t>(sine.size()) ? sine[shade_index] : 0;
        for (std::size_t i = 0; i < 3; ++i) {
            const std::int64_t s = sprite.colour_start[i];
            const std::int64_t d = std::int64_t{sprite.colour_end[i]} - s;
            const std::int64_t q = d * sprite.age / life;
            std::int64_t m = d >= 0 ? rem64(q, d + 1) : rem64(q, d - 1);
            if ((d >= 0 && m < 0) || (d < 0 && m > 0)) m += d;
            out.colour[i] = static_cast<std::uint8_t>(std::clamp<std::int64_t>(((s + m) * brightness) >> 12, 0, 255));
        }
    }

    const std::int64_t depth = point.depth;
    if (depth <= 0) {
        out.kind = kSpriteCulled;
        return out;
    }
    const std::int64_t size = sprite.size[0];
    const std::int64_t measure = sprite.depth_limit >= 1 ? sprite.depth_limit : depth / 16;
    const std::int64_t term = sprite.mode < 0 ? size : size * scale / depth;
    const std::int64_t wobble = sprite.life != 0 ? std::int64_t{sine512(sine, sprite.angle)} * 300 / 4096 : 0;
    const std::int64_t projected = (term + wobble + 1) * 63 / 1024;
    if (size > 32767 || measure < 33 || measure > 4095 || projected <= 0 || std::abs(std::int64_t{point.x}) > 1023 ||
        std::abs(std::int64_t{point.y}) >= 512) {
        out.kind = kSpriteCulled;
        return out;
    }
    out.width =
        static_cast<std::int32_t>(std::min<std::int64_t>(projected + 1, std::numeric_limits<std::int32_t>::max()));
    out.height = out.width;
    return out;
}

std::uint32_t colour_fade(std::uint32_t colour, std::int32_t age, std::int32_t lifetime) {
    if (lifetime == 0) return 0;
    std::uint32_t out = 0;
    for (int i = 0; i < 3; ++i) {
        const std::int64_t x = (colour >> (8 * i)) & 0xff;
        const std::int64_t faded = x - rem64(x * age / lifetime, x + 1);
        out |= static_cast<std::uint32_t>(faded & 0xff) << (8 * i);
    }
    return out;
}

bool segment_hits_rect(std::int16_t x0, std::int16_t y0, std::int16_t x1, std::int16_t y1, std::int16_t ax,
                       std::int16_t ay, std::int16_t bx, std::int16_t by) {
    const std::int32_t left = std::min(x0, x1);
    const std::int32_t right = std::max(x0, x1);
    const std::int32_t top = std::min(y0, y1);
    const std::int32_t bottom = std::max(y0, y1);
    const auto region = [&](std::int32_t x, std::int32_t y) {
        int code = 0;
        if (x < left) code |= 1;
        if (x > right) code |= 2;
        if (y < top) code |= 4;
        if (y > bottom) code |= 8;
        return code;
    };
    const int ca = region(ax, ay);
    const int cb = region(bx, by);
    if (ca == 0 || cb == 0) return true;
    if ((ca & cb) != 0) return false;
    const std::int64_t dx = std::int64_t{bx} - ax;
    const std::int64_t dy = std::int64_t{by} - ay;
    int above = 0;
    int below = 0;
    for (const auto& [cx, cy] :
         {std::pair{left, top}, std::pair{right, top}, std::pair{left, bottom}, std::pair{right, bottom}}) {
        const std::int64_t cross = dx * (cy - ay) - dy * (cx - ax);
        if (cross > 0) ++above;
        if (cross < 0) ++below;
    }
    return above != 4 && below != 4;
}

bool step_toward(StepMover& mover, std::array<std::int32_t, 2>& position, const std::array<std::int32_t, 2>& target,
                 std::int32_t n) {
    if (!mover.armed) {
        const std::int64_t steps = n < 2 ? 1 : n;
        mover.armed = true;
        mover.step_x = static_cast<std::int32_t>((std::int64_t{target[0]} - position[0]) / steps);
        mover.step_z = static_cast<std::int32_t>((std::int64_t{target[1]} - position[1]) / steps);
        return false;
    }
    const auto axis = [](std::int32_t& p, std::int32_t t, std::int32_t step) {
        const std::int64_t moved = std::int64_t{p} + step;
        const bool arrived = step > 0 ? moved >= t : (step < 0 ? moved <= t : true);
        p = arrived ? t : static_cast<std::int32_t>(moved);
        return arrived;
    };
    const bool x = axis(position[0], target[0], mover.step_x);
    const bool z = axis(position[1], target[1], mover.step_z);
    return x && z;
}

FadeParams fade_params(std::int32_t age, std::int32_t lifetime, std::int32_t size, std::int32_t scale,
                       std::int32_t depth) {
    FadeParams out;
    if (depth < 1) return out;
    std::int64_t f = 0;
    if (lifetime != 0) {
        f = rem64(-200 * std::int64_t{std::min(age, lifetime)} / lifetime, 201);
        if (f < 1) f += 200;
    }
    out.width = static_cast<std::int32_t>(2 * f);
    out.height = static_cast<std::int32_t>(((f * 2016) >> 10) + 1);
    out.brightness = (static_cast<std::int16_t>(f * 96 - 18721) + 1) / 6240 + 4;
    const std::int64_t projected = ((std::int64_t{size} * scale / depth) * 4096) >> 8;
    out.visibility = projected >= 32 * f ? 1 : 0;
    return out;
}

}  // namespace kq::efe_engine
