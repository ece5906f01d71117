/*
 * Checks the header of a PS-X EXE file and turns 32-bit load addresses into byte ranges of that
 * file, for the executable itself and for overlays without a header. Both kinds are first reduced
 * to one `Loaded` description, so the typed readers share a single bounds rule, address_range.
 * read_string and read_tables_80131378 apply their own form of that rule. The table readers at the
 * end take the raw file, parse its header again on each call and keep no state. Views handed out
 * point into the caller's buffer, which must outlive them; `Bytes` and arrays are copies.
 */
#include "formats/psx/exe.hpp"

#include <algorithm>
#include <cstring>

#include "base/bytes.hpp"
#include "formats/psx/exe_tables.hpp"

namespace kq::exe {

Result<PsxExe> parse_psx_exe(View bytes) {
    // The size test has to come first: memcmp and the header reads below touch bytes that a
    // shorter file does not have.
    if (bytes.size() < kHeaderSize || std::memcmp(bytes.data(), "PS-X EXE", 8) != 0) {
        return invalid_data("not a PS-X EXE");
    }
    PsxExe exe;
    exe.initial_pc = bytes::le32(bytes.data() + 0x10);
    exe.initial_gp = bytes::le32(bytes.data() + 0x14);
    exe.text_address = bytes::le32(bytes.data() + 0x18);
    exe.text_size = bytes::le32(bytes.data() + 0x1c);
    exe.stack_address = bytes::le32(bytes.data() + 0x30);
    exe.stack_size = bytes::le32(bytes.data() + 0x34);
    // kHeaderSize is 64-bit, so the sum cannot wrap even for a text size near 4 GiB. Bytes after
    // the text are accepted and stay reachable through `bytes`.
    if (bytes.size() < kHeaderSize + exe.text_size) return invalid_data("truncated PS-X EXE payload");
    exe.bytes = bytes;
    return exe;
}

namespace {

// Where an executable's or an overlay's bytes sit: the file, its byte `first`
// holding the byte loaded at `base`, and the `span` bytes loaded there.
struct Loaded {
    View file;
    // 2048 for an executable, whose text follows the header, and 0 for an overlay.
    std::uint64_t first;
    std::uint32_t base;
    // For an executable this is the header's text size, which can be less than what the file holds
    // after the header.
    std::uint64_t span;
    std::string_view what;
};

Loaded loaded(const PsxExe& exe) { return {exe.bytes, kHeaderSize, exe.text_address, exe.text_size, "executable"}; }
Loaded loaded(const Overlay& overlay) {
    return {overlay.bytes, 0, overlay.load_address, overlay.bytes.size(), "overlay"};
}

// The address rule shared by executables and overlays: the start must lie in
// the bytes loaded, the end in the file.
Result<View> address_range(const Loaded& image, std::uint32_t address, std::uint64_t n) {
    // The subtraction wraps when the address is below the base, so `rel` means something only once
    // the first test of the next condition has passed.
    const std::uint32_t rel = address - image.base;
    if (address < image.base || rel >= image.span) {
        return invalid_data("0x{:08x} is outside the {}", address, image.what);
    }
    // With an executable based at 0x80010000, address 0x80010010 gives rel 16 and file offset 2048
    // + 16 = 2064.
    const std::uint64_t offset = image.first + rel;
    // The end is held against the file, not `span`, so a range that starts in an executable's text
    // may run on into the bytes stored after it. A length of 0 still needs a start inside the
    // span.
    if (!bytes::in_range(image.file.size(), offset, n)) {
        return invalid_data("0x{:08x}+{} runs past the {}", address, n, image.what);
    }
    return image.file.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(n));
}

Result<std::uint8_t> u8_at(const Loaded& image, std::uint32_t address) {
    KQ_TRY(const View v, address_range(image, address, 1));
    return v[0];
}
Result<std::uint16_t> u16_at(const Loaded& image, std::uint32_t address) {
    // No alignment is asked for: an odd address is read like an even one.
    KQ_TRY(const View v, address_range(image, address, 2));
    return bytes::le16(v.data());
}
Result<std::uint32_t> u32_at(const Loaded& image, std::uint32_t address) {
    KQ_TRY(const View v, address_range(image, address, 4));
    return bytes::le32(v.data());
}
Result<Bytes> bytes_at(const Loaded& image, std::uint32_t address, std::uint64_t n) {
    KQ_TRY(const View v, address_range(image, address, n));
    return Bytes(v.begin(), v.end());
}

}  // namespace

Result<View> exe_address_range(const PsxExe& exe, std::uint32_t address, std::uint64_t n) {
    // The temporary `Loaded` ends with this statement, but the returned view refers to the file's
    // bytes and not to it.
    return address_range(loaded(exe), address, n);
}

Result<View> overlay_address_range(const Overlay& overlay, std::uint32_t address, std::uint64_t n) {
    return address_range(loaded(overlay), address, n);
}

Result<std::uint8_t> read_u8(const Overlay& overlay, std::uint32_t address) { return u8_at(loaded(overlay), address); }
Result<std::uint16_t> read_u16(const Overlay& overlay, std::uint32_t address) {
    return u16_at(loaded(overlay), address);
}
Result<std::uint32_t> read_u32(const Overlay& overlay, std::uint32_t address) {
    return u32_at(loaded(overlay), address);
}
Result<Bytes> read_bytes(const Overlay& overlay, std::uint32_t address, std::uint64_t n) {
    return bytes_at(loaded(overlay), address, n);
}

Result<std::uint8_t> read_u8(const PsxExe& exe, std::uint32_t address) { return u8_at(loaded(exe), address); }
Result<std::uint16_t> read_u16(const PsxExe& exe, std::uint32_t address) { return u16_at(loaded(exe), address); }
Result<std::uint32_t> read_u32(const PsxExe& exe, std::uint32_t address) { return u32_at(loaded(exe), address); }
Result<std::int8_t> read_i8(const PsxExe& exe, std::uint32_t address) {
    KQ_TRY(const auto v, read_u8(exe, address));
    // Keeps the bits and reads them as two's complement: 0xff becomes -1. The 16- and 32-bit
    // versions below do the same.
    return static_cast<std::int8_t>(v);
}
Result<std::int16_t> read_i16(const PsxExe& exe, std::uint32_t address) {
    KQ_TRY(const auto v, read_u16(exe, address));
    return static_cast<std::int16_t>(v);
}
Result<std::int32_t> read_i32(const PsxExe& exe, std::uint32_t address) {
    KQ_TRY(const auto v, read_u32(exe, address));
    return static_cast<std::int32_t>(v);
}
Result<Bytes> read_bytes(const PsxExe& exe, std::uint32_t address, std::uint64_t n) {
    return bytes_at(loaded(exe), address, n);
}

Result<Bytes> read_string(const PsxExe& exe, std::uint32_t address) {
    // The start rule is repeated here because address_range needs a length, and the length is not
    // known before the zero byte is found.
    const std::uint32_t rel = address - exe.text_address;
    if (address < exe.text_address || rel >= exe.text_size) {
        return invalid_data("string 0x{:08x} is outside the executable", address);
    }
    const std::uint64_t offset = kHeaderSize + rel;
    if (offset >= exe.bytes.size()) return invalid_data("unterminated string");
    const auto begin = exe.bytes.begin() + static_cast<std::ptrdiff_t>(offset);
    // The search may leave the text and end in the bytes after it. A zero at the very start gives
    // an empty string, not an error.
    const auto end = std::find(begin, exe.bytes.end(), 0);
    if (end == exe.bytes.end()) return invalid_data("unterminated string");
    return Bytes(begin, end);
}

Result<std::vector<Bytes>> read_string_table(const PsxExe& exe, std::uint32_t address, std::uint32_t count) {
    // The 64-bit factor keeps a large count from wrapping: 0x40000000 entries would come to 0
    // bytes in 32 bits. This check also bounds `count` by the file size before memory is reserved
    // for it.
    KQ_TRY(const auto table, exe_address_range(exe, address, 4ull * count));
    std::vector<Bytes> out;
    out.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t pointer = bytes::le32(table.data() + 4 * i);
        if (pointer == 0) {
            // The empty entry keeps the strings in step with the pointers, so string i belongs to
            // pointer i.
            out.emplace_back();
            continue;
        }
        // One bad pointer fails the whole table; no partial list is returned.
        KQ_TRY(auto s, read_string(exe, pointer));
        out.push_back(std::move(s));
    }
    return out;
}

Result<StartTables> read_tables_801348bc(View bytes) {
    KQ_TRY(const PsxExe exe, parse_psx_exe(bytes));
    StartTables tables;
    KQ_TRY(tables.cup_schedule, read_block<180>(exe, 0x801348bc));
    // The 23 pointers take 92 (0x5c) bytes, so they end at 0x801348bc, exactly where the schedule
    // read above begins.
    KQ_TRY(tables.schedule_strings, read_string_table(exe, 0x80134860, 23));
    KQ_TRY(tables.brain_to_command, read_block<5>(exe, 0x8013b88c));
    return tables;
}

Result<Bytes> read_table_80135914(View bytes) {
    KQ_TRY(const PsxExe exe, parse_psx_exe(bytes));
    KQ_TRY(const View v, exe_address_range(exe, 0x80135914, 11));
    // Unlike read_string, a missing zero is no error here: all 11 bytes are then returned. The
    // whole window must be in the file even when the text is shorter.
    const auto end = std::find(v.begin(), v.end(), 0);
    return Bytes(v.begin(), end);
}

Result<SoundSectionTables> read_tables_80131378(View bytes) {
    KQ_TRY(const PsxExe exe, parse_psx_exe(bytes));
    // These two tables keep their own messages.
    auto table = [&](std::uint32_t address, std::size_t n, bool check_low) -> Result<View> {
        const std::uint32_t rel = address - exe.text_address;
        if ((check_low && address < exe.text_address) || rel >= exe.text_size) {
            return invalid_data("{:#x} outside the EXE", address);
        }
        // As in address_range, only the start must lie in the text; the end is checked against the
        // file.
        if (!bytes::in_range(bytes.size(), kHeaderSize + rel, n))
            return invalid_data("table at {:#x} truncated", address);
        return bytes.subspan(kHeaderSize + rel, n);
    };
    SoundSectionTables out;
    KQ_TRY(const View voice, table(0x80131378, 66, true));
    // The second table has no lower bound check of its own: a load address
    // above it makes the offset wrap, which the size check then refuses.
    KQ_TRY(const View battle, table(0x801313bc, 180, false));
    // std::copy does not check the destination, so the lengths 66 and 180 passed above must stay
    // equal to the sizes of these arrays.
    std::copy(voice.begin(), voice.end(), out.voice_block_table.begin());
    std::copy(battle.begin(), battle.end(), out.battle_section_table.begin());
    return out;
}

Result<std::array<std::uint8_t, 66>> read_table_8012a194(View bytes) {
    KQ_TRY(const PsxExe exe, parse_psx_exe(bytes));
    // The template argument sets both the length checked and the size of the array returned, so
    // the two cannot drift apart.
    return read_block<66>(exe, 0x8012a194);
}

Result<std::array<std::uint8_t, 19>> read_table_8012f9d8(View bytes) {
    KQ_TRY(const PsxExe exe, parse_psx_exe(bytes));
    return read_block<19>(exe, 0x8012f9d8);
}

}  // namespace kq::exe
