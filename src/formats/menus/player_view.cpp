#include "formats/menus/player_view.hpp"

#include "formats/psx/exe_tables.hpp"
#include "formats/text/font.hpp"

namespace kq::player_view {

namespace {

constexpr std::uint32_t kPageBoxAddresses[4] = {0x8012c5a0, 0x8012c5e0, 0x8012c630, 0x8012c690};
constexpr std::uint32_t kPageRecordAddresses[4] = {0x8012c704, 0x8012c724, 0x8012c74c, 0x8012c77c};
constexpr std::size_t kPageCounts[4] = {4, 5, 6, 5};

}  // namespace

Result<PlayerViewTables> load_tables(std::span<const std::uint8_t> image) {
    KQ_TRY(const exe::PsxExe exe, exe::parse_psx_exe(image));
    PlayerViewTables t;
    KQ_TRY(t.layout_a, exe::read_block<110>(exe, 0x8012c038));
    KQ_TRY(t.layout_b, exe::read_block<88>(exe, 0x8012c0a8));
    KQ_TRY(t.layout_c, exe::read_block<80>(exe, 0x8012c404));

    KQ_TRY(const auto slots, (exe::read_records<62, 8>(exe, 0x8012c100)));
    for (std::size_t i = 0; i < slots.size(); ++i) {
        const auto& r = slots[i];
        t.slots[i] = {bytes::le16s(&r[0]), bytes::le16s(&r[2]), {r[4], r[5], r[6]}};
    }
    KQ_TRY(const auto word_bytes, (exe::read_records<12, 3>(exe, 0x8012c6e0)));
    for (std::size_t i = 0; i < word_bytes.size(); ++i) {
        t.word_bytes[i] = {bytes::le16(&word_bytes[i][0]), word_bytes[i][2]};
    }
    KQ_TRY(t.records_6, (exe::read_records<6, 8>(exe, 0x8012c7a4)));

    KQ_TRY(const exe::View heads, exe::exe_address_range(exe, 0x801354b0, 11 * 62));
    for (std::size_t i = 0; i < 11; ++i) {
        for (std::size_t k = 0; k < 11; ++k) t.heads_11[i][k] = heads[62 * i + k];
    }
    KQ_TRY(const exe::View kinds, exe::exe_address_range(exe, 0x80138b5c, 32 * 64));
    for (std::size_t i = 0; i < 32; ++i) t.kind_bytes[i] = kinds[64 * i + 9];
    KQ_TRY(const auto records_14, (exe::read_records<14, 10>(exe, 0x8012c2e8)));
    for (std::size_t i = 0; i < 14; ++i) {
        for (std::size_t k = 0; k < 9; ++k) t.records_14[i][k] = records_14[i][k];
    }
    KQ_TRY(t.block_66, exe::read_block<66>(exe, 0x8012ba84));
    KQ_TRY(t.four_bytes, exe::read_block<4>(exe, 0x8013b374));
    KQ_TRY(t.texts_15, font::exe_string_table(image, exe, 0x8012c484, 15));
    KQ_TRY(t.descriptions, font::exe_string_table(image, exe, 0x8012c4c0, 45));
    KQ_TRY(t.shorts_a, (exe::read_16s<std::int16_t, 5>(exe, 0x8012ba78)));
    KQ_TRY(t.shorts_b, (exe::read_16s<std::int16_t, 5>(exe, 0x8012bac8)));
    KQ_TRY(t.texts_7, font::exe_string_table(image, exe, 0x8012c468, 7));
    for (std::size_t p = 0; p < 4; ++p) {
        KQ_TRY(const exe::View b, exe::exe_address_range(exe, kPageBoxAddresses[p], 16 * kPageCounts[p]));
        t.page_boxes[p].resize(kPageCounts[p]);
        for (std::size_t r = 0; r < kPageCounts[p]; ++r) {
            for (std::size_t k = 0; k < 8; ++k) t.page_boxes[p][r][k] = bytes::le16s(b.data() + 16 * r + 2 * k);
        }
    }
    for (std::size_t p = 0; p < 4; ++p) {
        KQ_TRY(const exe::View b, exe::exe_address_range(exe, kPageRecordAddresses[p], 8 * kPageCounts[p]));
        t.page_records[p].resize(kPageCounts[p]);
        for (std::size_t r = 0; r < kPageCounts[p]; ++r) {
            for (std::size_t k = 0; k < 8; ++k) t.page_records[p][r][k] = b[8 * r + k];
        }
    }
    KQ_TRY(t.texts_5, font::exe_string_table(image, exe, 0x8012c454, 5));
    KQ_TRY(t.texts_11, font::exe_string_table(image, exe, 0x8012c574, 11));
    KQ_TRY(t.text, font::exe_string(image, exe, 0x8012c898));
    return t;
}

}  // namespace kq::player_view
