/*
 * Makes a small, regular set of fishing values and turns it into the bytes that a loader finds in
 * memory. fishing_data builds the values, put_fishing_data lays them out in an overlay image and
 * an executable image, and fishing_images runs the two together. put_fishing_sprites takes the
 * same sprite list and paints matching texels and palettes into VRAM. The item tables are built on
 * their own and share nothing with the rest.
 */
#include "support/fishing_builder.hpp"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "base/bytes.hpp"
#include "formats/text/text.hpp"
#include "support/vram_builder.hpp"

namespace kq::test {

using namespace fishing;

AddressImage fish_rel_image() { return AddressImage(kOverlayBase, kFishRelSize, kFishRelPool); }

FishingData fishing_data() {
    FishingData d;
    // The 16 points run from (-320, -100) to (310, -115), with x rising from point to point.
    for (std::int32_t i = 0; i < 16; ++i) d.shore_line.push_back({-320 + 42 * i, -100 - i});
    for (std::int32_t i = 0; i < 7; ++i) d.side_line.push_back({300 - 10 * i, -240 + 80 * i});
    // The cells form a grid 16 sprites wide: sprite 17 has texels (16, 16) to (28, 28) and palette
    // 0x7d11. Both corners belong to the sprite, so it covers 13 of the 16 texels and neighbours
    // never touch.
    for (std::uint32_t i = 0; i < kSpriteCount; ++i) {
        const auto u = static_cast<std::uint8_t>(16 * (i % 16));
        const auto v = static_cast<std::uint8_t>(16 * (i / 16));
        d.sprites.push_back({8, static_cast<std::uint16_t>(0x7d00 + i), u, v, static_cast<std::uint8_t>(u + 12),
                             static_cast<std::uint8_t>(v + 12), 6, 6});
    }
    const auto kinds = [] {
        std::array<FishKind, kFishKinds> k{};
        for (std::int32_t j = 0; j < static_cast<std::int32_t>(kFishKinds); ++j) {
            // Kind 2, for example, gets the points (-120, 0), (-20, 100), (-70, 200) and weight
            // 30.
            k[static_cast<std::size_t>(j)] = {{{-200 + 40 * j, 0}, {-100 + 40 * j, 100}, {-150 + 40 * j, 200}},
                                              10 * (j + 1)};
        }
        return k;
    }();
    FishingSpot six;
    six.id = 6;
    six.fish_kinds = kinds;
    six.points = {{320, 400}, {320, 300}, {320, 240}};
    six.picture_path = "FISH/SPOT6.TIM";
    six.small_fish_scale = 700;
    six.large_fish_scale = 400;
    six.point = {600, 1800};
    six.sprite_scale = 4096;
    six.icon_scale = 20;
    six.value = 300;
    // The copy takes all that is set on spot 6 above this line, so the kinds and fish scales stay
    // equal; only what is assigned below differs.
    FishingSpot eight = six;
    eight.id = 8;
    eight.points.clear();
    eight.picture_path = "FISH/SPOT8.TIM";
    eight.point = {9999, 9999};
    eight.icon_scale = 10;
    eight.value = 250;
    // The order here is the order of the records in the overlay: spot 6 is record 0 and spot 8 is
    // record 1.
    d.spots = {six, eight};
    for (std::uint32_t k = 0; k < 6; ++k) {
        d.word_records.push_back({20 + 10 * k, 60 + 30 * k, 10, 40, 0, static_cast<std::uint16_t>(0x26 + k)});
    }
    d.word_records.push_back({300, 400, 10, 40, 0, 0});
    d.byte_table.assign(198, 50);
    // The second bytes climb 10, 30, 50, 70, 90; the formula would give 110 for the last pair,
    // which takes 95 instead.
    for (std::uint8_t i = 0; i < 6; ++i)
        d.byte_pairs.push_back(
            {static_cast<std::uint8_t>(0x40 + i), static_cast<std::uint8_t>(i == 5 ? 95 : 10 + 20 * i)});
    // A text's index decides where it is written, so the order of these pushes matters:
    // put_fishing_data fills the overlay's text addresses first and then goes on with the
    // executable's.
    for (int i = 0; i < 20; ++i) d.texts.push_back(text::ascii_to_sjis("T" + std::to_string(i)));
    d.texts.push_back(text::ascii_to_sjis("m"));
    d.texts.push_back(text::ascii_to_sjis("cm"));
    for (int i = 0; i < 10; ++i) d.short_texts.push_back(text::ascii_to_sjis(std::to_string(i)));
    for (int i = 0; i < 5; ++i) d.vectors.push_back({0, 0, -60});
    return d;
}

namespace {

// Each point takes 4 bytes, x before y, so point 3 starts at address + 12. No count is written.
void put_points(AddressImage& image, std::uint32_t address, const std::vector<Point2>& points) {
    for (std::size_t i = 0; i < points.size(); ++i) {
        image.put_i16(address + static_cast<std::uint32_t>(4 * i), static_cast<std::int16_t>(points[i][0]));
        image.put_i16(address + static_cast<std::uint32_t>(4 * i + 2), static_cast<std::int16_t>(points[i][1]));
    }
}

// The same layout as put_points, but as a byte string, for points whose address is known only once
// put_pooled has placed them.
Bytes point_bytes(const std::vector<Point2>& points) {
    Bytes out;
    for (const Point2& p : points) {
        bytes::put_le16(out, static_cast<std::uint16_t>(p[0]));
        bytes::put_le16(out, static_cast<std::uint16_t>(p[1]));
    }
    return out;
}

// The text and its zero byte at `address`.
void put_text(AddressImage& image, std::uint32_t address, const Bytes& text) {
    image.put(address, text);
    image.put_u8(address + static_cast<std::uint32_t>(text.size()), 0);
}

}  // namespace

// The vectors set how many entries are written; only the texts are also limited by their address
// lists. Data that a record points at goes into the pool first, since the record needs the address
// that comes back.
void put_fishing_data(AddressImage& overlay, AddressImage& exe, const FishingData& d) {
    put_points(overlay, kShoreLineAddress, d.shore_line);
    put_points(overlay, kSideLineAddress, d.side_line);
    for (std::size_t i = 0; i < d.sprites.size(); ++i) {
        const FishingSprite& s = d.sprites[i];
        const auto at = kSpritesAddress + static_cast<std::uint32_t>(10 * i);
        overlay.put_u16(at, s.tpage).put_u16(at + 2, s.clut);
        const std::uint8_t rest[] = {s.u0, s.v0, s.u1, s.v1, s.anchor_x, s.anchor_y};
        overlay.put(at + 4, rest);
    }
    for (std::size_t i = 0; i < d.spots.size(); ++i) {
        const FishingSpot& s = d.spots[i];
        const auto at = kSpotsAddress + static_cast<std::uint32_t>(kSpotRecordSize * i);
        // One 16-byte header per kind: weight at 0, address of the points at 8, their count at 12.
        // Bytes not set here stay zero.
        Bytes headers(16 * kFishKinds, 0);
        for (std::size_t j = 0; j < kFishKinds; ++j) {
            const FishKind& k = s.fish_kinds[j];
            const std::uint32_t points = overlay.put_pooled(point_bytes(k.points));
            bytes::store_le16(headers.data() + 16 * j, static_cast<std::uint16_t>(k.weight));
            bytes::store_le32(headers.data() + 16 * j + 8, points);
            headers[16 * j + 12] = static_cast<std::uint8_t>(k.points.size());
        }
        // The record's last field ends at byte 56. The kind headers, picture path and points are
        // pooled while the record is being written, and the bytes between the fields keep what the
        // image held. A spot without a path, like spot 8, has count 0 at + 52.
        overlay.put_u16(at, s.id)
            .put_i32(at + 4, s.sprite_scale)
            .put_i32(at + 8, s.icon_scale)
            .put_i32(at + 12, s.small_fish_scale)
            .put_i32(at + 16, s.large_fish_scale)
            .put_i16(at + 20, static_cast<std::int16_t>(s.point[0]))
            .put_i16(at + 22, static_cast<std::int16_t>(s.point[1]))
            .put_u32(at + 24, overlay.put_pooled(headers))
            .put_i16(at + 40, static_cast<std::int16_t>(s.value))
            .put_u32(at + 44, overlay.put_pooled(s.picture_path))
            .put_u32(at + 48, overlay.put_pooled(point_bytes(s.points)))
            .put_i32(at + 52, static_cast<std::int32_t>(s.points.size()));
    }
    for (std::size_t i = 0; i < d.word_records.size(); ++i) {
        const WordRecord& r = d.word_records[i];
        const auto at = kWordRecordsAddress + static_cast<std::uint32_t>(24 * i);
        overlay.put_u32(at, r.size_low)
            .put_u32(at + 4, r.size_high)
            .put_u32(at + 8, r.wait_low)
            .put_u32(at + 12, r.wait_high)
            .put_u32(at + 16, r.word_16)
            .put_u16(at + 20, r.bait);
    }
    overlay.put(kByteTableAddress, d.byte_table);
    for (std::size_t i = 0; i < d.byte_pairs.size(); ++i)
        overlay.put(kBytePairsAddress + static_cast<std::uint32_t>(2 * i), d.byte_pairs[i]);
    for (std::size_t i = 0; i < d.texts.size() && i < kTextAddresses.size(); ++i)
        put_text(overlay, kTextAddresses[i], d.texts[i]);
    // Carries on where the overlay's list ended: text kTextAddresses.size() + i goes to executable
    // address i. Texts beyond both lists are not written.
    for (std::size_t i = 0; i < kExeTextAddresses.size() && kTextAddresses.size() + i < d.texts.size(); ++i)
        put_text(exe, kExeTextAddresses[i], d.texts[kTextAddresses.size() + i]);
    // A text may have at most three bytes before its zero. With four, the zero would fall on the
    // next text's first byte and be overwritten by it.
    for (std::size_t i = 0; i < d.short_texts.size(); ++i)
        put_text(exe, kDigitTextsAddress + static_cast<std::uint32_t>(4 * i), d.short_texts[i]);
    for (std::size_t i = 0; i < d.vectors.size(); ++i) {
        const auto at = kVectorsAddress + static_cast<std::uint32_t>(8 * i);
        overlay.put_i16(at, static_cast<std::int16_t>(d.vectors[i][0]))
            .put_i16(at + 2, static_cast<std::int16_t>(d.vectors[i][1]))
            .put_i16(at + 4, static_cast<std::int16_t>(d.vectors[i][2]));
    }
}

FishingImages fishing_images() {
    FishingImages images;
    put_fishing_data(images.overlay, images.exe, fishing_data());
    return images;
}

std::uint16_t fishing_sprite_colour(std::size_t sprite) {
    // Counting from 1 keeps the low ten bits from being zero for the first sprite: sprite 0 gives
    // 0x4001, sprite 31 gives 0x4020 and sprite 40 gives 0x4029. Colours stay distinct for the
    // first 1024 sprites.
    const auto n = static_cast<std::uint16_t>(sprite + 1);
    return static_cast<std::uint16_t>(0x4000 | (n & 31u) | ((n >> 5) & 31u) << 5);
}

void put_fishing_sprites(vram::Vram& vram, const fishing::FishingData& data) {
    for (std::size_t i = 0; i < data.sprites.size(); ++i) {
        const FishingSprite& s = data.sprites[i];
        // The + 1 counts both end columns (0 to 12 is 13 texels). The absolute difference here and
        // the min and max below also accept a sprite whose corners are stored in reverse.
        const std::uint32_t w = static_cast<std::uint32_t>(std::abs(s.u1 - s.u0)) + 1;
        // v is wider than a byte, so the loop still ends when the last row is 255.
        for (std::uint32_t v = std::min(s.v0, s.v1); v <= std::max(s.v0, s.v1); ++v)
            put_texels4(vram, s.tpage, std::min(s.u0, s.u1), v, std::vector<std::uint8_t>(w, 1));
        put_clut(vram, s.clut, {0, fishing_sprite_colour(i)});
    }
}

item_box::ItemBoxTables fishing_item_tables() {
    item_box::ItemBoxTables t;
    for (std::uint32_t type = 0; type < 70; ++type) {
        // The loop over the names repeats this test; change both together, or a type's name and
        // category will disagree.
        const bool bait = type == 0x10 || (type >= 0x20 && type <= 0x3f);
        t.items.push_back({.category = static_cast<std::uint16_t>(bait ? 2 : 1),
                           .use_class = item_box::kUseField,
                           .discard = 1,
                           .palette_row = static_cast<std::uint8_t>(type % 4)});
    }
    // Names go ten types further than the records, so types 70 to 79 have a name and no record.
    // Type 0x21 is named "Bait33".
    for (std::uint32_t type = 0; type < 80; ++type) {
        const bool bait = type == 0x10 || (type >= 0x20 && type <= 0x3f);
        t.names.push_back(text::ascii_to_sjis((bait ? "Bait" : "Item") + std::to_string(type)));
    }
    return t;
}

}  // namespace kq::test
