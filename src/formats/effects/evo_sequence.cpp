/*
 * Copies fixed blocks out of two byte images, the boot executable and the overlay, into one
 * EvolutionScene. `load` runs `load_tables` first and then adds the overlay's blocks, so the first
 * read that fails ends the load with its error and no half-filled scene is returned.
 */
#include "formats/effects/evo_sequence.hpp"

#include <algorithm>

#include "base/bytes.hpp"
#include "formats/psx/exe_tables.hpp"

namespace kq::evo_sequence {

namespace {

// N sets both the length that is range-checked and the size of the array, and the result is a copy
// that does not refer to the overlay's buffer.
template <std::size_t N>
Result<std::array<std::uint8_t, N>> overlay_block(std::span<const std::uint8_t> overlay, std::uint32_t address) {
    const auto range = exe::overlay_address_range({.load_address = kOverlayBase, .bytes = overlay}, address, N);
    if (!range) return invalid_data("0x{:08x} outside EVL_REL.BIN", address);
    std::array<std::uint8_t, N> out{};
    std::copy(range->begin(), range->end(), out.begin());
    return out;
}

}  // namespace

CopyRecord copy_record(std::span<const std::uint8_t> b) {
    CopyRecord r;
    for (std::size_t i = 0; i < r.head.size(); ++i) r.head[i] = b[i];
    // The fields are packed without padding: nine head bytes put the word at odd offset 9, the
    // value at 13 and the tail at 15.
    r.word = bytes::le32(b.data() + 9);
    r.value = static_cast<std::int16_t>(bytes::le16(b.data() + 13));
    r.tail = b[15];
    return r;
}

Result<EvolutionScene> load_tables(std::span<const std::uint8_t> exe_bytes) {
    KQ_TRY(const exe::PsxExe exe, exe::parse_psx_exe(exe_bytes));
    EvolutionScene out;
    KQ_TRY(out.params, exe::read_block<3>(exe, kParamsAddress));
    KQ_TRY(out.shorts_a, (exe::read_16s<std::int16_t, 3>(exe, kShortsAAddress)));
    // The 16 bytes asked for here are what `copy_record` indexes without a check.
    KQ_TRY(const exe::View record, exe::exe_address_range(exe, kRecordAddress, 16));
    out.record = copy_record(record);
    KQ_TRY(out.shorts_b, (exe::read_16s<std::int16_t, 3>(exe, kShortsBAddress)));
    KQ_TRY(out.shorts_c, (exe::read_16s<std::int16_t, 3>(exe, kShortsCAddress)));
    return out;
}

Result<EvolutionScene> load(std::span<const std::uint8_t> exe_bytes, std::span<const std::uint8_t> overlay) {
    KQ_TRY(EvolutionScene out, load_tables(exe_bytes));
    KQ_TRY(out.block_a, overlay_block<44>(overlay, kBlockAAddress));
    KQ_TRY(out.block_b, overlay_block<18>(overlay, kBlockBAddress));
    return out;
}

}  // namespace kq::evo_sequence
