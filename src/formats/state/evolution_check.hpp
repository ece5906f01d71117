#pragma once
// The field's evolution check: whether the partner is ready to evolve and into
// which kind. Young partners evolve after a fixed number of hours, the older
// stages choose among the six candidates of their evolution path by how well
// the partner meets each candidate's requirement record, and a partner whose
// care tally runs high turns into the fallback kind. The rules are pure game
// logic over the play state and the care tables; the scene's partner systems
// and the care tick call them.
//
// How the care tables serve the check: the stage of a kind is its stage
// class; the candidates of a kind are the first six bytes of its evolution
// path record (255 = none); the requirement record of a target kind is the
// requirement list's entry at that kind, read as described at `Requirement`;
// the record number of a kind is the kind itself, and its bit in the record
// set is the raised-kind trigger bit 512 + kind of the play state.

#include <array>
#include <cstdint>

#include "formats/state/needs.hpp"
#include "formats/state/save.hpp"

namespace kq::scene_view {

inline constexpr std::uint8_t kNoCandidate = 255;
inline constexpr std::size_t kCandidates = 6;
// Record numbers from this one on have no bit in the record set.
inline constexpr std::uint16_t kRecordSetBits = 288;

// Hours of `evo_timer` after which each stage class looks for a target.
inline constexpr std::array<std::int16_t, 4> kClassHours = {6, 24, 72, 144};
// The hour at which the highest stage class may take its late forms.
inline constexpr std::int16_t kLateFormHours = 360;
inline constexpr std::uint8_t kLateForm = 28;
inline constexpr std::uint8_t kStoryForm = 53;
inline constexpr std::uint8_t kNoLateForm = 49;
// The target of a stage-3 partner that fits no candidate after 95 hours.
inline constexpr std::uint8_t kFallbackForm = 11;
inline constexpr std::int16_t kFallbackHours = 95;
// The care tally (`virus`) from which the partner turns into the virus kind
// (`partner::kVirusKind`).
inline constexpr std::int16_t kVirusTally = 16;

// A requirement record of the evolution tables, word by word.
struct Requirement {
    std::int16_t source_kind = 0;         // the kind it must come from
    std::array<std::int16_t, 6> stats{};  // max HP / 10, max MP / 10, offense, defense, speed, brains
    std::int16_t care_mistakes = 0;       // a minimum, or a maximum with kCareMistakesAtMost
    std::int16_t weight = 0;              // the partner's weight must be within 5 of it
    std::int16_t discipline = 0;          // minimum; -1 = none
    std::int16_t happiness = 0;           // minimum; -1 = none
    std::int16_t battles = 0;             // a minimum, or a maximum with kBattlesAtMost; -1 = none
    std::int16_t techniques = 0;          // minimum number of learned techniques; -1 = none
    std::uint8_t flags = 0;

    static constexpr std::uint8_t kBattlesAtMost = 0x01;
    static constexpr std::uint8_t kCareMistakesAtMost = 0x10;

    bool operator==(const Requirement&) const = default;
};
inline constexpr std::int16_t kNoLimit = -1;

// The requirement record of `kind`: all zeros when the list has none.
Requirement requirement_of(const needs::NeedsTables& tables, std::uint8_t kind);
// The six evolution candidates of `kind`; all kNoCandidate without a path.
std::array<std::uint8_t, kCandidates> candidates_of(const needs::NeedsTables& tables, std::uint8_t kind);

struct CandidateScore {
    std::int32_t score = 0;            // 0..4, and one more when the record set favours it
    std::uint8_t care_limit_high = 0;  // the high byte of the care-mistake limit

    bool operator==(const CandidateScore&) const = default;
};

// How well the partner meets `candidate`'s requirement record, measured
// against the best candidate so far (kNoCandidate for none).
CandidateScore score_candidate(const save::State& state, const needs::NeedsTables& tables, std::uint8_t candidate,
                               std::uint8_t best);

struct EvolutionChoice {
    bool found = false;
    std::uint8_t target = 0;

    bool operator==(const EvolutionChoice&) const = default;
};

// Among the candidates of `kind` that score above 2, the one whose
// required stats the partner's stats average highest over; with `fallback`,
// no winner and more than 95 hours, the fallback form.
EvolutionChoice closest_candidate(const save::State& state, const needs::NeedsTables& tables,
                                  const std::array<std::uint8_t, kCandidates>& candidates, std::uint8_t kind,
                                  bool fallback);

// The evolution check of the field. `allowed` lets the stage classes look for
// a target; the care tally's fallback to the virus kind applies either way
// (it saves the six stats into `glim_backup` and clears the tally). The
// 360-hour late form steps `rng` once and clears `skavit_trigger`. `word` is
// the caller's extra word; no rule of the check reads it.
EvolutionChoice choose_best_candidate(save::State& state, const needs::NeedsTables& tables, bool allowed,
                                      std::uint16_t word);

}  // namespace kq::scene_view
