#pragma once
// A field map's files: the sections of its MAP file (set-up and tile grid,
// embedded images, objects, exits, collision grid), its TFS tile textures
// (the background picture as palette indices in 128 x 128 cells, and the
// palettes), and the field tables that the counters show, read from the
// battle overlay and the boot executable by PlayStation address.
//
// MAP sections are found through the offset table at the start of the file:
// word 0 is the set-up block; with n = A + B embedded images (the counts of
// the map's table entry), words 1..n are the images and n + 1, n + 2, n + 3
// the object, entity and collision sections; a map without images has no
// object section and its entity and collision sections at words 1 and 2.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "base/error.hpp"
#include "formats/battle/command_menu.hpp"
#include "formats/psx/vram.hpp"

namespace kq::map {

using Bytes = std::vector<std::uint8_t>;
using View = std::span<const std::uint8_t>;

inline constexpr std::uint32_t kSetupSize = 152;
inline constexpr std::uint32_t kMaxGridCells = 35;
inline constexpr std::uint32_t kCellSize = 128;  // background pixels a grid cell covers
inline constexpr std::uint32_t kEmptyGridEntry = 0xFFFFFFFFu;

// ---------------------------------------------------------------------------
// Set-up block and tile grid.

struct MapLight {
    std::array<std::int32_t, 3> direction{};
    std::array<std::uint8_t, 3> colour{};  // red, green, blue

    bool operator==(const MapLight&) const = default;
};

struct MapSetup {
    std::vector<std::uint32_t> grid;  // grid_width * grid_height entries, row by row
    std::uint32_t setup_offset = 0;
    // Both points as stored, in half units: view_point and reference_point
    // give the world values.
    std::array<std::int32_t, 3> stored_view_point{};
    std::array<std::int32_t, 3> stored_reference_point{};
    std::array<MapLight, 3> lights{};
    std::array<std::uint8_t, 16> scene_block_a{};  // handed to the scene unread
    std::array<std::uint8_t, 16> scene_block_b{};
    std::uint32_t grid_width = 0;   // 1..35
    std::uint32_t grid_height = 0;  // 1..35, width x height at most 35
    std::int32_t projection_distance = 0;
};

// The set-up block and the tile grid after it.
Result<MapSetup> read_setup(View map);
// Start-up's name for the reader of the camera's set-up: the same block.
inline Result<MapSetup> read_camera_tables(View map) { return read_setup(map); }

// Light 0..2, or an error for any other index.
Result<MapLight> read_light(const MapSetup& setup, std::uint32_t index);

// The view point and the reference point in world units (twice the stored
// values, wrapping as the console's 32-bit arithmetic does).
std::array<std::int32_t, 3> view_point(const MapSetup& setup);
std::array<std::int32_t, 3> reference_point(const MapSetup& setup);

// ---------------------------------------------------------------------------
// Embedded images.

inline constexpr std::uint16_t kReservedClutRow = 480;  // the animated palette's row, never written here
inline constexpr std::uint16_t kPaletteRow = 486;       // image A + 1's palettes, side by side

// Writes the embedded images into the VRAM: images 1..A with their CLUTs
// (except a CLUT at row 480), image A + 1 with its CLUT as a row of
// 16-colour palettes at row 486, later images without their CLUTs.
Status load_images(vram::Vram& vram, View map, std::uint8_t count_a, std::uint8_t count_b);

// ---------------------------------------------------------------------------
// Objects.

inline constexpr std::uint32_t kObjectImageSize = 18;
inline constexpr std::uint32_t kPlacementSize = 38;
inline constexpr std::int16_t kAlwaysAtBack = 10000;  // an anchor y that puts the image behind everything

struct ObjectImage {
    std::uint8_t u = 0;
    std::int8_t page = 0;  // texture page number
    std::uint8_t v = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::int16_t anchor_x = 0;
    std::int16_t anchor_y = 0;
    std::int16_t anchor_z = 0;
    std::int16_t palette = 0;  // -1, 0..15, or 16 and above
    std::uint16_t flags = 0;   // bits 0..1 semi-transparency; 4: semi-transparent texels are opaque

    bool operator==(const ObjectImage&) const = default;
};

struct ObjectPlacement {
    std::array<std::int16_t, 8> frames{};      // object image numbers; negative: no frame
    std::array<std::uint16_t, 8> animation{};  // only the low bytes count
    std::int16_t x = 0;                        // background-image pixels
    std::int16_t y = 0;
    std::int16_t flags = 0;  // bit 7: in front of everything

    bool operator==(const ObjectPlacement&) const = default;
};

struct MapObjects {
    std::vector<ObjectImage> images;
    std::vector<ObjectPlacement> placements;
};

// Nothing for a map without embedded images (it has no object section).
Result<std::optional<MapObjects>> read_objects(View map, std::uint8_t count_a, std::uint8_t count_b);

// ---------------------------------------------------------------------------
// Entities and collision.

inline constexpr std::uint32_t kExitCount = 10;
inline constexpr std::uint32_t kExitBlockSize = 120;  // six arrays of ten i16
inline constexpr std::uint32_t kCollisionSide = 100;
inline constexpr std::uint32_t kCollisionSize = kCollisionSide * kCollisionSide;

struct MapExit {
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::int16_t z = 0;
    std::int16_t heading = 0;
    std::int16_t fifth = 0;  // handed on unchanged
    std::int16_t sixth = 0;

    bool operator==(const MapExit&) const = default;
};
using MapExits = std::array<MapExit, kExitCount>;

// The byte offset of the entity (exits and NPCs) section, from its offset
// word; "MAP offset table has no entity offset" when the word is missing.
Result<std::uint32_t> entity_offset(View map, std::uint8_t count_a, std::uint8_t count_b);

// The ten exits, turned from six arrays into ten records.
Result<MapExits> read_exits(View map, std::uint8_t count_a, std::uint8_t count_b);
inline Result<MapExits> parse_entities(View map, std::uint8_t count_a, std::uint8_t count_b) {
    return read_exits(map, count_a, count_b);
}

// The 100 x 100 collision grid, one byte a tile, row by row.
Result<Bytes> read_collision(View map, std::uint8_t count_a, std::uint8_t count_b);
inline Result<Bytes> parse_collision(View map, std::uint8_t count_a, std::uint8_t count_b) {
    return read_collision(map, count_a, count_b);
}

// ---------------------------------------------------------------------------
// TFS tile textures.

inline constexpr std::uint32_t kTfsHeaderSize = 8;
inline constexpr std::uint32_t kMaxTfsPalettes = 512;
inline constexpr std::uint32_t kTfsPaletteSize = 512;                     // 256 colours of 16 bits
inline constexpr std::uint32_t kTfsCellSize = 4 + kCellSize * kCellSize;  // 16388
inline constexpr std::uint16_t kEmptyPixel = 0xFFFF;                      // a pixel of a cell left empty

struct TfsTextures {
    Bytes bytes;                      // the whole file
    std::vector<std::uint32_t> grid;  // the MAP's tile grid
    std::uint32_t grid_width = 0;
    std::uint32_t grid_height = 0;
    std::uint32_t palette_count = 0;  // P, 1..512
    std::uint32_t used_cells = 0;     // U, grid entries other than 0xFFFFFFFF
    std::uint32_t image_width = 0;    // 128 x grid width
    std::uint32_t image_height = 0;   // 128 x grid height
    double width = 0;                 // the same as f64
    double height = 0;
    std::uint32_t header = 0;  // the first word, kept
};

// Checks the file against the MAP's tile grid: exactly 8 + 512 P + 16388 U bytes.
Result<TfsTextures> read_tfs(View tfs, const MapSetup& setup);

// The index image, image_width x image_height entries row by row; 0xFFFF
// where no cell was placed.
std::vector<std::uint16_t> tfs_cell_index(const TfsTextures& tfs);

// Palette n's 512 bytes, or "TFS palette index out of range".
Result<View> tfs_palette(const TfsTextures& tfs, std::uint32_t palette);
Result<std::array<std::uint16_t, 256>> tfs_palette_colours(const TfsTextures& tfs, std::uint32_t palette);

// The whole background in palette n's 16-bit colours; an empty pixel is 0
// (transparent).
Result<std::vector<std::uint16_t>> tfs_tile(const TfsTextures& tfs, std::uint32_t palette);

// ---------------------------------------------------------------------------
// Field tables of the battle overlay and the executable.

inline constexpr std::uint32_t kBattleOverlayAddress = command_menu::kBattleOverlayAddress;

// The zero-terminated text at a PlayStation address of BTL_REL.BIN, without
// the terminator; it ends at the end of the file when no zero follows.
Result<Bytes> overlay_text(View overlay, std::uint32_t address);

struct ValuedText {
    Bytes text;
    std::uint16_t first = 0;  // the descriptor value's low half
    std::uint16_t second = 0;
};

struct TaggedText {
    std::uint8_t tag = 0;
    Bytes text;
};

// Where the field tables lie.
struct ValuedTextEntry {
    std::uint32_t address;
    std::uint32_t value;  // two u16, low first
};
struct TaggedTextEntry {
    std::uint8_t tag;
    std::uint32_t address;
};
inline constexpr std::uint32_t kPointerTextTable = 0x8012c880;  // six u32
inline constexpr std::uint32_t kPointerTextCount = 6;
inline constexpr std::uint32_t kRecordTable = 0x8012c870;  // five records of three bytes
inline constexpr std::uint32_t kOverlayHead = 0x8007b518;
inline constexpr std::array<std::uint32_t, 3> kOverlayLabels = {0x8007b554, 0x8007b560, 0x8007b574};
inline constexpr std::array<ValuedTextEntry, 5> kValuedTexts = {{
    {0x8007b590, 0x000201F4},
    {0x8007b5ac, 0x00020190},
    {0x8007b5c0, 0x0003012C},
    {0x8007b5f0, 0x000200C8},
    {0x8007b604, 0x00020064},
}};
inline constexpr std::array<std::uint32_t, 7> kOverlayLines = {0x8007b614, 0x8007b630, 0x8007b648, 0x8007b674,
                                                               0x8007b698, 0x8007b6ac, 0x8007b6d4};
inline constexpr std::uint32_t kOverlayTail = 0x8007b6e8;
inline constexpr std::uint32_t kExeHead = 0x8013b750;
inline constexpr std::array<TaggedTextEntry, 4> kTaggedTexts = {{
    {20, 0x8013b754},
    {15, 0x8013b75c},
    {10, 0x8013b764},
    {5, 0x8013b76c},
}};
inline constexpr std::array<std::uint32_t, 5> kExeTexts = {0x8013b770, 0x8012c898, 0x8013807c, 0x80138088, 0x8013b6e8};

// In reading order.
struct FieldTables {
    std::vector<Bytes> pointer_texts;                      // the readable texts of the six pointers at 0x8012c880
    std::array<std::array<std::uint8_t, 3>, 5> records{};  // 0x8012c870
    Bytes overlay_head;                                    // 0x8007b518
    std::array<Bytes, 3> overlay_labels;                   // 0x8007b554, 0x8007b560, 0x8007b574
    std::array<ValuedText, 5> valued_texts;                // 0x8007b590 ..
    std::array<Bytes, 7> overlay_lines;                    // 0x8007b614 ..
    Bytes overlay_tail;                                    // 0x8007b6e8
    Bytes exe_head;                                        // 0x8013b750
    std::array<TaggedText, 4> tagged_texts;                // 0x8013b754 ..
    std::array<Bytes, 5> exe_texts;                        // 0x8013b770, 0x8012c898, 0x8013807c, 0x80138088, 0x8013b6e8
};

// The executable must have a known table layout; the first failure ends the load.
Result<FieldTables> load_field_tables(View overlay, View exe_bytes);

}  // namespace kq::map
