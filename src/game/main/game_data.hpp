#pragma once
// The fixed data set of a run: everything the game takes once from the disc
// image and the boot executable before the engine app starts, built in one
// pass by load_game_data. The data set keeps the open disc image and its
// index, through which every later file read goes (read_disc_file).

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "disc/image.hpp"
#include "disc/index.hpp"
#include "formats/audio/music_choice.hpp"
#include "formats/audio/vab.hpp"
#include "formats/battle/battle.hpp"
#include "formats/battle/battle_result.hpp"
#include "formats/battle/battle_text.hpp"
#include "formats/battle/command_shout.hpp"
#include "formats/battle/moves.hpp"
#include "formats/effects/buff_fx.hpp"
#include "formats/effects/efe.hpp"
#include "formats/effects/evo_sequence.hpp"
#include "formats/menus/game_menu.hpp"
#include "formats/menus/item_box.hpp"
#include "formats/menus/main_menu.hpp"
#include "formats/menus/naming.hpp"
#include "formats/menus/player_view.hpp"
#include "formats/menus/shop.hpp"
#include "formats/menus/zendrak_view.hpp"
#include "formats/psx/exe.hpp"
#include "formats/psx/model.hpp"
#include "formats/psx/vecmath.hpp"
#include "formats/psx/vram.hpp"
#include "formats/psx/zendrak.hpp"
#include "formats/script/bubble.hpp"
#include "formats/script/cloud.hpp"
#include "formats/script/door.hpp"
#include "formats/script/map.hpp"
#include "formats/script/map_table.hpp"
#include "formats/script/overworld.hpp"
#include "formats/script/vm.hpp"
#include "formats/state/death_countdown.hpp"
#include "formats/state/game_state.hpp"
#include "formats/state/healing.hpp"
#include "formats/state/needs.hpp"
#include "formats/state/save.hpp"
#include "formats/state/training.hpp"
#include "formats/text/dialogue.hpp"
#include "formats/text/font.hpp"
#include "formats/tournament/arena.hpp"
#include "formats/tournament/bracket.hpp"
#include "formats/tournament/tournament.hpp"
#include "game/main/start_texts.hpp"

namespace kq::main {

using Bytes = std::vector<std::uint8_t>;
using SharedBytes = std::shared_ptr<const Bytes>;

// A TMD model with the Vram it is drawn from.
struct ModelWithVram {
    model::TmdModel model;
    vram::Vram vram;
};

// An RGBA image, rows of width * 4 bytes.
struct RgbaImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    Bytes rgba;
};

inline constexpr std::size_t kDoorRecordCount = 24;

// Where a loaded save put the tamer and the partner.
struct PendingPlacement {
    save::Place tamer;
    save::Place partner;
};

// Which bank the map's sound slot (8) holds: mode 1 an ESALL section (its
// number in `section`), 0 anything else (the battle bank, or SB as loaded).
struct MapBankMarker {
    std::int32_t mode = 0;
    std::uint64_t section = 0;
};
inline constexpr std::size_t kBattleOverlayHeadSize = 3360;

struct GameData {
    disc::DiscImage image;
    disc::DiscIndex index;

    // From the boot executable, in loading order.
    std::vector<zendrak::CreatureType> creature_types;
    std::uint16_t partner_type = 0;  // a type number, < 180
    map_table::MapTable map_table;
    font::Font font;
    exe::StartTables start_tables;
    arena::ArenaTables arena_tables;
    std::array<door::DoorRecord, kDoorRecordCount> door_records{};  // ids 1..24
    game_state::GameStateTables game_state_tables;
    needs::NeedsTables needs_tables;
    bubble::BubbleAssets bubble;
    healing::HealingTables healing_tables;
    std::array<std::uint8_t, 66> kind_size_table{};
    game_menu::GameMenuTables game_menu_tables;
    // The item box's tables: the names are the font's item names; where the
    // records, descriptions, words and sort keys lie is not known yet, so
    // they stay empty and every item counts as one without a record. The
    // records are the shops' item table too (prices, merit prices, the sell
    // byte).
    item_box::ItemBoxTables item_box_tables;
    // The card counters' card table (4-byte records: price i16, name byte,
    // rarity class) and the prices of the five rarity classes; not known on
    // the disc yet either, so empty (every price 0).
    std::vector<std::uint8_t> card_table;
    // The jukebox's songs, (bank, song) byte pairs: where the disc holds them
    // is not known yet either, so the list stays empty.
    std::vector<std::uint8_t> jukebox_songs;
    std::array<std::int32_t, 5> card_class_prices{};
    // The shop screens' travel-bird destination names and the two lines of
    // their yes/no box: where the disc holds them is not known either, so
    // they stay empty and are drawn as empty texts.
    std::vector<Bytes> shop_destination_names;
    std::array<std::optional<Bytes>, 2> shop_confirm_lines;
    overworld::OverworldTables overworld_tables;
    Bytes pause_caption;  // up to 11 text bytes
    std::array<std::int16_t, 24> battle_item_table{};
    death_countdown::DeathCountdownTable death_countdown;
    buff_fx::BuffTable buff_table;
    zendrak_view::ZendrakViewTables creature_view_tables;
    player_view::PlayerViewTables player_view_tables;
    battle::BattleTables battle_tables;
    battle_result::ResultTables battle_result_tables;
    std::shared_ptr<const moves::MoveTable> moves;
    std::array<std::uint8_t, 8> battle_loop_table{};
    evo_sequence::EvolutionScene evolution_scene;  // with the evolution overlay's blocks
    std::vector<std::int16_t> sine_table;
    vecmath::MathTables math_tables;
    std::array<std::uint32_t, 3> combat_table{};
    std::array<std::uint8_t, 10> flee_bubble{};
    std::array<std::uint8_t, 19> partner_label_text{};
    // The texts of the field's pick-up windows, two lines each: the pick-up
    // question, the chest's found and empty texts and the bag-full texts.
    // Where they lie on the disc is not known: start-up leaves them empty and
    // the windows show the item's name alone.
    struct PickupTexts {
        std::array<Bytes, 2> pickup;
        std::array<Bytes, 2> found;
        std::array<Bytes, 2> empty;
        std::array<Bytes, 2> full;
    };
    PickupTexts pickup_texts;
    StartTexts start_texts;
    main_menu::MainMenuTables main_menu_tables;
    cloud::CloudAssets clouds;

    // The sound archives, the executable's two section tables and the
    // decoded banks by slot (shared, never copied).
    vab::SoundData sound;
    SharedBytes fa_all;

    // The base Vram (ETCTIM_E.BIN alone) and the texel blocks sampled from it.
    vram::Vram vram;
    std::array<std::uint16_t, vram::kIcons4x4Texels> icons_4x4{};
    std::array<std::uint16_t, vram::kIcons16x12Texels> icons_16x12{};
    std::array<std::uint16_t, vram::kSprite16x16Texels> sprite_16x5{};

    ModelWithVram tama_model;
    ModelWithVram iwa_model;
    std::array<model::TmdModel, 2> box_models;  // BIGBOX, SMABOX
    model::TmdModel gand_model;
    model::TmdModel abox_model;
    std::array<model::TmdModel, 3> listed_models;  // the rows of kListedTmd
    model::TmdModel unti_model;
    model::TmdModel medal_model;
    model::TmdModel taka_model;

    // From the overlays.
    naming::NamingTables naming_tables;
    shop::ShopTables shop_tables;
    tournament::TournamentTables tournament_tables;
    font::TextLayer exe_text_image;
    bracket::BracketTables bracket_tables;
    std::vector<Bytes> command_names;
    command_shout::ShoutTables shouts;
    std::array<std::optional<model::TmdModel>, 4> battle_models;
    Bytes battle_overlay_head;  // empty when the overlay is shorter
    battle_text::BattleText battle_texts;
    map::FieldTables field_tables;

    std::vector<std::optional<efe::EfeRecord>> effect_records;  // one a whole block
    Bytes all_tim;                                              // ALLTIM.TIM whole
    training::TrainingTexts training_tables;
    RgbaImage life_image;  // LIFE.TIM in palette 0
    Bytes map_script;      // MAPHEAD0.SCN whole
    std::vector<Bytes> dg_scripts;

    // Run-time fields the load leaves empty.
    std::optional<Bytes> tamer_name;
    std::optional<Bytes> partner_name;
    std::optional<arena::ArenaCache> arena_cache;  // the tournament arena's files, read again only for another arena
    std::optional<PendingPlacement> pending_placement;  // a loaded save's places, for the next map entry
    std::optional<save::TamerPath> pending_tamer_path;  // taken with the placement
    std::optional<Bytes> card_image;                    // /CARD/CARD.ALL once read
    // Where the tamer view's medal camera stands and looks (eye x, y, z,
    // target x, y, z in field units); no loader gives them yet.
    std::optional<std::array<std::int32_t, 6>> medal_view_points;
    bool whole_npc_table = false;                      // map entries place the map's NPCs (`--npcs`)
    std::vector<dialogue::Rgb> result_window_colours;  // the result box's window colours, once known
    // The scene sprites' two colour tables, once known (a sprite past their
    // end is black).
    std::vector<dialogue::Rgb> sprite_colours_a;
    std::vector<dialogue::Rgb> sprite_colours_b;
    std::vector<std::int32_t> throw_heights;  // a thrown item's height at each step, once known
    std::vector<std::uint16_t> concave_maps;  // the maps whose NPCs join a battle only when blocked, once known
    MapBankMarker map_bank;
    // What field scripts keep here: while `npc_lock` is set SET_ZENDRAK
    // places nothing (nothing sets it yet); the dirt piles left
    // (CALL_ROUTINE 20); the boss effect model once CALL_ROUTINE 51 read it.
    bool npc_lock = false;
    std::int16_t dirt_piles = 0;
    std::optional<model::TmdModel> boss_effect_model;

    // The sound requests of the game's systems, drained each step by the
    // audio systems: effects to start (also the cue queue of the battle),
    // map-bank effects to keep under an index and kept ones to fade (the
    // battle's slot starts and stops), the stop of every effect; the music
    // asked for by the screens, the map's cue and the hold after a lost
    // battle.
    std::vector<vm::SoundRequest> sound_requests;
    std::vector<audio::KeptSound> kept_sound_requests;
    std::vector<std::uint64_t> stop_kept_requests;
    bool stop_sounds = false;
    audio::MusicRequest music_request;
    audio::BgmCue bgm_cue;
    bool hold_silence = false;
};

// The bytes of a disc file, read through the data set's image and index
// (see read_disc_file in disc_files.hpp).
Result<Bytes> read_disc_file(GameData& data, std::string_view path);

// A program's own tables for the data set, planted after every load (the
// test disc's program plants the records no reader fills yet); none by
// default.
using TablePlanter = void (*)(GameData& data);
void set_table_planter(TablePlanter planter);

// Builds the data set from the opened image (which it takes over), the boot
// executable's bytes (already identified) and the partner's creature type, a
// decimal type number or a type name in any case. The first failure ends the
// load with that reader's message unchanged; nothing read so far is kept.
Result<GameData> load_game_data(disc::DiscImage image, std::span<const std::uint8_t> exe_bytes,
                                std::string_view partner);

}  // namespace kq::main
