/*
 * Steps the field's scripted props by one frame on records the caller owns, and works out a scale
 * and a pose without keeping state.
 */
#include "formats/script/prop_rules.hpp"

#include <algorithm>

namespace kq::chest_view {

void open_toy_box_lid(ToyBoxes& boxes) {
    if (boxes.selector != 1 && boxes.selector != 2) return;
    std::int16_t& lid = boxes.lids[boxes.selector - 1];
    // The last step is cut short: -1000 becomes -1024, not -1100.
    lid = static_cast<std::int16_t>(std::max<std::int32_t>(lid - kLidStep, kLidOpen));
}

bool step_pedestal(Pedestal& pedestal, std::uint8_t& rising) {
    if (rising == 0) return false;
    // Taken from the rise before it grows: 1500 gives -5, 1510 gives 5; the fiftieth call from
    // 1500 reaches 2000.
    pedestal.wobble = static_cast<std::int16_t>(pedestal.rise % 20 == 10 ? 5 : -5);
    const std::uint32_t next = std::uint32_t{pedestal.rise} + 10;
    if (next < kPedestalTop) {
        pedestal.rise = static_cast<std::uint16_t>(next);
        return false;
    }
    pedestal.rise = kPedestalTop;
    rising = 0;
    return true;
}

std::optional<std::int32_t> pile_scale(std::uint8_t stage) {
    if (stage < 6) return std::nullopt;
    // The division drops the fraction: stage 6 gives 1638, stage 15 gives 4096.
    return std::int32_t{stage} * 4096 / 15;
}

model::BonePose placement_ahead(const gte::Vec3& reference, gte::AngleTriple angles, std::uint16_t radius) {
    const gte::Vec3 turned = gte::apply_matrix(gte::rot_matrix(angles), {0, 0, std::int32_t{radius} + 100});
    model::BonePose pose;
    pose.scale = {4096, 4096, 4096};
    pose.translation = {gte::wrap32(std::int64_t{reference[0]} + turned[0]), turned[1],
                        gte::wrap32(std::int64_t{reference[2]} + turned[2])};
    pose.rotation = angles;
    return pose;
}

}  // namespace kq::chest_view
