#include "formats/menus/main_menu.hpp"

#include "base/bytes.hpp"
#include "formats/psx/exe.hpp"
#include "formats/text/font.hpp"
#include "formats/text/text.hpp"

namespace kq::main_menu {

namespace {

Result<std::vector<Bytes>> texts_at(std::span<const std::uint8_t> image, const exe::PsxExe& exe,
                                    std::span<const std::uint32_t> addresses) {
    std::vector<Result<Bytes>> results;
    results.reserve(addresses.size());
    for (const std::uint32_t a : addresses) {
        results.push_back(font::exe_string(image, exe, a));
        if (!results.back()) break;
    }
    return collect_records<Bytes>(results);
}

}  // namespace

std::array<Tint, 4> read_tints(std::span<const std::uint8_t> b) {
    std::array<Tint, 4> out{};
    for (std::size_t i = 0; i < 4; ++i) out[i] = {b[4 * i], b[4 * i + 1], b[4 * i + 2]};
    return out;
}

Result<MainMenuTables> load_tables(std::span<const std::uint8_t> image) {
    KQ_TRY(const exe::PsxExe exe, exe::parse_psx_exe(image));
    MainMenuTables t;

    KQ_TRY(const exe::View lists, exe::exe_address_range(exe, kCursorListsAddress, 16 * kCursorListCount));
    for (std::size_t i = 0; i < kCursorListCount; ++i) {
        const std::uint8_t* r = lists.data() + 16 * i;
        t.cursor_lists[i] = {.row_height = bytes::le16s(r + 6),
                             .x = bytes::le16s(r + 8),
                             .y = bytes::le16s(r + 10),
                             .width = bytes::le16s(r + 12),
                             .height = bytes::le16s(r + 14),
                             .cursor = r[0],
                             .count = r[1],
                             .default_cursor = r[2],
                             .scroll = r[3],
                             .max_scroll = r[4]};
    }
    KQ_TRY(const exe::View screens, exe::exe_address_range(exe, kScreenListsAddress, t.screen_lists.size()));
    for (std::size_t i = 0; i < t.screen_lists.size(); ++i) t.screen_lists[i] = static_cast<std::int8_t>(screens[i]);
    KQ_TRY(const exe::View tints, exe::exe_address_range(exe, kTintsAddress, 16));
    t.tints = read_tints(tints);

    KQ_TRY(t.menu_texts, font::exe_string_table(image, exe, kMenuTextsTable, 4));
    KQ_TRY(t.screen_titles, font::exe_string_table(image, exe, kScreenTitlesTable, 8));
    KQ_TRY(t.confirm_text, font::exe_string(image, exe, kConfirmText));
    KQ_TRY(t.field_prompt_texts, texts_at(image, exe, kFieldPromptTexts));
    KQ_TRY(t.ending_prompt_texts, texts_at(image, exe, kEndingPromptTexts));
    KQ_TRY(t.clear_texts, texts_at(image, exe, kClearTexts));
    t.clear_texts[22] = text::ascii_to_sjis("for battle.");
    t.clear_texts[23].clear();

    KQ_TRY(const exe::View labels, exe::exe_address_range(exe, kNumberLabelsAddress, 16 * 6));
    for (std::size_t i = 0; i < 16; ++i) {
        const std::uint8_t* r = labels.data() + 6 * i;
        t.number_labels[i] = {bytes::be16(r), bytes::be16(r + 2)};
    }
    return t;
}

Result<std::vector<Bytes>> load_exe_texts(std::span<const std::uint8_t> image) {
    KQ_TRY(const exe::PsxExe exe, exe::parse_psx_exe(image));
    KQ_TRY(std::vector<Bytes> out, texts_at(image, exe, kExeTextAddresses));
    KQ_TRY(const std::vector<Bytes> table, font::exe_string_table(image, exe, kExeTextTable, 6));
    out.insert(out.end(), table.begin(), table.end());
    return out;
}

}  // namespace kq::main_menu
