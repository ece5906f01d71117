/*
 * Carries a field training session from a script's order to the partner's new stats. take_order
 * turns an order into a fresh TrainingRun; step_run then advances it once a scene step. Each step
 * fills the host from the run and the frame, calls session_step, and acts on what the host reports
 * back: a changed sound request, a result, or the end. A result opens the window with the old
 * stats and the gains, and the six stats are written back from that window when the host is done.
 * The run is freed only after the window has closed, which can be some steps later.
 */
#include "game/world/training_orders.hpp"

#include <algorithm>
#include <fmt/format.h>
#include <fmt/ranges.h>

#include "formats/state/training_view.hpp"
#include "game/scene_view/trace.hpp"

namespace kq::world {

using scene_view::print_out;

training::KindTables training_kind_tables(const needs::NeedsTables& needs) {
    // The gain formulas look for the attribute at byte 23 and the energy cap
    // at byte 16 of a 26-byte kind entry and for a level byte per kind. The
    // data set keeps the same values elsewhere: the attribute is byte 20 of
    // the kind's 28-byte care record, the energy cap its byte 8, and the
    // level is the kind's evolution stage (byte 9 of its creature record).
    // To be checked against a real disc.
    training::KindTables tables;
    // Entries are indexed by creature kind, and only the two bytes the formulas look up are
    // filled.
    tables.kinds.resize(needs.kinds.records.size());
    for (std::size_t k = 0; k < needs.kinds.records.size(); ++k) {
        const needs::KindRecord& care = needs.kinds.records[k];
        tables.kinds[k][training::kAttributeByte] = care.training_value;
        tables.kinds[k][training::kEnergyCapByte] = care.energy_cap;
    }
    // The levels have their own length, that of the stages, so a kind must be checked against it
    // before its level is read, as take_order does.
    tables.levels.assign(needs.stages.begin(), needs.stages.end());
    return tables;
}

// On these maps take_order asks for a set-up by gym and map, and leaves the upgrade counters
// alone.
bool special_place_map(std::uint16_t map) { return map == 99 || map == 107 || map == 108 || map == 165; }

namespace {

// Written to the host before each session step; any other value afterwards means a result was
// handed over in that step.
constexpr std::uint8_t kNoResult = 255;
constexpr std::uint8_t kBrainsGym = static_cast<std::uint8_t>(training::TrainingKind::Brains);
// The special place's kept sound: map-bank effect 14 under keep index 9.
constexpr std::uint64_t kPlaceSoundIndex = 9;
constexpr std::uint8_t kPlaceSoundCode = 14;
constexpr std::uint16_t kSlotPress = 0x40;

// Moves learned together.
constexpr std::array<std::array<std::uint8_t, 2>, 2> kMovePairs = {{{44, 48}, {55, 57}}};

// Learning either move of a pair gives both. Moves are bits in two 32-bit words: move 44 sets bit
// 12 of word 1, and its partner 48 sets bit 16 there.
void learn(game_state::Partner& p, std::uint8_t move) {
    const auto set = [&](std::uint8_t m) {
        // The two words hold moves 0 to 63; a higher number is ignored rather than written past
        // them.
        if (m < 64) p.learned[m / 32] |= std::uint32_t{1} << (m % 32);
    };
    set(move);
    for (const auto& pair : kMovePairs) {
        if (move == pair[0]) set(pair[1]);
        if (move == pair[1]) set(pair[0]);
    }
}

// Move m becomes bit m of one 64-bit set. The second word is widened first, because a 32-bit value
// cannot be shifted by 32.
std::uint64_t learned_set(const game_state::Partner& p) {
    return std::uint64_t{p.learned[0]} | std::uint64_t{p.learned[1]} << 32;
}

// The order must agree with the training::kHp to training::kBrains indices, by which step_run
// writes the stats back.
scene_view::StatVector six_stats(const game_state::Partner& p) {
    return {p.max_hp, p.max_mp, p.offense, p.defense, p.speed, p.brains};
}

// The message window with a layer, growing from the middle of its rectangle.
void open_message(std::optional<scene_view::MessageWindow>& window, font::TextLayer layer,
                  const scene_view::BoxRect& rect) {
    scene_view::MessageWindow w;
    w.kind = 1;
    w.layer = std::move(layer);
    w.rect = rect;
    // A 16 x 16 box about the middle: the rectangle {72, 138, 176, 48} starts from {152, 154, 16,
    // 16}.
    const scene_view::BoxRect small{rect.x + rect.w / 2 - 8, rect.y + rect.h / 2 - 8, 16, 16};
    w.box = {scene_view::kBoxAnimating, small, rect, false, 0};
    // Replaces a message window that is already open.
    window = std::move(w);
}

// The Brains gym's extra: a milestone message, or a move to learn.
void brains_rise(TrainingFrame& f, training::TrainingHost& host, std::int16_t before, std::int16_t gain) {
    game_state::Partner& p = f.state.game.partner;
    const std::uint8_t rise = training::classify_rise(before, gain);
    if (rise == training::kMilestone) {
        if (std::optional<font::TextLayer> layer = training::milestone_rewards(f.font, f.texts, before, gain)) {
            print_out("Training: new orders\n");
            open_message(f.message_window, std::move(*layer), {72, 138, 176, 48});
        }
    } else if (rise == training::kMoveChance) {
        // The pick draws from the scene's generator and is given the moves already known.
        const training::MovePick pick = training::pick_move_to_learn(p.kind, learned_set(p), f.techniques, host.rng);
        if (!pick.learned) return;
        learn(p, pick.move);
        print_out(fmt::format("Training: learned move 0x{:02x}\n", pick.move));
        // The move is already learned here; without a name only the window is left out.
        if (pick.move < f.move_names.size() && !f.move_names[pick.move].empty()) {
            training::ResultText text = training::layout_result_text(f.font, f.texts, f.move_names[pick.move]);
            open_message(f.message_window, std::move(text.layer), {72, 138, 176, 35});
        }
    }
}

// Reports one button at most, and 0x40 wins: pressed = 0x50 gives 64.
std::int16_t confirm_button(std::uint16_t pressed) {
    if ((pressed & 0x40u) != 0) return 64;
    if ((pressed & 0x10u) != 0) return 16;
    return 0;
}

}  // namespace

bool take_order(TrainingRun& run, scene_view::TrainingOrder& order, TrainingFrame& f) {
    // The order is copied and cleared before any check, so a refused order is used up too and is
    // not tried again next step.
    const scene_view::TrainingOrder taken = order;
    order.order = 0;
    // The limit on gym also keeps the cast to TrainingKind and the kGymStat lookup below in range.
    if (taken.order != 1 || taken.gym > 5) return false;
    game_state::Partner& p = f.state.game.partner;
    training::TrainingSession session;
    if (special_place_map(f.map)) {
        session = training::gym_setup_for_kind(taken.gym, p.kind, f.map, f.map_value);
        // Returning before run is assigned leaves a session already running untouched.
        if (session.session_kind == training::kNoSession) return false;
    } else {
        session = training::gym_setup(static_cast<training::TrainingKind>(taken.gym), p.kind);
        // A kind without a level entry counts as below 3; the size test must come first, as it
        // guards the lookup.
        if (p.kind >= f.kinds.levels.size() || f.kinds.level(p.kind) < 3) {
            std::int16_t& counter = p.upgrade_counters[training::kGymStat[taken.gym]];
            counter = static_cast<std::int16_t>(counter + 1);
        }
    }
    print_out(fmt::format("Training: {} at screen 0x{:x}{}\n",
                          training::debug_text(static_cast<training::TrainingKind>(taken.gym)), f.map,
                          taken.bonus_try == 1 ? " (Bonus Try)" : ""));
    session.slot = taken.bonus_try == 1;
    // A whole new run drops the old result window and sound state with the old session.
    run = TrainingRun{};
    run.session = session;
    // The starting time is kept for after_session, which receives it with the result.
    run.start_frame = static_cast<std::int16_t>(f.state.game.clock.frame);
    run.start_hour = f.state.game.clock.hour;
    return true;
}

void step_run(TrainingRun& run, TrainingFrame& f, training::TrainingHost& host) {
    if (!run.running()) return;
    game_state::Partner& p = f.state.game.partner;

    // The host of this step.
    host.held_pad = f.pad_held;
    // With no result window open, nothing is left to show and the session is told so.
    host.results_shown = !run.results || scene_view::slots_clear(*run.results);
    // The reports are reset first, since a value left from an earlier step would be taken for a
    // new result or a new end.
    host.result_gym = kNoResult;
    host.multiplier = 0;
    host.done = false;
    host.sound_request = run.sound_request;

    training::session_step(run.session, host);

    // The special place's kept sound.
    if (host.sound_request != run.sound_request) {
        // Acts only on a change, so the sound is started once and stopped once however many steps
        // the request lasts.
        if (host.sound_request) {
            f.kept_sounds.push_back({kPlaceSoundIndex, kPlaceSoundCode});
        } else {
            f.kept_stops.push_back(kPlaceSoundIndex);
        }
        run.sound_request = host.sound_request;
    }

    // The bursts.
    training::update_effect_slots(host.pool);

    // The slot machine.
    if (host.slots) {
        std::vector<std::uint8_t> events;
        // The phase is read on both sides of the step, so each line below is printed on the step
        // that makes the change and not while the phase lasts.
        const std::uint16_t before = host.slots->phase;
        training_slots::step(*host.slots, (f.pad_pressed & kSlotPress) != 0, host.rng, events);
        const std::uint16_t after = host.slots->phase;
        if (after == training_slots::kScoring && before != training_slots::kScoring) {
            const auto line = training_slots::symbols_on_line(host.slots->index);
            print_out(fmt::format("Training: the slots stop at [{}, {}, {}]\n", line[0], line[1], line[2]));
        }
        if (before == training_slots::kScoring && after == training_slots::kDone) {
            print_out(fmt::format("Training: the slots pay {}\n", host.slots->pending_payout));
        }
        run.slot_phase = after;
    }

    // The result.
    if (host.result_gym != kNoResult) {
        const std::uint8_t gym = host.result_gym;
        const bool special = run.session.session_kind == training::kSpecialPlaceSession;
        const training::TrainingStats stats = training::make_stats(f.state, f.kinds);
        training::TrainingGains gains;
        if (special) {
            // A special place's gains depend on the session's bonus kind; where there are none, a
            // default TrainingGains stands in and the result still runs its course.
            gains = training::bonus_gains(gym, run.session.bonus_kind, stats, host.multiplier)
                        .value_or(training::TrainingGains{});
        } else {
            gains = training::session_gains(static_cast<training::TrainingKind>(gym % training::kGymCount), stats,
                                            host.multiplier);
        }
        // The old values are taken before after_session, which is handed the whole state; the
        // window counts up from them and brains_rise judges the rise against them.
        const std::int16_t brains_before = p.brains;
        const scene_view::StatVector before = six_stats(p);
        print_out(fmt::format("Training: gains [{}] (multiplier {}), tiredness +{}\n", fmt::join(gains.gains, ", "),
                              training::gain_factor(stats, 0, 0), gains.tiredness));
        // Without a visible partner the window opens from a 10 x 10 box about the point (160,
        // 120).
        const scene_view::BoxRect marker = f.partner_marker.value_or(scene_view::BoxRect{155, 115, 10, 10});
        run.results =
            scene_view::new_idle_result_window(f.labels, f.font, gains.gains, before, scene_view::kBoxOpen, marker);
        training::after_session(f.state, f.kinds, run.start_frame, run.start_hour, gains, special);
        if (gym == kBrainsGym) brains_rise(f, host, brains_before, gains.gains[training::kBrains]);
    }

    // The result window.
    if (run.results) {
        std::int32_t money = 0;
        scene_view::update_result_window(*run.results, f.font, confirm_button(f.pad_pressed), f.pad_pressed, money);
        // The cue goes in the high byte of the code: cue 3 is queued as 0x0300.
        for (const std::uint8_t cue : run.results->cues) f.sounds.push_back(static_cast<std::uint16_t>(cue << 8));
        // Cleared once queued, or the next step would play the same cues again.
        run.results->cues.clear();
    }

    // The end.
    if (host.done) {
        if (run.results) {
            // The gains still to count are added too, so none is lost.
            const scene_view::StatVector s = scene_view::add_stats_capped(run.results->stats, run.results->gains);
            p.max_hp = s[training::kHp];
            p.max_mp = s[training::kMp];
            p.offense = s[training::kOffense];
            p.defense = s[training::kDefense];
            p.speed = s[training::kSpeed];
            p.brains = s[training::kBrains];
            scene_view::mark_slots_ready(*run.results);
        }
        // Wakes the script only if it waits for this routine; any other wait is left as it is.
        if (f.script.wait == vm::WaitState::HostRoutine && f.script.wait_arg == scene_view::kTrainingRoutine) {
            f.script.wait = vm::WaitState::Running;
        }
        // Ties the Brains gym's message to the partner's place on screen, if the partner shows and
        // the window has no marker yet.
        if (run.session.gym == kBrainsGym && f.message_window && !f.message_window->marker && f.partner_marker) {
            f.message_window->marker = std::array<std::int32_t, 2>{f.partner_marker->x, f.partner_marker->y};
        }
        print_out("Training: done\n");
    }

    // The removal, once the window has closed.
    if (run.session.done && (!run.results || scene_view::fighters_all_done(*run.results))) {
        // From here running() is false, so later calls of step_run return at once until take_order
        // starts a new session.
        run.session.session_kind = training::kNoSession;
        run.results.reset();
    }
}

}  // namespace kq::world
