// A field map's MAP sections, its TFS tile textures and the field tables of
// the battle overlay and the executable.
#include "formats/script/map.hpp"

#include <gtest/gtest.h>
#include <string>

#include "base/bytes.hpp"
#include "support/error_text.hpp"
#include "support/exe_builder.hpp"
#include "support/map_builder.hpp"
#include "support/test_layouts.hpp"
#include "support/tim_builder.hpp"

namespace kq::map {
namespace {

using test::Bytes;
using test::error_of;

// A map with one image of each kind, objects, exits, NPC-less entities and
// a collision grid with a mark.
test::MapParts full_parts() {
    // Neighbouring fields get different numbers, so a reader that swaps two of them fails the
    // comparisons below. The two images give an offset table of six words: set-up, image, image,
    // objects, entities, collision. Later tests reach into the table at fixed byte positions such
    // as 12, 16 and 20, so changing the number of images here breaks them.
    test::MapParts parts;
    parts.setup.view_point = {500, -250, -1000};
    parts.setup.reference_point = {10, 20, -30};
    // The colour words 0x1ff and 0x330 of the first light have bits above the low byte. They must
    // read back as 0xff and 0x30, while 0x20 passes unchanged.
    parts.setup.lights = {{{{1, 2, 3}, {0x1ff, 0x20, 0x330}}, {{-4, -5, -6}, {7, 8, 9}}, {{0, 4096, 0}, {255, 0, 1}}}};
    parts.setup.projection_distance = 320;
    // Block A holds 0 to 15 and block B 0xf0 to 0xff. The ranges do not overlap, so mixing up the
    // blocks or being off by one byte shows in the values.
    for (std::uint8_t i = 0; i < 16; ++i) {
        parts.setup.block_a[i] = i;
        parts.setup.block_b[i] = static_cast<std::uint8_t>(0xf0 + i);
    }
    parts.setup.grid_width = 3;
    parts.setup.grid_height = 2;
    // The grid needs width times height entries, here 3 x 2 = 6. The value 0xffffffff marks an
    // empty cell, while 0 is an ordinary entry.
    parts.setup.grid = {0, 7, 0xffffffff, 9, 0xffffffff, 2};
    parts.images = {test::build_tim(test::tim16(512, 0, 2, 1, {0x1234, 0x5678})),
                    test::build_tim(test::tim16(520, 0, 1, 1, {0x7fff}))};
    // The anchor_y of 10000 is the stored form of kAlwaysAtBack. Negative values in page, anchor_x
    // and the placement's y catch a reader that treats these fields as unsigned.
    parts.objects = test::object_section(
        {{.u = 64,
          .page = -3,
          .v = 200,
          .width = 32,
          .height = 48,
          .anchor_x = -100,
          .anchor_y = 10000,
          .anchor_z = 300,
          .palette = 16,
          .flags = 4}},
        {{.frames = {0, 2, -1, -1, -1, -1, -1, -1}, .animation = {0x1203, 4}, .x = 17, .y = -2, .flags = 0x80}});
    // Each of the six fields follows its own formula in k, so both a wrong exit and a wrong field
    // are visible. Exit 9, for example, is 900, -9, -900, 3600, 59, 69.
    std::array<test::ExitParts, 10> exits{};
    for (std::int16_t k = 0; k < 10; ++k) {
        exits[k] = {.x = static_cast<std::int16_t>(100 * k),
                    .y = static_cast<std::int16_t>(-k),
                    .z = static_cast<std::int16_t>(-100 * k),
                    .heading = static_cast<std::int16_t>(400 * k),
                    .fifth = static_cast<std::int16_t>(k + 50),
                    .sixth = static_cast<std::int16_t>(k + 60)};
    }
    parts.entities = test::entity_section(exits);
    // Marks on the first and the last of the 10000 collision bytes pin both ends of the section.
    parts.collision[0] = 0x80;
    parts.collision[9999] = 3;
    return parts;
}

// The stored view point stays as it is in the struct; view_point and reference_point do the
// doubling when called. A caller that reads the stored field directly works at half scale.
TEST(MapSetup, ReadsEveryFieldAndTheGrid) {
    const Bytes map = test::build_map(full_parts());
    const MapSetup setup = read_setup(map).value();
    EXPECT_EQ(setup.setup_offset, 24u);  // six offset words
    EXPECT_EQ(setup.stored_view_point, (std::array<std::int32_t, 3>{500, -250, -1000}));
    // Half scale: a stored x of 500 is world x 1000.
    EXPECT_EQ(view_point(setup), (std::array<std::int32_t, 3>{1000, -500, -2000}));
    EXPECT_EQ(reference_point(setup), (std::array<std::int32_t, 3>{20, 40, -60}));
    EXPECT_EQ(setup.projection_distance, 320);
    EXPECT_EQ(setup.grid_width, 3u);
    EXPECT_EQ(setup.grid_height, 2u);
    EXPECT_EQ(setup.grid, (std::vector<std::uint32_t>{0, 7, 0xffffffff, 9, 0xffffffff, 2}));
    EXPECT_EQ(setup.scene_block_a[15], 15);
    EXPECT_EQ(setup.scene_block_b[0], 0xf0);
    // Only the low byte of a light's colour word is its value.
    EXPECT_EQ(read_light(setup, 0).value(), (MapLight{{1, 2, 3}, {0xff, 0x20, 0x30}}));
    EXPECT_EQ(read_light(setup, 1).value(), (MapLight{{-4, -5, -6}, {7, 8, 9}}));
    EXPECT_EQ(read_light(setup, 2).value(), (MapLight{{0, 4096, 0}, {255, 0, 1}}));
    // Light indices run from 0 to 2, and an index past that comes back as an error instead of a
    // read beyond the three lights.
    EXPECT_EQ(error_of(read_light(setup, 3)), "MAP light 3 outside 0..2");
}

// Takes the map by value, so the caller's bytes stay intact and one good map can serve several
// cases. The map must hold at least four bytes, because the store is made without a length check
// here.
Bytes with_word0(Bytes map, std::uint32_t offset) {
    bytes::store_le32(map.data(), offset);
    return map;
}

TEST(MapSetup, Refusals) {
    const Bytes good = test::build_map(test::MapParts{});  // three offset words, set-up at 12
    // Builds a map whose grid has as many entries as its size claims, so a refusal comes from the
    // size and not from missing data. The product is formed in size_t, which keeps a large width
    // from wrapping in 32 bits.
    auto grid = [](std::uint32_t w, std::uint32_t h) {
        test::MapParts parts;
        parts.setup.grid_width = w;
        parts.setup.grid_height = h;
        parts.setup.grid.assign(std::size_t{w} * h, 0);
        return test::build_map(parts);
    };
    // From offset 12 the set-up takes 152 fixed bytes and then four bytes per grid entry, so the
    // one-cell map needs 12 + 152 + 4 bytes up to the end of its grid. The limit is on the
    // product: 5 x 7 = 35 passes and 6 x 6 = 36 fails, as does a zero side. Offset 0xfffffffc plus
    // 152 would wrap to 148 in 32 bits and look valid, so the bounds check must not add that way.
    const struct {
        const char* name;
        Bytes map;
        std::string error;
    } cases[] = {
        {"empty", {}, "short MAP offset table"},
        {"three bytes", {12, 0, 0}, "short MAP offset table"},
        {"offset 0", with_word0(good, 0), "invalid MAP setup offset"},
        {"offset 6", with_word0(good, 6), "invalid MAP setup offset"},
        {"offset 2", with_word0(good, 2), "invalid MAP setup offset"},
        {"offset past the file", with_word0(good, 0xfffffffc), "truncated MAP setup"},
        {"set-up one byte short", Bytes(good.begin(), good.begin() + 12 + 151), "truncated MAP setup"},
        {"35 x 1", grid(35, 1), "ok"},
        {"1 x 35", grid(1, 35), "ok"},
        {"5 x 7", grid(5, 7), "ok"},
        {"6 x 6", grid(6, 6), "MAP grid outside observed 35-cell capacity"},
        {"0 x 5", grid(0, 5), "MAP grid outside observed 35-cell capacity"},
        {"5 x 0", grid(5, 0), "MAP grid outside observed 35-cell capacity"},
        {"36 x 1", grid(36, 1), "MAP grid outside observed 35-cell capacity"},
        {"huge", grid(0x80000001u, 0), "MAP grid outside observed 35-cell capacity"},
        {"grid one byte short", Bytes(good.begin(), good.begin() + 12 + 152 + 3), "truncated MAP tile grid"},
        {"grid whole", Bytes(good.begin(), good.begin() + 12 + 152 + 4), "ok"},
    };
    // For a successful read error_of gives "ok", which lets accepted and refused inputs share one
    // table.
    for (const auto& c : cases) EXPECT_EQ(error_of(read_setup(c.map)), c.error) << c.name;
}

// Without images there is no object word either, so entities and collision move up to words one
// and two. The two counts passed to the readers select between this short table and the longer
// one.
TEST(MapSections, AMapWithoutImagesHasItsSectionsAtWordsOneAndTwo) {
    test::MapParts parts;
    std::array<test::ExitParts, 10> exits{};
    exits[3] = {.x = 1, .y = 2, .z = 3, .heading = 4, .fifth = 5, .sixth = 6};
    parts.entities = test::entity_section(exits);
    parts.collision[4321] = 0x81;
    const Bytes map = test::build_map(parts);
    ASSERT_EQ(bytes::le32(map.data()), 12u);
    // The outer value is a success and the inner optional is empty: having no object section is a
    // valid state here, not an error.
    EXPECT_EQ(read_objects(map, 0, 0).value(), std::nullopt);
    EXPECT_EQ(read_exits(map, 0, 0).value()[3], (MapExit{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(read_collision(map, 0, 0).value()[4321], 0x81);
    // Counts that promise images move every section's word: here past a
    // file cut after the three words.
    EXPECT_EQ(error_of(read_exits(Bytes(map.begin(), map.begin() + 12), 1, 0)),
              "MAP offset table has no entity offset");
    // With counts of zero the entity word is word one, which the 12 bytes still contain. The read
    // therefore gets past the table and fails on the section it points to, with a different
    // message from the case above.
    EXPECT_EQ(error_of(read_exits(Bytes(map.begin(), map.begin() + 12), 0, 0)), "MAP entity section is truncated");
}

// With A and B images the object word is number A + B + 1, followed by entities and collision. The
// counts passed here must agree with the two images in the map, or the readers pick up the wrong
// words.
TEST(MapSections, ObjectsExitsAndCollisionOfAMapWithImages) {
    const Bytes map = test::build_map(full_parts());
    const auto objects = read_objects(map, 1, 1).value();
    // The reader's result has already been unwrapped, so this checks the optional inside it. It
    // has to stop the test, because the lines below dereference it.
    ASSERT_TRUE(objects);
    ASSERT_EQ(objects->images.size(), 1u);
    EXPECT_EQ(objects->images[0], (ObjectImage{.u = 64,
                                               .page = -3,
                                               .v = 200,
                                               .width = 32,
                                               .height = 48,
                                               .anchor_x = -100,
                                               .anchor_y = kAlwaysAtBack,
                                               .anchor_z = 300,
                                               .palette = 16,
                                               .flags = 4}));
    ASSERT_EQ(objects->placements.size(), 1u);
    const ObjectPlacement& placement = objects->placements[0];
    EXPECT_EQ(placement.frames, (std::array<std::int16_t, 8>{0, 2, -1, -1, -1, -1, -1, -1}));
    EXPECT_EQ(placement.animation[0], 0x1203);
    EXPECT_EQ(placement.animation[1], 4);
    EXPECT_EQ(placement.x, 17);
    EXPECT_EQ(placement.y, -2);
    EXPECT_EQ(placement.flags, 0x80);

    // Six arrays of ten become ten records of six.
    const MapExits exits = read_exits(map, 1, 1).value();
    // The file stores the ten x values together, then the ten y values, and so on. Reading it as
    // consecutive six-value records would already go wrong at exit 0, whose y would then be 100,
    // the x of exit 1.
    for (std::int16_t k = 0; k < 10; ++k) {
        EXPECT_EQ(exits[k], (MapExit{static_cast<std::int16_t>(100 * k), static_cast<std::int16_t>(-k),
                                     static_cast<std::int16_t>(-100 * k), static_cast<std::int16_t>(400 * k),
                                     static_cast<std::int16_t>(k + 50), static_cast<std::int16_t>(k + 60)}))
            << k;
    }
    const Bytes collision = read_collision(map, 1, 1).value();
    ASSERT_EQ(collision.size(), 10000u);
    EXPECT_EQ(collision[0], 0x80);
    EXPECT_EQ(collision[9999], 3);
    // The sum of the counts is what places the words, not their split.
    EXPECT_EQ(read_collision(map, 2, 0).value(), collision);
    // Both 2 + 0 and 0 + 2 give the same table positions as 1 + 1, so the same collision bytes
    // must come back.
    EXPECT_EQ(read_collision(map, 0, 2).value(), collision);
}

TEST(MapSections, ObjectSectionShapes) {
    // Swaps the object section only and keeps two images in the map, so the object word stays at
    // byte 12 in each case.
    auto map_with = [](Bytes objects) {
        test::MapParts parts = full_parts();
        parts.objects = std::move(objects);
        return test::build_map(parts);
    };
    // The section is a two-byte image count, 18 bytes per image, then a two-byte placement count:
    // 2 + 36 + 2 = 40 bytes here. The cuts in the table below are measured from this layout.
    const Bytes two_images = test::object_section({{}, {}}, {});
    const struct {
        const char* name;
        Bytes objects;
        std::string error;  // "ok": the image and placement counts below
        // The defaults let refused cases leave the counts out; they are compared only after a
        // successful read.
        std::size_t images = 0, placements = 0;
    } cases[] = {
        {"empty lists", test::object_section({}, {}), "ok", 0, 0},
        {"negative counts are empty", test::object_section({{}}, {{}}, -1, -5), "ok", 0, 0},
        {"no placement count", Bytes(two_images.begin(), two_images.end() - 2), "MAP object section is truncated"},
        {"image record cut", Bytes(two_images.begin(), two_images.begin() + 2 + 18 + 17),
         "MAP object section is truncated"},
        {"placement promised", test::object_section({}, {}, 0, 1), "MAP object section is truncated"},
        {"no image count", {}, "MAP object section is truncated"},
    };
    for (const auto& c : cases) {
        // The object section is followed by the others: cut the file there.
        Bytes map = map_with(c.objects);
        const std::uint32_t object_at = bytes::le32(map.data() + 12);
        // Ending the file with the section matters: otherwise a short section would read on into
        // the entity bytes, and the missing data would go unnoticed.
        map.resize(object_at + c.objects.size());
        const auto objects = read_objects(map, 1, 1);
        EXPECT_EQ(error_of(objects), c.error) << c.name;
        // Refused cases stop at the message check above. The first test is for a successful read
        // and the second for a section being there.
        if (objects && *objects) {
            EXPECT_EQ((*objects)->images.size(), c.images) << c.name;
            EXPECT_EQ((*objects)->placements.size(), c.placements) << c.name;
        }
    }
    // The object word itself must be there: 4 x (A + B) + 8 bytes.
    const Bytes map = test::build_map(full_parts());
    // The object word fills bytes 12 to 15, so a 15-byte file lacks its last byte. With 16 bytes
    // the word can be read, but it points past the end of the file, hence the other message.
    EXPECT_EQ(error_of(read_objects(Bytes(map.begin(), map.begin() + 15), 1, 1)), "MAP offset table has no entry 3");
    EXPECT_EQ(error_of(read_objects(Bytes(map.begin(), map.begin() + 16), 1, 1)), "MAP object section is truncated");
}

TEST(MapSections, EntityAndCollisionRefusals) {
    const Bytes map = test::build_map(full_parts());  // words: set-up, 2 images, objects, entities, collision
    // The entity offset is word 4 at byte 16, and the collision offset is word 5 at byte 20.
    const std::uint32_t entities = bytes::le32(map.data() + 16);
    const std::uint32_t collision = bytes::le32(map.data() + 20);
    auto cut = [&](std::size_t n) { return Bytes(map.begin(), map.begin() + static_cast<std::ptrdiff_t>(n)); };
    EXPECT_EQ(error_of(read_exits(cut(19), 1, 1)), "MAP offset table has no entity offset");
    // Exits take 6 arrays x 10 entries x 2 bytes = 120 bytes. One byte less is refused, and
    // exactly 120 is enough even when the file ends there.
    EXPECT_EQ(error_of(read_exits(cut(entities + 119), 1, 1)), "MAP entity section is truncated");
    EXPECT_EQ(error_of(read_exits(cut(entities + 120), 1, 1)), "ok");
    EXPECT_EQ(error_of(read_collision(cut(23), 1, 1)), "MAP offset table has no collision offset");
    EXPECT_EQ(error_of(read_collision(cut(collision + 9999), 1, 1)), "MAP collision section is truncated");
    EXPECT_EQ(error_of(read_collision(cut(collision + 10000), 1, 1)), "ok");
    Bytes far = map;
    // Added in 32 bits, 0xffffff00 + 10000 wraps to 9744, which lies inside this file. The case
    // passes only if the length check survives offsets this close to the top of the range.
    bytes::store_le32(far.data() + 20, 0xffffff00u);
    EXPECT_EQ(error_of(read_collision(far, 1, 1)), "MAP collision section is truncated");
    // The same wrap for the entity section: 0xffffffff + 120 would come out as 119.
    bytes::store_le32(far.data() + 16, 0xffffffffu);
    EXPECT_EQ(error_of(read_exits(far, 1, 1)), "MAP entity section is truncated");
}

// ---------------------------------------------------------------------------
// Embedded images.

std::vector<std::uint16_t> ramp(std::size_t n, std::uint16_t first) {
    // Consecutive values let a single pixel tell which entry landed there: ramp(16, 0x100) puts
    // 0x10f at index 15. The cast wraps past 0xffff.
    std::vector<std::uint16_t> out(n);
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint16_t>(first + i);
    return out;
}

TEST(MapImages, EachKindGoesWhereItBelongs) {
    test::MapParts parts = full_parts();
    // The counts of 2 and 2 given to load_images below split this list by position: the first two
    // entries are kind A, the last two kind B. Reordering them changes which rule an image falls
    // under.
    parts.images = {
        // Kind A: pixels and CLUT to their own rectangles; a CLUT at row 480 stays unwritten.
        test::build_tim(test::tim4(640, 0, 8, 1, {1, 2, 3, 4, 5, 6, 7, 8}, 0, 470, ramp(16, 0x100))),
        test::build_tim(test::tim4(644, 0, 4, 1, {5, 6, 7, 8}, 16, 480, ramp(16, 0x200))),
        // The first of kind B: its CLUT becomes a row of palettes at row 486.
        test::build_tim(test::tim4(648, 0, 4, 1, {9, 9, 9, 9}, 0, 300, ramp(32, 0x300))),
        // Later ones: pixels only.
        test::build_tim(test::tim4(652, 0, 4, 1, {1, 1, 1, 1}, 0, 301, ramp(16, 0x400))),
    };
    const Bytes map = test::build_map(parts);
    vram::Vram vram;
    ASSERT_TRUE(load_images(vram, map, 2, 2));
    EXPECT_EQ(vram.pixel(640, 0), 0x4321);  // four 4-bit indices in one pixel, low first
    EXPECT_EQ(vram.pixel(641, 0), 0x8765);
    EXPECT_EQ(vram.pixel(644, 0), 0x8765);
    EXPECT_EQ(vram.pixel(648, 0), 0x9999);
    EXPECT_EQ(vram.pixel(652, 0), 0x1111);
    EXPECT_EQ(vram.pixel(15, 470), 0x10f);
    // This CLUT starts at x 16 on row 480, so its first colour would have been 0x200 had it been
    // written.
    EXPECT_EQ(vram.pixel(16, 480), 0);
    // The first kind B CLUT has 32 colours, which run along row 486 from x 0: 0x300 up to 0x31f at
    // x 31. Finding 0x300 here also shows that the later kind B image did not overwrite the row.
    EXPECT_EQ(vram.pixel(0, 486), 0x300);
    EXPECT_EQ(vram.pixel(31, 486), 0x31f);
    // The rows named in the kind B images themselves, 300 and 301, must stay untouched.
    EXPECT_EQ(vram.pixel(0, 300), 0);
    EXPECT_EQ(vram.pixel(0, 301), 0);
}

TEST(MapImages, Refusals) {
    const Bytes map = test::build_map(full_parts());
    vram::Vram vram;
    // Counts past the offset table: word 5 is the collision offset, no TIM.
    EXPECT_EQ(error_of(load_images(vram, map, 5, 0)), "not a TIM header");
    // Word 1 needs bytes 4 to 7, and a seven-byte file lacks the last of them.
    EXPECT_EQ(error_of(load_images(vram, Bytes(map.begin(), map.begin() + 7), 1, 0)),
              "MAP offset table has no entry 1");
    Bytes far = map;
    bytes::store_le32(far.data() + 4, static_cast<std::uint32_t>(map.size() + 1));
    EXPECT_EQ(error_of(load_images(vram, far, 1, 0)), "map image offset outside MAP");
    // Counts of zero are a success that loads nothing.
    EXPECT_TRUE(load_images(vram, map, 0, 0));
}

// ---------------------------------------------------------------------------
// TFS tile textures.

MapSetup setup_of(std::uint32_t w, std::uint32_t h, std::vector<std::uint32_t> grid) {
    // Goes through the builder and read_setup, so the tests use a set-up as the reader produces
    // it. The product of w and h must be from 1 to 35, or read_setup refuses it and there is no
    // value to take.
    test::MapParts parts;
    parts.setup.grid_width = w;
    parts.setup.grid_height = h;
    parts.setup.grid = std::move(grid);
    return read_setup(test::build_map(parts)).value();
}

test::TfsPalette palette_of(std::uint16_t base) {
    test::TfsPalette p{};
    // Each colour is base plus its index, so a colour found in a tile gives away both the palette
    // and the index it came from.
    for (std::size_t i = 0; i < p.size(); ++i) p[i] = static_cast<std::uint16_t>(base + i);
    return p;
}

TEST(Tfs, TwoByOneGridWithAnEmptyRightHalf) {
    const MapSetup setup = setup_of(2, 1, {5, 0xffffffff});
    const Bytes file = test::build_tfs({palette_of(0x8000)}, {test::tfs_cell([](auto x, auto y) { return x ^ y; })},
                                       std::nullopt, 0xdeadbeef);
    // The size is an 8-byte header, 512 bytes per palette (256 colours of two bytes) and 16388
    // bytes per used cell, which is 128 x 128 indices plus four more bytes. The empty grid entry
    // adds nothing.
    ASSERT_EQ(file.size(), 8u + 512 + 16388);
    const TfsTextures tfs = read_tfs(file, setup).value();
    EXPECT_EQ(tfs.palette_count, 1u);
    EXPECT_EQ(tfs.used_cells, 1u);
    EXPECT_EQ(tfs.image_width, 256u);
    EXPECT_EQ(tfs.image_height, 128u);
    EXPECT_EQ(tfs.width, 256.0);
    EXPECT_EQ(tfs.height, 128.0);
    EXPECT_EQ(tfs.header, 0xdeadbeefu);
    const auto index = tfs_cell_index(tfs);
    ASSERT_EQ(index.size(), 256u * 128);
    // Steps of 9 and 7 sample both halves without comparing each of the 32768 pixels. Indices are
    // stored row by row over the full 256-pixel width, not cell by cell.
    for (std::uint32_t y = 0; y < 128; y += 9) {
        for (std::uint32_t x = 0; x < 256; x += 7) {
            EXPECT_EQ(index[y * 256 + x], x < 128 ? (x ^ y) : kEmptyPixel) << x << ", " << y;
        }
    }
    const auto tile = tfs_tile(tfs, 0).value();
    // At x 5, y 3 the cell holds index 3 ^ 5 = 6, and palette entry 6 is 0x8006.
    EXPECT_EQ(tile[3 * 256 + 5], 0x8000 + (3 ^ 5));
    EXPECT_EQ(tile[3 * 256 + 200], 0);  // an empty pixel is transparent
}

TEST(Tfs, CellsFollowTheGridAndEntryZeroIsUsed) {
    // 3 x 2 with two empty entries: four cells, placed by grid position.
    const MapSetup setup = setup_of(3, 2, {0, 0xffffffff, 9, 0xffffffff, 1, 0});
    std::vector<test::TfsCell> cells;
    // Cell k is filled with 10 + k. The file lists cells for non-empty grid entries in grid order,
    // and the entry's value does not choose the cell: the entry 9 gets the second cell, and the
    // two entries of 0 get separate ones.
    for (std::uint8_t k = 0; k < 4; ++k) cells.push_back(test::tfs_cell([k](auto, auto) { return 10 + k; }));
    const TfsTextures tfs = read_tfs(test::build_tfs({palette_of(0), palette_of(0x100)}, cells), setup).value();
    EXPECT_EQ(tfs.used_cells, 4u);
    const auto index = tfs_cell_index(tfs);
    const std::uint16_t want[6] = {10, kEmptyPixel, 11, kEmptyPixel, 12, 13};
    for (std::uint32_t p = 0; p < 6; ++p) {
        // Samples the last column of each 128-pixel cell, where an error in cell placement would
        // show. For p = 5 this is x 383, y 192, inside the bottom right cell.
        const std::uint32_t x = 128 * (p % 3) + 127;
        const std::uint32_t y = 128 * (p / 3) + 64;
        EXPECT_EQ(index[y * 384 + x], want[p]) << p;
    }
    // Palettes P - 1 is the last; P is out of range.
    EXPECT_EQ(tfs_palette_colours(tfs, 1).value()[255], 0x1ff);
    EXPECT_EQ(tfs_palette(tfs, 1).value().size(), 512u);
    EXPECT_EQ(error_of(tfs_palette(tfs, 2)), "TFS palette index out of range");
    // The largest index must be refused by comparison with the count; adding one to it first would
    // wrap to 0 and let it through.
    EXPECT_EQ(error_of(tfs_palette_colours(tfs, 0xffffffff)), "TFS palette index out of range");
    EXPECT_EQ(error_of(tfs_tile(tfs, 2)), "TFS palette index out of range");
    // Pixel x 300 on row 64 is in the third column of the top row, whose cell holds 11. Palette 1
    // starts at 0x100, so the colour is 0x10b.
    EXPECT_EQ(tfs_tile(tfs, 1).value()[64 * 384 + 300], 0x100 + 11);
}

TEST(Tfs, Refusals) {
    const MapSetup setup = setup_of(2, 1, {5, 0xffffffff});
    const Bytes good = test::build_tfs({palette_of(0)}, {test::tfs_cell([](auto, auto) { return 1; })});
    Bytes longer = good;
    longer.push_back(0);
    // The palette count is checked before the size: the count 513 comes with no palette data, yet
    // the count is what gets reported. 512 is still accepted, so that case fails on size, 8 + 512
    // x 512 + 16388 = 278540. The file must match exactly, so one extra byte is refused like a
    // missing one.
    const struct {
        const char* name;
        Bytes file;
        std::string error;
    } cases[] = {
        {"empty", {}, "truncated TFS header"},
        {"seven bytes", Bytes(7, 0), "truncated TFS header"},
        {"no palettes", test::build_tfs({}, {}, 0), "invalid TFS palette count"},
        {"513 palettes", test::build_tfs({}, {}, 513), "invalid TFS palette count"},
        {"huge count", test::build_tfs({}, {}, 0xffffffff), "invalid TFS palette count"},
        {"a byte short", Bytes(good.begin(), good.end() - 1), "TFS size 16907 differs from grid/palettes size 16908"},
        {"a byte long", longer, "TFS size 16909 differs from grid/palettes size 16908"},
        {"a cell missing", test::build_tfs({palette_of(0)}, {}), "TFS size 520 differs from grid/palettes size 16908"},
        {"512 palettes, no cell", test::build_tfs(std::vector<test::TfsPalette>(512), {}),
         "TFS size 262152 differs from grid/palettes size 278540"},
    };
    for (const auto& c : cases) EXPECT_EQ(error_of(read_tfs(c.file, setup)), c.error) << c.name;
    // A set-up that does not describe its grid is refused too.
    MapSetup odd = setup;
    // Width 3 and height 1 call for three entries while the grid still has two. read_tfs has to
    // compare them before it walks the grid by its stated size.
    odd.grid_width = 3;
    EXPECT_EQ(error_of(read_tfs(good, odd)), "MAP tile grid does not match its size");
}

// ---------------------------------------------------------------------------
// Field tables.

TEST(OverlayText, AddressesAndTheEndOfTheFile) {
    // The image covers 32 bytes from 0x80052ae0, so the last valid address is 0x80052aff.
    test::AddressImage overlay = test::battle_overlay(32);
    overlay.put(0x80052ae0, std::string("HEAD"));
    overlay.put(0x80052ae0 + 28, std::string("TAIL"));  // runs to the end, no terminator
    const Bytes& bytes = overlay.image();
    // A text runs to a zero byte or to the end of the file, and may start in the middle of
    // another: two bytes into HEAD gives AD. The address just below the base would become a huge
    // offset in an unsigned subtraction, so it needs refusing as much as the one just past the
    // end.
    const struct {
        std::uint32_t address;
        std::string text;  // "!" + message on failure
    } cases[] = {
        {0x80052ae0, "HEAD"},
        {0x80052ae2, "AD"},
        {0x80052ae0 + 4, ""},
        {0x80052ae0 + 28, "TAIL"},
        {0x80052ae0 + 31, "L"},
        {0x80052adf, "!0x80052adf is outside BTL_REL.BIN"},
        {0x80052ae0 + 32, "!0x80052b00 is outside BTL_REL.BIN"},
        {0x00000000, "!0x00000000 is outside BTL_REL.BIN"},
        {0xffffffff, "!0xffffffff is outside BTL_REL.BIN"},
    };
    for (const auto& c : cases) {
        const auto text = overlay_text(bytes, c.address);
        if (c.text.starts_with('!')) {
            EXPECT_EQ(error_of(text), c.text.substr(1)) << std::hex << c.address;
        } else {
            // Must stop the test on failure, since the next line dereferences the result.
            ASSERT_TRUE(text) << std::hex << c.address << ": " << text.error().message;
            EXPECT_EQ(std::string(text->begin(), text->end()), c.text) << std::hex << c.address;
        }
    }
}

std::string str(const Bytes& b) { return std::string(b.begin(), b.end()); }

// Holds an executable and an overlay with a text at each address the loader reads. A test may take
// the overlay as it is, but needs registered() for the executable.
struct FieldTablesTest : ::testing::Test {
    test::ExeBuilder exe;
    test::AddressImage overlay = test::battle_overlay();

    void SetUp() override {
        const std::uint32_t good = exe.put_pooled(std::string("FIRST"));
        const std::uint32_t second = exe.put_pooled(std::string("SECOND"));
        // Unreadable pointers are skipped: zero, and one past the text.
        const std::uint32_t pointers[6] = {good, 0, second, 0x80140000, good, exe.put_pooled(std::string(""))};
        // Of the six pointers the second and the fourth are unreadable, so four texts remain, in
        // table order. The repeated pointer to FIRST yields its text a second time; duplicates are
        // not merged.
        for (std::uint32_t i = 0; i < 6; ++i) exe.put_u32(kPointerTextTable + 4 * i, pointers[i]);
        // Bytes 1 to 15 form five records of three, so record 4 is 13, 14, 15.
        for (std::uint8_t i = 0; i < 15; ++i) exe.put_u8(kRecordTable + i, static_cast<std::uint8_t>(i + 1));
        exe.put(kExeHead, std::string("XH"));
        // In these loops a letter names the list and a number the position, so a text loaded into
        // the wrong list or slot is recognisable.
        for (std::size_t i = 0; i < kTaggedTexts.size(); ++i) exe.put(kTaggedTexts[i].address, "T" + std::to_string(i));
        for (std::size_t i = 0; i < kExeTexts.size(); ++i) exe.put(kExeTexts[i], "E" + std::to_string(i));
        overlay.put(kOverlayHead, std::string("OHEAD"));
        for (std::size_t i = 0; i < kOverlayLabels.size(); ++i) overlay.put(kOverlayLabels[i], "L" + std::to_string(i));
        for (std::size_t i = 0; i < kValuedTexts.size(); ++i)
            overlay.put(kValuedTexts[i].address, "V" + std::to_string(i));
        for (std::size_t i = 0; i < kOverlayLines.size(); ++i) overlay.put(kOverlayLines[i], "N" + std::to_string(i));
        overlay.put(kOverlayTail, std::string("OTAIL"));
    }
    // The loader finds the table layout by the SHA-1 of the executable, so the registration must
    // be made for the finished bytes. A put after this call would need a new build and a new
    // registration.
    Bytes registered() {
        Bytes bytes = exe.build();
        test::register_test_layout(bytes);
        return bytes;
    }
};

TEST_F(FieldTablesTest, EveryListInReadingOrder) {
    const FieldTables t = load_field_tables(overlay.image(), registered()).value();
    ASSERT_EQ(t.pointer_texts.size(), 4u);
    EXPECT_EQ(str(t.pointer_texts[0]), "FIRST");
    EXPECT_EQ(str(t.pointer_texts[1]), "SECOND");
    EXPECT_EQ(str(t.pointer_texts[2]), "FIRST");
    EXPECT_EQ(str(t.pointer_texts[3]), "");
    EXPECT_EQ(t.records[0], (std::array<std::uint8_t, 3>{1, 2, 3}));
    EXPECT_EQ(t.records[4], (std::array<std::uint8_t, 3>{13, 14, 15}));
    EXPECT_EQ(str(t.overlay_head), "OHEAD");
    EXPECT_EQ(str(t.overlay_labels[2]), "L2");
    // SetUp writes no such pairs, only the texts, so this checks the numbers that the loader joins
    // to each text by position.
    const std::pair<std::uint16_t, std::uint16_t> values[5] = {{500, 2}, {400, 2}, {300, 3}, {200, 2}, {100, 2}};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(str(t.valued_texts[i].text), "V" + std::to_string(i));
        EXPECT_EQ(t.valued_texts[i].first, values[i].first);
        EXPECT_EQ(t.valued_texts[i].second, values[i].second);
    }
    EXPECT_EQ(str(t.overlay_lines[0]), "N0");
    EXPECT_EQ(str(t.overlay_lines[6]), "N6");
    EXPECT_EQ(str(t.overlay_tail), "OTAIL");
    EXPECT_EQ(str(t.exe_head), "XH");
    const std::uint8_t tags[4] = {20, 15, 10, 5};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(t.tagged_texts[i].tag, tags[i]);
        EXPECT_EQ(str(t.tagged_texts[i].text), "T" + std::to_string(i));
    }
    EXPECT_EQ(str(t.exe_texts[0]), "E0");
    EXPECT_EQ(str(t.exe_texts[4]), "E4");
}

TEST_F(FieldTablesTest, TheFirstFailureEndsTheLoad) {
    const Bytes exe_bytes = registered();
    const Bytes& full = overlay.image();
    // Keeps the overlay up to but not including the given address, so a text starting there is the
    // first one that cannot be read.
    auto cut = [&](std::uint32_t address) {
        return Bytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(address - kBattleOverlayAddress));
    };
    // The first overlay text needs a file longer than its offset, 166456.
    EXPECT_EQ(error_of(load_field_tables(cut(kOverlayHead), exe_bytes)), "0x8007b518 is outside BTL_REL.BIN");
    // One byte of the head is enough for it to read as a text of one letter. The error then names
    // the first label, which shows that the labels come after the head.
    EXPECT_EQ(error_of(load_field_tables(cut(kOverlayHead + 1), exe_bytes)), "0x8007b554 is outside BTL_REL.BIN");
    EXPECT_EQ(error_of(load_field_tables(cut(kValuedTexts[2].address), exe_bytes)),
              "0x8007b5c0 is outside BTL_REL.BIN");
    EXPECT_EQ(error_of(load_field_tables(cut(kOverlayTail), exe_bytes)), "0x8007b6e8 is outside BTL_REL.BIN");
    // The tail may end with the file.
    const auto last = load_field_tables(cut(kOverlayTail + 3), exe_bytes);
    ASSERT_TRUE(last) << last.error().message;
    // Three bytes of OTAIL are left with no terminator, and the end of the file closes the text.
    EXPECT_EQ(str(last->overlay_tail), "OTA");

    // The overlay is complete from here on, so the failures come from the executable.
    EXPECT_EQ(error_of(load_field_tables(full, Bytes(10, 0))), "not a PS-X EXE");
    test::ExeBuilder other;
    other.put(0x80100000, std::string("unknown"));
    const Bytes unknown = other.build();
    EXPECT_EQ(error_of(load_field_tables(full, unknown)),
              "executable SHA-1 " + exe::sha1_hex(unknown).value() + " has no established table layout (Europe only)");
    // An executable that ends before the tables: its windows fail with its messages.
    test::ExeBuilder small(0x80100000, 0x2c884, 0x80120000);
    // This executable covers 0x80100000 to 0x8012c884. The pointer table at 0x8012c880 needs 6 x 4
    // = 24 bytes and finds four of them, so it starts inside and runs out.
    const Bytes small_bytes = small.build();
    // Without the registration the load would stop at the unknown SHA-1 and not get as far as the
    // table windows.
    test::register_test_layout(small_bytes);
    EXPECT_EQ(error_of(load_field_tables(full, small_bytes)), "0x8012c880+24 runs past the executable");
    // Starts 16 bytes after the pointer table's address, so here the table's first byte is already
    // out of range and the message has no length in it.
    test::ExeBuilder later(0x8012c890, 0x10000, 0x80138000);
    const Bytes later_bytes = later.build();
    test::register_test_layout(later_bytes);
    EXPECT_EQ(error_of(load_field_tables(full, later_bytes)), "0x8012c880 is outside the executable");
}

}  // namespace
}  // namespace kq::map
