/*
 * Turns plain descriptions of map parts into the little-endian bytes of the game's formats.
 * object_section and entity_section each make one section for a test to place in a MapParts;
 * build_map makes the setup section itself and joins everything behind a table of offsets. The map
 * table, the TFS data and the battle overlay are built independently of that. Where a count is
 * optional, it replaces the number written but not the records, so a test can make the two
 * disagree.
 */
#include "support/map_builder.hpp"

#include "base/bytes.hpp"
#include "formats/psx/exe.hpp"

namespace kq::test {

namespace {

using bytes::put_le16;
using bytes::put_le32;

// The cast keeps the two's complement bits: -2 is written as the bytes fe ff.
void put_i16(Bytes& out, std::int16_t v) { put_le16(out, static_cast<std::uint16_t>(v)); }
void put_i32(Bytes& out, std::int32_t v) { put_le32(out, static_cast<std::uint32_t>(v)); }

}  // namespace

MapTableRow map_row(std::uint16_t id, const std::string& stem, std::uint8_t count_a, std::uint8_t count_b) {
    return MapTableRow{
        .id = id, .name = Bytes(stem.begin(), stem.end()), .image_count_a = count_a, .image_count_b = count_b};
}

void put_map_table(AddressImage& exe, const std::vector<MapTableRow>& rows) {
    for (const MapTableRow& row : rows) {
        // The id, not the position in the list, chooses the record: id 3 lands 48 bytes in. Rows
        // may come in any order, and a later row with the same id overwrites the earlier one.
        const std::uint32_t at = exe::kEuropeanLayout.map_table_address + 16u * row.id;
        Bytes record(16, 0);
        // A shorter name is padded with zeros; a name of ten bytes has no zero after it, because
        // byte 10 is already the first image count.
        for (std::size_t i = 0; i < row.name.size() && i < 10; ++i) record[i] = row.name[i];
        record[10] = row.image_count_a;
        record[11] = row.image_count_b;
        record[12] = row.sound_bank;
        record[13] = row.door_id;
        record[14] = row.toilet;
        record[15] = row.name_text;
        exe.put(at, record);
    }
}

Bytes setup_block(const SetupParts& parts) {
    Bytes out;
    for (const std::int32_t v : parts.view_point) put_i32(out, v);
    for (const std::int32_t v : parts.reference_point) put_i32(out, v);
    for (const LightParts& light : parts.lights) {
        for (const std::int32_t v : light.direction) put_i32(out, v);
        for (const std::uint32_t v : light.colour) put_le32(out, v);
    }
    // These 12 zero bytes keep the projection distance and everything after it at the right
    // offset.
    out.resize(out.size() + 12, 0);
    put_i32(out, parts.projection_distance);
    out.insert(out.end(), parts.block_a.begin(), parts.block_a.end());
    out.insert(out.end(), parts.block_b.begin(), parts.block_b.end());
    // Width and height are written as given and are not checked against the number of grid
    // entries.
    put_le32(out, parts.grid_width);
    put_le32(out, parts.grid_height);
    for (const std::uint32_t entry : parts.grid) put_le32(out, entry);
    return out;
}

Bytes object_section(const std::vector<ObjectImageParts>& images, const std::vector<PlacementParts>& placements,
                     std::optional<std::int16_t> image_count, std::optional<std::int16_t> placement_count) {
    Bytes out;
    put_i16(out, image_count.value_or(static_cast<std::int16_t>(images.size())));
    // Each image record takes 18 bytes, and only the low byte of the page is kept.
    for (const ObjectImageParts& image : images) {
        out.push_back(image.u);
        out.push_back(static_cast<std::uint8_t>(image.page));
        out.push_back(image.v);
        out.push_back(0);
        put_le16(out, image.width);
        put_le16(out, image.height);
        put_i16(out, image.anchor_x);
        put_i16(out, image.anchor_y);
        put_i16(out, image.anchor_z);
        put_i16(out, image.palette);
        put_le16(out, image.flags);
    }
    // This count follows the last image directly, so its place depends on the images written:
    // after two of them it is at byte 38.
    put_i16(out, placement_count.value_or(static_cast<std::int16_t>(placements.size())));
    for (const PlacementParts& placement : placements) {
        for (const std::int16_t frame : placement.frames) put_i16(out, frame);
        for (const std::uint16_t value : placement.animation) put_le16(out, value);
        put_i16(out, placement.x);
        put_i16(out, placement.y);
        put_i16(out, placement.flags);
    }
    return out;
}

Bytes entity_section(const std::array<ExitParts, 10>& exits, const std::vector<NpcParts>& npcs,
                     std::optional<std::int16_t> npc_count) {
    Bytes out;
    // Exits are stored field by field, not exit by exit: ten x values, then ten y values, and so
    // on. The z of exit 3 is halfword 23, and the NPC count comes after 60 halfwords, at byte 120.
    for (const ExitParts& e : exits) put_i16(out, e.x);
    for (const ExitParts& e : exits) put_i16(out, e.y);
    for (const ExitParts& e : exits) put_i16(out, e.z);
    for (const ExitParts& e : exits) put_i16(out, e.heading);
    for (const ExitParts& e : exits) put_i16(out, e.fifth);
    for (const ExitParts& e : exits) put_i16(out, e.sixth);
    put_i16(out, npc_count.value_or(static_cast<std::int16_t>(npcs.size())));
    for (const NpcParts& npc : npcs) {
        std::array<std::int16_t, 42> words = npc.words;
        // Word 33 holds the number of waypoints, so a value the caller put there is always
        // replaced, in a copy. Waypoints follow their NPC's 84 bytes at once, which makes records
        // differ in length; a reader has to walk them in order.
        words[33] = npc.waypoint_count.value_or(static_cast<std::int16_t>(npc.waypoints.size()));
        for (const std::int16_t w : words) put_i16(out, w);
        for (const auto& point : npc.waypoints) {
            for (const std::int16_t v : point) put_i16(out, v);
        }
    }
    return out;
}

Bytes build_map(const MapParts& parts) {
    const Bytes setup = setup_block(parts.setup);
    std::vector<const Bytes*> sections{&setup};
    for (const Bytes& image : parts.images) sections.push_back(&image);
    // The objects section exists only alongside images. Without images there are three sections
    // and parts.objects is left out; with two images there are six.
    if (!parts.images.empty()) sections.push_back(&parts.objects);
    sections.push_back(&parts.entities);
    sections.push_back(&parts.collision);

    Bytes out;
    // Offsets count from the start of the map, so the first equals the table's own size: with six
    // sections it is 24, and a setup of 100 bytes puts the second at 124.
    std::uint32_t offset = static_cast<std::uint32_t>(4 * sections.size());
    for (const Bytes* section : sections) {
        put_le32(out, offset);
        offset += static_cast<std::uint32_t>(section->size());
    }
    for (const Bytes* section : sections) out.insert(out.end(), section->begin(), section->end());
    return out;
}

Bytes build_tfs(const std::vector<TfsPalette>& palettes, const std::vector<TfsCell>& cells,
                std::optional<std::uint32_t> palette_count, std::uint32_t header) {
    Bytes out;
    put_le32(out, header);
    put_le32(out, palette_count.value_or(static_cast<std::uint32_t>(palettes.size())));
    for (const TfsPalette& palette : palettes) {
        for (const std::uint16_t colour : palette) put_le16(out, colour);
    }
    for (const TfsCell& cell : cells) {
        // A cell is four zero bytes and then 128 x 128 texel bytes, 16388 in all. Shorter cells
        // are padded with zeros; the min below keeps the unsigned subtraction from wrapping for a
        // longer cell, which is written whole.
        put_le32(out, 0);
        out.insert(out.end(), cell.begin(), cell.end());
        out.resize(out.size() + (128 * 128 - std::min<std::size_t>(cell.size(), 128 * 128)), 0);
    }
    return out;
}

AddressImage battle_overlay(std::uint32_t size) { return AddressImage(kBattleOverlayBase, size); }

}  // namespace kq::test
