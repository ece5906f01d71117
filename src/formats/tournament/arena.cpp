#include "formats/tournament/arena.hpp"

#include "base/bytes.hpp"
#include "formats/psx/exe.hpp"

namespace kq::arena {

Result<ArenaTables> load_tables(std::span<const std::uint8_t> exe_bytes) {
    KQ_TRY(const exe::PsxExe exe, exe::parse_psx_exe(exe_bytes));
    KQ_TRY(const exe::View b, exe::exe_address_range(exe, kTablesAddress, 8));
    ArenaTables out;
    for (std::size_t i = 0; i < 4; ++i) out.values[i] = static_cast<std::int16_t>(bytes::le16(b.data() + 2 * i));
    return out;
}

}  // namespace kq::arena
