#pragma once
// The title's two-player Battle Mode as the tournament run plays it: the
// two fighter lists of the request, one battle a pair (as many as the
// shorter list), each battle's fighters set up as the partner (player 1)
// and NPC slot 7's opponent (player 2), the tally shown before the first
// battle and after each one, the final scene after the last, and the over
// flag that ends the mode on the title's side.
//
// Trace lines (standard output):
//   "Battle Mode: {} battles in arena {}"
//   "Battle Mode: battle {} of {}: type 0x{:02x} (HP {}) against type 0x{:02x} (HP {}), moves {} / {}"
//   "Battle Mode: battle {} ended {}; wins {}, losses {}"
//   "Battle Mode: the final scene ({} to {})"
//   "Battle Mode: over in arena {} ({})"
//   "kq-game: Battle Mode tally: {}", "kq-game: Battle Mode arena: {}"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "formats/menus/title.hpp"
#include "formats/psx/model.hpp"
#include "formats/psx/vram.hpp"
#include "formats/tournament/arena.hpp"
#include "formats/tournament/rounds.hpp"
#include "formats/tournament/vs_tally.hpp"
#include "formats/tournament/vs_zendrak.hpp"
#include "game/scene_view/map_scene.hpp"
#include "game/scene_view/overworld.hpp"

namespace kq::main {
struct GameData;
}

namespace kq::tournament_view {

inline constexpr std::string_view kVersusOverlay = "/VS_REL.BIN";
inline constexpr std::string_view kBootExecutable = "/ZEVA_481.37";
// Uploaded at their own places, in this order.
inline constexpr std::array<std::string_view, 6> kVersusPictures = {"/ETCDAT/SYSTEM_E.TIM", "/STDDAT/TAISEN1.TIM",
                                                                    "/STDDAT/TAISEN2.TIM",  "/STDDAT/16TAISEN.TIM",
                                                                    "/STDDAT/TAISEN_F.TIM", "/STDDAT/TIME.TIM"};
inline constexpr std::string_view kVersusPortraits = "/STDDAT/16TAISEN.TIM";
inline constexpr std::string_view kVersusWinModel = "/STDDAT/1P2PWIN.TMD";

// Where player 1's fighter waits in the arena before its battle.
inline constexpr std::int32_t kVersusPartnerStart = 1800;

// What the Battle Mode screens draw from, read once at the start.
struct VersusData {
    vram::Vram vram;
    model::TmdModel win_model;
    std::vector<std::vector<std::uint8_t>> command_names;
    vs_tally::VsTallyTables tally_tables;
    vs_zendrak::VsZendrakTables creature_tables;
};

// The overlay and the executable, a fresh VRAM with the six pictures at
// their places, all images of the arena's texture file, of STDTIM.BIN and
// of 16TAISEN.TIM, the win model, the command names and both table sets.
// The first failure is returned, with the file's path where one is read.
Result<VersusData> load_versus_data(main::GameData& data, std::uint8_t arena);

// The end of a battle's tally: shown, counting down to the next battle,
// then faded out (the next battle is set up).
enum class VersusEnd : std::uint8_t { Tally = 0, Countdown = 1, FinalFade = 2 };
inline constexpr std::uint8_t kVersusCountdown = 4;
inline constexpr std::uint16_t kVersusFadeSteps = 4;
inline constexpr std::uint16_t kMatchFadeSteps = 6;
inline constexpr std::uint8_t kMatchFadeHold = 6;
inline constexpr std::uint8_t kVersusDark = 160;

// The fade from black at a battle's start.
struct MatchFade {
    std::uint16_t flag = 0;
    title::FadeRamp ramp;
    std::uint8_t hold = 0;

    bool operator==(const MatchFade&) const = default;
};

struct VersusRun {
    std::array<std::vector<vs_zendrak::VersusFighter>, 2> fighters;
    std::vector<std::uint8_t> results;  // one `MatchResult` a battle played
    // The final scene: the winner's slide, or the draw row when both won as
    // often.
    std::optional<arena::ArenaSlide> win_slide;
    std::optional<arena::SlideRow> draw_row;
    std::optional<VersusData> data;
    rounds::BattleTally tally;
    MatchFade match_fade;
    VersusEnd end = VersusEnd::Tally;
    std::uint8_t countdown = 0;
    title::FadeRamp final_fade;
    std::uint8_t level = kVersusDark;
    std::uint8_t arena = 0;

    // The number of battles: the shorter list's length.
    std::size_t battles() const;
};

// A fresh series: the tally of the battles, no result, the final fade
// brightening over 4 steps from full darkness.
VersusRun new_versus_run(std::array<std::vector<vs_zendrak::VersusFighter>, 2> fighters, std::uint8_t arena);

// Battle k's fighters: player 1's becomes the partner (its model that of
// its kind when the kind changes, the kind's finisher), player 2's fills NPC
// slot 7 and its model is loaded there. "no player 1 fighter" / "no player 2
// fighter" past a list, "no zendrak type {}" for a kind without a model.
Status set_up_battle(const VersusRun& run, std::size_t k, scene_view::Overworld& scene, scene_view::MapScene& map,
                     main::GameData& data);

// Player 2's commands in the match record: its command list from its
// fighter's brains and command moves, the window open on its last entry.
void set_player_two_commands(const VersusRun& run, std::size_t k, const main::GameData& data,
                             scene_view::Versus& versus);

// Battle `played` (1-based, the battles played with this one) ended with
// `result`: kept, entered in the tally, its line printed; after the last
// the final scene is chosen with its line. The tally and the end start
// again either way. The draw row slides to `draw_targets` (the arena
// tables' values).
void take_battle_result(VersusRun& run, std::size_t played, std::uint8_t result,
                        const std::array<std::int32_t, 4>& draw_targets);

// "[Won, Lost, Draw]".
std::string result_list(std::span<const std::uint8_t> results);

// One frame while the end is not the final fade: the final fade and the
// final scene step; the countdown runs to the final fade (the scene black,
// the match fade armed); the tally steps, and once it has been shown the
// series is over (after the last battle: its line, and true) or the
// countdown starts. `fade` is the scene's darkness level.
bool step_versus_end(VersusRun& run, std::size_t played, const tournament::Ring& ring, std::uint8_t& fade);

}  // namespace kq::tournament_view
