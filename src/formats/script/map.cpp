/*
 * Decodes a field map file, its TFS tile textures and the field's text tables into plain records.
 * A table of 32-bit offsets at the start of the map leads to its sections: `read_setup` follows
 * word 0, and the other map readers find theirs from the two image counts, so a caller must pass
 * them the same counts. `read_tfs` needs the grid from `read_setup` and checks the texture size
 * against it; the tfs functions after it work on that result. `load_field_tables` stands apart and
 * collects texts from the overlay and the executable.
 */
#include "formats/script/map.hpp"

#include <algorithm>

#include "base/bytes.hpp"
#include "formats/psx/exe.hpp"
#include "formats/psx/tim.hpp"
#include "formats/script/scene_helpers.hpp"
#include "formats/text/font.hpp"

namespace kq::map {

namespace {

using bytes::in_range;
using bytes::le16;
using bytes::le16s;
using bytes::le32;
using bytes::le32s;

// Offset-table word i, when the file holds it.
std::optional<std::uint32_t> offset_word(View map, std::uint64_t i) { return bytes::u32_at(map, 4 * i); }

// Images take table words 1..n, where n is this sum; objects, entities and collision follow at n +
// 1, n + 2 and n + 3. Counts 3 and 2 give 1..5, 6, 7 and 8. With no images there is no object
// word, and entities and collision are at 1 and 2.
std::uint32_t image_count(std::uint8_t a, std::uint8_t b) { return std::uint32_t{a} + b; }

// Doubling goes through unsigned, where overflow wraps instead of being undefined: 0x40000000
// becomes the lowest 32-bit value.
std::int32_t twice(std::int32_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v) * 2u); }

}  // namespace

// ---------------------------------------------------------------------------
// Set-up block and tile grid.

Result<MapSetup> read_setup(View map) {
    if (map.size() < 4) return invalid_data("short MAP offset table");
    const std::uint32_t c = le32(map.data());
    // Word 0 of the table is itself four bytes long, so the block can't start before byte 4.
    if (c < 4 || c % 4 != 0) return invalid_data("invalid MAP setup offset");
    if (!in_range(map.size(), c, kSetupSize)) return invalid_data("truncated MAP setup");
    const std::uint8_t* block = map.data() + c;
    const std::uint32_t w = le32(block + 144);
    const std::uint32_t h = le32(block + 148);
    // Both sides are bounded before they are multiplied, so the 32-bit product can't wrap; 7 by 5
    // fills the 35 cells, 6 by 6 is refused.
    if (w < 1 || w > kMaxGridCells || h < 1 || h > kMaxGridCells || w * h > kMaxGridCells) {
        return invalid_data("MAP grid outside observed 35-cell capacity");
    }
    const std::uint64_t grid_at = std::uint64_t{c} + kSetupSize;
    if (!in_range(map.size(), grid_at, 4 * std::uint64_t{w} * h)) return invalid_data("truncated MAP tile grid");

    MapSetup setup;
    setup.setup_offset = c;
    setup.grid_width = w;
    setup.grid_height = h;
    setup.grid.reserve(w * h);
    for (std::uint32_t i = 0; i < w * h; ++i) setup.grid.push_back(le32(map.data() + grid_at + 4 * i));
    for (int k = 0; k < 3; ++k) {
        setup.stored_view_point[k] = le32s(block + 4 * k);
        setup.stored_reference_point[k] = le32s(block + 12 + 4 * k);
    }
    for (int i = 0; i < 3; ++i) {
        // Lights are 24 bytes each, at 24, 48 and 72: three direction words, then three colour
        // words of which just the low byte is taken.
        const std::uint8_t* light = block + 24 + 24 * i;
        for (int k = 0; k < 3; ++k) {
            setup.lights[i].direction[k] = le32s(light + 4 * k);
            setup.lights[i].colour[k] = light[12 + 4 * k];
        }
    }
    setup.projection_distance = le32s(block + 108);
    std::copy_n(block + 112, 16, setup.scene_block_a.begin());
    std::copy_n(block + 128, 16, setup.scene_block_b.begin());
    return setup;
}

Result<MapLight> read_light(const MapSetup& setup, std::uint32_t index) {
    if (index >= setup.lights.size()) return invalid_data("MAP light {} outside 0..2", index);
    return setup.lights[index];
}

// `MapSetup` keeps the coordinates as the file stores them; the doubling happens here, so code
// that reads the stored field directly gets half the value.
std::array<std::int32_t, 3> view_point(const MapSetup& setup) {
    const auto& p = setup.stored_view_point;
    return {twice(p[0]), twice(p[1]), twice(p[2])};
}

std::array<std::int32_t, 3> reference_point(const MapSetup& setup) {
    const auto& p = setup.stored_reference_point;
    return {twice(p[0]), twice(p[1]), twice(p[2])};
}

// ---------------------------------------------------------------------------
// Embedded images.

Status load_images(vram::Vram& vram, View map, std::uint8_t count_a, std::uint8_t count_b) {
    const std::uint32_t n = image_count(count_a, count_b);
    // Images are uploaded as they are parsed, so a failure at image i leaves the earlier ones in
    // video memory.
    for (std::uint32_t i = 1; i <= n; ++i) {
        const auto offset = offset_word(map, i);
        if (!offset) return invalid_data("MAP offset table has no entry {}", i);
        // An offset equal to the size passes and hands the parser an empty view; a larger one
        // would break the precondition of subspan.
        if (*offset > map.size()) return invalid_data("map image offset outside MAP");
        KQ_TRY(const tim::Tim image, tim::parse(map.subspan(*offset)));
        const tim::Rect& r = image.image;
        KQ_CHECK(vram::upload_rect(vram, r.x, r.y, r.w, r.h, image.pixels));
        if (!image.clut) continue;
        const tim::Clut& clut = *image.clut;
        // With counts 3 and 2, images 1..3 place their own palettes, except on the reserved row,
        // image 4 supplies the colours for `kPaletteRow`, and the palette of image 5 is ignored.
        if (i <= count_a) {
            if (clut.rect.y != kReservedClutRow) {
                KQ_CHECK(vram::upload_rect(vram, clut.rect.x, clut.rect.y, clut.rect.w, clut.rect.h, clut.entries));
            }
        } else if (i == std::uint32_t{count_a} + 1) {
            Bytes palettes;
            palettes.reserve(clut.entries.size() * 2);
            for (const std::uint16_t c : clut.entries) bytes::put_le16(palettes, c);
            KQ_CHECK(vram::upload_cluts_row(vram, palettes, kPaletteRow));
        }
    }
    return {};
}

// ---------------------------------------------------------------------------
// Objects.

Result<std::optional<MapObjects>> read_objects(View map, std::uint8_t count_a, std::uint8_t count_b) {
    const std::uint32_t n = image_count(count_a, count_b);
    // No images means no object section: the empty optional differs from a section that is present
    // with both counts zero.
    if (n == 0) return std::optional<MapObjects>{};
    const auto offset = offset_word(map, n + 1);
    if (!offset) return invalid_data("MAP offset table has no entry {}", n + 1);

    std::uint64_t at = *offset;
    auto truncated = [] { return invalid_data("MAP object section is truncated"); };
    // Moves the cursor only when the whole length fits, so records are read in file order and a
    // short file gives null instead of a read past the end.
    auto take = [&](std::uint64_t length) -> const std::uint8_t* {
        if (!in_range(map.size(), at, length)) return nullptr;
        const std::uint8_t* p = map.data() + at;
        at += length;
        return p;
    };

    MapObjects objects;
    const std::uint8_t* count = take(2);
    if (!count) return truncated();
    // The count is signed, so zero or a negative value reads no records.
    for (std::int16_t i = 0; i < le16s(count); ++i) {
        const std::uint8_t* p = take(kObjectImageSize);
        if (!p) return truncated();
        objects.images.push_back(ObjectImage{.u = p[0],
                                             .page = static_cast<std::int8_t>(p[1]),
                                             .v = p[2],
                                             .width = le16(p + 4),
                                             .height = le16(p + 6),
                                             .anchor_x = le16s(p + 8),
                                             .anchor_y = le16s(p + 10),
                                             .anchor_z = le16s(p + 12),
                                             .palette = le16s(p + 14),
                                             .flags = le16(p + 16)});
    }
    // The placement count comes straight after the last image record, where `take` left the
    // cursor.
    count = take(2);
    if (!count) return truncated();
    for (std::int16_t i = 0; i < le16s(count); ++i) {
        const std::uint8_t* p = take(kPlacementSize);
        if (!p) return truncated();
        ObjectPlacement placement;
        // Entry k takes its frame from byte 2k and its animation value from byte 16 + 2k.
        for (int k = 0; k < 8; ++k) {
            placement.frames[k] = le16s(p + 2 * k);
            placement.animation[k] = le16(p + 16 + 2 * k);
        }
        placement.x = le16s(p + 32);
        placement.y = le16s(p + 34);
        placement.flags = le16s(p + 36);
        objects.placements.push_back(placement);
    }
    return std::optional<MapObjects>(std::move(objects));
}

// ---------------------------------------------------------------------------
// Entities and collision.

Result<std::uint32_t> entity_offset(View map, std::uint8_t count_a, std::uint8_t count_b) {
    const std::uint32_t n = image_count(count_a, count_b);
    // Only the table word is checked here; whoever reads at the offset must test the range, as
    // `read_exits` does.
    const auto offset = offset_word(map, n > 0 ? n + 2 : 1);
    if (!offset) return invalid_data("MAP offset table has no entity offset");
    return *offset;
}

Result<MapExits> read_exits(View map, std::uint8_t count_a, std::uint8_t count_b) {
    KQ_TRY(const std::uint32_t offset, entity_offset(map, count_a, count_b));
    if (!in_range(map.size(), offset, kExitBlockSize)) return invalid_data("MAP entity section is truncated");
    const std::uint8_t* block = map.data() + offset;
    // The block holds six arrays one after another, not one record an exit: exit k takes word k of
    // each, so its heading is word 3 * `kExitCount` + k.
    auto value = [&](int array, std::uint32_t k) { return le16s(block + 2 * (kExitCount * array + k)); };
    MapExits exits{};
    for (std::uint32_t k = 0; k < kExitCount; ++k) {
        exits[k] = MapExit{.x = value(0, k),
                           .y = value(1, k),
                           .z = value(2, k),
                           .heading = value(3, k),
                           .fifth = value(4, k),
                           .sixth = value(5, k)};
    }
    return exits;
}

Result<Bytes> read_collision(View map, std::uint8_t count_a, std::uint8_t count_b) {
    const std::uint32_t n = image_count(count_a, count_b);
    const auto offset = offset_word(map, n > 0 ? n + 3 : 2);
    if (!offset) return invalid_data("MAP offset table has no collision offset");
    const auto grid = bytes::slice(map, *offset, kCollisionSize);
    if (!grid) return invalid_data("MAP collision section is truncated");
    return Bytes(grid->begin(), grid->end());
}

// ---------------------------------------------------------------------------
// TFS tile textures.

Result<TfsTextures> read_tfs(View tfs, const MapSetup& setup) {
    if (tfs.size() < kTfsHeaderSize) return invalid_data("truncated TFS header");
    const std::uint32_t palettes = le32(tfs.data() + 4);
    if (palettes < 1 || palettes > kMaxTfsPalettes) return invalid_data("invalid TFS palette count");
    // A set-up that did not come from read_setup must still describe its grid.
    if (setup.grid_width == 0 || setup.grid.size() != std::uint64_t{setup.grid_width} * setup.grid_height ||
        setup.grid.size() > kMaxGridCells) {
        return invalid_data("MAP tile grid does not match its size");
    }
    // Empty grid entries have no cell in the file. A 5 by 4 grid with four empty entries and 2
    // palettes expects the header, 2 palettes and 16 cells, and trailing bytes fail as well as
    // missing ones.
    const auto used = static_cast<std::uint32_t>(
        std::count_if(setup.grid.begin(), setup.grid.end(), [](std::uint32_t e) { return e != kEmptyGridEntry; }));
    const std::uint64_t expected =
        kTfsHeaderSize + std::uint64_t{kTfsPaletteSize} * palettes + std::uint64_t{kTfsCellSize} * used;
    if (tfs.size() != expected)
        return invalid_data("TFS size {} differs from grid/palettes size {}", tfs.size(), expected);

    TfsTextures out;
    out.bytes.assign(tfs.begin(), tfs.end());
    out.grid = setup.grid;
    out.grid_width = setup.grid_width;
    out.grid_height = setup.grid_height;
    out.palette_count = palettes;
    out.used_cells = used;
    out.image_width = kCellSize * setup.grid_width;
    out.image_height = kCellSize * setup.grid_height;
    out.width = out.image_width;
    out.height = out.image_height;
    out.header = le32(tfs.data());
    return out;
}

// Lays the stored cells out as one image of palette indices. Each byte widens to 16 bits, which
// leaves `kEmptyPixel` distinct from the indices 0..255.
std::vector<std::uint16_t> tfs_cell_index(const TfsTextures& tfs) {
    const std::size_t width = tfs.image_width;
    std::vector<std::uint16_t> image(width * tfs.image_height, kEmptyPixel);
    // A zero width would lead to a division by zero below.
    if (tfs.grid_width == 0) return image;
    const std::uint64_t cells = kTfsHeaderSize + std::uint64_t{kTfsPaletteSize} * tfs.palette_count;
    std::uint64_t k = 0;
    for (std::size_t p = 0; p < tfs.grid.size(); ++p) {
        if (tfs.grid[p] == kEmptyGridEntry) continue;
        // k counts stored cells and p grid places, so k moves on at used entries only: with just
        // the second place empty, the third takes stored cell 1. The 4 skips the bytes ahead of
        // the cell's pixels.
        const std::uint64_t block = cells + kTfsCellSize * k++ + 4;
        // read_tfs checked the size; a hand-made record is checked here.
        if (!in_range(tfs.bytes.size(), block, kCellSize * kCellSize)) break;
        const std::size_t x0 = kCellSize * (p % tfs.grid_width);
        const std::size_t y0 = kCellSize * (p / tfs.grid_width);
        // p only grows, so later cells would lie as low or lower and the loop can end.
        if (y0 + kCellSize > tfs.image_height) break;
        for (std::size_t row = 0; row < kCellSize; ++row) {
            const std::uint8_t* src = tfs.bytes.data() + block + row * kCellSize;
            std::copy_n(src, kCellSize, image.begin() + static_cast<std::ptrdiff_t>((y0 + row) * width + x0));
        }
    }
    return image;
}

Result<View> tfs_palette(const TfsTextures& tfs, std::uint32_t palette) {
    const std::uint64_t at = kTfsHeaderSize + std::uint64_t{kTfsPaletteSize} * palette;
    if (palette >= tfs.palette_count || !in_range(tfs.bytes.size(), at, kTfsPaletteSize)) {
        return invalid_data("TFS palette index out of range");
    }
    // The view points into `tfs.bytes` and holds only while that record lives and its bytes stay
    // put.
    return View(tfs.bytes).subspan(static_cast<std::size_t>(at), kTfsPaletteSize);
}

Result<std::array<std::uint16_t, 256>> tfs_palette_colours(const TfsTextures& tfs, std::uint32_t palette) {
    KQ_TRY(const View bytes, tfs_palette(tfs, palette));
    std::array<std::uint16_t, 256> colours{};
    for (std::size_t i = 0; i < colours.size(); ++i) colours[i] = le16(bytes.data() + 2 * i);
    return colours;
}

Result<std::vector<std::uint16_t>> tfs_tile(const TfsTextures& tfs, std::uint32_t palette) {
    KQ_TRY(const auto colours, tfs_palette_colours(tfs, palette));
    std::vector<std::uint16_t> image = tfs_cell_index(tfs);
    // As a signed index an empty pixel is -1, outside the palette: colour 0.
    const std::vector<std::uint32_t> mapped = scene_view::map_indices(
        std::span<const std::int16_t>(reinterpret_cast<const std::int16_t*>(image.data()), image.size()), colours);
    // `mapped` is a buffer of its own, so the index image can be overwritten with the colours,
    // each narrowed from 32 to 16 bits.
    std::copy(mapped.begin(), mapped.end(), image.begin());
    return image;
}

// ---------------------------------------------------------------------------
// Field tables.

Result<Bytes> overlay_text(View overlay, std::uint32_t address) {
    // A length of 1 tests the start address only; the text then runs to the first zero byte, or to
    // the end of the overlay if there is none.
    const auto start = exe::overlay_address_range(exe::Overlay{kBattleOverlayAddress, overlay}, address, 1);
    if (!start) return with_message(start.error(), fmt::format("0x{:08x} is outside BTL_REL.BIN", address));
    const View rest = overlay.subspan(static_cast<std::size_t>(start->data() - overlay.data()));
    return Bytes(rest.begin(), std::find(rest.begin(), rest.end(), std::uint8_t{0}));
}

Result<FieldTables> load_field_tables(View overlay, View exe_bytes) {
    KQ_TRY(const exe::PsxExe exe, exe::parse_psx_exe(exe_bytes));
    // The layout check comes before the fixed addresses below are used.
    KQ_CHECK(exe::identify_layout(exe_bytes));
    FieldTables tables;

    KQ_TRY(const View pointers, exe::exe_address_range(exe, kPointerTextTable, 4 * kPointerTextCount));
    for (std::uint32_t i = 0; i < kPointerTextCount; ++i) {
        // A pointer that yields no text is skipped and later texts move up, so the list may hold
        // fewer than `kPointerTextCount`; a failed text further down ends the whole load instead.
        auto text = font::exe_string(exe_bytes, exe, le32(pointers.data() + 4 * i));
        if (text) tables.pointer_texts.push_back(std::move(*text));
    }
    KQ_TRY(const View records, exe::exe_address_range(exe, kRecordTable, 3 * tables.records.size()));
    for (std::size_t i = 0; i < tables.records.size(); ++i) {
        std::copy_n(records.begin() + static_cast<std::ptrdiff_t>(3 * i), 3, tables.records[i].begin());
    }

    KQ_TRY(tables.overlay_head, overlay_text(overlay, kOverlayHead));
    for (std::size_t i = 0; i < kOverlayLabels.size(); ++i) {
        KQ_TRY(tables.overlay_labels[i], overlay_text(overlay, kOverlayLabels[i]));
    }
    for (std::size_t i = 0; i < kValuedTexts.size(); ++i) {
        KQ_TRY(Bytes text, overlay_text(overlay, kValuedTexts[i].address));
        // The 32-bit value splits into its low half first and its high half second: 0x00020001
        // gives 1 and 2.
        tables.valued_texts[i] = ValuedText{.text = std::move(text),
                                            .first = static_cast<std::uint16_t>(kValuedTexts[i].value),
                                            .second = static_cast<std::uint16_t>(kValuedTexts[i].value >> 16)};
    }
    for (std::size_t i = 0; i < kOverlayLines.size(); ++i) {
        KQ_TRY(tables.overlay_lines[i], overlay_text(overlay, kOverlayLines[i]));
    }
    KQ_TRY(tables.overlay_tail, overlay_text(overlay, kOverlayTail));

    KQ_TRY(tables.exe_head, font::exe_string(exe_bytes, exe, kExeHead));
    for (std::size_t i = 0; i < kTaggedTexts.size(); ++i) {
        KQ_TRY(Bytes text, font::exe_string(exe_bytes, exe, kTaggedTexts[i].address));
        tables.tagged_texts[i] = TaggedText{.tag = kTaggedTexts[i].tag, .text = std::move(text)};
    }
    for (std::size_t i = 0; i < kExeTexts.size(); ++i) {
        KQ_TRY(tables.exe_texts[i], font::exe_string(exe_bytes, exe, kExeTexts[i]));
    }
    // The tables stay local until here, so a failure above hands the caller an error and no
    // half-filled record.
    return tables;
}

}  // namespace kq::map
