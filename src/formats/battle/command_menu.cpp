#include "formats/battle/command_menu.hpp"

#include <algorithm>

#include "base/bytes.hpp"

namespace kq::command_menu {

Result<std::vector<Bytes>> read_name_table(const exe::Overlay& overlay, std::uint32_t address, const exe::PsxExe& exe) {
    // The table's start must lie in the overlay; each entry needs 4 bytes.
    KQ_CHECK(exe::overlay_address_range(overlay, address, 1));
    const std::uint64_t table = address - overlay.load_address;
    std::vector<Bytes> names;
    names.reserve(kNameCount);
    for (std::uint32_t i = 0; i < kNameCount; ++i) {
        const std::uint64_t at = table + 4ull * i;
        if (!bytes::in_range(overlay.bytes.size(), at, 4)) return invalid_data("command name table cut short");
        const std::uint32_t pointer = bytes::le32(overlay.bytes.data() + at);
        if (pointer >= overlay.load_address && pointer - overlay.load_address < overlay.bytes.size()) {
            const auto begin = overlay.bytes.begin() + (pointer - overlay.load_address);
            names.emplace_back(begin, std::find(begin, overlay.bytes.end(), 0));
            continue;
        }
        KQ_TRY(const exe::View text, exe::exe_address_range(exe, pointer, kExeNameLimit));
        names.emplace_back(text.begin(), std::find(text.begin(), text.end(), 0));
    }
    return names;
}

Result<std::vector<Bytes>> load_names(std::span<const std::uint8_t> overlay_bytes,
                                      std::span<const std::uint8_t> exe_bytes) {
    KQ_TRY(const exe::PsxExe exe, exe::parse_psx_exe(exe_bytes));
    return read_name_table(exe::Overlay{kBattleOverlayAddress, overlay_bytes}, kNamesTable, exe);
}

MenuHit hit_test(CommandMenu& menu, dialogue::Point point, bool pressed) {
    if (menu.rows < 2) return {};
    const std::int64_t x_edge = kXEdges[std::min<std::size_t>(menu.x_step, kXEdges.size() - 1)] + 120;
    const std::int64_t y_edge = kYEdges[std::min<std::size_t>(menu.y_step, kYEdges.size() - 1)] + 120;
    if (point.x < std::min(x_edge, y_edge) || point.x > std::max(x_edge, y_edge)) return {};
    for (std::uint32_t u = pressed ? 2 : 1; u <= menu.rows; ++u) {
        const std::int64_t m = std::int64_t{kRowHeight} * menu.rows + 27 - std::int64_t{kRowHeight} * u;
        if (point.y > m - 15 && point.y < m) {
            const bool changed = menu.highlighted != u;
            menu.highlighted = static_cast<std::uint8_t>(u);
            return {static_cast<std::uint8_t>(changed ? 1 : 0), static_cast<std::uint8_t>(u)};
        }
    }
    return {};
}

}  // namespace kq::command_menu
