/*
 * Turns one creature's buff state into draw records without changing it, and reads a 12-byte table
 * from the boot executable. The model items and the polygons are two independent passes over the
 * same state: the first covers the base ring and the layers shown up to frame 56, the second
 * covers the particles and the burst that takes over from frame 57. The active word gates the base
 * ring and the particles while the phase word gates the layers and the burst, so either pair can
 * show without the other.
 */
#include "formats/effects/buff_fx.hpp"

#include <algorithm>

#include "formats/effects/buff_items.hpp"
#include "formats/psx/exe.hpp"

namespace kq::buff_fx {

namespace {

gte::FixedMatrix rows_scaled(const gte::FixedMatrix& m, const gte::Vec3& s) { return gte::scale_matrix_rows(m, s); }

// The matrix whose columns are `m`'s columns transformed by `by`.
gte::FixedMatrix carried(const gte::FixedMatrix& by, const gte::FixedMatrix& m) {
    gte::FixedMatrix out;
    for (std::size_t c = 0; c < 3; ++c) {
        const gte::Vec3 column = gte::apply_matrix(by, {m.m[0][c], m.m[1][c], m.m[2][c]});
        for (std::size_t r = 0; r < 3; ++r) out.m[r][c] = column[r];
    }
    return out;
}

// The product is taken in 64 bits and divided, not shifted, so it truncates toward 0: h 50 and d
// 2048 move a centre of 100 to 125, while h 1 and d -2048 leave it at 100.
std::int32_t offset_by(std::int32_t centre, std::int64_t h, std::int16_t d) {
    return gte::wrap32(std::int64_t{centre} + h * d / 4096);
}

// Sets just the fields that particles and burst triangles share; the caller still has to fill in
// points, uv and colour.
efe_engine::PolygonItem textured_polygon() {
    efe_engine::PolygonItem item;
    item.flags = kFlags;
    item.texture = kTextureWord;
    item.page = kGlowPage;
    return item;
}

}  // namespace

Result<BuffTable> load_table(std::span<const std::uint8_t> exe_bytes) {
    KQ_TRY(const exe::PsxExe exe, exe::parse_psx_exe(exe_bytes));
    KQ_TRY(const exe::View b, exe::exe_address_range(exe, kTableAddress, 12));
    BuffTable out;
    // The highest index used is 8 + 3 = 11, the last of the 12 bytes requested above.
    for (std::size_t k = 0; k < 4; ++k) out.entries[k] = {b[k], b[4 + k], b[8 + k]};
    return out;
}

std::vector<efe_engine::ModelItem> ring_items(const BuffState& state) {
    std::vector<efe_engine::ModelItem> out;
    if (state.active != 0) {
        const gte::FixedMatrix turn = gte::rot_matrix(gte::AngleTriple::of(0, state.ring_angle, 0));
        efe_engine::ModelItem ring;
        ring.object = kRingObject;
        ring.model_slot = kModelSlot;
        ring.matrix = rows_scaled(turn, {state.ring_radius, state.ring_height_scale, state.ring_radius}).m;
        ring.position = {state.x, state.y, state.ring_height};
        out.push_back(ring);
    }
    // The layers need a phase of exactly 1, whereas the burst in particle_items accepts any phase
    // but 0.
    if (state.phase == 1 && state.frame <= kLayerFrames) {
        gte::FixedMatrix previous = gte::FixedMatrix::identity();
        for (std::size_t j = 0; j < kLayerObjects.size(); ++j) {
            const auto& [a, b] = state.layer_angles[j];
            // Multiplying before dividing keeps the tenths: a layer size of 4096 gives 4096 for
            // layer 0 and 57344 / 10 = 5734 for layer 4.
            const std::int32_t size =
                gte::wrap32(std::int64_t{state.layer_size} * static_cast<std::int64_t>(j + 10) / 10);
            gte::FixedMatrix m = rows_scaled(gte::rot_matrix(gte::AngleTriple::of(a, b, 0)), {size, size, size});
            // The previous matrix is itself already carried, so turns and sizes accumulate along
            // the stack and the layers must be built in this order.
            if (j > 0) m = carried(previous, m);
            previous = m;
            efe_engine::ModelItem layer;
            layer.object = kLayerObjects[j];
            layer.model_slot = kModelSlot;
            layer.matrix = m.m;
            layer.position = {state.x, state.y, state.z};
            out.push_back(layer);
        }
    }
    return out;
}

std::vector<efe_engine::PolygonItem> particle_items(const BuffState& state,
                                                    std::span<const std::array<std::int16_t, 3>> offsets) {
    std::vector<efe_engine::PolygonItem> out;
    if (state.active != 0) {
        for (const BuffParticle& p : state.particles) {
            if (p.life < 1) continue;
            const std::int64_t b = p.life;
            efe_engine::PolygonItem item = textured_polygon();
            item.points = p.points;
            item.uv = {{{0x5f, 0xa0}, {0x5f, 0xa7}, {0x30, 0xa0}, {0x30, 0xa7}}};
            // Life doubles as brightness: 8 gives (200, 255, 180) and 1 gives (25, 31, 22). A life
            // of 9 would make the second channel 286, stored as 30, so the ramp holds up to 8.
            item.colour = {static_cast<std::uint8_t>(b * 25), static_cast<std::uint8_t>(b * 255 / 8),
                           static_cast<std::uint8_t>(b * 45 / 2)};
            out.push_back(item);
        }
    }
    if (state.phase != 0 && state.frame > kLayerFrames) {
        const std::int64_t c = state.burst_radius;
        const std::int64_t modulus = c >= 0 ? c + 1 : c - 1;
        // The radius grows by an eighth of c a frame and starts over after c. With c = 80, frame
        // 57 gives 0, frame 65 gives 80 and frame 66 gives 90 % 81 = 9. The modulus is at least 1
        // in size, so c = 0 does not divide by 0.
        std::int64_t h = (std::int64_t{state.frame} - 57) * c / 8 % modulus;
        if (c >= 0 && h < 0) h += c;
        if (c < 0 && h > 0) h += c;
        // Keeps a burst radius of 0 from dividing by 0. With c = 80 and h = 20, a channel of 200
        // fades to 200 * 60 / 80 = 150, and at h = c it reaches 0.
        const std::int64_t fade_over = std::max<std::int64_t>(c, 1);
        const auto fade = [&](std::uint8_t channel) {
            return static_cast<std::uint8_t>(std::int64_t{channel} * (c - h) / fade_over);
        };
        // Comparing k + 1 with the size, instead of k with size - 1, keeps an empty span from
        // wrapping the unsigned bound.
        for (std::size_t k = 0; k + 1 < offsets.size(); k += 2) {
            const auto& first = offsets[k];
            const auto& second = offsets[k + 1];
            efe_engine::PolygonItem item = textured_polygon();
            item.points[0] = {state.x, state.y, state.z};
            item.points[1] = {offset_by(state.x, h, first[0]), offset_by(state.y, h, first[1]),
                              offset_by(state.z, h, first[2])};
            item.points[2] = {offset_by(state.x, h, second[0]), offset_by(state.y, h, second[1]),
                              offset_by(state.z, h, second[2])};
            // Repeating the third point, and its texture corner below, folds the four-point
            // polygon into a triangle.
            item.points[3] = item.points[2];
            item.uv = {{{0x30, 0xa8}, {0x37, 0xa8}, {0x30, 0xaf}, {0x30, 0xaf}}};
            item.colour = {fade(state.burst_colour[0]), fade(state.burst_colour[1]), fade(state.burst_third)};
            out.push_back(item);
        }
    }
    return out;
}

}  // namespace kq::buff_fx
