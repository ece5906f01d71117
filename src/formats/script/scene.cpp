#include "formats/script/scene.hpp"

#include <algorithm>

namespace kq::scene {
namespace {

constexpr std::uint64_t kMaxTableBytes = 8192;
constexpr std::uint32_t kMaxScripts = 2047;

}  // namespace

Result<bytes::View> dg_script(bytes::View file, std::uint32_t index) {
    const std::uint64_t size = file.size();
    if (size < 4) return invalid_data("DG.SCN is shorter than its offset table");
    const std::uint64_t table = std::min<std::uint64_t>(bytes::le32(file.data()), kMaxTableBytes);
    const std::uint64_t word = 4 * std::uint64_t{index};
    if (table < word + 8) return invalid_data("script {} is outside the DG offset table", index);
    if (!bytes::in_range(size, word, 8)) return invalid_data("DG.SCN is shorter than its offset table");
    const std::uint64_t start = bytes::le32(file.data() + word);
    const std::uint64_t end = bytes::le32(file.data() + word + 4);
    if (end < start || start < table || end > size)
        return invalid_data("script {}: bad range 0x{:x}..0x{:x}", index, start, end);
    return file.subspan(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
}

std::uint32_t count_dg_scripts(bytes::View file) {
    for (std::uint32_t i = 0; i < kMaxScripts; ++i)
        if (!dg_script(file, i)) return i;
    return kMaxScripts;
}

}  // namespace kq::scene

namespace kq::scene {

std::array<double, 3> project_axes(const std::array<std::array<double, 3>, 3>& rows, const std::array<double, 3>& eye,
                                   const std::array<double, 3>& v, const std::array<std::uint8_t, 3>& axes) {
    std::array<double, 3> out{};
    for (std::size_t k = 0; k < 3; ++k) {
        const std::size_t a = axes[k] < 3 ? axes[k] : 2;
        out[k] = eye[a] + rows[0][a] * v[0] + rows[1][a] * v[1] + rows[2][a] * v[2];
    }
    return out;
}

}  // namespace kq::scene
