#pragma once
// The rules of a field battle's setup, each a plain function of its
// arguments: who of the NPCs around the tamer fights, who runs away and who
// is taken off the map; the class of the opponents; the per-fighter setup
// record; the command window's layout; the partner's stats for the fight;
// and the battle values of an NPC record.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "formats/battle/battle.hpp"
#include "formats/battle/driver_helpers.hpp"
#include "formats/script/npc.hpp"
#include "formats/state/game_state.hpp"

namespace kq::battle {

// One NPC that might fight: present (1), on screen (some corner of its box
// shows), a zero byte, blocked (no clear collision line from the tamer's nor
// from the partner's tile), its actor key and its creature kind (low byte).
struct SetupCandidate {
    std::uint8_t present = 1;
    std::uint8_t on_screen = 0;
    std::uint8_t zero = 0;
    std::uint8_t blocked = 0;
    std::uint8_t key = 0;
    std::uint8_t kind = 0;

    bool operator==(const SetupCandidate&) const = default;
};

inline constexpr std::uint8_t kNoKey = 255;

// What the choice depends on besides the candidates.
struct ChoiceFlags {
    std::uint8_t scripted = 0;                                 // pstat 250 is 1
    std::array<std::uint8_t, 3> scripted_keys{255, 255, 255};  // pstats 251..253, 255 none
    std::uint8_t concave = 0;                                  // the map is a concave map
    std::uint8_t flee_ban = 0;                                 // trigger 1
    std::uint8_t item_35 = 0;                                  // in the bag: +20 on the draw
    std::uint8_t item_36 = 0;                                  // in the bag: -50 on the draw
    std::uint8_t talking_key = kNoKey;                         // the NPC the tamer talks to
    std::uint8_t partner_kind = 0;

    bool operator==(const ChoiceFlags&) const = default;
};

struct FighterChoice {
    std::vector<std::uint8_t> fighters;    // 1 (the partner) first, then the opponents' keys
    std::vector<std::uint8_t> bystanders;  // they run away
    std::vector<std::uint8_t> off_map;     // taken off the map for the battle

    bool operator==(const FighterChoice&) const = default;
};

inline constexpr std::size_t kMaxOpponents = 3;
inline constexpr std::uint8_t kNoGroup = 255;

// Chooses the fighters. Scripted: the scripted keys that are not 255, every
// other candidate a bystander (and off the map as well when off screen).
// Otherwise the talking key is the first opponent; every other candidate
// off screen is taken off the map, and one on screen, while fewer than three
// opponents are chosen and the map is not concave or the candidate is
// blocked, joins by a draw on `rng` (else it is a bystander). The draw reads
// the kinds' battle groups (`type_bytes`) and the twelve join chances
// (`table_12`) of the battle tables.
FighterChoice choose_fighters(const BattleTables& tables, const ChoiceFlags& flags,
                              std::span<const SetupCandidate> candidates, std::uint32_t& rng);

// The opponents' class (0..3) from the first opponent's kind and the
// talking NPC's key and kind.
std::uint8_t opponent_class(bool scripted, std::uint8_t first_kind, std::uint8_t talking_key,
                            std::uint8_t talking_kind);

// The command window's layout for `count` commands: 1, 2, 0, 3, 4, 5 for 4
// to 9, 0 for any other count.
std::uint64_t command_layout(std::uint64_t count);

// The battle values an NPC record gives its fighter. The record keeps them
// in words the NPC's behaviour does not read: 11..18 HP, max HP, MP, max MP,
// offense, defense, speed and brains; 19 and 20 the reward (low word first);
// 21 the two battle bytes (low byte first); 22..25 the four moves (low byte
// each, 255 none); 26..29 the 64-bit battle word (low word first). This
// placement is a reading still to be checked on a real disc.
struct NpcBattleStats {
    std::int16_t hp = 0;
    std::int16_t max_hp = 0;
    std::int16_t mp = 0;
    std::int16_t max_mp = 0;
    std::int16_t offense = 0;
    std::int16_t defense = 0;
    std::int16_t speed = 0;
    std::int16_t brains = 0;
    std::uint32_t reward = 0;
    std::array<std::uint8_t, 2> battle_bytes{};
    std::array<std::uint8_t, 4> moves{255, 255, 255, 255};
    std::uint64_t battle_word = 0;

    bool operator==(const NpcBattleStats&) const = default;
};
NpcBattleStats npc_battle_stats(const npc::NpcRecord& record);
// The inverse, for records made by hand.
void set_npc_battle_stats(npc::NpcRecord& record, const NpcBattleStats& stats);

}  // namespace kq::battle

namespace kq::scene_view {

// One fighter's record of the setup: {100, buffs, timer, finisher goal, key, 255}.
struct SetupRecord {
    std::int16_t base = 100;
    std::int16_t buffs = 0;
    std::int16_t timer = 0;
    std::int16_t finisher_goal = 0;
    std::uint8_t key = 0;
    std::uint8_t end = 255;

    bool operator==(const SetupRecord&) const = default;
};

// A fighter's record from its brains b and speed s: buffs b / 100 + 1 up to
// 399, 4 up to 599, then 5; timer b / 10 + 5; finisher goal 3000 - s.
SetupRecord new_setup_record(std::int16_t brains, std::int16_t speed, std::uint8_t key);

// The partner's max HP, max MP, offense, defense, speed and brains as they
// are before the fight; a partner with
// condition bit 0x20 or 0x40 then fights with offense, defense, speed and
// brains lowered by a fifth (v - v / 5).
StatVector partner_battle_stats(game_state::Partner& partner);

// Whether one of the bag's first min(size, 30) slots holds `type`.
bool bag_has_item(const game_state::Inventory& bag, std::uint8_t type);

}  // namespace kq::scene_view
