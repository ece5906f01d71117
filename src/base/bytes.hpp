#pragma once
// Little-endian readers over byte spans. The `*_at` readers are checked: they
// return nothing when the value does not lie wholly inside the span.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kq::bytes {

using Bytes = std::vector<std::uint8_t>;
using View = std::span<const std::uint8_t>;

// True when [offset, offset + length) lies inside a buffer of `size` bytes,
// computed without wrapping.
constexpr bool in_range(std::uint64_t size, std::uint64_t offset, std::uint64_t length) {
    return offset <= size && length <= size - offset;
}

// Unchecked readers: the caller has checked the range.
constexpr std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
constexpr std::uint32_t le32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
// The same words read as two's-complement signed values.
constexpr std::int16_t le16s(const std::uint8_t* p) { return static_cast<std::int16_t>(le16(p)); }
constexpr std::int32_t le32s(const std::uint8_t* p) { return static_cast<std::int32_t>(le32(p)); }
constexpr std::uint16_t be16(const std::uint8_t* p) { return static_cast<std::uint16_t>((p[0] << 8) | p[1]); }
constexpr std::uint32_t be32(const std::uint8_t* p) {
    return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
           (static_cast<std::uint32_t>(p[2]) << 8) | static_cast<std::uint32_t>(p[3]);
}

inline std::optional<std::uint8_t> u8_at(View data, std::uint64_t offset) {
    if (!in_range(data.size(), offset, 1)) return std::nullopt;
    return data[offset];
}
inline std::optional<std::uint16_t> u16_at(View data, std::uint64_t offset) {
    if (!in_range(data.size(), offset, 2)) return std::nullopt;
    return le16(data.data() + offset);
}
inline std::optional<std::uint32_t> u32_at(View data, std::uint64_t offset) {
    if (!in_range(data.size(), offset, 4)) return std::nullopt;
    return le32(data.data() + offset);
}
inline std::optional<std::int16_t> i16_at(View data, std::uint64_t offset) {
    auto v = u16_at(data, offset);
    if (!v) return std::nullopt;
    return static_cast<std::int16_t>(*v);
}
inline std::optional<std::int32_t> i32_at(View data, std::uint64_t offset) {
    auto v = u32_at(data, offset);
    if (!v) return std::nullopt;
    return static_cast<std::int32_t>(*v);
}

// The sub-span [offset, offset + length), or nothing when it does not fit.
inline std::optional<View> slice(View data, std::uint64_t offset, std::uint64_t length) {
    if (!in_range(data.size(), offset, length)) return std::nullopt;
    return data.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(length));
}

// Writers used by builders of data (saves, test fixtures).
inline void put_le16(Bytes& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void put_le32(Bytes& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
inline void store_le16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void store_le32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace kq::bytes
