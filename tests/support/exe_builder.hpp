#pragma once
// Builders of PlayStation memory images for tests: overlay files (raw images
// read by address) and boot executables (the same with a PS-X EXE header).

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "support/disc_builder.hpp"

namespace kq::test {

// A raw memory image of `size` bytes that starts at PlayStation address `base`.
class AddressImage {
public:
    AddressImage(std::uint32_t base, std::uint32_t size, std::uint32_t pool_start = 0);

    std::uint32_t base() const { return base_; }
    std::uint32_t size() const { return static_cast<std::uint32_t>(image_.size()); }

    AddressImage& put(std::uint32_t address, std::span<const std::uint8_t> bytes);
    AddressImage& put(std::uint32_t address, const std::string& text);  // the bytes, no terminator
    AddressImage& put_u8(std::uint32_t address, std::uint8_t v);
    AddressImage& put_u16(std::uint32_t address, std::uint16_t v);
    AddressImage& put_u32(std::uint32_t address, std::uint32_t v);
    AddressImage& put_i16(std::uint32_t address, std::int16_t v) {
        return put_u16(address, static_cast<std::uint16_t>(v));
    }
    AddressImage& put_i32(std::uint32_t address, std::int32_t v) {
        return put_u32(address, static_cast<std::uint32_t>(v));
    }
    // Writes `bytes` and a zero byte into the string pool and returns their address.
    std::uint32_t put_pooled(std::span<const std::uint8_t> bytes);
    std::uint32_t put_pooled(const std::string& text);
    // Places each string in the pool and writes the table of their 32-bit
    // pointers at `address`; an empty optional string writes a zero pointer.
    AddressImage& put_string_table(std::uint32_t address, const std::vector<std::string>& strings);
    AddressImage& put_string_table(std::uint32_t address, const std::vector<Bytes>& strings);

    std::uint8_t at(std::uint32_t address) const { return image_.at(address - base_); }
    const Bytes& image() const { return image_; }

private:
    std::uint32_t base_;
    Bytes image_;
    std::uint32_t pool_;
};

// A boot executable. By default its text covers 0x80100000..0x80140000, which
// holds every table address the game reads; strings go to a pool from
// 0x8013c000 on.
class ExeBuilder : public AddressImage {
public:
    static constexpr std::uint32_t kDefaultTextAddress = 0x80100000;
    static constexpr std::uint32_t kDefaultTextSize = 0x40000;
    static constexpr std::uint32_t kDefaultPool = 0x8013c000;

    explicit ExeBuilder(std::uint32_t text_address = kDefaultTextAddress, std::uint32_t text_size = kDefaultTextSize,
                        std::uint32_t pool_start = kDefaultPool);

    // Bytes after the text, in the file but outside the declared text size.
    ExeBuilder& trailing(std::size_t count);
    // Overrides the header's text size word (the file keeps its length).
    ExeBuilder& header_text_size(std::uint32_t size);

    Bytes build() const;

private:
    std::size_t trailing_ = 0;
    std::uint32_t header_text_size_;
};

// Adds `exe` as /ZEVA_481.37 to the disc and registers its digest with the
// test programs' table of known executables.
void install_boot_exe(DiscBuilder& disc, const Bytes& exe);

}  // namespace kq::test
