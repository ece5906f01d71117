/*
 * Makes the parts of a small tournament: its fighters, the script that enters it, the tables for
 * its level and bracket, and the file with its pictures. These go to different places, the
 * creature list, the script, the executable, STD_REL.BIN and the disc, and are held together by
 * the cup number and the three creature types. A test that runs the cup needs them to agree, so a
 * changed type or cup number has to reach them all through the shared constants.
 */
#include "support/test_disc_cup.hpp"

#include <string>
#include <tuple>
#include <vector>

#include "formats/state/evolution.hpp"
#include "formats/tournament/bracket.hpp"
#include "formats/tournament/tournament.hpp"
#include "support/cup_builder.hpp"
#include "support/tim_builder.hpp"

namespace kq::test {

namespace {

Bytes title_picture() {
    // Every texel has index 1, so the whole picture shows the single palette entry set below.
    std::vector<std::uint8_t> indices(256 * 128, 1);
    std::vector<std::uint16_t> clut(256, 0);
    clut[1] = kTestDiscCupTitlePictureColour;
    return build_tim(tim8(384, 256, 256, 128, indices, 0, 486, clut));
}

Bytes board_picture() {
    constexpr std::uint32_t kWidth = 256;
    constexpr std::uint32_t kHeight = 136;
    // The board fills rows 120..255 and the glyph sheet starts at row 256 in the same VRAM
    // columns, so a taller board would run into the glyphs.
    constexpr std::uint32_t kTop = 120;
    std::vector<std::uint8_t> indices(kWidth * kHeight);
    // The checker follows the page's v, not the image's own row. The first row is v 120, and 120 /
    // 16 = 7 is odd, so the top left square is colour B and only 8 rows high; colour A follows
    // from v 128.
    for (std::uint32_t y = 0; y < kHeight; ++y) {
        for (std::uint32_t x = 0; x < kWidth; ++x)
            indices[y * kWidth + x] = (x / 16 + (kTop + y) / 16) % 2 == 0 ? 1 : 2;
    }
    std::vector<std::uint16_t> clut(16, 0);
    clut[1] = kTestDiscBoardColourA;
    clut[2] = kTestDiscBoardColourB;
    return build_tim(tim4(832, kTop, kWidth, kHeight, indices, 32, 480, clut));
}

Bytes glyph_sheet() {
    constexpr std::uint32_t kWidth = 64;
    constexpr std::uint32_t kHeight = 256;
    std::vector<std::uint8_t> indices(kWidth * kHeight, 0);
    // Cells run eight to a row. Cell 246 is row 30, column 6, so its square covers x 49..54 and y
    // 241..246; the border left at index 0 keeps neighbouring glyphs apart.
    for (std::uint32_t cell = 0; cell < 256; ++cell) {
        const std::uint8_t index = cell == kTestDiscSevenCell ? 2 : 1;
        for (std::uint32_t y = 1; y <= 6; ++y) {
            for (std::uint32_t x = 1; x <= 6; ++x) indices[(8 * (cell / 8) + y) * kWidth + 8 * (cell % 8) + x] = index;
        }
    }
    std::vector<std::uint16_t> clut(16, 0);
    clut[1] = kTestDiscGlyphColour;
    clut[2] = kTestDiscSevenColour;
    return build_tim(tim4(832, 256, kWidth, kHeight, indices, 48, 480, clut));
}

}  // namespace

std::vector<TestCreature> test_disc_cup_creatures() {
    std::vector<TestCreature> out;
    for (const auto& [type, name, colour] : {std::tuple{kTestDiscRubyType, kTestDiscRubyName, kTestDiscRubyColour},
                                             std::tuple{kTestDiscJadeType, kTestDiscJadeName, kTestDiscJadeColour},
                                             std::tuple{kTestDiscOpalType, kTestDiscOpalName, kTestDiscOpalColour}}) {
        // The bare bone keeps its rest record in every pose.
        AnimSectionParts poses = test_disc_field_animations(true, true);
        // Pose slots without an animation stay empty; the others get one record, for the bone
        // appended to the skeleton below.
        for (std::optional<Animation>& pose : poses.animations) {
            if (pose) pose->records = {BoneRecord{}};
        }
        TestCreature figure = test_disc_field_figure(
            test_disc_figure(type, std::string(name), kTestDiscPalWidth, kTestDiscPalHeight, colour, colour, poses));
        // Appended last, so the bones already there keep their indices.
        figure.row.skeleton.push_back({-1, 0});
        out.push_back(std::move(figure));
    }
    return out;
}

void add_cup_sections(ScriptBuilder& script) {
    // Cup 0 is listed without entrants; the test disc's cup takes the
    // figure to be its champion and lists its two entrants.
    std::vector<CupSpec> cups(kTestDiscCup + 1u);
    // The position in the list is the cup's number, which is why the list is one longer than
    // kTestDiscCup.
    cups[kTestDiscCup] = CupSpec{.value = 100,
                                 .block = {},
                                 .kinds_a = {static_cast<std::uint8_t>(kTestDiscRubyType)},
                                 .kinds_b = {},
                                 .entrants = Bytes(kTestDiscCupEntrants.begin(), kTestDiscCupEntrants.end())};
    cup_section(script, cups);
    const auto lo = [](std::uint16_t v) { return static_cast<std::uint8_t>(v & 0xff); };
    const auto hi = [](std::uint16_t v) { return static_cast<std::uint8_t>(v >> 8); };
    // The order matters: the cup number must be in place before the routine is called, and the
    // trigger comes after it to mark the cup's end. Trigger 703 is 0x02bf, written as 0xbf, 0x02.
    script.section(kTestDiscCupSection)
        .raw({30, 0, 3, kTestDiscCup})                                           // SET_PSTAT 3: the cup
        .raw({100, 6})                                                           // CALL_ROUTINE 6: enter it
        .raw({28, 0, lo(kTestDiscCupDoneTrigger), hi(kTestDiscCupDoneTrigger)})  // SET_TRIGGER
        .end_section();
}

// A kind's stats take 14 bytes and the word written is at offset 12, so kind 17 lands 250 bytes
// past the base.
void put_cup_kinds(ExeBuilder& exe) {
    // The figures become themselves: their evolution stats name no other kind.
    for (const std::uint16_t kind : {kTestDiscRubyType, kTestDiscJadeType, kTestDiscOpalType})
        exe.put_i16(evolution::kKindStatsAddress + 14 * std::uint32_t{kind} + 12, 256);
}

void put_cup_level(AddressImage& std_rel) {
    std_rel.put_u16(tournament::kHeadWordsAddress + 2 * kTestDiscCup, kTestDiscCupLevel);
    // Rows go 0, -24, -48, -72, upwards on the screen. The product is unsigned because row is, and
    // the cast to 16 bits brings the negative value back.
    for (std::uint32_t row = 0; row < 4; ++row)
        std_rel.put_i16(bracket::kLaneWordsAddress + 2 * row, static_cast<std::int16_t>(-kTestDiscRowSpacing * row));
    for (std::uint32_t p = 0; p < 8; ++p) {
        const std::uint32_t record = bracket::kLanesAddress + 24 * p;
        const auto column = [](std::uint32_t lane, std::uint32_t width) {
            // The middle of the lanes that meet on the row.
            const std::uint32_t first = lane / width * width;
            // Multiplying before halving keeps the half steps. Lane 5 with width 4 has first 4, so
            // 32 * 11 / 2 = 176 and the column is 56, midway between lanes 4..7 at 8 and 104.
            return static_cast<std::int16_t>(
                kTestDiscLaneX0 + kTestDiscLaneSpacing * static_cast<std::int32_t>(2 * first + width - 1) / 2);
        };
        // Twice as many lanes share a column on each higher row, until all eight meet at -8.
        std_rel.put_i16(record, column(p, 1));
        std_rel.put_i16(record + 2, column(p, 2));
        std_rel.put_i16(record + 4, column(p, 4));
        std_rel.put_i16(record + 6, column(p, 8));
        std_rel.put_u8(record + 23, static_cast<std::uint8_t>(p + 1));  // the lane's colour
    }
}

void add_test_disc_cup(DiscBuilder& disc) {
    disc.add_file("/STD/CUP" + std::to_string(kTestDiscCup) + ".BIN",
                  concat({build_tim(tim16(kTestDiscCupTitleX, kTestDiscCupTitleY, 16, 16,
                                          std::vector<std::uint16_t>(256, kTestDiscCupTitleColour))),
                          title_picture(), board_picture(), glyph_sheet()}));
}

}  // namespace kq::test
