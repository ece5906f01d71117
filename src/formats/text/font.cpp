#include "formats/text/font.hpp"

#include <algorithm>

#include "base/bytes.hpp"

namespace kq::font {
namespace {

// The header's text bounds with the caller's image as the bytes.
exe::PsxExe with_image(const exe::PsxExe& header, std::span<const std::uint8_t> image) {
    exe::PsxExe view = header;
    view.bytes = image;
    return view;
}

}  // namespace

Result<Bytes> exe_bytes(std::span<const std::uint8_t> image, const exe::PsxExe& header, std::uint32_t address,
                        std::uint64_t length) {
    return exe::read_bytes(with_image(header, image), address, length);
}

Result<Bytes> exe_string(std::span<const std::uint8_t> image, const exe::PsxExe& header, std::uint32_t address) {
    const std::uint32_t rel = address - header.text_address;
    if (address < header.text_address || rel >= header.text_size) {
        return invalid_data("string 0x{:08x} is outside the executable", address);
    }
    const std::uint64_t offset = exe::kHeaderSize + rel;
    if (offset >= image.size()) return invalid_data("unterminated string");
    const auto begin = image.begin() + static_cast<std::ptrdiff_t>(offset);
    const auto end = std::find(begin, image.end(), 0);
    if (end == image.end()) return invalid_data("unterminated string");
    return Bytes(begin, end);
}

Result<std::vector<Bytes>> exe_string_table(std::span<const std::uint8_t> image, const exe::PsxExe& header,
                                            std::uint32_t address, std::uint32_t count) {
    KQ_TRY(const auto table, exe::exe_address_range(with_image(header, image), address, 4ull * count));
    std::vector<Bytes> out;
    out.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t pointer = bytes::le32(table.data() + 4 * i);
        if (pointer == 0) {
            out.emplace_back();
            continue;
        }
        KQ_TRY(auto s, exe_string(image, header, pointer));
        out.push_back(std::move(s));
    }
    return out;
}

}  // namespace kq::font
