#include "game/main/game_data.hpp"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

#include "disc/index.hpp"
#include "formats/psx/tim.hpp"
#include "formats/script/bubble.hpp"
#include "game/main/disc_files.hpp"
#include "game/main/overlay_files.hpp"
#include "support/efe_builder.hpp"
#include "support/exe_builder.hpp"
#include "support/font_builder.hpp"
#include "support/math_tables_builder.hpp"
#include "support/test_disc.hpp"
#include "support/test_layouts.hpp"
#include "support/vab_builder.hpp"

namespace kq::main {
namespace {

using test::Bytes;

Result<GameData> load_disc(const Bytes& image, const Bytes& exe, std::string_view partner = "VELK") {
    test::register_test_layout(exe);
    auto opened = test::open_bytes(image);
    if (!opened) return std::unexpected(opened.error());
    return load_game_data(std::move(*opened), exe, partner);
}

Result<GameData> load_test_disc(std::string_view partner = "VELK") {
    return load_disc(test::build_test_disc(), test::test_disc_boot_exe(), partner);
}

Bytes text(std::string_view t) { return Bytes(t.begin(), t.end()); }

Bytes counting(std::size_t n, std::uint8_t seed) {
    Bytes out(n);
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(seed + i);
    return out;
}

std::int16_t first_vertex_x(const model::TmdModel& model) { return model.objects.at(0).vertices.at(0).x; }

TEST(GameData, KeepsEveryTableOfTheCompleteTestDisc) {
    auto loaded = load_test_disc();
    ASSERT_TRUE(loaded) << loaded.error().message;
    GameData& data = *loaded;
    const Bytes exe = test::test_disc_boot_exe();

    // The executable's tables: the planted values, each from its own address.
    EXPECT_EQ(data.creature_types.size(), 180u);
    EXPECT_EQ(data.partner_type, test::kTestDiscCreatureType);
    EXPECT_TRUE(
        std::ranges::any_of(data.map_table.entries, [](const auto& e) { return e.map_id == test::kTestDiscMapId; }));
    EXPECT_EQ(data.font.codes, test::synthetic_font().codes);
    EXPECT_EQ(data.start_tables.cup_schedule[179], static_cast<std::uint8_t>(3 + 179));
    EXPECT_EQ(data.door_records[23].models[0], 7);
    EXPECT_EQ(data.door_records[23].x[0], -300);
    EXPECT_EQ(data.door_records[22].models[0], 0);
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
    EXPECT_EQ(data.start_texts[2], Bytes(33, 'c'));
    EXPECT_EQ(data.sine_table, test::synthetic_sine_table());
    EXPECT_EQ(data.math_tables.atan, test::synthetic_math_tables().atan);
    const vab::SoundData sound = test::marked_sound_data(test::kTestDiscVoiceBlocks, test::kTestDiscBattleSections);
    EXPECT_EQ(data.sound.voice_block_table, sound.voice_block_table);
    EXPECT_EQ(data.sound.battle_section_table, sound.battle_section_table);

    // The tables of structured readers: what each reader makes of the same
    // bytes, so that nothing was dropped or mixed up on the way.
    const exe::PsxExe header = exe::parse_psx_exe(exe).value();
    EXPECT_EQ(data.game_state_tables, game_state::load_tables(header).value());
    EXPECT_EQ(data.needs_tables, needs::load_tables(header).value());
    EXPECT_EQ(data.bubble, bubble::load(exe).value());
    EXPECT_EQ(data.game_menu_tables, game_menu::load_tables(exe).value());
    EXPECT_EQ(data.overworld_tables, overworld::load_tables(exe).value());
    EXPECT_EQ(data.creature_view_tables, zendrak_view::load_tables(exe).value());
    EXPECT_EQ(data.player_view_tables, player_view::load_tables(exe).value());
    EXPECT_EQ(data.battle_tables, battle::load_tables(exe).value());
    ASSERT_NE(data.moves, nullptr);
    EXPECT_EQ(*data.moves, moves::load(exe).value());
    EXPECT_EQ(data.main_menu_tables, main_menu::load_tables(exe).value());
    EXPECT_EQ(data.clouds, cloud::load(exe).value());

    // The overlays.
    const Bytes battle_overlay = test::test_disc_battle_overlay();
    EXPECT_EQ(data.naming_tables, naming::load_tables(test::test_disc_shop_overlay(), exe).value());
    EXPECT_EQ(data.naming_tables.grids[1].size(), naming::kGridRows);
    EXPECT_EQ(data.shop_tables.values[62], 562);
    EXPECT_EQ(data.tournament_tables.head_words[23], 723);
    EXPECT_EQ(data.bracket_tables.cup_files[22], "/STD/CUP22.BIN");
    EXPECT_NE(data.exe_text_image, font::TextLayer{});
    EXPECT_EQ(data.command_names.at(6), text("Yell"));
    EXPECT_EQ(data.shouts, command_shout::load(battle_overlay, exe).value());
    for (std::size_t i = 0; i < 4; ++i) {
        ASSERT_TRUE(data.battle_models[i]) << i;
        EXPECT_EQ(first_vertex_x(*data.battle_models[i]), test::test_disc_battle_model_base(i));
    }
    EXPECT_EQ(data.battle_overlay_head, Bytes(battle_overlay.begin(), battle_overlay.begin() + 3360));
    EXPECT_EQ(data.battle_texts, battle_text::load(battle_overlay).value());
    const map::FieldTables field = map::load_field_tables(battle_overlay, exe).value();
    EXPECT_EQ(data.field_tables.overlay_lines, field.overlay_lines);
    EXPECT_EQ(data.field_tables.exe_texts, field.exe_texts);
    const auto scene = evo_sequence::load(exe, test::test_disc_evolution_overlay()).value();
    EXPECT_EQ(data.evolution_scene, scene);
    EXPECT_NE(data.evolution_scene, evo_sequence::load_tables(exe).value());
    EXPECT_EQ(data.training_tables, training::load_tables(test::test_disc_trn_rel()).value());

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
    for (const auto& [slot, mark] : banks) {
        ASSERT_NE(data.sound.bank_list.find(slot), nullptr) << int(slot);
        EXPECT_EQ(data.sound.bank_list.find(slot)->master_volume, mark) << int(slot);
    }
    EXPECT_EQ(data.sound.bank_list.entries.size(), 5u);
    EXPECT_EQ(data.sound.bank_list.change_counter, 0u);

    // The base Vram holds ETCTIM_E.BIN alone; each model's Vram adds its own TIM.
    const auto& [etc_a, etc_b] = test::kTestDiscEtctimImages;
    const auto& tama = test::kTestDiscTamaImage;
    const auto& iwa = test::kTestDiscIwaImage;
    vram::Vram base = vram::new_vram();
    for (const auto& image : test::kTestDiscEtctimImages) {
        for (std::uint32_t y = image.y; y < image.y + image.h; ++y) {
            for (std::uint32_t x = image.x; x < image.x + image.w; ++x)
                base.pixels()[y * vram::kWidth + x] = image.colour;
        }
    }
    EXPECT_TRUE(data.vram == base);
    EXPECT_EQ(data.vram.pixel(etc_b.x, etc_b.y), etc_b.colour);
    EXPECT_EQ(data.tama_model.vram.pixel(tama.x, tama.y), tama.colour);
    EXPECT_EQ(data.tama_model.vram.pixel(iwa.x, iwa.y), 0);
    EXPECT_EQ(data.iwa_model.vram.pixel(iwa.x, iwa.y), iwa.colour);
    EXPECT_EQ(data.iwa_model.vram.pixel(tama.x, tama.y), 0);
    EXPECT_EQ(data.iwa_model.vram.pixel(etc_a.x, etc_a.y), etc_a.colour);
    EXPECT_EQ(data.icons_4x4, vram::read_icons_4x4(base).value());

    const model::TmdModel* models[] = {&data.tama_model.model, &data.iwa_model.model,  &data.box_models[0],
                                       &data.box_models[1],    &data.gand_model,       &data.abox_model,
                                       &data.listed_models[0], &data.listed_models[1], &data.listed_models[2],
                                       &data.unti_model,       &data.medal_model,      &data.taka_model};
    for (std::size_t i = 0; i < test::kTestDiscModels.size(); ++i) {
        EXPECT_EQ(first_vertex_x(*models[i]), test::test_disc_model_base(i)) << test::kTestDiscModels[i];
    }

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
    EXPECT_EQ(Bytes(data.life_image.rgba.end() - 4, data.life_image.rgba.end()),
              Bytes(life_rgba.begin(), life_rgba.end()));
    EXPECT_EQ(data.map_script, test::test_disc_map_script());
    EXPECT_EQ(data.dg_scripts, test::test_disc_dg_scripts());

    // Later reads go through the kept image and index.
    EXPECT_EQ(read_disc_file(data, "/scn/maphead0.scn").value(), test::test_disc_map_script());

    EXPECT_FALSE(data.tamer_name || data.partner_name || data.pending_placement || data.card_image);
}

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
    std::function<void(test::DiscBuilder&)> change_disc;
    std::function<void(test::ExeBuilder&)> change_exe;
    std::string message;
};

// The test disc's executable with a change: the same writes as
// test_disc_boot_exe, then `change`.
Bytes changed_exe(const std::function<void(test::ExeBuilder&)>& change) {
    const Bytes original = test::test_disc_boot_exe();
    const exe::PsxExe header = exe::parse_psx_exe(original).value();
    test::ExeBuilder exe;
    exe.put(header.text_address, std::span(original).subspan(exe::kHeaderSize, header.text_size));
    change(exe);
    return exe.build();
}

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
        if (c.change_disc) c.change_disc(disc);
        const Bytes exe = c.change_exe ? changed_exe(c.change_exe) : test::test_disc_boot_exe();
        test::BuiltDisc built = disc.build();
        std::string expected = c.message;
        if (expected.empty()) {
            // A broken volume descriptor: the index's own message.
            built.image[built.pvd_offset()] = 9;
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
    EXPECT_TRUE(exe::check_layout_tables(bad_bubble, exe::kEuropeanLayout));
    const auto refused = load(bad_bubble);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, "0x80000000 is outside the executable");
}

TEST(GameData, OptionalPartsAreAbsentWhenTheirBytesFail) {
    // EFEDAT.EFE of three blocks and 100 bytes, the second block damaged;
    // no model at the battle overlay's last offset.
    Bytes efe;
    for (std::int32_t i = 1; i <= 3; ++i) {
        test::EfeBlock block = test::EfeBlock::with_code(test::EfeCode().end());
        block.header.effect_id = i;
        const Bytes bytes = i == 2 ? Bytes(efe::kBlockSize, 0xff) : block.build(efe::kBlockSize);
        efe.insert(efe.end(), bytes.begin(), bytes.end());
    }
    efe.resize(efe.size() + 100, 0);
    Bytes battle = test::test_disc_battle_overlay();
    const Bytes last_model = test::test_disc_tmd(test::test_disc_battle_model_base(3));
    std::fill_n(battle.begin() + 10312, last_model.size(), 0);

    test::DiscBuilder disc = test::test_disc_builder();
    disc.add_file(std::string(test::kTestDiscEfedat), efe);
    disc.add_file("/BTL_REL.BIN", battle, {.lba = kBattleOverlay.lba});
    const auto data = load_disc(disc.build().image, test::test_disc_boot_exe());
    ASSERT_TRUE(data) << data.error().message;

    ASSERT_EQ(data->effect_records.size(), 3u);
    ASSERT_TRUE(data->effect_records[0] && data->effect_records[2]);
    EXPECT_FALSE(data->effect_records[1]);
    EXPECT_EQ(data->effect_records[2]->header.effect_id, 3);
    EXPECT_TRUE(data->battle_models[0] && data->battle_models[1] && data->battle_models[2]);
    EXPECT_FALSE(data->battle_models[3]);
}

}  // namespace
}  // namespace kq::main
