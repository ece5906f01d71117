// Feeds arbitrary bytes to the boot executable's header and table readers
// and the font loader.
#include <cstdint>
#include <span>

#include "formats/psx/exe.hpp"
#include "formats/text/font.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    auto exe = kq::exe::parse_psx_exe(bytes);
    if (!exe) return 0;
    (void)kq::exe::read_tables_801348bc(bytes);
    (void)kq::exe::read_table_80135914(bytes);
    (void)kq::exe::read_tables_80131378(bytes);
    (void)kq::exe::read_table_8012a194(bytes);
    (void)kq::exe::read_table_8012f9d8(bytes);
    (void)kq::font::exe_string_table(bytes, *exe, exe->text_address, 16);
    (void)kq::font::load_font(bytes);
    (void)kq::exe::identify_layout(bytes);
    return 0;
}
