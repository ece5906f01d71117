#include "formats/menus/naming.hpp"

#include <algorithm>

#include "formats/psx/exe.hpp"

namespace kq::naming {

namespace {

// A read of n bytes at `address` of the shop overlay, its failure told in the
// shop's own words.
template <typename T>
Result<T> shop_read(Result<T> value, std::uint32_t address, std::uint64_t n) {
    if (value) return value;
    if (address < kOverlayBase) return invalid_data("0x{:08x} is before the shop overlay", address);
    return invalid_data("0x{:08x}+{} is past the shop overlay", address, n);
}

Result<std::uint16_t> shop_u16(const exe::Overlay& shop, std::uint32_t address) {
    return shop_read(exe::read_u16(shop, address), address, 2);
}

Result<std::uint32_t> shop_u32(const exe::Overlay& shop, std::uint32_t address) {
    return shop_read(exe::read_u32(shop, address), address, 4);
}

Result<Bytes> read_string(const exe::Overlay& shop, std::uint32_t address) {
    if (address < kOverlayBase) return invalid_data("0x{:08x} is before the shop overlay", address);
    if (!exe::overlay_address_range(shop, address, 1)) return invalid_data("unterminated overlay string");
    const auto begin = shop.bytes.begin() + static_cast<std::ptrdiff_t>(address - kOverlayBase);
    const auto end = std::find(begin, shop.bytes.end(), 0);
    if (end == shop.bytes.end()) return invalid_data("unterminated overlay string");
    return Bytes(begin, end);
}

Status read_u16s(const exe::Overlay& shop, std::uint32_t address, std::span<std::uint16_t> out) {
    for (std::size_t i = 0; i < out.size(); ++i) {
        KQ_TRY(out[i], shop_u16(shop, address + static_cast<std::uint32_t>(2 * i)));
    }
    return {};
}

}  // namespace

Result<NamingTables> load_tables(std::span<const std::uint8_t> overlay, std::span<const std::uint8_t> exe_bytes) {
    const exe::Overlay shop{.load_address = kOverlayBase, .bytes = overlay};
    NamingTables t;
    for (std::size_t i = 0; i < t.button_places.size(); ++i) {
        std::array<std::uint16_t, 3> v{};
        KQ_CHECK(read_u16s(shop, kButtonPlacesAddress + static_cast<std::uint32_t>(6 * i), v));
        t.button_places[i] = {v[0], v[1], v[2]};
    }
    KQ_CHECK(read_u16s(shop, kButtonMovesAddress, t.button_moves));
    KQ_CHECK(read_u16s(shop, kRowExitsLowAddress, std::span(t.row_exits).first(3)));
    KQ_CHECK(read_u16s(shop, kRowExitsHighAddress, std::span(t.row_exits).subspan(3)));

    KQ_TRY(const exe::PsxExe exe, exe::parse_psx_exe(exe_bytes));
    KQ_TRY(const exe::View frames, exe::exe_address_range(exe, kCursorFramesAddress, 80));
    for (std::size_t r = 0; r < t.cursor_frames.size(); ++r) {
        std::copy_n(frames.begin() + static_cast<std::ptrdiff_t>(16 * r), 16, t.cursor_frames[r].begin());
    }

    for (std::size_t g = 0; g < 2; ++g) {
        KQ_TRY(const std::uint32_t rows, shop_u32(shop, kGridPointerTable + static_cast<std::uint32_t>(4 * (4 + g))));
        for (std::size_t r = 0; r < kGridRows; ++r) {
            KQ_TRY(const std::uint32_t row, shop_u32(shop, rows + static_cast<std::uint32_t>(4 * r)));
            KQ_TRY(Bytes text, read_string(shop, row));
            t.grids[g].push_back(std::move(text));
        }
    }
    for (std::size_t i = 0; i < t.prompts.size(); ++i) {
        KQ_TRY(t.prompts[i], read_string(shop, kPromptAddresses[i]));
    }
    return t;
}

}  // namespace kq::naming
