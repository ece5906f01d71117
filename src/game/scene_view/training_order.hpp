#pragma once
// A field script's order for a training (CALL_ROUTINE 7): the gym in pstat
// 254 and the bonus-try flag in pstat 246 become the map scene's training
// order, which the training orders system takes. A gym is ordered only on
// the gym map 112 or at its special places.

#include <cstdint>

#include "formats/script/vm.hpp"

namespace kq::scene_view {

struct MapScene;

// The map scene's training order: `order` 1 while one waits.
struct TrainingOrder {
    std::uint8_t order = 0;
    std::uint8_t gym = 0;
    std::uint8_t bonus_try = 0;
    // Set while a training session runs: the session walks and poses the
    // partner, so the care system leaves it be.
    bool session = false;

    bool operator==(const TrainingOrder&) const = default;
};

inline constexpr std::uint8_t kTrainingRoutine = 7;
inline constexpr std::size_t kGymPstat = 254;
inline constexpr std::size_t kBonusTryPstat = 246;
inline constexpr std::uint16_t kGymMap = 112;

// Whether gym `gym` may be ordered on `map`: any of 0..5 on map 112; gym 0
// on maps 99 and 107, 1 on 107, 2 on 108, 3 on 99 and 108, 4 on 165; gym 5
// nowhere else.
bool training_allowed(std::uint16_t map, std::uint8_t gym);

// Writes the order (1, gym, bonus-try flag) and answers true (the calling
// script then waits) when the gym fits the current map; false otherwise.
bool request_training(MapScene& map, const vm::Pstats& pstats);

}  // namespace kq::scene_view
