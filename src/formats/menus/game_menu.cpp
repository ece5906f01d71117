#include "formats/menus/game_menu.hpp"

#include <algorithm>

#include "base/bytes.hpp"
#include "formats/psx/exe.hpp"

namespace kq::game_menu {

Result<GameMenuTables> load_tables(std::span<const std::uint8_t> exe_bytes) {
    KQ_TRY(const exe::PsxExe exe, exe::parse_psx_exe(exe_bytes));
    GameMenuTables out;

    KQ_TRY(const exe::View icons, exe::exe_address_range(exe, kIconsAddress, 8 * 12));
    for (std::size_t i = 0; i < 8; ++i) {
        const std::uint8_t* r = icons.data() + 12 * i;
        out.icons[i] = {.x = bytes::le16s(r),
                        .y = bytes::le16s(r + 2),
                        .palette_row = r[7],
                        .width = r[8],
                        .height = r[9],
                        .u = r[10],
                        .v = r[11],
                        .locked = (r[6] & 1) != 0};
    }
    KQ_TRY(const exe::View labels, exe::exe_address_range(exe, kLabelsAddress, 8 * 8));
    for (std::size_t i = 0; i < 8; ++i) {
        const std::uint8_t* r = labels.data() + 8 * i;
        out.labels[i] = {
            .x = bytes::le16s(r), .y = bytes::le16s(r + 2), .width = r[4], .height = r[5], .u = r[6], .v = r[7]};
    }
    KQ_TRY(const exe::View lines, exe::exe_address_range(exe, kLinesAddress, 3 * 10));
    for (std::size_t i = 0; i < 3; ++i) {
        const std::uint8_t* r = lines.data() + 10 * i;
        out.lines[i] = {.x0 = bytes::le16s(r),
                        .y0 = bytes::le16s(r + 2),
                        .x1 = bytes::le16s(r + 4),
                        .y1 = bytes::le16s(r + 6),
                        .bright = r[8] != 0};
    }
    KQ_TRY(const exe::View pointer, exe::exe_address_range(exe, kPointerAddress, 64));
    for (std::size_t i = 0; i < 8; ++i) {
        out.pointer[i] = {.left = pointer[i],
                          .right = pointer[8 + i],
                          .top = pointer[16 + i],
                          .bottom = pointer[24 + i],
                          .dx = static_cast<std::int8_t>(pointer[32 + i]),
                          .dy = static_cast<std::int8_t>(pointer[40 + i]),
                          .width = pointer[48 + i],
                          .height = pointer[56 + i]};
    }
    KQ_TRY(const exe::View title, exe::exe_address_range(exe, kTitleAddress, kTitleLength));
    out.title.assign(title.begin(), std::find(title.begin(), title.end(), 0));
    return out;
}

RowPick pick_list_row(PlainList& list, dialogue::PixelRect rect, std::uint32_t rows, dialogue::Point point) {
    if (point.x < rect.x || std::int64_t{point.x} >= std::int64_t{rect.x} + rect.width) return {2, 0};
    for (std::uint32_t n = 0; n < rows; ++n) {
        const std::int64_t top = std::int64_t{rect.y} + 4 + 13 * (std::int64_t{list.first} + n);
        if (point.y < top || point.y >= top + 13) continue;
        const bool changed = list.current != n;
        list.current = n;
        return {static_cast<std::uint8_t>(changed ? 1 : 0), n};
    }
    return {2, 0};
}

}  // namespace kq::game_menu
