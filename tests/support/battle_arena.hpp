#pragma once
// A small battle ground for tests: the recording host whose actors walk,
// stay busy while a pose plays and whose move effects touch their target a
// few frames after they start; the effect pools, contacts and stage answers
// of a fake effect engine. Every call is written into the host's `calls`.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "formats/battle/battle_hits.hpp"
#include "support/recording_battle_host.hpp"

namespace kq::test {

// The entity of fighter i: 100 + i.
constexpr std::uint32_t fighter_entity_of(std::uint8_t fighter) { return 100u + fighter; }

class FakeBattleEffects final : public battle_hits::BattleEffects, public battle_hits::BattleStage {
public:
    explicit FakeBattleEffects(std::vector<std::string>& calls) : calls(calls) {}

    std::vector<std::string>& calls;
    std::map<std::uint32_t, battle_hits::Contact> contacts;  // this frame's, by the entity hit
    std::array<std::vector<std::int32_t>, 4> pools{std::vector<std::int32_t>{}, std::vector<std::int32_t>(4, -1),
                                                   std::vector<std::int32_t>(4, -1), std::vector<std::int32_t>(5, -1)};
    std::array<std::int32_t, 2> auras{-1, -1};
    std::vector<bool> on_screen = std::vector<bool>(8, true);
    std::vector<battle::Position> starts = std::vector<battle::Position>(8, battle::Position{});
    bool tamer_is_busy = false;

    std::optional<battle_hits::Contact> contact(std::uint32_t entity) override;
    void kill_instance(std::int32_t slot, std::int32_t instance) override;
    std::int32_t claim_slot(std::uint8_t kind, std::uint32_t entity, std::int16_t timer) override;
    void release_slot(std::uint8_t kind, std::int32_t index, std::uint32_t entity) override;
    std::int32_t claim_aura(std::uint32_t entity) override;
    void release_aura(std::int32_t index) override;
    void hit_spark(std::uint32_t entity, std::int32_t effect, std::uint8_t specialty) override;
    void aura_sparkle(std::uint32_t entity) override;

    std::uint32_t fighter_entity(std::uint8_t fighter) override { return fighter_entity_of(fighter); }
    // round(atan2(dx, dz) x 2048 / pi): 0 faces +z, 1024 faces +x.
    std::int16_t heading_to(std::int32_t dz, std::int32_t dx) override;
    bool box_on_screen(std::uint8_t fighter) override;
    bool tamer_busy() override { return tamer_is_busy; }
    battle::Position start_position(std::uint8_t fighter) override;
};

// The recording host with moving actors and effects that land.
class ArenaHost final : public RecordingBattleHost {
public:
    ArenaHost(battle::RngCell& rng, std::size_t fighters, FakeBattleEffects& effects);

    FakeBattleEffects& effects;
    std::int32_t step = 60;         // ground units a walking step
    std::int32_t move_frames = 12;  // a move pose keeps the actor busy this long
    std::int32_t hit_frames = 8;    // and a hit pose this long
    std::int32_t effect_delay = 6;  // frames from an effect's start to its contact
    // With a reach, a fighter whose actor plays the walk pose walks on by
    // itself (a step a frame along its heading, unless the tick walked it)
    // and is on the screen while both its x and z lie within the reach of 0.
    std::optional<std::int32_t> screen_reach;

    // Ends a frame: the actors' poses run on, effects whose time has come
    // report their contact for the next frame.
    void end_frame();

    void play_fighter_animation(std::uint8_t fighter, std::uint16_t animation) override;
    std::uint8_t walk_fighter(std::uint8_t fighter, std::uint8_t flag) override;
    battle::EffectHandle start_effect(std::uint8_t fighter, bool has_target, std::uint8_t target,
                                      std::int32_t effect) override;

private:
    struct Pending {
        std::int32_t due;
        std::uint8_t attacker;
        std::uint8_t target;
        battle_hits::Contact contact;
    };
    std::vector<std::int32_t> busy_frames_;
    std::vector<bool> walked_;  // walked by the tick this frame
    std::vector<Pending> pending_;
    std::int32_t clock_ = 0;
    std::int32_t next_instance_ = 0;
};

}  // namespace kq::test
