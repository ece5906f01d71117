/*
 * Scores candidate kinds against the partner's current values and returns the kind to change into,
 * if there is one. `choose_best_candidate` is the entry: it picks a rule by stage class, takes the
 * candidates from the path table and has each one scored, directly or through `closest_candidate`.
 * The best candidate so far is fed back into the scoring, so the order of the path entries can
 * change the result. The partner's kind itself is not changed here, but the timer, the tally, the
 * stat backup, the generator and the trigger flag can be.
 */
#include "formats/state/evolution_check.hpp"

#include <bit>
#include <cstdlib>

#include "formats/state/partner.hpp"

namespace kq::scene_view {

namespace {

using game_state::Partner;

// The partner's values that the requirement's stat words are set against.
std::array<std::int32_t, 6> stat_values(const Partner& p) {
    // The order must match `Requirement::stats`, as the two are compared index by index. HP and MP
    // drop to the records' scale by integer division: 1009 HP counts as 100.
    return {p.max_hp / 10, p.max_mp / 10, p.offense, p.defense, p.speed, p.brains};
}

bool raised(const save::State& state, std::uint16_t record) {
    // The range test comes first, so a record number of 288 or more counts as not raised and no
    // trigger is looked up for it.
    return record < kRecordSetBits && partner::trigger(state, partner::kRaisedTriggerBase + record);
}

bool meets_stats(const Partner& p, const Requirement& r, bool marker_record) {
    const std::array<std::int32_t, 6> values = stat_values(p);
    if (marker_record) {
        // The stat words mark the partner's best stat with 1; a tie goes to
        // the first in the order of `stat_values`.
        std::size_t best = 0;
        for (std::size_t i = 1; i < values.size(); ++i) {
            if (values[i] > values[best]) best = i;
        }
        return r.stats[best] == 1;
    }
    // Each stat must reach its word; a word of -1 is met by a stat of 0 or more.
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (values[i] < r.stats[i]) return false;
    }
    return true;
}

bool meets_bonus(const Partner& p, const Requirement& r) {
    // One met condition is enough. A word of -1 switches its condition off, so a record with all
    // five at -1 never earns this point.
    if (r.happiness != kNoLimit && p.happiness >= r.happiness) return true;
    if (r.discipline != kNoLimit && p.discipline >= r.discipline) return true;
    if (r.source_kind != kNoLimit && p.kind == r.source_kind) return true;
    if (r.battles != kNoLimit) {
        const bool at_most = (r.flags & Requirement::kBattlesAtMost) != 0;
        if (at_most ? p.battles <= r.battles : p.battles >= r.battles) return true;
    }
    if (r.techniques != kNoLimit) {
        // Each set bit in the two masks is one technique: three bits in the first and four in the
        // second make 7.
        const int learned = std::popcount(p.learned[0]) + std::popcount(p.learned[1]);
        if (learned >= r.techniques) return true;
    }
    return false;
}

}  // namespace

Requirement requirement_of(const needs::NeedsTables& tables, std::uint8_t kind) {
    const auto& list = tables.evolution.requirements;
    // The zeros returned here act as real limits, not as `kNoLimit`, so a kind without a record
    // can still earn points.
    if (kind >= list.size()) return {};
    const evolution::EvolutionRequirement& e = list[kind];
    Requirement r;
    r.source_kind = e.words[0];
    for (std::size_t i = 0; i < r.stats.size(); ++i) r.stats[i] = e.words[1 + i];
    r.care_mistakes = e.words[7];
    r.weight = e.words[8];
    r.discipline = e.words[9];
    r.happiness = e.words[10];
    r.battles = e.words[11];
    r.techniques = e.words[12];
    r.flags = e.byte;
    return r;
}

std::array<std::uint8_t, kCandidates> candidates_of(const needs::NeedsTables& tables, std::uint8_t kind) {
    std::array<std::uint8_t, kCandidates> out{};
    out.fill(kNoCandidate);
    const auto& paths = tables.evolution.paths;
    if (kind >= paths.size()) return out;
    // The path record keeps its six target bytes first.
    for (std::size_t i = 0; i < kCandidates; ++i) out[i] = paths[kind][i];
    return out;
}

CandidateScore score_candidate(const save::State& state, const needs::NeedsTables& tables, std::uint8_t candidate,
                               std::uint8_t best) {
    const Partner& p = state.game.partner;
    const Requirement r = requirement_of(tables, candidate);
    CandidateScore out;
    // The cast to unsigned comes before the shift so that the sign does not spread: a limit of -1
    // gives 255.
    out.care_limit_high = static_cast<std::uint8_t>(static_cast<std::uint16_t>(r.care_mistakes) >> 8);

    const bool at_most = (r.flags & Requirement::kCareMistakesAtMost) != 0;
    // The limit itself passes in both directions: with a limit of 3, the flag accepts 3 or fewer
    // and its absence 3 or more.
    if (at_most ? p.care_mistakes <= r.care_mistakes : p.care_mistakes >= r.care_mistakes) ++out.score;
    if (std::abs(p.weight - r.weight) <= 5) ++out.score;
    if (meets_stats(p, r, tables.stage(candidate) == 3)) ++out.score;
    if (meets_bonus(p, r)) ++out.score;

    // The record set matters only for a candidate that already has three points and has a rival to
    // be compared with.
    if (best != kNoCandidate && out.score >= 3) {
        // Kinds not raised yet are preferred over raised ones.
        const bool d = raised(state, candidate);
        const std::uint16_t best_record = best;
        // A rival without a bit cannot be called raised, so the candidate can lose its score here
        // but gains no extra point.
        if (best_record >= kRecordSetBits) {
            if (d) out.score = 0;
        } else {
            const bool f = raised(state, best_record);
            // When both or neither were raised, the score stands. An unraised candidate with 3
            // points against a raised best rises to 4, which beats a best of 3 but only ties with
            // a best of 4.
            if (!d && f) {
                ++out.score;
            } else if (d && !f) {
                out.score = 0;
            }
        }
    }
    return out;
}

EvolutionChoice closest_candidate(const save::State& state, const needs::NeedsTables& tables,
                                  const std::array<std::uint8_t, kCandidates>& candidates, std::uint8_t /*kind*/,
                                  bool fallback) {
    const Partner& p = state.game.partner;
    const std::array<std::int32_t, 6> values = stat_values(p);
    std::uint8_t best = kNoCandidate;
    std::int32_t best_average = 0;
    for (const std::uint8_t c : candidates) {
        if (c == kNoCandidate) continue;
        // The score serves only as a gate. The extra point for an unraised kind has no effect on
        // the ranking, but a raised kind that was set to 0 drops out.
        if (score_candidate(state, tables, c, best).score <= 2) continue;
        // Each candidate's average starts afresh.
        const bool has_record = c < tables.evolution.requirements.size();
        const Requirement r = requirement_of(tables, c);
        std::int32_t sum = 0, count = 0;
        for (std::size_t i = 0; i < values.size(); ++i) {
            // The average is taken over the partner's own stats, not over the distance to the
            // words. If only offense 300 and speed 200 have limits, it is (300 + 200) / 2 = 250.
            if (has_record && r.stats[i] == kNoLimit) continue;
            sum += values[i];
            ++count;
        }
        const std::int32_t average = count == 0 ? 0 : sum / count;
        // The first candidate through the gate is taken even with an average of 0; after that a
        // tie keeps the earlier one.
        if (best == kNoCandidate || average > best_average) {
            best = c;
            best_average = average;
        }
    }
    if (best != kNoCandidate) return {true, best};
    if (fallback && p.evo_timer > kFallbackHours) return {true, kFallbackForm};
    return {};
}

EvolutionChoice choose_best_candidate(save::State& state, const needs::NeedsTables& tables, bool allowed,
                                      std::uint16_t /*word*/) {
    game_state::GameState& g = state.game;
    Partner& p = g.partner;
    const std::uint8_t stage_class = tables.stage(p.kind);

    EvolutionChoice choice;
    if (allowed && stage_class >= 1 && stage_class <= 4) {
        // The class test above keeps the index within 0..3; class 3 reads entry 2 and waits 72
        // hours.
        if (p.evo_timer >= kClassHours[stage_class - 1u]) {
            switch (stage_class) {
                case 1:
                    // The timer restarts even when the kind is none of the four below.
                    p.evo_timer = 0;
                    if (p.kind == 1 || p.kind == 15 || p.kind == 29 || p.kind == 43) {
                        choice = {true, static_cast<std::uint8_t>(p.kind + 1)};
                    }
                    break;
                case 2: {
                    std::uint8_t best = kNoCandidate;
                    std::int32_t best_score = 0;
                    for (const std::uint8_t c : candidates_of(tables, p.kind)) {
                        if (c == kNoCandidate) continue;
                        const std::int32_t s = score_candidate(state, tables, c, best).score;
                        // Only a strictly higher score replaces the best, so a tie keeps the
                        // earlier path entry.
                        if (s > 2 && s > best_score) {
                            best = c;
                            best_score = s;
                        }
                    }
                    if (best != kNoCandidate) choice = {true, best};
                    break;
                }
                case 3: choice = closest_candidate(state, tables, candidates_of(tables, p.kind), p.kind, true); break;
                default:
                    choice = closest_candidate(state, tables, candidates_of(tables, p.kind), p.kind, false);
                    // This holds at the exact hour only, and each branch below replaces what
                    // `closest_candidate` chose, even with a result that is not found.
                    if (p.evo_timer == kLateFormHours) {
                        game_state::psx_rand(g.rng);
                        // The flag is copied before it is cleared, because the draw decides
                        // afterwards whether it matters. It is spent in all three outcomes.
                        const bool story = g.skavit_trigger;
                        g.skavit_trigger = false;
                        if ((g.rng & (1u << 30)) == 0) {
                            choice = {true, kLateForm};
                        } else if (story) {
                            choice = {true, kStoryForm};
                        } else {
                            choice = {false, kNoLateForm};
                        }
                    }
                    break;
            }
        }
    }

    // This stands last so that it overrides the stage rules. The kind test keeps a partner that
    // already has the virus kind from replacing its saved stats.
    if (p.kind != partner::kVirusKind && p.virus >= kVirusTally) {
        p.glim_backup = {p.max_hp, p.max_mp, p.offense, p.defense, p.speed, p.brains};
        p.virus = 0;
        choice = {true, partner::kVirusKind};
    }
    return choice;
}

}  // namespace kq::scene_view
