#include "formats/battle/battle_items.hpp"

#include "base/bytes.hpp"
#include "formats/psx/exe.hpp"

namespace kq::battle_items {

Result<std::array<std::int16_t, 24>> load_table(std::span<const std::uint8_t> exe_bytes) {
    KQ_TRY(const exe::PsxExe exe, exe::parse_psx_exe(exe_bytes));
    KQ_TRY(const exe::View v, exe::exe_address_range(exe, kValuesAddress, 48));
    std::array<std::int16_t, 24> out{};
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<std::int16_t>(bytes::le16(v.data() + 2 * i));
    return out;
}

}  // namespace kq::battle_items
