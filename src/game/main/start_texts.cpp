/*
 * Reads the boot executable's three start-up texts by address and length, and returns at the first
 * failure, so a caller never gets a partly filled set.
 */
#include "game/main/start_texts.hpp"

#include "formats/psx/exe.hpp"

namespace kq::main {

Result<StartTexts> read_start_texts(std::span<const std::uint8_t> exe_bytes) {
    KQ_TRY(const exe::PsxExe exe, exe::parse_psx_exe(exe_bytes));
    StartTexts out;
    for (std::size_t i = 0; i < out.size(); ++i) {
        KQ_TRY(out[i], exe::read_bytes(exe, kStartTextAddresses[i], kStartTextLengths[i]));
    }
    return out;
}

}  // namespace kq::main
