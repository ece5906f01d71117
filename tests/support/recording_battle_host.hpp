#pragma once
// A battle host for tests: it keeps one actor a fighter, answers from
// settable fields, draws from the battle's random cell and writes every call
// it receives as one line into `calls`.

#include <cstdint>
#include <string>
#include <vector>

#include "formats/battle/battle.hpp"

namespace kq::test {

class RecordingBattleHost : public battle::SceneBattleHost {
public:
    // `rng` is the battle's cell, shared with the tick; `fighters` actors.
    RecordingBattleHost(battle::RngCell& rng, std::size_t fighters);

    battle::RngCell& rng;
    // Per fighter index; an index past them has no actor.
    std::vector<battle::FighterActor> actors;
    std::vector<battle::Position> positions;
    std::vector<std::int16_t> headings;
    std::vector<bool> near;
    std::vector<bool> slot_flags;
    battle::Position anchor{};
    std::uint8_t walk_answer = 1;
    std::int32_t next_effect_slot = 0;
    std::int32_t next_mark = 0;

    // One line a call, for example "play_fighter_animation 1 34",
    // "fighter_near 1 -> 1", "rng_below_2 60 -> 17", "log: ...".
    std::vector<std::string> calls;

    std::optional<battle::FighterActor> fighter_actor(std::uint8_t fighter) override;
    void play_fighter_animation(std::uint8_t fighter, std::uint16_t animation) override;
    void play_partner_animation(std::uint16_t animation) override;
    void set_fighter_value(std::uint8_t fighter, std::int16_t heading) override;
    std::int16_t fighter_heading(std::uint8_t fighter) override;
    battle::Position fighter_position(std::uint8_t fighter) override;
    battle::Position partner_actor_position() override;
    std::uint8_t walk_fighter(std::uint8_t fighter, std::uint8_t flag) override;
    void step_fighter_move(std::uint8_t fighter) override;
    bool fighter_near(std::uint8_t fighter) override;
    void reset_fighter_state(std::uint8_t fighter) override;
    void set_fighter_stopped(std::uint8_t fighter) override;
    void set_fighter_flag_on(std::uint8_t fighter) override;
    void set_fighter_flag_off(std::uint8_t fighter) override;
    void set_fighter_coordinate(std::uint8_t fighter, battle::Position scale) override;
    std::int32_t rng_below(std::int32_t n) override;
    std::int32_t rng_below_2(std::int32_t n) override;
    battle::EffectHandle start_effect(std::uint8_t fighter, bool has_target, std::uint8_t target,
                                      std::int32_t effect) override;
    std::int32_t show_status_mark(std::uint8_t fighter, std::uint8_t kind, std::int16_t timer) override;
    void set_slot_flag(std::uint8_t fighter, bool on) override;
    void log(std::string_view line) override;
};

// Every field of a fighter record, one "name value" pair a field, on one line.
std::string describe_fighter(const battle::Fighter& fighter);

}  // namespace kq::test
