#pragma once
// The boot executable (PS-X EXE) as the source of the game's fixed tables:
// its header, the rule that turns a PlayStation address into file bytes, the
// identity check, and the small start-up tables.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"

namespace kq::exe {

using Bytes = std::vector<std::uint8_t>;
using View = std::span<const std::uint8_t>;

inline constexpr std::uint64_t kHeaderSize = 2048;
inline constexpr std::string_view kBootPath = "/ZEVA_481.37";

// The kept header words and a view on the file's bytes (owned by the caller).
struct PsxExe {
    std::uint32_t initial_pc = 0;
    std::uint32_t initial_gp = 0;
    std::uint32_t text_address = 0;
    std::uint32_t text_size = 0;
    std::uint32_t stack_address = 0;
    std::uint32_t stack_size = 0;
    View bytes;
};

// One known boot executable and the addresses of its tables.
struct ExeLayout {
    std::string_view label;
    std::string_view sha1;  // 40 lower-case hexadecimal digits
    std::uint32_t record_size = 0;
    std::uint32_t map_table_address = 0;
    std::uint32_t pointer_table_a = 0;
    std::uint32_t pointer_table_b = 0;
    std::uint32_t record_table = 0;
};

// The European release. Its digest is not written here: no copy of its
// /ZEVA_481.37 was at hand. The shipped program's table (src/layouts) builds
// in the digest a build was given (the CMake option KQ_EUROPEAN_EXE_SHA1);
// without one, the row has an empty digest and an executable is recognised
// by the tables at its addresses instead.
inline constexpr ExeLayout kEuropeanLayout = {
    .label = "Zendrak World (Europe) ZEVA_481.37",
    .sha1 = "",
    .record_size = 32,
    .map_table_address = 0x801328e0,
    .pointer_table_a = 0x80123110,
    .pointer_table_b = 0x80122dd4,
    .record_table = 0x80138b5c,
};

// The built-in table of known executables. The program links exactly one
// definition: the product's (only the European release) or the tests'.
std::span<const ExeLayout> known_layouts();

Result<PsxExe> parse_psx_exe(View bytes);

// The n bytes at PlayStation address `address`; the start must lie in the
// text, the end only in the file.
Result<View> exe_address_range(const PsxExe& exe, std::uint32_t address, std::uint64_t n);

// Little-endian values at a PlayStation address, checked as above.
Result<std::uint8_t> read_u8(const PsxExe& exe, std::uint32_t address);
Result<std::uint16_t> read_u16(const PsxExe& exe, std::uint32_t address);
Result<std::uint32_t> read_u32(const PsxExe& exe, std::uint32_t address);
Result<std::int8_t> read_i8(const PsxExe& exe, std::uint32_t address);
Result<std::int16_t> read_i16(const PsxExe& exe, std::uint32_t address);
Result<std::int32_t> read_i32(const PsxExe& exe, std::uint32_t address);
// A copy of n bytes at an address.
Result<Bytes> read_bytes(const PsxExe& exe, std::uint32_t address, std::uint64_t n);

// The bytes from `address` up to, not including, the first zero byte; the
// start must lie in the text, the search runs to the end of the file. Fails
// with "string 0x{address} is outside the executable" or "unterminated string".
Result<Bytes> read_string(const PsxExe& exe, std::uint32_t address);
// `count` strings through a table of 32-bit pointers at `address`; a zero
// pointer gives an empty string.
Result<std::vector<Bytes>> read_string_table(const PsxExe& exe, std::uint32_t address, std::uint32_t count);

// A raw memory image without a header (an overlay file such as BTL_REL.BIN)
// that the game loads at `load_address`; a view on bytes owned by the caller.
struct Overlay {
    std::uint32_t load_address = 0;
    View bytes;
};

// The n bytes at PlayStation address `address` of the overlay. Fails with
// "0x{address} is outside the overlay" when the start lies before the load
// address or past the file, and "0x{address}+{n} runs past the overlay" when
// the range does not end inside it.
Result<View> overlay_address_range(const Overlay& overlay, std::uint32_t address, std::uint64_t n);
Result<std::uint8_t> read_u8(const Overlay& overlay, std::uint32_t address);
Result<std::uint16_t> read_u16(const Overlay& overlay, std::uint32_t address);
Result<std::uint32_t> read_u32(const Overlay& overlay, std::uint32_t address);
Result<Bytes> read_bytes(const Overlay& overlay, std::uint32_t address, std::uint64_t n);

// The SHA-1 digest of `bytes` as 40 lower-case hexadecimal digits, or
// "cannot compute SHA-1: {}" with the crypto library's reason.
Result<std::string> sha1_hex(View bytes);
using Sha1Function = Result<std::string> (*)(View bytes);

// The map table: 255 records of 16 bytes, one a map id; bytes 0..9 of a
// record hold the stem of the map's files.
inline constexpr std::uint32_t kMapTableRecords = 255;
inline constexpr std::uint32_t kMapTableRecordSize = 16;
inline constexpr std::uint32_t kMapTableSize = kMapTableRecords * kMapTableRecordSize;  // 4080
// The table's bytes at `address`, wholly inside the text, else "map table
// lies outside the executable payload".
Result<View> map_table_window(const PsxExe& exe, std::uint32_t address);
// The stem in a record's name field: digits, capitals and '_' ended by a zero
// byte, zeros to the end of the field; empty for an unassigned id.
Result<std::string> map_record_name(View record, std::uint16_t map_id);

// Whether the tables a layout names are where it says: the file is a PS-X
// EXE, the map table window lies in the text with a valid stem in every used
// record, and the 180 creature type rows read and check. The first failure.
Status check_layout_tables(View bytes, const ExeLayout& layout);

// How an executable was identified: the row, its digest, and whether the row
// was matched by its tables (a row without a digest) rather than its digest.
struct ExeIdentity {
    ExeLayout layout;
    std::string sha1;
    bool by_tables = false;
};

// The row of `layouts` for the file: first a row whose digest equals the
// file's; else the first row without a digest whose tables the file holds
// (check_layout_tables); else "executable SHA-1 {} has no established table
// layout (Europe only)". A digest that cannot be computed is the error.
Result<ExeIdentity> identify(View bytes, std::span<const ExeLayout> layouts, Sha1Function sha1 = sha1_hex);
Result<ExeIdentity> identify(View bytes);  // against the built-in table
// The row alone.
Result<ExeLayout> identify_layout(View bytes, std::span<const ExeLayout> layouts);
Result<ExeLayout> identify_layout(View bytes);

// The small start-up tables.
struct StartTables {
    std::array<std::uint8_t, 180> cup_schedule{};
    std::vector<Bytes> schedule_strings;  // 23, in pointer order
    std::array<std::uint8_t, 5> brain_to_command{};
};

struct SoundSectionTables {
    std::array<std::uint8_t, 66> voice_block_table{};
    std::array<std::uint8_t, 180> battle_section_table{};
};

Result<StartTables> read_tables_801348bc(View bytes);
Result<Bytes> read_table_80135914(View bytes);
Result<SoundSectionTables> read_tables_80131378(View bytes);
Result<std::array<std::uint8_t, 66>> read_table_8012a194(View bytes);
Result<std::array<std::uint8_t, 19>> read_table_8012f9d8(View bytes);

}  // namespace kq::exe
