#pragma once
// Training in the field: a script's order starts a session at the gym, the
// session steps once a scene step with its slot machine and its bursts, and
// when it hands its result over the gains are worked out, the hour passes,
// the result window counts them up and the Brains gym may bring a message
// or a move. Every event is told in a "Training: ..." trace line.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "formats/audio/music_choice.hpp"
#include "formats/battle/result_window.hpp"
#include "formats/script/vm.hpp"
#include "formats/state/needs.hpp"
#include "formats/state/partner.hpp"
#include "formats/state/training.hpp"
#include "formats/text/font.hpp"
#include "game/scene_view/map_scene.hpp"
#include "game/scene_view/training_order.hpp"

namespace kq::world {

// The per-kind tables the training formulas read, filled from the care
// records: the attribute from byte 20 of the kind's care record, the energy
// cap from its byte 8 and the level from the kind's evolution stage.
training::KindTables training_kind_tables(const needs::NeedsTables& needs);

// The training's part of the scene besides what its host reaches (the spark
// slots, the burst pool, the slot machine and the generator).
struct TrainingRun {
    training::TrainingSession session;  // session kind 2: no session
    std::optional<scene_view::ResultWindow> results;
    std::int16_t start_frame = 0;
    std::int16_t start_hour = 0;
    bool sound_request = false;
    std::uint16_t slot_phase = 0;  // the slot machine's phase after its last step

    bool running() const { return session.session_kind != training::kNoSession; }
};

// The maps whose gyms are special places.
bool special_place_map(std::uint16_t map);

// What a scene step of the training reads and writes besides the run.
struct TrainingFrame {
    save::State& state;
    const training::KindTables& kinds;
    const font::Font& font;
    const training::TrainingTexts& texts;
    const partner::Techniques& techniques;
    std::span<const std::vector<std::uint8_t>> move_names;
    const scene_view::ResultTemplate& labels;
    std::uint16_t map = 0;
    std::int16_t map_value = 0;
    std::uint16_t pad_held = 0;
    std::uint16_t pad_pressed = 0;
    // The partner's 10 x 10 screen marker, when it shows.
    std::optional<scene_view::BoxRect> partner_marker;
    std::vector<std::uint16_t>& sounds;  // the scene's cue codes
    std::vector<audio::KeptSound>& kept_sounds;
    std::vector<std::uint64_t>& kept_stops;
    vm::ScriptMachine& script;
    std::optional<scene_view::MessageWindow>& message_window;
};

// Takes the map scene's order (and clears it): an order for gym 0..5 starts
// a new session in place of any running one, prints "Training: {gym} at
// screen 0x{map}" (with " (Bonus Try)" for a bonus try) and, at a normal
// gym for a partner of a level below 3, raises the gym stat's upgrade
// counter. At a special place a (gym, map) pair without a set-up starts
// nothing. True when a session began.
bool take_order(TrainingRun& run, scene_view::TrainingOrder& order, TrainingFrame& frame);

// One scene step of a running session with the frame's host, whose spark
// slots, burst pool, slot machine and generator are the scene's: the
// session, its sounds, the special place's kept sound, the bursts, the slot
// machine, the result, the result window, the end and the removal.
void step_run(TrainingRun& run, TrainingFrame& frame, training::TrainingHost& host);

}  // namespace kq::world
