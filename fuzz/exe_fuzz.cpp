// Feeds arbitrary bytes to the boot executable's header and table readers,
// the font loader, the move and battle tables, the start-up tables of the
// menus, status views, mood bubble, clouds, arena and effects, the care
// tables, the map table, doors, overworld tables and the sine table, and (as
// an overlay) the command-name reader.
#include <cstdint>
#include <span>

#include "formats/battle/battle.hpp"
#include "formats/battle/battle_items.hpp"
#include "formats/battle/battle_loop.hpp"
#include "formats/battle/battle_result.hpp"
#include "formats/battle/combat.hpp"
#include "formats/battle/command_menu.hpp"
#include "formats/battle/flee_bubble.hpp"
#include "formats/battle/moves.hpp"
#include "formats/effects/buff_fx.hpp"
#include "formats/effects/efe_engine.hpp"
#include "formats/effects/evo_sequence.hpp"
#include "formats/menus/game_menu.hpp"
#include "formats/menus/main_menu.hpp"
#include "formats/menus/player_view.hpp"
#include "formats/menus/zendrak_view.hpp"
#include "formats/psx/exe.hpp"
#include "formats/script/bubble.hpp"
#include "formats/script/cloud.hpp"
#include "formats/script/door.hpp"
#include "formats/script/map_table.hpp"
#include "formats/script/overworld.hpp"
#include "formats/state/death_countdown.hpp"
#include "formats/state/evolution.hpp"
#include "formats/state/healing.hpp"
#include "formats/state/needs.hpp"
#include "formats/text/font.hpp"
#include "formats/tournament/arena.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    auto exe = kq::exe::parse_psx_exe(bytes);
    if (!exe) return 0;
    (void)kq::exe::read_tables_801348bc(bytes);
    (void)kq::exe::read_table_80135914(bytes);
    (void)kq::exe::read_tables_80131378(bytes);
    (void)kq::exe::read_table_8012a194(bytes);
    (void)kq::exe::read_table_8012f9d8(bytes);
    (void)kq::font::exe_string_table(bytes, *exe, exe->text_address, 16);
    (void)kq::font::load_font(bytes);
    (void)kq::exe::identify_layout(bytes);
    (void)kq::moves::load(bytes);
    (void)kq::battle::load_tables(bytes);
    (void)kq::combat::load_table(bytes);
    (void)kq::battle_items::load_table(bytes);
    (void)kq::battle_loop::load_table(bytes);
    (void)kq::battle_result::load_tables(bytes);
    (void)kq::flee_bubble::load(bytes);
    (void)kq::arena::load_tables(bytes);
    (void)kq::bubble::load(bytes);
    (void)kq::game_menu::load_tables(bytes);
    (void)kq::buff_fx::load_table(bytes);
    (void)kq::zendrak_view::load_tables(bytes);
    (void)kq::player_view::load_tables(bytes);
    (void)kq::evo_sequence::load_tables(bytes);
    (void)kq::main_menu::load_tables(bytes);
    (void)kq::main_menu::load_exe_texts(bytes);
    (void)kq::cloud::load(bytes);
    (void)kq::needs::load_tables(*exe);
    (void)kq::evolution::load_tables(*exe);
    (void)kq::healing::load_tables(*exe);
    (void)kq::death_countdown::load_table(*exe);
    (void)kq::efe_engine::load_sine_table(*exe);
    (void)kq::map_table::load(bytes);
    (void)kq::map_table::load_named(bytes);
    for (const std::uint8_t id : {0, 1, 24, 25}) (void)kq::door::read_door_record(bytes, id);
    (void)kq::overworld::load_tables(bytes);
    // The file as an overlay loaded at the executable's text address, its
    // name table at the start.
    (void)kq::command_menu::read_name_table(kq::exe::Overlay{exe->text_address, bytes}, exe->text_address, *exe);
    return 0;
}
