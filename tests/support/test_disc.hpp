#pragma once
// The complete synthetic test disc: a raw image that the real program starts
// from, with a boot executable of its own and the files the built modes read.
// tools/make_test_disc writes it for a developer; the tests of the built
// program write it into their temporary folders; kq-game-testdisc accepts its
// boot executable. Every later mode adds the files it reads here.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "formats/battle/field_setup.hpp"
#include "formats/menus/naming.hpp"
#include "support/disc_builder.hpp"
#include "support/map_builder.hpp"
#include "support/mmd_builder.hpp"
#include "support/tim_builder.hpp"

namespace kq::main {
struct GameData;
}

namespace kq::test {

// The paths on the test disc.
inline constexpr std::string_view kTestDiscTitleTim = "/ETCNA/TITLE256.TIM";
inline constexpr std::string_view kTestDiscTitle2Tim = "/ETCNA/TITLE2.TIM";
// A file whose name ends in ".MAP" in upper case only, for the map viewer's
// suffix check; its bytes are no map.
inline constexpr std::string_view kTestDiscMap = "/FOO.MAP";
// A field map: map id 15 of the boot executable's map table is "TEST", whose
// files lie in /MAP/MAP2; the same two files lie in /MAP as well. Its tile
// grid is 3 x 1 with the middle cell empty (a 384 x 128 background) and its
// TFS file holds two palettes.
inline constexpr std::uint16_t kTestDiscMapId = 15;
inline constexpr std::string_view kTestDiscMapName = "TEST";
inline constexpr std::string_view kTestDiscMapIdPath = "/MAP/MAP2/TEST.MAP";
inline constexpr std::string_view kTestDiscMapPath = "/MAP/TEST.MAP";
inline constexpr std::uint32_t kTestDiscMapPalettes = 2;
// The creature type table of the boot executable holds 180 rows; type
// kTestDiscCreatureType is the creature of test_creature (mmd_builder.hpp),
// the start-up's default partner, with its MMD file and ALLTIM.TIM record.
// On the disc each of its three bones carries a textured cross instead of
// the small triangle, two upright triangles kTestDiscVelkWidth wide and
// kTestDiscVelkHeight tall, one across and one along the way it faces, seen
// from both sides: the creature shows in the picture from every heading, in
// the greys of its texture (test_disc_velk).
inline constexpr std::uint16_t kTestDiscCreatureType = 1;
inline constexpr std::string_view kTestDiscCreatureName = "VELK";
inline constexpr std::string_view kTestDiscCreatureMmd = "/CHDAT/MMD0/VELK.MMD";
inline constexpr std::int16_t kTestDiscVelkWidth = 120;
inline constexpr std::int16_t kTestDiscVelkHeight = 160;
inline constexpr std::string_view kTestDiscAlltim = "/CHDAT/ALLTIM.TIM";
// The model viewer's creature: type kTestDiscViewerType, one bone carrying a
// square of 200 x 200 units standing on the ground (x -100..100, y
// -200..0, z 0) facing +z, whose texture is four 16 x 16 blocks of one
// colour each, as seen from the front: top left, top right, bottom left,
// bottom right. Animation 0 holds still for 30 frames, animation 1 turns
// the square a quarter about y over 30 frames, slot 2 is empty.
inline constexpr std::uint16_t kTestDiscViewerType = 7;
inline constexpr std::string_view kTestDiscViewerName = "VIEWER";
inline constexpr std::string_view kTestDiscViewerMmd = "/CHDAT/MMD0/VIEWER.MMD";
inline constexpr std::array<std::uint16_t, 4> kTestDiscViewerColours = {0x001f, 0x03e0, 0x7c00, 0x03ff};
TestCreature test_disc_viewer_creature();
// Files of no game, for the tests of the program itself.
// A 16 x 16 TIM whose every pixel is transparent: the viewer draws nothing.
inline constexpr std::string_view kTestDiscClearTim = "/KQTEST/CLEAR.TIM";

// The fixed data set. Every file and overlay that start-up loads is on the
// disc, and every table it reads lies at its address in the boot executable.
// The values below are planted in them so that a test can tell each table
// was kept from its own place.
inline constexpr std::uint8_t kTestDiscVoiceBlocks = 3;     // VLALL.VHB blocks, block i marked i
inline constexpr std::uint8_t kTestDiscBattleSections = 4;  // VBALL.VHB sections, section i marked 100 + i
inline constexpr std::uint8_t kTestDiscFixedBankMarks[3] = {40, 41, 48};  // SS, SL, SB
inline constexpr std::string_view kTestDiscEtctim = "/ETCDAT/ETCTIM_E.BIN";
inline constexpr std::string_view kTestDiscEfedat = "/ETCHI/EFEDAT.EFE";
inline constexpr std::size_t kTestDiscEffectBlocks = 22;  // and 100 bytes more
// Record 0 of the effect file is the effect of move 0, the battle's one move:
// each use (its init script run for a user and a target) spawns an object of
// up to four that sits on the target's root, registers its hit (native 9) at
// age kTestDiscEffectHitAge and ends at age kTestDiscEffectEndAge; while it
// lives its draw script fills the screen in kTestDiscEffectFill (native 87,
// opaque, at depth kTestDiscEffectDepth: behind the fighters, in front of
// the map's background) and draws a sprite on the object (native 4: an
// additive square of kTestDiscEffectSpriteSide texels a side at scale
// kTestDiscEffectSpriteScale, colour 128, cut from the record's texture, a
// 4-bit image whose every texel is kTestDiscEffectSpriteTexel). An object
// spawned without a target (the battle start's run of the init script) ends
// at once. It has no model. Record kTestDiscBuffMove is the buff move's
// effect, the same effect with a draw script that draws nothing; the other
// records end at once.
inline constexpr std::int32_t kTestDiscEffectHitAge = 10;
inline constexpr std::int32_t kTestDiscEffectEndAge = 30;
inline constexpr std::array<std::uint8_t, 3> kTestDiscEffectFill = {200, 40, 160};
inline constexpr std::int16_t kTestDiscEffectDepth = 250;
inline constexpr std::uint16_t kTestDiscEffectSpriteSide = 32;
inline constexpr std::int16_t kTestDiscEffectSpriteScale = 32767;
inline constexpr std::uint16_t kTestDiscEffectSpriteTexel = 0x03e0;  // green 31
Bytes test_disc_move_effect();
// The buff move (it raises the target's stats): the partner's kind (type
// kTestDiscCreatureType) learns it as move code 61, and it has move 0's
// entry. `--moves 21` equips it.
inline constexpr std::uint8_t kTestDiscBuffMove = 21;
inline constexpr std::uint32_t kTestDiscDgScripts = 3;
// The start-up models, each one triangle whose vertices start at its own base
// (10 + 10 times its index in this list).
inline constexpr std::array<std::string_view, 12> kTestDiscModels = {
    "/ETCDAT/TAMA.TMD",  "/ETCNA/IWA.TMD",  "/ETCNA/BIGBOX.TMD", "/ETCNA/SMABOX.TMD",
    "/ETCNA/GAND.TMD",   "/ETCNA/ABOX.TMD", "/ETCNA/DOSYA.TMD",  "/ETCNA/HAKO.TMD",
    "/ETCNA/T_YAMA.TMD", "/ETCNA/UNTI.TMD", "/ETCNA/MEDAL.TMD",  "/ETCNA/TAKA.TMD"};
// The battle overlay holds four more at the offsets start-up looks at,
// 7512, 8736, 3360 and 10312: model i has base 200 + 10 i.
inline constexpr std::uint64_t kTestDiscBattleModelOffsets[4] = {7512, 8736, 3360, 10312};
std::int16_t test_disc_model_base(std::size_t model);
std::int16_t test_disc_battle_model_base(std::size_t model);
// A one-triangle TMD whose first vertex is (base, 0, 0).
Bytes test_disc_tmd(std::int16_t base);

// The 16-bit images the disc's TIM files upload (x, y, width, height, colour).
struct TestDiscImage {
    std::uint16_t x, y, w, h, colour;
};
inline constexpr TestDiscImage kTestDiscEtctimImages[2] = {{0, 0, 64, 32, 0x1234}, {640, 256, 16, 16, 0x0421}};
inline constexpr TestDiscImage kTestDiscTamaImage = {320, 0, 32, 32, 0x7c00};
inline constexpr TestDiscImage kTestDiscIwaImage = {320, 64, 32, 32, 0x03e0};
inline constexpr TestDiscImage kTestDiscLifeImage = {768, 0, 8, 4, 0x001f};

// The overlay files, as raw memory images.
Bytes test_disc_shop_overlay();
Bytes test_disc_battle_overlay();
Bytes test_disc_evolution_overlay();
Bytes test_disc_std_rel();
Bytes test_disc_trn_rel();
// The scripts of /SCN/DG0.SCN, and /SCN/MAPHEAD0.SCN.
std::vector<Bytes> test_disc_dg_scripts();
Bytes test_disc_map_script();

// The boot executable of the test disc (/ZEVA_481.37): the same bytes on
// every call.
Bytes test_disc_boot_exe();

// The pause screen's caption in the boot executable: "Pause" in the font's
// codes (ten bytes and the zero after them).
Bytes test_disc_pause_caption();

// Registers test_disc_boot_exe with the test table of known executables.
void register_test_disc_layout();

// The tables whose place on a disc is not known yet, as the test disc's
// program (kq-game-testdisc) plants them into its data set after the load:
// item records for types 0..127 (type t costs 10 t, every fourth type has a
// merit price of t, the odd types may be sold), 66 cards (card n costs
// 10 (n + 1), its name byte is n, its class n % 5), the five class prices
// and the result box's two window colours (kTestDiscResultWindowColours:
// the stat and value windows are blended over their first, the money window
// filled with their second).
inline constexpr std::array<std::array<std::uint8_t, 3>, 2> kTestDiscResultWindowColours = {
    {{0, 64, 255}, {255, 128, 0}}};
void plant_test_disc_tables(main::GameData& data);

// The picture of /ETCNA/TITLE256.TIM, an 8-bit TIM at VRAM (768, 0) with
// its palette at (0, 480): 320 x 256, its first 240 rows a grid of 4 x 4
// blocks of 80 x 60 pixels, each block one colour (as a TIM reader widens
// it); the rows below are transparent but for the landing caption, white
// where test_disc_caption_texel says so.
RgbaPicture test_disc_title_picture();
inline constexpr std::uint32_t kTitleBlockWidth = 80;
inline constexpr std::uint32_t kTitleBlockHeight = 60;
inline constexpr std::uint32_t kTestDiscTitleHeight = 256;
inline constexpr std::uint32_t kTestDiscTitleRows = 240;
inline constexpr std::uint16_t kTestDiscTitleX = 768;
bool test_disc_caption_texel(std::uint32_t x, std::uint32_t y);

// The picture of /ETCNA/TITLE2.TIM: 64 x 32, two halves.
RgbaPicture test_disc_title2_picture();

// The map's MAP and TFS files (the TFS's palettes in this order).
Bytes test_disc_map();
MapParts test_disc_map_parts();  // what test_disc_map builds, for variants of it
Bytes test_disc_tfs(std::array<std::uint32_t, 2> palette_order = {0, 1});
// Its background in palette 0 or 1 as the map viewer shows it: 384 x 128,
// each used cell four 64 x 64 quarters of one colour, the empty middle cell
// transparent.
RgbaPicture test_disc_map_picture(std::uint32_t palette);

// ---------------------------------------------------------------------------
// The field scene on map 15.
//
// Creature row 0 is the tamer "BOY", a figure of the scene (below), and rows
// 2..6 the NPC creatures "NPC2" to "NPC6", each a test_creature with its MMD
// file and ALLTIM.TIM record (row 1 stays the partner VELK). Row 8 is "PAL",
// a figure to take as the partner where the picture must show one. Map 15
// has its own camera set-up, ten exits, a walled collision grid with an open
// middle, an NPC table of three NPCs (its map-table flag byte says so; its
// sound bank is ESALL bank 0) and two map objects (below). MAPHEAD holds map
// 15's head section and the new-game section 238.
//
// The scene's figures stand upright on the ground: one bone, a flat,
// unlit, untextured rectangle seen from both sides, centred on x, from y 0
// up to -height, its left half (negative x) in one colour, its right half in
// another; animation 0 keeps still.
inline constexpr std::uint16_t kTestDiscTamerType = 0;
inline constexpr std::int16_t kTestDiscTamerWidth = 60;
inline constexpr std::int16_t kTestDiscTamerHeight = 250;
inline constexpr std::uint32_t kTestDiscTamerColour = 0xffffff;  // 0x00bbggrr: white
inline constexpr std::uint16_t kTestDiscPalType = 8;
inline constexpr std::string_view kTestDiscPalName = "PAL";
inline constexpr std::int16_t kTestDiscPalWidth = 200;
inline constexpr std::int16_t kTestDiscPalHeight = 200;
inline constexpr std::uint32_t kTestDiscPalLeftColour = 0x00ffff;   // yellow
inline constexpr std::uint32_t kTestDiscPalRightColour = 0xffff00;  // cyan
TestCreature test_disc_figure(std::uint16_t type, const std::string& name, std::int16_t width, std::int16_t height,
                              std::uint32_t left_colour, std::uint32_t right_colour,
                              const std::optional<AnimSectionParts>& animations = std::nullopt);
inline constexpr std::string_view kTestDiscTamerName = "BOY";
inline constexpr std::uint16_t kTestDiscFirstNpcType = 2;
inline constexpr std::uint16_t kTestDiscNpcTypeCount = 5;  // rows 2..6
inline constexpr std::uint8_t kTestDiscMapFlags = 0x80;    // an NPC table; sound bank 0
// The creatures with models: the tamer, the partner, the NPC types and the
// model viewer's creature, by row.
std::vector<TestCreature> test_disc_creatures();
// Map 15's set-up: the eye at (300, -1000, -1500) looking at (300, 0, 500),
// focal length 256, over the 3 x 1 tile grid; its background's centre pixel
// (192, 64) sees the reference point on the ground.
SetupParts test_disc_map_setup();
// Exit i at (300, 0, 500 - 100 i) facing heading 400 i; its fifth and sixth
// values name map 15 and exit i.
std::array<ExitParts, 10> test_disc_map_exits();
// NPC 0: type 1 at (100, 0, 300), heading 1024, script 21, AI 0, with the
// battle values of kTestDiscNpcFighter; NPC 1:
// type 2 at (-200, 0, 600), heading 0, script 22, AI 1; NPC 2: type 1 at
// (500, 0, 200), heading 2048, script 23, AI 2.
std::vector<NpcParts> test_disc_map_npcs();
NpcParts test_disc_npc(std::int16_t type, std::array<std::int16_t, 3> home, std::int16_t heading, std::int16_t script,
                       std::int16_t kind);
// Map 15's embedded image (map-table image counts 1 and 0): an 8-bit TIM at
// VRAM (384, 0), 64 x 16 texels, with its own 256-colour CLUT at (0, 484).
// Two object images cut from it and one placement each:
//   - object 0, "in front": texels (0, 0) 14 x 12 of CLUT index 1, orange in
//     its own CLUT (palette selector 16); anchored at (300, 0, 400), nearer
//     the camera than the tamer at exit 0; placed at background pixel
//     (172, 38), over the left side of a partner at exit 0's partner place;
//   - object 1, "behind": texels (16, 0) 24 x 14 of index 7 in the map's
//     palette (selector -1: VRAM row 480); anchored at (300, 0, 1500), far
//     behind both; placed at (180, 58), around the tamer's feet.
inline constexpr std::uint16_t kTestDiscObjectColour = 0x021f;  // orange: CLUT index 1 of the image
inline constexpr std::uint8_t kTestDiscBehindIndex = 7;         // the map palette's index of object 1
Bytes test_disc_map_image();
std::vector<ObjectImageParts> test_disc_object_images();
std::vector<PlacementParts> test_disc_object_placements();
// Cells of 128 (walls) everywhere but the open square of columns and rows
// 40..60; the cell (53, 44) under exit 0 is open ground.
Bytes test_disc_map_collision();
// MAPHEAD: section 15 copies pstat 10 to pstat 11, adds 1 to pstat 11, sets
// trigger 700 and asks for the map's music (SET_BGM 1: music font 1, track 0
// by day); section 238 opens ten bag slots, adds 500 money and sets trigger
// 701.
inline constexpr std::uint8_t kTestDiscHeadPstatFrom = 10;
inline constexpr std::uint8_t kTestDiscHeadPstatTo = 11;
inline constexpr std::uint16_t kTestDiscHeadTrigger = 700;
inline constexpr std::uint8_t kTestDiscBgmCue = 1;
inline constexpr std::int32_t kTestDiscNewGameMoney = 500;
inline constexpr std::uint8_t kTestDiscNewGameBag = 10;
inline constexpr std::uint16_t kTestDiscNewGameTrigger = 701;
// MAPHEAD section 240 (for --call 0:240) plays two effects of the fixed
// banks, the second kTestDiscSoundDelay frames after the first.
struct TestDiscSound {
    std::uint8_t slot;
    std::uint8_t code;
};
inline constexpr std::uint16_t kTestDiscSoundSection = 240;
inline constexpr TestDiscSound kTestDiscSounds[2] = {{0, 2}, {1, 5}};
inline constexpr std::uint16_t kTestDiscSoundDelay = 3;

// The sound. FAALL.VHB holds music font 1: the opening bank's instruments
// (synth_fixtures.hpp) and one song, the tune from note 60. ESALL.VHB's bank
// 0 (the map's bank of map 15) and SS, SL and SB are effect banks (their
// codes 0x00..0x0F sound), marked 30 and kTestDiscFixedBankMarks.
Bytes test_disc_music_font();
Bytes test_disc_song();
Bytes test_disc_map_bank();

// The field's play. The field's creatures (the tamer BOY, a figure, the
// partner VELK and the NPC types, test creatures) have radius 60 and second
// size 150 and field animations: the tamer's and NPCs' 0 stands 30 frames,
// 1 is a 10-frame one-shot, 2 walks 10 units a frame and 3 and 4 run 20,
// endlessly; the partner's 0 idles 30 frames, 2 stops (8 frames), 4 walks 24
// units a frame endlessly, 1, 3 and 5..7 are short one-shots. PAL, the
// figure the picture's partner is, has the partner's animations too.
inline constexpr std::uint16_t kTestDiscFieldRadius = 60;
inline constexpr std::int16_t kTestDiscWalkSpeed = 10;
inline constexpr std::int16_t kTestDiscRunSpeed = 20;
inline constexpr std::int16_t kTestDiscPartnerSpeed = 24;
AnimSectionParts test_disc_field_animations(bool partner, bool figure);
TestCreature test_disc_field_figure(TestCreature figure);  // radius and second size
TestCreature test_disc_field_creature(std::uint16_t index, const std::string& name, bool partner);
TestCreature test_disc_velk();  // the disc's VELK: the field creature with its crosses
// Map 15's field: a wall along row 41 over columns 50..58 and down column 58
// to row 47 (a corner up and right of the entry), a block over columns
// 53..55 and rows 51..52, the script tile 60 over column 50, rows 51..53, and
// exit 9's tiles (119) over columns 43..44, rows 51..53; exit 9 leads to map
// 20, exit 9. NPC 1 walks between (-600, 0, 600) and (-200, 0, 600).
inline constexpr std::uint8_t kTestDiscScriptTile = 60;
inline constexpr std::size_t kTestDiscWarpExit = 9;
void add_field_features(Bytes& grid);
NpcParts test_disc_npc_route(NpcParts npc);
// MAPHEAD's field sections: the script tile's section 60 adds 1 to pstat 20,
// NPC 1's talk (section 22) sets trigger 702, map 20's head sets trigger 703.
inline constexpr std::uint8_t kTestDiscTilePstat = 20;
inline constexpr std::uint16_t kTestDiscNpcTalkSection = 22;
inline constexpr std::uint16_t kTestDiscTalkTrigger = 702;
inline constexpr std::uint16_t kTestDiscSecondHeadTrigger = 703;
// MAPHEAD's section 45 (for --call 0:45): the text "Hello" in the default
// box, closed by Cross; the partner walks to (0, 0, 700) and the thread waits
// for it; item 0x21 is placed on tile (50, 45); a battle; item 0x22 on tile
// (51, 45).
inline constexpr std::uint16_t kTestDiscCallSection = 45;
inline constexpr std::string_view kTestDiscCallText = "Hello";
inline constexpr std::int16_t kTestDiscCallWalkX = 0;
inline constexpr std::int16_t kTestDiscCallWalkZ = 700;
// MAPHEAD's section 46 (for --call 0:46), the scene's requests: NPC slot 0
// loaded as type 1 (SET_ZENDRAK), a partner event (CALL_ZENDRAK_ROUTINE 2)
// waited for (WAIT_FOR_ENTITY 201), scene event 53 (CALL_ROUTINE), map
// object 1 hidden (SET_OBJ_VISIBILITY), item 0x23 placed on tile (52, 45).
inline constexpr std::uint16_t kTestDiscRequestSection = 46;
// MAPHEAD's section 47 (for --call 0:47): the partner's toilet walk
// (CALL_ZENDRAK_ROUTINE 0) to map 15's toilet 4, waited for (WAIT_FOR_ENTITY
// 201), then item 0x24 placed on tile (53, 45).
inline constexpr std::uint16_t kTestDiscToiletSection = 47;
inline constexpr std::uint8_t kTestDiscToilet = 4;
// MAPHEAD's section 50 (for --call 0:50): the farewell (CALL_ROUTINE 48).
inline constexpr std::uint16_t kTestDiscFarewellSection = 50;
// MAPHEAD's section 57 (for --call 0:57): a white fade of 100 frames
// (SET_PSTAT 254 = 99, then CALL_ROUTINE 45).
inline constexpr std::uint16_t kTestDiscWhiteFadeSection = 57;
inline constexpr std::uint8_t kTestDiscWhiteFadeFrames = 100;
void add_field_sections(class ScriptBuilder& script);
// MAPHEAD's section 49 (for --call 0:49): a battle against NPC 0, named by
// its code (21) in pstats 250 to 253, which fights as key 2, then item 0x23
// on tile (52, 45). NPC 0 fights
// with HP 60, MP 30, offense 20, defense 20, speed 50 and brains 50, its
// one move code 46 (the test disc's type rows give every code move 0), and
// the partner's creature has the fighter creature's battle poses 27..61.
inline constexpr std::uint16_t kTestDiscBattleSection = 49;
inline constexpr std::uint8_t kTestDiscFighterCode = 21;
inline constexpr std::uint8_t kTestDiscFighterKey = 2;
inline const battle::NpcBattleStats kTestDiscNpcFighter{.hp = 60,
                                                        .max_hp = 60,
                                                        .mp = 30,
                                                        .max_mp = 30,
                                                        .offense = 20,
                                                        .defense = 20,
                                                        .speed = 50,
                                                        .brains = 50,
                                                        .reward = 10,
                                                        .moves = {46, 255, 255, 255},
                                                        .battle_word = 10};
// The second map: id 20 "TEST2" in /MAP/MAP2, map 15's camera over a 3 x 2
// grid of six cells whose every index is 1, a single colour (384 x 256); its
// open square is map 15's without walls; exit i at (-300 + 60 i, 0, 0),
// heading 1024, back to map 15 exit 0; no NPCs; head section 20.
inline constexpr std::uint16_t kTestDiscSecondMapId = 20;
inline constexpr std::string_view kTestDiscSecondMapName = "TEST2";
inline constexpr std::uint16_t kTestDiscSecondMapColour = 0x1d05;  // (41, 66, 57) widened
Bytes test_disc_second_map();
Bytes test_disc_second_tfs();
// ---------------------------------------------------------------------------
// The title chain.
//
// The boot executable holds the main menu's tables of main_menu_tables()
// (menu_builder.hpp; the texts at fixed places other than the confirm text
// are left empty) and the shop overlay the naming tables below. Creature
// type 117, the elder "TOBREL", is the model viewer's square. Map 204, the
// first map, is "START" in /MAP/MAP14: map 15's MAP file (and image counts)
// with its TFS palettes swapped (its palette 0 is map 15's palette 1); its
// head section sets trigger 702 and places two of its NPCs
// (test_disc_first_map.hpp). MAPHEAD section 0x4D6 holds the talk's lines 0..0x20
// (test_disc_talk_line). The four movies are /MOVIE/OP1.STR, OP2.STR,
// ED2.STR and EDR.STR: 40 frames of 64 x 48 in one colour each, with
// 37800 Hz stereo sound.
inline constexpr std::uint16_t kTestDiscElderType = 117;
inline constexpr std::string_view kTestDiscElderName = "TOBREL";
TestCreature test_disc_elder_creature();
inline constexpr std::uint16_t kTestDiscFirstMapId = 204;
inline constexpr std::string_view kTestDiscFirstMapName = "START";
inline constexpr std::string_view kTestDiscFirstMapPath = "/MAP/MAP14/START.MAP";
inline constexpr std::uint16_t kTestDiscFirstMapTrigger = 702;
inline constexpr std::uint16_t kTestDiscTalkSection = 0x4D6;
inline constexpr std::uint8_t kTestDiscTalkLines = 0x21;
// Line k's text lines: "ASK {k:X}", "YES", "NO" for the questions 0x12,
// 0x15, 0x18 and 0x1C; "TAMER " and the tamer's name for 0x1B, "PARTNER "
// and the partner's for 0x1E; "LINE {k:X}" for every other line.
std::vector<Bytes> test_disc_talk_line(std::uint8_t line);
// The shopkeeper: NPC 3 of map 15, creature type 153 "KEEPER" (a field
// creature as the NPC types are) at (-100, 0, 500), left of exit 0; its talk,
// section 24 on Cross, sets pstat 254 to its code (24) and opens its buy
// counter (CALL_ROUTINE 8), whose lines are MAPHEAD section 1221's: line 2
// "SHOP?" with the answers "BUY", "SELL" and "BYE", every other line k
// "SHOP {k:X}".
// A partner that evolves: SPROUT, type 15, is a first-stage kind (its
// creature record's stage byte is 1), so once its evolution timer reaches 6
// hours it grows into type 16, BLOOM, which becomes itself (its evolution
// stats name no other kind). Both are figures of the partner's size and
// animations, SPROUT red, BLOOM blue.
inline constexpr std::uint16_t kTestDiscSproutType = 15;
inline constexpr std::string_view kTestDiscSproutName = "SPROUT";
inline constexpr std::uint32_t kTestDiscSproutColour = 0x0000ff;  // 0x00bbggrr: red
inline constexpr std::uint16_t kTestDiscBloomType = 16;
inline constexpr std::string_view kTestDiscBloomName = "BLOOM";
inline constexpr std::uint32_t kTestDiscBloomColour = 0xff0000;  // blue
inline constexpr std::uint16_t kTestDiscKeeperType = 153;
inline constexpr std::string_view kTestDiscKeeperName = "KEEPER";
inline constexpr std::array<std::int16_t, 3> kTestDiscKeeperHome = {-100, 0, 500};
inline constexpr std::uint16_t kTestDiscKeeperTalkSection = 24;
inline constexpr std::uint16_t kTestDiscKeeperLinesSection = 1221;
inline constexpr std::uint8_t kTestDiscKeeperLines = 14;
std::vector<Bytes> test_disc_keeper_line(std::uint8_t line);
// naming_tables() (menu_builder.hpp) with short prompts.
naming::NamingTables test_disc_naming_tables();
inline constexpr std::array<std::string_view, 4> kTestDiscMovies = {"/MOVIE/OP1.STR", "/MOVIE/OP2.STR",
                                                                    "/MOVIE/ED2.STR", "/MOVIE/EDR.STR"};
inline constexpr std::uint16_t kTestDiscMovieWidth = 64;
inline constexpr std::uint16_t kTestDiscMovieHeight = 48;
inline constexpr std::size_t kTestDiscMovieFrames = 40;
inline constexpr std::array<std::array<std::uint8_t, 3>, 4> kTestDiscMovieColours = {
    {{200, 40, 40}, {40, 200, 40}, {40, 40, 200}, {200, 200, 40}}};
std::vector<disc::RawSector> test_disc_movie(std::size_t movie);

// The disc's files, ready for more (a test may add its own before building).
DiscBuilder test_disc_builder();

// The whole image.
Bytes build_test_disc();

}  // namespace kq::test
