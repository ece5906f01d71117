/*
 * Checks the gym number a script left in its pstats against the current map and, if it fits,
 * leaves an order on the map scene.
 */
#include "game/scene_view/training_order.hpp"

#include "game/scene_view/map_scene.hpp"

namespace kq::scene_view {

bool training_allowed(std::uint16_t map, std::uint8_t gym) {
    if (gym > 5) return false;
    if (map == kGymMap) return true;
    switch (gym) {
        case 0: return map == 99 || map == 107;
        case 1: return map == 107;
        case 2: return map == 108;
        case 3: return map == 99 || map == 108;
        case 4: return map == 165;
        default: return false;
    }
}

bool request_training(MapScene& map, const vm::Pstats& pstats) {
    const std::uint8_t gym = pstats[kGymPstat];
    if (!training_allowed(map.map_id, gym)) return false;
    // Replaces the whole record, so `session` goes back to false as well.
    map.training_order = {1, gym, pstats[kBonusTryPstat]};
    return true;
}

}  // namespace kq::scene_view
