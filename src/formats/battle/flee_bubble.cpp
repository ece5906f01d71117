#include "formats/battle/flee_bubble.hpp"

#include <algorithm>

#include "formats/psx/exe.hpp"

namespace kq::flee_bubble {

Result<std::array<std::uint8_t, 10>> load(std::span<const std::uint8_t> exe_bytes) {
    KQ_TRY(const exe::PsxExe exe, exe::parse_psx_exe(exe_bytes));
    KQ_TRY(const exe::View v, exe::exe_address_range(exe, kLayoutAddress, 10));
    std::array<std::uint8_t, 10> out{};
    std::copy(v.begin(), v.end(), out.begin());
    return out;
}

}  // namespace kq::flee_bubble
