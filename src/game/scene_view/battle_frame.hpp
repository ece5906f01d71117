#pragma once
// One frame of a running field battle, as the battle driver calls it once a
// frame after the intro: the fighters take their actors' positions, a
// thrown item flies and lands, the battle ticks through the scene's host,
// the death countdown shows, the effect scripts run, the effects' palettes
// are uploaded and each battle event is one trace line. Once the closing
// poses are over the end steps run a frame at a time, a won fight's results
// and their window holding them at the results step (battle_results.hpp),
// until the battle is closed with its outcome.
// An arena match (the `versus` record) is judged instead of the closing
// poses and shown to its end (arena_match.hpp).
//
// Trace lines (standard output), all with the battle's frame counter:
//   "Battle: frame {}: item 0x{:02x} lands: HP {}, MP {}, off {}, def {}, speed {}{}{}"
//   "Battle: finished at loop frame {}: {}"
//   "Battle: frame {}: the death countdown"
//   "Battle: frame {}: effect slot {} context {}: {}"
//   "Battle: frame {}: CLUT load: {}"
//   "Battle: frame {}: fighter {} faints"
//   "Battle: frame {}: fighter {} takes move {} from fighter {}: {}"
//   "Battle: frame {}: fighter {} begins its finisher (aura {})"
//   "Battle: frame {}: fighter {} (type {}) uses {} (move {}) on {}"
//   "Battle: over ({}) after {} loop frames"

#include <cstdint>
#include <string>

#include "base/error.hpp"
#include "game/scene_view/battle_host.hpp"
#include "game/scene_view/overworld.hpp"

namespace kq::main {
struct GameData;
}

namespace kq::scene_view {

// Steps of a thrown item's flight; it lands after the last.
inline constexpr std::uint64_t kThrowSteps = 24;
// The tamer's throwing animation, and the frame at which the item leaves his hand.
inline constexpr std::uint8_t kThrowAnimation = 6;
inline constexpr std::uint16_t kThrowRelease = 7;
// The down counter's value at which the death countdown appears, and the
// countdown's frames.
inline constexpr std::int16_t kCountdownStart = 20;
inline constexpr std::uint16_t kCountdownFrames = 150;
// Frames the end waits once the closing machine is over.
inline constexpr std::uint8_t kOverFrames = 3;
// The closing machine's step at which the results are rolled and shown.
inline constexpr std::uint8_t kResultStep = 2;

// One frame of the scene's battle (nothing while there is none). A fault of
// the battle's records (a fighter index past its list) is printed by the
// battle rules and returned, for the driver to end the battle with.
Status battle_frame(Overworld& scene, const main::GameData& data, MapScene& map, ActorQuery& actors);

// The closing machine's value as a step: "Wait(n)", "Cheer { posed: p,
// cheered: c }", "Result", "Leave" or "Over(Lost)" (Fled, Won).
std::string end_step_text(std::uint64_t packed);

}  // namespace kq::scene_view
