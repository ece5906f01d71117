/*
 * Runs one frame of a field battle and, once the fight is decided, the frames that close it.
 * battle_frame takes one of three paths: showing a decided arena match, stepping a decided fight's
 * end through end_of_battle, or a normal fight frame, whose finished closing poses set the outcome
 * that selects the second path from then on. The paths draw random numbers from a Randoms copy,
 * which has to be written back on every way out once it is made. The effect engine is lent to the
 * host for a fight frame and must be withdrawn before it is destroyed.
 */
#include "game/scene_view/battle_frame.hpp"

#include <algorithm>
#include <cstdio>
#include <fmt/format.h>
#include <utility>

#include "formats/battle/battle_end.hpp"
#include "formats/battle/battle_hits.hpp"
#include "formats/battle/battle_items.hpp"
#include "formats/battle/battle_loop.hpp"
#include "formats/battle/moves.hpp"
#include "formats/state/partner.hpp"
#include "formats/text/text.hpp"
#include "game/main/game_data.hpp"
#include "game/scene_view/arena_match.hpp"
#include "game/scene_view/battle_overlays.hpp"
#include "game/scene_view/battle_results.hpp"
#include "game/scene_view/buff_scene.hpp"
#include "game/scene_view/trace.hpp"

namespace kq::scene_view {

namespace {

using battle::Battle;
using battle::Fighter;

bool down(const Fighter& f) { return (f.flags & battle::kFallen) != 0; }

// The battle's random cell and the second generator, taken from the game
// state for one frame and written back at its end.
struct Randoms {
    // Between construction and write_back the generators in the game state are stale. Code that
    // works on game.rng directly in that time has to copy the state across both ways, as
    // item_lands does.
    battle::RngCell cell;
    std::array<std::uint32_t, 2> pair{};

    explicit Randoms(const game_state::GameState& game) : cell{game.rng}, pair{game.custom_rng.a, game.custom_rng.b} {}
    void write_back(game_state::GameState& game) const {
        game.rng = cell.state;
        game.custom_rng.a = pair[0];
        game.custom_rng.b = pair[1];
    }
};

// Needs b.battle to be set. Keys come from fighter_list and kinds from the fight's fighters, so
// both must keep the same order, the partner first. The host receives the battle's address and
// must not be used after scene.battle is reset.
SceneBattleHost make_host(Overworld& scene, SceneBattle& b, const main::GameData& data, const MapScene& map,
                          ActorQuery& actors, Randoms& randoms) {
    const Battle& fight = *b.battle;
    std::vector<std::uint32_t> kinds;
    kinds.reserve(fight.fighters.size());
    for (const Fighter& f : fight.fighters) kinds.push_back(f.creature_type);
    return SceneBattleHost(std::vector<std::uint64_t>(b.fighter_list.begin(), b.fighter_list.end()), std::move(kinds),
                           actors, scene.map_field, map, data, randoms.cell, randoms.pair, b.host, &fight);
}

// The box is created the first time a window exists and refilled in place after that. Without a
// window an existing box keeps its contents.
void sync_result_box(SceneBattle& b) {
    if (!b.result_window) return;
    if (!b.result_box) b.result_box.emplace();
    fill_result_box(*b.result_window, *b.result_box);
}

// Null for a type past the table; item_lands then works with a radius and height of 0.
const zendrak::CreatureType* creature_type(const main::GameData& data, std::uint32_t type) {
    return type < data.creature_types.size() ? &data.creature_types[type] : nullptr;
}

// The vector's order is max HP, max MP, offense, defense, speed, brains. With `all` false the two
// maxima keep their current values and the other four are put back.
void restore_stats(game_state::Partner& p, const StatVector& s, bool all) {
    if (all) {
        p.max_hp = s[0];
        p.max_mp = s[1];
    }
    p.offense = s[2];
    p.defense = s[3];
    p.speed = s[4];
    p.brains = s[5];
}

// The thrown item: in the tamer's hand until his throw lets it go, then 24
// steps toward the partner. True in the frame it lands.
bool fly_throw(SceneBattle& b, Battle& fight, ActorQuery& actors, const main::GameData& data) {
    const auto tamer = find_actor(actors, 0);
    if (!tamer) {
        // Without a tamer nothing moves and the state stays Throw, so the flight is tried again
        // next frame.
        fight.freeze_pose_count = true;
        return false;
    }
    const puppet::Puppet& puppet = actor_puppet(std::as_const(*tamer));
    const anim::AnimPlayer& player = puppet.model.player;
    // Until the release frame the item is pinned to bone 9, or to the tamer's root when that bone
    // gives no matrix. The timer does not advance here, so the flight starts from the last pinned
    // place.
    if (player.animation == kThrowAnimation && animation_busy(player) && player.frame < kThrowRelease) {
        const auto hand = model::bone_matrix_fixed(puppet.model.skeleton, player.poses, 9);
        b.throw_origin = hand ? hand->t : root_position(player);
        fight.freeze_pose_count = false;
        return false;
    }
    const std::uint64_t s = b.throw_timer;
    const battle::Position partner = fight.fighters.empty() ? battle::Position{} : fight.fighters[0].position;
    // The height comes from the table by step and replaces the old one; past the table's end it is
    // 0.
    b.throw_origin[1] = s < data.throw_heights.size() ? data.throw_heights[s] : 0;
    // Moves by the remaining distance over the remaining steps. With 240 units to go at step 1 it
    // moves 240 / 24 = 10, then 230 / 23 = 10 at step 2. At step 24 the divisor is 1, so what is
    // left, including the earlier rounding, is covered at once. The target is read anew each
    // frame, so the item follows a partner who moves. The 64-bit subtraction cannot overflow.
    if (s > 0 && s < 25) {
        const auto d = static_cast<std::int64_t>(25 - s);
        b.throw_origin[0] =
            static_cast<std::int32_t>(b.throw_origin[0] + (std::int64_t{partner[0]} - b.throw_origin[0]) / d);
        b.throw_origin[2] =
            static_cast<std::int32_t>(b.throw_origin[2] + (std::int64_t{partner[2]} - b.throw_origin[2]) / d);
    }
    b.throw_timer = s + 1;
    const bool landed = b.throw_timer >= kThrowSteps;
    // Leaving the Throw state stops battle_frame from calling this again, so the landing is
    // reported once per throw.
    if (landed) b.battle_state = BattleState::Idle;
    fight.freeze_pose_count = !landed;
    return landed;
}

// The thrown item takes effect on the partner.
Status item_lands(Overworld& scene, SceneBattle& b, const main::GameData& data, battle_hits::Ports& ports,
                  Randoms& randoms, const std::optional<std::array<std::int32_t, 2>>& number_point) {
    Battle& fight = *b.battle;
    game_state::GameState& game = scene.script_machine.state.game;
    // Offense, defense and speed as they were at the battle's start, not the fighter's present
    // values.
    const std::array<std::int16_t, 3> base{b.battle_stats_start[2], b.battle_stats_start[3], b.battle_stats_start[4]};
    KQ_TRY(const battle_items::ItemResult r,
           battle_items::use_item(fight, b.throw_item, game.partner.max_mp, base, ports));
    if (r.second_flag != 0) {
        // partner::use_item works on the game state, so the battle's cell is copied out before the
        // call and taken back after it. Without the second copy the frame's write_back would
        // overwrite whatever the call did to game.rng.
        game.rng = randoms.cell.state;
        (void)partner::use_item(game, data.needs_tables, b.throw_item);
        randoms.cell.state = game.rng;
    }
    if (number_point) {
        const std::array<battle_items::Popup, 5> popups{r.hp, r.mp, r.stats[0], r.stats[1], r.stats[2]};
        // HP, MP and the three stats get a number each if marked as shown, with sign sprite 11 as
        // for a buff's raise.
        for (const battle_items::Popup& p : popups) {
            if (p.shown) push_fighter_number(b, 0, {(*number_point)[0], (*number_point)[1]}, 0, p.amount, 11);
        }
    }
    const Fighter& partner = fight.fighters[0];
    const zendrak::CreatureType* kind = creature_type(data, partner.creature_type);
    const std::int32_t radius = kind ? kind->radius : 0;
    const std::int32_t second = kind ? kind->second_size : 0;
    // Rings already running are not restarted. The style is cut to its low two bits, so style 6
    // shows as 2.
    if (r.styled && b.rings.active == 0) {
        b.rings = RingsEffect{1, 0, radius * 2 + 3696, kRingFrames, static_cast<std::uint8_t>(r.style & 3)};
    }
    if (r.stats_raised) {
        b.item_effect = ItemEffect{true, static_cast<std::int16_t>(radius), static_cast<std::int16_t>(second)};
    }
    // With the list full the item still works, but its burst is not shown.
    if (b.healing_bursts.size() < kHealingBursts) {
        b.healing_bursts.push_back({quad_list(partner.position, second, b.particle_templates), 0});
    }
    // A request still waiting is kept, and the cure then adds none of its own.
    if (r.status_cured && !b.effect_request) {
        b.effect_request = new_slot_table(
            {static_cast<std::int16_t>(partner.position[0]), static_cast<std::int16_t>(partner.position[2])}, second,
            radius, r.cured_status);
    }
    // Drops a running countdown at once instead of letting it reach its last frame.
    if (r.revived) b.death_countdown.reset();
    print_out(fmt::format("Battle: frame {}: item 0x{:02x} lands: HP {}, MP {}, off {}, def {}, speed {}{}{}\n",
                          fight.frame, b.throw_item, partner.hp, partner.mp, partner.offense, partner.defense,
                          partner.speed, r.revived ? ", gets up" : "", rings_suffix(r.styled, r.style)));
    return {};
}

// What a hit record came to: a landed hit by the contact's outcome.
battle_hits::HitOutcome record_outcome(const battle::HitRecord& h,
                                       const std::vector<battle_hits::HitOutcome>& outcomes) {
    using battle_hits::HitOutcome;
    // These three kinds carry their outcome themselves; other records have to look at what the
    // contact did.
    switch (h.kind) {
        case battle_hits::kCaughtHit: return HitOutcome::Blocked;
        case battle_hits::kPoisonDamage: return HitOutcome::Poison;
        case battle_hits::kBuffHit: return HitOutcome::Buffed;
        default: break;
    }
    // The outcomes are held per fighter, not per record. An entry other than Hit, Held or Poison
    // does not describe a landed hit, so the record falls back to Hit, as it does for a fighter
    // without an entry.
    if (h.fighter < outcomes.size()) {
        const HitOutcome o = outcomes[h.fighter];
        if (o == HitOutcome::Hit || o == HitOutcome::Held || o == HitOutcome::Poison) return o;
    }
    return HitOutcome::Hit;
}

// A number over a fighter; its kind is the sign sprite it shows (0: none).
struct HudNumber {
    std::int32_t value = 0;
    std::uint8_t kind = 0;
    std::uint8_t colour = 0;
};

// The numbers a hit record shows over its target: the damage of a landed
// hit, a poison tick's damage, each raise of a buff.
std::vector<HudNumber> record_numbers(const battle::HitRecord& h) {
    switch (h.kind) {
        case battle_hits::kLandedHit: return {{h.amount, 0, 0}};
        case battle_hits::kPoisonDamage: return {{h.amount, 12, 0}};
        case battle_hits::kBuffHit: {
            std::vector<HudNumber> out;
            for (int k = 0; k < 3; ++k) {
                // The amount packs three raises of 10 bits each. 20485 is 5 + 20 * 1024, so it
                // gives a 5 and a 20, and the third raise, being 0, gives no number.
                const std::int32_t raise = (h.amount >> (10 * k)) & 0x3ff;
                if (raise != 0) out.push_back({raise, 11, 0});
            }
            return out;
        }
        default: return {};
    }
}

std::string move_name(const Battle& fight, const main::GameData& data, std::uint8_t id) {
    // The fight's own move table wins over the data set's; with neither the name is empty.
    const moves::MoveTable* table = fight.tables ? fight.tables.get() : data.moves.get();
    if (table == nullptr) return "";
    const std::span<const std::uint8_t> name = moves::name(*table, id);
    const std::vector<Bytes> names{Bytes(name.begin(), name.end())};
    return text::plain_list(names);
}

// The opponents' gauges: shown while they are hit or counted up, hidden
// 20 frames after unless every gauge shows; then their damage drains.
Status opponent_gauges(SceneBattle& b, Battle& fight) {
    // Opponent k is fighter k + 1, while the show counters are indexed by k. Writing the test as k
    // + 1 < size keeps it from wrapping for an empty list.
    for (std::size_t k = 0; k + 1 < fight.fighters.size(); ++k) {
        Fighter& f = fight.fighters[k + 1];
        if (k < b.enemy_show_count.size() && k < b.enemy_show_flag.size()) {
            std::uint8_t& count = b.enemy_show_count[k];
            std::uint8_t& flag = b.enemy_show_flag[k];
            const bool hide = b.show_all_gauges == 0 || down(f);
            // After a hit the count is set back to 0. It rises once no damage is pending, so the
            // gauge stays for 21 more frames, and with the count at 21 the next frame hides it. A
            // gauge kept up by show_all_gauges goes this way too once its fighter is down.
            const bool hidden = count > 20 && hide;
            if (hidden) {
                flag = 0;
                // Skips the drain as well, so damage is not counted down behind a hidden gauge.
                continue;
            }
            // With no HP left there is nothing to drain, and pending damage would hold the count
            // back and keep the gauge up.
            if (f.hp == 0) f.pending_damage = 0;
            if ((f.flags & battle::kHitReaction) != 0) {
                flag = count < 21 || !hide ? 1 : 0;
            } else if (f.pending_damage == 0) {
                ++count;
                flag = 1;
            } else {
                flag = 1;
            }
        }
        // Also reached by an opponent that has no show counter.
        KQ_CHECK(battle_hits::drain_pending_damage(fight, static_cast<std::uint8_t>(k + 1)));
    }
    return {};
}

// The end of a field battle, a frame at a time, once the closing poses are
// over: the closing machine's steps, then a few frames with the command
// window closed, then the battle is closed with its outcome. The results
// and their window come with the battle's results.
Status end_of_battle(Overworld& scene, SceneBattle& b, const main::GameData& data, const MapScene& map,
                     ActorQuery& actors) {
    Battle& fight = *b.battle;
    game_state::GameState& game = scene.script_machine.state.game;
    Randoms randoms(game);
    SceneBattleHost host = make_host(scene, b, data, map, actors, randoms);
    battle_hits::Ports ports{host, host, host, randoms.cell};
    BattleEnd& end = *b.outcome;
    CommandWindow& window = b.command_window;
    // The results and their window hold the closing steps until the window
    // has counted everything up.
    const bool at_results = battle_end::step_of(end.step) == kResultStep;
    // take_results works on the scene's own game state, not on the copy. The copy is therefore
    // read again afterwards, or the later write_back would put the earlier generator state back.
    // The assignment keeps the same object, which the host and the ports were built with.
    if (at_results) {
        if (Status s = take_results(scene, b, data, map, actors); !s) {
            randoms.write_back(game);
            return s;
        }
        randoms = Randoms(game);
    }
    // Runs in every frame of the end, not just at the result step, but it holds the closing
    // machine back at that step alone.
    const bool window_done = step_results(scene, b, data);
    if (at_results && !window_done) {
        randoms.write_back(game);
        sync_result_box(b);
        return {};
    }
    // Flag 0 means the closing machine still has steps to run. Reaching the over step sets it to
    // 1, and from the next frame on the other branch counts the frames out.
    if (end.flag == 0) {
        const auto next = battle_end::step(fight, end.step, ports);
        if (!next) {
            randoms.write_back(game);
            return std::unexpected(next.error());
        }
        end.step = *next;
        if (battle_end::step_of(end.step) == battle_end::kOverStep) {
            window.open = 0;
            end.flag = 1;
        }
    } else {
        // Counting waits until these two window counters are back at 0, so the battle does not
        // vanish while they are still running down.
        if (window.menu_steps[3] == 0 && window.menu_steps[4] == 0) {
            if (window.open != 0) {
                window.open = 0;
                b.over_frames = 1;
            } else if (b.over_frames < 255) {
                ++b.over_frames;
            }
        }
        if (battle_end::step_of(end.step) == battle_end::kOverStep && b.over_frames > kOverFrames) {
            // A value that holds no outcome is treated as a lost fight.
            const battle::BattleOutcome outcome =
                battle_end::outcome_of(end.step).value_or(battle::BattleOutcome::Lost);
            print_out(
                fmt::format("Battle: over ({}) after {} loop frames\n", battle::outcome_name(outcome), fight.frame));
            // A won fight keeps the stats its results gave; one that rolled
            // none (a scripted fight) gets back the four stats it was
            // lowered in, as every other outcome gets back all six.
            if (outcome != battle::BattleOutcome::Won || !b.results_taken) {
                restore_stats(game.partner, b.battle_stats_start, outcome != battle::BattleOutcome::Won);
            }
            // The outcome and the code places must be saved before the reset, which destroys the
            // battle that `b`, `fight`, `end` and `window` refer to. That is why this path returns
            // directly and does not reach the box update below.
            scene.battle_outcome = static_cast<std::uint8_t>(outcome);
            scene.code_places = code_places(b);
            randoms.write_back(game);
            scene.battle.reset();
            return {};
        }
    }
    randoms.write_back(game);
    sync_result_box(b);
    return {};
}

}  // namespace

std::string end_step_text(std::uint64_t packed) {
    switch (battle_end::step_of(packed)) {
        case 0: return fmt::format("Wait({})", battle_end::counter_of(packed));
        case 1:
            // At step 1 the value also carries two counts, in bits 8 to 15 and 16 to 23. With 3 in
            // the first and 2 in the second the text is Cheer { posed: 3, cheered: 2 }.
            return fmt::format("Cheer {{ posed: {}, cheered: {} }}", static_cast<std::uint8_t>(packed >> 8),
                               static_cast<std::uint8_t>(packed >> 16));
        case 2: return "Result";
        case 3: return "Leave";
        case battle_end::kOverStep: {
            const auto outcome = battle_end::outcome_of(packed);
            return fmt::format("Over({})", outcome ? battle::outcome_name(*outcome) : "None");
        }
        default: return fmt::format("Step({})", battle_end::step_of(packed));
    }
}

// Does nothing until the battle has a state and a fight. Positions are refreshed first because the
// later steps read them; the tick comes next, then the effects it may have started, and last the
// events, gauges and write-back that depend on the tick's results.
Status battle_frame(Overworld& scene, const main::GameData& data, MapScene& map, ActorQuery& actors) {
    if (!scene.battle || scene.battle->battle_state == BattleState::None) return {};
    SceneBattle& b = *scene.battle;
    if (b.versus) step_arena_banner(*b.versus);
    if (!b.battle) return {};
    Battle& fight = *b.battle;
    game_state::GameState& game = scene.script_machine.state.game;
    // Ageing comes before new numbers are pushed, so a number is not aged in the frame it appears.
    age_numbers(b);

    // The fighters stand where their actors do.
    for (std::size_t j = 0; j < fight.fighters.size() && j < b.fighter_list.size(); ++j) {
        // A fighter whose actor is not found keeps its last position.
        if (const auto row = find_actor(actors, b.fighter_list[j])) {
            fight.fighters[j].position = root_position(actor_puppet(std::as_const(*row)).model.player);
        }
    }
    // Recorded when the counts differ, which is normally the first frame. It has to follow the
    // loop above, or the positions from before the actors were read would be kept as the start.
    if (b.host.start_positions.size() != fight.fighters.size()) {
        b.host.start_positions.clear();
        for (const Fighter& f : fight.fighters) b.host.start_positions.push_back(f.position);
    }

    // A decided arena match is shown to its end.
    if (b.versus && b.versus->winner != kUndecided) {
        Randoms randoms(game);
        bool closed = false;
        {
            // The host sits in its own block so that it is gone before the battle it points into
            // is reset.
            SceneBattleHost host = make_host(scene, b, data, map, actors, randoms);
            closed = match_over(scene, b, host);
        }
        randoms.write_back(game);
        if (closed) scene.battle.reset();
        return {};
    }

    // A decided fight runs its end instead.
    if (b.outcome) return end_of_battle(scene, b, data, map, actors);

    // The flight is stepped in the Throw state alone; the test on the left keeps fly_throw from
    // touching the pose flag otherwise.
    const bool landed = b.battle_state == BattleState::Throw && fly_throw(b, fight, actors, data);

    // The partner's points on the screen: the countdown's (bone 1, from the
    // screen's centre) and, as an item lands, the numbers'.
    std::optional<std::array<std::int32_t, 2>> countdown_point;
    std::optional<std::array<std::int32_t, 2>> number_point;
    if (!b.fighter_list.empty()) {
        const std::uint8_t key = b.fighter_list[0];
        if (const auto row = find_actor(actors, key)) {
            if (const auto bone = zendrak::bone_position(actor_puppet(std::as_const(*row)).model, 1)) {
                // Measured from the centre of a 320 by 240 screen: (180, 90) becomes (20, -30).
                if (const auto p = screen_point(map, *bone)) countdown_point = std::array{(*p)[0] - 160, (*p)[1] - 120};
            }
        }
        if (landed) number_point = actor_screen_point(actors, map, key);
    }

    // Without the effect engine no fight frame runs. No generator copy exists yet, so there is
    // nothing to write back.
    if (!b.effects) {
        sync_result_box(b);
        return {};
    }

    Randoms randoms(game);
    SceneBattleHost host = make_host(scene, b, data, map, actors, randoms);
    host.lend_effects(&*b.effects);
    battle_hits::Ports ports{host, host, host, randoms.cell};
    // Error exits after this point go through here, so the random numbers drawn up to the failure
    // stay drawn.
    const auto fail = [&](Error error) -> Status {
        randoms.write_back(game);
        return std::unexpected(std::move(error));
    };
    // Taken before the item lands and the fight ticks. The log loops further down start at these
    // old sizes, so they report this frame's new entries, including those an item added.
    std::vector<bool> down_before;
    for (const Fighter& f : fight.fighters) down_before.push_back(down(f));
    const std::size_t hits_before = fight.blocked_hits.size();
    const std::size_t commands_before = fight.move_log.size();
    const bool finisher_before = fight.finisher_active;

    if (landed) {
        if (Status s = item_lands(scene, b, data, ports, randoms, number_point); !s) return fail(s.error());
    }

    // An arena match is judged instead, and may end here.
    if (b.versus) {
        const auto judged = judge_arena_match(scene, b, data, host, ports);
        if (!judged) return fail(judged.error());
        // Any verdict other than Fight ends the frame here, before the tick. When the match ended,
        // the host gives up the engine before it is destroyed.
        if (*judged != MatchFrame::Fight) {
            if (*judged == MatchFrame::Ended) {
                host.lend_effects(nullptr);
                b.effects.reset();
            }
            randoms.write_back(game);
            return {};
        }
    }

    // The closing poses over: the fight ends this frame.
    const auto over = b.versus ? Result<bool>(false) : battle_end::poses_done(fight, ports);
    if (!over) return fail(over.error());
    if (*over) {
        const auto code = battle_end::reset_fighters(fight, ports);
        if (!code) return fail(code.error());
        const std::uint64_t first = battle_end::closing_value(*code);
        print_out(fmt::format("Battle: finished at loop frame {}: {}\n", fight.frame, end_step_text(first)));
        // A fight that closes directly gets flag 1, so end_of_battle goes straight to counting
        // frames. Otherwise the closing machine takes its first step in this same frame and flag 0
        // lets it go on.
        if (battle_end::step_of(first) == battle_end::kOverStep) {
            b.outcome = BattleEnd{first, 1};
            b.command_window.open = 0;
        } else {
            const auto next = battle_end::step(fight, first, ports);
            if (!next) return fail(next.error());
            b.outcome = BattleEnd{*next, 0};
        }
        // The host has to let go of the engine before it is destroyed. The scene's lists are
        // cleared too, because run_effects will not be there to refill them.
        host.lend_effects(nullptr);
        b.effects.reset();
        scene.effect_lists.clear();
        randoms.write_back(game);
        sync_result_box(b);
        return {};
    }

    // Collects the contact outcomes during the tick; record_outcome reads them for the hit
    // messages below.
    battle_hits::Steps steps(host, host);
    if (Status s = battle_loop::tick(fight, host, randoms.cell, steps); !s) return fail(s.error());

    // The death countdown over the downed partner.
    if (!b.death_countdown) {
        // Starts when the counter is exactly at the start value, and needs the partner's bone to
        // project onto the screen in that frame.
        if (fight.victory_pose_frames == kCountdownStart && countdown_point) {
            b.death_countdown = new_death_countdown((*countdown_point)[0], (*countdown_point)[1]);
            print_out(fmt::format("Battle: frame {}: the death countdown\n", fight.frame));
        }
    } else if (b.death_countdown->frame >= kCountdownFrames) {
        b.death_countdown.reset();
    } else {
        // Takes the flag that fly_throw sets while a thrown item is in the air.
        step_death_countdown(*b.death_countdown, fight.freeze_pose_count);
    }

    // The healing bursts and the rings run their time.
    for (HealingBurst& burst : b.healing_bursts) ++burst.frame;
    std::erase_if(b.healing_bursts, [](const HealingBurst& burst) { return burst.frame >= kHealingBurstFrames; });
    if (b.rings.active != 0 && ++b.rings.step >= b.rings.frames) b.rings.active = 0;

    if (b.versus) count_match_time(b, host);

    // Runs after the tick, so effects the tick requested can be stepped in the same frame. A
    // failing effect is printed and does not end the frame.
    for (const efe_engine::EfeFailure& f : host.run_effects(scene.effect_lists)) {
        print_out(fmt::format("Battle: frame {}: effect slot {} context {}: {}\n", fight.frame, f.slot, f.instance,
                              efe_engine::describe(f.error)));
    }

    // The move effects' palettes.
    if (!b.clut_loads.empty() && b.effect_images) {
        EffectImages& images = *b.effect_images;
        for (const ClutLoad& load : b.clut_loads) {
            // Loads for a palette that is missing or not in use are skipped.
            if (load.palette >= images.palettes.size() || images.palettes[load.palette].used != 1) continue;
            const std::uint16_t word = images.palettes[load.palette].word;
            // The palette word holds the column in 16-pixel units in bits 0 to 5 and the row in
            // bits 6 to 14. Word 0x7a05 gives column 5 * 16 = 80 and row 488, to which the load's
            // own offset is added.
            const std::int64_t x = std::int64_t{load.x} + (word & 0x3f) * 16;
            const std::int64_t y = std::int64_t{load.y} + ((word >> 6) & 0x1ff);
            const std::size_t n = std::min<std::size_t>(16, load.colours.size());
            // The check is made on the 64-bit sums, before they are cut to 16 bits, where a
            // position out of range would turn into a valid-looking one.
            Status s = x < 0 || y < 0 || x > 0xffff || y > 0xffff
                           ? invalid_data("palette row at ({}, {}) lies outside the VRAM", x, y)
                           : vram::upload_rect(images.vram, static_cast<std::uint16_t>(x),
                                               static_cast<std::uint16_t>(y), static_cast<std::uint16_t>(n), 1,
                                               std::span<const std::uint16_t>(load.colours).first(n));
            if (!s) print_out(fmt::format("Battle: frame {}: CLUT load: {}\n", fight.frame, s.error().message));
        }
        // Rises once for a frame with loads, however many there were.
        ++images.changes;
    }
    // Emptied even when there are no images to load into, so old loads do not pile up for a later
    // frame.
    b.clut_loads.clear();

    // Write-back and the frame's events.
    for (std::size_t i = 0; i < fight.fighters.size(); ++i) {
        if (down(fight.fighters[i]) && !(i < down_before.size() && down_before[i])) {
            print_out(fmt::format("Battle: frame {}: fighter {} faints\n", fight.frame, i));
        }
    }
    for (std::size_t n = hits_before; n < fight.blocked_hits.size(); ++n) {
        const battle::HitRecord h = fight.blocked_hits[n];
        print_out(fmt::format("Battle: frame {}: fighter {} takes move {} from fighter {}: {}\n", fight.frame,
                              h.fighter, h.move_id, h.attacker,
                              battle_hits::outcome_name(record_outcome(h, steps.outcomes))));
        // The hit has been printed by now; a fighter without an actor key or off the screen just
        // gets no number.
        if (h.fighter >= b.fighter_list.size()) continue;
        const auto point = actor_screen_point(actors, map, b.fighter_list[h.fighter]);
        if (!point) continue;
        for (const HudNumber& number : record_numbers(h)) {
            push_fighter_number(b, h.fighter, {(*point)[0], (*point)[1]}, number.colour, number.value, number.kind);
        }
    }
    buff_frame(b, data.creature_types, data.buff_table, hits_before);
    for (std::size_t i = 1; i < fight.fighters.size(); ++i) {
        Fighter& f = fight.fighters[i];
        // Restarts the gauge's show count after a hit. This must come before opponent_gauges,
        // which would otherwise still see a count above 20 and hide the gauge of a fighter just
        // hit.
        if (f.hit_this_frame != 1) continue;
        f.hit_this_frame = 0;
        if (i - 1 < b.enemy_show_count.size()) b.enemy_show_count[i - 1] = 0;
    }
    // The partner is fighter 0 and has no show counter, so its mark is simply cleared. The lines
    // from here on need at least one fighter in the battle.
    fight.fighters[0].hit_this_frame = 0;
    if (Status s = battle_hits::drain_partner_pending(fight); !s) return fail(s.error());
    if (Status s = opponent_gauges(b, fight); !s) return fail(s.error());
    // Copied after the drain, so the game state holds the HP as it stands at the end of this
    // frame.
    game.partner.hp = fight.fighters[0].hp;
    game.partner.mp = fight.fighters[0].mp;
    // Compared with the state before the tick, so the start of a finisher is printed once and not
    // in each frame it lasts.
    if (!finisher_before && fight.finisher_active) {
        print_out(fmt::format("Battle: frame {}: fighter {} begins its finisher (aura {})\n", fight.frame,
                              fight.finisher_fighter.value_or(0), fight.finisher_pool_slot));
    }
    for (std::size_t n = commands_before; n < fight.move_log.size(); ++n) {
        const battle::MoveLogEntry m = fight.move_log[n];
        // A user outside the fighter list is printed as type 0.
        const std::uint16_t type = m.user < fight.fighters.size() ? fight.fighters[m.user].creature_type : 0;
        print_out(fmt::format("Battle: frame {}: fighter {} (type {}) uses {} (move {}) on {}\n", fight.frame, m.user,
                              type, move_name(fight, data, m.move_id), m.move_id,
                              m.target_chosen ? fmt::format("fighter {}", m.target) : std::string("nobody")));
    }
    // The glow is worked out from the fighter's finisher charge and the goal in its setup record;
    // without a record the goal is 0.
    const std::int16_t goal = b.setup_records.empty() ? 0 : b.setup_records[0].finisher_goal;
    b.finisher_glow = battle_hud::blink_step(b.command_window.blink, fight.fighters[0].finisher_charge, goal);
    // Player 2's glow uses fighter 1 and its own blink counter, and needs an active match with
    // exactly two fighters.
    if (b.versus && b.versus->active == 1 && fight.fighters.size() == 2) {
        const std::int16_t goal1 = b.setup_records.size() > 1 ? b.setup_records[1].finisher_goal : 0;
        b.versus->opponent_glow = battle_hud::blink_step(b.versus->blink, fight.fighters[1].finisher_charge, goal1);
    }
    b.host.contacts.end_frame();
    randoms.write_back(game);
    sync_result_box(b);
    return {};
}

}  // namespace kq::scene_view
