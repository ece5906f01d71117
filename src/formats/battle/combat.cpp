#include "formats/battle/combat.hpp"

#include "base/bytes.hpp"
#include "formats/psx/exe.hpp"

namespace kq::combat {

Result<std::array<std::uint32_t, 3>> load_table(std::span<const std::uint8_t> exe_bytes) {
    KQ_TRY(const exe::PsxExe exe, exe::parse_psx_exe(exe_bytes));
    KQ_TRY(const exe::View v, exe::exe_address_range(exe, kWeightsAddress, 12));
    return std::array<std::uint32_t, 3>{bytes::le32(v.data()), bytes::le32(v.data() + 4), bytes::le32(v.data() + 8)};
}

}  // namespace kq::combat
