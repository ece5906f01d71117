/*
 * Checks how a PS-X EXE is parsed, how memory addresses turn into file ranges, and how a file is
 * matched to a known table layout. The inputs are built in memory and then cut short or changed by
 * small, chosen amounts, and most refusals are compared by their exact text. Executables and
 * overlays follow the same address rule: the start has to lie inside first, and then the length
 * has to fit. Identification goes by SHA-1 digest and turns to the tables for a row without a
 * digest, so ByDigestOrByTables plants tables and swaps the digest function.
 */
#include "formats/psx/exe.hpp"

#include <cstring>
#include <gtest/gtest.h>

#include "base/bytes.hpp"
#include "support/error_text.hpp"
#include "support/exe_builder.hpp"
#include "support/map_builder.hpp"
#include "support/mmd_builder.hpp"
#include "support/test_layouts.hpp"

namespace kq::exe {
namespace {

using test::Bytes;
using test::ExeBuilder;

// The payload is not fitted to text_size, so a case can claim more text than the file holds.
Bytes header_only(std::uint32_t text_size, std::size_t length) {
    Bytes b(length, 0);
    std::memcpy(b.data(), "PS-X EXE", std::min<std::size_t>(8, length));
    // The word takes bytes 0x1c to 0x1f, so 0x20 is the shortest buffer that can hold it.
    if (length >= 0x20) bytes::store_le32(b.data() + 0x1c, text_size);
    return b;
}

TEST(PsxExe, HeaderChecks) {
    // The cases sit around the 2048-byte header: 2047 bytes are refused although the magic is
    // right, and 2048 bytes with no text parse. For text size 0xffffffff a 32-bit sum of header
    // and text would wrap to 2047 and seem to fit into 4096 bytes, so the size check must not
    // wrap.
    struct Case {
        const char* what;
        Bytes bytes;
        const char* message;  // nullptr: parses
    } cases[] = {
        {"2047 bytes", header_only(0, 2047), "not a PS-X EXE"},
        {"wrong magic",
         [] {
             auto b = header_only(0, 2048);
             b[3] = 'Y';
             return b;
         }(),
         "not a PS-X EXE"},
        {"text size 1 without payload", header_only(1, 2048), "truncated PS-X EXE payload"},
        {"text size 0", header_only(0, 2048), nullptr},
        {"huge text size", header_only(0xffffffffu, 4096), "truncated PS-X EXE payload"},
    };
    for (const auto& c : cases) {
        auto exe = parse_psx_exe(c.bytes);
        if (c.message) {
            // The ASSERT leaves the test on an unexpected success, before error() is read from a
            // result that has none.
            ASSERT_FALSE(exe) << c.what;
            EXPECT_EQ(exe.error().message, c.message) << c.what;
        } else {
            EXPECT_TRUE(exe) << c.what;
        }
    }
}

TEST(PsxExe, KeepsTheHeaderWords) {
    const Bytes file = ExeBuilder(0x80010000, 0x1000).build();
    auto exe = parse_psx_exe(file);
    ASSERT_TRUE(exe);
    EXPECT_EQ(exe->text_address, 0x80010000u);
    EXPECT_EQ(exe->text_size, 0x1000u);
    // This is 0x80010000 + 0x1000, the address just past the text, and parsing accepts it.
    EXPECT_EQ(exe->initial_pc, 0x80011000u);
    EXPECT_EQ(exe->stack_address, 0x801ffff0u);
}

TEST(PsxExe, AddressRule) {
    constexpr std::uint32_t T = 0x80010000, S = 0x100;
    ExeBuilder builder(T, S);
    builder.put_u32(T + S - 4, 0xdeadbeef);
    const Bytes exact = builder.build();
    // The tail lies behind the text without being counted in the text size, so both files have the
    // same text range and differ only in how many bytes follow it.
    const Bytes longer = ExeBuilder(builder).trailing(16).build();
    auto exe = parse_psx_exe(exact).value();
    auto with_tail = parse_psx_exe(longer).value();

    // A start outside [T, T + S) is refused whatever the length; T - 4 with 4 bytes ends exactly
    // at T and still fails. From a start inside, a read may go on into trailing bytes: at T + S -
    // 4 the longer file has 4 + 16 = 20 bytes left, so 8 succeed and 21 fail. With n = 2^64 - 1
    // the sum T + n would wrap to T - 1, so the length must be compared with the bytes left, or in
    // some other way that cannot wrap.
    struct Case {
        const PsxExe* exe;
        std::uint32_t address;
        std::uint64_t n;
        const char* message;  // nullptr: read succeeds
    } cases[] = {
        {&exe, T + S - 4, 4, nullptr},
        {&exe, T, S, nullptr},
        {&exe, T + S, 1, "0x80010100 is outside the executable"},
        {&exe, T - 4, 4, "0x8000fffc is outside the executable"},
        {&exe, 0, 4, "0x00000000 is outside the executable"},
        {&exe, T + S - 4, 8, "0x800100fc+8 runs past the executable"},
        {&exe, T, 0xffffffffffffffffull, "0x80010000+18446744073709551615 runs past the executable"},
        {&with_tail, T + S - 4, 8, nullptr},
        {&with_tail, T + S - 4, 21, "0x800100fc+21 runs past the executable"},
    };
    for (const auto& c : cases) {
        auto range = exe_address_range(*c.exe, c.address, c.n);
        if (c.message) {
            ASSERT_FALSE(range) << std::hex << c.address;
            EXPECT_EQ(range.error().message, c.message);
        } else {
            // GoogleTest evaluates the streamed text only when the assertion fails, so error() is
            // not touched on a success.
            ASSERT_TRUE(range) << std::hex << c.address << ": " << range.error().message;
            EXPECT_EQ(range->size(), c.n);
        }
    }
    // The last word comes from the last four bytes of the file.
    EXPECT_EQ(read_u32(exe, T + S - 4).value(), 0xdeadbeefu);
    EXPECT_EQ(exact.size(), 2048u + S);
    // Words are little-endian, so the last byte of the file is 0xde, the top byte of 0xdeadbeef.
    EXPECT_EQ(read_u8(exe, T + S - 1).value(), exact.back());
    // The upper half 0xdead has its sign bit set and must come back negative, as -8531.
    EXPECT_EQ(read_i16(exe, T + S - 2).value(), static_cast<std::int16_t>(0xdead));
}

TEST(Sha1, FipsTestVectors) {
    auto digest = [](const std::string& s) {
        return sha1_hex(std::span(reinterpret_cast<const std::uint8_t*>(s.data()), s.size()));
    };
    EXPECT_EQ(digest("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(digest(""), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    // These 56 bytes leave no room in one 64-byte block for the end marker and the 8-byte length,
    // so the padding spills into a second block.
    EXPECT_EQ(digest("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
    // One million bytes are exactly 15625 blocks of 64, so the padding gets a block of its own.
    EXPECT_EQ(digest(std::string(1000000, 'a')), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
}

TEST(IdentifyLayout, AcceptsOnlyAKnownDigest) {
    const Bytes file = ExeBuilder().build();
    // Registration has to come before the one-argument identify_layout call, which then finds the
    // digest of this file.
    const ExeLayout row = test::register_test_layout(file);
    auto found = identify_layout(file);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->sha1, sha1_hex(file).value());
    EXPECT_EQ(found->map_table_address, 0x801328e0u);
    EXPECT_EQ(found->record_size, 32u);

    Bytes changed = file;
    // One flipped bit beyond the header is enough to change the digest and lose the match.
    changed[5000] ^= 1;
    auto refused = identify_layout(changed);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message,
              "executable SHA-1 " + sha1_hex(changed).value() + " has no established table layout (Europe only)");
    // An explicit table without the row refuses the original too.
    const ExeLayout european[] = {kEuropeanLayout};
    EXPECT_FALSE(identify_layout(file, european));
    (void)row;
}

// An executable with every table the European row names: the 180 creature
// type rows and a map table with one used record.
ExeBuilder with_tables() {
    ExeBuilder exe;
    test::put_creature_types(exe, {});
    test::put_map_table(exe, {test::map_row(15, "TEST")});
    return exe;
}

Result<std::string> no_digest(View) { return invalid_data("cannot compute SHA-1: no provider offers it"); }
Result<std::string> empty_digest(View) { return std::string(); }

TEST(IdentifyLayout, ByDigestOrByTables) {
    const Bytes valid = with_tables().build();
    ExeLayout known = kEuropeanLayout;
    known.label = "known";
    const std::string valid_sha1 = sha1_hex(valid).value();
    known.sha1 = valid_sha1;
    // A row with a digest accepts by digest alone. The changed copy below is refused against this
    // row even though its tables pass.
    const ExeLayout by_digest[] = {known};
    const ExeLayout no_digest_row[] = {kEuropeanLayout};
    // A row with a digest wins over an earlier row without one.
    const ExeLayout both[] = {kEuropeanLayout, known};

    Bytes one_byte_changed = valid;
    one_byte_changed[2048] ^= 1;  // the first byte of the text, in no table
    // The text ends one byte before the window does (and before the record table).
    const ExeBuilder past_text(ExeBuilder::kDefaultTextAddress,
                               kEuropeanLayout.map_table_address + 4079 - ExeBuilder::kDefaultTextAddress, 0x80120000);
    ExeBuilder bad_type = with_tables();
    // The hyphen is what disqualifies the stem, and index 17 has to reappear in the message.
    test::put_creature_types(bad_type,
                             {test::CreatureRow{.index = 17, .name = test::stem("A-B"), .skeleton = {{0, 255}}}});
    ExeBuilder bad_map = with_tables();
    test::put_map_table(bad_map, {test::map_row(6, "ab")});
    const Bytes other_game = ExeBuilder().build();  // zeros at every table address
    // At 4096 bytes this is long enough for a header, so the magic decides. It also cannot pass by
    // its tables, so accepting it with the empty digest could only come from a digest match.
    const Bytes not_exe(4096, 0x11);

    const struct Case {
        const char* what;
        Bytes bytes;
        std::span<const ExeLayout> rows;
        Sha1Function sha1;
        const char* label;  // nullptr: refused
        bool by_tables;
        std::string message;  // the refusal, or the tables' first failure
    } cases[] = {
        {"known digest equal", valid, by_digest, sha1_hex, "known", false, ""},
        {"a digest that cannot be computed", valid, no_digest_row, no_digest, nullptr, false,
         "cannot compute SHA-1: no provider offers it"},
        {"known digest, one byte changed", one_byte_changed, by_digest, sha1_hex, nullptr, false, ""},
        {"an empty digest text never matches by digest", not_exe, no_digest_row, empty_digest, nullptr, false,
         "executable SHA-1  has no established table layout (Europe only)"},
        {"no digest, valid tables", valid, no_digest_row, sha1_hex, "Zendrak World (Europe) ZEVA_481.37", true, ""},
        {"digest before tables", valid, both, sha1_hex, "known", false, ""},
        {"no digest, the map table window past the text", past_text.build(), no_digest_row, sha1_hex, nullptr, false,
         "map table lies outside the executable payload"},
        {"no digest, a creature row whose name is no ISO stem", bad_type.build(), no_digest_row, sha1_hex, nullptr,
         false, "zendrak type 17: file name is not an ISO stem"},
        {"no digest, a map record whose name is no ISO stem", bad_map.build(), no_digest_row, sha1_hex, nullptr, false,
         "map ID 6: name is not an ISO file stem"},
        {"no digest, another game's bytes at the addresses", other_game, no_digest_row, sha1_hex, nullptr, false,
         "zendrak type 0: 0x00000000+9 lies outside the executable payload"},
        {"no digest, not a PS-X EXE", not_exe, no_digest_row, sha1_hex, nullptr, false, "not a PS-X EXE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto found = identify(c.bytes, c.rows, c.sha1);
        if (c.label != nullptr) {
            ASSERT_TRUE(found) << found.error().message;
            EXPECT_EQ(found->layout.label, c.label);
            // Tells the two ways of acceptance apart: a digest match leaves it false, and a row
            // accepted for its tables sets it.
            EXPECT_EQ(found->by_tables, c.by_tables);
            // The result carries the digest of the file itself, also when the tables decided and
            // the row had none.
            EXPECT_EQ(found->sha1, sha1_hex(c.bytes).value());
            EXPECT_EQ(found->layout.map_table_address, 0x801328e0u);
            continue;
        }
        ASSERT_FALSE(found);
        if (c.sha1 == no_digest || c.sha1 == empty_digest) {
            EXPECT_EQ(found.error().message, c.message);
            continue;
        }
        EXPECT_EQ(found.error().message,
                  "executable SHA-1 " + sha1_hex(c.bytes).value() + " has no established table layout (Europe only)");
        // Which table told the file apart.
        if (!c.message.empty()) {
            // The refusal reads the same whichever table failed, so the tables are checked again
            // directly to see the cause. Cases without a message skip this.
            EXPECT_EQ(test::error_of(check_layout_tables(c.bytes, kEuropeanLayout)), c.message);
        }
    }
    // The changed copy still holds the tables: only the digest refused it.
    EXPECT_TRUE(check_layout_tables(one_byte_changed, kEuropeanLayout));
}

TEST(Overlay, AddressRule) {
    // The image covers 0x80052ae0 up to, but not including, 0x80052af0.
    test::AddressImage image(0x80052ae0, 0x10);
    image.put_u32(0x80052aec, 0xcafef00d).put_u16(0x80052ae0, 0x1234);
    const Overlay overlay{0x80052ae0, image.image()};
    EXPECT_EQ(read_u32(overlay, 0x80052aec).value(), 0xcafef00du);
    EXPECT_EQ(read_u16(overlay, 0x80052ae0).value(), 0x1234u);
    // The last byte of the image is the top byte of the little-endian word 0xcafef00d.
    EXPECT_EQ(read_u8(overlay, 0x80052aef).value(), 0xcau);
    EXPECT_EQ(read_bytes(overlay, 0x80052ae0, 16).value().size(), 16u);
    // The first two cases miss the image by one byte on either side. At 0x80052aee two bytes are
    // left, so a read of 4 starts inside and runs past the end.
    struct Case {
        std::uint32_t address;
        std::uint64_t n;
        const char* message;
    } cases[] = {
        {0x80052adf, 1, "0x80052adf is outside the overlay"},
        {0x80052af0, 1, "0x80052af0 is outside the overlay"},
        {0x00000000, 1, "0x00000000 is outside the overlay"},
        {0x80052aee, 4, "0x80052aee+4 runs past the overlay"},
        {0x80052ae0, 0xffffffffffffffffull, "0x80052ae0+18446744073709551615 runs past the overlay"},
    };
    for (const auto& c : cases) {
        auto v = overlay_address_range(overlay, c.address, c.n);
        ASSERT_FALSE(v) << c.message;
        EXPECT_EQ(v.error().message, c.message);
    }
}

}  // namespace
}  // namespace kq::exe
