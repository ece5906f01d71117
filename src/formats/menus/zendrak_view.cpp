#include "formats/menus/zendrak_view.hpp"

#include "formats/psx/exe_tables.hpp"
#include "formats/text/font.hpp"

namespace kq::zendrak_view {

Result<ZendrakViewTables> load_tables(std::span<const std::uint8_t> image) {
    KQ_TRY(const exe::PsxExe exe, exe::parse_psx_exe(image));
    ZendrakViewTables t;
    KQ_TRY(t.layout, exe::read_block<56>(exe, 0x8012c374));
    KQ_TRY(t.block_168, exe::read_block<168>(exe, 0x8012bf90));
    KQ_TRY(t.byte_fields, exe::read_block<21>(exe, 0x8012b984));
    KQ_TRY(t.values_13, (exe::read_records<13, 8>(exe, 0x8012bf28)));
    KQ_TRY(t.records_6, (exe::read_records<6, 10>(exe, 0x8012bbb0)));
    KQ_TRY(t.record_104, exe::read_block<104>(exe, 0x8012be28));
    KQ_TRY(t.records_12, (exe::read_records<12, 10>(exe, 0x8012bc28)));
    KQ_TRY(t.values_4, (exe::read_records<4, 8>(exe, 0x8012bca0)));
    KQ_TRY(t.records_18_a, (exe::read_records<18, 10>(exe, 0x8012bcc0)));
    KQ_TRY(t.records_18_b, (exe::read_records<18, 10>(exe, 0x8012bd74)));
    KQ_TRY(t.records_12x8, (exe::read_records<12, 8>(exe, 0x8012be90)));
    KQ_TRY(t.values_7, (exe::read_records<7, 8>(exe, 0x8012bef0)));
    KQ_TRY(t.two_bytes, exe::read_block<2>(exe, 0x8013b370));
    KQ_TRY(t.words_i32, (exe::read_32s<std::int32_t, 6>(exe, 0x8012b99c)));
    KQ_TRY(t.page_texts, font::exe_string_table(image, exe, 0x8012c3bc, 8));
    KQ_TRY(t.texts_6, font::exe_string_table(image, exe, 0x8012c880, 6));
    KQ_TRY(t.text, font::exe_string(image, exe, 0x8012c898));
    KQ_TRY(t.texts_10, font::exe_string_table(image, exe, 0x8012c3dc, 10));
    KQ_TRY(t.words_a, (exe::read_32s<std::uint32_t, 6>(exe, 0x8012adbc)));
    KQ_TRY(t.words_b, (exe::read_32s<std::uint32_t, 6>(exe, 0x8012ad9c)));
    return t;
}

}  // namespace kq::zendrak_view
