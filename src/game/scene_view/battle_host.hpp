#pragma once
// The scene's side of a battle: the host that the battle rules, the effect
// engine and the battle's closing steps call during one battle frame. It
// lends them the scene's actors (found by actor key: 0 the tamer, 1 the
// partner, 2..9 the NPCs), the map's camera and collision grid, the data
// set, the battle's random cell, the second generator's two states and the
// battle's effect engine. The battle frame builds one for each frame and
// drops it before the frame ends.
//
// An actor is a scene model: its `Puppet` (the creature model and its
// animation player, whose first bone pose holds the root position, the
// heading and the scale), its key record `SceneModelTag` (the key, and the
// creature type handed on as its value) and its `Visibility` (Hidden: taken
// off the map). The actors' battle bytes, the key flags and the hit flags
// are kept by actor key in the battle's `BattleHostState`.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/transform.hpp"
#include "engine/world.hpp"
#include "formats/battle/battle.hpp"
#include "formats/battle/battle_hits.hpp"
#include "formats/effects/efe_engine.hpp"
#include "formats/effects/efe_host.hpp"
#include "game/props/puppet.hpp"
#include "game/scene_view/battle_scene.hpp"
#include "game/scene_view/effect_lists.hpp"
#include "game/scene_view/map_build.hpp"
#include "game/scene_view/map_scene.hpp"
#include "game/scene_view/overworld.hpp"

namespace kq::main {
struct GameData;
}

namespace kq::scene_view {

// The scene's actors, in query order (the order their models were spawned).
using ActorQuery = engine::Query<engine::Entity, engine::Mut<puppet::Puppet>, const SceneModelTag,
                                 engine::Maybe<const engine::Visibility>>;
using ActorRow = ActorQuery::Item;

// The key record's tag: every scene model may stand in a battle.
inline constexpr std::uint16_t kFighterTag = 1;

inline puppet::Puppet& actor_puppet(ActorRow& row) { return *std::get<1>(row); }
inline const puppet::Puppet& actor_puppet(const ActorRow& row) { return std::get<1>(row).get(); }
inline const SceneModelTag& actor_tag(const ActorRow& row) { return std::get<2>(row); }
// Taken off the map: its visibility is Hidden.
bool actor_hidden(const ActorRow& row);
// The root position: the translation of the first bone pose.
battle::Position root_position(const anim::AnimPlayer& player);
// Whether an animation still runs: playing and short of its last frame.
bool animation_busy(const anim::AnimPlayer& player);

// The first row of the query whose key record holds `key`.
std::optional<ActorRow> find_actor(ActorQuery& actors, std::uint64_t key);

// One slot of `actor_positions`: present (1), the root position and the key
// record's value (the creature type).
struct ActorSlot {
    std::uint32_t present = 0;
    battle::Position position{};
    std::uint16_t value = 0;

    bool operator==(const ActorSlot&) const = default;
};
// Ten slots by actor key, filled in query order (a later row with the same
// key overwrites an earlier one) from the rows that are not hidden, whose
// key is below 10 and whose tag is kFighterTag; key 0 is left out with
// `leave_out_tamer`.
std::array<ActorSlot, kActorKeys> actor_positions(ActorQuery& actors, bool leave_out_tamer);

// A map point on the screen: the MapCamera's image point less the scroll.
std::optional<std::array<std::int32_t, 2>> screen_point(const MapScene& map, const model::Vec3d& point);
// Bone 0 of the actor of `key` on the screen; none without the actor, the
// bone or the projection.
std::optional<std::array<std::int32_t, 2>> actor_screen_point(ActorQuery& actors, const MapScene& map,
                                                              std::uint64_t key);

// The combat area's test of a walking step: refused when a corner of the
// fighter's box (the foot (x - h, y, z + h) and the head (x + h, y - 200,
// z + h)) would leave screen x 20..300 or y 20..220 further than it already
// lies out. Corners that do not project are not tested.
class StaysOnScreen final : public overworld::StepBlocker {
public:
    StaysOnScreen(const MapScene& map, std::int32_t half_size) : map_(map), half_(half_size) {}
    bool blocks(const overworld::Position& present, const overworld::Position& next) const override;

private:
    const MapScene& map_;
    std::int32_t half_;
};

// Whether a box of half width `w` about x and z and height `h` above `centre`
// shows on the 320 x 240 screen: some corner projects onto it.
bool box_on_screen(const MapScene& map, const battle::Position& centre, std::int32_t w, std::int32_t h);

// The per-key entry of the fighters standing on the keys.
struct KeySize {
    std::uint16_t present = 0;
    std::uint32_t kind_word = 0;  // the fighter's creature type in the low 16 bits

    bool operator==(const KeySize&) const = default;
};

class SceneBattleHost final : public battle::SceneBattleHost,
                              public battle_hits::BattleEffects,
                              public battle_hits::BattleStage,
                              public efe_engine::EfeHost {
public:
    // The host of one frame: the battle's fighter keys (a copy), the fighters'
    // creature types (consumed), the actor query, the map's field block, the
    // map, the data set, the battle's random cell, the second generator's
    // states and what the battle keeps between frames. The battle record is
    // read for the fighters' HP the effects see. The effect engine is lent
    // afterwards with `lend_effects`.
    SceneBattleHost(std::vector<std::uint64_t> fighter_keys, std::vector<std::uint32_t> kind_words, ActorQuery& actors,
                    const MapField& walk_state, const MapScene& map, const main::GameData& data,
                    battle::RngCell& battle_rng, std::array<std::uint32_t, 2>& effect_rng, BattleHostState& state,
                    const battle::Battle* battle = nullptr);

    const std::vector<std::uint64_t>& fighter_keys() const { return fighter_keys_; }
    // Radius in the low 16 bits, the second size in the high 16 (0 for a
    // creature type past the table).
    const std::vector<std::uint32_t>& fighter_sizes() const { return fighter_sizes_; }
    const std::array<KeySize, kActorKeys>& key_sizes() const { return key_sizes_; }
    std::uint8_t walk_flag() const { return walk_flag_; }

    // The engine the operations take out while they use it.
    void lend_effects(efe_engine::EfeEngine* engine) { effects_ = engine; }
    efe_engine::EfeEngine* effects() const { return effects_; }

    // The actor of fighter i; none past the key list or without an actor.
    std::optional<ActorRow> fighter_row(std::uint8_t fighter);
    // Fighter i's root position not in front of the camera, or outside the
    // 200 x 160 window about the screen's centre.
    bool fighter_off_screen(std::uint8_t fighter);
    // One frame of the effect engine: every script's frame, then the drawing
    // pass; the failures of both. The pass's output lists are copied into
    // `lists` (emptied first), the hit events go to the contacts of the next
    // frame and the ground points are dropped. Nothing but the emptying
    // without an engine.
    std::vector<efe_engine::EfeFailure> run_effects(EffectLists& lists);

    // ---- battle::SceneBattleHost
    std::optional<battle::FighterActor> fighter_actor(std::uint8_t fighter) override;
    // Animations 19, 33, 34, 35 and 36 loop; a start that fails stops the
    // actor's animation (a finished one stays finished).
    void play_fighter_animation(std::uint8_t fighter, std::uint16_t animation) override;
    // On fighter 0's actor; it loops only animation 1.
    void play_partner_animation(std::uint16_t animation) override;
    void set_fighter_value(std::uint8_t fighter, std::int16_t heading) override;
    std::int16_t fighter_heading(std::uint8_t fighter) override;
    battle::Position fighter_position(std::uint8_t fighter) override;
    battle::Position partner_actor_position() override;
    // 1 for a free step (and for a fighter without an actor), 10 blocked by
    // a wall or another actor, 11 refused at the combat area's edge.
    std::uint8_t walk_fighter(std::uint8_t fighter, std::uint8_t flag) override;
    void step_fighter_move(std::uint8_t fighter) override;
    bool fighter_near(std::uint8_t fighter) override { return !fighter_off_screen(fighter); }
    void reset_fighter_state(std::uint8_t fighter) override;
    void set_fighter_stopped(std::uint8_t fighter) override;
    void set_fighter_flag_on(std::uint8_t fighter) override;
    void set_fighter_flag_off(std::uint8_t fighter) override;
    void set_fighter_coordinate(std::uint8_t fighter, battle::Position scale) override;
    std::int32_t rng_below(std::int32_t n) override;
    std::int32_t rng_below_2(std::int32_t n) override { return rng_below(n); }
    // `effect` is the engine slot of the move's record: its init script runs
    // for the fighter and its target; -1 (nothing run) for a free slot, a
    // slot outside 0..15 or no engine.
    battle::EffectHandle start_effect(std::uint8_t fighter, bool has_target, std::uint8_t target,
                                      std::int32_t effect) override;
    std::int32_t show_status_mark(std::uint8_t fighter, std::uint8_t kind, std::int16_t timer) override;
    void set_slot_flag(std::uint8_t fighter, bool on) override;
    void log(std::string_view line) override;

    // ---- battle_hits::BattleEffects (entities are actor keys)
    std::optional<battle_hits::Contact> contact(std::uint32_t entity) override;
    void kill_instance(std::int32_t slot, std::int32_t instance) override;
    std::int32_t claim_slot(std::uint8_t kind, std::uint32_t entity, std::int16_t timer) override;
    void release_slot(std::uint8_t kind, std::int32_t index, std::uint32_t entity) override;
    std::int32_t claim_aura(std::uint32_t entity) override;
    void release_aura(std::int32_t index) override;
    void hit_spark(std::uint32_t entity, std::int32_t effect, std::uint8_t specialty) override;
    void aura_sparkle(std::uint32_t entity) override;

    // ---- battle_hits::BattleStage
    std::uint32_t fighter_entity(std::uint8_t fighter) override;
    std::int16_t heading_to(std::int32_t dz, std::int32_t dx) override;
    bool box_on_screen(std::uint8_t fighter) override;
    bool tamer_busy() override;
    battle::Position start_position(std::uint8_t fighter) override;

    // ---- efe_engine::EfeHost (fighters named by actor key)
    std::uint32_t& random_cell() override { return battle_rng_.state; }
    std::array<std::uint32_t, 2>& pair_states() override { return effect_rng_; }
    efe_engine::EfeFighter fighter(std::uint32_t key) override;
    bool hit_flag(std::uint32_t key) override;
    void set_hit_flag(std::uint32_t key) override;
    std::optional<efe_engine::KindSize> kind_size(std::uint32_t kind) override;
    std::span<const std::int16_t> kind_remap() override { return {}; }
    std::optional<efe_engine::EfeActor> actor(std::uint32_t key) override;
    void set_actor_heading(std::uint32_t key, std::int16_t heading) override;
    bool actor_on_screen(std::uint32_t key) override;
    std::optional<efe_engine::MapView> map_view() override;

private:
    // The walking step's world: the grid and the other actors as obstacles.
    overworld::StepResult step(std::uint8_t fighter, anim::AnimPlayer& player, bool slide);
    std::int16_t fighter_radius(std::uint8_t fighter) const;
    std::optional<std::uint64_t> key_of(std::uint8_t fighter) const;
    // Runs `use` with the engine taken out of the host; `none` without one.
    template <typename F, typename R>
    R with_engine(F&& use, R none);

    std::vector<std::uint64_t> fighter_keys_;
    std::vector<std::uint32_t> fighter_sizes_;
    ActorQuery& actors_;
    const MapField& walk_state_;
    const MapScene& map_;
    const main::GameData& data_;
    battle::RngCell& battle_rng_;
    std::array<std::uint32_t, 2>& effect_rng_;
    BattleHostState& state_;
    const battle::Battle* battle_ = nullptr;
    efe_engine::EfeEngine* effects_ = nullptr;
    std::array<KeySize, kActorKeys> key_sizes_{};
    std::uint8_t walk_flag_ = 1;
};

}  // namespace kq::scene_view
