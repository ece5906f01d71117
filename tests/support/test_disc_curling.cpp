#include "support/test_disc_curling.hpp"

#include <string>
#include <vector>

#include "formats/minigames/curling_match.hpp"
#include "formats/script/map_table.hpp"
#include "support/curling_builder.hpp"
#include "support/map_builder.hpp"
#include "support/tim_builder.hpp"
#include "support/tmd_builder.hpp"

namespace kq::test {

namespace {

constexpr std::int16_t kStoneHalf = 60;
constexpr std::int16_t kStoneHeight = 60;

// One stone: a box on the ice, each face a quad seen from both sides.
TmdObjectParts stone_object(std::uint32_t colour) {
    constexpr std::int16_t h = kStoneHalf;
    constexpr std::int16_t top = -kStoneHeight;
    // Corners 0..3 on the ice, 4..7 above them: (-x, -z), (x, -z), (-x, z), (x, z).
    TmdObjectParts object{
        .vertices = {
            {-h, 0, -h}, {h, 0, -h}, {-h, 0, h}, {h, 0, h}, {-h, top, -h}, {h, top, -h}, {-h, top, h}, {h, top, h}}};
    const auto face = [&](std::uint16_t a, std::uint16_t b, std::uint16_t c, std::uint16_t d) {
        for (const std::array<std::uint16_t, 4> corners :
             {std::array<std::uint16_t, 4>{a, b, c, d}, std::array<std::uint16_t, 4>{b, a, d, c}}) {
            object.packets.push_back(
                packet(TmdPolygon{.mode = 0x28, .flag = 1, .colours = {colour}, .vertices = corners}));
        }
    };
    face(4, 5, 6, 7);  // the top
    face(6, 7, 2, 3);  // the face toward +z
    face(4, 5, 0, 1);  // toward -z
    face(4, 6, 0, 2);  // toward -x
    face(5, 7, 1, 3);  // toward +x
    return object;
}

// The side of ring object m.
std::size_t stone_side(std::size_t m) {
    if (m >= 35) return m - 35;
    return m / 12;
}

// The sheet's texels: a 4-bit image at page 10 with its palette, 256 texels
// wide and 96 high, indexed as the sheet records of curling_sheet_tables()
// and the guide's sprites lie.
Bytes sheet_image() {
    constexpr std::uint32_t kWidth = 256;
    constexpr std::uint32_t kHeight = 96;
    std::vector<std::uint8_t> indices(std::size_t{kWidth} * kHeight, 0);
    const auto fill = [&](std::uint32_t u, std::uint32_t v, std::uint32_t w, std::uint32_t h, std::uint8_t index) {
        for (std::uint32_t y = v; y < v + h && y < kHeight; ++y) {
            for (std::uint32_t x = u; x < u + w && x < kWidth; ++x) indices[std::size_t{y} * kWidth + x] = index;
        }
    };
    fill(0, 0, 16, 16, 2);   // the guide's dot
    fill(16, 0, 25, 25, 3);  // its arrowhead
    for (std::uint32_t d = 0; d < 11; ++d) fill(8 * d, 32, 8, 12, static_cast<std::uint8_t>(4 + d));
    fill(0, 48, 256, 48, 15);  // board pieces, pointer, gauge, blink
    std::vector<std::uint16_t> clut(16, 0);
    clut[2] = kTestDiscDotColour;
    clut[3] = kTestDiscArrowColour;
    for (std::uint32_t d = 0; d < 11; ++d) clut[4 + d] = test_disc_digit_colour(d);
    clut[15] = kTestDiscSheetColour;
    return build_tim(tim4(640, 0, kWidth, kHeight, indices, 128, 486, clut));
}

Bytes rink_map() {
    MapParts parts;
    parts.setup.view_point = {0, -1300, 1800};  // stored at half the world's units
    parts.setup.reference_point = {0, 0, 0};
    parts.setup.projection_distance = 400;
    parts.setup.grid_width = 3;
    parts.setup.grid_height = 2;
    parts.setup.grid = {0, 1, 2, 3, 4, 5};
    parts.images = {sheet_image()};
    std::array<ExitParts, 10> exits{};
    for (std::int16_t i = 0; i < 10; ++i) {
        exits[static_cast<std::size_t>(i)] = ExitParts{.x = curling::kTamerStance.x,
                                                       .z = curling::kTamerStance.z,
                                                       .fifth = static_cast<std::int16_t>(kTestDiscRinkMapId),
                                                       .sixth = i};
    }
    NpcParts opponent;
    opponent.words[0] = 2;  // creature type
    opponent.words[2] = kTestDiscRinkOpponent[0];
    opponent.words[4] = kTestDiscRinkOpponent[1];
    opponent.words[6] = 0;    // no talk of its own
    opponent.words[8] = 300;  // the trigger box's half size
    parts.entities = entity_section(exits, {opponent});
    return build_map(parts);
}

Bytes rink_tfs() {
    TfsPalette palette{};
    palette.fill(0x8000);
    palette[1] = kTestDiscRinkColour;
    const TfsCell cell = tfs_cell([](auto, auto) { return 1; });
    return build_tfs({palette, palette}, {cell, cell, cell, cell, cell, cell});
}

}  // namespace

Bytes test_disc_ring_model() {
    TmdParts parts;
    for (std::size_t m = 0; m < kTestDiscRingObjects; ++m) {
        parts.objects.push_back(stone_object(kTestDiscStoneColours[stone_side(m)]));
    }
    return build_tmd(parts);
}

std::uint16_t test_disc_digit_colour(std::uint32_t digit) {
    return static_cast<std::uint16_t>(31 | ((3 * digit) << 5));
}

void put_test_disc_curling(ExeBuilder& exe, std::uint8_t map_flags) {
    MapTableRow map = map_row(kTestDiscRinkMapId, std::string(kTestDiscRinkMapName), 1, 0);
    map.sound_bank = map_flags;
    put_map_table(exe, {map});
    AddressImage overlay = kar_rel_image();
    put_curling_tables(overlay, exe, curling_tables());
    put_curling_texts(overlay, exe, curling_texts());
}

void add_test_disc_curling(DiscBuilder& disc) {
    const std::string stem = map_table::map_stem_path(kTestDiscRinkMapId, std::string(kTestDiscRinkMapName));
    disc.add_file(stem + ".MAP", rink_map());
    disc.add_file(stem + ".TFS", rink_tfs());
    disc.add_file(std::string(curling::kOverlayPath), curling_images().overlay.image());
    disc.add_file(std::string(curling::kRingModelPath), test_disc_ring_model());
}

void add_curling_sections(ScriptBuilder& script) {
    script.section(kTestDiscRinkMapId).end_section();
    script.section(kTestDiscCurlingSection)
        .raw({73, 1})           // CALL_ZENDRAK_ROUTINE 1
        .raw({74, 201})         // WAIT_FOR_ENTITY 201
        .raw({24, 0x79, 3, 0})  // SWITCH on pstat 0x79, three targets
        .address_of("curling lost")
        .address_of("curling won")
        .address_of("curling perfect");
    const char* labels[] = {"curling lost", "curling won", "curling perfect"};
    for (std::uint8_t v = 0; v < 3; ++v) {
        script.label(labels[v]).raw({100, static_cast<std::uint8_t>(kTestDiscCurlingBranch + v)}).end_section();
    }
}

}  // namespace kq::test
