#pragma once
// Fishing data for tests: the overlay /FISH_REL.BIN as a memory image, a
// sample of its data (two spots, six kinds, texts in the synthetic font's
// codes), the writer that puts data at its addresses, and item tables in
// which some types are baits.

#include <cstdint>

#include "formats/menus/item_box.hpp"
#include "formats/minigames/fishing.hpp"
#include "formats/psx/vram.hpp"
#include "support/exe_builder.hpp"

namespace kq::test {

// A FISH_REL.BIN image: 0x10000 bytes from 0x80070000, its pool from
// 0x80070100 on (below every table, so that an image cut short anywhere
// past the tables keeps what the spot records point at).
inline constexpr std::uint32_t kFishRelSize = 0x10000;
inline constexpr std::uint32_t kFishRelPool = 0x80070100;
AddressImage fish_rel_image();

// Sample data for a 640 x 480 picture:
// - the shore line y = -100 - i at x = -320 + 42 i (16 points); the side
//   line x = 300 - 10 i at y = -240 + 80 i (7 points);
// - sprite i: page 8, palette 0x7d00 + i, texels (16 (i % 16), 16 (i / 16)) to
//   12 further in u and v, anchored at (6, 6);
// - spot 6: sprite scale 4096, icon scale 20, fish scales 700 and 400, the
//   serpent's hours 0600 and 1800, value 300, picture "FISH/SPOT6.TIM", the
//   serpent's path (320, 400), (320, 300), (320, 240); kind k has weight
//   10 (k + 1) and the points (-200 + 40 k, 0), (-100 + 40 k, 100),
//   (-150 + 40 k, 200);
// - spot 8: the same kinds, scales 4096, 10, 700 and 400, no serpent hours
//   (9999), value 250, picture "FISH/SPOT8.TIM", no serpent path;
// - word record k: sizes 20 + 10 k .. 60 + 30 k, waits 10 .. 40, bait
//   0x26 + k; record 6 (the serpent) sizes 300 .. 400;
// - every bait chance 50; the bare hook's pairs (0x40 + i, 10 + 20 i),
//   the last (0x45, 95);
// - texts "T0".."T19", "m", "cm"; digits "0".."9"; the segment offsets
//   (0, 0, -60).
fishing::FishingData fishing_data();

// Writes the data at its addresses: the tables and texts where the loader
// reads them (the digits 4 bytes apart, each text at most as long as its
// place), the spot records with their kinds, points and picture paths in
// the overlay's pool.
void put_fishing_data(AddressImage& overlay, AddressImage& exe, const fishing::FishingData& data);

// An overlay and an executable that hold the sample data.
struct FishingImages {
    AddressImage overlay = fish_rel_image();
    ExeBuilder exe;
};
FishingImages fishing_images();

// The one colour of sprite i's texels, and the VRAM writer that fills each
// sprite's texel rectangle with palette index 1 and sets that colour in its
// palette.
std::uint16_t fishing_sprite_colour(std::size_t sprite);
void put_fishing_sprites(vram::Vram& vram, const fishing::FishingData& data);

// Item tables with records for types 0..69: types 0x10 and 0x20..0x3f are
// baits (kind byte 2), the others kind 1; palette row type % 4; names
// "Bait" or "Item" and the type in decimal, for types 0..79.
item_box::ItemBoxTables fishing_item_tables();

}  // namespace kq::test
