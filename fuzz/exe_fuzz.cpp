// Feeds arbitrary bytes to the boot executable's header and table readers,
// the font loader, the move and battle tables, and (as an overlay) the
// command-name reader.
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
#include "formats/psx/exe.hpp"
#include "formats/text/font.hpp"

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
    // The file as an overlay loaded at the executable's text address, its
    // name table at the start.
    (void)kq::command_menu::read_name_table(kq::exe::Overlay{exe->text_address, bytes}, exe->text_address, *exe);
    return 0;
}
