// Writes seed inputs for the fuzz targets into a folder: a small disc image,
// a boot executable with its start-up tables, a save text, TIM and TMD
// files in the folders tim/ and tmd/, a music font with its songs in sound/,
// field scripts in script/, field maps in map/, and in movie/ a small movie
// and one frame bitstream after its width and height, and the overlays
// overlay.bin, kar_rel.bin and fish_rel.bin.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/bytes.hpp"
#include "support/curling_builder.hpp"
#include "support/disc_builder.hpp"
#include "support/efe_builder.hpp"
#include "support/exe_builder.hpp"
#include "support/fishing_builder.hpp"
#include "support/font_builder.hpp"
#include "support/map_builder.hpp"
#include "support/mmd_builder.hpp"
#include "support/save_builder.hpp"
#include "support/script_builder.hpp"
#include "support/seq_builder.hpp"
#include "support/str_builder.hpp"
#include "support/synth_fixtures.hpp"
#include "support/tim_builder.hpp"
#include "support/tmd_builder.hpp"

namespace {

// Replaces whatever an earlier run left under the path, since an output stream truncates on
// opening. It makes no folder, so the caller must create the parent first. The temporary stream
// flushes and closes at the end of the statement.
void write(const std::filesystem::path& path, const kq::test::Bytes& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The factor 0x0421 has bits 0, 5 and 10 set, so it repeats i in the three five-bit fields of a
// colour: entry 3 is 0x0c63. That holds up to entry 31. From 32 on the fields carry into each
// other, and from 63 on the cast drops what exceeds 16 bits.
std::vector<std::uint16_t> ramp(std::size_t count) {
    std::vector<std::uint16_t> out(count);
    for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<std::uint16_t>(i * 0x0421u);
    return out;
}

void write_tims(const std::filesystem::path& dir) {
    using namespace kq::test;
    std::filesystem::create_directories(dir);
    // One byte per pixel, for the 4-bit image as well as the 8-bit one, so both share the list.
    // The value 3 fits in four bits and lies inside both palettes.
    const std::vector<std::uint8_t> indices(8 * 4, 3);
    const Bytes four = build_tim(tim4(320, 0, 8, 4, indices, 0, 480, ramp(32)));
    const Bytes eight = build_tim(tim8(640, 256, 8, 4, indices, 0, 481, ramp(256)));
    // No palette here: 4 by 3 pixels take 12 colour values, and the 24-bit image below takes three
    // bytes for each of its 4 by 2 pixels.
    const Bytes direct = build_tim(tim16(896, 0, 4, 3, ramp(12)));
    const Bytes deep = build_tim(tim24(0, 0, 4, 2, std::vector<std::uint8_t>(4 * 2 * 3, 0x7f)));
    write(dir / "tim4.tim", four);
    write(dir / "tim8.tim", eight);
    write(dir / "tim16.tim", direct);
    write(dir / "tim24.tim", deep);
    // Three files back to back and then 16 zero bytes, so a reader that walks from image to image
    // changes format twice and ends on data that does not start like a TIM.
    write(dir / "several.tim", concat({four, direct, deep, Bytes(16, 0)}));
}

void write_tmds(const std::filesystem::path& dir) {
    using namespace kq::test;
    std::filesystem::create_directories(dir);
    std::vector<kq::model::SVector> vertices;
    // Eight points from (0, 0, 100) to (7, -7, 100). The cast is needed because -i is an int,
    // which a braced list refuses to narrow.
    for (std::int16_t i = 0; i < 8; ++i) vertices.push_back({i, static_cast<std::int16_t>(-i), 100});
    const std::vector<kq::model::SVector> normals = {{0, 0, 4096}, {4096, 0, 0}, {0, 4096, 0}};
    // Every polygon kind in one object, and a few in a second.
    TmdObjectParts all{.vertices = vertices, .normals = normals};
    // Modes 0x20 to 0x3f with flag 0 and then flag 1 make 64 packets.
    for (std::uint8_t flag = 0; flag < 2; ++flag) {
        for (std::uint8_t bits = 0; bits < 32; ++bits) {
            // Each polygon carries four of everything, whatever its mode. The indices must stay
            // inside the lists above: vertices 0 to 3 of eight, normals 0 to 2 of three, which is
            // why the fourth corner reuses normal 0.
            all.packets.push_back(packet(TmdPolygon{.mode = static_cast<std::uint8_t>(0x20 | bits),
                                                    .flag = flag,
                                                    .uvs = {0x0000, 0x00ff, 0xff00, 0xffff},
                                                    .clut = 0x7a08,
                                                    .tpage = 0x0015,
                                                    .colours = {0x808080, 0x102030, 0x405060, 0x708090},
                                                    .vertices = {0, 1, 2, 3},
                                                    .normals = {0, 1, 2, 0}}));
        }
    }
    TmdObjectParts few{.vertices = vertices, .normals = normals};
    // These two give just the lists their mode calls for: a textured triangle with one normal,
    // then an untextured quad with a normal for each corner.
    few.packets.push_back(packet(TmdPolygon{.mode = 0x24, .uvs = {1, 2, 3}, .vertices = {5, 6, 7}, .normals = {2}}));
    few.packets.push_back(packet(TmdPolygon{.mode = 0x38, .vertices = {4, 5, 6, 7}, .normals = {0, 1, 2, 1}}));
    write(dir / "all_kinds.tmd", build_tmd(TmdParts{.objects = {all}}));
    // As the second object, the large one sits behind a longer object table and another object's
    // data, so its offsets differ from those in all_kinds.tmd.
    write(dir / "two_objects.tmd", build_tmd(TmdParts{.objects = {few, all}}));
    write(dir / "empty_object.tmd", build_tmd(TmdParts{.objects = {TmdObjectParts{}}}));
}

// A steering byte, then DG.SCN whose script 0 stands for MAPHEAD. The
// sections wait, select, call, return and jump between scripts.
void write_scripts(const std::filesystem::path& dir) {
    using namespace kq::test;
    std::filesystem::create_directories(dir);
    ScriptBuilder head;
    // Section 1 offers labels a and b: a calls sub, which is defined further down, and b goes on
    // to script 1. Labels are resolved by name, so instructions can be added between them without
    // recounting offsets.
    head.head(0x20)
        .section(1)
        .delay(2)
        .set_selection({"a", "b"})
        .label("a")
        .jump_and_link("sub")
        .end_section()
        .label("b")
        .section_on_exit(2)
        .set_script(1, 3)
        .jump_to_file_and_link(1, 4)
        .end_section()
        .label("sub")
        .raw({25, 0, 0x08, 0, 3, 4, 0x10, 0, 0, 0, 25, 0})
        .raw({24, 0, 2, 0})
        .address_of("a")
        .address_of("b")
        .jump_return()
        .section(2)
        .raw({26, 0})
        .raw(script_text(3))
        .raw({38, 0, 0, 0, 103, 0, 1, 0, 5})
        .section(254)
        .raw({46, 0, 17, 107})
        .end_section();
    // Script 1 closes the ring. Its section 4 is the target of jump_to_file_and_link(1, 4) above
    // and returns from there, and its section 254 jumps to section 2 of script 0. Change these
    // numbers in both builders together.
    ScriptBuilder dg1;
    dg1.section(4).raw({100, 7, 73, 2, 74, 255, 75, 1, 2, 3}).jump_return().section(254).jump_to_file(0, 2);
    // The order of the list gives the script numbers that the jumps use: head is 0, dg1 is 1.
    const Bytes dg = dg_file({head.build(), dg1.build()});
    for (std::uint8_t steer : {0x00, 0x5a, 0xff}) {
        // Fills one byte more than the file needs with the steering value; the copy then
        // overwrites everything from index 1, so the value survives in byte 0 alone.
        Bytes seed(dg.size() + 1, steer);
        std::copy(dg.begin(), dg.end(), seed.begin() + 1);
        // The byte is promoted to int, so the names are decimal: steer-0.bin, steer-90.bin and
        // steer-255.bin.
        write(dir / ("steer-" + std::to_string(steer) + ".bin"), seed);
    }
}

// Script texts for text_fuzz: a speaker byte, a start byte, then the script.
void write_texts(const std::filesystem::path& dir) {
    std::filesystem::create_directories(dir);
    const kq::test::Bytes plain = {255, 0, 0x82, 0x60, 13, 1, 0x82, 0x61, 13, 0, 0, 0};
    const kq::test::Bytes inserts = {7,  0, 4,  3, 5,  0, 6, 0, 7, 1, 8,  2, 9,  3, 10, 0, 11, 0, 16, 0,
                                     17, 1, 18, 2, 19, 0, 3, 1, 2, 3, 12, 0, 14, 0, 15, 0, 13, 0, 0,  0};
    const kq::test::Bytes typed = {200, 0, 'C', 3, 0x82, 0x60, 'R', 0x82, 0x61, 'W', 0x82, 0x62, '0', 0};
    write(dir / "plain.bin", plain);
    write(dir / "inserts.bin", inserts);
    write(dir / "typed.bin", typed);
}

// MMD files for mmd_fuzz, animation sections (behind the bone count and
// root byte) for anim_fuzz.
void write_creatures(const std::filesystem::path& dir) {
    using namespace kq::test;
    // The caller passes the output folder itself, so mmd/ and anim/ end up beside the other seed
    // folders.
    std::filesystem::create_directories(dir / "mmd");
    std::filesystem::create_directories(dir / "anim");
    const TestCreature creature = test_creature(0, "A");
    write(dir / "mmd" / "creature.mmd", creature.mmd);
    // The word at byte 4 of the MMD file is the offset of its animation section, which is taken to
    // run to the end of the file. It must not exceed the file's size, or the iterator range below
    // is invalid.
    const std::uint32_t a = kq::bytes::le32(creature.mmd.data() + 4);
    const Bytes section(creature.mmd.begin() + a, creature.mmd.end());
    auto anim_seed = [&](const std::string& name, std::uint8_t bones, std::uint8_t root, const Bytes& s) {
        Bytes seed{bones, root};
        seed.insert(seed.end(), s.begin(), s.end());
        write(dir / "anim" / name, seed);
    };
    anim_seed("creature.bin", 3, 0x01, section);
    const std::vector<BoneRecord> records(3);
    // The middle slot is empty, so a reader meets a missing animation between two present ones.
    // Both streams hold a loop and finish with stream_end.
    const Bytes loops = build_anim_section(AnimSectionParts{
        .animations = {Animation{.frame_count = 40,
                                 .records = records,
                                 .stream = join({keyframe(1, {KeyEntry{0, 7, {{6, 9}, {8, -20}}},
                                                              KeyEntry{3, 4, {{0, 100}, {5, -7}}}}),
                                                 loop_start(3), cue(2, 0x0102), vram_copy(3, 0x0102, 0x0404, 0x1020),
                                                 loop_end(4, 2), stream_end()})},
                       std::nullopt,
                       Animation{.scaled = true,
                                 .frame_count = 5,
                                 .records = records,
                                 .stream = join({loop_start(255), loop_end(1, 1), stream_end()})}}});
    anim_seed("loops.bin", 4, 0x11, loops);
}

// Seeds of map_fuzz: the counts byte, the NPC flags, the MAP length, the
// MAP file and its TFS file.
// Effect records: a counted arithmetic loop, a call chain with natives, a
// spawn over an entry table, and an effect whose spawned instance moves its
// object, registers a hit and draws.
void write_effects(const std::filesystem::path& dir) {
    using namespace kq::test;
    std::filesystem::create_directories(dir);
    EfeCode loop;
    loop.set(-1).apply(1, 200, 4).apply(3, 204, 4).branch(4, 200, 4, 6).random().end();
    EfeBlock counted = EfeBlock::with_code(loop, 256);
    // The counter: apply and branch above both name the word at 200, which starts at 300. Data
    // placed here must lie behind the code and inside the 256 bytes.
    counted.put_u32(200, 300);
    write(dir / "loop.efe", counted.build());

    EfeCode calls;
    // Call targets are plain offsets, not labels. If an instruction in front of a target changes
    // length, the number must change with it.
    calls.call(8).ret().push(3).push_load(0, 4, false).push_address(4).pop_store(8, false).native(1).ret();
    EfeBlock chain = EfeBlock::with_code(calls, 256);
    chain.header.sub_effect_count = 3;
    write(dir / "calls.efe", chain.build());

    EfeCode spawns;
    spawns.call(14).set(1).end().spawn(4, 64, 8).set(42).apply(0, 4, 4, false).ret();
    EfeBlock spawn = EfeBlock::with_code(spawns, 256);
    spawn.header.sub_effect_count = 4;
    // Both fields get 128, where the model starts. The spawn's table of four 8-byte entries from
    // 64 ends at 96, so it stays clear of the model.
    spawn.header.uv_anims_end = spawn.header.sub_effects = 128;
    spawn.header.tmd = {128, 168};  // a model of one object
    // An empty range right behind the model, whose 40 bytes are a 12-byte TMD header and one
    // 28-byte object entry.
    spawn.header.tim = {168, 168};
    // The first word is the object count at byte 8 of the TMD header; the other two open entries 1
    // and 2 of the spawn table.
    spawn.put_u32(128 + 8, 1).put_u32(64 + 8, 0xFFFFFFFF).put_u32(64 + 16, 0xFFFFFFFF);
    write(dir / "spawn.efe", spawn.build());

    // init: call 12; end. 12: spawn; set the frame (40) and draw (80) scripts; return.
    EfeCode frames;
    frames.call(12).end();
    while (frames.here() < 12) frames.end();
    // The end() padding puts each part at the offset that is named elsewhere. It can only add:
    // code that grew past 40 or 80 would leave that address in the middle of the part before. This
    // part therefore has 28 bytes, and the next one 40.
    frames.spawn(2, 512, 32).call_native(2, {EfeCode::at(80), EfeCode::at(40)}).ret();
    while (frames.here() < 40) frames.end();
    frames.call_native(8, {EfeCode::imm(50), EfeCode::imm(0)}).native(9).call_native(28, {EfeCode::imm(7)}).end();
    while (frames.here() < 80) frames.end();
    // The addresses 600, 612 and 624 are 12 bytes apart, room for three words each. The words set
    // at 600, 612 and 616 below are the input of these calls.
    frames.call_native(87, {EfeCode::imm(5), EfeCode::at(600), EfeCode::imm(4)})
        .call_native(68, {EfeCode::at(600), EfeCode::at(612), EfeCode::at(624)})
        .call_native(3, {EfeCode::at(624), EfeCode::imm(1)})
        .end();
    // This block is larger than the other three because its tables begin at 512 and its data
    // reaches past 600.
    EfeBlock drawn = EfeBlock::with_code(frames, 1024);
    drawn.header.sub_effect_count = 2;
    drawn.put_u32(512, 0xFFFFFFFF).put_u32(544, 0xFFFFFFFF).put_u32(600, 200).put_u32(612, 100).put_u32(616, 50);
    write(dir / "frames.efe", drawn.build());
}

void write_maps(const std::filesystem::path& dir) {
    using namespace kq::test;
    std::filesystem::create_directories(dir);
    auto seed = [&](const std::string& name, std::uint8_t a, std::uint8_t b, const MapParts& parts, const Bytes& tfs) {
        const Bytes map = build_map(parts);
        // The low two bits hold a and the bits above hold b, so a must stay below 4; 1 and 1 give
        // 5. The length that follows marks where the MAP ends and the TFS begins, which has no
        // length of its own and fills the rest.
        Bytes out{static_cast<std::uint8_t>(a | (b << 2)), 0x80};
        kq::bytes::put_le32(out, static_cast<std::uint32_t>(map.size()));
        out.insert(out.end(), map.begin(), map.end());
        out.insert(out.end(), tfs.begin(), tfs.end());
        write(dir / name, out);
    };
    const std::vector<TfsPalette> palettes(2);
    const TfsCell cell = tfs_cell([](auto x, auto y) { return x + y; });

    MapParts plain;
    plain.setup.grid_width = 2;
    plain.setup.grid = {0, 0xffffffff};
    plain.collision.resize(64);  // a short grid: the reader's refusal
    seed("plain.bin", 0, 0, plain, build_tfs(palettes, {cell}));

    MapParts full;
    full.setup.grid_width = 3;
    full.setup.grid = {0xffffffff, 0xffffffff, 0xffffffff};
    // Two small images with palettes of different sizes, 16 and 32 colours.
    full.images = {build_tim(tim4(640, 0, 4, 1, {1, 2, 3, 4}, 0, 480, ramp(16))),
                   build_tim(tim4(644, 0, 4, 1, {1, 2, 3, 4}, 0, 300, ramp(32)))};
    full.objects = object_section({{}, {.palette = 3}}, {{}, {.x = 4, .flags = 0x80}});
    NpcParts npc;
    npc.waypoints = {{1, 2, 3}, {4, 5, 6}};
    full.entities = entity_section({}, {npc, npc});
    seed("images.bin", 1, 1, full, build_tfs({palettes[0]}, {}));
}

}  // namespace

// One file that each overlay reader of overlay_fuzz reads whole: the shop
// overlay's naming grids, the battle overlay's shout names and STD_REL.BIN's
// cup files all point at bytes inside it.
kq::test::Bytes overlay_seed() {
    // Two layouts share this buffer: the shop's addresses count from one base, the other two
    // overlays' from a lower one. Their areas must not overlap. The last word written ends at byte
    // 200760, so the size leaves room behind it.
    kq::test::Bytes out(202920, 0);
    // Stores the low byte first and checks no bounds. Callers subtract the overlay's base from an
    // address to get the file offset.
    auto put_u32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    constexpr std::uint32_t shop = 0x80080800;
    constexpr std::uint32_t low = 0x80052ae0;  // the battle overlay's and STD_REL.BIN's base
    for (std::uint32_t grid = 0; grid < 2; ++grid) {
        const std::uint32_t rows = 0x80087000 + 0x40 * grid;
        // Fills entries 4 and 5 of a pointer table. For grid 0 the word at file offset 0x7e1c
        // receives 0x80087000, which is offset 0x6800.
        put_u32(0x8008860c + 4 * (4 + grid) - shop, rows);
        for (std::uint32_t r = 0; r < 9; ++r) {
            // Nine pointers take 36 of the 0x40 bytes between row tables. Each text has 16 bytes
            // and uses ten, so zeros follow it; the second grid's texts start at index 9.
            const std::uint32_t text = 0x80087100 + 16 * (9 * grid + r);
            put_u32(rows + 4 * r - shop, text);
            for (std::uint32_t c = 0; c < 10; ++c) out[text + c - shop] = static_cast<std::uint8_t>(0x82 + (c & 1));
        }
    }
    // Seven names, 16 bytes apart in the letters written below. No zero separates them, so each
    // runs on to byte 0x100: name 0 starts with A, name 1 with Q.
    for (std::uint32_t i = 0; i < 7; ++i) put_u32(0x8007b438 + 4 * i - low, low + 16 * i);
    // These 23 pointers lead to slots of 32 bytes from 0x100 to 0x3e0, which stay zero.
    for (std::uint32_t i = 0; i < 23; ++i) put_u32(0x80083abc + 4 * i - low, low + 0x100 + 32 * i);
    for (std::size_t i = 0; i < 0x100; ++i) out[i] = static_cast<std::uint8_t>('A' + i % 26);
    return out;
}

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", argv[0]);
        return 1;
    }
    const std::filesystem::path out = argv[1];
    std::filesystem::create_directories(out);

    // The table and the text put in below, at 0x80134860 and 0x80135914, both fall in the 0x1c000
    // bytes from 0x80120000.
    kq::test::ExeBuilder exe(0x80120000, 0x1c000, 0x8013b000);
    std::vector<std::string> strings;
    for (int i = 0; i < 23; ++i) strings.push_back("day " + std::to_string(i));
    exe.put_string_table(0x80134860, strings);
    exe.put(0x80135914, std::string("PAUSE"));
    write(out / "exe.bin", exe.build());

    // At 2048 data bytes a sector, the 68-byte file fits in one and the 3000-byte file needs two,
    // the second partly filled. The added folder stays empty.
    auto disc = kq::test::DiscBuilder()
                    .add_file("/SYSTEM.CNF", kq::test::Bytes(68, 'S'))
                    .add_file("/CHDAT/ALLTIM.TIM", kq::test::Bytes(3000, 'T'))
                    .add_dir("/SOUND/VHB")
                    .build();
    write(out / "disc.bin", disc.image);

    auto save = kq::save::to_json(kq::test::populated_save());
    // On failure the executable and disc seeds are already on disk, and none of the later ones are
    // written.
    if (!save) {
        std::fprintf(stderr, "%s\n", save.error().message.c_str());
        return 1;
    }
    write(out / "save.json", *save);
    write_tims(out / "tim");
    write_tmds(out / "tmd");

    // The font carries both songs in its sequence table; the first is also written alone as
    // song.seq below.
    const auto font = kq::test::opening_bank().vhb(
        kq::test::build_sequence_table({kq::test::opening_song(), kq::test::chord_song(30)}));
    std::filesystem::create_directories(out / "sound");
    write(out / "sound" / "font.vhb", font);
    write(out / "sound" / "song.seq", kq::test::opening_song());
    write_scripts(out / "script");
    write_texts(out / "text");
    kq::test::ExeBuilder font_exe;
    kq::test::put_font(font_exe, kq::test::synthetic_font());
    write(out / "font_exe.bin", font_exe.build());
    write(out / "overlay.bin", overlay_seed());
    write(out / "kar_rel.bin", kq::test::curling_images().overlay.image());
    write(out / "fish_rel.bin", kq::test::fishing_images().overlay.image());
    write_creatures(out);
    write_maps(out / "map");
    write_effects(out / "efe");

    kq::test::StrSpec movie;
    movie.width = 32;
    movie.height = 32;
    for (unsigned f = 0; f < 3; ++f) {
        // The pictures must have the size set in the movie above. The second argument runs 2, 3,
        // 2, so both values occur in one stream.
        movie.frames.push_back(kq::test::encode_mdec_frame(kq::test::test_picture(32, 32, f), 2 + f % 2, 2));
    }
    movie.pcm = kq::test::test_tone(37800, 2, 0.05);
    std::filesystem::create_directories(out / "movie");
    write(out / "movie" / "movie.str", kq::test::str_file_bytes(kq::test::build_str_stream(movie)));

    // Width 40 and height 24 as little-endian 16-bit values, which must match the picture encoded
    // next. Neither is a multiple of the 16-pixel macroblock, so unlike in the movie the right and
    // bottom blocks are only half covered.
    kq::test::Bytes frame = {40, 0, 24, 0};
    const auto bits = kq::test::encode_mdec_frame(kq::test::test_picture(40, 24, 1), 3, 4);
    frame.insert(frame.end(), bits.begin(), bits.end());
    write(out / "movie" / "frame.bin", frame);
    return 0;
}
