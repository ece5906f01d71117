#pragma once
// The state of one running battle: the fighter records (the partner first),
// the battle's logs and counters, the random cell it steps, the scene host
// through which it reaches the fighters' actors, and the small fixed tables
// the battle reads from the boot executable.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "formats/battle/moves.hpp"
#include "formats/state/partner.hpp"

namespace kq::battle {

// ---- Fighter flag bits ----
inline constexpr std::uint32_t kPoisoned = 0x0001;
inline constexpr std::uint32_t kConfused = 0x0002;
inline constexpr std::uint32_t kStunned = 0x0004;
inline constexpr std::uint32_t kHeld = 0x0008;  // stands in the held pose for `stun_frames`
inline constexpr std::uint32_t kHitReaction = 0x0010;
inline constexpr std::uint32_t kMoveRunning = 0x0020;
inline constexpr std::uint32_t kHandled = 0x0040;    // this frame's command was handled
inline constexpr std::uint32_t kDowned = 0x0080;     // knocked down: cannot be hit
inline constexpr std::uint32_t kProtected = 0x0100;  // an item keeps statuses off
inline constexpr std::uint32_t kKeepTarget = 0x0400;
inline constexpr std::uint32_t kApproaching = 0x0800;  // approaching to attack, or waiting for the gauge
inline constexpr std::uint32_t kWalkingBack = 0x1000;
inline constexpr std::uint32_t kOwnAction = 0x2000;
inline constexpr std::uint32_t kFallen = 0x8000;

inline constexpr std::uint32_t kBusyMask = 0x80b0;       // fallen, downed, move running, hit reaction
inline constexpr std::uint32_t kGuardMask = 0x800e;      // held, stunned, confused or fallen
inline constexpr std::uint32_t kMovingMask = 0x3800;     // approaching, walking back, acting on its own
inline constexpr std::uint32_t kFallClearMask = 0x38ff;  // cleared by a fall (and kHandled set)

// ---- Command codes (`command`, `pending_command`) ----
inline constexpr std::uint8_t kCommandNone = 0;
inline constexpr std::uint8_t kCommandReturn = 1;     // walk back to the tamer's spot
inline constexpr std::uint8_t kCommandStrongest = 2;  // the strongest usable move, walking into contact
inline constexpr std::uint8_t kCommandTactic = 3;     // the nearest-enemy tactic
inline constexpr std::uint8_t kCommandCheapest = 4;   // the cheapest usable move, keeping away
inline constexpr std::uint8_t kCommandKeepAway = 5;
inline constexpr std::uint8_t kCommandFace = 6;  // face the opponent and hold
inline constexpr std::uint8_t kCommandFinisher = 7;
inline constexpr std::uint8_t kCommandSlot0 = 8;  // 8, 9, 10: move slot 0, 1, 2
inline constexpr std::uint8_t kCommandSlot2 = 10;
inline constexpr std::uint8_t kCommandHold = 11;  // hold the current move

inline constexpr std::uint8_t kNoTarget = 255;
inline constexpr std::uint8_t kPhaseIdle = 255;
inline constexpr std::uint8_t kEmptySlot = 255;
inline constexpr std::size_t kSlots = 4;
inline constexpr std::size_t kMaxSeenMoves = 12;
inline constexpr std::size_t kMaxRegistryPairs = 149;
inline constexpr std::int32_t kDamageCap = 9999;

// Actor poses the battle plays.
inline constexpr std::uint16_t kPoseOwnAction = 19;
inline constexpr std::uint16_t kPoseIdle = 33;
inline constexpr std::uint16_t kPoseIdleWeak = 34;
inline constexpr std::uint16_t kPoseWalkWeak = 35;  // also the held pose
inline constexpr std::uint16_t kPoseWalk = 36;
inline constexpr std::uint16_t kPoseHitFront = 40;
inline constexpr std::uint16_t kPoseHitBack = 41;
inline constexpr std::uint16_t kPoseFall = 43;
inline constexpr std::uint16_t kPoseVictory = 44;

using Position = std::array<std::int32_t, 3>;

// The battle's random cell, stepped by the PlayStation generator.
struct RngCell {
    std::uint32_t state = 0;

    // One step; the upper bits (x >> 16) & 0x7fff.
    std::uint16_t next();
    // A pick among n: n * next() >> 15.
    std::int32_t below(std::int32_t n);
    // A percent roll: next() * 100 >> 15.
    std::int32_t percent();
};

// The versus-mode event of the arena.
struct ArenaEvent {
    std::int32_t state = 2;  // 2: no event
    Position position{};
    std::uint8_t fighter = 0;
    std::int32_t timer = 0;
    std::array<std::array<std::int16_t, 2>, 5> offsets{};  // x and z
    std::array<std::int16_t, 3> fallback{};
    std::uint8_t phase = 1;  // 1 idle, 3 answer chosen, 4 placed near a fighter, 6 rolled, 7 and 8 running

    bool operator==(const ArenaEvent&) const = default;
};

// One combatant: a fixed record of 58 sixteen-bit words.
struct Fighter {
    std::array<std::int32_t, kSlots> slot_effects{-1, -1, -1, -1};
    std::array<std::int16_t, kSlots> move_weights{};
    std::array<std::uint8_t, kSlots> move_codes{kEmptySlot, kEmptySlot, kEmptySlot, kEmptySlot};
    Position position{};
    std::uint32_t flags = 0;
    std::int32_t effect_slot = -1;
    std::int32_t effect_instance = -1;
    std::int32_t status_claim = -1;
    std::uint16_t creature_type = 0;
    std::int16_t hp = 0;
    std::int16_t max_hp = 0;
    std::int16_t mp = 0;
    std::int16_t offense = 0;
    std::int16_t defense = 0;
    std::int16_t brains = 0;
    std::int16_t reserve = 0;
    std::int16_t timer = 0;
    std::int16_t pending_damage = 0;
    std::int16_t speed = 0;
    std::int16_t radius = 0;
    std::int16_t gauge = 100;
    std::int16_t state_frames = 0;
    std::int16_t finisher_charge = 0;
    std::int16_t finisher_charge_max = 0;
    std::int16_t approach_frames = 0;
    std::int16_t own_action_frames = 0;
    std::int16_t pending_mp_cost = 0;
    std::int16_t reaction_frames = 0;
    std::int16_t stun_frames = 0;
    std::int16_t poison_frames = 0;
    std::int16_t confusion_frames = 0;
    std::int16_t status_timer = 0;
    std::int16_t move_frames = 0;
    std::uint8_t approach = 0;  // 0 into contact, 1 middle range, 2 keep away, 3 and 4 special ranges
    std::uint8_t enemy_flag = 0;
    std::uint8_t target = kNoTarget;
    std::uint8_t move_code = 0;
    std::uint8_t phase = kPhaseIdle;  // 255 idle, 1 approach, 2 and 3 in range, 4 on self, 0 done
    std::uint8_t turning = 0;
    std::uint8_t hit_this_frame = 0;

    bool operator==(const Fighter&) const = default;
};
static_assert(sizeof(Fighter) == 116, "the fighter record is 58 sixteen-bit words");

// HP above the damage still to drain.
constexpr bool alive(const Fighter& f) { return f.hp > f.pending_damage; }

// The scale a fighter is drawn at (4096 = 1.0): 6144 for creature type 113.
constexpr std::int32_t fighter_scale(const Fighter& f) { return f.creature_type == 113 ? 6144 : 4096; }

struct MoveLogEntry {
    bool target_chosen = false;
    std::uint8_t target = 0;
    std::uint8_t user = 0;
    std::uint8_t move_id = 0;

    bool operator==(const MoveLogEntry&) const = default;
};

// One entry of the hit log: kind 2 caught, 4 landed with its damage, 8
// poison damage, and buff entries.
struct HitRecord {
    std::uint8_t fighter = 0;
    std::uint8_t attacker = 0;
    std::uint16_t kind = 0;
    std::int32_t amount = 0;
    std::uint8_t move_id = 0;

    bool operator==(const HitRecord&) const = default;
};

using RegistryPair = std::array<std::uint8_t, 2>;  // effect slot, effect instance

// The outcome of a battle, shared with the partner's care rules.
using BattleOutcome = partner::BattleOutcome;
// "Lost", "Fled", "Won", "Draw", "None".
std::string_view outcome_name(BattleOutcome outcome);

struct Battle {
    std::optional<std::uint8_t> finisher_fighter;
    std::vector<Fighter> fighters;  // the partner first
    std::vector<std::uint8_t> seen_moves;
    std::vector<MoveLogEntry> move_log;
    std::vector<std::vector<RegistryPair>> hit_registry;  // one list per fighter
    std::vector<HitRecord> blocked_hits;
    ArenaEvent arena_event;
    std::shared_ptr<const moves::MoveTable> tables;
    std::uint8_t next_tactic_slot = 0;
    std::array<std::int16_t, 4> escape_headings{};
    std::array<std::uint32_t, 3> combat_weights{};
    std::uint32_t frame = 0;
    std::int32_t finisher_pool_slot = -1;
    std::uint32_t finisher_power = 0;
    bool two_player = false;
    std::uint16_t partner_restraint = 0;
    std::int16_t finisher_timer = 0;
    std::array<std::int16_t, 2> cooldown{};
    std::array<std::uint8_t, 2> last_tactic_targets{0xff, 0xff};
    std::uint16_t partner_move_count = 0;
    std::int16_t partner_finisher_mark = 0;
    std::uint16_t command_delay = 0;
    std::int16_t end_phase_frames = 0;
    std::int16_t heavy_hits_taken = 0;
    std::int16_t victory_pose_frames = 0;
    bool costly_moves = false;
    bool finisher_active = false;
    bool easy_enemies = false;
    bool versus = false;
    bool versus_decided = false;
    bool tactic_request = false;
    bool sure_hits = false;
    bool hit_landed = false;
    bool freeze_pose_count = false;
    std::uint8_t command = 0;
    std::uint8_t command_approach = 0;
    std::uint8_t pending_command = 0;
    // The player's side: the frames since the flee command became current,
    // and the button-mash window (its countdown, -1 closed, and its value).
    std::int16_t flee_frames = 0;
    std::int16_t mash_countdown = -1;
    std::int32_t mash_value = 0;
    // The second player's commands in the two-player mode: the current and
    // pending command, the delay, and whether it may command now (1).
    std::uint8_t player2_command = 0;
    std::uint8_t player2_pending_command = 0;
    std::int16_t player2_command_delay = 0;
    std::int16_t player2_command_state = 0;

    // The move id of move code `code` of the fighter: 255 for code 255, for
    // codes outside 46..61 and for a creature type past the table; code 60
    // of creature type 60 is move 112.
    std::uint8_t move_id(const Fighter& fighter, std::uint8_t code) const;
    // The move entry of a code (all zero for no move).
    moves::MoveEntry move(const Fighter& fighter, std::uint8_t code) const;
    // The creature type's row, or none past the table.
    const moves::TypeRow* type_row(const Fighter& fighter) const;
    // In versus mode the other fighter (index ^ 1); otherwise the fighter's target.
    std::uint8_t opponent(std::uint8_t fighter) const;

    bool operator==(const Battle&) const = default;
};

// The indices of the fighters other than `fighter` whose HP exceeds their
// pending damage.
std::vector<std::uint8_t> living_fighters(const Battle& battle, std::uint8_t fighter);

// Checks that every fighter index the battle holds lies inside its fighter
// list: a failure is a fault that stops the battle.
Status check_indices(const Battle& battle);

// ---- The scene's side ----

// What the battle reads of a fighter's actor.
struct FighterActor {
    std::uint16_t animation = 0;
    std::uint8_t state = 0;  // 2: finished
    std::uint8_t flags = 0;  // bit 0: an animation is still running

    bool busy() const { return (flags & 1) != 0; }
    bool operator==(const FighterActor&) const = default;
};

struct EffectHandle {
    std::int32_t slot = -1;
    std::int32_t instance = -1;

    bool operator==(const EffectHandle&) const = default;
};

// The scene's operations on the fighters' actors, effects and random cell.
class SceneBattleHost {
public:
    virtual ~SceneBattleHost() = default;

    // The actor of a fighter; none when the index is past the host's list.
    virtual std::optional<FighterActor> fighter_actor(std::uint8_t fighter) = 0;
    virtual void play_fighter_animation(std::uint8_t fighter, std::uint16_t animation) = 0;
    virtual void play_partner_animation(std::uint16_t animation) = 0;
    // Writes the actor's heading (4096 units a turn).
    virtual void set_fighter_value(std::uint8_t fighter, std::int16_t heading) = 0;
    virtual std::int16_t fighter_heading(std::uint8_t fighter) = 0;
    virtual Position fighter_position(std::uint8_t fighter) = 0;
    // The spot the partner walks back to.
    virtual Position partner_actor_position() = 0;
    // One walking step along the heading: 1 moved, 10 or 11 blocked (11 by the ground).
    virtual std::uint8_t walk_fighter(std::uint8_t fighter, std::uint8_t flag) = 0;
    virtual void step_fighter_move(std::uint8_t fighter) = 0;
    // True when the actor lies within 200 x 160 of the reference point.
    virtual bool fighter_near(std::uint8_t fighter) = 0;
    virtual void reset_fighter_state(std::uint8_t fighter) = 0;
    virtual void set_fighter_stopped(std::uint8_t fighter) = 0;
    virtual void set_fighter_flag_on(std::uint8_t fighter) = 0;
    virtual void set_fighter_flag_off(std::uint8_t fighter) = 0;
    // Writes the actor's scale vector (4096 = 1.0).
    virtual void set_fighter_coordinate(std::uint8_t fighter, Position scale) = 0;
    // 0..n-1 from the battle's random cell.
    virtual std::int32_t rng_below(std::int32_t n) = 0;
    virtual std::int32_t rng_below_2(std::int32_t n) = 0;
    virtual EffectHandle start_effect(std::uint8_t fighter, bool has_target, std::uint8_t target,
                                      std::int32_t effect) = 0;
    // Claims a status-mark entry (kind 1..3); -1 when the pool is full.
    virtual std::int32_t show_status_mark(std::uint8_t fighter, std::uint8_t kind, std::int16_t timer) = 0;
    // The per-actor slot flag: set when a fighter falls, cleared when it moves again.
    virtual void set_slot_flag(std::uint8_t fighter, bool on) = 0;
    // One trace line.
    virtual void log(std::string_view line) = 0;
};

// ---- Fixed tables of the boot executable ----

struct BattleTables {
    std::array<std::uint8_t, 12> table_12{};     // kept whole for the battle
    std::array<std::uint8_t, 5> command_sets{};  // the partner's command set by hundreds of its command stat
    std::array<std::uint8_t, 180> type_bytes{};  // byte 8 of each creature-type record
    std::array<std::uint8_t, 18> table_18{};     // kept whole for the battle

    bool operator==(const BattleTables&) const = default;
};

Result<BattleTables> load_tables(std::span<const std::uint8_t> exe_bytes);

}  // namespace kq::battle
