#pragma once
// A tournament on the field's scene: a field script's routine 6 enters the
// cup registered at the schedule counter, and the run draws the bracket,
// puts the arena in place of the field, shows the cup's title, then plays
// the partner's rounds one after the other: each round's opponent is set
// up in NPC slot 7 (actor key 9), the fighters take their places and the
// fight is handed to the scene's battle, whose match result comes back in
// `Overworld::match_outcome`. A lost or drawn match ends the cup, a won
// final leads to the champion scene; the end records the cup in the game
// state, puts the field back and lets the waiting script go on. The title's
// Battle Mode plays its series on the same run (versus_run.hpp).
//
// Trace lines (standard output):
//   "Tournament: cup {} is not in script {}"
//   "Tournament: cup {} (list {}), bracket {} (the partner at {}), opponents {}"
//   "Tournament: arena {}" (and the arena's image-count line)
//   "Tournament: bracket screen done (match {} on the board)"
//   "Tournament: round {} against type 0x{:02x}: ..."
//   "Tournament: match {} begins"
//   "Tournament: the {} scene"
//   "Tournament: over, {} rounds won"
//   "kq-game: tournament arena: {}", "kq-game: tournament title: {}",
//   "kq-game: tournament: {}"

#include <cstdint>
#include <optional>

#include "base/error.hpp"
#include "engine/app.hpp"
#include "engine/world.hpp"
#include "formats/psx/vram.hpp"
#include "formats/tournament/bracket.hpp"
#include "formats/tournament/flight.hpp"
#include "formats/tournament/match_intro.hpp"
#include "formats/tournament/rounds.hpp"
#include "game/scene_view/battle_host.hpp"
#include "game/scene_view/fade.hpp"
#include "game/tournament_view/arena_scene.hpp"
#include "game/tournament_view/champion_view.hpp"
#include "game/tournament_view/opponent_slot.hpp"
#include "game/tournament_view/versus_run.hpp"

namespace kq::main {
struct GameData;
}

namespace kq::tournament_view {

// The field routine that enters a cup; the thread waits on it until the run ends.
inline constexpr std::uint8_t kCupRoutine = 6;
// The numbered actors of a match: the partner and the opponent in NPC slot 7.
inline constexpr std::uint64_t kPartnerKey = 1;
inline constexpr std::uint64_t kOpponentKey = 9;
// The map whose cups are fought in arena 1.
inline constexpr std::int32_t kSecondArenaMap = 106;

struct TournamentRun {
    rounds::BracketDraw draw;
    // The two-player Battle Mode's series; none in a cup.
    std::optional<VersusRun> versus;
    std::optional<vram::Vram> title_vram;
    std::optional<ArenaScene> arena;
    rounds::CupIntro intro;
    // The bracket screen while it shows.
    std::optional<bracket::BracketProgress> bracket;
    // The champion scene, once the final is won.
    std::optional<ChampionRun> champion;
    // The fighters' entrances before a fight (match_scene.hpp); `phase` 2
    // while none runs.
    arena::MatchIntro match_state;
    std::int32_t slide_drawn = 0;
    // The camera's flight under a fight's banner; a new one each banner.
    std::optional<arena::CameraFlight> flight;

    std::uint8_t bracket_running = 0;
    std::uint8_t bracket_step = 0;
    std::uint8_t final_done = 0;
    std::uint8_t rounds_won = 0;
    std::uint8_t round_running = 0;
    std::uint8_t bracket_wanted = 1;
    std::uint8_t fight_pending = 0;
    std::uint8_t last_result = rounds::kNoResult;
    std::uint8_t cup = 0;
    std::uint8_t rounds_played = 0;
};

// An actor's visibility that the run sets.
struct VisibilityChange {
    engine::Entity entity;
    engine::Visibility visibility = engine::Visibility::Inherited;

    bool operator==(const VisibilityChange&) const = default;
};

// The scene's tournament: the run while one is on, and what its last step
// asked of the actors' visibility.
struct Tournament {
    std::optional<TournamentRun> run;
    // While the arena shows: the partner hidden under the cup's title and the
    // bracket screen and shown otherwise, the opponent left alone, every
    // other actor hidden (its key kept in the arena scene).
    std::vector<VisibilityChange> visibility;
    // Once the arena is left: the partner and the actors it hid, shown again.
    std::vector<std::uint64_t> reveal;
    // Whether the run raised the scene's camera flag (the scene's 3D camera
    // follows the arena's cameras while the arena shows).
    bool camera_flag = false;
};

// One frame of the run: a Battle Mode request or a start raised by routine
// 6, then the run's step. Nothing while the game is paused. `fade` is the
// scene's darkness, which Battle Mode sets (none: left alone).
Status tournament_step(scene_view::Overworld& scene, scene_view::MapScene& map, main::GameData& data,
                       scene_view::ActorQuery& actors, Tournament& tournament, scene_view::Fade* fade = nullptr);

// Applies and clears what the last step asked of the actors' visibility
// (through the world's commands).
void apply_visibility(engine::World& world, Tournament& tournament);

// The engine system over the scene's resources: the step, then its
// visibility; while the arena shows the scene's camera flag is raised, so
// that the scene's 3D camera follows the arena's cameras.
Status tournament_system(engine::World& world);

struct TournamentPlugin {
    void build(engine::App& app) const;
};

}  // namespace kq::tournament_view
