/*
 * Reads eight bytes from the executable and pairs byte i with byte i + 4, as in (b1, b5).
 */
#include "formats/state/death_countdown.hpp"

namespace kq::death_countdown {

Result<DeathCountdownTable> load_table(const exe::PsxExe& exe) {
    KQ_TRY(const exe::View b, exe::exe_address_range(exe, kTableAddress, 8));
    DeathCountdownTable out;
    for (std::size_t i = 0; i < 4; ++i) out.pairs[i] = {b[i], b[i + 4]};
    return out;
}

}  // namespace kq::death_countdown
