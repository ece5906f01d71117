#include "formats/menus/naming.hpp"

#include <algorithm>

#include "base/bytes.hpp"
#include "formats/psx/exe.hpp"

namespace kq::naming {

namespace {

Result<std::uint64_t> offset_of(std::span<const std::uint8_t> overlay, std::uint32_t address, std::uint64_t n) {
    if (address < kOverlayBase) return invalid_data("0x{:08x} is before the shop overlay", address);
    const std::uint64_t offset = address - kOverlayBase;
    if (!bytes::in_range(overlay.size(), offset, n)) {
        return invalid_data("0x{:08x}+{} is past the shop overlay", address, n);
    }
    return offset;
}

Result<std::uint16_t> read_u16(std::span<const std::uint8_t> overlay, std::uint32_t address) {
    KQ_TRY(const std::uint64_t at, offset_of(overlay, address, 2));
    return bytes::le16(overlay.data() + at);
}

Result<std::uint32_t> read_u32(std::span<const std::uint8_t> overlay, std::uint32_t address) {
    KQ_TRY(const std::uint64_t at, offset_of(overlay, address, 4));
    return bytes::le32(overlay.data() + at);
}

Result<Bytes> read_string(std::span<const std::uint8_t> overlay, std::uint32_t address) {
    if (address < kOverlayBase) return invalid_data("0x{:08x} is before the shop overlay", address);
    const std::uint64_t offset = address - kOverlayBase;
    if (offset >= overlay.size()) return invalid_data("unterminated overlay string");
    const auto begin = overlay.begin() + static_cast<std::ptrdiff_t>(offset);
    const auto end = std::find(begin, overlay.end(), 0);
    if (end == overlay.end()) return invalid_data("unterminated overlay string");
    return Bytes(begin, end);
}

Status read_u16s(std::span<const std::uint8_t> overlay, std::uint32_t address, std::span<std::uint16_t> out) {
    for (std::size_t i = 0; i < out.size(); ++i) {
        KQ_TRY(out[i], read_u16(overlay, address + static_cast<std::uint32_t>(2 * i)));
    }
    return {};
}

}  // namespace

Result<NamingTables> load_tables(std::span<const std::uint8_t> overlay, std::span<const std::uint8_t> exe_bytes) {
    NamingTables t;
    for (std::size_t i = 0; i < t.button_places.size(); ++i) {
        std::array<std::uint16_t, 3> v{};
        KQ_CHECK(read_u16s(overlay, kButtonPlacesAddress + static_cast<std::uint32_t>(6 * i), v));
        t.button_places[i] = {v[0], v[1], v[2]};
    }
    KQ_CHECK(read_u16s(overlay, kButtonMovesAddress, t.button_moves));
    KQ_CHECK(read_u16s(overlay, kRowExitsLowAddress, std::span(t.row_exits).first(3)));
    KQ_CHECK(read_u16s(overlay, kRowExitsHighAddress, std::span(t.row_exits).subspan(3)));

    KQ_TRY(const exe::PsxExe exe, exe::parse_psx_exe(exe_bytes));
    KQ_TRY(const exe::View frames, exe::exe_address_range(exe, kCursorFramesAddress, 80));
    for (std::size_t r = 0; r < t.cursor_frames.size(); ++r) {
        std::copy_n(frames.begin() + static_cast<std::ptrdiff_t>(16 * r), 16, t.cursor_frames[r].begin());
    }

    for (std::size_t g = 0; g < 2; ++g) {
        KQ_TRY(const std::uint32_t rows, read_u32(overlay, kGridPointerTable + static_cast<std::uint32_t>(4 * (4 + g))));
        for (std::size_t r = 0; r < kGridRows; ++r) {
            KQ_TRY(const std::uint32_t row, read_u32(overlay, rows + static_cast<std::uint32_t>(4 * r)));
            KQ_TRY(Bytes text, read_string(overlay, row));
            t.grids[g].push_back(std::move(text));
        }
    }
    for (std::size_t i = 0; i < t.prompts.size(); ++i) {
        KQ_TRY(t.prompts[i], read_string(overlay, kPromptAddresses[i]));
    }
    return t;
}

}  // namespace kq::naming
