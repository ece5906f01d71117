/*
 * Assembles a whole synthetic game disc from constants: a boot executable with its tables,
 * overlays, maps, creatures, scripts, sounds, pictures and movies. build_test_disc gets the image
 * from test_disc_builder, which calls the other builders and puts their bytes under the paths the
 * game reads. Several builders serve two places that must agree, such as test_disc_creatures,
 * which supplies both the rows in the executable and the model and texture files. The picture
 * functions give the expected result of decoding the same data, so tests can compare against them.
 * Nothing is kept between calls; each result is built anew.
 */
#include "support/test_disc.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <tuple>

#include "formats/battle/command_menu.hpp"
#include "formats/battle/command_shout.hpp"
#include "formats/battle/field_setup.hpp"
#include "formats/battle/moves.hpp"
#include "formats/effects/evo_sequence.hpp"
#include "formats/menus/naming.hpp"
#include "formats/menus/shop.hpp"
#include "formats/psx/tim.hpp"
#include "formats/script/bubble.hpp"
#include "formats/script/door.hpp"
#include "formats/script/vm.hpp"
#include "formats/state/evolution.hpp"
#include "formats/state/needs.hpp"
#include "formats/text/text.hpp"
#include "formats/tournament/bracket.hpp"
#include "formats/tournament/tournament.hpp"
#include "game/main/game_data.hpp"
#include "game/main/overlay_files.hpp"
#include "support/efe_builder.hpp"
#include "support/exe_builder.hpp"
#include "support/font_builder.hpp"
#include "support/map_builder.hpp"
#include "support/math_tables_builder.hpp"
#include "support/menu_builder.hpp"
#include "support/mmd_builder.hpp"
#include "support/script_builder.hpp"
#include "support/seq_builder.hpp"
#include "support/str_builder.hpp"
#include "support/synth_fixtures.hpp"
#include "support/test_disc_battle.hpp"
#include "support/test_disc_bubble.hpp"
#include "support/test_disc_chest.hpp"
#include "support/test_disc_cup.hpp"
#include "support/test_disc_curling.hpp"
#include "support/test_disc_field_hud.hpp"
#include "support/test_disc_first_map.hpp"
#include "support/test_disc_fishing.hpp"
#include "support/test_disc_glow.hpp"
#include "support/test_disc_hud.hpp"
#include "support/test_disc_menu.hpp"
#include "support/test_disc_shop.hpp"
#include "support/test_disc_story.hpp"
#include "support/test_disc_training.hpp"
#include "support/test_disc_versus.hpp"
#include "support/test_layouts.hpp"
#include "support/tmd_builder.hpp"
#include "support/vab_builder.hpp"

namespace kq::test {

using text::ascii_to_sjis;

namespace {

constexpr std::uint32_t kTitleWidth = 320;

// Sixteen colours, each channel a multiple of 8 so that the five-bit TIM
// colours widen back to exactly these values' quantised form.
constexpr std::array<std::array<std::uint8_t, 3>, 16> kBlockColours = {{
    {248, 0, 0},
    {0, 248, 0},
    {0, 0, 248},
    {248, 248, 0},
    {0, 248, 248},
    {248, 0, 248},
    {248, 248, 248},
    {128, 64, 32},
    {32, 64, 128},
    {64, 128, 32},
    {200, 120, 40},
    {40, 200, 120},
    {120, 40, 200},
    {96, 96, 96},
    {16, 16, 16},
    {248, 160, 200},
}};

// There is no bounds check, so x and y must lie inside the picture. Pixels that are never put keep
// the alpha 0 of the zeroed buffer, which is how the title picture gets its transparent parts. In
// a picture 320 wide, pixel (2, 1) starts at byte (320 + 2) * 4 = 1288.
void put_pixel(RgbaPicture& picture, std::uint32_t x, std::uint32_t y, const std::array<std::uint8_t, 3>& rgb) {
    const std::size_t at = (std::size_t{y} * picture.width + x) * 4;
    picture.rgba[at] = rgb[0];
    picture.rgba[at + 1] = rgb[1];
    picture.rgba[at + 2] = rgb[2];
    picture.rgba[at + 3] = 255;
}

// The map's two used cells: quarter q of cell c (0 top left, reading
// order) holds index 1 + 4c + q.
std::uint8_t map_index(std::uint32_t cell, std::uint32_t x, std::uint32_t y) {
    // Expects x and y within the cell, 0..127. Cell 1 at x = 70, y = 10 gives 1 + 4 + 0 + 1 = 6.
    // Cell 0 therefore uses 1..4 and cell 1 uses 5..8, which is the range map_palette colours;
    // index 0 is not produced.
    return static_cast<std::uint8_t>(1 + 4 * cell + (y / 64) * 2 + x / 64);
}

// Palette p: index i (1..8) is block colour i + 8p, every other index black.
test::TfsPalette map_palette(std::uint32_t p) {
    // 0x8000 is black with the top bit set, which the PlayStation draws as opaque black, whereas a
    // plain 0 would be transparent.
    test::TfsPalette palette{};
    palette.fill(0x8000);
    for (std::uint32_t i = 1; i <= 8; ++i) {
        // The modulus wraps palette 1 around the sixteen colours: its index 8 takes colour 16 % 16
        // = 0, red, stored as 0x001F. Palette 0 starts at colour 1, green, stored as 0x03E0. No
        // colour is shared between the two palettes, so a picture shows which one was used.
        const auto& rgb = kBlockColours[(i + 8 * p) % kBlockColours.size()];
        palette[i] = static_cast<std::uint16_t>((rgb[0] >> 3) | ((rgb[1] >> 3) << 5) | ((rgb[2] >> 3) << 10));
    }
    return palette;
}

// Every texel has the one colour of the image, so any texel read from its rectangle shows whether
// this image was loaded there.
Bytes image_tim(const TestDiscImage& image) {
    return build_tim(tim16(image.x, image.y, image.w, image.h,
                           std::vector<std::uint16_t>(std::size_t{image.w} * image.h, image.colour)));
}

// Values wrap past 255 because of the cast. Neighbouring bytes differ by one, so a table read from
// a wrong offset shows up: counting(8, 0x50) is 0x50..0x57.
Bytes counting(std::size_t n, std::uint8_t seed) {
    Bytes out(n);
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(seed + i);
    return out;
}

// Declared ahead because effect_block calls it, while the definition comes after
// test_disc_move_effect.
Bytes move_effect(bool draws, std::int32_t id);

// Ids count from 1, so move m has the effect m + 1: id 1 belongs to move 0 and draws, the buff
// move's effect runs the same scripts but draws nothing. Other ids get a script that ends at once.
// Each is built to efe::kBlockSize, since test_disc_builder lays the blocks end to end.
Bytes effect_block(std::int32_t id) {
    if (id == 1) return test_disc_move_effect();
    if (id == kTestDiscBuffMove + 1) return move_effect(false, id);
    EfeBlock block = EfeBlock::with_code(EfeCode().end());
    block.header.effect_id = id;
    return block.build(efe::kBlockSize);
}

}  // namespace

Bytes test_disc_move_effect() { return move_effect(true, 1); }

namespace {

// The move effect of test_disc_move_effect; without `draws` its draw script
// draws nothing.
Bytes move_effect(bool draws, std::int32_t id) {
    // Offsets in the record's data: the spawn, the frame and draw scripts,
    // the fill colour and the table of four 32-byte objects (word 0 the age,
    // -1 free; words 1..3 the position).
    constexpr std::uint16_t kSpawn = 0x20, kFrame = 0x60, kSkip = 0xc0, kEnd = 0xe0, kDone = 0xf0, kDraw = 0x100;
    constexpr std::uint16_t kColour = 0x200, kSpriteColour = 0x210, kTable = 0x300;
    constexpr std::int16_t kObjects = 4;
    // A y no fighter stands at: the object was never placed on a target.
    constexpr std::int16_t kUnplaced = 32767;
    // Fills the gap up to a script's fixed offset with end commands. The calls must go in rising
    // order of offset. If a script grows beyond the offset of the next one, nothing is padded and
    // the next script starts late, so branches to its constant would land in the middle of other
    // code; move the constants apart in that case.
    const auto pad_to = [](EfeCode& code, std::uint16_t offset) {
        while (code.here() < offset) code.end();
    };
    EfeCode code;
    // The entry at offset 0 runs the spawn script once and ends.
    code.call(kSpawn).end();
    pad_to(code, kSpawn);
    // Four objects of 32 bytes fill 0x300..0x37f, which leaves the table clear of the texture at
    // 0x400.
    code.spawn(kObjects, kTable, 32);
    // The draw and frame scripts are handed over by offset, so they have to stay exactly at kDraw
    // and kFrame.
    code.call_native(2, {EfeCode::at(kDraw), EfeCode::at(kFrame)});
    code.ret();

    pad_to(code, kFrame);
    code.call_native(8, {EfeCode::imm(0), EfeCode::imm(0)});  // on the target's root, 0 ahead
    // Offset 8 is word 2 of the object, its y. If native 8 found no target, y still has the value
    // planted in the table below, and the script goes to kEnd, where the object is released.
    code.set(kUnplaced).branch(0, 8, 4, kEnd, false);
    // The age in word 0 is tested against the hit age, which decides whether native 9 runs in this
    // frame or is jumped over.
    code.set(static_cast<std::int16_t>(kTestDiscEffectHitAge)).branch(1, 0, 4, kSkip, false);
    code.native(9);
    // The jump is needed although kSkip comes next: the gap between is filled with end commands,
    // so falling through would stop the script before it tests the end age.
    code.jump(kSkip);
    pad_to(code, kSkip);
    code.set(static_cast<std::int16_t>(kTestDiscEffectEndAge)).branch(2, 0, 4, kDone, false);
    // Again a jump over padding, so that the object is released once its age is no longer below
    // the end age.
    code.jump(kEnd);
    pad_to(code, kEnd);
    code.set(-1).apply(0, 0, 4, false);  // the age word: finished
    pad_to(code, kDone);
    code.end();

    pad_to(code, kDraw);
    // An end as the first command at kDraw makes the drawing that follows unreachable. The code is
    // still written, so both variants have the same offsets.
    if (!draws) code.end();
    code.call_native(87, {EfeCode::imm(0), EfeCode::at(kColour), EfeCode::imm(kTestDiscEffectDepth)});
    // The sprite on the object (native 4: a sized world quad; then v, u,
    // the scales y and x, the colour and the position).
    constexpr std::int16_t kSide = static_cast<std::int16_t>(kTestDiscEffectSpriteSide - 1);
    // at_base(4) refers to the object itself, its position in words 1..3 from byte 4, whereas at()
    // gives an offset in the record's data.
    code.call_native(4, {EfeCode::imm(kSide), EfeCode::imm(kSide), EfeCode::imm(0), EfeCode::imm(0),
                         EfeCode::imm(kTestDiscEffectSpriteScale), EfeCode::imm(kTestDiscEffectSpriteScale),
                         EfeCode::at(kSpriteColour), EfeCode::at_base(4)});
    code.end();

    // The texture: one colour on a 4-bit image of the sprite's size.
    std::vector<std::uint16_t> palette(16, 0);
    // The texture uses index 1 throughout; index 0 and the rest stay 0.
    palette[1] = kTestDiscEffectSpriteTexel;
    const Bytes texture =
        build_tim(tim4(0, 0, kTestDiscEffectSpriteSide, kTestDiscEffectSpriteSide,
                       std::vector<std::uint8_t>(std::size_t{kTestDiscEffectSpriteSide} * kTestDiscEffectSpriteSide, 1),
                       0, 0, palette));
    constexpr std::uint32_t kTexture = 0x400;
    // The data is sized for the code, the tables and the texture behind them. The values put below
    // overwrite whatever is at their offsets, so the code must end before kColour.
    EfeBlock block = EfeBlock::with_code(code, kTexture + texture.size());
    for (std::size_t i = 0; i < 3; ++i) block.put_u32(kColour + 4 * i, kTestDiscEffectFill[i]);
    // Three words, one a channel. On the PlayStation 128 leaves a texture's colours unchanged, so
    // the sprite shows its texel colour as it is.
    for (std::size_t i = 0; i < 3; ++i) block.put_u32(kSpriteColour + 4 * i, 128);
    std::copy(texture.begin(), texture.end(), block.data.begin() + kTexture);
    // Each object starts out free, age -1, with the unplaced y that the frame script tests for.
    // Object 2, for example, has its age at 0x340 and its y at 0x348.
    for (std::uint16_t i = 0; i < kObjects; ++i) {
        block.put_u32(kTable + 32 * i, 0xffffffffu);
        block.put_u32(kTable + 32 * i + 8, static_cast<std::uint32_t>(std::int32_t{kUnplaced}));
    }
    block.header.sub_effect_count = kObjects;
    // The texture is the last thing in the data, so it runs from kTexture to the data's end.
    block.header.tim = {kTexture, block.header.data_end};
    block.header.effect_id = id;
    return block.build(efe::kBlockSize);
}

}  // namespace

// Each model gets its own vertex coordinate, by which a test can tell which file was loaded: 10,
// 20, 30 and so on. The battle models start at 200, and the two ranges stay apart for up to 19
// file models.
std::int16_t test_disc_model_base(std::size_t model) { return static_cast<std::int16_t>(10 + 10 * model); }
std::int16_t test_disc_battle_model_base(std::size_t model) { return static_cast<std::int16_t>(200 + 10 * model); }

// One flat triangle with a corner at `base` on each axis, so the number can be read back from any
// of the three vertices. `base` is the only thing that differs between two such models.
Bytes test_disc_tmd(std::int16_t base) {
    TmdParts parts;
    parts.objects.push_back(
        TmdObjectParts{.vertices = {{base, 0, 0}, {0, base, 0}, {0, 0, base}},
                       .normals = {{0, 0, 4096}},
                       .packets = {packet(TmdPolygon{.mode = 0x20, .vertices = {0, 1, 2}, .normals = {0}})}});
    return build_tmd(parts);
}

Bytes test_disc_shop_overlay() {
    AddressImage shop(main::kShopOverlay.base, main::kShopOverlay.length, 0x80087000);
    // The same tables, with the shortened prompts, also supply the cursor frames in the boot
    // executable, so overlay and executable agree.
    const naming::NamingTables names = test_disc_naming_tables();
    // Grid 0 has its strings' table at 0x80086000 and its address in entry 4 of the pointer table;
    // grid 1 has 0x80086040 and entry 5.
    for (std::uint32_t g = 0; g < 2; ++g) {
        const std::uint32_t table = 0x80086000 + 0x40 * g;
        shop.put_string_table(table, names.grids[g]);
        shop.put_u32(naming::kGridPointerTable + 4 * (4 + g), table);
    }
    for (std::uint32_t i = 0; i < names.button_places.size(); ++i) {
        // A button place is a record of three halfwords, 6 bytes: button 2 starts 12 bytes into
        // the table.
        const naming::ButtonPlace& b = names.button_places[i];
        shop.put_u16(naming::kButtonPlacesAddress + 6 * i, b.x)
            .put_u16(naming::kButtonPlacesAddress + 6 * i + 2, b.y)
            .put_u16(naming::kButtonPlacesAddress + 6 * i + 4, b.third);
    }
    for (std::uint32_t i = 0; i < names.button_moves.size(); ++i)
        shop.put_u16(naming::kButtonMovesAddress + 2 * i, names.button_moves[i]);
    // The row exits lie in two separate tables. Rows 0..2 go into the low one, later rows into the
    // high one counted from its own start, so row 4 is written at kRowExitsHighAddress + 2.
    for (std::uint32_t r = 0; r < naming::kGridRows; ++r) {
        const std::uint32_t at =
            r < 3 ? naming::kRowExitsLowAddress + 2 * r : naming::kRowExitsHighAddress + 2 * (r - 3);
        shop.put_u16(at, names.row_exits[r]);
    }
    // Each prompt has a fixed address of its own, so its length is limited by whatever lies behind
    // it.
    for (std::size_t i = 0; i < names.prompts.size(); ++i) shop.put(naming::kPromptAddresses[i], names.prompts[i]);
    // 63 halfwords with the values 500..562, which show the index they were read from.
    for (std::uint32_t i = 0; i < 63; ++i)
        shop.put_u16(shop::kTablesAddress + 2 * i, static_cast<std::uint16_t>(500 + i));
    return shop.image();
}

Bytes test_disc_battle_overlay() {
    // AddressImage takes absolute addresses, as the game's code uses them, and turns them into
    // places in the file.
    AddressImage battle(main::kBattleOverlay.base, main::kBattleOverlay.length, 0x80070000);
    for (std::size_t i = 0; i < 4; ++i) {
        // The model offsets count from the overlay's base, so the base is added to get the address
        // that put expects.
        battle.put(battle.base() + static_cast<std::uint32_t>(kTestDiscBattleModelOffsets[i]),
                   test_disc_tmd(test_disc_battle_model_base(i)));
    }
    // The command names and the shouts are parallel lists of seven: entry 1 is "Guard" here and
    // "Hold!" in the shouts.
    battle.put_string_table(command_menu::kNamesTable,
                            std::vector<std::string>{"Fight", "Guard", "Rest", "Run", "Item", "Cheer", "Yell"});
    battle.put_string_table(command_shout::kNamesTable,
                            std::vector<std::string>{"Go!", "Hold!", "Rest!", "Away!", "Use!", "Yay!", "Hey!"});
    return battle.image();
}

// One marked word at an absolute address, enough to see that the file was read and placed at its
// base.
Bytes test_disc_evolution_overlay() {
    return AddressImage(main::kEvolutionOverlay.base, main::kEvolutionOverlay.length)
        .put_u32(0x80065464, 0x01020304)
        .image();
}

Bytes test_disc_std_rel() {
    // The length is worked out so that the image ends at 0x80085000. An address put into it, such
    // as the cup file names, has to lie between main::kStdRelBase and that end.
    AddressImage std_rel(main::kStdRelBase, 0x80085000 - main::kStdRelBase, 0x80080000);
    std::vector<std::string> files;
    // The doubled backslashes are C++ escapes: cup 0 is stored as \STD\CUP0.BIN, in the path style
    // of the game's own file names.
    for (std::size_t c = 0; c < bracket::kCupCount; ++c) files.push_back("\\STD\\CUP" + std::to_string(c) + ".BIN");
    std_rel.put_string_table(bracket::kCupFilesAddress, files);
    // 24 halfwords, 700..723, again telling their index.
    for (std::uint32_t i = 0; i < 24; ++i) {
        std_rel.put_u16(tournament::kHeadWordsAddress + 2 * i, static_cast<std::uint16_t>(700 + i));
    }
    put_cup_level(std_rel);
    return std_rel.image();
}

Bytes test_disc_trn_rel() {
    AddressImage trn_rel(main::kTrnRelBase, 0x8000);
    put_training_texts(trn_rel);
    return trn_rel.image();
}

std::vector<Bytes> test_disc_dg_scripts() { return {script_text(2), script_text(3), script_text(4)}; }

Bytes test_disc_song() { return tune(60); }

// The song goes with opening_bank because tune plays on program 0 of that bank. The sequence table
// holds this single song.
Bytes test_disc_music_font() { return opening_bank().vhb(build_sequence_table({test_disc_song()})); }

// The master volume of 30 marks this bank, which tells it from other effect banks with the same
// tones. It is built without the sequence table that the music font has.
Bytes test_disc_map_bank() { return effect_bank(30).vhb(std::nullopt, 16, 4096); }

Bytes test_disc_map() { return build_map(test_disc_map_parts()); }

// The placements refer to the object images by index, so both lists have to change together.
// build_map joins the parts into the file; tests can take the parts themselves to vary one before
// building.
MapParts test_disc_map_parts() {
    MapParts parts;
    parts.setup = test_disc_map_setup();
    parts.images = {test_disc_map_image()};
    parts.objects = object_section(test_disc_object_images(), test_disc_object_placements());
    parts.entities = entity_section(test_disc_map_exits(), test_disc_map_npcs());
    parts.collision = test_disc_map_collision();
    return parts;
}

// The two cells hold indices, not colours, so giving the palettes in another order recolours the
// same map. The first map uses {1, 0} in this way and can be told from map 15 by its colours.
Bytes test_disc_tfs(std::array<std::uint32_t, 2> palette_order) {
    std::vector<TfsPalette> palettes;
    for (const std::uint32_t p : palette_order) palettes.push_back(map_palette(p));
    return build_tfs(palettes, {tfs_cell([](auto x, auto y) { return map_index(0, x, y); }),
                                tfs_cell([](auto x, auto y) { return map_index(1, x, y); })});
}

std::vector<disc::RawSector> test_disc_movie(std::size_t movie) {
    StrSpec spec;
    spec.width = kTestDiscMovieWidth;
    spec.height = kTestDiscMovieHeight;
    // The colour is chosen by the movie's number and wraps round after the last one.
    const auto& rgb = kTestDiscMovieColours[movie % kTestDiscMovieColours.size()];
    // The frame is encoded once, as version 2 at scale 1, and repeated, so the movie is a still
    // picture of a known colour.
    const Bytes frame = encode_mdec_frame(flat_picture(spec.width, spec.height, rgb[0], rgb[1], rgb[2]), 2, 1);
    spec.frames.assign(kTestDiscMovieFrames, frame);
    spec.coding = 0x01;  // stereo, 37800 Hz
    // 0.2 seconds at 37800 Hz in stereo are 15120 values. A sector takes 4032, so the sound needs
    // four audio sectors, the last padded with silence.
    spec.pcm = test_tone(37800, 2, 0.2);
    return build_str_stream(spec);
}

// The expected drawing of the map's grid {0, none, 1}: three cells of 128 pixels, the middle one
// left fully transparent. It goes through the same map_index and map_palette as test_disc_tfs, so
// a change to either reaches both the file and the expectation.
RgbaPicture test_disc_map_picture(std::uint32_t palette) {
    const TfsPalette colours = map_palette(palette);
    RgbaPicture picture{384, 128, Bytes(384 * 128 * 4, 0)};
    for (std::uint32_t y = 0; y < 128; ++y) {
        for (std::uint32_t x = 0; x < 384; ++x) {
            if (x >= 128 && x < 256) continue;
            // x / 256 is 0 in the left cell and 1 in the right one, since the middle is skipped.
            // At x = 300, y = 70 this gives cell 1, x 44, hence index 1 + 4 + 2 + 0 = 7.
            const auto rgba = tim::color_to_rgba(colours[map_index(x / 256, x % 128, y)]);
            std::copy(rgba.begin(), rgba.end(), picture.rgba.begin() + (std::size_t{y} * 384 + x) * 4);
        }
    }
    return picture;
}

TestCreature test_disc_viewer_creature() {
    TestCreature out;
    out.row = CreatureRow{.index = kTestDiscViewerType,
                          .name = stem(std::string(kTestDiscViewerName)),
                          .skeleton = {{0, 255}},
                          .radius = 100};
    // Corners: top left, top right, bottom left, bottom right (y grows
    // downwards); UVs over the 32 x 32 texture.
    TmdObjectParts square{.vertices = {{-100, -200, 0}, {100, -200, 0}, {-100, 0, 0}, {100, 0, 0}}};
    // One textured quad, 200 units square, standing on y = 0. A UV word has v in its high byte and
    // u in its low byte, so 0x2000 is u 0, v 32.
    square.packets.push_back(packet(TmdPolygon{.mode = 0x2c,
                                               .flag = 1,
                                               .uvs = {0x0000, 0x0020, 0x2000, 0x2020},
                                               .clut = zendrak::kAuthoredClut,
                                               .tpage = 0x0000,
                                               .colours = {0x808080},
                                               .vertices = {0, 1, 2, 3}}));
    TmdParts tmd;
    tmd.objects.push_back(std::move(square));
    const Animation still{.frame_count = 30, .stream = stream_end()};
    // One key of 30 frames brings channel 4 to 1024, a quarter of the 4096 units that make a full
    // turn on the PlayStation. Slot 2 of the section is left empty, so code that lists animations
    // meets a gap.
    const Animation turn{.frame_count = 30,
                         .stream = join({keyframe(1, {KeyEntry{0, 30, {{4, 1024}}}}), stream_end()})};
    out.mmd =
        build_mmd(build_tmd(tmd), build_anim_section(AnimSectionParts{.animations = {still, turn, std::nullopt}}));
    std::vector<std::uint8_t> indices(32 * 32);
    // Quarters of 16 x 16 texels hold the indices 1..4 in reading order: x = 20, y = 20 gives 1 +
    // 1 + 2 = 4. With four different colours a flipped or turned texture is visible.
    for (std::size_t y = 0; y < 32; ++y) {
        for (std::size_t x = 0; x < 32; ++x) indices[y * 32 + x] = static_cast<std::uint8_t>(1 + x / 16 + 2 * (y / 16));
    }
    out.clut = {0x0000, kTestDiscViewerColours[0], kTestDiscViewerColours[1], kTestDiscViewerColours[2],
                kTestDiscViewerColours[3]};
    // A 4-bit TIM has a palette of 16 entries, so the rest is filled with 0. The palette is kept
    // in the result as well as in the TIM, for tests that compare texel colours.
    out.clut.resize(16, 0);
    out.tim = build_tim(tim4(0, 0, 32, 32, indices, 0, 480, out.clut));
    return out;
}

Bytes test_disc_pause_caption() { return text::ascii_to_sjis("Pause"); }

// Differs from the viewer creature in its type and name only; model, animations and texture are
// the same.
TestCreature test_disc_elder_creature() {
    TestCreature elder = test_disc_viewer_creature();
    elder.row.index = kTestDiscElderType;
    elder.row.name = stem(std::string(kTestDiscElderName));
    return elder;
}

// Tables go to the absolute addresses at which the game's code reads them. Later puts overwrite
// earlier ones, so two tables that overlap would damage each other without a message; check the
// neighbours' addresses and sizes before making one longer.
Bytes test_disc_boot_exe() {
    ExeBuilder exe;
    exe.put(ExeBuilder::kDefaultTextAddress, std::string("kq synthetic test disc"));
    std::vector<CreatureRow> rows;
    // The rows come from the list that add_scene_creatures writes files for, so no row is without
    // its model on the disc.
    for (const TestCreature& creature : test_disc_creatures()) rows.push_back(creature.row);
    put_creature_types(exe, rows);
    MapTableRow map = map_row(kTestDiscMapId, std::string(kTestDiscMapName), 1, 0);
    map.sound_bank = kTestDiscMapFlags;
    map.toilet = kTestDiscToilet;
    MapTableRow first = map_row(kTestDiscFirstMapId, std::string(kTestDiscFirstMapName), 1, 0);
    first.sound_bank = kTestDiscMapFlags;
    put_map_table(exe, {map, map_row(kTestDiscSecondMapId, std::string(kTestDiscSecondMapName)), first});
    put_test_disc_fishing(exe, kTestDiscMapFlags);
    put_test_disc_curling(exe, kTestDiscMapFlags);
    put_test_disc_gym(exe, kTestDiscMapFlags);
    put_test_disc_versus(exe, kTestDiscMapFlags);
    put_test_disc_story(exe);
    put_main_menu_tables(exe, main_menu_tables());
    const naming::NamingTables names = test_disc_naming_tables();
    // Each cursor frame has a slot of 16 bytes.
    for (std::uint32_t r = 0; r < names.cursor_frames.size(); ++r)
        exe.put(naming::kCursorFramesAddress + 16 * r, names.cursor_frames[r]);
    put_font(exe, synthetic_font());
    put_math_tables(exe, synthetic_math_tables());
    // The sine table is stored as signed halfwords, two bytes an entry.
    const std::vector<std::int16_t> sine = synthetic_sine_table();
    for (std::size_t i = 0; i < sine.size(); ++i)
        exe.put_i16(bubble::kSineAddress + 2 * static_cast<std::uint32_t>(i), sine[i]);
    // The eight list pointers start out with the same address; put_test_disc_bubble comes
    // afterwards, so what it writes has the last word.
    for (std::uint32_t k = 0; k < 8; ++k) exe.put_u32(bubble::kFrameListsAddress + 4 * k, 0x80139000);
    put_test_disc_bubble(exe);
    // These tables describe the voice and battle sound files that test_disc_builder puts on the
    // disc. Both places call marked_sound_data with the same two arguments; with different ones
    // the tables would point to the wrong parts of the files.
    const vab::SoundData sound = marked_sound_data(kTestDiscVoiceBlocks, kTestDiscBattleSections);
    exe.put(0x80131378, sound.voice_block_table).put(0x801313bc, sound.battle_section_table);
    // Move 0, the move of every type's codes: a hit of power 40 within reach
    // 2000, free of MP.
    exe.put(moves::kMovesAddress, Bytes{0xd0, 0x07, 0, 0, 40, 0, 0, 10, 2, 0, 0, 90, 0, 0, 0, 0});
    // The buff move, which the partner's kind can learn as its code 61: move
    // 0's entry.
    exe.put(moves::kMovesAddress + 16 * kTestDiscBuffMove,
            Bytes{0xd0, 0x07, 0, 0, 40, 0, 0, 10, 2, 0, 0, 90, 0, 0, 0, 0});
    exe.put_u8(moves::kTypeRecordsAddress + moves::kTypeRecordSize * kTestDiscCreatureType + 30, kTestDiscBuffMove);
    // The small tables a test samples.
    exe.put(0x8012a194, counting(66, 1));  // kind sizes
    // Taken from the function that tests can call for the expected caption, so the two cannot
    // drift apart.
    exe.put(0x80135914, test_disc_pause_caption());
    for (std::uint32_t i = 0; i < 24; ++i) exe.put_i16(0x8013a4d4 + 2 * i, static_cast<std::int16_t>(1000 + i));
    exe.put(0x8013b704, counting(8, 0x50));  // battle loop
    // The three words are 0x11111111, 0x22222222 and 0x33333333.
    for (std::uint32_t i = 0; i < 3; ++i) exe.put_u32(0x8013b718 + 4 * i, 0x11111111u * (i + 1));
    exe.put(0x8013592c, counting(10, 0x60));                  // flee bubble
    exe.put(0x8012f9d8, std::string("Partner label text!"));  // 19 bytes
    // These texts lie close together, so their lengths matter: 11 characters from 0x8012a1d8 end
    // one byte before the next text at 0x8012a1e4, and 57 from there end three bytes before
    // 0x8012a220.
    exe.put(0x8012a1d8, std::string("Start text1"));
    exe.put(0x8012a1e4, std::string(57, 'b'));
    exe.put(0x8012a220, std::string(33, 'c'));
    exe.put(0x801348bc, counting(180, 3));                                          // cup schedule
    exe.put_u8(needs::kCreatureListAddress + 32 * kTestDiscSproutType + 9, 1);      // a first-stage kind
    exe.put_i16(evolution::kKindStatsAddress + 14 * kTestDiscBloomType + 12, 256);  // becomes itself
    // Doors are numbered from 1, so door 24 is the record at index 23.
    const std::uint32_t door_24 = door::kTableAddress + door::kRecordSize * 23;
    exe.put_u8(door_24, 7).put_i16(door_24 + 6, -300);  // door 24: model 7 at x -300
    // put_pooled stores the bytes and returns their address, which becomes the pointer in the
    // table.
    exe.put_u32(0x8013b81c, exe.put_pooled(Bytes{0x89, 0x01, 0x89, 0x02}));
    exe.put_u32(0x8013b824, exe.put_pooled(Bytes{0x89, 0x03}));
    put_test_disc_stat_caps(exe);
    put_test_disc_sleep_schedule(exe);
    put_cup_kinds(exe);
    return exe.build();
}

// ---------------------------------------------------------------------------
// The field scene on map 15.

TestCreature test_disc_figure(std::uint16_t type, const std::string& name, std::int16_t width, std::int16_t height,
                              std::uint32_t left_colour, std::uint32_t right_colour,
                              const std::optional<AnimSectionParts>& animations) {
    TestCreature out = test_creature(type, name);
    // A single bone, the root, so the model is one object and moves as a whole.
    out.row.skeleton = {{0, 255}};
    // Integer division: an odd width loses a unit, so 101 gives corners at -50 and 50.
    const auto half = static_cast<std::int16_t>(width / 2);
    // y grows downwards, so the top is negative and the feet are at y 0, on the ground.
    const auto top = static_cast<std::int16_t>(-height);
    // Corners: 0 top left, 1 top middle, 2 top right, 3 bottom left, 4
    // bottom middle, 5 bottom right. A quad's corners 0, 1, 2, 3 make the
    // triangles (0, 1, 2) and (2, 1, 3); the back face takes them mirrored.
    TmdObjectParts figure{.vertices = {{static_cast<std::int16_t>(-half), top, 0},
                                       {0, top, 0},
                                       {half, top, 0},
                                       {static_cast<std::int16_t>(-half), 0, 0},
                                       {0, 0, 0},
                                       {half, 0, 0}}};
    // Adds to `figure` by reference, so the quads have to be added before it is moved into the
    // model below.
    const auto quad = [&](std::array<std::uint16_t, 4> corners, std::uint32_t colour) {
        figure.packets.push_back(packet(TmdPolygon{.mode = 0x28, .flag = 1, .colours = {colour}, .vertices = corners}));
    };
    // The first quad makes the triangles (0, 1, 3) and (3, 1, 4), the second (1, 0, 4) and (4, 0,
    // 3): the same rectangle with the opposite winding. The figure can thus be seen from both
    // sides, and each half keeps its colour from behind.
    quad({0, 1, 3, 4}, left_colour);
    quad({1, 0, 4, 3}, left_colour);
    quad({1, 2, 4, 5}, right_colour);
    quad({2, 1, 5, 4}, right_colour);
    TmdParts tmd;
    tmd.objects.push_back(std::move(figure));
    const Animation still{.frame_count = 30, .stream = stream_end()};
    // Without animations of its own the figure gets two still poses and an empty third slot.
    out.mmd = build_mmd(
        build_tmd(tmd),
        build_anim_section(animations.value_or(AnimSectionParts{.animations = {still, still, std::nullopt}})));
    return out;
}

// An 8-bit sheet of 64 x 16 texels with two filled rectangles, 14 x 12 at u 0 and 24 x 14 at u 16.
// These are the rectangles that test_disc_object_images cuts out, so sizes and positions must be
// changed in both. The texels around them are index 0.
Bytes test_disc_map_image() {
    std::vector<std::uint8_t> indices(64 * 16, 0);
    for (std::size_t y = 0; y < 12; ++y) {
        for (std::size_t x = 0; x < 14; ++x) indices[y * 64 + x] = 1;
    }
    for (std::size_t y = 0; y < 14; ++y) {
        for (std::size_t x = 16; x < 40; ++x) indices[y * 64 + x] = kTestDiscBehindIndex;
    }
    std::vector<std::uint16_t> clut(256, 0);
    clut[1] = kTestDiscObjectColour;
    return build_tim(tim8(384, 0, 64, 16, indices, 0, 484, clut));
}

std::vector<ObjectImageParts> test_disc_object_images() {
    return {
        ObjectImageParts{.u = 0, .v = 0, .width = 14, .height = 12, .anchor_x = 300, .anchor_z = 400, .palette = 16},
        ObjectImageParts{.u = 16, .v = 0, .width = 24, .height = 14, .anchor_x = 300, .anchor_z = 1500, .palette = -1},
    };
}

// Placement 0 shows image 0 and placement 1 image 1. Each has one frame; the other seven places
// are -1.
std::vector<PlacementParts> test_disc_object_placements() {
    return {PlacementParts{.frames = {0, -1, -1, -1, -1, -1, -1, -1}, .x = 172, .y = 38},
            PlacementParts{.frames = {1, -1, -1, -1, -1, -1, -1, -1}, .x = 180, .y = 58}};
}

TestCreature test_disc_velk() {
    // The row and the texture are kept from the field creature; the model and its animations are
    // replaced below.
    TestCreature out = test_disc_field_creature(kTestDiscCreatureType, std::string(kTestDiscCreatureName), true);
    // Corners: 0 and 1 across the way the creature faces, 2 and 3 along it,
    // 4 the top; each triangle also mirrored, for its back.
    const auto half = static_cast<std::int16_t>(kTestDiscVelkWidth / 2);
    const auto top = static_cast<std::int16_t>(-kTestDiscVelkHeight);
    TmdParts tmd;
    // One cross for each of the three bones. The object count has to match the bones of the test
    // creature, whose animations carry records for the two beyond the root.
    for (int bone = 0; bone < 3; ++bone) {
        TmdObjectParts cross{.vertices = {{static_cast<std::int16_t>(-half), 0, 0},
                                          {half, 0, 0},
                                          {0, 0, static_cast<std::int16_t>(-half)},
                                          {0, 0, half},
                                          {0, top, 0}}};
        for (const std::array<std::uint16_t, 4> corners :
             {std::array<std::uint16_t, 4>{0, 1, 4, 0}, {1, 0, 4, 0}, {2, 3, 4, 0}, {3, 2, 4, 0}}) {
            // A triangle uses three corners, so the fourth number in `corners` is just filler. The
            // UVs stay inside a small part of the texture.
            cross.packets.push_back(packet(TmdPolygon{.mode = 0x24,
                                                      .flag = 1,
                                                      .uvs = {0x0204, 0x0208, 0x0604},
                                                      .clut = 0x7a00,
                                                      .tpage = 0x0000,
                                                      .colours = {0x808080},
                                                      .vertices = corners}));
        }
        tmd.objects.push_back(std::move(cross));
    }
    // The same animations that the field creature was built with, since test_disc_field_creature
    // also passes its partner flag on with figure false.
    out.mmd = build_mmd(build_tmd(tmd), build_anim_section(test_disc_field_animations(true, false)));
    return out;
}

// The one list of creatures on the disc, read by both the boot executable and the file writer.
// Each type must occur once: a second entry with the same type would replace the first one's
// texture in ALLTIM.TIM.
std::vector<TestCreature> test_disc_creatures() {
    std::vector<TestCreature> creatures = {
        test_disc_field_figure(test_disc_figure(kTestDiscTamerType, std::string(kTestDiscTamerName),
                                                kTestDiscTamerWidth, kTestDiscTamerHeight, kTestDiscTamerColour,
                                                kTestDiscTamerColour, test_disc_field_animations(false, true))),
        test_disc_velk(),
    };
    // The NPC types are consecutive from kTestDiscFirstNpcType and are named by number, so type 3
    // would be "NPC3".
    for (std::uint16_t k = 0; k < kTestDiscNpcTypeCount; ++k) {
        const auto type = static_cast<std::uint16_t>(kTestDiscFirstNpcType + k);
        creatures.push_back(test_disc_field_creature(type, "NPC" + std::to_string(type), false));
    }
    creatures.push_back(test_disc_viewer_creature());
    creatures.push_back(test_disc_figure(kTestDiscPalType, std::string(kTestDiscPalName), kTestDiscPalWidth,
                                         kTestDiscPalHeight, kTestDiscPalLeftColour, kTestDiscPalRightColour,
                                         test_disc_field_animations(true, true)));
    creatures.push_back(test_disc_elder_creature());
    creatures.push_back(test_disc_field_creature(kTestDiscKeeperType, std::string(kTestDiscKeeperName), false));
    // Both kinds have the pal's size and one colour for both halves, so the colour alone tells
    // them apart.
    for (const auto& [type, name, colour] :
         {std::tuple{kTestDiscSproutType, kTestDiscSproutName, kTestDiscSproutColour},
          std::tuple{kTestDiscBloomType, kTestDiscBloomName, kTestDiscBloomColour}}) {
        creatures.push_back(
            test_disc_field_figure(test_disc_figure(type, std::string(name), kTestDiscPalWidth, kTestDiscPalHeight,
                                                    colour, colour, test_disc_field_animations(true, true))));
    }
    // The list is a temporary that lives until the loop ends, so its elements can be moved out.
    for (TestCreature& figure : test_disc_cup_creatures()) creatures.push_back(std::move(figure));
    return creatures;
}

SetupParts test_disc_map_setup() {
    SetupParts setup;
    // The camera looks 1000 units along z and 500 down, as y grows downwards, at a point on the
    // ground.
    setup.view_point = {150, -500, -750};
    setup.reference_point = {150, 0, 250};
    setup.projection_distance = 256;
    setup.grid_width = 3;
    setup.grid_height = 1;
    // Three cells in one row: cell 0, an empty place marked by 0xffffffff, and cell 1.
    // test_disc_map_picture draws this arrangement, so both have to change together.
    setup.grid = {0, 0xffffffff, 1};
    return setup;
}

std::array<ExitParts, 10> test_disc_map_exits() {
    std::array<ExitParts, 10> exits{};
    for (std::int16_t i = 0; i < 10; ++i) {
        // The exits lie in a line along z, from 500 for exit 0 down to -400 for exit 9. Their
        // headings rise to 3600, still below a full turn of 4096, so the ten differ in place and
        // in direction.
        exits[static_cast<std::size_t>(i)] = ExitParts{.x = 300,
                                                       .y = 0,
                                                       .z = static_cast<std::int16_t>(500 - 100 * i),
                                                       .heading = static_cast<std::int16_t>(400 * i),
                                                       .fifth = static_cast<std::int16_t>(kTestDiscMapId),
                                                       .sixth = i};
    }
    // `fifth` holds a map's id. This exit leads to the second map while the others stay on map 15;
    // add_field_features puts the tile for it on the ground.
    exits[kTestDiscWarpExit].fifth = static_cast<std::int16_t>(kTestDiscSecondMapId);
    return exits;
}

NpcParts test_disc_npc(std::int16_t type, std::array<std::int16_t, 3> home, std::int16_t heading, std::int16_t script,
                       std::int16_t kind) {
    NpcParts npc;
    // The record is a plain array of words: type, kind, home position, heading and script section.
    // Words not set here keep their default, among them those of the route, which
    // test_disc_npc_route fills in.
    npc.words[0] = type;
    npc.words[1] = kind;
    npc.words[2] = home[0];
    npc.words[3] = home[1];
    npc.words[4] = home[2];
    npc.words[5] = heading;
    npc.words[6] = script;
    npc.words[8] = 300;  // the trigger box's half size
    return npc;
}

NpcParts test_disc_fighting_npc(NpcParts npc) {
    // set_npc_battle_stats works on a record as the game holds it, so the words go into one and
    // back. The waypoints are not part of this and stay as they were.
    npc::NpcRecord record;
    record.words = npc.words;
    battle::set_npc_battle_stats(record, kTestDiscNpcFighter);
    npc.words = record.words;
    return npc;
}

std::vector<NpcParts> test_disc_map_npcs() {
    // The position in this list is the NPC's number. The fighter has to stay first, because the
    // battle section of the script names NPC 0 as the opponent. The second walks a route, and the
    // keeper comes last.
    return {test_disc_fighting_npc(test_disc_npc(1, {100, 0, 300}, 1024, 21, 0)),
            test_disc_npc_route(test_disc_npc(2, {-200, 0, 600}, 0, 22, 1)),
            test_disc_npc(1, {500, 0, 200}, 2048, 23, 2),
            test_disc_npc(kTestDiscKeeperType, kTestDiscKeeperHome, 1024, kTestDiscKeeperTalkSection, 0)};
}

Bytes test_disc_map_collision() {
    // The grid has 100 x 100 cells, row by row, so a cell is at row * 100 + col. All of it starts
    // blocked with 128, then a square of 21 x 21 cells is opened, 40..60 both ways.
    Bytes grid(10000, 128);
    for (std::size_t row = 40; row <= 60; ++row) {
        for (std::size_t col = 40; col <= 60; ++col) grid[row * 100 + col] = 0;
    }
    // Has to follow the loop above, which would otherwise clear the walls and special tiles again.
    add_field_features(grid);
    return grid;
}

// A text section of MAPHEAD: line k's entry names a label two bytes before
// its text, whose lines are `line(k)`.
static void add_line_section(ScriptBuilder& script, std::uint16_t id, std::uint8_t count,
                             std::vector<Bytes> (*line)(std::uint8_t)) {
    // The section's id is part of the label, so that the two sections written this way do not
    // define the same label twice.
    const std::string prefix = "section" + std::to_string(id) + "line";
    script.section(id);
    // The table of entries comes first, each a zero halfword and an address. The labels it names
    // are defined only in the next loop, so the addresses are settled when the script is built.
    for (std::uint8_t k = 0; k < count; ++k) script.u16(0).address_of(prefix + std::to_string(k));
    for (std::uint8_t k = 0; k < count; ++k) {
        // The label stands on a zero halfword, and the text starts after it. Each text line is
        // closed by 13 0 and the whole entry by 0 0: a question is stored as its text, "YES" and
        // "NO", each with its own 13 0.
        script.label(prefix + std::to_string(k)).u16(0);
        for (const Bytes& text : line(k)) script.raw(text).raw({13, 0});
        script.raw({0, 0});
    }
}

Bytes test_disc_map_script() {
    ScriptBuilder script;
    add_field_sections(script);
    script.section(kTestDiscMapId)
        .raw({122, 0, kTestDiscHeadPstatFrom, kTestDiscHeadPstatTo})  // COPY_PSTAT
        .raw({31, 0, kTestDiscHeadPstatTo, 1})                        // ADD_TO_PSTAT
        .raw({28, 0, static_cast<std::uint8_t>(kTestDiscHeadTrigger & 0xff),
              static_cast<std::uint8_t>(kTestDiscHeadTrigger >> 8)})  // SET_TRIGGER
        .raw({93, kTestDiscBgmCue})                                   // SET_BGM
        .end_section();
    // The fishing map's head section has no commands; the section itself still exists.
    script.section(kTestDiscFishingMapId).end_section();
    add_curling_sections(script);
    add_gym_sections(script);
    add_story_sections(script);
    // Converted to unsigned first, then written as four bytes, lowest first, the order in which
    // the command's operand is stored.
    const auto money = static_cast<std::uint32_t>(kTestDiscNewGameMoney);
    script.section(238)
        .raw({35, kTestDiscNewGameBag})  // SET_INVENTORY_SIZE
        .raw({42, 0, static_cast<std::uint8_t>(money), static_cast<std::uint8_t>(money >> 8),
              static_cast<std::uint8_t>(money >> 16), static_cast<std::uint8_t>(money >> 24)})  // ADD_MONEY
        .raw({28, 0, static_cast<std::uint8_t>(kTestDiscNewGameTrigger & 0xff),
              static_cast<std::uint8_t>(kTestDiscNewGameTrigger >> 8)})  // SET_TRIGGER
        .end_section();
    // Two sounds with a pause between them, so that a test can see the second one start later than
    // the first.
    script.section(kTestDiscSoundSection)
        .raw({90, 0, kTestDiscSounds[0].slot, kTestDiscSounds[0].code})  // PLAY_SOUND
        .delay(kTestDiscSoundDelay)
        .raw({90, 0, kTestDiscSounds[1].slot, kTestDiscSounds[1].code})  // PLAY_SOUND
        .end_section();
    // The section stays open after its first command: add_first_map_head appends to it, and
    // end_section must follow that call.
    script.section(kTestDiscFirstMapId)
        .raw({28, 0, static_cast<std::uint8_t>(kTestDiscFirstMapTrigger & 0xff),
              static_cast<std::uint8_t>(kTestDiscFirstMapTrigger >> 8)});  // SET_TRIGGER
    add_first_map_head(script);
    script.end_section();
    add_first_map_talks(script);
    add_line_section(script, kTestDiscTalkSection, kTestDiscTalkLines, test_disc_talk_line);
    add_line_section(script, kTestDiscKeeperLinesSection, kTestDiscKeeperLines, test_disc_keeper_line);
    return script.build();
}

// ---------------------------------------------------------------------------
// The field's play on map 15 and the second map.

AnimSectionParts test_disc_field_animations(bool partner, bool figure) {
    // The root moves `speed` units a frame the way it faces (its z channel
    // runs against the heading's facing) for as long as the animation plays.
    // Only the root moves: the test creature's other two bones keep its
    // records, and a figure has no other bone.
    const std::vector<BoneRecord> records = figure ? std::vector<BoneRecord>{}
                                                   : std::vector<BoneRecord>{BoneRecord{.translation = {0, -100, 0}},
                                                                             BoneRecord{.translation = {50, 0, 0}}};
    // Captures the records by reference, which is fine as the lambdas are used only inside this
    // function.
    const auto moving = [&records](std::int16_t speed) {
        return Animation{.frame_count = 20,
                         .records = records,
                         .stream = join({keyframe(1, {KeyEntry{0, 1, {{8, static_cast<std::int16_t>(-speed)}}}}),
                                         loop_start(255), keyframe(2, {}), loop_end(3, 2), stream_end()})};
    };
    // The stream has nothing but its end, so the pose keeps its place; the frame count alone sets
    // how long it lasts.
    const auto still = [&records](std::uint16_t frames) {
        return Animation{.frame_count = frames, .records = records, .stream = stream_end()};
    };
    AnimSectionParts animations;
    // The partner case is tested first. A partner built as a one-bone figure passes true for both
    // and gets the partner's poses; `figure` then just leaves out the bone records.
    if (partner) {
        animations.animations = {still(30), still(10), still(8), still(8), moving(kTestDiscPartnerSpeed),
                                 still(8),  still(8),  still(8)};
        // The care poses: eat (8), sleep (9), squat (10), pleased (11), after
        // pooping (12), refuse (13), up to the scolded pose (25), one more,
        // so that the player's read past a pose's end stays in the data.
        while (animations.animations.size() < 27) animations.animations.push_back(still(20));
        // The battle poses, as the fighter creature has them: 35 and 36 walk
        // the root forward, the others stand still; 27 is also the Hp gym's.
        for (std::uint8_t n = 27; n < kFighterAnimations; ++n) {
            // The list holds exactly 27 animations at this point, so pose n lands in slot n. The
            // frame count comes from the fighter creature's own table.
            Animation pose = still(fighter_animation_frames(n));
            if (n == 35 || n == 36) {
                // One key covers the whole walk: kFighterStride times the frame count, spread over
                // that many frames, is one stride a frame. The product has to fit in 16 bits.
                pose.stream = join(
                    {keyframe(1, {KeyEntry{0,
                                           static_cast<std::int16_t>(kFighterWalkFrames),
                                           {{8, static_cast<std::int16_t>(-kFighterStride * kFighterWalkFrames)}}}}),
                     stream_end()});
            }
            animations.animations.push_back(pose);
        }
    } else if (figure) {
        // The tamer: stand, a still pose, walk, run, then the care poses (the
        // bag 4, holding out 5, scolding 7, lying down 8, bending 12, praising
        // 38 and 39) and one more.
        animations.animations = {still(30), still(10), moving(kTestDiscWalkSpeed), moving(kTestDiscRunSpeed)};
        while (animations.animations.size() < 41) animations.animations.push_back(still(20));
    } else {
        // Other creatures get five slots, of which 3 and 4 both move at running speed.
        animations.animations = {still(30), still(10), moving(kTestDiscWalkSpeed), moving(kTestDiscRunSpeed),
                                 moving(kTestDiscRunSpeed)};
    }
    return animations;
}

TestCreature test_disc_field_figure(TestCreature figure) {
    // Only the row's sizes change; the model keeps the dimensions it was built with.
    figure.row.radius = kTestDiscFieldRadius;
    figure.row.second_size = 150;
    return figure;
}

// Built on the three-bone test creature, hence figure is false and the animations carry records.
TestCreature test_disc_field_creature(std::uint16_t index, const std::string& name, bool partner) {
    return test_disc_field_figure(test_creature(index, name, test_disc_field_animations(partner, false)));
}

NpcParts test_disc_npc_route(NpcParts npc) {
    // The second waypoint is the home that test_disc_map_npcs gives this NPC, so it walks 400
    // units along x and back.
    npc.waypoints = {{-600, 0, 600}, {-200, 0, 600}};
    npc.words[34] = 1;   // walk to waypoint 0
    npc.words[35] = 1;   // walk to waypoint 1
    npc.words[36] = -1;  // and again
    return npc;
}

void add_field_features(Bytes& grid) {
    // The column and row ranges include both ends. The call for columns 53..55, rows 51..52 sets
    // six cells, from 51 * 100 + 53 = 5153 to 5255. Later calls win where areas overlap.
    const auto set = [&grid](std::size_t col0, std::size_t col1, std::size_t row0, std::size_t row1, std::uint8_t v) {
        for (std::size_t row = row0; row <= row1; ++row) {
            for (std::size_t col = col0; col <= col1; ++col) grid[row * 100 + col] = v;
        }
    };
    set(50, 58, 41, 41, 128);  // the corner's wall above
    set(58, 58, 41, 47, 128);  // and to its right
    set(53, 55, 51, 52, 128);  // the block the partner walks round
    set(50, 50, 51, 53, kTestDiscScriptTile);
    set(43, 44, 51, 53, static_cast<std::uint8_t>(110 + kTestDiscWarpExit));
}

void add_field_sections(ScriptBuilder& script) {
    // The trigger number is split into two bytes, low one first: 0x0123 becomes 28, 0, 0x23, 1.
    const auto trigger = [](std::uint16_t n) {
        return Bytes{28, 0, static_cast<std::uint8_t>(n & 0xff), static_cast<std::uint8_t>(n >> 8)};
    };
    script.section(kTestDiscScriptTile).raw({31, 0, kTestDiscTilePstat, 1}).end_section();  // ADD_TO_PSTAT
    script.section(kTestDiscNpcTalkSection).raw(trigger(kTestDiscTalkTrigger)).end_section();
    script.section(kTestDiscSecondMapId).raw(trigger(kTestDiscSecondHeadTrigger)).end_section();
    script.section(kTestDiscKeeperTalkSection)
        .raw({30, 0, 254, static_cast<std::uint8_t>(kTestDiscKeeperTalkSection)})  // SET_PSTAT 254, its code
        .raw({100, 8})                                                             // CALL_ROUTINE 8: the shop
        .end_section();
    // The text is part of the command, so it is put together first: the opcode, the characters,
    // then 13 0 for the end of the line and 0 0 for the end of the text.
    Bytes text = {26, 0};  // SHOW_TEXTBOX
    const Bytes hello = text::ascii_to_sjis(kTestDiscCallText);
    text.insert(text.end(), hello.begin(), hello.end());
    text.insert(text.end(), {13, 0, 0, 0});
    // Splits a signed coordinate into its two's complement bytes: -300 is 0xfed4, so lo gives 0xd4
    // and hi 0xfe.
    const auto lo = [](std::int16_t v) { return static_cast<std::uint8_t>(v & 0xff); };
    const auto hi = [](std::int16_t v) { return static_cast<std::uint8_t>((v >> 8) & 0xff); };
    // The two items are spawned on either side of the battle and have different first operands,
    // 0x21 and 0x22. Which of them exist shows how far the script has run.
    script.section(kTestDiscCallSection)
        .raw(text)
        .raw({78, vm::kPartner, lo(kTestDiscCallWalkX), hi(kTestDiscCallWalkX), lo(kTestDiscCallWalkZ),
              hi(kTestDiscCallWalkZ), 1, 0})  // ENTITY_WALK_TO at speed 1
        .raw({74, vm::kPartner})              // WAIT_FOR_ENTITY
        .raw({116, 0x21, 50, 0, 45, 0})       // SPAWN_ITEM
        .raw({102, 0})                        // START_BATTLE
        .raw({116, 0x22, 51, 0, 45, 0})
        .end_section();
    // The item comes last, so its presence shows that the waits and the routine before it have
    // finished.
    script.section(kTestDiscRequestSection)
        .raw({71, 0, 1, 0})  // SET_ZENDRAK
        .raw({73, 2})        // CALL_ZENDRAK_ROUTINE
        .raw({74, 201})      // WAIT_FOR_ENTITY
        .raw({100, 53})      // CALL_ROUTINE
        .raw({87, 0, 1, 0})  // SET_OBJ_VISIBILITY
        .raw({116, 0x23, 52, 0, 45, 0})
        .end_section();
    // As above, the item appears only once the wait for the entity is over.
    script.section(kTestDiscToiletSection)
        .raw({73, 0})    // CALL_ZENDRAK_ROUTINE: the toilet
        .raw({74, 201})  // WAIT_FOR_ENTITY
        .raw({116, 0x24, 53, 0, 45, 0})
        .end_section();
    script.section(kTestDiscBattleSection)
        .raw({30, 0, 250, 1})                     // SET_PSTAT: the opponents are named
        .raw({30, 0, 251, kTestDiscFighterCode})  // NPC 0 by its code
        .raw({30, 0, 252, 255})
        .raw({30, 0, 253, 255})
        .raw({102, 0})                   // START_BATTLE
        .raw({116, 0x23, 52, 0, 45, 0})  // SPAWN_ITEM once the battle is over
        .end_section();
    script.section(kTestDiscFarewellSection).raw({100, 48}).end_section();  // CALL_ROUTINE: the farewell
    script.section(kTestDiscWhiteFadeSection)
        .raw({30, 0, 254, static_cast<std::uint8_t>(kTestDiscWhiteFadeFrames - 1)})  // SET_PSTAT 254
        .raw({100, 45})                                                              // CALL_ROUTINE: a white fade
        .end_section();
    // The chest and cup sections come from their own helpers, added to the same script.
    add_chest_section(script);
    add_cup_sections(script);
}

Bytes test_disc_second_map() {
    MapParts parts;
    // Takes the camera from map 15 but fills two rows of three cells. The six numbers refer to
    // cells in the map's TFS file, so test_disc_second_tfs has to supply six as well.
    parts.setup = test_disc_map_setup();
    parts.setup.grid_height = 2;
    parts.setup.grid = {0, 1, 2, 3, 4, 5};
    std::array<ExitParts, 10> exits{};
    for (std::int16_t i = 0; i < 10; ++i) {
        // Ten exits 60 units apart along x, from -300 to 240, each leading back to map 15. Unlike
        // map 15 this map has no NPCs and no objects.
        exits[static_cast<std::size_t>(i)] = ExitParts{.x = static_cast<std::int16_t>(-300 + 60 * i),
                                                       .y = 0,
                                                       .z = 0,
                                                       .heading = 1024,
                                                       .fifth = static_cast<std::int16_t>(kTestDiscMapId),
                                                       .sixth = 0};
    }
    parts.entities = entity_section(exits);
    // The same open square as on map 15, without the walls and special tiles of
    // add_field_features.
    Bytes grid(10000, 128);
    for (std::size_t row = 40; row <= 60; ++row) {
        for (std::size_t col = 40; col <= 60; ++col) grid[row * 100 + col] = 0;
    }
    parts.collision = grid;
    return build_map(parts);
}

Bytes test_disc_second_tfs() {
    TfsPalette palette{};
    palette.fill(0x8000);
    palette[1] = kTestDiscSecondMapColour;
    // Each texel is index 1 and both palettes are the same, so the whole second map has one
    // colour, whichever palette is used.
    const TfsCell cell = tfs_cell([](auto, auto) { return 1; });
    return build_tfs({palette, palette}, {cell, cell, cell, cell, cell, cell});
}

std::vector<Bytes> test_disc_keeper_line(std::uint8_t line) {
    if (line == 2) return {ascii_to_sjis("SHOP?"), ascii_to_sjis("BUY"), ascii_to_sjis("SELL"), ascii_to_sjis("BYE")};
    return {ascii_to_sjis(fmt::format("SHOP {:X}", line))};
}

std::vector<Bytes> test_disc_talk_line(std::uint8_t line) {
    const std::string number = fmt::format("{:X}", line);
    switch (line) {
        case 0x12:
        case 0x15:
        case 0x18:
        case 0x1c: return {ascii_to_sjis("ASK " + number), ascii_to_sjis("YES"), ascii_to_sjis("NO")};
        case 0x1b: return {concat({ascii_to_sjis("TAMER "), Bytes{5, 0}})};
        case 0x1e: return {concat({ascii_to_sjis("PARTNER "), Bytes{6, 0}})};
        default: return {ascii_to_sjis("LINE " + number)};
    }
}

namespace {

// The second map's files in their map folder.
void add_second_map(DiscBuilder& disc) {
    // The map and its graphics share one name and differ in the extension.
    const std::string stem = "/MAP/MAP2/" + std::string(kTestDiscSecondMapName);
    disc.add_file(stem + ".MAP", test_disc_second_map());
    disc.add_file(stem + ".TFS", test_disc_second_tfs());
}

// Every creature's MMD file and one ALLTIM.TIM with their texture records.
void add_scene_creatures(DiscBuilder& disc) {
    std::map<std::size_t, Bytes> textures;
    std::size_t records = 0;
    for (const TestCreature& creature : test_disc_creatures()) {
        const std::string name(creature.row.name.begin(), creature.row.name.end());
        // Models are spread over folders by type, thirty to a folder: type 65 goes to /CHDAT/MMD2.
        disc.add_file("/CHDAT/MMD" + std::to_string(creature.row.index / 30) + "/" + name + ".MMD", creature.mmd);
        textures[creature.row.index] = creature.tim;
        // ALLTIM.TIM is indexed by type, so it needs a record for each number up to the highest
        // type, including the types with no creature here. With a highest type of 65 there are 66
        // records.
        records = std::max<std::size_t>(records, creature.row.index + 1u);
    }
    disc.add_file(std::string(kTestDiscAlltim), build_alltim(records, textures));
}

}  // namespace

// Uses the same executable that test_disc_builder installs, so the layout follows whenever a table
// in it changes.
void register_test_disc_layout() { register_test_layout(test_disc_boot_exe()); }

// Replaces tables in game data that is already loaded, without going through the disc. Each table
// is reset before it is filled, so a second call gives the same result.
void plant_test_disc_tables(main::GameData& data) {
    std::vector<item_box::ItemRecord>& items = data.item_box_tables.items;
    items.assign(128, item_box::ItemRecord{});
    for (std::size_t t = 0; t < items.size(); ++t) {
        // The values follow from the item's number. Item 8 has price 80, merit price 8 and discard
        // 0; item 5 has price 50, no merit price and discard 1.
        items[t].price = static_cast<std::int32_t>(10 * t);
        items[t].merit_price = static_cast<std::int16_t>(t % 4 == 0 ? t : 0);
        items[t].discard = t % 2;
    }
    // The baits must lie within the 128 items assigned above, as must the battle item.
    for (const std::uint8_t bait : {kTestDiscBait, kTestDiscSecondBait}) items[bait].category = 2;
    items[kTestDiscBattleItem].use_class = item_box::kUseBattle;
    data.card_table.clear();
    for (std::uint32_t n = 0; n < 66; ++n) {
        const std::uint32_t price = 10 * (n + 1);
        // A card takes four bytes: the price, low byte first, the card's number and its class.
        // Card 30 costs 310, 0x0136, and is stored as 0x36, 0x01, 30, 0. The classes 0..4 index
        // the five prices below.
        data.card_table.insert(data.card_table.end(),
                               {static_cast<std::uint8_t>(price), static_cast<std::uint8_t>(price >> 8),
                                static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n % 5)});
    }
    data.card_class_prices = {100, 200, 500, 1000, 2000};
    data.result_window_colours.assign(kTestDiscResultWindowColours.begin(), kTestDiscResultWindowColours.end());
}

naming::NamingTables test_disc_naming_tables() {
    naming::NamingTables names = naming_tables();
    // The prompts as short as the overlay's places leave room for.
    names.prompts = {ascii_to_sjis("Name?"), ascii_to_sjis("Kin?"), ascii_to_sjis("Back"), ascii_to_sjis("End")};
    return names;
}

RgbaPicture test_disc_title_picture() {
    RgbaPicture picture{kTitleWidth, kTestDiscTitleHeight,
                        Bytes(std::size_t{kTitleWidth} * kTestDiscTitleHeight * 4, 0)};
    for (std::uint32_t y = 0; y < kTestDiscTitleRows; ++y) {
        for (std::uint32_t x = 0; x < kTitleWidth; ++x) {
            // Four blocks across and four down use the sixteen colours once each. The title rows
            // must not cover more than four blocks, or the index would leave the table.
            put_pixel(picture, x, y, kBlockColours[(y / kTitleBlockHeight) * 4 + x / kTitleBlockWidth]);
        }
    }
    // Below the blocks only the caption is drawn; the rest keeps alpha 0.
    for (std::uint32_t y = kTestDiscTitleRows; y < kTestDiscTitleHeight; ++y) {
        for (std::uint32_t x = 0; x < kTitleWidth; ++x) {
            if (test_disc_caption_texel(x, y)) put_pixel(picture, x, y, {248, 248, 248});
        }
    }
    // Reduces the colours to what five bits a channel can hold, so that the result equals the
    // picture read back from the TIM.
    return quantised(picture);
}

bool test_disc_caption_texel(std::uint32_t x, std::uint32_t y) {
    // A strip six rows high, cut into dashes: x = 4 and 5 are set, 6 and 7 are not, 8..13 are set,
    // and so on up to 109. The gaps imitate the spaces between letters.
    return y >= 242 && y < 248 && x >= 4 && x < 110 && x % 8 < 6;
}

RgbaPicture test_disc_title2_picture() {
    RgbaPicture picture{64, 32, Bytes(64 * 32 * 4, 0)};
    for (std::uint32_t y = 0; y < 32; ++y) {
        // Left half blue, right half yellow.
        for (std::uint32_t x = 0; x < 64; ++x) put_pixel(picture, x, y, kBlockColours[x < 32 ? 2 : 3]);
    }
    return quantised(picture);
}

// Returns the builder before the image is made, so a test can still change it; build_test_disc
// finishes it. Files that refer to each other, such as sound tables and sound files, come from the
// same functions and constants.
DiscBuilder test_disc_builder() {
    DiscBuilder disc;
    disc.volume_id("KQ_TEST_DISC");
    install_boot_exe(disc, test_disc_boot_exe());
    // The title is an 8-bit image with its palette at (0, 480); the second picture is 16-bit and
    // needs none.
    disc.add_file(std::string(kTestDiscTitleTim),
                  build_tim(tim_from_picture(test_disc_title_picture(), 8, kTestDiscTitleX, 0, 0, 480)));
    disc.add_file(std::string(kTestDiscTitle2Tim), build_tim(tim_from_picture(test_disc_title2_picture(), 16, 640, 0)));
    disc.add_file(std::string(kTestDiscMap), Bytes(16, 0));
    // Both paths get the same map. The last four characters, the extension, are cut off to name
    // the pair of files.
    for (const std::string_view path : {kTestDiscMapIdPath, kTestDiscMapPath}) {
        const std::string stem(path.substr(0, path.size() - 4));
        disc.add_file(stem + ".MAP", test_disc_map());
        disc.add_file(stem + ".TFS", test_disc_tfs());
    }
    {
        const std::string_view path = kTestDiscFirstMapPath;
        const std::string stem(path.substr(0, path.size() - 4));
        disc.add_file(stem + ".MAP", test_disc_map());
        disc.add_file(stem + ".TFS", test_disc_tfs({1, 0}));
    }
    for (std::size_t m = 0; m < kTestDiscMovies.size(); ++m) {
        const std::vector<disc::RawSector> sectors = test_disc_movie(m);
        // Movie sectors are stored raw, as they mix video and audio forms. The size for the
        // directory is still counted as kUserDataSize a sector.
        disc.add_raw_file(std::string(kTestDiscMovies[m]), sectors,
                          static_cast<std::uint32_t>(sectors.size() * disc::kUserDataSize));
    }
    add_scene_creatures(disc);
    add_test_disc_fishing(disc, test_disc_map(), test_disc_tfs());
    add_test_disc_curling(disc);
    add_test_disc_gym(disc);
    add_test_disc_versus(disc, test_disc_map(), test_disc_tfs());
    add_test_disc_story(disc);
    add_test_disc_cup(disc);
    add_second_map(disc);
    disc.add_file(std::string(kTestDiscClearTim), build_tim(tim16(0, 0, 16, 16, std::vector<std::uint16_t>(256, 0))));

    // The fixed data set's files.
    const vab::SoundData sound = marked_sound_data(kTestDiscVoiceBlocks, kTestDiscBattleSections);
    disc.add_file("/SOUND/VHB/ESALL.VHB", test_disc_es_all());
    disc.add_file("/SOUND/VHB/VLALL.VHB", sound.vl_all);
    disc.add_file("/SOUND/VHB/VBALL.VHB", sound.vb_all);
    disc.add_file("/SOUND/VHB/FAALL.VHB", build_fa_all({test_disc_music_font()}));
    // The three banks are alike except for their master volume, the mark by which a test tells
    // which one it has.
    const char* fixed_banks[] = {"SS", "SL", "SB"};
    for (std::size_t i = 0; i < 3; ++i) {
        disc.add_file(std::string("/SOUND/VHB/") + fixed_banks[i] + ".VHB",
                      effect_bank(kTestDiscFixedBankMarks[i]).vhb());
    }
    // The pictures are simply laid end to end, so a new one in the middle moves those behind it.
    disc.add_file(
        std::string(kTestDiscEtctim),
        concat({image_tim(kTestDiscEtctimImages[0]), image_tim(kTestDiscEtctimImages[1]), test_disc_shop_sprites(),
                test_disc_hud_sprites(), test_disc_field_hud_sprites(), test_disc_menu_sprites(), test_disc_iris_tim(),
                test_disc_chest_tim(), test_disc_balloon_tim(), test_disc_glow_tim()}));
    disc.add_file("/ETCDAT/TAMA.TIM", image_tim(kTestDiscTamaImage));
    disc.add_file("/ETCNA/IWA1.TIM", image_tim(kTestDiscIwaImage));
    for (std::size_t i = 0; i < kTestDiscModels.size(); ++i) {
        const std::int16_t base = test_disc_model_base(i);
        // The chest has a model of its own, but takes its base number in the same sequence as the
        // others.
        const bool chest = kTestDiscModels[i] == "/ETCNA/TAKA.TMD";
        disc.add_file(std::string(kTestDiscModels[i]), chest ? test_disc_chest_tmd(base) : test_disc_tmd(base));
    }
    // These three overlays are placed at the sectors that their main:: descriptions name, so that
    // loading by sector finds them. The two files after them leave their place to the builder.
    disc.add_file("/SHOP_REL.BIN", test_disc_shop_overlay(), {.lba = main::kShopOverlay.lba});
    disc.add_file("/BTL_REL.BIN", test_disc_battle_overlay(), {.lba = main::kBattleOverlay.lba});
    disc.add_file("/EVL_REL.BIN", test_disc_evolution_overlay(), {.lba = main::kEvolutionOverlay.lba});
    disc.add_file("/STD_REL.BIN", test_disc_std_rel());
    disc.add_file("/TRN_REL.BIN", test_disc_trn_rel());
    Bytes efe;
    for (std::size_t i = 0; i < kTestDiscEffectBlocks; ++i) {
        // Block i holds effect i + 1, so an effect is found at (id - 1) * efe::kBlockSize.
        const Bytes block = effect_block(static_cast<std::int32_t>(i + 1));
        efe.insert(efe.end(), block.begin(), block.end());
    }
    // The 100 extra bytes leave a tail shorter than a block, so a reader cannot take the file's
    // size for an exact number of blocks.
    efe.resize(efe.size() + 100, 0);
    disc.add_file(std::string(kTestDiscEfedat), efe);
    disc.add_file("/ETCHI/LIFE.TIM", image_tim(kTestDiscLifeImage));
    disc.add_file("/SCN/MAPHEAD0.SCN", test_disc_map_script());
    disc.add_file("/SCN/DG0.SCN", dg_file(test_disc_dg_scripts()));
    return disc;
}

// Builds everything again on each call; a test that needs the image often should keep it.
Bytes build_test_disc() { return test_disc_builder().build().image; }

}  // namespace kq::test
