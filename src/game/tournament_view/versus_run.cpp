/*
 * Runs a two-player battle series on state held in one `VersusRun`. The loader gathers pictures,
 * model and tables, and a new run starts with its tally ready and its screen dark. For each pair
 * the fighters are set up with a zero-based index, player 2's commands are filled in, and the
 * fought battle's result comes back with a one-based count. Between battles a per-frame step moves
 * the run from tally to countdown to final fade, and it reports true once the last tally has been
 * shown.
 */
#include "game/tournament_view/versus_run.hpp"

#include <algorithm>
#include <cstdio>
#include <fmt/format.h>
#include <fmt/ranges.h>
#include <utility>

#include "formats/battle/battle_aftermath.hpp"
#include "formats/battle/command_menu.hpp"
#include "formats/psx/exe.hpp"
#include "formats/psx/tim.hpp"
#include "game/main/disc_files.hpp"
#include "game/main/game_data.hpp"
#include "game/scene_view/trace.hpp"
#include "game/tournament_view/opponent_slot.hpp"
#include "game/world/world.hpp"

namespace kq::tournament_view {

namespace {

Result<std::vector<std::uint8_t>> read(main::GameData& data, std::string_view path) {
    return main::read_disc_file(data.image, data.index, path);
}

// A failure of the file at `path`, named by it.
std::unexpected<Error> at_path(const Error& e, std::string_view path) {
    return with_message(e, fmt::format("{}: {}", path, e.message));
}

// The level is preset to full darkness, so a reader of the ramp before its first step already gets
// 160 and not a bright frame.
title::FadeRamp brightening(std::uint16_t steps) {
    title::FadeRamp r;
    r.out_counter = 1;
    r.out_steps = steps;
    r.level = kVersusDark;
    return r;
}

}  // namespace

// The arena number is checked first because it indexes `kArenaFiles` further down. Everything is
// gathered in a local value, so a failure part way hands no half-filled data to the caller.
Result<VersusData> load_versus_data(main::GameData& data, std::uint8_t arena) {
    if (arena >= arena::kArenaFiles.size()) return invalid_data("no arena {}", arena);
    KQ_TRY(const auto overlay, read(data, kVersusOverlay));
    KQ_TRY(const auto executable, read(data, kBootExecutable));
    VersusData v;
    v.vram = vram::new_vram();
    for (const std::string_view path : kVersusPictures) {
        KQ_TRY(const auto bytes, read(data, path));
        auto parsed = tim::parse(bytes);
        if (!parsed) return at_path(parsed.error(), path);
        // A picture without a colour table passes 0, 0 as its table position.
        const std::uint16_t clut_x = parsed->clut ? parsed->clut->rect.x : 0;
        const std::uint16_t clut_y = parsed->clut ? parsed->clut->rect.y : 0;
        if (Status s = tim::upload_at(v.vram, *parsed, parsed->image.x, parsed->image.y, clut_x, clut_y); !s)
            return at_path(s.error(), path);
    }
    // The portrait file was already placed once by the loop above; here it goes through
    // `upload_all`, which works on the raw bytes and not on one parsed picture.
    for (const std::string_view path : {std::string_view(arena::kArenaFiles[arena].texture),
                                        std::string_view(arena::kStdTimFile), kVersusPortraits}) {
        KQ_TRY(const auto bytes, read(data, path));
        if (auto n = tim::upload_all(v.vram, bytes); !n) return at_path(n.error(), path);
    }
    KQ_TRY(const auto model, read(data, kVersusWinModel));
    auto win = model::parse_tmd(model);
    if (!win) return at_path(win.error(), kVersusWinModel);
    v.win_model = std::move(*win);
    KQ_TRY(const exe::PsxExe exe, exe::parse_psx_exe(executable));
    // Pairs the overlay's bytes with its load address, so that the name table can be found by its
    // memory address.
    const exe::Overlay view{vs_zendrak::kLoadAddress, overlay};
    KQ_TRY(v.command_names, command_menu::read_name_table(view, vs_zendrak::kCommandNamesAddress, exe));
    KQ_TRY(v.tally_tables, vs_tally::load_tables(overlay, executable));
    KQ_TRY(v.creature_tables, vs_zendrak::load_tables(overlay));
    return v;
}

// Lists of 3 and 5 fighters give 3 battles; an empty list on either side gives 0.
std::size_t VersusRun::battles() const { return std::min(fighters[0].size(), fighters[1].size()); }

VersusRun new_versus_run(std::array<std::vector<vs_zendrak::VersusFighter>, 2> fighters, std::uint8_t arena) {
    VersusRun run;
    run.fighters = std::move(fighters);
    // The tally takes an 8-bit count, so longer series are capped at 255; uncapped, 256 would wrap
    // to 0. The fighters must be moved in before this, since `battles()` reads them.
    run.tally = rounds::new_tally(static_cast<std::uint8_t>(std::min<std::size_t>(run.battles(), 255)));
    run.final_fade = brightening(kVersusFadeSteps);
    run.level = kVersusDark;
    run.arena = arena;
    return run;
}

// Both lists are checked before anything is written, so an index past either end leaves the
// partner and the map untouched.
Status set_up_battle(const VersusRun& run, std::size_t k, scene_view::Overworld& scene, scene_view::MapScene& map,
                     main::GameData& data) {
    if (k >= run.fighters[0].size()) return invalid_data("no player 1 fighter");
    if (k >= run.fighters[1].size()) return invalid_data("no player 2 fighter");
    const vs_zendrak::VersusFighter& one = run.fighters[0][k];
    const vs_zendrak::VersusFighter& two = run.fighters[1][k];
    game_state::Partner& p = scene.script_machine.state.game.partner;
    // The old kind must be compared before `p.kind` is overwritten below, or a change of kind
    // would go unnoticed and the previous model would stay.
    if (one.kind != p.kind) {
        // The model is read here so that a kind without one fails the set-up;
        // the scene builds the partner's actor again from it.
        KQ_TRY(scene_view::SceneModel model, world::partner_model_of_kind(map, data, one.kind));
        map.models[scene_view::kPartnerSlot] = std::move(model);
        data.partner_type = one.kind;
        scene.refresh_partner = 1;
    }
    p.kind = one.kind;
    p.offense = one.offense;
    p.defense = one.defense;
    p.speed = one.speed;
    p.brains = one.brains;
    // Current and maximum values are set together, so the fighter starts full. The cap keeps the
    // value in a signed 16-bit field: 40000 becomes 32767, where a bare cast would give -25536.
    p.max_hp = p.hp = static_cast<std::int16_t>(std::min<int>(one.hp, 32767));
    p.max_mp = p.mp = static_cast<std::int16_t>(std::min<int>(one.mp, 32767));
    p.discipline = one.further;
    p.moves = {one.commands[0], one.commands[1], one.commands[2], rounds::kind_finisher(one.moves)};
    scene_view::print_out_line(
        fmt::format("Battle Mode: battle {} of {}: type 0x{:02x} (HP {}) against type 0x{:02x} (HP {}), moves {} / {}",
                    k + 1, run.fighters[0].size(), one.kind, one.hp, two.kind, two.hp, one.commands, two.commands));

    battle::NpcBattleStats stats;
    stats.hp = stats.max_hp = static_cast<std::int16_t>(std::min<int>(two.hp, 32767));
    stats.mp = stats.max_mp = static_cast<std::int16_t>(std::min<int>(two.mp, 32767));
    stats.offense = two.offense;
    stats.defense = two.defense;
    stats.speed = two.speed;
    stats.brains = two.brains;
    stats.moves = {two.commands[0], two.commands[1], two.commands[2], rounds::kind_finisher(two.moves)};
    return fill_opponent_slot(map, data, two.kind, stats);
}

// When `k` is past player 2's list the record is still marked active, but its command list, cursor
// and window keep what they held.
void set_player_two_commands(const VersusRun& run, std::size_t k, const main::GameData& data,
                             scene_view::Versus& versus) {
    versus.active = 1;
    if (k >= run.fighters[1].size()) return;
    const vs_zendrak::VersusFighter& two = run.fighters[1][k];
    versus.command_list = battle::command_list(data.battle_tables, two.brains, two.commands);
    versus.command_count = versus.command_list.size();
    // Four commands put the cursor on index 3. The empty case is separate because 0 - 1 would wrap
    // on an unsigned count.
    versus.command_cursor = versus.command_count == 0 ? 0 : versus.command_count - 1;
    versus.window_open = 1;
}

std::string result_list(std::span<const std::uint8_t> results) {
    std::vector<std::string> names;
    for (const std::uint8_t r : results) names.emplace_back(rounds::result_name(r));
    return fmt::format("[{}]", fmt::join(names, ", "));
}

void take_battle_result(VersusRun& run, std::size_t played, std::uint8_t result,
                        const std::array<std::int32_t, 4>& draw_targets) {
    run.results.push_back(result);
    // `played` counts from 1 and the tally's entries from 0, so battle 3 fills entry 2; a count of
    // 0 is held at entry 0.
    rounds::enter_result(run.tally, played == 0 ? 0 : played - 1, result);
    const rounds::BattleTally& t = run.tally;
    scene_view::print_out_line(fmt::format("Battle Mode: battle {} ended {}; wins {}, losses {}", played,
                                           rounds::result_name(result), t.wins, t.losses));
    // Only total wins decide the scene: 2 to 2 gives the draw row, 3 to 1 the slide for index 0
    // (player 1), and 1 to 3 the slide for index 1.
    if (played >= run.battles()) {
        if (t.wins[0] == t.wins[1]) {
            arena::SlideRow row;
            row.pos.fill(scene_view::kDrawBannerStart);
            row.target = draw_targets;
            row.frame = -10;  // ten frames before its first value moves
            run.draw_row = row;
        } else {
            arena::ArenaSlide slide;
            arena::reset_slide(slide, t.wins[0] > t.wins[1] ? 0 : 1);
            slide.frame = 60;
            run.win_slide = slide;
        }
        scene_view::print_out_line(fmt::format("Battle Mode: the final scene ({} to {})", t.wins[0], t.wins[1]));
    }
    // `step_versus_end` takes a nonzero `shown` as the end of the tally, so a value left from the
    // previous one could cut this one short.
    run.tally.shown = 0;
    run.tally.frame = 0;
    run.end = VersusEnd::Tally;
    run.final_fade = brightening(kVersusFadeSteps);
}

// Must not be called once the end is `FinalFade`: that state has no branch here, so the call would
// fall through to the tally and could start the countdown again.
bool step_versus_end(VersusRun& run, std::size_t played, const tournament::Ring& ring, std::uint8_t& fade) {
    const title::FadeStep f = title::step_fade(run.final_fade, 0);
    run.level = f.active ? f.level : 0;
    if (run.win_slide) arena::step_slide(*run.win_slide, ring);
    if (run.draw_row) run.draw_row->frame = arena::slide_step(*run.draw_row);
    if (run.end == VersusEnd::Countdown) {
        // Starting from 4, the fourth call after the tally reaches 0 and moves on in that same
        // call. The test for zero keeps the 8-bit counter from wrapping to 255.
        if (run.countdown != 0) --run.countdown;
        if (run.countdown == 0) {
            run.end = VersusEnd::FinalFade;
            run.match_fade = MatchFade{1, brightening(kMatchFadeSteps), kMatchFadeHold};
            fade = kVersusDark;
        }
        return false;
    }
    rounds::step_tally(run.tally);
    if (run.tally.shown == 0) return false;
    // Before the first battle `played` is 0, so a series with battles goes on to the countdown,
    // while one with none is over after its first tally.
    if (played >= run.battles()) {
        scene_view::print_out_line(
            fmt::format("Battle Mode: over in arena {} ({})", run.arena, result_list(run.results)));
        return true;
    }
    run.end = VersusEnd::Countdown;
    run.countdown = kVersusCountdown;
    // A fresh ramp clears the outward counter before the inward one starts, and it takes over the
    // current level so that the darkness doesn't jump.
    run.final_fade = title::FadeRamp{};
    run.final_fade.in_counter = 1;
    run.final_fade.in_steps = kVersusFadeSteps;
    run.final_fade.level = run.level;
    return false;
}

}  // namespace kq::tournament_view
