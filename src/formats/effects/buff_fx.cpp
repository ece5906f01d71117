#include "formats/effects/buff_fx.hpp"

#include "formats/psx/exe.hpp"

namespace kq::buff_fx {

Result<BuffTable> load_table(std::span<const std::uint8_t> exe_bytes) {
    KQ_TRY(const exe::PsxExe exe, exe::parse_psx_exe(exe_bytes));
    KQ_TRY(const exe::View b, exe::exe_address_range(exe, kTableAddress, 12));
    BuffTable out;
    for (std::size_t k = 0; k < 4; ++k) out.entries[k] = {b[k], b[4 + k], b[8 + k]};
    return out;
}

}  // namespace kq::buff_fx
