/*
 * Checks the buff effect from its byte table in the executable to the draw records made for one
 * frame. The item tests start from building(), which fills a state by hand, and pass it to
 * ring_items for the ring and layer models or to particle_items for the particle and burst
 * polygons. The frame, phase and active fields decide which records appear, so one test counts
 * them and the later ones compare positions, matrices and colours. Matrix entries and burst
 * offsets are fixed point, with 4096 as 1.0.
 */
#include "formats/effects/buff_fx.hpp"

#include <gtest/gtest.h>

#include "formats/effects/buff_items.hpp"
#include "support/exe_builder.hpp"

namespace kq::buff_fx {
namespace {

// The table is stored by row, four bytes to a row, so entry e gathers bytes e, e + 4 and e + 8.
// With byte i holding 10 * i, entry 3 takes bytes 3, 7 and 11.
TEST(BuffTable, EntriesAreColumnsOfTheThreeRows) {
    test::ExeBuilder b;
    for (std::uint32_t i = 0; i < 12; ++i) b.put_u8(kTableAddress + i, static_cast<std::uint8_t>(10 * i));
    const auto t = load_table(b.build());
    ASSERT_TRUE(t) << t.error().message;
    EXPECT_EQ(t->entries[0], (std::array<std::uint8_t, 3>{0, 40, 80}));
    EXPECT_EQ(t->entries[3], (std::array<std::uint8_t, 3>{30, 70, 110}));
}

TEST(BuffTable, Failures) {
    // The first image ends exactly at the table address, so its first byte is already outside. The
    // second ends six bytes later: the start is valid but the 12-byte read is cut short, which has
    // its own message.
    EXPECT_EQ(load_table(test::ExeBuilder(0x80100000, 0x3b804).build()).error().message,
              "0x8013b804 is outside the executable");
    EXPECT_EQ(load_table(test::ExeBuilder(0x80100000, 0x3b80a).build()).error().message,
              "0x8013b804+12 runs past the executable");
}

// A state in the build-up phase at frame `frame`, ring and layers sized,
// burst radius 80, two particles of lives `lives`.
BuffState building(std::int32_t frame, bool active, std::array<std::int32_t, 2> lives = {8, 0}) {
    BuffState s;
    s.active = active ? 1 : 0;
    s.phase = 1;
    s.frame = frame;
    s.ring_radius = 8192;
    s.ring_height_scale = 2048;
    s.ring_angle = 1024;
    // This differs from z so that the position checks can tell the two apart: the ring stands at
    // -30, the layers at 300.
    s.ring_height = -30;
    s.layer_size = 4096;
    s.burst_radius = 80;
    s.burst_colour = {200, 100};
    s.burst_third = 40;
    s.x = 100;
    s.y = -50;
    s.z = 300;
    for (std::size_t k = 0; k < 2; ++k) {
        s.particles[k].life = lives[k];
        s.particles[k].points = {{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}}};
    }
    return s;
}

// The burst multiplies an offset by its size h and adds the centre, so {0, -4096, 2048} at h = 30
// moves a corner by (0, -30, 15).
const std::vector<std::array<std::int16_t, 3>> kOffsets = {{4096, 0, 0}, {0, -4096, 2048}, {-4096, 0, 0}};

TEST(BuffItems, WhatEachPhaseDraws) {
    struct Case {
        std::int32_t frame;
        bool active;
        std::size_t ring_items;  // the ring and the layers
        std::size_t polygons;    // the particles and the burst
    };
    // The five layers stop at frame 57, where the burst starts. The ring and the particles need
    // the active flag but the burst does not, so an active frame 57 gives one ring and two
    // polygons: the live particle and the burst.
    for (const Case c : {Case{10, false, 5, 0}, Case{10, true, 6, 1}, Case{56, true, 6, 1}, Case{57, true, 1, 2},
                         Case{57, false, 0, 1}}) {
        const BuffState s = building(c.frame, c.active);
        EXPECT_EQ(ring_items(s).size(), c.ring_items) << c.frame << " " << c.active;
        EXPECT_EQ(particle_items(s, kOffsets).size(), c.polygons) << c.frame << " " << c.active;
    }
    BuffState idle = building(10, false);
    idle.phase = 0;
    EXPECT_TRUE(ring_items(idle).empty());
    idle.frame = 60;
    EXPECT_TRUE(particle_items(idle, kOffsets).empty()) << "no burst without the phase flag";
    BuffState later = building(60, false);
    later.phase = 2;
    EXPECT_TRUE(ring_items(later).empty()) << "layers only in phase 1";
    EXPECT_EQ(particle_items(later, kOffsets).size(), 1u) << "the burst in any phase";
}

TEST(BuffItems, TheRingAndTheStackedLayers) {
    const BuffState s = building(10, true);
    const auto items = ring_items(s);
    ASSERT_EQ(items.size(), 6u);
    const efe_engine::ModelItem& ring = items[0];
    EXPECT_EQ(ring.object, 5);
    EXPECT_EQ(ring.model_slot, 3);
    EXPECT_EQ(ring.position, (gte::Vec3{100, -50, -30}));
    // A quarter turn about the vertical: rows 0 and 2 times 2.0, row 1 times 0.5.
    EXPECT_EQ(ring.matrix, (std::array<gte::Vec3, 3>{{{0, 0, 8192}, {0, 2048, 0}, {-8192, 0, 0}}}));
    // List order is compared because it ties each object to its scale: object 3 keeps 1.0 and
    // object 4 gets the largest.
    std::vector<std::int32_t> objects;
    for (std::size_t j = 1; j < items.size(); ++j) {
        objects.push_back(items[j].object);
        EXPECT_EQ(items[j].model_slot, 3);
        EXPECT_EQ(items[j].position, (gte::Vec3{100, -50, 300}));
    }
    EXPECT_EQ(objects, (std::vector<std::int32_t>{3, 0, 1, 2, 4}));
    // No angles: each layer is the one before scaled by (j + 10) / 10, so
    // the diagonal is 4096 x 1.0, then x 1.1, x 1.2 ... (each product >> 12).
    std::int64_t diagonal = 4096;
    // Both steps drop fractions, so the order of rounding matters: for j = 2 the size is 4915 and
    // the diagonal 4505 * 4915 >> 12 = 5405, while 4096 * 1.1 * 1.2 in one go would give 5406.
    for (std::size_t j = 0; j < 5; ++j) {
        const std::int64_t size = 4096 * static_cast<std::int64_t>(j + 10) / 10;
        diagonal = j == 0 ? size : (diagonal * size) >> 12;
        EXPECT_EQ(items[j + 1].matrix[1][1], diagonal) << j;
        EXPECT_EQ(items[j + 1].matrix[0][1], 0) << j;
    }
}

TEST(BuffItems, ParticlesAndTheBurst) {
    // Life 0 gives no record; life 8 the colour (200, 255, 180).
    const auto particles = particle_items(building(10, true, {0, 8}), kOffsets);
    ASSERT_EQ(particles.size(), 1u);
    const efe_engine::PolygonItem& p = particles[0];
    EXPECT_EQ(p.colour, (std::array<std::uint8_t, 3>{200, 255, 180}));
    EXPECT_EQ(p.points[3], (gte::Vec3{10, 11, 12}));
    EXPECT_EQ(p.uv,
              (std::array<std::array<std::uint8_t, 2>, 4>{{{0x5f, 0xa0}, {0x5f, 0xa7}, {0x30, 0xa0}, {0x30, 0xa7}}}));
    EXPECT_EQ(p.flags, (std::array<std::uint8_t, 8>{0, 0, 1, 1, 1, 0, 0x3c, 0}));
    EXPECT_EQ(p.texture, 0x7a4c);
    EXPECT_EQ(particle_items(building(10, true, {1, 11}), kOffsets)[1].colour,
              (std::array<std::uint8_t, 3>{19, 94, 247}))
        << "(275, 350, 247) mod 256";

    // The burst: h = (frame - 57) x 80 / 8 within 0..80, the fade (80 - h) / 80.
    struct Case {
        std::int32_t frame;
        std::int32_t h;
    };
    // Past 80 the size wraps modulo 81 instead of stopping: frame 66 gives 9 * 80 / 8 = 90, and 90
    // - 81 = 9.
    for (const Case c : {Case{57, 0}, Case{60, 30}, Case{65, 80}, Case{66, 9}}) {
        const auto burst = particle_items(building(c.frame, false), kOffsets);
        ASSERT_EQ(burst.size(), 1u) << "three triples: the third is unused";
        const efe_engine::PolygonItem& b = burst[0];
        EXPECT_EQ(b.points[0], (gte::Vec3{100, -50, 300}));
        EXPECT_EQ(b.points[1], (gte::Vec3{100 + c.h, -50, 300})) << c.frame;
        EXPECT_EQ(b.points[2], (gte::Vec3{100, -50 - c.h, 300 + c.h / 2})) << c.frame;
        // The burst piece is a triangle held in a four-point record, so the last corner is
        // repeated.
        EXPECT_EQ(b.points[3], b.points[2]);
        // At h = 30 the factor is 50 / 80, so (200, 100, 40) fades to (125, 62, 25); at h = 80 the
        // colour is black.
        EXPECT_EQ(b.colour, (std::array<std::uint8_t, 3>{static_cast<std::uint8_t>(200 * (80 - c.h) / 80),
                                                         static_cast<std::uint8_t>(100 * (80 - c.h) / 80),
                                                         static_cast<std::uint8_t>(40 * (80 - c.h) / 80)}))
            << c.frame;
    }
    EXPECT_EQ(particle_items(building(60, false), std::span(kOffsets).first(2)).size(), 1u);
    EXPECT_TRUE(particle_items(building(60, false), std::span(kOffsets).first(1)).empty()) << "one triple: no pair";
}

}  // namespace
}  // namespace kq::buff_fx
