#pragma once
// Care tables for tests of the changes of kind and the care tick: a small
// line of kinds from a baby to the highest stage, with sleep schedules,
// kind records, kind stats, evolution paths and requirement records, and a
// technique source held in memory.
//
// The line: baby 1 (stage 1) -> child 2 (stage 2) -> 3 (well raised) or 4
// (poorly raised), both stage 3 -> adults 5 (from 3) and 7 (from 4), stage 4;
// 11 is the fallback adult -> highest stage 8 (from 5) and 9 (from 7), stage 5.
// The special forms 28, 49 and 53 are stage 5 and the virus kind 39 stage 3.

#include <cstdint>
#include <map>
#include <optional>

#include "formats/state/needs.hpp"
#include "formats/state/partner.hpp"

namespace kq::test {

// Technique records and costs held in memory.
class TableTechniques : public partner::Techniques {
public:
    std::map<std::uint8_t, partner::TechniqueRecord> records;
    std::map<std::uint8_t, std::uint16_t> costs;

    // Sets a kind's sixteen ids (the rest 0) and its range byte.
    TableTechniques& kind(std::uint8_t kind, std::initializer_list<std::uint8_t> ids, std::uint8_t range_byte);
    TableTechniques& cost_of(std::uint8_t id, std::uint16_t cost);

    std::optional<partner::TechniqueRecord> record(std::uint8_t kind) const override;
    std::uint16_t cost(std::uint8_t id) const override;
};

// Words of one requirement record, in record order.
struct RequirementWords {
    std::int16_t source_kind = -1;
    std::int16_t max_hp = 0, max_mp = 0, offense = 0, defense = 0, speed = 0, brains = 0;
    std::int16_t care_mistakes = 0;
    std::int16_t weight = 0;
    std::int16_t discipline = -1, happiness = -1, battles = -1, techniques = -1;
    std::uint8_t flags = 0;
};
evolution::EvolutionRequirement requirement(const RequirementWords& w);

// The tables of the line above: 66 kinds, 63 requirement records and 62
// evolution paths, like the boot executable's.
needs::NeedsTables care_line_tables();
// Techniques of the line: every kind has technique ids in the learning range
// of its range byte and a finisher.
TableTechniques care_line_techniques();

// One frame of game time as the field's clock gives it: a minute every 20
// frames; each hour the evolution timer grows and the lifetime shrinks by one;
// each day the partner ages (the lifetime is then kept at 0 or more); 30 days
// make a year.
void tick_clock(game_state::GameState& state);

}  // namespace kq::test
