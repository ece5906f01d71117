#include "formats/battle/command_shout.hpp"

#include <algorithm>

#include "formats/battle/command_menu.hpp"
#include "formats/psx/exe_tables.hpp"

namespace kq::command_shout {

Result<ShoutTables> load(std::span<const std::uint8_t> overlay, std::span<const std::uint8_t> exe_bytes) {
    KQ_TRY(const exe::PsxExe exe, exe::parse_psx_exe(exe_bytes));
    ShoutTables t;
    KQ_TRY(t.names,
           command_menu::read_name_table(exe::Overlay{command_menu::kBattleOverlayAddress, overlay}, kNamesTable, exe));
    KQ_TRY(t.table, exe::read_block<kShoutTableSize>(exe, kShoutTable));
    if (overlay.size() < kOverlayMinimum) return invalid_data("the shout offsets are past BTL_REL.BIN");
    for (std::size_t r = 0; r < 2; ++r) {
        std::copy_n(overlay.begin() + static_cast<std::ptrdiff_t>(kRecordOffsets[r]), kRecordSize,
                    t.records[r].begin());
    }
    return t;
}

}  // namespace kq::command_shout
