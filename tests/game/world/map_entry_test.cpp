// Map entry on the test disc's map 15: placements, the camera, the background,
// the NPC models and their slots, and the failures that end an entry.

#include "game/world/map_entry.hpp"

#include <gtest/gtest.h>

#include "formats/psx/tim.hpp"
#include "game/test_disc_data.hpp"
#include "game/world/world.hpp"
#include "support/error_text.hpp"

namespace kq::world {
namespace {

using scene_view::MapScene;
using test::error_of;

// Enters a map from a disc built in memory and checks the scene and field that come back. SetUp
// loads the standard disc; a test that needs other map contents builds its own disc and calls
// load() again, which replaces the whole data set. enter() then runs the entry against that data,
// which also carries state from one entry to the next: the switch that places NPCs and the
// placement waiting from a save. Entries that place NPCs print a line for each, so those tests
// capture stdout around the call.
struct MapEntry : ::testing::Test {
    void SetUp() override { load(test::test_disc_builder()); }
    void load(const test::DiscBuilder& disc) {
        auto loaded = test::load_test_disc_data(disc);
        ASSERT_TRUE(loaded) << loaded.error().message;
        // Replaces every earlier setting in data, so whole_npc_table and the pending values must
        // be set after load(), not before. If loading fails, the ASSERT leaves only this helper
        // and the old data stays.
        data.emplace(std::move(*loaded));
    }
    Result<EnteredMap> enter(MapRequest request) { return enter_map(*data, request); }

    std::optional<main::GameData> data;
};

// The slot must hold a model, as it is dereferenced without a check. Slot 0 is the tamer, 1 the
// partner, and NPC n has slot 2 + n.
gte::Vec3 position_of(const MapScene& scene, std::size_t slot) { return scene.models[slot]->position; }

TEST_F(MapEntry, ATamerAndAPartnerAtTheExitOverTheMapsPictureAndField) {
    auto entered = enter({.map_id = 15, .exit = 0});
    ASSERT_TRUE(entered) << entered.error().message;
    const MapScene& scene = entered->scene;
    EXPECT_EQ(scene.map_id, 15);
    EXPECT_EQ(scene.map_path, "/MAP/MAP2/TEST.MAP");
    ASSERT_TRUE(scene.models[0] && scene.models[1]);
    EXPECT_EQ(scene.models[0]->kind_row.name, "BOY");
    EXPECT_EQ(scene.models[1]->kind_row.name, "VELK");
    EXPECT_EQ(position_of(scene, 0), (gte::Vec3{300, 0, 500}));
    EXPECT_EQ(scene.models[0]->heading, 0);
    EXPECT_EQ(position_of(scene, 1), (gte::Vec3{300, 0, 700})) << "200 along heading 0's quadrant";
    EXPECT_EQ(scene.models[1]->heading, 2048);
    EXPECT_EQ(scene.models[0]->model.player.poses[0].translation, (gte::Vec3{300, 0, 500})) << "placed and idle";
    // The tamer stands on the reference point: the scroll centres it, 32 into
    // the 384-wide picture, and the 128-high picture does not scroll.
    EXPECT_EQ(scene.scroll, (std::array<std::uint32_t, 2>{32, 0}));
    EXPECT_EQ(scene.view_heading, 0) << "the camera looks along +z: facing back toward it is heading 0";
    // The cell's first number grows with x and its second falls as z grows: (300, 500) gives {53,
    // 44}, while (-100, 150) in a later test gives {48, 48}. Start and previous agree because no
    // step has been taken yet.
    EXPECT_EQ(scene.tamer_path.start, (save::Cell{53, 44}));
    EXPECT_EQ(scene.tamer_path.previous, (save::Cell{53, 44}));
    EXPECT_EQ(entered->field.collision, test::test_disc_map_collision());
    // Exit 9 is the last of the ten, so reading it correctly shows that the records before it were
    // stepped over at the right size.
    EXPECT_EQ(entered->field.exits[9].z, -400);
    EXPECT_EQ(entered->field.exits[9].sixth, 9);
    // Without --npcs the table is read but nobody is placed.
    EXPECT_EQ(scene.npc_records.size(), 4u);
    for (std::size_t slot = 2; slot < 10; ++slot) EXPECT_FALSE(scene.models[slot]) << slot;
    for (const auto& npc : scene.npc_slots) EXPECT_FALSE(npc.loaded());
    EXPECT_TRUE(scene.doors.empty());
}

TEST_F(MapEntry, TheStartingPaletteFollowsTheHour) {
    // Palette and kind are checked apart because they do not run together: hours 8 and 22 share
    // palette 0 but have kinds 2 and 1.
    const struct {
        std::int16_t hour;
        std::uint32_t palette;
        std::uint8_t kind;
    } cases[] = {{8, 0, 2}, {17, 1, 0}, {22, 0, 1}};  // night wants a third palette the map lacks
    for (const auto& c : cases) {
        auto entered = enter({.map_id = 15, .exit = 0, .hour = c.hour});
        ASSERT_TRUE(entered) << entered.error().message;
        EXPECT_EQ(entered->scene.palette, c.palette) << c.hour;
        EXPECT_EQ(entered->scene.map_kind, c.kind) << c.hour;
        EXPECT_EQ(entered->scene.time_of_day.phase, c.kind) << c.hour;
        const test::RgbaPicture picture = test::test_disc_map_picture(c.palette);
        // Sizes must agree before the loop below uses one index for both pictures.
        ASSERT_EQ(entered->scene.background.size(), std::size_t{picture.width} * picture.height);
        // Stops at the first differing pixel, so a wrong picture gives one failure and not up to
        // 384 * 128 = 49152 of them.
        bool same = true;
        for (std::size_t i = 0; i < entered->scene.background.size() && same; ++i) {
            const auto rgba = tim::color_to_rgba(static_cast<std::uint16_t>(entered->scene.background[i]));
            const std::uint8_t alpha = picture.rgba[4 * i + 3];
            // A transparent pixel of the expected picture must be exactly 0 in the background. Any
            // other is converted from its 16-bit colour and compared as four RGBA bytes.
            same = alpha == 0 ? entered->scene.background[i] == 0
                              : std::equal(rgba.begin(), rgba.end(), picture.rgba.begin() + 4 * i);
        }
        EXPECT_TRUE(same) << "the background in palette " << c.palette;
        // The palette waits for the palette system, and the objects drawn in
        // it find it in VRAM row 480 already.
        ASSERT_TRUE(entered->scene.pending_palette);
        EXPECT_EQ(*entered->scene.pending_palette, entered->scene.palettes[c.palette]);
        for (std::uint32_t x = 0; x < 256; ++x) {
            EXPECT_EQ(entered->scene.vram.pixel(x, 480), entered->scene.palettes[c.palette][x]) << x;
        }
    }
}

// The picture as palette indices, the map's images over the data set's VRAM,
// its objects and its lights.
TEST_F(MapEntry, WhatTheMapsPictureIsMadeFrom) {
    test::MapParts parts = test::test_disc_map_parts();
    // Set before the disc is built, since the map file is made from these parts. The colours are
    // 16-bit here and one byte each in the scene: 0x101 arrives as 1, 0x202 as 2 and 0x303 as 3.
    parts.setup.lights[1] = test::LightParts{{10, -20, 30}, {0x101, 0x202, 0x303}};
    load(test::test_disc_with_map(parts));
    auto entered = enter({.map_id = 15, .exit = 0});
    ASSERT_TRUE(entered) << entered.error().message;
    const MapScene& scene = entered->scene;
    ASSERT_EQ(scene.background_indices.size(), std::size_t{384} * 128);
    EXPECT_EQ(scene.background_indices[0], 1) << "cell 0's top-left block";
    // Row 64, column 383: the last column of the 384-wide picture, on the first row of its lower
    // half.
    EXPECT_EQ(scene.background_indices[64 * 384 + 383], 8) << "cell 2's bottom-right block";
    // Row 0, column 200. The three cells are 128 wide, so this falls in the middle one, columns
    // 128 to 255; -1 marks a pixel without a palette index, as 0 is an index itself.
    EXPECT_EQ(scene.background_indices[200], -1) << "the empty middle cell";
    EXPECT_TRUE(scene.has_images);
    ASSERT_TRUE(scene.objects);
    EXPECT_EQ(scene.objects->images.size(), 2u);
    EXPECT_EQ(scene.objects->placements.size(), 2u);
    EXPECT_EQ(scene.vram.pixel(1, 484), test::kTestDiscObjectColour) << "the image's CLUT";
    // Two 8-bit texels share one 16-bit VRAM pixel, so index 1 twice reads as 0x0101.
    EXPECT_EQ(scene.vram.pixel(384, 0), 0x0101) << "the image's first texels, index 1 twice";
    // Elsewhere the data set's VRAM shows through.
    std::size_t differ = 0;
    std::size_t drawn = 0;
    for (std::uint32_t y = 0; y < vram::kHeight; ++y) {
        // Leaves out what the entry itself writes: the map palette's row 480, the image CLUT's row
        // 484 and, below, the texels in columns 384 to 415 of the first 16 rows.
        if (y == 480 || y == 484) continue;
        for (std::uint32_t x = 0; x < vram::kWidth; ++x) {
            if (x >= 384 && x < 416 && y < 16) continue;
            differ += scene.vram.pixel(x, y) != data->vram.pixel(x, y) ? 1 : 0;
            // Counts pixels that are not 0 in the data set's VRAM. Without it, two blank VRAMs
            // would also pass with no difference.
            drawn += data->vram.pixel(x, y) != 0 ? 1 : 0;
        }
    }
    EXPECT_EQ(differ, 0u);
    EXPECT_GT(drawn, 0u);
    EXPECT_EQ(scene.lights.lights[1], (lights::LightSource{10, -20, 30, 1, 2, 3}));
    EXPECT_EQ(scene.lights.lights[0], lights::LightSource{});
    EXPECT_FALSE(scene.lights.fixed_rig);
}

TEST_F(MapEntry, ASavesPlacementWinsOnceAndTheNextEntryUsesTheExit) {
    save::TamerPath path;
    path.start = {1, 2};
    path.count = 3;
    // The tamer's position and heading come first, then the partner's. Neither position belongs to
    // exit 2, so the checks can tell which source won.
    data->pending_placement = main::PendingPlacement{{{1000, 0, -400}, 3072}, {{1200, 0, -400}, 1024}};
    data->pending_tamer_path = path;
    auto first = enter({.map_id = 15, .exit = 2});
    ASSERT_TRUE(first) << first.error().message;
    EXPECT_EQ(position_of(first->scene, 0), (gte::Vec3{1000, 0, -400}));
    EXPECT_EQ(first->scene.models[0]->heading, 3072);
    EXPECT_EQ(position_of(first->scene, 1), (gte::Vec3{1200, 0, -400}));
    EXPECT_EQ(first->scene.tamer_path, path);
    // Both pending values are used up by the entry that succeeds; left in place, they would
    // override the exit of the next map too.
    EXPECT_FALSE(data->pending_placement);
    EXPECT_FALSE(data->pending_tamer_path);
    auto second = enter({.map_id = 15, .exit = 2});
    ASSERT_TRUE(second) << second.error().message;
    // The same request as before now gives exit 2's own point, and the path starts again with a
    // count of 0.
    EXPECT_EQ(position_of(second->scene, 0), (gte::Vec3{300, 0, 300}));
    EXPECT_EQ(second->scene.tamer_path.count, 0u);
}

TEST_F(MapEntry, AFailedEntryKeepsTheSavesPlacementForTheNextOne) {
    data->pending_placement = main::PendingPlacement{{{1000, 0, -400}, 0}, {{1200, 0, -400}, 0}};
    // The exit is checked even though the waiting placement would have overridden its position.
    // The failure must not use the placement up, or a corrected second try would lose it.
    EXPECT_EQ(error_of(enter({.map_id = 15, .exit = 10})), "exit must be 0..9");
    EXPECT_TRUE(data->pending_placement);
}

TEST_F(MapEntry, TheTamerAtAPointAndThePartnerAtAPixel) {
    // The two numbers are x and z, with y staying 0. The partner follows 200 along x, -100 + 200 =
    // 100, whereas exit 0 by itself puts it 200 along z.
    auto at = enter({.map_id = 15, .exit = 0, .tamer_at = std::array<std::int32_t, 2>{-100, 150}});
    ASSERT_TRUE(at) << at.error().message;
    EXPECT_EQ(position_of(at->scene, 0), (gte::Vec3{-100, 0, 150}));
    EXPECT_EQ(position_of(at->scene, 1), (gte::Vec3{100, 0, 150}));
    EXPECT_EQ(at->scene.tamer_path.start, (save::Cell{48, 48}));
    EXPECT_EQ(at->scene.tamer_path.previous, (save::Cell{48, 48}));

    // The background's centre pixel sees the camera's reference point.
    auto seen = enter({.map_id = 15, .exit = 0, .partner_pixel = map::Vec2d{192, 64}});
    ASSERT_TRUE(seen) << seen.error().message;
    EXPECT_EQ(position_of(seen->scene, 1), (gte::Vec3{300, 0, 500}));
    EXPECT_EQ(seen->scene.models[1]->heading, 2048) << "the heading stays the exit's";
    // Far above the centre the ray goes over the horizon.
    EXPECT_EQ(error_of(enter({.map_id = 15, .exit = 0, .partner_pixel = map::Vec2d{192, -400}})),
              "that pixel does not see the ground");
}

TEST_F(MapEntry, FailuresEndTheEntryWithTheirMessages) {
    EXPECT_EQ(error_of(enter({.map_id = 15, .exit = 10})), "exit must be 0..9");
    EXPECT_EQ(error_of(enter({.map_id = 3, .exit = 0})), "map ID 3 is unassigned in the table");
    // The table's 255 entries are numbered 0 to 254, so 255 is the first number outside.
    EXPECT_EQ(error_of(enter({.map_id = 255, .exit = 0})), "map ID 255 outside the 255-entry table");
}

TEST_F(MapEntry, WithTheWholeTableEveryNpcIsPlacedAndItsSlotLoaded) {
    data->whole_npc_table = true;
    testing::internal::CaptureStdout();
    auto entered = enter({.map_id = 15, .exit = 0});
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(entered) << entered.error().message;
    EXPECT_EQ(out,
              "NPC 0: 1 at (100, 0, 300), script 21, AI 0\n"
              "NPC 1: 2 at (-200, 0, 600), script 22, AI 1\n"
              "NPC 2: 1 at (500, 0, 200), script 23, AI 2\n"
              "NPC 3: 153 at (-100, 0, 500), script 24, AI 0\n");
    const MapScene& scene = entered->scene;
    // Each type is listed once, in the order first met: the NPCs are of types 1, 2, 1 and 153, and
    // NPC 2 adds nothing.
    EXPECT_EQ(scene.npc_model_types, (std::vector<std::uint8_t>{1, 2, 153}));
    ASSERT_TRUE(scene.models[3]);
    EXPECT_EQ(scene.models[3]->kind_row.name, "NPC2");
    EXPECT_EQ(scene.models[4]->heading, 2048);
    // NPC 2 has a model of its own in slot 2 + 2 = 4, with its own position, although it shares
    // type 1 with NPC 0.
    EXPECT_EQ(position_of(scene, 4), (gte::Vec3{500, 0, 200}));
    EXPECT_EQ(scene.npc_slots[1].code(), 22);
    EXPECT_EQ(scene.npc_slots[1].type, 2);
    EXPECT_TRUE(scene.npc_slots[2].loaded());
    EXPECT_EQ(scene.npc_slots[3].type, 153);
    EXPECT_EQ(scene.npc_slots[3].code(), 24);
    // The table has four records, 0 to 3, so the fifth slot stays empty.
    EXPECT_FALSE(scene.npc_slots[4].loaded());
}

// Swaps the entity section for one with these NPCs and keeps the standard exits. A given count
// goes into the table in place of the real number of records, so a test can make the two disagree.
test::MapParts map_with_npcs(std::vector<test::NpcParts> npcs, std::optional<std::int16_t> count = std::nullopt) {
    test::MapParts parts = test::test_disc_map_parts();
    parts.entities = test::entity_section(test::test_disc_map_exits(), npcs, count);
    return parts;
}

TEST_F(MapEntry, ASixthNpcTypeFindsNoModelSlot) {
    std::vector<test::NpcParts> npcs;
    // There is room for five types. Type 6, NPC 5, comes when the list is full; type 3 comes back
    // as NPC 6 and must still be placed, so a refused NPC does not end the loop.
    for (const std::int16_t type : {1, 2, 3, 4, 5, 6, 3}) {
        npcs.push_back(test::test_disc_npc(type, {static_cast<std::int16_t>(100 * type), 0, 0}, 0, type, 0));
    }
    load(test::test_disc_with_map(map_with_npcs(npcs)));
    data->whole_npc_table = true;
    testing::internal::CaptureStdout();
    auto entered = enter({.map_id = 15, .exit = 0});
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(entered) << entered.error().message;
    EXPECT_NE(out.find("NPC 4: 5 at (500, 0, 0), script 5, AI 0\n"), std::string::npos) << out;
    EXPECT_NE(out.find("NPC 5 (6): no free model slot\n"), std::string::npos) << out;
    EXPECT_NE(out.find("NPC 6: 3 at (300, 0, 0), script 3, AI 0\n"), std::string::npos) << out;
    MapScene& scene = entered->scene;
    EXPECT_EQ(scene.npc_model_types, (std::vector<std::uint8_t>{1, 2, 3, 4, 5}));
    EXPECT_FALSE(scene.models[7]) << "NPC 5 has no model";
    EXPECT_FALSE(scene.npc_slots[5].loaded());
    ASSERT_TRUE(scene.models[8]) << "NPC 6 shares its type's model slot";

    // The arguments are the type and then the slot. A full type list is an error, while the two
    // mismatches below are a plain false: the caller asked for something the map's records do not
    // hold.
    EXPECT_EQ(error_of(load_npc_slot(*data, scene, 6, 5)), "NPC slot 5: no free model slot");
    EXPECT_EQ(load_npc_slot(*data, scene, 1, 5), false) << "the record of slot 5 is of type 6";
    EXPECT_EQ(load_npc_slot(*data, scene, 6, 7), false) << "no record in slot 7";
    // Removes the model placed on entry, so that finding one afterwards proves the reload put it
    // there. Type 3 is already listed, so the full list does not stand in its way.
    scene.models[8].reset();
    EXPECT_EQ(load_npc_slot(*data, scene, 3, 6), true);
    EXPECT_TRUE(scene.models[8]);
    EXPECT_TRUE(scene.npc_slots[6].loaded());
}

TEST_F(MapEntry, ANpcWithoutAModelFileIsSkippedWithItsMessage) {
    load(test::test_disc_with_map(map_with_npcs({test::test_disc_npc(9, {0, 0, 0}, 0, 40, 0)})));
    data->whole_npc_table = true;
    testing::internal::CaptureStdout();
    auto entered = enter({.map_id = 15, .exit = 0});
    const std::string out = testing::internal::GetCapturedStdout();
    // A missing model costs only that NPC: the entry succeeds, prints the reason and leaves model
    // slot 2 empty.
    ASSERT_TRUE(entered) << entered.error().message;
    EXPECT_EQ(out, "NPC 0 (9): disc file /CHDAT/MMD0/T9.MMD not found\n");
    EXPECT_FALSE(entered->scene.models[2]);
}

TEST_F(MapEntry, ATruncatedNpcTableFailsTheEntryEvenWithoutTheSwitch) {
    // A count of two with one record, and the file ending 40 bytes into the
    // second (the collision section, which follows, cut away).
    test::Bytes map = test::build_map(map_with_npcs({test::test_disc_npc(1, {0, 0, 0}, 0, 40, 0)}, 2));
    // Taking off the 10000 collision bytes would end the file right after the first record. The 40
    // bytes added back are the start of the collision data, read as the beginning of the second
    // record.
    map.resize(map.size() - 10000 + 40);
    load(test::test_disc_with_map(map));
    // whole_npc_table is off here, so the error shows that the table is parsed whether or not its
    // NPCs are placed.
    EXPECT_EQ(error_of(enter({.map_id = 15, .exit = 0})), "MAP NPC table is truncated");
}

TEST(PackCountCode, TheTexturePlacementOfEachNpcModelSlot) {
    // For 0 to 4 the CLUT goes up by one each time and the page by one every second slot, with odd
    // slots at v 128: slot 3 has page 22 + 1 = 23 and CLUT 0x7a02 + 3 = 0x7a05. A number past 4,
    // here 9, gets slot 4's placement.
    const struct {
        std::uint64_t n;
        std::uint16_t page, clut;
        std::uint8_t v;
    } cases[] = {{0, 22, 0x7a02, 0},   {1, 22, 0x7a03, 128}, {2, 23, 0x7a04, 0},
                 {3, 23, 0x7a05, 128}, {4, 24, 0x7a06, 0},   {9, 24, 0x7a06, 0}};
    for (const auto& c : cases) {
        const zendrak::TexturePlacement placement{pack_count_code(c.n)};
        EXPECT_EQ(placement.page(), c.page) << c.n;
        EXPECT_EQ(placement.clut(), c.clut) << c.n;
        EXPECT_EQ(placement.u_offset(), 0) << c.n;
        EXPECT_EQ(placement.v_offset(), c.v) << c.n;
    }
    // Compares the whole word, so bits that the getters above do not show are checked too: page 23
    // lowest, the CLUT from bit 16, and 3 << 47, which sets bits 47 and 48.
    EXPECT_EQ(pack_count_code(3), 23u | (0x7a05ull << 16) | (3ull << 47));
}

}  // namespace
}  // namespace kq::world
