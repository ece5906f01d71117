#pragma once
// What a won field battle leaves: the partner's stat gains, the bits, the
// opponents' drops, the injury and the Brains milestones, rolled once as
// the closing steps reach their results; the result window that counts
// them up, opening from the partner's and the tamer's markers; and the
// places of the scripted opponents once the battle closes.
//
// Trace line (standard output):
//   "Battle: results: gains [{}], {} bits, drops [{}], injured {}, command tier {}, MP bonus {}, learned {}"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/bytes.hpp"
#include "base/error.hpp"
#include "formats/battle/battle_result.hpp"
#include "formats/tournament/arena.hpp"
#include "game/scene_view/battle_host.hpp"

namespace kq::main {
struct GameData;
}

namespace kq::scene_view {

// Where a result window opens from: the 10 x 10 square on bone 1 of an
// actor, on the screen (scroll taken off). Not visible when the actor, its
// bone or the projection is missing.
struct FighterMarker {
    std::uint8_t visible = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 10;
    std::int32_t height = 10;

    bool operator==(const FighterMarker&) const = default;
};
FighterMarker fighter_marker(ActorQuery& actors, const MapScene& map, std::uint64_t key);

// The entry of `names` for the fighter's kind, or empty past the list.
Bytes kind_name_bytes(std::span<const Bytes> names, const battle::Fighter& fighter);

// The result message's texts, taken from the field tables.
arena::EntryTexts entry_texts(const map::FieldTables& tables);

// What the message tells of a roll: the drops of the first `opponents`
// opponents, the move learnt, the command tier reached, the MP bonus and
// the injury.
arena::EntryResults entry_results(const battle_result::GainResult& gains, std::size_t opponents);

// The trace line of a roll, with the bits it brings.
std::string results_line(const battle_result::GainResult& gains, std::uint16_t bits);

// The results of a won fight, once: the gains are rolled with the game's
// random state, the partner's new stats are its stats at the start plus the
// gains (a positive gain capped at 9999 for max HP and MP and at 999 for
// the rest), its learnt moves and injury are kept, and the result window is
// built. Nothing for a fight of scripted opponents or one whose results
// were taken.
Status take_results(Overworld& scene, SceneBattle& battle, const main::GameData& data, const MapScene& map,
                    ActorQuery& actors);

// One frame of the result window: its cues go to the battle's sounds and
// the bits it counts to the tamer's purse; a window whose boxes have all
// closed is removed. True when there is none or it has reached its end.
bool step_results(Overworld& scene, SceneBattle& battle, const main::GameData& data);

// Where each scripted opponent asked for stood (its fighter's position),
// in list order; empty without a list.
std::vector<CodePlace> code_places(const SceneBattle& battle);

}  // namespace kq::scene_view
