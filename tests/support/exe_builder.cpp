/*
 * Fills a zeroed block of bytes that stands for PlayStation memory, addressed by console
 * addresses, and wraps it as a boot executable. The typed writers and the string pool all end in
 * the span form of put, which does the bounds check. The pool position moves on with each pooled
 * string, so the order of calls decides the addresses returned. build copies the image behind a
 * 2048-byte header and leaves the builder unchanged.
 */
#include "support/exe_builder.hpp"

#include <cstring>
#include <stdexcept>

#include "base/bytes.hpp"
#include "support/test_layouts.hpp"

namespace kq::test {

// A pool_start of 0 puts the pool halfway: base 0x80100000 with size 0x40000 gives 0x80120000.
// Direct writes and pooled strings share the same bytes, so keep tables clear of the pool.
AddressImage::AddressImage(std::uint32_t base, std::uint32_t size, std::uint32_t pool_start)
    : base_(base), image_(size, 0), pool_(pool_start ? pool_start : base + size / 2) {}

AddressImage& AddressImage::put(std::uint32_t address, std::span<const std::uint8_t> bytes) {
    const std::uint64_t off = static_cast<std::uint64_t>(address) - base_;
    // The test against base_ is needed as well: for an address 4 below it, off wraps to 2^64 - 4,
    // and adding 8 bytes gives 4, which would pass the size test.
    if (address < base_ || off + bytes.size() > image_.size()) {
        throw std::out_of_range("test image: address outside the image");
    }
    if (!bytes.empty()) std::memcpy(image_.data() + off, bytes.data(), bytes.size());  // an empty span may be null
    return *this;
}

AddressImage& AddressImage::put(std::uint32_t address, const std::string& text) {
    return put(address, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

AddressImage& AddressImage::put_u8(std::uint32_t address, std::uint8_t v) { return put(address, std::span(&v, 1)); }

AddressImage& AddressImage::put_u16(std::uint32_t address, std::uint16_t v) {
    std::uint8_t b[2];
    bytes::store_le16(b, v);
    return put(address, b);
}

AddressImage& AddressImage::put_u32(std::uint32_t address, std::uint32_t v) {
    std::uint8_t b[4];
    bytes::store_le32(b, v);
    return put(address, b);
}

std::uint32_t AddressImage::put_pooled(std::span<const std::uint8_t> bytes) {
    const std::uint32_t address = pool_;
    put(address, bytes);
    put_u8(address + static_cast<std::uint32_t>(bytes.size()), 0);
    // The extra 1 covers the zero byte: "abc" at 0x8013c000 has its terminator at 0x8013c003, and
    // the next string starts at 0x8013c004, unaligned.
    pool_ += static_cast<std::uint32_t>(bytes.size()) + 1;
    return address;
}

std::uint32_t AddressImage::put_pooled(const std::string& text) {
    return put_pooled(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

AddressImage& AddressImage::put_string_table(std::uint32_t address, const std::vector<std::string>& strings) {
    for (std::size_t i = 0; i < strings.size(); ++i) {
        put_u32(address + static_cast<std::uint32_t>(4 * i), put_pooled(strings[i]));
    }
    return *this;
}

AddressImage& AddressImage::put_string_table(std::uint32_t address, const std::vector<Bytes>& strings) {
    for (std::size_t i = 0; i < strings.size(); ++i) {
        put_u32(address + static_cast<std::uint32_t>(4 * i), put_pooled(strings[i]));
    }
    return *this;
}

ExeBuilder::ExeBuilder(std::uint32_t text_address, std::uint32_t text_size, std::uint32_t pool_start)
    : AddressImage(text_address, text_size, pool_start), header_text_size_(text_size) {}

ExeBuilder& ExeBuilder::trailing(std::size_t count) {
    trailing_ = count;
    return *this;
}

ExeBuilder& ExeBuilder::header_text_size(std::uint32_t size) {
    header_text_size_ = size;
    return *this;
}

Bytes ExeBuilder::build() const {
    Bytes out(2048 + image().size() + trailing_, 0);
    std::memcpy(out.data(), "PS-X EXE", 8);
    bytes::store_le32(out.data() + 0x10, base() + 0x1000);  // initial program counter
    bytes::store_le32(out.data() + 0x14, 0);
    bytes::store_le32(out.data() + 0x18, base());
    // Comes from header_text_size_ and not from the image, so a test can declare a size that
    // differs from the bytes present.
    bytes::store_le32(out.data() + 0x1c, header_text_size_);
    bytes::store_le32(out.data() + 0x30, 0x801ffff0);
    bytes::store_le32(out.data() + 0x34, 0);
    static constexpr char kMarker[] = "Sony Computer Entertainment Inc. for Europe area";
    std::memcpy(out.data() + 0x4c, kMarker, sizeof kMarker - 1);
    if (!image().empty()) std::memcpy(out.data() + 2048, image().data(), image().size());
    return out;
}

void install_boot_exe(DiscBuilder& disc, const Bytes& exe) {
    register_test_layout(exe);
    disc.add_file("/ZEVA_481.37", exe);
}

}  // namespace kq::test
