/*
 * Builds test discs and boot executables in memory, loads them through load_game_data and compares
 * the data set with what the builders planted. The complete disc comes first, then the plantable
 * tables, the partner's name, the order and wording of failures, recognition of the executable by
 * its tables, and damaged optional parts. The last test plants values on top of that disc, in
 * tables, overlays and texel pages, and looks for them by address, field and sign. The executable
 * goes to the loader apart from the image, so a test that changes it must hand over the changed
 * bytes itself. The table planter is state shared by the whole process, so the test that sets it
 * also clears it.
 */
#include "game/main/game_data.hpp"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

#include "disc/index.hpp"
#include "formats/psx/tim.hpp"
#include "formats/script/bubble.hpp"
#include "formats/text/text.hpp"
#include "game/main/disc_files.hpp"
#include "game/main/overlay_files.hpp"
#include "support/efe_builder.hpp"
#include "support/exe_builder.hpp"
#include "support/font_builder.hpp"
#include "support/math_tables_builder.hpp"
#include "support/test_disc.hpp"
#include "support/test_disc_bubble.hpp"
#include "support/test_disc_chest.hpp"
#include "support/test_disc_field_hud.hpp"
#include "support/test_disc_glow.hpp"
#include "support/test_disc_hud.hpp"
#include "support/test_disc_menu.hpp"
#include "support/test_disc_shop.hpp"
#include "support/test_disc_story.hpp"
#include "support/test_disc_training.hpp"
#include "support/test_layouts.hpp"
#include "support/tim_builder.hpp"
#include "support/vab_builder.hpp"

namespace kq::main {
namespace {

using test::Bytes;

// Registering the layout comes before the load and takes the very bytes the load will get, so an
// executable that a test has changed is registered as it stands. An image that does not open comes
// back as the same kind of error as a failed load, and callers have one result to check.
Result<GameData> load_disc(const Bytes& image, const Bytes& exe, std::string_view partner = "VELK") {
    test::register_test_layout(exe);
    auto opened = test::open_bytes(image);
    if (!opened) return std::unexpected(opened.error());
    return load_game_data(std::move(*opened), exe, partner);
}

// The unchanged disc with the executable that belongs to it. The default name leads to creature
// type kTestDiscCreatureType, which the tests expect as the partner.
Result<GameData> load_test_disc(std::string_view partner = "VELK") {
    return load_disc(test::build_test_disc(), test::test_disc_boot_exe(), partner);
}

// Bytes of the characters alone, with no closing zero, so an equality against a loaded text also
// shows that the reader cut it at the right place.
Bytes text(std::string_view t) { return Bytes(t.begin(), t.end()); }

// A run of rising bytes, so that an expected entry can be worked out from its offset. The sum
// wraps at 256: counting(174, 0x80) holds 0x2b at offset 171, since 128 + 171 = 299 and 299 - 256
// = 43.
Bytes counting(std::size_t n, std::uint8_t seed) {
    Bytes out(n);
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(seed + i);
    return out;
}

// The test models are told apart by the x of their first vertex. at() throws on a model without
// objects or vertices, so an empty model ends the test instead of being read past its end.
std::int16_t first_vertex_x(const model::TmdModel& model) { return model.objects.at(0).vertices.at(0).x; }

// One load of the unchanged disc, looked at from the executable's tables through the overlays to
// the disc's files. An ASSERT stands where later lines would otherwise use a null pointer, an
// empty optional or a wrong count.
TEST(GameData, KeepsEveryTableOfTheCompleteTestDisc) {
    auto loaded = load_test_disc();
    ASSERT_TRUE(loaded) << loaded.error().message;
    GameData& data = *loaded;

    // The executable's tables: the planted values, each from its own address.
    EXPECT_EQ(data.creature_types.size(), 180u);
    EXPECT_EQ(data.partner_type, test::kTestDiscCreatureType);
    EXPECT_TRUE(
        std::ranges::any_of(data.map_table.entries, [](const auto& e) { return e.map_id == test::kTestDiscMapId; }));
    EXPECT_EQ(data.font.codes, test::synthetic_font().codes);
    EXPECT_EQ(data.start_tables.cup_schedule[179], static_cast<std::uint8_t>(3 + 179));
    // Record 23 is planted and record 22 is expected to be zero, so a table read one record too
    // late or too early does not pass.
    EXPECT_EQ(data.door_records[23].models[0], 7);
    EXPECT_EQ(data.door_records[23].x[0], -300);
    EXPECT_EQ(data.door_records[22].models[0], 0);
    // The 66 bytes run from 1 to 66. The kept table is copied into Bytes because the two sides
    // must have the same type to be compared, and the comparison then covers the length too.
    EXPECT_EQ(Bytes(data.kind_size_table.begin(), data.kind_size_table.end()), counting(66, 1));
    EXPECT_EQ(data.pause_caption, test::test_disc_pause_caption());
    EXPECT_EQ(data.item_box_tables.names, test::synthetic_font().item_names);
    EXPECT_TRUE(data.item_box_tables.items.empty());
    EXPECT_EQ(data.battle_item_table[23], 1023);
    EXPECT_EQ(Bytes(data.battle_loop_table.begin(), data.battle_loop_table.end()), counting(8, 0x50));
    EXPECT_EQ(data.combat_table[2], 0x33333333u);
    EXPECT_EQ(Bytes(data.flee_bubble.begin(), data.flee_bubble.end()), counting(10, 0x60));
    EXPECT_EQ(Bytes(data.partner_label_text.begin(), data.partner_label_text.end()), text("Partner label text!"));
    EXPECT_EQ(data.start_texts[0], text("Start text1"));
    // 33 letters with nothing cut off: the comparison takes in the length, so a text that is kept
    // too short or too long fails as well.
    EXPECT_EQ(data.start_texts[2], Bytes(33, 'c'));
    EXPECT_EQ(data.sine_table, test::synthetic_sine_table());
    EXPECT_EQ(data.math_tables.atan, test::synthetic_math_tables().atan);
    // Built from the same block and section counts as the disc, so it serves as the expected value
    // for the two executable tables here and for the VL and VB files further down.
    const vab::SoundData sound = test::marked_sound_data(test::kTestDiscVoiceBlocks, test::kTestDiscBattleSections);
    EXPECT_EQ(data.sound.voice_block_table, sound.voice_block_table);
    EXPECT_EQ(data.sound.battle_section_table, sound.battle_section_table);

    // The tables of structured readers, and those of the overlays: each holds
    // the values planted at its own address (EachKeptTableHoldsTheValuesPlantedAtItsAddress).

    // The overlays.
    const Bytes battle_overlay = test::test_disc_battle_overlay();
    EXPECT_EQ(data.naming_tables.grids[1].size(), naming::kGridRows);
    EXPECT_EQ(data.shop_tables.values[62], 562);
    EXPECT_EQ(data.tournament_tables.head_words[23], 723);
    EXPECT_EQ(data.bracket_tables.cup_files[22], "/STD/CUP22.BIN");
    // A comparison with an empty layer shows that something was drawn, not that the glyphs are
    // right.
    EXPECT_NE(data.exe_text_image, font::TextLayer{});
    EXPECT_EQ(data.command_names.at(6), text("Yell"));
    // The models are optional, so presence is asserted before the vertex is read. The mark differs
    // with i, which ties each model to its own offset in the overlay.
    for (std::size_t i = 0; i < 4; ++i) {
        ASSERT_TRUE(data.battle_models[i]) << i;
        EXPECT_EQ(first_vertex_x(*data.battle_models[i]), test::test_disc_battle_model_base(i));
    }
    // The head is a plain copy of the overlay's first 3360 bytes, compared byte for byte.
    EXPECT_EQ(data.battle_overlay_head, Bytes(battle_overlay.begin(), battle_overlay.begin() + 3360));

    // The disc's files.
    EXPECT_EQ(data.sound.vl_all, sound.vl_all);
    EXPECT_EQ(data.sound.vb_all, sound.vb_all);
    ASSERT_NE(data.fa_all, nullptr);
    EXPECT_FALSE(data.fa_all->empty());
    // Partner type 1: voice block 1 in slot 3, battle section 1 (mark 101) in
    // slot 4; then SS, SL and SB; the load's stores are no changes.
    const std::pair<std::uint8_t, std::uint8_t> banks[] = {{3, 1},
                                                           {4, 101},
                                                           {0, test::kTestDiscFixedBankMarks[0]},
                                                           {1, test::kTestDiscFixedBankMarks[1]},
                                                           {8, test::kTestDiscFixedBankMarks[2]}};
    // find gives a null pointer for a slot without a bank, hence the ASSERT before the volume is
    // read. The master volume carries the mark of the bank that was loaded into the slot.
    for (const auto& [slot, mark] : banks) {
        ASSERT_NE(data.sound.bank_list.find(slot), nullptr) << int(slot);
        EXPECT_EQ(data.sound.bank_list.find(slot)->master_volume, mark) << int(slot);
    }
    // With the five slots above all found, a count of five leaves no room for a further bank or
    // for one stored twice.
    EXPECT_EQ(data.sound.bank_list.entries.size(), 5u);
    EXPECT_EQ(data.sound.bank_list.change_counter, 0u);

    // The base Vram holds ETCTIM_E.BIN alone (its images, the shop's, the
    // battle HUD's and the command window's sprites, the iris); each model's
    // Vram adds its own TIM.
    const auto& [etc_a, etc_b] = test::kTestDiscEtctimImages;
    const auto& tama = test::kTestDiscTamaImage;
    const auto& iwa = test::kTestDiscIwaImage;
    // The expected picture is painted by hand on an empty Vram: the plain images first, row by row
    // at y * kWidth + x, then the sprites through the helpers that the test disc shares. A sprite
    // newly added to ETCTIM_E.BIN has to be painted here too, or the comparison of the whole
    // picture fails.
    vram::Vram base = vram::new_vram();
    for (const auto& image : test::kTestDiscEtctimImages) {
        for (std::uint32_t y = image.y; y < image.y + image.h; ++y) {
            for (std::uint32_t x = image.x; x < image.x + image.w; ++x)
                base.pixels()[y * vram::kWidth + x] = image.colour;
        }
    }
    test::put_test_disc_shop_sprites(base);
    test::put_test_disc_hud_sprites(base);
    test::put_test_disc_field_hud_sprites(base);
    test::put_test_disc_menu_sprites(base);
    test::put_test_disc_iris(base);
    test::put_test_disc_chest_texels(base);
    test::put_test_disc_balloon_texels(base);
    test::put_test_disc_glow_texels(base);
    // The comparison covers the whole picture, so texels of a model's own TIM that had leaked into
    // the base would fail here, wherever they lie.
    EXPECT_TRUE(data.vram == base);
    EXPECT_EQ(data.vram.pixel(etc_b.x, etc_b.y), etc_b.colour);
    // Each of the two models shows its own image and a zero where the other's would be, so neither
    // TIM was loaded into a Vram that both use. The last check finds an ETCTIM_E.BIN image beside
    // IWA's own, which shows that the model's Vram started from the base.
    EXPECT_EQ(data.tama_model.vram.pixel(tama.x, tama.y), tama.colour);
    EXPECT_EQ(data.tama_model.vram.pixel(iwa.x, iwa.y), 0);
    EXPECT_EQ(data.iwa_model.vram.pixel(iwa.x, iwa.y), iwa.colour);
    EXPECT_EQ(data.iwa_model.vram.pixel(tama.x, tama.y), 0);
    EXPECT_EQ(data.iwa_model.vram.pixel(etc_a.x, etc_a.y), etc_a.colour);

    // The order must follow kTestDiscModels, because entry i is compared with the mark of disc
    // model i and the loop runs over that list's length. A model added to the disc's list needs
    // its pointer at the same place here.
    const model::TmdModel* models[] = {&data.tama_model.model, &data.iwa_model.model,  &data.box_models[0],
                                       &data.box_models[1],    &data.gand_model,       &data.abox_model,
                                       &data.listed_models[0], &data.listed_models[1], &data.listed_models[2],
                                       &data.unti_model,       &data.medal_model,      &data.taka_model};
    for (std::size_t i = 0; i < test::kTestDiscModels.size(); ++i) {
        EXPECT_EQ(first_vertex_x(*models[i]), test::test_disc_model_base(i)) << test::kTestDiscModels[i];
    }

    // Effect ids count from 1 while the records count from 0, so record i carries id i + 1. A
    // record is optional and is asserted before its header is read.
    ASSERT_EQ(data.effect_records.size(), test::kTestDiscEffectBlocks);
    for (std::size_t i = 0; i < data.effect_records.size(); ++i) {
        ASSERT_TRUE(data.effect_records[i]) << i;
        EXPECT_EQ(data.effect_records[i]->header.effect_id, static_cast<std::int32_t>(i + 1));
    }
    EXPECT_FALSE(data.all_tim.empty());
    const auto& life = test::kTestDiscLifeImage;
    EXPECT_EQ(data.life_image.width, life.w);
    EXPECT_EQ(data.life_image.height, life.h);
    const auto life_rgba = tim::color_to_rgba(life.colour);
    // The last four bytes are the bottom right pixel, the one that goes missing if the decoded
    // image is cut short. The expected bytes come from the same colour conversion,
    // tim::color_to_rgba.
    EXPECT_EQ(Bytes(data.life_image.rgba.end() - 4, data.life_image.rgba.end()),
              Bytes(life_rgba.begin(), life_rgba.end()));
    EXPECT_EQ(data.map_script, test::test_disc_map_script());
    EXPECT_EQ(data.dg_scripts, test::test_disc_dg_scripts());
    // /TRN_REL.BIN's training texts, each cut at its end.
    for (std::size_t i = 0; i < test::kTestDiscTrainingTexts.size(); ++i) {
        EXPECT_EQ(data.training_tables.texts[i], text::ascii_to_sjis(test::kTestDiscTrainingTexts[i])) << i;
    }

    // Later reads go through the kept image and index.
    EXPECT_EQ(read_disc_file(data, "/scn/maphead0.scn").value(), test::test_disc_map_script());

    // These four are not filled by the load. One of them being set is enough to make the whole
    // condition true and fail the check.
    EXPECT_FALSE(data.tamer_name || data.partner_name || data.pending_placement || data.card_image);
}

// The shop's item records, card table and class prices and the result box's
// window colours have no place on the disc yet: the load leaves them empty unless a program plants its own.
TEST(GameData, ThePlantedTablesComeAfterTheLoad) {
    // Loaded before the planter is set, this is the baseline: it shows the tables empty and later
    // gives the names that planting has to leave alone.
    auto plain = load_test_disc();
    ASSERT_TRUE(plain) << plain.error().message;
    EXPECT_TRUE(plain->item_box_tables.items.empty());
    EXPECT_TRUE(plain->card_table.empty());
    // The prices are an array of fixed size, so "nothing loaded" shows as five zeros and not as an
    // empty container.
    EXPECT_EQ(plain->card_class_prices, (std::array<std::int32_t, 5>{}));
    EXPECT_TRUE(plain->result_window_colours.empty());

    set_table_planter(test::plant_test_disc_tables);
    auto planted = load_test_disc();
    // The planter is cleared before the first ASSERT. A failing ASSERT leaves the test at once,
    // and a planter still set would then plant its tables into the loads of the tests that follow.
    set_table_planter(nullptr);
    ASSERT_TRUE(planted) << planted.error().message;
    ASSERT_EQ(planted->item_box_tables.items.size(), 128u);
    // Three different fields are looked at in three different items, so a mix-up of fields shows
    // as well as a shift of the table: price in item 0x26, merit price in item 8, discard in item
    // 9.
    EXPECT_EQ(planted->item_box_tables.items[0x26].price, 380);
    EXPECT_EQ(planted->item_box_tables.items[8].merit_price, 8);
    EXPECT_EQ(planted->item_box_tables.items[9].discard, 1);
    EXPECT_EQ(planted->item_box_tables.names, plain->item_box_tables.names);  // the font's, kept
    // Four bytes a card for 66 cards. The class is byte 3 of a card's record, so card 7 has it at
    // 4 * 7 + 3 = 31.
    ASSERT_EQ(planted->card_table.size(), 66u * 4);
    EXPECT_EQ(planted->card_table[4 * 7 + 3], 2);  // card 7 of class 2
    EXPECT_EQ(planted->card_class_prices[4], 2000);
    EXPECT_EQ(planted->result_window_colours, (std::vector<dialogue::Rgb>{{0, 64, 255}, {255, 128, 0}}));
}

// A name is matched without regard to case and a number is taken as the type itself, with or
// without a plus sign. All five spellings must end at the same type.
TEST(GameData, NamesThePartnerByNumberOrByNameInAnyCase) {
    for (const std::string_view name : {"VELK", "velk", "vElK", "1", "+1"}) {
        const auto data = load_test_disc(name);
        ASSERT_TRUE(data) << name << ": " << data.error().message;
        EXPECT_EQ(data->partner_type, test::kTestDiscCreatureType) << name;
    }
    for (const std::string_view name : {"180", "NOBODY"}) {
        const auto data = load_test_disc(name);
        ASSERT_FALSE(data) << name;
        EXPECT_EQ(data.error().message, fmt::format("no zendrak type {} (0..180 or a file name)", name));
    }
}

// A change to the complete disc or its executable, and the message the load ends with.
struct FailureCase {
    const char* what;
    // Null leaves the disc as the builder made it; the same goes for change_exe and the
    // executable.
    std::function<void(test::DiscBuilder&)> change_disc;
    std::function<void(test::ExeBuilder&)> change_exe;
    // Empty marks the case of the broken volume descriptor, whose expected text is worked out in
    // the loop. Other cases spell out the full message, since it is compared for equality.
    std::string message;
};

// The test disc's executable with a change: the same writes as
// test_disc_boot_exe, then `change`.
Bytes changed_exe(const std::function<void(test::ExeBuilder&)>& change) {
    const Bytes original = test::test_disc_boot_exe();
    const exe::PsxExe header = exe::parse_psx_exe(original).value();
    test::ExeBuilder exe;
    // put works with load addresses, so the file's header is left out and the text goes back to
    // the address the header names. The change runs after this copy and therefore wins wherever
    // the two overlap.
    exe.put(header.text_address, std::span(original).subspan(exe::kHeaderSize, header.text_size));
    change(exe);
    return exe.build();
}

// Where a case damages two things, the message that comes out tells which of them is read first.
// Equality of the whole text also shows that the loader adds nothing of its own in front or
// behind.
TEST(GameData, TheFirstFailureEndsTheLoadWithItsMessageUnchanged) {
    const FailureCase cases[] = {
        {"the index", nullptr, nullptr, ""},
        {"a missing ETCTIM_E.BIN comes after every sound file", [](auto& d) { d.remove_file("/ETCDAT/ETCTIM_E.BIN"); },
         nullptr, "disc file /ETCDAT/ETCTIM_E.BIN not found"},
        {"SB.VHB is read before ETCTIM_E.BIN",
         [](auto& d) {
             d.remove_file("/ETCDAT/ETCTIM_E.BIN");
             d.remove_file("/SOUND/VHB/SB.VHB");
         },
         nullptr, "disc file /SOUND/VHB/SB.VHB not found"},
        {"an executable table outside the executable comes before any sound file",
         [](auto& d) { d.remove_file("/SOUND/VHB/ESALL.VHB"); },
         [](auto& e) { e.put_u32(bubble::kFrameListsAddress + 4 * 5, 0x80000000); },
         "0x80000000 is outside the executable"},
        {"a missing model", [](auto& d) { d.remove_file("/ETCNA/HAKO.TMD"); }, nullptr,
         "disc file /ETCNA/HAKO.TMD not found"},
        {"a missing DG0.SCN, the last file", [](auto& d) { d.remove_file("/SCN/DG0.SCN"); }, nullptr,
         "disc file /SCN/DG0.SCN not found"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::DiscBuilder disc = test::test_disc_builder();
        // A null std::function throws when called, so the changes are tested first. The disc has
        // to be changed before build, which fixes the image.
        if (c.change_disc) c.change_disc(disc);
        const Bytes exe = c.change_exe ? changed_exe(c.change_exe) : test::test_disc_boot_exe();
        test::BuiltDisc built = disc.build();
        std::string expected = c.message;
        if (expected.empty()) {
            // A broken volume descriptor: the index's own message.
            built.image[built.pvd_offset()] = 9;
            // The broken image still opens, and building the index is what fails. Taking the
            // expected text from build_index itself keeps this case right when that message is
            // reworded.
            auto image = built.open().value();
            expected = disc::build_index(image).error().message;
        }
        const auto data = load_disc(built.image, exe);
        ASSERT_FALSE(data);
        EXPECT_EQ(data.error().message, expected);
    }
}

TEST(GameData, AnExecutableRecognisedByItsTablesMustHoldEveryTable) {
    // The shipped program's table, without a digest: no registered rows.
    const test::OnlyTheEuropeanRow shipped_table;
    // This does not go through load_disc, because that would register the executable's layout and
    // the load would no longer have to recognise it by its tables. The error return names its type
    // in full so that both returns of the lambda have the same type.
    const auto load = [](const Bytes& exe) {
        auto opened = test::open_bytes(test::build_test_disc());
        if (!opened) return Result<GameData>(std::unexpected(opened.error()));
        return load_game_data(std::move(*opened), exe, "VELK");
    };
    const auto loaded = load(test::test_disc_boot_exe());
    ASSERT_TRUE(loaded) << loaded.error().message;
    EXPECT_EQ(loaded->creature_types.size(), 180u);
    EXPECT_EQ(loaded->partner_type, test::kTestDiscCreatureType);
    // The map and creature tables pass; a later table that does not fails
    // the load with its own message.
    const Bytes bad_bubble = changed_exe([](auto& e) { e.put_u32(bubble::kFrameListsAddress + 4 * 5, 0x80000000); });
    // The damaged executable still passes the check of its layout. The failure below therefore
    // comes from reading the bubble frame lists and not from the executable being unknown.
    EXPECT_TRUE(exe::check_layout_tables(bad_bubble, exe::kEuropeanLayout));
    const auto refused = load(bad_bubble);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, "0x80000000 is outside the executable");
}

TEST(GameData, OptionalPartsAreAbsentWhenTheirBytesFail) {
    // EFEDAT.EFE of three blocks and 100 bytes, the second block damaged;
    // no model at the battle overlay's last offset.
    Bytes efe;
    // The ids run from 1 to 3. The second block is filled with 0xff over its full size, so the
    // third still starts on a block boundary.
    for (std::int32_t i = 1; i <= 3; ++i) {
        test::EfeBlock block = test::EfeBlock::with_code(test::EfeCode().end());
        block.header.effect_id = i;
        const Bytes bytes = i == 2 ? Bytes(efe::kBlockSize, 0xff) : block.build(efe::kBlockSize);
        efe.insert(efe.end(), bytes.begin(), bytes.end());
    }
    // 100 bytes are less than a block. The count of three expected below shows that such a rest is
    // left out and does not fail the load.
    efe.resize(efe.size() + 100, 0);
    Bytes battle = test::test_disc_battle_overlay();
    // The model is built once more just to learn its length, so that exactly its bytes at 10312
    // are zeroed and the rest of the overlay stays intact.
    const Bytes last_model = test::test_disc_tmd(test::test_disc_battle_model_base(3));
    std::fill_n(battle.begin() + 10312, last_model.size(), 0);

    test::DiscBuilder disc = test::test_disc_builder();
    disc.add_file(std::string(test::kTestDiscEfedat), efe);
    disc.add_file("/BTL_REL.BIN", battle, {.lba = kBattleOverlay.lba});
    const auto data = load_disc(disc.build().image, test::test_disc_boot_exe());
    ASSERT_TRUE(data) << data.error().message;

    // The damaged block keeps its place as an empty entry: the third record is still at index 2
    // with id 3. Code that finds a record by its number depends on this.
    ASSERT_EQ(data->effect_records.size(), 3u);
    ASSERT_TRUE(data->effect_records[0] && data->effect_records[2]);
    EXPECT_FALSE(data->effect_records[1]);
    EXPECT_EQ(data->effect_records[2]->header.effect_id, 3);
    EXPECT_TRUE(data->battle_models[0] && data->battle_models[1] && data->battle_models[2]);
    EXPECT_FALSE(data->battle_models[3]);
}

// ---------------------------------------------------------------------------
// Every kept table from its own place: the test disc with a distinct value
// planted in each table the data set keeps, so that a table read from the
// wrong address or the wrong field, or dropped on the way, shows.

// `text` at `address` of an overlay image loaded at `base`.
void put_overlay(Bytes& image, std::uint32_t base, std::uint32_t address, const Bytes& bytes) {
    // The offset is address - base and nothing checks it here: the address must not lie below the
    // base, and the bytes must fit into the image as it is, since the copy does not make it
    // longer.
    std::copy(bytes.begin(), bytes.end(), image.begin() + (address - base));
}
// Low byte first, the order in which the overlay holds its words: 4096 (0x1000) becomes 0x00,
// 0x10.
Bytes le16(std::int32_t v) { return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)}; }

// The plants of the executable, on top of the test disc's own. Strings go to
// a pool of their own, away from the test disc's.
constexpr std::uint32_t kPlantPool = 0x8013f000;
constexpr std::uint32_t kLastMoveName = kPlantPool;
constexpr std::uint32_t kBubbleFrames = 0x80139000;  // where the test disc points every frame list

// Starts from the test disc's executable and writes the plants over it, so tables without a plant
// keep their usual values. The numbers are picked for the reading: negative ones show a lost sign,
// last entries a wrong stride or count, rising bytes a wrong offset.
Bytes planted_exe() {
    const Bytes original = test::test_disc_boot_exe();
    const exe::PsxExe header = exe::parse_psx_exe(original).value();
    test::ExeBuilder exe(test::ExeBuilder::kDefaultTextAddress, test::ExeBuilder::kDefaultTextSize, kPlantPool + 0x100);
    exe.put(header.text_address, std::span(original).subspan(exe::kHeaderSize, header.text_size));
    // Arena: four signed words.
    exe.put_i16(arena::kTablesAddress, -2).put_i16(arena::kTablesAddress + 2, 300);
    // The two ends of the signed 16-bit range. Read as unsigned, -32768 would come back as 32768.
    exe.put_i16(arena::kTablesAddress + 4, -32768).put_i16(arena::kTablesAddress + 6, 32767);
    // Healing: three lists of three-byte entries.
    exe.put(healing::kThirdListAddress, counting(18, 0x10));
    exe.put(healing::kSecondListAddress, counting(54, 0x30));
    exe.put(healing::kFirstListAddress, counting(54, 0x70));
    exe.put(death_countdown::kTableAddress, counting(8, 0x21));
    exe.put(buff_fx::kTableAddress, counting(12, 0x41));
    exe.put(battle_result::kOpponentFactorsAddress, Bytes{9, 8, 7, 6});
    exe.put(battle_result::kLearnChancesAddress, counting(174, 0x80));
    // Game state and care: word 22 of the stat caps, kind record 5, the byte
    // table, sleep schedule 7.
    exe.put_i16(0x80133a3c + 2 * 22, -7);
    // A kind record is 28 bytes long. With the count starting at 0x40, the byte at offset k of
    // record 5 is 0x40 + k, which is how the fields are told apart in the test.
    exe.put(needs::kKindTableAddress + 28 * 5, counting(28, 0x40));
    exe.put(0x8013459c, counting(78, 0x90));
    exe.put(needs::kSleepScheduleAddress + 6 * 7, Bytes{1, 2, 3, 4, 5, 6});
    // Bubbles: the last value and group, a cycle, the frame list.
    exe.put_i16(bubble::kValuesAddress + 2 * 179, -1234);
    for (std::uint32_t k = 0; k < 4; ++k)
        exe.put_i16(bubble::kGroupsAddress + 8 * 176 + 2 * k, static_cast<std::int16_t>(k == 3 ? -4 : k + 1));
    exe.put(bubble::kCycleAAddress, counting(19, 0x11));
    const std::int16_t frames[] = {5, 2, 7, 3, 0, 9};
    // The test disc points all of its frame lists at this one place, so a single plant is expected
    // back from each list.
    for (std::uint32_t k = 0; k < 6; ++k) exe.put_i16(kBubbleFrames + 2 * k, frames[k]);
    // Game menu: icon 7 and the title.
    exe.put(game_menu::kIconsAddress + 12 * 7, Bytes{0xfb, 0xff, 9, 0, 0, 0, 1, 3, 16, 12, 76, 183});
    exe.put(game_menu::kTitleAddress, std::string("Menu"));
    // Overworld: the last record, word 8, the last pair, the last long, text 1.
    exe.put_i32(overworld::kRecordsAddress + 12 * 127, -1).put_i32(overworld::kRecordsAddress + 12 * 127 + 4, 70000);
    exe.put_i16(overworld::kRecordsAddress + 12 * 127 + 8, -2);
    exe.put_i16(overworld::kWordsAddress + 16, 99);
    exe.put_i16(0x801346fc + 4 * 65, -3).put_i16(0x801346fc + 4 * 65 + 2, 4);
    exe.put_i32(0x801346e8 + 16, 123456);
    exe.put(0x8013b45c, std::string("Ow1"));
    // Creature and tamer views.
    exe.put(0x8012c374, counting(56, 0x21)).put(0x8013b370, Bytes{7, 8}).put_i32(0x8012b99c + 20, -99999);
    exe.put(0x8012c038, counting(110, 0x61)).put(0x8013b374, Bytes{1, 2, 3, 4}).put_i16(0x8012bac8 + 8, -12);
    // Battle tables.
    exe.put(0x80135968, counting(12, 0x31)).put(0x80135974, counting(18, 0x51));
    exe.put(0x8013b70c, Bytes{1, 2, 3, 4, 5});
    // Moves: the last entry and its name, a specialty.
    exe.put(moves::kMovesAddress + 16 * 121, Bytes{0x88, 0x13, 0, 0, 0x41, 0x01, 7, 8, 2, 3, 1, 90, 25, 1, 0xff, 0xff});
    exe.put(kLastMoveName, std::string("Last move"));
    // The names table holds addresses, not characters: the string goes to the pool and entry 121
    // is pointed at it.
    exe.put_u32(moves::kNamesAddress + 4 * 121, kLastMoveName);
    exe.put_u8(moves::kSpecialtyAddress + 7 * 6 + 6, 15);
    // Main menu: the last screen list and the confirmation.
    // (The text ends at its zero byte, over the test disc's own text.)
    exe.put_u8(main_menu::kScreenListsAddress + 71, 0xfd).put(main_menu::kConfirmText, std::string("Sure?", 6));
    // Clouds: the last height, the first shade.
    exe.put_i16(cloud::kHeightsAddress + 2 * 13, -321).put_u8(cloud::kShadesAddress, 128);
    // Field tables: two executable texts.
    exe.put(map::kExeTexts[0], std::string("Exe text")).put(map::kExeTexts[4], std::string("Tail"));
    // The evolution scene's executable part.
    exe.put(evo_sequence::kParamsAddress, Bytes{1, 2, 3}).put_i16(evo_sequence::kShortsCAddress + 4, -9);
    // The word lies 9 bytes into the record, an offset that is no multiple of four, so a reader
    // that rounds it to a boundary gets another value.
    exe.put_u32(evo_sequence::kRecordAddress + 9, 0x11223344);
    return exe.build();
}

// Four-bit texels of a texture page (at VRAM x0, y0) whose word at every
// place holds the nibbles `word`, so that texel u reads nibble u % 4.
Bytes page_tim(std::uint16_t x0, std::uint16_t y0, std::uint16_t w, std::uint16_t h, std::uint16_t word) {
    // Width is counted in 16-bit words of Vram, and a word holds four texels of four bits: w = 12
    // covers 48 texels.
    return test::build_tim(test::tim16(x0, y0, w, h, std::vector<std::uint16_t>(std::size_t{w} * h, word)));
}
// A CLUT row of 16 colours at (x, y): entry i is 0x0421 * i + 0x0100.
std::uint16_t clut_colour(std::uint32_t i) { return static_cast<std::uint16_t>(0x0421 * i + 0x0100); }
// 0x0421 adds one to red, green and blue alike, and 0x0100 lifts green by 8. No channel overflows
// its five bits: entry 15 is 0x3eef, with green 23. The sixteen colours are all different and none
// is zero, so a texel's colour names the CLUT entry it came from.
Bytes clut_tim(std::uint16_t x, std::uint16_t y) {
    std::vector<std::uint16_t> colours;
    for (std::uint32_t i = 0; i < 16; ++i) colours.push_back(clut_colour(i));
    return test::build_tim(test::tim16(x, y, 16, 1, colours));
}

test::DiscBuilder planted_disc(const Bytes& exe) {
    test::DiscBuilder disc = test::test_disc_builder();
    // The disc gets the same executable that the test hands to load_disc, so the two do not
    // disagree.
    test::install_boot_exe(disc, exe);
    // ETCTIM_E.BIN: the test disc's two images, then the icon pages and their CLUTs.
    std::vector<Bytes> tims;
    for (const auto& image : test::kTestDiscEtctimImages) {
        tims.push_back(
            test::build_tim(test::tim16(image.x, image.y, image.w, image.h,
                                        std::vector<std::uint16_t>(std::size_t{image.w} * image.h, image.colour))));
    }
    // A texture page is 64 words wide, so page 5 starts at x 320, and u 76 lies 76 / 4 = 19 words
    // further in. The 12 words are 48 texels, three icons side by side. A start u must be a
    // multiple of four here, or the division would move the block.
    tims.push_back(page_tim(320 + 76 / 4, 183, 12, 12, 0x3210));  // 16 x 12 icons: page 5, u 76..123
    tims.push_back(clut_tim(96, 500));
    // Two words by eight rows are 8 x 8 texels, room for four corners of 4 x 4. Nibbles 8 to 11
    // keep them apart from the icons, which use 0 to 3.
    tims.push_back(page_tim(320 + 120 / 4, 144, 2, 8, 0xba98));  // 4 x 4 corners: page 5, u 120..127
    tims.push_back(clut_tim(96, 492));
    // Page 30 is column 14 of the second row of pages: x = 14 * 64 = 896 and y = 256. Rows 251 to
    // 255 are the last five of the page.
    tims.push_back(page_tim(896, 256 + 251, 4, 5, 0x7654));  // sprite: page 30, u 0..15, v 251..255
    tims.push_back(clut_tim(256, 508));
    disc.add_file(std::string(test::kTestDiscEtctim), test::concat(tims));
    // The battle overlay: the camera, the last home point, the first line.
    Bytes battle = test::test_disc_battle_overlay();
    const std::uint32_t base = kBattleOverlay.base;
    put_overlay(battle, base, battle_text::kCameraAddress, le16(4096));
    // The translation follows the nine 16-bit matrix words and two bytes of padding, so it starts
    // at 20 and its third 32-bit value is at 28. The four bytes are 0xfffffe0c, low byte first.
    put_overlay(battle, base, battle_text::kCameraAddress + 28, Bytes{0x0c, 0xfe, 0xff, 0xff});  // -500
    put_overlay(battle, base, battle_text::kHomesAddress + 4 * 154, Bytes{12, 0, 0xde, 0xff});   // (12, -34)
    put_overlay(battle, base, map::kOverlayLines[0], text("Line zero"));
    disc.add_file("/BTL_REL.BIN", battle, {.lba = kBattleOverlay.lba});
    // TRN_REL.BIN: its first and last texts.
    test::AddressImage trn(kTrnRelBase, 0x8000);
    // The image is a new one that holds these two texts, the first and the last of the seven.
    trn.put(training::kTextAddresses[0], std::string("Train one"))
        .put(training::kTextAddresses[6], std::string("Train seven"));
    disc.add_file("/TRN_REL.BIN", trn.image());
    return disc;
}

// The expected numbers follow from the plants by offset. A probe that fails on its own points at
// one field or stride, while a whole group that fails points at the table's address.
TEST(GameData, EachKeptTableHoldsTheValuesPlantedAtItsAddress) {
    const Bytes exe = planted_exe();
    const auto loaded = load_disc(planted_disc(exe).build().image, exe);
    ASSERT_TRUE(loaded) << loaded.error().message;
    const GameData& data = *loaded;

    EXPECT_EQ(data.arena_tables.values, (std::array<std::int32_t, 4>{-2, 300, -32768, 32767}));
    ASSERT_EQ(data.healing_tables.third.size(), 6u);
    ASSERT_EQ(data.healing_tables.second.size(), 18u);
    ASSERT_EQ(data.healing_tables.first.size(), 18u);
    // Three bytes an entry: entry 5 of the third list starts at offset 15, 0x10 + 15 = 0x1f. Entry
    // 17 of the first list starts at 51, 0x70 + 51 = 0xa3.
    EXPECT_EQ(data.healing_tables.third[5], (healing::HealingEntry{0x1f, 0x20, 0x21}));
    EXPECT_EQ(data.healing_tables.second[0], (healing::HealingEntry{0x30, 0x31, 0x32}));
    EXPECT_EQ(data.healing_tables.first[17], (healing::HealingEntry{0xa3, 0xa4, 0xa5}));
    using Pair = std::array<std::uint8_t, 2>;
    // The eight bytes are two columns of four and not four pairs in a row: pair i takes bytes i
    // and i + 4, so pair 0 is 0x21 and 0x25.
    EXPECT_EQ(data.death_countdown.pairs[0], (Pair{0x21, 0x25}));
    EXPECT_EQ(data.death_countdown.pairs[3], (Pair{0x24, 0x28}));
    using Triple = std::array<std::uint8_t, 3>;
    // The same layout by columns with three of them: entry i takes bytes i, i + 4 and i + 8.
    EXPECT_EQ(data.buff_table.entries[0], (Triple{0x41, 0x45, 0x49}));
    EXPECT_EQ(data.buff_table.entries[3], (Triple{0x44, 0x48, 0x4c}));
    EXPECT_EQ(data.battle_result_tables.opponent_factors, (std::array<std::uint8_t, 4>{9, 8, 7, 6}));
    EXPECT_EQ(data.battle_result_tables.learn_chances[0], (Triple{0x80, 0x81, 0x82}));
    EXPECT_EQ(data.battle_result_tables.learn_chances[57], (Triple{0x2b, 0x2c, 0x2d}));

    EXPECT_EQ(data.game_state_tables.exe_word_table[22], -7);
    ASSERT_GT(data.game_state_tables.kind_energy_bytes.size(), 5u);
    // These are bytes 8 to 10 of kind record 5, the same record the needs tables read below, where
    // 0x48 is the energy cap and 0x4a the energy burn.
    EXPECT_EQ(data.game_state_tables.kind_energy_bytes[5], (game_state::KindEnergyBytes{0x48, 0x49, 0x4a}));
    ASSERT_EQ(data.game_state_tables.exe_byte_table.size(), 78u);
    EXPECT_EQ(data.game_state_tables.exe_byte_table[0], 0x90);
    EXPECT_EQ(data.game_state_tables.exe_byte_table[77], 0xdd);
    const needs::KindRecord kind5 = data.needs_tables.kinds.get(5);
    EXPECT_EQ(kind5.hunger_hours, (std::array<std::uint8_t, 8>{0x40, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47}));
    EXPECT_EQ(kind5.energy_cap, 0x48);
    EXPECT_EQ(kind5.energy_burn, 0x4a);
    // Bytes 12 and 13 of the record, 0x4c and 0x4d, read low byte first. Swapped bytes would give
    // 0x4c4d.
    EXPECT_EQ(kind5.poop_level_reset, 0x4d4c);
    EXPECT_EQ(kind5.starting_weight, 0x55);
    EXPECT_EQ(kind5.words[2], 0x5b5a);
    EXPECT_EQ(data.needs_tables.sleep_schedules[7], (needs::SleepSchedule{1, 2, 3, 4, 5, 6}));

    EXPECT_EQ(data.bubble.values.at(179), -1234);
    EXPECT_EQ(data.bubble.groups.at(176), (std::array<std::int16_t, 4>{1, 2, 3, -4}));
    EXPECT_EQ(data.bubble.cycle_a[18], 0x23);
    const std::vector<bubble::FrameEntry> frames = {{5, 2, 7}, {3, 0, 9}};
    for (const auto& list : data.bubble.frame_lists) EXPECT_EQ(list, frames);

    // The twelve planted bytes in order: 0xfffb for x, which is -5 as a signed word, 9 for y, two
    // zero bytes, 1 for locked, 3 for the palette row, then width, height, u and v at one byte
    // each.
    const game_menu::MenuIcon& icon = data.game_menu_tables.icons[7];
    EXPECT_EQ(icon.x, -5);
    EXPECT_EQ(icon.y, 9);
    EXPECT_TRUE(icon.locked);
    EXPECT_EQ(icon.palette_row, 3);
    EXPECT_EQ(icon.width, 16);
    EXPECT_EQ(icon.height, 12);
    EXPECT_EQ(icon.u, 76);
    EXPECT_EQ(icon.v, 183);
    EXPECT_EQ(data.game_menu_tables.title, text("Menu"));

    ASSERT_EQ(data.overworld_tables.records.size(), 128u);
    EXPECT_EQ(data.overworld_tables.records[127], (overworld::OverworldRecord{-1, 70000, -2}));
    EXPECT_EQ(data.overworld_tables.words[8], 99);
    // The 99 planted once at word 8 is expected in the record list too, so both are read from the
    // same place.
    EXPECT_EQ(data.overworld_tables.record_list.at(8), 99);
    EXPECT_EQ(data.overworld_tables.pairs[65], (std::array<std::int16_t, 2>{-3, 4}));
    EXPECT_EQ(data.overworld_tables.longs[4], 123456);
    EXPECT_EQ(data.overworld_tables.text1, text("Ow1"));

    const Bytes layout = counting(56, 0x21);
    EXPECT_TRUE(std::equal(layout.begin(), layout.end(), data.creature_view_tables.layout.begin()));
    EXPECT_EQ(data.creature_view_tables.two_bytes, (std::array<std::uint8_t, 2>{7, 8}));
    EXPECT_EQ(data.creature_view_tables.words_i32[5], -99999);
    const Bytes layout_a = counting(110, 0x61);
    EXPECT_TRUE(std::equal(layout_a.begin(), layout_a.end(), data.player_view_tables.layout_a.begin()));
    EXPECT_EQ(data.player_view_tables.four_bytes, (std::array<std::uint8_t, 4>{1, 2, 3, 4}));
    EXPECT_EQ(data.player_view_tables.shorts_b[4], -12);

    const Bytes table_12 = counting(12, 0x31);
    const Bytes table_18 = counting(18, 0x51);
    EXPECT_TRUE(std::equal(table_12.begin(), table_12.end(), data.battle_tables.table_12.begin()));
    EXPECT_TRUE(std::equal(table_18.begin(), table_18.end(), data.battle_tables.table_18.begin()));
    EXPECT_EQ(data.battle_tables.command_sets, (std::array<std::uint8_t, 5>{1, 2, 3, 4, 5}));

    ASSERT_NE(data.moves, nullptr);
    const moves::MoveEntry last = moves::get(*data.moves, 121);
    // The first four bytes, 0x88 0x13 0 0, are 0x1388 = 5000, and the next two, 0x41 0x01, are
    // 0x0141 = 321. The fields after them are single bytes up to the tail, whose 0xffff must be
    // read as signed to give -1.
    EXPECT_EQ(last.reach, 5000u);
    EXPECT_EQ(last.power, 321);
    EXPECT_EQ(last.mp_cost, 7);
    EXPECT_EQ(last.hit_effect, 8);
    EXPECT_EQ(last.kind, 2);
    EXPECT_EQ(last.specialty, 3);
    EXPECT_EQ(last.status_effect, 1);
    EXPECT_EQ(last.evasion_base, 90);
    EXPECT_EQ(last.status_chance, 25);
    EXPECT_EQ(last.move_flags, 1);
    EXPECT_EQ(last.tail, -1);
    EXPECT_EQ(data.moves->names.at(121), text("Last move"));
    // The specialty table has rows of seven bytes, so the byte planted at 7 * 6 + 6 = 48 is row 6,
    // column 6.
    EXPECT_EQ(data.moves->specialty_table[6][6], 15);

    // The lists hold signed bytes: 0xfd must come back as -3 and not as 253.
    EXPECT_EQ(data.main_menu_tables.screen_lists[71], -3);
    EXPECT_EQ(data.main_menu_tables.confirm_text, text("Sure?"));
    EXPECT_EQ(data.clouds.heights[13], -321);
    EXPECT_EQ(data.clouds.shades[0], 128);

    // From the overlays.
    ASSERT_EQ(data.naming_tables.grids[1].size(), naming::kGridRows);
    EXPECT_EQ(data.naming_tables.grids[0][0], test::test_disc_naming_tables().grids[0][0]);
    EXPECT_EQ(data.naming_tables.grids[1][8], test::test_disc_naming_tables().grids[1][8]);
    // Guards the two probes above: if the two rows were alike, a reader that filled both grids
    // from one place could pass.
    EXPECT_NE(data.naming_tables.grids[0][0], data.naming_tables.grids[1][8]);
    ASSERT_EQ(data.shouts.names.size(), 7u);
    EXPECT_EQ(data.shouts.names[0], text("Go!"));
    EXPECT_EQ(data.shouts.names[6], text("Hey!"));
    EXPECT_EQ(data.battle_texts.matrix[0], 4096);
    EXPECT_EQ(data.battle_texts.translation[2], -500);
    EXPECT_EQ(data.battle_texts.homes[154], (battle_text::HomePoint{12, -34}));
    EXPECT_EQ(data.field_tables.overlay_lines[0], text("Line zero"));
    EXPECT_EQ(data.field_tables.exe_texts[0], text("Exe text"));
    EXPECT_EQ(data.field_tables.exe_texts[4], text("Tail"));
    EXPECT_EQ(data.evolution_scene.params, (std::array<std::uint8_t, 3>{1, 2, 3}));
    EXPECT_EQ(data.evolution_scene.shorts_c[2], -9);
    EXPECT_EQ(data.evolution_scene.record.word, 0x11223344u);
    ASSERT_TRUE(data.evolution_scene.block_a);
    EXPECT_EQ(
        std::vector<std::uint8_t>(data.evolution_scene.block_a->begin(), data.evolution_scene.block_a->begin() + 4),
        (Bytes{4, 3, 2, 1}));
    ASSERT_TRUE(data.evolution_scene.block_b);
    EXPECT_EQ(data.training_tables.texts[0], text("Train one"));
    EXPECT_EQ(data.training_tables.texts[6], text("Train seven"));
    EXPECT_EQ(data.sound.es_all, test::test_disc_es_all());

    // The texel blocks: texel u reads CLUT entry u % 4 of its nibble word.
    // 16 x 12 icons: three blocks of 16 x 12 texels from u 76, 92, 108.
    EXPECT_EQ(data.icons_16x12[0], clut_colour(0));    // u 76
    EXPECT_EQ(data.icons_16x12[1], clut_colour(1));    // u 77
    EXPECT_EQ(data.icons_16x12[15], clut_colour(3));   // u 91
    EXPECT_EQ(data.icons_16x12[192], clut_colour(0));  // the second block's first, u 92
    EXPECT_EQ(data.icons_16x12[575], clut_colour(3));  // the last, u 123
    // 4 x 4 corners, nibbles 8..11; the sprite's 16 x 5 texels, nibbles 4..7.
    EXPECT_EQ(data.icons_4x4[0], clut_colour(8));   // u 120
    EXPECT_EQ(data.icons_4x4[3], clut_colour(11));  // u 123
    // The last of 4 * 16 texels, at u 127 of the page: 127 % 4 = 3 picks the top nibble of 0xba98,
    // which is 11.
    EXPECT_EQ(data.icons_4x4[63], clut_colour(11));
    EXPECT_EQ(data.sprite_16x5[0], clut_colour(4));
    // u 6 reads nibble 6 % 4 = 2 of 0x7654, which is 6. Index 79 is the last of the 16 * 5 texels.
    EXPECT_EQ(data.sprite_16x5[6], clut_colour(6));
    EXPECT_EQ(data.sprite_16x5[79], clut_colour(7));
}

}  // namespace
}  // namespace kq::main
