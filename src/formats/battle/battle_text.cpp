#include "formats/battle/battle_text.hpp"

#include "base/bytes.hpp"
#include "formats/psx/exe.hpp"

namespace kq::battle_text {

namespace {

Result<const std::uint8_t*> at(std::span<const std::uint8_t> overlay, std::uint32_t address, std::uint64_t n) {
    const auto range = exe::overlay_address_range({.load_address = kOverlayBase, .bytes = overlay}, address, n);
    if (!range) return invalid_data("0x{:08x} outside BTL_REL.BIN", address);
    return range->data();
}

}  // namespace

Result<BattleText> load(std::span<const std::uint8_t> overlay) {
    BattleText t;
    KQ_TRY(const std::uint8_t* camera, at(overlay, kCameraAddress, 32));
    for (std::size_t i = 0; i < 9; ++i) t.matrix[i] = static_cast<std::int16_t>(bytes::le16(camera + 2 * i));
    for (std::size_t i = 0; i < 3; ++i) t.translation[i] = static_cast<std::int32_t>(bytes::le32(camera + 20 + 4 * i));
    KQ_TRY(const std::uint8_t* homes, at(overlay, kHomesAddress, 4 * kPieceCount));
    for (std::size_t i = 0; i < kPieceCount; ++i) {
        t.homes[i] = {static_cast<std::int16_t>(bytes::le16(homes + 4 * i)),
                      static_cast<std::int16_t>(bytes::le16(homes + 4 * i + 2))};
    }
    return t;
}

}  // namespace kq::battle_text
