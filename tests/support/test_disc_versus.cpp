/*
 * Makes the versus data for the synthetic disc: a table image laid out by address, small
 * recognisable pictures, simple models, a map row with captions, and a save with battle records.
 * add_test_disc_versus gathers the files, taking the map's bytes from its caller, while
 * put_test_disc_versus writes the executable's share. The portrait sheet, the two kind tables in
 * the image and test_disc_portrait_colour all rest on the same modulo rule, so they must change
 * together. The solid pictures stand side by side in VRAM in distinct places, so that none
 * overwrites another.
 */
#include "support/test_disc_versus.hpp"

#include <string>
#include <vector>

#include "formats/battle/command_menu.hpp"
#include "formats/script/map_table.hpp"
#include "formats/text/text.hpp"
#include "formats/tournament/arena.hpp"
#include "formats/tournament/vs_tally.hpp"
#include "formats/tournament/vs_zendrak.hpp"
#include "support/map_builder.hpp"
#include "support/test_disc.hpp"
#include "support/tim_builder.hpp"
#include "support/tmd_builder.hpp"

namespace kq::test {

namespace {

constexpr std::uint32_t kVsSize = 200000;  // past the command names
// The players' command names and where their texts lie.
constexpr std::array<const char*, command_menu::kNameCount> kCommandNames = {"FIGHT", "GUARD", "CHARGE", "DODGE",
                                                                             "FOCUS", "RAGE",  "CALM"};
// An absolute address in the loaded image, so kVsSize has to reach past the last name. Names start
// 16 bytes apart; the longest, CHARGE, takes 6 x 2 bytes and a closing zero, 13 in all.
constexpr std::uint32_t kCommandTexts = 0x80083740;
// Entry 0 is transparent, entries 1..14 fill the portraits and entry 15 is their border, which is
// why the fill index is taken modulo 14.
constexpr std::array<std::uint16_t, 16> kPortraitPalette = {0x0000, 0x001f, 0x03e0, 0x7c00, 0x03ff, 0x7c1f,
                                                            0x7fe0, 0x0210, 0x4010, 0x4200, 0x2d6b, 0x1cff,
                                                            0x7e10, 0x43f0, 0x0cc3, 0x7fff};

// Covers 16 VRAM columns with one colour and has no palette. Callers step x by at least 16 (512,
// 528, 544 and so on) to keep neighbours apart.
Bytes small_image(std::uint16_t x, std::uint16_t y, std::uint16_t colour) {
    return build_tim(tim16(x, y, 16, 16, std::vector<std::uint16_t>(256, colour)));
}

// A model of `objects` untextured triangles.
Bytes flat_model(std::size_t objects, std::int16_t size) {
    TmdParts parts;
    for (std::size_t k = 0; k < objects; ++k) {
        // Each object is the same triangle with one corner on each axis at distance `size`, so
        // objects differ only by their number. The normal's 4096 is 1.0 in the TMD format's fixed
        // point.
        parts.objects.push_back(
            TmdObjectParts{.vertices = {{size, 0, 0}, {0, size, 0}, {0, 0, size}},
                           .normals = {{0, 0, 4096}},
                           .packets = {packet(TmdPolygon{.mode = 0x20, .vertices = {0, 1, 2}, .normals = {0}})}});
    }
    return build_tmd(parts);
}

// The portraits: 16 frames a row over 256 x 32 texels of the 4-bit page at
// (896, 0), the palette at (0, 480).
Bytes portraits() {
    constexpr std::uint16_t kWidth = 256;
    constexpr std::uint16_t kHeight = 32;
    std::vector<std::uint8_t> indices(std::size_t{kWidth} * kHeight, 0);
    for (std::uint32_t f = 0; f < kTestDiscPortraitFrames; ++f) {
        const std::uint32_t u0 = 16 * (f % 16);
        const std::uint32_t v0 = 16 * (f / 16);
        for (std::uint32_t y = 0; y < 16; ++y) {
            for (std::uint32_t x = 0; x < 16; ++x) {
                const bool border = x == 0 || y == 0 || x == 15 || y == 15;
                // Frame 17, for example, starts at (16, 16) and is filled with entry 1 + 17 % 14 =
                // 4. Frames 14 apart share a colour, so a colour alone does not identify a frame.
                indices[(v0 + y) * kWidth + u0 + x] = static_cast<std::uint8_t>(border ? 15 : 1 + f % 14);
            }
        }
    }
    return build_tim(tim4(896, 0, kWidth, kHeight, indices, 0, 480,
                          std::vector<std::uint16_t>(kPortraitPalette.begin(), kPortraitPalette.end())));
}

// The tally's marks and digits of the 4-bit page at (960, 0) from row 160:
// the highlight (0, 160) 78 x 24, the win mark (0, 216), the loss mark (16,
// 216), the digits (8 d, 232); palette at (304, 480).
Bytes tally_marks() {
    constexpr std::uint16_t kWidth = 80;
    constexpr std::uint16_t kHeight = 88;
    std::vector<std::uint8_t> indices(std::size_t{kWidth} * kHeight, 0);
    const auto fill = [&](std::uint32_t u, std::uint32_t v, std::uint32_t w, std::uint32_t h, std::uint8_t i) {
        // Callers give v as a row of the texture page, but the image begins at row 160, hence the
        // subtraction; v must not be below 160. The test against kWidth keeps a wide box from
        // running on into the next row of the array.
        for (std::uint32_t y = v; y < v + h; ++y)
            for (std::uint32_t x = u; x < u + w && x < kWidth; ++x) indices[(y - 160) * kWidth + x] = i;
    };
    fill(0, 160, 78, 24, 1);
    fill(0, 216, 16, 16, 2);
    fill(16, 216, 16, 16, 3);
    // Each digit is inset in its 8-texel cell, leaving a gap to its neighbours: digit 9 covers u
    // 73..78 and rows 233..245, inside the 80 x 88 image.
    for (std::uint32_t d = 0; d < 10; ++d) fill(8 * d + 1, 233, 6, 13, 4);
    std::vector<std::uint16_t> palette(16, 0);
    // Bit 15 is the PlayStation's semi-transparency flag, set here for the highlight alone.
    palette[1] = 0x2108 | 0x8000;
    palette[2] = 0x03e0;
    palette[3] = 0x001f;
    palette[4] = 0x7fff;
    return build_tim(tim4(960, 160, kWidth, kHeight, indices, 304, 480, palette));
}

}  // namespace

// Repeats the rule by which portraits() fills its frames: kind 40 shows frame 8, filled with entry
// 9, so 0x4200 is returned.
std::uint16_t test_disc_portrait_colour(std::uint8_t kind) {
    return kPortraitPalette[1 + (kind % kTestDiscPortraitFrames) % 14];
}

namespace {

// Only kind, name and HP vary, with MP derived from HP. An empty record made with "" and 0 still
// carries the fixed stats and moves.
game_state::BattleRecord battle_record(std::uint8_t kind, const char* name, std::int16_t hp) {
    game_state::BattleRecord r;
    r.zendrak = kind;
    r.name = text::ascii_to_sjis(name);
    r.hp = hp;
    r.mp = static_cast<std::int16_t>(hp / 2);
    r.offense = 11;
    r.defense = 12;
    r.speed = 13;
    r.brains = 14;
    r.discipline = 15;
    r.moves = {46, 47, 255};
    return r;
}

}  // namespace

save::Save test_disc_versus_save(const char* tamer, std::array<std::uint8_t, 3> kinds) {
    save::Save s;
    s.tamer_name = text::ascii_to_sjis(tamer);
    s.partner_name = text::ascii_to_sjis("KIP");
    s.state.game.partner.kind = kTestDiscCreatureType;
    s.state.game.trail = {15, 15, 2, 0};
    s.state.game.clock.day = 3;
    s.state.game.clock.hour = 14;
    s.state.game.clock.minute = 5;
    // The gap in slot 1 makes slot and argument numbers differ: kinds[1] goes to slot 2 and
    // kinds[2] to slot 3.
    s.state.battle_records = {battle_record(kinds[0], "ANA", 100), battle_record(0, "", 0),
                              battle_record(kinds[1], "BOB", 200), battle_record(kinds[2], "CID", 300)};
    return s;
}

Bytes test_disc_vs_rel() {
    using namespace vs_zendrak;
    AddressImage o(kLoadAddress, kVsSize, kLoadAddress + kVsSize);
    for (std::uint32_t i = 0; i < 6; ++i) o.put_i16(kLayoutShortsAddress + 2 * i, static_cast<std::int16_t>(10 * i));
    // Both tables map a kind to its portrait frame and must agree with test_disc_portrait_colour;
    // kind 67, the last, gets frame 67 % 32 = 3.
    for (std::uint32_t k = 0; k < 68; ++k) {
        o.put_u8(kByteTableAddress + k, static_cast<std::uint8_t>(k % kTestDiscPortraitFrames));
        o.put_u8(vs_tally::kKindFramesAddress + k, static_cast<std::uint8_t>(k % kTestDiscPortraitFrames));
    }
    const auto text = [&](std::uint32_t address, const char* ascii) {
        Bytes t = text::ascii_to_sjis(ascii);
        t.push_back(0);
        o.put(address, t);
    };
    text(kTitleTextAddress, "VERSUS");
    text(kTextAAddress, "START");
    text(kTextBAddress, "READY");
    text(vs_tally::kCaptionMidAddress, "WINS");
    // Each byte holds its own offset, cut to 8 bits, so a value read from the wrong place shows
    // up.
    for (std::uint32_t i = 0; i < kBattleParamsSize; ++i)
        o.put_u8(kBattleParamsAddress + i, static_cast<std::uint8_t>(i));
    for (std::uint32_t i = 0; i < kCommandNames.size(); ++i) {
        const std::uint32_t at = kCommandTexts + 16 * i;
        text(at, kCommandNames[i]);
        // The name table holds 4-byte addresses, not text: entry 2 points to kCommandTexts + 32,
        // where CHARGE lies.
        o.put_u32(kCommandNamesAddress + 4 * i, at);
    }
    return o.image();
}

void put_test_disc_versus(ExeBuilder& exe, std::uint8_t map_flags) {
    MapTableRow map = map_row(kTestDiscVersusMapId, std::string(kTestDiscVersusMapName), 1, 0);
    map.sound_bank = map_flags;
    put_map_table(exe, {map});
    const auto text = [&](std::uint32_t address, const char* ascii) {
        Bytes t = text::ascii_to_sjis(ascii);
        t.push_back(0);
        exe.put(address, t);
    };
    // These two captions belong to the executable, whereas the middle one, WINS, is written by
    // test_disc_vs_rel.
    text(vs_tally::kCaptionTopAddress, "BATTLE");
    text(vs_tally::kCaptionBottomAddress, "MODE");
}

void add_test_disc_versus(DiscBuilder& disc, const Bytes& map, const Bytes& tfs) {
    const std::string stem = map_table::map_stem_path(kTestDiscVersusMapId, std::string(kTestDiscVersusMapName));
    disc.add_file(stem + ".MAP", map);
    disc.add_file(stem + ".TFS", tfs);
    disc.add_file("/VS_REL.BIN", test_disc_vs_rel());
    disc.add_file("/ETCDAT/SYSTEM_E.TIM", small_image(512, 0, 0x7fff));
    disc.add_file("/STDDAT/TAISEN1.TIM", tally_marks());
    disc.add_file("/STDDAT/TAISEN2.TIM", small_image(528, 0, 0x03e0));
    disc.add_file("/STDDAT/16TAISEN.TIM", portraits());
    disc.add_file("/STDDAT/TAISEN_F.TIM", small_image(544, 0, 0x7c00));
    disc.add_file("/STDDAT/TIME.TIM", small_image(560, 0, 0x001f));
    disc.add_file("/STDDAT/1P2PWIN.TMD", test_disc_tmd(300));
    // Arena 0 (its four images side by side) and the files every arena
    // reads; the collision grid all open.
    const arena::ArenaFiles& files = arena::kArenaFiles[0];
    Bytes texture;
    for (std::uint16_t k = 0; k < files.images; ++k) {
        // Image k lies 16 columns right of the one before and is a lighter grey: k = 0 gives
        // 0x0421 at x 576, k = 3 gives 0x1084 at x 624. The TIMs are joined back to back into a
        // single texture file.
        const Bytes image =
            small_image(static_cast<std::uint16_t>(576 + 16 * k), 0, static_cast<std::uint16_t>(0x0421 * (k + 1)));
        texture.insert(texture.end(), image.begin(), image.end());
    }
    disc.add_file(files.texture, texture);
    disc.add_file(files.ring, flat_model(1, 2000));
    disc.add_file(files.platform, flat_model(1, 400));
    disc.add_file(files.collision, Bytes(10000, 0));
    disc.add_file(arena::kStdTimFile, small_image(656, 0, 0x3def));
    // The models of this group differ in object count (10, 4 and 9), which tells them apart though
    // their triangles are identical.
    disc.add_file(arena::kWinLoseFile, flat_model(10, 100));
    disc.add_file(arena::kDrawFile, flat_model(4, 100));
    disc.add_file(arena::kChampFile, flat_model(9, 100));
}

}  // namespace kq::test
