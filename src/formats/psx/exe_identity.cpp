// The identity check of the boot executable: its SHA-1 digest against the
// known rows, and for a row whose digest is not known, the tables at the
// row's addresses.
#include <algorithm>
#include <openssl/err.h>
#include <openssl/evp.h>

#include "formats/psx/exe.hpp"
#include "formats/psx/zendrak.hpp"

namespace kq::exe {

namespace {

// The reason OpenSSL gives for its last failure.
std::string crypto_reason() {
    // ERR_get_error takes the oldest entry off the thread's queue. The rest is cleared so that a
    // later failure does not report a leftover reason.
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0) return "the crypto library gave no reason";
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    return text;
}

// Spelled out by range, so the answer does not depend on the locale; lower-case letters are
// refused.
bool is_stem_char(std::uint8_t c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || c == '_'; }

}  // namespace

Result<std::string> sha1_hex(View bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha1(), nullptr) != 1) {
        return invalid_data("cannot compute SHA-1: {}", crypto_reason());
    }
    // Together with the loop below this guarantees 40 digits. The high half of each byte goes
    // first: 0xa9 gives "a9".
    if (length != 20) return invalid_data("cannot compute SHA-1: the digest has {} bytes", length);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(2 * length);
    for (unsigned int i = 0; i < length; ++i) {
        out += kHex[digest[i] >> 4];
        out += kHex[digest[i] & 15];
    }
    return out;
}

Result<View> map_table_window(const PsxExe& exe, std::uint32_t address) {
    // 0xFFFFF010 + 4080 is 2^32, so this is the last start whose table still ends within the
    // 32-bit address space.
    if (address > 0xFFFFF010u) return invalid_data("map table address overflows");
    const std::uint64_t n = std::uint64_t{address} - exe.text_address;
    // Stricter than address_range: the table's last byte, n + 4079, must lie in the text too. With
    // a text of 4080 bytes only n = 0 passes.
    if (address < exe.text_address || n >= exe.text_size || n + kMapTableSize - 1 >= exe.text_size) {
        return invalid_data("map table lies outside the executable payload");
    }
    // parse_psx_exe has checked that the file holds the whole text.
    return exe.bytes.subspan(static_cast<std::size_t>(kHeaderSize + n), kMapTableSize);
}

Result<std::string> map_record_name(View record, std::uint16_t map_id) {
    // The record must have at least 10 bytes. As one of them has to be the zero, a name has at
    // most 9 characters.
    const auto field = record.first(10);
    const auto end = std::find(field.begin(), field.end(), std::uint8_t{0});
    if (end == field.end()) return invalid_data("map ID {}: name is not NUL-terminated", map_id);
    if (std::any_of(end, field.end(), [](std::uint8_t c) { return c != 0; })) {
        return invalid_data("map ID {}: nonzero bytes after name terminator", map_id);
    }
    // An empty name passes, since all_of is true for an empty range; that is how unassigned ids
    // get through check_layout_tables.
    if (!std::all_of(field.begin(), end, is_stem_char))
        return invalid_data("map ID {}: name is not an ISO file stem", map_id);
    return std::string(field.begin(), end);
}

Status check_layout_tables(View bytes, const ExeLayout& layout) {
    KQ_TRY(const PsxExe exe, parse_psx_exe(bytes));
    KQ_TRY(const View window, map_table_window(exe, layout.map_table_address));
    for (std::uint16_t id = 0; id < kMapTableRecords; ++id) {
        KQ_CHECK(map_record_name(window.subspan(std::size_t{id} * kMapTableRecordSize, kMapTableRecordSize), id));
    }
    KQ_CHECK(zendrak::read_creature_types(bytes, layout));
    return {};
}

Result<ExeIdentity> identify(View bytes, std::span<const ExeLayout> layouts, Sha1Function sha1) {
    // A failed digest ends the search here, without trying the tables.
    KQ_TRY(std::string digest, sha1(bytes));
    // An empty digest is no digest: it never matches by the digest rule.
    if (!digest.empty()) {
        for (const ExeLayout& row : layouts) {
            if (row.sha1 == digest) return ExeIdentity{row, std::move(digest), false};
        }
    }
    // A second pass, so that a digest match in a later row wins over a table match in an earlier
    // one. Why a row's tables were refused is dropped, and the next row is tried.
    for (const ExeLayout& row : layouts) {
        if (row.sha1.empty() && check_layout_tables(bytes, row)) return ExeIdentity{row, std::move(digest), true};
    }
    return invalid_data("executable SHA-1 {} has no established table layout (Europe only)", digest);
}

Result<ExeIdentity> identify(View bytes) { return identify(bytes, known_layouts()); }

Result<ExeLayout> identify_layout(View bytes, std::span<const ExeLayout> layouts) {
    KQ_TRY(const ExeIdentity identity, identify(bytes, layouts));
    // The row is copied, but its label and sha1 still view the characters the table's row refers
    // to.
    return identity.layout;
}

Result<ExeLayout> identify_layout(View bytes) { return identify_layout(bytes, known_layouts()); }

}  // namespace kq::exe
