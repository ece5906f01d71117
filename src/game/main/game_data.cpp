/*
 * Fills one GameData in a single pass and hands back either the whole set or the first error.
 * load_game_data indexes the image, resolves the partner's type and then runs five loaders that
 * write into the same object. Their order matters: the executable's tables come first, because the
 * sound step hands on the section tables and the overlay step draws with the font. Disc reads go
 * through the image held in the set, so it must be in place before the loaders start. A failing
 * reader ends its loader, and load_game_data passes the error on.
 */
#include "game/main/game_data.hpp"

#include <fmt/format.h>

#include "formats/audio/vab.hpp"
#include "formats/battle/battle_items.hpp"
#include "formats/battle/battle_loop.hpp"
#include "formats/battle/combat.hpp"
#include "formats/battle/command_menu.hpp"
#include "formats/battle/flee_bubble.hpp"
#include "formats/effects/efe_engine.hpp"
#include "formats/psx/tim.hpp"
#include "formats/script/scene.hpp"
#include "formats/text/text_lines.hpp"
#include "game/main/disc_files.hpp"
#include "game/main/overlay_files.hpp"

namespace kq::main {

namespace {

// Evaluates a reader and stores its result in `field`, or ends the load with
// the reader's error.
#define KQ_KEEP(field, expr)                                              \
    do {                                                                  \
        auto kq_kept = (expr);                                            \
        if (!kq_kept) return std::unexpected(std::move(kq_kept.error())); \
        (field) = std::move(*kq_kept);                                    \
    } while (0)

// Serves the fixed banks alone; the four archive paths in load_sounds spell the folder out
// themselves, so a change here must be made there too.
inline constexpr std::string_view kSoundFolder = "/SOUND/VHB";

// The boot executable's tables, in their loading order.
Status load_exe_tables(GameData& data, std::span<const std::uint8_t> exe_bytes) {
    // Some readers below take the parsed `exe` and others the raw bytes. A file that does not
    // parse ends the load before the first table.
    KQ_TRY(const exe::PsxExe exe, exe::parse_psx_exe(exe_bytes));
    KQ_KEEP(data.map_table, map_table::load(exe_bytes));
    KQ_KEEP(data.font, font::load_font(exe_bytes));
    KQ_KEEP(data.start_tables, exe::read_tables_801348bc(exe_bytes));
    KQ_KEEP(data.arena_tables, arena::load_tables(exe_bytes));
    // Ids start at 1 and slots at 0: id 1 fills slot 0 and id 24 fills slot 23. The cast to one
    // byte is exact as long as kDoorRecordCount stays at or below 255.
    for (std::size_t id = 1; id <= kDoorRecordCount; ++id) {
        KQ_KEEP(data.door_records[id - 1], door::read_door_record(exe_bytes, static_cast<std::uint8_t>(id)));
    }
    KQ_KEEP(data.game_state_tables, game_state::load_tables(exe));
    KQ_KEEP(data.needs_tables, needs::load_tables(exe));
    KQ_KEEP(data.bubble, bubble::load(exe_bytes));
    KQ_KEEP(data.healing_tables, healing::load_tables(exe));
    KQ_KEEP(data.kind_size_table, exe::read_table_8012a194(exe_bytes));
    KQ_KEEP(data.game_menu_tables, game_menu::load_tables(exe_bytes));
    // Takes the names from the font loaded above, so this line must stay below that load; before
    // it the font is still in its initial state.
    data.item_box_tables.names = data.font.item_names;
    KQ_KEEP(data.overworld_tables, overworld::load_tables(exe_bytes));
    KQ_KEEP(data.pause_caption, exe::read_table_80135914(exe_bytes));
    KQ_KEEP(data.battle_item_table, battle_items::load_table(exe_bytes));
    KQ_KEEP(data.death_countdown, death_countdown::load_table(exe));
    KQ_KEEP(data.buff_table, buff_fx::load_table(exe_bytes));
    KQ_KEEP(data.creature_view_tables, zendrak_view::load_tables(exe_bytes));
    KQ_KEEP(data.player_view_tables, player_view::load_tables(exe_bytes));
    KQ_KEEP(data.battle_tables, battle::load_tables(exe_bytes));
    KQ_KEEP(data.battle_result_tables, battle_result::load_tables(exe_bytes));
    {
        // The table is kept behind a shared pointer to const, so copies of the data set share one
        // table. KQ_KEEP moves a result straight into its field and cannot wrap it, hence the two
        // steps.
        KQ_TRY(moves::MoveTable table, moves::load(exe_bytes));
        data.moves = std::make_shared<const moves::MoveTable>(std::move(table));
    }
    KQ_KEEP(data.battle_loop_table, battle_loop::load_table(exe_bytes));
    KQ_KEEP(data.evolution_scene, evo_sequence::load_tables(exe_bytes));
    KQ_KEEP(data.sine_table, efe_engine::load_sine_table(exe));
    KQ_KEEP(data.math_tables, vecmath::load_tables(exe_bytes));
    KQ_KEEP(data.combat_table, combat::load_table(exe_bytes));
    KQ_KEEP(data.flee_bubble, flee_bubble::load(exe_bytes));
    KQ_KEEP(data.partner_label_text, exe::read_table_8012f9d8(exe_bytes));
    KQ_KEEP(data.start_texts, read_start_texts(exe_bytes));
    KQ_KEEP(data.main_menu_tables, main_menu::load_tables(exe_bytes));
    KQ_KEEP(data.clouds, cloud::load(exe_bytes));
    // Both section tables come from one reader and go into data.sound, not beside the other
    // tables. load_sounds passes data.sound to vab::load_bank, so they must be stored before it
    // runs.
    KQ_TRY(const exe::SoundSectionTables sections, exe::read_tables_80131378(exe_bytes));
    data.sound.voice_block_table = sections.voice_block_table;
    data.sound.battle_section_table = sections.battle_section_table;
    return {};
}

// The sound archives, the partner's two banks, the music archive and the
// three fixed banks SS, SL and SB.
Status load_sounds(GameData& data) {
    KQ_KEEP(data.sound.es_all, read_disc_file(data, "/SOUND/VHB/ESALL.VHB"));
    KQ_KEEP(data.sound.vl_all, read_disc_file(data, "/SOUND/VHB/VLALL.VHB"));
    KQ_KEEP(data.sound.vb_all, read_disc_file(data, "/SOUND/VHB/VBALL.VHB"));
    // load_bank is given nothing but data.sound and the type number, so the archives above have to
    // be stored first. The narrowing cast is exact because type numbers stay below 180.
    KQ_CHECK(vab::load_bank(data.sound, static_cast<std::uint8_t>(data.partner_type)));
    {
        KQ_TRY(Bytes fa_all, read_disc_file(data, "/SOUND/VHB/FAALL.VHB"));
        data.fa_all = std::make_shared<const Bytes>(std::move(fa_all));
    }
    // Pairs of bank slot and file name: {8, "SB"} reads /SOUND/VHB/SB.VHB and stores the decoded
    // bank in slot 8. That is the map's sound slot, so SB is its first content and may be replaced
    // later.
    constexpr std::pair<std::uint8_t, std::string_view> kFixedBanks[] = {{0, "SS"}, {1, "SL"}, {8, "SB"}};
    for (const auto& [slot, name] : kFixedBanks) {
        KQ_TRY(const Bytes block, read_disc_file(data, fmt::format("{}/{}.VHB", kSoundFolder, name)));
        KQ_TRY(vab::SoundBank bank, vab::build_bank(block));
        vab::store_bank(data.sound.bank_list, slot, std::move(bank));
    }
    return {};
}

// The file's bytes are freed on return, so a parsed model must not refer back to them.
Result<model::TmdModel> load_tmd(GameData& data, std::string_view path) {
    KQ_TRY(const Bytes bytes, read_disc_file(data, path));
    return model::parse_tmd(bytes);
}

// A copy of the base Vram with the TIM file uploaded, and the model drawn from it.
Result<ModelWithVram> load_model_with_vram(GameData& data, std::string_view tim_path, std::string_view tmd_path) {
    // The upload goes into this copy, so the base Vram stays as ETCTIM_E.BIN left it and the two
    // models loaded this way do not see each other's textures. data.vram must already be filled.
    vram::Vram copy = data.vram;
    KQ_TRY(const Bytes tim, read_disc_file(data, tim_path));
    KQ_CHECK(tim::upload_all(copy, tim));
    KQ_TRY(model::TmdModel model, load_tmd(data, tmd_path));
    return ModelWithVram{std::move(model), std::move(copy)};
}

// The base Vram, its texel blocks and every model of the disc's fixed files.
Status load_images_and_models(GameData& data) {
    // The base Vram has to be complete before the texel blocks are sampled and before
    // load_model_with_vram copies it; sampled earlier, the blocks would lack the uploaded images.
    data.vram = vram::new_vram();
    {
        KQ_TRY(const Bytes etctim, read_disc_file(data, "/ETCDAT/ETCTIM_E.BIN"));
        KQ_CHECK(tim::upload_all(data.vram, etctim));
    }
    KQ_KEEP(data.icons_4x4, vram::read_icons_4x4(data.vram));
    KQ_KEEP(data.icons_16x12, vram::read_icons_16x12(data.vram));
    KQ_KEEP(data.sprite_16x5, vram::read_sprite_16x16(data.vram));

    KQ_KEEP(data.tama_model, load_model_with_vram(data, "/ETCDAT/TAMA.TIM", "/ETCDAT/TAMA.TMD"));
    KQ_KEEP(data.iwa_model, load_model_with_vram(data, "/ETCNA/IWA1.TIM", "/ETCNA/IWA.TMD"));

    KQ_KEEP(data.box_models[0], load_tmd(data, "/ETCNA/BIGBOX.TMD"));
    KQ_KEEP(data.box_models[1], load_tmd(data, "/ETCNA/SMABOX.TMD"));
    KQ_KEEP(data.gand_model, load_tmd(data, "/ETCNA/GAND.TMD"));
    KQ_KEEP(data.abox_model, load_tmd(data, "/ETCNA/ABOX.TMD"));
    // kListedTmd sets the number of rows, while listed_models has three slots; a longer list needs
    // a larger array.
    for (std::size_t row = 0; row < kListedTmd.size(); ++row) {
        KQ_KEEP(data.listed_models[row], load_listed_tmd(data.image, data.index, row));
    }
    KQ_KEEP(data.unti_model, load_tmd(data, "/ETCNA/UNTI.TMD"));
    KQ_KEEP(data.medal_model, load_tmd(data, "/ETCNA/MEDAL.TMD"));
    KQ_KEEP(data.taka_model, load_tmd(data, "/ETCNA/TAKA.TMD"));
    return {};
}

// The shop, STD_REL.BIN, battle and evolution overlays and what is read from
// them; none of their bytes are kept but the battle overlay's head.
Status load_overlay_tables(GameData& data, std::span<const std::uint8_t> exe_bytes) {
    {
        KQ_TRY(const Bytes shop, read_overlay(data.image, OverlayFile::Shop));
        KQ_KEEP(data.naming_tables, naming::load_tables(shop, exe_bytes));
        KQ_KEEP(data.shop_tables, shop::load_tables(shop));
    }
    {
        KQ_TRY(const Bytes std_rel, read_disc_file(data, "/STD_REL.BIN"));
        KQ_KEEP(data.tournament_tables, tournament::load_tables(std_rel));
        // The lines are drawn once, here, with the font from load_exe_tables, which is why this
        // loader cannot run before that one.
        KQ_TRY(const std::vector<Bytes> exe_texts, main_menu::load_exe_texts(exe_bytes));
        data.exe_text_image = scene_view::render_text_lines(data.font, exe_texts);
        KQ_KEEP(data.bracket_tables, bracket::load_tables(std_rel));
    }
    KQ_TRY(const Bytes battle, read_overlay(data.image, OverlayFile::Battle));
    KQ_KEEP(data.command_names, command_menu::load_names(battle, exe_bytes));
    KQ_KEEP(data.shouts, command_shout::load(battle, exe_bytes));
    // Stored without KQ_KEEP: this step has no error to pass on, and a slot can be left without a
    // model.
    data.battle_models = load_battle_models(kBattleModelOffsets, battle);
    // The head is kept whole or not at all: an overlay of 3359 bytes leaves the field empty, one
    // of 3360 is copied in full. Without the test the end iterator could pass the end of the
    // buffer.
    if (battle.size() >= kBattleOverlayHeadSize) {
        data.battle_overlay_head.assign(battle.begin(), battle.begin() + kBattleOverlayHeadSize);
    }
    {
        KQ_TRY(const Bytes evolution, read_overlay(data.image, OverlayFile::Evolution));
        // Replaces the scene that load_exe_tables stored from the executable alone with one built
        // from the executable and the overlay together.
        KQ_KEEP(data.evolution_scene, evo_sequence::load(exe_bytes, evolution));
    }
    KQ_KEEP(data.battle_texts, battle_text::load(battle));
    KQ_KEEP(data.field_tables, map::load_field_tables(battle, exe_bytes));
    return {};
}

// Effects, creature textures, training texts, the life gauge and the scripts.
Status load_remaining_files(GameData& data) {
    {
        KQ_TRY(const Bytes efe, read_disc_file(data, "/ETCHI/EFEDAT.EFE"));
        data.effect_records = efe::read_table(efe);
    }
    KQ_KEEP(data.all_tim, read_disc_file(data, "/CHDAT/ALLTIM.TIM"));
    {
        KQ_TRY(const Bytes trn_rel, read_disc_file(data, "/TRN_REL.BIN"));
        KQ_KEEP(data.training_tables, training::load_tables(trn_rel));
    }
    {
        KQ_TRY(const Bytes life, read_disc_file(data, "/ETCHI/LIFE.TIM"));
        KQ_TRY(const tim::Tim parsed, tim::parse(life));
        KQ_TRY(Bytes rgba, tim::to_rgba(parsed, 0));
        data.life_image = RgbaImage{parsed.pixel_width, parsed.image.h, std::move(rgba)};
    }
    KQ_KEEP(data.map_script, read_disc_file(data, "/SCN/MAPHEAD0.SCN"));
    KQ_TRY(const Bytes dg, read_disc_file(data, "/SCN/DG0.SCN"));
    // The count comes from the file itself, and script i ends up at index i of dg_scripts. An
    // empty count leaves the list empty and is no failure.
    const std::uint32_t count = scene::count_dg_scripts(dg);
    data.dg_scripts.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        KQ_TRY(const bytes::View script, scene::dg_script(dg, i));
        // The view points into `dg`, which is freed when this function returns, so the script's
        // bytes are copied out.
        data.dg_scripts.emplace_back(script.begin(), script.end());
    }
    return {};
}

#undef KQ_KEEP

}  // namespace

Result<Bytes> read_disc_file(GameData& data, std::string_view path) {
    return read_disc_file(data.image, data.index, path);
}

namespace {
// One pointer for the whole program, null when no planter is set. It is read at the end of
// load_game_data, so a planter set after a load does not touch that data set.
TablePlanter table_planter = nullptr;
}  // namespace

Result<GameData> load_game_data(disc::DiscImage image, std::span<const std::uint8_t> exe_bytes,
                                std::string_view partner) {
    // The index is built while `image` still holds the disc; the next line moves the image into
    // the data set.
    KQ_TRY(disc::DiscIndex index, disc::build_index(image));
    GameData data{.image = std::move(image), .index = std::move(index)};

    // The partner is resolved before the large reads, so an unknown name or number fails early.
    // load_sounds later needs partner_type to pick the partner's banks.
    KQ_TRY(data.creature_types, map_table::load_named(exe_bytes));
    KQ_TRY(const zendrak::CreatureType start_type, map_table::lookup_name(data.creature_types, partner));
    data.partner_type = start_type.index;

    KQ_CHECK(load_exe_tables(data, exe_bytes));
    KQ_CHECK(load_sounds(data));
    KQ_CHECK(load_images_and_models(data));
    KQ_CHECK(load_overlay_tables(data, exe_bytes));
    KQ_CHECK(load_remaining_files(data));

    // The stores of the load are not changes that a copy of the list could
    // have missed.
    data.sound.bank_list.change_counter = 0;
    // Runs after the last loader, so planted values replace what the readers stored. A planter
    // returns nothing and cannot fail the load.
    if (table_planter) table_planter(data);
    return data;
}

void set_table_planter(TablePlanter planter) { table_planter = planter; }

}  // namespace kq::main
