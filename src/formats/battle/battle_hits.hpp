#pragma once
// The second half of every battle frame: the fighters' movement and move
// starts, then the contacts the effect engine reports turned into hits, the
// damage put into the targets' pending damage, reactions, statuses and
// counters, and the status timers. The drains take the pending damage out
// of HP a step at a time.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "base/error.hpp"
#include "formats/battle/battle.hpp"
#include "formats/battle/battle_loop.hpp"

namespace kq::battle_hits {

using battle::Battle;
using battle::Fighter;
using battle::RngCell;
using battle::SceneBattleHost;

// One contact the effect engine reports for this frame.
struct Contact {
    std::uint32_t attacker = 0;  // the attacking entity
    std::int32_t slot = -1;      // effect slot and instance of the effect that touched
    std::int32_t instance = -1;
    std::int32_t effect = -1;  // the effect number (377 always means move 121)

    bool operator==(const Contact&) const = default;
};

// The effect engine's operations the battle uses.
class BattleEffects {
public:
    virtual ~BattleEffects() = default;
    // The contact report of this frame for an entity; none when nothing touched it.
    virtual std::optional<Contact> contact(std::uint32_t entity) = 0;
    // Stops an effect instance.
    virtual void kill_instance(std::int32_t slot, std::int32_t instance) = 0;
    // Claims the first free entry of pool `kind` (1: 4 entries, 2: 4, 3: 5) for the entity; -1 when full.
    virtual std::int32_t claim_slot(std::uint8_t kind, std::uint32_t entity, std::int16_t timer) = 0;
    // Frees entry `index` of pool `kind` only while it still belongs to the entity.
    virtual void release_slot(std::uint8_t kind, std::int32_t index, std::uint32_t entity) = 0;
    // The finisher aura: one of two entries; -1 when both are taken.
    virtual std::int32_t claim_aura(std::uint32_t entity) = 0;
    virtual void release_aura(std::int32_t index) = 0;
    // A hit spark at the entity: effect number and the move's specialty as its colour.
    virtual void hit_spark(std::uint32_t entity, std::int32_t effect, std::uint8_t specialty) = 0;
    // The aura sparkle placed on a fighter winding up a held move.
    virtual void aura_sparkle(std::uint32_t entity) = 0;
};

// The scene's operations the movement and closing steps use beyond `SceneBattleHost`.
class BattleStage {
public:
    virtual ~BattleStage() = default;
    // The entity of a fighter's actor, as the contact reports name it.
    virtual std::uint32_t fighter_entity(std::uint8_t fighter) = 0;
    // The heading (4096 units a turn) that faces along the ground vector (dx, dz).
    virtual std::int16_t heading_to(std::int32_t dz, std::int32_t dx) = 0;
    // Whether the fighter's box lies on the screen.
    virtual bool box_on_screen(std::uint8_t fighter) = 0;
    // Whether the tamer's actor still plays an animation.
    virtual bool tamer_busy() = 0;
    // Where the fighter stood when the battle began.
    virtual battle::Position start_position(std::uint8_t fighter) = 0;
};

// What a battle step reaches outside the battle's records.
struct Ports {
    SceneBattleHost& host;
    BattleEffects& effects;
    BattleStage& stage;
    RngCell& rng;
};

enum class HitOutcome : std::uint8_t { Ignored, Blocked, Hit, Countered, Buffed, Held, Poison };
// "Ignored", "Blocked", "Hit", "Countered", "Buffed", "Held", "Poison".
std::string_view outcome_name(HitOutcome outcome);

// The kinds of the hit log.
inline constexpr std::uint16_t kCaughtHit = 2;
inline constexpr std::uint16_t kLandedHit = 4;
inline constexpr std::uint16_t kPoisonDamage = 8;
// A buff: the amount packs the Offense, Defense and Speed raises in 10 bits each.
inline constexpr std::uint16_t kBuffHit = 16;

// Move ids that raise the hit fighter's stats instead of hurting it.
bool is_buff(std::uint8_t move_id);

// The chance (0..100) that move `move_id` of `attacker` lands on `defender`.
Result<std::int32_t> hit_chance(const Battle& battle, std::uint8_t attacker, std::uint8_t defender,
                                std::uint8_t move_id, SceneBattleHost& host);

// The tick's third step: cooldowns and finisher charges, the movement of
// every fighter, hit detection and the status timers. What each contact
// came to is returned per fighter (Ignored for none).
Result<std::vector<HitOutcome>> resolve(Battle& battle, Ports& ports);

// Checks the battle's fighter indices for a step the driver calls: a fault
// prints its trace line through the host and stops the battle.
Status check_battle(const Battle& battle, SceneBattleHost& host);

// One drain step of fighter `fighter`'s pending damage: 987, 87, 7 or 1 by
// its size.
Status drain_pending_damage(Battle& battle, std::uint8_t fighter);
// One drain step for the partner (cleared when it has no HP), then its MP cost.
Status drain_partner_pending(Battle& battle);

// The steps of the tick with the movement, hits and falls of this module.
class Steps final : public battle_loop::TickSteps {
public:
    Steps(BattleEffects& effects, BattleStage& stage) : effects_(effects), stage_(stage) {}
    Status resolve(Battle& battle, SceneBattleHost& host, RngCell& rng) override;
    void fighter_falls(Battle& battle, std::uint8_t fighter, SceneBattleHost& host) override;

    // What each fighter's contact came to in the last resolve (empty before one).
    std::vector<HitOutcome> outcomes;

private:
    BattleEffects& effects_;
    BattleStage& stage_;
};

}  // namespace kq::battle_hits
