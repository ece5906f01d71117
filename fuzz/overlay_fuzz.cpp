// Feeds arbitrary bytes, as each overlay file in turn, to the readers of the
// shop overlay (naming grids, shop values), STD_REL.BIN (tournament and
// bracket tables), the battle overlay (caption, shouts) and the evolution
// overlay, the training overlay and the field tables of the battle overlay,
// with a boot executable of zeros beside them.
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "formats/battle/battle_text.hpp"
#include "formats/battle/command_shout.hpp"
#include "formats/effects/evo_sequence.hpp"
#include "formats/menus/naming.hpp"
#include "formats/menus/shop.hpp"
#include "formats/script/map.hpp"
#include "formats/state/training.hpp"
#include "formats/tournament/bracket.hpp"
#include "formats/tournament/tournament.hpp"

namespace {

// A PS-X EXE whose text of zeros covers 0x80100000..0x80140000.
std::vector<std::uint8_t> zero_exe() {
    constexpr std::uint32_t text_address = 0x80100000;
    constexpr std::uint32_t text_size = 0x40000;
    std::vector<std::uint8_t> exe(2048 + text_size, 0);
    std::memcpy(exe.data(), "PS-X EXE", 8);
    for (int i = 0; i < 4; ++i) {
        exe[0x18 + i] = static_cast<std::uint8_t>(text_address >> (8 * i));
        exe[0x1c + i] = static_cast<std::uint8_t>(text_size >> (8 * i));
    }
    return exe;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::vector<std::uint8_t> exe = zero_exe();
    const std::span<const std::uint8_t> bytes(data, size);
    (void)kq::naming::load_tables(bytes, exe);
    (void)kq::shop::load_tables(bytes);
    (void)kq::tournament::load_tables(bytes);
    (void)kq::bracket::load_tables(bytes);
    (void)kq::battle_text::load(bytes);
    (void)kq::command_shout::load(bytes, exe);
    (void)kq::evo_sequence::load(exe, bytes);
    (void)kq::training::load_tables(bytes);
    (void)kq::map::load_field_tables(bytes, exe);
    return 0;
}
