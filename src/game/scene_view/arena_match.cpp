/*
 * Decides an arena match frame by frame and winds it up. judge_arena_match reads both fighters
 * through packed state words, settles a knock-out, a time-up or an outcome known beforehand, and
 * calls end_match, which stores the winner and a countdown in the shared Versus. After that
 * match_over takes one call per frame, runs the draw banner or the cheer and the countdown, and at
 * its end writes the partner's values back. The steps that take a SceneBattle need both its battle
 * and its versus set.
 */
#include "game/scene_view/arena_match.hpp"

#include <algorithm>
#include <cstdio>
#include <fmt/format.h>
#include <string>
#include <utility>

#include "formats/battle/battle_end.hpp"
#include "game/main/game_data.hpp"
#include "game/scene_view/trace.hpp"

namespace kq::scene_view {

namespace {

using battle::Battle;
using battle::Fighter;

// Both the phase and the winner byte are decoded here; a byte past the last outcome counts as a
// draw.
MatchOutcome outcome_of(std::uint8_t byte) {
    return byte <= static_cast<std::uint8_t>(MatchOutcome::Draw) ? static_cast<MatchOutcome>(byte) : MatchOutcome::Draw;
}

// The state word holds HP in bits 0..15 and pending damage in bits 16..31: 0x00140064 is 100 HP
// with 20 pending. The cast brings back the sign.
std::int16_t hp_of(std::uint64_t state) { return static_cast<std::int16_t>(state & 0xffff); }
std::int16_t pending_of(std::uint64_t state) { return static_cast<std::int16_t>((state >> 16) & 0xffff); }

// The arena slide of a match the partner (player 1) won or lost: the
// arena's form by side in the two-player Battle Mode, else the field's
// form, whose lost record starts its four pieces at places rotated by a
// draw of the battle's random cell.
void set_slide(Overworld& scene, const Versus& v, SceneBattleHost& host, bool partner_won) {
    const std::uint8_t side = partner_won ? 0 : 1;
    if (v.active == 1) {
        arena::reset_slide(scene.arena_slide, side);
        return;
    }
    arena::reset_field_slide(scene.arena_slide, side);
    if (partner_won) return;
    // A draw of 1 gives the four pieces start places 1, 2, 3, 0. The clamp keeps a negative value
    // from becoming a huge index in the cast. A win returns before this line and so takes no
    // random number.
    const auto turn = static_cast<std::size_t>(std::clamp(host.rng_below(4), 0, 3));
    for (std::size_t k = 0; k < 4; ++k) scene.arena_slide.slides[k].x = arena::kFieldStartX[(k + turn) % 4];
}

// The knock-out's slide, while none is set: fighter 1 has fallen while
// fighter 0 still stands, or the other way round.
void knock_out_slide(Overworld& scene, const Versus& v, SceneBattleHost& host, std::uint64_t s0, std::uint64_t s1) {
    // Fallen means HP is 0; standing means pending damage will not use up the HP, so 30 HP with 30
    // pending does not count. For a lost fight outside two-player mode, 1 HP is enough whatever is
    // pending.
    if (hp_of(s1) == 0 && pending_of(s0) < hp_of(s0)) {
        set_slide(scene, v, host, true);
    } else if (hp_of(s0) == 0 && (v.active == 1 ? pending_of(s1) < hp_of(s1) : hp_of(s1) >= 1)) {
        set_slide(scene, v, host, false);
    }
}

// The match ends with `o`: the fighters' closing reset, the winner's cheer
// and the countdown (or the draw banner), the line, the winner byte and the
// command window closed. The caller drops the effect engine.
Status end_match(Overworld& scene, SceneBattle& b, const main::GameData& data, SceneBattleHost& host,
                 battle_hits::Ports& ports, MatchOutcome o, bool line) {
    Battle& fight = *b.battle;
    Versus& v = *b.versus;
    KQ_TRY(const std::uint16_t reset, battle_end::reset_fighters(fight, ports));
    (void)reset;
    switch (o) {
        case MatchOutcome::Lost:
            host.play_fighter_animation(1, kCheerAnimation);
            v.countdown = kLostCountdown;
            break;
        case MatchOutcome::Won:
            host.play_fighter_animation(0, kCheerAnimation);
            v.countdown = kWonCountdown;
            break;
        case MatchOutcome::Draw: {
            // Short, because match_over lets the banner finish before it starts counting.
            v.countdown = kDrawCountdown;
            DrawBanner banner;
            banner.active = 1;
            banner.row.pos.fill(kDrawBannerStart);
            banner.row.target = data.arena_tables.values;
            scene.draw_banner = banner;
            break;
        }
    }
    if (line) {
        print_out(fmt::format("Tournament: match ends at loop frame {}, count {}: {}{}\n", fight.frame, v.time_counter,
                              match_outcome_name(o), damage_suffix(judged_damage(v.result))));
    }
    v.winner = static_cast<std::uint8_t>(o);
    b.command_window.open = 0;
    return {};
}

// Time is up and the damage taken decided it: the pending damage goes, the
// loser falls, the other one (both on a draw) stands idle.
void time_up(Battle& fight, Versus& v, SceneBattleHost& host, std::uint64_t word) {
    const MatchOutcome o = judged_outcome(word);
    fight.fighters[0].pending_damage = 0;
    fight.fighters[1].pending_damage = 0;
    // On a draw no index equals -1, so both fighters go to the idle pose.
    const int loser = o == MatchOutcome::Lost ? 0 : o == MatchOutcome::Won ? 1 : -1;
    for (int i = 0; i < 2; ++i) {
        if (i == loser) {
            fight.fighters[static_cast<std::size_t>(i)].flags |= battle::kFallen;
            host.play_fighter_animation(static_cast<std::uint8_t>(i), kFallAnimation);
        } else {
            host.play_fighter_animation(static_cast<std::uint8_t>(i), battle::kPoseIdle);
        }
    }
    print_out(fmt::format("Tournament: time up at loop frame {}: {}{}\n", fight.frame, match_outcome_name(o),
                          damage_suffix(judged_damage(word))));
    // Storing the word also marks the decision as made: its kMatchByTime bit sends the next frames
    // past this function in judge_arena_match.
    v.result = word;
}

}  // namespace

void step_arena_banner(Versus& v) {
    // banner_started is set when a known outcome ends; until then judge_arena_match steps the
    // banner itself, and a step here too would double its speed.
    if (v.banner && v.banner_started != 0 && step_banner(*v.banner)) v.banner.reset();
}

// The counter runs up to kBannerSlideFrames and holds there; closing runs it down again and gives
// true at 0. A banner closed at frame 5 is gone after five more steps.
bool step_banner(ArenaBanner& banner) {
    if (banner.closing == 0) {
        if (banner.frame < kBannerSlideFrames) ++banner.frame;
        return false;
    }
    if (banner.frame > 0) --banner.frame;
    return banner.frame == 0;
}

std::uint64_t fighter_match_state(std::span<const Fighter> fighters, battle::SceneBattleHost& host, std::size_t index) {
    if (index >= fighters.size()) return 0;
    const Fighter& f = fighters[index];
    const auto actor = host.fighter_actor(static_cast<std::uint8_t>(index));
    // A fall still playing does not count as down; any_fighter_down covers that stretch.
    const bool down = actor && actor->animation == kFallAnimation && actor->state == anim::kStateEnded;
    return match_state(f.hp, f.pending_damage, down);
}

bool any_fighter_down(battle::SceneBattleHost& host) {
    for (std::uint8_t i = 0; i < 2; ++i) {
        const auto actor = host.fighter_actor(i);
        if (actor && actor->animation == kFallAnimation && actor->busy()) return true;
    }
    return false;
}

Result<MatchFrame> judge_arena_match(Overworld& scene, SceneBattle& b, const main::GameData& data,
                                     SceneBattleHost& host, battle_hits::Ports& ports) {
    Battle& fight = *b.battle;
    Versus& v = *b.versus;
    if (fight.fighters.size() < 2) {
        // The judgement reads both fighters: without them the match is over.
        print_out(fmt::format("Tournament: a match of {} fighters is a draw at loop frame {}\n", fight.fighters.size(),
                              fight.frame));
        KQ_CHECK(end_match(scene, b, data, host, ports, MatchOutcome::Draw, false));
        return MatchFrame::Ended;
    }
    if (v.starting_hps_taken == 0) {
        // Fighter 1's HP goes in the upper half: 100 for fighter 0 and 80 for fighter 1 pack to
        // 0x00500064. The uint16 casts stop a negative HP from spilling its sign into the other
        // half.
        v.starting_hps = static_cast<std::uint32_t>(static_cast<std::uint16_t>(fight.fighters[1].hp)) << 16 |
                         static_cast<std::uint16_t>(fight.fighters[0].hp);
        v.starting_hps_taken = 1;
    }

    if (v.phase == kMatchFought) {
        const std::uint64_t s0 = fighter_match_state(fight.fighters, host, 0);
        const std::uint64_t s1 = fighter_match_state(fight.fighters, host, 1);
        if (scene.arena_slide.phase == arena::kNotShown) knock_out_slide(scene, v, host, s0, s1);
        const std::uint64_t r = judge_match(s0, s1, v.time_counter > 0, v.starting_hps);
        if ((r & kMatchByTime) != 0) {
            if ((v.result & kMatchByTime) == 0) {
                time_up(fight, v, host, r);
                return MatchFrame::Hold;
            }
            // Decided by time already: the match ends once the loser's fall
            // has played (a draw's at once).
            if (any_fighter_down(host)) return MatchFrame::Hold;
            // The stored word decides, not r: time_up has since cleared the pending damage, so a
            // fresh judgement could differ.
            KQ_CHECK(end_match(scene, b, data, host, ports, judged_outcome(v.result), true));
            return MatchFrame::Ended;
        }
        if ((r & kMatchWait) != 0) return MatchFrame::Fight;
        KQ_CHECK(end_match(scene, b, data, host, ports, judged_outcome(r), true));
        return MatchFrame::Ended;
    }

    // The outcome was known beforehand: shown under the banner for a while.
    const MatchOutcome o = outcome_of(v.phase);
    // Stops at the top instead of wrapping to 0, which would start the display over.
    if (v.intro_counter < 0xffff) ++v.intro_counter;
    const std::uint16_t banner_from = o == MatchOutcome::Draw ? 1 : kBannerAfter;
    if (v.banner) {
        (void)step_banner(*v.banner);
    } else if (v.intro_counter >= banner_from) {
        ArenaBanner banner;
        banner.names[0] =
            data.partner_name ? *data.partner_name : kind_name_bytes(data.font.creature_names, fight.fighters[0]);
        banner.names[1] = kind_name_bytes(data.font.creature_names, fight.fighters[1]);
        v.banner = std::move(banner);
    }
    const bool cross = (scene.pad_pressed & kCrossButton) != 0;
    // A draw ends at count 61 or on cross at once. Otherwise it takes count 121, or cross from 61
    // on; cross at 60 does nothing.
    const bool over = o == MatchOutcome::Draw
                          ? v.intro_counter > kBannerAfter || cross
                          : v.intro_counter > kKnownOutcomeFrames || (cross && v.intro_counter > kBannerAfter);
    if (!over) return MatchFrame::Fight;
    if (v.banner) {
        // From here step_arena_banner takes over and slides the banner out while the match-over
        // sequence runs.
        v.banner_started = 1;
        v.banner->closing = 1;
    }
    if (o != MatchOutcome::Draw) set_slide(scene, v, host, o == MatchOutcome::Won);
    KQ_CHECK(end_match(scene, b, data, host, ports, o, true));
    return MatchFrame::Ended;
}

void count_match_time(SceneBattle& b, SceneBattleHost& host) {
    Versus& v = *b.versus;
    // The time stands still during a fall, and a counter at 0 stays there instead of wrapping.
    if (any_fighter_down(host) || b.battle->frame % 20 != 0 || v.time_counter == 0) return;
    --v.time_counter;
}

bool match_over(Overworld& scene, SceneBattle& b, SceneBattleHost& host) {
    Battle& fight = *b.battle;
    Versus& v = *b.versus;
    if (scene.draw_banner.active != 0) {
        (void)arena::slide_step(scene.draw_banner.row);
        if (scene.draw_banner.row.frame < kDrawBannerFrames) return false;
        scene.draw_banner.active = 0;
    }
    const MatchOutcome o = outcome_of(v.winner);
    // The winner cheers again each time its cheer has played out, until the
    // last 20 frames.
    if (o != MatchOutcome::Draw && v.countdown > kDrawCountdown) {
        const std::uint8_t cheering = o == MatchOutcome::Lost ? 1 : 0;
        const auto actor = host.fighter_actor(cheering);
        if (actor && !actor->busy()) host.play_fighter_animation(cheering, kCheerAnimation);
    }
    const std::uint16_t before = v.countdown;
    if (v.countdown > 0) --v.countdown;
    // The value before the decrement decides: a countdown of 120 gives true on the 120th call, and
    // one already at 0 at once.
    if (before >= 2) return false;

    game_state::Partner& p = scene.script_machine.state.game.partner;
    const StatVector& s = b.battle_stats_start;
    // The maxima must be back before regain uses them; whatever the fight changed in these six
    // values is overwritten.
    p.max_hp = s[0];
    p.max_mp = s[1];
    p.offense = s[2];
    p.defense = s[3];
    p.speed = s[4];
    p.brains = s[5];
    const auto regain = [](std::int16_t now, std::int16_t max) {
        // A fifth of the maximum is added in 32 bits, so it cannot overflow: with a maximum of
        // 1000, 300 becomes 500 and 900 stops at 1000.
        const std::int32_t sum = std::min<std::int32_t>(32767, std::int32_t{now} + max / 5);
        return static_cast<std::int16_t>(std::min<std::int32_t>(max, sum));
    };
    p.hp = regain(fight.fighters.empty() ? p.hp : fight.fighters[0].hp, p.max_hp);
    p.mp = regain(fight.fighters.empty() ? p.mp : fight.fighters[0].mp, p.max_mp);
    print_out(fmt::format("Tournament: match over ({}) after {} loop frames; HP {} MP {}\n", match_outcome_name(o),
                          fight.frame, p.hp, p.mp));
    scene.match_outcome = v.winner;
    return true;
}

}  // namespace kq::scene_view
